/*
 * Turns a version text into three digit strings and two identifier lists, and orders two parsed
 * versions by them. Numbers stay text from parsing to comparison, so no run of digits can overflow
 * an integer type. Parsing eats the text from the left and gives up with FormatError at the first
 * piece that doesn't fit. The ordering goes through number, identifier and list comparisons that
 * build on each other and rely on the non-empty ASCII pieces parsing leaves behind.
 */
#include "services/update/semantic_version.h"

#include <algorithm>

#include "util/errors.h"

namespace wendlemark {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

std::string_view withoutLeadingZeros(std::string_view digits) {
    // The last digit stays even when it is a zero, so "000" becomes "0" and not an empty text.
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// Two all-digit texts by the numbers they write, whatever their length.
std::weak_ordering compareNumbers(std::string_view a, std::string_view b) {
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    // Without leading zeros the longer text is the larger number, so "10" is above "9" by length
    // alone; equal lengths compare digit by digit.
    if (a.size() != b.size())
        return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

std::weak_ordering compareIdentifiers(const std::string& a, const std::string& b) {
    const bool aNumeric = allDigits(a);
    const bool bNumeric = allDigits(b);
    if (aNumeric && bNumeric)
        return compareNumbers(a, b);
    // Exactly one side is a number and ranks lower: 1.0.0-1 is below 1.0.0-alpha.
    if (aNumeric != bNumeric)
        return aNumeric ? std::weak_ordering::less : std::weak_ordering::greater;
    return a.compare(b) <=> 0;  // byte values: the identifiers are ASCII
}

std::weak_ordering compareLists(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto c = compareIdentifiers(a[i], b[i]); c != 0)
            return c;
    }
    // Every shared position tied, so the shorter list is lower: "alpha" is below "alpha.1".
    return a.size() <=> b.size();
}

[[noreturn]] void unparsable(std::string_view text) {
    throw FormatError("Could not parse \"" + std::string(text) + "\".");
}

// Dot-separated non-empty identifiers, or none when `part` breaks that.
bool splitIdentifiers(std::string_view part, std::vector<std::string>& out) {
    for (;;) {
        const std::size_t dot = part.find('.');
        const std::string_view id = part.substr(0, dot);
        // The empty test rejects an empty part, a leading or trailing dot and "a..b". Identifiers
        // before the bad one stay in `out`; parse throws then, so they go no further.
        if (id.empty() || !std::all_of(id.begin(), id.end(), isIdentifierChar))
            return false;
        out.emplace_back(id);
        if (dot == std::string_view::npos)
            return true;
        part.remove_prefix(dot + 1);
    }
}

}  // namespace

SemanticVersion SemanticVersion::parse(std::string_view text) {
    SemanticVersion v;
    v.text_ = std::string(text);

    std::string_view rest = text;
    std::string* numbers[] = {&v.major_, &v.minor_, &v.patch_};
    for (int i = 0; i < 3; ++i) {
        std::size_t n = 0;
        while (n < rest.size() && isDigit(rest[n]))
            ++n;
        if (n == 0)
            unparsable(text);
        *numbers[i] = std::string(withoutLeadingZeros(rest.substr(0, n)));
        rest.remove_prefix(n);
        if (i < 2) {
            if (rest.empty() || rest.front() != '.')
                unparsable(text);
            rest.remove_prefix(1);
        }
    }

    // The build part is cut off before "-" is looked for, so "1.2.3+a-b" has no pre-release.
    // Without a "+", substr takes npos and `pre` is all that is left.
    const std::size_t plus = rest.find('+');
    std::string_view pre = rest.substr(0, plus);
    if (!pre.empty()) {
        if (pre.front() != '-' || !splitIdentifiers(pre.substr(1), v.preRelease_))
            unparsable(text);
    }
    // A bare "1.2.3+" fails on its empty identifier, and a second "+" fails because it is no
    // identifier character.
    if (plus != std::string_view::npos) {
        if (!splitIdentifiers(rest.substr(plus + 1), v.build_))
            unparsable(text);
    }
    return v;
}

std::weak_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (const auto c = compareNumbers(a.major_, b.major_); c != 0)
        return c;
    if (const auto c = compareNumbers(a.minor_, b.minor_); c != 0)
        return c;
    if (const auto c = compareNumbers(a.patch_, b.patch_); c != 0)
        return c;
    // A release is above its pre-releases.
    if (a.preRelease_.empty() != b.preRelease_.empty())
        return a.preRelease_.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
    if (const auto c = compareLists(a.preRelease_, b.preRelease_); c != 0)
        return c;
    // A build of a version is above the version without one.
    if (a.build_.empty() != b.build_.empty())
        return a.build_.empty() ? std::weak_ordering::less : std::weak_ordering::greater;
    return compareLists(a.build_, b.build_);
}

}  // namespace wendlemark
