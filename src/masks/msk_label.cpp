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

#include <utility>

namespace tarvik {

namespace {

using msk::StyleBits;

// Text id that CMSKLabel::FillRecord looks up with LocalString when it meets an element of kind 4;
// the constant below it is the code handed to AddMessage with that text.
constexpr int kLabelAsStaticLabel = 10126;  // "Es wurde versucht, einen Label typ als StaticLabel zu verwenden!"
constexpr std::int32_t kLabelAsStaticLabelCode = 28;

// The two defaults apply only when an element brings format id 0; FormatTextId picks between them
// by the type of the data point.
constexpr std::uint32_t kDefaultDateFormat = 32775;  // 0x8007, of a date data point
constexpr std::uint32_t kDefaultTimeFormat = 32785;  // 0x8011, of a time data point

// Stands in for the text when the id has no entry in the map that was searched, so the record
// still gets a readable string.
constexpr std::string_view kUnknownDataPoint = "UNKNOWN DP";

// The data point text of a display field of kind 3: the data point's name (sub-kind 0 or 7) or description.
std::string DataPointText(const CTarvikApp& app, std::uint32_t nResId, std::uint32_t subKind) {
    // Both maps are keyed by the id written as decimal text, so id 1234 is searched as "1234".
    // Sub-kinds 0 and 7 read the same map and differ only in their nFlags row in
    // CMSKLabel::FillRecord.
    const auto& map = (subKind == 0 || subKind == 7) ? app.m_mapDataPointIds : app.m_mapDataPointIds2;
    const std::string_view text = map.Find(fmt::sprintf("%ld", static_cast<long>(nResId))).value_or(kUnknownDataPoint);
    return std::string(trimRight(text));
}

// The entries of an array of the structure, each through `convert`, into the entries of a record array.
template <class Convert>
[[gnu::always_inline]] inline void Entries(RecordOut& w, RecordSlot to, const ElementIn& s, StructField from,
                                           Convert convert) {
    // The record array sets the number of rounds, so the structure's array must have at least as
    // many entries as the record's. Zero entries go through `convert` like the others.
    for (std::size_t q = 0; q < to.nCount; ++q) {
        w.put(to[q], convert(s[from[q]]));
    }
}

}  // namespace

// Finds the format text id for a data point, or 0 where none applies: firmware below
// kFwFormatTexts, no usable data point, or a type that ShowsFormatText turns down. Used by the
// display field (kinds 0 and 1) and the input field (kind 0).
std::uint32_t FormatTextId(CTarvikApp& app, std::uint32_t dataPointId, std::uint32_t formatId) {
    // The signed comparison turns away 0 and also ids with the top bit set: 0xFFFFFFFF becomes -1
    // and gives 0 before the project is asked for a type.
    if (app.m_nFWVersion < kFwFormatTexts || static_cast<std::int32_t>(dataPointId) <= 0) {
        return 0;
    }
    const std::uint16_t type = app.Project().GetDataPointType(dataPointId);
    if (!msk::ShowsFormatText(type)) {
        return 0;
    }
    if (formatId != 0) {
        return formatId;  // as it stands, no offset
    }
    // Each type that passed ShowsFormatText and is not a date gets the time default.
    return type == msk::kDataTypeDate ? kDefaultDateFormat : kDefaultTimeFormat;
}

// Fills the display field record. The kind decides which texts, format id and data point text are
// written, while position, colours, font and precision are written for all kinds. Slots whose
// condition fails are not put here at all.
int CMSKLabel::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementDisplayField> F;
    constexpr records::RecordOf<kTypLabel> R;
    const std::uint32_t kind = s.kind();
    const std::uint32_t subKind = s[F("subKind")];
    // Kind 4 is reported but not refused: the record is still filled, with text1 but without
    // text2, and none of the kind rows in the flag table matches it.
    if (kind == 4) {
        MessageContext where;  // the element and its field "kind"
        where.strMask = MaskName(s);
        where.nField = s.fieldNumber();
        where.nElementId = s.projectId();
        where.strField = "kind";
        AddMessage(LocalString(kLabelAsStaticLabel), kLabelAsStaticLabelCode, std::move(where));
    }
    const bool fw154 = Firmware() >= kFwElementDataPoints;

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nWidth"), s[F("width")]);
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter"), s[F("parameter")]);
    }
    w.put(R("nLogDataPointID"), DataPointAlways(s[F("dataPoint")]));
    w.put(R("nFGColor"), Colour(s[F("fgColor")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nFontScaleFactor"), s[F("fontScaleFactor")]);
    // Only the exact value 1 switches a style on here, as in the input field; a stored 2 counts as
    // off, whereas CMSKStaticlabel takes any nonzero value.
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] == 1, s[F("fontStyle1")] == 1));
    w.put(R("nHeight"), s[F("height")]);
    if (kind == 2 || kind == 4) {
        w.put(R("nText1ID"), Text(s, s[F("text1")]));
    }
    if (kind == 2) {
        w.put(R("nText2ID"), Text(s, s[F("text2")]));
    }
    w.put(R("nFontVectorID"), Font(s, s[F("font")]));
    Entries(w, R("nBoolLogDataPointID"), s, F("exceptionDataPoints"), [this](std::uint32_t v) { return DataPoint(v); });
    Entries(w, R("nFGColors"), s, F("fgColors"), [this](std::uint32_t v) { return Colour(v); });
    Entries(w, R("nBGColors"), s, F("bgColors"), [this](std::uint32_t v) { return Colour(v); });
    // The kind is unsigned, so this means exactly kinds 0, 1 and 2.
    if (kind <= 2) {
        w.put(R("nErrorTextID"), Text(s, s[F("errorText")]));
    }
    w.put(R("nPrePrecision"), s[F("prePrecision")]);
    w.put(R("nPostPrecision"), s[F("postPrecision")]);
    w.put(R("nPolltime"), s[F("pollTime")]);
    if (kind == 3) {
        w.text(R("data point text"), DataPointText(App(), DataPointAlways(s[F("dataPoint")]), subKind));
    }
    WriteVisibility(s, w, Visibility(F, R), fw154);
    // FormatTextId gets the data point id as it stands in the structure, because it looks up the
    // type in the project with it, not the converted id that goes into the record.
    if (kind == 0 || kind == 1) {
        w.put(R("nFormatTextID"), FormatTextId(App(), s[F("dataPoint")], s[F("formatText")]));
    }

    // Each row pairs a condition with its bits. Kind 3 with sub-kind 7 and option80 set, for
    // example, contributes 0x2000000 and 0x80. The selector row is unconditional because
    // SelectorFlags already returns the chosen bits.
    ApplyFlags({
        {kind == 0, 0x1000},
        {kind == 1, 0x2000},
        {kind == 2, 0x4000},
        {kind == 5, 0x10000},
        {kind == 3 && subKind == 0, 0x1000000},
        {kind == 3 && subKind == 7, 0x2000000},
        {true, SelectorFlags(s[F("selector")])},  // 0x200000 / 0x400000 / 0x100000
        {s[F("option80")] != 0, 0x80},
        {s[F("option200")] != 0, 0x200},
        {s[F("exceptionDataPoints")[0]] != 0, 0x4000000},
        {s[F("errorTextSwitch")] != 0, 0x8},
        {s[F("option400")] != 0, 0x400},
        {s[F("option8000")] != 0, 0x8000},
        {(s[F("optionBits")] & 0x1) != 0, 0x8000000},
        {s[F("parameterSwitch")] != 0, 0x1},
        {s[F("option20000")] != 0, 0x20000},
        {s[F("option40000")] != 0, 0x40000},
        {s[F("visibilityParameterSwitch")] != 0, 0x20},
        {s[F("option40")] == 1, 0x40},
    });
    return CommonFill(s);
}

// Reads the same structure as CMSKLabel but fills another record, and never looks at the kind or
// the element's own data point.
int CMSKStaticlabel::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementDisplayField> F;
    constexpr records::RecordOf<kTypStaticlabel> R;
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    // True as soon as the visibility or one of the exception entries names a data point. With all
    // of them 0 nothing needs polling, and the poll time is not written below.
    bool bPolled = s[F("visibilityDataPoint")] != 0;
    for (std::size_t q = 0; q < F("exceptionDataPoints").nCount; ++q) {
        bPolled = bPolled || s[F("exceptionDataPoints")[q]] != 0;
    }

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nHeight"), s[F("height")]);
    // The text is written unconditionally, unlike in CMSKLabel, where text1 depends on the kind.
    w.put(R("nTextID"), TextAlways(s, s[F("text1")]));
    w.put(R("nFGColor"), Colour(s[F("fgColor")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nFontScaleFactor"), s[F("fontScaleFactor")]);
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] != 0, s[F("fontStyle1")] != 0));
    w.put(R("nFontVectorID"), Font(s, s[F("font")]));
    Entries(w, R("exception data points"), s, F("exceptionDataPoints"),
            [this](std::uint32_t v) { return DataPoint(v); });
    Entries(w, R("foreground colours"), s, F("fgColors"), [this](std::uint32_t v) { return Colour(v); });
    Entries(w, R("background colours"), s, F("bgColors"), [this](std::uint32_t v) { return Colour(v); });
    if (bPolled) {
        w.put(R("poll time"), s[F("pollTime")]);
    }
    WriteVisibility(s, w, Visibility(F, R), fw154);

    // The 0x4000000 row looks at the first exception entry alone, while bPolled above considers
    // the whole array.
    ApplyFlags({
        {s[F("option80")] != 0, 0x80},
        {s[F("option200")] != 0, 0x200},
        {s[F("exceptionDataPoints")[0]] != 0, 0x4000000},
        {s[F("option400")] != 0, 0x400},
        {s[F("option20000")] != 0, 0x20000},
        {s[F("option40000")] != 0, 0x40000},
        {s[F("visibilityParameterSwitch")] != 0, 0x20},
        {s[F("option40")] == 1, 0x40},
        {true, SelectorFlags(s[F("selector")])},  // 0x200000 / 0x400000 / 0x100000
    });
    return CommonFill(s);
}

int CMSKEdit::FillRecord(const ElementIn& s, RecordOut& w) {
    constexpr catalogue::FieldsOf<kElementInputField> F;
    constexpr records::RecordOf<kTypEdit> R;
    // Only the low byte of the kind counts for an input field: 0x0101 is treated as kind 1. Kind 0
    // alone gets visibility and a format text.
    const std::uint8_t kindLow = static_cast<std::uint8_t>(s.kind() & 0xFF);
    const bool fw154 = Firmware() >= kFwElementDataPoints;
    const bool bEeprom = s[F("eepromSwitch")] != 0;
    const std::uint32_t dataPoint = s[F("dataPoint")];

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nLogDataPointID"), DataPointAlways(dataPoint));
    w.put(R("nWidth"), s[F("width")]);
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter"), s[F("parameter")]);
    }
    // 0xFFFFFFFF marks "no address". The flag table compares with -1 for the same reason, so a
    // stored address of 0xFFFFFFFF does not set the flag even with the switch on.
    w.put(R("nEEpromAdress"), bEeprom ? s[F("eepromAddress")] : 0xFFFFFFFFu);
    w.put(R("nFontScaleFactor"), s[F("fontScaleFactor")]);
    w.put(R("font style bits"), StyleBits(s[F("fontStyle0")] == 1, s[F("fontStyle1")] == 1));
    w.put(R("nKeyCodeIncrement"), s[F("keyIncrement")]);
    w.put(R("nKeyCodeDecrement"), s[F("keyDecrement")]);
    w.put(R("nUnitWidth"), s[F("unitWidth")]);
    // Kind 1 resolves its font from the id alone, without passing the element along as the other
    // kinds do.
    w.put(R("nFontVectorID"), kindLow != 1 ? Font(s, s[F("font")]) : FontId(s[F("font")]));
    w.put(R("nPrePrecision"), s[F("prePrecision")]);
    w.put(R("nPostPrecision"), s[F("postPrecision")]);
    w.put(R("nPolltime"), s[F("pollTime")]);
    w.put(R("nFGColor"), Colour(s[F("fgColor")]));
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nUnitColor"), Colour(s[F("unitColor")]));
    w.put(R("nPasswordLevel"), s[F("passwordLevel")]);
    if (Firmware() >= kFwInputParameter) {
        w.put(R("parameterFw210"), s[F("parameterFw210")]);
    }
    w.put(R("nFocusFGColor"), Colour(s[F("focusFgColor")]));
    w.put(R("nFocusBGColor"), Colour(s[F("focusBgColor")]));
    if (fw154) {
        w.put(R("nBedienbarDataPointID"), DataPoint(s[F("operableDataPoint")]));
    }
    if (s[F("operableParameterSwitch")] != 0) {
        w.put(R("operable parameter"), s[F("operableParameter")]);
    }
    // Both conditions carry the kind, so kinds other than 0 pass false twice, whatever the
    // firmware.
    WriteVisibility(s, w, Visibility(F, R), fw154 && kindLow == 0, kindLow == 0);  // the visibility of kind 0
    if (kindLow == 0) {
        w.put(R("nFormatTextID"), FormatTextId(App(), dataPoint, s[F("formatText")]));
    }

    // An input field without a data point counts as write-protected at once. Otherwise the switch
    // must be on, GetDPFields must return nonzero and bit 0 of the properties must be set. The &&
    // order matters: `fields` is read only after a nonzero result, and a zero result leaves the
    // field writable.
    bool bWriteProtected = dataPoint == 0;
    if (!bWriteProtected && s[F("writeProtectSwitch")] != 0) {
        DPFields fields;
        bWriteProtected = App().Project().GetDPFields(dataPoint, fields) != 0 && (fields.properties() & 0x1) != 0;
    }
    const std::uint32_t bits9c = s[F("optionBits")];
    // One of 0x1000 and 0x2000 is set for every input field, since kindLow is either 1 or not. Two
    // rows carry 0x1, the EEPROM address and the parameter switch, and either one is enough to set
    // it.
    ApplyFlags({
        {kindLow == 1, 0x2000},
        {kindLow != 1, 0x1000},
        {true, SelectorFlags(s[F("selector")])},  // 0x200000 / 0x400000 / 0x100000
        {s[F("option4")] != 0, 0x4},
        {s[F("option200")] != 0, 0x200},
        {s[F("option800")] != 0, 0x800},
        {bWriteProtected, 0x2},
        {bEeprom && static_cast<std::int32_t>(s[F("eepromAddress")]) != -1, 0x1},
        {s[F("option400")] != 0, 0x400},
        {s[F("option4000")] != 0, 0x4000},
        {s[F("option8000")] != 0, 0x8000},
        {(bits9c & 0x2) != 0, 0x1000000},
        {(bits9c & 0x1) != 0, 0x8000000},
        {s[F("parameterSwitch")] != 0, 0x1},
        {s[F("operableParameterSwitch")] != 0, 0x2000000},
        {s[F("option4000000")] == 1, 0x4000000},
        {kindLow == 0 && s[F("visibilityParameterSwitch")] != 0, 0x80000},
        {kindLow == 0 && s[F("visibilityOption")] == 1, 0x40000},
    });
    return CommonFill(s);
}

}  // namespace tarvik
