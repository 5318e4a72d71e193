// Writing a picture as a PNG file with libpng: what the inspector's extraction
// writes (embedded bitmaps, glyph sheets). One call, one file.
#pragma once

#include "graphics/dib.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik {

// A picture as PNG holds it: rows top row first, each `nStride` bytes, pixels
// packed leftmost in the most significant bits for depths below 8.
struct PngPicture {
    enum class Colour { Palette, Grey, Rgb };
    std::uint32_t nWidth = 0;
    std::uint32_t nHeight = 0;
    std::uint8_t nBitDepth = 8;  // 1, 2, 4 or 8
    Colour eColour = Colour::Palette;
    std::size_t nStride = 0;
    std::vector<std::uint8_t> abRows;
    std::vector<RgbColour> aPalette;  // for Colour::Palette: at most 256 entries
};

// Writes the picture to `file` (created or replaced); false with the reason in `error`.
bool WritePng(const std::filesystem::path& file, const PngPicture& picture, std::string* error = nullptr);

}  // namespace tarvik
