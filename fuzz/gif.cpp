// The GIF reader on arbitrary bytes: a decoded image is the logical screen the
// header gives (never larger), 8 bits per pixel with rows of the padded length
// and a colour table of at most 256 entries; the bitmap record calls it external.
#include "fuzz_support.h"
#include "graphics/bitmap_section.h"
#include "graphics/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::optional<DecodedImage> image = DecodeGif(std::span<const std::uint8_t>(data, size));
    if (!image) {
        return 0;
    }
    fuzz::Check(size >= 10, "a decoded file holds the screen descriptor");
    const std::uint32_t nScreenWidth = data[6] | (data[7] << 8);
    const std::uint32_t nScreenHeight = data[8] | (data[9] << 8);
    fuzz::Check(image->nWidth == nScreenWidth && image->nHeight == nScreenHeight, "the size of the logical screen");
    fuzz::Check(image->nBitsPerPixel == 8, "8 bits per pixel");
    fuzz::Check(image->abBits.size() == image->RowBytes() * image->nHeight, "rows of the padded row length");
    fuzz::Check(image->aColours.size() <= 256, "at most 256 colours");
    const std::filesystem::path path = fuzz::WriteInput("IMAGE.GIF", data, size);
    const CResBitmap bitmap(path.string(), 1);
    fuzz::Check(bitmap.PayloadLength() == kExternalPayloadLength && bitmap.Decodes(), "an external image that decodes");
    return 0;
}
