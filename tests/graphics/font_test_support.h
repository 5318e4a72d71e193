// What the font tests share: raster font drawings with a known pixel pattern,
// the glyph rows those pixels give (top row first, most significant bit the
// leftmost pixel), and a device folder with the project environment pointed at it.
#pragma once

#include "app/tarvik_app.h"
#include "graphics/font_file.h"
#include "support/project_fixture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::test {

// A fixed-pitch drawing whose pixel (char, row, col) is ink when the pattern says so.
inline RasterFontDrawing PatternDrawing(std::uint16_t width, std::uint16_t height, std::uint8_t first,
                                        std::uint8_t last) {
    RasterFontDrawing d;
    d.nWidth = width;
    d.nHeight = height;
    d.nFirstChar = first;
    d.nLastChar = last;
    d.abPixels.resize(static_cast<std::size_t>(d.CharCount()) * height * width);
    for (std::uint32_t i = 0; i < d.CharCount(); ++i) {
        for (std::uint32_t r = 0; r < height; ++r) {
            for (std::uint32_t c = 0; c < width; ++c) {
                d.abPixels[(static_cast<std::size_t>(i) * height + r) * width + c] =
                    ((i * 7 + r * 3 + c * 5) % 11 < 4 || c == r % width) ? 1 : 0;
            }
        }
    }
    return d;
}

// The glyph bytes of character index `i` as the font record carries them.
inline std::vector<std::uint8_t> ExpectedRows(const RasterFontDrawing& d, std::uint32_t i) {
    const std::uint32_t rowBytes = (d.nWidth + 7u) / 8u;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes) * d.nHeight, 0);
    for (std::uint32_t r = 0; r < d.nHeight; ++r) {
        for (std::uint32_t c = 0; c < d.nWidth; ++c) {
            if (d.Pixel(i, r, c)) {
                rows[r * rowBytes + c / 8] |= static_cast<std::uint8_t>(0x80u >> (c % 8));
            }
        }
    }
    return rows;
}

inline std::string FileBytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A device of a project built from `json`, with the project environment's
// folders and settings files pointed at it.
class FontProject {
public:
    explicit FontProject(std::string_view json) : m_fixture(json, "Panel") {
        CTarvikApp& app = theApp();
        app.Reset();
        app.m_strProjectPath = m_fixture.projectFolder().string();
        app.m_strDevicePath = m_fixture.deviceFolder().string();
        app.m_strDeviceSet = (m_fixture.deviceFolder() / "Device.Set").string();
        app.m_strProjectSet = (m_fixture.projectFolder() / "Project.Set").string();
        app.m_bUnicodeCapable = true;
    }
    ~FontProject() { theApp().Reset(); }

    ProjectFixture& fixture() { return m_fixture; }
    ProjectModel& model() { return m_fixture.model(); }
    std::filesystem::path device() const { return m_fixture.deviceFolder(); }
    // Writes a file below the device folder ("Fonts/X.fnt").
    void Write(const std::string& relative, std::string_view bytes) {
        m_fixture.dir().write(std::filesystem::relative(device() / relative, m_fixture.dir().path()).string(), bytes);
    }
    void WriteProjectSet(std::string_view text) {
        m_fixture.dir().write(
            std::filesystem::relative(m_fixture.projectFolder() / "Project.Set", m_fixture.dir().path()).string(),
            text);
    }

private:
    ProjectFixture m_fixture;
};

}  // namespace tarvik::test
