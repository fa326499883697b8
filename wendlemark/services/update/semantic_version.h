// Version texts in the form of Semantic Versioning 2.0.0, as the update
// manifest and the running application write them.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace wendlemark {

// "MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD]": three decimal numbers, then an
// optional pre-release and an optional build part, each a dot-separated list
// of non-empty identifiers of ASCII letters, digits and "-".
//
// Ordering: by the three numbers; a version without a pre-release part is
// above one with it; pre-release parts compare identifier by identifier
// (all-digit identifiers numerically and below any other, others by their
// byte values, a list that begins a longer one below it); when everything so
// far is equal, a version without a build part is below one with it, and two
// build parts compare like pre-release parts. Numbers of any length compare
// by value, so "01.2.3" and "1.2.3" are equal in order but keep their texts.
class SemanticVersion {
public:
    // throw FormatError (a text outside the grammar)
    static SemanticVersion parse(std::string_view text);

    // The text it was parsed from, unchanged: what callers show.
    const std::string& text() const noexcept { return text_; }
    const std::vector<std::string>& preRelease() const noexcept { return preRelease_; }
    const std::vector<std::string>& build() const noexcept { return build_; }

    friend std::weak_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
        return (a <=> b) == 0;
    }

private:
    SemanticVersion() = default;

    std::string text_;
    // The three numbers without leading zeros ("0" for zero).
    std::string major_;
    std::string minor_;
    std::string patch_;
    std::vector<std::string> preRelease_;
    std::vector<std::string> build_;
};

}  // namespace wendlemark
