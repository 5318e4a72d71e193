// The device section: parameter text processing (GSD module bytes, symbol file
// project ID), the device record, collection and writing.
#include "plant/device.h"

#include "app/tarvik_app.h"
#include "plant/plant_record.h"
#include "plant/plant_settings.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "services/registry.h"
#include "support/fixed_field.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace tarvik {

namespace {

constexpr int kGeneratedDevices = 10048;  // "Generierte Devices :"

constexpr int kMaxModules = 35;

// The module byte text of a GSD slave: the two characters after every "0x" behind the
// first "|" of each module value of the node's module section.
std::string GsdModuleBytes(std::string_view node, std::string_view rawParameters, std::string_view deviceFolder) {
    std::string folder(ParameterField(rawParameters, 1));
    std::string gsdSet;
    if (!folder.empty()) {
        gsdSet = (std::filesystem::path(DeviceFilePath(folder, deviceFolder)) / "gsd.set").string();
    } else if (auto install = GetRegistryKestaSoftString("PATH")) {
        gsdSet = (std::filesystem::path(*install) / "device" / "gsd.set").string();
    } else {
        return {};
    }
    const int n = node.empty() ? 0 : DecimalPrefix(node.substr(1));
    const PlantIniFile ini = PlantIniFile::Load(gsdSet);
    auto value = [&](const std::string& section, int k) { return ini.Get(section, fmt::sprintf("Module%d", k), ""); };
    std::string section = fmt::sprintf("Module%d", n);
    if (value(section, 0).empty()) {
        section = fmt::sprintf("S%d", n);
        if (value(section, 0).empty() && value("Module", 0).empty()) {
            return {};
        }
    }
    std::string bytes;
    for (int k = 0; k < kMaxModules; ++k) {
        std::string v = value(section, k);
        if (v.empty()) {
            v = value("Module", k);
        }
        if (v.empty()) {
            break;
        }
        const std::size_t bar = v.find('|');
        if (bar == std::string::npos) {
            continue;
        }
        for (std::size_t p = v.find("0x", bar + 1); p != std::string::npos; p = v.find("0x", p + 2)) {
            bytes += v.substr(p + 2, 2);
        }
    }
    return bytes;
}

// The project ID of a symbol file: the text after the first "=" of its first line that
// contains "ProjectId"; empty when the file cannot be read or has no such line. The
// text is decoded as the settings files are: a UTF-16 file with its byte order mark,
// else UTF-8 when the value is valid UTF-8 and the code page when it is not.
std::string SymbolFileProjectId(std::string_view path, std::string_view deviceFolder) {
    const auto bytes = FileSystem::instance().readFile(DeviceFilePath(path, deviceFolder));
    if (!bytes) {
        return {};
    }
    const std::optional<std::string> utf16 = utf16FileText(*bytes);
    std::string_view rest = utf16 ? *utf16 : *bytes;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find("ProjectId") != std::string_view::npos) {
            const std::size_t eq = line.find('=');
            return eq == std::string_view::npos ? std::string() : fileTextToUtf8(line.substr(eq + 1));
        }
    }
    return {};
}

// The payload of a device record (the record's own offsets; the header is 0-11).
void FillDevicePayload(LeWriter& w, std::uint32_t driverResourceId, const DeviceFields& d, std::string_view textBytes) {
    w.u32(12 - 12, driverResourceId);                 // 12 resource ID of the device's driver
    CopyFixedField(w, 16 - 12, d.strType, 10, true);  // 16 device type text
    CopyFixedField(w, 26 - 12, d.strNode, 12, true);  // 26 node address text
    w.bytes(38 - 12, textBytes);                      // 38 processed parameter text
    w.fill(38 - 12 + textBytes.size(), 3, 0);         // its terminating zero and two zero bytes
}

}  // namespace

std::string_view ParameterField(std::string_view text, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t semi = text.find(';');
        if (semi == std::string_view::npos) {
            return {};
        }
        text.remove_prefix(semi + 1);
    }
    return text.substr(0, text.find(';'));
}

std::string DeviceFilePath(std::string_view path, std::string_view deviceFolder) {
    const std::filesystem::path p{std::string(path)};
    if (path.empty() || p.is_absolute() || deviceFolder.empty()) {
        return std::string(path);
    }
    return (std::filesystem::path(deviceFolder) / p).string();
}

std::string ProcessDeviceParameters(std::string_view node, std::string_view rawParameters,
                                    std::string_view deviceFolder) {
    std::string result;
    if (const std::size_t first = rawParameters.find(';'); first != std::string_view::npos) {
        if (const std::size_t second = rawParameters.find(';', first + 1); second != std::string_view::npos) {
            result = rawParameters.substr(second + 1);
        }
    }
    const std::string upper = toUpperText(rawParameters);
    if (upper.find(".GSD") != std::string::npos) {
        const std::string bytes = GsdModuleBytes(node, rawParameters, deviceFolder);
        if (!bytes.empty()) {
            result += ";" + bytes;
        }
    }
    if (upper.find(".SYM") != std::string::npos) {
        result = SymbolFileProjectId(ParameterField(rawParameters, 0), deviceFolder) + ";" + result;
    }
    return result;
}

int CDeviceReader::Generate() {
    return m_pProject != nullptr ? Generate(*m_pProject) : 0;
}

int CDeviceReader::Generate(ProjectModel& project) {
    Begin();
    DeviceRecord r;
    std::array<std::uint8_t, 400> parameters{};
    for (int first = 1; project.GetDevice(first, r, parameters) == kDelivered; first = 0) {
        parameters.back() = 0;
        AddDevice({r.number(), r.name(), r.typeText(), r.driverNumber(), r.nodeText(), FixedTextToUtf8(parameters)});
    }
    return Result();
}

void CDeviceReader::Begin() {
    AddProgressLine(LocalString(kGeneratedDevices));
    m_aDevices.clear();
}

void CDeviceReader::AddDevice(const DeviceFields& device) {
    CDevice d;
    d.m_nResourceId = static_cast<std::uint32_t>(device.nNumber) + m_app.Offset(ResKind::Device);
    const std::uint32_t driverId =
        device.nDriver == -1 ? 0 : static_cast<std::uint32_t>(device.nDriver) + m_app.Offset(ResKind::Driver);
    const std::string text = ProcessDeviceParameters(device.strNode, device.strParameters, m_app.m_strDevicePath);
    const std::string cut = CodePage::active().fromUtf8(cutToChars(text, CDevice::kMaxText));
    const std::string_view textBytes = trimRight(cut);
    d.m_nTextLength = textBytes.size();
    LeWriter w(std::span<std::uint8_t>(d.m_abPayload));
    FillDevicePayload(w, driverId, device, textBytes);
    d.m_strTypeName = std::string(trimRight(cutToChars(trimRight(device.strType), 9)));
    d.m_strRawParameters = device.strParameters;
    const std::string_view folder = ParameterField(device.strParameters, 1);
    d.m_strFolder = folder.empty() ? std::string() : DeviceFilePath(folder, m_app.m_strDevicePath);
    AddProgressLine(fmt::sprintf("  ... (%d) %s", d.m_nResourceId, d.m_strTypeName));
    m_aDevices.push_back(std::move(d));
}

std::uint32_t CDeviceReader::Size() const {
    std::size_t size = 0;
    for (const CDevice& d : m_aDevices) {
        size += d.RecordLength();
    }
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t CDeviceReader::Write(LeWriter& w, std::uint32_t nOffset) {
    std::size_t pos = 0;
    for (const CDevice& d : m_aDevices) {
        WriteRecordHeader(w, pos, m_app.m_HdrTemplate, d.m_nResourceId, kTypeCode, d.RecordLength());
        w.bytes(pos + 12, std::span<const std::uint8_t>(d.m_abPayload.data(), d.WrittenPayload()));
        pos += d.RecordLength();
    }
    return nOffset + static_cast<std::uint32_t>(pos);
}

}  // namespace tarvik
