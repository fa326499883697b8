/*
 * Parses a port field and checks its range before narrowing it to int.
 */
#include "provider/provider_fields.h"

#include "util/errors.h"
#include "util/text.h"

namespace wendlemark {

std::optional<int> portOf(std::string_view text) {
    const std::optional<std::int64_t> port = parseDecimalInteger(text);
    if (!port)
        return std::nullopt;
    // 0 and 65536 throw; 1 and 65535 pass.
    if (*port < 1 || *port > 65535)
        throw ArgumentError(std::string(kPortRangeMessage), "port", *port);
    return static_cast<int>(*port);
}

}  // namespace wendlemark
