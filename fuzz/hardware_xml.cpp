// The device configuration (Hardware.xml): any text is a configuration or an
// error that names the file, the line and the position; never both, never neither.
#include "fuzz_support.h"
#include "services/device_config.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::filesystem::path file = fuzz::Scratch() / "Hardware" / "Hardware.xml";
    for (const double firmware : {1.51, 2.10}) {
        std::string error;
        const std::shared_ptr<const DeviceConfig> config =
            ParseDeviceConfig(fuzz::AsText(data, size), file, firmware, &error);
        fuzz::Check((config != nullptr) == error.empty(), "a configuration or an error");
        if (!config) {
            fuzz::Check(error.find("Hardware.xml") != std::string::npos, "the error names the file");
        }
    }
    return 0;
}
