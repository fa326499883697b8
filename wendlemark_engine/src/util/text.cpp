#include "util/text.h"

namespace wendlemark {

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = toLowerAscii(c);
    return out;
}

}  // namespace wendlemark
