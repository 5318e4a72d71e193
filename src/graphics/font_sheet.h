// A picture of the glyphs of a raster font record: every character code 0..255
// in a 16 x 16 grid (row = high nibble, column = low nibble), each cell the
// glyph's pixels in black on white, codes the font lacks in light gray. The
// inspector writes it as an 8-bit grayscale PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tarvik {

struct ImageInspection;

struct GraySheet {
    std::uint32_t nWidth = 0;
    std::uint32_t nHeight = 0;
    std::vector<std::uint8_t> abPixels;  // row by row, 0 black .. 255 white
};

// The sheet of a font record (header included); nothing for a TrueType record
// or one whose glyphs do not fit the record.
std::optional<GraySheet> DrawFontSheet(std::span<const std::uint8_t> record);

// The sheet as an 8-bit grayscale PNG file; false when it cannot be written.
bool WriteGrayPng(const GraySheet& sheet, const std::filesystem::path& file);

// The inspector's extraction: one sheet "font_<resource ID>.png" in `folder`
// for every raster font record of the inspected image. The number written;
// -1 when the folder cannot be made or a file cannot be written.
int ExtractFontSheets(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                      const std::filesystem::path& folder);

}  // namespace tarvik
