// PadTo4 and the fixed-field copies that every record writer uses.
#include "support/fixed_field.h"

#include <gtest/gtest.h>
#include <vector>

namespace tarvik {
namespace {

// Compares whole buffers byte for byte after each narrow or wide copy, and checks the padding for
// sample lengths. The narrow cases share a helper that surrounds the field with 0xEE bytes, so a
// write just outside it shows. The wide copies reuse one buffer, so each must also overwrite what
// the last one left.
TEST(PadTo4Test, BytesToTheNextMultipleOfFour) {
    const std::pair<int, unsigned> cases[] = {{0, 0}, {5, 3}, {6, 2}, {7, 1}, {8, 0}, {12, 0}, {13, 3}};
    for (auto [n, pad] : cases) {
        EXPECT_EQ(PadTo4(n), pad) << n;
    }
}

std::vector<std::uint8_t> field(std::string_view src, std::size_t size, bool trim) {
    // Two bytes more than the field: one guard before it and one after.
    std::vector<std::uint8_t> buf(size + 2, 0xEE);
    LeWriter w(buf);
    CopyFixedField(w, 1, src, size, trim);
    return buf;
}

TEST(CopyFixedFieldTest, Cases) {
    // The last byte of the field stays zero: "abcdefgh" in 4 keeps "abc", and "x" in 1 keeps
    // nothing.
    struct Case {
        const char* src;
        std::size_t size;
        bool trim;
        std::vector<std::uint8_t> bytes;  // the guard byte, the field, the guard byte
    } cases[] = {
        {"ab  ", 6, true, {0xEE, 'a', 'b', 0, 0, 0, 0, 0xEE}},
        {"ab  ", 6, false, {0xEE, 'a', 'b', ' ', ' ', 0, 0, 0xEE}},
        {"ab\t\r\n", 4, true, {0xEE, 'a', 'b', 0, 0, 0xEE}},
        {"abcdefgh", 4, true, {0xEE, 'a', 'b', 'c', 0, 0xEE}},
        {"a\u00FC", 3, true, {0xEE, 'a', 0xFC, 0, 0xEE}},
        {"ab\u00FC", 3, true, {0xEE, 'a', 'b', 0, 0xEE}},  // "ü" just past the cut
        {"\u00FC\u00FC\u00FC", 3, true, {0xEE, 0xFC, 0xFC, 0, 0xEE}},
        {"", 2, true, {0xEE, 0, 0, 0xEE}},
        {"x", 1, true, {0xEE, 0, 0xEE}},
        {"\u20AC\u4E2D", 4, true, {0xEE, 0x80, '?', 0, 0, 0xEE}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field(c.src, c.size, c.trim), c.bytes) << c.src << " in " << c.size;
    }
}

TEST(CopyFixedFieldTest, WideFieldCutsCodeUnitsAndKeepsPairsWhole) {
    std::vector<std::uint8_t> buf(10, 0xEE);
    LeWriter w(buf);
    CopyFixedFieldW(w, 0, "a\u00FC  ", 4, true);
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{'a', 0, 0xFC, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
    CopyFixedFieldW(w, 0, "ab\U0001F600", 4, true);  // the pair would be cut: it goes whole
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{'a', 0, 'b', 0, 0, 0, 0, 0, 0xEE, 0xEE}));
    // The emoji takes two units, D83D DE00, stored low byte first, so "x" is the third and the
    // terminator the fourth.
    CopyFixedFieldW(w, 0, "\U0001F600xyz", 4, true);
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{0x3D, 0xD8, 0x00, 0xDE, 'x', 0, 0, 0, 0xEE, 0xEE}));
}

}  // namespace
}  // namespace tarvik
