// The message log; see log_model.h.
#include "ui/log_model.h"

#include "services/localisation.h"

#include <fmt/printf.h>

#include <algorithm>

namespace tarvik {

namespace {
LogModel*& Installed() {
    static LogModel* s_pLog = nullptr;
    return s_pLog;
}

constexpr int kEscapeHint = 10068;       // "< Um das Fenster zu schliessen, ... 'ESC' Taste ! >"
constexpr int kF1Hint = 10098;           // "<Markieren Sie den Fehler und drücken Sie F1 für Hilfe>"
constexpr int kDoubleClickHint = 10171;  // "<Fehlercodes 1000-1999: Doppelklick zum Bearbeiten möglich!>"
constexpr int kSavedMaskHint = 10238;  // "<Dies ist nur möglich, solange die Maske nicht neu gespeichert wurde, ...>"
}  // namespace

std::string FormatMessageLine(std::int32_t code, std::string_view text) {
    return fmt::sprintf("RG%04d: %s", code, std::string(text));
}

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

void LogModel::AddMessage(std::string_view text, std::int32_t code, std::string_view context, std::uint32_t elementId) {
    PumpBeforeLine();
    ++m_nNumbered;
    AddEntry({FormatMessageLine(code, text), CErrData{code, std::string(context), elementId}}, true, true);
}

void LogModel::AddMessageLine(std::string_view text, std::optional<CErrData> data) {
    PumpBeforeLine();
    AddEntry({std::string(text), std::move(data)}, false, true);
}

void LogModel::AddEntry(MessageLine line, bool numbered, bool select) {
    m_aMessages.push_back(std::move(line));
    if (select) {
        m_nSelected = m_aMessages.size() - 1;
    }
    if (m_pView != nullptr) {
        m_pView->MessageLineAdded(m_aMessages.back(), numbered, select);
    }
}

bool LogModel::HasMessageCodeIn(std::int32_t low, std::int32_t high) const {
    for (const MessageLine& line : m_aMessages) {
        if (line.data && line.data->m_nCode >= low && line.data->m_nCode <= high) {
            return true;
        }
    }
    return false;
}

void LogModel::SelectMessage(std::optional<std::size_t> index) {
    m_nSelected = index && *index < m_aMessages.size() ? index : std::nullopt;
}

const CErrData* LogModel::SelectedData() const {
    if (!m_nSelected || *m_nSelected >= m_aMessages.size()) {
        return nullptr;
    }
    const MessageLine& line = m_aMessages[*m_nSelected];
    return line.data ? &*line.data : nullptr;
}

void LogModel::AddFinalLines() {
    if (m_aMessages.empty()) {
        return;
    }
    Pump();
    AddMessageLine(LocalString(kF1Hint), CErrData{-1, {}, 0});
    if (HasMessageCodeIn(1000, 1999)) {
        AddMessageLine(LocalString(kDoubleClickHint), CErrData{-1, {}, 0});
        // The condition line has no data and is not selected: the double-click hint stays so.
        PumpBeforeLine();
        AddEntry({LocalString(kSavedMaskHint), std::nullopt}, false, false);
    }
    Pump();
}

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

std::size_t RunFailureCount() {
    return NumberedMessageCount() + UnnumberedFailureCount();
}

}  // namespace tarvik
