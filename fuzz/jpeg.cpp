// The JPEG reader on arbitrary bytes: a decoded image has the size of the
// file's frame header (found here by walking the markers), 24 bits per pixel
// or 8 with a grey ramp, and rows of the padded length.
#include "fuzz_support.h"
#include "graphics/dib.h"

namespace {

struct FrameSize {
    std::uint32_t nWidth = 0;
    std::uint32_t nHeight = 0;
};

// The size of the first start-of-frame marker before the scan, if the markers lead to one.
std::optional<FrameSize> FirstFrame(const std::uint8_t* data, std::size_t size) {
    std::size_t p = 2;  // after the start-of-image marker
    while (p + 4 <= size) {
        if (data[p] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = data[p + 1];
        if (marker == 0xFF) {
            ++p;  // fill byte
            continue;
        }
        const std::size_t length = (data[p + 2] << 8) | data[p + 3];
        const bool bFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (bFrame && p + 9 <= size) {
            return FrameSize{static_cast<std::uint32_t>((data[p + 7] << 8) | data[p + 8]),
                             static_cast<std::uint32_t>((data[p + 5] << 8) | data[p + 6])};
        }
        if (marker == 0xDA) {
            return std::nullopt;
        }
        p += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::optional<DecodedImage> image = DecodeJpeg(std::span<const std::uint8_t>(data, size));
    if (!image) {
        return 0;
    }
    fuzz::Check(image->nBitsPerPixel == 24 || image->nBitsPerPixel == 8, "24 or 8 bits per pixel");
    fuzz::Check(image->abBits.size() == image->RowBytes() * image->nHeight, "rows of the padded row length");
    fuzz::Check(image->aColours.size() == (image->nBitsPerPixel == 8 ? 256u : 0u), "a grey ramp for 8 bits only");
    fuzz::Check(static_cast<std::uint64_t>(image->nWidth) * image->nHeight <= kMaxDecodedPixels, "a bounded size");
    if (const std::optional<FrameSize> frame = FirstFrame(data, size)) {
        fuzz::Check(image->nWidth == frame->nWidth && image->nHeight == frame->nHeight, "the size of the frame header");
    }
    return 0;
}
