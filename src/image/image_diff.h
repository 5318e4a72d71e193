// The difference between two images in terms of their records: the records
// added, removed and changed, a record known by its type code, its resource ID
// and, when an image holds that pair more than once, its place among them. For
// a changed record the decoded fields that differ, by name, with the old and
// the new value; a field name that starts with a part ("entry[3].", "element[2].",
// "row 4: ") names the part of the record it belongs to, so that the changes of
// a mask come by mask and element when its decoder names element fields. Bytes
// that no decoder covers are compared as bytes.
#pragma once

#include "image/dump.h"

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

struct FieldChange {
    std::string strPart;              // "entry[3]", "row 4", or empty
    std::string strName;              // the field's name within its part
    nlohmann::ordered_json oldValue;  // null: the field is only in the new record
    nlohmann::ordered_json newValue;  // null: the field is only in the old record
    std::string strOldText;           // the decoder's text form, when it gives one
    std::string strNewText;
};

struct RecordChange {
    enum class Kind { Added, Removed, Changed };
    Kind eKind = Kind::Changed;
    std::uint16_t nTyp = 0;
    std::uint32_t nResID = 0;
    std::size_t nOccurrence = 0;  // 0 for the first record with this type and ID
    std::uint32_t nOldLength = 0;
    std::uint32_t nNewLength = 0;
    std::vector<FieldChange> fields;
    // Changed bytes outside the decoded fields' values: their count and the
    // record offset of the first (records without a decoder, undecoded tails).
    std::size_t nBytesDiffering = 0;
    std::optional<std::size_t> nFirstByteDiffering;
};

struct ImageDiff {
    std::vector<RecordChange> changes;
    bool same() const { return changes.empty(); }
};

// The records of two inspected images compared; the file bytes are those the
// inspections were made of.
ImageDiff DiffImages(const ImageInspection& oldImage, std::span<const std::uint8_t> oldFile,
                     const ImageInspection& newImage, std::span<const std::uint8_t> newFile);

// The text form and the JSON form (DiffJson's dump with an indent of 2, and a line feed) of the
// difference of two image files, the same bytes as of DiffImages, made as the walk goes: the places of
// both images' records are kept, and the decoded fields of one pair of records at a time; handed to `out`
// in pieces. True when the images have the same records.
bool WriteDiffText(std::span<const std::uint8_t> oldFile, std::span<const std::uint8_t> newFile,
                   DecoderTable decoders, std::string_view oldName, std::string_view newName,
                   const std::function<void(std::string_view)>& out);
bool WriteDiffJson(std::span<const std::uint8_t> oldFile, std::span<const std::uint8_t> newFile,
                   DecoderTable decoders, std::string_view oldName, std::string_view newName,
                   const std::function<void(std::string_view)>& out);

// The part of a field name and the name within it ("entry[3].eValue" -> "entry[3]", "eValue").
std::pair<std::string, std::string> SplitFieldName(std::string_view name);

// The text form (stable; described in docs/tools.md) and the JSON form.
std::string FormatDiffText(const ImageDiff& diff, std::string_view oldName, std::string_view newName);
nlohmann::ordered_json DiffJson(const ImageDiff& diff, std::string_view oldName, std::string_view newName);

}  // namespace tarvik
