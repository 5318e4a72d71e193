// The inspector's view of the element records: per record type the named fields
// of its levels (record offset, kind, name), and the decoder of a mask record
// (type 8: the mask record header, then every element's header, level count and
// the fields of the levels it carries). The default components section has the
// same form and is decoded the same way.
#pragma once

#include "image/dump.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

enum class ElementFieldKind : std::uint8_t { U8, U16, U32, I32, F32, Colour, Text };

struct ElementField {
    std::uint16_t nOffset;  // record offset (the header is 0-15, Level0 starts at 16)
    ElementFieldKind kind;
    const char* pszName;
    std::uint8_t nCount = 1;  // entries back to back; for a text the size of its field
};

// Bytes of one entry of a field of this kind (a text: one byte a character).
std::size_t ElementFieldWidth(ElementFieldKind kind);

// The fields of the levels of a record type in record order; empty for a type
// whose table is not given here.
std::span<const ElementField> ElementFieldTable(std::uint8_t nTyp);

// Decodes the element record at record offset `at` of `length` bytes: header,
// level count and every field of the table that lies inside the element. Field
// names get the prefix (for example "e3.").
void DecodeElementFields(RecordFields& f, std::size_t at, std::uint32_t length, std::string_view prefix);

// The decoder of a mask record (type 8).
void DecodeMaskRecord(RecordFields& f);

}  // namespace tarvik
