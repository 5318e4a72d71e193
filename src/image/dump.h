// Looking into an image file, whatever its bytes: the checks of the reader and
// of the container (length, checksum, record walk, end marker, trailer), the
// list of records, and the decoding of the records whose type has a decoder in
// the table the caller gives. The text and JSON forms are what tarvik-dump prints.
#pragma once

#include "image/container.h"
#include "platform/le.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// One decoded field of a record: its record offset, name, value, an optional
// human form for the text output (flag names, hexadecimal, characters), and for
// a text field its bytes as hexadecimal digits (shown with --hex).
struct DecodedField {
    std::size_t nOffset = 0;
    std::string strName;
    nlohmann::ordered_json value;
    std::string strText;
    std::string strHex;
    bool bText = false;  // a text field: the value is the text, strHex its bytes
};

struct RecordDecoding {
    std::vector<DecodedField> fields;
    std::vector<std::string> astrProblems;  // inconsistencies inside the record; they make the image invalid
};

// Where the decoded fields of a record go one at a time instead of being kept.
using DecodedFieldSink = std::function<void(const DecodedField&)>;

// Reads the fields of one record in field order. Every read is bounds-checked:
// a field outside the record throws LeBoundsError, which the inspection turns
// into a problem of that record. With a sink, each field goes to it once the next
// one begins (a note can still change it) or at Finish, and is not kept.
class RecordFields {
public:
    RecordFields(const LeReader& record, RecordDecoding& out, const DecodedFieldSink* sink = nullptr)
        : m_r(record), m_out(out), m_sink(sink) {}
    // Hands the last field to the sink (nothing without one).
    void Finish();

    std::uint32_t u8(std::size_t offset, std::string_view name);
    std::uint32_t u16(std::size_t offset, std::string_view name);
    std::uint32_t u32(std::size_t offset, std::string_view name);
    // A u32 shown in hexadecimal in the text output.
    std::uint32_t hex32(std::size_t offset, std::string_view name);
    // A signed 32-bit number.
    std::int32_t i32(std::size_t offset, std::string_view name);
    // A 32-bit IEEE float, as a number (its bit pattern when it is no finite number).
    float f32(std::size_t offset, std::string_view name);
    // A u8 that holds a character code, shown as the character ("none" for 0).
    std::uint32_t char8(std::size_t offset, std::string_view name);
    // A zero-terminated single-byte text in a field of `size` bytes (project code page).
    void text(std::size_t offset, std::size_t size, std::string_view name);
    // A zero-terminated UTF-16LE text in a field of `units` 16-bit units.
    void textW(std::size_t offset, std::size_t units, std::string_view name);
    // A block of bytes that may hold a text: the text when every byte up to the
    // first zero is a printable ASCII character and only zeros follow, else the bytes.
    void textOrBytes(std::size_t offset, std::size_t size, std::string_view name);
    // Raw bytes, shown as hexadecimal digits.
    void bytes(std::size_t offset, std::size_t size, std::string_view name);
    // A u32 of flag bits with the names of the set bits (bit i named names[i]).
    void flags32(std::size_t offset, std::string_view name, std::span<const std::string_view> names);
    // A note on the last field's text form.
    void note(std::string_view text);
    void problem(std::string text) { m_out.astrProblems.push_back(std::move(text)); }
    const LeReader& reader() const { return m_r; }

private:
    void add(std::size_t offset, std::string_view name, nlohmann::ordered_json value, std::string text = {});
    void addText(std::size_t offset, std::string_view name, std::string text, std::string hex);
    void push(DecodedField&& field);
    const LeReader& m_r;
    RecordDecoding& m_out;
    const DecodedFieldSink* m_sink;
};

// A decoder of one record type; `record` spans exactly the record, header included.
using RecordDecoder = void (*)(RecordFields& fields);
struct SectionDecoder {
    std::uint16_t nTyp;
    RecordDecoder decode;
};
using DecoderTable = std::span<const SectionDecoder>;

struct InspectedRecord {
    std::size_t nOffset = 0;
    RES_HEADER hdr;
    std::string strProblem;                  // set for a record the walk could not step over
    std::optional<RecordDecoding> decoding;  // set when the table has a decoder for its type
};

struct ImageInspection {
    std::size_t nFileSize = 0;
    std::optional<std::uint32_t> nLengthField;
    std::optional<std::uint32_t> nStoredChecksum;
    std::optional<std::uint32_t> nComputedChecksum;  // over the file from offset 16 to its end
    std::vector<InspectedRecord> records;   // every record (InspectImage); empty from InspectImageFacts
    std::size_t nRecords = 0;               // how many records the walk found
    std::optional<std::size_t> nEndMarker;  // offset of the end marker
    bool bTrailer = false;                  // the last three bytes are "EOR"
    bool bReaderAccepts = false;            // res_InitContext accepts the image
    std::vector<std::string> astrReader;    // the reader's diagnostic lines, without line feeds
    std::vector<std::string> astrProblems;  // each one makes the image invalid
    std::vector<std::string> astrWarnings;  // worth a look, but the image stays valid

    bool valid() const { return astrProblems.empty(); }
};

// Inspects the bytes of an image file. Never reads outside `file`, never throws for any content.
ImageInspection InspectImage(std::span<const std::uint8_t> file, DecoderTable decoders);
// The same inspection without keeping the records: `records` stays empty, `nRecords` counts them; every
// record is decoded for its problems and let go. Its memory does not grow with the image.
ImageInspection InspectImageFacts(std::span<const std::uint8_t> file, DecoderTable decoders);
// What a walk hands over of each record: the record before its fields (its decoding engaged, without fields,
// when the table has a decoder for its type), each decoded field, the record after its fields.
struct RecordVisitor {
    std::function<void(const InspectedRecord&)> begin;
    DecodedFieldSink field;
    std::function<void(const InspectedRecord&)> end;
};
// The records of the walk in order, through `visit`, one field at a time; nothing is kept.
void ForEachInspectedRecord(std::span<const std::uint8_t> file, DecoderTable decoders, const RecordVisitor& visit);

// The decoding of one record (`record` spans it, header included) by the table's decoder for `nTyp`,
// as the walk makes it; nothing when the table has no decoder for the type. With a sink, the fields go
// to it and are not kept. A decoding that follows the records before it in the image (a text table's
// follows its ID table's) needs those decoded first, in their order, as the walk does.
std::optional<RecordDecoding> DecodeRecord(std::uint16_t nTyp, std::span<const std::uint8_t> record,
                                           DecoderTable decoders, const DecodedFieldSink* sink = nullptr);

// A value as dump(2) writes it at `depth` levels of a larger document: every line after the first indented.
void AppendJsonIndented(std::string& s, const nlohmann::ordered_json& value, std::size_t depth);

// What the output forms show besides the decoded values.
struct InspectionFormat {
    bool bHex = false;  // text fields also as their bytes in hexadecimal
};

// The inspector's text form (stable; described in docs/image-format.md).
std::string FormatInspectionText(const ImageInspection& inspection, std::string_view strFile,
                                 InspectionFormat format = {});
// The inspector's JSON form (stable keys; described in docs/image-format.md).
nlohmann::ordered_json InspectionJson(const ImageInspection& inspection, std::string_view strFile,
                                      InspectionFormat format = {});

// The text form and the JSON form (InspectionJson's dump with an indent of 2, and a line feed) of the image,
// the same bytes, made as the walk goes and handed to `out` in pieces, with the memory of one record at a
// time beside the image; the image's facts are returned (InspectImageFacts).
ImageInspection WriteInspectionText(std::span<const std::uint8_t> file, DecoderTable decoders, std::string_view strFile,
                                    InspectionFormat format, const std::function<void(std::string_view)>& out);
ImageInspection WriteInspectionJson(std::span<const std::uint8_t> file, DecoderTable decoders, std::string_view strFile,
                                    InspectionFormat format, const std::function<void(std::string_view)>& out);

}  // namespace tarvik
