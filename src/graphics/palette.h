// The device palette: loading Palette.pal into the project environment (the
// 256 entries that the colour conversion and the 8-bit images are mapped onto),
// the test palette, and the palette section (one 780-byte record, type 13).
#pragma once

#include "image/section.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvik {

class CTarvikApp;

// A device has a palette when its colour depth is 8, 15, 16, 24 or 32 bits.
bool IsPaletteCapable(std::uint32_t nColorDepth);

// The palette file of the device: "Palette.pal" in the remote unit's hardware
// folder when the device has one, else in the device's "hardware" folder.
std::string PaletteFilePath(const CTarvikApp& app);

// The folder whose presence asks for the test palette: "Palette" in the
// system's temporary folder ($TMPDIR, default /tmp).
std::filesystem::path TestPaletteFolder();

// Reads the palette file into m_aPalette for a palette-capable device (nothing
// for any other). A missing file is RG1999 "... Palette nicht gefunden!" and
// leaves the palette all zero; a file too short for its 256 entries is refused
// the same way with a message of ours. Writes the test palette when its folder exists.
void LoadPalette(CTarvikApp& app);

// The palette section.
class CResPaletteReader : public CSectionGenerator {
public:
    static constexpr std::uint32_t kRecordId = 13000000;
    static constexpr std::uint32_t kRecordLength = 12 + 256 * 3;

    // The record takes the header template, the colour depth and the palette of the application object given.
    explicit CResPaletteReader(const CTarvikApp& app) : m_app(app) {}

    // Progress lines only (palette-capable devices); 1.
    int Generate() override;
    // 780 for a palette-capable device, else 0.
    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    std::string_view Name() const { return "palette"; }

private:
    const CTarvikApp& m_app;
};

}  // namespace tarvik
