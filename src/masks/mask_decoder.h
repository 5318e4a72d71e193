// The inspector's decoding of type-8 records (mask records and the default
// components): every element record by field name, with its level structure,
// and the summary of the masks of an image for tarvik-dump --masks.
#pragma once

#include "image/dump.h"
#include "masks/element_records.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

// The decoder's field table of a record type: the record's declaration in
// element_records.h (empty for a type without one: its levels are shown as bytes).
std::span<const ElementField> ElementFieldTable(std::uint8_t nTyp);

void DecodeMaskRecord(RecordFields& f);

// One mask record of an image: resource ID, number of element records (background
// included, end element not), record length.
struct MaskSummary {
    std::uint32_t nResId = 0;
    std::size_t nElements = 0;
    std::uint32_t nBytes = 0;
};
// The mask records of an inspected image in image order (the default components
// record, the first of type 8, left out), from the image bytes.
std::vector<MaskSummary> SummarizeMasks(const ImageInspection& inspection, std::span<const std::uint8_t> file);
// The mask ID offset of an image: the resource ID of its default components record, 0 without one.
std::uint32_t MaskOffsetOf(const ImageInspection& inspection);

}  // namespace tarvik
