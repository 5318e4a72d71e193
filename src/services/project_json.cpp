// The JSON project format: reading with validation by JSON path, and the
// deterministic writer; see project_json.h and docs/project-model.md.
#include "services/project_json.h"

#include "platform/text.h"
#include "services/project_catalogue.h"
#include "services/project_records.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <initializer_list>
#include <set>

namespace tarvik {
namespace {

using Json = nlohmann::ordered_json;

struct Fault {
    std::string text;
};

[[noreturn]] void fault(const std::string& path, std::string_view reason) {
    throw Fault{fmt::format("{}: {}", path, reason)};
}

std::string at(const std::string& path, std::string_view key) { return fmt::format("{}.{}", path, key); }
std::string at(const std::string& path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

const Json& object(const Json& j, const std::string& path, std::initializer_list<const char*> keys) {
    if (!j.is_object()) fault(path, "an object is expected");
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) fault(at(path, key), "no such field");
    }
    return j;
}

const Json* member(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

std::int64_t integer(const Json& o, const std::string& path, const char* key, std::int64_t min, std::int64_t max,
                     std::optional<std::int64_t> def) {
    const Json* v = member(o, key);
    if (!v) {
        if (!def) fault(at(path, key), "missing");
        return *def;
    }
    if (!v->is_number_integer()) fault(at(path, key), "an integer is expected");
    const std::int64_t n = v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX ? INT64_MAX
                                                                                          : v->get<std::int64_t>();
    if (n < min || n > max) fault(at(path, key), fmt::format("{} lies outside {} .. {}", n, min, max));
    return n;
}

std::string text(const Json& o, const std::string& path, const char* key, bool required = false) {
    const Json* v = member(o, key);
    if (!v) {
        if (required) fault(at(path, key), "missing");
        return {};
    }
    if (!v->is_string()) fault(at(path, key), "a text is expected");
    return v->get<std::string>();
}

bool boolean(const Json& o, const std::string& path, const char* key, bool def) {
    const Json* v = member(o, key);
    if (!v) return def;
    if (!v->is_boolean()) fault(at(path, key), "true or false is expected");
    return v->get<bool>();
}

const Json& array(const Json& o, const std::string& path, const char* key) {
    static const Json empty = Json::array();
    const Json* v = member(o, key);
    if (!v) return empty;
    if (!v->is_array()) fault(at(path, key), "an array is expected");
    return *v;
}

template <typename T>
T number(const Json& o, const std::string& path, const char* key, std::optional<std::int64_t> def) {
    return static_cast<T>(integer(o, path, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), def));
}

ProjectFileEntry readFileEntry(const Json& j, const std::string& path) {
    object(j, path, {"id", "file", "logicalId", "unused"});
    ProjectFileEntry e;
    e.nId = number<std::uint32_t>(j, path, "id", std::nullopt);
    e.strFile = text(j, path, "file", true);
    e.nLogicalId = number<std::uint16_t>(j, path, "logicalId", 0);
    e.bUnused = boolean(j, path, "unused", false);
    return e;
}

std::map<std::uint16_t, std::vector<std::uint8_t>> readUnnamed(const Json& o, const std::string& path) {
    std::map<std::uint16_t, std::vector<std::uint8_t>> out;
    const Json* u = member(o, "unnamed");
    if (!u) return out;
    const std::string p = at(path, "unnamed");
    if (!u->is_object()) fault(p, "an object of offset -> hexadecimal bytes is expected");
    for (const auto& [key, value] : u->items()) {
        unsigned offset = 0;
        const std::string_view k(key);
        const bool hex = k.size() > 2 && k.substr(0, 2) == "0x";
        const auto [ptr, ec] = std::from_chars(k.data() + (hex ? 2 : 0), k.data() + k.size(), offset, hex ? 16 : 10);
        if (ec != std::errc() || ptr != k.data() + k.size() || offset >= MaskStructure::kSize) {
            fault(at(p, key), "the key must be an offset inside the structure (\"0x03c\")");
        }
        if (!value.is_string()) fault(at(p, key), "hexadecimal bytes are expected");
        const std::string hexText = value.get<std::string>();
        if (hexText.size() % 2 != 0 || hexText.empty()) fault(at(p, key), "hexadecimal bytes are expected");
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < hexText.size(); i += 2) {
            unsigned b = 0;
            const auto [bp, bec] = std::from_chars(hexText.data() + i, hexText.data() + i + 2, b, 16);
            if (bec != std::errc() || bp != hexText.data() + i + 2) fault(at(p, key), "hexadecimal bytes are expected");
            bytes.push_back(static_cast<std::uint8_t>(b));
        }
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
        const char* digits = t.data() + std::min<std::size_t>(2, t.size());
        const auto [q, ec] = std::from_chars(digits, t.data() + t.size(), bits, 16);
        if (t.size() != 10 || t.compare(0, 2, "0x") != 0 || ec != std::errc() || q != t.data() + t.size()) {
            fault(path, "a number or a pattern \"0x\" + 8 hexadecimal digits is expected");
        }
        return bits;
    }
    if (!v.is_number()) fault(path, "a number is expected");
    const double d = v.get<double>();
    if (std::fabs(d) > std::numeric_limits<float>::max()) fault(path, "too large for a float");
    return std::bit_cast<std::uint32_t>(static_cast<float>(d));
}

// The JSON form of a float pattern: the shortest number that reads back as the same float.
Json floatJson(std::int64_t pattern) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    return std::isfinite(f) ? Json(std::stod(fmt::format("{}", f))) : Json(fmt::format("0x{:08x}", pattern));
}

void readCommon(const Json& j, const std::string& path, ProjectMaskElement& e) {
    e.nId = number<std::uint32_t>(j, path, "id", std::nullopt);
    e.nX = number<std::uint16_t>(j, path, "x", 0);
    e.nY = number<std::uint16_t>(j, path, "y", 0);
    e.nUserType = number<std::uint8_t>(j, path, "userType", 0);
    e.nLogicalId = number<std::uint16_t>(j, path, "logicalId", 0);
    e.nKind = number<std::uint32_t>(j, path, "kind", 0);
    if (const Json* f = member(j, "fields")) {
        const std::string p = at(path, "fields");
        if (!f->is_object()) fault(p, "an object of named fields is expected");
        for (const auto& [name, value] : f->items()) {
            std::vector<std::int64_t> values;
            const CatalogueField* field = FindField(e.nType, name);
            const FieldKind kind = field ? field->kind : FieldKind::I32;
            auto one = [&](const Json& v, const std::string& vp) {
                if (kind == FieldKind::F32) {
                    values.push_back(floatPattern(v, vp));
                    return;
                }
                if (!v.is_number_integer()) fault(vp, "an integer is expected");
                if (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX) fault(vp, "too large");
                values.push_back(v.get<std::int64_t>());
            };
            if (kind == FieldKind::Text) {  // a string, kept as its code points
                if (!value.is_string()) fault(at(p, name), "a text is expected");
                const std::string utf8 = value.get<std::string>();
                for (std::size_t pos = 0; pos < utf8.size();) values.push_back(decodeUtf8(utf8, pos));
            } else if (value.is_array()) {
                for (std::size_t i = 0; i < value.size(); ++i) one(value[i], at(at(p, name), i));
            } else {
                one(value, at(p, name));
            }
            e.fields[name] = std::move(values);
        }
    }
    e.unnamed = readUnnamed(j, path);
}

std::uint32_t elementType(const Json& j, const std::string& path) {
    const Json* t = member(j, "type");
    if (!t) fault(at(path, "type"), "missing");
    if (t->is_string()) {
        const ElementTypeInfo* info = FindElementType(std::string_view(t->get_ref<const std::string&>()));
        if (!info) fault(at(path, "type"), fmt::format("no element type '{}'", t->get<std::string>()));
        return info->nCode;
    }
    return number<std::uint32_t>(j, path, "type", std::nullopt);
}

ProjectData read(const Json& root) {
    const std::string path = "$";
    object(root, path,
           {"format", "version", "defaultLanguage", "drivers", "devices", "dataPoints", "texts", "bitmaps", "fonts",
            "menus", "calendars", "masks"});
    if (member(root, "format") && text(root, path, "format") != kProjectJsonFormat) {
        fault(at(path, "format"), fmt::format("\"{}\" is expected", kProjectJsonFormat));
    }
    integer(root, path, "version", 1, kProjectJsonVersion, kProjectJsonVersion);
    ProjectData d;
    d.nDefaultLanguage = number<std::uint16_t>(root, path, "defaultLanguage", 1031);

    const Json& drivers = array(root, path, "drivers");
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string p = at(at(path, "drivers"), i);
        const Json& j = object(drivers[i], p, {"number", "name", "type", "secondText", "parameters", "dll"});
        ProjectDriver x;
        x.nNumber = number<std::int16_t>(j, p, "number", std::nullopt);
        x.strName = text(j, p, "name");
        x.strType = text(j, p, "type");
        x.strSecond = text(j, p, "secondText");
        x.strParameters = text(j, p, "parameters");
        x.strDll = text(j, p, "dll");
        d.drivers.push_back(x);
    }
    const Json& devices = array(root, path, "devices");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::string p = at(at(path, "devices"), i);
        const Json& j = object(devices[i], p, {"number", "name", "type", "driver", "node", "parameters"});
        ProjectDevice x;
        x.nNumber = number<std::int16_t>(j, p, "number", std::nullopt);
        x.strName = text(j, p, "name");
        x.strType = text(j, p, "type");
        x.nDriver = number<std::int16_t>(j, p, "driver", -1);
        x.strNode = text(j, p, "node");
        x.strParameters = text(j, p, "parameters");
        d.devices.push_back(x);
    }
    const Json& points = array(root, path, "dataPoints");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string p = at(at(path, "dataPoints"), i);
        const Json& j = object(points[i], p,
                               {"id", "name", "description", "selfDefined", "definition", "type", "device", "eValue",
                                "sigMin", "sigMax", "measMin", "measMax", "unit", "accessType", "elementCount",
                                "logicalId", "argA", "argB", "properties"});
        ProjectDataPoint x;
        x.nId = number<std::uint32_t>(j, p, "id", std::nullopt);
        x.strName = text(j, p, "name", true);
        x.strDescription = text(j, p, "description");
        x.bSelfDefined = boolean(j, p, "selfDefined", false);
        x.strDefinition = text(j, p, "definition");
        x.nType = number<std::uint16_t>(j, p, "type", 0);
        x.nDevice = number<std::int16_t>(j, p, "device", 0);
        x.strEValue = text(j, p, "eValue");
        x.strSigMin = text(j, p, "sigMin");
        x.strSigMax = text(j, p, "sigMax");
        x.strMeasMin = text(j, p, "measMin");
        x.strMeasMax = text(j, p, "measMax");
        x.strUnit = text(j, p, "unit");
        x.nAccessType = number<std::uint16_t>(j, p, "accessType", 0);
        x.nElementCount = number<std::uint16_t>(j, p, "elementCount", 1);
        x.nLogicalId = number<std::uint16_t>(j, p, "logicalId", 0);
        x.strArgA = text(j, p, "argA");
        x.strArgB = text(j, p, "argB");
        x.nProperties = number<std::uint16_t>(j, p, "properties", 0);
        d.dataPoints.push_back(x);
    }
    const Json& texts = array(root, path, "texts");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string p = at(at(path, "texts"), i);
        const Json& j = object(texts[i], p, {"id", "logicalId", "unused", "texts"});
        ProjectText x;
        x.nId = number<std::uint32_t>(j, p, "id", std::nullopt);
        x.nLogicalId = number<std::uint16_t>(j, p, "logicalId", 0);
        x.bUnused = boolean(j, p, "unused", false);
        const Json* languages = member(j, "texts");
        const std::string lp = at(p, "texts");
        if (!languages) fault(lp, "missing");
        if (!languages->is_object()) fault(lp, "an object of language code -> text is expected");
        for (const auto& [key, value] : languages->items()) {
            unsigned code = 0;
            const auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), code);
            if (ec != std::errc() || ptr != key.data() + key.size() || code > 0xFFFF) {
                fault(at(lp, key), "the key must be a language code (\"1031\")");
            }
            if (!value.is_string()) fault(at(lp, key), "a text is expected");
            x.mapTexts[static_cast<std::uint16_t>(code)] = value.get<std::string>();
        }
        d.texts.push_back(x);
    }
    auto files = [&](const char* key, std::vector<ProjectFileEntry>& out) {
        const Json& list = array(root, path, key);
        for (std::size_t i = 0; i < list.size(); ++i) out.push_back(readFileEntry(list[i], at(at(path, key), i)));
    };
    files("bitmaps", d.bitmaps);
    files("fonts", d.fonts);
    files("menus", d.menus);
    const Json& calendars = array(root, path, "calendars");
    for (std::size_t i = 0; i < calendars.size(); ++i) {
        const std::string p = at(at(path, "calendars"), i);
        const Json& j = object(calendars[i], p, {"id", "name", "inUse", "actions", "switchTimes"});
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
            if (params.size() > 6) fault(at(ap, "params"), "at most 6 parameter bytes");
            for (std::size_t b = 0; b < params.size(); ++b) {
                const std::string bp = at(at(ap, "params"), b);
                if (!params[b].is_number_integer() || params[b].get<std::int64_t>() < 0 ||
                    params[b].get<std::int64_t>() > 255) {
                    fault(bp, "a byte (0 .. 255) is expected");
                }
                x.abParams[b] = static_cast<std::uint8_t>(params[b].get<std::int64_t>());
            }
            c.actions.push_back(x);
        }
        const Json& tables = array(j, p, "switchTimes");
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const std::string tp = at(at(p, "switchTimes"), t);
            const Json& tj = object(tables[t], tp, {"table", "entries"});
            ProjectSwitchTimes x;
            x.nTable = static_cast<std::uint8_t>(integer(tj, tp, "table", 0, 29, std::nullopt));
            const Json& entries = array(tj, tp, "entries");
            if (entries.size() > 8) fault(at(tp, "entries"), "at most 8 entries");
            for (std::size_t e = 0; e < entries.size(); ++e) {
                const std::string ep = at(at(tp, "entries"), e);
                if (!entries[e].is_array() || entries[e].size() != 4) fault(ep, "an entry of 4 bytes is expected");
                for (std::size_t b = 0; b < 4; ++b) {
                    const Json& v = entries[e][b];
                    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255) {
                        fault(at(ep, b), "a byte (0 .. 255) is expected");
                    }
                    x.aEntries[e][b] = static_cast<std::uint8_t>(v.get<std::int64_t>());
                }
            }
            c.tables.push_back(x);
        }
        d.calendars.push_back(c);
    }
    const Json& masks = array(root, path, "masks");
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const std::string p = at(at(path, "masks"), i);
        const Json& j = object(masks[i], p,
                               {"name", "id", "logicalId", "x", "y", "userType", "kind", "fields", "unnamed",
                                "elements"});
        ProjectMaskElement background;
        background.strMask = text(j, p, "name", true);
        background.nField = 0;
        background.nType = 0;
        readCommon(j, p, background);
        d.maskElements.push_back(background);
        const Json& elements = array(j, p, "elements");
        for (std::size_t k = 0; k < elements.size(); ++k) {
            const std::string ep = at(at(p, "elements"), k);
            const Json& ej = object(elements[k], ep,
                                    {"field", "id", "type", "x", "y", "userType", "logicalId", "kind", "fields",
                                     "unnamed"});
            ProjectMaskElement e;
            e.strMask = background.strMask;
            e.nField = number<std::int16_t>(ej, ep, "field", std::nullopt);
            e.nType = elementType(ej, ep);
            readCommon(ej, ep, e);
            d.maskElements.push_back(e);
        }
    }
    return d;
}

// A NUL would end the text early in its record ("AB\0CD" and "AB\0EF" both become "AB").
void checkNoNul(const std::string& path, std::string_view value) {
    if (value.find('\0') != std::string_view::npos) {
        fault(path, fmt::format("a NUL character at position {} is not allowed", value.find('\0')));
    }
}

// A text that a record holds in the code page: no NUL, every character in the
// code page (a lost one would become "?"), at most `max` characters.
void checkRecordText(const std::string& path, std::string_view value, std::size_t max) {
    checkNoNul(path, value);
    const CodePage& page = CodePage::active();
    for (std::size_t pos = 0; pos < value.size();) {
        const std::size_t start = pos;
        const char32_t cp = decodeUtf8(value, pos);
        bool mapped = false;
        page.fromUnicode(cp, &mapped);
        if (!mapped) {
            fault(path, fmt::format("the character '{}' (U+{:04X}) is not in the code page {} that its record uses",
                                    value.substr(start, pos - start), static_cast<std::uint32_t>(cp), page.name()));
        }
    }
    const std::size_t n = utf8Length(value);
    if (n > max) {
        fault(path, fmt::format("a text of {} characters is longer than the {} its record can carry", n, max));
    }
}

template <typename Key>
void checkUnique(std::set<Key>& seen, const Key& key, const std::string& path, std::string_view what) {
    if (!seen.insert(key).second) fault(path, fmt::format("{} is given twice", what));
}

void validate(const ProjectData& d) {
    const std::string root = "$";
    using L = ProjectLimits;
    std::set<std::int64_t> seen;
    for (std::size_t i = 0; i < d.drivers.size(); ++i) {
        const ProjectDriver& x = d.drivers[i];
        const std::string p = at(at(root, "drivers"), i);
        checkUnique(seen, std::int64_t{x.nNumber}, at(p, "number"), fmt::format("driver number {}", x.nNumber));
        checkRecordText(at(p, "name"), x.strName, L::kDriverName);
        checkRecordText(at(p, "type"), x.strType, L::kDriverType);
        checkRecordText(at(p, "secondText"), x.strSecond, L::kDriverSecond);
        checkRecordText(at(p, "parameters"), x.strParameters, L::kDriverParameters);
        checkRecordText(at(p, "dll"), x.strDll, L::kDriverDll);
    }
    seen.clear();
    for (std::size_t i = 0; i < d.devices.size(); ++i) {
        const ProjectDevice& x = d.devices[i];
        const std::string p = at(at(root, "devices"), i);
        checkUnique(seen, std::int64_t{x.nNumber}, at(p, "number"), fmt::format("device number {}", x.nNumber));
        checkRecordText(at(p, "name"), x.strName, L::kDeviceName);
        checkRecordText(at(p, "type"), x.strType, L::kDeviceType);
        checkRecordText(at(p, "node"), x.strNode, L::kDeviceNode);
        checkRecordText(at(p, "parameters"), x.strParameters, L::kDeviceParameters);
    }
    seen.clear();
    std::set<std::string> names;
    for (std::size_t i = 0; i < d.dataPoints.size(); ++i) {
        const ProjectDataPoint& x = d.dataPoints[i];
        const std::string p = at(at(root, "dataPoints"), i);
        checkUnique(seen, std::int64_t{x.nId}, at(p, "id"), fmt::format("data point ID {}", x.nId));
        if (x.strName.empty()) fault(at(p, "name"), "a data point needs a name");
        checkUnique(names, x.strName, at(p, "name"), fmt::format("data point name '{}'", x.strName));
        checkRecordText(at(p, "name"), x.strName, L::kDataPointName);
        checkRecordText(at(p, "description"), x.strDescription, L::kDataPointDescription);
        checkRecordText(at(p, "definition"), x.strDefinition, L::kDataPointDefinition);
        for (const auto& [key, value] : {std::pair{"eValue", &x.strEValue}, std::pair{"sigMin", &x.strSigMin},
                                         std::pair{"sigMax", &x.strSigMax}, std::pair{"measMin", &x.strMeasMin},
                                         std::pair{"measMax", &x.strMeasMax}}) {
            checkRecordText(at(p, key), *value, L::kDataPointValue);
        }
        checkRecordText(at(p, "unit"), x.strUnit, L::kDataPointUnit);
        checkRecordText(at(p, "argA"), x.strArgA, L::kDataPointArgA);
        checkRecordText(at(p, "argB"), x.strArgB, L::kDataPointArgB);
    }
    seen.clear();
    for (std::size_t i = 0; i < d.texts.size(); ++i) {
        const ProjectText& x = d.texts[i];
        const std::string p = at(at(root, "texts"), i);
        checkUnique(seen, std::int64_t{x.nId}, at(p, "id"), fmt::format("text ID {}", x.nId));
        if (x.mapTexts.empty()) fault(at(p, "texts"), "a text needs at least one language");
        for (const auto& [language, value] : x.mapTexts) {
            checkNoNul(at(at(p, "texts"), std::to_string(language)), value);
            const std::size_t units = utf8ToUtf16(value).size();
            if (units > L::kTextUnits) {
                fault(at(at(p, "texts"), std::to_string(language)),
                      fmt::format("a text of {} UTF-16 units is longer than the {} its record can carry", units,
                                  L::kTextUnits));
            }
        }
    }
    auto files = [&](const char* key, const std::vector<ProjectFileEntry>& list) {
        std::set<std::int64_t> ids;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string p = at(at(root, key), i);
            checkUnique(ids, std::int64_t{list[i].nId}, at(p, "id"), fmt::format("ID {}", list[i].nId));
            if (trim(list[i].strFile).empty()) fault(at(p, "file"), "a file name is needed");
            checkRecordText(at(p, "file"), list[i].strFile, L::kFileName);
        }
    };
    files("bitmaps", d.bitmaps);
    files("fonts", d.fonts);
    files("menus", d.menus);
    seen.clear();
    for (std::size_t i = 0; i < d.calendars.size(); ++i) {
        const ProjectCalendar& c = d.calendars[i];
        const std::string p = at(at(root, "calendars"), i);
        checkUnique(seen, std::int64_t{c.nId}, at(p, "id"), fmt::format("calendar ID {}", c.nId));
        checkRecordText(at(p, "name"), c.strName, L::kCalendarName);
        if (c.actions.size() > L::kCalendarActions) fault(at(p, "actions"), "at most 50 actions");
        std::set<std::int64_t> tables;
        for (std::size_t t = 0; t < c.tables.size(); ++t) {
            const std::string tp = at(at(p, "switchTimes"), t);
            if (c.tables[t].nTable >= L::kCalendarTables) fault(at(tp, "table"), "table numbers are 0 .. 29");
            checkUnique(tables, std::int64_t{c.tables[t].nTable}, at(tp, "table"),
                        fmt::format("table {}", c.tables[t].nTable));
        }
        for (std::size_t a = 0; a < c.actions.size(); ++a) {
            if (c.actions[a].nTable >= L::kCalendarTables) {
                fault(at(at(at(p, "actions"), a), "table"), "table numbers are 0 .. 29");
            }
        }
    }
    // Masks: the JSON paths of the grouped form (masks[i], masks[i].elements[k]).
    std::map<std::string, std::size_t> maskIndex;
    std::map<std::string, std::size_t> elementCount;
    std::map<std::string, std::set<std::int64_t>> fieldsOfMask;
    std::set<std::int64_t> maskIds;
    std::set<std::string> withBackground;
    for (const ProjectMaskElement& e : d.maskElements) {
        const auto [it, isNew] = maskIndex.emplace(e.strMask, maskIndex.size());
        std::string p = at(at(root, "masks"), it->second);
        const bool background = e.nField == 0;
        if (!background) p = at(at(p, "elements"), elementCount[e.strMask]++);
        if (isNew) {
            if (e.strMask.empty()) fault(at(p, "name"), "a mask needs a name");
            if (trimRight(e.strMask).size() != e.strMask.size()) fault(at(p, "name"), "a name ends without blanks");
            checkRecordText(at(p, "name"), e.strMask, L::kMaskName);
        }
        if (background) {
            if (e.nType != 0) fault(at(p, "type"), "field 0 is the background (type 0)");
            if (!withBackground.insert(e.strMask).second) fault(p, "a second background of the mask");
            checkUnique(maskIds, std::int64_t{e.nId}, at(p, "id"), fmt::format("mask ID {}", e.nId));
        } else {
            if (e.nField < 1) fault(at(p, "field"), "element field numbers start at 1");
            if (e.nType == 0) fault(at(p, "type"), "only field 0 is a background");
            checkUnique(fieldsOfMask[e.strMask], std::int64_t{e.nField}, at(p, "field"),
                        fmt::format("field number {}", e.nField));
        }
        if (const auto bad = CheckElementFields(e)) fault(at(p, "fields"), *bad);
        // Unnamed bytes must lie outside every named field, where packing keeps them.
        ProjectMaskElement named = e;
        named.unnamed.clear();
        for (const auto& [offset, bytes] : e.unnamed) {
            const std::string up = at(at(p, "unnamed"), fmt::format("0x{:03x}", offset));
            if (offset + bytes.size() > MaskStructure::kSize) fault(up, "the bytes reach past the structure");
            for (std::size_t b = 0; b < bytes.size(); ++b) {
                const std::size_t o = offset + b;
                bool inField = o < L::kMaskName;
                for (const CatalogueField& f : CommonMaskFields()) {
                    inField = inField || (o >= f.nOffset && o < f.nOffset + FieldWidth(f.kind) * f.nCount);
                }
                if (const ElementTypeInfo* t = FindElementType(e.nType)) {
                    for (const CatalogueField& f : t->fields) {
                        inField = inField || (o >= f.nOffset && o < f.nOffset + FieldWidth(f.kind) * f.nCount);
                    }
                }
                if (inField) fault(up, fmt::format("byte 0x{:03x} lies in a named field", o));
            }
        }
    }
    for (const auto& [name, index] : maskIndex) {
        if (!withBackground.count(name)) fault(at(at(root, "masks"), index), "the mask has no background");
    }
}

Json writeCommon(const ProjectMaskElement& e, bool background) {
    Json j;
    if (background) {
        j["name"] = e.strMask;
    } else {
        j["field"] = e.nField;
    }
    j["id"] = e.nId;
    if (!background) {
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
    auto put = [&](const std::string& name, const std::vector<std::int64_t>& values) {
        const CatalogueField* field = FindField(e.nType, name);
        const FieldKind kind = field ? field->kind : FieldKind::I32;
        auto value = [&](std::int64_t v) { return kind == FieldKind::F32 ? floatJson(v) : Json(v); };
        if (kind == FieldKind::Text) {
            std::string utf8;
            for (std::int64_t cp : values) appendUtf8(utf8, static_cast<char32_t>(cp));
            fields[name] = utf8;
        } else if (values.size() == 1) {
            fields[name] = value(values[0]);
        } else {
            Json a = Json::array();
            for (std::int64_t v : values) a.push_back(value(v));
            fields[name] = a;
        }
    };
    if (const ElementTypeInfo* t = FindElementType(e.nType)) {
        for (const CatalogueField& f : t->fields) {
            if (const auto it = e.fields.find(f.pszName); it != e.fields.end()) put(it->first, it->second);
        }
    }
    for (const auto& [name, values] : e.fields) {
        if (!FindField(e.nType, name)) put(name, values);
    }
    j["fields"] = fields;
    if (!e.unnamed.empty()) {
        Json u = Json::object();
        for (const auto& [offset, bytes] : e.unnamed) {
            std::string hex;
            for (std::uint8_t b : bytes) hex += fmt::format("{:02x}", b);
            u[fmt::format("0x{:03x}", offset)] = hex;
        }
        j["unnamed"] = u;
    }
    return j;
}

// The library's message without its "[json.exception....] " tag and position.
std::string LibraryReason(const nlohmann::json::exception& e) {
    std::string_view what = e.what();
    if (const std::size_t tag = what.find("] "); !what.empty() && what.front() == '[' && tag != std::string_view::npos) {
        what.remove_prefix(tag + 2);
    }
    if (what.rfind("parse error at line ", 0) == 0) {
        if (const std::size_t colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
    } else if (what.rfind("parse error: ", 0) == 0) {
        what.remove_prefix(13);
    }
    return std::string(what);
}

// The library's document builder without exceptions: the first error of any
// kind (syntax, a number that overflows, ...) is kept with its position.
class PositionedDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    explicit PositionedDomParser(Json& root) : json_sax_dom_parser(root, false) {}
    // `position` counts the characters read up to the end of the failing token;
    // the column given is that of the token's last character (one past the text at its end).
    bool parse_error(std::size_t position, const std::string& /*lastToken*/, const nlohmann::detail::exception& e) {
        if (!m_bFailed) {
            m_bFailed = true;
            m_nPosition = position;
            m_strReason = LibraryReason(e);
        }
        return false;
    }
    bool failed() const { return m_bFailed; }
    std::size_t position() const { return m_nPosition; }
    const std::string& reason() const { return m_strReason; }

private:
    bool m_bFailed = false;
    std::size_t m_nPosition = 0;
    std::string m_strReason;
};

}  // namespace

std::optional<ProjectData> ProjectFromJson(std::string_view json, std::string* error, std::string_view source) {
    const std::string prefix = source.empty() ? std::string() : fmt::format("{}:", source);
    Json root;
    PositionedDomParser parser(root);
    if (!Json::sax_parse(json.begin(), json.end(), &parser) || parser.failed()) {
        if (error) {
            const std::size_t at = std::min(parser.position(), json.size());
            const std::string_view before = json.substr(0, at);
            const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
            const std::size_t newline = before.rfind('\n');
            const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
            *error = fmt::format("{}{}:{}: error: {}", prefix, line, utf8Length(before.substr(lineStart)) +
                                 (parser.position() > json.size() ? 1 : 0), parser.reason());
        }
        return std::nullopt;
    }
    try {
        ProjectData d = read(root);
        validate(d);
        return d;
    } catch (const Fault& f) {
        // A schema error in the form compilers use: "FILE: error: $.path: reason".
        if (error) *error = source.empty() ? f.text : fmt::format("{} error: {}", prefix, f.text);
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        if (error) {
            *error = source.empty() ? fmt::format("$: error: {}", LibraryReason(e))
                                    : fmt::format("{} error: $: {}", prefix, LibraryReason(e));
        }
        return std::nullopt;
    }
}

std::optional<std::string> ValidateProject(const ProjectData& data) {
    try {
        validate(data);
        return std::nullopt;
    } catch (const Fault& f) {
        return f.text;
    }
}

namespace {

// The values import takes for a missing key, per kind of object: what the
// export without defaults leaves out. (Masks and their elements keep every key.)
struct DefaultsOf {
    const char* pszArray;
    std::vector<std::pair<const char*, Json>> defaults;
};

const std::vector<DefaultsOf>& ImportDefaults() {
    static const std::vector<DefaultsOf> table = {
        {"drivers", {{"name", ""}, {"type", ""}, {"secondText", ""}, {"parameters", ""}, {"dll", ""}}},
        {"devices", {{"name", ""}, {"type", ""}, {"driver", -1}, {"node", ""}, {"parameters", ""}}},
        {"dataPoints", {{"description", ""}, {"selfDefined", false}, {"definition", ""}, {"type", 0}, {"device", 0},
                        {"eValue", ""}, {"sigMin", ""}, {"sigMax", ""}, {"measMin", ""}, {"measMax", ""},
                        {"unit", ""}, {"accessType", 0}, {"elementCount", 1}, {"logicalId", 0}, {"argA", ""},
                        {"argB", ""}, {"properties", 0}}},
        {"texts", {{"logicalId", 0}, {"unused", false}}},
        {"bitmaps", {{"logicalId", 0}, {"unused", false}}},
        {"fonts", {{"logicalId", 0}, {"unused", false}}},
        {"menus", {{"logicalId", 0}, {"unused", false}}},
        {"calendars", {{"name", ""}, {"inUse", true}, {"actions", Json::array()}, {"switchTimes", Json::array()}}},
    };
    return table;
}

void OmitDefaults(Json& root) {
    for (const DefaultsOf& kind : ImportDefaults()) {
        if (!root.contains(kind.pszArray)) {
            continue;
        }
        Json& list = root[kind.pszArray];
        for (Json& object : list) {
            for (const auto& [key, value] : kind.defaults) {
                if (object.contains(key) && object[key] == value) {
                    object.erase(key);
                }
            }
        }
        if (list.empty()) {
            root.erase(kind.pszArray);
        }
    }
    for (const char* key : {"masks"}) {
        if (root.contains(key) && root[key].empty()) {
            root.erase(key);
        }
    }
}

}  // namespace

std::string ProjectToJson(const ProjectData& d, JsonDefaults defaults) {
    Json root;
    root["format"] = kProjectJsonFormat;
    root["version"] = kProjectJsonVersion;
    root["defaultLanguage"] = d.nDefaultLanguage;
    Json drivers = Json::array();
    for (const ProjectDriver& x : d.drivers) {
        drivers.push_back({{"number", x.nNumber}, {"name", x.strName}, {"type", x.strType},
                           {"secondText", x.strSecond}, {"parameters", x.strParameters}, {"dll", x.strDll}});
    }
    root["drivers"] = drivers;
    Json devices = Json::array();
    for (const ProjectDevice& x : d.devices) {
        devices.push_back({{"number", x.nNumber}, {"name", x.strName}, {"type", x.strType}, {"driver", x.nDriver},
                           {"node", x.strNode}, {"parameters", x.strParameters}});
    }
    root["devices"] = devices;
    Json points = Json::array();
    for (const ProjectDataPoint& x : d.dataPoints) {
        points.push_back({{"id", x.nId}, {"name", x.strName}, {"description", x.strDescription},
                          {"selfDefined", x.bSelfDefined}, {"definition", x.strDefinition}, {"type", x.nType},
                          {"device", x.nDevice}, {"eValue", x.strEValue}, {"sigMin", x.strSigMin},
                          {"sigMax", x.strSigMax}, {"measMin", x.strMeasMin}, {"measMax", x.strMeasMax},
                          {"unit", x.strUnit}, {"accessType", x.nAccessType}, {"elementCount", x.nElementCount},
                          {"logicalId", x.nLogicalId}, {"argA", x.strArgA}, {"argB", x.strArgB},
                          {"properties", x.nProperties}});
    }
    root["dataPoints"] = points;
    Json texts = Json::array();
    for (const ProjectText& x : d.texts) {
        Json languages = Json::object();
        for (const auto& [language, value] : x.mapTexts) languages[std::to_string(language)] = value;
        texts.push_back({{"id", x.nId}, {"logicalId", x.nLogicalId}, {"unused", x.bUnused}, {"texts", languages}});
    }
    root["texts"] = texts;
    auto files = [&](const char* key, const std::vector<ProjectFileEntry>& list) {
        Json out = Json::array();
        for (const ProjectFileEntry& e : list) {
            out.push_back({{"id", e.nId}, {"file", e.strFile}, {"logicalId", e.nLogicalId}, {"unused", e.bUnused}});
        }
        root[key] = out;
    };
    files("bitmaps", d.bitmaps);
    files("fonts", d.fonts);
    files("menus", d.menus);
    Json calendars = Json::array();
    for (const ProjectCalendar& c : d.calendars) {
        Json actions = Json::array();
        for (const ProjectCalendarAction& a : c.actions) {
            actions.push_back({{"kind", a.nKind}, {"table", a.nTable},
                               {"params", std::vector<int>(a.abParams.begin(), a.abParams.end())}});
        }
        Json tables = Json::array();
        for (const ProjectSwitchTimes& t : c.tables) {
            std::size_t used = t.aEntries.size();
            while (used > 0 && t.aEntries[used - 1] == std::array<std::uint8_t, 4>{}) --used;
            Json entries = Json::array();
            for (std::size_t e = 0; e < used; ++e) {
                entries.push_back(std::vector<int>(t.aEntries[e].begin(), t.aEntries[e].end()));
            }
            tables.push_back({{"table", t.nTable}, {"entries", entries}});
        }
        calendars.push_back(
            {{"id", c.nId}, {"name", c.strName}, {"inUse", c.bInUse}, {"actions", actions}, {"switchTimes", tables}});
    }
    root["calendars"] = calendars;
    // Masks in the order of their rows; the background carries the mask, the rest are its elements.
    Json masks = Json::array();
    std::map<std::string, std::size_t> index;
    for (const ProjectMaskElement& e : d.maskElements) {
        auto it = index.find(e.strMask);
        if (it == index.end()) {
            it = index.emplace(e.strMask, masks.size()).first;
            Json mask = Json::object();
            mask["name"] = e.strMask;
            masks.push_back(mask);
        }
        Json& mask = masks[it->second];
        if (e.nField == 0 && e.nType == 0) {
            Json elements = mask.contains("elements") ? mask["elements"] : Json::array();
            mask = writeCommon(e, true);
            mask["elements"] = elements;
        } else {
            if (!mask.contains("elements")) mask["elements"] = Json::array();
            mask["elements"].push_back(writeCommon(e, false));
        }
    }
    root["masks"] = masks;
    if (defaults == JsonDefaults::Omit) {
        OmitDefaults(root);
    }
    return root.dump(2) + "\n";
}

}  // namespace tarvik
