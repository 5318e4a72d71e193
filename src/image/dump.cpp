// The inspection of an image file; see dump.h.
#include "image/dump.h"

#include "image/reader.h"
#include "image/res_debug.h"
#include "platform/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tarvik {

// ---- record fields ----

namespace {

// Two uppercase digits per byte with no separator, so the bytes 0x0A 0xFF give "0AFF"; an empty
// span gives an empty string.
std::string HexDigits(std::span<const std::uint8_t> bytes) {
    std::string hex;
    for (std::uint8_t b : bytes) {
        hex += fmt::format("{:02X}", b);
    }
    return hex;
}

}  // namespace

// Works in two modes. Without a sink the fields pile up in `m_out.fields`; with one, the vector
// holds at most the newest field, which stays there until the next push or Finish so that `note`
// can still change it.
void RecordFields::push(DecodedField&& field) {
    if (m_sink != nullptr && !m_out.fields.empty()) {
        (*m_sink)(m_out.fields.back());
        // The clear must follow the sink call, which gets a reference into this vector.
        m_out.fields.clear();
    }
    m_out.fields.push_back(std::move(field));
}

// Decode calls this after the decoder has returned or run out of bytes; without it a sink would
// miss the last field of each record. A second call finds the vector empty and does nothing.
void RecordFields::Finish() {
    if (m_sink != nullptr && !m_out.fields.empty()) {
        (*m_sink)(m_out.fields.back());
        m_out.fields.clear();
    }
}

// For fields that are not texts: the hexadecimal form stays empty and `bText` false, so the `bHex`
// format adds nothing to them. An empty `text` means that the output shows the JSON value itself.
void RecordFields::add(std::size_t offset, std::string_view name, nlohmann::ordered_json value, std::string text) {
    push(DecodedField{offset, std::string(name), std::move(value), std::move(text), {}, false});
}

// Leaves `strText` empty on purpose of the text output: FieldText then dumps the value as JSON,
// which puts the text in quotes and escapes its control characters.
void RecordFields::addText(std::size_t offset, std::string_view name, std::string text, std::string hex) {
    push(DecodedField{offset, std::string(name), std::move(text), {}, std::move(hex), true});
}

// As in the other readers here, the read comes before `add`: when it throws for an offset outside
// the record, no half-made field is left behind, and the fields before it stay. The value is also
// returned, so that a decoder can base later reads on it.
std::uint32_t RecordFields::u8(std::size_t offset, std::string_view name) {
    const std::uint32_t v = m_r.u8(offset);
    add(offset, name, v);
    return v;
}

std::uint32_t RecordFields::u16(std::size_t offset, std::string_view name) {
    const std::uint32_t v = m_r.u16(offset);
    add(offset, name, v);
    return v;
}

std::uint32_t RecordFields::u32(std::size_t offset, std::string_view name) {
    const std::uint32_t v = m_r.u32(offset);
    add(offset, name, v);
    return v;
}

// The JSON value stays a plain number; only the text form is hexadecimal, padded to eight digits:
// 255 is shown as 0x000000FF.
std::uint32_t RecordFields::hex32(std::size_t offset, std::string_view name) {
    const std::uint32_t v = m_r.u32(offset);
    add(offset, name, v, fmt::format("0x{:08X}", v));
    return v;
}

std::int32_t RecordFields::i32(std::size_t offset, std::string_view name) {
    const std::int32_t v = m_r.i32(offset);
    add(offset, name, v);
    return v;
}

float RecordFields::f32(std::size_t offset, std::string_view name) {
    const float v = m_r.f32(offset);
    // JSON has no infinity or NaN, and the library would write null for them, so those are stored
    // as their raw 32 bits instead. Finite values get a text of their own because the JSON number
    // is a double: 0.1f would be dumped as 0.10000000149011612, while formatting the float gives
    // 0.1.
    if (std::isfinite(v)) {
        add(offset, name, v, fmt::format("{}", v));
    } else {
        const std::uint32_t bits = m_r.u32(offset);
        add(offset, name, bits, fmt::format("{} (bit pattern 0x{:08X})", v, bits));
    }
    return v;
}

// Three text forms, with the number as value in each: 0 gives "none (0)", 0x41 gives "'A' (65)",
// and 0x0A gives "10 (0x0A)". The range stops before 0x7F because that code is a control
// character.
std::uint32_t RecordFields::char8(std::size_t offset, std::string_view name) {
    const std::uint32_t v = m_r.u8(offset);
    std::string text;
    if (v == 0) {
        text = "none (0)";
    } else if (v >= 0x20 && v < 0x7F) {
        text = fmt::format("'{}' ({})", static_cast<char>(v), v);
    } else {
        text = fmt::format("{} (0x{:02X})", v, v);
    }
    add(offset, name, v, text);
    return v;
}

// The hexadecimal digits are taken from the text as read, before its conversion to UTF-8, so they
// show the bytes of the file and not those of the converted value.
void RecordFields::text(std::size_t offset, std::size_t size, std::string_view name) {
    const std::string raw = m_r.fixedText(offset, size);
    const auto* data = reinterpret_cast<const std::uint8_t*>(raw.data());
    addText(offset, name, CodePage::active().toUtf8(raw), HexDigits({data, raw.size()}));
}

// The digits cover two bytes for each unit of the text that was read, not the whole field: a text
// of 3 units in a field of 16 shows 6 bytes.
void RecordFields::textW(std::size_t offset, std::size_t units, std::string_view name) {
    const std::u16string text = m_r.fixedTextW(offset, units);
    addText(offset, name, utf16ToUtf8(text), HexDigits(m_r.bytes(offset, text.size() * 2)));
}

void RecordFields::textOrBytes(std::size_t offset, std::size_t size, std::string_view name) {
    const std::span<const std::uint8_t> block = m_r.bytes(offset, size);
    // `end` is the first zero, or the end of the block when there is none; then the check of the
    // padding runs over an empty range and holds, so a text may fill the whole block. A block that
    // starts with a zero counts as bytes. For example 41 42 00 00 is the text "AB", while 41 00 42
    // 00 is shown as bytes because 42 follows the zero.
    const auto end = std::find(block.begin(), block.end(), std::uint8_t{0});
    const bool printable = end != block.begin() &&
                           std::all_of(block.begin(), end, [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; }) &&
                           std::all_of(end, block.end(), [](std::uint8_t b) { return b == 0; });
    if (printable) {
        // Here the digits cover the whole block with its zero padding, unlike those of `text`.
        addText(offset, name, std::string(block.begin(), end), HexDigits(block));
    } else {
        bytes(offset, size, name);
    }
}

// The digits serve as both value and text: the JSON form gets them as a string, and the text form
// shows them without the quotes that a dumped string value would have.
void RecordFields::bytes(std::size_t offset, std::size_t size, std::string_view name) {
    const std::string hex = HexDigits(m_r.bytes(offset, size));
    add(offset, name, hex, hex);
}

// Bits are listed from the lowest up, and a set bit beyond the end of `names` appears by its
// number rather than being dropped. With the single name "a", the value 5 gives "0x00000005 (a,
// bit 2)"; a value of 0 shows the number alone.
void RecordFields::flags32(std::size_t offset, std::string_view name, std::span<const std::string_view> names) {
    const std::uint32_t v = m_r.u32(offset);
    std::string set;
    for (std::size_t bit = 0; bit < 32; ++bit) {
        if ((v & (1u << bit)) == 0) {
            continue;
        }
        if (!set.empty()) {
            set += ", ";
        }
        set += bit < names.size() ? std::string(names[bit]) : fmt::format("bit {}", bit);
    }
    add(offset, name, v, set.empty() ? fmt::format("0x{:08X}", v) : fmt::format("0x{:08X} ({})", v, set));
}

// Changes only the text form, never the JSON value. A field without a text form first gets its
// dumped value as one, so the number 5 with the note "x" becomes "5 (x)", and a second note is
// appended after the first. Before the first field there is nothing to attach to, and the note is
// dropped.
void RecordFields::note(std::string_view text) {
    if (m_out.fields.empty()) {
        return;
    }
    DecodedField& f = m_out.fields.back();
    const std::string base = f.strText.empty() ? f.value.dump() : f.strText;
    f.strText = fmt::format("{} ({})", base, text);
}

// ---- inspection ----

namespace {

std::string TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    return std::string(line);
}

// What the walk does with each record: `begin` before its fields are decoded, its fields to `field` (kept in
// the decoding without one), the record to `keep` after them.
struct WalkVisit {
    // Either function may be left empty; the walk tests it before each call.
    std::function<void(const InspectedRecord&)> begin;
    const DecodedFieldSink* field = nullptr;
    std::function<void(InspectedRecord&&)> keep;
};

// Fills `rec.decoding` through the first table entry for the record's type. An entry with a null
// `decode` counts as no decoder, and `decoding` then stays unset, which the output takes as "no
// field list"; that differs from a decoding without fields.
void Decode(InspectedRecord& rec, std::span<const std::uint8_t> record, DecoderTable decoders,
            const WalkVisit& visit) {
    const auto it =
        std::find_if(decoders.begin(), decoders.end(), [&](const SectionDecoder& d) { return d.nTyp == rec.hdr.nTyp; });
    const bool decoded = it != decoders.end() && it->decode != nullptr;
    if (decoded) {
        // Must come before `begin`, whose receivers look at `decoding` to tell whether fields will
        // follow.
        rec.decoding.emplace();
    }
    if (visit.begin) {
        visit.begin(rec);
    }
    if (!decoded) {
        return;
    }
    const LeReader r(record);
    RecordFields fields(r, *rec.decoding, visit.field);
    try {
        it->decode(fields);
    } catch (const LeBoundsError& e) {
        rec.decoding->astrProblems.push_back(
            fmt::format("record too short for the field at record offset {} ({} bytes)", e.offset(), record.size()));
    }
    // Placed after the catch so that the last field read before a failure reaches the sink too.
    fields.Finish();
}

void CheckReader(std::span<const std::uint8_t> file, ImageInspection& out) {
    // The reader only reads the image (its span is mutable for the panel's walk calls): no copy of the file.
    const std::span<std::uint8_t> image(const_cast<std::uint8_t*>(file.data()), file.size());
    RES_CONTEXT ctx;
    int ok = 0;
    {
        // The capture lives only in this block, so it covers the reader's call and nothing after
        // it; its lines have to be copied out before the block ends.
        ResDebugCapture capture(true);
        ok = res_InitContext(image, &ctx);
        for (const std::string& line : capture.lines()) {
            out.astrReader.push_back(TrimLine(line));
        }
    }
    out.bReaderAccepts = ok != 0;
    if (!out.bReaderAccepts) {
        // Only the last diagnostic line is quoted as the reason; all of them stay in `astrReader`.
        out.astrProblems.push_back(
            fmt::format("the reader refuses the image: {}", out.astrReader.empty() ? "" : out.astrReader.back()));
    }
}

void CheckHeaderFields(std::span<const std::uint8_t> file, ImageInspection& out) {
    const LeReader r(file);
    // All three values are set together or not at all, so a file too short for these fields leaves
    // them unset and the comparisons below are skipped instead of reporting a mismatch.
    if (r.has(kImageLengthOffset, 4)) {
        out.nStoredChecksum = r.u32(kImageChecksumOffset);
        out.nLengthField = r.u32(kImageLengthOffset);
        out.nComputedChecksum = ImageChecksum(file);
    }
    if (file.size() < kSystemInfoLength + kImageOverhead) {
        out.astrProblems.push_back(fmt::format("the file has {} bytes; an image has at least {}", file.size(),
                                               kSystemInfoLength + kImageOverhead));
    }
    if (out.nLengthField && *out.nLengthField != file.size()) {
        out.astrProblems.push_back(
            fmt::format("the length field says {} bytes, the file has {}", *out.nLengthField, file.size()));
    }
    // Testing the stored checksum is enough for both dereferences, since the computed one is set
    // in the same branch.
    if (out.nStoredChecksum && *out.nStoredChecksum != *out.nComputedChecksum) {
        out.astrProblems.push_back(fmt::format("the stored checksum 0x{:X} differs from the computed 0x{:X}",
                                               *out.nStoredChecksum, *out.nComputedChecksum));
    }
}

// Walks the records in order through `visit`; each one is counted, the first one's header is noted for the
// layout check.
void Walk(std::span<const std::uint8_t> file, DecoderTable decoders, ImageInspection& out,
          std::optional<RES_HEADER>& first, const WalkVisit& visit) {
    // The header is copied before the record is moved away. The count goes up even when `keep` is
    // empty, so `nRecords` is right for callers that keep nothing.
    const auto take = [&](InspectedRecord&& rec) {
        if (out.nRecords++ == 0) {
            first = rec.hdr;
        }
        if (visit.keep) {
            visit.keep(std::move(rec));
        }
    };
    // Each round ends the walk or moves on by the record's own length. The walk ends at the end
    // marker, where no header fits, or at a record whose length cannot be used, since nothing then
    // tells where the next record starts.
    std::size_t nPos = 0;
    for (;;) {
        const ResSlotAt at = ResSlotAtOffset(file, nPos);
        if (at.eSlot == ResSlot::EndMarker) {
            out.nEndMarker = nPos;
            return;
        }
        // `Outside` covers two cases. When not even a header fits, there is no record to show and
        // only a problem is noted; when the header fits but the record runs past the end, it is
        // reported below as a record with a problem.
        if (at.eSlot == ResSlot::Outside && !LeReader(file).has(nPos, kResHeaderSize)) {
            out.astrProblems.push_back(
                fmt::format("no end marker: the walk reaches offset {}, where no record header fits", nPos));
            return;
        }
        InspectedRecord rec{nPos, at.hdr, {}, {}};
        switch (at.eSlot) {
            case ResSlot::ZeroLength:
                rec.strProblem = "length 0";
                break;
            case ResSlot::BadLength:
                rec.strProblem = "length shorter than the record header";
                break;
            case ResSlot::Outside:
                rec.strProblem = "reaches beyond the end of the file";
                break;
            default:
                break;
        }
        // The unusable record still goes through `begin` and `take`, so it is counted and listed
        // with its problem; both calls are needed because a visitor may open something in one and
        // close it in the other. It is not decoded, as its span cannot be relied on.
        if (!rec.strProblem.empty()) {
            out.astrProblems.push_back(fmt::format("record at offset {}: {}", nPos, rec.strProblem));
            if (visit.begin) {
                visit.begin(rec);
            }
            take(std::move(rec));
            return;
        }
        // A problem, but no reason to stop: a record of length 42 is reported, and the walk goes
        // on 42 bytes further.
        if (at.hdr.nLength % 4 != 0) {
            out.astrProblems.push_back(
                fmt::format("record at offset {}: length {} is not a multiple of 4", nPos, at.hdr.nLength));
        }
        if (at.hdr.nReserved != 0) {
            out.astrWarnings.push_back(
                fmt::format("record at offset {}: reserved header field is {}", nPos, at.hdr.nReserved));
        }
        // An unknown type is only a warning and leaves the image valid; the record is still
        // stepped over by its length.
        if (ResTypeName(at.hdr.nTyp).empty()) {
            out.astrWarnings.push_back(fmt::format("record at offset {}: unknown type code {}", nPos, at.hdr.nTyp));
        }
        Decode(rec, file.subspan(nPos, at.hdr.nLength), decoders, visit);
        // The decoder's problems are copied to the image's list with the record's offset, because
        // `valid()` looks only at that list. This has to happen before `take` moves the record
        // away.
        if (rec.decoding) {
            for (const std::string& p : rec.decoding->astrProblems) {
                out.astrProblems.push_back(fmt::format("record at offset {}: {}", nPos, p));
            }
        }
        take(std::move(rec));
        nPos += at.hdr.nLength;
    }
}

// Runs after Walk, whose first header and end marker offset it builds on.
void CheckLayout(std::span<const std::uint8_t> file, const std::optional<RES_HEADER>& first, ImageInspection& out) {
    if (first) {
        if (first->nTyp != RES_TYPE_SYSTEM_INFO) {
            out.astrProblems.push_back(fmt::format("the first record has type {}, not the system info type {}",
                                                   first->nTyp, static_cast<int>(RES_TYPE_SYSTEM_INFO)));
        } else if (first->nLength != kSystemInfoLength) {
            out.astrProblems.push_back(
                fmt::format("the system info record has length {}, not {}", first->nLength, kSystemInfoLength));
        }
    } else if (out.nEndMarker) {
        out.astrProblems.push_back("the image holds no record");
    }
    // The size test comes first, so that the iterator below does not go before the start of a
    // shorter file.
    out.bTrailer = file.size() >= kTrailer.size() &&
                   std::equal(kTrailer.begin(), kTrailer.end(), file.end() - kTrailer.size(),
                              [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
    if (!out.bTrailer) {
        out.astrProblems.push_back("the last three bytes are not the trailer \"EOR\"");
    }
    if (out.nEndMarker) {
        const std::size_t nFillStart = *out.nEndMarker + kEndMarkerSize;
        // The size is tested first because the subtraction is unsigned and would wrap for a file
        // shorter than the trailer. In a file of 100 bytes the three-byte trailer starts at 97: a
        // fill start of 97 is an empty fill and passes, 98 is an overlap.
        if (file.size() < kTrailer.size() || nFillStart > file.size() - kTrailer.size()) {
            out.astrProblems.push_back(
                fmt::format("the end marker at offset {} overlaps the trailer", *out.nEndMarker));
        } else {
            const auto fill = file.subspan(nFillStart, file.size() - kTrailer.size() - nFillStart);
            const auto nOther = std::count_if(fill.begin(), fill.end(), [](std::uint8_t b) { return b != kImageFill; });
            if (nOther != 0) {
                out.astrWarnings.push_back(fmt::format(
                    "{} of the {} bytes between the end marker and the trailer are not 0xFF", nOther, fill.size()));
            }
        }
    }
}

// The order of the checks is the order in which their problems are listed in the output.
// CheckLayout must come last, as it needs the results of the walk.
ImageInspection Inspect(std::span<const std::uint8_t> file, DecoderTable decoders, const WalkVisit& visit) {
    ImageInspection out;
    out.nFileSize = file.size();
    CheckHeaderFields(file, out);
    CheckReader(file, out);
    std::optional<RES_HEADER> first;
    Walk(file, decoders, out, first, visit);
    CheckLayout(file, first, out);
    return out;
}

}  // namespace

ImageInspection InspectImage(std::span<const std::uint8_t> file, DecoderTable decoders) {
    // The records are gathered beside the result, which does not exist until Inspect returns, and
    // are moved into it afterwards. No sink is set, so each record keeps its decoded fields.
    std::vector<InspectedRecord> records;
    WalkVisit visit;
    visit.keep = [&records](InspectedRecord&& rec) { records.push_back(std::move(rec)); };
    ImageInspection out = Inspect(file, decoders, visit);
    out.records = std::move(records);
    return out;
}

ImageInspection InspectImageFacts(std::span<const std::uint8_t> file, DecoderTable decoders) {
    // With a sink that ignores them, fields are dropped one by one instead of gathering in the
    // decoding until the record is released.
    const DecodedFieldSink discard = [](const DecodedField&) {};
    WalkVisit visit;
    visit.field = &discard;  // decoded for the problems only
    return Inspect(file, decoders, visit);
}

void ForEachInspectedRecord(std::span<const std::uint8_t> file, DecoderTable decoders, const RecordVisitor& visit) {
    const DecodedFieldSink discard = [](const DecodedField&) {};
    WalkVisit walk;
    walk.begin = visit.begin;
    // Falls back to the discarding sink when the visitor has no field function, since a null
    // pointer would mean keeping the fields. At `end` the record's field list is therefore empty
    // in both cases.
    walk.field = visit.field ? &visit.field : &discard;
    if (visit.end) {
        walk.keep = [&visit](InspectedRecord&& rec) { visit.end(rec); };
    }
    ImageInspection scratch;  // the walk's own findings, which the facts already hold
    std::optional<RES_HEADER> first;
    Walk(file, decoders, scratch, first, walk);
}

std::optional<RecordDecoding> DecodeRecord(std::uint16_t nTyp, std::span<const std::uint8_t> record,
                                           DecoderTable decoders, const DecodedFieldSink* sink) {
    // Only the type is filled in, as that is all Decode looks up; offset and the rest of the
    // header keep their initial state. Problems found by the decoder are left in the returned
    // decoding, without the offset prefix that the walk adds.
    InspectedRecord rec;
    rec.hdr.nTyp = nTyp;
    WalkVisit visit;
    visit.field = sink;
    Decode(rec, record, decoders, visit);
    return std::move(rec.decoding);
}

// At depth 1 the lines of {"a": 1} come out indented by 0, 4 and 2 spaces; the first line gets
// none because the caller has already placed it. Line feeds inside strings are escaped by the
// dump, so each one found here is layout. Bytes that are not valid UTF-8 are replaced instead of
// making the dump throw.
void AppendJsonIndented(std::string& s, const nlohmann::ordered_json& value, std::size_t depth) {
    const std::string text = value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    const std::string indent(depth * 2, ' ');
    std::size_t start = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
        s.append(text, start, nl + 1 - start);
        s += indent;
        start = nl + 1;
    }
    s.append(text, start);
}

// ---- output ----

namespace {

// With `bHex` a text field gets its bytes in front, so "AB" is shown as 4142 "AB"; an empty text
// shows "-" there to keep the column filled.
std::string FieldText(const DecodedField& f, const InspectionFormat& format) {
    std::string text =
        f.strText.empty() ? f.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) : f.strText;
    if (format.bHex && f.bText) {
        text = fmt::format("{} {}", f.strHex.empty() ? "-" : f.strHex, text);
    }
    return text;
}

std::string TypeLabel(std::uint16_t nTyp) {
    const std::string_view name = ResTypeName(nTyp);
    return name.empty() ? std::string("unknown") : std::string(name);
}

}  // namespace

namespace {

// The text form in its parts: the image's facts and the head of the record table, one row of the table, one
// record's decoded fields, the warnings, problems and result.
std::string HeadText(const ImageInspection& in, std::string_view strFile, std::size_t nRecords) {
    std::string s;
    s += fmt::format("image:        {}\n", strFile);
    s += fmt::format("file size:    {} bytes\n", in.nFileSize);
    s += in.nLengthField ? fmt::format("length field: {} bytes\n", *in.nLengthField) : "length field: -\n";
    if (in.nStoredChecksum) {
        s += fmt::format("checksum:     0x{:04X} stored, 0x{:04X} computed, {}\n", *in.nStoredChecksum,
                         *in.nComputedChecksum, *in.nStoredChecksum == *in.nComputedChecksum ? "equal" : "DIFFERENT");
    } else {
        s += "checksum:     -\n";
    }
    s += in.nEndMarker ? fmt::format("end marker:   at offset {}\n", *in.nEndMarker) : "end marker:   missing\n";
    s += fmt::format("trailer:      {}\n", in.bTrailer ? "\"EOR\"" : "missing");
    s += fmt::format("reader:       {}\n", in.bReaderAccepts ? "accepts the image" : "refuses the image");

    s += fmt::format("\nrecords: {}\n", nRecords);
    // The column widths are repeated in AppendRowText and have to change together with it.
    s += fmt::format("  {:>10}  {:>10}  {:>4}  {:<36}  {:>10}\n", "offset", "id", "type", "name", "length");
    return s;
}

void AppendRowText(std::string& s, const InspectedRecord& r) {
    s += fmt::format("  {:>10}  {:>10}  {:>4}  {:<36}  {:>10}{}\n", r.nOffset, r.hdr.nResID, r.hdr.nTyp,
                     TypeLabel(r.hdr.nTyp), r.hdr.nLength, r.strProblem.empty() ? "" : "  ! " + r.strProblem);
}

void AppendDecodedHeadText(std::string& s, const InspectedRecord& r) {
    s += fmt::format("\n{} at offset {} (id {}):\n", TypeLabel(r.hdr.nTyp), r.nOffset, r.hdr.nResID);
}

void AppendFieldText(std::string& s, const DecodedField& f, const InspectionFormat& format) {
    s += fmt::format("  {:>5}  {:<34}  {}\n", f.nOffset, f.strName, FieldText(f, format));
}

std::string TailText(const ImageInspection& in) {
    std::string s;
    if (!in.astrWarnings.empty()) {
        s += "\nwarnings:\n";
        for (const std::string& w : in.astrWarnings) {
            s += "  " + w + "\n";
        }
    }
    if (!in.astrProblems.empty()) {
        s += "\nproblems:\n";
        for (const std::string& p : in.astrProblems) {
            s += "  " + p + "\n";
        }
    }
    // Warnings do not enter the result; a single problem makes it INVALID.
    s += fmt::format("\nresult: {}\n", in.valid() ? "valid" : "INVALID");
    return s;
}

using ordered_json = nlohmann::ordered_json;

// A record's members before its fields.
ordered_json RecordJsonWithoutFields(const InspectedRecord& r) {
    ordered_json rec = {{"offset", r.nOffset},
                        {"id", r.hdr.nResID},
                        {"type", r.hdr.nTyp},
                        {"type_name", ResTypeName(r.hdr.nTyp)},
                        {"length", r.hdr.nLength}};
    if (!r.strProblem.empty()) {
        rec["problem"] = r.strProblem;
    }
    return rec;
}

// AppendFieldJson writes the same members by hand; a change of a key, its order or its condition
// has to be made in both, or the streamed output differs from the dump of InspectionJson.
ordered_json FieldJson(const DecodedField& f, const InspectionFormat& format) {
    ordered_json field = {{"offset", f.nOffset}, {"name", f.strName}, {"value", f.value}};
    if (!f.strText.empty()) {
        field["text"] = f.strText;
    }
    if (format.bHex && f.bText) {
        field["hex"] = f.strHex;
    }
    return field;
}

ordered_json RecordJson(const InspectedRecord& r, const InspectionFormat& format) {
    ordered_json rec = RecordJsonWithoutFields(r);
    // "fields" is present whenever the type has a decoder, even as an empty array, and absent
    // otherwise.
    if (r.decoding) {
        ordered_json fields = ordered_json::array();
        for (const DecodedField& f : r.decoding->fields) {
            fields.push_back(FieldJson(f, format));
        }
        rec["fields"] = std::move(fields);
    }
    return rec;
}

// The JSON object with every member but the records (an empty array in their place).
ordered_json JsonWithoutRecords(const ImageInspection& in, std::string_view strFile) {
    // A value that was not found becomes null instead of a missing key, which keeps the set of
    // keys the same for every image.
    auto optional = [](const auto& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
    return ordered_json{
        {"image", std::string(strFile)},
        {"valid", in.valid()},
        {"file_size", in.nFileSize},
        {"length_field", optional(in.nLengthField)},
        {"checksum", {{"stored", optional(in.nStoredChecksum)}, {"computed", optional(in.nComputedChecksum)}}},
        {"end_marker", optional(in.nEndMarker)},
        {"trailer", in.bTrailer},
        {"reader_accepts", in.bReaderAccepts},
        {"records", ordered_json::array()},
        {"warnings", in.astrWarnings},
        {"problems", in.astrProblems},
        {"reader_diagnostics", in.astrReader},
    };
}


// A field's object as dump(2) writes it at `depth` levels (FieldJson's members in their order), written
// directly: a field's values are numbers and texts, and making an object per field was most of the time.
void AppendFieldJson(std::string& s, const DecodedField& f, const InspectionFormat& format, std::size_t depth) {
    // Members sit one level deeper than the braces: at depth 4 they are indented by 10 spaces and
    // the closing brace by 8.
    const std::string inner = "\n" + std::string((depth + 1) * 2, ' ');
    const auto text = [](const std::string& value) {
        return ordered_json(value).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    };
    s += '{';
    s += inner;
    s += "\"offset\": ";
    s += std::to_string(f.nOffset);
    s += ',';
    s += inner;
    s += "\"name\": ";
    s += text(f.strName);
    s += ',';
    s += inner;
    s += "\"value\": ";
    // The value goes one level deeper as well, so that any lines after its first would line up
    // with the member.
    AppendJsonIndented(s, f.value, depth + 1);
    if (!f.strText.empty()) {
        s += ',';
        s += inner;
        s += "\"text\": ";
        s += text(f.strText);
    }
    if (format.bHex && f.bText) {
        s += ',';
        s += inner;
        s += "\"hex\": ";
        s += text(f.strHex);
    }
    s += '\n';
    s.append(depth * 2, ' ');
    s += '}';
}

// Hands `s` to `out` once it holds this much, so that the output goes as it is made.
constexpr std::size_t kOutputChunk = 64 * 1024;

// The size is checked after text has been added, so a piece may be larger than the limit. `bAll`
// sends the rest regardless of size, and an empty buffer causes no call. The view is valid only
// during the call, as the buffer is cleared right after it.
void FlushChunk(std::string& s, const std::function<void(std::string_view)>& out, bool bAll) {
    if (!s.empty() && (bAll || s.size() >= kOutputChunk)) {
        out(s);
        s.clear();
    }
}

}  // namespace

// The whole table comes before the decoded fields, hence two passes over the records.
// WriteInspectionText must put out the same parts in the same order.
std::string FormatInspectionText(const ImageInspection& in, std::string_view strFile, InspectionFormat format) {
    std::string s = HeadText(in, strFile, in.records.size());
    for (const InspectedRecord& r : in.records) {
        AppendRowText(s, r);
    }
    for (const InspectedRecord& r : in.records) {
        if (r.decoding) {
            AppendDecodedHeadText(s, r);
            for (const DecodedField& f : r.decoding->fields) {
                AppendFieldText(s, f, format);
            }
        }
    }
    return s + TailText(in);
}

nlohmann::ordered_json InspectionJson(const ImageInspection& in, std::string_view strFile, InspectionFormat format) {
    ordered_json out = JsonWithoutRecords(in, strFile);
    ordered_json& records = out["records"];
    for (const InspectedRecord& r : in.records) {
        records.push_back(RecordJson(r, format));
    }
    return out;
}

ImageInspection WriteInspectionText(std::span<const std::uint8_t> file, DecoderTable decoders, std::string_view strFile,
                                    InspectionFormat format, const std::function<void(std::string_view)>& out) {
    // The facts need a full walk of their own first, because the head already states the record
    // count and the end marker, which are known only once the walk is done.
    const ImageInspection facts = InspectImageFacts(file, decoders);
    std::string s = HeadText(facts, strFile, facts.nRecords);
    // The table needs no decoding; the decoded records follow it in a second walk.
    RecordVisitor rows;
    rows.end = [&](const InspectedRecord& r) {
        AppendRowText(s, r);
        FlushChunk(s, out, false);
    };
    ForEachInspectedRecord(file, {}, rows);
    RecordVisitor decoded;
    // The heading depends on the decoding being there, not on its having fields, as in
    // FormatInspectionText.
    decoded.begin = [&](const InspectedRecord& r) {
        if (r.decoding) {
            AppendDecodedHeadText(s, r);
        }
    };
    decoded.field = [&](const DecodedField& f) {
        AppendFieldText(s, f, format);
        FlushChunk(s, out, false);
    };
    ForEachInspectedRecord(file, decoders, decoded);
    s += TailText(facts);
    FlushChunk(s, out, true);
    return facts;
}

ImageInspection WriteInspectionJson(std::span<const std::uint8_t> file, DecoderTable decoders, std::string_view strFile,
                                    InspectionFormat format, const std::function<void(std::string_view)>& out) {
    const ImageInspection facts = InspectImageFacts(file, decoders);
    // Serves as the template for the order of the keys: each member is dumped as it stands except
    // "records", whose place is filled from a walk.
    const ordered_json shell = JsonWithoutRecords(facts, strFile);
    std::string s = "{";
    bool bFirstMember = true;
    for (const auto& [key, value] : shell.items()) {
        s += bFirstMember ? "\n  " : ",\n  ";
        bFirstMember = false;
        s += ordered_json(key).dump();
        s += ": ";
        // With no records the empty array is dumped like any other value and gives "[]"; the
        // branch below would put a line break between the brackets.
        if (key != "records" || facts.nRecords == 0) {
            AppendJsonIndented(s, value, 1);
            continue;
        }
        // Each record as dump(2) writes it at its depth, its fields one at a time.
        s += "[";
        bool bFirstRecord = true;
        std::size_t nFields = 0;
        RecordVisitor records;
        records.begin = [&](const InspectedRecord& r) {
            s += bFirstRecord ? "\n    " : ",\n    ";
            bFirstRecord = false;
            std::string head;
            AppendJsonIndented(head, RecordJsonWithoutFields(r), 2);
            if (r.decoding) {
                // Removes the line feed, four spaces and the brace that end the object at depth 2,
                // six characters in all. The `end` function writes them back after the field list.
                head.resize(head.size() - std::string_view("\n    }").size());  // the record goes on with its fields
                head += ",\n      \"fields\": [";
                nFields = 0;
            }
            s += head;
        };
        // The counter, reset for each record in `begin`, decides between the line break before the
        // first field and the comma before later ones; `end` reads it to see whether there were
        // any.
        records.field = [&](const DecodedField& f) {
            s += nFields++ == 0 ? "\n        " : ",\n        ";
            AppendFieldJson(s, f, format, 4);
            FlushChunk(s, out, false);
        };
        records.end = [&](const InspectedRecord& r) {
            if (r.decoding) {
                // An empty list is closed on the same line, as the library's dump does, giving
                // "[]"; otherwise the bracket goes on its own line. A record without a decoding
                // was already closed in `begin`.
                s += nFields == 0 ? "]\n    }" : "\n      ]\n    }";
            }
            FlushChunk(s, out, false);
        };
        ForEachInspectedRecord(file, decoders, records);
        s += "\n  ]";
    }
    s += "\n}\n";
    FlushChunk(s, out, true);
    return facts;
}

}  // namespace tarvik
