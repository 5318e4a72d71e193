// The plant sections' reads of INI-style settings files (gsd.set, datpkt.set,
// Device.Set): the value of a key of a section, or the default.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

std::string ReadSettingString(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue);

}  // namespace tarvik
