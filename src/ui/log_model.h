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

// The data of one entry of the message list.
struct CErrData {
    std::int32_t m_nCode = 0;        // message code; -1 for the window's own hint lines
    std::string m_strContext;        // usually the name of the mask concerned
    std::uint32_t m_nElementId = 0;  // element ID handed to the mask editor
};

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

    // The final lines of a run: with at least one entry in the message list,
    // the F1 hint (code -1, selected), and when a code from 1000 to 1999 is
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
// The failures without a number so far (0 without a log).
std::size_t UnnumberedFailureCount();
// What the run's exit code counts: the numbered messages and the failures without a number.
std::size_t RunFailureCount();

// The line of a numbered message: "RG%04d: %s".
std::string FormatMessageLine(std::int32_t code, std::string_view text);

}  // namespace tarvik
