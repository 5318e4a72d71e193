// Localised texts: one central string table (ID -> German default, IDs
// 10000-10298) and, for another language, a catalog file per language name in
// the installation folder's lang/. Call sites name IDs only.
#pragma once

#include <fmt/printf.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

struct StringEntry {
    int nId;
    const char* pszDefault;  // the German default, UTF-8, with printf-style conversions
};

// The whole string table, in ascending order of ID.
std::span<const StringEntry> StringTable();
// Our own texts (IDs from 20001), where the string table holds none that fits;
// in ascending order of ID. The catalogs translate them like the table's texts.
std::span<const StringEntry> OwnTexts();
// The German default of an ID of the string table or of our own texts; empty
// for an ID neither holds.
std::string_view DefaultString(int id);

// A numbered message of the system: the string ID of its text and its code ("RG%04d").
struct NumberedMessage {
    int nStringId;
    int nCode;
};
// Every numbered message with a help topic (codes below 1000), in order of code:
// each needs its help page in every language the installation ships.
std::span<const NumberedMessage> NumberedMessages();

// The text of `id` in the selected language, or the German default when no
// language is selected or the catalog lacks the ID. A catalog text is taken
// only when its printf conversions fit those of the default, so that any use
// of the result as a format is as safe as the default itself.
std::string LocalString(int id);
// As the suite's library does it: the catalog text of `id` (when its
// conversions fit those of `defaultText`), else `defaultText`.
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

// Selects the language of later LocalString results by name ("DEU", "ENU",
// compared ignoring case) or by number (the language numbers below); `appName`
// is "Tarvik" (all programs share one catalog per language). The catalog is the
// file lang/<NAME>.txt of the installation folder (registry value "PATH").
// The result tells whether the texts of the language are available: a catalog
// was read, or the language is German, whose texts are the defaults. Without a
// catalog the German defaults stay in use, and the language number is still
// the one selected.
bool InitMultiLanguage(std::string_view appName, std::string_view languageName);
bool InitMultiLanguage(std::string_view appName, int languageNumber);
// The current language number of the localisation (7, German, until a
// language is selected).
int CurrentLanguage();
// The name of the selected language ("DEU" until one is selected).
std::string CurrentLanguageName();

// Language names and numbers: the number is the primary language identifier of
// the language ("DEU" 7, "ENU" 9, "FRA" 12, ...; the full list is in the
// suite-environment documentation). 0 for a name we do not know; empty for a
// number we do not know.
int LanguageNumberForName(std::string_view name);
std::string LanguageNameForNumber(int number);

// The catalog file format: UTF-8 lines "ID<TAB>text" with the text in C escape
// notation; blank lines and lines starting with "#" are ignored. Returns the
// entries of the file (a malformed line is skipped and counted in `badLines`);
// nothing when the file cannot be read.
struct CatalogEntry {
    int nId;
    std::string strText;
};
std::optional<std::vector<CatalogEntry>> ReadCatalogFile(const std::filesystem::path& file, int* badLines = nullptr);
// A text in catalog notation: "\\" for a backslash, "\n", "\r", "\t" and "\"" escaped.
std::string EscapeCatalogText(std::string_view text);

}  // namespace tarvik

// Exported by the executable: the current language number.
extern "C" int __KestaLocal_GetCurrentLanguage();
