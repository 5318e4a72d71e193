// The field tables of the element records for the inspector, one per record
// type in record order, and the mask record decoder; see element_fields.h.
// Names are the record's own; fields without one are named after what they
// carry ("parameter70": the parameter at record offset 70).
#include "masks/element_fields.h"

#include "masks/msk_base.h"

#include <fmt/format.h>

namespace tarvik {

namespace {

using K = ElementFieldKind;

// Offsets count from the start of the record, so the 16-byte header is included and the first
// entry of a level field is at 16. Arrays must end where the next field begins: fTo has three
// floats from 84, at 84, 88 and 92, and nBitmapIDs follows at 96. Bytes 25 to 59 have no entry and
// so do not appear in the output. The 3to9 arrays count from [0] again, so fFrom3to9[0] is the
// float at 108.
constexpr ElementField kBitmap[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U32, "nBitmapID"},
    {24, K::U8, "nScaleFactor"},
    {60, K::U32, "nLogDataPointID"},
    {64, K::U32, "nPolltime"},
    {68, K::U8, "nBMPCount"},
    {70, K::U16, "parameter70"},
    {72, K::F32, "fFrom", 3},
    {84, K::F32, "fTo", 3},
    {96, K::U32, "nBitmapIDs", 3},
    {108, K::F32, "fFrom3to9", 7},
    {136, K::F32, "fTo3to9", 7},
    {164, K::U32, "nBitmapIDs3to9", 7},
    {192, K::U32, "nDataPointXID"},
    {196, K::U32, "nDataPointYID"},
    {200, K::U32, "nSichtbarDataPointID"},
    {204, K::U16, "visibilityParameter"},
    {206, K::U8, "nSichtbarKennwortebene"},
    {208, K::U16, "parameter208"},
    {210, K::U16, "parameter210"},
};

// The three arrays of ten run in parallel: index 4 has its lower bound at 36 + 16 = 52, its upper
// bound at 76 + 16 = 92 and its colour at 116 + 16 = 132. A change to one count has to be made in
// all three.
constexpr ElementField kColorautomation[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U32, "nLogDataPointID"},
    {24, K::U32, "nPolltime"},
    {28, K::Colour, "nDefaultColor"},
    {32, K::U8, "nCount"},
    {34, K::U16, "parameter34"},
    {36, K::F32, "fFrom", 10},
    {76, K::F32, "fTo", 10},
    {116, K::Colour, "nColors", 10},
};

// Single bytes, words and floats are mixed here, and each offset is written out because nothing
// computes padding. nPostPrecision ends at 146, for instance, but nPolltime starts at 148. Bytes
// 44 to 51 have no entry.
constexpr ElementField kProgressbar[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U8, "barKind"},
    {21, K::U8, "nTicks"},
    {22, K::U16, "parameter22"},
    {24, K::U32, "nLogDataPointID"},
    {28, K::U16, "nWidth"},
    {30, K::U16, "nHeight"},
    {32, K::F32, "fFrom"},
    {36, K::F32, "fTo"},
    {40, K::F32, "fTicks"},
    {52, K::U8, "nCount"},
    {56, K::F32, "fTo", 3},
    {68, K::Colour, "nRangeColor", 3},
    {80, K::F32, "fTo3to9", 7},
    {108, K::Colour, "nRangeColor3to9", 7},
    {136, K::Colour, "nFGScaleColor"},
    {140, K::Colour, "nBGScaleColor"},
    {144, K::U8, "nPrePrecision"},
    {145, K::U8, "nPostPrecision"},
    {148, K::U32, "nPolltime"},
    {152, K::U8, "nFontScaleFactor"},
    {153, K::U8, "fontStyleBits"},
    {156, K::U32, "nFontVectorID"},
    {160, K::Colour, "nBGColor"},
    {164, K::U32, "nSichtbarDataPointID"},
    {168, K::U16, "visibilityParameter"},
    {170, K::U8, "nSichtbarKennwortebene"},
};

// The count of textParameter is its size in bytes: 68 + 32 = 100, where parameter100 starts. For
// parameters the count is a number of words: 32 + 4 * 2 = 40, the offset of linkedValue1.
constexpr ElementField kButton[] = {
    {16, K::U16, "nKeyCode"},        {18, K::U8, "nTypLevel0"},
    {20, K::U32, "nVirtKeyCode"},    {24, K::U32, "nMaskID"},
    {28, K::U16, "nPasswordLevel"},  {32, K::U16, "parameters", 4},
    {40, K::U32, "linkedValue1"},    {44, K::U32, "linkedValue2"},
    {48, K::U32, "firstDataPoint"},  {52, K::U16, "parameter52"},
    {56, K::U32, "secondDataPoint"}, {60, K::U8, "subFunction"},
    {61, K::U8, "operator"},         {62, K::U16, "parameter62"},
    {64, K::F32, "value"},           {68, K::Text, "textParameter", 32},
    {100, K::U32, "parameter100"},
};

constexpr ElementField kSoftButton[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U32, "nLogDataPointID"},
    {24, K::U32, "nBitmapIDs", 2},
    {32, K::U8, "nKeyCount"},
    {36, K::U16, "nKeyCodeIncrement"},
    {38, K::U16, "nKeyCodeDecrement"},
    {40, K::U8, "nLEDCode1"},
    {41, K::U8, "nLEDCode2"},
    {42, K::U16, "parameter42"},
    {44, K::U32, "nEEpromAdress"},
    {48, K::U8, "nFontScaleFactor"},
    {49, K::U8, "fontStyleBits"},
    {52, K::U32, "nTextID1"},
    {56, K::U32, "nTextID2"},
    {60, K::U32, "nFontVectorID"},
    {68, K::U16, "nWidth"},
    {70, K::U16, "nHeight"},
    {72, K::U8, "nPasswordLevel"},
    {76, K::Colour, "nFGColor"},
    {80, K::Colour, "nBGColor"},
    {84, K::U32, "nPolltime"},
    {88, K::U32, "nBedienbarDataPointID"},
    {92, K::U16, "operableParameter"},
    {96, K::U32, "nSichtbarDataPointID"},
    {100, K::U16, "visibilityParameter"},
    {102, K::U8, "nSichtbarKennwortebene"},
};

// The five words of graphValues156 end at 156 + 10 = 166, so graphDataPoint166 and
// graphDataPoint170 are 32-bit values at offsets that are not multiples of four. Rounding them up
// to 168 and 172 would read the wrong bytes.
constexpr ElementField kDataLogger[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U16, "nWidth"},
    {22, K::U16, "nHeight"},
    {24, K::U32, "nLogDatapointID"},
    {28, K::U16, "nOrdFrom"},
    {30, K::U16, "nOrdTo"},
    {32, K::U16, "nAbzView"},
    {34, K::U16, "parameter34"},
    {36, K::F32, "fMoveFactor"},
    {40, K::U8, "enumType"},
    {42, K::U16, "nOrdPos"},
    {44, K::Colour, "nBGColor"},
    {48, K::Colour, "nGraphicColor"},
    {52, K::U32, "nPolltime"},
    {56, K::F32, "fFactor"},
    {60, K::F32, "fOffset"},
    {64, K::U32, "nIDFontOrd"},
    {68, K::U32, "nIDFontAbz"},
    {72, K::U16, "nOrdStepSize"},
    {74, K::U16, "nAbzStepSize"},
    {76, K::U32, "nIDLogDataPointY"},
    {80, K::U32, "nIDLogDataPointStart"},
    {84, K::U32, "nIDLogDataPointEnd"},
    {88, K::U32, "nIDUnitOrd"},
    {92, K::U32, "nIDUnitAbz"},
    {96, K::U32, "nIDLogDataPointTrigger1"},
    {100, K::U32, "nIDLogDataPointTrigger2"},
    {104, K::U16, "nAbzFrom"},
    {106, K::U16, "nAbzTo"},
    {108, K::U32, "nSichtbarDataPointID"},
    {112, K::U16, "visibilityParameter"},
    {114, K::U8, "nSichtbarKennwortebene"},
    {115, K::U8, "trueTypeParameterOrd"},
    {116, K::U8, "switchesOrd"},
    {117, K::U8, "trueTypeParameterAbz"},
    {118, K::U8, "switchesAbz"},
    {120, K::U16, "graphValue120"},
    {122, K::U16, "graphValue122"},
    {124, K::U32, "graphDataPoint124"},
    {128, K::U32, "graphValue128"},
    {132, K::U32, "graphValue132"},
    {136, K::Colour, "nGraphicColor1"},
    {140, K::Colour, "nGraphicColor2"},
    {144, K::U32, "graphDataPoint144"},
    {148, K::F32, "graphValue148"},
    {152, K::F32, "graphValue152"},
    {156, K::U16, "graphValues156", 5},
    {166, K::U32, "graphDataPoint166"},
    {170, K::U32, "graphDataPoint170"},
    {174, K::U16, "graphValue174"},
    {176, K::U32, "graphDataPoint176"},
    {180, K::U32, "graphDataPoint180"},
};

// The values and the texts of the entries are separate arrays of 20, linked by index: entry 5 has
// its value at 48 + 20 = 68 and its text at 128 + 20 = 148. The values are signed, so a stored
// 0xFFFFFFFF is shown as -1.
constexpr ElementField kComboBox[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U16, "nWidth"},
    {22, K::U16, "nComboHeight"},
    {24, K::U32, "nLogDatapointID"},
    {28, K::U16, "nPassword"},
    {30, K::U16, "parameter30"},
    {32, K::U32, "nPolltime"},
    {36, K::Colour, "nFGColor"},
    {40, K::Colour, "nBGColor"},
    {44, K::U32, "nIDFont"},
    {48, K::I32, "entryValues", 20},
    {128, K::U32, "entryTexts", 20},
    {208, K::U32, "textDataPoint"},
    {212, K::U16, "parameter212"},
    {214, K::U16, "parameter214"},
    {216, K::U32, "nBedienbarDataPointID"},
    {220, K::U16, "operableParameter"},
    {222, K::U8, "trueTypeParameter"},
    {223, K::U8, "fontStyleBits"},
    {224, K::U32, "nSichtbarDataPointID"},
    {228, K::U16, "visibilityParameter"},
    {230, K::U8, "nSichtbarKennwortebene"},
};

constexpr ElementField kTouchKey[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U16, "nWidth"},
    {22, K::U16, "nHeight"},
    {24, K::U32, "nBitmapTextIDs", 2},
    {32, K::U32, "nVirtKeyCode"},
    {36, K::U32, "nMaskID"},
    {40, K::U32, "nFontID"},
    {44, K::U8, "nFontScaleFactor"},
    {45, K::U8, "fontStyleBits"},
    {46, K::U16, "nPasswordLevel"},
    {48, K::Colour, "nFGColor"},
    {52, K::Colour, "nBGColor"},
    {56, K::U16, "nOperatorOffset"},
    {58, K::U16, "nOperatorModule"},
    {60, K::U16, "nValueOffset"},
    {62, K::U16, "nValueModule"},
    {64, K::U32, "linkedValue1"},
    {68, K::U32, "linkedValue2"},
    {72, K::U32, "nBedienbarDataPointID"},
    {76, K::U16, "operableParameter"},
    {78, K::U16, "dataPointParameter"},
    {80, K::U32, "nSichtbarDataPointID"},
    {84, K::U16, "visibilityParameter"},
    {86, K::U8, "nSichtbarKennwortebene"},
    {87, K::U8, "nFunktiontyp"},
    {88, K::U32, "nPolltime"},
    {92, K::U8, "rezept_funktion"},
    {93, K::U8, "nDPOperator"},
    {96, K::F32, "fDPIncDecValue"},
    {100, K::Text, "textParameter", 32},
};

// The code field is a text of two bytes at 96, so trueTypeParameter follows directly at 98. Read
// as a U16 it would be shown as a number and not as characters.
constexpr ElementField kList[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U16, "nWidth"},
    {22, K::U16, "nHeight"},
    {24, K::Colour, "nFGColor"},
    {28, K::Colour, "nBGColor"},
    {32, K::U32, "nIDFont"},
    {36, K::U32, "columnTexts", 10},
    {76, K::U32, "columnSet"},
    {80, K::U16, "nKeyCode"},
    {82, K::U16, "parameter82"},
    {84, K::Colour, "colours", 3},
    {96, K::Text, "code", 2},
    {98, K::U8, "trueTypeParameter"},
    {99, K::U8, "fontStyleBits"},
    {100, K::U32, "nBedienbarDataPointID"},
    {104, K::U16, "operableParameter"},
    {106, K::U8, "nBedienbarKennwortebene"},
    {108, K::U32, "nSichtbarDataPointID"},
    {112, K::U16, "visibilityParameter"},
    {114, K::U8, "nSichtbarKennwortebene"},
    {116, K::U32, "nPolltime"},
    {120, K::U32, "nDateFormatID"},
    {124, K::U32, "nTimeFormatID"},
    {128, K::U16, "widthDateColumn"},
    {130, K::U16, "widthTimeColumn"},
    {132, K::U16, "widthStateColumn"},
    {134, K::U16, "widthClassColumn"},
    {136, K::U32, "nDatapointFilterStateID"},
    {140, K::U32, "nDatapointFilterClassID"},
};

constexpr ElementField kRectangle[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U16, "nWidth"},
    {22, K::U16, "nHeight"},
    {24, K::Colour, "nColor"},
    {28, K::Colour, "nColorFrame1"},
    {32, K::Colour, "nColorFrame2"},
    {36, K::Colour, "nColorFrame3"},
    {40, K::Colour, "nColorFrame4"},
    {44, K::U32, "nSichtbarDataPointID"},
    {48, K::U16, "visibilityParameter"},
    {50, K::U8, "nSichtbarKennwortebene"},
    {52, K::U32, "nPollTime"},
};

constexpr ElementField kLine[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U16, "nX2"},
    {22, K::U16, "nY2"},
    {24, K::Colour, "nColor"},
    {28, K::U8, "nThickness"},
    {32, K::U32, "nSichtbarDataPointID"},
    {36, K::U16, "visibilityParameter"},
    {38, K::U8, "nSichtbarKennwortebene"},
    {40, K::U32, "nPollTime"},
};

// Entries 0 to 19 and 20 to 29 lie in separate blocks, because the second block comes after the
// visibility fields. The index starts again in the second block: entryValues20to29[0] at 312
// belongs to entry 20, entryTexts20to29[0] at 352 and entryBitmaps20to29[0] at 392 go with it.
constexpr ElementField kListBox[] = {
    {16, K::U16, "nX"},
    {18, K::U16, "nY"},
    {20, K::U16, "nWidth"},
    {22, K::U16, "nHeight"},
    {24, K::U32, "nLogDatapointID"},
    {28, K::U16, "nPassword"},
    {30, K::U16, "parameter30"},
    {32, K::U32, "nPolltime"},
    {36, K::Colour, "nFGColor"},
    {40, K::Colour, "nBGColor"},
    {44, K::U32, "nIDFont"},
    {48, K::I32, "entryValues", 20},
    {128, K::U32, "entryTexts", 20},
    {208, K::U32, "entryBitmaps", 20},
    {288, K::U32, "textDataPoint"},
    {292, K::U16, "parameter292"},
    {294, K::U16, "parameter294"},
    {296, K::U32, "nBedienbarDataPointID"},
    {300, K::U16, "operableParameter"},
    {302, K::U8, "trueTypeParameter"},
    {303, K::U8, "fontStyleBits"},
    {304, K::U32, "nSichtbarDataPointID"},
    {308, K::U16, "visibilityParameter"},
    {310, K::U8, "nSichtbarKennwortebene"},
    {312, K::I32, "entryValues20to29", 10},
    {352, K::U32, "entryTexts20to29", 10},
    {392, K::U32, "entryBitmaps20to29", 10},
};

// Bytes before the first element. The resource ID is at 0 and the length at 8; the word at 4 is
// not listed by the decoder.
constexpr int kMaskRecordHeader = 12;

}  // namespace

// The result is both the step between array entries and the size used in the bounds test of
// DecodeElementFields, so it has to agree with the reader that the switch there picks for the same
// kind.
std::size_t ElementFieldWidth(ElementFieldKind kind) {
    switch (kind) {
        case K::U8:
        case K::Text:
            return 1;
        case K::U16:
            return 2;
        // U32, I32, F32 and Colour end here. A new kind of another width needs its own case, or
        // its array entries would be spaced four bytes apart.
        default:
            return 4;
    }
}

// The span refers to the constant tables above, so it stays valid for the whole run and nothing is
// copied. The caller gets the same table however many levels a record carries; cutting it to the
// record is left to DecodeElementFields.
std::span<const ElementField> ElementFieldTable(std::uint8_t nTyp) {
    switch (nTyp) {
        case kTypBitmap:
            return kBitmap;
        case kTypColorautomation:
            return kColorautomation;
        case kTypProgressbar:
            return kProgressbar;
        case kTypButton:
            return kButton;
        case kTypSoftButton:
            return kSoftButton;
        case kTypDataLogger:
            return kDataLogger;
        case kTypComboBox:
            return kComboBox;
        case kTypTouchKey:
            return kTouchKey;
        case kTypList:
            return kList;
        case kTypRectangle:
            return kRectangle;
        case kTypLine:
            return kLine;
        case kTypListBox:
            return kListBox;
        default:
            // For such a type DecodeElementFields still lists the header and the level note, then
            // its loop over the fields does nothing.
            return {};
    }
}

// DecodeMaskRecord calls this only after it has checked that length covers the header and that the
// whole element lies in the record. Tests in here compare against length, not against the end of
// the record, so a short element cannot pick up fields from the bytes of its neighbour.
void DecodeElementFields(RecordFields& f, std::size_t at, std::uint32_t length, std::string_view prefix) {
    auto name = [&](std::string_view field) { return fmt::format("{}{}", prefix, field); };
    // The calls on f list a field under its name and hand back its value, so the type and the
    // flags are taken from the same read that shows them.
    const std::uint8_t nTyp = static_cast<std::uint8_t>(f.u8(at, name("nTyp")));
    f.u8(at + 1, name("nUserType"));
    f.u32(at + 4, name("resourceId"));
    const std::uint32_t flags = f.hex32(at + 8, name("nFlags"));
    f.u32(at + 12, name("size"));
    int levels = 0;
    // Levels are counted from bit 28 upwards and the count stops at the first clear bit. Flags of
    // 0x30000000 give 2; 0x50000000 gives 1, since bit 29 is clear and bit 30 is then not looked
    // at. The limit of 4 keeps the shift at 31 or below, inside the 32-bit value.
    while (levels < 4 && (flags & (1u << (28 + levels))) != 0) {
        ++levels;
    }
    // The count is only shown. Which fields are listed depends on the element length alone, so the
    // note and the list can differ when flags and length disagree.
    f.note(fmt::format("Level0 to Level{}", levels));
    for (const ElementField& field : ElementFieldTable(nTyp)) {
        const std::size_t width = ElementFieldWidth(field.kind);
        // A text is one field whose count is its byte size. In the loop below it would become a
        // row of single characters, so it is handled first.
        if (field.kind == K::Text) {
            // A text is listed whole or not at all. For kButton the text at 68 needs a length of
            // at least 68 + 32 = 100.
            if (field.nOffset + field.nCount <= length) {
                f.text(at + field.nOffset, field.nCount, name(field.pszName));
            }
            continue;
        }
        for (std::size_t i = 0; i < field.nCount; ++i) {
            // For fTo of kBitmap, the entry with i = 2 is at 84 + 2 * 4 = 92.
            const std::size_t offset = field.nOffset + i * width;
            // The whole entry has to fit, not only its first byte. With a length of 94, the entry
            // at 88 ends at 92 and is listed, while the one at 92 would end at 96 and is dropped.
            // The break leaves only this field; each later field is tested for itself.
            if (offset + width > length) {
                break;  // a level the record leaves out: the default record's value holds
            }
            // Only arrays get an index, so a single field keeps its plain name: "e3.nX", but
            // "e3.fTo[2]".
            const std::string n =
                field.nCount > 1 ? name(fmt::format("{}[{}]", field.pszName, i)) : name(field.pszName);
            switch (field.kind) {
                case K::U8:
                    f.u8(at + offset, n);
                    break;
                case K::U16:
                    f.u16(at + offset, n);
                    break;
                case K::U32:
                    f.u32(at + offset, n);
                    break;
                case K::I32:
                    f.i32(at + offset, n);
                    break;
                case K::F32:
                    f.f32(at + offset, n);
                    break;
                // Colours are shown in hexadecimal so that their separate bytes can be read off.
                case K::Colour:
                    f.hex32(at + offset, n);
                    break;
                // Texts have left the loop body above; this case is here so that the switch names
                // every kind.
                case K::Text:
                    break;
            }
        }
    }
}

// Walks the elements by their own length fields, starting behind the record header. The normal way
// out is the end element; the two others each report a problem, and what was listed before stays
// in the output.
void DecodeMaskRecord(RecordFields& f) {
    const LeReader& r = f.reader();
    f.u32(0, "resourceId");
    f.u32(8, "length");
    std::size_t at = kMaskRecordHeader;
    // The test makes sure that the type byte and the length at +12 can be read. It also ends the
    // walk when fewer bytes than a header are left.
    for (int index = 0; r.has(at, kElementHeaderSize); ++index) {
        // This has to come before the length is read, since the end element is not measured by its
        // length field but always taken as one header.
        if (r.u8(at) == 0xFF) {
            f.bytes(at, kElementHeaderSize, fmt::format("e{}.end", index));
            return;
        }
        const std::uint32_t length = r.u32(at + 12);
        // A length below the header size would not move the walk past the header, and a length of
        // 0 would repeat the same element forever. The second test keeps the element inside the
        // record. There is no way to find the next element after a bad length, so decoding stops
        // here.
        if (length < kElementHeaderSize || !r.has(at, length)) {
            f.problem(
                fmt::format("element {} at record offset {} has the length {}, outside the record", index, at, length));
            return;
        }
        DecodeElementFields(f, at, length, fmt::format("e{}.", index));
        at += length;
    }
    // Reached only when the walk runs out of bytes without meeting a type byte of 0xFF.
    f.problem("the mask record has no end element");
}

}  // namespace tarvik
