// The JSON project format: reading record by record as the text arrives, each
// record checked with the faults named by JSON path, and the deterministic
// writer; see project_json.h and docs/project-model.md.
#include "services/project_json.h"

#include "platform/text.h"
#include "services/project_catalogue.h"
#include "services/project_fields.h"
#include "services/project_records.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <istream>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <streambuf>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace tarvik {
namespace {

using Json = nlohmann::ordered_json;

// The exception that carries a finished message, path included, from the check that met it out to
// StreamReader::guard or ValidateProject. It is no std::exception, so a handler for the JSON
// library's errors does not take it.
struct Fault {
    std::string text;
};

// Leaves by throwing, so the callers go on below a failed test as if it had held, without an else
// or a return.
[[noreturn]] void fault(const std::string& path, std::string_view reason) {
    throw Fault{fmt::format("{}: {}", path, reason)};
}

// Paths grow from the root outwards: "$" and "drivers" give "$.drivers", and the overload for an
// index turns that with 3 into "$.drivers[3]".
std::string at(const std::string& path, std::string_view key) {
    return fmt::format("{}.{}", path, key);
}
std::string at(const std::string& path, std::size_t index) {
    return fmt::format("{}[{}]", path, index);
}

// Hands back `j` itself, so that a caller can check and bind a value in one line. The reference
// lives only as long as the JSON value passed in.
const Json& object(const Json& j, const std::string& path, std::initializer_list<const char*> keys) {
    if (!j.is_object())
        fault(path, "an object is expected");
    // An unknown key is a fault and not skipped: a misspelled optional field would otherwise be
    // read as missing and quietly take its default.
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* k : keys)
            known = known || key == k;
        if (!known)
            fault(at(path, key), "no such field");
    }
    return j;
}

// The pointer leads into `o` and is valid while `o` lives unchanged. A key that is present with
// the value null is found, and then fails the type check of the caller instead of taking a
// default.
const Json* member(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

// An empty `def` makes the key required. The default is returned without the range check, so it
// has to be a value that the caller's type can hold.
std::int64_t integer(const Json& o, const std::string& path, const char* key, std::int64_t min, std::int64_t max,
                     std::optional<std::int64_t> def) {
    const Json* v = member(o, key);
    if (!v) {
        if (!def)
            fault(at(path, key), "missing");
        return *def;
    }
    // The library keeps 5.0 as a floating-point number, so it is refused here although its value
    // is whole.
    if (!v->is_number_integer())
        fault(at(path, key), "an integer is expected");
    // A number above INT64_MAX is held at INT64_MAX, so that it fails the range check below as too
    // large. Converted directly, 18446744073709551615 would become -1 and the message would name a
    // number that is not in the file.
    const std::int64_t n =
        v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX ? INT64_MAX : v->get<std::int64_t>();
    if (n < min || n > max)
        fault(at(path, key), fmt::format("{} lies outside {} .. {}", n, min, max));
    return n;
}

// `required` asks for the key only; an empty text that is given passes. Records that need a
// non-empty text test that in their own check function.
std::string text(const Json& o, const std::string& path, const char* key, bool required = false) {
    const Json* v = member(o, key);
    if (!v) {
        if (required)
            fault(at(path, key), "missing");
        return {};
    }
    if (!v->is_string())
        fault(at(path, key), "a text is expected");
    return v->get<std::string>();
}

bool boolean(const Json& o, const std::string& path, const char* key, bool def) {
    const Json* v = member(o, key);
    if (!v)
        return def;
    if (!v->is_boolean())
        fault(at(path, key), "true or false is expected");
    return v->get<bool>();
}

const Json& array(const Json& o, const std::string& path, const char* key) {
    // A missing array reads as an empty one. The static gives the returned reference something to
    // refer to after the call, and callers can loop without asking whether the key was there.
    static const Json empty = Json::array();
    const Json* v = member(o, key);
    if (!v)
        return empty;
    if (!v->is_array())
        fault(at(path, key), "an array is expected");
    return *v;
}

template <typename T>
T number(const Json& o, const std::string& path, const char* key, std::optional<std::int64_t> def) {
    // The range of T is the allowed range, so the cast cannot change the value: for a
    // std::uint16_t, 65536 is refused and not wrapped to 0.
    return static_cast<T>(integer(o, path, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), def));
}

// Reads the bytes an element carries outside its named fields, as offset -> bytes. Only the start
// offset and the form are checked here; whether the bytes stay inside the structure and clear of
// named fields is decided in checkMaskRow, which knows the element's type.
std::map<std::uint16_t, std::vector<std::uint8_t>> readUnnamed(const Json& o, const std::string& path) {
    std::map<std::uint16_t, std::vector<std::uint8_t>> out;
    const Json* u = member(o, "unnamed");
    if (!u)
        return out;
    const std::string p = at(path, "unnamed");
    if (!u->is_object())
        fault(p, "an object of offset -> hexadecimal bytes is expected");
    for (const auto& [key, value] : u->items()) {
        unsigned offset = 0;
        const std::string_view k(key);
        // "0x03c" is read in base 16 and gives 60, while "60" is read in base 10 and gives the
        // same offset. A bare "0x" is too short for the first form and fails as a decimal, because
        // parsing stops at the "x".
        const bool hex = k.size() > 2 && k.substr(0, 2) == "0x";
        const auto [ptr, ec] = std::from_chars(k.data() + (hex ? 2 : 0), k.data() + k.size(), offset, hex ? 16 : 10);
        // from_chars stops at the first character it cannot use and still reports success, so the
        // end pointer must be compared too: "12z" would otherwise pass as 12.
        if (ec != std::errc() || ptr != k.data() + k.size() || offset >= MaskStructure::kSize) {
            fault(at(p, key), "the key must be an offset inside the structure (\"0x03c\")");
        }
        if (!value.is_string())
            fault(at(p, key), "hexadecimal bytes are expected");
        const std::string hexText = value.get<std::string>();
        // Two digits make one byte, so an odd count is refused. An empty text is refused too: an
        // entry has to carry at least one byte.
        if (hexText.size() % 2 != 0 || hexText.empty())
            fault(at(p, key), "hexadecimal bytes are expected");
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < hexText.size(); i += 2) {
            unsigned b = 0;
            // Parses exactly two digits. For "3f" the value is 63 and the pointer stands behind
            // both; for "3g" it stops after the "3" and the pair is refused.
            const auto [bp, bec] = std::from_chars(hexText.data() + i, hexText.data() + i + 2, b, 16);
            if (bec != std::errc() || bp != hexText.data() + i + 2)
                fault(at(p, key), "hexadecimal bytes are expected");
            bytes.push_back(static_cast<std::uint8_t>(b));
        }
        // Stored by number, not by spelling: two keys that mean the same offset share one entry,
        // and the later one in the object stays.
        out[static_cast<std::uint16_t>(offset)] = std::move(bytes);
    }
    return out;
}

// A float field: a number, kept as the pattern of its float, or "0x" + 8
// hexadecimal digits for a pattern that is no finite number.
std::uint32_t floatPattern(const Json& v, const std::string& path) {
    if (v.is_string()) {
        const std::string t = v.get<std::string>();
        std::uint32_t bits = 0;
        // The minimum keeps the pointer inside a text shorter than the prefix; from_chars then
        // sees an empty range and reports an error, so the test below refuses it.
        const char* digits = t.data() + std::min<std::size_t>(2, t.size());
        const auto [q, ec] = std::from_chars(digits, t.data() + t.size(), bits, 16);
        // The length of 10 demands the full eight digits: "0x7f800000" is accepted, "0x7f8" is
        // not, although both would parse as hexadecimal.
        if (t.size() != 10 || t.compare(0, 2, "0x") != 0 || ec != std::errc() || q != t.data() + t.size()) {
            fault(path, "a number or a pattern \"0x\" + 8 hexadecimal digits is expected");
        }
        return bits;
    }
    if (!v.is_number())
        fault(path, "a number is expected");
    const double d = v.get<double>();
    // Tested on the double before the cast, because converting a value beyond the range of float
    // has no defined result.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        fault(path, "too large for a float");
    // Keeps the bits of the nearest float, not the decimal number: 1.0 becomes 0x3f800000. Values
    // of float fields stay in this form in the model, and floatJson turns them back.
    return std::bit_cast<std::uint32_t>(static_cast<float>(d));
}

// The JSON form of a float pattern: the shortest number that reads back as the same float.
Json floatJson(std::int64_t pattern) {
    // fmt prints the shortest digits that identify the float, and the detour through a double
    // keeps just those: the float nearest to 0.1 is written as 0.1, not as 0.10000000149011612. An
    // infinity or NaN has no JSON number, so its pattern is written in the text form that
    // floatPattern reads.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    return std::isfinite(f) ? Json(std::stod(fmt::format("{}", f))) : Json(fmt::format("0x{:08x}", pattern));
}

// Reads the keys that a mask's background and its elements share. `e.nType` must be set before the
// call, because the type decides how the named fields are looked up and read.
void readCommon(const Json& j, const std::string& path, ProjectMaskElement& e) {
    e.nId = number<std::uint32_t>(j, path, "id", std::nullopt);
    e.nX = number<std::uint16_t>(j, path, "x", 0);
    e.nY = number<std::uint16_t>(j, path, "y", 0);
    e.nUserType = number<std::uint8_t>(j, path, "userType", 0);
    e.nLogicalId = number<std::uint16_t>(j, path, "logicalId", 0);
    // Apart from the required ID, a missing number is 0 here. The export writes these keys for
    // each mask and element even in the form without defaults, since the section of the masks has
    // no defaults to leave out.
    e.nKind = number<std::uint32_t>(j, path, "kind", 0);
    if (const Json* f = member(j, "fields")) {
        const std::string p = at(path, "fields");
        if (!f->is_object())
            fault(p, "an object of named fields is expected");
        for (const auto& [name, value] : f->items()) {
            std::vector<std::int64_t> values;
            const CatalogueField* field = FindField(e.nType, name);
            // A name that the catalogue does not know is read as integers and kept;
            // CheckElementFields sees it later, in checkMaskRow, together with the rest of the
            // element.
            const FieldKind kind = field ? field->kind : FieldKind::I32;
            // Reads one value with its own path, so that a fault in an array names the index:
            // "$.masks[0].elements[2].fields.NAME[1]".
            auto one = [&](const Json& v, const std::string& vp) {
                if (kind == FieldKind::F32) {
                    values.push_back(floatPattern(v, vp));
                    return;
                }
                if (!v.is_number_integer())
                    fault(vp, "an integer is expected");
                // Values are kept as signed 64-bit integers, so a larger unsigned one is refused
                // before get() could turn it into a negative number.
                if (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX)
                    fault(vp, "too large");
                values.push_back(v.get<std::int64_t>());
            };
            if (kind == FieldKind::Text) {  // a string, kept as its code points
                if (!value.is_string())
                    fault(at(p, name), "a text is expected");
                const std::string utf8 = value.get<std::string>();
                // decodeUtf8 moves `pos` on by the bytes it takes. The field holds one value per
                // code point: "é" is two bytes of UTF-8 and one value, 233.
                for (std::size_t pos = 0; pos < utf8.size();)
                    values.push_back(decodeUtf8(utf8, pos));
            } else if (value.is_array()) {
                for (std::size_t i = 0; i < value.size(); ++i)
                    one(value[i], at(at(p, name), i));
            } else {
                // A single value and an array of one value give the same vector; the writer uses
                // the single form for both.
                one(value, at(p, name));
            }
            // Assigned only after the whole value was read, so a fault on the way leaves no
            // half-filled field in the element.
            e.fields[name] = std::move(values);
        }
    }
    e.unnamed = readUnnamed(j, path);
}

// The type may be a catalogue name or a plain number. The number lets a type without a catalogue
// entry pass through export and import, as writeCommon writes such a type by its code.
std::uint32_t elementType(const Json& j, const std::string& path) {
    const Json* t = member(j, "type");
    if (!t)
        fault(at(path, "type"), "missing");
    if (t->is_string()) {
        const ElementTypeInfo* info = FindElementType(std::string_view(t->get_ref<const std::string&>()));
        if (!info)
            fault(at(path, "type"), fmt::format("no element type '{}'", t->get<std::string>()));
        return info->nCode;
    }
    return number<std::uint32_t>(j, path, "type", std::nullopt);
}

// --- the records: one reader each, from the record's JSON value -----------------

// --- the flat record kinds: one mapping each over its field table --------------------
// The mapping visits every field of the record with its row of the table; the IO
// reads the field from the JSON object (JsonReadIO), writes it into one (JsonWriteIO)
// or notes the key (the keys an object may have, the defaults the export leaves out).

template <typename IO, typename P>
requires FlatRecord<std::remove_const_t<P>>
void Mapping(IO& io, P& x) {
    // One visit serves the three IO classes. `P` is const when writing and not when reading, so
    // the member handed to `io.field` is const or writable as the IO needs.
    ForEachField<std::remove_const_t<P>>([&](const auto& f, std::size_t) { io.field(f, x.*(f.member)); });
}

// A text: its numbers, then its languages.
template <typename IO, typename T>
requires std::is_same_v<std::remove_const_t<T>, ProjectText>
void Mapping(IO& io, T& x) {
    using P = ProjectText;
    // Spelled out in the form of a field table, since the languages are no plain member. The order
    // of these calls is the order of the keys in the export, and only "id" is required among the
    // three.
    io.field(Field<P, decltype(P::nId)>{.pszKey = "id", .pszColumn = "id", .member = &P::nId, .bRequired = true}, x.nId);
    io.field(Field<P, decltype(P::nLogicalId)>{.pszKey = "logicalId", .pszColumn = "logical_id", .member = &P::nLogicalId}, x.nLogicalId);
    io.field(Field<P, decltype(P::bUnused)>{.pszKey = "unused", .pszColumn = "unused", .member = &P::bUnused}, x.bUnused);
    io.languages("texts", x.mapTexts);
}

// The record kinds with a mapping.
template <typename P>
concept MappedRecord = FlatRecord<P> || std::is_same_v<P, ProjectText>;

// Reads each field from the record's object, checked as its type and row ask.
class JsonReadIO {
public:
    // Keeps references to both arguments, so the object and the path string must outlive the
    // reader. readRecord holds them for the whole mapping.
    JsonReadIO(const Json& j, const std::string& path) : m_j(j), m_path(path) {}

    // The member's own type picks the reader at compile time: text, bool, or an integer in the
    // range of that type. A required number gets no default, which makes integer() report it as
    // missing.
    template <typename F, typename M>
    void field(const F& f, M& value) {
        if constexpr (kTextMember<M>) {
            value = text(m_j, m_path, f.pszKey, f.bRequired);
        } else if constexpr (std::is_same_v<M, bool>) {
            // Whether a bool is required is not asked here: a missing one takes the default of its
            // row.
            value = boolean(m_j, m_path, f.pszKey, f.nDefault != 0);
        } else {
            value = number<M>(m_j, m_path, f.pszKey, f.bRequired ? std::nullopt : std::optional(f.nDefault));
        }
    }

    // An object of language code -> text (required).
    void languages(const char* key, std::map<std::uint16_t, std::string>& texts) {
        const Json* languages = member(m_j, key);
        const std::string lp = at(m_path, key);
        // Without the key there is a fault, and an empty object is let through; checkText then
        // refuses a text that has no language.
        if (!languages)
            fault(lp, "missing");
        if (!languages->is_object())
            fault(lp, "an object of language code -> text is expected");
        for (const auto& [code, value] : languages->items()) {
            unsigned n = 0;
            const auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), n);
            // The whole key has to be a decimal number up to 65535. An empty key, a sign or a
            // blank in front makes from_chars fail, and trailing characters show in the end
            // pointer.
            if (ec != std::errc() || ptr != code.data() + code.size() || n > 0xFFFF) {
                fault(at(lp, code), "the key must be a language code (\"1031\")");
            }
            if (!value.is_string())
                fault(at(lp, code), "a text is expected");
            texts[static_cast<std::uint16_t>(n)] = value.get<std::string>();
        }
    }

private:
    const Json& m_j;
    const std::string& m_path;
};

// Writes each field into the record's object, in the order of the table.
class JsonWriteIO {
public:
    // An ordered object: keys keep the order in which they were first set, which is what makes the
    // export follow the tables and come out the same each time.
    Json j = Json::object();

    template <typename F, typename M>
    void field(const F& f, const M& value) {
        j[f.pszKey] = value;
    }

    void languages(const char* key, const std::map<std::uint16_t, std::string>& texts) {
        Json languages = Json::object();
        // The map runs in ascending order of the number, so 1031 comes before 2057 however the
        // texts were entered.
        for (const auto& [language, value] : texts)
            languages[std::to_string(language)] = value;
        j[key] = std::move(languages);
    }
};

// Notes the keys, and the value import takes for each key that may be missing.
class JsonKeysIO {
public:
    // The full set of keys the object may have, required ones included; readRecord refuses a key
    // that is not among them.
    std::vector<const char*> keys;
    std::vector<std::pair<const char*, Json>> defaults;

    template <typename F, typename M>
    void field(const F& f, const M&) {
        keys.push_back(f.pszKey);
        // A required key must not be offered as one to leave out: an export without it could not
        // be read back.
        if (f.bRequired)
            return;
        // The three cases mirror those of JsonReadIO::field. They have to agree on the default, or
        // a value left out on export would come back as a different one.
        if constexpr (kTextMember<M>) {
            defaults.emplace_back(f.pszKey, "");
        } else if constexpr (std::is_same_v<M, bool>) {
            defaults.emplace_back(f.pszKey, f.nDefault != 0);
        } else {
            defaults.emplace_back(f.pszKey, f.nDefault);
        }
    }

    // Listed as a known key but without a default, because JsonReadIO::languages requires it.
    void languages(const char* key, const std::map<std::uint16_t, std::string>&) { keys.push_back(key); }
};

// Runs the mapping once per record kind over a default-constructed record, of which only the
// member types matter, and keeps the result for the rest of the program. readRecord takes the keys
// from it and Sections() the defaults.
template <MappedRecord P>
const JsonKeysIO& KeysOf() {
    static const JsonKeysIO io = [] {
        JsonKeysIO k;
        P x;
        Mapping(k, x);
        return k;
    }();
    return io;
}

// The record's object: no key outside its table, then each field in the order of the table.
template <MappedRecord P>
P readRecord(const Json& v, const std::string& p) {
    const std::vector<const char*>& keys = KeysOf<P>().keys;
    if (!v.is_object())
        fault(p, "an object is expected");
    // The unknown keys come before the fields, so a misspelled required key is reported as "no
    // such field" and not as a missing one under its right name.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
            fault(at(p, key), "no such field");
        }
    }
    P x;
    JsonReadIO io(v, p);
    Mapping(io, x);
    return x;
}

// Calendars hold nested arrays, which no flat field table describes, so they are read by hand. The
// defaults used here are repeated in the calendar row of Sections(); change both together.
ProjectCalendar readCalendar(const Json& v, const std::string& p) {
    const Json& j = object(v, p, {"id", "name", "inUse", "actions", "switchTimes"});
    ProjectCalendar c;
    c.nId = number<std::uint32_t>(j, p, "id", std::nullopt);
    c.strName = text(j, p, "name");
    c.bInUse = boolean(j, p, "inUse", true);
    const Json& actions = array(j, p, "actions");
    for (std::size_t a = 0; a < actions.size(); ++a) {
        const std::string ap = at(at(p, "actions"), a);
        const Json& aj = object(actions[a], ap, {"kind", "table", "params"});
        ProjectCalendarAction x;
        x.nKind = number<std::uint8_t>(aj, ap, "kind", std::nullopt);
        x.nTable = static_cast<std::uint8_t>(integer(aj, ap, "table", 0, 29, 0));
        const Json& params = array(aj, ap, "params");
        // Has to come before the loop, which uses the index of the parameter as an index into the
        // fixed array `abParams`.
        if (params.size() > 6)
            fault(at(ap, "params"), "at most 6 parameter bytes");
        for (std::size_t b = 0; b < params.size(); ++b) {
            const std::string bp = at(at(ap, "params"), b);
            // An unsigned number beyond the signed range comes out of get() negative, so the lower
            // bound refuses it as well: 18446744073709551615 is seen as -1.
            if (!params[b].is_number_integer() || params[b].get<std::int64_t>() < 0 ||
                params[b].get<std::int64_t>() > 255) {
                fault(bp, "a byte (0 .. 255) is expected");
            }
            // Fewer than six parameters are allowed; the places not given keep what a new
            // ProjectCalendarAction holds.
            x.abParams[b] = static_cast<std::uint8_t>(params[b].get<std::int64_t>());
        }
        c.actions.push_back(x);
    }
    const Json& tables = array(j, p, "switchTimes");
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::string tp = at(at(p, "switchTimes"), t);
        const Json& tj = object(tables[t], tp, {"table", "entries"});
        ProjectSwitchTimes x;
        // Required here, while an action's table may be missing and is then 0: a list of switch
        // times without its table number would belong to nothing.
        x.nTable = static_cast<std::uint8_t>(integer(tj, tp, "table", 0, 29, std::nullopt));
        const Json& entries = array(tj, tp, "entries");
        // As with the parameters, the limit guards the fixed array that the loop below fills by
        // index.
        if (entries.size() > 8)
            fault(at(tp, "entries"), "at most 8 entries");
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const std::string ep = at(at(tp, "entries"), e);
            // The bytes of an entry are known by their place only, so a shorter entry cannot be
            // filled up and exactly four are asked for.
            if (!entries[e].is_array() || entries[e].size() != 4)
                fault(ep, "an entry of 4 bytes is expected");
            for (std::size_t b = 0; b < 4; ++b) {
                const Json& bv = entries[e][b];
                if (!bv.is_number_integer() || bv.get<std::int64_t>() < 0 || bv.get<std::int64_t>() > 255) {
                    fault(at(ep, b), "a byte (0 .. 255) is expected");
                }
                x.aEntries[e][b] = static_cast<std::uint8_t>(bv.get<std::int64_t>());
            }
        }
        c.tables.push_back(x);
    }
    return c;
}

// A mask with its elements: the rows of the mask field table, the background first.
std::vector<ProjectMaskElement> readMask(const Json& v, const std::string& p) {
    // The mask's own object is also its background, so it knows no "field" or "type": both are
    // fixed below. The elements further down have a list of keys of their own.
    const Json& j =
        object(v, p, {"name", "id", "logicalId", "x", "y", "userType", "kind", "fields", "unnamed", "elements"});
    ProjectMaskElement background;
    background.strMask = text(j, p, "name", true);
    // Field 0 with type 0 marks the background. Set before readCommon, which looks up the named
    // fields by the type.
    background.nField = 0;
    background.nType = 0;
    readCommon(j, p, background);
    const Json& elements = array(j, p, "elements");
    std::vector<ProjectMaskElement> rows;
    rows.reserve(1 + elements.size());
    rows.push_back(std::move(background));
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const std::string ep = at(at(p, "elements"), k);
        const Json& ej = object(
            elements[k], ep, {"field", "id", "type", "x", "y", "userType", "logicalId", "kind", "fields", "unnamed"});
        ProjectMaskElement e;
        // Read from the first row, because `background` was moved from. Each row carries the
        // mask's name, which ties the flat rows together after the grouping is gone.
        e.strMask = rows[0].strMask;
        e.nField = number<std::int16_t>(ej, ep, "field", std::nullopt);
        // Must stand before readCommon: with the type still unset the fields would be looked up in
        // the wrong part of the catalogue.
        e.nType = elementType(ej, ep);
        readCommon(ej, ep, e);
        rows.push_back(std::move(e));
    }
    return rows;
}

// --- the checks of a record: limits, code page, unique keys ----------------------
// Each takes the record's JSON path; a path below it is made only for a fault.

using L = ProjectLimits;

// A NUL would end the text early in its record ("AB\0CD" and "AB\0EF" both become "AB").
void checkNoNul(const std::string& path, std::string_view key, std::string_view value) {
    if (value.find('\0') != std::string_view::npos) {
        // The position is the byte offset in the UTF-8 text, counted from 0, not a count of
        // characters.
        fault(at(path, key), fmt::format("a NUL character at position {} is not allowed", value.find('\0')));
    }
}

// A text that a record holds in the code page: no NUL, every character in the
// code page (a lost one would become "?"), at most `max` characters.
void checkRecordText(const std::string& path, std::string_view key, std::string_view value, std::size_t max) {
    checkNoNul(path, key, value);
    // The code page is the one active at the moment of the check, so the same text can pass under
    // one code page and fail under another.
    const CodePage& page = CodePage::active();
    std::size_t n = 0;
    // `pos` is moved on by decodeUtf8 while `n` counts the characters taken, so the limit is
    // compared with characters and not with bytes: "é" counts as one although it is two bytes
    // long.
    for (std::size_t pos = 0; pos < value.size(); ++n) {
        // Remembers where the character began, so that the message can quote its original bytes
        // next to the U+ number.
        const std::size_t start = pos;
        const char32_t cp = decodeUtf8(value, pos);
        bool mapped = false;
        page.fromUnicode(cp, &mapped);
        if (!mapped) {
            fault(at(path, key),
                  fmt::format("the character '{}' (U+{:04X}) is not in the code page {} that its record uses",
                              value.substr(start, pos - start), static_cast<std::uint32_t>(cp), page.name()));
        }
    }
    if (n > max) {
        fault(at(path, key), fmt::format("a text of {} characters is longer than the {} its record can carry", n, max));
    }
}

// UTF-16 code units of a UTF-8 text (two for a code point beyond U+FFFF).
std::size_t utf16Units(std::string_view text) {
    // For "a" followed by U+1F600 the result is 3: one unit for the letter and two for the
    // surrogate pair.
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size();)
        n += decodeUtf8(text, pos) >= 0x10000 ? 2 : 1;
    return n;
}

// Every text of a flat record kind against its row's limit, in the order of the table.
template <typename P>
void checkRecordTexts(const P& x, const std::string& p) {
    // Numbers and flags are skipped at compile time; only text members have a limit in characters
    // to compare with.
    ForEachField<P>([&](const auto& f, std::size_t) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        if constexpr (kTextMember<M>)
            checkRecordText(p, f.pszKey, x.*(f.member), f.nMaxChars);
    });
}

// Only asks `keys`, and does not enter the driver there. The caller notes or adds the record after
// the check has passed; done before, each record would collide with itself.
void checkDriver(const ProjectDriver& x, const std::string& p, ProjectKeys& keys) {
    if (keys.holds(ProjectKey::Driver, x.nNumber)) {
        fault(at(p, "number"), fmt::format("driver number {} is given twice", x.nNumber));
    }
    checkRecordTexts(x, p);
}

void checkDevice(const ProjectDevice& x, const std::string& p, ProjectKeys& keys) {
    if (keys.holds(ProjectKey::Device, x.nNumber)) {
        fault(at(p, "number"), fmt::format("device number {} is given twice", x.nNumber));
    }
    checkRecordTexts(x, p);
}

// A data point is unique twice over, by its ID and by its name, which is why two keys are asked.
void checkDataPoint(const ProjectDataPoint& x, const std::string& p, ProjectKeys& keys) {
    if (keys.holds(ProjectKey::DataPointId, x.nId)) {
        fault(at(p, "id"), fmt::format("data point ID {} is given twice", x.nId));
    }
    if (x.strName.empty())
        fault(at(p, "name"), "a data point needs a name");
    // This key is the name alone, and the number given with it is a filler that MemoryKeys does
    // not look at.
    if (keys.holds(ProjectKey::DataPointName, 0, x.strName)) {
        fault(at(p, "name"), fmt::format("data point name '{}' is given twice", x.strName));
    }
    checkRecordTexts(x, p);
}

void checkText(const ProjectText& x, const std::string& p, ProjectKeys& keys) {
    if (keys.holds(ProjectKey::Text, x.nId))
        fault(at(p, "id"), fmt::format("text ID {} is given twice", x.nId));
    if (x.mapTexts.empty())
        fault(at(p, "texts"), "a text needs at least one language");
    for (const auto& [language, value] : x.mapTexts) {
        const std::size_t units = utf16Units(value);
        // The limit is in UTF-16 units, not characters, since two units go to a code point beyond
        // U+FFFF. The path is put together only inside this branch, as texts are many and faults
        // rare in a good file.
        if (units > L::kTextUnits || value.find('\0') != std::string::npos) {
            const std::string lp = at(p, "texts");
            // Throws if there is a NUL, so the fault about the length below is reached only by a
            // text that is really too long.
            checkNoNul(lp, std::to_string(language), value);
            fault(at(lp, std::to_string(language)),
                  fmt::format("a text of {} UTF-16 units is longer than the {} its record can carry", units,
                              L::kTextUnits));
        }
    }
}

// Only for the three sections that list files. Anything that is neither bitmaps nor fonts is taken
// as menus, so another section passed here would get the wrong key.
ProjectKey fileKey(ProjectSection files) {
    return files == ProjectSection::Bitmaps ? ProjectKey::Bitmap
           : files == ProjectSection::Fonts ? ProjectKey::Font
                                            : ProjectKey::Menu;
}

void checkFileEntry(ProjectSection files, const ProjectFileEntry& x, const std::string& p, ProjectKeys& keys) {
    if (keys.holds(fileKey(files), x.nId))
        fault(at(p, "id"), fmt::format("ID {} is given twice", x.nId));
    // A name of blanks alone counts as none. The name is stored as given, since the trimmed copy
    // serves this test only.
    if (trim(x.strFile).empty())
        fault(at(p, "file"), "a file name is needed");
    checkRecordTexts(x, p);
}

// The limits are tested again although readCalendar has tested some of them: ValidateProject runs
// this on a model in memory that need not have come from JSON.
void checkCalendar(const ProjectCalendar& c, const std::string& p, ProjectKeys& keys) {
    if (keys.holds(ProjectKey::Calendar, c.nId))
        fault(at(p, "id"), fmt::format("calendar ID {} is given twice", c.nId));
    checkRecordText(p, "name", c.strName, L::kCalendarName);
    if (c.actions.size() > L::kCalendarActions)
        fault(at(p, "actions"), "at most 50 actions");
    // Marks the tables met so far in this calendar, to find a second list of switch times for the
    // same one.
    std::bitset<256> tables;
    for (std::size_t t = 0; t < c.tables.size(); ++t) {
        const std::string tp = at(at(p, "switchTimes"), t);
        // The range comes first and the duplicate second, so the bitset is only asked for numbers
        // that are valid tables.
        if (c.tables[t].nTable >= L::kCalendarTables)
            fault(at(tp, "table"), "table numbers are 0 .. 29");
        if (tables.test(c.tables[t].nTable)) {
            fault(at(tp, "table"), fmt::format("table {} is given twice", c.tables[t].nTable));
        }
        tables.set(c.tables[t].nTable);
    }
    // Actions are tested for the range alone: several of them may name the same table, unlike the
    // lists of switch times.
    for (std::size_t a = 0; a < c.actions.size(); ++a) {
        if (c.actions[a].nTable >= L::kCalendarTables) {
            fault(at(at(at(p, "actions"), a), "table"), "table numbers are 0 .. 29");
        }
    }
}

// One row of the mask field table at the JSON path of the grouped form
// (masks[i] for the background, masks[i].elements[k] for an element);
// `first`: the first row of its mask.
void checkMaskRow(const ProjectMaskElement& e, const std::string& p, bool first, ProjectKeys& keys) {
    // The later rows of a mask carry the same name, so testing it once is enough, and the fault
    // then points to the mask itself.
    if (first) {
        if (e.strMask.empty())
            fault(at(p, "name"), "a mask needs a name");
        if (trimRight(e.strMask).size() != e.strMask.size())
            fault(at(p, "name"), "a name ends without blanks");
        checkRecordText(p, "name", e.strMask, L::kMaskName);
    }
    // Field number and type must agree in both directions: field 0 is the only one with type 0,
    // and the other branch refuses type 0 for an element.
    if (e.nField == 0) {
        if (e.nType != 0)
            fault(at(p, "type"), "field 0 is the background (type 0)");
        // The key is the pair of mask name and field number. A second mask of the same name is
        // caught here as well, because its background has field 0 again.
        if (keys.holds(ProjectKey::MaskField, 0, e.strMask))
            fault(p, "a second background of the mask");
        // A mask's ID is that of its background row, so only background rows are compared under
        // this key. The IDs of elements are left to ElementIds.
        if (keys.holds(ProjectKey::MaskId, e.nId))
            fault(at(p, "id"), fmt::format("mask ID {} is given twice", e.nId));
    } else {
        if (e.nField < 1)
            fault(at(p, "field"), "element field numbers start at 1");
        if (e.nType == 0)
            fault(at(p, "type"), "only field 0 is a background");
        if (keys.holds(ProjectKey::MaskField, e.nField, e.strMask)) {
            fault(at(p, "field"), fmt::format("field number {} is given twice", e.nField));
        }
    }
    // The result is a message when something is wrong and empty otherwise, so a value in it is the
    // fault.
    if (const auto bad = CheckElementFields(e))
        fault(at(p, "fields"), *bad);
    // Unnamed bytes must lie outside every named field, where packing keeps them.
    for (const auto& [offset, bytes] : e.unnamed) {
        const std::string up = at(at(p, "unnamed"), fmt::format("0x{:03x}", offset));
        // Tested for the whole run before the single bytes. Bytes that end exactly at the
        // structure's size are accepted.
        if (offset + bytes.size() > MaskStructure::kSize)
            fault(up, "the bytes reach past the structure");
        for (std::size_t b = 0; b < bytes.size(); ++b) {
            const std::size_t o = offset + b;
            // The start of the structure, as long as the longest mask name, counts as a named
            // field too, though it stands in no catalogue list.
            bool inField = o < L::kMaskName;
            for (const CatalogueField& f : CommonMaskFields()) {
                // A field covers its width times its count, the end not included: at offset 0x10
                // with width 2 and count 3 that is 0x10 to 0x15, and 0x16 is free.
                inField = inField || (o >= f.nOffset && o < f.nOffset + FieldWidth(f.kind) * f.nCount);
            }
            // For a type without a catalogue entry only the name and the common fields can be
            // compared.
            if (const ElementTypeInfo* t = FindElementType(e.nType)) {
                for (const CatalogueField& f : t->fields) {
                    inField = inField || (o >= f.nOffset && o < f.nOffset + FieldWidth(f.kind) * f.nCount);
                }
            }
            if (inField)
                fault(up, fmt::format("byte 0x{:03x} lies in a named field", o));
        }
    }
}

// The element IDs of one mask, which its elements do not share (the
// background's ID is the mask's, unique among the masks); a second element
// with an ID is refused at the JSON path of its "id".
class ElementIds {
public:
    // insert() reports whether the ID was new, so test and entry are one step. Background rows are
    // passed over without being entered. One object serves one mask; a shared one would refuse IDs
    // that different masks may both use.
    void check(const ProjectMaskElement& e, const std::string& p) {
        if (e.nField != 0 && !m_ids.insert(e.nId).second) {
            fault(at(p, "id"), fmt::format("element ID {} is given twice in the mask", e.nId));
        }
    }

private:
    std::unordered_set<std::int64_t> m_ids;
};

// The keys of the records delivered so far, in memory: for a model that is
// in memory anyway (ValidateProject, ProjectFromJson).
class MemoryKeys final : public ProjectKeys {
public:
    // The key decides where to look: data point names in their own set, mask fields by name and
    // then number, and the rest by number in the set of that key.
    bool holds(ProjectKey key, std::int64_t number, std::string_view name) override {
        if (key == ProjectKey::DataPointName)
            return m_names.contains(name);
        if (key == ProjectKey::MaskField) {
            const auto it = m_fields.find(name);
            return it != m_fields.end() && it->second.contains(number);
        }
        return m_numbers[static_cast<std::size_t>(key)].contains(number);
    }
    // Enters a key without asking whether it is there already; the check functions do that
    // beforehand through holds().
    void note(ProjectKey key, std::int64_t number) { m_numbers[static_cast<std::size_t>(key)].insert(number); }
    void note(const ProjectDataPoint& x) {
        note(ProjectKey::DataPointId, x.nId);
        m_names.insert(x.strName);
    }
    // The first row of a name opens its set of fields and gives the mask the next place, counted
    // from 0: the third different name gets 2. Later rows of the name leave the place alone,
    // whatever order the rows come in.
    void note(const ProjectMaskElement& e) {
        auto it = m_fields.find(e.strMask);
        if (it == m_fields.end()) {
            it = m_fields.emplace(e.strMask, std::unordered_set<std::int64_t>{}).first;
            m_masks.emplace(e.strMask, m_masks.size());
        }
        it->second.insert(e.nField);
        if (e.nField == 0)
            note(ProjectKey::MaskId, e.nId);
    }
    // Empty for a name not met yet, which the callers use to recognise the first row of a mask.
    std::optional<std::size_t> maskPosition(std::string_view name) const {
        const auto it = m_masks.find(name);
        return it == m_masks.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }
    // Forgets the keys of one section when its records are discarded, so that the records
    // replacing them are not refused as duplicates. Data points and masks have more than a set of
    // numbers to empty.
    void forget(ProjectSection section) {
        auto drop = [&](ProjectKey key) { m_numbers[static_cast<std::size_t>(key)].clear(); };
        switch (section) {
            case ProjectSection::Drivers:
                drop(ProjectKey::Driver);
                break;
            case ProjectSection::Devices:
                drop(ProjectKey::Device);
                break;
            case ProjectSection::DataPoints:
                drop(ProjectKey::DataPointId);
                m_names.clear();
                break;
            case ProjectSection::Texts:
                drop(ProjectKey::Text);
                break;
            case ProjectSection::Bitmaps:
                drop(ProjectKey::Bitmap);
                break;
            case ProjectSection::Fonts:
                drop(ProjectKey::Font);
                break;
            case ProjectSection::Menus:
                drop(ProjectKey::Menu);
                break;
            case ProjectSection::Calendars:
                drop(ProjectKey::Calendar);
                break;
            case ProjectSection::Masks:
                drop(ProjectKey::MaskId);
                m_fields.clear();
                m_masks.clear();
                break;
        }
    }

private:
    // Together with std::equal_to<> this lets the containers be searched with a string_view,
    // without building a std::string for each lookup.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // One set for each value of ProjectKey, which is the index. The sets of DataPointName and
    // MaskField stay empty, as those keys live in the containers below. A further key needs a
    // further place here.
    std::array<std::unordered_set<std::int64_t>, 11> m_numbers;
    std::unordered_set<std::string, Hash, std::equal_to<>> m_names;
    std::unordered_map<std::string, std::unordered_set<std::int64_t>, Hash, std::equal_to<>> m_fields;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> m_masks;  // name -> place among the masks
};

// Checks a whole model with the same functions the reader uses on each record, so both report a
// fault in the same words and with the same path. Throws at the first fault; each record is noted
// only after its own check.
void validate(const ProjectData& d) {
    const std::string root = "$";
    MemoryKeys keys;
    for (std::size_t i = 0; i < d.drivers.size(); ++i) {
        checkDriver(d.drivers[i], at(at(root, "drivers"), i), keys);
        keys.note(ProjectKey::Driver, d.drivers[i].nNumber);
    }
    for (std::size_t i = 0; i < d.devices.size(); ++i) {
        checkDevice(d.devices[i], at(at(root, "devices"), i), keys);
        keys.note(ProjectKey::Device, d.devices[i].nNumber);
    }
    for (std::size_t i = 0; i < d.dataPoints.size(); ++i) {
        checkDataPoint(d.dataPoints[i], at(at(root, "dataPoints"), i), keys);
        keys.note(d.dataPoints[i]);
    }
    for (std::size_t i = 0; i < d.texts.size(); ++i) {
        checkText(d.texts[i], at(at(root, "texts"), i), keys);
        keys.note(ProjectKey::Text, d.texts[i].nId);
    }
    // The three lists of files differ only in their key in the JSON text and in the set their IDs
    // are unique in.
    for (const auto& [section, key, list] :
         {std::tuple{ProjectSection::Bitmaps, "bitmaps", &d.bitmaps},
          std::tuple{ProjectSection::Fonts, "fonts", &d.fonts}, std::tuple{ProjectSection::Menus, "menus", &d.menus}}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            checkFileEntry(section, (*list)[i], at(at(root, key), i), keys);
            keys.note(fileKey(section), (*list)[i].nId);
        }
    }
    for (std::size_t i = 0; i < d.calendars.size(); ++i) {
        checkCalendar(d.calendars[i], at(at(root, "calendars"), i), keys);
        keys.note(ProjectKey::Calendar, d.calendars[i].nId);
    }
    // Masks: the rows in any order, at the JSON paths of the grouped form.
    std::map<std::string, std::size_t> elementCount;
    // One set of IDs per mask name, kept for the whole loop, since the rows of a mask may lie
    // apart in the model.
    std::map<std::string, ElementIds, std::less<>> elementIds;
    for (const ProjectMaskElement& e : d.maskElements) {
        // Asked before the row is noted, so an empty answer means the first row of its mask. The
        // new mask's index is then the number of names so far: for rows of A, B and A the indices
        // are 0, 1 and 0.
        const std::optional<std::size_t> place = keys.maskPosition(e.strMask);
        const std::string p = at(at(root, "masks"), place.value_or(elementCount.size()));
        // This may add the name to the map, so it has to follow the line above, which takes the
        // map's size as the index of a new mask.
        std::size_t& elements = elementCount[e.strMask];
        // Elements are numbered in the order they come, with the background left out of the count,
        // just as the export places them in "elements".
        const std::string rp = e.nField == 0 ? p : at(at(p, "elements"), elements++);
        checkMaskRow(e, rp, !place, keys);
        elementIds[e.strMask].check(e, rp);
        keys.note(e);
    }
    // Possible only after the last row, because the background may follow its elements. Each name
    // in the map was noted in the loop, so its position exists.
    for (const auto& [name, count] : elementCount) {
        if (!keys.holds(ProjectKey::MaskField, 0, name)) {
            fault(at(at(root, "masks"), *keys.maskPosition(name)), "the mask has no background");
        }
    }
}

// The counterpart of readCommon. The order of the assignments is the order of the keys in the
// file. A background is written by its name, without field number and type, which the reader fills
// in as 0.
Json writeCommon(const ProjectMaskElement& e, bool background) {
    Json j;
    if (background) {
        j["name"] = e.strMask;
    } else {
        j["field"] = e.nField;
    }
    j["id"] = e.nId;
    if (!background) {
        // The catalogue name where there is one, the code otherwise; elementType reads both forms.
        const ElementTypeInfo* t = FindElementType(e.nType);
        if (t) {
            j["type"] = t->pszName;
        } else {
            j["type"] = e.nType;
        }
    }
    j["x"] = e.nX;
    j["y"] = e.nY;
    j["userType"] = e.nUserType;
    j["logicalId"] = e.nLogicalId;
    j["kind"] = e.nKind;
    Json fields = Json::object();
    // Picks the form by kind and count, so that readCommon gets the same values back: a text as a
    // string, one value alone, and several values or none as an array.
    auto put = [&](const std::string& name, const std::vector<std::int64_t>& values) {
        const CatalogueField* field = FindField(e.nType, name);
        const FieldKind kind = field ? field->kind : FieldKind::I32;
        auto value = [&](std::int64_t v) { return kind == FieldKind::F32 ? floatJson(v) : Json(v); };
        if (kind == FieldKind::Text) {
            std::string utf8;
            // Puts the code points together again as UTF-8, the reverse of the decoding in
            // readCommon.
            for (std::int64_t cp : values)
                appendUtf8(utf8, static_cast<char32_t>(cp));
            fields[name] = utf8;
        } else if (values.size() == 1) {
            fields[name] = value(values[0]);
        } else {
            Json a = Json::array();
            for (std::int64_t v : values)
                a.push_back(value(v));
            fields[name] = a;
        }
    };
    if (const ElementTypeInfo* t = FindElementType(e.nType)) {
        // Known fields go out in the order of the catalogue, not in that of the element's
        // container, so equal elements give equal text.
        for (const CatalogueField& f : t->fields) {
            if (const auto it = e.fields.find(f.pszName); it != e.fields.end())
                put(it->first, it->second);
        }
    }
    // Then the fields the catalogue does not know, so that nothing the element holds is lost on
    // export. Known ones were written above and are passed over.
    for (const auto& [name, values] : e.fields) {
        if (!FindField(e.nType, name))
            put(name, values);
    }
    j["fields"] = fields;
    if (!e.unnamed.empty()) {
        Json u = Json::object();
        // An entry at offset 60 with the bytes 1 and 255 is written as "0x03c": "01ff". The
        // padding to two digits matters, as readUnnamed takes the text apart in pairs.
        for (const auto& [offset, bytes] : e.unnamed) {
            std::string hex;
            for (std::uint8_t b : bytes)
                hex += fmt::format("{:02x}", b);
            u[fmt::format("0x{:03x}", offset)] = hex;
        }
        j["unnamed"] = u;
    }
    return j;
}

// The library's message without its "[json.exception....] " tag and position.
std::string LibraryReason(const nlohmann::json::exception& e) {
    std::string_view what = e.what();
    if (const std::size_t tag = what.find("] ");
        !what.empty() && what.front() == '[' && tag != std::string_view::npos) {
        what.remove_prefix(tag + 2);
    }
    // The library's own line and column are dropped, because the caller puts the position from
    // ChunkBuffer in front. What remains of the example is "syntax error".
    if (what.rfind("parse error at line ", 0) == 0) {
        if (const std::size_t colon = what.find(": "); colon != std::string_view::npos)
            what.remove_prefix(colon + 2);
    } else if (what.rfind("parse error: ", 0) == 0) {
        // 13 is the length of "parse error: ", the form the library uses when it has no position.
        what.remove_prefix(13);
    }
    return std::string(what);
}

// --- reading as the text arrives -------------------------------------------------

// The input as the JSON library reads it, chunk by chunk, counting lines and
// columns of what went by for the position of a syntax error.
class ChunkBuffer final : public std::streambuf {
public:
    explicit ChunkBuffer(JsonInput& input) : m_input(input) {}

    // Line and column of the character at `position` (as the library counts
    // the characters read); one past the end of the text gives the column after it.
    std::pair<std::size_t, std::size_t> lineAndColumn(std::size_t position) {
        // The characters taken so far: the finished chunks plus the used part of the current one.
        // After the end of the input the get area is empty and adds 0.
        const std::size_t read = m_nBefore + static_cast<std::size_t>(gptr() - eback());
        // Feeds the part of the current chunk up to the position into the running count and does
        // not take it back, so this is to be called once, after parsing has ended.
        if (position > m_nBefore)
            m_position.feed(std::string_view(eback(), std::min(position, read) - m_nBefore));
        return {m_position.line(), m_position.column() + (position > read ? 1 : 0)};
    }

protected:
    int_type underflow() override {
        // The used-up chunk is counted before next() is called, so its bytes are not needed once
        // the input has moved on.
        if (eback() != nullptr) {
            m_position.feed(std::string_view(eback(), static_cast<std::size_t>(egptr() - eback())));
            m_nBefore += static_cast<std::size_t>(egptr() - eback());
        }
        const std::string_view chunk = m_input.next();
        if (chunk.empty()) {
            // An empty chunk ends the text. Clearing the get area keeps a further call from
            // counting the last chunk a second time.
            setg(nullptr, nullptr, nullptr);
            return traits_type::eof();
        }
        // The get area is only read (the library takes characters, never puts one back).
        char* begin = const_cast<char*>(chunk.data());
        setg(begin, begin, begin + chunk.size());
        // to_int_type keeps a byte of 0xFF apart from the end-of-file value, which a plain
        // conversion of a signed char would confuse.
        return traits_type::to_int_type(*begin);
    }

private:
    JsonInput& m_input;
    std::size_t m_nBefore = 0;  // characters of the chunks before the current one
    Utf8Position m_position;    // ... their lines and columns
};

// The keys of the file's top level.
struct TopKey {
    const char* pszName;
    std::optional<ProjectSection> section;  // nothing: a single value
};
// Keys are looked up here by StreamReader::key, which keeps a pointer to the entry for as long as
// the value is read. The order in the file is free; the table does not impose one.
constexpr TopKey kTopKeys[] = {
    {"format", std::nullopt},
    {"version", std::nullopt},
    {"defaultLanguage", std::nullopt},
    {"drivers", ProjectSection::Drivers},
    {"devices", ProjectSection::Devices},
    {"dataPoints", ProjectSection::DataPoints},
    {"texts", ProjectSection::Texts},
    {"bitmaps", ProjectSection::Bitmaps},
    {"fonts", ProjectSection::Fonts},
    {"menus", ProjectSection::Menus},
    {"calendars", ProjectSection::Calendars},
    {"masks", ProjectSection::Masks},
};

// The library's events of the whole text: the top-level object is followed
// key by key; each element of a section's array is built as a document of
// its own by the library's builder, then read, checked and delivered at once.
// After the first fault nothing more is built or delivered, but the rest of
// the text is still parsed: a text that is no JSON is reported as such, as
// when it was parsed whole before anything was checked.
class StreamReader {
public:
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

    // Keeps a reference: the sink must outlive the reader. It takes the records and also answers
    // the checks' questions about keys already used.
    explicit StreamReader(ProjectRecordSink& sink) : m_sink(sink) {}

    // The handlers of single values give scalar() two ways to use the event: pass it to the
    // builder of an open record, or make a value of it. Only one of them runs, so a string is
    // moved from at most once. Returning true tells the parser to go on.
    bool null() {
        return scalar([](Builder& b) { return b.null(); }, [] { return Json(nullptr); });
    }
    bool boolean(bool v) {
        return scalar([&](Builder& b) { return b.boolean(v); }, [&] { return Json(v); });
    }
    bool number_integer(Json::number_integer_t v) {
        return scalar([&](Builder& b) { return b.number_integer(v); }, [&] { return Json(v); });
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        return scalar([&](Builder& b) { return b.number_unsigned(v); }, [&] { return Json(v); });
    }
    bool number_float(Json::number_float_t v, const std::string& s) {
        return scalar([&](Builder& b) { return b.number_float(v, s); }, [&] { return Json(v); });
    }
    bool string(std::string& v) {
        return scalar([&](Builder& b) { return b.string(v); }, [&] { return Json(std::move(v)); });
    }
    bool binary(Json::binary_t& v) {
        return scalar([&](Builder& b) { return b.binary(v); }, [&] { return Json(Json::binary_t(v)); });
    }
    bool start_object(std::size_t n) {
        return start(true, [&](Builder& b) { return b.start_object(n); });
    }
    bool start_array(std::size_t n) {
        return start(false, [&](Builder& b) { return b.start_array(n); });
    }
    bool end_object() {
        return end([](Builder& b) { return b.end_object(); });
    }
    bool end_array() {
        return end([](Builder& b) { return b.end_array(); });
    }
    bool key(std::string& k) {
        // After a fault the event is swallowed, but true is returned, so the parser still reaches
        // a syntax error further down.
        if (m_fault)
            return true;
        // A key inside a record belongs to the record being built; only keys outside one name a
        // part of the project.
        if (m_builder)
            return m_builder->key(k);
        return guard([&] {
            const auto it =
                std::find_if(std::begin(kTopKeys), std::end(kTopKeys), [&](const TopKey& t) { return k == t.pszName; });
            if (it == std::end(kTopKeys))
                fault(at("$", k), "no such field");
            m_key = &*it;
        });
    }
    // `position` counts the characters read up to the end of the failing token.
    bool parse_error(std::size_t position, const std::string& /*lastToken*/, const nlohmann::detail::exception& e) {
        // Keeps the first error only, and returning false ends the parsing. The position becomes
        // line and column later, in ReadProjectJson, where the buffer is at hand.
        if (!m_syntax)
            m_syntax = Syntax{position, LibraryReason(e)};
        return false;
    }

    struct Syntax {
        std::size_t nPosition;
        std::string strReason;
    };
    const std::optional<Syntax>& syntax() const { return m_syntax; }
    const std::optional<std::string>& failure() const { return m_fault; }

private:
    // Runs `f`; a fault it meets is kept, and the events after it are only parsed.
    template <typename F>
    bool guard(F&& f) {
        // Only a Fault is caught. An exception of the library or of the sink passes through the
        // parser to the caller of ReadProjectJson or to its handler.
        try {
            f();
        } catch (const Fault& x) {
            m_fault = x.text;
            // Drops the half-built record along with the fault, so no builder is left writing into
            // it.
            m_builder.reset();
        }
        return true;
    }

    template <typename Forward, typename Make>
    bool scalar(Forward&& forward, Make&& make) {
        if (m_fault)
            return true;
        if (m_builder)
            return forward(*m_builder);
        return guard([&] {
            // A bare value in a section's array, as in "drivers": [5], is delivered like a record;
            // the section's reader then refuses it with its index: "$.drivers[0]: an object is
            // expected".
            if (m_depth == 2) {
                deliver(make());
            } else if (m_depth == 1 && m_key->section) {
                tarvik::fault(at("$", m_key->pszName), "an array is expected");
            } else if (m_depth == 1) {
                topValue(make());
            } else {
                // Depth 0: the whole text is a single value, such as 5 or "abc".
                tarvik::fault("$", "an object is expected");
            }
        });
    }

    template <typename Forward>
    bool start(bool isObject, Forward&& forward) {
        if (m_fault)
            return true;
        if (m_builder) {
            // Counts the open levels inside the record, so that end() can tell its closing bracket
            // from those of inner objects and arrays.
            ++m_nNested;
            return forward(*m_builder);
        }
        return guard([&] {
            if (m_depth == 0) {
                if (!isObject)
                    tarvik::fault("$", "an object is expected");
                m_depth = 1;
            } else if (m_depth == 1) {
                if (!m_key->section) {
                    // The value stands in for a container that is not wanted here. topValue throws
                    // for it, and from then on the events are ignored, so its closing bracket
                    // never reaches the depth count.
                    topValue(isObject ? Json::object() : Json::array());  // refused as no text or number
                } else if (isObject) {
                    tarvik::fault(at("$", m_key->pszName), "an array is expected");
                } else {
                    beginSection(*m_key->section);
                    m_depth = 2;
                }
            } else {
                // The builder writes into `m_record` by reference, so the record is emptied before
                // the builder is set up. The count starts at 1 for the record's own bracket, which
                // is forwarded next.
                m_record = Json();
                m_builder.emplace(m_record, false);
                m_nNested = 1;
                forward(*m_builder);
            }
        });
    }

    template <typename Forward>
    bool end(Forward&& forward) {
        if (m_fault)
            return true;
        if (m_builder) {
            forward(*m_builder);
            // For {"a": [1]} the count goes 1, 2, 1, 0, and the record is delivered at the 0.
            if (--m_nNested > 0)
                return true;
            // The builder goes first: the record is finished and moved away next, and the
            // following event has to be seen as one of the section's array again.
            m_builder.reset();
            return guard([&] { deliver(std::move(m_record)); });
        }
        // The end of a section's array: back to the top-level object, whose next key may open
        // another section.
        if (m_depth == 2) {
            m_depth = 1;
            return true;
        }
        // The end of the top-level object. The default language is passed on only here, since its
        // key may stand anywhere in the file; without the key it is 1031. After a fault this is
        // not reached.
        m_depth = 0;
        return guard([&] { m_sink.setDefaultLanguage(m_nDefaultLanguage); });
    }

    // A single value of the top level, checked as it comes.
    void topValue(Json value) {
        // The value is wrapped in an object with its one key, so that the same helpers check it
        // and name the same kind of path as for the fields of a record.
        const std::string path = "$";
        Json o = Json::object();
        o[m_key->pszName] = std::move(value);
        const std::string_view name = m_key->pszName;
        if (name == "format") {
            if (text(o, path, "format") != kProjectJsonFormat) {
                tarvik::fault(at(path, "format"), fmt::format("\"{}\" is expected", kProjectJsonFormat));
            }
        } else if (name == "version") {
            // Only the check matters and the number is not kept: versions from 1 up to the current
            // one are read in the same way.
            integer(o, path, "version", 1, kProjectJsonVersion, kProjectJsonVersion);
        } else {
            m_nDefaultLanguage = number<std::uint16_t>(o, path, "defaultLanguage", 1031);
        }
    }

    // Called at the opening bracket of the section's array, before its first record. The section's
    // number serves as the bit, so it has to stay below the size of `m_sections`.
    void beginSection(ProjectSection section) {
        const auto bit = static_cast<std::size_t>(section);
        if (m_sections.test(bit))
            m_sink.clear(section);  // the later value of the key counts
        m_sections.set(bit);
        // Indices in paths start again at 0 with each array, also when a key is repeated.
        m_nIndex = 0;
    }

    // One element of a section's array: read, checked, delivered.
    void deliver(const Json& j) {
        // The index moves on here, so later code in this call that needs the current one takes
        // `m_nIndex - 1`.
        const std::string p = at(at("$", m_key->pszName), m_nIndex++);
        // Each case keeps one order: read, check against the sink's keys, then add. The check has
        // to see the sink without this record, and the sink sees only records that have passed.
        switch (*m_key->section) {
            case ProjectSection::Drivers: {
                const auto x = readRecord<ProjectDriver>(j, p);
                checkDriver(x, p, m_sink);
                m_sink.add(x);
                break;
            }
            case ProjectSection::Devices: {
                const auto x = readRecord<ProjectDevice>(j, p);
                checkDevice(x, p, m_sink);
                m_sink.add(x);
                break;
            }
            case ProjectSection::DataPoints: {
                const auto x = readRecord<ProjectDataPoint>(j, p);
                checkDataPoint(x, p, m_sink);
                m_sink.add(x);
                break;
            }
            case ProjectSection::Texts: {
                const auto x = readRecord<ProjectText>(j, p);
                checkText(x, p, m_sink);
                m_sink.add(x);
                break;
            }
            case ProjectSection::Bitmaps:
            case ProjectSection::Fonts:
            case ProjectSection::Menus: {
                const auto x = readRecord<ProjectFileEntry>(j, p);
                checkFileEntry(*m_key->section, x, p, m_sink);
                m_sink.add(*m_key->section, x);
                break;
            }
            case ProjectSection::Calendars: {
                const ProjectCalendar x = readCalendar(j, p);
                checkCalendar(x, p, m_sink);
                m_sink.add(x);
                break;
            }
            case ProjectSection::Masks: {
                // One JSON object becomes several rows, the background first, and the sink gets
                // them one by one.
                const std::vector<ProjectMaskElement> rows = readMask(j, p);
                // A name given before: its background is refused at the place of the first.
                const std::optional<std::size_t> place = m_sink.maskPosition(rows.front().strMask);
                const std::string mp = at(at("$", "masks"), place.value_or(m_nIndex - 1));
                std::size_t elements = 0;  // field 0 is a background wherever it stands, and refused there
                ElementIds ids;            // a mask's elements all come in its record
                for (std::size_t k = 0; k < rows.size(); ++k) {
                    const std::string rp = rows[k].nField == 0 ? mp : at(at(mp, "elements"), elements++);
                    // The tests of the name run only for the first row of a name that is new. For
                    // a repeated name they are left out, and the row then fails as a second
                    // background.
                    checkMaskRow(rows[k], rp, k == 0 && !place, m_sink);
                    ids.check(rows[k], rp);
                    // Added at once, so that the next row's check finds this field number in use.
                    // If a later element fails, the rows before it are in the sink already.
                    m_sink.add(rows[k]);
                }
                break;
            }
        }
    }

    ProjectRecordSink& m_sink;
    int m_depth = 0;                   // 0 outside the top level, 1 in it, 2 in a section's array
    const TopKey* m_key = nullptr;     // the top-level key whose value is read
    // One bit for each ProjectSection value. It tells a repeated key from a first one, even when
    // the first array was empty.
    std::bitset<9> m_sections;         // the sections met so far
    std::size_t m_nIndex = 0;          // index of the next element of the section
    std::optional<Builder> m_builder;  // while an element is being built
    int m_nNested = 0;                 // ... its open objects and arrays
    Json m_record;
    std::uint16_t m_nDefaultLanguage = 1031;
    std::optional<Syntax> m_syntax;
    std::optional<std::string> m_fault;
};

// The whole model in memory, keys and all.
class CollectingSink final : public ProjectRecordSink {
public:
    // Holds the records, while `m_keys` holds what has to be unique. Each add() enters both, so
    // that holds() knows a record by the time the next one is checked.
    ProjectDataReceiver records;

    bool holds(ProjectKey key, std::int64_t number, std::string_view name) override {
        return m_keys.holds(key, number, name);
    }
    void add(const ProjectDriver& x) override {
        m_keys.note(ProjectKey::Driver, x.nNumber);
        records.add(x);
    }
    void add(const ProjectDevice& x) override {
        m_keys.note(ProjectKey::Device, x.nNumber);
        records.add(x);
    }
    void add(const ProjectDataPoint& x) override {
        m_keys.note(x);
        records.add(x);
    }
    void add(const ProjectText& x) override {
        m_keys.note(ProjectKey::Text, x.nId);
        records.add(x);
    }
    void add(ProjectSection files, const ProjectFileEntry& x) override {
        m_keys.note(fileKey(files), x.nId);
        records.add(files, x);
    }
    void add(const ProjectCalendar& x) override {
        m_keys.note(ProjectKey::Calendar, x.nId);
        records.add(x);
    }
    void add(const ProjectMaskElement& x) override {
        m_keys.note(x);
        records.add(x);
    }
    void setDefaultLanguage(std::uint16_t language) override { records.setDefaultLanguage(language); }
    void clear(ProjectSection section) override {
        // Keys and records have to go together: with the old keys left in place, the records of
        // the repeated section could be refused as duplicates of ones that no longer exist.
        m_keys.forget(section);
        ProjectData& data = records.data;
        switch (section) {
            case ProjectSection::Drivers:
                data.drivers.clear();
                break;
            case ProjectSection::Devices:
                data.devices.clear();
                break;
            case ProjectSection::DataPoints:
                data.dataPoints.clear();
                break;
            case ProjectSection::Texts:
                data.texts.clear();
                break;
            case ProjectSection::Bitmaps:
            case ProjectSection::Fonts:
            case ProjectSection::Menus:
                records.list(section).clear();
                break;
            case ProjectSection::Calendars:
                data.calendars.clear();
                break;
            case ProjectSection::Masks:
                data.maskElements.clear();
                break;
        }
    }
    std::optional<std::size_t> maskPosition(std::string_view name) override { return m_keys.maskPosition(name); }

private:
    MemoryKeys m_keys;
};

// A text in memory as chunks of the reader's size.
class TextInput final : public JsonInput {
public:
    // Keeps a view, not a copy, so the text must stay alive until the reading is over.
    explicit TextInput(std::string_view text) : m_text(text) {}
    std::string_view next() override {
        // Hands out up to 65536 bytes at a time: a text of 100000 gives 65536, then 34464, then an
        // empty chunk, which ChunkBuffer takes as the end. A character may be split between two
        // chunks.
        const std::string_view chunk = m_text.substr(0, std::min<std::size_t>(m_text.size(), 1 << 16));
        m_text.remove_prefix(chunk.size());
        return chunk;
    }

private:
    std::string_view m_text;
};

}  // namespace

// Returns true only if the text is JSON and each record passed. Records go to the sink while the
// text is still being read, so after false the sink may hold part of the project and its caller
// has to discard it. `error` may be null; `source` is the name put in front of the message.
bool ReadProjectJson(JsonInput& input, ProjectRecordSink& sink, std::string* error, std::string_view source) {
    const std::string prefix = source.empty() ? std::string() : fmt::format("{}:", source);
    ChunkBuffer buffer(input);
    std::istream stream(&buffer);
    StreamReader reader(sink);
    bool parsed = false;
    try {
        // A syntax error comes back through parse_error and a fault through failure(). What is
        // caught here are exceptions the library throws by itself, outside those two ways.
        parsed = Json::sax_parse(stream, &reader);
    } catch (const nlohmann::json::exception& e) {
        if (error) {
            *error = source.empty() ? fmt::format("$: error: {}", LibraryReason(e))
                                    : fmt::format("{} error: $: {}", prefix, LibraryReason(e));
        }
        return false;
    }
    // Asked before failure(), so a text that is broken as JSON is reported as such even if a
    // record before the break had a fault of its own.
    if (reader.syntax()) {
        if (error) {
            // With the source "a.json" the message begins like "a.json:3:7: error:"; without a
            // source it starts at the line number.
            const auto [line, column] = buffer.lineAndColumn(reader.syntax()->nPosition);
            *error = fmt::format("{}{}:{}: error: {}", prefix, line, column, reader.syntax()->strReason);
        }
        return false;
    }
    if (reader.failure()) {
        // A schema error in the form compilers use: "FILE: error: $.path: reason".
        if (error)
            *error = source.empty() ? *reader.failure() : fmt::format("{} error: {}", prefix, *reader.failure());
        return false;
    }
    // The last resort, for a parser that stopped without leaving a syntax error or a fault to
    // report.
    if (!parsed && error)
        *error = fmt::format("{}1:1: error: the text cannot be read", prefix);
    return parsed;
}

// Reads the whole text into a model in memory. The model is handed out only after a complete
// success, so a caller never gets a partly filled one.
std::optional<ProjectData> ProjectFromJson(std::string_view json, std::string* error, std::string_view source) {
    TextInput input(json);
    CollectingSink sink;
    if (!ReadProjectJson(input, sink, error, source))
        return std::nullopt;
    return std::move(sink.records.data);
}

// Empty means that no fault was found; otherwise it is the text of the first one, with its JSON
// path, even though the model has no JSON text at hand.
std::optional<std::string> ValidateProject(const ProjectData& data) {
    try {
        validate(data);
        return std::nullopt;
    } catch (const Fault& f) {
        return f.text;
    }
}

namespace {

// The arrays of a project file in the order of its keys (ProjectSection), with
// the values import takes for a missing key of their objects: what the export
// without defaults leaves out. (Masks and their elements keep every key.)
struct SectionOf {
    const char* pszKey;
    std::vector<std::pair<const char*, Json>> defaults;
};

// The place in the table is the value of ProjectSection: ProjectToJson and the streaming writer
// index it with the enum. The rows have to follow the enum's order, and a new section needs its
// row at the right place.
const std::array<SectionOf, 9>& Sections() {
    static const std::array<SectionOf, 9> table = {{
        {"drivers", KeysOf<ProjectDriver>().defaults},
        {"devices", KeysOf<ProjectDevice>().defaults},
        {"dataPoints", KeysOf<ProjectDataPoint>().defaults},
        {"texts", KeysOf<ProjectText>().defaults},
        {"bitmaps", KeysOf<ProjectFileEntry>().defaults},
        {"fonts", KeysOf<ProjectFileEntry>().defaults},
        {"menus", KeysOf<ProjectFileEntry>().defaults},
        {"calendars", {{"name", ""}, {"inUse", true}, {"actions", Json::array()}, {"switchTimes", Json::array()}}},
        {"masks", {}},
    }};
    return table;
}

// Leaves out of one object of the section the keys that hold their import default.
void OmitDefaults(const SectionOf& section, Json& object) {
    for (const auto& [key, value] : section.defaults) {
        // The library compares numbers by value, whether signed or unsigned, but keeps booleans
        // apart from numbers. With the calendar default, "inUse": true is dropped, while false is
        // kept.
        if (object.contains(key) && object[key] == value) {
            object.erase(key);
        }
    }
}

// The whole document: every object, and the arrays left empty.
void OmitDefaults(Json& root) {
    for (const SectionOf& section : Sections()) {
        if (!root.contains(section.pszKey)) {
            continue;
        }
        Json& list = root[section.pszKey];
        // The records come before the test for an empty list. A record whose keys were all left
        // out still counts as one, so the array stays and the indices do not shift.
        for (Json& object : list) {
            OmitDefaults(section, object);
        }
        if (list.empty()) {
            // Reading treats an absent section as one without records, so nothing is lost. `list`
            // refers into the erased entry and must not be used after this.
            root.erase(section.pszKey);
        }
    }
}

// --- one record's object: what both the whole document and the streaming writer write ---

// A flat record kind or a text: its mapping with the writing IO.
template <MappedRecord P>
Json RecordJson(const P& x) {
    JsonWriteIO io;
    Mapping(io, x);
    // The object is a member of `io`, which a plain return would copy; the move avoids that for
    // each record.
    return std::move(io.j);
}

// The counterpart of readCalendar: its keys have to be among those allowed there.
Json RecordJson(const ProjectCalendar& c) {
    Json actions = Json::array();
    for (const ProjectCalendarAction& a : c.actions) {
        actions.push_back({{"kind", a.nKind},
                           {"table", a.nTable},
                           {"params", std::vector<int>(a.abParams.begin(), a.abParams.end())}});
    }
    Json tables = Json::array();
    for (const ProjectSwitchTimes& t : c.tables) {
        // Cuts off the entries of four zeros at the end only. With entries 0 and 2 filled, three
        // are written, the zero entry between them included, because an entry's place is its index
        // in the array.
        std::size_t used = t.aEntries.size();
        while (used > 0 && t.aEntries[used - 1] == std::array<std::uint8_t, 4>{})
            --used;
        Json entries = Json::array();
        for (std::size_t e = 0; e < used; ++e) {
            entries.push_back(std::vector<int>(t.aEntries[e].begin(), t.aEntries[e].end()));
        }
        tables.push_back({{"table", t.nTable}, {"entries", entries}});
    }
    return Json(
        {{"id", c.nId}, {"name", c.strName}, {"inUse", c.bInUse}, {"actions", actions}, {"switchTimes", tables}});
}

// A mask from its rows in their order: the background carries the mask, the
// rest are its elements (a mask without a background only has its name).
Json RecordJson(std::span<const ProjectMaskElement* const> rows) {
    // Needs at least one row, as the name is taken from the first.
    Json mask = Json::object();
    mask["name"] = rows.front()->strMask;
    for (const ProjectMaskElement* e : rows) {
        if (e->nField == 0 && e->nType == 0) {
            // writeCommon starts a new object, so elements written before the background came are
            // carried over. Setting them last also puts "elements" behind the background's own
            // keys.
            Json elements = mask.contains("elements") ? mask["elements"] : Json::array();
            mask = writeCommon(*e, true);
            mask["elements"] = elements;
        } else {
            if (!mask.contains("elements"))
                mask["elements"] = Json::array();
            mask["elements"].push_back(writeCommon(*e, false));
        }
    }
    return mask;
}

}  // namespace

// Builds the whole document in memory before it is turned into text. ProjectJsonWriter gives the
// same layout record by record, so a change in the order of keys or sections has to be made in
// both.
std::string ProjectToJson(const ProjectData& d, JsonDefaults defaults) {
    Json root;
    root["format"] = kProjectJsonFormat;
    root["version"] = kProjectJsonVersion;
    root["defaultLanguage"] = d.nDefaultLanguage;
    const auto& sections = Sections();
    // The array is set even when it is empty; OmitDefaults removes it afterwards if the caller
    // asked for the short form.
    auto put = [&](ProjectSection section, const auto& list) {
        Json out = Json::array();
        for (const auto& x : list)
            out.push_back(RecordJson(x));
        root[sections[static_cast<std::size_t>(section)].pszKey] = out;
    };
    put(ProjectSection::Drivers, d.drivers);
    put(ProjectSection::Devices, d.devices);
    put(ProjectSection::DataPoints, d.dataPoints);
    put(ProjectSection::Texts, d.texts);
    put(ProjectSection::Bitmaps, d.bitmaps);
    put(ProjectSection::Fonts, d.fonts);
    put(ProjectSection::Menus, d.menus);
    put(ProjectSection::Calendars, d.calendars);
    // Masks in the order of their first rows, each with all rows of its name.
    std::vector<std::vector<const ProjectMaskElement*>> masks;
    std::map<std::string, std::size_t> index;
    for (const ProjectMaskElement& e : d.maskElements) {
        // try_emplace keeps the index of a known name and gives a new name the next one. An index
        // equal to the number of groups therefore means a new group: rows of A, B and A go to
        // groups 0, 1 and 0.
        const auto it = index.try_emplace(e.strMask, masks.size()).first;
        if (it->second == masks.size())
            masks.emplace_back();
        // Pointers into `d.maskElements`, which is const here and does not move while the groups
        // are in use.
        masks[it->second].push_back(&e);
    }
    put(ProjectSection::Masks, masks);
    if (defaults == JsonDefaults::Omit) {
        OmitDefaults(root);
    }
    // dump() throws for a text that is not valid UTF-8. Here the exception goes on to the caller,
    // whereas the streaming writer keeps it as a fault.
    return root.dump(2) + "\n";
}

// --- the streaming writer ------------------------------------------------------------
// The framing is the library's dump with an indentation of 2: the top-level
// object's keys at 2 spaces, the records of an array at 4, each record's own
// dump shifted by 4 after each of its line breaks (a JSON text holds a line
// break only between values, never inside a string).

struct ProjectJsonWriter::State {
    // The buffer is passed on once it has reached this size, so a chunk may be longer by the last
    // piece put in.
    static constexpr std::size_t kChunk = 1 << 16;
    // The number of sections, and also the position behind the last one: finish() moves there to
    // close them all.
    static constexpr int kSections = 9;

    Output output;
    JsonDefaults defaults;
    std::string buffer;
    // The output refused some bytes. It is kept apart from `fault`, which tells that a record
    // could not be written as JSON.
    bool bFailed = false;
    std::optional<std::string> fault;
    std::uint16_t nLanguage = 1031;
    bool bHead = false;                    // the keys before the arrays are written
    // -1 until the first section is entered; from then on it only grows.
    int nSection = -1;                     // the section whose records arrive
    std::size_t nIndex = 0;                // records of it written
    std::vector<ProjectMaskElement> mask;  // the rows of the mask that arrives

    bool stopped() const { return bFailed || fault.has_value(); }

    void put(std::string_view bytes) {
        buffer.append(bytes);
        if (buffer.size() >= kChunk)
            flush();
    }
    void flush() {
        // After a failure the output is not called again, but the buffer is still emptied, so it
        // cannot grow without end.
        if (!bFailed && !buffer.empty() && !output(buffer))
            bFailed = true;
        buffer.clear();
    }

    void head() {
        // Written with the first record or at the end, not at construction, which leaves time for
        // setDefaultLanguage. Once it is out, the language can no longer be changed.
        if (bHead)
            return;
        bHead = true;
        // The doubled brace is fmt's way to write a single one. There is no line break or comma at
        // the end: each section starts with its own.
        put(fmt::format("{{\n  \"format\": {},\n  \"version\": {},\n  \"defaultLanguage\": {}",
                        Json(kProjectJsonFormat).dump(), Json(kProjectJsonVersion).dump(), Json(nLanguage).dump()));
    }

    // Ends the sections before `section`; records of an earlier one are a mistake of the caller.
    void moveTo(int section) {
        head();
        // The text already passed on cannot be changed, so a record for a finished section has no
        // place to go any more.
        if (section < nSection)
            throw std::logic_error("the records of a project come section by section");
        // Goes through the sections in between one by one, so each gets its empty array if
        // defaults are kept. From -1 to 2 the steps close nothing, then section 0, then section 1.
        while (nSection < section) {
            close();
            ++nSection;
            nIndex = 0;
        }
    }
    void close() {
        if (nSection < 0)
            return;
        // The last mask is still waiting in `mask`. It has to be written before `nIndex` is
        // tested, or a file with a single mask would look as if it had none.
        if (nSection == static_cast<int>(ProjectSection::Masks))
            flushMask();
        // The opening bracket was written with the first record, so only a section that had
        // records needs a closing one.
        if (nIndex > 0) {
            put("\n  ]");
        } else if (defaults == JsonDefaults::Keep) {
            put(fmt::format(",\n  \"{}\": []", Sections()[static_cast<std::size_t>(nSection)].pszKey));
        }
    }

    // One record's object into the array of the current section.
    void record(Json j) {
        const SectionOf& section = Sections()[static_cast<std::size_t>(nSection)];
        if (defaults == JsonDefaults::Omit)
            OmitDefaults(section, j);
        std::string text;
        try {
            // The whole record is turned into text before any of it is put into the buffer, so one
            // that fails leaves nothing of itself in the output.
            text = j.dump(2);
        } catch (const nlohmann::json::exception& e) {
            fault = fmt::format("$.{}[{}]: {}", section.pszKey, nIndex, LibraryReason(e));
            return;
        }
        // The first record opens the array with its key, the others only add a comma. This is why
        // an empty section is not decided before close().
        put(nIndex++ == 0 ? fmt::format(",\n  \"{}\": [\n    ", section.pszKey) : std::string(",\n    "));
        // Copies line by line with four more blanks after each break. A nested line that dump()
        // indents by 2 ends up at 6, as in a dump of the whole document. After the last line `at`
        // lies beyond the text and ends the loop.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            put(std::string_view(text).substr(at, end - at));
            if (end < text.size())
                put("\n    ");
            at = end + 1;
        }
    }
    template <typename T>
    void add(ProjectSection section, const T& x) {
        // After a failure further records are ignored without a message; the caller learns of it
        // from finish(), failed() or fault().
        if (stopped())
            return;
        moveTo(static_cast<int>(section));
        record(RecordJson(x));
    }

    // Writes the gathered rows as one mask object. A mask can be written only when it is complete,
    // since its background may come after some elements and yet stands first in the object.
    void flushMask() {
        if (mask.empty() || stopped())
            return;
        std::vector<const ProjectMaskElement*> rows;
        rows.reserve(mask.size());
        for (const ProjectMaskElement& e : mask)
            rows.push_back(&e);
        record(RecordJson(rows));
        mask.clear();
    }
};

ProjectJsonWriter::ProjectJsonWriter(Output output, JsonDefaults defaults) : m(std::make_unique<State>()) {
    m->output = std::move(output);
    m->defaults = defaults;
    // Somewhat more than a chunk, so that the piece that goes over the limit seldom makes the
    // buffer grow.
    m->buffer.reserve(State::kChunk + 4096);
}

// Stands here because State is complete only in this file. It does not write the rest of the
// buffer, so without finish() the end of the document is missing.
ProjectJsonWriter::~ProjectJsonWriter() = default;

void ProjectJsonWriter::setDefaultLanguage(std::uint16_t language) {
    // The head carries the language and is written with the first record, so a later change could
    // no longer reach the text.
    if (m->bHead)
        throw std::logic_error("the default language comes before the records");
    m->nLanguage = language;
}
void ProjectJsonWriter::add(const ProjectDriver& x) {
    m->add(ProjectSection::Drivers, x);
}
void ProjectJsonWriter::add(const ProjectDevice& x) {
    m->add(ProjectSection::Devices, x);
}
void ProjectJsonWriter::add(const ProjectDataPoint& x) {
    m->add(ProjectSection::DataPoints, x);
}
void ProjectJsonWriter::add(const ProjectText& x) {
    m->add(ProjectSection::Texts, x);
}
void ProjectJsonWriter::add(ProjectSection files, const ProjectFileEntry& x) {
    m->add(files, x);
}
void ProjectJsonWriter::add(const ProjectCalendar& x) {
    m->add(ProjectSection::Calendars, x);
}

// Rows of one mask have to come one after another, as a change of name ends the mask before. This
// differs from ProjectToJson, which gathers rows from anywhere in the model.
void ProjectJsonWriter::add(const ProjectMaskElement& row) {
    if (m->stopped())
        return;
    // Closes the sections before the masks, even though this row is only stored and written later.
    m->moveTo(static_cast<int>(ProjectSection::Masks));
    if (!m->mask.empty() && m->mask.front().strMask != row.strMask)
        m->flushMask();
    // A copy, since the row is needed until its mask is complete and the caller's object may be
    // gone by then.
    m->mask.push_back(row);
}

// Has to be the last call and to come once: it closes the remaining sections and the top-level
// object. Without records it still gives a complete document.
bool ProjectJsonWriter::finish() {
    if (!m->stopped()) {
        m->moveTo(State::kSections);
        m->put("\n}\n");
    }
    // What is left in the buffer goes out even after a fault, so on false the output may hold the
    // beginning of a document.
    m->flush();
    return !m->stopped();
}

bool ProjectJsonWriter::failed() const {
    return m->bFailed;
}

// Names the record that could not be written, with its path. It stays empty if the output itself
// failed, which failed() reports.
const std::optional<std::string>& ProjectJsonWriter::fault() const {
    return m->fault;
}

}  // namespace tarvik
