// The logical ID section's fields in record order; see logid_table_decoder.h.
// Whatever the bytes, the walk stays inside the record and ends.
#include "plant/logid_table_decoder.h"

#include "plant/logid_table.h"

#include <fmt/format.h>
#include <bitset>

namespace tarvik {

namespace {

// The objects a kind stands for, as the inspector names them.
std::string_view KindObjects(std::uint32_t nKind) {
    switch (nKind) {
        case 3:
            return "data points";
        case 4:
            return "fonts";
        case 6:
            return "texts";
        case 7:
            return "bitmaps";
        case 8:
            return "masks";
        default:
            return "unknown kind";
    }
}

}  // namespace

// The walk steps from table to table by each table's stored length, starting at 16, behind the
// 12-byte record header, the table count and the reserved word. A value that disagrees is reported
// and the walk goes on; it ends early only where a table's start or length does not fit the
// record, because the next table could not be located then.
void DecodeLogIDTable(RecordFields& f) {
    const std::size_t nLength = f.reader().size();
    if (f.reader().has(0, 4) && f.reader().u32(0) != CLogIDTableReader::kRecordId) {
        f.problem(fmt::format("record ID {}, not {}", f.reader().u32(0), CLogIDTableReader::kRecordId));
    }
    const std::uint32_t nTables = f.u16(12, "number of tables");
    f.u16(14, "reserved");
    std::size_t t = 16;
    for (std::uint32_t i = 1; i <= nTables; ++i) {
        // The length is tested first because nLength - 12 is unsigned and would wrap for a shorter
        // record.
        if (nLength < 12 || t > nLength - 12) {
            f.problem(fmt::format("table {} of {} lies beyond the record", i, nTables));
            return;
        }
        const std::string table = fmt::format("table {}: ", i);
        const std::uint32_t nEntries = f.u16(t + 0, table + "number of entries");
        const std::uint32_t nKind = f.u8(t + 2, table + "kind");
        f.note(KindObjects(nKind));
        f.u8(t + 3, table + "reserved");
        const std::uint32_t nIdOffset = f.u32(t + 4, table + "ID offset");
        const std::uint32_t nTableLength = f.u32(t + 8, table + "table length");
        // Two entries need 12 + 4 * 2 = 20 bytes. A different length is reported, yet it still
        // decides where the next table begins.
        if (nTableLength != 12 + 4 * nEntries) {
            f.problem(fmt::format("table {}: length {} for {} entries, not {}", i, nTableLength, nEntries,
                                  12 + 4 * nEntries));
        }
        if (nTableLength < 12 || nTableLength > nLength - t) {
            f.problem(fmt::format("table {}: length {} does not fit the record", i, nTableLength));
            return;
        }
        // A length of 20 with 5 entries claimed gives nFit = 2, so two entries are listed and the
        // following table's bytes are not taken for entries.
        const std::size_t nFit = (nTableLength - 12) / 4;  // entries inside the table's own length
        // Started afresh per table, since a logical ID may recur under another kind.
        std::bitset<65536> seen;
        for (std::size_t j = 0; j < nEntries && j < nFit; ++j) {
            const std::size_t e = t + 12 + 4 * j;
            const std::string entry = fmt::format("{}entry {}: ", table, j + 1);
            const std::uint32_t nLogID = f.u16(e + 0, entry + "logical ID");
            const std::uint32_t nProject = f.u16(e + 2, entry + "project number");
            // Added in 64 bits so that a large ID offset cannot wrap: offset 20000 and project
            // number 5 give 20005.
            f.note(fmt::format("resource ID {}", static_cast<std::uint64_t>(nIdOffset) + nProject));
            if (nLogID == 0 || nLogID == 0xFFFF) {
                f.problem(fmt::format("table {}, entry {}: logical ID {} is never stored", i, j + 1, nLogID));
            } else if (seen.test(nLogID)) {
                f.problem(fmt::format("table {}, entry {}: logical ID {} given twice", i, j + 1, nLogID));
            }
            seen.set(nLogID);
        }
        t += nTableLength;
    }
    // A full walk leaves t at or below nLength, except in a record shorter than 16 bytes, for
    // which the count shown is 0.
    if (t != nLength) {
        f.problem(fmt::format("{} bytes after the last table", nLength > t ? nLength - t : 0));
    }
}

}  // namespace tarvik
