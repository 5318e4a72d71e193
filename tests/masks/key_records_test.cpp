// The records of key, soft key, touch key, combo box, list and list box: one
// table per type of (structure fields -> record bytes), every firmware gate on
// both sides. Expected records are written out as the record tables give them;
// colours are those of a 24-bit device (red and blue swapped).
#include "element_record_support.h"

#include "masks/msk_keys.h"

namespace tarvik::test {
namespace {

using KeyRecordsTest = ElementRecordTest;

// Each case gives a name, the firmware (154 is 1.54), the key's function and the structure fields
// as offset, width and value, then the expected flag word, record size and record fields. The top
// four flag bits tell the levels after Level0 in thermometer code: 0x0 goes with 20 bytes, 0x1
// with 32 and 0x7 with 104, so a change to one of the two numbers needs the other.
TEST_F(KeyRecordsTest, Key) {
    // Two cases share this list, so only the firmware differs between them. On 1.54 the data point
    // at 0x60 lands at 48; on 1.53 just 33 and 44 are left, at 52 and 62. Those two lie in Level3
    // and keep it present, which is why the flag word and the 104 bytes are the same on both
    // sides.
    const Fields dataPoints = {
        {0x60, 4, kPlainPoint}, {0x66, 2, 1}, {0x68, 2, 33}, {0x64, 2, 1},  {0x70, 4, kProtectedPoint}, {0x76, 2, 1},
        {0x78, 2, 44},          {0x6a, 2, 1}, {0x74, 1, 3},  {0x7a, 1, 43}, {0x7c, 4, F32(0.5)},        {0x6c, 4, 99}};
    // Mask 9 becomes 4000009: a record names its target by project ID plus an offset for the kind
    // of resource, 1000000 for bitmaps, 2000000 for texts, 3000000 for data points, 4000000 for
    // masks and 7000000 for fonts.
    Fields textOut = {{16, 2, 0x30}, {24, 4, 4000009}, {28, 2, 2}, {32, 2, 1}, {38, 2, 4}};
    // The structure holds 40 characters, but the text has only bytes 68 to 99. A longer copy would
    // run into the field at 100, which the function 10 case fills from 0x6c.
    textOut = WithText(textOut, 68, 31);  // 31 characters and the zero at 99
    // Functions 5 and 13 set flag bit 0, which ends the record after Level0: the first case fills
    // 0x4c and 0x50, yet neither shows up in its 20 bytes. With bit 0 clear Level1 is written even
    // when nothing in it is set, so functions 0 and 4 give 32 bytes without a single expected
    // field.
    const RecordCase cases[] = {
        {"function 5: bit 0, Level0 only",
         154,
         5,
         {{0x4a, 2, 0x11}, {0x4c, 1, 0xA}, {0x50, 4, 9}},
         0x1,
         20,
         {{16, 2, 0x11}}},
        {"function 12: Level0 nTyp 12, no function bit, Level2 and 3 equal the default",
         154,
         12,
         {{0x4a, 2, 0x20}, {0x4c, 1, 5}},
         0x10000000,
         32,
         {{16, 2, 0x20}, {18, 1, 12}, {20, 4, 5}}},
        {"function 1, follow-up mask, a text parameter of 40 characters", 154, 1,
         WithText({{0x4a, 2, 0x30}, {0x50, 4, 9}, {0x48, 1, 2}, {0x56, 2, 1}, {0x5c, 2, 4}}, 0x80, 40), 0x70001000, 104,
         textOut},
        {"function 10, data points and their switches from firmware 1.54",
         154,
         10,
         dataPoints,
         0x7F000002,
         104,
         {{48, 4, 3000006},
          {52, 2, 33},
          {56, 4, 3000005},
          {60, 1, 3},
          {61, 1, 43},
          {62, 2, 44},
          {64, 4, F32(0.5)},
          {100, 4, 99}}},
        {"the same below firmware 1.54: only the two parameters",
         153,
         10,
         dataPoints,
         0x7F000002,
         104,
         {{52, 2, 33}, {62, 2, 44}}},
        {"function 0", 154, 0, {}, 0x10008000, 32, {}},
        {"function 4", 154, 4, {}, 0x10010000, 32, {}},
        {"function 13: bit 0", 154, 13, {}, 0x1, 20, {}},
    };
    // 4 is the element's type number in the mask structure, kTypButton the one in the record. The
    // two numberings differ, so both have to be given.
    Run(4, kTypButton, cases);
}

// The number after the firmware is the kind of soft key here. Sizes step from 44 bytes for Level0
// alone over 52 and 64 to 104, and one field can decide the step: in the first case only the 0x10
// from 0x54, written at 44, lies beyond Level0 and makes the record 52 bytes long.
TEST_F(KeyRecordsTest, SoftKey) {
    // Used on both sides of the 1.54 gate. Below it the data points at 88 and 96 and the byte at
    // 102 stay empty, but the 8 from 0xa8 is still written at 100. That one value keeps the
    // highest level present, so the record does not shrink from 104 bytes.
    const Fields visibility = {{0xa0, 4, kProtectedPoint}, {0xa6, 2, 1}, {0xa8, 2, 8}, {0x9c, 2, 2}, {0xa4, 2, 1},
                               {0xac, 4, kPlainPoint}};
    // An ID of 0 still gets its offset, so an unset bitmap reads 1000000 and data point 0 reads
    // 3000000, not zero. The kind 2 case fills 0xa0 and 0xa8 as well, and the absence of fields at
    // 96 and 100 shows that this kind ignores them.
    const RecordCase cases[] = {
        {"kind 0: bitmaps, EEPROM switch, field 0x78 0 sets 0x8000, data point 0 is protected",
         154,
         0,
         {{0x68, 4, 21},
          {0x6c, 4, 22},
          {0x52, 2, 1},
          {0x54, 4, 0x10},
          {0x7c, 2, 2},
          {0x7e, 2, 0x11},
          {0x80, 2, 0x12},
          {0x82, 1, 1},
          {0x83, 1, 2}},
         0x1A109003,
         52,
         {{20, 4, 3000000},
          {24, 4, 1000021},
          {28, 4, 1000022},
          {32, 1, 2},
          {36, 2, 0x11},
          {38, 2, 0x12},
          {40, 1, 1},
          {41, 1, 2},
          {44, 4, 0x10}}},
        {"kind 3 with field 0x78 set: 0x8000 cleared; the selectors",
         154,
         3,
         {{0x78, 2, 1}, {0x48, 4, kPlainPoint}, {0x84, 4, 2}, {0x88, 4, 2}, {0x94, 4, 1}},
         0x04280000,
         44,
         {{20, 4, 3000006}, {24, 4, 1000000}, {28, 4, 1000000}}},
        {"kind 1: texts, font, a write-protected data point",
         154,
         1,
         {{0x48, 4, kProtectedPoint},
          {0x58, 2, 1},
          {0x70, 4, 3},
          {0x74, 4, 4},
          {0x90, 4, kTrueTypeFont},
          {0x8c, 1, 2},
          {0xb6, 2, 1},
          {0xb8, 2, 1}},
         0x3A10A002,
         64,
         {{20, 4, 3000005},
          {24, 4, 1000000},
          {28, 4, 1000000},
          {48, 1, 2},
          {49, 1, 3},
          {52, 4, 2000003},
          {56, 4, 2000004},
          {60, 4, 7000001}}},
        {"kind 2: sizes, colours, operable data point, no visibility",
         154,
         2,
         {{0x48, 4, kPlainPoint},
          {0x4c, 2, 30},
          {0x4e, 2, 40},
          {0x50, 2, 1},
          {0x60, 4, 0x0000FF},
          {0x64, 4, 0xFF0000},
          {0x5c, 4, 500},
          {0xac, 4, kPlainPoint},
          {0xb2, 2, 1},
          {0xb4, 2, 7},
          {0xa0, 4, kProtectedPoint},
          {0xa6, 2, 1},
          {0xa8, 2, 8},
          {0x9c, 2, 2},
          {0xb0, 2, 1},
          {0xa4, 2, 1}},
         0xFA10C030,
         104,
         {{20, 4, 3000006},
          {24, 4, 1000000},
          {28, 4, 1000000},
          {68, 2, 30},
          {70, 2, 40},
          {72, 1, 1},
          {76, 4, 0xFF0000},
          {80, 4, 0x0000FF},
          {84, 4, 500},
          {88, 4, 3000006},
          {92, 2, 7}}},
        {"kind 0 visibility from firmware 1.54",
         154,
         0,
         visibility,
         0xFA149042,
         104,
         {{20, 4, 3000000},
          {24, 4, 1000000},
          {28, 4, 1000000},
          {88, 4, 3000006},
          {96, 4, 3000005},
          {100, 2, 8},
          {102, 1, 2}}},
        {"kind 0 visibility below firmware 1.54",
         153,
         0,
         visibility,
         0xFA149042,
         104,
         {{20, 4, 3000000}, {24, 4, 1000000}, {28, 4, 1000000}, {100, 2, 8}}},
    };
    Run(9, kTypSoftButton, cases);
    // The sets hold plain project IDs, 21 and not 1000021. Both bitmaps occur in the first case
    // alone, so their marks must outlast the cases run after it.
    EXPECT_TRUE(theApp().m_mapUsedBitmaps.Contains(21));
    EXPECT_TRUE(theApp().m_mapUsedBitmaps.Contains(22));
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(kTrueTypeFont));
}

TEST_F(KeyRecordsTest, TouchKey) {
    // The data points at 0x94 and 0xa0 are both 6 and give 3000006 twice. Only the numbers beside
    // them tell the two apart, 3 from 0xa8 at 76 and 4 from 0x9c at 84, so keep these different.
    const Fields incDec = {{0x74, 4, 10},
                           {0x78, 1, 43},
                           {0x80, 4, kProtectedPoint},
                           {0xb6, 1, 2},
                           {0xb8, 4, F32(0.5)},
                           {0x60, 4, 3},
                           {0x6c, 4, kRasterFont},
                           {0x94, 4, 6},
                           {0x9a, 2, 1},
                           {0x9c, 2, 4},
                           {0x98, 2, 1},
                           {0x90, 2, 2},
                           {0xa0, 4, 6},
                           {0xa6, 2, 1},
                           {0xa8, 2, 3},
                           {0xa4, 2, 1}};
    // Bytes 36 to 39 hold a data point or a mask, and the offset tells which: 3000006 for function
    // 1, although 0x7c also names mask 9, and 4000009 for function 2. The two function 4 cases
    // differ in flag bit 0x4000 alone. On 1.53 the fields 0xa0 and 0xac are filled but leave
    // nothing behind, as the record ends at 72. The cut recipe text runs from 100 to 130, with its
    // zero in the last of the 132 bytes.
    const RecordCase cases[] = {
        {"firmware 1.53: no Level4, at most 72 bytes",
         153,
         0,
         {{0x48, 2, 30}, {0x4a, 2, 30}, {0x58, 4, 31}, {0x86, 2, 1}, {0xa0, 4, 5}, {0xac, 4, 1000}},
         0x70101000,
         72,
         {{20, 2, 30}, {22, 2, 30}, {24, 4, 1000031}, {28, 4, 1000000}, {56, 2, 1}}},
        {"function 1 with a data point: nMaskID holds the data point",
         154,
         0,
         {{0x74, 4, 1}, {0x7c, 4, 9}, {0x80, 4, kPlainPoint}},
         0x11101000,
         40,
         {{24, 4, 1000000}, {28, 4, 1000000}, {36, 4, 3000006}}},
        {"function 2 without data point: the follow-up mask",
         154,
         0,
         {{0x74, 4, 2}, {0x7c, 4, 9}},
         0x12101000,
         40,
         {{24, 4, 1000000}, {28, 4, 1000000}, {36, 4, 4000009}}},
        {"function 4 on firmware 1.60: 0x4000", 160, 3, {{0x74, 4, 4}}, 0x10C000, 32, {}},
        {"function 4 on firmware 1.59: 0x100000", 159, 3, {{0x74, 4, 4}}, 0x108000, 32, {}},
        {"function 12: a recipe text of 40 characters is cut to 31", 154, 3,
         WithText({{0x74, 4, 12}, {0xb0, 1, 1}, {0x80, 4, kPlainPoint}, {0xb2, 2, 1}, {0xb4, 2, 5}, {0xaa, 2, 1}}, 0xbc,
                  40),
         0xF0108003, 132, WithText({{36, 4, 3000006}, {78, 2, 5}, {87, 1, 12}, {92, 1, 1}, {88, 4, 0}}, 100, 31)},
        {"function 10 with operator 43: nDPOperator and the value; kind 1 texts",
         154,
         1,
         incDec,
         0xF8182070,
         132,
         {{24, 4, 2000003},
          {28, 4, 2000000},
          {32, 4, 43},
          {36, 4, 3000005},
          {40, 4, 7000002},
          {72, 4, 3000006},
          {76, 2, 3},
          {80, 4, 3000006},
          {84, 2, 4},
          {86, 1, 2},
          {93, 1, 2},
          {96, 4, F32(0.5)}}},
    };
    Run(12, kTypTouchKey, cases);
    // Bitmap 31 comes from the firmware 1.53 case, so dropping Level4 must not cost the references
    // made in the lower levels.
    EXPECT_TRUE(theApp().m_mapUsedBitmaps.Contains(31));
    EXPECT_TRUE(theApp().m_mapUsedFonts.Contains(kRasterFont));
}

// The number after the firmware is the combo box's data point here; it lands at 24 with its
// offset.
TEST_F(KeyRecordsTest, ComboBox) {
    const Fields operable = {{0x104, 4, 5}, {0x10a, 2, 1}, {0x10c, 2, 3}, {0x108, 2, 1}, {0xf8, 4, 6}, {0xfe, 2, 1},
                             {0x100, 2, 4}, {0xf6, 2, 2},  {0xfc, 2, 1},  {0xe0, 2, 1},  {0xe2, 2, 8}, {0x4e, 2, 1},
                             {0xe4, 2, 1},  {0x64, 2, 1},  {0xe6, 2, 1},  {0x60, 4, 2}};
    Fields operableOff = operable;
    // The added field changes the copy only, since the 1.54 case needs the list without it. With
    // 0xf4 at 1 the operable data point and its 3 disappear from 216 and 220.
    operableOff.push_back({0xf4, 2, 1});
    // Entry values start at 48 and entry texts at 128, four bytes each, which leaves room for 20
    // of either. A value of 0xFFFF is widened to 0xFFFFFFFF. For texts, 0x12345 keeps 0x2345,
    // which is 9029 and gives 2009029; 0x18000 keeps 0x8000, which counts as -32768 and gives
    // 1967232.
    const RecordCase cases[] = {
        {"texts from a data point: every entry text 0; entry values sign-extended",
         154,
         kPlainPoint,
         {{0xe8, 2, 1}, {0xec, 4, 5}, {0x90, 4, 3}, {0x94, 4, 4}, {0x66, 2, 0xFFFF}, {0x68, 2, 7}},
         0x10108000,
         216,
         {{24, 4, 3000006}, {44, 4, 7000000}, {48, 4, 0xFFFFFFFF}, {52, 4, 7}, {208, 4, 3000005}}},
        {"entry texts above 65535: low 16 bits sign-extended + text offset; TrueType",
         154,
         kPlainPoint,
         {{0x90, 4, 0x12345}, {0x94, 4, 0x18000}, {0x98, 4, 3}, {0x5c, 4, kTrueTypeFont}, {0x10e, 2, 9}, {0x110, 2, 1}},
         0x30100000,
         232,
         {{24, 4, 3000006},
          {44, 4, 7000001},
          {128, 4, 2009029},
          {132, 4, 1967232},
          {136, 4, 2000003},
          {208, 4, 3000000},
          {222, 1, 9},
          {223, 1, 1}}},
        {"operable data point while 0xf4 is 0, visibility from firmware 1.54",
         154,
         kPlainPoint,
         operable,
         0x3F426003,
         232,
         {{24, 4, 3000006},
          {30, 2, 8},
          {44, 4, 7000000},
          {208, 4, 3000000},
          {216, 4, 3000005},
          {220, 2, 3},
          {224, 4, 3000006},
          {228, 2, 4},
          {230, 1, 2}}},
        {"0xf4 is 1 and firmware 1.53",
         153,
         kPlainPoint,
         operableOff,
         0x3C436003,
         232,
         {{24, 4, 3000006}, {30, 2, 8}, {44, 4, 7000000}, {208, 4, 3000000}, {228, 2, 4}}},
    };
    Run(11, kTypComboBox, cases);
    // The mark is made under the shortened ID, the same 9029 that the record refers to, and not
    // under 0x12345.
    EXPECT_TRUE(theApp().m_mapUsedTexts.Contains(0x2345));
    EXPECT_FALSE(theApp().m_mapUsedTexts.Contains(4));  // texts from a data point are no references
}

TEST_F(KeyRecordsTest, List) {
    const Fields level2 = {
        {0xb4, 4, 5}, {0xba, 2, 1},  {0xbc, 2, 3},   {0xb2, 2, 2},    {0xa8, 4, 6}, {0xae, 2, 1},
        {0xb0, 2, 4}, {0xa4, 2, 1},  {0xc0, 4, 500}, {0xb8, 2, 1},    {0xac, 2, 1}, {0x60, 2, 1},
        {0x5c, 4, 1}, {0x62, 2, 10}, {0x8c, 2, 7},   {0x90, 4, 0xFF}, {0x54, 2, 9}, {0x58, 4, kTrueTypeFont},
        {0xcc, 2, 1}};
    // These fields are expected on both sides of the 1.54 gate. The numbers 3 at 104 and 4 at 112
    // survive below it without their data points, so Level2 remains and the size stays 128.
    const Fields level2Common = {{32, 4, 7000001}, {80, 2, 10}, {82, 2, 7}, {84, 4, 0xFF0000}, {96, 1, ' '},
                                 {97, 1, ' '},     {98, 1, 9},  {99, 1, 1}, {104, 2, 3},       {112, 2, 4}};
    Fields level2Out = level2Common;
    level2Out.insert(level2Out.end(), {{100, 4, 3000005}, {106, 1, 2}, {108, 4, 3000006}, {114, 1, 1}, {116, 4, 500}});
    // In 0x9c, bit 0 stands for the date column and bit 1 for the time column: 0x21 is a date
    // column with bit 5, 0x3 has both columns. The formats sit at 120 and 124 in Level2, so the
    // 1.53 case without them falls back to 100 bytes. The code at 96 takes two characters: unset
    // ones become blanks, and of S, K and X the third is not written. In the 2.30 case Level2 has
    // no field set but is still present, because Level3 follows it.
    const RecordCase cases[] = {
        {"no date column: nDateFormatID 0; the time column's default format",
         154,
         0,
         {{0x9c, 4, 0x2}, {0x58, 4, kRasterFont}},
         0x30101000,
         128,
         {{32, 4, 7000002}, {76, 4, 2}, {96, 1, ' '}, {97, 1, ' '}, {124, 4, 32785}}},
        {"date column without format, bit 5: 32776",
         154,
         0,
         {{0x9c, 4, 0x21}},
         0x30101000,
         128,
         {{32, 4, 7000000}, {76, 4, 0x21}, {96, 1, ' '}, {97, 1, ' '}, {120, 4, 32776}}},
        {"date column without bit 5: 32777; a time format of its own as it stands",
         154,
         0,
         {{0x9c, 4, 0x3}, {0xc8, 4, 40}},
         0x30101000,
         128,
         {{32, 4, 7000000}, {76, 4, 3}, {96, 1, ' '}, {97, 1, ' '}, {120, 4, 32777}, {124, 4, 40}}},
        {"below firmware 1.54: no formats",
         153,
         0,
         {{0x9c, 4, 0x3}},
         0x10101000,
         100,
         {{32, 4, 7000000}, {76, 4, 3}, {96, 1, ' '}, {97, 1, ' '}}},
        {"firmware 2.29: no Level3; a one-character code padded with a blank",
         229,
         0,
         {{0xd0, 2, 48}, {0xa0, 1, 'A'}},
         0x10101000,
         100,
         {{32, 4, 7000000}, {96, 1, 'A'}, {97, 1, ' '}}},
        {"firmware 2.30: column widths, filters, flag rows; column texts by their low 16 bits",
         230,
         1,
         {{0xd0, 2, 48},
          {0xd2, 2, 64},
          {0xd4, 2, 8},
          {0xd6, 2, 16},
          {0xe0, 4, 5},
          {0xe4, 4, 6},
          {0xd8, 2, 1},
          {0xe8, 2, 1},
          {0xea, 2, 1},
          {0xa0, 1, 'S'},
          {0xa1, 1, 'K'},
          {0xa2, 1, 'X'},
          {0x64, 4, 0x10003},
          {0x6c, 4, 4}},
         0x701CE000,
         148,
         {{32, 4, 7000000},
          {36, 4, 2000003},
          {44, 4, 2000004},
          {96, 1, 'S'},
          {97, 1, 'K'},
          {128, 2, 48},
          {130, 2, 64},
          {132, 2, 8},
          {134, 2, 16},
          {136, 4, 3000005},
          {140, 4, 3000006}}},
        {"operable and visible from firmware 1.54", 154, 0, level2, 0x3F221000, 128, level2Out},
        {"the same below firmware 1.54", 153, 0, level2, 0x3F221000, 128, level2Common},
    };
    Run(13, kTypList, cases);
}

TEST_F(KeyRecordsTest, ListBox) {
    // The filled entries are the first and last of each part, 0, 19, 20 and 29. Text 19 is read at
    // 0xa4 + 19 * 4 = 0xf0 and written at 128 + 76 = 204; its low half 0xFFFF counts as -1, hence
    // 1999999. Text 20 starts the second array at 352, and text 29 lands at 388. In the second
    // case 0x19a suppresses both texts, no further level differs, and 48 bytes remain.
    const RecordCase cases[] = {
        {"entries 0-19 in Level1, 20-29 in Level2",
         154,
         kPlainPoint,
         {{0x68, 2, 1},
          {0x8e, 2, 0xFFFE},
          {0x90, 2, 5},
          {0xa2, 2, 9},
          {0xa4, 4, 3},
          {0xf0, 4, 0x1FFFF},
          {0xf4, 4, 4},
          {0x118, 4, 5},
          {0x11c, 4, 11},
          {0x168, 4, 12},
          {0x16c, 4, 13},
          {0x190, 4, 14},
          {0x5c, 4, kTrueTypeFont},
          {0x1c4, 2, 6},
          {0x19c, 4, 5},
          {0x1a0, 2, 1},
          {0x1a2, 2, 2},
          {0x1b4, 4, 6},
          {0x1ba, 2, 1},
          {0x1bc, 2, 3},
          {0x1a8, 4, 5},
          {0x1ae, 2, 1},
          {0x1b0, 2, 4},
          {0x1a4, 2, 2},
          {0x194, 2, 1},
          {0x196, 2, 8}},
         0x35100001,
         432,
         {{24, 4, 3000006},  {30, 2, 8},        {44, 4, 7000001},  {48, 4, 1},        {124, 4, 0xFFFFFFFE},
          {128, 4, 2000003}, {204, 4, 1999999}, {208, 4, 1000011}, {284, 4, 1000012}, {288, 4, 3000005},
          {292, 2, 1},       {294, 2, 2},       {296, 4, 3000006}, {300, 2, 3},       {302, 1, 6},
          {304, 4, 3000005}, {308, 2, 4},       {310, 1, 2},       {312, 4, 5},       {348, 4, 9},
          {352, 4, 2000004}, {388, 4, 2000005}, {392, 4, 1000013}, {428, 4, 1000014}}},
        {"texts from a data point (0x19a is 1)",
         154,
         kPlainPoint,
         {{0x19a, 2, 1}, {0xa4, 4, 3}, {0xf4, 4, 4}},
         0x108000,
         48,
         {{24, 4, 3000006}, {44, 4, 7000000}}},
    };
    Run(16, kTypListBox, cases);
    // One bitmap from each end of the two arrays, so entries in Level2 must be marked as well as
    // those in Level1.
    for (std::uint32_t id : {11u, 12u, 13u, 14u}) {
        EXPECT_TRUE(theApp().m_mapUsedBitmaps.Contains(id)) << id;
    }
}

}  // namespace
}  // namespace tarvik::test

namespace tarvik::test {
namespace {

// The references a record makes reach the cross-reference files as (mask, field number, project ID) lines.
TEST_F(ElementRecordTest, ReferencesReachTheCrossReferenceFiles) {
    // Text 0x10004 must be reported as 4, and text 5 is entry 20, the first one stored in Level2.
    Compile(Structure(16, kPlainPoint,
                      {{0x5c, 4, kTrueTypeFont}, {0xa4, 4, 3}, {0xa8, 4, 0x10004}, {0xf4, 4, 5}, {0x11c, 4, 9}}),
            154);
    // The files are closed before they are read back, so that the lines are complete.
    CloseCrossReferenceFiles();
    const std::string texts = readBytes(m_project->deviceFolder() / "xref_txt.txt");
    const std::string fonts = readBytes(m_project->deviceFolder() / "xref_fnt.txt");
    for (const char* line : {"M\t1\t3\r\n", "M\t1\t4\r\n", "M\t1\t5\r\n"}) {
        EXPECT_NE(texts.find(line), std::string::npos) << line << " in " << texts;
    }
    EXPECT_NE(fonts.find("M\t1\t1\r\n"), std::string::npos) << fonts;
    EXPECT_TRUE(theApp().m_mapUsedBitmaps.Contains(9));
}

}  // namespace
}  // namespace tarvik::test
