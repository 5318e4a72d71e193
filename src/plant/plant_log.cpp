// Forwards the plant sections' lines to the message log; see plant_log.h.
#include "plant/plant_log.h"

#include "ui/log_model.h"
#include "ui/message_box.h"

namespace tarvik {

void PlantMessage(std::string_view text, int code) { AddMessage(text, code, {}, 0); }
void PlantProgress(std::string_view text) { AddProgressLine(text); }
void PlantMessageBox(std::string_view text) { ShowMessageBox(std::string(text), MessageIcon::Exclamation); }

}  // namespace tarvik
