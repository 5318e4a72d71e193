// Reading the sections' plain text files (recipe and data-logger lists,
// Alarm.adf, menu files): the lines of a file as the C library's line reading
// gives them, and a scanner for the few scanf conversions the alarm lines use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The lines of a text: split at LF, a CR before the LF dropped; a last line
// without a line end is a line too, the empty text after a final LF is none.
std::vector<std::string_view> TextLines(std::string_view text);

// One stored conversion of ScanFields: a number of %d, %u or %lu, or the text of %[...].
struct ScannedField {
    std::int64_t nValue = 0;
    std::string strText;
};

// Reads `input` with `format` exactly as sscanf reads a string with these
// directives, and returns what sscanf would: the number of conversions stored,
// or -1 when the input ended before the first one. Directives:
//   white space    matches any run of white space in the input, also none;
//   %d             white space skipped, an optional sign, decimal digits, a 32-bit int;
//   %u, %lu        the same, 32-bit unsigned (a negative number wraps, as strtoul does);
//   %[^chars]      at least one character that is none of chars, no white space skipped;
//   any other      that character exactly.
// The input ends at its first NUL byte, as a C string does. A number that does
// not fit its 32 bits is no match (sscanf's behaviour is undefined there).
// `fields` receives one entry per stored conversion.
int ScanFields(std::string_view input, std::string_view format, std::vector<ScannedField>& fields);

}  // namespace tarvik
