// The decoding of mask records and the default components; see mask_decoder.h.
#include "masks/mask_decoder.h"

#include "masks/default_reader.h"
#include "masks/msk_base.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tarvik {

namespace {

using W = ElementFieldWidth;

// Bytes taken by one entry of a field. A text counts as a single entry of nCount bytes; U32, I32,
// F32 and Hex32 all fall to the four-byte default.
std::size_t FieldSize(const ElementField& e) {
    switch (e.width) {
        case W::U8:
            return 1;
        case W::U16:
            return 2;
        case W::Text:
            return e.nCount;
        default:
            return 4;
    }
}

constexpr std::size_t kMaskHeader = 12;

// The element records of a type-8 record: (offset, size) each, the end element last.
struct ElementSpan {
    std::size_t nAt;
    std::size_t nSize;
    bool bEnd;
};

// Walks the records by their own size words, starting behind the mask header. Spans found before a
// fault are kept, so a damaged record can still be shown up to that point. `problem` must be empty
// on entry, since the closing checks read it to see whether the walk already failed.
std::vector<ElementSpan> ElementSpans(const LeReader& r, std::string* problem) {
    std::vector<ElementSpan> out;
    std::size_t at = kMaskHeader;
    while (at < r.size()) {
        if (!r.has(at, kElementHeaderSize)) {
            *problem = fmt::format("an element record at {} is cut off by the end of the record", at);
            break;
        }
        // Has to come before the size check: the end element carries 0xFFFFFFFF where others carry
        // their size, and that value would be refused as a size.
        if (r.u32(at) == 0xFFFFFFFF && r.u32(at + 12) == 0xFFFFFFFF) {
            out.push_back({at, kElementHeaderSize, true});
            at += kElementHeaderSize;
            break;
        }
        const std::uint32_t size = r.u32(at + 12);
        // The lower bound also keeps the walk moving, as a size of 0 would leave `at` in place
        // forever. Multiples of four keep every element aligned to four bytes, counted from offset
        // 12.
        if (size < kElementHeaderSize || size % 4 != 0 || !r.has(at, size)) {
            *problem =
                fmt::format("the element record at {} gives the size {}, which does not fit the record", at, size);
            break;
        }
        out.push_back({at, size, false});
        at += size;
    }
    // Only the first fault is reported; a walk that broke off is not also blamed for the end
    // element it never reached.
    if (problem->empty() && (out.empty() || !out.back().bEnd)) {
        *problem = "the record has no end element";
    } else if (problem->empty() && at != r.size()) {
        *problem = fmt::format("{} bytes follow the end element", r.size() - at);
    }
    return out;
}

// Counts the unbroken run of set bits from bit 28 upwards, four at most. 0x30000000 gives 2;
// 0xB0000000 also gives 2, because the gap at bit 30 ends the run before bit 31.
int LevelCount(std::uint32_t flags) {
    int n = 0;
    while (n < 4 && (flags & (1u << (28 + n))) != 0) {
        ++n;
    }
    return n;
}

// The fields of `table` that lie inside the `size` bytes of the element at `at`, by name.
void DecodeFields(RecordFields& f, std::size_t at, std::size_t size, std::span<const ElementField> table,
                  const std::string& n) {
    for (const ElementField& e : table) {
        // For a text nCount is the length in bytes, not a number of entries.
        const std::size_t count = e.width == W::Text ? 1 : e.nCount;
        for (std::size_t q = 0; q < count; ++q) {
            const std::size_t off = e.nOffset + q * FieldSize(e);
            // Ends only this field's entries; later fields of the table are still tried. With
            // four-byte entries from offset 16 in an element of 28 bytes, those at 16, 20 and 24
            // are shown and the one at 28 would end at 32, so it is dropped.
            if (off + FieldSize(e) > size) {
                break;  // a level not present
            }
            const std::string name = count > 1 ? fmt::format("{}{}[{}]", n, e.pszName, q) : n + e.pszName;
            switch (e.width) {
                case W::U8:
                    f.u8(at + off, name);
                    break;
                case W::U16:
                    f.u16(at + off, name);
                    break;
                case W::U32:
                    f.u32(at + off, name);
                    break;
                case W::I32:
                    f.i32(at + off, name);
                    break;
                case W::F32:
                    f.f32(at + off, name);
                    break;
                case W::Hex32:
                    f.hex32(at + off, name);
                    break;
                case W::Text:
                    f.text(at + off, e.nCount, name);
                    break;
            }
        }
    }
}

// A default record holds all five levels whatever its level bits say.
void DecodeElement(RecordFields& f, std::size_t at, std::size_t size, const std::string& n, bool bDefault) {
    const std::string element = n.substr(0, n.size() - 1);  // without the dot
    DecodeFields(f, at, kElementHeaderSize, records::kElementHeader, n);
    const std::uint8_t typ = f.reader().u8(at + records::ElementHeader("nTyp").nOffset);
    const std::uint32_t flags = f.reader().u32(at + records::ElementHeader("nFlags").nOffset);
    // Must precede the lookup in kLevelSizes, which the type indexes directly.
    if (typ == 0 || typ > kTypHighest) {
        f.problem(fmt::format("{}: unknown element type {}", element, typ));
        return;
    }
    const int levels = LevelCount(flags);
    f.note(fmt::format("Level0-{}", levels));
    const LevelSizes& sizes = kLevelSizes[typ];
    std::size_t expected = kElementHeaderSize;
    // A button with flag bit 0 set is expected to hold Level0 alone, whatever its level bits say.
    const int present = typ == kTypButton && (flags & 0x1) != 0 ? 0 : levels;
    for (int l = 0; l <= present; ++l) {
        expected += sizes[l];
    }
    // These types may be shorter than their level bits suggest, so only surplus bytes count as a
    // mismatch.
    if (typ == kTypButton || typ == kTypTouchKey || typ == kTypList) {
        expected = std::min(expected, size);  // firmware limits and the key's own rule
    }
    if (bDefault) {
        expected = FullRecordSize(typ);
    }
    // A mismatch does not stop the decoding: the fields are bounded by the size the record gives,
    // not by the expected one.
    if (expected != size) {
        f.problem(fmt::format("{}: {} levels beyond Level0 make {} bytes, the record gives {}", element, levels,
                              expected, size));
    }
    const std::span<const ElementField> table = ElementFieldTable(typ);
    if (table.empty()) {
        if (size > kElementHeaderSize) {
            f.bytes(at + kElementHeaderSize, size - kElementHeaderSize, n + "levels");
        }
        return;
    }
    DecodeFields(f, at, size, table, n);
}

// Recognises the default components by shape alone: the exact section size, 17 spans, and the
// first 16 matching the write order with each at its full record size.
bool IsDefaultComponents(const LeReader& r, const std::vector<ElementSpan>& spans) {
    if (r.size() != CMSKDefaultReader::kSectionSize || spans.size() != 17) {
        return false;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t typ = r.u8(spans[i].nAt);
        if (typ != CMSKDefaultReader::kWriteOrder[i] || spans[i].nSize != FullRecordSize(typ)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const ElementField> ElementFieldTable(std::uint8_t nTyp) {
    return nTyp < records::kTypeRecords.size() ? records::kTypeRecords[nTyp] : std::span<const ElementField>{};
}

// The spans are found before anything is shown, because the label of the first word depends on
// whether the whole record is the default components. A fault of the walk is noted last, after the
// elements that could be read.
void DecodeMaskRecord(RecordFields& f) {
    const LeReader& r = f.reader();
    std::string problem;
    const std::vector<ElementSpan> spans = ElementSpans(r, &problem);
    const bool bDefaults = IsDefaultComponents(r, spans);
    f.u32(0, bDefaults ? "default components (resource ID = mask ID offset)" : "mask resource ID");
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::string n = fmt::format("element[{}].", i);
        if (spans[i].bEnd) {
            f.bytes(spans[i].nAt, kElementHeaderSize, n + "end element");
            continue;
        }
        DecodeElement(f, spans[i].nAt, spans[i].nSize, n, bDefaults);
    }
    if (!problem.empty()) {
        f.problem(problem);
    }
}

std::uint32_t MaskOffsetOf(const ImageInspection& inspection) {
    for (const InspectedRecord& rec : inspection.records) {
        if (rec.hdr.nTyp == 8 && rec.strProblem.empty()) {
            return rec.hdr.nResID;  // the default components come first
        }
    }
    return 0;
}

std::vector<MaskSummary> SummarizeMasks(const ImageInspection& inspection, std::span<const std::uint8_t> file) {
    std::vector<MaskSummary> out;
    bool bFirst = true;
    for (const InspectedRecord& rec : inspection.records) {
        // The bounds test protects the subspan below, which needs the whole record to lie inside
        // the file.
        if (rec.hdr.nTyp != 8 || !rec.strProblem.empty() || rec.nOffset + rec.hdr.nLength > file.size()) {
            continue;
        }
        if (bFirst) {
            bFirst = false;  // the default components
            continue;
        }
        const LeReader r(file.subspan(rec.nOffset, rec.hdr.nLength));
        // The walk's fault is dropped here; a damaged mask is still listed, with the elements
        // counted up to the fault.
        std::string problem;
        const std::vector<ElementSpan> spans = ElementSpans(r, &problem);
        const std::size_t elements = static_cast<std::size_t>(
            std::count_if(spans.begin(), spans.end(), [](const ElementSpan& s) { return !s.bEnd; }));
        out.push_back({rec.hdr.nResID, elements, rec.hdr.nLength});
    }
    return out;
}

}  // namespace tarvik
