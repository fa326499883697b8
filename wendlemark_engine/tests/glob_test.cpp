/*
 * Checks the Glob pattern language in three ways: tables of patterns with expected results and
 * error texts, stress inputs that would overwhelm a naive matcher or a recursive parser, and
 * random patterns compared with a second opinion. For the random part, Generator builds a pattern
 * as a tree, render turns the tree into text for Glob, and refMatch walks the same tree directly.
 * A simpler subset is also compared with the C library's fnmatch. Tree and text must mean the same
 * thing, which explains most of the restrictions in Generator.
 */
#include "filter/glob.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "util/errors.h"

namespace wendlemark {
namespace {

// A pattern has to cover the whole path, so "*.tmp" does not match "a.tmp.bak".
struct MatchRow {
    std::string pattern;
    std::string path;
    bool expected;
};

TEST(GlobTest, MatchesByTheDocumentedRules) {
    const MatchRow rows[] = {
        // "*" stays inside one segment and may match nothing.
        {"*.tmp", "a.tmp", true},
        {"*.tmp", ".tmp", true},
        {"*.tmp", "a.tmp.bak", false},
        {"*.tmp", "a/b.tmp", false},
        {".*", ".hidden", true},
        {".*", "visible", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXb/Yc", false},
        {"*/*", "a/b", true},
        {"*/*", "a/b/c", false},
        {"*", "", true},
        // "?" is one code point, never "/"; an ill-formed byte is a character of its own.
        {"?", "\xC3\xA9", true},
        {"??", "\xC3\xA9", false},
        {"?", "\xFF", true},
        {"?", "ab", false},
        {"a?b", "a/b", false},
        {"?.txt", "\xF0\x9F\x98\x80.txt", true},
        // Sets.
        {"[abc]", "b", true},
        {"[abc]", "d", false},
        {"[!abc]", "d", true},
        {"[^abc]", "a", false},
        {"[!a]", "/", false},
        {"x[!a]y", "x/y", false},
        {"[.-0]", "/", false},  // a range across "/" still never matches it
        {"[!a]", "\xC3\xA9", true},
        {"[a-c]x", "bx", true},
        {"[a-]", "-", true},
        {"[-a]", "-", true},
        {"[!-a]", "-", false},
        {"[a-c-e]", "-", true},
        {"[a-c-e]", "d", false},
        {"[a-c-e]", "e", true},
        {"[\\]]", "]", true},
        {"[\\-]", "-", true},
        {"[*?{]", "{", true},
        {"[\xC3\xA9-\xC3\xAB]", "\xC3\xAA", true},
        {"[\xC3\xA9-\xC3\xAB]", "e", false},
        // Braces: nested, empty alternatives, stars inside.
        {"{a,b}c", "ac", true},
        {"{a,b}c", "bc", true},
        {"{a,b}c", "cc", false},
        {"x{s,}", "x", true},
        {"x{s,}", "xs", true},
        {"x{s,}", "xss", false},
        {"{,}", "", true},
        {"{a,{b,c}d}", "a", true},
        {"{a,{b,c}d}", "cd", true},
        {"{a,{b,c}d}", "b", false},
        {"*.{jpg,png}", "x.png", true},
        {"*.{jpg,png}", "x.gif", false},
        {"{*,a}*", "a/b", false},
        {"a,b", "a,b", true},
        {"{a/b,c}", "a/b", true},
        // "**".
        {"**", "a/b/c", true},
        {"**", "", true},
        {"**/x", "x", true},
        {"**/x", "a/x", true},
        {"**/x", "a/b/x", true},
        {"**/x", "ax", false},
        {"**/x", "a/bx", false},
        {"a/**/x", "a/x", true},
        {"a/**/x", "a/b/c/x", true},
        {"a/**/x", "ab/x", false},
        {"a/**", "a/b/c", true},
        {"a/**", "a", false},
        {"a**b", "a/x/b", true},
        {"x**/y", "xy", false},
        {"x**/y", "x/y", true},
        {"x**/y", "xz/q/y", true},
        {"**.txt", "a/b.txt", true},
        {"***", "a/b", true},
        {"**/*.log", "a/b/c.log", true},
        {"**/*.log", "c.log", true},
        {"**/*.log", "a/c.txt", false},
        {"{a,b}**/x", "a/x", true},
        {"{a,b}**/x", "ax", false},
        {"{a/,b}**/c", "a/c", true},
        {"{a/,b}**/c", "bc", false},
        {"{a/,b}**/c", "b/c", true},
        {"src/{lib,app}/**/*.{h,cpp}", "src/app/x/y.cpp", true},
        {"src/{lib,app}/**/*.{h,cpp}", "src/lib/y.h", true},
        {"src/{lib,app}/**/*.{h,cpp}", "src/test/y.h", false},
        // Many alternatives (beyond what is expanded up front).
        {"{a,b}{a,b}{a,b}{a,b}{a,b}{a,b}", "abbaab", true},
        {"{a,b}{a,b}{a,b}{a,b}{a,b}{a,b}", "abbaa", false},
        {"{a,b}{a,b}{a,b}{a,b}{a,b}{a,b}*", "abbaabzz", true},
        // Escapes and case.
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"a\\?", "a?", true},
        {"\\{a,b\\}", "{a,b}", true},
        {"*.JPG", "x.jpg", false},
        {"\xFF", "\xFF", true},
        {"\xFF", "a", false},
        {"$RECYCLE.BIN", "$RECYCLE.BIN", true},
        {"a//b", "a//b", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Glob(row.pattern).matches(row.path), row.expected)
            << "pattern " << row.pattern << " path " << row.path;
    }
}

TEST(GlobTest, ManyStarsAgainstALongPathFinish) {
    // Would take ages with naive backtracking; the test only needs it to end.
    const std::string many(4096, 'a');
    EXPECT_FALSE(Glob("*a*a*a*a*a*a*a*a*b").matches(many));
    // The same pattern with the missing letter added must match, so a matcher that simply gives up
    // on hard input does not pass.
    EXPECT_TRUE(Glob("*a*a*a*a*a*a*a*a*b").matches(many + "b"));
    EXPECT_FALSE(Glob("**a**a**a**a**a**a**a**a**b").matches(many));
    EXPECT_FALSE(Glob("*a?*a?*a?*a?*a?*a?*a?*a?*b").matches(many));
    // Six pairs of braces give 64 combinations, each with several stars, so the cost of
    // alternatives and of stars would multiply.
    EXPECT_FALSE(Glob("{*a,*b}{*a,*b}{*a,*b}{*a,*b}{*a,*b}{*a,*b}*c").matches(many));
}

TEST(GlobTest, DeeplyNestedBracesParseWithoutRecursion) {
    // Grows to "{a,{a,{a,...b}...}". With depth 2 it would be "{a,{a,b}}", which matches exactly
    // "a" and "b", and more levels add nothing to that.
    std::string pattern;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        pattern += "{a,";
    pattern += "b";
    for (int i = 0; i < depth; ++i)
        pattern += "}";
    // A parser that calls itself for each brace would need 20000 nested calls here and could
    // exhaust the stack.
    const Glob glob(pattern);
    EXPECT_TRUE(glob.matches("a"));
    EXPECT_TRUE(glob.matches("b"));
    EXPECT_FALSE(glob.matches("c"));
}

struct RejectRow {
    std::string pattern;
    std::string message;
};

// Positions start at 1 and count code points. In the last row two accented letters take four
// bytes, yet the bracket after them is reported as character 3.
TEST(GlobTest, RejectsInvalidPatternsWithClearMessages) {
    // For an unclosed construct the position is that of its opening character: "{a,{b,c}" closes
    // the inner brace, so the outer one at 1 is named. "[a-/]" gets the range error because "/"
    // sorts before "a".
    const RejectRow rows[] = {
        {"[]", "Invalid glob \"[]\": empty character class at character 1"},
        {"a[!]", "Invalid glob \"a[!]\": empty character class at character 2"},
        {"[a/b]",
         "Invalid glob \"[a/b]\": \"/\" in a character class that is not negated at character 3"},
        {"[a-/]", "Invalid glob \"[a-/]\": the range \"a-/\" ends before it starts at character 2"},
        {"[z-a]", "Invalid glob \"[z-a]\": the range \"z-a\" ends before it starts at character 2"},
        {"{}", "Invalid glob \"{}\": empty braces at character 1"},
        {"x{a}", "Invalid glob \"x{a}\": braces need at least two alternatives at character 2"},
        {"{a,{b}}",
         "Invalid glob \"{a,{b}}\": braces need at least two alternatives at character 4"},
        {"a(b", "Invalid glob \"a(b\": unescaped \"(\" outside a character class at character 2"},
        {"a)", "Invalid glob \"a)\": unescaped \")\" outside a character class at character 2"},
        {"a]", "Invalid glob \"a]\": unescaped \"]\" outside a character class at character 2"},
        {"{a,b})",
         "Invalid glob \"{a,b})\": unescaped \")\" outside a character class at character 6"},
        {"a}", "Invalid glob \"a}\": \"}\" without a matching \"{\" at character 2"},
        {"[ab", "Invalid glob \"[ab\": unterminated character class at character 1"},
        {"[a\\", "Invalid glob \"[a\\\": unterminated character class at character 1"},
        {"{a,b", "Invalid glob \"{a,b\": unterminated \"{\" at character 1"},
        {"{a,{b,c}", "Invalid glob \"{a,{b,c}\": unterminated \"{\" at character 1"},
        {"ab\\", "Invalid glob \"ab\\\": the pattern ends with a lone \"\\\" at character 3"},
        {"\xC3\xA9\xC3\xA9[",
         "Invalid glob \"\xC3\xA9\xC3\xA9[\": unterminated character class at character 3"},
    };
    for (const auto& row : rows) {
        try {
            Glob glob(row.pattern);
            ADD_FAILURE() << "accepted " << row.pattern;
        } catch (const FormatError& e) {
            // Both forms are compared: the bare message, and what() with the exception prefix in
            // front.
            EXPECT_EQ(e.message(), row.message);
            EXPECT_EQ(std::string(e.what()), "FormatException: " + row.message);
        }
    }
}

TEST(GlobTest, AcceptsWhatLooksOddButIsValid) {
    // Inside a class, characters such as "*", "{", "(" and even "[" are plain members. A negated
    // class may name "/", although a normal one may not.
    for (const char* pattern : {"[!/]", "{a,}", "{,}", "a,b", "[a-]", "[-]", "x/./y", "a//b",
                                "[*?{}()[]", "\\(\\)\\]\\}", "a/", "[\\]]", ".*", "$RECYCLE.BIN"}) {
        EXPECT_NO_THROW(Glob{pattern}) << pattern;
    }
}

// An independent reference: patterns generated as a small tree, rendered to
// text for Glob and matched here by plain backtracking.
struct Node;
using Seq = std::vector<std::shared_ptr<Node>>;
// One element of a pattern. The kind tells which other field has a meaning: c for literal, set and
// negatedSet, alts for alternatives. A set has a single member here, which keeps both matching and
// rendering simple.
struct Node {
    enum Kind { literal, any, set, negatedSet, star, globStar, folderStar, alternatives } kind;
    char c = 0;             // literal, set member
    std::vector<Seq> alts;  // alternatives
};

// Matches seq from element i at position pos and hands the position it reaches to done, which
// decides whether the rest fits. A false from done sends the search back to the next choice. For
// "{a,ab}b" on "abb", the alternative "a" leads to position 2, which is not the end. The search
// then returns, tries "ab" and reaches 3. The cost can grow exponentially, so patterns and paths
// must stay short.
bool refMatch(const Seq& seq, std::size_t i, const std::string& s, std::size_t pos,
              const std::function<bool(std::size_t)>& done) {
    if (i == seq.size())
        return done(pos);
    const Node& n = *seq[i];
    // The rest of this sequence wrapped as a function, so a choice made in this element can be
    // tested against everything after it.
    const auto next = [&](std::size_t p) { return refMatch(seq, i + 1, s, p, done); };
    switch (n.kind) {
        case Node::literal:
            return pos < s.size() && s[pos] == n.c && next(pos + 1);
        case Node::any:
            return pos < s.size() && s[pos] != '/' && next(pos + 1);
        // Needs no test for "/", because Generator puts only "a" or "b" into a plain set.
        case Node::set:
            return pos < s.size() && s[pos] == n.c && next(pos + 1);
        case Node::negatedSet:
            // The separate "/" test is needed because "[!a]" must not match a slash although it is
            // not "a".
            return pos < s.size() && s[pos] != n.c && s[pos] != '/' && next(pos + 1);
        case Node::star:
            for (std::size_t e = pos;; ++e) {
                // Tries the rest before looking at the next character, so the star may match
                // nothing and may also end right before a "/".
                if (next(e))
                    return true;
                // The end of the path is tested before the character there, and either one stops
                // the star, which cannot cross a folder border.
                if (e == s.size() || s[e] == '/')
                    return false;
            }
        case Node::globStar:
            // The bound includes s.size(), so "**" can also take the whole remaining path and
            // leave nothing to the elements after it.
            for (std::size_t e = pos; e <= s.size(); ++e) {
                if (next(e))
                    return true;
            }
            return false;
        case Node::folderStar:
            if ((pos == 0 || s[pos - 1] == '/') && next(pos))
                return true;
            for (std::size_t e = pos; e < s.size(); ++e) {
                if (s[e] == '/' && next(e + 1))
                    return true;
            }
            return false;
        case Node::alternatives:
            for (const Seq& alt : n.alts) {
                // Passes next as the continuation, so the elements after the braces are tried for
                // each alternative and not just for the first that fits by itself.
                if (refMatch(alt, 0, s, pos, next))
                    return true;
            }
            return false;
    }
    // Each kind returns inside the switch, so control does not get here for a valid node.
    return false;
}

// Writes the pattern text for a tree. Nothing is escaped, which holds as long as literals and set
// members come from "a", "b" and "/". A wider alphabet in Generator would need escaping here.
std::string render(const Seq& seq) {
    std::string out;
    for (const auto& n : seq) {
        switch (n->kind) {
            case Node::literal:
                out += n->c;
                break;
            case Node::any:
                out += '?';
                break;
            case Node::set:
                out += std::string("[") + n->c + "]";
                break;
            case Node::negatedSet:
                out += std::string("[!") + n->c + "]";
                break;
            case Node::star:
                out += '*';
                break;
            case Node::globStar:
                out += "**";
                break;
            case Node::folderStar:
                out += "**/";
                break;
            case Node::alternatives: {
                out += '{';
                for (std::size_t k = 0; k < n->alts.size(); ++k) {
                    // The comma goes before each alternative except the first. Empty alternatives
                    // give text such as "{,}", which Glob accepts.
                    if (k)
                        out += ',';
                    out += render(n->alts[k]);
                }
                out += '}';
            }
        }
    }
    return out;
}

class Generator {
public:
    explicit Generator(unsigned seed, bool plainOnly) : rng_(seed), plainOnly_(plainOnly) {}

    // Draws up to five elements. A draw that is not allowed is skipped but still uses up its turn,
    // so the result can be shorter than length.
    Seq sequence(int depth) {
        Seq seq;
        const int length = pick(0, 5);
        for (int k = 0; k < length; ++k) {
            auto n = std::make_shared<Node>();
            // Draws 0 to 3 give a literal, 4 to 6 one of the single-character wildcards or sets,
            // and 7 to 9 a star. The forms beyond plain syntax sit at 10 and above, so an upper
            // limit of 9 shuts them out.
            const int r = pick(0, plainOnly_ ? 9 : 13);
            // Two star elements in a row would render as "**" or longer and read as something else
            // than the tree says. Looking back within this sequence is enough, since braces keep
            // stars apart: "{*,a}*" does not cross a "/".
            const bool lastIsStar = !seq.empty() && (seq.back()->kind == Node::star ||
                                                     seq.back()->kind == Node::globStar ||
                                                     seq.back()->kind == Node::folderStar);
            if (r <= 3) {
                n->kind = Node::literal;
                n->c = "ab/"[pick(0, 2)];
                // "**" followed by "/" would read as "**/".
                if (n->c == '/' && !seq.empty() && seq.back()->kind == Node::globStar)
                    n->c = 'a';
            } else if (r == 4) {
                n->kind = Node::any;
            } else if (r == 5) {
                n->kind = Node::set;
                // "/" is left out because Glob rejects it in a class that is not negated.
                n->c = "ab"[pick(0, 1)];
            } else if (r == 6) {
                n->kind = Node::negatedSet;
                // "/" is allowed here, since "[!/]" is a valid pattern.
                n->c = "ab/"[pick(0, 2)];
            } else if (r <= 9) {
                if (lastIsStar)
                    continue;
                n->kind = Node::star;
            } else if (r == 10) {
                if (lastIsStar)
                    continue;
                n->kind = Node::globStar;
            } else if (r == 11) {
                if (lastIsStar)
                    continue;
                n->kind = Node::folderStar;
            } else {
                // Braces may appear at depth 0 and 1 only, which limits nesting to two levels and
                // ends the recursion.
                if (depth >= 2)
                    continue;
                n->kind = Node::alternatives;
                // Glob refuses braces with a single alternative, so the count starts at 2.
                const int count = pick(2, 3);
                for (int a = 0; a < count; ++a)
                    n->alts.push_back(sequence(depth + 1));
            }
            seq.push_back(n);
        }
        return seq;
    }

    // Uses the same three characters as the patterns, so matches are common enough to be useful.
    // Empty paths and leading, trailing or doubled slashes can occur as well.
    std::string path() {
        std::string s;
        const int length = pick(0, 10);
        for (int k = 0; k < length; ++k)
            s += "ab/"[pick(0, 2)];
        return s;
    }

private:
    // Both ends are included, so pick(0, 2) indexes the three characters of "ab/" without reaching
    // the terminating zero.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::mt19937 rng_;
    bool plainOnly_;
};

TEST(GlobTest, AgreesWithABacktrackingReference) {
    Generator gen(20240611, false);
    int checked = 0;
    for (int p = 0; p < 3000; ++p) {
        const Seq seq = gen.sequence(0);
        const std::string pattern = render(seq);
        const Glob glob(pattern);
        for (int k = 0; k < 40; ++k) {
            const std::string path = gen.path();
            // The final continuation accepts the end of the path only, which makes the reference
            // match the whole path as Glob does.
            const bool expected =
                refMatch(seq, 0, path, 0, [&](std::size_t e) { return e == path.size(); });
            // ASSERT stops at the first difference, so the log holds one pattern and path instead
            // of up to 120000 repeats.
            ASSERT_EQ(glob.matches(path), expected) << "pattern " << pattern << " path " << path;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(GlobTest, AgreesWithFnmatchWhereBothApply) {
    // Without braces and "**" the syntax is fnmatch's with FNM_PATHNAME.
    Generator gen(7, true);
    for (int p = 0; p < 3000; ++p) {
        const std::string pattern = render(gen.sequence(0));
        const Glob glob(pattern);
        for (int k = 0; k < 40; ++k) {
            const std::string path = gen.path();
            // fnmatch returns 0 for a match. FNM_PATHNAME keeps "*", "?" and sets from matching
            // "/", as Glob does.
            const bool expected = fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0;
            ASSERT_EQ(glob.matches(path), expected) << "pattern " << pattern << " path " << path;
        }
    }
}

}  // namespace
}  // namespace wendlemark
