// The output window: a caption-less dialog, centred and draggable, with the
// header, the progress list and a tab control with two picture tabs that
// switch between the numbered messages and the size lines. It shows the log
// model's lines while the generation runs and pumps its events in the log
// operations, so it repaints, can be dragged and records key presses.
#pragma once

#include "ui/front_end_settings.h"
#include "ui/log_model.h"

#include <QDialog>
#include <QListWidget>

#include <chrono>
#include <functional>

class QLabel;
class QProgressBar;
class QSizeGrip;
class QTabWidget;

namespace tarvik {

// A list box whose horizontal extent widens to its longest line and never
// shrinks. Its lines all have one height, so adding a line costs the same at
// the first line and at the hundred-thousandth: the new line and its selection
// are laid out and scrolled to at the window's next event turn (Flush), once
// for all the lines added since.
class LogListBox : public QListWidget {
    Q_OBJECT
public:
    explicit LogListBox(bool horizontalScroll, QWidget* parent = nullptr);
    // Adds the line at the end (with its tooltip, when one is given); selects it when
    // asked, so that the list scrolls to it.
    void AddLine(const QString& text, bool select, const QString& toolTip = {});
    // Applies what the lines added since the last call ask for: the wider
    // extent, the selection of the last line asked to be selected, the scrolling to it.
    void Flush();
    int HorizontalExtent() const { return m_nHorizontalExtent; }
    // The height of every line.
    int LineHeight() const { return m_nLineHeight; }

private:
    bool m_bHorizontalScroll;
    int m_nHorizontalExtent = 0;
    int m_nLineHeight = 0;
    bool m_bExtentChanged = false;
    int m_nPendingSelection = -1;
};

class CDlgOutput : public QDialog, public LogView {
    Q_OBJECT
public:
    explicit CDlgOutput(FrontEndSettings settings, QWidget* parent = nullptr);
    ~CDlgOutput() override;

    LogModel& Log() { return m_log; }
    const FrontEndSettings& Settings() const { return m_settings; }

    // Shows the window, runs the generation with the log installed, then
    // applies the auto-close rule: closes at once after a clean run without a
    // key press, else keeps the window open (modal) until the user closes it.
    // A generation result of 1 (set-up failure, its box shown) closes at once.
    // Returns the generation's result.
    int RunGeneration(const std::function<int()>& generation);

    // The lists by their control IDs, for tests: 1001 progress, 1004 messages, 1005 sizes.
    LogListBox* ProgressList() const { return m_pProgress; }
    LogListBox* MessageList() const { return m_pMessages; }
    LogListBox* SizeList() const { return m_pSizes; }
    QTabWidget* Tabs() const { return m_pTabs; }
    QLabel* Header() const { return m_pHeader; }
    // The run's progress (per mille of the whole run) and the count of numbered messages.
    QProgressBar* ProgressBar() const { return m_pProgressBar; }
    QLabel* MessageCount() const { return m_pMessageCount; }
    // The status line below the lists: the context of the selected message (mask,
    // element, field, object, file and line), empty for a line without one.
    QLabel* ContextLine() const { return m_pContextLine; }

    // LogView
    void ProgressLineAdded(const std::string& text) override;
    void SizeLineAdded(const std::string& text) override;
    void MessageLineAdded(const MessageLine& line, bool numbered, bool selected) override;
    void Pump(bool untilEmpty) override;
    void ProgressChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The frame of a window without caption.
    void paintEvent(QPaintEvent* event) override;
    // The controls follow the window's size.
    void resizeEvent(QResizeEvent* event) override;

private:
    void MessageDoubleClicked();
    void ShowSelectedContext();
    void EndDragging();
    // Brings the lists, the progress bar and the message count up to date;
    // ScheduleFlush has it done at the next event turn, once however often asked.
    void Flush();
    void ScheduleFlush();
    void LayOut();
    // Dialog units of the window's font to pixels.
    QRect DialogRect(int x, int y, int width, int height) const;

    FrontEndSettings m_settings;
    HelpOpener m_help;
    LogModel m_log;
    QLabel* m_pHeader = nullptr;
    LogListBox* m_pProgress = nullptr;
    QTabWidget* m_pTabs = nullptr;
    LogListBox* m_pMessages = nullptr;
    LogListBox* m_pSizes = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QLabel* m_pMessageCount = nullptr;
    QLabel* m_pContextLine = nullptr;
    QSizeGrip* m_pSizeGrip = nullptr;
    bool m_bProgressChanged = false;
    bool m_bFlushScheduled = false;
    double m_dBaseX = 6;  // dialog base units of the font
    double m_dBaseY = 13;
    bool m_bDragging = false;
    bool m_bCaptured = false;
    QPoint m_ptDragStart;
    std::chrono::steady_clock::time_point m_lastPump{};
};

}  // namespace tarvik
