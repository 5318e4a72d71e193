// The front-end selection and the window's shared object; see front_end_choice.h.
#include "ui/front_end_choice.h"

#include "platform/std_streams.h"
#include "ui/console_front_end.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

namespace tarvik {

namespace {
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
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

std::filesystem::path WindowModulePath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) {
        return {};
    }
    return (program.parent_path() / kWindowModuleFile).lexically_normal();
}

int RunFrontEnd(const FrontEndChoice& options, const FrontEndSettings& settings, const std::function<int()>& generation,
                int argc, char** argv) {
    if (UsesConsole(options)) {
        return RunConsoleFrontEnd(options.bJson, generation);
    }
    // Qt would end the process with its plug-in message: say it in one line instead.
    if (!HasDisplay() && !IsSet("QT_QPA_PLATFORM")) {
        PrintTo(stderr,
                "tarvik: --window needs a display (DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen); "
                "--console runs without one\n");
        return 1;
    }
    const std::filesystem::path module = WindowModulePath();
    // The object stays loaded until the process ends: Qt keeps its own state in it.
    void* handle = module.empty() ? nullptr : dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        PrintTo(stderr, "tarvik: the output window cannot be loaded ({}); --console runs without it\n",
                why != nullptr ? why : "the program's own folder is unknown");
        return 1;
    }
    const auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(handle, kWindowModuleEntry));
    if (entry == nullptr) {
        PrintTo(stderr, "tarvik: the output window cannot be loaded ({}: no entry {}); --console runs without it\n",
                module.string(), kWindowModuleEntry);
        return 1;
    }
    const WindowModuleCall call{&settings, &generation, argc, argv};
    return entry(&call);
}

}  // namespace tarvik
