// The topic table, the F1 rule and the help opener; see help.h.
#include "ui/help.h"

#include "platform/fs.h"
#include "services/localisation.h"
#include "ui/launcher.h"
#include "ui/message_box.h"

#include <fmt/format.h>

namespace tarvik {

namespace {

// Maps message codes to help contexts, decides what F1 does and opens the matching HTML page.
// HandleF1 gets the decision from F1Rule, then either shows a box or passes the context to
// HelpOpener::WinHelp. WinHelp lets PageFor find an existing file and gives its URL to the
// configured opener or, without one, to xdg-open.
constexpr int kNoHelp = 10187;  // "Für die Meldungen 1999 und 9999 gibt es keine Hilfe."

// The tool's own codes of the size budgets (9001, 9002) follow the system's
// table; their pages carry the code's number. The pair with code -1 ends it.
constexpr HelpTopic kHelpTopics[] = {
    {1, 917},  {2, 918},  {3, 919},  {4, 920},  {5, 921},         {6, 922},     {7, 923},     {8, 924},  {9, 926},
    {10, 927}, {11, 928}, {12, 929}, {13, 931}, {14, 932},        {15, 934},    {16, 935},    {17, 936}, {18, 937},
    {19, 938}, {20, 939}, {21, 941}, {22, 942}, {23, 944},        {24, 945},    {25, 946},    {26, 947}, {27, 948},
    {28, 949}, {29, 950}, {30, 951}, {31, 964}, {32, 962},        {33, 963},    {34, 955},    {35, 956}, {36, 957},
    {37, 958}, {38, 959}, {39, 960}, {40, 961}, {41, 0xFFFFFFFF}, {9001, 9001}, {9002, 9002}, {-1, 0},
};

}  // namespace

std::span<const HelpTopic> HelpTopicTable() {
    return kHelpTopics;
}

std::optional<std::uint32_t> HelpTopicForCode(std::int32_t code) {
    // The end pair is tested before the comparison, so -1 never matches. It must stay last, as
    // nothing else stops the loop. Contexts follow no fixed offset: code 8 gives 924, code 9 gives
    // 926.
    for (const HelpTopic* p = kHelpTopics; p->nCode != -1; ++p) {
        if (p->nCode == code) {
            return p->nContext;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> HelpTopicForMessage(std::int32_t code) {
    if (HasNoHelp(code)) {
        return std::nullopt;
    }
    return HelpTopicForCode(code).value_or(kGeneralHelpTopic);
}

F1Action F1Rule(const LogModel& log, bool focusOnMessages) {
    // Without the focus on the messages the selection is ignored, and F1 opens the general topic.
    const CErrData* data = focusOnMessages ? log.SelectedData() : nullptr;
    if (data == nullptr) {
        return {F1Action::Kind::OpenHelp, kGeneralHelpTopic, true};
    }
    if (HasNoHelp(data->m_nCode)) {
        return {F1Action::Kind::NoHelpBox, 0, false};
    }
    if (const std::optional<std::uint32_t> context = HelpTopicForCode(data->m_nCode)) {
        return {F1Action::Kind::OpenHelp, *context, false};
    }
    // Reached by codes outside the table, such as 1000 or the -1 of the log's hint lines.
    return {F1Action::Kind::OpenHelp, kGeneralHelpTopic, true};
}

std::optional<std::filesystem::path> HelpOpener::PageFor(unsigned command, std::uint32_t data) const {
    // An unset callback counts as an unknown folder, so no page is found.
    const std::string folder = m_settings.installFolder ? m_settings.installFolder() : std::string();
    if (folder.empty()) {
        return std::nullopt;
    }
    std::filesystem::path page = std::filesystem::path(folder) / "Help";
    if (command == HELP_CONTEXT) {
        // With the default settings and context 562 the page is Help/Tarvik_1031/562.html.
        page /= fmt::format("{}_{}", m_settings.strBaseName, m_settings.strLanguageCode);
        page /= fmt::format("{}.html", data);
    } else if (command == HELP_CONTENTS || command == HELP_FINDER) {
        page /= m_settings.strBaseName + ".html";
    } else {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> found = FileSystem::instance().resolve(page);
    if (!found || !FileSystem::instance().isFile(*found)) {
        return std::nullopt;
    }
    return found;
}

bool HelpOpener::WinHelp(std::uint32_t data, unsigned command) const {
    const std::optional<std::filesystem::path> page = PageFor(command, data);
    if (!page) {
        return false;
    }
    const std::string url = FileUrl(std::filesystem::absolute(*page));
    return m_settings.openUrl ? m_settings.openUrl(url) : OpenUrlWithDesktop(url);
}

F1Action HandleF1(const LogModel& log, bool focusOnMessages, const HelpOpener& help) {
    const F1Action action = F1Rule(log, focusOnMessages);
    if (action.kind == F1Action::Kind::NoHelpBox) {
        ShowMessageBox(LocalString(kNoHelp), MessageIcon::None);
    } else {
        // The result is dropped, so the returned action tells what the rule chose, not whether a
        // page opened.
        help.WinHelp(action.nContext, HELP_CONTEXT);
    }
    return action;
}

std::string HelpLanguageCode(std::string_view languageName) {
    return languageName == "DEU" ? "1031" : "1033";
}

std::string FileUrl(const std::filesystem::path& path) {
    std::string url = "file://";
    // Works on bytes, so a UTF-8 "ü" becomes %C3%BC and a blank %20. The unsigned type keeps bytes
    // above 127 from being formatted as negative numbers.
    for (const unsigned char c : path.native()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        url += plain ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    }
    return url;
}

bool OpenUrlWithDesktop(const std::string& url) {
    // The name has no "/", so SpawnDetached searches PATH. True means the opener was started, not
    // that it showed the page.
    return SpawnDetached({"xdg-open", url}, {}) >= 0;
}

}  // namespace tarvik
