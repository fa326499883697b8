#include "filter/glob.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "util/errors.h"
#include "util/utf8.h"

// How a pattern is matched. Parsing turns it into tokens. Then, by shape:
//  - Without braces and "**", the tokens run through the classic wildcard
//    loop, which only ever goes back to the most recent "*": every "*" is
//    met once, so a match costs at most path length times pattern length.
//    The commonest shapes ("name", "*.tmp", ".*", "a*b") skip even that.
//  - With braces but without "**", a pattern that expands to a few plain
//    patterns ("*.{jpg,png}") becomes that list of them.
//  - Everything else becomes a small automaton that is simulated on all its
//    states at once (the Thompson construction), again at most path length
//    times pattern length.
// Nothing recurses on the structure of the pattern, so deeply nested braces
// cannot exhaust the stack.

namespace wendlemark {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// A bracket set. The verdicts for ASCII are precomputed; "/" is never matched.
struct CharSet {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;
    std::array<std::uint64_t, 2> ascii{};

    bool contains(char32_t u) const noexcept {
        for (const auto& [lo, hi] : ranges) {
            if (u >= lo && u <= hi)
                return true;
        }
        return false;
    }
    void finish() {
        for (char32_t c = 0; c < 128; ++c) {
            if (c != '/' && contains(c) != negated)
                ascii[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
    }
    bool matches(char32_t u) const noexcept {
        if (u < 128)
            return (ascii[u >> 6] >> (u & 63)) & 1;
        return contains(u) != negated;
    }
};

enum class TokenKind {
    literal,     // well-formed UTF-8 text
    anyChar,     // "?"
    charSet,     // "[...]", also a lone ill-formed byte
    star,        // "*"
    globStar,    // "**" not followed by "/"
    folderStar,  // "**/"
    braceOpen,
    comma,
    braceClose,
};

struct Token {
    TokenKind kind;
    std::string text;  // literal
    int set = -1;      // charSet: index into the pattern's sets
};

void appendToken(std::vector<Token>& out, const Token& token) {
    if (!out.empty()) {
        Token& last = out.back();
        if (token.kind == TokenKind::literal && last.kind == TokenKind::literal) {
            last.text += token.text;
            return;
        }
        // Two single stars in a row (only brace expansion makes them) are one.
        if (token.kind == TokenKind::star && last.kind == TokenKind::star)
            return;
    }
    out.push_back(token);
}

class Parser {
public:
    Parser(std::string_view pattern, std::vector<Token>& tokens, std::vector<CharSet>& sets)
        : p_(pattern), tokens_(tokens), sets_(sets) {}

    void run() {
        // Open braces: where each was opened and how many alternatives it has so far.
        struct Group {
            std::size_t openedAt;
            std::size_t alternatives;
        };
        std::vector<Group> groups;
        std::size_t i = 0;
        while (i < p_.size()) {
            const char c = p_[i];
            switch (c) {
                case '\\': {
                    if (i + 1 >= p_.size())
                        fail("the pattern ends with a lone \"\\\"", i);
                    i = addUnit(i + 1);
                    break;
                }
                case '*': {
                    std::size_t j = i;
                    while (j < p_.size() && p_[j] == '*')
                        ++j;
                    if (j - i == 1) {
                        tokens_.push_back({TokenKind::star, {}, -1});
                    } else if (j < p_.size() && p_[j] == '/') {
                        tokens_.push_back({TokenKind::folderStar, {}, -1});
                        ++j;
                    } else {
                        tokens_.push_back({TokenKind::globStar, {}, -1});
                    }
                    i = j;
                    break;
                }
                case '?':
                    tokens_.push_back({TokenKind::anyChar, {}, -1});
                    ++i;
                    break;
                case '[':
                    i = parseSet(i);
                    break;
                case '{':
                    groups.push_back({i, 1});
                    tokens_.push_back({TokenKind::braceOpen, {}, -1});
                    ++i;
                    break;
                case ',':
                    if (groups.empty()) {
                        i = addUnit(i);
                    } else {
                        ++groups.back().alternatives;
                        tokens_.push_back({TokenKind::comma, {}, -1});
                        ++i;
                    }
                    break;
                case '}':
                    if (groups.empty())
                        fail("\"}\" without a matching \"{\"", i);
                    if (tokens_.back().kind == TokenKind::braceOpen)
                        fail("empty braces", groups.back().openedAt);
                    if (groups.back().alternatives < 2) {
                        fail("braces need at least two alternatives", groups.back().openedAt);
                    }
                    groups.pop_back();
                    tokens_.push_back({TokenKind::braceClose, {}, -1});
                    ++i;
                    break;
                case '(':
                case ')':
                case ']':
                    fail(std::string("unescaped \"") + c + "\" outside a character class", i);
                default:
                    i = addUnit(i);
            }
        }
        if (!groups.empty())
            fail("unterminated \"{\"", groups.back().openedAt);
    }

private:
    [[noreturn]] void fail(const std::string& reason, std::size_t at) const {
        std::size_t position = 1;
        for (std::size_t k = 0; k < at; k += utf8::decode(p_, k).length)
            ++position;
        throw FormatError("Invalid glob \"" + std::string(p_) + "\": " + reason + " at character " +
                          std::to_string(position));
    }

    // Adds the character at p_[i] as itself; returns the index after it.
    std::size_t addUnit(std::size_t i) {
        const utf8::Unit u = utf8::decode(p_, i);
        if (u.value >= utf8::kInvalidByteBase) {
            // An ill-formed byte matches exactly that byte, one unit of the path.
            CharSet set;
            set.ranges.emplace_back(u.value, u.value);
            set.finish();
            sets_.push_back(std::move(set));
            tokens_.push_back({TokenKind::charSet, {}, static_cast<int>(sets_.size() - 1)});
        } else {
            appendToken(tokens_, {TokenKind::literal, std::string(p_.substr(i, u.length)), -1});
        }
        return i + u.length;
    }

    // One member of a set at p_[j], escapes resolved; advances j.
    char32_t setMember(std::size_t& j, std::size_t setStart) const {
        if (p_[j] == '\\') {
            if (j + 1 >= p_.size())
                fail("unterminated character class", setStart);
            ++j;
        }
        const utf8::Unit u = utf8::decode(p_, j);
        j += u.length;
        return u.value;
    }

    std::size_t parseSet(std::size_t start) {
        CharSet set;
        std::size_t j = start + 1;
        if (j < p_.size() && (p_[j] == '!' || p_[j] == '^')) {
            set.negated = true;
            ++j;
        }
        for (;;) {
            if (j >= p_.size())
                fail("unterminated character class", start);
            if (p_[j] == ']') {
                ++j;
                break;
            }
            const std::size_t at = j;
            const char32_t lo = setMember(j, start);
            char32_t hi = lo;
            if (j + 1 < p_.size() && p_[j] == '-' && p_[j + 1] != ']') {
                ++j;
                hi = setMember(j, start);
                if (hi < lo) {
                    fail("the range \"" + std::string(p_.substr(at, j - at)) +
                             "\" ends before it starts",
                         at);
                }
            }
            if (!set.negated && (lo == '/' || hi == '/')) {
                fail("\"/\" in a character class that is not negated", at);
            }
            set.ranges.emplace_back(lo, hi);
        }
        if (set.ranges.empty())
            fail("empty character class", start);
        set.finish();
        sets_.push_back(std::move(set));
        tokens_.push_back({TokenKind::charSet, {}, static_cast<int>(sets_.size() - 1)});
        return j;
    }

    std::string_view p_;
    std::vector<Token>& tokens_;
    std::vector<CharSet>& sets_;
};

// A pattern without braces and "**": literals, "?", sets and "*".
class PlainMatcher {
public:
    explicit PlainMatcher(std::vector<Token> tokens) : tokens_(std::move(tokens)) {
        const auto kinds = [&](std::initializer_list<TokenKind> want) {
            if (tokens_.size() != want.size())
                return false;
            std::size_t k = 0;
            for (TokenKind w : want) {
                if (tokens_[k++].kind != w)
                    return false;
            }
            return true;
        };
        using K = TokenKind;
        if (tokens_.empty()) {
            shape_ = Shape::exact;
        } else if (kinds({K::literal})) {
            shape_ = Shape::exact;
            prefix_ = tokens_[0].text;
        } else if (kinds({K::star})) {
            shape_ = Shape::anyName;
        } else if (kinds({K::literal, K::star})) {
            shape_ = Shape::prefix;
            prefix_ = tokens_[0].text;
        } else if (kinds({K::star, K::literal})) {
            shape_ = Shape::suffix;
            suffix_ = tokens_[1].text;
        } else if (kinds({K::literal, K::star, K::literal})) {
            shape_ = Shape::prefixSuffix;
            prefix_ = tokens_[0].text;
            suffix_ = tokens_[2].text;
        } else {
            shape_ = Shape::general;
        }
    }

    // Literals are well-formed UTF-8 and never begin with a continuation
    // byte, so comparing bytes compares whole characters.
    bool matches(std::string_view text, const std::vector<CharSet>& sets) const noexcept {
        switch (shape_) {
            case Shape::exact:
                return text == prefix_;
            case Shape::anyName:
                return text.find('/') == npos;
            case Shape::prefix:
                return text.starts_with(prefix_) && text.find('/', prefix_.size()) == npos;
            case Shape::suffix:
                return text.ends_with(suffix_) &&
                       text.substr(0, text.size() - suffix_.size()).find('/') == npos;
            case Shape::prefixSuffix:
                return text.size() >= prefix_.size() + suffix_.size() &&
                       text.starts_with(prefix_) && text.ends_with(suffix_) &&
                       text.substr(prefix_.size(), text.size() - prefix_.size() - suffix_.size())
                               .find('/') == npos;
            case Shape::general:
                return general(text, sets);
        }
        return false;
    }

private:
    enum class Shape { exact, anyName, prefix, suffix, prefixSuffix, general };

    // The classic loop: on a mismatch, the most recent "*" takes one more
    // character and the rest is tried again from there. A "*" cannot take a
    // "/", and since only literal "/"s in the pattern match the path's "/"s,
    // the n-th "/" of the pattern always meets the n-th "/" of the path; so
    // when the last "*" reaches a "/" there is no match at all.
    bool general(std::string_view text, const std::vector<CharSet>& sets) const noexcept {
        const std::size_t n = tokens_.size();
        const std::size_t size = text.size();
        std::size_t ti = 0;
        std::size_t pos = 0;
        std::size_t starTi = npos;
        std::size_t starPos = 0;
        // The first "/" at or after segFrom (or the end): the limit of a "*" there.
        std::size_t segFrom = npos;
        std::size_t segEnd = 0;
        const auto segmentEnd = [&](std::size_t from) {
            if (segFrom == npos || from < segFrom || from > segEnd) {
                segFrom = from;
                segEnd = text.find('/', from);
                if (segEnd == npos)
                    segEnd = size;
            }
            return segEnd;
        };
        // Places the last "*"'s next try at the next spot where a literal that
        // follows it occurs; false when that lies beyond the segment.
        const auto seekLiteral = [&](std::size_t end) {
            const Token& next = tokens_[starTi + 1];
            if (next.kind != TokenKind::literal)
                return true;
            const std::size_t at = text.find(next.text, starPos);
            if (at == npos || at > end)
                return false;
            starPos = at;
            return true;
        };
        for (;;) {
            if (ti < n) {
                const Token& t = tokens_[ti];
                switch (t.kind) {
                    case TokenKind::star: {
                        starTi = ti;
                        starPos = pos;
                        const std::size_t end = segmentEnd(pos);
                        if (ti + 1 == n)
                            return end == size;  // takes the rest of the path
                        if (!seekLiteral(end))
                            return false;
                        pos = starPos;
                        ++ti;
                        continue;
                    }
                    case TokenKind::literal:
                        if (text.substr(pos).starts_with(t.text)) {
                            pos += t.text.size();
                            ++ti;
                            continue;
                        }
                        break;
                    case TokenKind::anyChar:
                    case TokenKind::charSet:
                        if (pos < size) {
                            const utf8::Unit u = utf8::decode(text, pos);
                            const bool ok = t.kind == TokenKind::anyChar
                                                ? u.value != '/'
                                                : sets[t.set].matches(u.value);
                            if (ok) {
                                pos += u.length;
                                ++ti;
                                continue;
                            }
                        }
                        break;
                    default:
                        return false;  // not in plain patterns
                }
            } else if (pos == size) {
                return true;
            }
            if (starTi == npos)
                return false;
            const std::size_t end = segmentEnd(starPos);
            if (starPos >= end)
                return false;
            starPos += utf8::decode(text, starPos).length;
            if (!seekLiteral(end))
                return false;
            pos = starPos;
            ti = starTi + 1;
        }
    }

    std::vector<Token> tokens_;
    Shape shape_ = Shape::general;
    std::string prefix_;
    std::string suffix_;
};

// Brace patterns that expand to more plain patterns than this use the automaton.
constexpr std::size_t kMaxExpansions = 32;

// The number of plain patterns a brace pattern expands to, capped just above
// kMaxExpansions.
std::size_t expansionCount(const std::vector<Token>& tokens) {
    constexpr std::size_t cap = kMaxExpansions + 1;
    struct Frame {
        std::size_t sum;      // finished alternatives
        std::size_t product;  // the alternative being read
    };
    std::vector<Frame> frames{{0, 1}};
    for (const Token& t : tokens) {
        switch (t.kind) {
            case TokenKind::braceOpen:
                frames.push_back({0, 1});
                break;
            case TokenKind::comma:
                frames.back().sum = std::min(cap, frames.back().sum + frames.back().product);
                frames.back().product = 1;
                break;
            case TokenKind::braceClose: {
                const std::size_t count = std::min(cap, frames.back().sum + frames.back().product);
                frames.pop_back();
                frames.back().product = std::min(cap, frames.back().product * count);
                break;
            }
            default:
                break;
        }
    }
    return frames.back().product;
}

// Expands the tokens from tokens[i] up to the comma or closing brace that ends
// the current alternative. Only called when expansionCount is small, which
// also bounds the nesting depth (every group adds at least one expansion).
std::vector<std::vector<Token>> expand(const std::vector<Token>& tokens, std::size_t& i) {
    std::vector<std::vector<Token>> acc(1);
    while (i < tokens.size() && tokens[i].kind != TokenKind::comma &&
           tokens[i].kind != TokenKind::braceClose) {
        if (tokens[i].kind != TokenKind::braceOpen) {
            for (auto& seq : acc)
                appendToken(seq, tokens[i]);
            ++i;
            continue;
        }
        ++i;
        std::vector<std::vector<Token>> alternatives;
        for (;;) {
            for (auto& seq : expand(tokens, i))
                alternatives.push_back(std::move(seq));
            const bool more = tokens[i].kind == TokenKind::comma;
            ++i;
            if (!more)
                break;
        }
        std::vector<std::vector<Token>> next;
        next.reserve(acc.size() * alternatives.size());
        for (const auto& head : acc) {
            for (const auto& tail : alternatives) {
                std::vector<Token> seq = head;
                for (const Token& t : tail)
                    appendToken(seq, t);
                next.push_back(std::move(seq));
            }
        }
        acc = std::move(next);
    }
    return acc;
}

// The automaton for patterns with "**" or many alternatives.
class Automaton {
public:
    explicit Automaton(const std::vector<Token>& tokens) {
        struct Group {
            int fork;
            std::vector<int> jumps;
        };
        std::vector<Group> groups;
        for (const Token& t : tokens) {
            const int here = static_cast<int>(code_.size());
            switch (t.kind) {
                case TokenKind::literal:
                    for (std::size_t k = 0; k < t.text.size();) {
                        const utf8::Unit u = utf8::decode(t.text, k);
                        emit({Op::unit, u.value, 0, 0});
                        k += u.length;
                    }
                    break;
                case TokenKind::anyChar:
                    emit({Op::anyChar, 0, 0, 0});
                    break;
                case TokenKind::charSet:
                    emit({Op::charSet, 0, t.set, 0});
                    break;
                case TokenKind::star:
                case TokenKind::globStar:
                    emit({Op::split, 0, here + 1, here + 3});
                    emit({t.kind == TokenKind::star ? Op::anyChar : Op::anyUnit, 0, 0, 0});
                    emit({Op::jump, 0, here, 0});
                    break;
                case TokenKind::folderStar:
                    // Either skip (only at the start of a segment) or any run ending in "/".
                    emit({Op::folderSkip, 0, here + 1, here + 5});
                    emit({Op::split, 0, here + 2, here + 4});
                    emit({Op::anyUnit, 0, 0, 0});
                    emit({Op::jump, 0, here + 1, 0});
                    emit({Op::unit, '/', 0, 0});
                    break;
                case TokenKind::braceOpen:
                    forks_.push_back({here + 1});
                    groups.push_back({static_cast<int>(forks_.size() - 1), {}});
                    emit({Op::fork, 0, groups.back().fork, 0});
                    break;
                case TokenKind::comma:
                    groups.back().jumps.push_back(here);
                    emit({Op::jump, 0, -1, 0});
                    forks_[groups.back().fork].push_back(here + 1);
                    break;
                case TokenKind::braceClose:
                    for (int j : groups.back().jumps)
                        code_[j].x = here;
                    groups.pop_back();
                    break;
            }
        }
        emit({Op::match, 0, 0, 0});
        std::size_t edges = 1;
        for (const Inst& in : code_)
            edges += in.op == Op::split || in.op == Op::folderSkip ? 2 : 1;
        for (const auto& f : forks_)
            edges += f.size();
        stackCapacity_ = edges;
    }

    bool matches(std::string_view text, const std::vector<CharSet>& sets) const noexcept {
        const std::size_t states = code_.size();
        const std::size_t need = 3 * states + stackCapacity_;
        std::array<int, 1024> local;
        std::vector<int> heap;
        int* scratch = local.data();
        if (need > local.size()) {
            try {
                heap.resize(need);
            } catch (...) {
                return false;  // out of memory: a pattern this big matches nothing
            }
            scratch = heap.data();
        }
        int* marks = scratch;
        int* current = marks + states;
        int* next = current + states;
        int* stack = next + states;
        std::fill(marks, marks + states, 0);
        std::size_t currentSize = 0;
        std::size_t nextSize = 0;
        int generation = 1;

        // Adds the state at pc and everything it reaches without reading a
        // character; pos is the position in the path those states wait at.
        const auto add = [&](int* list, std::size_t& listSize, int pc0, std::size_t pos) {
            std::size_t top = 0;
            stack[top++] = pc0;
            while (top > 0) {
                const int pc = stack[--top];
                if (marks[pc] == generation)
                    continue;
                marks[pc] = generation;
                const Inst& in = code_[pc];
                switch (in.op) {
                    case Op::jump:
                        stack[top++] = in.x;
                        break;
                    case Op::split:
                        stack[top++] = in.y;
                        stack[top++] = in.x;
                        break;
                    case Op::fork: {
                        const auto& targets = forks_[in.x];
                        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
                            stack[top++] = *it;
                        break;
                    }
                    case Op::folderSkip:
                        if (pos == 0 || text[pos - 1] == '/')
                            stack[top++] = in.y;
                        stack[top++] = in.x;
                        break;
                    default:
                        list[listSize++] = pc;
                }
            }
        };

        add(current, currentSize, 0, 0);
        std::size_t pos = 0;
        while (pos < text.size()) {
            if (currentSize == 0)
                return false;
            const utf8::Unit u = utf8::decode(text, pos);
            const std::size_t after = pos + u.length;
            ++generation;
            nextSize = 0;
            for (std::size_t k = 0; k < currentSize; ++k) {
                const int pc = current[k];
                const Inst& in = code_[pc];
                bool ok = false;
                switch (in.op) {
                    case Op::unit:
                        ok = u.value == in.unit;
                        break;
                    case Op::anyChar:
                        ok = u.value != '/';
                        break;
                    case Op::anyUnit:
                        ok = true;
                        break;
                    case Op::charSet:
                        ok = sets[in.x].matches(u.value);
                        break;
                    default:
                        break;
                }
                if (ok)
                    add(next, nextSize, pc + 1, after);
            }
            std::swap(current, next);
            currentSize = nextSize;
            pos = after;
        }
        for (std::size_t k = 0; k < currentSize; ++k) {
            if (code_[current[k]].op == Op::match)
                return true;
        }
        return false;
    }

private:
    enum class Op : std::uint8_t {
        unit,        // one given character
        anyChar,     // any character but "/"
        anyUnit,     // any character
        charSet,     // x: the set
        split,       // go on at x and at y
        fork,        // go on at every target of forks_[x]
        folderSkip,  // go on at x, and at y when at the start of a segment
        jump,        // go on at x
        match,
    };
    struct Inst {
        Op op;
        char32_t unit;
        int x;
        int y;
    };
    void emit(Inst in) { code_.push_back(in); }

    std::vector<Inst> code_;
    std::vector<std::vector<int>> forks_;
    std::size_t stackCapacity_ = 0;
};

}  // namespace

struct Glob::Compiled {
    std::vector<CharSet> sets;
    std::vector<PlainMatcher> plain;  // any of them matches; used without an automaton
    std::optional<Automaton> automaton;
};

Glob::Glob(std::string_view pattern) : pattern_(pattern) {
    auto compiled = std::make_shared<Compiled>();
    std::vector<Token> tokens;
    Parser(pattern_, tokens, compiled->sets).run();

    bool braces = false;
    bool globStar = false;
    for (const Token& t : tokens) {
        braces = braces || t.kind == TokenKind::braceOpen;
        globStar = globStar || t.kind == TokenKind::globStar || t.kind == TokenKind::folderStar;
    }
    if (!globStar && !braces) {
        compiled->plain.emplace_back(std::move(tokens));
    } else if (!globStar && expansionCount(tokens) <= kMaxExpansions) {
        std::size_t i = 0;
        for (auto& seq : expand(tokens, i))
            compiled->plain.emplace_back(std::move(seq));
    } else {
        compiled->automaton.emplace(tokens);
    }
    compiled_ = std::move(compiled);
}

bool Glob::matches(std::string_view path) const noexcept {
    const Compiled& c = *compiled_;
    if (c.automaton)
        return c.automaton->matches(path, c.sets);
    for (const PlainMatcher& m : c.plain) {
        if (m.matches(path, c.sets))
            return true;
    }
    return false;
}

}  // namespace wendlemark
