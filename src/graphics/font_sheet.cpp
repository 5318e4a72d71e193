// The glyph sheet of a raster font record and its PNG form; see font_sheet.h.
#include "graphics/font_sheet.h"

#include "graphics/font_section.h"
#include "image/dump.h"
#include "platform/fs.h"
#include "platform/le.h"

#include <fmt/format.h>
#include <zlib.h>

#include <string>

namespace tarvik {

namespace {

// Sixteen columns by sixteen rows give 256 cells, one for each value a one-byte character code can
// take. The drawing loop uses the constant both for the number of codes and for splitting a code
// into column and row.
constexpr std::uint32_t kGrid = 16;
constexpr std::uint8_t kInk = 0;
constexpr std::uint8_t kPaper = 255;
constexpr std::uint8_t kLine = 128;
constexpr std::uint8_t kMissing = 224;

// PNG stores its integers with the most significant byte first, so the shift starts at 24 and
// falls to 0: 145 becomes the bytes 00 00 00 91.
void AppendU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

// The length field counts the data alone, while the checksum covers the type and the data, which
// is why both are joined before the CRC is taken. `type` must point to at least four characters.
void AppendChunk(std::string& out, const char* type, const std::string& data) {
    AppendU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    AppendU32(out, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::optional<GraySheet> DrawFontSheet(std::span<const std::uint8_t> record) {
    const LeReader r(record);
    // The header fields read below lie at offsets 12 to 17, so this check has to come before any
    // of them is read.
    if (!r.has(12, 8) || r.u8(17) != CResFont::kRaster) {
        return std::nullopt;
    }
    const std::uint32_t width = r.u8(12);
    const std::uint32_t height = r.u8(13);
    const std::uint32_t first = r.u8(14);
    const std::uint32_t last = r.u8(15);
    const std::uint32_t glyphBytes = r.u8(16);
    // Rows start on a byte boundary: a width of 8 takes one byte, a width of 9 takes two.
    const std::uint32_t rowBytes = (width + 7) / 8;
    // The reversed range is ruled out first because `last - first + 1` is unsigned and would wrap.
    // A glyph may hold more bytes than its rows need; the surplus is stepped over and not drawn.
    if (last < first || width == 0 || height == 0 || glyphBytes < rowBytes * height ||
        !r.has(20, std::size_t{last - first + 1} * glyphBytes)) {
        return std::nullopt;
    }
    GraySheet sheet;
    // Each cell carries one line pixel on its left and top, and the extra pixel of the sheet
    // closes the right and bottom edges. A width of 8 gives cells of 9 and a sheet 16 * 9 + 1 =
    // 145 pixels wide.
    const std::uint32_t cellW = width + 1;
    const std::uint32_t cellH = height + 1;
    sheet.nWidth = kGrid * cellW + 1;
    sheet.nHeight = kGrid * cellH + 1;
    // The whole sheet starts in the line colour and the loop overwrites only the cell interiors,
    // so the grid is what remains.
    sheet.abPixels.assign(std::size_t{sheet.nWidth} * sheet.nHeight, kLine);
    for (std::uint32_t code = 0; code < kGrid * kGrid; ++code) {
        // For an 8 x 8 font, code 65 falls in column 1 and row 4, so its interior starts at x 10
        // and y 37.
        const std::uint32_t x0 = (code % kGrid) * cellW + 1;
        const std::uint32_t y0 = (code / kGrid) * cellH + 1;
        const bool present = code >= first && code <= last;
        const std::span<const std::uint8_t> glyph =
            present ? r.bytes(20 + std::size_t{code - first} * glyphBytes, glyphBytes)
                    : std::span<const std::uint8_t>();
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t v = kMissing;
                if (present) {
                    // The leftmost pixel is the highest bit of its byte: x = 9 tests mask 0x40 in
                    // the second byte of the row.
                    v = (glyph[y * rowBytes + x / 8] & (0x80u >> (x % 8))) != 0 ? kInk : kPaper;
                }
                sheet.abPixels[std::size_t{y0 + y} * sheet.nWidth + x0 + x] = v;
            }
        }
    }
    return sheet;
}

bool WriteGrayPng(const GraySheet& sheet, const std::filesystem::path& file) {
    std::string raw;
    raw.reserve(std::size_t{sheet.nHeight} * (sheet.nWidth + 1));
    for (std::uint32_t y = 0; y < sheet.nHeight; ++y) {
        raw += '\0';  // filter type None
        raw.append(reinterpret_cast<const char*>(sheet.abPixels.data()) + std::size_t{y} * sheet.nWidth, sheet.nWidth);
    }
    // The buffer must have the worst-case size before the call; compress2 then sets `packedSize`
    // to the real length, and the resize cuts off the unused tail.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    AppendU32(header, sheet.nWidth);
    AppendU32(header, sheet.nHeight);
    // The explicit length is needed because the literal contains zero bytes, at which a plain
    // string conversion would stop.
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grayscale, deflate, no filter, no interlace
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return FileSystem::instance().replaceFile(file, png);
}

int ExtractFontSheets(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                      const std::filesystem::path& folder) {
    int written = 0;
    for (const InspectedRecord& record : inspection.records) {
        // The offset is compared first so that the subtraction in the next condition cannot wrap
        // below zero.
        if (record.hdr.nTyp != RES_TYPE_FONT || !record.strProblem.empty() || record.nOffset > image.size() ||
            record.hdr.nLength > image.size() - record.nOffset) {
            continue;
        }
        const std::optional<GraySheet> sheet = DrawFontSheet(image.subspan(record.nOffset, record.hdr.nLength));
        if (!sheet) {
            continue;
        }
        // The folder is created only once a sheet exists, so an image without drawable fonts
        // leaves no empty folder. A failure ends the run at once, and sheets written before it
        // stay on disk.
        if (!FileSystem::instance().createDirectories(folder) ||
            !WriteGrayPng(*sheet, folder / fmt::format("font_{}.png", record.hdr.nResID))) {
            return -1;
        }
        ++written;
    }
    return written;
}

}  // namespace tarvik
