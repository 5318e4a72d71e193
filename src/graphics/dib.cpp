// The image decoders: BMP of our own, GIF over giflib, JPEG over libjpeg-turbo.
// Each yields the rows bottom row first, as a decoded device-independent bitmap
// holds them, and refuses a file that is damaged or ends early.
#include "graphics/dib.h"

#include "platform/le.h"
#include "platform/text.h"

#include <gif_lib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <memory>

namespace tarvik {

namespace {

// Turns the bytes of a BMP, GIF or JPEG file held in memory into a DecodedImage, or into nullopt
// when they cannot be used. ImageFileKindOf picks the kind from the path's extension, and
// DecodeImage hands the bytes to the matching decoder. Each decoder bounds width, height and pixel
// count before it sizes the pixel buffer, then fills in the pixels and, for indexed or grey
// pictures, the colour table. BmpHeaderUsable works on the start of a file alone and is also the
// gate of DecodeBmp, whose later arithmetic relies on the ranges it has checked. Nothing is kept
// between calls: the GIF read position and the JPEG error state live on the stack of one decode.
constexpr std::uint16_t kBmpSignature = 0x4D42;  // "BM"

// The 14-byte file header.
struct BitmapFileHeader {
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    // Counted from the start of the file, not from the end of the headers.
    std::uint32_t bfOffBits = 0;
};

// Reads field by field at fixed offsets, because bfSize starts at the unaligned offset 2 and the
// struct's own layout has padding there. The callers make sure beforehand that the header bytes
// are present.
BitmapFileHeader ReadBitmapFileHeader(const LeReader& r) {
    BitmapFileHeader h;
    h.bfType = r.u16(0);      // bfType
    h.bfSize = r.u32(2);      // bfSize
    h.bfOffBits = r.u32(10);  // bfOffBits (6: two reserved u16)
    return h;
}

// The 108- and 124-byte headers begin with the same fields as the 40-byte one, so
// ReadBitmapInfoHeader can read the first 40 bytes of each.
bool KnownInfoHeaderSize(std::uint32_t n) {
    return n == 40 || n == 108 || n == 124;
}

bool KnownDepth(std::uint16_t n) {
    return n == 1 || n == 4 || n == 8 || n == 16 || n == 24 || n == 32;
}

// Ties the compression to the depth. DecodeRle relies on this: it takes any depth other than 8 as
// two pixels per byte.
bool KnownCompression(const BitmapInfoHeader& h) {
    switch (h.biCompression) {
        case kBiRgb:
            return true;
        case kBiRle8:
            return h.biBitCount == 8 && h.biHeight > 0;  // compressed rows are always stored bottom-up
        case kBiRle4:
            return h.biBitCount == 4 && h.biHeight > 0;
        case kBiBitfields:
            return h.biBitCount == 16 || h.biBitCount == 32;
        default:
            return false;
    }
}

// Widens to 64 bits before negating, since the lowest 32-bit value has no positive counterpart and
// negating it as an int would overflow.
std::uint32_t AbsHeight(const BitmapInfoHeader& h) {
    return h.biHeight < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(h.biHeight))
                          : static_cast<std::uint32_t>(h.biHeight);
}

// Writes one 1-, 4- or 8-bit pixel into a packed row.
void PutPixel(std::uint8_t* row, std::uint32_t x, std::uint8_t nBits, std::uint8_t value) {
    // The leftmost pixel sits in the highest bits of its byte. With 4 bits and x = 3, perByte is
    // 2, shift is 0 and the mask is 0x0F, so the low half of byte 1 changes. With 1 bit and x = 2,
    // the shift is 5 and the mask 0x20. The other pixels in the byte are kept.
    if (nBits == 8) {
        row[x] = value;
    } else {
        const std::uint32_t perByte = 8u / nBits;
        const std::uint32_t shift = (perByte - 1 - x % perByte) * nBits;
        const std::uint8_t mask = static_cast<std::uint8_t>(((1u << nBits) - 1) << shift);
        std::uint8_t& b = row[x / perByte];
        b = static_cast<std::uint8_t>((b & ~mask) | ((value << shift) & mask));
    }
}

// RLE4 and RLE8 pixels into bottom-up rows. Runs beyond the row are cut;
// data that ends before the end-of-bitmap code is damage.
bool DecodeRle(std::span<const std::uint8_t> data, DecodedImage& image) {
    const std::uint8_t nBits = image.nBitsPerPixel;
    const std::size_t rowBytes = static_cast<std::size_t>(image.RowBytes());
    std::size_t p = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;  // 0 is the bottom row
    // x advances even when the pixel is cut, so a later delta still counts from the position the
    // data has reached. The bounds test is what keeps oversized runs and deltas inside the buffer.
    auto put = [&](std::uint8_t value) {
        if (x < image.nWidth && y < image.nHeight) {
            PutPixel(image.abBits.data() + y * rowBytes, x, nBits, value);
        }
        ++x;
    };
    while (true) {
        // p moves forward only after the bytes have been checked, so it stays within data.size()
        // and the unsigned subtraction cannot wrap. Each turn consumes at least two bytes, which
        // guarantees that the loop ends.
        if (data.size() - p < 2) {
            return false;
        }
        const std::uint8_t count = data[p];
        const std::uint8_t value = data[p + 1];
        p += 2;
        if (count > 0) {
            for (std::uint32_t i = 0; i < count; ++i) {
                // An RLE4 run alternates between the two halves of the byte, high half first:
                // count 3 with value 0x12 gives the pixels 1, 2, 1.
                put(nBits == 8 ? value : static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F));
            }
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return true;
            case 2:  // delta
                if (data.size() - p < 2) {
                    return false;
                }
                // A delta moves right and up without writing, so the skipped pixels keep the 0
                // that DecodeBmp filled in.
                x += data[p];
                y += data[p + 1];
                p += 2;
                break;
            default: {  // a run of literal pixels, padded to a 16-bit boundary
                // The value is a pixel count here, not a byte count. Five RLE4 pixels take 3 bytes
                // and are padded to 4; three RLE8 pixels take 3 bytes and are also padded to 4.
                // Without the padding step the next code would be read from the wrong position.
                const std::size_t nBytes = nBits == 8 ? value : (value + 1u) / 2;
                const std::size_t nPadded = (nBytes + 1) & ~std::size_t{1};
                if (data.size() - p < nPadded) {
                    return false;
                }
                for (std::uint32_t i = 0; i < value; ++i) {
                    const std::uint8_t b = data[p + (nBits == 8 ? i : i / 2)];
                    put(nBits == 8 ? b : static_cast<std::uint8_t>(i % 2 == 0 ? b >> 4 : b & 0x0F));
                }
                p += nPadded;
                break;
            }
        }
    }
}

}  // namespace

ImageFileKind ImageFileKindOf(std::string_view path) {
    const std::string_view trimmed = trim(path);
    const std::size_t dot = trimmed.rfind('.');
    const std::size_t slash = trimmed.find_last_of("/\\");
    // A dot before the last slash belongs to a folder name, so "pics.v2/logo" has no extension and
    // is Unknown.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return ImageFileKind::Unknown;
    }
    const std::string ext = toLowerAscii(trimmed.substr(dot));
    if (ext == ".bmp") {
        return ImageFileKind::Bmp;
    }
    if (ext == ".gif") {
        return ImageFileKind::Gif;
    }
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif") {
        return ImageFileKind::Jpeg;
    }
    return ImageFileKind::Unknown;
}

// The fixed-size span makes the length part of the type, so no check is needed here. Height is
// read as signed because its sign carries the row order: negative means top-down.
BitmapInfoHeader ReadBitmapInfoHeader(std::span<const std::uint8_t, kBmpInfoHeaderSize> bytes) {
    const LeReader r{std::span<const std::uint8_t>(bytes)};
    BitmapInfoHeader h;
    h.biSize = r.u32(0);            // biSize
    h.biWidth = r.i32(4);           // biWidth
    h.biHeight = r.i32(8);          // biHeight
    h.biPlanes = r.u16(12);         // biPlanes
    h.biBitCount = r.u16(14);       // biBitCount
    h.biCompression = r.u32(16);    // biCompression
    h.biSizeImage = r.u32(20);      // biSizeImage
    h.biXPelsPerMeter = r.i32(24);  // biXPelsPerMeter
    h.biYPelsPerMeter = r.i32(28);  // biYPelsPerMeter
    h.biClrUsed = r.u32(32);        // biClrUsed
    h.biClrImportant = r.u32(36);   // biClrImportant
    return h;
}

// fileStart may be just the two headers, while nFileSize is the length of the whole file; the
// pixel data is judged by arithmetic and is not read.
bool BmpHeaderUsable(std::span<const std::uint8_t> fileStart, std::uint64_t nFileSize) {
    if (fileStart.size() < kBmpFileHeaderSize + kBmpInfoHeaderSize) {
        return false;
    }
    const LeReader r(fileStart);
    const BitmapFileHeader fh = ReadBitmapFileHeader(r);
    const BitmapInfoHeader h = ReadBitmapInfoHeader(fileStart.subspan(kBmpFileHeaderSize).first<kBmpInfoHeaderSize>());
    if (fh.bfType != kBmpSignature || !KnownInfoHeaderSize(h.biSize) || h.biPlanes != 1 || !KnownDepth(h.biBitCount) ||
        !KnownCompression(h)) {
        return false;
    }
    // The height range is tested before the product, so AbsHeight sees small values and the 64-bit
    // product cannot overflow. Width must be positive, but a negative height is valid.
    if (h.biWidth <= 0 || h.biWidth > 0xFFFF || h.biHeight == 0 || h.biHeight < -0xFFFF || h.biHeight > 0xFFFF ||
        static_cast<std::uint64_t>(h.biWidth) * AbsHeight(h) > kMaxDecodedPixels) {
        return false;
    }
    const std::uint64_t nPixelStart = fh.bfOffBits;
    // Pixel data may not overlap the headers and must start inside the file. The second test also
    // keeps the subtraction in the last line from wrapping.
    if (nPixelStart < kBmpFileHeaderSize + h.biSize || nPixelStart >= nFileSize) {
        return false;
    }
    if (h.biCompression == kBiRle4 || h.biCompression == kBiRle8) {
        return true;  // the compressed data's end shows only when it is decoded
    }
    const std::uint64_t nPixelBytes = DibRowBytes(h.biBitCount, static_cast<std::uint32_t>(h.biWidth)) * AbsHeight(h);
    return nPixelBytes <= nFileSize - nPixelStart;
}

std::optional<DecodedImage> DecodeBmp(std::span<const std::uint8_t> file) {
    // Must come first: the casts, the shift by biBitCount and the subspan at bfOffBits below all
    // depend on the ranges checked here.
    if (!BmpHeaderUsable(file, file.size())) {
        return std::nullopt;
    }
    const LeReader r(file);
    const BitmapFileHeader fh = ReadBitmapFileHeader(r);
    const BitmapInfoHeader h = ReadBitmapInfoHeader(file.subspan(kBmpFileHeaderSize).first<kBmpInfoHeaderSize>());

    DecodedImage image;
    image.nWidth = static_cast<std::uint32_t>(h.biWidth);
    image.nHeight = AbsHeight(h);
    image.nBitsPerPixel = static_cast<std::uint8_t>(h.biBitCount);

    // The colour table follows the info header (after the three masks of a
    // 40-byte header with bit fields); biClrUsed entries, or all 2^bpp.
    std::size_t nTable = kBmpFileHeaderSize + h.biSize;
    // Larger headers hold the masks within themselves, so the extra 12 bytes apply to the 40-byte
    // form alone.
    if (h.biCompression == kBiBitfields && h.biSize == kBmpInfoHeaderSize) {
        nTable += 12;
    }
    if (h.biBitCount <= 8) {
        const std::uint32_t nMax = 1u << h.biBitCount;
        const std::uint32_t nColours = h.biClrUsed == 0 ? nMax : h.biClrUsed;
        // The table has to end before the pixel data, which also keeps the reads below inside the
        // file. A full 8-bit table after a 40-byte header ends at 54 + 4 x 256 = 1078, so
        // bfOffBits must be at least that. With biClrUsed = 16 the table ends at 118 and aColours
        // gets 16 entries.
        if (nColours > nMax || nTable + 4ull * nColours > fh.bfOffBits) {
            return std::nullopt;
        }
        image.aColours.resize(nColours);
        for (std::uint32_t i = 0; i < nColours; ++i) {
            const std::size_t at = nTable + 4 * i;  // blue, green, red, reserved
            image.aColours[i] = RgbColour{r.u8(at + 2), r.u8(at + 1), r.u8(at)};
        }
    } else if (nTable > fh.bfOffBits) {
        return std::nullopt;
    }

    const std::size_t rowBytes = static_cast<std::size_t>(image.RowBytes());
    // The zero fill matters for RLE data, which may leave pixels unwritten through deltas and
    // short lines.
    image.abBits.assign(rowBytes * image.nHeight, 0);
    const std::span<const std::uint8_t> data = file.subspan(fh.bfOffBits);
    if (h.biCompression == kBiRle4 || h.biCompression == kBiRle8) {
        if (!DecodeRle(data, image)) {
            return std::nullopt;
        }
        return image;
    }
    // Uncompressed: BmpHeaderUsable checked that all rows are there. A top-down
    // file's rows are turned round, so that the bottom row comes first.
    for (std::uint32_t y = 0; y < image.nHeight; ++y) {
        // In a top-down file of 3 rows, output row 0 comes from stored row 2.
        const std::uint32_t from = h.biHeight < 0 ? image.nHeight - 1 - y : y;
        std::memcpy(image.abBits.data() + static_cast<std::size_t>(y) * rowBytes,
                    data.data() + static_cast<std::size_t>(from) * rowBytes, rowBytes);
    }
    return image;
}

// --- GIF -----------------------------------------------------------------

namespace {

struct MemorySource {
    // A view, not a copy: the file bytes must outlive the GIF handle that reads through it.
    std::span<const std::uint8_t> bytes;
    std::size_t nPos = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<MemorySource*>(gif->UserData);
    const std::size_t nWant = n < 0 ? 0 : static_cast<std::size_t>(n);
    // At the end of the data fewer bytes than asked for are returned, down to 0. giflib treats a
    // short read as an error, and that is how a truncated file comes to be refused.
    const std::size_t nCopy = std::min(nWant, src->bytes.size() - src->nPos);
    std::memcpy(out, src->bytes.data() + src->nPos, nCopy);
    src->nPos += nCopy;
    return static_cast<int>(nCopy);
}

// Lets the unique_ptr in DecodeGif close the handle on each early return; the close error is
// dropped because the result is already settled by then.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// The rows of an interlaced image in the order they are stored.
std::vector<std::uint32_t> GifRowOrder(std::uint32_t nHeight, bool bInterlaced) {
    std::vector<std::uint32_t> rows;
    rows.reserve(nHeight);
    if (!bInterlaced) {
        for (std::uint32_t y = 0; y < nHeight; ++y) {
            rows.push_back(y);
        }
        return rows;
    }
    // Four passes that together visit each row once. For a height of 10 the order is 0, 8, then 4,
    // then 2, 6, then 1, 3, 5, 7, 9.
    constexpr std::uint32_t kStart[] = {0, 4, 2, 1};
    constexpr std::uint32_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (std::uint32_t y = kStart[pass]; y < nHeight; y += kStep[pass]) {
            rows.push_back(y);
        }
    }
    return rows;
}

}  // namespace

std::optional<DecodedImage> DecodeGif(std::span<const std::uint8_t> file) {
    // Declared before the handle so that it is destroyed after it; giflib keeps the pointer as
    // UserData.
    MemorySource src{file, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, ReadGifBytes, &error));
    if (!gif) {
        return std::nullopt;
    }
    if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > 0xFFFF || gif->SHeight > 0xFFFF ||
        static_cast<std::uint64_t>(gif->SWidth) * static_cast<std::uint64_t>(gif->SHeight) > kMaxDecodedPixels) {
        return std::nullopt;
    }
    DecodedImage image;
    image.nWidth = static_cast<std::uint32_t>(gif->SWidth);
    image.nHeight = static_cast<std::uint32_t>(gif->SHeight);
    image.nBitsPerPixel = 8;
    const std::size_t rowBytes = static_cast<std::size_t>(image.RowBytes());
    // The picture has the size of the logical screen, and the first frame may cover just part of
    // it. What it leaves uncovered shows the background colour index.
    image.abBits.assign(rowBytes * image.nHeight, static_cast<std::uint8_t>(gif->SBackGroundColor));

    bool bHaveImage = false;
    std::vector<GifPixelType> line;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        // Leaving the loop normally takes a terminator record. A file that stops without one fails
        // here and is refused.
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            return std::nullopt;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) {
                return std::nullopt;
            }
            // The sub-blocks of an extension are read until giflib returns null, otherwise the
            // next record type would be taken from the middle of the extension.
            while (ext != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                    return std::nullopt;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            return std::nullopt;
        }
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 ||
            static_cast<std::uint64_t>(desc.Width) * static_cast<std::uint64_t>(desc.Height) > kMaxDecodedPixels) {
            return std::nullopt;
        }
        // A frame's own colour map takes precedence over the global one. With neither, aColours
        // stays empty.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (!bHaveImage && map != nullptr && map->Colors != nullptr) {
            image.aColours.resize(static_cast<std::size_t>(std::clamp(map->ColorCount, 0, 256)));
            for (std::size_t i = 0; i < image.aColours.size(); ++i) {
                image.aColours[i] = RgbColour{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
            }
        }
        // Every frame is decoded, so that damage anywhere refuses the file; the first one is the picture.
        line.resize(static_cast<std::size_t>(desc.Width));
        for (const std::uint32_t y : GifRowOrder(static_cast<std::uint32_t>(desc.Height), desc.Interlace)) {
            // The line is read before the test that skips it, because the compressed rows can be
            // decoded only in sequence. Skipping the read would shift all following rows.
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                return std::nullopt;
            }
            // Frames may reach beyond the logical screen, so rows and columns outside it are cut.
            // The sums use 64 bits, and the height test keeps the row calculation below from going
            // negative.
            const std::uint64_t screenY = static_cast<std::uint64_t>(desc.Top) + y;
            if (bHaveImage || screenY >= image.nHeight) {
                continue;
            }
            std::uint8_t* row = image.abBits.data() + (image.nHeight - 1 - screenY) * rowBytes;  // bottom row first
            for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(desc.Width); ++x) {
                const std::uint64_t screenX = static_cast<std::uint64_t>(desc.Left) + x;
                if (screenX < image.nWidth) {
                    row[screenX] = line[x];
                }
            }
        }
        bHaveImage = true;
    }
    // A file with extensions but no frame is well formed, yet yields no picture.
    if (!bHaveImage) {
        return std::nullopt;
    }
    return image;
}

// --- JPEG ----------------------------------------------------------------

namespace {

// libjpeg reports a fatal error, and (here) every warning, through longjmp:
// a warning means corrupt or missing data, and such a file is refused whole.
struct JpegErrorManager {
    // Must stay the first member: libjpeg hands back a pointer to mgr, and JpegFail casts it to
    // the enclosing struct to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, since the decoder's state is unusable after a
// fatal error.
[[noreturn]] void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void JpegMessage(j_common_ptr info, int level) {
    // libjpeg passes -1 for warnings and 0 or more for trace messages, so traces are ignored and
    // the first warning ends the decode.
    if (level < 0) {
        JpegFail(info);
    }
}

// Replaces the default handler, which prints to stderr.
void JpegSilent(j_common_ptr /*info*/) {}

// Decodes into `out`; between setjmp and longjmp no object with a destructor
// lives in this frame (the buffer belongs to the caller).
bool DecodeJpegInto(std::span<const std::uint8_t> file, DecodedImage& out) {
    jpeg_decompress_struct info;
    JpegErrorManager err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegMessage;
    err.mgr.output_message = JpegSilent;
    // Must be set before the first decompressor call, as JpegFail may jump here from any of them.
    // On failure `out` may be partly filled; DecodeJpeg then discards it.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The library reads straight from the caller's bytes without copying them, so they must stay
    // valid until the decompressor is destroyed.
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool bGrey = info.jpeg_color_space == JCS_GRAYSCALE;
    // Has to stand between jpeg_read_header, which sets the default, and jpeg_start_decompress,
    // which fixes the conversion. BGR is the byte order of 24-bit bitmap rows. A colour space
    // libjpeg cannot convert to it, such as CMYK, ends in JpegFail.
    info.out_color_space = bGrey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Checked before jpeg_start_decompress, which allocates working memory according to the image
    // size.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > 0xFFFF || info.image_height > 0xFFFF ||
        static_cast<std::uint64_t>(info.image_width) * info.image_height > kMaxDecodedPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    out.nWidth = info.output_width;
    out.nHeight = info.output_height;
    out.nBitsPerPixel = bGrey ? 8 : 24;
    const std::size_t rowBytes = static_cast<std::size_t>(out.RowBytes());
    out.abBits.assign(rowBytes * out.nHeight, 0);
    while (info.output_scanline < info.output_height) {
        // Bottom row first: scanline y goes to row height - 1 - y.
        JSAMPROW row = out.abBits.data() + (out.nHeight - 1 - info.output_scanline) * rowBytes;
        // This call advances output_scanline, which both ends the loop and selects the next target
        // row.
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Reads on to the end-of-image marker, so a file cut off after its last row still raises a
    // warning and is refused.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

std::optional<DecodedImage> DecodeJpeg(std::span<const std::uint8_t> file) {
    DecodedImage image;
    if (file.empty() || !DecodeJpegInto(file, image)) {
        return std::nullopt;
    }
    // Grey samples become indices into a ramp in which entry i is the colour (i, i, i), so a grey
    // JPEG has the same indexed form as an 8-bit BMP or GIF.
    if (image.nBitsPerPixel == 8) {
        image.aColours.resize(256);
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            image.aColours[static_cast<std::size_t>(i)] = RgbColour{v, v, v};
        }
    }
    return image;
}

// The kind is taken as given and the content is not used to correct it: BMP data passed as Jpeg
// goes to the JPEG decoder and is refused there.
std::optional<DecodedImage> DecodeImage(ImageFileKind kind, std::span<const std::uint8_t> file) {
    switch (kind) {
        case ImageFileKind::Bmp:
            return DecodeBmp(file);
        case ImageFileKind::Gif:
            return DecodeGif(file);
        case ImageFileKind::Jpeg:
            return DecodeJpeg(file);
        case ImageFileKind::Unknown:
            break;
    }
    return std::nullopt;
}

}  // namespace tarvik
