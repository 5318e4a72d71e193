// Display field, static text and input field: each record's field table and
// nFlags rows once, in record order.
#include "masks/msk_label.h"
#include "masks/msk_fields.h"

#include "app/firmware.h"
#include "app/tarvik_app.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <fmt/format.h>
#include <fmt/printf.h>

namespace tarvik {

namespace {

using msk::StyleBits;

constexpr int kLabelAsStaticLabel = 10126;  // "Es wurde versucht, einen Label typ als StaticLabel zu verwenden!"
constexpr std::int32_t kLabelAsStaticLabelCode = 28;

constexpr std::uint16_t kDataTypeFloat = 0x400;
constexpr std::uint16_t kDataTypeDate = 0x200;
constexpr std::uint32_t kDefaultFloatFormat = 32775;  // 0x8007
constexpr std::uint32_t kDefaultDateFormat = 32785;   // 0x8011

constexpr std::size_t kDataPointTextSize = 50;
constexpr std::string_view kUnknownDataPoint = "UNKNOWN DP";

// The data point text of a display field of kind 3: the data point's name (sub-kind 0 or 7) or description.
std::string DataPointText(std::uint32_t nResId, std::uint32_t subKind) {
    const CTarvikApp& app = theApp();
    const auto& map = (subKind == 0 || subKind == 7) ? app.m_mapDataPointIds : app.m_mapDataPointIds2;
    const std::string_view text = map.Find(fmt::sprintf("%ld", static_cast<long>(nResId))).value_or(kUnknownDataPoint);
    return std::string(trimRight(text));
}

// Five 32-bit entries from the structure at `from`, each through `convert`, into the record at `to`.
template <class Convert>
void FiveEntries(LeWriter& w, std::size_t to, const MaskStructure& s, std::size_t from, Convert convert) {
    for (std::size_t q = 0; q < 5; ++q) {
        w.u32(to + 4 * q, convert(s.u32(from + 4 * q)));
    }
}

}  // namespace

std::uint32_t FormatTextId(std::uint32_t dataPointId, std::uint32_t formatId) {
    if (theApp().m_nFWVersion < kFwFormatTexts || static_cast<std::int32_t>(dataPointId) <= 0) {
        return 0;
    }
    const std::uint16_t type = theApp().Project().GetDataPointType(dataPointId);
    if (type != kDataTypeFloat && type != kDataTypeDate) {
        return 0;
    }
    if (formatId != 0) {
        return formatId;  // as it stands, no offset
    }
    return type == kDataTypeFloat ? kDefaultFloatFormat : kDefaultDateFormat;
}

int CMSKLabel::Fill(const MaskStructure& s) {
    const std::uint32_t kind = s.kind();
    const std::uint32_t subKind = s.u32(0x48);
    if (kind == 4) {
        AddMessage(LocalString(kLabelAsStaticLabel), kLabelAsStaticLabelCode, {}, 0);
    }
    const bool fw154 = Firmware() >= kFwElementDataPoints;

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));  // nX
    w.u16(18, s.u16(0x36));  // nY
    w.u16(20, s.u16(0x4c));  // nWidth
    if (s.u16(0xc2) != 0) {
        w.u16(22, s.u16(0xc4));  // parameter
    }
    w.u32(24, DataPointAlways(s.u32(0x54)));                  // nLogDataPointID
    w.u32(28, Colour(s.u32(0x6c)));                           // nFGColor
    w.u32(32, Colour(s.u32(0x70)));                           // nBGColor
    w.u8(36, s.u8(0x74));                                     // nFontScaleFactor
    w.u8(37, StyleBits(s.u16(0xe4) == 1, s.u16(0xe6) == 1));  // font style bits
    w.u16(38, s.u16(0xce));                                   // nHeight
    if (kind == 2 || kind == 4) {
        w.u32(40, Text(s, s.u32(0x58)));  // nText1ID
    }
    if (kind == 2) {
        w.u32(44, Text(s, s.u32(0x5c)));  // nText2ID
    }
    w.u32(48, Font(s, s.u32(0x78)));         // nFontVectorID
    FiveEntries(w, 52, s, 0x7c, DataPoint);  // nBoolLogDataPointID[0..4]
    FiveEntries(w, 72, s, 0x90, Colour);     // nFGColors[0..4]
    FiveEntries(w, 92, s, 0xa4, Colour);     // nBGColors[0..4]
    if (kind <= 2) {
        w.u32(112, Text(s, s.u32(0xb8)));  // nErrorTextID
    }
    w.u8(116, s.u8(0x64));    // nPrePrecision
    w.u8(117, s.u8(0x66));    // nPostPrecision
    w.u32(120, s.u32(0x60));  // nPolltime
    if (kind == 3) {
        PutFixedText(w, 124, kDataPointTextSize,
                     DataPointText(DataPointAlways(s.u32(0x54)), subKind));  // data point text
    }
    if (fw154) {
        w.u32(176, DataPoint(s.u32(0xd4)));  // nSichtbarDataPointID
    }
    if (s.u16(0xda) != 0) {
        w.u16(180, s.u16(0xdc));  // visibility parameter
    }
    if (fw154) {
        w.u8(182, s.u8(0xd2));  // nSichtbarKennwortebene
    }
    if (kind == 0 || kind == 1) {
        w.u32(184, FormatTextId(s.u32(0x54), s.u32(0xe0)));  // nFormatTextID
    }

    ApplyFlags({
        {kind == 0, 0x1000},
        {kind == 1, 0x2000},
        {kind == 2, 0x4000},
        {kind == 5, 0x10000},
        {kind == 3 && subKind == 0, 0x1000000},
        {kind == 3 && subKind == 7, 0x2000000},
        {true, SelectorFlags(s.u32(0x50))},  // 0x200000 / 0x400000 / 0x100000
        {s.u16(0x68) != 0, 0x80},
        {s.u16(0x6a) != 0, 0x200},
        {s.u32(0x7c) != 0, 0x4000000},
        {s.u16(0xbc) != 0, 0x8},
        {s.u16(0xbe) != 0, 0x400},
        {s.u16(0xc0) != 0, 0x8000},
        {(s.u32(0xc8) & 0x1) != 0, 0x8000000},
        {s.u16(0xc2) != 0, 0x1},
        {s.u16(0xcc) != 0, 0x20000},
        {s.u16(0xd0) != 0, 0x40000},
        {s.u16(0xda) != 0, 0x20},
        {s.u16(0xd8) == 1, 0x40},
    });
    return CommonFill(s);
}

int CMSKStaticlabel::Fill(const MaskStructure& s) {
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    bool bPolled = s.u32(0xd4) != 0;
    for (std::size_t q = 0; q < 5; ++q) {
        bPolled = bPolled || s.u32(0x7c + 4 * q) != 0;
    }

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                                   // nX
    w.u16(18, s.u16(0x36));                                   // nY
    w.u16(20, s.u16(0x4c));                                   // nWidth
    w.u16(22, s.u16(0xce));                                   // nHeight
    w.u32(24, TextAlways(s, s.u32(0x58)));                    // nTextID
    w.u32(28, Colour(s.u32(0x6c)));                           // nFGColor
    w.u32(32, Colour(s.u32(0x70)));                           // nBGColor
    w.u8(36, s.u8(0x74));                                     // nFontScaleFactor
    w.u8(37, StyleBits(s.u16(0xe4) != 0, s.u16(0xe6) != 0));  // font style bits
    w.u32(40, Font(s, s.u32(0x78)));                          // nFontVectorID
    FiveEntries(w, 44, s, 0x7c, DataPoint);                   // exception data points
    FiveEntries(w, 64, s, 0x90, Colour);                      // foreground colours
    FiveEntries(w, 84, s, 0xa4, Colour);                      // background colours
    if (bPolled) {
        w.u32(104, s.u32(0x60));  // poll time
    }
    if (fw154) {
        w.u32(108, DataPoint(s.u32(0xd4)));  // nSichtbarDataPointID
    }
    if (s.u16(0xda) != 0) {
        w.u16(112, s.u16(0xdc));  // visibility parameter
    }
    if (fw154) {
        w.u8(114, s.u8(0xd2));  // nSichtbarKennwortebene
    }

    ApplyFlags({
        {s.u16(0x68) != 0, 0x80},
        {s.u16(0x6a) != 0, 0x200},
        {s.u32(0x7c) != 0, 0x4000000},
        {s.u16(0xbe) != 0, 0x400},
        {s.u16(0xcc) != 0, 0x20000},
        {s.u16(0xd0) != 0, 0x40000},
        {s.u16(0xda) != 0, 0x20},
        {s.u16(0xd8) == 1, 0x40},
        {true, SelectorFlags(s.u32(0x50))},  // 0x200000 / 0x400000 / 0x100000
    });
    return CommonFill(s);
}

int CMSKEdit::Fill(const MaskStructure& s) {
    const std::uint8_t kindLow = static_cast<std::uint8_t>(s.kind() & 0xFF);
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool bEeprom = s.u16(0x5a) != 0;
    const std::uint32_t dataPoint = s.u32(0x48);

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                 // nX
    w.u16(18, s.u16(0x36));                 // nY
    w.u32(20, DataPointAlways(dataPoint));  // nLogDataPointID
    w.u16(24, s.u16(0x4c));                 // nWidth
    if (s.u16(0x98) != 0) {
        w.u16(26, s.u16(0x9a));  // parameter
    }
    w.u32(28, bEeprom ? s.u32(0x5c) : 0xFFFFFFFFu);                        // nEEpromAdress
    w.u8(32, s.u8(0x80));                                                  // nFontScaleFactor
    w.u8(33, StyleBits(s.u16(0xc0) == 1, s.u16(0xc2) == 1));               // font style bits
    w.u16(34, s.u8(0x92));                                                 // nKeyCodeIncrement
    w.u16(36, s.u8(0x94));                                                 // nKeyCodeDecrement
    w.u16(38, s.u16(0x58));                                                // nUnitWidth
    w.u32(40, kindLow != 1 ? Font(s, s.u32(0x84)) : FontId(s.u32(0x84)));  // nFontVectorID
    w.u8(44, s.u8(0x68));                                                  // nPrePrecision
    w.u8(45, s.u8(0x6a));                                                  // nPostPrecision
    w.u32(48, s.u32(0x64));                                                // nPolltime
    w.u32(52, Colour(s.u32(0x6c)));                                        // nFGColor
    w.u32(56, Colour(s.u32(0x70)));                                        // nBGColor
    w.u32(60, Colour(s.u32(0x7c)));                                        // nUnitColor
    w.u8(64, s.u8(0x54));                                                  // nPasswordLevel
    if (Firmware() >= kFwInputParameter) {
        w.u16(66, s.u16(0xc4));  // parameter
    }
    w.u32(68, Colour(s.u32(0x74)));  // nFocusFGColor
    w.u32(72, Colour(s.u32(0x78)));  // nFocusBGColor
    if (fw154) {
        w.u32(76, DataPoint(s.u32(0xb0)));  // nBedienbarDataPointID
    }
    if (s.u16(0xb6) != 0) {
        w.u16(80, s.u16(0xb8));  // operable parameter
    }
    if (fw154 && kindLow == 0) {
        w.u32(84, DataPoint(s.u32(0xa4)));  // nSichtbarDataPointID
    }
    if (kindLow == 0 && s.u16(0xaa) != 0) {
        w.u16(88, s.u16(0xac));  // visibility parameter
    }
    if (fw154 && kindLow == 0) {
        w.u8(90, s.u8(0xa0));  // nSichtbarKennwortebene
    }
    if (kindLow == 0) {
        w.u32(92, FormatTextId(dataPoint, s.u32(0xbc)));  // nFormatTextID
    }

    bool bWriteProtected = dataPoint == 0;
    if (!bWriteProtected && s.u16(0x60) != 0) {
        DPFields fields;
        bWriteProtected = theApp().Project().GetDPFields(dataPoint, fields) != 0 && (fields.properties() & 0x1) != 0;
    }
    const std::uint32_t bits9c = s.u32(0x9c);
    ApplyFlags({
        {kindLow == 1, 0x2000},
        {kindLow != 1, 0x1000},
        {true, SelectorFlags(s.u32(0x50))},  // 0x200000 / 0x400000 / 0x100000
        {s.u16(0x90) != 0, 0x4},
        {s.u16(0x88) != 0, 0x200},
        {s.u16(0x56) != 0, 0x800},
        {bWriteProtected, 0x2},
        {bEeprom && s.i32(0x5c) != -1, 0x1},
        {s.u16(0x8a) != 0, 0x400},
        {s.u16(0x96) != 0, 0x4000},
        {s.u16(0x8e) != 0, 0x8000},
        {(bits9c & 0x2) != 0, 0x1000000},
        {(bits9c & 0x1) != 0, 0x8000000},
        {s.u16(0x98) != 0, 0x1},
        {s.u16(0xb6) != 0, 0x2000000},
        {s.u16(0xb4) == 1, 0x4000000},
        {kindLow == 0 && s.u16(0xaa) != 0, 0x80000},
        {kindLow == 0 && s.u16(0xa8) == 1, 0x40000},
    });
    return CommonFill(s);
}

}  // namespace tarvik
