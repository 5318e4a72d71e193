// Bitmap, colour automation, bar graph, data logger, rectangle and line: each
// record's field table and nFlags rows once, in record order. Float fields are
// copied as their 32-bit pattern.
#include "masks/msk_graphics.h"

#include "masks/msk_fields.h"

#include "app/firmware.h"

#include <algorithm>

namespace tarvik {

using msk::CopyText;
using msk::IsTrueType;
using msk::PlusOffsetAlways;
using msk::StyleBits;

namespace {

constexpr std::size_t kRanges = 10;  // range entries of a bitmap, colour automation and bar graph

}  // namespace

int CMSKBitmap::Fill(const MaskStructure& s) {
    const bool bRange = s.u16(0x48) != 0;
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool bPoll = bRange || s.u32(0xd8) != 0 || s.u32(0xdc) != 0 || s.u32(0xec) != 0 || s.u16(0xea) != 0;
    // The first n range bitmaps are used (n = the count at 0x54, at most the ten entries there are).
    const std::size_t nUsed = bRange ? std::min<std::size_t>(s.u16(0x54), kRanges) : 0;
    auto rangeBitmap = [&](std::size_t q) {
        const std::uint32_t id = s.u32(0xa8 + 4 * q);
        return q < nUsed ? BitmapAlways(id) : PlusOffsetAlways(ResKind::Bitmap, id);
    };

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                // nX
    w.u16(18, s.u16(0x36));                // nY
    w.u32(20, BitmapAlways(s.u32(0x44)));  // nBitmapID
    w.u8(24, s.u8(0xe0));                  // nScaleFactor
    if (bRange) {
        w.u32(60, DataPointAlways(s.u32(0x4c)));  // nLogDataPointID
    }
    if (bPoll) {
        w.u32(64, s.u32(0x50));  // nPolltime
    }
    if (bRange) {
        w.u8(68, s.u8(0x54));  // nBMPCount
    }
    if (s.u16(0xe6) != 0) {
        w.u16(70, s.u16(0xe8));  // parameter
    }
    if (bRange) {
        for (std::size_t q = 0; q < 3; ++q) {
            w.u32(72 + 4 * q, s.u32(0x58 + 4 * q));  // fFrom[0..2]
        }
        for (std::size_t q = 0; q < 3; ++q) {
            w.u32(84 + 4 * q, s.u32(0x80 + 4 * q));  // fTo[0..2]
        }
        for (std::size_t q = 0; q < 3; ++q) {
            w.u32(96 + 4 * q, rangeBitmap(q));  // nBitmapIDs[0..2]
        }
        for (std::size_t q = 3; q < kRanges; ++q) {
            w.u32(108 + 4 * (q - 3), s.u32(0x58 + 4 * q));  // fFrom[0..6] of Level2: ranges 3-9
        }
        for (std::size_t q = 3; q < kRanges; ++q) {
            w.u32(136 + 4 * (q - 3), s.u32(0x80 + 4 * q));  // fTo[0..6] of Level2
        }
        for (std::size_t q = 3; q < kRanges; ++q) {
            w.u32(164 + 4 * (q - 3), rangeBitmap(q));  // nBitmapIDs[0..6] of Level2
        }
    }
    w.u32(192, DataPoint(s.u32(0xd8)));  // nDataPointXID
    w.u32(196, DataPoint(s.u32(0xdc)));  // nDataPointYID
    if (fw154) {
        w.u32(200, DataPoint(s.u32(0xec)));  // nSichtbarDataPointID
    }
    if (s.u16(0xf2) != 0) {
        w.u16(204, s.u16(0xf4));  // visibility parameter
    }
    if (fw154 && s.u16(0xea) != 0) {
        w.u8(206, s.u8(0xea));  // nSichtbarKennwortebene
    }
    w.u16(208, s.u16(0xe2));  // parameter
    w.u16(210, s.u16(0xe4));  // parameter

    ApplyFlags({
        {bRange, 0x1000},
        {s.u16(0xd0) != 0, 0x100},
        {s.u16(0xd2) != 0, 0x2000},
        {s.u16(0xd4) != 0, 0x4000},
        {s.u16(0xe6) != 0, 0x1},
        {s.u16(0xf2) != 0, 0x1000000},
        {s.u16(0xf0) == 1, 0x2000000},
    });
    return CommonFill(s);
}

int CMSKColorautomation::Fill(const MaskStructure& s) {
    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                   // nX
    w.u16(18, s.u16(0x36));                   // nY
    w.u32(20, DataPointAlways(s.u32(0x44)));  // nLogDataPointID
    w.u32(24, s.u32(0x48));                   // nPolltime
    w.u32(28, Colour(s.u32(0x4c)));           // nDefaultColor
    w.u8(32, s.u8(0x50));                     // nCount
    if (s.u16(0xcc) != 0) {
        w.u16(34, s.u16(0xce));  // parameter
    }
    for (std::size_t q = 0; q < kRanges; ++q) {
        w.u32(36 + 4 * q, s.u32(0x54 + 4 * q));  // fFrom[0..9]
    }
    for (std::size_t q = 0; q < kRanges; ++q) {
        w.u32(76 + 4 * q, s.u32(0x7c + 4 * q));  // fTo[0..9]
    }
    for (std::size_t q = 0; q < kRanges; ++q) {
        w.u32(116 + 4 * q, Colour(s.u32(0xa4 + 4 * q)));  // nColors[0..9]
    }

    ApplyFlags({
        {s.u16(0xcc) != 0, 0x1},
    });
    return CommonFill(s);
}

int CMSKProgressbar::Fill(const MaskStructure& s) {
    const std::uint8_t kindLow = static_cast<std::uint8_t>(s.kind() & 0xFF);
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    if (s.u16(0x5c) != 0) {
        RecordFont(s, s.u32(0x84));  // the scale font
    }

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                // nX
    w.u16(18, s.u16(0x36));                // nY
    w.u8(20, kindLow <= 8 ? kindLow : 0);  // bar kind
    w.u8(21, s.u8(0x70));                  // nTicks
    if (s.u16(0xf6) != 0) {
        w.u16(22, s.u16(0xf8));  // parameter
    }
    w.u32(24, DataPointAlways(s.u32(0x48)));  // nLogDataPointID
    w.u16(28, s.u16(0x50));                   // nWidth
    w.u16(30, s.u16(0x52));                   // nHeight
    w.u32(32, s.u32(0x64));                   // fFrom
    w.u32(36, s.u32(0x68));                   // fTo
    w.u32(40, s.u32(0x6c));                   // fTicks
    w.u8(52, s.u8(0x92));                     // nCount
    for (std::size_t q = 0; q < 3; ++q) {
        w.u32(56 + 4 * q, s.u32(0x94 + 4 * q));  // fTo[0..2]
    }
    for (std::size_t q = 0; q < 3; ++q) {
        w.u32(68 + 4 * q, Colour(s.u32(0xbc + 4 * q)));  // nRangeColor[0..2]
    }
    for (std::size_t q = 3; q < kRanges; ++q) {
        w.u32(80 + 4 * (q - 3), s.u32(0x94 + 4 * q));  // fTo[3..9]
    }
    for (std::size_t q = 3; q < kRanges; ++q) {
        w.u32(108 + 4 * (q - 3), Colour(s.u32(0xbc + 4 * q)));  // nRangeColor[3..9]
    }
    w.u32(136, Colour(s.u32(0x78)));                             // nFGScaleColor
    w.u32(140, Colour(s.u32(0x7c)));                             // nBGScaleColor
    w.u8(144, s.u8(0x5e));                                       // nPrePrecision
    w.u8(145, s.u8(0x60));                                       // nPostPrecision
    w.u32(148, s.u32(0x54));                                     // nPolltime
    w.u8(152, s.u8(0x80));                                       // nFontScaleFactor
    w.u8(153, StyleBits(s.u16(0x106) == 1, s.u16(0x108) == 1));  // font style bits
    w.u32(156, FontId(s.u32(0x84)));                             // nFontVectorID
    w.u32(160, Colour(s.u32(0x8c)));                             // nBGColor
    if (fw154) {
        w.u32(164, DataPoint(s.u32(0xfc)));  // nSichtbarDataPointID
    }
    if (s.u16(0x102) != 0) {
        w.u16(168, s.u16(0x104));  // visibility parameter
    }
    if (fw154) {
        w.u8(170, s.u8(0xfa));  // nSichtbarKennwortebene
    }

    const std::uint32_t selectorE8 = s.u32(0xe8);
    const std::uint32_t selector4c = s.u32(0x4c);
    const std::uint32_t selector58 = s.u32(0x58);
    ApplyFlags({
        {s.u16(0x5c) != 0, 0x1000},
        {s.u16(0x88) != 0, 0x100},
        {s.u16(0x74) != 0, 0x80},
        {s.u16(0x90) != 0, 0x2000},
        {s.u16(0xe4) != 0, 0x4000},
        {s.u16(0xf4) != 0, 0x8000},
        {true, SelectorFlags(selectorE8)},
        {selector4c == 1, 0x20000},
        {selector4c == 2, 0x40000},
        {selector4c != 1 && selector4c != 2, 0x10000},
        {selector58 == 0, 0x1000000},
        {selector58 == 1, 0x2000000},
        {selector58 == 3, 0x8000000},
        {selector58 != 0 && selector58 != 1 && selector58 != 3, 0x4000000},
        {s.u16(0xf6) != 0, 0x1},
        {s.u16(0x102) != 0, 0x20},
        {s.u16(0x100) == 1, 0x40},
    });
    return CommonFill(s);
}

int CMSKDataLogger::Fill(const MaskStructure& s) {
    const std::uint32_t kind = s.u32(0x8c);  // display kind: 0, 1 (X/Y arrays), 2 (graph)
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool fw210 = Firmware() >= kFwGraph;
    const bool bScale = s.u16(0x50) != 0;
    const bool bOrdFont = bScale && s.u16(0x7a) != 0;
    const bool bAbzFont =
        (bScale && s.u16(0x7c) != 0 && (kind == 0 || kind == 2)) || (s.u16(0xa0) != 0 && kind == 1 && s.u16(0x7c) != 0);
    if (bOrdFont) {
        RecordFont(s, s.u32(0x70));
    }
    if (bAbzFont) {
        RecordFont(s, s.u32(0x74));
    }

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                   // nX
    w.u16(18, s.u16(0x36));                   // nY
    w.u16(20, s.u16(0x48));                   // nWidth
    w.u16(22, s.u16(0x4a));                   // nHeight
    w.u32(24, DataPointAlways(s.u32(0x44)));  // nLogDatapointID
    w.u16(28, s.u16(0x5c));                   // nOrdFrom
    w.u16(30, s.u16(0x5e));                   // nOrdTo
    w.u16(32, s.u16(0x60));                   // nAbzView
    if (s.u16(0x84) != 0) {
        w.u16(34, s.u16(0x86));  // parameter
    }
    w.u32(36, s.u32(0x64));                                   // fMoveFactor
    w.u8(40, static_cast<std::uint8_t>(kind));                // enumType
    w.u16(42, s.u16(0xb0));                                   // nOrdPos
    w.u32(44, Colour(s.u32(0x54)));                           // nBGColor
    w.u32(48, Colour(s.u32(0x58)));                           // nGraphicColor
    w.u32(52, s.u32(0x4c));                                   // nPolltime
    w.u32(56, s.u32(0x68));                                   // fFactor
    w.u32(60, s.u32(0x6c));                                   // fOffset
    w.u32(64, PlusOffsetAlways(ResKind::Font, s.u32(0x70)));  // nIDFontOrd
    w.u32(68, PlusOffsetAlways(ResKind::Font, s.u32(0x74)));  // nIDFontAbz
    w.u16(72, s.u16(0x88));                                   // nOrdStepSize
    w.u16(74, s.u16(0x8a));                                   // nAbzStepSize
    w.u32(76, DataPointAlways(s.u32(0x94)));                  // nIDLogDataPointY
    w.u32(80, DataPointAlways(s.u32(0x98)));                  // nIDLogDataPointStart
    w.u32(84, DataPointAlways(s.u32(0x9c)));                  // nIDLogDataPointEnd
    w.u32(88, Text(s, s.u32(0xa4)));                          // nIDUnitOrd
    w.u32(92, Text(s, s.u32(0xa8)));                          // nIDUnitAbz
    w.u32(96, DataPoint(s.u32(0xb4)));                        // nIDLogDataPointTrigger1
    w.u32(100, DataPoint(s.u32(0xb8)));                       // nIDLogDataPointTrigger2
    w.u16(104, s.u16(0xac));                                  // nAbzFrom
    w.u16(106, s.u16(0xae));                                  // nAbzTo
    if (fw154) {
        w.u32(108, DataPoint(s.u32(0x110)));  // nSichtbarDataPointID
    }
    if (s.u16(0x116) != 0) {
        w.u16(112, s.u16(0x118));  // visibility parameter
    }
    if (fw154) {
        w.u8(114, s.u8(0x10c));  // nSichtbarKennwortebene
    }
    if (IsTrueType(s.u32(0x70))) {
        w.u8(115, s.u8(0x11a));  // TrueType parameter of the first font
    }
    w.u8(116, StyleBits(s.u16(0x11c) == 1, s.u16(0x11e) == 1));  // switches
    if (IsTrueType(s.u32(0x74))) {
        w.u8(117, s.u8(0x120));  // TrueType parameter of the second font
    }
    w.u8(118, StyleBits(s.u16(0x122) == 1, s.u16(0x124) == 1));  // switches
    // The graph fields; below firmware 2.10 their fixed values.
    w.u16(120, fw210 ? s.u16(0x126) : 0);                   // graph value
    w.u16(122, fw210 ? s.u16(0x128) : 1);                   // graph value
    w.u32(124, fw210 ? DataPointAlways(s.u32(0x12c)) : 0);  // graph data point
    w.u32(128, fw210 ? s.u32(0x130) : 100);                 // graph value
    w.u32(132, fw210 ? s.u32(0x134) : 60);                  // graph value
    w.u32(136, fw210 ? Colour(s.u32(0x138)) : 0);           // nGraphicColor1
    w.u32(140, fw210 ? Colour(s.u32(0x13c)) : 0);           // nGraphicColor2
    w.u32(144, fw210 ? DataPointAlways(s.u32(0x140)) : 0);  // graph data point
    w.u32(148, fw210 ? s.u32(0x144) : 0);                   // graph value (f32; 0.0)
    w.u32(152, fw210 ? s.u32(0x148) : 0);                   // graph value (f32; 0.0)
    for (std::size_t q = 0; q < 5; ++q) {
        w.u16(156 + 2 * q, fw210 ? s.u16(0x14c + 2 * q) : 0);  // graph values
    }
    w.u32(166, fw210 ? DataPointAlways(s.u32(0x158)) : 0);  // graph data point (on a 2-byte boundary)
    w.u32(170, fw210 ? DataPointAlways(s.u32(0x15c)) : 0);  // graph data point (on a 2-byte boundary)
    w.u16(174, fw210 ? s.u16(0x160) : 1);                   // graph value
    w.u32(176, fw210 ? DataPointAlways(s.u32(0x164)) : 0);  // graph data point
    w.u32(180, fw210 ? DataPointAlways(s.u32(0x168)) : 0);  // graph data point

    const std::uint32_t selector = s.u32(0x80);
    const std::uint8_t byte78 = s.u8(0x78);
    ApplyFlags({
        {s.u16(0x84) != 0, 0x1},
        {true, SelectorFlags(selector)},
        {bScale, 0x1000},
        {s.u16(0x52) != 0, 0x2000},
        {byte78 == 0, 0x4000},
        {byte78 == 1, 0x8000},
        {byte78 == 2, 0x10000},
        {bOrdFont, 0x40000},
        {bAbzFont, 0x20000},
        {s.u16(0x90) != 0, 0x100},
        {s.u16(0xa0) != 0, 0x80000},
        {s.u16(0xbc) != 0 && kind == 1, 0x1000000},
        {s.u16(0x116) != 0, 0x2000000},
        {s.u16(0x114) == 1, 0x4000000},
    });
    return CommonFill(s);
}

int CMSKRectangle::Fill(const MaskStructure& s) {
    const bool fw154 = Firmware() >= kFwElementDataPoints;

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));          // nX
    w.u16(18, s.u16(0x36));          // nY
    w.u16(20, s.u16(0x44));          // nWidth
    w.u16(22, s.u16(0x46));          // nHeight
    w.u32(24, Colour(s.u32(0x48)));  // nColor
    w.u32(28, Colour(s.u32(0x4c)));  // nColorFrame1
    w.u32(32, Colour(s.u32(0x50)));  // nColorFrame2
    w.u32(36, Colour(s.u32(0x54)));  // nColorFrame3
    w.u32(40, Colour(s.u32(0x58)));  // nColorFrame4
    if (fw154) {
        w.u32(44, DataPoint(s.u32(0x8c)));  // nSichtbarDataPointID
    }
    if (s.u16(0x92) != 0) {
        w.u16(48, s.u16(0x94));  // visibility parameter
    }
    if (fw154) {
        w.u8(50, s.u8(0x8a));  // nSichtbarKennwortebene
    }
    w.u32(52, s.u32(0x98));  // nPollTime

    const std::uint32_t selector = s.u32(0x5c);
    ApplyFlags({
        {s.u16(0x60) != 0, 0x100},
        {selector == 3, 0x800000},
        {selector != 3, SelectorFlags(selector)},
        {s.u16(0x92) != 0, 0x1000},
        {s.u16(0x90) == 1, 0x2000},
    });
    return CommonFill(s);
}

int CMSKLine::Fill(const MaskStructure& s) {
    const bool fw154 = Firmware() >= kFwElementDataPoints;

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));          // nX
    w.u16(18, s.u16(0x36));          // nY
    w.u16(20, s.u16(0x44));          // nX2
    w.u16(22, s.u16(0x46));          // nY2
    w.u32(24, Colour(s.u32(0x48)));  // nColor
    w.u8(28, s.u8(0x4c));            // nThickness
    if (fw154) {
        w.u32(32, DataPoint(s.u32(0x78)));  // nSichtbarDataPointID
    }
    if (s.u16(0x7e) != 0) {
        w.u16(36, s.u16(0x80));  // visibility parameter
    }
    if (fw154) {
        w.u8(38, s.u8(0x76));  // nSichtbarKennwortebene
    }
    w.u32(40, s.u32(0x84));  // nPollTime

    ApplyFlags({
        {s.u16(0x4e) != 0, 0x1000},
        {s.u16(0x7e) != 0, 0x2000},
        {s.u16(0x7c) == 1, 0x4000},
    });
    return CommonFill(s);
}

}  // namespace tarvik
