// Glob patterns over "/"-separated relative paths.
//
// A pattern is parsed once into a compiled form and then matched any number
// of times, from any number of threads. Matching takes time linear in the
// path for each position of the pattern at worst (no backtracking that grows
// exponentially): patterns come from imported setups and must not be able to
// stall a run.
//
// A pattern matches a path only as a whole. Matching is case-sensitive and
// works on Unicode code points of the UTF-8 text; a byte that is not part of
// well-formed UTF-8 counts as one character of its own, and matches only the
// same byte. There is no special treatment of names that begin with ".".
//
//   *        any run of characters other than "/", also none.
//   ?        exactly one character (one code point) other than "/".
//   **       two or more "*" in a row: any run of characters including "/".
//            When "**" is followed by "/", the two together match zero or
//            more whole folders: "**/x" matches "x", "a/x" and "a/b/x", and
//            "a/**/x" matches "a/x" and "a/b/c/x". (Skipping all folders is
//            possible only where the path is at the start of a segment.)
//   [set]    one character out of the set, never "/". Members are single
//            characters and ranges "a-z" (by code point, both ends included).
//            "!" or "^" right after "[" negates the set. "-" stands for
//            itself when it comes first (after any "!" or "^"), last, right
//            after a range, or escaped as "\-". "\" escapes any member, so
//            "\]" and "\\" are members. Inside a set "*", "?", "[", "{", "}",
//            "," and parentheses are plain characters.
//   {a,b}    any one of the alternatives, each itself a pattern (it may hold
//            "*", sets and further braces: "{a,{b,c}d}"). An alternative may
//            be empty: "x{s,}" matches "xs" and "x". Braces need at least two
//            alternatives, so "{}" and "{a}" are rejected; "," outside braces
//            is a plain character.
//   \c       the character c itself.
//   other    itself.
//
// Rejected with FormatError: an empty set ("[]", "[!]"), "/" in a set that
// is not negated, a range whose end comes before its start, "{}" and braces
// with one alternative, an unescaped "(", ")" or "]" outside a set, "}"
// outside braces, and a pattern that ends inside a set, inside braces or
// right after a lone "\". The message names the pattern and the character
// position (counted from 1) where the problem was found.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace wendlemark {

class Glob {
public:
    // Parses and compiles a pattern; throws FormatError when it is not a
    // valid glob.
    explicit Glob(std::string_view pattern);

    bool matches(std::string_view path) const noexcept;

    const std::string& pattern() const noexcept { return pattern_; }

    struct Compiled;

private:
    std::string pattern_;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace wendlemark
