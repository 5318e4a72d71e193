// The message log; see log_model.h.
#include "ui/log_model.h"

#include "services/localisation.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <map>

namespace tarvik {

namespace {
// Keeps the run's message log and passes each new line on to the attached view, if there is one.
// The free functions at the end forward to the one installed LogModel; without it they do nothing
// or return 0. A message is formatted, counted, stored and selected before the view hears of it,
// so the view finds the model up to date. AddFinalLines closes the list with summaries and hints,
// and ApplyAutoClose then tells whether the window may close by itself.
LogModel*& Installed() {
    static LogModel* s_pLog = nullptr;
    return s_pLog;
}

constexpr int kEscapeHint = 10068;       // "< Um das Fenster zu schliessen, ... 'ESC' Taste ! >"
constexpr int kF1Hint = 10098;           // "<Markieren Sie den Fehler und drücken Sie F1 für Hilfe>"
constexpr int kDoubleClickHint = 10171;  // "<Fehlercodes 1000-1999: Doppelklick zum Bearbeiten möglich!>"
constexpr int kSavedMaskHint = 10238;  // "<Dies ist nur möglich, solange die Maske nicht neu gespeichert wurde, ...>"

// The one table of the codes that are no errors. Warnings: the object is still taken
// as the project gives it, or with a stand-in the panel can show. Notes: the run tells
// of a change it has followed. Every other numbered message is an error.
struct CodeSeverity {
    std::int32_t nCode;
    std::string_view severity;
};
constexpr CodeSeverity kSeverities[] = {
    {15, "warning"},  // a text ID repeated: the first text stays
    {30, "warning"},  // a logical ID undetermined, an unknown font or an external image: taken all the same
    {37, "warning"},  // characters the code page lacks: shown as "?"
    {38, "note"},     // a self-defined data point deleted
    {39, "note"},     // a self-defined data point changed
};
}  // namespace

// A negative nField means that no element index is set, as 0 is a valid index. Line and column are
// not looked at, since ContextText shows them only together with a file.
bool MessageContext::Empty() const {
    return strMask.empty() && nMaskId == 0 && nField < 0 && nElementId == 0 && strField.empty() && !HasObject() &&
           strFile.empty();
}

// The ID is optional so that an object with ID 0 differs from one without an ID.
MessageContext ObjectContext(std::string kind, std::optional<std::uint32_t> id, std::string name) {
    MessageContext c;
    c.strObjectKind = std::move(kind);
    c.nObjectId = id;
    c.strObjectName = std::move(name);
    return c;
}

// A line or column of 0 stands for unknown and is left out of the text.
MessageContext FileContext(std::string file, std::uint32_t line, std::uint32_t column) {
    MessageContext c;
    c.strFile = std::move(file);
    c.nLine = line;
    c.nColumn = column;
    return c;
}

// Kind "font", ID 7 and name "Arial" give "font 7 'Arial'"; a missing ID or name is skipped.
std::string ObjectText(const MessageContext& c) {
    if (!c.HasObject()) {
        return {};
    }
    std::string text = c.strObjectKind;
    if (c.nObjectId) {
        text += fmt::format(" {}", *c.nObjectId);
    }
    if (!c.strObjectName.empty()) {
        text += fmt::format(" '{}'", c.strObjectName);
    }
    return text;
}

// Mask, file and field are joined by commas, and the object follows after a colon: "mask 'MAIN'
// element 3 (ID 1005), field text: font 7". Element and mask IDs appear only with a mask name, so
// a context that is not Empty() can still give an empty text.
std::string ContextText(const MessageContext& c) {
    std::string text;
    const auto part = [&text](const std::string& more) {
        if (!text.empty()) {
            text += ", ";
        }
        text += more;
    };
    if (!c.strMask.empty()) {
        std::string mask = fmt::format("mask '{}'", c.strMask);
        // The most exact position wins: the element index, with its ID when known, then the
        // element ID alone, then the mask's own ID.
        if (c.nField >= 0) {
            mask += fmt::format(" element {}", c.nField);
            if (c.nElementId != 0) {
                mask += fmt::format(" (ID {})", c.nElementId);
            }
        } else if (c.nElementId != 0) {
            mask += fmt::format(" element ID {}", c.nElementId);
        } else if (c.nMaskId != 0) {
            mask += fmt::format(" (ID {})", c.nMaskId);
        }
        part(mask);
    }
    if (!c.strFile.empty()) {
        std::string file = fmt::format("file '{}'", c.strFile);
        if (c.nLine != 0) {
            file += fmt::format(" line {}", c.nLine);
            if (c.nColumn != 0) {
                file += fmt::format(" column {}", c.nColumn);
            }
        }
        part(file);
    }
    if (!c.strField.empty()) {
        part("field " + c.strField);
    }
    if (c.HasObject()) {
        text += text.empty() ? ObjectText(c) : ": " + ObjectText(c);
    }
    return text;
}

std::string_view MessageSeverity(std::int32_t code) {
    for (const CodeSeverity& entry : kSeverities) {
        if (entry.nCode == code) {
            return entry.severity;
        }
    }
    return "error";
}

std::string RepeatSummaryLine(const RepeatedCode& repeat) {
    std::string first = ContextText(repeat.firstContext);
    if (first.empty()) {
        // Without a context text the first message stands in, less its number, which the summary
        // already shows: "RG0015: abc" becomes "abc". A line without ": " is taken whole.
        const std::size_t colon = repeat.strFirstLine.find(": ");
        first = colon == std::string::npos ? repeat.strFirstLine : repeat.strFirstLine.substr(colon + 2);
    }
    return fmt::format("RG{:04d} \u00d7 {}, first: {}", repeat.nCode, repeat.nCount, first);
}

// The text is passed as an argument and not as the format, so percent signs in it stay as they
// are. Codes are padded to four digits, 15 to "RG0015", while longer ones keep all their digits.
std::string FormatMessageLine(std::int32_t code, std::string_view text) {
    return fmt::sprintf("RG%04d: %s", code, std::string(text));
}

// Passes false where the explicit Pump passes true, so a view can tell a call made ahead of a line
// from a requested one.
void LogModel::PumpBeforeLine() {
    if (m_pView != nullptr) {
        m_pView->Pump(false);
    }
}

void LogModel::Pump() {
    if (m_pView != nullptr) {
        m_pView->Pump(true);
    }
}

// Finished steps plus the finished share of the current one: 1 of 4 steps with 5 of 10 items gives
// (1 + 0.5) / 4 = 0.375. The counts are capped, and items no longer add anything once all steps
// are done, so the result stays between 0 and 1.
double RunProgress::Fraction() const {
    if (nSteps == 0) {
        return 0.0;
    }
    double done = double(std::min(nStepsDone, nSteps));
    if (nItems > 0 && nStepsDone < nSteps) {
        done += double(std::min(nItemsDone, nItems)) / double(nItems);
    }
    return done / double(nSteps);
}

void LogModel::SetStepProgress(std::size_t done, std::size_t total) {
    // The item counts go back to 0, so a step has to be reported before its items. Otherwise the
    // items of the previous step would count towards the new one.
    m_progress = RunProgress{done, total, 0, 0};
    if (m_pView != nullptr) {
        m_pView->ProgressChanged();
    }
}

void LogModel::SetItemProgress(std::size_t done, std::size_t total) {
    m_progress.nItemsDone = done;
    m_progress.nItems = total;
    if (m_pView != nullptr) {
        m_pView->ProgressChanged();
    }
}

void LogModel::AddProgressLine(std::string_view text) {
    PumpBeforeLine();
    // When lines are not kept, the view gets a temporary string that ends with the call, so a view
    // that needs the text later must copy it.
    if (!m_bKeepLines) {
        if (m_pView != nullptr) {
            m_pView->ProgressLineAdded(std::string(text));
        }
        return;
    }
    m_astrProgress.emplace_back(text);
    if (m_pView != nullptr) {
        m_pView->ProgressLineAdded(m_astrProgress.back());
    }
}

void LogModel::AddSizeLine(std::string_view text) {
    PumpBeforeLine();
    if (!m_bKeepLines) {
        if (m_pView != nullptr) {
            m_pView->SizeLineAdded(std::string(text));
        }
        return;
    }
    m_astrSizes.emplace_back(text);
    if (m_pView != nullptr) {
        m_pView->SizeLineAdded(m_astrSizes.back());
    }
}

// The context names both the mask shown in the note and the one for the editor. With an empty
// context the element ID is left out of the displayed position, but the entry's data still holds
// it.
void LogModel::AddMessage(std::string_view text, std::int32_t code, std::string_view context, std::uint32_t elementId) {
    MessageContext where;
    where.strMask = std::string(context);
    where.nElementId = context.empty() ? 0 : elementId;
    PumpBeforeLine();
    ++m_nNumbered;
    AddEntry({FormatMessageLine(code, text), CErrData{code, std::string(context), elementId, std::move(where)}}, true,
             true);
}

void LogModel::AddMessage(std::string_view text, std::int32_t code, MessageContext context) {
    AddMessage(text, code, {}, 0, std::move(context));
}

// The editor's mask and element ID are kept apart from the displayed context, so a message can
// describe a place without offering it to the double-click rule; the overload above passes an
// empty mask and 0 for that.
void LogModel::AddMessage(std::string_view text, std::int32_t code, std::string_view editorMask, std::uint32_t editorId,
                          MessageContext context) {
    PumpBeforeLine();
    // Each code counts here whatever its severity, so warnings and notes raise the number too.
    ++m_nNumbered;
    AddEntry({FormatMessageLine(code, text), CErrData{code, std::string(editorMask), editorId, std::move(context)}},
             true, true);
}

std::vector<RepeatedCode> LogModel::RepeatedCodes() const {
    std::vector<RepeatedCode> codes;
    // Maps a code to its index in `codes`, which keeps the summaries in the order of first
    // appearance. The indices hold only until the erase at the end.
    std::map<std::int32_t, std::size_t> at;
    for (const MessageLine& line : m_aMessages) {
        // Hints and summaries carry code -1 and are passed over here, so they never count as
        // repeated messages.
        if (!line.data || line.data->m_nCode < 0) {
            continue;
        }
        const auto [it, bNew] = at.emplace(line.data->m_nCode, codes.size());
        if (bNew) {
            // The count starts at 0 because the increment below also covers the first line. Codes
            // 15, 30, 15 end as 2 and 1, and only 15 is left after the erase.
            codes.push_back({line.data->m_nCode, 0, line.strText, line.data->m_context});
        }
        RepeatedCode& repeat = codes[it->second];
        ++repeat.nCount;
        // A message of two lines carries its context on the second: the first context met.
        if (repeat.firstContext.Empty()) {
            repeat.firstContext = line.data->m_context;
        }
    }
    std::erase_if(codes, [](const RepeatedCode& r) { return r.nCount < 2; });
    return codes;
}

// Does not raise the numbered count, but a line whose data has a code of 0 or more still takes
// part in RepeatedCodes and HasMessageCodeIn.
void LogModel::AddMessageLine(std::string_view text, std::optional<CErrData> data) {
    PumpBeforeLine();
    AddEntry({std::string(text), std::move(data)}, false, true);
}

void LogModel::AddEntry(MessageLine line, bool numbered, bool select) {
    m_aMessages.push_back(std::move(line));
    // The newest line takes over the selection; without `select` the earlier selection stays.
    if (select) {
        m_nSelected = m_aMessages.size() - 1;
    }
    if (m_pView != nullptr) {
        m_pView->MessageLineAdded(m_aMessages.back(), numbered, select);
    }
}

// Both bounds belong to the range, and lines without data are passed over.
bool LogModel::HasMessageCodeIn(std::int32_t low, std::int32_t high) const {
    for (const MessageLine& line : m_aMessages) {
        if (line.data && line.data->m_nCode >= low && line.data->m_nCode <= high) {
            return true;
        }
    }
    return false;
}

// No index, or one past the end of the list, clears the selection.
void LogModel::SelectMessage(std::optional<std::size_t> index) {
    m_nSelected = index && *index < m_aMessages.size() ? index : std::nullopt;
}

// The pointer leads into the stored entry, so use it before the log is changed. It is null without
// a selection or when the selected line has no data.
const CErrData* LogModel::SelectedData() const {
    if (!m_nSelected || *m_nSelected >= m_aMessages.size()) {
        return nullptr;
    }
    const MessageLine& line = m_aMessages[*m_nSelected];
    return line.data ? &*line.data : nullptr;
}

void LogModel::AddFinalLines() {
    // A run without messages gets no hints, so the list stays empty and ApplyAutoClose can still
    // return true.
    if (m_aMessages.empty()) {
        return;
    }
    Pump();
    // The repeated codes are collected once before the loop, so the lines added inside it do not
    // disturb the iteration. The view is told of each summary twice, as a RepeatedCode and as a
    // plain unnumbered line.
    for (const RepeatedCode& repeat : RepeatedCodes()) {
        if (m_pView != nullptr) {
            m_pView->RepeatSummaryAdded(repeat);
        }
        AddMessageLine(RepeatSummaryLine(repeat), CErrData{-1, {}, 0});
    }
    AddMessageLine(LocalString(kF1Hint), CErrData{-1, {}, 0});
    if (HasMessageCodeIn(1000, 1999)) {
        AddMessageLine(LocalString(kDoubleClickHint), CErrData{-1, {}, 0});
        // The condition line has no data and is not selected: the double-click hint stays so.
        PumpBeforeLine();
        AddEntry({LocalString(kSavedMaskHint), std::nullopt}, false, false);
    }
    Pump();
}

// One key press or one line in the message list, numbered or not, keeps the window open; the
// reason to stay is then shown as the Escape hint after a blank line.
bool LogModel::ApplyAutoClose() {
    if (!m_bKeyPressed && m_aMessages.empty()) {
        return true;
    }
    AddProgressLine("");
    AddProgressLine(LocalString(kEscapeHint));
    return false;
}

LogModel* CurrentLog() {
    return Installed();
}

// The log is neither copied nor deleted here, so it must live as long as it is installed. The
// previous one is returned for the caller to put back; null leaves no log installed.
LogModel* InstallLog(LogModel* log) {
    LogModel* previous = Installed();
    Installed() = log;
    return previous;
}

void AddProgressLine(std::string_view text) {
    if (LogModel* log = CurrentLog()) {
        log->AddProgressLine(text);
    }
}

void AddSizeLine(std::string_view text) {
    if (LogModel* log = CurrentLog()) {
        log->AddSizeLine(text);
    }
}

void AddMessage(std::string_view text, std::int32_t code, std::string_view context, std::uint32_t elementId) {
    if (LogModel* log = CurrentLog()) {
        log->AddMessage(text, code, context, elementId);
    }
}

void AddMessage(std::string_view text, std::int32_t code, MessageContext context) {
    if (LogModel* log = CurrentLog()) {
        log->AddMessage(text, code, std::move(context));
    }
}

void AddMessage(std::string_view text, std::int32_t code, std::string_view editorMask, std::uint32_t editorId,
                MessageContext context) {
    if (LogModel* log = CurrentLog()) {
        log->AddMessage(text, code, editorMask, editorId, std::move(context));
    }
}

void AddNotification(std::string_view text, RunNotification::Kind kind) {
    if (LogModel* log = CurrentLog()) {
        log->AddNotification(text, kind);
    }
}

void AddMessageLine(std::string_view text, std::optional<CErrData> data) {
    if (LogModel* log = CurrentLog()) {
        log->AddMessageLine(text, std::move(data));
    }
}

void PumpMessages() {
    if (LogModel* log = CurrentLog()) {
        log->Pump();
    }
}

void ReportStepProgress(std::size_t done, std::size_t total) {
    if (LogModel* log = CurrentLog()) {
        log->SetStepProgress(done, total);
    }
}

void ReportItemProgress(std::size_t done, std::size_t total) {
    if (LogModel* log = CurrentLog()) {
        log->SetItemProgress(done, total);
    }
}

void AddFinalLines() {
    if (LogModel* log = CurrentLog()) {
        log->AddFinalLines();
    }
}

// A result of 0 can mean a run without messages or no installed log.
std::size_t NumberedMessageCount() {
    const LogModel* log = CurrentLog();
    return log != nullptr ? log->NumberedMessageCount() : 0;
}

void CountUnnumberedFailure() {
    if (LogModel* log = CurrentLog()) {
        log->CountUnnumberedFailure();
    }
}

std::size_t UnnumberedFailureCount() {
    const LogModel* log = CurrentLog();
    return log != nullptr ? log->UnnumberedFailureCount() : 0;
}

// Adds the failures that were counted without a message, so a run can count as failed even though
// its message list is empty.
std::size_t RunFailureCount() {
    return NumberedMessageCount() + UnnumberedFailureCount();
}

}  // namespace tarvik
