// The double-click rule; see editor.h.
#include "ui/editor.h"

#include "platform/window_messages.h"
#include "ui/launcher.h"

#include <fmt/printf.h>

namespace tarvik {

// Turns a double-click on the message list into an action on the mask editor. HandleDoubleClick
// takes the selected entry's data and asks for the project environment only if the entry passes
// the filter. From both it builds a command line and a window title for OpenMaskEditor. There the
// title decides: a window found under it is restored and told which element to show, otherwise the
// command line starts a new process.
const CErrData* EditableSelection(const LogModel& log) {
    const CErrData* data = log.SelectedData();
    if (data == nullptr || data->m_nCode < 1000 || data->m_nCode > 1999 ||
        data->m_strContext == "!DEFAULT_COMPONENTS") {
        return nullptr;
    }
    return data;
}

EditorRequest BuildEditorRequest(const CErrData& data, const EditorEnvironment& environment) {
    // The device name: the last folder name of the Device.Set path without its file name.
    std::string folder = environment.strDeviceSet;
    const std::size_t fileStart = folder.find_last_of('/');
    // For "/proj/Panel1/Device.Set" this leaves "/proj/Panel1" and the second search gives
    // "Panel1". A bare "Device.Set" has no folder, so the device name is empty.
    folder = fileStart == std::string::npos ? std::string() : folder.substr(0, fileStart);
    const std::size_t nameStart = folder.find_last_of('/');
    const std::string device = nameStart == std::string::npos ? folder : folder.substr(nameStart + 1);
    const std::string deviceAndProject = device + " - " + environment.strProjectName;
    const std::string editor = environment.strInstallFolder + "/Orbelle/Tessaly";

    EditorRequest request;
    // The program path goes in unquoted; ProgramArguments finds its end even when the install
    // folder contains blanks.
    request.strCommandLine = fmt::sprintf("%s /L \"%s\" /F \"%s\" /P \"%s\" /E %d", editor, data.m_strContext,
                                          environment.strDevicePath, deviceAndProject, data.m_nElementId);
    request.strTitle = fmt::sprintf("%s [%s] - %s", data.m_strContext, deviceAndProject, "Orbelle - Tessaly");
    request.nElementId = data.m_nElementId;
    return request;
}

EditorOutcome OpenMaskEditor(const EditorRequest& request) {
    const WindowAddress window = WindowTitled(request.strTitle);
    if (WindowExists(window)) {
        PostWindowMessage(window, {kSysCommand, kSysCommandRestore, 0, {}});
        PostWindowMessage(window, {kEditorShowElement, 0, request.nElementId, {}});
        return EditorOutcome::Activated;
    }
    // LaunchProgram shows its own error box, so StartFailed is only information for the caller.
    return LaunchProgram(request.strCommandLine, {}, nullptr) != 0 ? EditorOutcome::Started
                                                                   : EditorOutcome::StartFailed;
}

std::optional<EditorOutcome> HandleDoubleClick(const LogModel& log,
                                               const std::function<EditorEnvironment()>& environment) {
    const CErrData* data = EditableSelection(log);
    if (data == nullptr) {
        return std::nullopt;
    }
    // `data` points into the log's message list, so the environment callback must not add entries
    // to that log.
    return OpenMaskEditor(BuildEditorRequest(*data, environment ? environment() : EditorEnvironment{}));
}

}  // namespace tarvik
