// The bitmap and palette records for the inspector, in record field order, and
// the PNG extraction of embedded bitmaps; see graphics_decoders.h.
#include "graphics/graphics_decoders.h"

#include "graphics/bitmap_section.h"
#include "graphics/dib.h"
#include "graphics/palette.h"
#include "graphics/png_writer.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvik {

namespace {

// The 12-byte header is followed by width and height of two bytes each, then one byte each for
// bits per pixel and kind: 12 + 2 + 2 + 1 + 1 = 18.
constexpr std::size_t kPixelsOffset = 18;  // of the pixel data or the file name in the record

// A null result marks a kind that is not known; DecodeBitmap turns it into a problem and stops
// there.
const char* KindName(std::uint32_t nKind) {
    switch (nKind) {
        case kBitmapEmbedded:
            return "embedded pixel data";
        case kBitmapExternalBmp:
            return "external .bmp";
        case kBitmapExternalJpeg:
            return "external JPEG";
        case kBitmapExternalGif:
            return "external GIF";
        default:
            return nullptr;
    }
}

struct BitmapHead {
    std::uint32_t nWidth;
    std::uint32_t nHeight;
    std::uint32_t nBits;
    std::uint32_t nKind;
};

// These offsets must stay the same as those in DecodeBitmap. The record has to hold at least 18
// bytes, which ExtractBitmaps checks before calling.
BitmapHead ReadBitmapHead(const LeReader& r) {
    return BitmapHead{r.u16(12), r.u16(14), r.u8(16), r.u8(17)};  // width, height, bits per pixel, kind
}

// The colours of the image's palette record; a grey ramp without one.
std::vector<RgbColour> ImagePalette(std::span<const std::uint8_t> image, const ImageInspection& inspection) {
    // The ramp is filled in first, so entry 200 is (200, 200, 200) unless a usable palette record
    // overwrites it.
    std::vector<RgbColour> colours(256);
    for (std::size_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        colours[i] = RgbColour{v, v, v};
    }
    // The search does not stop at a match, so with several usable palette records the last one
    // decides the colours.
    for (const InspectedRecord& rec : inspection.records) {
        if (rec.hdr.nTyp == RES_TYPE_PALETTE && rec.hdr.nLength >= CResPaletteReader::kRecordLength &&
            rec.strProblem.empty()) {
            const LeReader r(image.subspan(rec.nOffset, CResPaletteReader::kRecordLength));
            for (std::size_t i = 0; i < 256; ++i) {
                // Entries are three bytes each after the 12-byte header; entry 255 takes bytes 777
                // to 779.
                colours[i] = RgbColour{r.u8(12 + 3 * i), r.u8(13 + 3 * i), r.u8(14 + 3 * i)};
            }
        }
    }
    return colours;
}

}  // namespace

void DecodeBitmap(RecordFields& f) {
    const std::uint32_t nWidth = f.u16(12, "width");
    const std::uint32_t nHeight = f.u16(14, "height");
    const std::uint32_t nBits = f.u8(16, "bits per pixel");
    const std::uint32_t nKind = f.u8(17, "kind");
    const char* kind = KindName(nKind);
    if (kind == nullptr) {
        f.problem(fmt::format("unknown bitmap kind 0x{:02X}", nKind));
        return;
    }
    f.note(kind);
    // Kinds with the top bit set refer to an external file, so a file name stands where the pixels
    // would be and the size checks below do not apply.
    if ((nKind & 0x80) != 0) {
        f.text(kPixelsOffset, kExternalNameSize, "file name");
        return;
    }
    if (nBits != 1 && nBits != 4 && nBits != 8) {
        f.problem(fmt::format("embedded pixel data of {} bits per pixel", nBits));
        return;
    }
    // With rows of 64 bytes and a height of 10 the pixels end at 18 + 640 = 658, so a record of
    // exactly 658 bytes still passes.
    const std::uint64_t nEnd = kPixelsOffset + DibRowBytes(nBits, nWidth) * nHeight;
    if (nEnd > f.reader().size()) {
        f.problem(fmt::format("the pixel data ends at {}, beyond the record length {}", nEnd, f.reader().size()));
        return;
    }
    // At most 16 bytes are listed as a sample; a smaller picture lists just what it has.
    f.bytes(kPixelsOffset, static_cast<std::size_t>(std::min<std::uint64_t>(nEnd - kPixelsOffset, 16)),
            "pixel data (first bytes, bottom row first)");
}

void DecodePalette(RecordFields& f) {
    for (std::size_t i = 0; i < 256; ++i) {
        f.bytes(12 + 3 * i, 3, fmt::format("entry[{}] red green blue", i));
    }
}

// A bitmap that fails is noted in the result and the loop goes on, so one bad record does not cost
// the others. The palette is fetched once up front because its record may come after the bitmaps.
ExtractResult ExtractBitmaps(std::span<const std::uint8_t> image, const std::filesystem::path& folder) {
    ExtractResult result;
    const ImageInspection inspection = InspectImage(image, {});
    const std::vector<RgbColour> palette = ImagePalette(image, inspection);
    for (const InspectedRecord& rec : inspection.records) {
        // Records too short for the fixed fields are skipped silently, which is what allows
        // ReadBitmapHead to read them below.
        if (rec.hdr.nTyp != RES_TYPE_BITMAP || !rec.strProblem.empty() || rec.hdr.nLength < kPixelsOffset) {
            continue;
        }
        const LeReader r(image.subspan(rec.nOffset, rec.hdr.nLength));
        const BitmapHead head = ReadBitmapHead(r);
        if (head.nKind != kBitmapEmbedded) {
            continue;
        }
        const std::uint64_t nRowBytes = DibRowBytes(head.nBits, head.nWidth);
        // Zero sizes are refused because PNG does not permit an empty picture. The depth test also
        // keeps the palette shift further down within 2 to 256 entries.
        if ((head.nBits != 1 && head.nBits != 4 && head.nBits != 8) || head.nWidth == 0 || head.nHeight == 0 ||
            kPixelsOffset + nRowBytes * head.nHeight > rec.hdr.nLength) {
            result.astrProblems.push_back(fmt::format("bitmap {}: no complete pixel data", rec.hdr.nResID));
            continue;
        }
        PngPicture png;
        png.nWidth = head.nWidth;
        png.nHeight = head.nHeight;
        png.nBitDepth = static_cast<std::uint8_t>(head.nBits);
        // The stride is the record's own row length, including any padding, so rows can be copied
        // whole without repacking pixels.
        png.nStride = static_cast<std::size_t>(nRowBytes);
        png.abRows.resize(png.nStride * head.nHeight);
        for (std::uint32_t y = 0; y < head.nHeight; ++y) {  // the record holds the bottom row first
            // PNG wants the top row first, so the source index runs backwards: for a height of 10,
            // output row 0 comes from stored row 9 and output row 9 from stored row 0.
            const std::span<const std::uint8_t> row =
                r.bytes(kPixelsOffset + static_cast<std::size_t>(head.nHeight - 1 - y) * png.nStride, png.nStride);
            std::copy(row.begin(), row.end(), png.abRows.begin() + static_cast<std::ptrdiff_t>(y * png.nStride));
        }
        if (head.nBits == 1) {
            png.aPalette = {RgbColour{0, 0, 0}, RgbColour{255, 255, 255}};
        } else {
            // Only as many colours as the depth can index are passed on: 16 for 4 bits, 256 for 8
            // bits.
            png.aPalette.assign(palette.begin(), palette.begin() + (1 << head.nBits));
        }
        const std::filesystem::path file = folder / fmt::format("{}.png", rec.hdr.nResID);
        std::string error;
        // A path enters the file list only after its write succeeded, so `files` names no picture
        // that failed.
        if (WritePng(file, png, &error)) {
            result.files.push_back(file);
        } else {
            result.astrProblems.push_back(fmt::format("bitmap {}: {}: {}", rec.hdr.nResID, file.string(), error));
        }
    }
    return result;
}

}  // namespace tarvik
