// The choice of the front-end and its run: the console without a display or
// with --console, else the output window. The generation runs inside either
// and returns the process's exit code (0 image written without messages,
// 1 set-up failed, 2 written with messages, 3 stopped without an image).
//
// The window lives in a shared object of its own (the Qt front-end, ui/qt/),
// loaded only when a window is shown: a console run never loads Qt.
#pragma once

#include "ui/front_end_settings.h"

#include <filesystem>
#include <functional>
#include <string>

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

// What the program hands the window's shared object: the settings, the generation, the arguments for Qt.
struct WindowModuleCall {
    const FrontEndSettings* settings = nullptr;
    const std::function<int()>* generation = nullptr;
    int argc = 0;
    char** argv = nullptr;
};
// The one function the window's shared object exports (C linkage), and its type.
inline constexpr const char* kWindowModuleEntry = "tarvik_RunWindow";
using WindowModuleEntry = int (*)(const WindowModuleCall*);
// The file of the window's shared object, relative to the folder of the running program: bin/ (or the build's
// src/) beside lib/tarvik/.
inline constexpr const char* kWindowModuleFile = "../lib/tarvik/tarvik_window.so";

// Where the window's shared object of the running program is (from /proc/self/exe, never the working folder);
// empty when the program's own path cannot be read.
std::filesystem::path WindowModulePath();

// Runs `generation` in the selected front-end and returns its result. A window without a display (no
// DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM), or a window whose shared object cannot be loaded,
// writes one line "tarvik: ..." to standard error and returns 1 without running the generation.
int RunFrontEnd(const FrontEndChoice& options, const FrontEndSettings& settings, const std::function<int()>& generation,
                int argc, char** argv);

}  // namespace tarvik
