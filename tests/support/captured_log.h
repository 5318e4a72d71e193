// The lines a test's sections logged and the message boxes they showed,
// captured from construction (or the last Clear()) on.
#pragma once

#include "support/logged_messages.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {

class CapturedLog {
public:
    CapturedLog()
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
    // Their note lines (see NumberedMessageNotes).
    std::vector<std::pair<int, std::string>> Notes() const { return NumberedMessageNotes(*m_capture); }
    const std::vector<std::string>& Progress() const { return m_capture->ProgressLines(); }
    const std::vector<std::string>& Boxes() const { return *m_boxes; }

private:
    std::unique_ptr<LogCapture> m_capture;
    std::shared_ptr<std::vector<std::string>> m_boxes;
    ScopedMessageBoxHandler m_handler;
};

}  // namespace tarvik::test
