// What the plant tests share: the folder of the built driver plug-ins, the lines the
// sections logged, and data point information built the way the project delivers it.
#pragma once

#include "plant/driver_binder.h"
#include "plant/plant_log_capture.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {

inline std::string DriverBinDir() { return TARVIK_BINARY_DIR "/drivers/bin"; }

// The numbered messages logged since the last ClearLog(), as (code, text).
inline std::vector<std::pair<int, std::string>> LoggedMessages() {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& m : plant_log_capture::Messages()) {
        out.emplace_back(m.nCode, m.strText);
    }
    return out;
}
inline std::vector<std::string> LoggedProgress() { return plant_log_capture::Progress(); }
inline std::vector<std::string> LoggedBoxes() { return plant_log_capture::Boxes(); }
inline void ClearLog() { plant_log_capture::Clear(); }

// The 776-byte data point information with the fields the driver receives.
DataPointInfoBytes MakeDataPointInfo(std::string_view dll, std::string_view textA, std::string_view node,
                                std::string_view textB);

}  // namespace tarvik::test
