// The field tables of the project model page from the element field catalogue;
// see catalogue_doc.h. Beside the catalogue only the words of the headings and
// the record use of the background, display and input field are kept here.
#include "support/catalogue_doc.h"

#include "services/project_catalogue.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace tarvik::test {
namespace {

// What each type is, and what its common `kind` at 0x44 holds, for the heading.
struct TypeWords {
    // The catalogue's type code; WordsOf searches by it, so the order of the table doesn't matter.
    std::uint32_t nCode;
    const char* pszWords;
};
// A catalogue type that has fields but no row here gets its catalogue name in the heading and is
// reported as a fault. Types without fields get no heading and need no row.
constexpr TypeWords kTypeWords[] = {
    {0, "background of a mask"},
    {1, "bitmap; `kind` holds the bitmap"},
    {2, "display field; kind 4 static text"},
    {3, "input field"},
    {4, "key; `kind` holds the function"},
    {5, "bar graph; `kind` holds the bar kind"},
    {7, "colour automation; `kind` holds the data point"},
    {9, "soft key; `kind` holds the kind"},
    {10, "data logger; `kind` holds the data point"},
    {11, "combo box; `kind` holds the data point"},
    {12, "touch key; `kind` holds the kind"},
    {13, "event list; `kind` holds the kind"},
    {14, "rectangle; `kind` holds width | height << 16"},
    {15, "line; `kind` holds x2 | y2 << 16"},
    {16, "list box; `kind` holds the data point"},
};

// The record field (or flag) a field fills, for the types whose table has the column.
struct RecordUse {
    // Code and field name form the key together. The name has to match the catalogue's spelling
    // exactly, since it is compared as text.
    std::uint32_t nCode;
    const char* pszField;
    const char* pszUse;
};
// One row for a type gives its whole table the fourth column, and from then on each of its fields
// without a row is a fault. With two rows for the same field, the first is the one shown.
constexpr RecordUse kRecordUses[] = {
    {0, "width", "nWidth (the display width on \"!DEFAULT_DESKTOP\")"},
    {0, "height", "nHeight"},
    {0, "wholeHeight", "nWholeHeigth"},
    {0, "passwordLevel", "nPasswordLevel"},
    {0, "bitmap", "nBitmapID (kinds 0, 2, 3); checked for kind 0"},
    {0, "bgColor", "nBGColor"},
    {0, "caption", "nCaptionID (text); gates the title font check"},
    {0, "option10", "nFlags 0x10"},
    {0, "option20", "nFlags 0x20"},
    {0, "option40", "nFlags 0x40"},
    {0, "option4000", "nFlags 0x4000; taken from the mask itself on a base-mask background"},
    {0, "option8000", "nFlags 0x8000; likewise"},
    {0, "titleFgColor", "nTitleFGColor"},
    {0, "titleBgColor", "nTitleBGColor"},
    {0, "titleFont", "nFontVectorID (font)"},
    {0, "selector", "nFlags 0x200000 / 0x400000 / 0x100000 for 1 / 2 / other"},
    {0, "offsetDataPoint", "offset data point; nFlags 0x1000000"},
    {0, "moduleDataPoint", "module data point; nFlags 0x1000000"},
    {0, "menu", "menu (menu used)"},
    {0, "operableDataPoint", "nBedienbarDataPointID (firmware 1.54)"},
    {0, "option4000000", "nFlags 0x4000000 when 1"},
    {0, "parameterSwitch", "record parameter written; nFlags 0x2000000"},
    {0, "parameter", "parameter (offset 68)"},
    {0, "trueTypeParameter", "TrueType parameter (offset 70)"},
    {0, "recordSwitch0", "switches bit 0 when 1"},
    {0, "recordSwitch1", "switches bit 1 when 1"},
    {0, "baseMask", "the base mask ID (0 or negative: none)"},
    {2, "subKind", "kind 3: 0 or 7 name, else description; nFlags 0x1000000 / 0x2000000"},
    {2, "width", "nWidth"},
    {2, "selector", "nFlags 0x200000 / 0x400000 / 0x100000"},
    {2, "dataPoint", "nLogDataPointID (always + offset)"},
    {2, "text1", "nText1ID (kinds 2, 4)"},
    {2, "text2", "nText2ID (kind 2)"},
    {2, "pollTime", "nPolltime (static text: only with a visibility or exception data point)"},
    {2, "prePrecision", "nPrePrecision"},
    {2, "postPrecision", "nPostPrecision"},
    {2, "option80", "nFlags 0x80"},
    {2, "option200", "nFlags 0x200"},
    {2, "fgColor", "nFGColor"},
    {2, "bgColor", "nBGColor"},
    {2, "fontScaleFactor", "nFontScaleFactor (low byte)"},
    {2, "font", "nFontVectorID (font)"},
    {2, "exceptionDataPoints", "nBoolLogDataPointID[0..4]; the first: nFlags 0x4000000"},
    {2, "fgColors", "nFGColors[0..4]"},
    {2, "bgColors", "nBGColors[0..4]"},
    {2, "errorText", "nErrorTextID (kinds 0-2)"},
    {2, "errorTextSwitch", "nFlags 0x8; gates the error text check"},
    {2, "option400", "nFlags 0x400"},
    {2, "option8000", "nFlags 0x8000"},
    {2, "parameterSwitch", "parameter written; nFlags 0x1"},
    {2, "parameter", "parameter (offset 22)"},
    {2, "optionBits", "bit 0: nFlags 0x8000000"},
    {2, "option20000", "nFlags 0x20000"},
    {2, "height", "nHeight"},
    {2, "option40000", "nFlags 0x40000"},
    {2, "visibilityPasswordLevel", "nSichtbarKennwortebene (firmware 1.54)"},
    {2, "visibilityDataPoint", "nSichtbarDataPointID (firmware 1.54)"},
    {2, "option40", "nFlags 0x40 when 1"},
    {2, "visibilityParameterSwitch", "visibility parameter written; nFlags 0x20"},
    {2, "visibilityParameter", "visibility parameter"},
    {2, "formatText", "nFormatTextID (kinds 0, 1, firmware 1.54)"},
    {2, "fontStyle0", "font style bit 0"},
    {2, "fontStyle1", "font style bit 1"},
    {3, "dataPoint", "nLogDataPointID (always + offset)"},
    {3, "width", "nWidth"},
    {3, "selector", "nFlags 0x200000 / 0x400000 / 0x100000"},
    {3, "passwordLevel", "nPasswordLevel"},
    {3, "option800", "nFlags 0x800"},
    {3, "unitWidth", "nUnitWidth"},
    {3, "eepromSwitch", "nEEpromAdress taken (else -1); EEPROM registry when 1"},
    {3, "eepromAddress", "nEEpromAdress; nFlags 0x1 when not -1"},
    {3, "writeProtectSwitch", "nFlags 0x2 with the data point's property bit"},
    {3, "pollTime", "nPolltime"},
    {3, "prePrecision", "nPrePrecision"},
    {3, "postPrecision", "nPostPrecision"},
    {3, "fgColor", "nFGColor"},
    {3, "bgColor", "nBGColor"},
    {3, "focusFgColor", "nFocusFGColor"},
    {3, "focusBgColor", "nFocusBGColor"},
    {3, "unitColor", "nUnitColor"},
    {3, "fontScaleFactor", "nFontScaleFactor (low byte)"},
    {3, "font", "nFontVectorID (font; checked unless kind 1)"},
    {3, "option200", "nFlags 0x200"},
    {3, "option400", "nFlags 0x400"},
    {3, "option8000", "nFlags 0x8000"},
    {3, "option4", "nFlags 0x4"},
    {3, "keyIncrement", "nKeyCodeIncrement"},
    {3, "keyDecrement", "nKeyCodeDecrement"},
    {3, "option4000", "nFlags 0x4000"},
    {3, "parameterSwitch", "parameter written; nFlags 0x1"},
    {3, "parameter", "parameter (offset 26)"},
    {3, "optionBits", "bit 1: nFlags 0x1000000, bit 0: 0x8000000"},
    {3, "visibilityPasswordLevel", "nSichtbarKennwortebene (kind 0)"},
    {3, "visibilityDataPoint", "nSichtbarDataPointID (kind 0)"},
    {3, "visibilityOption", "nFlags 0x40000 when 1 (kind 0)"},
    {3, "visibilityParameterSwitch", "visibility parameter written; nFlags 0x80000 (kind 0)"},
    {3, "visibilityParameter", "visibility parameter"},
    {3, "operableDataPoint", "nBedienbarDataPointID (firmware 1.54)"},
    {3, "option4000000", "nFlags 0x4000000 when 1"},
    {3, "operableParameterSwitch", "operable parameter written; nFlags 0x2000000"},
    {3, "operableParameter", "operable parameter"},
    {3, "formatText", "nFormatTextID (kind 0)"},
    {3, "fontStyle0", "font style bit 0"},
    {3, "fontStyle1", "font style bit 1"},
    {3, "parameterFw210", "parameter (offset 66, firmware 2.10)"},
};

// Null means that no row exists, which the caller reports before it falls back to the type's name.
const char* WordsOf(std::uint32_t code) {
    for (const TypeWords& w : kTypeWords) {
        if (w.nCode == code)
            return w.pszWords;
    }
    return nullptr;
}

const char* UseOf(std::uint32_t code, std::string_view field) {
    // The string_view on the left makes this a comparison of the characters, not of two pointers.
    for (const RecordUse& u : kRecordUses) {
        if (u.nCode == code && field == u.pszField)
            return u.pszUse;
    }
    return nullptr;
}

// Asked once per type, so that heading row and field rows agree on whether there are three or four
// columns.
bool HasUses(std::uint32_t code) {
    return std::any_of(std::begin(kRecordUses), std::end(kRecordUses),
                       [code](const RecordUse& u) { return u.nCode == code; });
}

// "u16", "f32 ×10", "text[64]".
std::string WidthOf(const CatalogueField& f) {
    // Text has to come first: its count is the length of the one text, and the next test would
    // print it as a repetition, "×64" instead of "text[64]".
    if (f.kind == FieldKind::Text)
        return fmt::format("text[{}]", f.nCount);
    if (f.nCount > 1)
        return fmt::format("{} ×{}", FieldKindName(f.kind), f.nCount);
    return FieldKindName(f.kind);
}

}  // namespace

// Builds the whole text even when table and catalogue disagree, with a fallback heading or an
// empty cell in the gap, and collects the disagreements on the way. A null `faults` drops them.
std::string CatalogueTablesMarkdown(std::vector<std::string>* faults) {
    std::vector<std::string> found;
    std::string out;
    // These pointers are read after the loop, so the entries of ElementTypes() have to outlive it.
    std::vector<const ElementTypeInfo*> empty;
    for (const ElementTypeInfo& t : ElementTypes()) {
        if (t.fields.empty()) {
            empty.push_back(&t);
            continue;
        }
        const char* words = WordsOf(t.nCode);
        if (words == nullptr)
            found.push_back(fmt::format("type {} has no words for its heading", t.nCode));
        out += fmt::format("#### Type {} `{}` ({})\n\n", t.nCode, t.pszName, words ? words : t.pszName);
        const bool uses = HasUses(t.nCode);
        out += uses ? "| Field | Offset | Width | Record use |\n|---|---|---|---|\n"
                    : "| Field | Offset | Width |\n|---|---|---|\n";
        for (const CatalogueField& f : t.fields) {
            // The offset is padded to two hexadecimal digits: 4 becomes 0x04, 68 becomes 0x44. The
            // row stays open here because a fourth cell may follow.
            out += fmt::format("| `{}` | 0x{:02x} | {} |", f.pszName, f.nOffset, WidthOf(f));
            if (uses) {
                const char* use = UseOf(t.nCode, f.pszName);
                if (use == nullptr)
                    found.push_back(fmt::format("type {}: the field {} has no record use", t.nCode, f.pszName));
                out += fmt::format(" {} |", use ? use : "");
            }
            out += "\n";
        }
        out += "\n";
    }
    // The opposite direction of the check above: the loop over the catalogue can't notice a row
    // whose field was renamed or removed, as nothing ever looks that row up.
    for (const RecordUse& u : kRecordUses) {
        if (FindField(u.nCode, u.pszField) == nullptr) {
            found.push_back(
                fmt::format("type {}: a record use for {}, which the catalogue does not have", u.nCode, u.pszField));
        }
    }
    out += "The types without fields:";
    for (std::size_t i = 0; i < empty.size(); ++i) {
        // The separator goes before each entry: none for the first, " and" for the last, a comma
        // otherwise, so three entries read "a, b and c". A single entry is both first and last,
        // and the test for the first wins.
        out += fmt::format("{} {} `{}`", i == 0 ? "" : (i + 1 == empty.size() ? " and" : ","), empty[i]->nCode,
                           empty[i]->pszName);
    }
    out += "; any other code is given as a number.\n";
    // Replaces what the caller's vector held, so an empty vector afterwards means that this run
    // found nothing.
    if (faults != nullptr)
        *faults = std::move(found);
    return out;
}

namespace {

using Json = nlohmann::ordered_json;

// One value of a field as import reads it: an integer in the field's range, a
// float (a number no larger than a float holds, or "0x" + 8 hexadecimal digits).
Json ValueSchema(FieldKind kind) {
    // Floats are handled apart because their limits are no integers and they have a second,
    // textual form. The lower limit is the negated maximum, since numeric_limits<float>::min() is
    // the smallest positive normal value.
    if (kind == FieldKind::F32) {
        const double largest = std::numeric_limits<float>::max();
        return Json{{"anyOf", Json::array({Json{{"type", "number"}, {"minimum", -largest}, {"maximum", largest}},
                                           Json{{"type", "string"}, {"pattern", "^0x[0-9a-fA-F]{8}$"}}})}};
    }
    // 64 bits hold the limits of both u32 and i32. The unsigned kinds below set only `high` and
    // keep this zero as their minimum.
    std::int64_t low = 0;
    std::int64_t high = 0;
    switch (kind) {
        case FieldKind::U8:
            high = 0xFF;
            break;
        case FieldKind::I8:
            low = -128;
            high = 127;
            break;
        case FieldKind::U16:
            high = 0xFFFF;
            break;
        case FieldKind::I16:
            low = -32768;
            high = 32767;
            break;
        case FieldKind::U32:
            high = 0xFFFFFFFFLL;
            break;
        // Takes i32 and whatever has no case of its own, so a new integer kind of another width
        // needs a case here. Text doesn't get this far: FieldSchema deals with it inline.
        default:
            low = std::numeric_limits<std::int32_t>::min();
            high = std::numeric_limits<std::int32_t>::max();
    }
    return Json{{"type", "integer"}, {"minimum", low}, {"maximum", high}};
}

// The names of the shared definitions of a kind: one value ("value.u16"), and
// a single field ("field.u16": the value, which import also takes as an array of one).
std::string ValueRef(FieldKind kind) {
    // The part after "#/$defs/" has to equal the key under which SchemaWithCatalogueFields stores
    // the definition, or the reference leads nowhere.
    return fmt::format("#/$defs/value.{}", FieldKindName(kind));
}
std::string FieldRef(FieldKind kind) {
    return fmt::format("#/$defs/field.{}", FieldKindName(kind));
}

// A field: a text of at most nCount - 1 characters without NUL; an array of
// exactly nCount values; a single value.
Json FieldSchema(const CatalogueField& f) {
    if (f.kind == FieldKind::Text) {
        return Json{{"type", "string"}, {"maxLength", f.nCount - 1}, {"pattern", "^[^\\u0000]*$"}};
    }
    // The items refer to the bare value and not to the field definition, which would also let each
    // item be an array of one.
    if (f.nCount > 1) {
        return Json{{"type", "array"},
                    {"minItems", f.nCount},
                    {"maxItems", f.nCount},
                    {"items", Json{{"$ref", ValueRef(f.kind)}}}};
    }
    return Json{{"$ref", FieldRef(f.kind)}};
}

// No field is required, so an element may give any subset, but a name that the catalogue lacks for
// this type is rejected.
Json FieldsSchema(const ElementTypeInfo& t) {
    Json properties = Json::object();
    for (const CatalogueField& f : t.fields)
        properties[f.pszName] = FieldSchema(f);
    return Json{{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
}

}  // namespace

std::optional<std::string> SchemaWithCatalogueFields(std::string_view schema) {
    // With exceptions switched off, malformed JSON yields a discarded value, which is no object
    // and so ends in nullopt below.
    Json root = Json::parse(schema, nullptr, false);
    // The order matters: operator[] on a mutable object inserts a missing key, so contains() has
    // to come before each access.
    if (!root.is_object() || !root.contains("$defs") || !root["$defs"].is_object() ||
        !root["$defs"].contains("element")) {
        return std::nullopt;
    }
    Json& defs = root["$defs"];
    defs.erase("fieldValue");
    // Text is left out because its schema depends on the length of the single field; FieldSchema
    // writes it in place.
    for (const FieldKind kind : {FieldKind::U8, FieldKind::I8, FieldKind::U16, FieldKind::I16, FieldKind::U32,
                                 FieldKind::I32, FieldKind::F32}) {
        const std::string name = FieldKindName(kind);
        defs["value." + name] = ValueSchema(kind);
        // A single field may be written as 5 or as [5]; an empty array and one of two values are
        // both refused.
        defs["field." + name] = Json{
            {"anyOf", Json::array({Json{{"$ref", ValueRef(kind)}}, Json{{"type", "array"},
                                                                        {"minItems", 1},
                                                                        {"maxItems", 1},
                                                                        {"items", Json{{"$ref", ValueRef(kind)}}}}})}};
    }
    Json variants = Json::array();
    Json others = Json::array();
    for (const ElementTypeInfo& t : ElementTypes()) {
        // The background gets a definition of its own and no alternative in the list below, so an
        // element of type 0 matches none of them.
        if (t.nCode == 0) {
            defs["backgroundFields"] = FieldsSchema(t);
            continue;
        }
        // Name and code both go into the list, because a type may be given either way.
        if (t.fields.empty()) {
            others.push_back(t.pszName);
            others.push_back(t.nCode);
            continue;
        }
        const std::string name = fmt::format("fields.{}", t.pszName);
        defs[name] = FieldsSchema(t);
        // Ties a type to its own fields: the alternative holds only when `type` is this name or
        // code and `fields`, if present, fits this type's definition.
        variants.push_back(Json{{"properties", Json{{"type", Json{{"enum", Json::array({t.pszName, t.nCode})}}},
                                                    {"fields", Json{{"$ref", "#/$defs/" + name}}}}}});
    }
    // A type without a catalogue: the codes above the last type, and those without fields.
    const std::uint32_t first = ElementTypes().back().nCode + 1;
    // An empty `fields` object is still accepted for these types; a single entry in it is not.
    variants.push_back(Json{
        {"properties",
         Json{{"type", Json{{"anyOf",
                             Json::array({Json{{"enum", others}},
                                          Json{{"type", "integer"}, {"minimum", first}, {"maximum", 0xFFFFFFFFLL}}})}}},
              {"fields", Json{{"type", "object"}, {"maxProperties", 0}}}}}});
    // Taken only after the last definition was added: ordered_json keeps its members in a vector,
    // so an insertion into `defs` can move them and leave an earlier reference dangling.
    Json& element = defs["element"];
    // Only demands an object here; which names and values it may hold is left to `anyOf`, which
    // depends on the type.
    element["properties"]["fields"] =
        Json{{"type", "object"},
             {"description", "the element type's catalogue fields (docs/project-model.md), by the alternatives below"}};
    element["anyOf"] = variants;
    // The ordered JSON type keeps the members in the order of the input, so regenerating doesn't
    // shuffle the parts left alone.
    return root.dump(2) + "\n";
}

namespace {

// The positions after the begin line and of the end line.
std::optional<std::pair<std::size_t, std::size_t>> Markers(std::string_view page) {
    const std::size_t begin = page.find(kCatalogueBegin);
    if (begin == std::string_view::npos)
        return std::nullopt;
    // The generated part starts on the next line, so whatever else stands on the begin line is
    // kept.
    const std::size_t afterBegin = page.find('\n', begin);
    // Searching from the begin marker on ignores an end marker that stands earlier in the page.
    const std::size_t end = page.find(kCatalogueEnd, begin);
    // The end marker has to lie beyond the begin line. With the line feed at 20, an end at 21 is
    // an empty part, while one before that would make the length in GeneratedPart wrap around.
    if (afterBegin == std::string_view::npos || end == std::string_view::npos || end < afterBegin + 1) {
        return std::nullopt;
    }
    return std::pair(afterBegin + 1, end);
}

}  // namespace

// An empty part comes back as an empty string; nullopt is kept for a page without a usable pair of
// markers.
std::optional<std::string> GeneratedPart(std::string_view page) {
    const auto m = Markers(page);
    if (!m)
        return std::nullopt;
    return std::string(page.substr(m->first, m->second - m->first));
}

// Both markers stay in place, so the result can be replaced again. `part` goes in unchanged and
// should end with a line feed, as the text of CatalogueTablesMarkdown does, or the end marker
// joins its last line.
std::optional<std::string> ReplaceGeneratedPart(std::string_view page, std::string_view part) {
    const auto m = Markers(page);
    if (!m)
        return std::nullopt;
    return std::string(page.substr(0, m->first)) + std::string(part) + std::string(page.substr(m->second));
}

}  // namespace tarvik::test
