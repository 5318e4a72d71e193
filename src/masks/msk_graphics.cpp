// Bitmap, colour automation, bar graph, data logger, rectangle and line: each
// record's field table and nFlags rows once, in record order. Float fields are
// copied as their 32-bit pattern.
#include "masks/msk_graphics.h"

#include "masks/msk_fields.h"

#include "app/firmware.h"

#include <algorithm>

namespace tarvik {

using msk::IsTrueType;
using msk::PlusOffsetAlways;
using msk::StyleBits;

// Builds the records of six graphic elements from their catalogue entries. Each FillRecord pairs
// the element's field table F with the record's table R, copies the values by name, and sends
// colours and the IDs of data points, bitmaps, texts and fonts through conversion helpers on the
// way. Conditions used more than once, such as range mode, firmware level or font use, are worked
// out first so that optional fields and flag bits agree. Fields come first, then the ApplyFlags
// rows, and CommonFill closes the method and supplies its return value.
int CMSKBitmap::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementBitmap> F;
    constexpr records::RecordOf<kTypBitmap> R;
    // Range mode is decided once here; it controls the data point, the count, the range arrays and
    // flag 0x1000, which have to stay in step.
    const bool bRange = s[F("rangeSwitch")] != 0;
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    // A poll time is written only if something needs polling: range mode, a position data point, a
    // visibility data point or a visibility password level. With none of them set, nPolltime is
    // not written by this method.
    const bool bPoll = bRange || s[F("xDataPoint")] != 0 || s[F("yDataPoint")] != 0 ||
                       s[F("visibilityDataPoint")] != 0 || s[F("visibilityPasswordLevel")] != 0;
    // The first n range bitmaps are used (n = the range count, at most the ten entries there are).
    const std::size_t nUsed = bRange ? std::min<std::size_t>(s[F("rangeCount")], F("rangeBitmaps").nCount) : 0;
    // The index q counts over all ranges, not within one record level. With a range count of 4,
    // slots 0 to 3 go through BitmapAlways, while slots 4 to 9 only get the bitmap offset added,
    // so leftover IDs in unused slots are not recorded as used. An empty unused slot therefore
    // holds the bare offset, not 0.
    auto rangeBitmap = [&](std::size_t q) {
        const std::uint32_t id = s[F("rangeBitmaps")[q]];
        return q < nUsed ? BitmapAlways(id) : PlusOffsetAlways(App(), ResKind::Bitmap, id);
    };

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    // The common kind entry carries the bitmap ID for this element.
    w.put(R("nBitmapID"), BitmapAlways(s[F("kind")]));
    w.put(R("nScaleFactor"), s[F("scaleFactor")]);
    if (bRange) {
        w.put(R("nLogDataPointID"), DataPointAlways(s[F("dataPoint")]));
    }
    if (bPoll) {
        w.put(R("nPolltime"), s[F("pollTime")]);
    }
    if (bRange) {
        w.put(R("nBMPCount"), s[F("rangeCount")]);
    }
    // The same switch sets flag 0x1 below; change both together, or the flag would announce a
    // parameter that was not written.
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter 70"), s[F("parameter")]);
    }
    if (bRange) {
        // The record splits the ranges over two levels: the first three arrays take the ranges
        // from 0 on, the Level2 arrays the rest. The loop bounds come from the record table, so
        // every slot is written whatever the range count is.
        for (std::size_t q = 0; q < R("fFrom").nCount; ++q) {
            w.put(R("fFrom")[q], s[F("rangeFrom")[q]]);
        }
        for (std::size_t q = 0; q < R("fTo").nCount; ++q) {
            w.put(R("fTo")[q], s[F("rangeTo")[q]]);
        }
        for (std::size_t q = 0; q < R("nBitmapIDs").nCount; ++q) {
            w.put(R("nBitmapIDs")[q], rangeBitmap(q));
        }
        // The shift by 3 continues where the first group stops: q = 0 reads source entry 3 and q =
        // 6 reads entry 9. It must match the size of the first group.
        for (std::size_t q = 0; q < R("fFrom (Level2)").nCount; ++q) {
            w.put(R("fFrom (Level2)")[q], s[F("rangeFrom")[q + 3]]);  // ranges 3-9
        }
        for (std::size_t q = 0; q < R("fTo (Level2)").nCount; ++q) {
            w.put(R("fTo (Level2)")[q], s[F("rangeTo")[q + 3]]);  // ranges 3-9
        }
        // The shifted index is passed on so that the comparison with the range count uses the
        // overall range number. With a count of 5, q = 1 is range 4 and in use, while q = 2 is
        // range 5 and not.
        for (std::size_t q = 0; q < R("nBitmapIDs (Level2)").nCount; ++q) {
            w.put(R("nBitmapIDs (Level2)")[q], rangeBitmap(q + 3));  // ranges 3-9
        }
    }
    // The position data points do not depend on range mode; a bitmap without ranges can have them
    // too.
    w.put(R("nDataPointXID"), DataPoint(s[F("xDataPoint")]));
    w.put(R("nDataPointYID"), DataPoint(s[F("yDataPoint")]));
    WriteVisibility(s, w, Visibility(F, R), fw154);
    w.put(R("parameter 208"), s[F("parameterE2")]);
    w.put(R("parameter 210"), s[F("parameterE4")]);

    // Most rows accept any value other than zero, but the last one needs exactly 1: a stored 2
    // would set 0x2000 through option2000, yet not 0x2000000 through option2000000.
    ApplyFlags({
        {bRange, 0x1000},
        {s[F("option100")] != 0, 0x100},
        {s[F("option2000")] != 0, 0x2000},
        {s[F("option4000")] != 0, 0x4000},
        {s[F("parameterSwitch")] != 0, 0x1},
        {s[F("visibilityParameterSwitch")] != 0, 0x1000000},
        {s[F("option2000000")] == 1, 0x2000000},
    });
    return CommonFill(s);
}

// Writes a table of from, to and colour entries next to a default colour. All slots of the three
// arrays go out whatever nCount says, so entries beyond the count still carry their stored values.
// This record gets no visibility fields, and its only flag row here is the parameter switch.
int CMSKColorautomation::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementColourAutomation> F;
    constexpr records::RecordOf<kTypColorautomation> R;
    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    // The kind entry holds the data point of this element.
    w.put(R("nLogDataPointID"), DataPointAlways(s[F("kind")]));
    w.put(R("nPolltime"), s[F("pollTime")]);
    w.put(R("nDefaultColor"), Colour(s[F("defaultColor")]));
    w.put(R("nCount"), s[F("count")]);
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter 34"), s[F("parameter")]);
    }
    for (std::size_t q = 0; q < R("fFrom").nCount; ++q) {
        w.put(R("fFrom")[q], s[F("from")[q]]);
    }
    for (std::size_t q = 0; q < R("fTo").nCount; ++q) {
        w.put(R("fTo")[q], s[F("to")[q]]);
    }
    for (std::size_t q = 0; q < R("nColors").nCount; ++q) {
        w.put(R("nColors")[q], Colour(s[F("colors")[q]]));
    }

    ApplyFlags({
        {s[F("parameterSwitch")] != 0, 0x1},
    });
    return CommonFill(s);
}

// Registers the scale font, writes the bar and its ranges, then turns two selectors into groups of
// flag bits of which exactly one is set each time.
int CMSKProgressbar::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementBarGraph> F;
    constexpr records::RecordOf<kTypProgressbar> R;
    // Only the low byte of the kind counts, and values above 8 fall back to 0: kind 0x103 gives
    // bar kind 3, while 0x10A gives 10 and is written as 0.
    const std::uint8_t kindLow = static_cast<std::uint8_t>(s.kind() & 0xFF);
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    // The font is recorded only if the scale uses its own font; the ID in nFontVectorID is written
    // either way.
    if (s[F("fontSwitch")] != 0) {
        RecordFont(s, s[F("font")]);  // the scale font
    }

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("bar kind"), kindLow <= 8 ? kindLow : 0);
    w.put(R("nTicks"), s[F("ticks")]);
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter 22"), s[F("parameter")]);
    }
    w.put(R("nLogDataPointID"), DataPointAlways(s[F("dataPoint")]));
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nHeight"), s[F("height")]);
    w.put(R("fFrom"), s[F("from")]);
    w.put(R("fTo"), s[F("to")]);
    w.put(R("fTicks"), s[F("ticksStep")]);
    w.put(R("nCount"), s[F("rangeCount")]);
    // Range limits and colours are split like the bitmap ranges: the Level3 arrays further down
    // continue at source entry 3.
    for (std::size_t q = 0; q < R("fTo ranges").nCount; ++q) {
        w.put(R("fTo ranges")[q], s[F("rangeTo")[q]]);
    }
    for (std::size_t q = 0; q < R("nRangeColor").nCount; ++q) {
        w.put(R("nRangeColor")[q], Colour(s[F("rangeColors")[q]]));
    }
    for (std::size_t q = 0; q < R("fTo (Level3)").nCount; ++q) {
        w.put(R("fTo (Level3)")[q], s[F("rangeTo")[q + 3]]);
    }
    for (std::size_t q = 0; q < R("nRangeColor (Level3)").nCount; ++q) {
        w.put(R("nRangeColor (Level3)")[q], Colour(s[F("rangeColors")[q + 3]]));
    }
    w.put(R("nFGScaleColor"), Colour(s[F("scaleFgColor")]));
    w.put(R("nBGScaleColor"), Colour(s[F("scaleBgColor")]));
    w.put(R("nPrePrecision"), s[F("prePrecision")]);
    w.put(R("nPostPrecision"), s[F("postPrecision")]);
    w.put(R("nPolltime"), s[F("pollTime")]);
    w.put(R("nFontScaleFactor"), s[F("fontScaleFactor")]);
    // A style bit needs the stored value 1 exactly; both at 1 give 0x3, while a 2 counts as off.
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] == 1, s[F("fontStyle1")] == 1));
    w.put(R("nFontVectorID"), FontId(s[F("font")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    WriteVisibility(s, w, Visibility(F, R), fw154);

    // For selector4c and selector58 the last row of each group catches all values not named before
    // it, so an unexpected value still yields one valid bit: selector4c = 7 gives 0x10000 and
    // selector58 = 5 gives 0x4000000. A new named value must also be excluded from that catch-all
    // row, or two bits would be set.
    const std::uint32_t selectorE8 = s[F("selectorE8")];
    const std::uint32_t selector4c = s[F("selector4c")];
    const std::uint32_t selector58 = s[F("selector58")];
    ApplyFlags({
        {s[F("fontSwitch")] != 0, 0x1000},
        {s[F("option100")] != 0, 0x100},
        {s[F("option80")] != 0, 0x80},
        {s[F("option2000")] != 0, 0x2000},
        {s[F("option4000")] != 0, 0x4000},
        {s[F("option8000")] != 0, 0x8000},
        {true, SelectorFlags(selectorE8)},
        {selector4c == 1, 0x20000},
        {selector4c == 2, 0x40000},
        {selector4c != 1 && selector4c != 2, 0x10000},
        {selector58 == 0, 0x1000000},
        {selector58 == 1, 0x2000000},
        {selector58 == 3, 0x8000000},
        {selector58 != 0 && selector58 != 1 && selector58 != 3, 0x4000000},
        {s[F("parameterSwitch")] != 0, 0x1},
        {s[F("visibilityParameterSwitch")] != 0, 0x20},
        {s[F("option40")] == 1, 0x40},
    });
    return CommonFill(s);
}

// The display kind and the firmware level steer this record: the kind decides which axis font
// counts and whether one option bit applies, the firmware whether the graph fields take project
// values.
int CMSKDataLogger::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementDataLogger> F;
    constexpr records::RecordOf<kTypDataLogger> R;
    const std::uint32_t kind = s[F("displayKind")];  // display kind: 0, 1 (X/Y arrays), 2 (graph)
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool fw210 = Firmware() >= kFwGraph;
    const bool bScale = s[F("scaleSwitch")] != 0;
    // The ordinate font counts only while the scale is shown, so a font switch left on without a
    // scale records nothing and sets no flag.
    const bool bOrdFont = bScale && s[F("ordFontSwitch")] != 0;
    // For kinds 0 and 2 the abscissa font depends on the scale switch, for kind 1 on option80000
    // instead. Kind 1 with scale and font switch on but option80000 off therefore gives false.
    const bool bAbzFont = (bScale && s[F("abzFontSwitch")] != 0 && (kind == 0 || kind == 2)) ||
                          (s[F("option80000")] != 0 && kind == 1 && s[F("abzFontSwitch")] != 0);
    if (bOrdFont) {
        RecordFont(s, s[F("ordFont")]);
    }
    if (bAbzFont) {
        RecordFont(s, s[F("abzFont")]);
    }

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nHeight"), s[F("height")]);
    w.put(R("nLogDatapointID"), DataPointAlways(s[F("kind")]));
    w.put(R("nOrdFrom"), s[F("ordFrom")]);
    w.put(R("nOrdTo"), s[F("ordTo")]);
    w.put(R("nAbzView"), s[F("abzView")]);
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter 34"), s[F("parameter")]);
    }
    w.put(R("fMoveFactor"), s[F("moveFactor")]);
    w.put(R("enumType"), static_cast<std::uint8_t>(kind));
    w.put(R("nOrdPos"), s[F("ordPos")]);
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nGraphicColor"), Colour(s[F("graphicColor")]));
    w.put(R("nPolltime"), s[F("pollTime")]);
    w.put(R("fFactor"), s[F("factor")]);
    w.put(R("fOffset"), s[F("offset")]);
    // Both font IDs go out even if their font is not in use. PlusOffsetAlways records no use, so
    // only the RecordFont calls above decide which fonts count as referenced.
    w.put(R("nIDFontOrd"), PlusOffsetAlways(App(), ResKind::Font, s[F("ordFont")]));
    w.put(R("nIDFontAbz"), PlusOffsetAlways(App(), ResKind::Font, s[F("abzFont")]));
    w.put(R("nOrdStepSize"), s[F("ordStepSize")]);
    w.put(R("nAbzStepSize"), s[F("abzStepSize")]);
    w.put(R("nIDLogDataPointY"), DataPointAlways(s[F("yDataPoint")]));
    w.put(R("nIDLogDataPointStart"), DataPointAlways(s[F("startDataPoint")]));
    w.put(R("nIDLogDataPointEnd"), DataPointAlways(s[F("endDataPoint")]));
    w.put(R("nIDUnitOrd"), Text(s, s[F("ordUnitText")]));
    w.put(R("nIDUnitAbz"), Text(s, s[F("abzUnitText")]));
    w.put(R("nIDLogDataPointTrigger1"), DataPoint(s[F("trigger1DataPoint")]));
    w.put(R("nIDLogDataPointTrigger2"), DataPoint(s[F("trigger2DataPoint")]));
    w.put(R("nAbzFrom"), s[F("abzFrom")]);
    w.put(R("nAbzTo"), s[F("abzTo")]);
    WriteVisibility(s, w, Visibility(F, R), fw154);
    // The lookup takes the project's font ID, without the offset that was added for the record.
    if (IsTrueType(App(), s[F("ordFont")])) {
        w.put(R("TrueType parameter of the first font"), s[F("ordTrueTypeParameter")]);
    }
    w.put(R("switches of the first font"),
          StyleBits(s[F("ordFontStyle0")] == 1, s[F("ordFontStyle1")] == 1));  // switches
    if (IsTrueType(App(), s[F("abzFont")])) {
        w.put(R("TrueType parameter of the second font"), s[F("abzTrueTypeParameter")]);
    }
    w.put(R("switches of the second font"),
          StyleBits(s[F("abzFontStyle0")] == 1, s[F("abzFontStyle1")] == 1));  // switches
    // The graph fields; below firmware 2.10 their fixed values.
    w.put(R("graph value 120"), fw210 ? s[F("graphValue126")] : 0);
    // The fixed values are not all zero: 1, 100, 60 and a later 1 have to stay as they are for
    // older firmware. Because the choice is made before the conversion, DataPointAlways and Colour
    // are not even called there, and stored graph data points stay out of the output.
    w.put(R("graph value 122"), fw210 ? s[F("graphValue128")] : 1);
    w.put(R("graph data point 124"), fw210 ? DataPointAlways(s[F("graphDataPoint12c")]) : 0);
    w.put(R("graph value 128"), fw210 ? s[F("graphValue130")] : 100);
    w.put(R("graph value 132"), fw210 ? s[F("graphValue134")] : 60);
    w.put(R("nGraphicColor1"), fw210 ? Colour(s[F("graphColor1")]) : 0);
    w.put(R("nGraphicColor2"), fw210 ? Colour(s[F("graphColor2")]) : 0);
    w.put(R("graph data point 144"), fw210 ? DataPointAlways(s[F("graphDataPoint140")]) : 0);
    w.put(R("graph value 148"), fw210 ? s[F("graphValue144")] : 0);  // f32; 0.0
    w.put(R("graph value 152"), fw210 ? s[F("graphValue148")] : 0);  // f32; 0.0
    for (std::size_t q = 0; q < R("graph values 156").nCount; ++q) {
        w.put(R("graph values 156")[q], fw210 ? s[F("graphValues14c")[q]] : 0);
    }
    w.put(R("graph data point 166"),
          fw210 ? DataPointAlways(s[F("graphDataPoint158")]) : 0);  // graph data point (on a 2-byte boundary)
    w.put(R("graph data point 170"),
          fw210 ? DataPointAlways(s[F("graphDataPoint15c")]) : 0);  // graph data point (on a 2-byte boundary)
    w.put(R("graph value 174"), fw210 ? s[F("graphValue160")] : 1);
    w.put(R("graph data point 176"), fw210 ? DataPointAlways(s[F("graphDataPoint164")]) : 0);
    w.put(R("graph data point 180"), fw210 ? DataPointAlways(s[F("graphDataPoint168")]) : 0);

    const std::uint32_t selector = s[F("selector")];
    // Unlike the bar graph selectors, this one has no catch-all row: a value above 2 sets none of
    // its three bits.
    const std::uint8_t byte78 = s[F("selector78")];
    ApplyFlags({
        {s[F("parameterSwitch")] != 0, 0x1},
        {true, SelectorFlags(selector)},
        {bScale, 0x1000},
        {s[F("option2000")] != 0, 0x2000},
        {byte78 == 0, 0x4000},
        {byte78 == 1, 0x8000},
        {byte78 == 2, 0x10000},
        {bOrdFont, 0x40000},
        {bAbzFont, 0x20000},
        {s[F("option100")] != 0, 0x100},
        {s[F("option80000")] != 0, 0x80000},
        {s[F("option1000000")] != 0 && kind == 1, 0x1000000},
        {s[F("visibilityParameterSwitch")] != 0, 0x2000000},
        {s[F("option4000000")] == 1, 0x4000000},
    });
    return CommonFill(s);
}

// Writes a filled area with four separate frame colours; its size comes packed in the kind entry.
// With kind 0x00500064 the width is 0x64 = 100 and the height 0x50 = 80.
int CMSKRectangle::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementRectangle> F;
    constexpr records::RecordOf<kTypRectangle> R;
    const bool fw154 = Firmware() >= kFwElementDataPoints;

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    // The whole entry is handed over unshifted, so the upper half must be dropped when the value
    // is stored in the field.
    w.put(R("nWidth"), s[F("kind")]);
    w.put(R("nHeight"), s[F("kind")] >> 16);  // the common kind holds width | height << 16
    w.put(R("nColor"), Colour(s[F("color")]));
    w.put(R("nColorFrame1"), Colour(s[F("frameColor1")]));
    w.put(R("nColorFrame2"), Colour(s[F("frameColor2")]));
    w.put(R("nColorFrame3"), Colour(s[F("frameColor3")]));
    w.put(R("nColorFrame4"), Colour(s[F("frameColor4")]));
    WriteVisibility(s, w, Visibility(F, R), fw154);
    w.put(R("nPollTime"), s[F("pollTime")]);

    // Selector value 3 has its own bit 0x800000 and bypasses SelectorFlags; the two rows exclude
    // each other.
    const std::uint32_t selector = s[F("selector")];
    ApplyFlags({
        {s[F("option100")] != 0, 0x100},
        {selector == 3, 0x800000},
        {selector != 3, SelectorFlags(selector)},
        {s[F("visibilityParameterSwitch")] != 0, 0x1000},
        {s[F("option2000")] == 1, 0x2000},
    });
    return CommonFill(s);
}

// Writes the start point from its own fields and the end point from the kind entry, packed in the
// same way as the rectangle's size: 0x00200140 means x2 = 320 and y2 = 32. A line has neither
// frame colours nor a selector, so its flags are three plain switches.
int CMSKLine::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementLine> F;
    constexpr records::RecordOf<kTypLine> R;
    const bool fw154 = Firmware() >= kFwElementDataPoints;

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nX2"), s[F("kind")]);
    w.put(R("nY2"), s[F("kind")] >> 16);  // the common kind holds x2 | y2 << 16
    w.put(R("nColor"), Colour(s[F("color")]));
    w.put(R("nThickness"), s[F("thickness")]);
    WriteVisibility(s, w, Visibility(F, R), fw154);
    w.put(R("nPollTime"), s[F("pollTime")]);

    // The visibility parameter switch maps to 0x2000 here, but to 0x1000 in the rectangle record;
    // the bit positions belong to each record type and cannot be shared.
    ApplyFlags({
        {s[F("option1000")] != 0, 0x1000},
        {s[F("visibilityParameterSwitch")] != 0, 0x2000},
        {s[F("option4000")] == 1, 0x4000},
    });
    return CommonFill(s);
}

}  // namespace tarvik
