// The layout every provider keeps under its remote root, and the local side
// shares: the metadata folder with its format marker, and the suffix of the
// temporary files that transfers write.
#pragma once

#include <string_view>

namespace wendlemark::remote_layout {

// Directly under the root; a listing never reports anything inside it.
inline constexpr std::string_view kMetadataDir = ".wendlemark";
inline constexpr std::string_view kFormatFile = ".wendlemark/format";
// Exactly these two bytes; writing the marker replaces any earlier content.
inline constexpr std::string_view kFormatContent = "1\n";
inline constexpr int kLayoutVersion = 1;
// A file whose name ends with it never takes part in a run, on either side.
inline constexpr std::string_view kTemporarySuffix = ".wendlemark-tmp";

}  // namespace wendlemark::remote_layout
