// Key, soft key, touch key, combo box, list and list box: each record's field
// table and nFlags rows once, in record order. Float fields are copied as their
// 32-bit pattern; text parameters are copied as they stand, up to their zero.
#include "masks/msk_keys.h"

#include "masks/msk_fields.h"

#include "app/firmware.h"
#include "app/xref.h"

namespace tarvik {

using msk::IsTrueType;
using msk::Low16Signed;
using msk::PlusOffsetAlways;
using msk::StyleBits;

namespace {

using msk::kFunctionDataPoint;
using msk::kFunctionRecipe;
using msk::kOperatorIncDec;

// Builds the records of keys, soft keys, touch keys, combo boxes, lists and list boxes. Each
// FillRecord derives from kind, function, firmware and data points which parts of the element
// apply, then copies the fields in record order, applies the flag rows and ends in CommonFill.
// Small helpers shared by the list-like elements convert entry texts, entry bitmaps and fonts, and
// also record what is used, so calling them has an effect beyond the returned ID. The conditions
// that guard an optional field mostly reappear in the flag rows and must be changed together with
// them.
constexpr std::uint32_t kListDateColumn = 0x01;
constexpr std::uint32_t kListTimeColumn = 0x02;
// This bit only chooses between the two default date formats; it does not switch the date column
// on.
constexpr std::uint32_t kListShortDate = 0x20;
constexpr std::uint32_t kFormatShortDate = 32776;  // 0x8008 "DD.MM."
constexpr std::uint32_t kFormatDate = 32777;       // 0x8009 "DD.MM.YY"
constexpr std::uint32_t kFormatTime = 32785;       // 0x8011 "HH:MM:SS"

// A data point whose property bit 0 is set (GetDPFields, offset 202), or no data point at all.
bool WriteProtected(CTarvikApp& app, std::uint32_t dataPoint, bool bSwitch) {
    // The missing data point is tested before the switch, so an element without one counts as
    // write-protected even with the switch off.
    if (dataPoint == 0) {
        return true;
    }
    if (!bSwitch) {
        return false;
    }
    // The properties are read only after a successful lookup; if the project does not know the
    // data point, the result is false.
    DPFields fields;
    return app.Project().GetDPFields(dataPoint, fields) != 0 && (fields.properties() & 0x1) != 0;
}

// A list entry text: 0 for 0 (or when the texts come from a data point), else
// the low 16 bits, sign-extended, + text offset, recorded as a text reference.
std::uint32_t EntryText(CTarvikApp& app, const ElementIn& s, std::uint32_t entry, bool bFromDataPoint) {
    // The early return also skips the recording below, so texts that a data point supplies do not
    // count as used. The zero test covers all 32 bits of the entry, not just the low half.
    if (entry == 0 || bFromDataPoint) {
        return 0;
    }
    // Sign extension shows from 0x8000 on: entry 0x00018005 becomes 0xFFFF8005. Adding the offset
    // then wraps modulo 2^32, so an offset of 0x10000 would give 0x8005.
    const std::uint32_t id = static_cast<std::uint32_t>(Low16Signed(entry));
    // The reference is recorded under the project's own ID, before the offset is added, together
    // with the mask name and field number of the element that uses it.
    RecordTextUse(app, s.maskName(), s.fieldNumber(), id);
    return PlusOffsetAlways(app, ResKind::Text, id);
}

// A list box entry bitmap: 0 for 0, else the low 16 bits, sign-extended, + bitmap offset; marked used.
std::uint32_t EntryBitmap(CTarvikApp& app, std::uint32_t entry) {
    // An empty entry stays 0 instead of becoming the bare bitmap offset, and nothing is marked.
    if (entry == 0) {
        return 0;
    }
    const std::uint32_t id = static_cast<std::uint32_t>(Low16Signed(entry));
    // The set of used bitmaps holds project IDs, so the offset must not be added before this call.
    app.m_mapUsedBitmaps.Add(id);
    return PlusOffsetAlways(app, ResKind::Bitmap, id);
}

// A font + font offset always, recorded as a font reference.
std::uint32_t FontReferenceAlways(CTarvikApp& app, const ElementIn& s, std::uint32_t id) {
    // Font 0 is not recorded as a reference, yet the returned value is still 0 plus the font
    // offset.
    if (id != 0) {
        RecordFontUse(app, s.maskName(), s.fieldNumber(), id);
    }
    return PlusOffsetAlways(app, ResKind::Font, id);
}

}  // namespace

// The kind entry is the key's function. The data point fields need newer firmware, while the flag
// rows depend only on the stored values.
int CMSKButton::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementKey> F;
    constexpr records::RecordOf<kTypButton> R;
    const std::uint32_t function = s.kind();
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const std::uint32_t dataPoint = s[F("dataPoint")];
    const std::uint32_t functionDataPoint = s[F("functionDataPoint")];

    w.put(R("nKeyCode"), s[F("keyCode")]);
    // Only the recipe function shows up in this type field; every other function is written as 0
    // and told apart by its flag bit.
    w.put(R("nTyp (Level0)"), function == kFunctionRecipe ? kFunctionRecipe : 0);
    w.put(R("nVirtKeyCode"), s[F("functionCode")]);
    w.put(R("nMaskID"), MaskId(s[F("followUpMask")]));
    w.put(R("nPasswordLevel"), s[F("passwordLevel")]);
    for (std::size_t q = 0; q < R("parameters").nCount; ++q) {
        w.put(R("parameters")[q], s[F("parameters")[q]]);
    }
    if (fw154) {
        w.put(R("first data point"), DataPoint(dataPoint));
    }
    // This parameter needs both a data point and its switch; the row for 0x4000000 repeats the
    // condition, so field and flag appear together.
    if (dataPoint != 0 && s[F("parameterSwitch")] != 0) {
        w.put(R("parameter 52"), s[F("parameter")]);
    }
    // The record order puts parameter fields between the firmware-dependent ones, which is why the
    // firmware test is repeated instead of forming one block.
    if (fw154) {
        w.put(R("second data point"), DataPoint(functionDataPoint));
        w.put(R("sub-function"), s[F("subFunction")]);
        w.put(R("operator"), s[F("operator")]);
    }
    if (functionDataPoint != 0 && s[F("functionParameterSwitch")] != 0) {
        w.put(R("parameter 62"), s[F("functionParameter")]);
    }
    if (fw154) {
        w.put(R("value"), s[F("value")]);  // f32
        w.copyText(R("text parameter"), s, F("text"));
        w.put(R("parameter 100"), s[F("parameter6c")]);
    }

    // Functions 0 to 4 have a bit each, and 10 gets 0x2. Function 12 gets no function bit, since
    // the Level0 type already names it. All remaining values share 0x1, for example 7 or 11. The
    // option bits of a data point are dropped when that data point is 0.
    ApplyFlags({
        {function == 0, 0x8000},
        {function == 1, 0x1000},
        {function == 2, 0x2000},
        {function == 3, 0x4000},
        {function == 4, 0x10000},
        {function == kFunctionDataPoint, 0x2},
        {function > 4 && function != kFunctionDataPoint && function != kFunctionRecipe, 0x1},
        {dataPoint != 0 && s[F("parameterSwitch")] != 0, 0x4000000},
        {dataPoint != 0 && s[F("option8000000")] != 0, 0x8000000},
        {functionDataPoint != 0 && s[F("functionParameterSwitch")] != 0, 0x1000000},
        {functionDataPoint != 0 && s[F("option2000000")] != 0, 0x2000000},
    });
    return CommonFill(s);
}

// The kind decides what the soft key shows: kinds 0 and 4 use bitmaps, kind 1 uses texts, and
// kinds 1 and above 4 use a font. Kinds 2 and 3 use none of these.
int CMSKSoftButton::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementSoftKey> F;
    constexpr records::RecordOf<kTypSoftButton> R;
    const std::uint32_t kind = s.kind();
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool bBitmaps = kind == 0 || kind == 4;
    const bool bTexts = kind == 1;
    const bool bFont = kind == 1 || kind > 4;
    const std::uint32_t dataPoint = s[F("dataPoint")];
    // The font is recorded only for kinds that show text with it, although its ID is written for
    // all kinds further down.
    if (bFont) {
        RecordFont(s, s[F("font")]);
    }
    // Both bitmap IDs get the offset for every kind, but only kinds 0 and 4 go through
    // BitmapAlways; for the others a leftover ID is not recorded as used.
    auto bitmap = [&](std::uint32_t id) {
        return bBitmaps ? BitmapAlways(id) : PlusOffsetAlways(App(), ResKind::Bitmap, id);
    };

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nLogDataPointID"), DataPointAlways(dataPoint));
    w.put(R("nBitmapIDs")[0], bitmap(s[F("bitmap1")]));
    w.put(R("nBitmapIDs")[1], bitmap(s[F("bitmap2")]));
    w.put(R("nKeyCount"), s[F("keyCount")]);
    w.put(R("nKeyCodeIncrement"), s[F("keyIncrement")]);
    w.put(R("nKeyCodeDecrement"), s[F("keyDecrement")]);
    w.put(R("nLEDCode1"), s[F("ledCode1")]);
    w.put(R("nLEDCode2"), s[F("ledCode2")]);
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter 42"), s[F("parameter")]);
    }
    w.put(R("nEEpromAdress"), s[F("eepromAddress")]);
    w.put(R("nFontScaleFactor"), s[F("fontScaleFactor")]);
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] == 1, s[F("fontStyle1")] == 1));
    // For kinds other than 1 the text is written as 0 and Text is not called, so leftover text IDs
    // do not enter the output.
    w.put(R("nTextID1"), bTexts ? Text(s, s[F("text1")]) : 0);
    w.put(R("nTextID2"), bTexts ? Text(s, s[F("text2")]) : 0);
    w.put(R("nFontVectorID"), FontId(s[F("font")]));
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nHeight"), s[F("height")]);
    w.put(R("nPasswordLevel"), s[F("passwordLevel")]);
    w.put(R("nFGColor"), Colour(s[F("fgColor")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nPolltime"), s[F("pollTime")]);
    if (fw154) {
        w.put(R("nBedienbarDataPointID"), DataPoint(s[F("operableDataPoint")]));
    }
    // This switch is tested without a firmware check, just like its flag 0x10 below.
    if (s[F("operableParameterSwitch")] != 0) {
        w.put(R("operable parameter"), s[F("operableParameter")]);
    }
    WriteVisibility(s, w, Visibility(F, R), fw154 && kind != 2, kind != 2);  // no visibility for kind 2

    // selector84 and selector88 set a bit for 0 and for 2 only; the value 1 leaves both bits of
    // its pair clear.
    const std::uint32_t selector94 = s[F("selector94")];
    const std::uint32_t selector84 = s[F("selector84")];
    const std::uint32_t selector88 = s[F("selector88")];
    // Kind 4 sets 0x3000, which joins the bitmap bit 0x1000 with the bit 0x2000 that font kinds
    // use. The row for 0x2 asks WriteProtected, so a soft key without a data point gets that bit
    // too.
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
        {s[F("inverseOption8000")] == 0, 0x8000},
        {WriteProtected(App(), dataPoint, s[F("writeProtectSwitch")] != 0), 0x2},
        {s[F("eepromSwitch")] != 0, 0x1},
        {s[F("option1000000")] != 0, 0x1000000},
        {s[F("parameterSwitch")] != 0, 0x1},
        {s[F("operableParameterSwitch")] != 0, 0x10},
        {s[F("operableOption")] == 1, 0x20},
        {kind != 2 && s[F("visibilityParameterSwitch")] != 0, 0x40},
        {kind != 2 && s[F("visibilityOption")] == 1, 0x40000},
    });
    // This has to follow ApplyFlags, because the row for kind 3 may just have set the bit. A
    // stored 0 leaves it set for every kind, anything else clears it.
    if (s[F("inverseOption8000")] != 0) {
        ClearFlags(0x8000);  // the field at 0x78 decides the bit, also for kind 3
    }
    return CommonFill(s);
}

// Kind selects what is displayed, function selects what a touch does, and the two are independent.
// Most of the data point and visibility fields sit in Level4 and are written only if the record
// has that level.
int CMSKTouchKey::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementTouchKey> F;
    constexpr records::RecordOf<kTypTouchKey> R;
    const std::uint32_t kind = s.kind();
    const std::uint32_t function = s[F("function")];
    const std::uint8_t code = s[F("functionCode")];
    const std::uint32_t dataPoint = s[F("dataPoint")];
    const std::uint32_t operable = s[F("operableDataPoint")];
    const std::uint32_t visibility = s[F("visibilityDataPoint")];
    const bool bBitmaps = kind == 0 || kind == 4;
    const bool bTexts = kind == 1;
    const bool bVisibility = kind != 3;
    // Holds for function 12 with any code and for function 10 with code 35, 36 or 43, in each case
    // only with a data point. Function 10 with code 40, for example, gives false, and then the
    // data point parameter and its two flags are left out.
    const bool bDataPointCondition = msk::WorksOnDataPoint(function, code) && dataPoint != 0;
    // The narrower case: only code 43 carries an operator and a step value, so codes 35 and 36 do
    // not write those two fields.
    const bool bIncDec = function == kFunctionDataPoint && code == kOperatorIncDec && dataPoint != 0;
    // Everything except the bitmap kinds 0 and 4 and kind 3 uses the font, which includes kind 2
    // even though it has no texts here.
    const bool bFont = !bBitmaps && kind != 3;
    if (bFont) {
        RecordFont(s, s[F("font")]);
    }
    // The two record slots are shared between bitmaps and texts. Kinds 0 and 4 fill them with
    // bitmap IDs, kind 1 with text IDs, and the rest get 0 without either helper being called.
    auto bitmapOrText = [&](StructField bitmap, StructField text) -> std::uint32_t {
        if (bBitmaps) {
            return BitmapAlways(s[bitmap]);
        }
        return bTexts ? TextAlways(s, s[text]) : 0;
    };
    // A follow-up mask counts only for functions 1 and 2; for them even mask 0 is written as the
    // bare mask offset, for others the field starts as 0.
    std::uint32_t maskId =
        function == 1 || function == 2 ? PlusOffsetAlways(App(), ResKind::Mask, s[F("followUpMask")]) : 0;
    // This comes after the mask choice on purpose: with a data point set, even function 1 or 2
    // ends up with the data point in nMaskID.
    if (dataPoint != 0) {
        maskId = DataPoint(dataPoint);  // the data point replaces the follow-up mask
    }

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nHeight"), s[F("height")]);
    w.put(R("nBitmapTextIDs")[0], bitmapOrText(F("bitmap1"), F("text1")));
    w.put(R("nBitmapTextIDs")[1], bitmapOrText(F("bitmap2"), F("text2")));
    w.put(R("nVirtKeyCode"), code);
    w.put(R("nMaskID"), maskId);
    w.put(R("nFontID"), FontId(s[F("font")]));
    w.put(R("nFontScaleFactor"), s[F("fontScaleFactor")]);
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] == 1, s[F("fontStyle1")] == 1));
    w.put(R("nPasswordLevel"), s[F("passwordLevel")]);
    w.put(R("nFGColor"), Colour(s[F("fgColor")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nOperatorOffset"), s[F("operatorOffset")]);
    w.put(R("nOperatorModule"), s[F("operatorModule")]);
    w.put(R("nValueOffset"), s[F("valueOffset")]);
    w.put(R("nValueModule"), s[F("valueModule")]);
    if (Levels()[4] != 0) {  // Level4 exists from firmware 1.54
        w.put(R("nBedienbarDataPointID"), DataPoint(operable));
        // The parameter belongs to the operable data point and is skipped without one, even if its
        // switch was left on; flag 0x80000 follows the same rule.
        if (operable != 0 && s[F("operableParameterSwitch")] != 0) {
            w.put(R("operable parameter"), s[F("operableParameter")]);
        }
        if (bDataPointCondition && s[F("dataPointParameterSwitch")] != 0) {
            w.put(R("data point parameter"), s[F("dataPointParameter")]);
        }
        // Two conditions are passed: the element's kind must allow visibility, and in addition a
        // visibility data point must be set. Kind 3 fails both.
        WriteVisibility(s, w, Visibility(F, R), bVisibility, bVisibility && visibility != 0);
        w.put(R("nFunktiontyp"), function == kFunctionRecipe ? kFunctionRecipe : 0);
        w.put(R("nPolltime"), s[F("pollTime")]);
        // The function test keeps a recipe number left over from an earlier setting out of keys
        // with another function.
        if (function == kFunctionRecipe) {
            w.put(R("rezept_funktion"), s[F("recipeFunction")]);
        }
        if (bIncDec) {
            w.put(R("nDPOperator"), s[F("operator")]);
            w.put(R("fDPIncDecValue"), s[F("incDecValue")]);  // f32
        }
        // Only recipe functions 1 and 2 take a text; for the others the text parameter is not
        // copied.
        if (function == kFunctionRecipe && (s[F("recipeFunction")] == 1 || s[F("recipeFunction")] == 2)) {
            w.copyText(R("text parameter"), s, F("text"));
        }
    }

    // The function 4 rows depend on the firmware and exclude each other: from kFwTouchKeyFunction4
    // on the bit is 0x4000, before that 0x100000. Functions outside 1 to 4 and 10 set no function
    // bit, so a recipe key is recognised by nFunktiontyp alone.
    const std::uint32_t selector = s[F("selector")];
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
        {operable != 0 && s[F("operableParameterSwitch")] != 0, 0x80000},
        {operable != 0 && s[F("operableOption")] == 1, 0x10},
        {bVisibility && visibility != 0 && s[F("visibilityParameterSwitch")] != 0, 0x20},
        {bVisibility && visibility != 0 && s[F("visibilityOption")] == 1, 0x40},
        {bDataPointCondition && s[F("option2")] != 0, 0x2},
        {bDataPointCondition && s[F("dataPointParameterSwitch")] != 0, 0x1},
    });
    return CommonFill(s);
}

// Writes a selection box whose entries pair a value with a text, where the texts come either from
// the project or from a data point. The kind entry holds the data point of the selected value.
int CMSKComboBox::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementComboBox> F;
    constexpr records::RecordOf<kTypComboBox> R;
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    // If this is set, every entry text below becomes 0 and none is recorded as used.
    const bool bTextsFromDataPoint = s[F("textsFromDataPoint")] == 1;
    // The operable fields apply only while option10000 is 0, but flag 0x10000 needs exactly 1. A
    // value of 2 would therefore give neither the operable fields nor the flag.
    const bool bOperable = s[F("option10000")] == 0;

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nComboHeight"), s[F("comboHeight")]);
    w.put(R("nLogDatapointID"), DataPointAlways(s[F("kind")]));
    w.put(R("nPassword"), s[F("passwordLevel")]);
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter 30"), s[F("parameter")]);
    }
    w.put(R("nPolltime"), s[F("pollTime")]);
    w.put(R("nFGColor"), Colour(s[F("fgColor")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    // This helper records the font for the element and adds the offset, so no separate RecordFont
    // call is needed in this method.
    w.put(R("nIDFont"), FontReferenceAlways(App(), s, s[F("font")]));
    for (std::size_t q = 0; q < R("entry values").nCount; ++q) {
        w.put(R("entry values")[q], s[F("entryValues")[q]]);
    }
    for (std::size_t q = 0; q < R("entry texts").nCount; ++q) {
        w.put(R("entry texts")[q], EntryText(App(), s, s[F("entryTexts")[q]], bTextsFromDataPoint));
    }
    w.put(R("text data point"), DataPointAlways(s[F("textDataPoint")]));
    w.put(R("parameter 212"), s[F("parameterF0")]);
    w.put(R("parameter 214"), s[F("parameterF2")]);
    // The data point needs newer firmware as well, whereas its parameter below depends only on
    // bOperable and its switch.
    if (fw154 && bOperable) {
        w.put(R("nBedienbarDataPointID"), DataPoint(s[F("operableDataPoint")]));
    }
    if (bOperable && s[F("operableParameterSwitch")] != 0) {
        w.put(R("operable parameter"), s[F("operableParameter")]);
    }
    if (IsTrueType(App(), s[F("font")])) {
        w.put(R("TrueType parameter"), s[F("trueTypeParameter")]);
    }
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] == 1, s[F("fontStyle1")] == 1));
    WriteVisibility(s, w, Visibility(F, R), fw154);

    // The operable rows repeat bOperable, so that no operable bit is set while option10000 is on,
    // even if the switches behind it still hold old values.
    const std::uint32_t selector = s[F("selector")];
    ApplyFlags({
        {s[F("parameterSwitch")] != 0, 0x1},
        {true, SelectorFlags(selector)},
        {s[F("option2")] != 0, 0x2},
        {s[F("option2000")] != 0, 0x2000},
        {s[F("option20000")] != 0, 0x20000},
        {s[F("option4000")] == 1, 0x4000},
        {bTextsFromDataPoint, 0x8000},
        {s[F("option10000")] == 1, 0x10000},
        {bOperable && s[F("operableParameterSwitch")] != 0, 0x1000000},
        {bOperable && s[F("operableOption")] == 1, 0x2000000},
        {s[F("visibilityParameterSwitch")] != 0, 0x4000000},
        {s[F("visibilityOption")] == 1, 0x8000000},
    });
    return CommonFill(s);
}

// Writes a table whose columns are chosen by the bits of columnSet. The formats for date and time
// are worked out before the fields, and two later groups of fields depend on firmware: one on
// kFwElementDataPoints, the other on the presence of Level3.
int CMSKList::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementList> F;
    constexpr records::RecordOf<kTypList> R;
    const std::uint32_t kind = s.kind();
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool fw230 = Firmware() >= kFwListFilters;
    const std::uint32_t columns = s[F("columnSet")];
    // Unlike EntryText, this takes the low 16 bits without sign extension: 0x00018005 becomes
    // 0x8005. An empty entry stays 0 and is not recorded.
    auto columnText = [&](std::uint32_t entry) -> std::uint32_t {
        if (entry == 0) {
            return 0;
        }
        const std::uint32_t id = entry & 0xFFFF;
        RecordText(s, id);
        return PlusOffsetAlways(App(), ResKind::Text, id);
    };
    // An ended code is padded with blanks. If the first character is 0, both positions become
    // blanks, even if the second holds something; a code of 'A' followed by 0 gives 'A' and a
    // blank.
    auto codeChar = [&](std::size_t i) -> std::uint8_t {
        const bool bEnded = s[F("code")[0]] == 0 || (i == 1 && s[F("code")[1]] == 0);
        return bEnded ? ' ' : s[F("code")[i]];
    };
    // Stays 0 on older firmware or without the date column. Otherwise the list's own format wins,
    // and the default applies only if that is 0: column set 0x21 gives 32776, 0x01 gives 32777,
    // and 0x20 alone gives 0 because the column is missing.
    std::uint32_t dateFormat = 0;
    if (fw154 && (columns & kListDateColumn) != 0) {
        dateFormat = s[F("dateFormat")] != 0 ? s[F("dateFormat")]
                                             : ((columns & kListShortDate) != 0 ? kFormatShortDate : kFormatDate);
    }
    // Follows the same pattern as the date, but with a single default: column set 0x02 without a
    // format of its own gives 32785.
    std::uint32_t timeFormat = 0;
    if (fw154 && (columns & kListTimeColumn) != 0) {
        timeFormat = s[F("timeFormat")] != 0 ? s[F("timeFormat")] : kFormatTime;
    }

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nHeight"), s[F("height")]);
    w.put(R("nFGColor"), Colour(s[F("fgColor")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nIDFont"), FontReferenceAlways(App(), s, s[F("font")]));
    // Texts are converted for all columns, including those not switched on in the column set, so
    // their texts are recorded as used too.
    for (std::size_t q = 0; q < R("column texts").nCount; ++q) {
        w.put(R("column texts")[q], columnText(s[F("columnTexts")[q]]));
    }
    w.put(R("column set"), columns);
    w.put(R("nKeyCode"), s[F("keyCode")]);
    w.put(R("parameter 82"), s[F("parameter")]);
    w.put(R("colours")[0], Colour(s[F("colors")[0]]));
    w.put(R("colours")[1], Colour(s[F("colors")[1]]));
    w.put(R("colours")[2], Colour(s[F("colors")[2]]));
    w.put(R("two-character code")[0], codeChar(0));
    w.put(R("two-character code")[1], codeChar(1));
    if (IsTrueType(App(), s[F("font")])) {
        w.put(R("TrueType parameter"), s[F("trueTypeParameter")]);
    }
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] == 1, s[F("fontStyle1")] == 1));
    if (fw154) {
        w.put(R("nBedienbarDataPointID"), DataPoint(s[F("operableDataPoint")]));
    }
    if (s[F("operableParameterSwitch")] != 0) {
        w.put(R("operable parameter"), s[F("operableParameter")]);
    }
    if (fw154) {
        w.put(R("nBedienbarKennwortebene"), s[F("operablePasswordLevel")]);
    }
    WriteVisibility(s, w, Visibility(F, R), fw154);
    if (fw154) {
        w.put(R("nPolltime"), s[F("pollTime")]);
    }
    w.put(R("nDateFormatID"), dateFormat);
    w.put(R("nTimeFormatID"), timeFormat);
    // The column widths and the filter data points are guarded by the level itself, while the
    // related flag rows below test fw230.
    if (Levels()[3] != 0) {  // Level3 exists from firmware 2.30
        w.put(R("widthDateColumn"), s[F("widthDateColumn")]);
        w.put(R("widthTimeColumn"), s[F("widthTimeColumn")]);
        w.put(R("widthStateColumn"), s[F("widthStateColumn")]);
        w.put(R("widthClassColumn"), s[F("widthClassColumn")]);
        w.put(R("nDatapointFilterStateID"), DataPoint(s[F("filterStateDataPoint")]));
        w.put(R("nDatapointFilterClassID"), DataPoint(s[F("filterClassDataPoint")]));
    }

    // The three inverse options work the other way round: a stored 0 sets the bit. The fw230 test
    // matters most for them, since without it a project that leaves them at 0 would set these bits
    // on older firmware as well.
    const std::uint32_t selector = s[F("selector")];
    ApplyFlags({
        {kind == 0, 0x1000},
        {kind == 1, 0x2000},
        {true, SelectorFlags(selector)},
        {s[F("option20000")] != 0, 0x20000},
        {s[F("operableParameterSwitch")] != 0, 0x1000000},
        {s[F("visibilityParameterSwitch")] != 0, 0x4000000},
        {s[F("operableOption")] == 1, 0x2000000},
        {s[F("visibilityOption")] == 1, 0x8000000},
        {fw230 && s[F("inverseOption10000")] == 0, 0x10000},
        {fw230 && s[F("inverseOption40000")] == 0, 0x40000},
        {fw230 && s[F("inverseOption80000")] == 0, 0x80000},
        {fw230 && s[F("option4000")] == 1, 0x4000},
        {fw230 && s[F("option8000")] == 1, 0x8000},
    });
    return CommonFill(s);
}

// Like the combo box, but with a bitmap for each entry and ten more entries in a later part of the
// record. No firmware level is tested in this method.
int CMSKListBox::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementListBox> F;
    constexpr records::RecordOf<kTypListBox> R;
    const bool bTextsFromDataPoint = s[F("textsFromDataPoint")] == 1;

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nHeight"), s[F("height")]);
    w.put(R("nLogDatapointID"), DataPointAlways(s[F("kind")]));
    w.put(R("nPassword"), s[F("passwordLevel")]);
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter 30"), s[F("parameter")]);
    }
    w.put(R("nPolltime"), s[F("pollTime")]);
    w.put(R("nFGColor"), Colour(s[F("fgColor")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nIDFont"), FontReferenceAlways(App(), s, s[F("font")]));
    for (std::size_t q = 0; q < R("entry values").nCount; ++q) {
        w.put(R("entry values")[q], s[F("entryValues")[q]]);
    }
    // Entry texts obey the data point switch, whereas the entry bitmaps in the next loop are
    // converted and marked as used regardless of it.
    for (std::size_t q = 0; q < R("entry texts").nCount; ++q) {
        w.put(R("entry texts")[q], EntryText(App(), s, s[F("entryTexts")[q]], bTextsFromDataPoint));
    }
    for (std::size_t q = 0; q < R("entry bitmaps").nCount; ++q) {
        w.put(R("entry bitmaps")[q], EntryBitmap(App(), s[F("entryBitmaps")[q]]));
    }
    // This goes through DataPoint, while the combo box uses DataPointAlways for its text data
    // point; the two calls should not be swapped or unified.
    w.put(R("text data point"), DataPoint(s[F("textDataPoint")]));
    w.put(R("parameter 292"), s[F("parameter1a0")]);
    w.put(R("parameter 294"), s[F("parameter1a2")]);
    w.put(R("nBedienbarDataPointID"), DataPoint(s[F("operableDataPoint")]));
    if (s[F("operableParameterSwitch")] != 0) {
        w.put(R("operable parameter"), s[F("operableParameter")]);
    }
    if (IsTrueType(App(), s[F("font")])) {
        w.put(R("TrueType parameter"), s[F("trueTypeParameter")]);
    }
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] == 1, s[F("fontStyle1")] == 1));
    WriteVisibility(s, w, Visibility(F, R), true);  // on every firmware
    // Entries 20 to 29 follow the visibility fields because the record places them there. The
    // source arrays run on without a gap, so q = 0 reads entry 20 and q = 9 reads entry 29.
    for (std::size_t q = 0; q < R("entry values 20-29").nCount; ++q) {
        w.put(R("entry values 20-29")[q], s[F("entryValues")[q + 20]]);
    }
    // The second group needs the same data point switch as the first, or its texts would be
    // written and recorded although a data point supplies them.
    for (std::size_t q = 0; q < R("entry texts 20-29").nCount; ++q) {
        w.put(R("entry texts 20-29")[q], EntryText(App(), s, s[F("entryTexts")[q + 20]], bTextsFromDataPoint));
    }
    for (std::size_t q = 0; q < R("entry bitmaps 20-29").nCount; ++q) {
        w.put(R("entry bitmaps 20-29")[q], EntryBitmap(App(), s[F("entryBitmaps")[q + 20]]));
    }

    // The operable rows have no extra condition here, because this element has no option that
    // turns the operable fields off as option10000 does in the combo box.
    const std::uint32_t selector = s[F("selector")];
    ApplyFlags({
        {s[F("parameterSwitch")] != 0, 0x1},
        {true, SelectorFlags(selector)},
        {s[F("option2")] != 0, 0x2},
        {s[F("option20000")] != 0, 0x20000},
        {s[F("option2000")] != 0, 0x2000},
        {s[F("option4000")] == 1, 0x4000},
        {bTextsFromDataPoint, 0x8000},
        {s[F("operableParameterSwitch")] != 0, 0x1000000},
        {s[F("visibilityParameterSwitch")] != 0, 0x4000000},
        {s[F("operableOption")] == 1, 0x2000000},
        {s[F("visibilityOption")] == 1, 0x8000000},
    });
    return CommonFill(s);
}

}  // namespace tarvik
