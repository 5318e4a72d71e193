// The plant sections' settings reads; see plant_settings.h.
#include "plant/plant_settings.h"

#include "platform/text.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstdint>

namespace tarvik {

// Looks up strings in a settings file, one by one or as a run of numbered keys, and reads a
// leading decimal number from a text. The lookups of one object share its CSettingsFile, while
// ReadSettingString builds a new object for its single value. The number reading needs no file and
// takes any text.
std::string PlantIniFile::Get(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    return m_file.GetString(section, key, defaultValue, false);
}

std::vector<std::string> PlantIniFile::NumberedValues(std::string_view section, std::string_view format) const {
    std::vector<std::string> values;
    SettingsSection map;
    const bool whole = m_file.ReadSection(section, map);
    for (int i = 0;; ++i) {
        const std::string key = fmt::sprintf(std::string(format), i);
        if (whole) {
            const std::string* v = map.Lookup(key);
            if (v == nullptr) {
                break;
            }
            values.push_back(*v);
        } else {  // a damaged section: key by key, as a profile read does
            // The default "\x01" stands for a missing key, so a key with an empty value still
            // counts and the run goes on.
            const std::string v = m_file.GetString(section, key, "\x01", false);
            if (v == "\x01") {
                break;
            }
            values.push_back(v);
        }
    }
    return values;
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
        // Capped one above the int maximum, so that "-2147483648" keeps its value while
        // "2147483648" ends as 2147483647 in the clamp below. The cap also keeps v * 10 from
        // overflowing however many digits follow.
        v = std::min<long long>(v * 10 + (c - '0'), 2147483648LL);
    }
    v = negative ? -v : v;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace tarvik
