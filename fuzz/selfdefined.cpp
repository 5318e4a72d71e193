// The self-defined data points of a device's datpkt.set on arbitrary bytes:
// reading never leaves the occupancy map; the table holds one entry per name
// read, and the reference check accepts every definition line exactly as the
// table took it (the last line of a name wins).
#include "plant/selfdefined.h"
#include "fuzz_support.h"
#include "plant/plant_settings.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <map>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    LogCapture log;
    ScopedMessageBoxHandler boxes([](const std::string&, MessageIcon) {});
    const std::filesystem::path file = fuzz::WriteInput("device/datpkt.set", data, size);
    CSelfDefinedDatapoints self;
    self.SetAreaBytes(4096);
    self.ReadDevice(1, file.parent_path().string());
    const std::map<std::string, std::string>& table = self.Tables().at(1);

    // The lines as the reader takes them, up to the first missing key or "#".
    std::map<std::string, std::string> last;
    const PlantIniFile ini = PlantIniFile::Load(file.string());
    for (const char* section : {"Globale Selbstdefinierte Datenpunkte", "Selbstdefinierte Datenpunkte"}) {
        const bool bLocal = section[0] == 'S';
        for (const std::string& value : ini.NumberedValues(section, "ADR.%d")) {
            if (value == "#") {
                break;
            }
            const std::string line = bLocal ? "#S " + value : value;
            last[ParseSelfDefined(line).strName] = line;
        }
    }
    fuzz::Check(table.size() == last.size(), "one entry per name read");
    const std::size_t nBefore = log.NumberedMessageCount();
    for (const auto& [name, line] : last) {
        fuzz::Check(table.contains(name), "every name read is in the table");
        self.CheckReference(1, "DP", line);
    }
    fuzz::Check(log.NumberedMessageCount() == nBefore, "the reference check accepts the lines read");
    return 0;
}
