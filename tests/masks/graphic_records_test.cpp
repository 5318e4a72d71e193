// The records of bitmap, colour automation, bar graph, data logger, rectangle
// and line: one table per type of (structure fields -> record bytes), every
// firmware gate on both sides. Expected records are written out as the record
// tables give them; colours are those of a 24-bit device (red and blue swapped).
#include "element_record_support.h"

#include "masks/msk_graphics.h"

namespace tarvik::test {
namespace {

using GraphicRecordsTest = ElementRecordTest;

TEST_F(GraphicRecordsTest, Bitmap) {
    // Ranges 0-2 lie in Level1 and 3-9 in Level2, so the ten bitmap IDs are split: entries 0-2 at
    // 96-104, entries 3-9 at 164-188. The first case sets three IDs, and the other seven come out
    // as 1000000. Bits 28-31 of nFlags mark Level1 to Level4: 0x3 in the top digit goes with 192
    // bytes, 0xF with 212. The firmware pair shares its input, flags and size; below 1.54 just the
    // fields at 200 and 206 stay 0.
    const RecordCase cases[] = {
        {"three ranges: all ten entries copied, a range bitmap 0 is the bitmap offset itself",
         154,
         3,
         {{0x48, 2, 1},
          {0x4c, 4, kPlainPoint},
          {0x50, 4, 500},
          {0x54, 2, 3},
          {0x58, 4, F32(1)},
          {0x5c, 4, F32(2)},
          {0x60, 4, F32(3)},
          {0x80, 4, F32(1.5)},
          {0x84, 4, F32(2.5)},
          {0x88, 4, F32(3.5)},
          {0xa8, 4, 11},
          {0xac, 4, 12},
          {0xb0, 4, 13}},
         0x30001000,
         192,
         {{20, 4, 1000003},  {60, 4, 3000006},  {64, 4, 500},      {68, 1, 3},        {72, 4, F32(1)},
          {76, 4, F32(2)},   {80, 4, F32(3)},   {84, 4, F32(1.5)}, {88, 4, F32(2.5)}, {92, 4, F32(3.5)},
          {96, 4, 1000011},  {100, 4, 1000012}, {104, 4, 1000013}, {164, 4, 1000000}, {168, 4, 1000000},
          {172, 4, 1000000}, {176, 4, 1000000}, {180, 4, 1000000}, {184, 4, 1000000}, {188, 4, 1000000}}},
        {"X, Y and visibility from firmware 1.54",
         154,
         0,
         {{0xd0, 2, 1},
          {0xd4, 2, 1},
          {0xd8, 4, kPlainPoint},
          {0xec, 4, kProtectedPoint},
          {0xea, 2, 2},
          {0xf2, 2, 1},
          {0xf4, 2, 9},
          {0xf0, 2, 1},
          {0xe2, 2, 3},
          {0xe4, 2, 4},
          {0x50, 4, 250},
          {0xe6, 2, 1},
          {0xe8, 2, 77}},
         0xF3004101,
         212,
         {{20, 4, 1000000},
          {64, 4, 250},
          {70, 2, 77},
          {192, 4, 3000006},
          {200, 4, 3000005},
          {204, 2, 9},
          {206, 1, 2},
          {208, 2, 3},
          {210, 2, 4}}},
        {"the same below 1.54: no visibility data point and level",
         153,
         0,
         {{0xd0, 2, 1},
          {0xd4, 2, 1},
          {0xd8, 4, kPlainPoint},
          {0xec, 4, kProtectedPoint},
          {0xea, 2, 2},
          {0xf2, 2, 1},
          {0xf4, 2, 9},
          {0xf0, 2, 1},
          {0xe2, 2, 3},
          {0xe4, 2, 4},
          {0x50, 4, 250},
          {0xe6, 2, 1},
          {0xe8, 2, 77}},
         0xF3004101,
         212,
         {{20, 4, 1000000}, {64, 4, 250}, {70, 2, 77}, {192, 4, 3000006}, {204, 2, 9}, {208, 2, 3}, {210, 2, 4}}},
    };
    Run(1, kTypBitmap, cases);
    // The used map is keyed by project ID, without the bitmap offset. 3 is the kind of the first
    // case, which ends up as 1000003 at offset 20; the others are its range bitmaps. This has to
    // follow Run, which compiles the cases.
    for (std::uint32_t id : {3u, 11u, 12u, 13u}) {
        EXPECT_TRUE(theApp().m_mapUsedBitmaps.Contains(id)) << id;
    }
}

// The record table holds where the "usually 28 bytes" of a bitmap without range
// switch would not: nPolltime stays 0 while the default record holds 1000, so
// Level1 differs and is written (108 bytes).
TEST_F(GraphicRecordsTest, BitmapWithoutRangeSwitchDiffersFromTheDefaultPollTime) {
    // Replaces the all-zero default from SetUp and must come before Compile, which decides the
    // levels against it. With the zero default, Level1 would match and the record would end after
    // 28 bytes.
    SetDefault(kTypBitmap, {{24, 1, 1}, {64, 4, 1000}});
    // The structure holds 1000 at 0x50 as well, yet it does not reach the record here. The X and Y
    // case above carries its 250 over with 0x48 off, so 0x48 is not the only switch that lets the
    // poll time through.
    const std::vector<std::uint8_t> got =
        Compile(Structure(1, 3, {{0x34, 2, 10}, {0x36, 2, 20}, {0xe0, 2, 1}, {0x50, 4, 1000}}), 154);
    // Offset 64 is not listed, so it must be 0. The byte at 24 equals the default and has no part
    // in Level1 being written.
    const std::vector<std::uint8_t> want =
        Expected(kTypBitmap, 0x10000000, 108, {{16, 2, 10}, {18, 2, 20}, {20, 4, 1000003}, {24, 1, 1}});
    EXPECT_EQ(got, want) << FirstDifference(got, want);
}

TEST_F(GraphicRecordsTest, ColourAutomation) {
    // The kind is the data point ID here: 6 becomes 3000006 at offset 20. Both ends of the ten
    // colours are set, so a wrong stride shows: 0xa4 goes to 116, and 0xc8, 36 bytes on, to 152.
    // The second case sets 0xce without the switch at 0xcc, and its 44 stays out of the record.
    // Its size is still 156 with no level bits, so this type is not shortened when it holds little
    // but zeros.
    const RecordCase cases[] = {
        {"position, data point, ten ranges",
         154,
         kPlainPoint,
         {{0x34, 2, 5},
          {0x36, 2, 6},
          {0x48, 4, 200},
          {0x4c, 4, 0x112233},
          {0x50, 2, 2},
          {0xcc, 2, 1},
          {0xce, 2, 44},
          {0x58, 4, F32(10)},
          {0x7c, 4, F32(10)},
          {0x80, 4, F32(20)},
          {0xa4, 4, 0x0000FF},
          {0xa8, 4, 0x00FF00},
          {0xc8, 4, 0x010203}},
         0x1,
         156,
         {{16, 2, 5},
          {18, 2, 6},
          {20, 4, 3000006},
          {24, 4, 200},
          {28, 4, 0x332211},
          {32, 1, 2},
          {34, 2, 44},
          {40, 4, F32(10)},
          {76, 4, F32(10)},
          {80, 4, F32(20)},
          {116, 4, 0xFF0000},
          {120, 4, 0x00FF00},
          {152, 4, 0x030201}}},
        {"data point 0 still carries the offset", 154, 0, {{0xce, 2, 44}}, 0, 156, {{20, 4, 3000000}}},
    };
    Run(7, kTypColorautomation, cases);
}

TEST_F(GraphicRecordsTest, BarGraph) {
    // One input for both sides of the 1.54 gate, so the two expected lists differ only by what the
    // firmware allows.
    const Fields level4In = {{0x5c, 2, 1},  {0x84, 4, kRasterFont}, {0x78, 4, 0x0000FF}, {0x7c, 4, 0xFF0000},
                             {0x5e, 2, 2},  {0x60, 2, 1},           {0x54, 4, 1000},     {0x80, 4, 1},
                             {0x106, 2, 1}, {0x108, 2, 1},          {0x8c, 4, 0xFFFFFF}, {0xfc, 4, 5},
                             {0x102, 2, 1}, {0x104, 2, 8},          {0xfa, 2, 3},        {0x100, 2, 1}};
    const Fields level4Out = {{24, 4, 3000000},  {136, 4, 0xFF0000}, {140, 4, 0x0000FF}, {144, 1, 2},
                              {145, 1, 1},       {148, 4, 1000},     {152, 1, 1},        {153, 1, 3},
                              {156, 4, 7000002}, {160, 4, 0xFFFFFF}, {168, 2, 8}};
    // The visibility data point (0xfc, 5 becomes 3000005) and its level (0xfa) are added for 1.54
    // only. Appending is enough, since Expected places each field by its offset.
    Fields level4Out154 = level4Out;
    level4Out154.push_back({164, 4, 3000005});
    level4Out154.push_back({170, 1, 3});
    // Each selector sets one bit in its own hex digit of nFlags: 0 gives 1, 1 gives 2, 3 gives 8.
    // In the first case 0x58 = 3, 0xe8 = 0 and 0x4c = 1 give the 812 of 0x08120001, while
    // selectors left at 0 give 111. In the range case the fourth end, 0xa0, jumps to 80 and the
    // fourth colour, 0xc8, to 108, because Level3 starts there. The Level4 cases are 172 bytes
    // although their range fields are all 0: lower levels are written along with a higher one that
    // differs.
    const RecordCase cases[] = {
        {"bar kind 3 and the three selectors",
         154,
         3,
         {{0x48, 4, kPlainPoint},
          {0x50, 2, 30},
          {0x52, 2, 100},
          {0x4c, 4, 1},
          {0xe8, 4, 0},
          {0x58, 4, 3},
          {0x68, 4, F32(100)},
          {0x6c, 4, F32(10)},
          {0x70, 2, 5},
          {0xf6, 2, 1},
          {0xf8, 2, 66}},
         0x08120001,
         44,
         {{20, 1, 3},
          {21, 1, 5},
          {22, 2, 66},
          {24, 4, 3000006},
          {28, 2, 30},
          {30, 2, 100},
          {36, 4, F32(100)},
          {40, 4, F32(10)}}},
        {"bar kind 9 gives kind byte 0", 154, 9, {}, 0x01110000, 44, {{24, 4, 3000000}}},
        {"bar kind 0x105: its low byte 5 counts", 154, 0x105, {}, 0x01110000, 44, {{20, 1, 5}, {24, 4, 3000000}}},
        {"range ends: entries 0-2 in Level2, 3-9 in Level3",
         154,
         0,
         {{0x92, 2, 4},
          {0x94, 4, F32(1)},
          {0x98, 4, F32(2)},
          {0x9c, 4, F32(3)},
          {0xa0, 4, F32(4)},
          {0xbc, 4, 0x0000FF},
          {0xc8, 4, 0x00FF00}},
         0x71110000,
         136,
         {{24, 4, 3000000},
          {52, 1, 4},
          {56, 4, F32(1)},
          {60, 4, F32(2)},
          {64, 4, F32(3)},
          {68, 4, 0xFF0000},
          {80, 4, F32(4)},
          {108, 4, 0x00FF00}}},
        {"Level4 from firmware 1.54", 154, 0, level4In, 0xF1111060, 172, level4Out154},
        {"Level4 below firmware 1.54", 153, 0, level4In, 0xF1111060, 172, level4Out},
    };
    Run(5, kTypProgressbar, cases);
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(kRasterFont));  // the scale font, switch 0x5c on
}

TEST_F(GraphicRecordsTest, DataLogger) {
    // No case gives these three data points an ID, so they hold the bare data point offset.
    const Fields always = {{76, 4, 3000000}, {80, 4, 3000000}, {84, 4, 3000000}};
    // Takes the list by value and appends to its own copy. The appended fields are written last,
    // so a case listing offset 76, 80 or 84 itself would be overwritten.
    auto with = [&](Fields f) {
        f.insert(f.end(), always.begin(), always.end());
        return f;
    };
    // Below 2.10 the values 1, 100, 60 and 1 at 122, 128, 132 and 174 appear whatever the
    // structure says: the first case puts 5 at 0x130 and still expects 100 at 128. The fields are
    // packed without padding, so 0x158 lands at 166, where natural alignment would give 168. Every
    // case is 184 bytes, because offsets and fixed values differ from the all-zero default. The
    // last case repeats only the visibility fields of the one before, hence its different flags.
    const RecordCase cases[] = {
        {"firmware 2.09: the graph fields hold their fixed values",
         209,
         kPlainPoint,
         {{0x126, 2, 9}, {0x12c, 4, kPlainPoint}, {0x130, 4, 5}, {0x138, 4, 0x0000FF}, {0x158, 4, 6}},
         0x70104000,
         184,
         with({{24, 4, 3000006},
               {64, 4, 7000000},
               {68, 4, 7000000},
               {122, 2, 1},
               {128, 4, 100},
               {132, 4, 60},
               {174, 2, 1}})},
        {"firmware 2.10: the graph fields from the structure, two data points on 2-byte boundaries",
         210,
         kPlainPoint,
         {{0x8c, 4, 2},        {0x126, 2, 9},        {0x128, 2, 8},        {0x12c, 4, 6}, {0x130, 4, 5},
          {0x134, 4, 4},       {0x138, 4, 0x0000FF}, {0x13c, 4, 0x00FF00}, {0x140, 4, 5}, {0x144, 4, F32(1.5)},
          {0x148, 4, F32(-2)}, {0x14c, 2, 1},        {0x14e, 2, 2},        {0x150, 2, 3}, {0x152, 2, 4},
          {0x154, 2, 5},       {0x158, 4, 6},        {0x15c, 4, 5},        {0x160, 2, 7}, {0x164, 4, 6},
          {0x168, 4, 5}},
         0x70104000,
         184,
         with({{24, 4, 3000006},   {40, 1, 2},        {64, 4, 7000000},   {68, 4, 7000000},  {120, 2, 9},
               {122, 2, 8},        {124, 4, 3000006}, {128, 4, 5},        {132, 4, 4},       {136, 4, 0xFF0000},
               {140, 4, 0x00FF00}, {144, 4, 3000005}, {148, 4, F32(1.5)}, {152, 4, F32(-2)}, {156, 2, 1},
               {158, 2, 2},        {160, 2, 3},       {162, 2, 4},        {164, 2, 5},       {166, 4, 3000006},
               {170, 4, 3000005},  {174, 2, 7},       {176, 4, 3000006},  {180, 4, 3000005}})},
        {"fonts, TrueType parameter, switches and the flag rows",
         154,
         0,
         {{0x50, 2, 1},           {0x7a, 2, 1},  {0x7c, 2, 1},  {0x70, 4, kTrueTypeFont},
          {0x74, 4, kRasterFont}, {0x11a, 2, 4}, {0x120, 2, 5}, {0x11c, 2, 1},
          {0x124, 2, 1},          {0x78, 1, 2},  {0x80, 4, 1},  {0x52, 2, 1},
          {0x90, 2, 1},           {0xa0, 2, 1},  {0x116, 2, 1}, {0x118, 2, 6},
          {0x114, 2, 1},          {0x110, 4, 5}, {0x10c, 2, 3}, {0x84, 2, 1},
          {0x86, 2, 12},          {0xa4, 4, 3},  {0xb4, 4, 6}},
         0x762F3101,
         184,
         with({{24, 4, 3000000},
               {34, 2, 12},
               {64, 4, 7000001},
               {68, 4, 7000002},
               {88, 4, 2000003},
               {96, 4, 3000006},
               {108, 4, 3000005},
               {112, 2, 6},
               {114, 1, 3},
               {115, 1, 4},
               {116, 1, 1},
               {118, 1, 2},
               {122, 2, 1},
               {128, 4, 100},
               {132, 4, 60},
               {174, 2, 1}})},
        {"the same below firmware 1.54: no visibility data point and level",
         153,
         0,
         {{0x110, 4, 5}, {0x10c, 2, 3}, {0x116, 2, 1}, {0x118, 2, 6}},
         0x72104000,
         184,
         with({{24, 4, 3000000},
               {64, 4, 7000000},
               {68, 4, 7000000},
               {112, 2, 6},
               {122, 2, 1},
               {128, 4, 100},
               {132, 4, 60},
               {174, 2, 1}})},
    };
    Run(10, kTypDataLogger, cases);
    // Only the third case names fonts and a text, so these three entries come from it: 0x70, 0x74
    // and 0xa4.
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(kTrueTypeFont));
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(kRasterFont));
    EXPECT_TRUE(theApp().m_mapUsedTexts.Contains(3));
}

TEST_F(GraphicRecordsTest, Rectangle) {
    const Fields in = {{0x48, 4, 0x0000FF}, {0x4c, 4, 0x112233}, {0x58, 4, 0xC0C0C0}, {0x5c, 4, 3},
                       {0x60, 2, 1},        {0x8c, 4, 5},        {0x92, 2, 1},        {0x94, 2, 7},
                       {0x8a, 2, 2},        {0x90, 2, 1},        {0x98, 4, 500}};
    // The kind packs width and height: 100 | 20 << 16 puts 100 at offset 20 and 20 at 22. Below
    // 1.54 the fields at 44 and 50 stay 0, but 7 at 48 and 500 at 52 still differ from the
    // default, so Level1 remains and the size is 56 on both sides. Selectors 0 to 3 give 0x100000,
    // 0x200000, 0x400000 and 0x800000. If 0x10001 were cut to 16 bits, it would pass for selector
    // 1 and give 0x200000.
    const RecordCase cases[] = {
        {"size from the kind, colours, selector 3, visibility from 1.54",
         154,
         100 | (20u << 16),
         in,
         0x10803100,
         56,
         {{20, 2, 100},
          {22, 2, 20},
          {24, 4, 0xFF0000},
          {28, 4, 0x332211},
          {40, 4, 0xC0C0C0},
          {44, 4, 3000005},
          {48, 2, 7},
          {50, 1, 2},
          {52, 4, 500}}},
        {"below 1.54",
         153,
         100 | (20u << 16),
         in,
         0x10803100,
         56,
         {{20, 2, 100},
          {22, 2, 20},
          {24, 4, 0xFF0000},
          {28, 4, 0x332211},
          {40, 4, 0xC0C0C0},
          {48, 2, 7},
          {52, 4, 500}}},
        {"selector 0 is another selector", 154, 0, {}, 0x100000, 44, {}},
        {"selector 1", 154, 0, {{0x5c, 4, 1}}, 0x200000, 44, {}},
        {"selector 2", 154, 0, {{0x5c, 4, 2}}, 0x400000, 44, {}},
        {"selectors are 32-bit: 0x10001 is another selector", 154, 0, {{0x5c, 4, 0x10001}}, 0x100000, 44, {}},
    };
    Run(14, kTypRectangle, cases);
}

TEST_F(GraphicRecordsTest, Line) {
    const Fields in = {{0x48, 4, 0x0000FF}, {0x4c, 2, 3}, {0x4e, 2, 1}, {0x78, 4, 6},  {0x7e, 2, 1},
                       {0x80, 2, 9},        {0x76, 2, 1}, {0x7c, 2, 1}, {0x84, 4, 250}};
    // Colour and width at 24 and 28 belong to the 32 bytes of Level0, which are written in any
    // case. The fields from 32 on are Level1: below 1.54 the data point at 32 and the level at 38
    // drop out, yet 9 at 36 and 250 at 40 keep the record at 44 bytes. With only a position set,
    // Level1 equals the zero default, so the record ends at 32 with nFlags 0.
    const RecordCase cases[] = {
        {"end point from the kind, visibility from 1.54",
         154,
         150 | (40u << 16),
         in,
         0x10007000,
         44,
         {{20, 2, 150},
          {22, 2, 40},
          {24, 4, 0xFF0000},
          {28, 1, 3},
          {32, 4, 3000006},
          {36, 2, 9},
          {38, 1, 1},
          {40, 4, 250}}},
        {"below 1.54",
         153,
         150 | (40u << 16),
         in,
         0x10007000,
         44,
         {{20, 2, 150}, {22, 2, 40}, {24, 4, 0xFF0000}, {28, 1, 3}, {36, 2, 9}, {40, 4, 250}}},
        {"nothing but the position", 154, 0, {{0x34, 2, 1}, {0x36, 2, 2}}, 0, 32, {{16, 2, 1}, {18, 2, 2}}},
    };
    Run(15, kTypLine, cases);
}

}  // namespace
}  // namespace tarvik::test
