// Settings files (Project.Set, Device.Set, Tarvik.SET, gsd.set, datpkt.set all
// go through one reader): whatever the bytes, every key of every section reads,
// and writing one key changes no other key's value.
#include "support/settings_file.h"
#include "fuzz_support.h"
#include "platform/text.h"

#include <map>
#include <set>
#include <string>

namespace {

// The section names the file seems to have, by the platform's syntax.
std::set<std::string> SectionNames(std::string_view text) {
    std::set<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size() && names.size() < 16) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        const std::size_t open = line.find('[');
        const std::size_t close = line.find(']');
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            names.emplace(line.substr(open + 1, close - open - 1));
        }
        pos = end + 1;
    }
    names.emplace("Config");
    return names;
}

std::map<std::string, std::map<std::string, std::string>> ReadAll(tarvik::CSettingsFile& file,
                                                                  const std::set<std::string>& sections) {
    std::map<std::string, std::map<std::string, std::string>> all;
    for (const std::string& section : sections) {
        tarvik::SettingsSection entries;
        file.ReadSection(section, entries);
        for (const tarvik::SettingsSection::Entry& e : entries) {
            all[section][tarvik::toLowerText(e.strKey)] = e.strValue;  // keys compare ignoring case
        }
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::filesystem::path path = fuzz::WriteInput("Device.Set", data, size);
    const std::set<std::string> sections = SectionNames(fuzz::AsText(data, size));
    CSettingsFile file(path.string());
    const auto before = ReadAll(file, sections);
    (void)file.GetInt("Config", "FWVersion", 0, false);
    (void)file.GetHex("Config", "Color", 0x1234, false);
    (void)file.GetFloat("Config", "Scale", 1.5f, false);

    // One write: the key reads back, no other key of any section changes.
    if (file.WriteString("Config", "FuzzKey", "Wert 1")) {
        fuzz::Check(file.GetString("Config", "FuzzKey", "", false) == "Wert 1", "a written key reads back");
        auto after = ReadAll(file, sections);
        for (const auto& [section, entries] : before) {
            for (const auto& [key, value] : entries) {
                if (section == "Config" && key == "fuzzkey") {
                    continue;
                }
                const auto s = after.find(section);
                fuzz::Check(s != after.end(), "a section survives a write");
                const auto k = s->second.find(key);
                fuzz::Check(k != s->second.end() && k->second == value, "a write changes no other key");
            }
        }
    }
    return 0;
}
