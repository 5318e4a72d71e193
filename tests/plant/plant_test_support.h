// What the plant tests share: the folder of the built driver plug-ins, the lines the
// sections logged, and data point information built the way the project delivers it.
#pragma once

#include "plant/driver_binder.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {

inline std::string DriverBinDir() { return TARVIK_BINARY_DIR "/drivers/bin"; }

// Captures the log and the message boxes from construction (or the last Clear()) on.
class PlantLog {
public:
    PlantLog()
        : m_boxes(std::make_shared<std::vector<std::string>>()),
          m_handler([boxes = m_boxes](const std::string& text, MessageIcon) { boxes->push_back(text); }) {
        Clear();
    }
    void Clear() {
        m_capture.reset();
        m_capture = std::make_unique<LogCapture>();
        m_boxes->clear();
    }
    // The numbered messages as (code, text without the "RG%04d: " prefix).
    std::vector<std::pair<int, std::string>> Messages() const;
    const std::vector<std::string>& Progress() const { return m_capture->ProgressLines(); }
    const std::vector<std::string>& Boxes() const { return *m_boxes; }

private:
    std::unique_ptr<LogCapture> m_capture;
    std::shared_ptr<std::vector<std::string>> m_boxes;
    ScopedMessageBoxHandler m_handler;
};

// The 776-byte data point information with the fields the driver receives.
DataPointInfoBytes MakeDataPointInfo(std::string_view dll, std::string_view textA, std::string_view node,
                                     std::string_view textB);

}  // namespace tarvik::test
