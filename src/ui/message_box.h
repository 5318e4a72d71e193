// Modal message boxes of the tool: the window front-end shows a Qt message box,
// the console front-end writes the text to standard error. Whoever runs the
// front-end installs the handler; without one the text goes to standard error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvik {

// The icon of a box: none, information, exclamation (warnings and the fatal
// set-up failures), error.
enum class MessageIcon { None, Information, Exclamation, Error };

using MessageBoxHandler = std::function<void(const std::string& text, MessageIcon icon)>;

// Shows the box and returns when the user has closed it (at once on the console);
// its text is kept in the run's log as a notification.
void ShowMessageBox(const std::string& text, MessageIcon icon);

// A box that reports a failure of the run (a keypad layout that cannot be read,
// a menu table that cannot be created): shown as ShowMessageBox shows it, and
// counted in the run's log, so that the run's exit code counts it as it counts a
// numbered message. The set-up's fatal boxes and the boxes of the window's own
// actions (help, program start) are no failures of a run and use ShowMessageBox.
void ShowFailureBox(const std::string& text, MessageIcon icon);

// Installs `handler` and returns the one it replaces (an empty handler restores standard error).
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The text of a box on standard error: "tarvik: " and the text.
void WriteMessageBoxToStderr(const std::string& text, MessageIcon icon);
// The icon's name as the JSON output of the console writes it.
std::string_view MessageIconName(MessageIcon icon);

// For a scope (a front-end's run, a test): installs a handler, restores the previous one after.
class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
        : m_previous(SetMessageBoxHandler(std::move(handler))) {}
    ~ScopedMessageBoxHandler() { SetMessageBoxHandler(std::move(m_previous)); }
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

private:
    MessageBoxHandler m_previous;
};

}  // namespace tarvik
