/*
 * Turns HTTP date text into epoch milliseconds through libcurl's parser.
 */
#include "http/http_date.h"

#include <string>

#include "http/curl_library.h"

namespace wendlemark {

std::optional<std::int64_t> parseHttpDateMs(std::string_view text) {
    // The parser needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    if (copy.empty())
        return std::nullopt;
    const time_t t = curl::library().getdate(copy.c_str(), nullptr);
    if (t == static_cast<time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(t) * 1000;
}

}  // namespace wendlemark
