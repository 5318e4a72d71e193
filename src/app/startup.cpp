// The start-up before the output window opens: the language of the texts, the
// user's local settings folder, the installation folder and the help path.
#include "app/tarvik_app.h"
#include "services/localisation.h"
#include "services/registry.h"
#include "support/settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tarvik {

namespace {

// The language of the messages when the suite's registry names none: the
// user's locale, as the C library takes it for messages (LC_ALL, else
// LC_MESSAGES, else LANG; an empty variable counts as unset). "de..." is
// German, everything else (also no locale at all) English.
std::string LanguageOfTheLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            const std::string_view locale(value);
            return locale.size() >= 2 && (locale[0] == 'd' || locale[0] == 'D') &&
                           (locale[1] == 'e' || locale[1] == 'E')
                       ? "DEU"
                       : "ENU";
        }
    }
    return "ENU";
}

// The name of the program file without folder and extension.
std::string ProgramBaseName(std::string_view programPath) {
    std::string base = std::filesystem::path(std::string(programPath)).stem().string();
    return base.empty() ? std::string("Tarvik") : base;
}

}  // namespace

FrontEndSettings CTarvikApp::InitInstance(std::string_view programPath) {
    // The language of every later LocalString: by name, else by number, else
    // the user's locale; a language without a catalog leaves the German defaults.
    bool loaded = false;
    if (const auto name = GetRegistryKestaGraphIIString("Language")) {
        loaded = InitMultiLanguage("Tarvik", *name);
    } else if (const auto number = GetRegistryKestaGraphIIBin("Language")) {
        loaded = InitMultiLanguage("Tarvik", static_cast<int>(*number));
    } else {
        loaded = InitMultiLanguage("Tarvik", LanguageOfTheLocale()) || InitMultiLanguage("Tarvik", "DEU");
    }
    // The help follows the language the messages come out in.
    m_strLanguageName = loaded ? CurrentLanguageName() : std::string("DEU");

    SetLocalSettingsFolder(GetLocalUserFolder().string());
    m_strInstallPath = InstallationFolder().value_or(std::string());

    m_strBaseName = ProgramBaseName(programPath);
    const std::string languageCode = HelpLanguageCode(m_strLanguageName);
    m_strHelpPath = m_strInstallPath + "/Help/" + m_strBaseName + "_" + languageCode;

    FrontEndSettings settings;
    // The help opener asks for the installation folder afresh on every request.
    settings.help.installFolder = [] { return InstallationFolder().value_or(std::string()); };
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
        environment.strInstallFolder = InstallationFolder().value_or(std::string());
        return environment;
    };
    return settings;
}

}  // namespace tarvik
