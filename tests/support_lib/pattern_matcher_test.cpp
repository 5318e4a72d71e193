// The pattern matcher over classic regular-expression cases: where the first
// match is, what it and each group hold, the replacement templates, every
// pattern that must not compile, and the limits of a pathological search.
#include "support/pattern_matcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

// Runs patterns through compile, search, group access and template replacement, and checks the
// state the matcher keeps between these calls. A search needs a successful compile before it, and
// the groups and replacements speak of the latest search. Large tables feed the plain matching,
// template and error cases; the later tests reuse one matcher over several calls to show what is
// reset, what is kept and how the two limits end a search. Since a plain miss and several failures
// all return -1, the tests read the error as well.
constexpr std::nullopt_t none = std::nullopt;

// One row of the matching table. For a miss, only the pattern, subject and offset count, as the
// check returns before it looks at the other two fields.
struct MatchCase {
    const char* pattern;
    std::string subject;
    std::ptrdiff_t offset;                           // -1: no match
    std::string match;                               // the whole match
    std::vector<std::optional<std::string>> groups;  // groups 1.. (none: took no part)
};

// Compiles and searches with a fresh matcher, so no row depends on the one before it. Failures are
// recorded without throwing, and the early returns only skip checks that make no sense any more.
void expectMatch(const MatchCase& c) {
    SCOPED_TRACE(std::string("pattern '") + c.pattern + "' on '" + c.subject + "'");
    CPatternMatcher m;
    if (!m.Compile(c.pattern)) {
        ADD_FAILURE() << CPatternMatcher::ErrorText(m.LastError());
        return;
    }
    EXPECT_EQ(m.Search(c.subject), c.offset);
    // After a miss even group 0 must be empty, so a caller can test it instead of the offset.
    if (c.offset < 0) {
        EXPECT_FALSE(m.Group(0));
        return;
    }
    // Guards the dereferences below: an unexpected miss is reported here instead of reading an
    // empty optional.
    if (!m.Group(0)) {
        ADD_FAILURE() << "no match kept";
        return;
    }
    EXPECT_EQ(*m.Group(0), c.match);
    EXPECT_EQ(m.GroupStart(0), c.offset);
    // Goes up to the group limit, not just to the groups listed, so a group that the row leaves
    // out must be unset too.
    for (int g = 1; g <= CPatternMatcher::kMaxGroups; ++g) {
        const std::optional<std::string> want =
            g <= static_cast<int>(c.groups.size()) ? c.groups[static_cast<std::size_t>(g - 1)] : std::nullopt;
        const auto got = m.Group(g);
        if (want) {
            // The placeholder makes an unset group fail as a readable text difference. An empty
            // group differs from an unset one: "(abc|)ef" on "abcdef" gives group 1 the text "",
            // while "(ab)*" on "x" leaves it unset.
            EXPECT_EQ(got.value_or("<none>"), *want) << "group " << g;
        } else {
            EXPECT_FALSE(got) << "group " << g << " = " << std::string(got.value_or(""));
        }
    }
}

// An earlier offset beats a longer or later match: "a||b" on "xb" takes the empty alternative at 0
// and never gets to the "b" at 1. Groups follow the backtracking: "(ab|ab*)bc" on "abc" first
// takes "ab", cannot go on with "bc", and ends with "a" in group 1. In "^a(bc+|b[eh])g|.h$" on
// "abh" group 1 closes on "bh" before "g" fails, and that must be undone. The split literal
// "a\xc3\xbc" "b" keeps the "b" from being read as another hex digit.
const MatchCase kMatchCases[] = {
    // Literals, runs and the first-character aid.
    {"abc", "abc", 0, "abc", {}},
    {"abc", "xbc", -1, "", {}},
    {"abc", "axc", -1, "", {}},
    {"abc", "xabcy", 1, "abc", {}},
    {"abc", "ababc", 2, "abc", {}},
    {"abc", "", -1, "", {}},
    {"", "abc", 0, "", {}},
    // Repetition: greedy, the star on the last character of a run only.
    {"ab*c", "abc", 0, "abc", {}},
    {"ab*bc", "abbbbc", 0, "abbbbc", {}},
    {"ab+bc", "abbc", 0, "abbc", {}},
    {"ab+bc", "abc", -1, "", {}},
    {"ab?bc", "abc", 0, "abc", {}},
    {"ab?c", "abbc", -1, "", {}},
    {"ab*", "xabyabbbz", 1, "ab", {}},
    {"ab*", "xayabbbz", 1, "a", {}},
    {"abc+", "ababcc", 2, "abcc", {}},
    {"a*ab", "aaab", 0, "aaab", {}},
    {"a*b", "aaac", -1, "", {}},
    {"a+", "baaa", 1, "aaa", {}},
    {"x*", "abc", 0, "", {}},
    {"colou?r", "color", 0, "color", {}},
    {"colou?r", "the colour", 4, "colour", {}},
    // Anchors: ^ and $ hold only at the ends of the subject.
    {"^abc$", "abc", 0, "abc", {}},
    {"^abc$", "abcc", -1, "", {}},
    {"^abc", "abcc", 0, "abc", {}},
    {"^abc", "xabc", -1, "", {}},
    {"abc$", "aabc", 1, "abc", {}},
    {"^", "abc", 0, "", {}},
    {"$", "abc", 3, "", {}},
    {"$", "", 0, "", {}},
    {"$b", "b", -1, "", {}},
    {"a^b", "a^b", -1, "", {}},
    {"a$b", "a$b", -1, "", {}},
    {"^a|b$", "xab", 2, "b", {}},
    {"^a|b$", "axb", 0, "a", {}},
    // Any character and sets.
    {"a.c", "abc", 0, "abc", {}},
    {"a.c", "axc", 0, "axc", {}},
    {"a.*c", "axyzc", 0, "axyzc", {}},
    {"a.*c", "axyzd", -1, "", {}},
    {"a.$", "ab", 0, "ab", {}},
    {"a[bc]d", "abd", 0, "abd", {}},
    {"a[bc]d", "abc", -1, "", {}},
    {"a[b-d]e", "ace", 0, "ace", {}},
    {"a[b-d]", "aac", 1, "ac", {}},
    {"a[-b]", "a-", 0, "a-", {}},
    {"a[b-]", "a-", 0, "a-", {}},
    {"a]", "a]", 0, "a]", {}},
    {"a[]]b", "a]b", 0, "a]b", {}},
    {"[]-a]", "_", 0, "_", {}},  // the range from "]" to "a"
    {"[a-c-e]", "xd", 1, "d", {}},
    {"[a-a]", "a", 0, "a", {}},
    {"a[^bc]d", "aed", 0, "aed", {}},
    {"a[^bc]d", "abd", -1, "", {}},
    {"a[^-b]c", "adc", 0, "adc", {}},
    {"a[^-b]c", "a-c", -1, "", {}},
    {"a[^]b]c", "a]c", -1, "", {}},
    {"a[^]b]c", "adc", 0, "adc", {}},
    {"[^ab]*", "cde", 0, "cde", {}},
    {"[k]", "ab", -1, "", {}},
    {"[abhgefdc]ij", "hij", 0, "hij", {}},
    {"[a-zA-Z_][a-zA-Z0-9_]*", "  alpha_9!", 2, "alpha_9", {}},
    {"a[bcd]*dcdcde", "adcdcde", 0, "adcdcde", {}},
    {"a[bcd]+dcdcde", "adcdcde", -1, "", {}},
    {"[\\]", "a\\b", 1, "\\", {}},  // no escapes inside a set
    {"[|]", "a|b", 1, "|", {}},
    {"[\x80-\xff]+",
     "a\xc3\xbc"
     "b",
     1,
     "\xc3\xbc",
     {}},  // bytes, not characters
    // Escapes.
    {"a\\(b", "a(b", 0, "a(b", {}},
    {"a\\(*b", "a((b", 0, "a((b", {}},
    {"a\\.c", "abc a.c", 4, "a.c", {}},
    {"\\*", "a*", 1, "*", {}},
    {"a\\\\b", "a\\b", 0, "a\\b", {}},
    {"(a)\\1", "a1", 0, "a1", {"a"}},  // "\1" in a pattern is the digit
    // Alternation: left to right, first success wins.
    {"ab|cd", "abc", 0, "ab", {}},
    {"ab|cd", "abcd", 0, "ab", {}},
    {"a|b|c|d|e", "e", 0, "e", {}},
    {"(a|b|c|d|e)f", "ef", 0, "ef", {"e"}},
    {"a||b", "xb", 0, "", {}},
    {"(ab|cd)e", "abcde", 2, "cde", {"cd"}},
    {"^(ab|cd)e", "abcde", -1, "", {}},
    {"(abc|)ef", "abcdef", 4, "ef", {""}},
    {"(a|b)c*d", "abcd", 1, "bcd", {"b"}},
    // Groups: numbering by opening parenthesis, nesting, empty groups.
    {"()ef", "def", 1, "ef", {""}},
    {"((a))", "abc", 0, "a", {"a", "a"}},
    {"(a)b(c)", "abc", 0, "abc", {"a", "c"}},
    {"((a)(b)c)(d)", "abcd", 0, "abcd", {"abc", "a", "b", "d"}},
    {"(((((((((a)))))))))", "a", 0, "a", {"a", "a", "a", "a", "a", "a", "a", "a", "a"}},
    {"(a)|(b)", "b", 0, "b", {none, "b"}},
    {"^a(bc+|b[eh])g|.h$", "abh", 1, "bh", {none}},
    {"(bc+d$|ef*g.|h?i(j|k))", "effgz", 0, "effgz", {"effgz", none}},
    {"(bc+d$|ef*g.|h?i(j|k))", "ij", 0, "ij", {"ij", "j"}},
    {"(bc+d$|ef*g.|h?i(j|k))", "effg", -1, "", {}},
    {"(bc+d$|ef*g.|h?i(j|k))", "bcdd", -1, "", {}},
    {"(bc+d$|ef*g.|h?i(j|k))", "reffgz", 1, "effgz", {"effgz", none}},
    // Repetition of groups: the last repetition's positions remain.
    {"(a+|b)*", "ab", 0, "ab", {"b"}},
    {"(a+|b)+", "ab", 0, "ab", {"b"}},
    {"(a+|b)?", "ab", 0, "a", {"a"}},
    {"([abc])*d", "abbbcd", 0, "abbbcd", {"c"}},
    {"([abc])*bcd", "abcd", 0, "abcd", {"a"}},
    {"(a|b)*c", "abac", 0, "abac", {"a"}},
    {"((a)|b)*", "ab", 0, "ab", {"b", "a"}},  // group 2 from the first repetition
    {"((ab)*c)*d", "ababcabcd", 0, "ababcabcd", {"abc", "ab"}},
    {"(ab)*", "x", 0, "", {none}},
    {"x(.*)?y", "xaby", 0, "xaby", {"ab"}},
    // Backtracking into groups and between greedy parts.
    {"(ab|ab*)bc", "abc", 0, "abc", {"a"}},
    {"(ab|a)b*c", "abc", 0, "abc", {"ab"}},
    {"(a|ab)(c|bcd)(d*)", "abcd", 0, "abcd", {"a", "bcd", ""}},
    {"(a+)+b", "aaab", 0, "aaab", {"aaa"}},
    {"a([bc]*)c*", "abc", 0, "abc", {"bc"}},
    {"a([bc]*)(c*d)", "abcd", 0, "abcd", {"bc", "d"}},
    {"a([bc]+)(c*d)", "abcd", 0, "abcd", {"bc", "d"}},
    {"a([bc]*)(c+d)", "abcd", 0, "abcd", {"b", "cd"}},
    {"(.*)c(.*)", "abcde", 0, "abcde", {"ab", "de"}},
    {"(.*)/(.*)", "a/b/c", 0, "a/b/c", {"a/b", "c"}},
    {"\\((.*), (.*)\\)", "(a, b)", 0, "(a, b)", {"a", "b"}},
    {"multiple words", "multiple words, yeah", 0, "multiple words", {}},
    {"multiple words of text", "uh-uh", -1, "", {}},
    // The command line's patterns, in the original's backslash form.
    {"-[f|F][ \t\n\r]*(.*)", "-f  C:\\a\\b.res", 0, "-f  C:\\a\\b.res", {"C:\\a\\b.res"}},
    {"-[f|F][ \t\n\r]*(.*[^\\]*[\\])[^\\]*[\\]([^\\]*)",
     "-fX:\\p\\d\\r\\f.res",
     0,
     "-fX:\\p\\d\\r\\f.res",
     {"X:\\p\\d\\", "f.res"}},
};

TEST(PatternMatcherTest, ClassicCases) {
    for (const MatchCase& c : kMatchCases) {
        expectMatch(c);
    }
}

// A template and the text it must give for the one match that the test below sets up.
struct ReplaceCase {
    const char* templ;
    std::string result;
};

// A backslash takes the character after it: a digit names a group, "&" and a backslash stand for
// themselves, and before other characters, or at the end, the backslash stays. So three
// backslashes and "1" give one backslash and then group 1. Group 9 does not exist here and gives
// nothing.
TEST(PatternMatcherTest, ReplacementTemplates) {
    // The match is "bc" of "abcd", group 1 "b", group 2 "c".
    const ReplaceCase cases[] = {
        {"&", "bc"},
        {"\\0", "bc"},
        {"\\1\\2", "bc"},
        {"[\\2\\1]", "[cb]"},
        {"\\\\1", "\\1"},
        {"\\&", "&"},
        {"\\x", "\\x"},
        {"x\\", "x\\"},
        {"\\9", ""},
        {"a&b", "abcb"},
        {"", ""},
        {"&-\\&-\\\\&", "bc-&-\\bc"},
        {"\\1-\\\\1-\\\\\\1", "b-\\1-\\b"},
        {"\\\\\\&", "\\&"},
    };
    CPatternMatcher m;
    // The rows mean nothing without this match, so a failure here ends the test.
    ASSERT_TRUE(m.Compile("(b)(c)"));
    ASSERT_EQ(m.Search("abcd"), 1);
    for (const ReplaceCase& c : cases) {
        EXPECT_EQ(m.BuildReplacement(c.templ), c.result) << c.templ;
    }
}

TEST(PatternMatcherTest, GroupTextsOutliveTheSubject) {
    CPatternMatcher m;
    ASSERT_TRUE(m.Compile("x(y+)z"));
    {
        std::string subject = "--xyyyz--";
        ASSERT_EQ(m.Search(subject), 2);
        // Overwrites the characters in place before the string dies. A matcher that only pointed
        // at the subject would then most likely show "#" below instead of the old letters.
        subject.assign(subject.size(), '#');
    }
    EXPECT_EQ(m.BuildReplacement("<\\1|&>"), "<yyy|xyyyz>");
    EXPECT_EQ(m.GroupStart(1), 3);
    // The end is one past the last character: the y's are at 3, 4 and 5.
    EXPECT_EQ(m.GroupEnd(1), 6);
}

// The last argument is both input and output: it brings the template and leaves with the result,
// so it has to be set again before each call.
TEST(PatternMatcherTest, MatchAndReplace) {
    CPatternMatcher m;
    std::string text = "[\\1]";
    // The match is "=value" and group 1 "value". The result is the filled template alone, without
    // the unmatched "key".
    EXPECT_TRUE(m.MatchAndReplace("key=value", "=(.*)", text));
    EXPECT_EQ(text, "[value]");

    // A group that took no part gives the empty text, and the match still counts.
    text = "\\1";
    EXPECT_TRUE(m.MatchAndReplace("b", "(a)|b", text));
    EXPECT_EQ(text, "");

    text = "\\1";
    // A miss empties the text, so the template is never mistaken for a result.
    EXPECT_FALSE(m.MatchAndReplace("abc", "x(y)", text));
    EXPECT_EQ(text, "");

    // Ten groups do not compile: no result, and the failure leaves nothing to search with.
    text = "\\1";
    EXPECT_FALSE(m.MatchAndReplace("abcdefghij", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(m.LastError(), CPatternMatcher::Error::TooManyGroups);
    // The search has an error of its own, which replaces TooManyGroups. The reason for a failed
    // compile must be read before the next search.
    EXPECT_EQ(m.Search("abc"), -1);
    EXPECT_EQ(m.LastError(), CPatternMatcher::Error::NoPattern);
}

// Nine is the highest count that compiles. The reversed template shows that each digit reaches its
// own group.
TEST(PatternMatcherTest, NineGroupsCompile) {
    CPatternMatcher m;
    ASSERT_TRUE(m.Compile("(a)(b)(c)(d)(e)(f)(g)(h)(i)"));
    ASSERT_EQ(m.Search("abcdefghi"), 0);
    EXPECT_EQ(m.BuildReplacement("\\9\\8\\7\\6\\5\\4\\3\\2\\1"), "ihgfedcba");
}

// "*" and "+" refuse an operand that can match nothing, as "(a*)*" could repeat without moving on.
// "?" runs its operand once at most, which is why "x(.*)?y" compiles in the matching table. A "]"
// right after "[" is a member of the set, so "a[]" is still open at its end.
TEST(PatternMatcherTest, InvalidPatterns) {
    using E = CPatternMatcher::Error;
    const struct {
        const char* pattern;
        E error;
    } cases[] = {
        {"a**", E::NestedRepetition},
        {"a*+", E::NestedRepetition},
        {"a??", E::NestedRepetition},
        {"(a*)*", E::EmptyOperand},
        {"(a*)+", E::EmptyOperand},
        {"(a|)*", E::EmptyOperand},
        {"()*", E::EmptyOperand},
        {"^*", E::EmptyOperand},
        {"$+", E::EmptyOperand},
        {"((a*|b))*", E::EmptyOperand},
        {"*a", E::RepetitionFollowsNothing},
        {"a|*b", E::RepetitionFollowsNothing},
        {"(+a)", E::RepetitionFollowsNothing},
        {"?", E::RepetitionFollowsNothing},
        {"a\\", E::TrailingBackslash},
        {"\\", E::TrailingBackslash},
        {"[b-a]", E::InvalidRange},
        {"a[z-a]", E::InvalidRange},
        {"a[", E::UnmatchedBracket},
        {"a[]", E::UnmatchedBracket},
        {"[^", E::UnmatchedBracket},
        {"[a-", E::UnmatchedBracket},
        {"(a", E::UnmatchedParentheses},
        {"a)", E::UnmatchedParentheses},
        {")(", E::UnmatchedParentheses},
        {"((a)", E::UnmatchedParentheses},
        {"(a))", E::UnmatchedParentheses},
        {"(((((((((((a)))))))))))", E::TooManyGroups},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", E::TooManyGroups},
    };
    for (const auto& c : cases) {
        CPatternMatcher m;
        EXPECT_FALSE(m.Compile(c.pattern)) << c.pattern;
        EXPECT_EQ(m.LastError(), c.error) << c.pattern << ": " << CPatternMatcher::ErrorText(m.LastError());
        EXPECT_FALSE(m.IsCompiled());
        // A plain "a" would be found in this subject, so a program left half built by a pattern
        // such as "a**" would show.
        EXPECT_EQ(m.Search("aaa"), -1) << c.pattern;
    }
}

TEST(PatternMatcherTest, NoPatternAndNoSubject) {
    CPatternMatcher m;
    EXPECT_EQ(m.Search("abc"), -1);  // nothing compiled yet
    EXPECT_FALSE(m.Compile(static_cast<const char*>(nullptr)));
    EXPECT_EQ(m.LastError(), CPatternMatcher::Error::NoPattern);
    ASSERT_TRUE(m.Compile("a"));
    // A null subject returns -1 just like a miss; only the error tells them apart.
    EXPECT_EQ(m.Search(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(m.LastError(), CPatternMatcher::Error::NoSubject);
    // A failed compile drops the earlier program.
    EXPECT_FALSE(m.Compile("a("));
    EXPECT_EQ(m.Search("a"), -1);
}

TEST(PatternMatcherTest, TextEndsAtAZeroByte) {
    CPatternMatcher m;
    ASSERT_TRUE(m.Compile("b"));
    // The explicit length puts the zero byte and the "b" into the string. Without it the literal
    // would already end at the zero and the test would show nothing.
    EXPECT_EQ(m.Search(std::string("a\0b", 3)), -1);
    ASSERT_TRUE(m.Compile(std::string("a\0b", 3)));
    // The pattern was cut to "a" at its zero byte, so this subject needs no "b".
    EXPECT_EQ(m.Search("xa"), 1);
    // "$" holds at the zero byte: the set takes "ab" and the match ends there, although the string
    // goes on.
    ASSERT_TRUE(m.Compile("[^x]*$"));
    EXPECT_EQ(m.Search(std::string("ab\0cd", 5)), 0);
    EXPECT_EQ(*m.Group(0), "ab");
}

// One matcher is used for three searches, so a group left over from an earlier one would show.
TEST(PatternMatcherTest, EveryMatchResetsTheGroups) {
    CPatternMatcher m;
    ASSERT_TRUE(m.Compile("(a)|b"));
    ASSERT_EQ(m.Search("a"), 0);
    EXPECT_TRUE(m.Group(1));
    ASSERT_EQ(m.Search("b"), 0);
    EXPECT_FALSE(m.Group(1));
    ASSERT_EQ(m.Search("c"), -1);
    EXPECT_FALSE(m.Group(0));
    // With no match kept, the template gives empty text rather than the "b" of the search before.
    EXPECT_EQ(m.BuildReplacement("&"), "");
}

TEST(PatternMatcherTest, DeepBacktrackingIsBoundedByMemory) {
    // Each repetition of a group is one choice point; they live on the heap, so
    // a long subject matches however many repetitions it needs.
    CPatternMatcher m;
    ASSERT_TRUE(m.Compile("(ab)*c"));
    std::string subject;
    // Makes 200400 characters, far more repetitions than a matcher that calls itself for each one
    // could be expected to survive.
    for (int i = 0; i < 100200; ++i) {
        subject += "ab";
    }
    ASSERT_EQ(m.Search(subject + "c"), 0);
    EXPECT_EQ(*m.Group(1), "ab");
    // The subject here is without its "c", so the end is 200400 + 1.
    EXPECT_EQ(m.GroupEnd(0), static_cast<std::ptrdiff_t>(subject.size() + 1));

    // The group matches any character, so it repeats 1334 times and keeps only the last, the "y".
    ASSERT_TRUE(m.Compile("(.)*"));
    const std::string text(1333, 'x');
    ASSERT_EQ(m.Search(text + "y"), 0);
    EXPECT_EQ(*m.Group(0), text + "y");
    EXPECT_EQ(*m.Group(1), "y");
}

TEST(PatternMatcherTest, ABoundReachedIsTooComplexNeverNoMatch) {
    CPatternMatcher m;
    // Set before the compile and still in force after it. The first limit bounds the open choice
    // points, the second the steps.
    m.SetLimits(100, CPatternMatcher::kDefaultMaxSteps);
    ASSERT_TRUE(m.Compile("(ab)*c"));
    std::string subject;
    for (int i = 0; i < 200; ++i) {
        subject += "ab";
    }
    // The 200 repetitions leave more than 100 choice points open, so the search gives up although
    // a match exists.
    EXPECT_EQ(m.Search(subject + "c"), CPatternMatcher::kTooComplex);
    EXPECT_EQ(m.LastError(), CPatternMatcher::Error::TooDeep);
    EXPECT_TRUE(m.TooComplex());
    EXPECT_FALSE(m.Group(0));

    // The same matcher goes on working.
    EXPECT_EQ(m.Search("abc"), 0);
    EXPECT_EQ(m.LastError(), CPatternMatcher::Error::None);
    EXPECT_FALSE(m.TooComplex());

    // The depth goes back to its default, so that only the step limit can end the next search.
    m.SetLimits(CPatternMatcher::kDefaultMaxDepth, 1000);
    ASSERT_TRUE(m.Compile("(a+)+b"));
    // The budget covers the whole search, not each start: no attempt is long, but there are more
    // than 2000 offsets for 1000 steps.
    EXPECT_EQ(m.Search(std::string(2000, 'x') + "b"), CPatternMatcher::kTooComplex);  // one short attempt per offset
    EXPECT_EQ(m.LastError(), CPatternMatcher::Error::TooManySteps);

    std::string text = "\\1";
    // False and an empty text look the same as a miss here, so a caller has to ask TooComplex() to
    // know that the search was cut short.
    EXPECT_FALSE(m.MatchAndReplace(std::string(2000, 'x') + "b", "(a+)+b", text));
    EXPECT_TRUE(m.TooComplex());
    EXPECT_EQ(text, "");
}

TEST(PatternMatcherTest, ExponentialBacktrackingFindsTheAnswer) {
    // Nested and ambiguous repetitions would try every way of splitting the a's
    // (some 2^40 ways); a position that a choice has failed from once is not
    // tried again, so the answer comes within a tenth of the default budget.
    struct Case {
        const char* pattern;
        std::string subject;
        std::ptrdiff_t offset;
        std::string match;
    };
    // Each subject makes the repetition fail late or split in many ways. In the second, the "b" at
    // 20 stops the run of a's, so the match starts at 21 with "ac"; in the third, "c" at 61
    // matches with no repetition at all.
    const Case cases[] = {
        {"(a+)+b", std::string(40, 'a') + "cb", -1, ""},
        {"(a|a)*c", std::string(20, 'a') + "bac", 21, "ac"},
        {"(a|aa)*c", std::string(60, 'a') + "bc", 61, "c"},
        {"(a*)(a|b)*(a+)+$", std::string(200, 'a') + "b", -1, ""},
        {"(x+x+)+y", std::string(3000, 'x') + "y", 0, std::string(3000, 'x') + "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        CPatternMatcher m;
        m.SetLimits(CPatternMatcher::kDefaultMaxDepth, CPatternMatcher::kDefaultMaxSteps / 10);
        ASSERT_TRUE(m.Compile(c.pattern));
        EXPECT_EQ(m.Search(c.subject), c.offset);
        // Shows that a -1 above is a true miss and not a limit reached.
        EXPECT_EQ(m.LastError(), CPatternMatcher::Error::None);
        if (c.offset >= 0) {
            EXPECT_EQ(*m.Group(0), c.match);
        }
    }
}

TEST(PatternMatcherTest, ManyAlternativesCompileAndMatch) {
    // 20000 alternatives: each is linked to the one before it directly.
    std::string pattern;
    for (int i = 0; i < 20000; ++i) {
        // Gives "k0=|k1=|k2=" and so on. The "=" keeps "k1" from matching the start of "k19999",
        // so one alternative at most fits at a given place.
        pattern += (i > 0 ? "|k" : "k") + std::to_string(i) + "=";
    }
    CPatternMatcher m;
    // The outer group makes "v" follow every alternative; without it "v" would belong to the last
    // one only.
    ASSERT_TRUE(m.Compile("(" + pattern + ")v"));
    // Only the last alternative fits, so the search has to pass through all the others.
    EXPECT_EQ(m.Search("xx k19999=v"), 3);
    EXPECT_EQ(*m.Group(1), "k19999=");
    // "k5=" itself matches, but "w" is not the "v" that must follow, and no other alternative can
    // take its place.
    EXPECT_EQ(m.Search("k5=w"), -1);
}

}  // namespace
}  // namespace tarvik
