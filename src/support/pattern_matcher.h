// A small regular-expression matcher with group capture and a replacement
// template: a compiled node program searched by greedy recursive backtracking.
// The command line is parsed with it; it works the same on any pattern.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CPatternMatcher {
public:
    // Why the last Compile or Search failed.
    enum class Error {
        None,
        NoPattern,                 // Compile without a pattern, or Search without a compiled one
        TooManyGroups,             // a tenth opening parenthesis
        UnmatchedParentheses,      // "(" without ")" or ")" without "("
        JunkAtEnd,                 // text left after the whole pattern (cannot happen with the grammar below)
        EmptyOperand,              // "*" or "+" applied to an atom that can match the empty string
        NestedRepetition,          // a repetition operator directly after another
        RepetitionFollowsNothing,  // "*", "+" or "?" at the start of a branch
        TrailingBackslash,         // the pattern ends in a single "\"
        InvalidRange,              // "[z-a]": a range whose end is below its start
        UnmatchedBracket,          // "[" without "]"
        NoSubject,                 // Search without a subject
        TooDeep,                   // too complex: more choice points than the depth limit (or memory) allows
        TooManySteps,              // too complex: more steps than the step limit
    };

    // Upper bounds of one search: the choice points open at once (0: as many as
    // memory holds) and the number of node visits and characters scanned over all
    // attempts. A search that reaches one is too complex: it gives kTooComplex,
    // never "no match", and LastError() says which bound it was.
    static constexpr int kDefaultMaxDepth = 0;
    static constexpr std::uint64_t kDefaultMaxSteps = 20'000'000;
    static constexpr int kMaxGroups = 9;

    CPatternMatcher() = default;

    // Builds the node program. An invalid pattern or no pattern (nullptr) fails,
    // and every later search fails until a pattern compiles. The pattern ends at
    // its first zero byte.
    bool Compile(std::string_view pattern);
    bool Compile(const char* pattern);

    // The offset of the first match in `subject`, -1 (kNoMatch) when there is
    // none, kTooComplex when a bound of the search was reached before the answer
    // was known. The subject ends at its first zero byte. On success the whole
    // match and groups 1 to 9 are kept.
    static constexpr std::ptrdiff_t kNoMatch = -1;
    static constexpr std::ptrdiff_t kTooComplex = -2;
    std::ptrdiff_t Search(std::string_view subject);
    std::ptrdiff_t Search(const char* subject);

    // A new text built from the last match: "&" and "\0" the whole match,
    // "\1" to "\9" the groups, "\\" and "\&" a literal "\" and "&".
    std::string BuildReplacement(std::string_view templateText) const;

    // Compiles `pattern` and searches `subject`. On a match `inOutText` (the
    // template on entry) becomes BuildReplacement(inOutText) and the result is
    // true; otherwise `inOutText` becomes empty and the result is false
    // (LastError() tells a bad pattern and a too complex search from no match).
    bool MatchAndReplace(std::string_view subject, std::string_view pattern, std::string& inOutText);

    bool IsCompiled() const { return !m_program.empty(); }
    Error LastError() const { return m_error; }
    static std::string_view ErrorText(Error error);
    // The search reached one of its bounds: the answer is unknown.
    static bool IsTooComplex(Error error) { return error == Error::TooDeep || error == Error::TooManySteps; }
    bool TooComplex() const { return IsTooComplex(m_error); }

    // The last match: group 0 is the whole match. Offsets are into the subject
    // of the last search; -1 for a group that took no part (or no match).
    std::ptrdiff_t GroupStart(int group) const;
    std::ptrdiff_t GroupEnd(int group) const;
    // The text of a group, from the kept copy of the matched text; nothing for a
    // group that took no part.
    std::optional<std::string_view> Group(int group) const;

    void SetLimits(int maxDepth, std::uint64_t maxSteps) {
        m_nMaxDepth = maxDepth;
        m_nMaxSteps = maxSteps;
    }

private:
    // Compiler (two passes over the pattern: size, then emit).
    std::size_t reg(bool paren, int& flags);
    std::size_t regbranch(int& flags);
    std::size_t regpiece(int& flags);
    std::size_t regatom(int& flags);
    std::size_t regnode(std::uint8_t op);
    void regc(std::uint8_t b);
    void reginsert(std::uint8_t op, std::size_t operand);
    void regtail(std::size_t p, std::size_t val);
    void regoptail(std::size_t p, std::size_t val);
    char peek() const { return m_nParse < m_strPattern.size() ? m_strPattern[m_nParse] : '\0'; }

    // Node program access.
    std::uint8_t op(std::size_t p) const { return m_program[p]; }
    std::optional<std::size_t> regnext(std::size_t p) const;
    static constexpr std::size_t operand(std::size_t p) { return p + 5; }
    std::string_view literal(std::size_t p) const;

    // Matcher.
    // A point the backtracking can come back to: the next alternative of a
    // BRANCH, or the repetition counts of a STAR/PLUS still to try.
    struct Choice {
        enum Kind : std::uint8_t { Alternative, Repetition } kind;
        std::size_t node;   // Alternative: the BRANCH to try next; Repetition: the STAR/PLUS node
        std::size_t pos;    // the input position where it was taken
        std::size_t count;  // Repetition: one more than the next count to try
        std::size_t trail;  // the size of the group trail when it was taken
    };
    // An earlier group position, restored when the search backs off.
    struct TrailEntry {
        std::uint32_t slot;  // 0-9 the start of group n, 10-19 its end
        std::ptrdiff_t old;
    };

    bool regtry(std::size_t start);
    bool regmatch(std::size_t prog);
    bool backtrack(std::optional<std::size_t>& scan);
    bool pushChoice(const Choice& choice);
    bool firstVisit(std::size_t node);
    void setGroup(std::size_t slot, std::ptrdiff_t value);
    void undoGroups(std::size_t trailSize);
    void indexChoices();
    std::size_t regrepeat(std::size_t p);
    bool budgetExceeded();

    void clearMatch();

    // Compile state.
    std::string m_strPattern;
    std::size_t m_nParse = 0;
    int m_nGroups = 0;
    bool m_bSizing = false;
    std::size_t m_nSize = 0;

    // The compiled pattern and its search aids.
    std::vector<std::uint8_t> m_program;
    std::optional<char> m_cStart;             // the first character of every match
    bool m_bAnchored = false;                 // the pattern starts with "^"
    std::string m_strMust;                    // a literal that every match contains
    std::vector<std::int32_t> m_choiceIndex;  // per program byte: the choice node's index, or -1
    std::size_t m_nChoices = 0;

    // Search state.
    std::string_view m_subject;
    std::size_t m_nInput = 0;
    std::uint64_t m_nSteps = 0;
    int m_nMaxDepth = kDefaultMaxDepth;
    std::uint64_t m_nMaxSteps = kDefaultMaxSteps;
    std::array<std::ptrdiff_t, kMaxGroups + 1> m_startp{};
    std::array<std::ptrdiff_t, kMaxGroups + 1> m_endp{};
    std::vector<Choice> m_choices;
    std::vector<TrailEntry> m_trail;
    std::vector<std::uint64_t> m_visited;  // choice node x position already tried

    // The last match.
    bool m_bMatched = false;
    std::ptrdiff_t m_nMatchStart = -1;
    std::array<std::ptrdiff_t, kMaxGroups + 1> m_aGroupStart{};
    std::array<std::ptrdiff_t, kMaxGroups + 1> m_aGroupEnd{};
    std::string m_strMatched;

    Error m_error = Error::NoPattern;
};

}  // namespace tarvik
