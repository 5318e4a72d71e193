// Forwards the plant sections' lines to the message log; see plant_log.h.
#include "plant/plant_log.h"

#include "plant/plant_log_capture.h"

namespace tarvik {

void PlantMessage(std::string_view text, int code) { plant_log_capture::Messages().push_back({code, std::string(text)}); }
void PlantProgress(std::string_view text) { plant_log_capture::Progress().emplace_back(text); }
void PlantMessageBox(std::string_view text) { plant_log_capture::Boxes().emplace_back(text); }

}  // namespace tarvik
