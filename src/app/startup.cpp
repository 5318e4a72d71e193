// The start-up before the output window opens: the language of the texts, the
// user's local settings folder, the installation folder and the help path.
#include "app/settings_file.h"
#include "app/tarvik_app.h"
#include "services/localisation.h"
#include "services/registry.h"

#include <filesystem>

namespace tarvik {

namespace {

// The name of the program file without folder and extension.
std::string ProgramBaseName(std::string_view programPath) {
    std::string base = std::filesystem::path(std::string(programPath)).stem().string();
    return base.empty() ? std::string("Tarvik") : base;
}

}  // namespace

FrontEndSettings CTarvikApp::InitInstance(std::string_view programPath) {
    // The language of every later LocalString: by name, else by number; with
    // neither the German defaults stay.
    if (const auto name = GetRegistryKestaGraphIIString("Language")) {
        m_strLanguageName = *name;
        InitMultiLanguage("Tarvik", m_strLanguageName);
    } else if (const auto number = GetRegistryKestaGraphIIBin("Language")) {
        InitMultiLanguage("Tarvik", static_cast<int>(*number));
    }

    SetLocalSettingsFolder(GetLocalUserFolder().string());
    m_strInstallPath = GetRegistryKestaSoftString("PATH").value_or(std::string());

    m_strBaseName = ProgramBaseName(programPath);
    const std::string languageCode = HelpLanguageCode(m_strLanguageName);
    m_strHelpPath = m_strInstallPath + "/Help/" + m_strBaseName + "_" + languageCode;

    FrontEndSettings settings;
    // The help opener asks for the installation folder afresh on every request.
    settings.help.installFolder = [] { return GetRegistryKestaSoftString("PATH").value_or(std::string()); };
    settings.help.strBaseName = m_strBaseName;
    settings.help.strLanguageCode = languageCode;
    // The double-click rule reads the environment that the set-up resolved.
    settings.editorEnvironment = [this] {
        EditorEnvironment environment;
        if (!m_strProjectSet.empty()) {
            environment.strProjectName = CSettingsFile(m_strProjectSet).GetString("Config", "Name", "", false);
        }
        environment.strDevicePath = m_strDevicePath;
        environment.strDeviceSet = m_strDeviceSet;
        environment.strInstallFolder = GetRegistryKestaSoftString("PATH").value_or(std::string());
        return environment;
    };
    return settings;
}

}  // namespace tarvik
