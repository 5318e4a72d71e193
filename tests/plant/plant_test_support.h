// What the plant tests share: the folder of the built driver plug-ins, the lines the
// sections logged (the shared capture), and data point information built the way the project delivers it.
#pragma once

#include "plant/driver_binder.h"
#include "support/captured_log.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {

inline std::string DriverBinDir() { return TARVIK_BINARY_DIR "/drivers/bin"; }

// The plant tests' log capture.
using PlantLog = CapturedLog;

// The 776-byte data point information with the fields the driver receives.
DataPointInfoBytes MakeDataPointInfo(std::string_view dll, std::string_view textA, std::string_view node,
                                     std::string_view textB);

}  // namespace tarvik::test
