// The message log of a run, independent of any widget: the three lists
// (progress lines, numbered messages, size lines), the data attached to each
// numbered message, the key-pressed flag and the auto-close rule. The
// generation logs through the free functions below, which forward to the log
// that a front-end has installed and do nothing while none is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Where a numbered message points: the mask and its element, the element's field,
// the object the field (or the message) refers to, and the file and line it comes
// from. Each part is optional; what is not known stays empty (0, or -1 for the field
// number).
struct MessageContext {
    std::string strMask = {};        // mask name
    std::uint32_t nMaskId = 0;       // project ID of the mask
    std::int32_t nField = -1;        // field number of the element in its mask
    std::uint32_t nElementId = 0;    // project ID of the element
    std::string strField = {};       // the field's catalogue name
    std::string strObjectKind = {};  // "data point", "text", "bitmap", "font", "mask", "menu", "driver", ...
    std::optional<std::uint32_t> nObjectId = {};
    std::string strObjectName = {};
    std::string strFile = {};   // the file the message comes from (as given to the run)
    std::uint32_t nLine = 0;    // its line, 1-based; 0 unknown
    std::uint32_t nColumn = 0;  // its column, 1-based; 0 unknown

    bool Empty() const;
    bool HasObject() const { return !strObjectKind.empty(); }
};

// A context that names an object alone ("driver", no ID, "SIMPLC"), or a file and its line.
MessageContext ObjectContext(std::string kind, std::optional<std::uint32_t> id, std::string name = {});
MessageContext FileContext(std::string file, std::uint32_t line = 0, std::uint32_t column = 0);

// The context as one line: "mask 'HAUPT' element 7 (ID 1007), field dataPoint: data
// point 33 'Kessel.T'", "file 'Alarm.adf' line 4", "driver 'SIMPLC'"; empty when the
// context is.
std::string ContextText(const MessageContext& context);
// The object part alone: "data point 33 'Kessel.T'"; empty without an object.
std::string ObjectText(const MessageContext& context);

// The severity of a message code, from the one table of the codes: "error",
// "warning" or "note".
std::string_view MessageSeverity(std::int32_t code);

// The data of one entry of the message list.
struct CErrData {
    std::int32_t m_nCode = 0;        // message code; -1 for the window's own hint lines
    std::string m_strContext;        // usually the name of the mask concerned
    std::uint32_t m_nElementId = 0;  // element ID handed to the mask editor
    MessageContext m_context = {};   // where the message points
};

// Something a run told without a number: a message box (the set-up's fatal failures
// among them), a failure of the run without a number (a failure box, the too-large
// line), the refusal of --strict.
struct RunNotification {
    enum class Kind { Box, Failure, Strict };
    std::string strText;
    Kind kind = Kind::Box;
};

// A code that occurred more than once in a run: how often, and the first message's line and context.
struct RepeatedCode {
    std::int32_t nCode = 0;
    std::size_t nCount = 0;
    std::string strFirstLine;
    MessageContext firstContext;
};
// The summary line: "RG0003 × 23, first: driver 'SIMPLC'" (the first's message text without a context).
std::string RepeatSummaryLine(const RepeatedCode& repeat);

// One entry of the message list: a numbered message ("RG%04d: %s") or a hint
// line; hint lines carry data with code -1, or none.
struct MessageLine {
    std::string strText;
    std::optional<CErrData> data;
};

// What a front-end does with the lines: shows them, and lets its events run
// while the generation is busy.
class LogView {
public:
    virtual ~LogView() = default;
    virtual void ProgressLineAdded(const std::string& text) = 0;
    virtual void SizeLineAdded(const std::string& text) = 0;
    // `numbered` tells a message logged with a code from a hint line;
    // `selected`: the new entry is the selected one.
    virtual void MessageLineAdded(const MessageLine& line, bool numbered, bool selected) = 0;
    // A code logged more than once, at the end of the run (before the final hints).
    virtual void RepeatSummaryAdded(const RepeatedCode& repeat) { (void)repeat; }
    // Handles the front-end's pending events; `untilEmpty` asks for all of them
    // now, else the front-end may skip a call that follows closely on the last.
    virtual void Pump(bool untilEmpty) { (void)untilEmpty; }
    // The run's progress changed (see RunProgress); a front-end shows it at its next event turn.
    virtual void ProgressChanged() {}
};

// How far a run has come: the steps done of all steps (the collect steps and the
// sections written), and inside the step under way its items done of all items
// (data points, texts, masks); 0 of 0 where a step counts no items.
struct RunProgress {
    std::size_t nStepsDone = 0;
    std::size_t nSteps = 0;
    std::size_t nItemsDone = 0;
    std::size_t nItems = 0;

    // The whole run's share done, 0 to 1.
    double Fraction() const;
};

class LogModel {
public:
    LogModel() = default;
    LogModel(const LogModel&) = delete;
    LogModel& operator=(const LogModel&) = delete;

    void SetView(LogView* view) { m_pView = view; }
    // Whether the progress and size lines are kept after the view has shown
    // them (the window keeps them; the console has written them and is done).
    void SetKeepLines(bool keep) { m_bKeepLines = keep; }

    // The log operations: pump, add the line at the end of its list and select it.
    void AddProgressLine(std::string_view text);
    void AddSizeLine(std::string_view text);
    void AddMessage(std::string_view text, std::int32_t code, std::string_view context, std::uint32_t elementId);
    // With its context: without the editor's data, or with it (the mask and the ID
    // the editor opens); the form above takes the mask and element as the context.
    void AddMessage(std::string_view text, std::int32_t code, MessageContext context);
    void AddMessage(std::string_view text, std::int32_t code, std::string_view editorMask, std::uint32_t editorId,
                    MessageContext context);
    // A line of the message list that is no numbered message (the final hints).
    void AddMessageLine(std::string_view text, std::optional<CErrData> data);
    // Lets the front-end handle all its pending events.
    void Pump();
    // The run's progress: a new step (its items start at 0 of 0), or items inside the step.
    void SetStepProgress(std::size_t done, std::size_t total);
    void SetItemProgress(std::size_t done, std::size_t total);
    const RunProgress& Progress() const { return m_progress; }

    const std::vector<std::string>& ProgressLines() const { return m_astrProgress; }
    const std::vector<MessageLine>& MessageLines() const { return m_aMessages; }
    const std::vector<std::string>& SizeLines() const { return m_astrSizes; }
    // The numbered messages logged (hint lines not counted).
    std::size_t NumberedMessageCount() const { return m_nNumbered; }
    // Failures the run reported without a number (a message box of a failure, the
    // too-large line); for the exit code each counts as a numbered message does.
    void CountUnnumberedFailure() { ++m_nUnnumberedFailures; }
    std::size_t UnnumberedFailureCount() const { return m_nUnnumberedFailures; }
    // What the run told without a number: the texts of its message boxes (the set-up's
    // fatal failures among them) and of its failures without a number, in order.
    void AddNotification(std::string_view text, RunNotification::Kind kind = RunNotification::Kind::Box) {
        m_aNotifications.push_back({std::string(text), kind});
    }
    const std::vector<RunNotification>& Notifications() const { return m_aNotifications; }
    // The codes logged more than once, in the order of their first message.
    std::vector<RepeatedCode> RepeatedCodes() const;
    // True when an entry's code lies in [low, high].
    bool HasMessageCodeIn(std::int32_t low, std::int32_t high) const;

    // The selected entry of the message list (the last one added, or the user's choice).
    std::optional<std::size_t> SelectedMessage() const { return m_nSelected; }
    void SelectMessage(std::optional<std::size_t> index);
    // The data of the selected entry; nothing without an entry, a selection or data.
    const CErrData* SelectedData() const;

    // Set by any key press while the window runs; keeps a clean run's window open.
    bool KeyPressed() const { return m_bKeyPressed; }
    void SetKeyPressed() { m_bKeyPressed = true; }

    // The final lines of a run: a summary line for each code logged more than once
    // (code -1, also handed to the view's RepeatSummaryAdded); with at least one entry
    // in the message list, the F1 hint (code -1, selected), and when a code from 1000 to 1999 is
    // among the entries the double-click hint (code -1, selected) and its
    // condition (no data); the queue is pumped before and after.
    void AddFinalLines();

    // The auto-close rule, applied when the generation has returned: true when
    // the window closes at once (no key pressed, no entry in the message list);
    // otherwise adds an empty progress line and the Escape hint and returns false.
    bool ApplyAutoClose();

private:
    void PumpBeforeLine();
    void AddEntry(MessageLine line, bool numbered, bool select);

    LogView* m_pView = nullptr;
    std::vector<std::string> m_astrProgress;
    std::vector<MessageLine> m_aMessages;
    std::vector<std::string> m_astrSizes;
    std::vector<RunNotification> m_aNotifications;
    std::size_t m_nNumbered = 0;
    std::size_t m_nUnnumberedFailures = 0;
    RunProgress m_progress;
    std::optional<std::size_t> m_nSelected;
    bool m_bKeyPressed = false;
    bool m_bKeepLines = true;
};

// The log that the free functions write to, or nullptr.
LogModel* CurrentLog();
// Installs `log` (nullptr removes it) and returns the log it replaces.
LogModel* InstallLog(LogModel* log);

// For a scope: installs `log`, restores the previous one after.
class ScopedLog {
public:
    explicit ScopedLog(LogModel& log) : m_pPrevious(InstallLog(&log)) {}
    ~ScopedLog() { InstallLog(m_pPrevious); }
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

private:
    LogModel* m_pPrevious;
};

// A log of its own, installed for its lifetime: what tests capture the lines with.
class LogCapture : public LogModel {
public:
    LogCapture() : m_scope(*this) {}

private:
    ScopedLog m_scope;
};

// The log operations of the generation; each does nothing without a log.
void AddProgressLine(std::string_view text);
void AddSizeLine(std::string_view text);
void AddMessage(std::string_view text, std::int32_t code, std::string_view context = {}, std::uint32_t elementId = 0);
void AddMessage(std::string_view text, std::int32_t code, MessageContext context);
void AddMessage(std::string_view text, std::int32_t code, std::string_view editorMask, std::uint32_t editorId,
                MessageContext context);
void AddMessageLine(std::string_view text, std::optional<CErrData> data);
// Pumps the front-end's queue until it is empty.
void PumpMessages();
// The run's progress (see RunProgress); nothing without a log.
void ReportStepProgress(std::size_t done, std::size_t total);
void ReportItemProgress(std::size_t done, std::size_t total);
// The final lines of the run (see LogModel::AddFinalLines).
void AddFinalLines();
// The numbered messages logged so far (0 without a log).
std::size_t NumberedMessageCount();
// A failure of the run reported without a number (see LogModel::CountUnnumberedFailure).
void CountUnnumberedFailure();
// Something the run told without a number (see LogModel::AddNotification).
void AddNotification(std::string_view text, RunNotification::Kind kind = RunNotification::Kind::Box);
// The failures without a number so far (0 without a log).
std::size_t UnnumberedFailureCount();
// What the run's exit code counts: the numbered messages and the failures without a number.
std::size_t RunFailureCount();

// The line of a numbered message: "RG%04d: %s".
std::string FormatMessageLine(std::int32_t code, std::string_view text);

}  // namespace tarvik
