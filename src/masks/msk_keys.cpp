// Key, soft key, touch key, combo box, list and list box: each record's field
// table and nFlags rows once, in record order. Float fields are copied as their
// 32-bit pattern; text parameters are copied as they stand, up to their zero.
#include "masks/msk_keys.h"

#include "masks/msk_fields.h"

#include "app/firmware.h"
#include "app/xref.h"

namespace tarvik {

using msk::CopyText;
using msk::IsTrueType;
using msk::Low16Signed;
using msk::PlusOffsetAlways;
using msk::StyleBits;

namespace {

constexpr std::uint32_t kFunctionRecipe = 12;  // key and touch key function: recipe (Level0 nTyp 12)
constexpr std::uint32_t kFunctionDataPoint = 10;
constexpr std::uint8_t kOperatorIncDec = 43;    // the function code of an increment / decrement by a value
constexpr std::size_t kTextParameterSize = 32;  // char[32]: at most 31 characters and the zero
constexpr std::size_t kTextParameterChars = 31;

constexpr std::uint32_t kListDateColumn = 0x01;
constexpr std::uint32_t kListTimeColumn = 0x02;
constexpr std::uint32_t kListShortDate = 0x20;
constexpr std::uint32_t kFormatShortDate = 32776;  // 0x8008 "DD.MM."
constexpr std::uint32_t kFormatDate = 32777;       // 0x8009 "DD.MM.YY"
constexpr std::uint32_t kFormatTime = 32785;       // 0x8011 "HH:MM:SS"

// A data point whose property bit 0 is set (GetDPFields, offset 202), or no data point at all.
bool WriteProtected(std::uint32_t dataPoint, bool bSwitch) {
    if (dataPoint == 0) {
        return true;
    }
    if (!bSwitch) {
        return false;
    }
    DPFields fields;
    return theApp().Project().GetDPFields(dataPoint, fields) != 0 && (fields.properties() & 0x1) != 0;
}

// A list entry text: 0 for 0 (or when the texts come from a data point), else
// the low 16 bits, sign-extended, + text offset, recorded as a text reference.
std::uint32_t EntryText(const MaskStructure& s, std::uint32_t entry, bool bFromDataPoint) {
    if (entry == 0 || bFromDataPoint) {
        return 0;
    }
    const std::uint32_t id = static_cast<std::uint32_t>(Low16Signed(entry));
    RecordTextUse(s.maskName(), s.fieldNumber(), id);
    return PlusOffsetAlways(ResKind::Text, id);
}

// A list box entry bitmap: 0 for 0, else the low 16 bits, sign-extended, + bitmap offset; marked used.
std::uint32_t EntryBitmap(std::uint32_t entry) {
    if (entry == 0) {
        return 0;
    }
    const std::uint32_t id = static_cast<std::uint32_t>(Low16Signed(entry));
    theApp().m_mapUsedBitmaps.Add(id);
    return PlusOffsetAlways(ResKind::Bitmap, id);
}

// A font + font offset always, recorded as a font reference.
std::uint32_t FontReferenceAlways(const MaskStructure& s, std::uint32_t id) {
    if (id != 0) {
        RecordFontUse(s.maskName(), s.fieldNumber(), id);
    }
    return PlusOffsetAlways(ResKind::Font, id);
}

}  // namespace

int CMSKButton::Fill(const MaskStructure& s) {
    const std::uint32_t function = s.kind();
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const std::uint32_t dataPoint = s.u32(0x60);
    const std::uint32_t functionDataPoint = s.u32(0x70);

    LeWriter w = Record();
    w.u16(16, s.u16(0x4a));                                       // nKeyCode
    w.u8(18, function == kFunctionRecipe ? kFunctionRecipe : 0);  // nTyp (Level0)
    w.u32(20, s.u8(0x4c));                                        // nVirtKeyCode
    w.u32(24, MaskId(s.u32(0x50)));                               // nMaskID
    w.u16(28, s.u8(0x48));                                        // nPasswordLevel
    for (std::size_t q = 0; q < 4; ++q) {
        w.u16(32 + 2 * q, s.u16(0x56 + 2 * q));  // parameters
    }
    if (fw154) {
        w.u32(48, DataPoint(dataPoint));  // first data point
    }
    if (dataPoint != 0 && s.u16(0x66) != 0) {
        w.u16(52, s.u16(0x68));  // parameter
    }
    if (fw154) {
        w.u32(56, DataPoint(functionDataPoint));  // second data point
        w.u8(60, s.u8(0x74));                     // sub-function
        w.u8(61, s.u8(0x7a));                     // operator
    }
    if (functionDataPoint != 0 && s.u16(0x76) != 0) {
        w.u16(62, s.u16(0x78));  // parameter
    }
    if (fw154) {
        w.u32(64, s.u32(0x7c));                                             // value (f32)
        CopyText(w, 68, kTextParameterSize, s, 0x80, kTextParameterChars);  // text parameter
        w.u32(100, s.u32(0x6c));                                            // parameter
    }

    ApplyFlags({
        {function == 0, 0x8000},
        {function == 1, 0x1000},
        {function == 2, 0x2000},
        {function == 3, 0x4000},
        {function == 4, 0x10000},
        {function == kFunctionDataPoint, 0x2},
        {function > 4 && function != kFunctionDataPoint && function != kFunctionRecipe, 0x1},
        {dataPoint != 0 && s.u16(0x66) != 0, 0x4000000},
        {dataPoint != 0 && s.u16(0x64) != 0, 0x8000000},
        {functionDataPoint != 0 && s.u16(0x76) != 0, 0x1000000},
        {functionDataPoint != 0 && s.u16(0x6a) != 0, 0x2000000},
    });
    return CommonFill(s);
}

int CMSKSoftButton::Fill(const MaskStructure& s) {
    const std::uint32_t kind = s.kind();
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool bBitmaps = kind == 0 || kind == 4;
    const bool bTexts = kind == 1;
    const bool bFont = kind == 1 || kind > 4;
    const std::uint32_t dataPoint = s.u32(0x48);
    if (bFont) {
        RecordFont(s, s.u32(0x90));
    }
    auto bitmap = [&](std::uint32_t id) { return bBitmaps ? BitmapAlways(id) : PlusOffsetAlways(ResKind::Bitmap, id); };

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                 // nX
    w.u16(18, s.u16(0x36));                 // nY
    w.u32(20, DataPointAlways(dataPoint));  // nLogDataPointID
    w.u32(24, bitmap(s.u32(0x68)));         // nBitmapIDs[0]
    w.u32(28, bitmap(s.u32(0x6c)));         // nBitmapIDs[1]
    w.u8(32, s.u8(0x7c));                   // nKeyCount
    w.u16(36, s.u16(0x7e));                 // nKeyCodeIncrement
    w.u16(38, s.u16(0x80));                 // nKeyCodeDecrement
    w.u8(40, s.u8(0x82));                   // nLEDCode1
    w.u8(41, s.u8(0x83));                   // nLEDCode2
    if (s.u16(0x98) != 0) {
        w.u16(42, s.u16(0x9a));  // parameter
    }
    w.u32(44, s.u32(0x54));                                   // nEEpromAdress
    w.u8(48, s.u8(0x8c));                                     // nFontScaleFactor
    w.u8(49, StyleBits(s.u16(0xb6) == 1, s.u16(0xb8) == 1));  // font style bits
    w.u32(52, bTexts ? Text(s, s.u32(0x70)) : 0);             // nTextID1
    w.u32(56, bTexts ? Text(s, s.u32(0x74)) : 0);             // nTextID2
    w.u32(60, FontId(s.u32(0x90)));                           // nFontVectorID
    w.u16(68, s.u16(0x4c));                                   // nWidth
    w.u16(70, s.u16(0x4e));                                   // nHeight
    w.u8(72, s.u8(0x50));                                     // nPasswordLevel
    w.u32(76, Colour(s.u32(0x60)));                           // nFGColor
    w.u32(80, Colour(s.u32(0x64)));                           // nBGColor
    w.u32(84, s.u32(0x5c));                                   // nPolltime
    if (fw154) {
        w.u32(88, DataPoint(s.u32(0xac)));  // nBedienbarDataPointID
    }
    if (s.u16(0xb2) != 0) {
        w.u16(92, s.u16(0xb4));  // operable parameter
    }
    if (fw154 && kind != 2) {
        w.u32(96, DataPoint(s.u32(0xa0)));  // nSichtbarDataPointID
    }
    if (kind != 2 && s.u16(0xa6) != 0) {
        w.u16(100, s.u16(0xa8));  // visibility parameter
    }
    if (fw154 && kind != 2) {
        w.u8(102, s.u8(0x9c));  // nSichtbarKennwortebene
    }

    const std::uint32_t selector94 = s.u32(0x94);
    const std::uint32_t selector84 = s.u32(0x84);
    const std::uint32_t selector88 = s.u32(0x88);
    ApplyFlags({
        {kind == 0, 0x1000},
        {kind == 4, 0x3000},
        {kind == 2, 0x4000},
        {kind == 3, 0x8000},
        {bFont, 0x2000},
        {true, SelectorFlags(selector94)},
        {selector84 == 0, 0x2000000},
        {selector84 == 2, 0x4000000},
        {selector88 == 0, 0x8000000},
        {selector88 == 2, 0x80000},
        {s.u16(0x78) == 0, 0x8000},
        {WriteProtected(dataPoint, s.u16(0x58) != 0), 0x2},
        {s.u16(0x52) != 0, 0x1},
        {s.u16(0x7a) != 0, 0x1000000},
        {s.u16(0x98) != 0, 0x1},
        {s.u16(0xb2) != 0, 0x10},
        {s.u16(0xb0) == 1, 0x20},
        {kind != 2 && s.u16(0xa6) != 0, 0x40},
        {kind != 2 && s.u16(0xa4) == 1, 0x40000},
    });
    if (s.u16(0x78) != 0) {
        ClearFlags(0x8000);  // the field at 0x78 decides the bit, also for kind 3
    }
    return CommonFill(s);
}

int CMSKTouchKey::Fill(const MaskStructure& s) {
    const std::uint32_t kind = s.kind();
    const std::uint32_t function = s.u32(0x74);
    const std::uint8_t code = s.u8(0x78);
    const std::uint32_t dataPoint = s.u32(0x80);
    const std::uint32_t operable = s.u32(0xa0);
    const std::uint32_t visibility = s.u32(0x94);
    const bool bBitmaps = kind == 0 || kind == 4;
    const bool bTexts = kind == 1;
    const bool bVisibility = kind != 3;
    const bool bDataPointCondition =
        ((function == kFunctionDataPoint && (code == 35 || code == 36 || code == kOperatorIncDec)) ||
         function == kFunctionRecipe) &&
        dataPoint != 0;
    const bool bIncDec = function == kFunctionDataPoint && code == kOperatorIncDec && dataPoint != 0;
    const bool bFont = !bBitmaps && kind != 3;
    if (bFont) {
        RecordFont(s, s.u32(0x6c));
    }
    auto bitmapOrText = [&](std::size_t bitmapAt, std::size_t textAt) -> std::uint32_t {
        if (bBitmaps) {
            return BitmapAlways(s.u32(bitmapAt));
        }
        return bTexts ? TextAlways(s, s.u32(textAt)) : 0;
    };
    std::uint32_t maskId = function == 1 || function == 2 ? PlusOffsetAlways(ResKind::Mask, s.u32(0x7c)) : 0;
    if (dataPoint != 0) {
        maskId = DataPoint(dataPoint);  // the data point replaces the follow-up mask
    }

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                                   // nX
    w.u16(18, s.u16(0x36));                                   // nY
    w.u16(20, s.u16(0x48));                                   // nWidth
    w.u16(22, s.u16(0x4a));                                   // nHeight
    w.u32(24, bitmapOrText(0x58, 0x60));                      // nBitmapTextIDs[0]
    w.u32(28, bitmapOrText(0x5c, 0x64));                      // nBitmapTextIDs[1]
    w.u32(32, code);                                          // nVirtKeyCode
    w.u32(36, maskId);                                        // nMaskID
    w.u32(40, FontId(s.u32(0x6c)));                           // nFontID
    w.u8(44, s.u8(0x68));                                     // nFontScaleFactor
    w.u8(45, StyleBits(s.u16(0xdc) == 1, s.u16(0xde) == 1));  // font style bits
    w.u16(46, s.u16(0x4c));                                   // nPasswordLevel
    w.u32(48, Colour(s.u32(0x50)));                           // nFGColor
    w.u32(52, Colour(s.u32(0x54)));                           // nBGColor
    w.u16(56, s.u16(0x86));                                   // nOperatorOffset
    w.u16(58, s.u16(0x88));                                   // nOperatorModule
    w.u16(60, s.u16(0x8a));                                   // nValueOffset
    w.u16(62, s.u16(0x8c));                                   // nValueModule
    if (Levels()[4] != 0) {                                   // Level4 exists from firmware 1.54
        w.u32(72, DataPoint(operable));                       // nBedienbarDataPointID
        if (operable != 0 && s.u16(0xa6) != 0) {
            w.u16(76, s.u16(0xa8));  // operable parameter
        }
        if (bDataPointCondition && s.u16(0xb2) != 0) {
            w.u16(78, s.u16(0xb4));  // data point parameter
        }
        if (bVisibility) {
            w.u32(80, DataPoint(visibility));  // nSichtbarDataPointID
        }
        if (bVisibility && visibility != 0 && s.u16(0x9a) != 0) {
            w.u16(84, s.u16(0x9c));  // visibility parameter
        }
        if (bVisibility) {
            w.u8(86, s.u8(0x90));  // nSichtbarKennwortebene
        }
        w.u8(87, function == kFunctionRecipe ? kFunctionRecipe : 0);  // nFunktiontyp
        w.u32(88, s.u32(0xac));                                       // nPolltime
        if (function == kFunctionRecipe) {
            w.u8(92, s.u8(0xb0));  // rezept_funktion
        }
        if (bIncDec) {
            w.u8(93, s.u8(0xb6));    // nDPOperator
            w.u32(96, s.u32(0xb8));  // fDPIncDecValue (f32)
        }
        if (function == kFunctionRecipe && (s.u8(0xb0) == 1 || s.u8(0xb0) == 2)) {
            CopyText(w, 100, kTextParameterSize, s, 0xbc, kTextParameterChars);  // text parameter
        }
    }

    const std::uint32_t selector = s.u32(0x70);
    ApplyFlags({
        {bBitmaps, 0x1000},
        {kind == 3, 0x8000},
        {bFont, 0x2000},
        {true, SelectorFlags(selector)},
        {function == 1, 0x1000000},
        {function == 2, 0x2000000},
        {function == 3, 0x4000000},
        {function == 4 && Firmware() >= kFwTouchKeyFunction4, 0x4000},
        {function == 4 && Firmware() < kFwTouchKeyFunction4, 0x100000},
        {function == kFunctionDataPoint, 0x8000000},
        {operable != 0 && s.u16(0xa6) != 0, 0x80000},
        {operable != 0 && s.u16(0xa4) == 1, 0x10},
        {bVisibility && visibility != 0 && s.u16(0x9a) != 0, 0x20},
        {bVisibility && visibility != 0 && s.u16(0x98) == 1, 0x40},
        {bDataPointCondition && s.u16(0xaa) != 0, 0x2},
        {bDataPointCondition && s.u16(0xb2) != 0, 0x1},
    });
    return CommonFill(s);
}

int CMSKComboBox::Fill(const MaskStructure& s) {
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool bTextsFromDataPoint = s.u16(0xe8) == 1;
    const bool bOperable = s.u16(0xf4) == 0;

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                   // nX
    w.u16(18, s.u16(0x36));                   // nY
    w.u16(20, s.u16(0x4a));                   // nWidth
    w.u16(22, s.u16(0x4c));                   // nComboHeight
    w.u32(24, DataPointAlways(s.u32(0x44)));  // nLogDatapointID
    w.u16(28, s.u16(0x48));                   // nPassword
    if (s.u16(0xe0) != 0) {
        w.u16(30, s.u16(0xe2));  // parameter
    }
    w.u32(32, s.u32(0x50));                          // nPolltime
    w.u32(36, Colour(s.u32(0x54)));                  // nFGColor
    w.u32(40, Colour(s.u32(0x58)));                  // nBGColor
    w.u32(44, FontReferenceAlways(s, s.u32(0x5c)));  // nIDFont
    for (std::size_t q = 0; q < 20; ++q) {
        w.i32(48 + 4 * q, s.i16(0x66 + 2 * q));  // entry values
    }
    for (std::size_t q = 0; q < 20; ++q) {
        w.u32(128 + 4 * q, EntryText(s, s.u32(0x90 + 4 * q), bTextsFromDataPoint));  // entry texts
    }
    w.u32(208, DataPointAlways(s.u32(0xec)));  // text data point
    w.u16(212, s.u16(0xf0));                   // parameter
    w.u16(214, s.u16(0xf2));                   // parameter
    if (fw154 && bOperable) {
        w.u32(216, DataPoint(s.u32(0x104)));  // nBedienbarDataPointID
    }
    if (bOperable && s.u16(0x10a) != 0) {
        w.u16(220, s.u16(0x10c));  // operable parameter
    }
    if (IsTrueType(s.u32(0x5c))) {
        w.u8(222, s.u8(0x10e));  // TrueType parameter
    }
    w.u8(223, StyleBits(s.u16(0x110) == 1, s.u16(0x112) == 1));  // font style bits
    if (fw154) {
        w.u32(224, DataPoint(s.u32(0xf8)));  // nSichtbarDataPointID
    }
    if (s.u16(0xfe) != 0) {
        w.u16(228, s.u16(0x100));  // visibility parameter
    }
    if (fw154) {
        w.u8(230, s.u8(0xf6));  // nSichtbarKennwortebene
    }

    const std::uint32_t selector = s.u32(0x60);
    ApplyFlags({
        {s.u16(0xe0) != 0, 0x1},
        {true, SelectorFlags(selector)},
        {s.u16(0x4e) != 0, 0x2},
        {s.u16(0xe4) != 0, 0x2000},
        {s.u16(0x64) != 0, 0x20000},
        {s.u16(0xe6) == 1, 0x4000},
        {bTextsFromDataPoint, 0x8000},
        {s.u16(0xf4) == 1, 0x10000},
        {bOperable && s.u16(0x10a) != 0, 0x1000000},
        {bOperable && s.u16(0x108) == 1, 0x2000000},
        {s.u16(0xfe) != 0, 0x4000000},
        {s.u16(0xfc) == 1, 0x8000000},
    });
    return CommonFill(s);
}

int CMSKList::Fill(const MaskStructure& s) {
    const std::uint32_t kind = s.kind();
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool fw230 = Firmware() >= kFwListFilters;
    const std::uint32_t columns = s.u32(0x9c);
    auto columnText = [&](std::uint32_t entry) -> std::uint32_t {
        if (entry == 0) {
            return 0;
        }
        const std::uint32_t id = entry & 0xFFFF;
        RecordText(s, id);
        return PlusOffsetAlways(ResKind::Text, id);
    };
    auto codeChar = [&](std::size_t i) -> std::uint8_t {
        const bool bEnded = s.u8(0xa0) == 0 || (i == 1 && s.u8(0xa1) == 0);
        return bEnded ? ' ' : s.u8(0xa0 + i);
    };
    std::uint32_t dateFormat = 0;
    if (fw154 && (columns & kListDateColumn) != 0) {
        dateFormat =
            s.u32(0xc4) != 0 ? s.u32(0xc4) : ((columns & kListShortDate) != 0 ? kFormatShortDate : kFormatDate);
    }
    std::uint32_t timeFormat = 0;
    if (fw154 && (columns & kListTimeColumn) != 0) {
        timeFormat = s.u32(0xc8) != 0 ? s.u32(0xc8) : kFormatTime;
    }

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                          // nX
    w.u16(18, s.u16(0x36));                          // nY
    w.u16(20, s.u16(0x48));                          // nWidth
    w.u16(22, s.u16(0x4a));                          // nHeight
    w.u32(24, Colour(s.u32(0x4c)));                  // nFGColor
    w.u32(28, Colour(s.u32(0x50)));                  // nBGColor
    w.u32(32, FontReferenceAlways(s, s.u32(0x58)));  // nIDFont
    for (std::size_t q = 0; q < 10; ++q) {
        w.u32(36 + 4 * q, columnText(s.u32(0x64 + 4 * q)));  // column texts
    }
    w.u32(76, columns);              // column set
    w.u16(80, s.u16(0x62));          // nKeyCode
    w.u16(82, s.u16(0x8c));          // parameter
    w.u32(84, Colour(s.u32(0x90)));  // colours
    w.u32(88, Colour(s.u32(0x94)));  // colours
    w.u32(92, Colour(s.u32(0x98)));  // colours
    w.u8(96, codeChar(0));           // two-character code
    w.u8(97, codeChar(1));           // two-character code
    if (IsTrueType(s.u32(0x58))) {
        w.u8(98, s.u8(0x54));  // TrueType parameter
    }
    w.u8(99, StyleBits(s.u16(0xcc) == 1, s.u16(0xce) == 1));  // font style bits
    if (fw154) {
        w.u32(100, DataPoint(s.u32(0xb4)));  // nBedienbarDataPointID
    }
    if (s.u16(0xba) != 0) {
        w.u16(104, s.u16(0xbc));  // operable parameter
    }
    if (fw154) {
        w.u8(106, s.u8(0xb2));               // nBedienbarKennwortebene
        w.u32(108, DataPoint(s.u32(0xa8)));  // nSichtbarDataPointID
    }
    if (s.u16(0xae) != 0) {
        w.u16(112, s.u16(0xb0));  // visibility parameter
    }
    if (fw154) {
        w.u8(114, s.u8(0xa4));    // nSichtbarKennwortebene
        w.u32(116, s.u32(0xc0));  // nPolltime
    }
    w.u32(120, dateFormat);                  // nDateFormatID
    w.u32(124, timeFormat);                  // nTimeFormatID
    if (Levels()[3] != 0) {                  // Level3 exists from firmware 2.30
        w.u16(128, s.u16(0xd0));             // widthDateColumn
        w.u16(130, s.u16(0xd2));             // widthTimeColumn
        w.u16(132, s.u16(0xd4));             // widthStateColumn
        w.u16(134, s.u16(0xd6));             // widthClassColumn
        w.u32(136, DataPoint(s.u32(0xe0)));  // nDatapointFilterStateID
        w.u32(140, DataPoint(s.u32(0xe4)));  // nDatapointFilterClassID
    }

    const std::uint32_t selector = s.u32(0x5c);
    ApplyFlags({
        {kind == 0, 0x1000},
        {kind == 1, 0x2000},
        {true, SelectorFlags(selector)},
        {s.u16(0x60) != 0, 0x20000},
        {s.u16(0xba) != 0, 0x1000000},
        {s.u16(0xae) != 0, 0x4000000},
        {s.u16(0xb8) == 1, 0x2000000},
        {s.u16(0xac) == 1, 0x8000000},
        {fw230 && s.u16(0xd8) == 0, 0x10000},
        {fw230 && s.u16(0xda) == 0, 0x40000},
        {fw230 && s.u16(0xdc) == 0, 0x80000},
        {fw230 && s.u16(0xe8) == 1, 0x4000},
        {fw230 && s.u16(0xea) == 1, 0x8000},
    });
    return CommonFill(s);
}

int CMSKListBox::Fill(const MaskStructure& s) {
    const bool bTextsFromDataPoint = s.u16(0x19a) == 1;

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                   // nX
    w.u16(18, s.u16(0x36));                   // nY
    w.u16(20, s.u16(0x4a));                   // nWidth
    w.u16(22, s.u16(0x4c));                   // nHeight
    w.u32(24, DataPointAlways(s.u32(0x44)));  // nLogDatapointID
    w.u16(28, s.u16(0x48));                   // nPassword
    if (s.u16(0x194) != 0) {
        w.u16(30, s.u16(0x196));  // parameter
    }
    w.u32(32, s.u32(0x50));                          // nPolltime
    w.u32(36, Colour(s.u32(0x54)));                  // nFGColor
    w.u32(40, Colour(s.u32(0x58)));                  // nBGColor
    w.u32(44, FontReferenceAlways(s, s.u32(0x5c)));  // nIDFont
    for (std::size_t q = 0; q < 20; ++q) {
        w.i32(48 + 4 * q, s.i16(0x68 + 2 * q));  // entry values 0-19
    }
    for (std::size_t q = 0; q < 20; ++q) {
        w.u32(128 + 4 * q, EntryText(s, s.u32(0xa4 + 4 * q), bTextsFromDataPoint));  // entry texts 0-19
    }
    for (std::size_t q = 0; q < 20; ++q) {
        w.u32(208 + 4 * q, EntryBitmap(s.u32(0x11c + 4 * q)));  // entry bitmaps 0-19
    }
    w.u32(288, DataPoint(s.u32(0x19c)));  // text data point
    w.u16(292, s.u16(0x1a0));             // parameter
    w.u16(294, s.u16(0x1a2));             // parameter
    w.u32(296, DataPoint(s.u32(0x1b4)));  // nBedienbarDataPointID
    if (s.u16(0x1ba) != 0) {
        w.u16(300, s.u16(0x1bc));  // operable parameter
    }
    if (IsTrueType(s.u32(0x5c))) {
        w.u8(302, s.u8(0x1c4));  // TrueType parameter
    }
    w.u8(303, StyleBits(s.u16(0x1c6) == 1, s.u16(0x1c8) == 1));  // font style bits
    w.u32(304, DataPoint(s.u32(0x1a8)));                         // nSichtbarDataPointID
    if (s.u16(0x1ae) != 0) {
        w.u16(308, s.u16(0x1b0));  // visibility parameter
    }
    w.u8(310, s.u8(0x1a4));  // nSichtbarKennwortebene
    for (std::size_t q = 0; q < 10; ++q) {
        w.i32(312 + 4 * q, s.i16(0x90 + 2 * q));  // entry values 20-29
    }
    for (std::size_t q = 0; q < 10; ++q) {
        w.u32(352 + 4 * q, EntryText(s, s.u32(0xf4 + 4 * q), bTextsFromDataPoint));  // entry texts 20-29
    }
    for (std::size_t q = 0; q < 10; ++q) {
        w.u32(392 + 4 * q, EntryBitmap(s.u32(0x16c + 4 * q)));  // entry bitmaps 20-29
    }

    const std::uint32_t selector = s.u32(0x60);
    ApplyFlags({
        {s.u16(0x194) != 0, 0x1},
        {true, SelectorFlags(selector)},
        {s.u16(0x4e) != 0, 0x2},
        {s.u16(0x64) != 0, 0x20000},
        {s.u16(0x66) != 0, 0x2000},
        {s.u16(0x198) == 1, 0x4000},
        {bTextsFromDataPoint, 0x8000},
        {s.u16(0x1ba) != 0, 0x1000000},
        {s.u16(0x1ae) != 0, 0x4000000},
        {s.u16(0x1b8) == 1, 0x2000000},
        {s.u16(0x1ac) == 1, 0x8000000},
    });
    return CommonFill(s);
}

}  // namespace tarvik
