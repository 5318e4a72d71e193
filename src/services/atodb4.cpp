// The conversion of value texts by data type; see atodb4.h. The limits of each
// type are one table; the text is read without the C library's locale.
#include "services/atodb4.h"

#include "platform/text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tarvik {

namespace {

struct DataTypeLimits {
    std::uint16_t nCode;
    std::int64_t nMin;
    std::int64_t nMax;
};

// code, smallest and largest value of the integer types
constexpr DataTypeLimits kIntegerTypes[] = {
    {1, -128, 127},                   // signed 8-bit
    {2, 0, 255},                      // unsigned 8-bit
    {4, 0, 1},                        // bit
    {8, -32768, 32767},               // signed 16-bit
    {16, 0, 65535},                   // unsigned 16-bit
    {32, INT32_MIN, INT32_MAX},       // signed 32-bit
    {64, 0, UINT32_MAX},              // unsigned 32-bit
    {256, 0, 255},                    // text: a character code
    {512, 0, UINT32_MAX},             // time
    {1024, 0, UINT32_MAX},            // date
};
constexpr std::uint16_t kFloatType = 128;
constexpr DataTypeLimits kOtherType = {0, INT32_MIN, INT32_MAX};

const DataTypeLimits& limitsOf(std::uint16_t code) {
    for (const DataTypeLimits& t : kIntegerTypes) {
        if (t.nCode == code) {
            return t;
        }
    }
    return kOtherType;
}

// The number in `text` (already trimmed): an integer when it is one, else a
// finite floating-point value; false when the text is no decimal number.
struct Number {
    bool bInteger = false;
    bool bIntegerOverflow = false;
    std::int64_t nInteger = 0;
    double dValue = 0;
};

bool parseNumber(std::string_view text, Number& out) {
    std::string s(text);
    if (!s.empty() && s.front() == '+') {
        s.erase(0, 1);  // one plus sign; from_chars takes a minus only
        if (!s.empty() && s.front() == '-') {
            return false;
        }
    }
    if (s.empty() || s.front() == '+' || (s.front() == '-' && s.size() == 1)) {
        return false;
    }
    // only digits, one sign, separators and an exponent: no "inf", "nan" or hex
    for (char& c : s) {
        if (c == ',') {
            c = '.';
        }
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) {
            return false;
        }
    }
    const char* first = s.data();
    const char* last = s.data() + s.size();
    std::int64_t i = 0;
    auto ri = std::from_chars(first, last, i);
    if (ri.ptr == last && ri.ec == std::errc{}) {
        out.bInteger = true;
        out.nInteger = i;
        out.dValue = static_cast<double>(i);
        return true;
    }
    if (ri.ptr == last && ri.ec == std::errc::result_out_of_range) {
        out.bIntegerOverflow = true;
        out.dValue = s.front() == '-' ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::infinity();
        return true;
    }
    double d = 0;
    auto rd = std::from_chars(first, last, d, std::chars_format::general);
    if (rd.ptr != last) {
        return false;
    }
    if (rd.ec == std::errc::result_out_of_range) {
        // too large in magnitude, or too small: the sign tells which limit, a tiny value is 0
        const bool negative = s.front() == '-';
        const std::size_t e = s.find_first_of("eE");
        const bool tiny = e != std::string::npos && s.compare(e + 1, 1, "-") == 0;
        d = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    } else if (rd.ec != std::errc{}) {
        return false;
    }
    out.dValue = d;
    return true;
}

}  // namespace

ValueTextResult ConvertValueText(std::string_view text, std::uint16_t typeCode) {
    const std::string_view t = trim(text);
    if (t.empty()) {
        return {0, ValueTextStatus::Blank};
    }
    Number n;
    if (!parseNumber(t, n)) {
        return {0, ValueTextStatus::Invalid};
    }
    if (typeCode == kFloatType) {
        constexpr double kMax = std::numeric_limits<float>::max();
        double d = n.dValue;
        ValueTextStatus status = ValueTextStatus::Ok;
        if (d > kMax || d < -kMax) {
            d = d > 0 ? kMax : -kMax;
            status = ValueTextStatus::Clamped;
        }
        return {std::bit_cast<std::uint32_t>(static_cast<float>(d)), status};
    }
    const DataTypeLimits& limits = limitsOf(typeCode);
    std::int64_t v = 0;
    ValueTextStatus status = ValueTextStatus::Ok;
    if (n.bInteger) {
        v = n.nInteger;
    } else {
        const double d = std::trunc(n.dValue);
        if (d < static_cast<double>(limits.nMin)) {
            v = limits.nMin;
            status = ValueTextStatus::Clamped;
        } else if (d > static_cast<double>(limits.nMax)) {
            v = limits.nMax;
            status = ValueTextStatus::Clamped;
        } else {
            v = static_cast<std::int64_t>(d);
        }
    }
    if (v < limits.nMin) {
        v = limits.nMin;
        status = ValueTextStatus::Clamped;
    } else if (v > limits.nMax) {
        v = limits.nMax;
        status = ValueTextStatus::Clamped;
    }
    // two's complement: a negative value of a signed type fills the upper bits
    return {static_cast<std::uint32_t>(v), status};
}

std::uint32_t atodb4(std::string_view text, std::uint16_t typeCode) { return ConvertValueText(text, typeCode).nValue; }

}  // namespace tarvik
