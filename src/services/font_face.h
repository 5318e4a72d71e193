// TrueType font files: the face (family) name that a font record names, and
// the test whether a file is a TrueType font at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The family name of the font file (name ID 1 of its naming table), UTF-8:
// the English (United States) Windows entry when there is one, else the first
// Windows Unicode entry, else the first Macintosh Roman entry, else the family
// name FreeType reports. Nothing when the file cannot be read or is no font.
std::optional<std::string> GetFontFaceName(const std::filesystem::path& path);

// True when the file is a TrueType or OpenType font (an sfnt font file or
// collection, by its first four bytes, and FreeType opens it as an sfnt face).
bool IsTrueTypeFile(const std::filesystem::path& path);
// True when the name has the extension of a TrueType file (".ttf", ".ttc",
// ".otf", ignoring case): the test for a font whose file is not at hand.
bool IsTrueTypeFileName(std::string_view fileName);

}  // namespace tarvik
