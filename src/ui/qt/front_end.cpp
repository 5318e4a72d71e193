// The window front-end and the entry of its shared object; see front_end.h.
#include "ui/qt/front_end.h"

#include "ui/message_box.h"
#include "ui/qt/dlg_output.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace tarvik {

namespace {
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

// Qt ends the process when its platform plug-in cannot start (a display that does not answer, a plug-in that is
// not there): while the application starts, its fatal message becomes one line and exit code 1.
QtMessageHandler g_previousHandler = nullptr;

void FatalAtStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (g_previousHandler != nullptr) {
            g_previousHandler(type, context, message);
        } else {
            std::fputs((message.toStdString() + "\n").c_str(), stderr);
        }
        return;
    }
    const QString first = message.section(QLatin1Char('\n'), 0, 0);
    std::fputs(("tarvik: the output window cannot start (" + first.toStdString() + "); --console runs without it\n")
                   .c_str(),
               stderr);
    std::fflush(stderr);
    std::_Exit(1);
}
}  // namespace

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

int RunWindowApplication(const FrontEndSettings& settings, const std::function<int()>& generation, int argc,
                         char** argv) {
    g_previousHandler = qInstallMessageHandler(FatalAtStart);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    QApplication::setApplicationName("Tarvik");
    return RunWindowFrontEnd(settings, generation);
}

}  // namespace tarvik

extern "C" int tarvik_RunWindow(const tarvik::WindowModuleCall* call) {
    return tarvik::RunWindowApplication(*call->settings, *call->generation, call->argc, call->argv);
}
