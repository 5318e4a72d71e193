// Help on the log's messages: the topic table (message code -> help context),
// the F1 rule of the output window, and the help opener that shows the HTML
// pages of the installation folder (Help/<base>_<1031|1033>/<context>.html,
// Help/<base>.html for the contents) with the desktop's URL opener.
#pragma once

#include "ui/log_model.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tarvik {

// The help commands of the application help.
inline constexpr unsigned HELP_CONTEXT = 0x0001;
inline constexpr unsigned HELP_CONTENTS = 0x0003;
inline constexpr unsigned HELP_FINDER = 0x000B;

// The general topic: the log window and what to do with its messages.
inline constexpr std::uint32_t kGeneralHelpTopic = 562;

struct HelpTopic {
    std::int32_t nCode;
    std::uint32_t nContext;
};
// The topic table as (code, context) pairs, ended by the pair with code -1.
std::span<const HelpTopic> HelpTopicTable();
// The context of `code`, searched from the start of the table; nothing for a
// code the table does not hold (-1 included).
std::optional<std::uint32_t> HelpTopicForCode(std::int32_t code);
// The two general codes that have no help.
inline bool HasNoHelp(std::int32_t code) {
    return code == 1999 || code == 9999;
}
// The topic that F1 opens for a message: nothing for 1999 and 9999, the table's
// context, else the general topic.
std::optional<std::uint32_t> HelpTopicForMessage(std::int32_t code);

// What F1 does in the output window.
struct F1Action {
    enum class Kind { OpenHelp, NoHelpBox } kind = Kind::OpenHelp;
    std::uint32_t nContext = kGeneralHelpTopic;  // with OpenHelp
    bool bDefaultHandling = false;               // the key's default handling follows
};
// The F1 rule for the log's selected entry; `focusOnMessages`: the message list has the focus.
F1Action F1Rule(const LogModel& log, bool focusOnMessages);

// Where the help lives. The installation folder is asked afresh for every request.
struct HelpSettings {
    std::function<std::string()> installFolder;  // the suite's installation folder (registry value "PATH")
    std::string strBaseName = "Tarvik";          // the executable's base name
    std::string strLanguageCode = "1031";        // "1031" for the language "DEU", else "1033"
    // Opens a file URL; empty: the desktop's URL opener (xdg-open).
    std::function<bool(const std::string& url)> openUrl;
};

class HelpOpener {
public:
    HelpOpener() = default;
    explicit HelpOpener(HelpSettings settings) : m_settings(std::move(settings)) {}
    const HelpSettings& Settings() const { return m_settings; }

    // The page of a help request: HELP_CONTEXT `data` gives the context page,
    // HELP_CONTENTS and HELP_FINDER the contents; nothing when the installation
    // folder is unknown or the page does not exist.
    std::optional<std::filesystem::path> PageFor(unsigned command, std::uint32_t data) const;
    // The application help: opens the page, or does nothing. True when a page was handed to the opener.
    bool WinHelp(std::uint32_t data, unsigned command = HELP_CONTEXT) const;

private:
    HelpSettings m_settings;
};

// Carries out the F1 rule: the help page, or the box telling that 1999 and 9999 have no help.
F1Action HandleF1(const LogModel& log, bool focusOnMessages, const HelpOpener& help);

// The language code of the help folder for a language name: "1031" for exactly "DEU", else "1033".
std::string HelpLanguageCode(std::string_view languageName);
// A file URL of an absolute path (percent-encoded).
std::string FileUrl(const std::filesystem::path& path);
// The desktop's URL opener: xdg-open, not waited for.
bool OpenUrlWithDesktop(const std::string& url);

}  // namespace tarvik
