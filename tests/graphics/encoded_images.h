// GIF and JPEG files for the tests, made by the libraries' own encoders.
#pragma once

#include "support/bmp_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

// A GIF of one image: `pixels` top row first, one index into `colours` (at most 256) each.
std::string MakeGif(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                    const std::vector<BmpColour>& colours);
// A JPEG: `grey` one byte per pixel, else red, green, blue per pixel; top row first.
std::string MakeJpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels, bool grey);

}  // namespace tarvik::test
