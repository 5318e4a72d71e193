// Interim: what the plant sections logged, until the message log lands.
#pragma once

#include <string>
#include <vector>

namespace tarvik::plant_log_capture {

struct Message {
    int nCode;
    std::string strText;
};
std::vector<Message>& Messages();
std::vector<std::string>& Progress();
std::vector<std::string>& Boxes();
void Clear();

}  // namespace tarvik::plant_log_capture
