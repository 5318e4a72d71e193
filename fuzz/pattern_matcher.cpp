// The pattern matcher on any pattern and subject (the input before and after its
// first zero byte): a search gives a match inside the subject, no match, or "too
// complex", and the groups of a match lie inside it.
#include "support/pattern_matcher.h"
#include "fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view input = fuzz::AsText(data, size);
    const std::size_t zero = input.find('\0');
    const std::string_view pattern = input.substr(0, zero);
    const std::string subject(zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1));
    CPatternMatcher matcher;
    matcher.SetLimits(0, 200'000);
    if (!matcher.Compile(pattern)) {
        fuzz::Check(matcher.Search(subject) < 0, "no search without a compiled pattern");
        return 0;
    }
    const std::ptrdiff_t at = matcher.Search(subject);
    const std::ptrdiff_t length =
        static_cast<std::ptrdiff_t>(subject.find('\0') == std::string::npos ? subject.size() : subject.find('\0'));
    if (at == CPatternMatcher::kTooComplex) {
        fuzz::Check(matcher.TooComplex(), "too complex says which bound");
        return 0;
    }
    if (at == CPatternMatcher::kNoMatch) {
        fuzz::Check(!matcher.TooComplex(), "no match is an answer");
        return 0;
    }
    fuzz::Check(at >= 0 && at <= length, "the match starts inside the subject");
    fuzz::Check(matcher.GroupStart(0) == at && matcher.GroupEnd(0) >= at && matcher.GroupEnd(0) <= length,
                "the whole match lies inside the subject");
    for (int g = 1; g <= CPatternMatcher::kMaxGroups; ++g) {
        if (matcher.GroupStart(g) >= 0) {
            fuzz::Check(matcher.GroupStart(g) <= matcher.GroupEnd(g) && matcher.GroupEnd(g) <= length,
                        "a group lies inside the subject");
        }
    }
    (void)matcher.BuildReplacement("<&|\\1|\\9|\\\\|\\&>");
    return 0;
}
