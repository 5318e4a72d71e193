// The choice of the front-end and its run: the console without a display or
// with --console, else the output window. The generation runs inside either
// and returns the process's exit code (0 image written without messages,
// 1 set-up failed, 2 written with messages, 3 stopped without an image).
#pragma once

#include "ui/front_end_settings.h"

#include <functional>

namespace tarvik {

// What selects the front-end, filled by the program from its options: --console, --json (JSON lines on the
// console) and --window.
struct FrontEndChoice {
    bool bConsole = false;
    bool bJson = false;
    bool bWindow = false;
};

// True when a display is there: DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool HasDisplay();
// True when the options and the environment select the console front-end.
bool UsesConsole(const FrontEndChoice& options);

// Runs `generation` in the selected front-end and returns its result.
int RunFrontEnd(const FrontEndChoice& options, const FrontEndSettings& settings, const std::function<int()>& generation,
                int argc, char** argv);

// The window front-end alone; a QApplication must exist.
int RunWindowFrontEnd(const FrontEndSettings& settings, const std::function<int()>& generation);

}  // namespace tarvik
