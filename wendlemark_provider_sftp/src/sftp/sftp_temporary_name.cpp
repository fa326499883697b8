/*
 * Builds the names of the provider's temporary files and reads them back. A name is the target's
 * name, a dot, a tag, 16 lowercase hex digits and the common suffix. Both builders go through
 * make(), and parse() strips the same parts from the end, so a change of layout has to be made in
 * both. The random generator is the only shared state, guarded by its own mutex.
 */
#include "sftp/sftp_temporary_name.h"

#include <cstdint>
#include <mutex>
#include <random>

#include "provider/remote_layout.h"
#include "util/hex.h"

namespace wendlemark {
namespace {

constexpr std::string_view kUploadTag = "upload-";
constexpr std::string_view kReplacedTag = "replaced-";
constexpr std::size_t kRandomDigits = 16;
constexpr std::size_t kNameMax = 255;  // bytes, as most servers' file systems allow

// Has to yield exactly kRandomDigits characters, because addedBy() and parse() count on that
// width.
std::string randomDigits() {
    static std::mutex m;
    static std::mt19937_64 random{std::random_device{}()};
    std::uint64_t value;
    {
        std::lock_guard lock(m);
        value = random();
    }
    return toLowerHex(value);
}

// The bytes a name of `tag` adds after the name it stands for.
std::size_t addedBy(std::string_view tag) {
    return 1 + tag.size() + kRandomDigits + remote_layout::kTemporarySuffix.size();
}

std::string make(std::string_view name, std::string_view tag) {
    std::string out(name);
    out += '.';
    out += tag;
    out += randomDigits();
    out += remote_layout::kTemporarySuffix;
    return out;
}

}  // namespace

std::string SftpTemporaryName::uploadFor(std::string_view name) {
    // The dot, tag and digits take 1 + 7 + 16 = 24 bytes, leaving 231 less the suffix.
    const std::size_t room = kNameMax - addedBy(kUploadTag);
    if (name.size() > room) {
        std::size_t keep = room;
        // Never cut a UTF-8 sequence in two: back up to the start of a character.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        // parse() then returns this shortened name, not the full target.
        name = name.substr(0, keep);
    }
    return make(name, kUploadTag);
}

// Refuses a long name instead of cutting it, since the listing moves the file back to the name
// parsed from it.
std::optional<std::string> SftpTemporaryName::replacedFor(std::string_view name) {
    if (name.size() + addedBy(kReplacedTag) > kNameMax)
        return std::nullopt;
    return make(name, kReplacedTag);
}

std::optional<SftpTemporaryName> SftpTemporaryName::parse(std::string_view name) {
    if (!name.ends_with(remote_layout::kTemporarySuffix))
        return std::nullopt;
    name.remove_suffix(remote_layout::kTemporarySuffix.size());
    if (name.size() < kRandomDigits || !isLowerHex(name.substr(name.size() - kRandomDigits)))
        return std::nullopt;
    name.remove_suffix(kRandomDigits);
    for (const Kind kind : {Kind::upload, Kind::replaced}) {
        const std::string_view tag = kind == Kind::upload ? kUploadTag : kReplacedTag;
        if (!name.ends_with(tag))
            continue;
        name.remove_suffix(tag.size());
        if (name.empty()) {
            // Only uploads ever went without the name they stand for.
            if (kind == Kind::upload)
                return SftpTemporaryName{kind, {}};
            return std::nullopt;
        }
        // At least one character must stand before the dot.
        if (name.size() < 2 || name.back() != '.')
            return std::nullopt;
        name.remove_suffix(1);
        return SftpTemporaryName{kind, name};
    }
    return std::nullopt;
}

}  // namespace wendlemark
