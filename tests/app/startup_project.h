// A real temporary project for the start-up tests: a project folder with
// Project.Set, a device folder with Device.Set, an empty project database and
// Hardware/Hardware.xml, and the resource file path of the command line inside
// the device folder.
#pragma once

#include "services/project_model.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik::test {

inline const std::filesystem::path kExampleHardware =
    std::filesystem::path(TARVIK_SOURCE_DIR) / "examples" / "hardware";

class StartupProject {
public:
    // `projectName` and `deviceName` are the folders as created on disk.
    explicit StartupProject(std::string_view projectName = "Plant", std::string_view deviceName = "Panel1")
        : m_project(m_root / projectName), m_device(m_project / deviceName) {
        std::filesystem::create_directories(m_device);
        ProjectSet("[Config]\nName=Plant\n");
        DeviceSet("[Config]\nFWVersion=154\n");
        InitDatabase();
    }

    const std::filesystem::path& Root() const { return m_root.path(); }
    const std::filesystem::path& ProjectFolder() const { return m_project; }
    const std::filesystem::path& DeviceFolder() const { return m_device; }
    std::filesystem::path DeviceSetPath() const { return m_device / "Device.Set"; }
    std::filesystem::path DatabaseFile() const { return m_device / std::string(kProjectDatabaseFile); }

    // The device's project database, empty, as `tarvik-project init` makes it.
    void InitDatabase() const {
        const auto model = CreateProjectModel();
        model->SetDevicePath(m_device.string());
        model->db_create_dbf((m_device / "MENU").string());
    }

    void ProjectSet(std::string_view text) const { Write(m_project / "Project.Set", text); }
    void DeviceSet(std::string_view text) const { Write(DeviceSetPath(), text); }
    // Hardware/Hardware.xml of the device folder from a text.
    void Hardware(std::string_view xml) const { Write(m_device / "Hardware" / "Hardware.xml", xml); }
    // A shipped description (examples/hardware/NAME, with its remote unit folders) as Hardware/.
    void ShippedHardware(std::string_view name) const {
        std::filesystem::copy(
            kExampleHardware / name, m_device / "Hardware",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    // The resource file in the device's resource folder, as the suite names it.
    std::filesystem::path ResourceFile() const { return m_device / "resource" / "resourc.res"; }
    std::string CommandLine() const { return "-f" + ResourceFile().string(); }

    static void Write(const std::filesystem::path& file, std::string_view text) {
        std::filesystem::create_directories(file.parent_path());
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }

private:
    TempDir m_root;
    std::filesystem::path m_project;
    std::filesystem::path m_device;
};

// The smallest description of a device with a graphic display.
inline constexpr std::string_view kSmallHardware = R"(<?xml version="1.0" encoding="UTF-8"?>
<Hardware schema="1" type="T">
  <MaxResourceSize kb="1000"/>
  <Display graphic="yes" width="320" height="240" colorDepth="8"/>
</Hardware>
)";

}  // namespace tarvik::test
