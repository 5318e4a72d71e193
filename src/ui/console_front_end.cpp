// The console front-end; see console_front_end.h.
#include "ui/console_front_end.h"

#include "platform/std_streams.h"
#include "ui/help.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace tarvik {

namespace {
// Texts come from projects and catalogs: never let a stray byte stop the output.
std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The context's fields, those that are known.
void AddContextFields(nlohmann::json& j, const MessageContext& c) {
    if (!c.strMask.empty()) {
        j["mask"] = c.strMask;
    }
    if (c.nMaskId != 0) {
        j["maskId"] = c.nMaskId;
    }
    if (c.nField >= 0) {
        j["fieldNumber"] = c.nField;
    }
    if (!c.strField.empty()) {
        j["field"] = c.strField;
    }
    if (c.HasObject()) {
        nlohmann::json object = {{"kind", c.strObjectKind}};
        if (c.nObjectId) {
            object["id"] = *c.nObjectId;
        }
        if (!c.strObjectName.empty()) {
            object["name"] = c.strObjectName;
        }
        j["object"] = std::move(object);
    }
    if (!c.strFile.empty()) {
        j["file"] = c.strFile;
        if (c.nLine != 0) {
            j["fileLine"] = c.nLine;
        }
        if (c.nColumn != 0) {
            j["fileColumn"] = c.nColumn;
        }
    }
    const std::string note = ContextText(c);
    if (!note.empty()) {
        j["note"] = note;
    }
}
}  // namespace

std::string MessageJson(const MessageLine& line) {
    nlohmann::json j;
    const CErrData data = line.data.value_or(CErrData{});
    j["code"] = data.m_nCode;
    j["severity"] = MessageSeverity(data.m_nCode);
    // The line is "RG%04d: " and the text; the text alone follows the prefix.
    const std::size_t colon = line.strText.find(": ");
    j["text"] = colon == std::string::npos ? line.strText : line.strText.substr(colon + 2);
    j["line"] = line.strText;
    j["context"] = data.m_strContext;
    j["elementId"] = data.m_nElementId;
    const std::optional<std::uint32_t> topic = HelpTopicForMessage(data.m_nCode);
    j["helpTopic"] = topic ? nlohmann::json(*topic) : nlohmann::json(nullptr);
    AddContextFields(j, data.m_context);
    return Dump(j);
}

std::string RepeatJson(const RepeatedCode& repeat) {
    nlohmann::json j;
    j["repeated"] = repeat.nCode;
    j["severity"] = MessageSeverity(repeat.nCode);
    j["count"] = repeat.nCount;
    j["line"] = RepeatSummaryLine(repeat);
    nlohmann::json first;
    first["line"] = repeat.strFirstLine;
    AddContextFields(first, repeat.firstContext);
    j["first"] = std::move(first);
    return Dump(j);
}

namespace {

// Both streams lead to the same file, terminal or pipe (so their order shows).
bool SameDestination(std::FILE* a, std::FILE* b) {
    struct stat sa {};
    struct stat sb {};
    if (a == nullptr || b == nullptr || fstat(fileno(a), &sa) != 0 || fstat(fileno(b), &sb) != 0) {
        return true;  // not known: keep the order
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

ConsoleView::ConsoleView(bool json, std::FILE* out, std::FILE* err)
    : m_bJson(json), m_pOut(out), m_pErr(err), m_bSharedDestination(SameDestination(out, err)) {}

void ConsoleView::Write(std::FILE* stream, const std::string& line) {
    // One write of the line with its line feed (standard error has no buffer).
    m_strLine.assign(line);
    m_strLine += '\n';
    WriteTo(stream, m_strLine);  // output lost on standard output is reported at the end of main
}

void ConsoleView::WriteNow(std::FILE* stream, const std::string& line) {
    if (m_bSharedDestination) {
        Flush();
    }
    Write(stream, line);
    FlushTo(stream);
}

void ConsoleView::Flush() {
    FlushTo(m_pOut);
}

void ConsoleView::ProgressLineAdded(const std::string& text) {
    Write(m_pOut, text);
}

void ConsoleView::SizeLineAdded(const std::string& text) {
    Write(m_pOut, text);
}

void ConsoleView::MessageLineAdded(const MessageLine& line, bool numbered, bool /*selected*/) {
    if (!numbered) {
        return;  // the window's hints: nothing to press or click here
    }
    if (m_bJson) {
        WriteNow(m_pErr, MessageJson(line));
        return;
    }
    // The line as it is, then the note line of its context, in one write.
    const std::string note = line.data ? ContextText(line.data->m_context) : std::string();
    WriteNow(m_pErr, note.empty() ? line.strText : line.strText + "\n  " + note);
}

void ConsoleView::RepeatSummaryAdded(const RepeatedCode& repeat) {
    WriteNow(m_pErr, m_bJson ? RepeatJson(repeat) : RepeatSummaryLine(repeat));
}

void ConsoleView::MessageBox(const std::string& text, MessageIcon icon) {
    if (m_bJson) {
        WriteNow(m_pErr, Dump({{"messageBox", text}, {"icon", MessageIconName(icon)}}));
    } else {
        WriteNow(m_pErr, "tarvik: " + text);
    }
}

int RunConsoleFrontEnd(bool json, const std::function<int()>& generation, std::FILE* out, std::FILE* err) {
    LogModel log;
    log.SetKeepLines(false);  // written once, never shown again
    ConsoleView view(json, out, err);
    log.SetView(&view);
    const ScopedLog installed(log);
    const ScopedMessageBoxHandler boxes(
        [&view](const std::string& text, MessageIcon icon) { view.MessageBox(text, icon); });
    const int result = generation ? generation() : 0;
    view.Flush();
    return result;
}

}  // namespace tarvik
