// Interim INI reads for the plant sections (sections and keys ignoring case, the
// first occurrence wins, LF and CR LF alike); see plant_settings.h.
#include "plant/plant_settings.h"

#include "platform/fs.h"
#include "platform/text.h"

namespace tarvik {

std::string ReadSettingString(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
    const auto bytes = FileSystem::instance().readFile(file);
    if (!bytes) {
        return std::string(defaultValue);
    }
    std::string_view rest = *bytes;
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
            inSection = close != std::string_view::npos && equalsIgnoreCase(trim(line.substr(1, close - 1)), section);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (inSection && eq != std::string_view::npos && equalsIgnoreCase(trim(line.substr(0, eq)), key)) {
            return std::string(trim(line.substr(eq + 1)));
        }
    }
    return std::string(defaultValue);
}

}  // namespace tarvik
