// The pattern matcher against the C++ library's regular expressions (ECMAScript
// grammar) on the syntax both share and read alike: literal letters, ".",
// bracket sets of letters, "*", "+", "?", alternatives and groups, "^" and "$".
// Both search leftmost with greedy, first-alternative-first backtracking, so
// they must agree on where the first match starts and where it ends. The
// library backtracks without any bound: patterns of at most 16 pieces and
// subjects of at most 12 characters keep its worst case (such as "(a|a|a)*b"
// on a run of "a") within the time limit of a run.
#include "fuzz_support.h"
#include "support/pattern_matcher.h"

#include <regex>
#include <string>

namespace {

constexpr std::size_t kMaxPieces = 16;
constexpr std::size_t kMaxSubject = 12;

// A pattern from the input bytes: each byte picks one piece of the shared syntax.
std::string PatternFrom(std::string_view bytes, std::size_t& used) {
    static const char* const kPieces[] = {"a", "b", "c", ".", "*", "+", "?", "|", "(", ")", "[ab]", "[^a]", "[a-c]"};
    std::string pattern;
    used = 0;
    if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80) != 0) {
        pattern += '^';
    }
    for (; used < bytes.size() && used < kMaxPieces; ++used) {
        const unsigned char b = static_cast<unsigned char>(bytes[used]);
        if (b == 0xFF) {
            ++used;
            break;  // the rest is the subject
        }
        pattern += kPieces[b % (sizeof kPieces / sizeof kPieces[0])];
    }
    if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x40) != 0) {
        pattern += '$';
    }
    return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view input = fuzz::AsText(data, size);
    std::size_t used = 0;
    const std::string pattern = PatternFrom(input, used);
    std::string subject;
    for (std::size_t i = used; i < input.size() && subject.size() < kMaxSubject; ++i) {
        subject += static_cast<char>('a' + static_cast<unsigned char>(input[i]) % 3);
    }
    CPatternMatcher matcher;
    matcher.SetLimits(0, 200'000);
    if (!matcher.Compile(pattern)) {
        return 0;  // the matcher refuses more than the library (an empty operand of "*", a bare "*")
    }
    std::regex library;
    try {
        library = std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        return 0;
    }
    const std::ptrdiff_t at = matcher.Search(subject);
    if (at == CPatternMatcher::kTooComplex) {
        return 0;
    }
    std::smatch match;
    bool found = false;
    try {
        found = std::regex_search(subject, match, library);
    } catch (const std::regex_error&) {
        return 0;  // the library's own complexity bound
    }
    if (!found) {
        fuzz::Check(at == CPatternMatcher::kNoMatch, "both find no match");
        return 0;
    }
    if (at != match.position(0) || matcher.GroupEnd(0) != match.position(0) + match.length(0)) {
        std::fprintf(stderr, "pattern '%s' subject '%s': matcher %td..%td, library %td..%td\n", pattern.c_str(),
                     subject.c_str(), at, matcher.GroupEnd(0), static_cast<std::ptrdiff_t>(match.position(0)),
                     static_cast<std::ptrdiff_t>(match.position(0) + match.length(0)));
        fuzz::Check(false, "both find the same first match");
    }
    return 0;
}
