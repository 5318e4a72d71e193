// What a front-end needs besides the log: the header text of the window, where
// the help lives, and how the double-click rule reads the project environment.
// The application object fills it at start-up.
#pragma once

#include "ui/editor.h"
#include "ui/help.h"

#include <functional>
#include <string>

namespace tarvik {

struct FrontEndSettings {
    std::string strHeader = "Tarvik";  // the tool's name and its version text
    HelpSettings help;
    std::function<EditorEnvironment()> editorEnvironment;
};

}  // namespace tarvik
