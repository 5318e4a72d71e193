// The device font record's decoder, in record field order; see lang_font_decoder.h.
#include "texts/lang_font_decoder.h"

#include "texts/lang_font.h"

#include <fmt/format.h>

namespace tarvik {

// Checks the record's size against its entry count and then lists the entries. A mismatch is
// reported without ending the decoding, so whatever is there can still be inspected.
void DecodeDeviceFonts(RecordFields& f) {
    const std::size_t size = f.reader().size();
    const std::uint32_t count = f.u16(12, "entries");
    f.u16(14, "reserved");
    const std::size_t expected = CLangFontReader::kHeaderSize + CLangFontReader::kEntrySize * std::size_t{count};
    if (size != expected) {
        f.problem(fmt::format("record of {} bytes, {} entries need {}", size, count, expected));
    }
    // Only entries that fit completely are read: with 2 entries announced in 30 bytes, the first
    // ends at 28 and is shown, the second would end at 40 and is not.
    for (std::size_t i = 0; i < count && CLangFontReader::kHeaderSize + CLangFontReader::kEntrySize * (i + 1) <= size;
         ++i) {
        const std::size_t o = CLangFontReader::kHeaderSize + CLangFontReader::kEntrySize * i;
        const std::string n = fmt::format("entry[{}].", i);
        f.u32(o + 0, n + "font ID");
        f.u16(o + 4, n + "language ID");
        f.u16(o + 6, n + "reserved");
        f.u32(o + 8, n + "device font ID");
    }
}

}  // namespace tarvik
