// The multilanguage section's decoders; see multilanguage_decoder.h. The ID
// table's rows are kept for the text tables that follow it in the image, so
// each table shows, for every text ID, the text it holds in that language.
#include "texts/multilanguage_decoder.h"

#include "platform/text.h"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

namespace tarvik {
namespace {

// Stands in a row's offset field when the text ID has no text in that language.
constexpr std::uint32_t kNoText = 0xFFFFFFFF;
// Length of a text table's header; the offsets in the ID table count from its end.
constexpr std::size_t kTextBlock = 128;

// The rows of the last ID table, waiting for its text tables.
struct PendingIdTable {
    // Set only when an ID table has been decoded to its end; until then no text table is matched
    // against the rows.
    bool bValid = false;
    bool bUnicode = false;
    std::size_t nLanguages = 0;
    // The language index the next text table must carry.
    std::size_t nNextIndex = 0;
    std::vector<std::uint32_t> aIds;
    std::vector<std::vector<std::uint32_t>> aOffsets;  // per row, per language
};

// Carries the rows from one decoder call to the next, so an ID table and its text tables must be
// decoded in image order on the same thread.
thread_local PendingIdTable g_pending;

std::string RowName(std::size_t row, std::string_view what) {
    return fmt::format("row {}: {}", row, what);
}

}  // namespace

void DecodeMultilanguageIdTable(RecordFields& f) {
    // Cleared before anything is checked: if this table is given up below, the text tables after
    // it are reported instead of being read with an earlier table's rows.
    g_pending = {};
    const LeReader& r = f.reader();
    const std::uint32_t languages = f.u8(12, "languages");
    f.u8(13, "default language index");
    const std::uint32_t encoding = f.u16(14, "text encoding");
    f.note(encoding == 1 ? "UTF-16" : encoding == 0 ? "8-bit" : "unknown, read as 8-bit");
    const std::uint32_t first = f.u32(16, "first ID");
    const std::uint32_t last = f.u32(20, "last ID");
    const std::uint32_t rows = f.u16(24, "rows");
    const std::uint32_t rowSize = f.u16(26, "row size");
    // A row is the text ID and one offset per language, 4 bytes each, so 3 languages make 16. The
    // loop below places its fields by this layout and cannot go on with another.
    if (rowSize != 4 + 4 * languages) {
        f.problem(fmt::format("row size {} for {} languages, not {}", rowSize, languages, 4 + 4 * languages));
        return;
    }
    // The row count includes the closing row, hence at least 1. Three rows of 12 bytes need 28 +
    // 36 = 64 bytes.
    if (rows == 0 || 28 + std::size_t{rows} * rowSize > r.size()) {
        f.problem(fmt::format("{} rows of {} bytes do not fit the record of {} bytes", rows, rowSize, r.size()));
        return;
    }
    PendingIdTable pending;
    pending.bUnicode = encoding == 1;
    pending.nLanguages = languages;
    std::size_t at = 28;
    for (std::size_t row = 0; row + 1 < rows; ++row, at += rowSize) {
        const std::uint32_t id = f.u32(at, RowName(row, "text ID"));
        // A misplaced ID is reported but its row is kept, so its texts are still shown later.
        if (!pending.aIds.empty() && id <= pending.aIds.back()) {
            f.problem(
                fmt::format("row {}: text ID {} does not follow {} in ascending order", row, id, pending.aIds.back()));
        }
        if (id < first || id > last) {
            f.problem(fmt::format("row {}: text ID {} outside [first ID, last ID], the panel never finds it", row, id));
        }
        std::vector<std::uint32_t> offsets;
        for (std::size_t lang = 0; lang < languages; ++lang) {
            const std::uint32_t offset =
                f.u32(at + 4 + 4 * lang, RowName(row, fmt::format("text offset in language {}", lang)));
            if (offset == kNoText) {
                f.note("no text");
            }
            offsets.push_back(offset);
        }
        pending.aIds.push_back(id);
        pending.aOffsets.push_back(std::move(offsets));
    }
    // The loop has stopped one row early, so the position is now that of the closing row. Its
    // words are tested through the reader, then shown once as plain bytes.
    bool closingZero = true;
    for (std::size_t i = 0; i < rowSize; i += 4) {
        closingZero = closingZero && r.u32(at + i) == 0;
    }
    f.bytes(at, rowSize, "closing row");
    if (!closingZero) {
        f.problem("the closing row is not all zero");
    }
    // Problems with the ID order or the closing row do not prevent this; the rows could be read.
    pending.bValid = true;
    g_pending = std::move(pending);
}

void DecodeLanguageTextTable(RecordFields& f) {
    const LeReader& r = f.reader();
    f.text(12, 101, "language name");
    f.u32(116, "font ID");
    const std::uint32_t index = f.u8(120, "language index");
    f.u16(122, "primary language");
    f.u16(124, "sublanguage");
    // The sizes are unsigned, so the subtraction below would wrap for a shorter record.
    if (r.size() < kTextBlock) {
        f.problem(fmt::format("text table of {} bytes, shorter than its 128-byte header", r.size()));
        return;
    }
    const std::size_t block = r.size() - kTextBlock;

    // Text tables must come as language 0, 1, 2 and so on, without gaps or repeats, and no more of
    // them than the ID table has languages.
    const bool known = g_pending.bValid && g_pending.nNextIndex == index && index < g_pending.nLanguages;
    if (!known) {
        f.problem(fmt::format("text table with language index {} does not follow its ID table", index));
        return;
    }
    ++g_pending.nNextIndex;
    const bool unicode = g_pending.bUnicode;
    const std::size_t unit = unicode ? 2 : 1;
    for (std::size_t row = 0; row < g_pending.aIds.size(); ++row) {
        const std::uint32_t offset = g_pending.aOffsets[row][index];
        if (offset == kNoText) {
            continue;
        }
        const std::string name = fmt::format("text ID {}", g_pending.aIds[row]);
        // With a UTF-16 block of 40 bytes, offset 40 lies past the end and offset 7 splits a
        // character; neither is read.
        if (offset >= block || offset % unit != 0) {
            f.problem(fmt::format("{}: offset {} outside the text block of {} bytes", name, offset, block));
            continue;
        }
        // A text starts at the block's beginning or right after the zero that ends the one before.
        // For UTF-16 offset 12 the unit at 10 is tested; the check above ensures that there is a
        // whole unit before a nonzero offset.
        const bool atStart =
            offset == 0 || (unicode ? r.u16(kTextBlock + offset - 2) == 0 : r.u8(kTextBlock + offset - 1) == 0);
        if (!atStart) {
            // Such a text is still shown, from the given offset on.
            f.problem(fmt::format("{}: offset {} is not the start of a text", name, offset));
        }
        if (unicode) {
            // The limit is the rest of the block, counted in 2-byte units here and in bytes below.
            f.textW(kTextBlock + offset, (block - offset) / 2, name);
        } else {
            f.text(kTextBlock + offset, block - offset, name);
        }
    }
    // After the last language the rows are dropped, so a surplus text table is reported as not
    // following its ID table.
    if (g_pending.nNextIndex == g_pending.nLanguages) {
        g_pending = {};
    }
}

}  // namespace tarvik
