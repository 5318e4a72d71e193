// Registry values read from registry.ini; see registry.h. The file is read
// afresh on every call: it is small, read a handful of times per run, and a
// user's change between two runs must be seen.
#include "services/registry.h"

#include <filesystem>

#include "platform/file_cache.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace tarvik {

namespace {

// HOME is asked first, and an empty one counts as unset. Then comes the home folder in the
// password entry of the real user ID. With neither, the root folder stands in, so a caller can
// append to the result without a check.
std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "/";
}

// A key path in the one form that is compared: "\\" and "/" alike, no leading
// or trailing separator, runs of separators as one, case folded.
std::string normalizeKey(std::string_view key) {
    // Traced for "/SOFTWARE//KestaSoft/": the leading slash meets an empty string and is dropped,
    // the second slash of the pair meets a stored separator and is dropped, and the trailing one
    // is taken off after the loop. That leaves "SOFTWARE\KestaSoft" for the case folding.
    std::string out;
    for (char c : key) {
        if (c == '/' || c == '\\') {
            if (!out.empty() && out.back() != '\\') {
                out.push_back('\\');
            }
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == '\\') {
        out.pop_back();
    }
    return foldCase(trim(out));
}

// The raw text of a value as the file holds it (surrounding blanks and one pair
// of enclosing double quotes removed); nothing when absent.
std::optional<std::string> rawValue(std::string_view keyPath, std::string_view valueName) {
    // The file is read once and again only when it changed.
    static FileCache<std::string> cache;
    const std::shared_ptr<const std::string> bytes =
        cache.Get(RegistryFile(), [](std::string_view b) { return std::string(b); });
    if (!bytes) {
        return std::nullopt;
    }
    const std::string wantedKey = normalizeKey(keyPath);
    const std::string wantedValue = foldCase(trim(valueName));
    std::string_view text = *bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    bool inKey = false;
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            inKey = close != std::string_view::npos && normalizeKey(line.substr(1, close - 1)) == wantedKey;
            continue;
        }
        if (!inKey) {
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || foldCase(trim(line.substr(0, eq))) != wantedValue) {
            continue;
        }
        std::string_view value = trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (!found) {  // the first entry of a value counts, as the profile functions do
            found = std::string(value);
        }
    }
    return found;
}

// A value shorter than four characters is compared as it stands and does not match. The enclosing
// quotes are gone by now, so a quoted "hex:07" counts as binary too.
bool isBinary(std::string_view value) {
    return equalsIgnoreCase(value.substr(0, 4), "hex:");
}

// All or nothing: one bad item discards the whole list. Since an empty list is refused as well, a
// result holds at least one byte.
std::optional<std::string> parseHexBytes(std::string_view list) {
    std::string bytes;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = trim(list.substr(0, comma));
        // One digit is enough for a byte, so "7" reads like "07". The limit of two digits keeps
        // the number within 255, so the cast to a byte below loses nothing.
        if (item.empty() || item.size() > 2) {
            return std::nullopt;
        }
        unsigned v = 0;
        for (char c : item) {
            // Each digit moves the earlier one up by four bits: "1F" goes from 1 to 0x10 and then
            // to 0x1F.
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                v |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        bytes.push_back(static_cast<char>(v));
        if (comma == std::string_view::npos) {
            return bytes;
        }
        // After a trailing comma the rest is empty, and the next round refuses it as an empty
        // item.
        list.remove_prefix(comma + 1);
    }
}

// The folder `relative` below the folder that holds the running program's
// folder (the prefix of an installed program: PREFIX/bin/tarvik gives
// PREFIX/relative) when it exists.
std::optional<std::string> FolderBesideProgram(const char* relative) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path folder = program.parent_path().parent_path() / relative;
    if (!std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder.string();
}

}  // namespace

std::filesystem::path GetLocalUserFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // Testing the first character covers two cases at once: an empty string has the terminating
    // zero there, a relative path something other than "/".
    if (xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else {
        base = homeFolder() / ".config";
    }
    return base / "KestaSoft";
}

std::filesystem::path RegistryFile() {
    return GetLocalUserFolder() / "registry.ini";
}

std::optional<std::string> get_registry_strvalue(std::string_view keyPath, std::string_view valueName) {
    std::optional<std::string> value = rawValue(keyPath, valueName);
    // A binary value is reported as missing, while a value that is present but empty is delivered
    // as an empty text.
    if (value && isBinary(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> GetRegistryBinary(std::string_view keyPath, std::string_view valueName) {
    const std::optional<std::string> value = rawValue(keyPath, valueName);
    if (!value || !isBinary(*value)) {
        return std::nullopt;
    }
    // The four characters skipped are the "hex:" that isBinary has just confirmed.
    return parseHexBytes(std::string_view(*value).substr(4));
}

std::optional<std::string> GetRegistryKestaSoftString(std::string_view valueName) {
    return get_registry_strvalue(kKestaSoftKey, valueName);
}

std::optional<std::string> InstallationFolder() {
    if (std::optional<std::string> path = GetRegistryKestaSoftString("PATH"); path && !path->empty()) {
        return path;
    }
    return FolderBesideProgram("share/tarvik");
}

std::optional<std::string> DriverPluginFolder() {
    if (std::optional<std::string> path = GetRegistryKestaSoftString("DEVICE"); path && !path->empty()) {
        return path;
    }
    return FolderBesideProgram("lib/tarvik/drivers");
}

std::optional<std::string> GetRegistryKestaGraphIIString(std::string_view valueName) {
    return get_registry_strvalue(kKestaGraphIIKey, valueName);
}

std::optional<std::uint8_t> GetRegistryKestaGraphIIBin(std::string_view valueName) {
    const std::optional<std::string> bytes = GetRegistryBinary(kKestaGraphIIKey, valueName);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    // Only the first byte counts; "hex:07,00" gives 7.
    return static_cast<std::uint8_t>((*bytes)[0]);
}

}  // namespace tarvik
