// The double-click rule of the message list: a mask element message (codes
// 1000-1999) opens the suite's mask editor at the faulty element, either by
// activating the editor window that already shows the device's mask or by
// starting the editor with a command line naming mask, device and element.
#pragma once

#include "ui/log_model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarvik {

// What the rule reads from the project environment when it applies.
struct EditorEnvironment {
    std::string strProjectName;    // `Name` of section `Config` of Project.Set
    std::string strDevicePath;     // m_strDevicePath
    std::string strDeviceSet;      // m_strDeviceSet: the device name is its folder's name
    std::string strInstallFolder;  // registry value "PATH"
};

struct EditorRequest {
    std::string strCommandLine;  // "%s /L \"%s\" /F \"%s\" /P \"%s\" /E %d"
    std::string strTitle;        // "%s [%s] - %s"
    std::uint32_t nElementId = 0;
};

// The data of the selected entry when the rule applies: a code from 1000 to
// 1999 and a context other than "!DEFAULT_COMPONENTS"; else nothing.
const CErrData* EditableSelection(const LogModel& log);
// The editor's command line and window title for a message.
EditorRequest BuildEditorRequest(const CErrData& data, const EditorEnvironment& environment);

// The editor's message: show the element with the ID in lParam.
inline constexpr std::uint32_t kEditorShowElement = 0x401;  // WM_USER + 1
// Posted before it: restore the minimised window and bring it to the foreground.
inline constexpr std::uint32_t kSysCommand = 0x0112;         // WM_SYSCOMMAND
inline constexpr std::uint64_t kSysCommandRestore = 0xF120;  // SC_RESTORE

enum class EditorOutcome { Activated, Started, StartFailed };
// Activates the editor window titled `request.strTitle` through the window
// messages, or starts the editor (current folder) when no such window exists.
EditorOutcome OpenMaskEditor(const EditorRequest& request);

// The whole double-click rule; nothing when it does not apply. The environment
// is asked only when it does.
std::optional<EditorOutcome> HandleDoubleClick(const LogModel& log,
                                               const std::function<EditorEnvironment()>& environment);

}  // namespace tarvik
