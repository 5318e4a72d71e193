// What the graphics tests share: a device folder with its project database and
// the project environment pointed at it, files put into the device folder, and
// the records of a section written into a buffer.
#pragma once

#include "app/tarvik_app.h"
#include "image/section.h"
#include "platform/le.h"
#include "support/captured_log.h"
#include "support/project_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::test {

class GraphicsProject {
public:
    explicit GraphicsProject(std::string_view json, std::uint32_t nColorDepth = 8, std::int16_t nFWVersion = 220)
        : m_fixture((theApp().Reset(), json)) {
        CTarvikApp& app = theApp();
        app.m_strDevicePath = m_fixture.deviceFolder().string();
        app.m_strDeviceSet = (m_fixture.deviceFolder() / "Device.Set").string();
        app.m_nColorDepth = nColorDepth;
        app.m_nFWVersion = nFWVersion;
    }
    ~GraphicsProject() { theApp().Reset(); }

    // Writes `bytes` to `rel` below the device folder, creating parent folders.
    std::filesystem::path Put(std::string_view rel, std::string_view bytes) const {
        const std::filesystem::path file = m_fixture.deviceFolder() / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    const std::filesystem::path& Device() const { return m_fixture.deviceFolder(); }
    ProjectModel& Model() { return m_fixture.model(); }
    CapturedLog& Log() { return m_log; }

private:
    CapturedLog m_log;
    ProjectFixture m_fixture;
};

// The bytes a section writes: a buffer of its Size filled with 0xFF, written at offset 0.
inline std::vector<std::uint8_t> WrittenBytes(CSectionGenerator& section) {
    std::vector<std::uint8_t> bytes(section.Size(), 0xFF);
    LeWriter w(bytes);
    EXPECT_EQ(section.Write(w, 0), bytes.size());
    return bytes;
}

}  // namespace tarvik::test
