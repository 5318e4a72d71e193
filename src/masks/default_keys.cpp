// The key table of the default records, type by type in reading order; within
// a type the keys in the order they are read (and first written back).
#include "masks/default_keys.h"

namespace tarvik {

namespace {

using W = KeyWidth;
// Read through GetHex and stored without conversion: the default 0x11 puts 17 in the field. The
// form chooses only the parsing; the width still decides how many bytes are kept.
constexpr std::uint8_t H = kKeyHex;
// Without the hex bit the file holds a decimal number, such as 16777215 for 0xFFFFFF. ReadKey
// passes the number through ConvertColor before storing it, so the record holds the converted
// value and not the one in the file.
constexpr std::uint8_t C = kKeyColour;
// ReadKey tests the two bits one after the other, so both steps run: the text is parsed as
// hexadecimal, then converted as a colour.
constexpr std::uint8_t CH = kKeyColour | kKeyHex;
// ReadKey takes its float path on W::F32, so a float entry needs that width together with this
// form. The default is narrowed from double to float on the way.
constexpr std::uint8_t F = kKeyFloat;

// Three rows at record offsets 0, 1 and 8 that open each table. The resource ID at 4 and the size
// at 12 have no key, because ReadSettings sets them itself after the keys. typ repeats the nTyp of
// the table's row in kTable. Both arguments are only defaults: a value present in the file wins.
#define HEADER(typ, flags)                                                     \
    {"Header", "nTyp", 0, W::U8, typ}, {"Header", "nUserType", 1, W::U8, 0}, { \
        "Header", "nFlags", 8, W::U32, flags                                   \
    }

// Rows follow the read order and not the offsets: nPasswordLevel at 30 comes before nWholeHeigth
// at 28. This works because each row carries its absolute offset. The key strings are what the
// file is searched for, so a respelled key would miss a stored value and fall back to its default.
constexpr DefaultKey kBackground[] = {
    HEADER(1, 8192),
    {"Level0", "nX", 16, W::U16, 0},
    {"Level0", "nY", 18, W::U16, 0},
    {"Level0", "nWidth", 20, W::U16, 200},
    {"Level0", "nHeight", 22, W::U16, 100},
    {"Level1", "nCaptionID", 24, W::U32, 0},
    {"Level1", "nPasswordLevel", 30, W::U8, 0},
    {"Level1", "nBGColor", 32, W::U32, 0xFFFFFF, CH},
    {"Level1", "nWholeHeigth", 28, W::U16, 100},
    {"Level1", "nTitleFGColor", 36, W::U32, 16777215, C},
    {"Level1", "nTitleBGColor", 40, W::U32, 0, C},
    {"Level1", "nFontVectorID", 44, W::U32, 0},
    {"Level2", "nBitmapID", 48, W::U32, 0},
    {"Level3", "nBedienbarDataPointID", 64, W::U32, 0},
};

// The arrays lie back to back, so a count and the next offset depend on each other. In Level2
// seven 4-byte fields run from 108 to 136, the next seven to 164 and the last seven to 192, where
// nDataPointXID begins. Level1 and Level2 reuse the same key names, both from index 0; only the
// section keeps them apart.
constexpr DefaultKey kBitmap[] = {
    HEADER(2, 0),
    {"Level0", "nX", 16, W::U16, 0},
    {"Level0", "nY", 18, W::U16, 0},
    {"Level0", "nBitmapID", 20, W::U32, 0},
    {"Level0", "nScaleFactor", 24, W::U8, 1},
    {"Level1", "nLogDataPointID", 60, W::U32, 0},
    {"Level1", "nPolltime", 64, W::U32, 1000},
    {"Level1", "nBMPCount", 68, W::U8, 0},
    {"Level1", "fFrom", 72, W::F32, 0.0, F, 3},
    {"Level1", "fTo", 84, W::F32, 0.0, F, 3},
    {"Level1", "nBitmapIDs", 96, W::U32, 0, kKeyDecimal, 3},
    {"Level2", "fFrom", 108, W::F32, 0.0, F, 7},
    {"Level2", "fTo", 136, W::F32, 0.0, F, 7},
    {"Level2", "nBitmapIDs", 164, W::U32, 0, kKeyDecimal, 7},
    {"Level3", "nDataPointXID", 192, W::U32, 0},
    {"Level3", "nDataPointYID", 196, W::U32, 0},
    {"Level4", "nSichtbarDataPointID", 200, W::U32, 0},
    {"Level4", "nSichtbarKennwortebene", 206, W::U8, 0},
};

// There are no Level2 keys for this type. The bytes from 44 up to nSichtbarDataPointID at 108 have
// no row either, so after ReadSettings they hold the zeros it fills the record with.
constexpr DefaultKey kStaticlabel[] = {
    HEADER(6, 0),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 0},
    {"Level0", "nWidth", 20, W::U16, 32},
    {"Level0", "nTextID", 24, W::U32, 0},
    {"Level1", "nHeight", 22, W::U16, 8},
    {"Level1", "nFGColor", 28, W::U32, 0x0, CH},
    {"Level1", "nBGColor", 32, W::U32, 0xFFFFFF, CH},
    {"Level1", "nFontScaleFactor", 36, W::U8, 1},
    {"Level1", "nFontVectorID", 40, W::U32, 0},
    {"Level3", "nSichtbarDataPointID", 108, W::U32, 0},
    {"Level3", "nSichtbarKennwortebene", 114, W::U8, 0},
};

// Level2 holds three parallel arrays of five 4-byte fields: 52 to 72, 72 to 92 and 92 to 112,
// where nErrorTextID follows. Changing one count means moving each later offset. Bytes 124 to 175
// have no key and start as zero.
constexpr DefaultKey kLabel[] = {
    HEADER(3, 4608),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 0},
    {"Level0", "nWidth", 20, W::U16, 32},
    {"Level0", "nLogDataPointID", 24, W::U32, 0},
    {"Level1", "nFGColor", 28, W::U32, 0x0, CH},
    {"Level1", "nBGColor", 32, W::U32, 0xFFFFFF, CH},
    {"Level1", "nFontScaleFactor", 36, W::U8, 1},
    {"Level1", "nText1ID", 40, W::U32, 0},
    {"Level1", "nText2ID", 44, W::U32, 0},
    {"Level1", "nFontVectorID", 48, W::U32, 0},
    {"Level1", "nHeight", 38, W::U16, 8},
    {"Level2", "nBoolLogDataPointID", 52, W::U32, 0, kKeyDecimal, 5},
    {"Level2", "nFGColors", 72, W::U32, 0x0, CH, 5},
    {"Level2", "nBGColors", 92, W::U32, 0xFFFFFF, CH, 5},
    {"Level3", "nErrorTextID", 112, W::U32, 0},
    {"Level3", "nPrePrecision", 116, W::U8, 2},
    {"Level3", "nPostPrecision", 117, W::U8, 1},
    {"Level3", "nPolltime", 120, W::U32, 1000},
    {"Level4", "nSichtbarDataPointID", 176, W::U32, 0},
    {"Level4", "nSichtbarKennwortebene", 182, W::U8, 0},
    {"Level4", "nFormatTextID", 184, W::U32, 0},
};

// The default -1 of nEEpromAdress ends up as 0xFFFFFFFF: ReadKey rounds it to a signed integer
// first and then keeps the low 32 bits. The two key codes are written in the file as decimal 17,
// while the soft button keeps its increment code in hexadecimal as 0x11, which is the same number.
constexpr DefaultKey kEdit[] = {
    HEADER(4, 20480),
    {"Level0", "nX", 16, W::U16, 64},
    {"Level0", "nY", 18, W::U16, 0},
    {"Level0", "nLogDataPointID", 20, W::U32, 0},
    {"Level0", "nWidth", 24, W::U16, 32},
    {"Level1", "nEEpromAdress", 28, W::U32, -1},
    {"Level1", "nFontScaleFactor", 32, W::U8, 1},
    {"Level1", "nKeyCodeIncrement", 34, W::U16, 17},
    {"Level1", "nKeyCodeDecrement", 36, W::U16, 17},
    {"Level1", "nUnitWidth", 38, W::U16, 32},
    {"Level2", "nFontVectorID", 40, W::U32, 0},
    {"Level2", "nPrePrecision", 44, W::U8, 2},
    {"Level2", "nPostPrecision", 45, W::U8, 1},
    {"Level2", "nPolltime", 48, W::U32, 1000},
    {"Level2", "nFGColor", 52, W::U32, 0x0, CH},
    {"Level2", "nBGColor", 56, W::U32, 0xFFFFFF, CH},
    {"Level2", "nUnitColor", 60, W::U32, 0x0, CH},
    {"Level2", "nPasswordLevel", 64, W::U8, 0},
    {"Level2", "nFocusFGColor", 68, W::U32, 16777215, C},
    {"Level2", "nFocusBGColor", 72, W::U32, 0, C},
    {"Level3", "nBedienbarDataPointID", 76, W::U32, 0},
    {"Level3", "nSichtbarDataPointID", 84, W::U32, 0},
    {"Level3", "nSichtbarKennwortebene", 90, W::U8, 0},
    {"Level3", "nFormatTextID", 92, W::U32, 0},
};

// The key named nCount is plain data for the record and does not limit the reading. With its
// default of 2, all ten entries of each array are still read and written back, [0] to [9]. Ten
// 4-byte fields take 40 bytes, hence the offsets 36, 76 and 116.
constexpr DefaultKey kColorautomation[] = {
    HEADER(5, 0),
    {"Level0", "nX", 16, W::U16, 0},
    {"Level0", "nY", 18, W::U16, 32},
    {"Level0", "nLogDataPointID", 20, W::U32, 0},
    {"Level0", "nPolltime", 24, W::U32, 1000},
    {"Level0", "nDefaultColor", 28, W::U32, 0x0, CH},
    {"Level0", "nCount", 32, W::U8, 2},
    {"Level0", "fFrom", 36, W::F32, 0.0, F, 10},
    {"Level0", "fTo", 76, W::F32, 0.0, F, 10},
    {"Level0", "nColors", 116, W::U32, 0xFFFFFF, CH, 10},
};

// The ranges are split over two sections with one running index. Level2 has fTo[0] to fTo[2] at
// 56, 60 and 64; Level3 goes on with fTo[3] at 80 up to fTo[9] at 104, because its rows start at
// index 3. nOffset belongs to the first key that is read and not to index 0, so the two parts need
// not touch in the record.
constexpr DefaultKey kProgressbar[] = {
    HEADER(7, 69341184),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 32},
    {"Level0", "nLogDataPointID", 24, W::U32, 0},
    {"Level0", "nWidth", 28, W::U16, 30},
    {"Level0", "nHeight", 30, W::U16, 30},
    {"Level0", "fFrom", 32, W::F32, 0.0, F},
    {"Level0", "fTo", 36, W::F32, 0.0, F},
    {"Level0", "fTicks", 40, W::F32, 0.0, F},
    {"Level0", "nTicks", 21, W::U8, 0},
    {"Level2", "nCount", 52, W::U8, 1},
    {"Level2", "fTo", 56, W::F32, 0.0, F, 3},
    {"Level2", "nRangeColor", 68, W::U32, 0x0, CH, 3},
    {"Level3", "fTo", 80, W::F32, 0.0, F, 7, 3},
    {"Level3", "nRangeColor", 108, W::U32, 0x0, CH, 7, 3},
    {"Level4", "nFGScaleColor", 136, W::U32, 0x0, CH},
    {"Level4", "nPrePrecision", 144, W::U8, 2},
    {"Level4", "nPostPrecision", 145, W::U8, 0},
    {"Level4", "nPolltime", 148, W::U32, 1000},
    {"Level4", "nFontVectorID", 156, W::U32, 0},
    {"Level4", "nFontScaleFactor", 152, W::U8, 1},
    {"Level4", "nBGColor", 160, W::U32, 0xFFFFFF, CH},
    {"Level4", "nSichtbarDataPointID", 164, W::U32, 0},
    {"Level4", "nSichtbarKennwortebene", 170, W::U8, 0},
    {"RES_MSK_PrOGRESSBAR-Level4", "nBGScaleColor", 140, W::U32, 0xFFFFFF, CH},  // the section spelled so
};

// The two nBitmapIDs fill 24 to 31, right up to nKeyCount at 32. Only the two key codes use the
// plain hexadecimal form here; the LED codes next to them are decimal, so a hand-edited file has
// to keep the two notations apart.
constexpr DefaultKey kSoftButton[] = {
    HEADER(9, 4096),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 64},
    {"Level0", "nLogDataPointID", 20, W::U32, 0},
    {"Level0", "nBitmapIDs", 24, W::U32, 0, kKeyDecimal, 2},
    {"Level0", "nKeyCount", 32, W::U8, 1},
    {"Level0", "nKeyCodeIncrement", 36, W::U16, 0x11, H},
    {"Level0", "nKeyCodeDecrement", 38, W::U16, 0x0, H},
    {"Level0", "nLEDCode1", 40, W::U8, 0},
    {"Level0", "nLEDCode2", 41, W::U8, 0},
    {"Level1", "nEEpromAdress", 44, W::U32, 0},
    {"Level1", "nFontScaleFactor", 48, W::U8, 1},
    {"Level2", "nTextID1", 52, W::U32, 0},
    {"Level2", "nTextID2", 56, W::U32, 0},
    {"Level2", "nFontVectorID", 60, W::U32, 0},
    {"Level3", "nWidth", 68, W::U16, 30},
    {"Level3", "nHeight", 70, W::U16, 30},
    {"Level3", "nPasswordLevel", 72, W::U8, 0},
    {"Level3", "nFGColor", 76, W::U32, 0x0, CH},
    {"Level3", "nBGColor", 80, W::U32, 0xFFFFFF, CH},
    {"Level3", "nPolltime", 84, W::U32, 1000},
    {"Level4", "nBedienbarDataPointID", 88, W::U32, 0},
    {"Level4", "nSichtbarDataPointID", 96, W::U32, 0},
    {"Level4", "nSichtbarKennwortebene", 102, W::U8, 0},
};

// nTyp occurs twice, in Header for offset 0 with default 8 and in Level0 for offset 18 with
// default 11. The sections keep the two values separate. nPasswordLevel takes two bytes in this
// record, where the background, edit and soft button records give it one.
constexpr DefaultKey kButton[] = {
    HEADER(8, 1),
    {"Level0", "nKeyCode", 16, W::U16, 0x11, H},
    {"Level0", "nTyp", 18, W::U8, 11},
    {"Level1", "nVirtKeyCode", 20, W::U32, 0xA, H},
    {"Level1", "nMaskID", 24, W::U32, 0},
    {"Level1", "nPasswordLevel", 28, W::U16, 0},
};

// Offsets jump back and forth within Level1: the fonts at 64 and 68 are read before nPolltime at
// 52, and nGraphicColor1 and nGraphicColor2 lie at 136 and 140, behind the Level3 fields. Sorting
// the rows by offset would change the order in which missing keys reach the file. The float
// defaults 0.25, 1.0 and 0.0 are exact in 32 bits.
constexpr DefaultKey kDataLogger[] = {
    HEADER(10, 946176),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 64},
    {"Level0", "nWidth", 20, W::U16, 150},
    {"Level0", "nHeight", 22, W::U16, 50},
    {"Level0", "nLogDatapointID", 24, W::U32, 0},
    {"Level0", "nOrdFrom", 28, W::U16, 0},
    {"Level0", "nOrdTo", 30, W::U16, 100},
    {"Level0", "nAbzView", 32, W::U16, 120},
    {"Level0", "fMoveFactor", 36, W::F32, 0.25, F},
    {"Level0", "enumType", 40, W::U8, 0},
    {"Level0", "nOrdPos", 42, W::U16, 0},
    {"Level1", "nBGColor", 44, W::U32, 0xFFFFFF, CH},
    {"Level1", "nGraphicColor", 48, W::U32, 0x0, CH},
    {"Level1", "nIDFontOrd", 64, W::U32, 0},
    {"Level1", "nIDFontAbz", 68, W::U32, 0},
    {"Level1", "nPolltime", 52, W::U32, 1000},
    {"Level1", "fFactor", 56, W::F32, 1.0, F},
    {"Level1", "fOffset", 60, W::F32, 0.0, F},
    {"Level1", "nOrdStepSize", 72, W::U16, 100},
    {"Level1", "nAbzStepSize", 74, W::U16, 60},
    {"Level1", "nGraphicColor1", 136, W::U32, 0x0, CH},
    {"Level1", "nGraphicColor2", 140, W::U32, 0x0, CH},
    {"Level2", "nIDLogDataPointY", 76, W::U32, 0},
    {"Level2", "nIDLogDataPointStart", 80, W::U32, 0},
    {"Level2", "nIDLogDataPointEnd", 84, W::U32, 0},
    {"Level2", "nIDLogDataPointTrigger1", 96, W::U32, 0},
    {"Level2", "nIDLogDataPointTrigger2", 100, W::U32, 0},
    {"Level2", "nIDUnitOrd", 88, W::U32, 0},
    {"Level2", "nIDUnitAbz", 92, W::U32, 0},
    {"Level2", "nAbzFrom", 104, W::U16, 0},
    {"Level2", "nAbzTo", 106, W::U16, 100},
    {"Level3", "nSichtbarDataPointID", 108, W::U32, 0},
    {"Level3", "nSichtbarKennwortebene", 114, W::U8, 0},
};

// The combo box and the list box read nLogDatapointID and nWidth twice in one
// section (for two fields each): on a writable file the first read writes its
// default back, so the later fields read that value.
constexpr DefaultKey kComboBox[] = {
    HEADER(11, 2),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 64},
    {"Level0", "nWidth", 20, W::U16, 100},
    {"Level0", "nComboHeight", 22, W::U16, 3},
    {"Level0", "nLogDatapointID", 24, W::U32, 0},
    {"Level0", "nPassword", 28, W::U16, 0},
    {"Level0", "nPolltime", 32, W::U32, 1000},
    {"Level0", "nFGColor", 36, W::U32, 0x0, CH},
    {"Level0", "nBGColor", 40, W::U32, 0xFFFFFF, CH},
    {"Level0", "nIDFont", 44, W::U32, 0},
    {"Level0", "nLogDatapointID", 208, W::U32, 0},
    {"Level0", "nWidth", 212, W::U16, 0},
    {"Level0", "nWidth", 214, W::U16, 0},
    {"Level2", "nBedienbarDataPointID", 216, W::U32, 0},
    {"Level2", "nSichtbarDataPointID", 224, W::U32, 0},
    {"Level2", "nSichtbarKennwortebene", 230, W::U8, 0},
};

// Up to offset 47 the fields sit where the combo box has them, with nHeight in place of
// nComboHeight; the later ones lie 80 bytes further, such as 288 against 208. The order of the
// nWidth rows matters: with the key missing from a writable file, the row at 20 writes 100 and the
// rows at 292 and 294 then read 100. With a 0 row first, all three would get 0.
constexpr DefaultKey kListBox[] = {
    HEADER(16, 2),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 64},
    {"Level0", "nWidth", 20, W::U16, 100},
    {"Level0", "nHeight", 22, W::U16, 50},
    {"Level0", "nLogDatapointID", 24, W::U32, 0},
    {"Level0", "nPassword", 28, W::U16, 0},
    {"Level0", "nPolltime", 32, W::U32, 1000},
    {"Level0", "nFGColor", 36, W::U32, 0x0, CH},
    {"Level0", "nBGColor", 40, W::U32, 0xFFFFFF, CH},
    {"Level0", "nIDFont", 44, W::U32, 0},
    {"Level0", "nLogDatapointID", 288, W::U32, 0},
    {"Level0", "nWidth", 292, W::U16, 0},
    {"Level0", "nWidth", 294, W::U16, 0},
    {"Level2", "nBedienbarDataPointID", 296, W::U32, 0},
    {"Level2", "nSichtbarDataPointID", 304, W::U32, 0},
    {"Level2", "nSichtbarKennwortebene", 310, W::U8, 0},
};

// In Level4 the one-byte field at 86 is read before the four-byte field at 80, again in file
// order. The single bytes at 92 and 93 are followed by a float at 96, so bytes 94 and 95 have no
// key and start as zero.
constexpr DefaultKey kTouchKey[] = {
    HEADER(12, 4096),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 64},
    {"Level0", "nWidth", 20, W::U16, 30},
    {"Level0", "nHeight", 22, W::U16, 30},
    {"Level0", "nBitmapTextIDs", 24, W::U32, 0, kKeyDecimal, 2},
    {"Level1", "nVirtKeyCode", 32, W::U32, 0xA, H},
    {"Level1", "nMaskID", 36, W::U32, 0},
    {"Level2", "nFontScaleFactor", 44, W::U8, 1},
    {"Level2", "nFontID", 40, W::U32, 0},
    {"Level2", "nPasswordLevel", 46, W::U16, 0},
    {"Level2", "nFGColor", 48, W::U32, 0x0, CH},
    {"Level2", "nBGColor", 52, W::U32, 0xFFFFFF, CH},
    {"Level3", "nOperatorOffset", 56, W::U16, 0x0, H},
    {"Level3", "nOperatorModule", 58, W::U16, 0x0, H},
    {"Level3", "nValueOffset", 60, W::U16, 0x0, H},
    {"Level3", "nValueModule", 62, W::U16, 0x0, H},
    {"Level4", "nBedienbarDataPointID", 72, W::U32, 0},
    {"Level4", "nSichtbarKennwortebene", 86, W::U8, 0},
    {"Level4", "nSichtbarDataPointID", 80, W::U32, 0},
    {"Level4", "nPolltime", 88, W::U32, 1000},
    {"Level4", "nFunktiontyp", 87, W::U8, 0},
    {"Level4", "rezept_funktion", 92, W::U8, 0},
    {"Level4", "nDPOperator", 93, W::U8, 0},
    {"Level4", "fDPIncDecValue", 96, W::F32, 0.0, F},
};

// nFGColor is read four times from Level0, for the fields at 24, 84, 88 and 92. One file value
// therefore feeds all four, and the settings file cannot give them different colours. The four
// defaults are equal, so the order of these rows does not affect the result.
constexpr DefaultKey kList[] = {
    HEADER(13, 851968),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 64},
    {"Level0", "nWidth", 20, W::U16, 150},
    {"Level0", "nHeight", 22, W::U16, 30},
    {"Level0", "nFGColor", 24, W::U32, 0x0, CH},
    {"Level0", "nBGColor", 28, W::U32, 0xFFFFFF, CH},
    {"Level0", "nIDFont", 32, W::U32, 0},
    {"Level0", "nKeyCode", 80, W::U16, 10},
    {"Level0", "nFGColor", 84, W::U32, 0x0, CH},
    {"Level0", "nFGColor", 88, W::U32, 0x0, CH},
    {"Level0", "nFGColor", 92, W::U32, 0x0, CH},
    {"Level2", "nBedienbarKennwortebene", 106, W::U8, 0},
    {"Level2", "nBedienbarDataPointID", 100, W::U32, 0},
    {"Level2", "nSichtbarKennwortebene", 114, W::U8, 0},
    {"Level2", "nSichtbarDataPointID", 108, W::U32, 0},
    {"Level2", "nPolltime", 116, W::U32, 1000},
    {"Level2", "nDateFormatID", 120, W::U32, 0},
    {"Level2", "nTimeFormatID", 124, W::U32, 0},
    {"Level3", "widthDateColumn", 128, W::U16, 48},
    {"Level3", "widthTimeColumn", 130, W::U16, 64},
    {"Level3", "widthStateColumn", 132, W::U16, 8},
    {"Level3", "widthClassColumn", 134, W::U16, 16},
    {"Level3", "nDatapointFilterStateID", 136, W::U32, 0},
    {"Level3", "nDatapointFilterClassID", 140, W::U32, 0},
};

// The poll key is spelled nPollTime here and in the line table, but nPolltime in the other tables
// that have one. The spelling is part of the file format, so the two forms should not be unified.
constexpr DefaultKey kRectangle[] = {
    HEADER(14, 4194304),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 64},
    {"Level0", "nWidth", 20, W::U16, 100},
    {"Level0", "nHeight", 22, W::U16, 10},
    {"Level0", "nColor", 24, W::U32, 0xFFFFFF, CH},
    {"Level0", "nColorFrame1", 28, W::U32, 0x0, CH},
    {"Level0", "nColorFrame2", 32, W::U32, 0xFFFFFF, CH},
    {"Level0", "nColorFrame3", 36, W::U32, 0x808080, CH},
    {"Level0", "nColorFrame4", 40, W::U32, 0xC0C0C0, CH},
    {"Level1", "nSichtbarDataPointID", 44, W::U32, 0},
    {"Level1", "nSichtbarKennwortebene", 50, W::U8, 0},
    {"Level1", "nPollTime", 52, W::U32, 1000},
};

// Four 2-byte fields fill 16 to 23 without a gap. nThickness uses only the byte at 28, and bytes
// 29 to 31 stay zero ahead of the 4-byte field at 32.
constexpr DefaultKey kLine[] = {
    HEADER(15, 0),
    {"Level0", "nX", 16, W::U16, 32},
    {"Level0", "nY", 18, W::U16, 64},
    {"Level0", "nX2", 20, W::U16, 132},
    {"Level0", "nY2", 22, W::U16, 64},
    {"Level0", "nColor", 24, W::U32, 0x0, CH},
    {"Level0", "nThickness", 28, W::U8, 1},
    {"Level1", "nSichtbarDataPointID", 32, W::U32, 0},
    {"Level1", "nSichtbarKennwortebene", 38, W::U8, 0},
    {"Level1", "nPollTime", 40, W::U32, 1000},
};

#undef HEADER

// nTyp selects the record that ReadSettings fills, so it must be unique and no higher than
// kTypHighest; a second row with the same type would write into the same record. The rows are not
// sorted by type, as 6 follows 2 and 9 comes before 8. The order in the image is set separately by
// kWriteOrder, so a new type needs an entry there too, and kSectionSize must grow with it.
constexpr DefaultRecordKeys kTable[] = {
    {1, "BACKGROUND", kBackground},
    {2, "BITMAP", kBitmap},
    {6, "STATICLABEL", kStaticlabel},
    {3, "LABEL", kLabel},
    {4, "EDIT", kEdit},
    {5, "COLORAUTOMATION", kColorautomation},
    {7, "PROGRESSBAR", kProgressbar},
    {9, "SOFTBUTTON", kSoftButton},
    {8, "BUTTON", kButton},
    {10, "DATALOGGER", kDataLogger},
    {11, "COMBOBOX", kComboBox},
    {16, "LISTBOX", kListBox},
    {12, "TOUCHKEY", kTouchKey},
    {13, "LIST", kList},
    {14, "RECTANGLE", kRectangle},
    {15, "LINE", kLine},
};

}  // namespace

// The span refers to constants that live as long as the program, so callers may keep it, and
// nothing is copied.
std::span<const DefaultRecordKeys> DefaultRecordKeyTable() {
    return kTable;
}

}  // namespace tarvik
