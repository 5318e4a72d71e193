// The front-end selection; see front_end.h.
#include "ui/qt/front_end.h"

#include "ui/console_front_end.h"
#include "ui/message_box.h"
#include "ui/qt/dlg_output.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>

namespace tarvik {

namespace {
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

bool HasDisplay() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool UsesConsole(const FrontEndChoice& options) {
    if (options.bConsole || options.bJson) {
        return true;  // JSON lines are for a program that reads them, not for the window
    }
    return !options.bWindow && !HasDisplay();
}

int RunWindowFrontEnd(const FrontEndSettings& settings, const std::function<int()>& generation) {
    CDlgOutput window(settings);
    // A message box is modal over the window and waits for the user.
    const ScopedMessageBoxHandler boxes([&window](const std::string& text, MessageIcon icon) {
        QMessageBox box(QtIcon(icon), QStringLiteral("Tarvik"), QString::fromStdString(text), QMessageBox::Ok,
                        window.isVisible() ? &window : nullptr);
        box.exec();
    });
    return window.RunGeneration(generation);
}

int RunFrontEnd(const FrontEndChoice& options, const FrontEndSettings& settings, const std::function<int()>& generation,
                int argc, char** argv) {
    if (UsesConsole(options)) {
        return RunConsoleFrontEnd(options.bJson, generation);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tarvik");
    return RunWindowFrontEnd(settings, generation);
}

}  // namespace tarvik
