// The inspector's decoders of the recipe, alarm, menu and calendar records, each
// in record field order; see section_decoders.h. Every read is bounds-checked by
// RecordFields, and every length is checked against the record before it is used.
#include "sections/section_decoders.h"

#include <fmt/format.h>

namespace tarvik {

// Walks the blocks laid end to end behind the 12-byte header, the layout WriteDefinitionBlock
// produces. A block's size field is the sole link to the next one, so a wrong size or count ends
// the decoding, while a wrong name offset costs one name.
void DecodeRecipeDefinitions(RecordFields& f) {
    const std::size_t size = f.reader().size();
    std::size_t b = 12;
    for (int k = 0; b < size; ++k) {
        const std::string n = fmt::format("block[{}].", k);
        const std::uint32_t blockSize = f.u32(b + 0, n + "block size");
        // BlockSize() gives at least 40 and rounds up to 4, so other sizes are rejected. The
        // minimum also guarantees that b advances and the loop ends; size - b cannot wrap because
        // the loop holds b < size.
        if (blockSize < 40 || blockSize % 4 != 0 || blockSize > size - b) {
            f.problem(fmt::format("block {} has the size {}, which does not fit the record", k, blockSize));
            return;
        }
        f.text(b + 4, 32, n + "name");
        const std::uint32_t count = f.u16(b + 36, n + "data points");
        f.u16(b + 38, n + "reserved");
        // The ID table takes 8 bytes per point behind the 40-byte block header. A block of 64
        // bytes can hold at most 3 points, and then has no room left for names.
        if (40 + 8ull * count > blockSize) {
            f.problem(fmt::format("block {} has {} data points, more than its size {} holds", k, count, blockSize));
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string p = fmt::format("{}point[{}].", n, i);
            f.u32(b + 40 + 8 * i, p + "data point ID");
            const std::uint32_t nameOffset = f.u32(b + 44 + 8 * i, p + "name offset");
            // Name offsets count from the start of the block and must lie behind the ID table. Two
            // points with 4-byte names, quotes and NUL included, have the offsets 56 and 60 in a
            // block of 64.
            if (nameOffset < 40 + 8 * count || nameOffset >= blockSize) {
                f.problem(fmt::format("block {}, data point {}: the name offset {} lies outside the names", k, i,
                                      nameOffset));
                // The next table row is found from i alone, so the remaining points can still be
                // decoded.
                continue;
            }
            // The length passed is the rest of the block, which keeps a name without its NUL from
            // running into the next block.
            f.text(b + nameOffset, blockSize - nameOffset, p + "name");
        }
        b += blockSize;
    }
}

// The record stores its entry count but not its entry size; the size is derived from the record
// length and selects between the two layouts.
void DecodeAlarmDefinitions(RecordFields& f) {
    const std::size_t size = f.reader().size();
    const std::uint32_t count = f.u16(12, "entries");
    f.u16(14, "reserved");
    // Has to come before the division by count below.
    if (count == 0) {
        f.problem("an alarm record without entries");
        return;
    }
    // A record of 96 bytes with 2 entries gives (96 - 16) / 2 = 40, the long form; 56 bytes with 2
    // entries gives 20, the short form.
    const std::size_t entrySize = (size - 16) / count;
    if (entrySize != 40 && entrySize != 20) {
        f.problem(fmt::format("{} entries in {} bytes: neither 20 nor 40 bytes each", count, size - 16));
        return;
    }
    f.note(entrySize == 40 ? "40-byte entries (firmware 2.10 and later)" : "20-byte entries");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t o = 16 + entrySize * i;
        const std::string n = fmt::format("entry[{}].", i);
        f.u32(o + 0, n + "data point ID");
        f.u32(o + 4, n + "text ID");
        f.text(o + 8, 3, n + "code");
        f.u8(o + 11, n + "switch");
        f.u16(o + 12, n + "value");
        f.u16(o + 14, n + "parameter");
        f.u16(o + 16, n + "entry number");
        f.u8(o + 18, n + "flags");
        if (entrySize == 40) {
            // The five IDs start at the odd offset 19 and run through byte 38, so they are not
            // aligned to 4. Byte 39 remains for the reserved field, which the short form has at
            // byte 19.
            for (int k = 0; k < 5; ++k) {
                f.u32(o + 19 + 4 * k, fmt::format("{}extra data point ID[{}]", n, k));
            }
        }
        f.u8(o + entrySize - 1, n + "reserved");
    }
}

// Lists the item table slot by slot instead of following the menu tree, so a wrong sub-menu offset
// can neither hide items nor cause a loop.
void DecodeMenu(RecordFields& f) {
    const std::size_t size = f.reader().size();
    const std::uint32_t topLevel = f.u16(12, "top-level items");
    f.bytes(14, 2, "not written");
    const std::size_t slots = (size - 16) / 16;
    // Reported without stopping, since the loop below is bounded by the slots and not by this
    // count.
    if (topLevel > slots) {
        f.problem(fmt::format("{} top-level items, but the record has {} item slots", topLevel, slots));
    }
    // Every slot of the item table; slots that no item filled show the fill value.
    for (std::size_t k = 0; k < slots; ++k) {
        const std::size_t o = 16 + 16 * k;
        const std::string n = fmt::format("item[{}].", k);
        const std::uint32_t flags = f.u32(o + 0, n + "type flags");
        // The fill value has all bits set and would pass both flag tests below, so it must be
        // ruled out first. Bits 2 and 4 take precedence over bit 8: flags of 14 count as an item
        // with a parameter.
        if (flags != 0xFFFFFFFF) {
            f.note((flags & 6) != 0 ? "item with a parameter" : (flags & 8) != 0 ? "opens a sub-menu" : "plain item");
        } else {
            f.note("slot not filled");
        }
        f.u32(o + 4, n + "text ID");
        f.u16(o + 8, n + "password level");
        const std::uint32_t children = f.u16(o + 10, n + "child items");
        const std::uint32_t offset = f.u32(o + 12, n + "parameter or sub-menu offset");
        // Just for items that open a sub-menu is the last field an offset; with a parameter it may
        // hold any number. The offset counts from the first slot: 48 with 2 children means slots 3
        // and 4, so the table needs at least 5 slots.
        if (flags != 0xFFFFFFFF && (flags & 6) == 0 && (flags & 8) != 0 &&
            (offset % 16 != 0 || offset / 16 + children > slots)) {
            f.problem(fmt::format("item slot {}: the sub-menu at {} with {} items lies outside the item table", k,
                                  offset, children));
        }
    }
}

// Actions differ in length by kind, so o is carried from field to field and each action must be
// stepped over exactly for the next one, and the tables behind them, to be read correctly.
void DecodeCalendar(RecordFields& f) {
    const std::size_t size = f.reader().size();
    const std::uint32_t actions = f.u8(12, "actions");
    const std::uint32_t tables = f.u8(13, "switching-time tables");
    f.u16(14, "reserved");
    const std::uint32_t tableOffset = f.u32(16, "table offset");
    std::size_t o = 20;
    for (std::uint32_t i = 0; i < actions; ++i) {
        const std::string n = fmt::format("action[{}].", i);
        const std::uint32_t kind = f.u8(o + 0, n + "kind");
        f.u8(o + 1, n + "table index");
        switch (kind) {
            case 5:  // one date
                f.u16(o + 2, n + "date: year");
                f.u8(o + 4, n + "date: month");
                f.u8(o + 5, n + "date: day");
                o += 6;
                break;
            case 6:  // a span of dates
                f.u16(o + 2, n + "from: year");
                f.u8(o + 4, n + "from: month");
                f.u8(o + 5, n + "from: day");
                f.u16(o + 6, n + "to: year");
                f.u8(o + 8, n + "to: month");
                f.u8(o + 9, n + "to: day");
                o += 10;
                break;
            default:  // kinds 1 to 4: two parameter bytes
                f.u8(o + 2, n + "first parameter");
                f.u8(o + 3, n + "second parameter");
                o += 4;
                break;
        }
    }
    // The stored offset counts from the end of the 12-byte header. A single action of kind 5 ends
    // at 20 + 6 = 26, so the offset must be 14. On a mismatch the tables are still read from o.
    if (12 + static_cast<std::size_t>(tableOffset) != o) {
        f.problem(fmt::format("the table offset {} does not follow the actions (expected {})", tableOffset, o - 12));
    }
    for (std::uint32_t t = 0; t < tables; ++t) {
        const std::string n = fmt::format("table[{}].", t);
        const std::uint32_t count = f.u8(o + 0, n + "entries");
        const std::uint32_t blockSize = f.u8(o + 1, n + "block size");
        // A table is 2 leading bytes, 4 per entry and 2 closing bytes: 3 entries make 16. The next
        // table's start depends on this size, so a contradiction ends the decoding.
        if (count > 8 || blockSize != 4 + 4 * count) {
            f.problem(fmt::format("table {}: {} entries in a block of {} bytes", t, count, blockSize));
            return;
        }
        for (std::uint32_t e = 0; e < count; ++e) {
            f.bytes(o + 2 + 4 * e, 4, fmt::format("{}entry[{}]", n, e));
        }
        f.bytes(o + 2 + 4 * count, 2, n + "end");
        o += blockSize;
    }
    // The loops run by the counts in the record, not by its length, so o can pass the end; this
    // reports it once for the whole calendar.
    if (o > size) {
        f.problem(fmt::format("the calendar's tables end at {}, beyond the record length {}", o, size));
    }
}

}  // namespace tarvik
