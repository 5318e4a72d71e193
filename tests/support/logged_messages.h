// What the tests of whole runs read back from a log: the numbered messages as
// (code, text without the "RGnnnn: " prefix), the message lines' own order.
#pragma once

#include "ui/log_model.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {

inline std::vector<std::pair<int, std::string>> NumberedMessages(const LogModel& log) {
    std::vector<std::pair<int, std::string>> out;
    for (const MessageLine& line : log.MessageLines()) {
        if (line.data && line.data->m_nCode >= 0) {
            out.emplace_back(line.data->m_nCode, line.strText.substr(std::min<std::size_t>(8, line.strText.size())));
        }
    }
    return out;
}

// The numbered messages as (code, the context's note line without its indent; "" without one).
inline std::vector<std::pair<int, std::string>> NumberedMessageNotes(const LogModel& log) {
    std::vector<std::pair<int, std::string>> out;
    for (const MessageLine& line : log.MessageLines()) {
        if (line.data && line.data->m_nCode >= 0) {
            out.emplace_back(line.data->m_nCode, ContextText(line.data->m_context));
        }
    }
    return out;
}

// A monochrome panel without keys: no palette, nothing a section needs beyond the display.
inline constexpr std::string_view kMonochromePanelHardware = R"(<?xml version="1.0" encoding="UTF-8"?>
<Hardware schema="1" type="T">
  <Identification text="T/320"/>
  <MaxResourceSize kb="64"/>
  <Display graphic="yes" width="320" height="240" colorDepth="1"/>
</Hardware>
)";

}  // namespace tarvik::test
