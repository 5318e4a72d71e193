// The little-endian writer and reader: byte order, fixed text fields and the
// bounds checks that keep every record inside its buffer.
#include "platform/le.h"

#include <gtest/gtest.h>
#include <vector>

namespace tarvik {
namespace {

// The buffer is prefilled with 0xFF, so bytes 13 to 15, which no call writes, would show a stray
// write.
TEST(LeWriterTest, WritesLittleEndianAtOffsets) {
    std::vector<std::uint8_t> buf(16, 0xFF);
    LeWriter w(buf);
    w.u16(0, 0x1234);
    w.i16(2, -2);
    w.u32(4, 0xA1B2C3D4);
    w.f32(8, 1.0f);
    w.u8(12, 7);
    const std::vector<std::uint8_t> expected = {0x34, 0x12, 0xFE, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1,
                                                0x00, 0x00, 0x80, 0x3F, 0x07, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(buf, expected);
    LeReader r(buf);
    EXPECT_EQ(r.u16(0), 0x1234);
    EXPECT_EQ(r.i16(2), -2);
    EXPECT_EQ(r.u32(4), 0xA1B2C3D4u);
    EXPECT_EQ(r.f32(8), 1.0f);
    // Reads the same four bytes as u32 above, now as a signed value with the top bit set.
    EXPECT_EQ(r.i32(4), static_cast<std::int32_t>(0xA1B2C3D4u));
}

TEST(LeWriterTest, RefusesEveryFieldOutsideTheBuffer) {
    std::vector<std::uint8_t> buf(8, 0xFF);
    LeWriter w(buf);
    EXPECT_THROW(w.u32(5, 1), LeBoundsError);
    EXPECT_THROW(w.u16(7, 1), LeBoundsError);
    EXPECT_THROW(w.u8(8, 1), LeBoundsError);
    // Offset 4 plus 5 bytes ends at 9, one past the buffer.
    EXPECT_THROW(w.fill(4, 5, 0), LeBoundsError);
    EXPECT_THROW(w.fixedText(6, 4, "ab"), LeBoundsError);
    // Adding 4 to this offset wraps round to 2, which a check on the sum alone would accept.
    EXPECT_THROW(w.u32(SIZE_MAX - 1, 1), LeBoundsError);  // no wrap-around
    EXPECT_THROW(w.sub(4, 8), LeBoundsError);
    EXPECT_EQ(buf, std::vector<std::uint8_t>(8, 0xFF));  // nothing written by a refused call
    w.u32(4, 0);
    LeReader r(buf);
    EXPECT_THROW(r.u32(6), LeBoundsError);
    EXPECT_THROW(r.bytes(0, 9), LeBoundsError);
    // The length counts two-byte units: 4 + 3 * 2 = 10 is outside the 8 bytes.
    EXPECT_THROW(r.fixedTextW(4, 3), LeBoundsError);
    EXPECT_FALSE(r.has(SIZE_MAX, 2));
    // An empty range exactly at the end is still inside.
    EXPECT_TRUE(r.has(8, 0));
}

TEST(LeWriterTest, SubWriterOffsetsAreRelative) {
    std::vector<std::uint8_t> buf(8, 0);
    LeWriter w(buf);
    LeWriter s = w.sub(4, 4);
    // Offset 2 in the part that starts at 4 is byte 6 of the buffer.
    s.u16(2, 0xBEEF);
    EXPECT_EQ(buf[6], 0xEF);
    EXPECT_THROW(s.u32(2, 0), LeBoundsError);
}

TEST(LeWriterTest, FixedTextIsZeroFilledAndTerminated) {
    std::vector<std::uint8_t> buf(6, 0xFF);
    LeWriter w(buf);
    // A field of 4 keeps three characters and the closing zero; the bytes after it stay untouched.
    w.fixedText(0, 4, "abcdef");
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{'a', 'b', 'c', 0, 0xFF, 0xFF}));
    LeReader r(buf);
    EXPECT_EQ(r.fixedText(0, 4), "abc");
    // With no zero inside the width, reading stops at the width.
    EXPECT_EQ(r.fixedText(0, 2), "ab");
}

}  // namespace
}  // namespace tarvik
