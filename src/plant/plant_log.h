// The plant sections' one way to the message log and the message box: numbered
// messages with an empty context and element 0, progress lines, and the box with
// the exclamation icon.
#pragma once

#include <string_view>

namespace tarvik {

void PlantMessage(std::string_view text, int code);
void PlantProgress(std::string_view text);
void PlantMessageBox(std::string_view text);

}  // namespace tarvik
