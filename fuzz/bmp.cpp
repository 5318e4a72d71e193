// The BMP reader on arbitrary bytes: a decoded image has the size its header
// gives and exactly the rows its depth needs; the bitmap record's payload
// length, read from the header alone, agrees with the decoded pixels, and the
// payload of that length is filled completely.
#include "app/tarvik_app.h"
#include "fuzz_support.h"
#include "graphics/bitmap_section.h"
#include "graphics/dib.h"
#include "platform/le.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::span<const std::uint8_t> file(data, size);
    const std::optional<DecodedImage> image = DecodeBmp(file);
    const std::filesystem::path path = fuzz::WriteInput("IMAGE.BMP", data, size);
    const CResBitmap bitmap(path.string(), 1);
    const std::uint32_t nLength = bitmap.PayloadLength();
    fuzz::Check(bitmap.Decodes() == image.has_value(), "the record and the reader agree on decoding");
    if (!image) {
        return 0;
    }
    fuzz::Check(BmpHeaderUsable(file, size), "a decoded file has a usable header");
    const BitmapInfoHeader h = ReadBitmapInfoHeader(file.subspan(kBmpFileHeaderSize).first<kBmpInfoHeaderSize>());
    fuzz::Check(image->nWidth == static_cast<std::uint32_t>(h.biWidth), "the width of the header");
    fuzz::Check(static_cast<std::int64_t>(image->nHeight) == (h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight),
                "the height of the header");
    fuzz::Check(image->nBitsPerPixel == h.biBitCount, "the depth of the header");
    fuzz::Check(image->abBits.size() == image->RowBytes() * image->nHeight, "rows of the padded row length");
    if (image->nBitsPerPixel <= 8) {
        fuzz::Check(!image->aColours.empty() && image->aColours.size() <= (1u << image->nBitsPerPixel),
                    "a colour table of at most 2^depth entries");
        fuzz::Check(nLength == 6 + image->abBits.size(), "the payload length rule matches the pixels");
        std::vector<std::uint8_t> payload(nLength, 0xEE);
        LeWriter w(payload);
        fuzz::Check(bitmap.FillPayload(w, theApp()) == 1, "the payload of that length is filled");
    } else {
        fuzz::Check(image->aColours.empty(), "no colour table above 8 bits");
        fuzz::Check(nLength == kExternalPayloadLength, "a true-colour image is external");
    }
    return 0;
}
