// Palette.pal into the project environment, the test palette, and the palette record.
#include "graphics/palette.h"

#include "app/command_line.h"
#include "app/tarvik_app.h"
#include "image/container.h"
#include "plant/plant_record.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "services/localisation.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <cstdlib>

namespace tarvik {

namespace {

constexpr int kPaletteNotFound = 10198;   // "... Palette nicht gefunden!"
constexpr int kGeneratedPalette = 10202;  // "Generierte Palette :"
constexpr int kPaletteFileLine = 10245;   // "...  palette.pal"
constexpr std::int32_t kGeneralCode = 1999;

// Our own message for a palette file that ends before its last entry.
constexpr int kPaletteTooShort = 20010;  // "... Palette %s ist zu kurz: %u Bytes, %u nötig! Die Palette b..."

// Palette.pal: a 24-byte header (a RIFF palette's chunk identifiers, sizes,
// version and entry count, not checked) and 256 entries red, green, blue, flags.
constexpr std::size_t kFileHeaderSize = 24;
constexpr std::size_t kEntrySize = 4;
constexpr std::size_t kFileSize = kFileHeaderSize + 256 * kEntrySize;

void WriteEntry(LeWriter& w, std::size_t offset, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                std::uint8_t flags) {
    w.u8(offset + 0, red);    // red
    w.u8(offset + 1, green);  // green
    w.u8(offset + 2, blue);   // blue
    w.u8(offset + 3, flags);  // flags
}

// The test palette: the header as read, entries 0-7 of the palette, two
// generated ramps of 120 entries, entries 248-255. The generated entries' flags are 0.
void WriteTestPalette(const std::string& header, const std::array<PaletteEntry, 256>& palette) {
    std::string bytes(kFileSize, '\0');
    LeWriter w(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    w.bytes(0, header);
    std::size_t at = kFileHeaderSize;
    auto put = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t f) {
        WriteEntry(w, at, r, g, b, f);
        at += kEntrySize;
    };
    for (int i = 0; i < 8; ++i) {
        put(palette[i].red, palette[i].green, palette[i].blue, palette[i].flags);
    }
    for (int i = 0; i < 120; ++i) {
        put(static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), 0);
    }
    for (int i = 0; i < 120; ++i) {
        put(static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(128 + i),
            0);
    }
    for (int i = 248; i < 256; ++i) {
        put(palette[i].red, palette[i].green, palette[i].blue, palette[i].flags);
    }
    FileSystem::instance().replaceFile(TestPaletteFolder() / "NewPalette.pal", bytes);
}

}  // namespace

bool IsPaletteCapable(std::uint32_t nColorDepth) {
    return nColorDepth == 8 || nColorDepth == 15 || nColorDepth == 16 || nColorDepth == 24 || nColorDepth == 32;
}

std::string PaletteFilePath(const CTarvikApp& app) {
    if (app.m_strRemoteHardwarePath.empty()) {
        return fmt::sprintf("%s%chardware%cPalette.pal", app.m_strDevicePath, kPathSeparator, kPathSeparator);
    }
    return fmt::sprintf("%s%cPalette.pal", app.m_strRemoteHardwarePath, kPathSeparator);
}

std::filesystem::path TestPaletteFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "Palette";
}

void LoadPalette(CTarvikApp& app) {
    if (!IsPaletteCapable(app.m_nColorDepth)) {
        return;
    }
    FileSystem& fs = FileSystem::instance();
    const std::string path = PaletteFilePath(app);
    const std::optional<std::string> bytes = fs.isFile(path) ? fs.readFile(path) : std::nullopt;
    if (!bytes) {
        AddMessage(LocalString(kPaletteNotFound), kGeneralCode, FileContext(PathAsOnDisk(path)));
        return;
    }
    if (bytes->size() < kFileSize) {
        AddMessage(LocalFormat(kPaletteTooShort, path, bytes->size(), kFileSize), kGeneralCode, FileContext(PathAsOnDisk(path)));
        return;
    }
    const LeReader r(std::string_view(*bytes).substr(0, kFileSize));
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t at = kFileHeaderSize + kEntrySize * i;
        PaletteEntry& e = app.m_aPalette[i];
        e.red = r.u8(at + 0);    // red
        e.green = r.u8(at + 1);  // green
        e.blue = r.u8(at + 2);   // blue
        e.flags = r.u8(at + 3);  // flags
    }
    if (fs.isDirectory(TestPaletteFolder())) {
        WriteTestPalette(bytes->substr(0, kFileHeaderSize), app.m_aPalette);
    }
    app.m_bPaletteLoaded = true;
}

int CResPaletteReader::Generate() {
    if (IsPaletteCapable(m_app.m_nColorDepth)) {
        AddProgressLine(LocalString(kGeneratedPalette));
        AddProgressLine(LocalString(kPaletteFileLine));
    }
    return 1;
}

std::uint32_t CResPaletteReader::Size() const {
    return IsPaletteCapable(m_app.m_nColorDepth) ? kRecordLength : 0;
}

std::uint32_t CResPaletteReader::Write(LeWriter& destination, std::uint32_t nOffset) {
    if (Size() == 0) {
        return nOffset;
    }
    WriteRecordHeader(destination, 0, m_app.m_HdrTemplate, kRecordId, RES_TYPE_PALETTE, kRecordLength);
    const std::array<PaletteEntry, 256>& palette = m_app.m_aPalette;
    for (std::size_t i = 0; i < 256; ++i) {
        destination.u8(12 + 3 * i + 0, palette[i].red);    // red
        destination.u8(12 + 3 * i + 1, palette[i].green);  // green
        destination.u8(12 + 3 * i + 2, palette[i].blue);   // blue
    }
    return nOffset + kRecordLength;
}

}  // namespace tarvik
