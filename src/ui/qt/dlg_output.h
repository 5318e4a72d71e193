// The output window: a caption-less dialog, centred and draggable, with the
// header, the progress list and a tab control with two picture tabs that
// switch between the numbered messages and the size lines. It shows the log
// model's lines while the generation runs and pumps its events in the log
// operations, so it repaints, can be dragged and records key presses.
#pragma once

#include "ui/front_end_settings.h"
#include "ui/log_model.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QProgressBar;
class QSizeGrip;
class QTabWidget;

namespace tarvik {

// The lines of a list as UTF-8 in one buffer: a line costs its bytes and an
// offset, and its text for the screen is made only when the list shows it. Lines
// appended are shown (one insertion for all of them) at Show.
class LogLines : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LogLines(QObject* parent) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Append(std::string_view text, std::string_view toolTip = {});
    void Show();
    // Every line appended, shown or not.
    int Count() const { return int(m_ends.size()); }
    std::string_view Line(int row) const;
    // The line's tooltip (UTF-8), empty without one.
    std::string_view ToolTip(int row) const;

private:
    std::string m_text;
    std::vector<std::size_t> m_ends;  // where each line ends in m_text
    std::map<int, std::string> m_toolTips;  // by row: only the lines that have one
    int m_nShown = 0;
};

// A list box whose horizontal extent widens to its longest line and never
// shrinks. Its lines all have one height, so adding a line costs the same at
// the first line and at the hundred-thousandth: the new lines and the selection
// are laid out and scrolled to at the window's next event turn (Flush), once
// for all the lines added since.
class LogListBox : public QListView {
    Q_OBJECT
public:
    explicit LogListBox(bool horizontalScroll, QWidget* parent = nullptr);
    // Adds the line (UTF-8) at the end, with its tooltip when one is given; selects it when
    // asked, so that the list scrolls to it.
    void AddLine(std::string_view text, bool select, std::string_view toolTip = {});
    // Applies what the lines added since the last call ask for: the lines shown, the wider
    // extent, the selection of the last line asked to be selected, the scrolling to it.
    void Flush();
    int HorizontalExtent() const { return m_nHorizontalExtent; }
    // The height of every line.
    int LineHeight() const { return m_nLineHeight; }
    // The lines added, the text of one, the selected one (-1: none), the place of one in the viewport.
    int count() const { return m_pLines->Count(); }
    QString LineText(int row) const;
    QString LineToolTip(int row) const;
    int currentRow() const;
    void setCurrentRow(int row);
    QRect LineRect(int row) const;

signals:
    void currentRowChanged(int row);

private:
    LogLines* m_pLines;
    bool m_bHorizontalScroll;
    int m_nMaxCharWidth = 0;  // the widest character of the font: a line of n bytes is at most n of them wide
    int m_nExtentMargin = 0;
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
    // Inside the run's pumping, the lists are brought up to date only when their
    // last update is long enough ago (FlushLists), else a little later.
    void Flush();
    // The new lines shown, the selection applied and scrolled to. A list view lays out
    // all its lines after an insertion, so this costs more the more lines there are.
    void FlushLists();
    bool ListsDue(std::chrono::steady_clock::time_point now) const;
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
    bool m_bInPump = false;          // inside Pump(false): the lists may wait
    bool m_bListsTimer = false;      // a later update of the lists is scheduled
    std::chrono::steady_clock::time_point m_lastLists{};
    std::chrono::steady_clock::duration m_listsCost{};  // what the last update of the lists took
};

}  // namespace tarvik
