// Value texts of the project (initial values, limits) to the 4-byte binary
// value of a data point's data type, as the data point records carry them.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

// How a value text was taken.
enum class ValueTextStatus {
    Ok,       // a number inside the type's range
    Blank,    // empty or only blanks: 0
    Clamped,  // a number outside the range: the nearest limit of the type
    Invalid,  // not a decimal number: 0
};

struct ValueTextResult {
    std::uint32_t nValue;
    ValueTextStatus eStatus;
};

// The data types by code: 1 signed 8-bit, 2 unsigned 8-bit, 4 bit (0 or 1),
// 8 signed 16-bit, 16 unsigned 16-bit, 32 signed 32-bit, 64 unsigned 32-bit,
// 128 32-bit IEEE float, 256 text (one unsigned 8-bit character code),
// 512 time and 1024 date (unsigned 32-bit). Any other code is taken as a
// signed 32-bit integer. Signed values are sign-extended to 32 bits.
//
// The text: leading and trailing blanks are ignored; a decimal number with an
// optional sign, an optional fraction ("." or "," as the separator) and an
// optional exponent. Integer types drop the fraction (toward zero).
ValueTextResult ConvertValueText(std::string_view text, std::uint16_t typeCode);

// The 4-byte value alone, as the suite's helper delivers it.
std::uint32_t atodb4(std::string_view text, std::uint16_t typeCode);

}  // namespace tarvik
