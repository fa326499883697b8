// The names of the files an upload keeps beside its target while it is on
// its way, and how the listing tells them from the user's files:
//   <name>.upload-<16 hex digits>.wendlemark-tmp    the new bytes, until they
//                                                   take <name>'s place;
//   <name>.replaced-<16 hex digits>.wendlemark-tmp  <name>'s previous file, moved
//                                                   aside while a server without
//                                                   posix-rename swaps the two.
// Both end with the temporary suffix, so no run ever syncs them. Uploads of
// earlier versions left theirs in the metadata folder, named
// upload-<16 hex digits>.wendlemark-tmp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

struct SftpTemporaryName {
    enum class Kind { upload, replaced };
    Kind kind = Kind::upload;
    // The name the file stands for (an upload's may be cut to fit the name
    // limit); empty for the metadata folder's uploads.
    std::string_view of;

    // A fresh upload name beside `name`; a long name is cut (at a character
    // boundary) so that the whole stays within 255 bytes.
    static std::string uploadFor(std::string_view name);
    // A fresh name to move `name` aside to; none where it would pass 255
    // bytes, as the listing must be able to tell whose it is.
    static std::optional<std::string> replacedFor(std::string_view name);
    // What a name in a folder is, when it is one of these.
    static std::optional<SftpTemporaryName> parse(std::string_view name);
};

}  // namespace wendlemark
