// The message box facility; see message_box.h.
#include "ui/message_box.h"

#include "platform/std_streams.h"
#include "ui/log_model.h"

#include <fmt/format.h>

#include <cstdio>

namespace tarvik {

namespace {
// Routes the text of each box to one process-wide handler, or to standard error while none is
// installed; both public box functions record the text in the current log before they show it.
MessageBoxHandler& CurrentHandler() {
    static MessageBoxHandler s_handler;
    return s_handler;
}
}  // namespace

namespace {
void Show(const std::string& text, MessageIcon icon) {
    // An empty std::function tests false here; calling it would throw std::bad_function_call.
    if (const MessageBoxHandler& handler = CurrentHandler()) {
        handler(text, icon);
    } else {
        WriteMessageBoxToStderr(text, icon);
    }
}
}  // namespace

void ShowMessageBox(const std::string& text, MessageIcon icon) {
    AddNotification(text);  // kept for the run's reports (the SARIF log's notifications)
    Show(text, icon);
}

void ShowFailureBox(const std::string& text, MessageIcon icon) {
    // Raises the count behind the exit code; without an installed log this and the notification do
    // nothing, yet the box still appears.
    CountUnnumberedFailure();
    AddNotification(text, RunNotification::Kind::Failure);
    Show(text, icon);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // A moved-from std::function has an unspecified value, so the slot must be assigned right
    // after.
    MessageBoxHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

void WriteMessageBoxToStderr(const std::string& text, MessageIcon /*icon*/) {
    PrintTo(stderr, "tarvik: {}\n", text);
    std::fflush(stderr);
}

std::string_view MessageIconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return "none";
        case MessageIcon::Information:
            return "information";
        case MessageIcon::Exclamation:
            return "exclamation";
        case MessageIcon::Error:
            return "error";
    }
    // Reached only by a value outside the four enumerators.
    return "none";
}

}  // namespace tarvik
