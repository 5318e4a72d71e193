// Value texts to the 4-byte values of every data type code, at and beyond the
// limits of each type, and texts that are no number.
#include "services/atodb4.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using S = ValueTextStatus;

// Runs rows of text, type code, expected bit pattern and expected status through ConvertValueText
// and compares both parts of the result. The first test also passes its rows to atodb4, which
// returns the bare bits, and demands the same value from it. The rows share no state, and a
// mismatch doesn't stop the loop, so one run shows the failing rows together.
struct Case {
    const char* text;
    std::uint16_t type;
    std::uint32_t value;
    ValueTextStatus status;
};

TEST(Atodb4, EveryTypeAtItsLimits) {
    // Expected values are the full 32 bits, so narrow signed results carry their sign upward:
    // "-129" as type 1 is held at -128, which is 0xFFFFFF80. Floats are given as raw IEEE bits:
    // -2.5 is -1.25 * 2^1, hence 0xC0200000. A float that is too large stops at the largest finite
    // value, 0x7F7FFFFF, rather than infinity, while "1e-50" underflows to 0 and still counts as
    // Ok.
    const Case cases[] = {
        // 1: signed 8-bit, sign-extended
        {"-128", 1, 0xFFFFFF80, S::Ok}, {"127", 1, 0x0000007F, S::Ok}, {"-129", 1, 0xFFFFFF80, S::Clamped},
        {"128", 1, 0x0000007F, S::Clamped}, {"-1", 1, 0xFFFFFFFF, S::Ok},
        // 2: unsigned 8-bit
        {"0", 2, 0, S::Ok}, {"255", 2, 0xFF, S::Ok}, {"256", 2, 0xFF, S::Clamped}, {"-1", 2, 0, S::Clamped},
        // 4: bit
        {"0", 4, 0, S::Ok}, {"1", 4, 1, S::Ok}, {"2", 4, 1, S::Clamped}, {"-1", 4, 0, S::Clamped},
        // 8: signed 16-bit
        {"-32768", 8, 0xFFFF8000, S::Ok}, {"32767", 8, 0x00007FFF, S::Ok}, {"-32769", 8, 0xFFFF8000, S::Clamped},
        {"32768", 8, 0x00007FFF, S::Clamped},
        // 16: unsigned 16-bit
        {"0", 16, 0, S::Ok}, {"65535", 16, 0xFFFF, S::Ok}, {"65536", 16, 0xFFFF, S::Clamped},
        {"-5", 16, 0, S::Clamped},
        // 32: signed 32-bit
        {"-2147483648", 32, 0x80000000, S::Ok}, {"2147483647", 32, 0x7FFFFFFF, S::Ok},
        {"-2147483649", 32, 0x80000000, S::Clamped}, {"2147483648", 32, 0x7FFFFFFF, S::Clamped},
        {"99999999999999999999999", 32, 0x7FFFFFFF, S::Clamped},
        {"-99999999999999999999999", 32, 0x80000000, S::Clamped},
        // 64: unsigned 32-bit
        {"0", 64, 0, S::Ok}, {"4294967295", 64, 0xFFFFFFFF, S::Ok}, {"4294967296", 64, 0xFFFFFFFF, S::Clamped},
        {"-1", 64, 0, S::Clamped},
        // 128: 32-bit IEEE float
        {"0", 128, 0x00000000, S::Ok}, {"1", 128, 0x3F800000, S::Ok}, {"-2.5", 128, 0xC0200000, S::Ok},
        {"0,5", 128, 0x3F000000, S::Ok}, {"3.4028234663852886e38", 128, 0x7F7FFFFF, S::Ok},
        {"1e39", 128, 0x7F7FFFFF, S::Clamped}, {"-1e39", 128, 0xFF7FFFFF, S::Clamped},
        {"1e-50", 128, 0x00000000, S::Ok}, {"1e400", 128, 0x7F7FFFFF, S::Clamped},
        {"100", 128, 0x42C80000, S::Ok},
        // 256: text, one character code
        {"0", 256, 0, S::Ok}, {"255", 256, 0xFF, S::Ok}, {"300", 256, 0xFF, S::Clamped},
        // 512: time, 1024: date (unsigned 32-bit)
        {"0", 512, 0, S::Ok}, {"4294967295", 512, 0xFFFFFFFF, S::Ok}, {"-1", 512, 0, S::Clamped},
        {"0", 1024, 0, S::Ok}, {"4294967295", 1024, 0xFFFFFFFF, S::Ok}, {"4294967296", 1024, 0xFFFFFFFF, S::Clamped},
        // another code: signed 32-bit
        {"-1", 2048, 0xFFFFFFFF, S::Ok},
    };
    for (const Case& c : cases) {
        const ValueTextResult r = ConvertValueText(c.text, c.type);
        EXPECT_EQ(r.nValue, c.value) << "'" << c.text << "' type " << c.type;
        EXPECT_EQ(r.eStatus, c.status) << "'" << c.text << "' type " << c.type;
        // No status comes back here, so a caller of atodb4 can't tell a clamped "256" from a real
        // "255" of type 2.
        EXPECT_EQ(atodb4(c.text, c.type), c.value);
    }
}

TEST(Atodb4, TextForms) {
    // Blank and invalid texts both give 0, so the status alone separates them from a real "0". The
    // fraction goes before the range check: "-0.5" becomes 0 and is Ok for unsigned type 2, while
    // "300.5" becomes 300 and is clamped to 255. A comma is read as a decimal point.
    const Case cases[] = {
        // blank text is 0
        {"", 32, 0, S::Blank}, {"   \t ", 128, 0, S::Blank},
        // blanks around, sign, fraction dropped toward zero, exponent
        {"  42 ", 16, 42, S::Ok}, {"+7", 1, 7, S::Ok}, {"12.9", 32, 12, S::Ok}, {"-12.9", 32, 0xFFFFFFF4, S::Ok},
        {"1,5", 8, 1, S::Ok}, {"1e3", 16, 1000, S::Ok}, {"2.5e9", 64, 2500000000u, S::Ok},
        {"-0.5", 2, 0, S::Ok}, {"300.5", 2, 0xFF, S::Clamped},
        // no decimal number: 0
        {"abc", 32, 0, S::Invalid}, {"12abc", 32, 0, S::Invalid}, {"0x10", 32, 0, S::Invalid},
        {"1 2", 32, 0, S::Invalid}, {"--1", 32, 0, S::Invalid}, {"+-1", 32, 0, S::Invalid}, {"-", 32, 0, S::Invalid},
        {"+", 32, 0, S::Invalid}, {".", 128, 0, S::Invalid}, {"inf", 128, 0, S::Invalid},
        {"nan", 128, 0, S::Invalid}, {"1e", 128, 0, S::Invalid}, {"1.2.3", 128, 0, S::Invalid},
    };
    for (const Case& c : cases) {
        const ValueTextResult r = ConvertValueText(c.text, c.type);
        EXPECT_EQ(r.nValue, c.value) << "'" << c.text << "' type " << c.type;
        EXPECT_EQ(r.eStatus, c.status) << "'" << c.text << "' type " << c.type;
    }
}

}  // namespace
}  // namespace tarvik
