// The plant sections' reads of INI-style settings files (gsd.set, datpkt.set,
// Device.Set): a file parsed once, then the value of a key of a section or the
// default; and the decimal reading of numbers in those values.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tarvik {

class PlantIniFile {
public:
    // The file as it is on disk; an unreadable or missing file has no values.
    static PlantIniFile Load(const std::string& file);
    std::string Get(std::string_view section, std::string_view key, std::string_view defaultValue) const;

private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;  // (folded section, folded key)
};

std::string ReadSettingString(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue);

// A decimal number as the C library's atoi reads it (leading white space, a sign,
// digits); 0 when there is none; clamped to the int range instead of overflowing.
int DecimalPrefix(std::string_view text);

}  // namespace tarvik
