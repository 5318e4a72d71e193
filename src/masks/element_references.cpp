// The reference rows of every element type and the two views they read; see
// element_references.h. Each type's rows stand in the order the compiler checks them.
#include "masks/element_references.h"

#include "masks/msk_fields.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace tarvik {

namespace {

using R = RefKind;
using E = const ElementView&;

// The compiler's messages, each formatted with the mask name.
// Background.
constexpr int kBgFont = 10190;             // "Maske '%s', Hintergrund: Font unbekannt!"
// The offsetDataPoint row and the operableDataPoint row both carry this number, so the message
// alone does not tell which of the two fields held the unknown data point.
constexpr int kBgOffsetDataPoint = 10192;  // "Maske '%s', Hintergrund: Datenpunkt Offset unbekannt!"
constexpr int kBgModuleDataPoint = 10193;
constexpr int kBgBitmap = 10170;
constexpr int kBgText = 10173;
// Bitmap.
constexpr int kBmpDataPoint = 10179;  // "Maske '%s', Element Bild: Datenpunkt unbekannt!"
constexpr int kBmpBitmap = 10181;
constexpr int kBmpRangeBitmap = 10183;
// Display field.
constexpr int kLabelFont = 10176;  // "Maske '%s', Element Anzeigefeld: Font unbekannt!"
constexpr int kLabelDataPoint = 10178;
constexpr int kLabelExceptionDataPoint = 10180;
// Shared by errorText, text1 and text2. An element of kind 2 can need all three, so the same
// number can stand for different fields of one element.
constexpr int kLabelText = 10182;
constexpr int kLabelFormat = 10271;
// Input field.
constexpr int kEditFont = 10184;  // "Maske '%s', Element Eingabefeld: Font unbekannt!"
constexpr int kEditDataPoint = 10186;
constexpr int kEditFormat = 10273;
// Key and soft key.
constexpr int kKeyFollowUpMask = 10189;  // "Maske '%s', Element Taster: Folgemaske existiert nicht!"
// Serves the soft key as well: its data point, visibility and operable rows carry this number,
// while its font, bitmaps and texts have numbers of their own. A change here therefore alters the
// messages of both element types.
constexpr int kKeyDataPoint = 10167;
constexpr int kSoftKeyFont = 10191;
constexpr int kSoftKeyBitmap = 10169;
constexpr int kSoftKeyText = 10172;
// Bar graph.
constexpr int kBarFont = 10175;  // "Maske '%s', Element Bargraph: Font unbekannt!"
constexpr int kBarDataPoint = 10177;
// Data logger.
constexpr int kLoggerFont = 10185;  // "Maske '%s', Element Datenlogger: Font unbekannt!"
constexpr int kLoggerDataPoint = 10188;
// The logger's "kind" field is read by two rows. With displayKind 1 it is checked under this
// number, with any other display kind under kLoggerDataPoint. The two conditions exclude each
// other, so one element never gets both.
constexpr int kLoggerXArray = 10221;
constexpr int kLoggerYArray = 10225;
constexpr int kLoggerIndexStart = 10229;
constexpr int kLoggerIndexEnd = 10233;
constexpr int kLoggerTrigger1 = 10237;
constexpr int kLoggerTrigger2 = 10241;
// Carried by a Refusal row that holds for displayKind 2 below kFwGraph. From kFwGraph on the row
// no longer holds and the graph is checked like any other logger.
constexpr int kGraphBeforeFw210 = 10292;  // "... Element Graph erst ab FW 2.10 verfügbar!"
// Combo box.
constexpr int kComboFont = 10165;  // "Maske '%s', Element Combobox: Font unbekannt!"
// Covers the combo box's "kind" field, which holds a data point here, and also its text,
// visibility and operable data points.
constexpr int kComboDataPoint = 10166;
constexpr int kComboText = 10168;
// Touch key.
constexpr int kTouchFont = 10197;  // "Maske '%s', Element Funktionstaste: Font unbekannt!"
constexpr int kTouchText = 10201;
constexpr int kTouchBitmap = 10205;
constexpr int kTouchFollowUpMask = 10208;
constexpr int kTouchDataPoint = 10210;
// List.
constexpr int kListFont = 10211;  // "Maske '%s', Element Liste: Font unbekannt!"
constexpr int kListDataPoint = 10252;
constexpr int kListDateFormat = 10255;
constexpr int kListTimeFormat = 10257;
// Rectangle, line, list box.
constexpr int kRectangleDataPoint = 10268;  // "Maske '%s', Element Rectangle: Datenpunkt unbekannt!"
constexpr int kLineDataPoint = 10270;
constexpr int kListBoxFont = 10259;  // "Maske '%s', Element Listbox: Font unbekannt!"
constexpr int kListBoxDataPoint = 10261;
constexpr int kListBoxText = 10263;
constexpr int kListBoxBitmap = 10266;

// Short name for the table's lower firmware bound. Rows that name it hold from this firmware on;
// rows with 0 in that column have no lower bound, such as the visibilityDataPoint of the input
// field and of the list box.
constexpr int kFw = kFwElementDataPoints;

// Compares the whole kind, with no mask. The input field rows therefore test the low byte
// themselves: a kind of 0x100 passes their test for 0, but would fail KindIn(e, {0}).
bool KindIn(E e, std::initializer_list<std::uint32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), e.Kind()) != kinds.end();
}
// Every non-zero value counts as set, negative ones too. StructureView and RowView read a field
// they cannot find as 0, so a misspelt name in a row's condition quietly switches that row off.
bool Set(E e, const char* field) {
    return e.Field(field) != 0;
}

// clang-format off
constexpr ElementReference kRows[] = {
    // 0 background
    {kElementBackground, "titleFont", R::Font, true, [](E e) { return Set(e, "caption"); }, 0, 0, kBgFont},
    {kElementBackground, "offsetDataPoint", R::DataPoint, false, nullptr, 0, 0, kBgOffsetDataPoint},
    {kElementBackground, "moduleDataPoint", R::DataPoint, false, nullptr, 0, 0, kBgModuleDataPoint},
    {kElementBackground, "operableDataPoint", R::DataPoint, false, nullptr, kFw, 0, kBgOffsetDataPoint},
    {kElementBackground, "bitmap", R::Bitmap, true, [](E e) { return e.Kind() == 0; }, 0, 0, kBgBitmap},
    {kElementBackground, "caption", R::Text, false, nullptr, 0, 0, kBgText},
    {kElementBackground, "menu", R::Menu, false, nullptr},
    // 1 bitmap
    {kElementBitmap, "dataPoint", R::DataPoint, true, [](E e) { return Set(e, "rangeSwitch"); }, 0, 0, kBmpDataPoint},
    {kElementBitmap, "visibilityDataPoint", R::DataPoint, false, nullptr, kFw, 0, kBmpDataPoint},
    {kElementBitmap, "xDataPoint", R::DataPoint, true, [](E e) { return Set(e, "option2000"); }, 0, 0, kBmpDataPoint},
    {kElementBitmap, "yDataPoint", R::DataPoint, true, [](E e) { return Set(e, "option4000"); }, 0, 0, kBmpDataPoint},
    {kElementBitmap, "kind", R::Bitmap, true, nullptr, 0, 0, kBmpBitmap},
    {kElementBitmap, "rangeBitmaps", R::Bitmap, true, [](E e) { return Set(e, "rangeSwitch"); }, 0, 0, kBmpRangeBitmap, 10,
     "rangeCount"},
    // 2 display field (kind 4: static text)
    {kElementDisplayField, "font", R::Font, true, nullptr, 0, 0, kLabelFont},
    {kElementDisplayField, "dataPoint", R::DataPoint, true, [](E e) { return e.Kind() != 4; }, 0, 0, kLabelDataPoint},
    {kElementDisplayField, "exceptionDataPoints", R::DataPoint, false, nullptr, 0, 0, kLabelExceptionDataPoint, 5},
    {kElementDisplayField, "errorText", R::Text, true, [](E e) { return KindIn(e, {0, 1, 2}) && Set(e, "errorTextSwitch"); }, 0, 0,
     kLabelText},
    {kElementDisplayField, "text1", R::Text, true, [](E e) { return KindIn(e, {2, 4}); }, 0, 0, kLabelText},
    {kElementDisplayField, "text2", R::Text, true, [](E e) { return e.Kind() == 2; }, 0, 0, kLabelText},
    {kElementDisplayField, "visibilityDataPoint", R::DataPoint, false, nullptr, kFw, 0, kLabelDataPoint},
    {kElementDisplayField, "formatText", R::FormatText, false, [](E e) { return KindIn(e, {0, 1}) && Set(e, "dataPoint"); }, kFw, 0,
     kLabelFormat},
    // 3 input field (the kind's low byte counts)
    {kElementInputField, "font", R::Font, true, [](E e) { return (e.Kind() & 0xff) != 1; }, 0, 0, kEditFont},
    {kElementInputField, "dataPoint", R::DataPoint, true, nullptr, 0, 0, kEditDataPoint},
    {kElementInputField, "operableDataPoint", R::DataPoint, false, nullptr, kFw, 0, kEditDataPoint},
    {kElementInputField, "visibilityDataPoint", R::DataPoint, false, [](E e) { return (e.Kind() & 0xff) == 0; }, 0, 0,
     kEditDataPoint},
    {kElementInputField, "formatText", R::FormatText, false, [](E e) { return (e.Kind() & 0xff) == 0 && Set(e, "dataPoint"); }, 0, 0,
     kEditFormat},
    {kElementInputField, "eepromAddress", R::EepromAddress, false, nullptr},
    // 4 key (the kind is the function)
    {kElementKey, "followUpMask", R::Mask, true, [](E e) { return KindIn(e, {1, 2}); }, 0, 0, kKeyFollowUpMask},
    {kElementKey, "dataPoint", R::DataPoint, false, nullptr, kFw, 0, kKeyDataPoint},
    {kElementKey, "functionDataPoint", R::DataPoint, false,
     [](E e) { return msk::WorksOnDataPoint(e.Kind(), e.Field("functionCode")); }, 0, 0, kKeyDataPoint},
    // 5 bar graph
    {kElementBarGraph, "font", R::Font, true, [](E e) { return Set(e, "fontSwitch"); }, 0, 0, kBarFont},
    {kElementBarGraph, "dataPoint", R::DataPoint, true, nullptr, 0, 0, kBarDataPoint},
    {kElementBarGraph, "visibilityDataPoint", R::DataPoint, false, nullptr, kFw, 0, kBarDataPoint},
    // 9 soft key (the kind is the function)
    {kElementSoftKey, "font", R::Font, true, [](E e) { return e.Kind() == 1; }, 0, 0, kSoftKeyFont},
    {kElementSoftKey, "dataPoint", R::DataPoint, true, nullptr, 0, 0, kKeyDataPoint},
    {kElementSoftKey, "visibilityDataPoint", R::DataPoint, false, [](E e) { return KindIn(e, {0, 1, 4}); }, kFw, 0,
     kKeyDataPoint},
    {kElementSoftKey, "operableDataPoint", R::DataPoint, false, nullptr, kFw, 0, kKeyDataPoint},
    {kElementSoftKey, "eepromAddress", R::EepromAddress, false, nullptr},
    {kElementSoftKey, "bitmap1", R::Bitmap, true, [](E e) { return KindIn(e, {0, 4}); }, 0, 0, kSoftKeyBitmap},
    {kElementSoftKey, "bitmap2", R::Bitmap, true, [](E e) { return KindIn(e, {0, 4}); }, 0, 0, kSoftKeyBitmap},
    {kElementSoftKey, "text1", R::Text, true, [](E e) { return e.Kind() == 1; }, 0, 0, kSoftKeyText},
    {kElementSoftKey, "text2", R::Text, true, [](E e) { return e.Kind() == 1; }, 0, 0, kSoftKeyText},
    // 10 data logger (display kind 1: a graph of arrays; 2: a graph)
    {kElementDataLogger, "ordFont", R::Font, true, [](E e) { return Set(e, "scaleSwitch") && Set(e, "ordFontSwitch"); }, 0, 0,
     kLoggerFont},
    {kElementDataLogger, "abzFont", R::Font, true, [](E e) { return Set(e, "scaleSwitch") && Set(e, "abzFontSwitch"); }, 0, 0,
     kLoggerFont},
    {kElementDataLogger, "kind", R::DataPoint, true, [](E e) { return e.Field("displayKind") == 1; }, 0, 0, kLoggerXArray},
    {kElementDataLogger, "yDataPoint", R::DataPoint, true, [](E e) { return e.Field("displayKind") == 1; }, 0, 0, kLoggerYArray},
    {kElementDataLogger, "startDataPoint", R::DataPoint, true, [](E e) { return e.Field("displayKind") == 1; }, 0, 0,
     kLoggerIndexStart},
    {kElementDataLogger, "endDataPoint", R::DataPoint, true, [](E e) { return e.Field("displayKind") == 1; }, 0, 0,
     kLoggerIndexEnd},
    {kElementDataLogger, "trigger1DataPoint", R::DataPoint, false, [](E e) { return e.Field("displayKind") == 1; }, 0, 0,
     kLoggerTrigger1},
    {kElementDataLogger, "trigger2DataPoint", R::DataPoint, false, [](E e) { return e.Field("displayKind") == 1; }, 0, 0,
     kLoggerTrigger2},
    {kElementDataLogger, "displayKind", R::Refusal, false, [](E e) { return e.Field("displayKind") == 2; }, 0, kFwGraph,
     kGraphBeforeFw210},
    {kElementDataLogger, "kind", R::DataPoint, true, [](E e) { return e.Field("displayKind") != 1; }, 0, 0, kLoggerDataPoint},
    {kElementDataLogger, "visibilityDataPoint", R::DataPoint, false, nullptr, kFw, 0, kLoggerDataPoint},
    // 11 combo box
    {kElementComboBox, "font", R::Font, true, nullptr, 0, 0, kComboFont},
    {kElementComboBox, "kind", R::DataPoint, true, nullptr, 0, 0, kComboDataPoint},
    {kElementComboBox, "textDataPoint", R::DataPoint, false, [](E e) { return e.Field("textsFromDataPoint") == 1; }, 0, 0,
     kComboDataPoint},
    {kElementComboBox, "visibilityDataPoint", R::DataPoint, false, nullptr, kFw, 0, kComboDataPoint},
    {kElementComboBox, "operableDataPoint", R::DataPoint, false, [](E e) { return Set(e, "option10000"); }, kFw, 0,
     kComboDataPoint},
    {kElementComboBox, "entryTexts", R::Text, false, nullptr, 0, 0, kComboText, 20},
    // 12 touch key
    {kElementTouchKey, "font", R::Font, true, [](E e) { return e.Kind() == 1; }, 0, 0, kTouchFont},
    {kElementTouchKey, "text1", R::Text, true, [](E e) { return e.Kind() == 1; }, 0, 0, kTouchText},
    {kElementTouchKey, "bitmap1", R::Bitmap, true, [](E e) { return KindIn(e, {0, 4}); }, 0, 0, kTouchBitmap},
    {kElementTouchKey, "followUpMask", R::Mask, true, [](E e) { return e.Field("function") == 1 || e.Field("function") == 2; },
     0, 0, kTouchFollowUpMask},
    {kElementTouchKey, "dataPoint", R::DataPoint, false,
     [](E e) { return msk::WorksOnDataPoint(e.Field("function"), e.Field("functionCode")); }, 0, 0, kTouchDataPoint},
    {kElementTouchKey, "visibilityDataPoint", R::DataPoint, false, [](E e) { return KindIn(e, {0, 4, 1}); }, kFw, 0,
     kTouchDataPoint},
    {kElementTouchKey, "operableDataPoint", R::DataPoint, false, nullptr, kFw, 0, kTouchDataPoint},
    // 13 list
    {kElementList, "font", R::Font, true, nullptr, 0, 0, kListFont},
    {kElementList, "visibilityDataPoint", R::DataPoint, false, nullptr, kFw, 0, kListDataPoint},
    {kElementList, "operableDataPoint", R::DataPoint, false, nullptr, kFw, 0, kListDataPoint},
    {kElementList, "dateFormat", R::Text, false, [](E e) { return (e.Field("columnSet") & 0x1) != 0; }, kFw, 0,
     kListDateFormat},
    {kElementList, "timeFormat", R::Text, false, [](E e) { return (e.Field("columnSet") & 0x2) != 0; }, kFw, 0,
     kListTimeFormat},
    {kElementList, "filterStateDataPoint", R::DataPoint, false, nullptr, kFwListFilters, 0, kListDataPoint},
    {kElementList, "filterClassDataPoint", R::DataPoint, false, nullptr, kFwListFilters, 0, kListDataPoint},
    // 14 rectangle, 15 line
    {kElementRectangle, "visibilityDataPoint", R::DataPoint, false, nullptr, kFw, 0, kRectangleDataPoint},
    {kElementLine, "visibilityDataPoint", R::DataPoint, false, nullptr, kFw, 0, kLineDataPoint},
    // 16 list box: before its firmware dropped without a message
    {kElementListBox, nullptr, R::Refusal, false, nullptr, 0, kFwListBox},
    {kElementListBox, "font", R::Font, true, nullptr, 0, 0, kListBoxFont},
    {kElementListBox, "kind", R::DataPoint, true, nullptr, 0, 0, kListBoxDataPoint},
    {kElementListBox, "textDataPoint", R::DataPoint, false, [](E e) { return e.Field("textsFromDataPoint") == 1; }, 0, 0,
     kListBoxDataPoint},
    {kElementListBox, "visibilityDataPoint", R::DataPoint, false, nullptr, 0, 0, kListBoxDataPoint},
    {kElementListBox, "operableDataPoint", R::DataPoint, false, nullptr, 0, 0, kListBoxDataPoint},
    {kElementListBox, "entryTexts", R::Text, false, nullptr, 0, 0, kListBoxText, 30, nullptr, true},
    {kElementListBox, "entryBitmaps", R::Bitmap, false, nullptr, 0, 0, kListBoxBitmap, 30},
};
// clang-format on

constexpr std::uint32_t kTypeCount = kElementListBox + 1;

}  // namespace

namespace {

// The catalogue field of each row, found once (nullptr for "kind" and for a row without a field).
const CatalogueField* CatalogueFieldOf(const ElementReference& r) {
    // Built on the first call and kept for the rest of the run, in the same order as kRows, so
    // that reading a row's field needs no search by name.
    static const auto fields = [] {
        std::array<const CatalogueField*, std::size(kRows)> a{};
        for (std::size_t k = 0; k < std::size(kRows); ++k) {
            // The lookup uses the row's own type, since the same field name occurs under several
            // element types. The null test comes first because the list box's Refusal row names no
            // field.
            a[k] = kRows[k].pszField != nullptr ? FindField(kRows[k].nType, kRows[k].pszField) : nullptr;
        }
        return a;
    }();
    // The position comes from the address of r, so r must refer to a row inside kRows itself, as
    // the spans from ElementReferences and ReferencesOf do. A copied row would give a meaningless
    // index.
    return fields[static_cast<std::size_t>(&r - kRows)];
}

}  // namespace

// Plain reading by name. The row must have a field name, because a null pointer cannot become a
// string view; rows without one have to be sorted out before this call.
std::int64_t ElementView::FieldOf(const ElementReference& r, std::size_t index) const {
    return Field(r.pszField, index);
}

std::int64_t StructureView::FieldOf(const ElementReference& r, std::size_t index) const {
    const CatalogueField* f = CatalogueFieldOf(r);
    // Falls back to the lookup by name for "kind", which has no catalogue field, and for an index
    // past the end, so that Field answers both cases and notes the unknown name in one place.
    if (f == nullptr || index >= f->nCount) {
        return Field(r.pszField, index);
    }
    return ReadFieldValue(m_s, *f, index);
}

std::int64_t StructureView::Field(std::string_view name, std::size_t index) const {
    // The kind comes from the structure itself and not from the catalogue, so it has to be
    // answered before the search. The index plays no part here.
    if (name == "kind") {
        return m_s.kind();
    }
    const CatalogueField* f = FindField(m_s.elementType(), name);
    if (f == nullptr || index >= f->nCount) {
        // The 0 returned below looks like a real value, so the name is kept to tell the two apart.
        // An index past nCount is noted in the same way as a missing field, and a later failure
        // replaces an earlier one.
        m_unknown = name;
        return 0;
    }
    return ReadFieldValue(m_s, *f, index);
}

// Reads the fields of a row held by name. Unlike StructureView, it keeps no note of a name it does
// not find.
std::int64_t RowView::Field(std::string_view name, std::size_t index) const {
    if (name == "kind") {
        return m_e.nKind;
    }
    const auto it = m_e.fields.find(std::string(name));
    // A missing field and an index past the stored values both read as 0. The test for end() must
    // stay first, since the iterator may only be followed when something was found.
    return it == m_e.fields.end() || index >= it->second.size() ? 0 : it->second[index];
}

std::span<const ElementReference> ElementReferences() {
    return kRows;
}

// Gives the rows of one type as a slice of kRows, in table order. This relies on the rows standing
// in ascending order of nType; a row placed out of order would land in another type's slice.
std::span<const ElementReference> ReferencesOf(std::uint32_t type) {
    // The first row of each type and the end, found once.
    static const std::array<std::size_t, kTypeCount + 1> starts = [] {
        std::array<std::size_t, kTypeCount + 1> s{};
        std::size_t k = 0;
        // Runs one step past the last type, so that the extra entry holds the total number of rows
        // and the last type also has an end.
        for (std::uint32_t t = 0; t <= kTypeCount; ++t) {
            // k never goes back. With 7 background rows and 6 bitmap rows, starts[0] is 0,
            // starts[1] is 7 and starts[2] is 13. A type without rows gets the same start as the
            // next one, hence an empty slice.
            while (k < std::size(kRows) && kRows[k].nType < t) {
                ++k;
            }
            s[t] = k;
        }
        return s;
    }();
    // Must come before the slice, which also reads starts[type + 1]. A type above the list box has
    // no rows and gets an empty span.
    if (type >= kTypeCount) {
        return {};
    }
    // For type 1 this takes 13 - 7 = 6 rows from position 7.
    return std::span<const ElementReference>(kRows).subspan(starts[type], starts[type + 1] - starts[type]);
}

// Returns nullptr for kinds that name no object, so a caller has to test the result before
// printing it.
const char* ObjectNoun(RefKind kind) {
    switch (kind) {
        case RefKind::DataPoint:
            return "data point";
        case RefKind::Font:
            return "font";
        case RefKind::Bitmap:
            return "bitmap";
        case RefKind::Text:
        case RefKind::FormatText:
            return "text";
        case RefKind::Mask:
            return "mask";
        case RefKind::Menu:
            return "menu";
        // An EEPROM address is a plain position and a refusal is a verdict on the element, so both
        // leave the switch and reach the nullptr below. With no default label, a compiler can warn
        // when a new kind has no case.
        case RefKind::EepromAddress:
        case RefKind::Refusal:
            break;
    }
    return nullptr;
}

// Tells whether a row counts for this element on this firmware. For a Refusal row, true means that
// the element or its display kind is refused.
bool RowHolds(const ElementReference& r, const ElementView& e, int firmware) {
    // The lower bound is included and the upper one is not: a row with nBeforeFirmware set to
    // kFwListBox holds just below that firmware and no longer at it. An upper bound of 0 means
    // there is none. Outside this range the row's condition is not called.
    if (firmware < r.nFromFirmware || (r.nBeforeFirmware != 0 && firmware >= r.nBeforeFirmware)) {
        return false;
    }
    // A row without a condition holds for every element of its type.
    return r.applies == nullptr || r.applies(e);
}

// Gives how many entries of the row's field are to be read, starting at index 0. Without a count
// field it is the fixed number in the row, such as 5 for exceptionDataPoints.
std::size_t EntriesOf(const ElementReference& r, const ElementView& e) {
    if (r.pszCount == nullptr) {
        return r.nEntries;
    }
    // The count comes from the element's data, so it is held within the row's limit. For
    // rangeBitmaps with its 10 entries, a rangeCount of 3 gives 3, 12 gives 10 and -1 gives 0.
    // Clamping has to happen before the cast, which would turn -1 into a huge unsigned number.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(e.Field(r.pszCount), 0, r.nEntries));
}

}  // namespace tarvik
