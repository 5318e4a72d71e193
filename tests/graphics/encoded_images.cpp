// GIF through giflib's encoder, JPEG through libjpeg-turbo's; see encoded_images.h.
#include "encoded_images.h"

#include <gif_lib.h>

#include <cstdio>
#include <stdexcept>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cstdlib>

namespace tarvik::test {

namespace {

// The write callback for giflib: UserData is the string whose address MakeGif hands to EGifOpen.
// The count returned must equal n, since giflib takes another value as a failed write.
int WriteToString(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    return n;
}

}  // namespace

std::string MakeGif(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                    const std::vector<BmpColour>& colours) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToString, &error);
    if (gif == nullptr) {
        throw std::runtime_error("EGifOpen");
    }
    // giflib accepts only colour maps whose size is a power of two, so the size is rounded up: 3
    // colours give 4, 5 give 8, and a single one still gives 2.
    int nMap = 2;
    while (nMap < static_cast<int>(colours.size())) {
        nMap *= 2;
    }
    ColorMapObject* map = GifMakeMapObject(nMap, nullptr);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        map->Colors[i] = GifColorType{colours[i].red, colours[i].green, colours[i].blue};
    }
    bool ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(width);
    for (std::uint32_t y = 0; ok && y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            line[x] = pixels[static_cast<std::size_t>(y) * width + x];
        }
        ok = EGifPutLine(gif, line.data(), static_cast<int>(width)) == GIF_OK;
    }
    // EGifPutScreenDesc keeps its own copy of the map, so this one is freed here, whether the
    // writing succeeded or not.
    GifFreeMapObject(map);
    // Closing writes the trailer into out and releases gif, so it comes before both the throw and
    // the return.
    EGifCloseFile(gif, &error);
    if (!ok) {
        throw std::runtime_error("EGifPutLine");
    }
    return out;
}

std::string MakeJpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels, bool grey) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_compress, which already reports its
    // errors through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    // With a null buffer and size 0, jpeg_mem_dest allocates the memory itself; it then belongs to
    // the caller, hence the std::free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so they follow it; the quality comes after them
    // because they would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::uint32_t stride = width * (grey ? 1u : 3u);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<std::size_t>(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Only finishing flushes the last data and sets the final buffer and size, so the copy into
    // out has to wait for it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace tarvik::test
