// The font record's decoder, in record field order; see font_decoder.h.
#include "graphics/font_decoder.h"

#include "graphics/font_section.h"

#include <fmt/format.h>

namespace tarvik {

// Names the fields of one font record through f and reports sizes or values that disagree. The
// kind byte at offset 17 is read first, because it decides whether the bytes from 12 on are
// TrueType names or raster metrics; a record too short to hold it counts as kind 0 and takes the
// TrueType branch. A wrong glyph size is reported, and decoding still goes on to the size check.
void DecodeFont(RecordFields& f) {
    const std::size_t size = f.reader().size();
    const std::uint32_t kind = f.reader().has(17, 1) ? f.reader().u8(17) : 0;
    if (kind != CResFont::kRaster) {
        f.bytes(12, 5, "reserved");
        f.u8(17, "kind");
        f.note(kind == CResFont::kTrueTypeInFonts      ? "TrueType, in the font folder"
               : kind == CResFont::kTrueTypeInHardware ? "TrueType, in the hardware folder"
               : kind == CResFont::kTrueTypeElsewhere  ? "TrueType, in neither folder"
                                                       : "unknown kind");
        f.u16(18, "reserved");
        f.text(20, 32, "file name");
        f.text(52, 32, "face name");
        if (size != 12 + CResFont::kTrueTypePayload) {
            f.problem(fmt::format("TrueType record of {} bytes, not {}", size, 12 + CResFont::kTrueTypePayload));
        }
        return;
    }
    const std::uint32_t width = f.u8(12, "width");
    const std::uint32_t height = f.u8(13, "height");
    const std::uint32_t first = f.u8(14, "first character");
    const std::uint32_t last = f.u8(15, "last character");
    const std::uint32_t glyphBytes = f.u8(16, "bytes per glyph");
    f.u8(17, "kind");
    f.note("raster");
    f.u16(18, "reserved");
    // Stops here, since the unsigned glyph count below would come out as 0 or wrap.
    if (last < first) {
        f.problem(fmt::format("last character {} below the first {}", last, first));
        return;
    }
    if (glyphBytes != (width + 7) / 8 * height) {
        f.problem(fmt::format("{} bytes per glyph for {}x{} pixels", glyphBytes, width, height));
    }
    // Codes 32 to 127 at 8 bytes each give 768 + 63 = 831 payload bytes; the header makes 843,
    // rounded up to 844.
    const std::size_t payload = (last - first + 1) * std::size_t{glyphBytes} + CResFont::kRasterPayloadBase;
    const std::size_t expected = (12 + payload + 3) / 4 * 4;
    if (size != expected) {
        f.problem(fmt::format("record of {} bytes, {} glyphs of {} bytes need {}", size, last - first + 1, glyphBytes,
                              expected));
    }
}

}  // namespace tarvik
