// The element records as data: per record type (nTyp) the fields of the record in
// record order (record offset, width, the name the inspector shows, entries), and the
// 16-byte element header and the 12-byte mask record header. One declaration serves
// the writers (records::RecordOf<nTyp>{}("nX"), looked up at compile time: an unknown
// name does not compile), the inspector (tarvik-dump) and the default-key table.
// Adding a field to a record is one line of its table here.
#pragma once

#include "masks/record_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

// Describes element records as constant field tables and turns a field name into its place in the
// record while the program compiles. A RecordOf look-up goes through Find to the table
// kTypeRecords holds for that type, then to the element header, and yields a RecordSlot of offset,
// width and entry count. RecordOut writes through such slots and DefaultKey stores their parts, so
// a changed row moves both together. Two static_asserts test the tables wherever this header is
// compiled, and a repeated key or an overlap stops the build.
enum class ElementFieldWidth : std::uint8_t { U8, U16, U32, I32, F32, Text, Hex32 };

// One field of an element record: record offset, width, name (the record tables' names).
struct ElementField {
    std::uint16_t nOffset;
    ElementFieldWidth width;
    const char* pszName;           // the name the inspector shows
    // One byte wide, so an array or a text has at most 255 entries.
    std::uint8_t nCount = 1;       // array entries back to back; the text field's size for Text
    const char* pszKey = nullptr;  // the name writers look the field up by, where pszName repeats in the record

    // The look-ups and KeysUnique compare this value and not pszName: the row at 66 in kEdit shows
    // parameter but answers to parameterFw210.
    constexpr std::string_view Key() const { return pszKey != nullptr ? pszKey : pszName; }
};

// The bytes one entry of a record field takes (a text: its whole size).
[[gnu::always_inline]] constexpr std::size_t RecordEntrySize(ElementFieldWidth width, std::size_t count) {
    switch (width) {
        case ElementFieldWidth::U8:
            return 1;
        case ElementFieldWidth::U16:
            return 2;
        // For a text the count is already the size in bytes, so a caller must not multiply by it
        // again: 32 characters take 32 bytes, not 1024.
        case ElementFieldWidth::Text:
            return count;
        // U32, I32, F32 and Hex32 end here. A new width of another size needs its own case, or its
        // fields would count as four bytes.
        default:
            return 4;
    }
}

// A field of a record as a writer names it: record offset, width and entries. f[q]
// is entry q of an array (a character of a text, as a U8) as a field of one entry.
struct RecordSlot {
    std::uint16_t nOffset;
    ElementFieldWidth width;
    std::uint8_t nCount = 1;

    [[gnu::always_inline]] constexpr std::size_t EntrySize() const { return RecordEntrySize(width, nCount); }
    [[gnu::always_inline]] constexpr std::size_t Size() const {
        // EntrySize gives a text's whole size, so the other widths alone are multiplied: nFGColors
        // in kLabel takes 4 * 5 = 20 bytes.
        return width == ElementFieldWidth::Text ? nCount : EntrySize() * nCount;
    }
    [[gnu::always_inline]] constexpr RecordSlot operator[](std::size_t q) const {
        // A text cannot step by EntrySize, which would jump over the whole field. Its characters
        // are one byte each, so entry 1 of the text at 124 is the U8 at 125.
        if (width == ElementFieldWidth::Text) {
            return {static_cast<std::uint16_t>(nOffset + q), ElementFieldWidth::U8, 1};
        }
        // The count of 1 makes the entry a plain field, which DefaultKey turns into one key
        // without an index. q is not compared with nCount, so the caller keeps it below that:
        // nFGColors[2] in kLabel is 72 + 2 * 4 = 80.
        return {static_cast<std::uint16_t>(nOffset + q * EntrySize()), width, 1};
    }
};

namespace records {

using W = ElementFieldWidth;

// The element header of every element record (offsets 0-15).
inline constexpr ElementField kElementHeader[] = {
    {0, W::U8, "nTyp"},      {1, W::U8, "nUserType"}, {4, W::U32, "resource ID"},
    {8, W::Hex32, "nFlags"}, {12, W::U32, "size"},
};

// The common record header of a mask record (type code 8), before its element records.
inline constexpr ElementField kMaskHeader[] = {
    {0, W::U32, "mask resource ID"},
    {4, W::U16, "type code"},
    {8, W::U32, "record length"},
};

// Offsets are written out, not summed from the widths, so a gap such as byte 31 stays visible as a
// jump from 30 to 32. A row put in later must use free bytes and leave the other offsets alone,
// because they are the layout of the image.
inline constexpr ElementField kBackground[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "nHeight"},
    {24, W::U32, "nCaptionID"},
    {28, W::U16, "nWholeHeigth"},
    {30, W::U8, "nPasswordLevel"},
    {32, W::Hex32, "nBGColor"},
    {36, W::Hex32, "nTitleFGColor"},
    {40, W::Hex32, "nTitleBGColor"},
    {44, W::U32, "nFontVectorID"},
    {48, W::U32, "nBitmapID"},
    {52, W::U32, "offset data point"},
    {56, W::U32, "module data point"},
    {60, W::U32, "menu"},
    {64, W::U32, "nBedienbarDataPointID"},
    {68, W::U16, "parameter"},
    {70, W::U8, "TrueType parameter"},
    {71, W::U8, "switches"},
};

// The three arrays of five stand back to back: 52 to 71, 72 to 91 and 92 to 111. The singular
// nFGColor and nBGColor are separate fields at 28 and 32, so one letter in the key decides which
// is written.
inline constexpr ElementField kLabel[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "parameter"},
    {24, W::U32, "nLogDataPointID"},
    {28, W::Hex32, "nFGColor"},
    {32, W::Hex32, "nBGColor"},
    {36, W::U8, "nFontScaleFactor"},
    {37, W::U8, "font style bits"},
    {38, W::U16, "nHeight"},
    {40, W::U32, "nText1ID"},
    {44, W::U32, "nText2ID"},
    {48, W::U32, "nFontVectorID"},
    {52, W::U32, "nBoolLogDataPointID", 5},
    {72, W::Hex32, "nFGColors", 5},
    {92, W::Hex32, "nBGColors", 5},
    {112, W::U32, "nErrorTextID"},
    {116, W::U8, "nPrePrecision"},
    {117, W::U8, "nPostPrecision"},
    {120, W::U32, "nPolltime"},
    {124, W::Text, "data point text", 50},
    {176, W::U32, "nSichtbarDataPointID"},
    {180, W::U16, "visibility parameter"},
    {182, W::U8, "nSichtbarKennwortebene"},
    {184, W::U32, "nFormatTextID"},
};

// The shown name parameter occurs at 26 and at 66. The second row has a key of its own, so looking
// up parameter gives 26; without that key KeysUnique would fail.
inline constexpr ElementField kEdit[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U32, "nLogDataPointID"},
    {24, W::U16, "nWidth"},
    {26, W::U16, "parameter"},
    {28, W::I32, "nEEpromAdress"},
    {32, W::U8, "nFontScaleFactor"},
    {33, W::U8, "font style bits"},
    {34, W::U16, "nKeyCodeIncrement"},
    {36, W::U16, "nKeyCodeDecrement"},
    {38, W::U16, "nUnitWidth"},
    {40, W::U32, "nFontVectorID"},
    {44, W::U8, "nPrePrecision"},
    {45, W::U8, "nPostPrecision"},
    {48, W::U32, "nPolltime"},
    {52, W::Hex32, "nFGColor"},
    {56, W::Hex32, "nBGColor"},
    {60, W::Hex32, "nUnitColor"},
    {64, W::U8, "nPasswordLevel"},
    {66, W::U16, "parameter", 1, "parameterFw210"},
    {68, W::Hex32, "nFocusFGColor"},
    {72, W::Hex32, "nFocusBGColor"},
    {76, W::U32, "nBedienbarDataPointID"},
    {80, W::U16, "operable parameter"},
    {84, W::U32, "nSichtbarDataPointID"},
    {88, W::U16, "visibility parameter"},
    {90, W::U8, "nSichtbarKennwortebene"},
    {92, W::U32, "nFormatTextID"},
};

// Its arrays have the same shape as those of kLabel but other keys and offsets: the foreground
// colours start at 64 here and nFGColors at 72 there. Code written for one record cannot take over
// the other's names.
inline constexpr ElementField kStaticlabel[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "nHeight"},
    {24, W::U32, "nTextID"},
    {28, W::Hex32, "nFGColor"},
    {32, W::Hex32, "nBGColor"},
    {36, W::U8, "nFontScaleFactor"},
    {37, W::U8, "font style bits"},
    {40, W::U32, "nFontVectorID"},
    {44, W::U32, "exception data points", 5},
    {64, W::Hex32, "foreground colours", 5},
    {84, W::Hex32, "background colours", 5},
    {104, W::U32, "poll time"},
    {108, W::U32, "nSichtbarDataPointID"},
    {112, W::U16, "visibility parameter"},
    {114, W::U8, "nSichtbarKennwortebene"},
};

// The graphic, value, key and list records (docs/masks-elements.md).
inline constexpr ElementField kBitmap[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U32, "nBitmapID"},
    {24, W::U8, "nScaleFactor"},
    {60, W::U32, "nLogDataPointID"},
    {64, W::U32, "nPolltime"},
    {68, W::U8, "nBMPCount"},
    {70, W::U16, "parameter 70"},
    {72, W::F32, "fFrom", 3},
    {84, W::F32, "fTo", 3},
    {96, W::U32, "nBitmapIDs", 3},
    {108, W::F32, "fFrom (Level2)", 7},
    {136, W::F32, "fTo (Level2)", 7},
    {164, W::U32, "nBitmapIDs (Level2)", 7},
    {192, W::U32, "nDataPointXID"},
    {196, W::U32, "nDataPointYID"},
    {200, W::U32, "nSichtbarDataPointID"},
    {204, W::U16, "visibility parameter"},
    {206, W::U8, "nSichtbarKennwortebene"},
    {208, W::U16, "parameter 208"},
    {210, W::U16, "parameter 210"},
};

// Entry q of the three arrays lies at 36 + 4q, 76 + 4q and 116 + 4q; the last, q = 9, is at 72,
// 112 and 152. The row nCount is a byte of the record itself and has no part in the array sizes
// declared here.
inline constexpr ElementField kColorautomation[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U32, "nLogDataPointID"},
    {24, W::U32, "nPolltime"},
    {28, W::Hex32, "nDefaultColor"},
    {32, W::U8, "nCount"},
    {34, W::U16, "parameter 34"},
    {36, W::F32, "fFrom", 10},
    {76, W::F32, "fTo", 10},
    {116, W::Hex32, "nColors", 10},
};

// The ranges are split into arrays of three and seven that do not adjoin. Entry 2 of the first fTo
// array is at 64, but the seven more begin at 80, with nRangeColor between them, so a writer must
// change keys after the third range. The key fTo alone means the single float at 36; the array at
// 56 is found as fTo ranges.
inline constexpr ElementField kProgressbar[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U8, "bar kind"},
    {21, W::U8, "nTicks"},
    {22, W::U16, "parameter 22"},
    {24, W::U32, "nLogDataPointID"},
    {28, W::U16, "nWidth"},
    {30, W::U16, "nHeight"},
    {32, W::F32, "fFrom"},
    {36, W::F32, "fTo"},
    {40, W::F32, "fTicks"},
    {52, W::U8, "nCount"},
    {56, W::F32, "fTo", 3, "fTo ranges"},
    {68, W::Hex32, "nRangeColor", 3},
    {80, W::F32, "fTo (Level3)", 7},
    {108, W::Hex32, "nRangeColor (Level3)", 7},
    {136, W::Hex32, "nFGScaleColor"},
    {140, W::Hex32, "nBGScaleColor"},
    {144, W::U8, "nPrePrecision"},
    {145, W::U8, "nPostPrecision"},
    {148, W::U32, "nPolltime"},
    {152, W::U8, "nFontScaleFactor"},
    {153, W::U8, "font style bits"},
    {156, W::U32, "nFontVectorID"},
    {160, W::Hex32, "nBGColor"},
    {164, W::U32, "nSichtbarDataPointID"},
    {168, W::U16, "visibility parameter"},
    {170, W::U8, "nSichtbarKennwortebene"},
};

// The suffix in nTyp (Level0) keeps this key apart from nTyp in the element header, which every
// record can also look up. The float at 64 is written through RecordOut::put as its bit pattern,
// since put takes a 32-bit integer and does not convert. The table has no visibility fields, so
// Visibility does not compile for this record.
inline constexpr ElementField kButton[] = {
    {16, W::U16, "nKeyCode"},
    {18, W::U8, "nTyp (Level0)"},
    {20, W::U32, "nVirtKeyCode"},
    {24, W::U32, "nMaskID"},
    {28, W::U16, "nPasswordLevel"},
    {32, W::U16, "parameters", 4},
    {40, W::U32, "linked value 1"},
    {44, W::U32, "linked value 2"},
    {48, W::U32, "first data point"},
    {52, W::U16, "parameter 52"},
    {56, W::U32, "second data point"},
    {60, W::U8, "sub-function"},
    {61, W::U8, "operator"},
    {62, W::U16, "parameter 62"},
    {64, W::F32, "value"},
    {68, W::Text, "text parameter", 32},
    {100, W::U32, "parameter 100"},
};

// Bytes 33 to 35 and 64 to 67 belong to no row. RecordOut reaches declared fields alone, so such
// bytes keep what the buffer held before; CMSKDefaultReader starts its records zeroed for that
// reason among others. nBitmapIDs can be indexed, while nTextID1 and nTextID2 are separate keys.
inline constexpr ElementField kSoftButton[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U32, "nLogDataPointID"},
    {24, W::U32, "nBitmapIDs", 2},
    {32, W::U8, "nKeyCount"},
    {36, W::U16, "nKeyCodeIncrement"},
    {38, W::U16, "nKeyCodeDecrement"},
    {40, W::U8, "nLEDCode1"},
    {41, W::U8, "nLEDCode2"},
    {42, W::U16, "parameter 42"},
    {44, W::U32, "nEEpromAdress"},
    {48, W::U8, "nFontScaleFactor"},
    {49, W::U8, "font style bits"},
    {52, W::U32, "nTextID1"},
    {56, W::U32, "nTextID2"},
    {60, W::U32, "nFontVectorID"},
    {68, W::U16, "nWidth"},
    {70, W::U16, "nHeight"},
    {72, W::U8, "nPasswordLevel"},
    {76, W::Hex32, "nFGColor"},
    {80, W::Hex32, "nBGColor"},
    {84, W::U32, "nPolltime"},
    {88, W::U32, "nBedienbarDataPointID"},
    {92, W::U16, "operable parameter"},
    {96, W::U32, "nSichtbarDataPointID"},
    {100, W::U16, "visibility parameter"},
    {102, W::U8, "nSichtbarKennwortebene"},
};

// The five U16 values from 156 end at 166, so the U32 fields at 166 and 170 do not lie on
// multiples of four. RecordOut stores byte by byte and needs no alignment, but a plain struct laid
// over these bytes would place them differently. Key spelling counts to the letter: this record
// has nLogDatapointID, kLabel has nLogDataPointID.
inline constexpr ElementField kDataLogger[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "nHeight"},
    {24, W::U32, "nLogDatapointID"},
    {28, W::U16, "nOrdFrom"},
    {30, W::U16, "nOrdTo"},
    {32, W::U16, "nAbzView"},
    {34, W::U16, "parameter 34"},
    {36, W::F32, "fMoveFactor"},
    {40, W::U8, "enumType"},
    {42, W::U16, "nOrdPos"},
    {44, W::Hex32, "nBGColor"},
    {48, W::Hex32, "nGraphicColor"},
    {52, W::U32, "nPolltime"},
    {56, W::F32, "fFactor"},
    {60, W::F32, "fOffset"},
    {64, W::U32, "nIDFontOrd"},
    {68, W::U32, "nIDFontAbz"},
    {72, W::U16, "nOrdStepSize"},
    {74, W::U16, "nAbzStepSize"},
    {76, W::U32, "nIDLogDataPointY"},
    {80, W::U32, "nIDLogDataPointStart"},
    {84, W::U32, "nIDLogDataPointEnd"},
    {88, W::U32, "nIDUnitOrd"},
    {92, W::U32, "nIDUnitAbz"},
    {96, W::U32, "nIDLogDataPointTrigger1"},
    {100, W::U32, "nIDLogDataPointTrigger2"},
    {104, W::U16, "nAbzFrom"},
    {106, W::U16, "nAbzTo"},
    {108, W::U32, "nSichtbarDataPointID"},
    {112, W::U16, "visibility parameter"},
    {114, W::U8, "nSichtbarKennwortebene"},
    {115, W::U8, "TrueType parameter of the first font"},
    {116, W::U8, "switches of the first font"},
    {117, W::U8, "TrueType parameter of the second font"},
    {118, W::U8, "switches of the second font"},
    {120, W::U16, "graph value 120"},
    {122, W::U16, "graph value 122"},
    {124, W::U32, "graph data point 124"},
    {128, W::U32, "graph value 128"},
    {132, W::U32, "graph value 132"},
    {136, W::Hex32, "nGraphicColor1"},
    {140, W::Hex32, "nGraphicColor2"},
    {144, W::U32, "graph data point 144"},
    {148, W::F32, "graph value 148"},
    {152, W::F32, "graph value 152"},
    {156, W::U16, "graph values 156", 5},
    {166, W::U32, "graph data point 166"},
    {170, W::U32, "graph data point 170"},
    {174, W::U16, "graph value 174"},
    {176, W::U32, "graph data point 176"},
    {180, W::U32, "graph data point 180"},
};

// Values and texts are two arrays, not pairs: entry 19 has its value at 48 + 76 = 124 and its text
// at 128 + 76 = 204. Entry 20 of the values would already be the first text.
inline constexpr ElementField kComboBox[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "nComboHeight"},
    {24, W::U32, "nLogDatapointID"},
    {28, W::U16, "nPassword"},
    {30, W::U16, "parameter 30"},
    {32, W::U32, "nPolltime"},
    {36, W::Hex32, "nFGColor"},
    {40, W::Hex32, "nBGColor"},
    {44, W::U32, "nIDFont"},
    {48, W::I32, "entry values", 20},
    {128, W::U32, "entry texts", 20},
    {208, W::U32, "text data point"},
    {212, W::U16, "parameter 212"},
    {214, W::U16, "parameter 214"},
    {216, W::U32, "nBedienbarDataPointID"},
    {220, W::U16, "operable parameter"},
    {222, W::U8, "TrueType parameter"},
    {223, W::U8, "font style bits"},
    {224, W::U32, "nSichtbarDataPointID"},
    {228, W::U16, "visibility parameter"},
    {230, W::U8, "nSichtbarKennwortebene"},
};

// The width of a field belongs to its record, not to its name: nPasswordLevel is a U16 here and a
// U8 in kBackground. RecordOut::put cuts the value to that width, so 300 is kept here but would
// become 44 there.
inline constexpr ElementField kTouchKey[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "nHeight"},
    {24, W::U32, "nBitmapTextIDs", 2},
    {32, W::U32, "nVirtKeyCode"},
    {36, W::U32, "nMaskID"},
    {40, W::U32, "nFontID"},
    {44, W::U8, "nFontScaleFactor"},
    {45, W::U8, "font style bits"},
    {46, W::U16, "nPasswordLevel"},
    {48, W::Hex32, "nFGColor"},
    {52, W::Hex32, "nBGColor"},
    {56, W::U16, "nOperatorOffset"},
    {58, W::U16, "nOperatorModule"},
    {60, W::U16, "nValueOffset"},
    {62, W::U16, "nValueModule"},
    {64, W::U32, "linked value 1"},
    {68, W::U32, "linked value 2"},
    {72, W::U32, "nBedienbarDataPointID"},
    {76, W::U16, "operable parameter"},
    {78, W::U16, "data point parameter"},
    {80, W::U32, "nSichtbarDataPointID"},
    {84, W::U16, "visibility parameter"},
    {86, W::U8, "nSichtbarKennwortebene"},
    {87, W::U8, "nFunktiontyp"},
    {88, W::U32, "nPolltime"},
    {92, W::U8, "rezept_funktion"},
    {93, W::U8, "nDPOperator"},
    {96, W::F32, "fDPIncDecValue"},
    {100, W::Text, "text parameter", 32},
};

// The two-character code fills its field with no room for a closing zero. RecordOut::copyText
// keeps one byte for that zero and would copy a single character, so both are reached by index, as
// U8 fields at 96 and 97.
inline constexpr ElementField kList[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "nHeight"},
    {24, W::Hex32, "nFGColor"},
    {28, W::Hex32, "nBGColor"},
    {32, W::U32, "nIDFont"},
    {36, W::U32, "column texts", 10},
    {76, W::U32, "column set"},
    {80, W::U16, "nKeyCode"},
    {82, W::U16, "parameter 82"},
    {84, W::Hex32, "colours", 3},
    {96, W::Text, "two-character code", 2},
    {98, W::U8, "TrueType parameter"},
    {99, W::U8, "font style bits"},
    {100, W::U32, "nBedienbarDataPointID"},
    {104, W::U16, "operable parameter"},
    {106, W::U8, "nBedienbarKennwortebene"},
    {108, W::U32, "nSichtbarDataPointID"},
    {112, W::U16, "visibility parameter"},
    {114, W::U8, "nSichtbarKennwortebene"},
    {116, W::U32, "nPolltime"},
    {120, W::U32, "nDateFormatID"},
    {124, W::U32, "nTimeFormatID"},
    {128, W::U16, "widthDateColumn"},
    {130, W::U16, "widthTimeColumn"},
    {132, W::U16, "widthStateColumn"},
    {134, W::U16, "widthClassColumn"},
    {136, W::U32, "nDatapointFilterStateID"},
    {140, W::U32, "nDatapointFilterClassID"},
};

// The frame colours are four rows and not an array, so each has its own key and none can be
// reached by index from another. The poll time is spelled nPollTime here and in kLine but
// nPolltime in the other tables that have it under that name.
inline constexpr ElementField kRectangle[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "nHeight"},
    {24, W::Hex32, "nColor"},
    {28, W::Hex32, "nColorFrame1"},
    {32, W::Hex32, "nColorFrame2"},
    {36, W::Hex32, "nColorFrame3"},
    {40, W::Hex32, "nColorFrame4"},
    {44, W::U32, "nSichtbarDataPointID"},
    {48, W::U16, "visibility parameter"},
    {50, W::U8, "nSichtbarKennwortebene"},
    {52, W::U32, "nPollTime"},
};

// The second pair of coordinates takes the offsets where kRectangle has nWidth and nHeight. The
// names keep the two apart: asking this record for nWidth does not compile.
inline constexpr ElementField kLine[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nX2"},
    {22, W::U16, "nY2"},
    {24, W::Hex32, "nColor"},
    {28, W::U8, "nThickness"},
    {32, W::U32, "nSichtbarDataPointID"},
    {36, W::U16, "visibility parameter"},
    {38, W::U8, "nSichtbarKennwortebene"},
    {40, W::U32, "nPollTime"},
};

// Entries 0 to 19 and 20 to 29 lie in separate arrays, so a writer changes keys at 20 and
// subtracts 20 from the index: entry 24 has its value at 312 + 16 = 328, its text at 368 and its
// bitmap at 408. Up to the entry texts the layout equals kComboBox; the 80 bytes of entry bitmaps
// then move the following fields, for example the text data point from 208 to 288.
inline constexpr ElementField kListBox[] = {
    {16, W::U16, "nX"},
    {18, W::U16, "nY"},
    {20, W::U16, "nWidth"},
    {22, W::U16, "nHeight"},
    {24, W::U32, "nLogDatapointID"},
    {28, W::U16, "nPassword"},
    {30, W::U16, "parameter 30"},
    {32, W::U32, "nPolltime"},
    {36, W::Hex32, "nFGColor"},
    {40, W::Hex32, "nBGColor"},
    {44, W::U32, "nIDFont"},
    {48, W::I32, "entry values", 20},
    {128, W::U32, "entry texts", 20},
    {208, W::U32, "entry bitmaps", 20},
    {288, W::U32, "text data point"},
    {292, W::U16, "parameter 292"},
    {294, W::U16, "parameter 294"},
    {296, W::U32, "nBedienbarDataPointID"},
    {300, W::U16, "operable parameter"},
    {302, W::U8, "TrueType parameter"},
    {303, W::U8, "font style bits"},
    {304, W::U32, "nSichtbarDataPointID"},
    {308, W::U16, "visibility parameter"},
    {310, W::U8, "nSichtbarKennwortebene"},
    {312, W::I32, "entry values 20-29", 10},
    {352, W::U32, "entry texts 20-29", 10},
    {392, W::U32, "entry bitmaps 20-29", 10},
};

// By nTyp.
inline constexpr std::array<std::span<const ElementField>, kTypHighest + 1> kTypeRecords = {{
    {},  // 0
    kBackground,
    kBitmap,
    kLabel,
    kEdit,
    kColorautomation,
    kStaticlabel,
    kProgressbar,
    kButton,
    kSoftButton,
    kDataLogger,
    kComboBox,
    kTouchKey,
    kList,
    kRectangle,
    kLine,
    kListBox,
}};

// Reached only in a constant evaluation with a name no table has: not a constant
// expression, so the call does not compile.
void UnknownRecordField();

// Scans the rows in order and returns the first match. Being consteval, it leaves no string
// comparison for run time, just the slot's three values.
consteval RecordSlot FindIn(std::span<const ElementField> table, std::string_view key) {
    for (const ElementField& f : table) {
        if (key == f.Key()) {
            return {f.nOffset, f.width, f.nCount};
        }
    }
    UnknownRecordField();
    // A successful look-up does not get here; the line only gives the function a value to return
    // on this path.
    return {};
}

// The field `key` of record type `nTyp`: its own fields, then the element header.
consteval RecordSlot Find(std::uint8_t nTyp, std::string_view key) {
    // A type number beyond the tables is not an error in itself: the search goes on in the element
    // header. Type 0 has an empty table and behaves the same way.
    if (nTyp < kTypeRecords.size()) {
        for (const ElementField& f : kTypeRecords[nTyp]) {
            if (key == f.Key()) {
                return {f.nOffset, f.width, f.nCount};
            }
        }
    }
    // Shared header names such as size or nFlags are found here for each record type. A name
    // missing here too ends in UnknownRecordField, which stops the compilation.
    return FindIn(kElementHeader, key);
}

// The look-up of one record type: `constexpr records::RecordOf<kTypLine> R;` then R("nX2").
template <std::uint8_t Typ>
struct RecordOf {
    static constexpr std::uint8_t kTyp = Typ;
    // Uses no state of the object, so a look-up can be passed by value into another consteval
    // function and called there, as Visibility does with R.
    consteval RecordSlot operator()(std::string_view key) const { return Find(Typ, key); }
};

// A field of the element header or of the mask record header.
consteval RecordSlot ElementHeader(std::string_view key) {
    // Skips the record tables, for code that writes the header without knowing the record type.
    return FindIn(kElementHeader, key);
}
consteval RecordSlot MaskHeader(std::string_view key) {
    // These offsets count from the start of the whole mask record, not from an element. Find does
    // not search this table, so record length is reached through MaskHeader alone.
    return FindIn(kMaskHeader, key);
}

// Every key of every table once, so that a look-up cannot pick the wrong row.
consteval bool KeysUnique() {
    for (std::size_t t = 0; t < kTypeRecords.size(); ++t) {
        const std::span<const ElementField> table = kTypeRecords[t];
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Starting behind i compares each pair once and never a row with itself.
            for (std::size_t j = i + 1; j < table.size(); ++j) {
                // Comparing Key lets a shown name repeat as long as one of the rows has its own
                // pszKey, as fTo does in kProgressbar.
                if (table[i].Key() == table[j].Key()) {
                    return false;
                }
            }
            // Find takes a record's own row before the header's, so a key used in both would hide
            // the header field from RecordOf.
            for (const ElementField& h : kElementHeader) {
                if (table[i].Key() == h.Key()) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(KeysUnique(), "a record field's key repeats within its record");

// No two fields of a record (its header included) share a byte.
consteval bool FieldsApart() {
    // Must agree with RecordSlot::Size. The text case is separate because RecordEntrySize already
    // returns the whole text: the 50 bytes in kLabel would otherwise count as 2500 and overlap the
    // fields behind them.
    auto size = [](const ElementField& f) {
        return f.width == W::Text ? f.nCount : RecordEntrySize(f.width, f.nCount) * f.nCount;
    };
    auto apart = [&](const ElementField& a, const ElementField& b) {
        // The end is the first byte behind a field, so fields that touch are apart:
        // nBoolLogDataPointID in kLabel ends at 52 + 20 = 72, where nFGColors begins.
        return a.nOffset + size(a) <= b.nOffset || b.nOffset + size(b) <= a.nOffset;
    };
    for (std::size_t t = 0; t < kTypeRecords.size(); ++t) {
        const std::span<const ElementField> table = kTypeRecords[t];
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Compares every pair and not just neighbours, so the result does not depend on the
            // rows being sorted by offset.
            for (std::size_t j = i + 1; j < table.size(); ++j) {
                if (!apart(table[i], table[j])) {
                    return false;
                }
            }
            // The last header field ends at 12 + 4 = 16, so a row at 16 passes and one at 14
            // fails.
            for (const ElementField& h : kElementHeader) {
                if (!apart(table[i], h)) {
                    return false;
                }
            }
        }
    }
    return true;
}
// This compares fields with each other, not with the record's length. A row added at the end must
// also lie within FullRecordSize, the size CMSKDefaultReader gives its buffers.
static_assert(FieldsApart(), "two fields of a record overlap");

}  // namespace records
}  // namespace tarvik
