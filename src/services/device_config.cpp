// Reading Hardware.xml with pugixml: a strict reader (unknown elements and
// attributes are errors, so that a typing error never passes silently as a
// missing value), firmware conditions on every element, and a cache of the
// files read in this process; see device_config.h and docs/hardware-xml.md.
#include "services/device_config.h"

#include "platform/fs.h"
#include "platform/text.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <mutex>

namespace tarvik {

// Turns a Hardware.xml text into a DeviceConfig that callers share read-only, and answers lookups
// on it. GetDeviceConfig finds and loads the file, returns a cached result when path, firmware and
// bytes all match, and otherwise runs a DeviceConfigReader; ParseDeviceConfig runs the reader
// directly on a given text. The reader walks the root's children once, checks each element before
// asking its firmware condition, and lets a later applicable element override an earlier one. Its
// helpers throw ConfigFault, which read() turns into an error text and a null result.
const KeyDescription* UnitDescription::Key(std::uint16_t code) const {
    auto it = m_keys.find(code);
    return it == m_keys.end() ? nullptr : &it->second;
}

std::optional<std::int32_t> UnitDescription::IntProperty(std::string_view name) const {
    // unitPart stores the names folded, so the lookup must fold too. An absent property gives
    // nothing, which stays distinct from a stored 0.
    auto it = m_properties.find(foldCase(name));
    if (it == m_properties.end()) {
        return std::nullopt;
    }
    return it->second;
}

const RemoteUnit* DeviceConfig::RemoteUnitByType(std::string_view type) const {
    for (const RemoteUnit& unit : m_remoteUnits) {
        // The reader keeps types unique ignoring case, so the first match is the only one. The
        // pointer leads into m_remoteUnits and is valid only while the configuration lives, so a
        // caller must hold on to the shared_ptr.
        if (equalsIgnoreCase(unit.Type(), type)) {
            return &unit;
        }
    }
    return nullptr;
}

namespace {

// Checked twice: on the file's size before its bytes are loaded, and in readDocument, which also
// covers a text passed to ParseDeviceConfig.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr std::uint32_t kMaxSelfDefinedAreaBytes = 16 * 1024 * 1024;

// A fault in the file: where (byte offset into the text, -1 when unknown) and why.
struct ConfigFault {
    std::ptrdiff_t nOffset;
    std::string strReason;
};

// Line and position in the line (both from 1; the position counts characters)
// of a byte offset.
std::pair<int, int> lineAndPosition(std::string_view text, std::ptrdiff_t offset) {
    int line = 1;
    std::size_t lineStart = 0;
    const std::size_t end = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, static_cast<int>(utf8Length(text.substr(lineStart, end - lineStart))) + 1};
}

// Reads a decimal or 0x number with an optional minus; "-0x10" gives -16, while "+5" and an empty
// text fail. `out` is written only on success.
bool parseInteger(std::string_view s, std::int64_t min, std::int64_t max, std::int64_t& out) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    // A lone "0x" is not longer than two characters, so it is read as decimal, stops at the x and
    // is refused below.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s.front() == '-' || s.front() == '+') {
        return false;
    }
    std::uint64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // from_chars stops at the first foreign character without an error, so the end pointer is
    // compared as well; "12px" would otherwise pass as 12. The INT64_MAX bound keeps the cast and
    // the negation below from overflowing.
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || v > static_cast<std::uint64_t>(INT64_MAX)) {
        return false;
    }
    const std::int64_t value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    if (value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

// "2.10", "2.1" (the same) or "2": the version in hundredths.
bool parseFirmware(std::string_view s, int& out) {
    s = trim(s);
    const std::size_t dot = s.find('.');
    const std::string_view major = s.substr(0, dot);
    const std::string_view minor = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    // Without a dot, major is the whole text. A dot needs one or two digits after it, so "2." and
    // "2.100" fail, and the three major digits limit the result to 99999.
    if (major.empty() || major.size() > 3 || (dot != std::string_view::npos && (minor.empty() || minor.size() > 2))) {
        return false;
    }
    for (char c : major) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    for (char c : minor) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    int m = 0;
    for (char c : major) {
        m = m * 10 + (c - '0');
    }
    int n = 0;
    for (char c : minor) {
        n = n * 10 + (c - '0');
    }
    // A single digit counts tenths: "2.1" has n = 1, raised to 10, and gives 210 like "2.10",
    // while "2.01" keeps n = 1 and gives 201.
    if (minor.size() == 1) {
        n *= 10;
    }
    out = m * 100 + n;
    return true;
}

}  // namespace

// Builds a DeviceConfig from the document, element by element.
class DeviceConfigReader {
public:
    // The text is viewed, not copied, and must outlive the reader, because read() goes back to it
    // to work out the line of a fault.
    DeviceConfigReader(std::string_view text, std::filesystem::path file, int firmware)
        : m_text(text), m_file(std::move(file)), m_nFirmware(firmware) {}

    // Only ConfigFault becomes a null result; other exceptions, such as a failed allocation, pass
    // on to the caller.
    std::shared_ptr<const DeviceConfig> read(std::string* error) {
        try {
            return readDocument();
        } catch (const ConfigFault& fault) {
            if (error != nullptr) {
                if (fault.nOffset >= 0) {
                    const auto [line, pos] = lineAndPosition(m_text, fault.nOffset);
                    *error = fmt::format("{}: line {}, position {}: {}", m_file.string(), line, pos, fault.strReason);
                } else {
                    *error = fmt::format("{}: {}", m_file.string(), fault.strReason);
                }
            }
            return nullptr;
        }
    }

private:
    std::string_view m_text;
    std::filesystem::path m_file;
    int m_nFirmware;

    // Never returns, so callers need no return statement after it. A null node has no offset and
    // gives -1, which makes read() leave out line and position.
    [[noreturn]] void fail(const pugi::xml_node& node, std::string reason) const {
        std::ptrdiff_t offset = node ? node.offset_debug() : -1;
        if (offset > 0 && static_cast<std::size_t>(offset) <= m_text.size() && m_text[offset - 1] == '<') {
            --offset;  // point at the start of the tag
        }
        throw ConfigFault{offset, std::move(reason)};
    }

    // The two firmware attributes are accepted here for whichever element is checked, so callers
    // list only the element's own. Names compare with case: "Width" is unknown where "width" is
    // allowed.
    void checkAttributes(const pugi::xml_node& e, std::initializer_list<std::string_view> allowed) const {
        for (const pugi::xml_attribute& a : e.attributes()) {
            const std::string_view name = a.name();
            bool known = name == "fromFirmware" || name == "belowFirmware";
            for (std::string_view n : allowed) {
                known = known || name == n;
            }
            if (!known) {
                fail(e, fmt::format("unknown attribute '{}' of <{}>", name, e.name()));
            }
        }
    }

    // Whether the element applies to the firmware version of the run.
    bool applies(const pugi::xml_node& e) const {
        // The defaults make a missing attribute no limit. The lower bound is included and the
        // upper is not: fromFirmware "2.10" with belowFirmware "3" covers 210 to 299, so two
        // elements that meet at one version do not both apply to it.
        int from = 0;
        int below = INT32_MAX;
        if (const pugi::xml_attribute a = e.attribute("fromFirmware")) {
            if (!parseFirmware(a.value(), from)) {
                fail(e, fmt::format("fromFirmware '{}' is no firmware version (like 2.10)", a.value()));
            }
        }
        if (const pugi::xml_attribute a = e.attribute("belowFirmware")) {
            if (!parseFirmware(a.value(), below)) {
                fail(e, fmt::format("belowFirmware '{}' is no firmware version (like 2.10)", a.value()));
            }
        }
        return m_nFirmware >= from && m_nFirmware < below;
    }

    const char* required(const pugi::xml_node& e, const char* name) const {
        const pugi::xml_attribute a = e.attribute(name);
        if (!a) {
            fail(e, fmt::format("<{}> needs the attribute '{}'", e.name(), name));
        }
        return a.value();
    }

    // The fallback stands only for a missing attribute and is returned without a range check. A
    // value that is present but unreadable or out of range is a fault even when there is a
    // fallback.
    std::int64_t integer(const pugi::xml_node& e, const char* name, std::int64_t min, std::int64_t max,
                         std::optional<std::int64_t> fallback = std::nullopt) const {
        const pugi::xml_attribute a = e.attribute(name);
        if (!a) {
            if (fallback) {
                return *fallback;
            }
            fail(e, fmt::format("<{}> needs the attribute '{}'", e.name(), name));
        }
        std::int64_t v = 0;
        if (!parseInteger(a.value(), min, max, v)) {
            fail(e, fmt::format("{}=\"{}\" of <{}> is no number from {} to {}", name, a.value(), e.name(), min, max));
        }
        return v;
    }

    bool boolean(const pugi::xml_node& e, const char* name, std::optional<bool> fallback = std::nullopt) const {
        const pugi::xml_attribute a = e.attribute(name);
        if (!a) {
            if (fallback) {
                return *fallback;
            }
            fail(e, fmt::format("<{}> needs the attribute '{}'", e.name(), name));
        }
        const std::string_view v = trim(a.value());
        if (equalsIgnoreCase(v, "yes") || equalsIgnoreCase(v, "true") || v == "1") {
            return true;
        }
        if (equalsIgnoreCase(v, "no") || equalsIgnoreCase(v, "false") || v == "0") {
            return false;
        }
        fail(e, fmt::format("{}=\"{}\" of <{}> is neither yes nor no", name, a.value(), e.name()));
    }

    DisplayDescription display(const pugi::xml_node& e) const {
        checkAttributes(e, {"graphic", "touch", "width", "height", "colorDepth"});
        DisplayDescription d;
        d.bGraphic = boolean(e, "graphic");
        d.bTouch = boolean(e, "touch", false);
        // The ranges passed to integer() match the widths of the fields, so the narrowing casts
        // lose nothing; widen both together.
        d.nWidth = static_cast<std::uint16_t>(integer(e, "width", 0, 0xFFFF, 0));
        d.nHeight = static_cast<std::uint16_t>(integer(e, "height", 0, 0xFFFF, 0));
        d.nColorDepth = static_cast<std::uint8_t>(integer(e, "colorDepth", 0, 255, 0));
        return d;
    }

    // Display, Key and Property: the parts a device and a remote unit share.
    // True when the element was one of them.
    bool unitPart(const pugi::xml_node& e, UnitDescription& unit) const {
        const std::string_view name = e.name();
        if (name == "Display") {
            const DisplayDescription d = display(e);
            // The display is replaced as a whole: attributes missing from the later element take
            // their defaults, not the values of the earlier one.
            if (applies(e)) {
                unit.m_display = d;
            }
            return true;
        }
        if (name == "Key") {
            checkAttributes(e, {"code", "name"});
            KeyDescription k;
            k.nCode = static_cast<std::uint16_t>(integer(e, "code", 0, 0xFFFF));
            k.strName = e.attribute("name").value();
            if (applies(e)) {
                // Assignment lets a later applicable element with the same code win; an insert
                // would keep the first.
                unit.m_keys[k.nCode] = k;
            }
            return true;
        }
        if (name == "Property") {
            checkAttributes(e, {"name", "value"});
            // required() only tests that the attribute exists, so a name made of blanks gets past
            // it and is caught after trimming.
            const std::string propertyName(trim(required(e, "name")));
            if (propertyName.empty()) {
                fail(e, "<Property> needs a name");
            }
            const auto value = static_cast<std::int32_t>(integer(e, "value", INT32_MIN, INT32_MAX));
            if (applies(e)) {
                unit.m_properties[foldCase(propertyName)] = value;
            }
            return true;
        }
        return false;
    }

    // A relative folder below the configuration file's folder, never leaving it.
    std::filesystem::path remoteFolder(const pugi::xml_node& e, std::string_view folder) const {
        const std::filesystem::path rel(std::string(trim(folder)));
        if (rel.empty() || rel.is_absolute()) {
            fail(e,
                 fmt::format("folder \"{}\" of <RemoteUnit> must be a folder name below the Hardware folder", folder));
        }
        // Whole path components are compared, so "panel..2" passes this loop and "a/../b" does
        // not.
        for (const auto& part : rel) {
            if (part == ".." || part == ".") {
                fail(e, fmt::format("folder \"{}\" of <RemoteUnit> must stay below the Hardware folder", folder));
            }
        }
        return FileSystem::instance().resolvePartial(m_file.parent_path() / rel);
    }

    void remoteUnit(const pugi::xml_node& e, DeviceConfig& config) const {
        checkAttributes(e, {"type", "folder"});
        RemoteUnit unit;
        unit.m_strType = trim(required(e, "type"));
        if (unit.m_strType.empty()) {
            fail(e, "<RemoteUnit> needs a type");
        }
        const pugi::xml_attribute folder = e.attribute("folder");
        // Without a folder attribute the type doubles as the folder name and has to pass the same
        // checks. An attribute that is present but empty does not fall back to the type; it is a
        // fault.
        unit.m_hardwareFolder = remoteFolder(e, folder ? std::string_view(folder.value()) : unit.m_strType);
        for (const pugi::xml_node& c : e.children()) {
            if (c.type() != pugi::node_element) {
                continue;
            }
            // Each child's own firmware condition is settled here. The condition of the unit
            // itself is asked only after all children are checked, so faults inside a unit that
            // does not apply are still reported.
            if (!unitPart(c, unit)) {
                fail(c, fmt::format("unknown element <{}> in <RemoteUnit>", c.name()));
            }
        }
        if (!applies(e)) {
            return;
        }
        // The replacement keeps the old position in the list and merges nothing: keys and
        // properties of the earlier description are gone.
        for (RemoteUnit& existing : config.m_remoteUnits) {
            if (equalsIgnoreCase(existing.m_strType, unit.m_strType)) {
                existing = std::move(unit);  // a later description of the type replaces the earlier
                return;
            }
        }
        config.m_remoteUnits.push_back(std::move(unit));
    }

    void identification(const pugi::xml_node& e, DeviceConfig& config) const {
        checkAttributes(e, {"text", "hex"});
        const pugi::xml_attribute text = e.attribute("text");
        const pugi::xml_attribute hex = e.attribute("hex");
        // Equal means both are given or both are missing; exactly one is wanted.
        if (bool(text) == bool(hex)) {
            fail(e, "<Identification> needs either the attribute 'text' or the attribute 'hex'");
        }
        std::string bytes;
        if (text) {
            bool allMapped = true;
            bytes = CodePage::active().fromUtf8(text.value(), &allMapped);
            if (!allMapped) {
                fail(e, fmt::format("text \"{}\" of <Identification> has characters outside the code page {}",
                                    text.value(), CodePage::active().name()));
            }
        } else {
            std::string digits;
            for (char c : std::string_view(hex.value())) {
                // Blanks are dropped before the digits are paired, so they may stand anywhere: "1
                // 23 4" becomes "1234" and gives the bytes 0x12 and 0x34.
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                    continue;
                }
                if (!std::isxdigit(static_cast<unsigned char>(c))) {
                    fail(e, fmt::format("hex \"{}\" of <Identification> holds a character that is no hex digit",
                                        hex.value()));
                }
                digits.push_back(c);
            }
            if (digits.size() % 2 != 0) {
                fail(e, "hex of <Identification> has an odd number of digits");
            }
            // Only hex digits in an even number get this far, so stoi receives two digits each
            // time and yields 0 to 255.
            for (std::size_t i = 0; i < digits.size(); i += 2) {
                bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
            }
        }
        // The limit counts the converted bytes in the active code page, not the UTF-8 bytes of the
        // attribute.
        if (bytes.size() > config.m_identification.size()) {
            fail(e, fmt::format("<Identification> has {} bytes, at most 32 fit", bytes.size()));
        }
        if (applies(e)) {
            // Clearing first keeps the tail of a longer earlier identification from showing behind
            // a shorter later one.
            config.m_identification.fill(0);
            std::copy(bytes.begin(), bytes.end(), config.m_identification.begin());
        }
    }

    std::shared_ptr<const DeviceConfig> readDocument() {
        if (m_text.size() > kMaxFileBytes) {
            throw ConfigFault{-1, fmt::format("the file is larger than {} bytes", kMaxFileBytes)};
        }
        pugi::xml_document doc;
        // load_buffer parses a copy, so m_text stays unchanged for computing fault positions. The
        // default flags drop comments and declarations, so these do not turn up among the
        // children.
        const pugi::xml_parse_result parsed = doc.load_buffer(m_text.data(), m_text.size(), pugi::parse_default);
        if (!parsed) {
            throw ConfigFault{parsed.offset, parsed.description()};
        }
        const pugi::xml_node root = doc.document_element();
        if (std::string_view(root.name()) != "Hardware") {
            fail(root, fmt::format("the root element is <{}>, not <Hardware>", root.name()));
        }
        checkAttributes(root, {"schema", "type"});
        // A missing schema counts as 1; "2" is a valid number but is refused here, while "x"
        // already fails in integer().
        if (integer(root, "schema", 0, INT32_MAX, 1) != 1) {
            fail(root, fmt::format("schema version {} is not known (1 is)", root.attribute("schema").value()));
        }
        auto config = std::make_shared<DeviceConfig>();
        config->m_file = m_file;
        config->m_strType = trim(root.attribute("type").value());
        // Set only when a limit applies to this firmware. Elements meant for other versions do not
        // count, and without an applicable one the read fails after the loop.
        bool haveMaxSize = false;
        for (const pugi::xml_node& e : root.children()) {
            if (e.type() != pugi::node_element) {
                continue;
            }
            const std::string_view name = e.name();
            if (unitPart(e, *config)) {
                continue;
            }
            if (name == "RemoteUnit") {
                remoteUnit(e, *config);
            } else if (name == "Identification") {
                identification(e, *config);
            } else if (name == "MaxResourceSize") {
                checkAttributes(e, {"kb"});
                // The upper limit is 4 GiB, which no longer fits 32 bits as a byte count; code
                // that multiplies the value by 1024 must widen it first.
                const auto kb = static_cast<std::uint32_t>(integer(e, "kb", 1, 4 * 1024 * 1024));
                if (applies(e)) {
                    config->m_nMaxResourceKB = kb;
                    haveMaxSize = true;
                }
            } else if (name == "SelfDefinedArea") {
                checkAttributes(e, {"bytes"});
                const auto bytes = static_cast<std::uint32_t>(integer(e, "bytes", 4, kMaxSelfDefinedAreaBytes));
                if (bytes % 4 != 0) {
                    fail(e, fmt::format("bytes=\"{}\" of <SelfDefinedArea> is no multiple of 4", bytes));
                }
                if (applies(e)) {
                    config->m_nSelfDefinedAreaBytes = bytes;
                }
            } else if (name == "Capability") {
                checkAttributes(e, {"name", "value"});
                const std::string_view capability = trim(required(e, "name"));
                const bool value = boolean(e, "value");
                // The target is chosen before applies() is asked, so an unknown name is a fault
                // even in an element for another firmware version.
                bool* target = nullptr;
                if (capability == "EmbeddedRuntime") {
                    target = &config->m_bEmbeddedRuntime;
                } else if (capability == "PcRuntime") {
                    target = &config->m_bPcRuntime;
                } else if (capability == "Unicode") {
                    target = &config->m_bUnicode;
                } else {
                    fail(e,
                         fmt::format("unknown capability \"{}\" (EmbeddedRuntime, PcRuntime or Unicode)", capability));
                }
                if (applies(e)) {
                    *target = value;
                }
            } else {
                fail(e, fmt::format("unknown element <{}> in <Hardware>", name));
            }
        }
        if (!haveMaxSize) {
            // The padding to two digits matters: 205 must print as 2.05, not 2.5.
            fail(root, fmt::format("no <MaxResourceSize> applies to firmware {}.{:02}", m_nFirmware / 100,
                                   m_nFirmware % 100));
        }
        return config;
    }
};

namespace {

int firmwareHundredths(double version) {
    // NaN, infinite, zero and negative versions all become 0, to which an element with a
    // fromFirmware above 0 does not apply.
    if (!std::isfinite(version) || version <= 0) {
        return 0;
    }
    // Rounding is needed because decimal fractions are inexact: 2.3 * 100 comes out just below 230
    // and would truncate to 229. The cap gives at most 100000000, which fits an int.
    return static_cast<int>(std::lround(std::min(version, 1.0e6) * 100.0));
}

// A file read before with the same bytes and the same firmware gives the same
// configuration: the bytes are compared, so no change of the file is missed.
struct CacheEntry {
    std::string strPath;
    int nFirmware;
    std::string strBytes;
    std::shared_ptr<const DeviceConfig> config;
};

// Guards g_cache. It is held for the search and for the update, never while a file is read or
// parsed.
std::mutex g_cacheMutex;
std::vector<CacheEntry> g_cache;  // a few entries: one device per run

}  // namespace

// Neither opens `file` nor uses the cache; the path serves for messages, for File() and as the
// base of the remote unit folders.
std::shared_ptr<const DeviceConfig> ParseDeviceConfig(std::string_view xml, const std::filesystem::path& file,
                                                      double firmwareVersion, std::string* error) {
    if (error != nullptr) {
        error->clear();
    }
    return DeviceConfigReader(xml, file, firmwareHundredths(firmwareVersion)).read(error);
}

std::shared_ptr<const DeviceConfig> GetDeviceConfig(const std::filesystem::path& hardwareFolder, double firmwareVersion,
                                                    std::string* error) {
    if (error != nullptr) {
        error->clear();
    }
    FileSystem& fs = FileSystem::instance();
    const std::optional<std::filesystem::path> file = fs.resolve(hardwareFolder / "Hardware.xml");
    if (!file || !fs.isFile(*file)) {
        return nullptr;
    }
    std::error_code ec;
    // On failure file_size returns the largest value and sets ec, so without the second test an
    // unreadable size would be reported as too large. Such a file goes on to readFile, which
    // decides.
    if (std::filesystem::file_size(*file, ec) > kMaxFileBytes && !ec) {
        if (error != nullptr) {
            *error = fmt::format("{}: the file is larger than {} bytes", file->string(), kMaxFileBytes);
        }
        return nullptr;
    }
    const int firmware = firmwareHundredths(firmwareVersion);
    std::optional<std::string> bytes = fs.readFile(*file);
    if (!bytes) {
        if (error != nullptr) {
            *error = fmt::format("{}: the file cannot be read", file->string());
        }
        return nullptr;
    }
    {
        std::lock_guard lock(g_cacheMutex);
        for (const CacheEntry& c : g_cache) {
            // The cheap comparisons come first, so the bytes are compared only for an entry with
            // the same firmware and path.
            if (c.nFirmware == firmware && c.strPath == file->string() && c.strBytes == *bytes) {
                return c.config;
            }
        }
    }
    // Runs without the lock, so two threads may parse the same file at once; the one that stores
    // last replaces the other's entry, and both results stay valid.
    std::shared_ptr<const DeviceConfig> config = DeviceConfigReader(*bytes, *file, firmware).read(error);
    // Failures are not cached: a malformed file is parsed again on each call, which also produces
    // its error text again.
    if (config) {
        std::lock_guard lock(g_cacheMutex);
        // Drops the entry with the file's former bytes, so each path and firmware has at most one
        // entry.
        std::erase_if(g_cache,
                      [&](const CacheEntry& c) { return c.strPath == file->string() && c.nFirmware == firmware; });
        // The front entry is the one stored longest ago, as hits do not reorder the list. Callers
        // that hold its configuration keep it alive through their shared_ptr.
        if (g_cache.size() >= 8) {
            g_cache.erase(g_cache.begin());
        }
        // The bytes may be moved only now, because the reader above worked on a view of them.
        g_cache.push_back({file->string(), firmware, std::move(*bytes), config});
    }
    return config;
}

}  // namespace tarvik
