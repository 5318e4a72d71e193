// PNG files through libpng's simple write path with error handling by longjmp.
#include "graphics/png_writer.h"

#include <fmt/format.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace tarvik {

namespace {

// libpng's faults end the write without a line of libpng's own: the caller names the reason.
[[noreturn]] void PngFault(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Writes through libpng; no object with a destructor lives in this frame between setjmp and longjmp.
bool WritePngTo(std::FILE* out, const PngPicture& p, const png_color* palette, int nPalette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFault, PngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    const int colourType = p.eColour == PngPicture::Colour::Palette ? PNG_COLOR_TYPE_PALETTE
                           : p.eColour == PngPicture::Colour::Grey  ? PNG_COLOR_TYPE_GRAY
                                                                    : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, p.nWidth, p.nHeight, p.nBitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, nPalette);
    }
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < p.nHeight; ++y) {
        png_write_row(png, p.abRows.data() + static_cast<std::size_t>(y) * p.nStride);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& file, const PngPicture& p, std::string* error) {
    const auto fail = [&](std::string_view why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    const std::size_t nRowBytes =
        (static_cast<std::size_t>(p.nWidth) * p.nBitDepth * (p.eColour == PngPicture::Colour::Rgb ? 3 : 1) + 7) / 8;
    if (p.nWidth == 0 || p.nHeight == 0 || p.nStride < nRowBytes || p.abRows.size() < p.nStride * p.nHeight) {
        return fail("the picture has no pixels or fewer bytes than its size needs");
    }
    if (p.eColour == PngPicture::Colour::Palette && (p.aPalette.empty() || p.aPalette.size() > 256)) {
        return fail("a palette picture needs 1 to 256 colours");
    }
    std::vector<png_color> palette;
    for (const RgbColour& c : p.aPalette) {
        palette.push_back(png_color{c.red, c.green, c.blue});
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return fail(fmt::format("the file cannot be created: {}", std::strerror(errno)));
    }
    // Every step's result counts, the close included (where a full disk or a
    // file-size limit may show first); a file not completely written is removed.
    errno = 0;
    const bool encoded = WritePngTo(out, p, palette.data(), static_cast<int>(palette.size()));
    int err = errno;
    bool written = encoded && std::fflush(out) == 0;
    if (!written && err == 0) {
        err = errno;
    }
    const bool streamFailed = std::ferror(out) != 0;
    written = written && !streamFailed;
    errno = 0;
    if (std::fclose(out) != 0 && written) {
        written = false;
        err = errno;
    }
    if (written) {
        return true;
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (!encoded && !streamFailed) {
        return fail("libpng refused the picture");
    }
    return fail(err != 0 ? fmt::format("the file cannot be written: {}", std::strerror(err))
                         : std::string("the file cannot be written"));
}

}  // namespace tarvik
