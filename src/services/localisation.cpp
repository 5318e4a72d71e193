// LocalString, the language selection and the catalog files; see localisation.h.
#include "services/localisation.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "services/registry.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tarvik {

namespace {

// Turns a numeric text ID into the text of the selected language, falling back to built-in
// defaults. Selecting a language reads its catalog file outside the lock, then publishes the
// finished catalog and its name together under one mutex, with the number following in an atomic.
// A lookup copies the shared pointer and searches without the lock, so a later selection cannot
// destroy the catalog under it. A catalog text replaces the default only if both consume the same
// printf arguments. Before a first selection there is no catalog, and the defaults apply.
std::atomic<int> g_nLanguage{0x07};

// The language names and their numbers (primary language identifiers). The
// first name of a number is the one InitMultiLanguage by number selects.
struct LanguageName {
    const char* pszName;
    int nNumber;
};
constexpr LanguageName kLanguages[] = {
    {"DEU", 0x07}, {"DES", 0x07}, {"DEA", 0x07}, {"ENU", 0x09}, {"ENG", 0x09}, {"FRA", 0x0C}, {"FRB", 0x0C},
    {"ESP", 0x0A}, {"ESN", 0x0A}, {"ITA", 0x10}, {"NLD", 0x13}, {"NLB", 0x13}, {"PLK", 0x15}, {"CSY", 0x05},
    {"DAN", 0x06}, {"FIN", 0x0B}, {"HUN", 0x0E}, {"ISL", 0x0F}, {"NOR", 0x14}, {"NON", 0x14}, {"PTG", 0x16},
    {"PTB", 0x16}, {"RUS", 0x19}, {"SVE", 0x1D}, {"TRK", 0x1F}, {"SKY", 0x1B}, {"SLV", 0x24}, {"HRV", 0x1A},
    {"ROM", 0x18}, {"ELL", 0x08}, {"BGR", 0x02}, {"JPN", 0x11}, {"KOR", 0x12},
};

// 4 MiB, or 4194304 bytes. ReadCatalogFile treats a larger file like one that cannot be read.
constexpr std::size_t kMaxCatalogBytes = 4 * 1024 * 1024;

struct Catalog {
    std::unordered_map<int, std::string> texts;
};

std::mutex g_mutex;
// Null means that the defaults apply. A published catalog is const: a language change swaps the
// pointer and leaves the old catalog to the lookups still holding it.
std::shared_ptr<const Catalog> g_catalog;  // guarded by g_mutex
std::string g_strLanguage = "DEU";         // guarded by g_mutex

// Copies the pointer under the lock. The copy keeps the catalog alive for the caller after the
// lock is released.
std::shared_ptr<const Catalog> currentCatalog() {
    std::lock_guard lock(g_mutex);
    return g_catalog;
}

// A language name becomes a file name: letters, digits, "_" and "-" only, so
// that a name from the settings can never lead outside the catalog folder.
bool isSafeLanguageName(std::string_view name) {
    if (name.empty() || name.size() > 32) {
        return false;
    }
    for (char c : name) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// One catalog line: decimal ID, a tab, the text in C escape notation, valid UTF-8.
std::optional<CatalogEntry> parseCatalogLine(std::string_view line) {
    const std::size_t tab = line.find('\t');
    // Refuses an empty ID and one longer than nine characters. Nine digits give at most 999999999,
    // so the sum below cannot overflow a 32-bit int.
    if (tab == 0 || tab == std::string_view::npos || tab > 9) {
        return std::nullopt;
    }
    int id = 0;
    for (char c : line.substr(0, tab)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        id = id * 10 + (c - '0');
    }
    std::string text;
    const std::string_view raw = line.substr(tab + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            text.push_back(raw[i]);
            continue;
        }
        // A backslash as the last character has nothing to escape, so the whole line is refused.
        if (++i == raw.size()) {
            return std::nullopt;
        }
        switch (raw[i]) {
            case '\\':
                text.push_back('\\');
                break;
            case 'n':
                text.push_back('\n');
                break;
            case 'r':
                text.push_back('\r');
                break;
            case 't':
                text.push_back('\t');
                break;
            case '"':
                text.push_back('"');
                break;
            case '\'':
                text.push_back('\'');
                break;
            default:
                return std::nullopt;
        }
    }
    // Checks the text after unescaping. A decoded U+FFFD counts as malformed input unless the
    // bytes at that position are the encoding of U+FFFD itself, which a text may contain.
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t before = pos;
        if (decodeUtf8(text, pos) == U'\uFFFD' && text.compare(before, 3, "\xEF\xBF\xBD") != 0) {
            return std::nullopt;
        }
    }
    return CatalogEntry{id, std::move(text)};
}

std::shared_ptr<const Catalog> loadCatalog(const std::string& name) {
    const std::optional<std::string> install = InstallationFolder();
    if (!install || install->empty()) {
        return nullptr;
    }
    const std::optional<std::vector<CatalogEntry>> entries =
        ReadCatalogFile(std::filesystem::path(*install) / "lang" / (name + ".txt"));
    if (!entries) {
        return nullptr;
    }
    auto catalog = std::make_shared<Catalog>();
    for (const CatalogEntry& e : *entries) {
        catalog->texts[e.nId] = e.strText;  // a later line of an ID replaces an earlier one
    }
    // A readable file without a single usable line gives an empty catalog, not null, so the
    // language still counts as available.
    return catalog;
}

// The kinds of printf arguments a format consumes, in order: 'i' integer,
// 'f' floating point, 's' string, 'p' pointer; '?' for a conversion we do not know.
std::string conversionKinds(std::string_view f) {
    std::string kinds;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            continue;
        }
        // Past the "%" come flags, width, precision, length and the conversion letter. For example
        // "%-5.*f" gives "if": the "*" takes an integer before the number. "%%" takes no argument
        // and adds nothing.
        ++i;
        if (i < f.size() && f[i] == '%') {
            continue;
        }
        while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos) {
            ++i;
        }
        auto number = [&] {
            if (i < f.size() && f[i] == '*') {
                kinds.push_back('i');
                ++i;
                return;
            }
            while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
                ++i;
            }
        };
        number();
        if (i < f.size() && f[i] == '.') {
            ++i;
            number();
        }
        while (i < f.size() && std::string_view("hlLqjzt").find(f[i]) != std::string_view::npos) {
            ++i;
        }
        // The text ends inside a conversion. The "?" makes PrintfConversionsFit refuse it.
        if (i >= f.size()) {
            kinds.push_back('?');
            break;
        }
        const char c = f[i];
        if (std::string_view("diuoxXc").find(c) != std::string_view::npos) {
            kinds.push_back('i');
        } else if (std::string_view("feEgGaA").find(c) != std::string_view::npos) {
            kinds.push_back('f');
        } else if (c == 's' || c == 'S') {
            kinds.push_back('s');
        } else if (c == 'p') {
            kinds.push_back('p');
        } else {
            kinds.push_back('?');
        }
    }
    return kinds;
}

}  // namespace

// Binary search, first in the string table and then in the own texts; both must therefore stay in
// ascending order of ID. ID 20005 is found in the second table.
std::string_view DefaultString(int id) {
    for (const std::span<const StringEntry> table : {StringTable(), OwnTexts()}) {
        auto it =
            std::lower_bound(table.begin(), table.end(), id, [](const StringEntry& e, int v) { return e.nId < v; });
        if (it != table.end() && it->nId == id) {
            return it->pszDefault;
        }
    }
    return {};
}

// The order counts as well as the number: "%s: %u" gives "si" and does not fit "%u: %s", which
// gives "is". Two texts without conversions fit. A "?" refuses the pair even when both sides have
// it.
bool PrintfConversionsFit(std::string_view candidate, std::string_view reference) {
    const std::string a = conversionKinds(candidate);
    return a == conversionKinds(reference) && a.find('?') == std::string::npos;
}

std::string LocalString(int id) {
    return LocalString(id, DefaultString(id));
}

// Looks up the ID in a catalog snapshot and returns a copy, so the result does not depend on the
// catalog's lifetime. The default is taken when the ID is missing or its conversions differ.
std::string LocalString(int id, std::string_view defaultText) {
    const std::shared_ptr<const Catalog> catalog = currentCatalog();
    if (catalog) {
        auto it = catalog->texts.find(id);
        if (it != catalog->texts.end() && PrintfConversionsFit(it->second, defaultText)) {
            return it->second;
        }
    }
    return std::string(defaultText);
}

std::string LocalFormatText(int id) {
    return LocalString(id);
}

// Trims and upper-cases the name, so " enu " selects ENU. The new state is stored even when no
// catalog was found; the defaults then replace the texts of the previous language.
bool InitMultiLanguage(std::string_view appName, std::string_view languageName) {
    (void)appName;  // one catalog per language serves every program of the suite
    const std::string name = toUpperAscii(trim(languageName));
    std::shared_ptr<const Catalog> catalog;
    if (isSafeLanguageName(name)) {
        catalog = loadCatalog(name);
    }
    {
        // Catalog and name change under one lock. The file was read before it, so lookups do not
        // wait for the disk.
        std::lock_guard lock(g_mutex);
        g_catalog = catalog;
        g_strLanguage = name;
    }
    // A name missing from the language table gives 0 here, even if a catalog file of that name was
    // loaded.
    g_nLanguage = LanguageNumberForName(name);
    return catalog != nullptr || name == "DEU";
}

bool InitMultiLanguage(std::string_view appName, int languageNumber) {
    const std::string name = LanguageNameForNumber(languageNumber);
    const bool found = InitMultiLanguage(appName, std::string_view(name));
    // The call above stored the number found for the name, which is 0 when the number has no name.
    // Storing it again keeps the requested number: 99 stays 99 although the result is false.
    g_nLanguage = languageNumber;
    return found;
}

int CurrentLanguage() {
    return g_nLanguage;
}

std::string CurrentLanguageName() {
    std::lock_guard lock(g_mutex);
    return g_strLanguage;
}

int LanguageNumberForName(std::string_view name) {
    for (const LanguageName& l : kLanguages) {
        if (equalsIgnoreCase(l.pszName, name)) {
            return l.nNumber;
        }
    }
    return 0;
}

std::string LanguageNameForNumber(int number) {
    for (const LanguageName& l : kLanguages) {
        if (l.nNumber == number) {
            return l.pszName;  // the first name of a number is its main one
        }
    }
    return {};
}

std::optional<std::vector<CatalogEntry>> ReadCatalogFile(const std::filesystem::path& file, int* badLines) {
    // Reset before the read, so the count is 0 also when the file cannot be read.
    if (badLines != nullptr) {
        *badLines = 0;
    }
    const std::optional<std::string> bytes = FileSystem::instance().readFile(file);
    if (!bytes || bytes->size() > kMaxCatalogBytes) {
        return std::nullopt;
    }
    std::string_view text = *bytes;
    // Drops a UTF-8 byte order mark; otherwise it would stand before the first ID and make that
    // line malformed.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::vector<CatalogEntry> entries;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The blank test comes first because front() needs a non-empty line. The "#" must be the
        // first character: after leading blanks the line goes to the parser and counts as
        // malformed.
        if (trim(line).empty() || line.front() == '#') {
            continue;
        }
        std::optional<CatalogEntry> entry = parseCatalogLine(line);
        if (entry) {
            entries.push_back(std::move(*entry));
        } else if (badLines != nullptr) {
            ++*badLines;
        }
    }
    return entries;
}

// The counterpart of the unescaping in parseCatalogLine. Line feeds must be escaped because the
// reader splits at them, and a carriage return at the end of a line would be stripped. A single
// quote stays as it is; the parser accepts it with or without a backslash.
std::string EscapeCatalogText(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace tarvik

extern "C" int __KestaLocal_GetCurrentLanguage() {
    return tarvik::CurrentLanguage();
}
