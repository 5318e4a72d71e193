// Self-defined data points: parsing, memory marking, reading datpkt.set and the
// reference check; see selfdefined.h.
#include "plant/selfdefined.h"

#include "app/tarvik_app.h"
#include "plant/device.h"
#include "plant/plant_settings.h"
#include "platform/text.h"
#include "services/device_config.h"
#include "services/localisation.h"
#include "services/registry.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <fmt/printf.h>

#include <algorithm>
#include <filesystem>

namespace tarvik {

namespace {

constexpr int kDataPointOutOfRange = 10075;  // "Datenpunkt liegt außerhalb des gültigen Bereichs!"
constexpr int kMemoryOverlap = 10284;        // "Speicherüberschneidung! Datenpunkt: "
constexpr int kSelfDefinedDeleted = 10286;   // "Der selbstdefinierte Datenpunkt '%s'('%s') wurde gelöscht!"
constexpr int kSelfDefinedChanged = 10285;   // "Der selbstdefinierte Datenpunkt '%s'('%s') wurde verändert!"
constexpr std::int32_t kMemoryOverlapCode = 40;
constexpr std::int32_t kSelfDefinedDeletedCode = 38;
constexpr std::int32_t kSelfDefinedChangedCode = 39;

// Reads each device's definition lines, parses them, marks the words they take and keeps their
// normalized text by device number and name, for later comparison with the project's data points.
// The area size has to be set before the definitions are read, and the definitions read before a
// reference is checked. The global and local lines of one device share one occupancy map, which
// starts empty again for the next device.
constexpr std::string_view kGlobalSection = "Globale Selbstdefinierte Datenpunkte";
constexpr std::string_view kLocalSection = "Selbstdefinierte Datenpunkte";
constexpr std::string_view kLocalPrefix = "#S ";
constexpr std::string_view kEndValue = "#";

// Gives one field more than there are bars, empty ones included: "A|B||" gives four, and an empty
// line gives one empty field. The fields are views into the line, which has to outlive them.
std::vector<std::string_view> SplitBars(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t bar = line.find('|');
        fields.push_back(line.substr(0, bar));
        if (bar == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(bar + 1);
    }
}

// Words the definition takes (the table of types; 64-bit so that no count overflows).
std::int64_t WordsTaken(const SelfDefinedDefinition& d) {
    const std::int64_t count = d.nCount;
    if (d.strType == "Bit") {
        // Rounded up to whole words: 33 bits take (33 + 31) / 32 = 2.
        return (count + 31) / 32;
    }
    if (d.strType == "Text") {
        // A "Text" element takes 20 bytes, so three take 60 bytes, or 15 words.
        return (count * 20 + 3) / 4;
    }
    if (d.strType == "VText") {
        // Elements are packed before rounding: three texts of 5 bytes make 15 bytes and take 4
        // words.
        return (count * d.nTextLength + 3) / 4;
    }
    if (d.strType == "Byte" || d.strType == "UByte") {
        return (count + 3) / 4;
    }
    if (d.strType == "Short" || d.strType == "UShort") {
        return (count + 1) / 2;
    }
    // Any other type takes one word per element.
    return count;
}

}  // namespace

SelfDefinedDefinition ParseSelfDefined(std::string_view line) {
    const std::vector<std::string_view> f = SplitBars(line);
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
    auto number = [&](std::size_t i) { return DecimalPrefix(field(i)); };
    SelfDefinedDefinition d;
    d.strName = std::string(field(0));
    d.strType = std::string(trimRight(field(1)));
    const bool local = d.strName.starts_with(kLocalPrefix);
    const std::size_t separators = f.size() - 1;
    const bool segmentForm = separators > 4 || (separators == 4 && local);
    std::size_t next = 2;
    if (segmentForm) {
        const std::int64_t segment = number(2);
        const std::int64_t offset = number(3);
        d.nByteAddress = static_cast<int>(std::clamp<std::int64_t>(
            ((segment - CSelfDefinedDatapoints::kBaseSegment) * 256 + offset) * 4, INT32_MIN, INT32_MAX));
        next = 4;
    } else {
        d.nByteAddress = number(2);
        next = 3;
    }
    const int fieldValue = number(next);
    if (d.strType == "VText") {
        d.nTextLength = fieldValue;
        d.nLength = 0;
    } else {
        d.nLength = fieldValue;
        d.nTextLength = 0;
    }
    d.nCount = local ? 1 : number(next + 1);
    return d;
}

// Leaves out the name, which is the key of the table. Both line forms end in the byte address, so
// the same definition written either way gives the same text, such as "Byte|1044|0|4|0".
std::string NormalizedSelfDefined(const SelfDefinedDefinition& d) {
    return fmt::sprintf("%s|%d|%d|%d|%d", d.strType, d.nByteAddress, d.nLength, d.nCount, d.nTextLength);
}

std::optional<std::int64_t> SelfDefinedAreaBytesOfDevice(const CTarvikApp& app) {
    if (app.m_strDevicePath.empty()) {
        return std::nullopt;
    }
    const auto config = GetDeviceConfig(app.m_strHardwarePath, app.m_dConfigVersion);
    if (!config) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(config->SelfDefinedAreaBytes());
}

void CSelfDefinedDatapoints::SetAreaBytes(std::optional<std::int64_t> areaBytes) {
    m_nAreaWords =
        areaBytes ? static_cast<int>(std::clamp<std::int64_t>(*areaBytes / 4, 0, kMaxAreaWords)) : kDefaultAreaWords;
}

bool CSelfDefinedDatapoints::MarkMemory(const SelfDefinedDefinition& d) {
    if (m_anOccupancy.size() != static_cast<std::size_t>(m_nAreaWords)) {
        ClearOccupancy();
    }
    const std::int64_t start = d.nByteAddress / 4;  // toward zero
    const std::int64_t area = m_nAreaWords;
    auto outOfRange = [] {
        ShowMessageBox(LocalString(kDataPointOutOfRange), MessageIcon::Exclamation);
        return false;
    };
    if (start < 0 || start >= area) {
        return outOfRange();
    }
    if (d.strType == "Bit" && d.nCount == 1) {
        m_anOccupancy[static_cast<std::size_t>(start)] |= 1u << (static_cast<std::uint32_t>(d.nLength) % 32u);
        return true;
    }
    const std::int64_t n = WordsTaken(d);
    if (start + n >= area) {
        return outOfRange();
    }
    for (std::int64_t i = 0; i < n; ++i) {
        if (m_anOccupancy[static_cast<std::size_t>(start + i)] != 0) {
            return false;
        }
    }
    for (std::int64_t i = 0; i < n; ++i) {
        m_anOccupancy[static_cast<std::size_t>(start + i)] = 0xFFFFFFFFu;
    }
    return true;
}

void CSelfDefinedDatapoints::Add(std::map<std::string, std::string>& table, std::string_view line) {
    const SelfDefinedDefinition d = ParseSelfDefined(line);
    if (!MarkMemory(d)) {
        AddMessage(LocalString(kMemoryOverlap) + d.strName, kMemoryOverlapCode);
    }
    table[d.strName] = NormalizedSelfDefined(d);
}

void CSelfDefinedDatapoints::ReadDevice(std::int16_t deviceNumber, const std::string& deviceFolder) {
    // The table is created even if no folder is found below; CheckReference then reports names as
    // undefined for this device, whereas it stays silent for a device without a table.
    std::map<std::string, std::string>& table = m_mapTables[deviceNumber];
    table.clear();
    std::string folder = deviceFolder;
    if (folder.empty()) {
        const auto fallback = GetRegistryKestaSoftString("DEVICE");
        if (!fallback || fallback->empty()) {
            return;
        }
        folder = *fallback;
    }
    const PlantIniFile ini = PlantIniFile::Load((std::filesystem::path(folder) / "datpkt.set").string());
    // Has to precede both sections, since another device's marks would otherwise count as
    // overlaps.
    ClearOccupancy();
    // Each section up to its first missing key, or the first value "#" (the missing key's default).
    for (const std::string& value : ini.NumberedValues(kGlobalSection, "ADR.%d")) {
        if (value == kEndValue) {
            break;
        }
        Add(table, value);
    }
    for (const std::string& value : ini.NumberedValues(kLocalSection, "ADR.%d")) {
        if (value == kEndValue) {
            break;
        }
        // The prefix makes ParseSelfDefined treat the line as local and keeps its name apart from
        // a global definition of the same name.
        Add(table, std::string(kLocalPrefix) + value);
    }
}

void CSelfDefinedDatapoints::ReadDefinitions(const CDeviceReader& devices, std::uint32_t nDeviceOffset) {
    m_mapTables.clear();
    for (std::size_t i = 0; i < devices.GetCount(); ++i) {
        const CDevice& device = devices.GetAt(i);
        const auto number = static_cast<std::int16_t>(device.m_nResourceId - nDeviceOffset);
        ReadDevice(number, device.Folder());
    }
}

void CSelfDefinedDatapoints::CheckReference(std::int16_t deviceNumber, std::string_view dataPointName,
                                            std::string_view definition) {
    const auto table = m_mapTables.find(deviceNumber);
    if (table == m_mapTables.end()) {
        return;
    }
    const SelfDefinedDefinition d = ParseSelfDefined(definition);
    const auto it = table->second.find(d.strName);
    if (it == table->second.end()) {
        AddMessage(LocalFormat(kSelfDefinedDeleted, std::string(dataPointName), d.strName), kSelfDefinedDeletedCode,
                   ObjectContext("data point", std::nullopt, std::string(dataPointName)));
    } else if (!equalsIgnoreCase(it->second, NormalizedSelfDefined(d))) {
        AddMessage(LocalFormat(kSelfDefinedChanged, std::string(dataPointName), d.strName), kSelfDefinedChangedCode,
                   ObjectContext("data point", std::nullopt, std::string(dataPointName)));
    }
}

}  // namespace tarvik
