// Interim capture of the plant sections' lines; see plant_log_capture.h.
#include "plant/plant_log_capture.h"

namespace tarvik::plant_log_capture {

std::vector<Message>& Messages() {
    static std::vector<Message> v;
    return v;
}
std::vector<std::string>& Progress() {
    static std::vector<std::string> v;
    return v;
}
std::vector<std::string>& Boxes() {
    static std::vector<std::string> v;
    return v;
}
void Clear() {
    Messages().clear();
    Progress().clear();
    Boxes().clear();
}

}  // namespace tarvik::plant_log_capture
