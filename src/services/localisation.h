// Localised texts: one central string table (ID -> German default, IDs
// 10000-10298) and, for another language, a catalog file per language name in
// the installation folder's lang/. Call sites name IDs only.
#pragma once

#include <fmt/printf.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

struct StringEntry {
    int nId;
    const char* pszDefault;  // the German default, UTF-8, with printf-style conversions
};

// The whole string table, in ascending order of ID.
std::span<const StringEntry> StringTable();
// The German default of an ID; empty for an ID the table does not hold.
std::string_view DefaultString(int id);

// The text of `id` in the selected language, or the German default when no
// language is selected or the catalog lacks the ID.
std::string LocalString(int id);
// As the suite's library does it: the catalog text of `id`, else `defaultText`.
std::string LocalString(int id, std::string_view defaultText);

// The format to use for `id` with printf-style arguments: the catalog text only
// when its conversions fit those of the German default (same number, same
// kinds), else the German default. The default fits its call sites (tested).
std::string LocalFormatText(int id);
// True when the conversions of `candidate` fit those of `reference`.
bool PrintfConversionsFit(std::string_view candidate, std::string_view reference);

// The text of `id` formatted with `args` (type-checked, never undefined behaviour).
template <typename... Args>
std::string LocalFormat(int id, const Args&... args) {
    const std::string format = LocalFormatText(id);
    try {
        return fmt::sprintf(format, args...);
    } catch (const fmt::format_error&) {
        return format;
    }
}

// Selects the language of later LocalString results by name ("DEU", "ENU")
// or by number; `appName` is "Tarvik". The result tells whether a catalog
// was found (the German defaults stay in use otherwise).
bool InitMultiLanguage(std::string_view appName, std::string_view languageName);
bool InitMultiLanguage(std::string_view appName, int languageNumber);
// The current language number of the localisation.
int CurrentLanguage();

}  // namespace tarvik

// Exported by the executable: the current language number.
extern "C" int __KestaLocal_GetCurrentLanguage();
