// Interim INI reads for the plant sections (sections and keys ignoring case, the
// first occurrence wins, LF and CR LF alike); see plant_settings.h.
#include "plant/plant_settings.h"

#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdint>

namespace tarvik {

PlantIniFile PlantIniFile::Load(const std::string& file) {
    PlantIniFile ini;
    const auto bytes = FileSystem::instance().readFile(file);
    if (!bytes) {
        return ini;
    }
    std::string_view rest = *bytes;
    std::string section;
    bool inSection = false;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = trim(rest.substr(0, eol));
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            inSection = close != std::string_view::npos;
            if (inSection) {
                section = foldCase(trim(line.substr(1, close - 1)));
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (inSection && eq != std::string_view::npos) {
            ini.m_values.emplace(std::make_pair(section, foldCase(trim(line.substr(0, eq)))),
                                 std::string(trim(line.substr(eq + 1))));
        }
    }
    return ini;
}

std::string PlantIniFile::Get(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const auto it = m_values.find(std::make_pair(foldCase(section), foldCase(key)));
    return it == m_values.end() ? std::string(defaultValue) : it->second;
}

std::string ReadSettingString(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
    return PlantIniFile::Load(file).Get(section, key, defaultValue);
}

int DecimalPrefix(std::string_view text) {
    std::string_view t = trimLeft(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') {
            break;
        }
        v = std::min<long long>(v * 10 + (c - '0'), 2147483648LL);
    }
    v = negative ? -v : v;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace tarvik
