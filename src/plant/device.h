// The device section: one record (type 2) per device of the project, with its
// driver's resource ID, type and node texts and the processed parameter text (GSD
// module bytes, symbol file project ID); the device list serves the data points.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CTarvikApp;
class ProjectModel;

// A device as the project delivers it (the device structure and its parameter text).
struct DeviceFields {
    std::int16_t nNumber = 0;   // 12
    std::string strName;        // 14
    std::string strType;        // 63
    std::int16_t nDriver = -1;  // 104, -1 for none
    std::string strNode;        // 106
    std::string strParameters;  // the parameter buffer
};

class CDevice {
public:
    static constexpr std::size_t kPayloadSize = 1052;
    static constexpr std::size_t kMaxText = 1023;

    std::string m_strTypeName;  // the payload's device type text (at most 9 characters)
    std::uint32_t m_nResourceId = 0;
    std::string m_strRawParameters;
    std::array<std::uint8_t, kPayloadSize> m_abPayload{};
    std::size_t m_nTextLength = 0;  // bytes of the processed parameter text in the payload
    std::string m_strFolder;        // the folder of the raw parameter text, resolved in the device folder

    // Bytes of the payload that are written: 26 + text length + 3.
    std::size_t WrittenPayload() const { return 26 + m_nTextLength + 3; }
    // The payload length rounded up to an even number.
    std::size_t PayloadLength() const { return (WrittenPayload() + 1) & ~std::size_t{1}; }
    std::uint32_t RecordLength() const {
        return static_cast<std::uint32_t>((12 + PayloadLength() + 3) & ~std::size_t{3});
    }
    // The folder named by the second field of the raw parameter text ("" when none).
    const std::string& Folder() const { return m_strFolder; }
};

// The field of a ";"-separated text (0 = before the first ";"); empty when it is missing.
std::string_view ParameterField(std::string_view text, std::size_t index);
// A file or folder named in a device's parameter text: a relative one lies in the
// device folder of the project environment, `deviceFolder` (so a project can be
// moved), an absolute one, or any path while no device folder is known, is taken as given.
std::string DeviceFilePath(std::string_view path, std::string_view deviceFolder);

// The parameter text as the device record carries it (GSD module bytes, symbol file
// project ID), its files looked up in `deviceFolder`.
std::string ProcessDeviceParameters(std::string_view node, std::string_view rawParameters,
                                    std::string_view deviceFolder);

// The section reads the record header template, the ID offsets and the device
// folder of the application object it is given, and collects from the project it is given.
class CDeviceReader final : public CSectionGenerator {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_DEVICE;

    explicit CDeviceReader(const CTarvikApp& app, ProjectModel* project = nullptr) : m_app(app), m_pProject(project) {}

    // Reads every device of the project given at construction: 1 when at least one was read, else 0.
    int Generate() override;
    // The same over `project`.
    int Generate(ProjectModel& project);
    void Begin();
    void AddDevice(const DeviceFields& device);
    int Result() const { return m_aDevices.empty() ? 0 : 1; }

    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    // The device list for the data points.
    std::size_t GetCount() const { return m_aDevices.size(); }
    const CDevice& GetAt(std::size_t index) const { return m_aDevices[index]; }

private:
    const CTarvikApp& m_app;
    ProjectModel* m_pProject;
    std::vector<CDevice> m_aDevices;
};

}  // namespace tarvik
