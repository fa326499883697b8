/*
 * Cuts an error text to one line of limited width in a single pass over its characters.
 */
#include "services/sync/short_error_text.h"

#include "util/utf8.h"

namespace wendlemark {

std::string shortErrorText(std::string_view text, std::size_t maxUnits) {
    const std::string_view line = text.substr(0, text.find('\n'));
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < line.size()) {
        const utf8::Unit unit = utf8::decode(line, end);
        // U+1F600 counts two, so at 9 of 10 units the loop stops before it.
        const std::size_t width =
            unit.value >= 0x10000 && unit.value < utf8::kInvalidByteBase ? 2 : 1;
        if (units + width > maxUnits)
            break;
        units += width;
        end += unit.length;
    }
    return std::string(line.substr(0, end));
}

}  // namespace wendlemark
