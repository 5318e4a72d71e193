// The ground of the section tests: a device folder with its project database
// (from JSON), the project environment pointed at it, the log captured, and
// helpers that write a section into a buffer of its announced size and spell
// bytes as hexadecimal text.
#pragma once

#include "app/tarvik_app.h"
#include "app/xref.h"
#include "image/container.h"
#include "image/section.h"
#include "platform/text.h"
#include "support/project_fixture.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {

using Bytes = std::vector<std::uint8_t>;

// The run's record header template: all zero.
inline constexpr std::array<std::uint8_t, 12> kHeaderTemplate{};

// "01 0a FF" -> bytes; blanks and line breaks are ignored.
inline Bytes Hex(std::string_view text) {
    Bytes out;
    std::string digits;
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline std::string ToHex(const Bytes& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += fmt::format("{}{:02X}", i == 0 ? "" : i % 16 == 0 ? "\n" : " ", bytes[i]);
    }
    return out;
}

// What Write puts into a buffer of exactly Size() bytes of the fill value 0xFF.
inline Bytes Written(CSectionGenerator& section, std::uint32_t nOffset = 0) {
    Bytes out(section.Size(), kImageFill);
    LeWriter w(out);
    EXPECT_EQ(section.Write(w, nOffset), nOffset + section.Size());
    return out;
}

class SectionEnvironment {
public:
    explicit SectionEnvironment(std::string_view json = "{}", std::int16_t nFWVersion = 220) : m_fixture(json) {
        theApp().Reset();
        CodePage::setActive(CodePage::windows1252());
        theApp().m_strDevicePath = m_fixture.deviceFolder().string();
        theApp().m_nFWVersion = nFWVersion;
    }
    ~SectionEnvironment() {
        CloseCrossReferenceFiles();
        theApp().Reset();
    }

    ProjectModel& model() { return m_fixture.model(); }
    const std::filesystem::path& device() const { return m_fixture.deviceFolder(); }
    // Writes a file below the device folder.
    void write(std::string_view rel, std::string_view bytes) {
        m_fixture.dir().write("Project/device/" + std::string(rel), bytes);
    }
    // The numbered messages as (code, text after "RGnnnn: ").
    std::vector<std::pair<int, std::string>> messages() const {
        std::vector<std::pair<int, std::string>> out;
        for (const MessageLine& line : log.MessageLines()) {
            if (line.data && line.data->m_nCode >= 0) {
                out.emplace_back(line.data->m_nCode,
                                 line.strText.substr(std::min<std::size_t>(8, line.strText.size())));
            }
        }
        return out;
    }
    // The text cross-reference file of the device folder.
    std::string textXref() const {
        FlushCrossReferenceFiles();
        return readBytes(m_fixture.deviceFolder() / "xref_txt.txt");
    }

    LogCapture log;

private:
    ProjectFixture m_fixture;
};

}  // namespace tarvik::test
