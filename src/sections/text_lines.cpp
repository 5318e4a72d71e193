// The line splitting and the scanf subset of the sections' text files; see text_lines.h.
#include "sections/text_lines.h"

#include <limits>

namespace tarvik {

namespace {

// The six white-space characters of the "C" locale, spelled out so that the result depends neither
// on the current locale nor on the sign of char, which matters for isspace.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The scan position over the input, which ends at its first NUL.
class Input {
public:
    // Without a NUL, find gives npos and the whole text is kept. The view does not own its
    // characters, so the caller's text must outlive the Input.
    explicit Input(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}
    bool AtEnd() const { return m_nPos >= m_text.size(); }
    // Requires !AtEnd(); the position is not checked here.
    char Peek() const { return m_text[m_nPos]; }
    void Skip() { ++m_nPos; }
    void SkipSpace() {
        while (!AtEnd() && IsCSpace(Peek())) {
            Skip();
        }
    }

private:
    std::string_view m_text;
    std::size_t m_nPos = 0;
};

// The two failures are kept apart because ScanFields turns just an input failure before the first
// stored value into -1.
enum class Step { Stored, InputFailure, MatchingFailure };

// %d, %u, %lu: white space, a sign, digits; the value within its 32 bits.
Step ScanNumber(Input& in, bool bUnsigned, std::int64_t& value) {
    in.SkipSpace();
    if (in.AtEnd()) {
        return Step::InputFailure;
    }
    bool negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
        negative = in.Peek() == '-';
        in.Skip();
    }
    if (in.AtEnd() || !IsDigit(in.Peek())) {  // a sign alone: characters were read, so no input failure
        return Step::MatchingFailure;
    }
    constexpr std::int64_t kLimit = std::int64_t{1} << 33;  // beyond every 32-bit magnitude
    std::int64_t magnitude = 0;
    while (!in.AtEnd() && IsDigit(in.Peek())) {
        // Capping at each digit keeps the product within 64 bits however long the number is, while
        // all its digits are still consumed.
        magnitude = std::min(magnitude * 10 + (in.Peek() - '0'), kLimit);
        in.Skip();
    }
    if (bUnsigned) {
        // The range test applies to the magnitude, before the sign: "-1" passes and wraps to
        // 4294967295, "4294967296" is no match.
        if (magnitude > std::numeric_limits<std::uint32_t>::max()) {
            return Step::MatchingFailure;
        }
        const auto u = static_cast<std::uint32_t>(magnitude);
        value = negative ? static_cast<std::uint32_t>(0u - u) : u;
        return Step::Stored;
    }
    // The sign goes in before the range test, so -2147483648 is accepted and 2147483648 is not.
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max()) {
        return Step::MatchingFailure;
    }
    value = signedValue;
    return Step::Stored;
}

// %[^chars]: at least one character outside the set.
Step ScanExcluded(Input& in, std::string_view excluded, std::string& text) {
    if (in.AtEnd()) {
        return Step::InputFailure;
    }
    text.clear();
    // The character that stops the run stays in the input, for the next directive to match.
    while (!in.AtEnd() && excluded.find(in.Peek()) == std::string_view::npos) {
        text += in.Peek();
        in.Skip();
    }
    return text.empty() ? Step::MatchingFailure : Step::Stored;
}

}  // namespace

// The lines are views into `text`, which must outlive them. Empty lines are kept, so a caller can
// count line numbers: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t lf = text.find('\n', from);
        std::string_view line = text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
        // Takes off one CR at most, also from a last line that has no LF.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (lf == std::string_view::npos) {
            break;
        }
        // After a final LF this equals text.size() and ends the loop, so no empty line is added.
        from = lf + 1;
    }
    return lines;
}

// Directives run in order until one fails or the format ends. With "%d;%u", the input "5;" gives
// 1, "x" gives 0 and "" gives -1.
int ScanFields(std::string_view input, std::string_view format, std::vector<ScannedField>& fields) {
    fields.clear();
    Input in(input);
    int nStored = 0;
    for (std::size_t f = 0; f < format.size();) {
        const char c = format[f];
        Step step = Step::Stored;
        // A run of white space in the format acts as one skip and cannot fail, even at the end of
        // the input.
        if (IsCSpace(c)) {
            while (f < format.size() && IsCSpace(format[f])) {
                ++f;
            }
            in.SkipSpace();
            continue;
        }
        if (c != '%') {
            if (in.AtEnd()) {
                step = Step::InputFailure;
            } else if (in.Peek() != c) {
                step = Step::MatchingFailure;
            } else {
                in.Skip();
                ++f;
                continue;
            }
        } else {
            const std::string_view rest = format.substr(f);
            ScannedField field;
            if (rest.starts_with("%d")) {
                step = ScanNumber(in, false, field.nValue);
                f += 2;
            } else if (rest.starts_with("%u")) {
                step = ScanNumber(in, true, field.nValue);
                f += 2;
            } else if (rest.starts_with("%lu")) {
                step = ScanNumber(in, true, field.nValue);
                f += 3;
            } else if (rest.starts_with("%[^")) {
                // For "%[^;]" the bracket is found at 4, the excluded set is the one character at
                // 3, and f moves on by 5.
                const std::size_t close = rest.find(']', 3);
                const std::string_view excluded =
                    rest.substr(3, close == std::string_view::npos ? std::string_view::npos : close - 3);
                step = ScanExcluded(in, excluded, field.strText);
                f += close == std::string_view::npos ? rest.size() : close + 1;
            } else {
                break;  // a directive this scanner does not know ends the scan
            }
            if (step == Step::Stored) {
                fields.push_back(std::move(field));
                ++nStored;
                continue;
            }
        }
        // Once a value is stored, running out of input gives the count instead of -1.
        if (step == Step::InputFailure && nStored == 0) {
            return -1;
        }
        break;
    }
    return nStored;
}

}  // namespace tarvik
