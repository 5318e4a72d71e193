// The plant sections' reads of INI-style settings files (gsd.set, datpkt.set,
// Device.Set) through CSettingsFile, never writing defaults back; and the decimal
// reading of numbers in those values.
#pragma once

#include "support/settings_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class PlantIniFile {
public:
    // A missing or unreadable file has no values.
    static PlantIniFile Load(const std::string& file) { return PlantIniFile(file); }
    std::string Get(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The values of the keys prefix0, prefix1, ... of a section up to the first missing one.
    std::vector<std::string> NumberedValues(std::string_view section, std::string_view format) const;

private:
    explicit PlantIniFile(const std::string& file) : m_file(file) {}
    mutable CSettingsFile m_file;
};

std::string ReadSettingString(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue);

// A decimal number as the C library's atoi reads it (leading white space, a sign,
// digits); 0 when there is none; clamped to the int range instead of overflowing.
int DecimalPrefix(std::string_view text);

}  // namespace tarvik
