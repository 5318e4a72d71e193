// Splitting the program's arguments; see options.h.
#include "app/options.h"

#include <string_view>

namespace tarvik {

ToolOptions ParseToolOptions(int argc, const char* const* argv) {
    ToolOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with("--")) {
            if (a == "--console") {
                o.bConsole = true;
            } else if (a == "--window") {
                o.bWindow = true;
            } else if (a == "--json") {
                o.bJson = true;
            } else if (a == "--help") {
                o.bHelp = true;
            } else if (a == "--version") {
                o.bVersion = true;
            } else if (a == "--debug") {
                o.bDebug = true;
            } else {
                o.astrUnknown.emplace_back(a);
            }
            continue;
        }
        if (!o.strCommandLine.empty()) {
            o.strCommandLine += ' ';
        }
        o.strCommandLine += a;
    }
    return o;
}

std::string ToolUsage() {
    return "Usage: tarvik [OPTIONS] -f RESOURCE_FILE\n"
           "\n"
           "Compiles one device of a project into its resource image. RESOURCE_FILE lies in a\n"
           "folder of the device folder, which lies in the project folder:\n"
           "  tarvik -f /home/user/Plant/Panel1/resource/resourc.res\n"
           "\n"
           "Options:\n"
           "  --console   show progress and messages on the terminal, even with a display\n"
           "  --window    show the output window\n"
           "  --json      with the console: each numbered message as one JSON object per line\n"
           "  --debug     write the image reader's diagnostics to standard error\n"
           "  --help      show this text and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Exit codes: 0 image written without messages, 1 set-up failed, 2 image written with\n"
           "messages, 3 run stopped without writing an image.\n";
}

}  // namespace tarvik
