// Entity tags as the HTTP-based providers turn them into version tokens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

// The tag with every double quote removed: "\"abc\"" gives abc. An object
// store's tags are never weak, and a tag of nothing stays an empty token.
std::string etagWithoutQuotes(std::string_view tag);

// The tag with every double quote and every "W/" removed and the white space
// at either end trimmed, so that the weak and the strong tag of one value
// (servers send a weak one for a second after a change) clean alike. None
// when nothing is left.
std::optional<std::string> cleanEtag(std::string_view tag);

}  // namespace wendlemark
