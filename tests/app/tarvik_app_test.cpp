// The application object's helpers: system IDs, type offsets, colours.
#include "app/tarvik_app.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Calls helpers of CTarvikApp on fresh objects and compares the results with fixed values. The
// state involved is in the object: a counter that Reset sets back, and a colour depth that selects
// the conversion, with the palette used at depth 8.
TEST(TarvikAppTest, SystemIdsCountFromTheSystemOffset) {
    CTarvikApp app;
    EXPECT_EQ(app.NextSystemId(), 8000001u);
    EXPECT_EQ(app.NextSystemId(), 8000002u);
    app.Reset();
    EXPECT_EQ(app.NextSystemId(), 8000001u);
}

TEST(TarvikAppTest, TypeOffsetsCoverExactlyTheListedCodes) {
    CTarvikApp app;
    // Codes without an offset, such as 5, 12 and 255, give 0.
    const std::pair<int, std::uint32_t> cases[] = {
        {1, 5000000}, {2, 6000000}, {3, 3000000}, {4, 7000000}, {5, 0},  {6, 2000000}, {7, 1000000},
        {8, 4000000}, {9, 8000000}, {10, 9000000}, {11, 10000000}, {12, 0}, {0, 0}, {19, 0}, {255, 0},
    };
    for (auto [code, offset] : cases) {
        EXPECT_EQ(app.GetTypeOffset(static_cast<std::uint8_t>(code)), offset) << code;
    }
    EXPECT_EQ(app.m_abEndMarker, (std::array<std::uint8_t, 12>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                  0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(TarvikAppTest, ConvertColorByDepth) {
    CTarvikApp app;
    // The input holds red 0x40, green 0x80 and blue 0xFF from the low byte up. At depth 16 that is
    // 0x1F << 11 | 0x20 << 5 | 0x08 = 0xFC08; depths 0 and 4 return it unchanged.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {24, 0x4080FF}, {32, 0x4080FF}, {16, 0xFC08}, {15, 0x7E08}, {0, 0x00FF8040}, {4, 0x00FF8040}};
    for (auto [depth, expected] : cases) {
        app.m_nColorDepth = depth;
        EXPECT_EQ(app.ConvertColor(0x00FF8040), expected) << depth;
    }
    EXPECT_TRUE((app.m_nColorDepth = 15, app.IsColor16()));
    EXPECT_FALSE(app.IsColor24());
}

TEST(TarvikAppTest, EightBitColourIsTheNearestPaletteEntryLowestIndexOnATie) {
    CTarvikApp app;
    app.m_nColorDepth = 8;
    app.m_aPalette[3] = {0x40, 0x80, 0xF0, 0};
    app.m_aPalette[9] = {0x40, 0x80, 0xF0, 0};
    app.m_aPalette[200] = {0xFF, 0xFF, 0xFF, 0};
    // Entries 3 and 9 are equally near, 15 off in blue.
    EXPECT_EQ(app.ConvertColor(0x00FF8040), 3u);      // red 0x40, green 0x80, blue 0xFF
    EXPECT_EQ(app.ConvertColor(0x00FEFEFE), 200u);
    EXPECT_EQ(app.ConvertColor(0x00000000), 0u);      // all-zero entries: index 0 first
}

}  // namespace
}  // namespace tarvik
