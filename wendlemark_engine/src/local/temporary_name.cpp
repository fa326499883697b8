#include "local/temporary_name.h"

#include "provider/remote_layout.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

constexpr std::size_t kNameMax = 255;  // bytes, as ext4, btrfs, xfs and tmpfs allow
constexpr std::size_t kHashDigits = 16;

}  // namespace

std::string temporaryNameFor(std::string_view name) {
    const std::string_view suffix = remote_layout::kTemporarySuffix;
    if (name.size() + suffix.size() <= kNameMax)
        return std::string(name) + std::string(suffix);
    std::size_t keep = kNameMax - suffix.size() - 1 - kHashDigits;
    // Never cut a UTF-8 sequence in two: back up to the start of a character.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    std::string out(name.substr(0, keep));
    out += '~';
    out += Md5::ofBytes(name.data(), name.size()).substr(0, kHashDigits);
    out += suffix;
    return out;
}

}  // namespace wendlemark
