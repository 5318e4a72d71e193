// Helpers that every section writer uses for its records: the padding to a
// multiple of 4 and the copy of a text into a fixed-size, zero-terminated field.
#pragma once

#include "platform/le.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik {

// Bytes to add to `n` to reach a multiple of 4: 0 for a multiple of 4, else 4 - (n mod 4).
std::uint32_t PadTo4(std::int32_t n);

// Copies a UTF-8 text into a single-byte field of `size` characters at
// `offset`: the field is cleared to zero, trailing white space is removed when
// `trimRight` is set, the text is converted to the project's code page and cut
// to size - 1 characters, so the field always ends with a zero byte.
void CopyFixedField(LeWriter& dst, std::size_t offset, std::string_view src, std::size_t size, bool trimRight);

// The same for a UTF-16LE field of `size` characters (2 bytes each); the cut
// to size - 1 code units never splits a surrogate pair.
void CopyFixedFieldW(LeWriter& dst, std::size_t offset, std::string_view src, std::size_t size, bool trimRight);

}  // namespace tarvik
