// The window front-end: the output window over the run's log, with Qt's message boxes. The program loads it as
// a shared object of its own (ui/front_end_choice.h) only when a window is shown.
#pragma once

#include "ui/front_end_choice.h"
#include "ui/front_end_settings.h"

#include <functional>

namespace tarvik {

// The window front-end alone; a QApplication must exist.
int RunWindowFrontEnd(const FrontEndSettings& settings, const std::function<int()>& generation);

// The QApplication of the process and the window front-end in it.
int RunWindowApplication(const FrontEndSettings& settings, const std::function<int()>& generation, int argc,
                         char** argv);

}  // namespace tarvik

// The entry of the window's shared object (kWindowModuleEntry).
extern "C" int tarvik_RunWindow(const tarvik::WindowModuleCall* call);
