// The output window after a sample run with messages: the lines a generation
// with a few faults shows. With --screenshot FILE the window is captured from
// the screen once it waits for the user, written as PNG, and closed.
#include "ui/log_model.h"
#include "ui/qt/dlg_output.h"
#include "ui/qt/front_end.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

// Serves as the generation callback that main hands to RunGeneration. It only feeds fixed texts to
// the log: the paths and sizes in them are literals, so no file is read or written.
int SampleRun() {
    using namespace tarvik;
    // Each pair holds the progress line and then the size line of one step. Nothing adds the sizes
    // up: they total 255788 bytes, and the file size and the 249Kb further down are separate
    // literals to adjust by hand.
    const char* const steps[][2] = {
        {"  ... Systeminfo", "Größe Systeminfo : 600 Byte"},
        {"  ... Driver", "Größe Driver : 584 Byte"},
        {"  ... Device", "Größe Device : 1168 Byte"},
        {"  ... Datenpunkte", "Größe Datenpunkte : 18432 Byte"},
        {"  ... Default Elemente", "Größe Default Elemente : 2476 Byte"},
        {"  ... Multisprachen", "Größe Multisprachen : 9120 Byte"},
        {"  ... Masken", "Größe Masken : 48212 Byte"},
        {"  ... Fonts", "Größe Fonts : 20560 Byte"},
        {"  ... Bitmaps", "Größe Bitmaps : 153600 Byte"},
        {"  ... Palette", "Größe Palette : 1036 Byte"},
    };
    AddMessage("Die DLL 'MODBUS_RTU' konnte nicht geladen werden !", 3);
    AddMessage("Die logische ID 17 von Datenpunkt 204 ist mehrmals vergeben!", 31);
    AddMessage("Maske 'Kesselhaus', Datenpunkt 'Kessel2.Temperatur' nicht gefunden.", 1999, "Kesselhaus", 112);
    AddMessage("Maske 'Kesselhaus', Text ID 2000415 nicht gefunden.", 1999, "Kesselhaus", 117);
    AddMessage("Die Bitmap Datei /home/u/Anlage/Panel1/bitmaps/logo.png enthält kein Bild !", 10);
    AddProgressLine("------------------------------------------------------------");
    AddProgressLine("Erzeuge Image im Speicher");
    for (const auto& step : steps) {
        AddProgressLine(step[0]);
        AddSizeLine(step[1]);
    }
    AddProgressLine("  ... Resourcen Ende");
    AddProgressLine("  ... Errechnete Checksumme = 3A5F11C2h");
    AddProgressLine("  ... Errechnete Große = 249Kb");
    AddProgressLine("------------------------------------------------------------");
    AddProgressLine("  ... Schreibe Image in Datei");
    AddProgressLine("  ... Datei '/home/u/Anlage/Panel1/resource/resourc.res' erzeugt");
    AddSizeLine("Größe der Datei : 255804 Byte");
    AddFinalLines();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::string screenshot;
    // Stopping one short of argc keeps argv[i + 1] a real argument, so a trailing --screenshot
    // without a file name is ignored. If the option is repeated, the last file wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--screenshot") {
            screenshot = argv[i + 1];
        }
    }
    tarvik::FrontEndSettings settings;
    settings.strHeader = "Tarvik  V0.1.0";
    tarvik::CDlgOutput window(settings);
    if (!screenshot.empty()) {
        // Once the window waits for the user, capture it as the screen shows it.
        auto* timer = new QTimer(&window);
        // The timer pointer and the file name are captured by copy because this block ends before
        // the first tick. The window can be captured by reference, as it lives until main returns.
        QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, screenshot] {
            if (QApplication::activeModalWidget() != &window) {
                return;
            }
            // Without this stop, further ticks during the 300 ms delay would each schedule another
            // capture.
            timer->stop();
            QTimer::singleShot(300, &window, [&window, screenshot] {
                // The window with a margin of the screen around it.
                const int margin = 12;
                // Window id 0 selects the whole screen, so the offsets are screen positions. A
                // 600x400 window at (100, 50) gives a 624x424 picture starting at (88, 38).
                QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, window.x() - margin, window.y() - margin,
                                                                            window.width() + 2 * margin,
                                                                            window.height() + 2 * margin);
                // Some platforms return no screen content. The widget then renders itself, without
                // the margin.
                if (shot.isNull()) {
                    shot = window.grab();
                }
                if (!shot.save(QString::fromStdString(screenshot), "PNG")) {
                    std::fprintf(stderr, "cannot write %s\n", screenshot.c_str());
                }
                // Reached after a failed save too, so the window does not stay open waiting for a
                // user.
                window.reject();
            });
        });
        timer->start(20);
    }
    return window.RunGeneration(SampleRun);
}
