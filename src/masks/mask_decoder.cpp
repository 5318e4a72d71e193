// The decoding of mask records and the default components; see mask_decoder.h.
#include "masks/mask_decoder.h"

#include "masks/default_reader.h"
#include "masks/msk_base.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tarvik {

namespace {

using W = ElementFieldWidth;

// Byte and word fields are followed by unlisted padding where the next offset demands it:
// nPasswordLevel is the byte at 30 and nBGColor starts at 32. The last two bytes, at 70 and 71,
// are separate fields and need a size of 71 and 72 to be listed.
constexpr ElementField kBackground[] = {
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

// Five data points, five foreground and five background colours run in parallel by index: index 2
// is at 52 + 8 = 60, 72 + 8 = 80 and 92 + 8 = 100. The text at 124 is 50 bytes long and ends at
// 174, and the next field starts at 176.
constexpr ElementField kLabel[] = {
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

// nEEpromAdress is read as signed here, so a stored 0xFFFFFFFF appears as -1, whereas kSoftButton
// lists its field of that name as unsigned.
constexpr ElementField kEdit[] = {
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
    {66, W::U16, "parameter"},
    {68, W::Hex32, "nFocusFGColor"},
    {72, W::Hex32, "nFocusBGColor"},
    {76, W::U32, "nBedienbarDataPointID"},
    {80, W::U16, "operable parameter"},
    {84, W::U32, "nSichtbarDataPointID"},
    {88, W::U16, "visibility parameter"},
    {90, W::U8, "nSichtbarKennwortebene"},
    {92, W::U32, "nFormatTextID"},
};

// The exception arrays belong together by index, as in kLabel, but start at 44, 64 and 84. Each is
// 5 * 4 = 20 bytes long, so the poll time follows at 104.
constexpr ElementField kStaticlabel[] = {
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
constexpr ElementField kBitmap[] = {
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

constexpr ElementField kColorautomation[] = {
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

// The (Level3) arrays hold seven more entries and are indexed from 0 again: "nRangeColor
// (Level3)[0]" is at 108, directly behind the seven floats that start at 80.
constexpr ElementField kProgressbar[] = {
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
    {56, W::F32, "fTo", 3},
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

// The record's own nTyp in the header and the byte at 18 are different fields; the suffix in the
// name keeps them apart in the output.
constexpr ElementField kButton[] = {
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

constexpr ElementField kSoftButton[] = {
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

// From 156 on the fields are packed without padding: five words end at 166, and the 32-bit fields
// at 166 and 170 lie on offsets that are not multiples of four. The offsets have to stay as
// written.
constexpr ElementField kDataLogger[] = {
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

// The I32 and U32 arrays of 20 take 80 bytes each, which puts the texts at 128 and the text data
// point at 208. In kListBox a third array of 20 starts at 208, so the later offsets of the two
// tables differ.
constexpr ElementField kComboBox[] = {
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

constexpr ElementField kTouchKey[] = {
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

// The two-character code takes bytes 96 and 97 and is listed as one text. Its count of 2 is a size
// in bytes, whereas the 10 of the column texts is a number of 32-bit entries, ending at 36 + 40 =
// 76.
constexpr ElementField kList[] = {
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

constexpr ElementField kRectangle[] = {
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

constexpr ElementField kLine[] = {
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

// Entries from 20 on were given their own three arrays behind the visibility fields. The printed
// index is the position in that block: "entry texts 20-29[3]" is entry 23, at 352 + 12 = 364.
constexpr ElementField kListBox[] = {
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
constexpr std::array<std::span<const ElementField>, kTypHighest + 1> kTables = {{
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

// For a text this is the size of the whole field, for the other widths the size of one array
// entry. DecodeElement relies on that: it runs a text once and tests all its bytes together, so
// the 50-byte text of kLabel at 124 needs a size of 174.
std::size_t FieldSize(const ElementField& e) {
    switch (e.width) {
        case W::U8:
            return 1;
        case W::U16:
            return 2;
        case W::Text:
            return e.nCount;
        default:
            return 4;
    }
}

constexpr std::size_t kMaskHeader = 12;

// The element records of a type-8 record: (offset, size) each, the end element last.
struct ElementSpan {
    // Counted from the start of the record, so the first element has 12.
    std::size_t nAt;
    // Includes the element header. For the end element it is the header size and not the
    // 0xFFFFFFFF stored in the size field.
    std::size_t nSize;
    // Can be set only on the last span, because the walk stops after the end element.
    bool bEnd;
};

// Splits the record without decoding fields, so that the decoder and the summary share one walk.
// The caller passes an empty string: the checks after the loop take a text already in it as the
// reason the walk stopped. Spans found before a problem are still returned, and each of them lies
// fully inside the record.
std::vector<ElementSpan> ElementSpans(const LeReader& r, std::string* problem) {
    std::vector<ElementSpan> out;
    std::size_t at = kMaskHeader;
    while (at < r.size()) {
        // Between 1 and 15 bytes left over cannot hold a header, and the reads at +0 and +12 below
        // need one.
        if (!r.has(at, kElementHeaderSize)) {
            *problem = fmt::format("an element record at {} is cut off by the end of the record", at);
            break;
        }
        // Both words have to be all ones. The test comes before the size check, which would
        // otherwise refuse 0xFFFFFFFF as a size that does not fit.
        if (r.u32(at) == 0xFFFFFFFF && r.u32(at + 12) == 0xFFFFFFFF) {
            out.push_back({at, kElementHeaderSize, true});
            at += kElementHeaderSize;
            break;
        }
        const std::uint32_t size = r.u32(at + 12);
        // The lower limit guarantees progress, since a size of 0 would keep the walk in place. The
        // multiple of four keeps the following elements aligned: sizes of 16 and 56 pass, 58 does
        // not. The last test keeps the element within the record.
        if (size < kElementHeaderSize || size % 4 != 0 || !r.has(at, size)) {
            *problem =
                fmt::format("the element record at {} gives the size {}, which does not fit the record", at, size);
            break;
        }
        out.push_back({at, size, false});
        at += size;
    }
    // These checks run only if the loop gave no reason of its own, so the first problem is the one
    // reported. An end element is missing when the elements fill the record exactly, and also when
    // the record is no longer than its 12-byte header and has no spans. Bytes behind an end
    // element are counted and reported, but not decoded.
    if (problem->empty() && (out.empty() || !out.back().bEnd)) {
        *problem = "the record has no end element";
    } else if (problem->empty() && at != r.size()) {
        *problem = fmt::format("{} bytes follow the end element", r.size() - at);
    }
    return out;
}

// Counts the set bits from bit 28 up to the first clear one, at most four. 0x70000000 gives 3,
// while 0xE0000000 gives 0 because bit 28 is clear. The result is the number of levels beyond
// Level0, so 0 still means that Level0 is there.
int LevelCount(std::uint32_t flags) {
    int n = 0;
    while (n < 4 && (flags & (1u << (28 + n))) != 0) {
        ++n;
    }
    return n;
}

// A default record holds all five levels whatever its level bits say.
void DecodeElement(RecordFields& f, std::size_t at, std::size_t size, const std::string& n, bool bDefault) {
    // The prefix has to end in a dot. Field names are put behind it as it is, and messages about
    // the element as a whole use it without the dot: "element[3]." becomes "element[3]".
    const std::string element = n.substr(0, n.size() - 1);  // without the dot
    const std::uint8_t typ = static_cast<std::uint8_t>(f.u8(at, n + "nTyp"));
    f.u8(at + 1, n + "nUserType");
    f.u32(at + 4, n + "resource ID");
    const std::uint32_t flags = f.hex32(at + 8, n + "nFlags");
    f.u32(at + 12, n + "size");
    // The type is used as an index into kLevelSizes below, so the check has to come first. The
    // header fields have been listed by then and remain in the output.
    if (typ == 0 || typ > kTypHighest) {
        f.problem(fmt::format("{}: unknown element type {}", element, typ));
        return;
    }
    const int levels = LevelCount(flags);
    f.note(fmt::format("Level0-{}", levels));
    const LevelSizes& sizes = kLevelSizes[typ];
    std::size_t expected = kElementHeaderSize;
    // A button with flag bit 0 set is measured with Level0 alone, whatever its level bits say.
    // With flags 0x30000001 the note says Level0-2, but the expected size is the header plus
    // sizes[0].
    const int present = typ == kTypButton && (flags & 0x1) != 0 ? 0 : levels;
    // The upper end is included, because the count leaves out Level0. With present = 2 the sum is
    // 16 + sizes[0] + sizes[1] + sizes[2]; the highest index that can occur is 4.
    for (int l = 0; l <= present; ++l) {
        expected += sizes[l];
    }
    // For these three types a record may be shorter than its level bits promise. If the levels
    // make 132 bytes and the record has 100, expected becomes 100 and nothing is reported. If they
    // make 100 and the record has 132, the minimum stays 100 and the difference is reported.
    if (typ == kTypButton || typ == kTypTouchKey || typ == kTypList) {
        expected = std::min(expected, size);  // firmware limits and the key's own rule
    }
    // Comes last so that it replaces both the sum and the limit above: a default record is
    // measured against its full size only.
    if (bDefault) {
        expected = FullRecordSize(typ);
    }
    // A difference is reported but does not stop the decoding. The field loop goes by the real
    // size, so the fields that fit are still listed.
    if (expected != size) {
        f.problem(fmt::format("{}: {} levels beyond Level0 make {} bytes, the record gives {}", element, levels,
                              expected, size));
    }
    const std::span<const ElementField> table = ElementFieldTable(typ);
    // Without a table the levels are listed as one block of raw bytes, so that they are not lost
    // from the output. A record that consists of the header alone has no such block.
    if (table.empty()) {
        if (size > kElementHeaderSize) {
            f.bytes(at + kElementHeaderSize, size - kElementHeaderSize, n + "levels");
        }
        return;
    }
    for (const ElementField& e : table) {
        // The count of a text is its length in bytes and already part of FieldSize, so the text is
        // one entry here and gets no index in its name.
        const std::size_t count = e.width == W::Text ? 1 : e.nCount;
        for (std::size_t q = 0; q < count; ++q) {
            const std::size_t off = e.nOffset + q * FieldSize(e);
            // The limit is the end of the element, so nothing is read from the next one. In a
            // kBitmap record of 92 bytes, fTo[0] at 84 and fTo[1] at 88 fit, and fTo[2] would end
            // at 96 and is left out.
            if (off + FieldSize(e) > size) {
                break;  // a level not present
            }
            const std::string name = count > 1 ? fmt::format("{}{}[{}]", n, e.pszName, q) : n + e.pszName;
            // Each reader must take as many bytes as FieldSize gives for the width, since the test
            // above was made with that number. A new width needs a case in both switches.
            switch (e.width) {
                case W::U8:
                    f.u8(at + off, name);
                    break;
                case W::U16:
                    f.u16(at + off, name);
                    break;
                case W::U32:
                    f.u32(at + off, name);
                    break;
                case W::I32:
                    f.i32(at + off, name);
                    break;
                case W::F32:
                    f.f32(at + off, name);
                    break;
                case W::Hex32:
                    f.hex32(at + off, name);
                    break;
                case W::Text:
                    f.text(at + off, e.nCount, name);
                    break;
            }
        }
    }
}

// Recognises the default components by their form, since they have the same record type as a mask.
// The section size, the number of spans, the order of the types and the size of each element must
// all match; a single difference makes the record an ordinary mask.
bool IsDefaultComponents(const LeReader& r, const std::vector<ElementSpan>& spans) {
    // Seventeen spans are the sixteen components and the end element. The test also makes the
    // fixed indexes 0 to 15 in the loop valid.
    if (r.size() != CMSKDefaultReader::kSectionSize || spans.size() != 17) {
        return false;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t typ = r.u8(spans[i].nAt);
        // The type is compared first, so FullRecordSize is asked only for types that appear in
        // kWriteOrder.
        if (typ != CMSKDefaultReader::kWriteOrder[i] || spans[i].nSize != FullRecordSize(typ)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The type number is the index into kTables, so the order of the entries there is fixed: kLabel,
// for example, has to stay at index 3. Number 0, numbers beyond the array and types without a
// table all give an empty span, which DecodeElement takes as the sign to list raw bytes.
std::span<const ElementField> ElementFieldTable(std::uint8_t nTyp) {
    return nTyp < kTables.size() ? kTables[nTyp] : std::span<const ElementField>{};
}

// Finds all elements before it lists anything, because the name of the very first field already
// depends on whether this is the default components record. The same answer then decides how the
// size of each element is checked.
void DecodeMaskRecord(RecordFields& f) {
    const LeReader& r = f.reader();
    std::string problem;
    const std::vector<ElementSpan> spans = ElementSpans(r, &problem);
    const bool bDefaults = IsDefaultComponents(r, spans);
    f.u32(0, bDefaults ? "default components (resource ID = mask ID offset)" : "mask resource ID");
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::string n = fmt::format("element[{}].", i);
        // The end element holds no type or size to decode, so its header is listed as plain bytes.
        // DecodeElement would report it as an unknown type.
        if (spans[i].bEnd) {
            f.bytes(spans[i].nAt, kElementHeaderSize, n + "end element");
            continue;
        }
        DecodeElement(f, spans[i].nAt, spans[i].nSize, n, bDefaults);
    }
    // Reported after the fields, so that the elements in front of the damaged place are listed
    // first. The index in their names shows how far the walk came.
    if (!problem.empty()) {
        f.problem(problem);
    }
}

// The resource ID of the default components is the mask ID offset. They are taken to be the first
// type-8 record without a problem; their content is not checked here. The result is 0 if there is
// no such record, which cannot be told apart from a stored offset of 0.
std::uint32_t MaskOffsetOf(const ImageInspection& inspection) {
    for (const InspectedRecord& rec : inspection.records) {
        if (rec.hdr.nTyp == 8 && rec.strProblem.empty()) {
            return rec.hdr.nResID;  // the default components come first
        }
    }
    return 0;
}

// Gives one entry for each mask in the order of the records: resource ID, number of elements and
// record length. The default components are not counted as a mask, so an image with one usable
// type-8 record gives an empty list.
std::vector<MaskSummary> SummarizeMasks(const ImageInspection& inspection, std::span<const std::uint8_t> file) {
    std::vector<MaskSummary> out;
    bool bFirst = true;
    for (const InspectedRecord& rec : inspection.records) {
        // Records with a problem are left out. The last test keeps subspan below within the file,
        // where a range beyond the end would be undefined behaviour.
        if (rec.hdr.nTyp != 8 || !rec.strProblem.empty() || rec.nOffset + rec.hdr.nLength > file.size()) {
            continue;
        }
        // Cleared only after the filter above, so the record skipped is the first usable type-8
        // record and not simply the first in the list.
        if (bFirst) {
            bFirst = false;  // the default components
            continue;
        }
        const LeReader r(file.subspan(rec.nOffset, rec.hdr.nLength));
        // ElementSpans needs a place for its message, but the summary does not pass it on. A
        // damaged mask still gets an entry, with the elements found before the fault.
        std::string problem;
        const std::vector<ElementSpan> spans = ElementSpans(r, &problem);
        // The end element is a span too and is left out of the count: three elements and an end
        // element give four spans and a count of 3.
        const std::size_t elements = static_cast<std::size_t>(
            std::count_if(spans.begin(), spans.end(), [](const ElementSpan& s) { return !s.bEnd; }));
        out.push_back({rec.hdr.nResID, elements, rec.hdr.nLength});
    }
    return out;
}

}  // namespace tarvik
