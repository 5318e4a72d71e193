// The output window; see dlg_output.h.
#include "ui/qt/dlg_output.h"

#include "services/localisation.h"
#include "ui/qt/pictures.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace tarvik {

namespace {

// Shows the log model's lines in a frameless dialog while the generation runs on the same thread.
// The LogView methods append each line at once but leave layout, selection and scrolling to Flush,
// which runs as a queued call or at the start of Pump. Pump then lets Qt handle its events, so
// painting, dragging and key presses depend on it during the run. RunGeneration frames this: show,
// run, drain the queue, then close or stay open.
constexpr int kMessagesTab = 20017;  // "Meldungen"
constexpr int kSizesTab = 20018;     // "Größen"

// The window's size and places, in dialog units: the lists as the window has
// always shown them, and below them the progress bar and the message count.
constexpr int kWidth = 397;
constexpr int kListsHeight = 225;
constexpr int kHeight = kListsHeight + 26;  // the progress row and the context line below the lists
// The queue is pumped before a line unless the last pump is more recent than this.
constexpr std::chrono::milliseconds kPumpInterval{10};
// The lists are brought up to date during a run once this many times the last update's cost has passed.
constexpr int kListsShare = 50;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Every line of a list has the size of the list's widest line so far (the
// horizontal extent) and one height: the list lays out lines of one size
// without measuring each.
class LineDelegate : public QStyledItemDelegate {
public:
    // The list becomes the parent and deletes the delegate, so m_list stays valid while the
    // delegate is in use. QObject wants a non-const parent, hence the cast.
    explicit LineDelegate(const LogListBox& list) : QStyledItemDelegate(const_cast<LogListBox*>(&list)), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const override {
        return QSize(m_list.HorizontalExtent(), m_list.LineHeight());
    }

private:
    const LogListBox& m_list;
};
}  // namespace

int LogLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nShown;
}

QVariant LogLines::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || index.row() >= m_nShown) {
        return {};
    }
    const std::string_view line = role == Qt::DisplayRole ? Line(index.row()) : ToolTip(index.row());
    if (line.empty() && role == Qt::ToolTipRole) {
        return {};
    }
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

void LogLines::Append(std::string_view text, std::string_view toolTip) {
    m_text.append(text);
    m_ends.push_back(m_text.size());
    if (!toolTip.empty()) {
        m_toolTips.emplace(Count() - 1, std::string(toolTip));
    }
}

std::string_view LogLines::ToolTip(int row) const {
    const auto it = m_toolTips.find(row);
    return it == m_toolTips.end() ? std::string_view() : std::string_view(it->second);
}

void LogLines::Show() {
    if (m_nShown == Count()) {
        return;
    }
    beginInsertRows(QModelIndex(), m_nShown, Count() - 1);
    m_nShown = Count();
    endInsertRows();
}

std::string_view LogLines::Line(int row) const {
    const std::size_t begin = row == 0 ? 0 : m_ends[std::size_t(row) - 1];
    return std::string_view(m_text).substr(begin, m_ends[std::size_t(row)] - begin);
}

LogListBox::LogListBox(bool horizontalScroll, QWidget* parent)
    : QListView(parent), m_pLines(new LogLines(this)), m_bHorizontalScroll(horizontalScroll) {
    setModel(m_pLines);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { emit currentRowChanged(current.row()); });
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(horizontalScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(horizontalScroll ? Qt::ElideNone : Qt::ElideRight);
    m_nLineHeight = fontMetrics().height() + 2;
    m_nMaxCharWidth = fontMetrics().maxWidth();
    m_nExtentMargin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 6;
    setItemDelegate(new LineDelegate(*this));
    setUniformItemSizes(true);
}

void LogListBox::AddLine(std::string_view text, bool select, std::string_view toolTip) {
    m_pLines->Append(text, toolTip);
    // The text extent of the whole line; the list's extent only ever widens. A line whose bytes (at least
    // its characters) times the widest character stay within the extent cannot widen it: not measured.
    if (m_bHorizontalScroll && qsizetype(text.size()) * m_nMaxCharWidth + m_nExtentMargin > m_nHorizontalExtent) {
        const int width =
            fontMetrics().horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))) + m_nExtentMargin;
        if (width > m_nHorizontalExtent) {
            m_nHorizontalExtent = width;
            m_bExtentChanged = true;
        }
    }
    if (select) {
        m_nPendingSelection = count() - 1;
    }
}

QString LogListBox::LineText(int row) const {
    if (row < 0 || row >= count()) {
        return {};
    }
    const std::string_view line = m_pLines->Line(row);
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

QString LogListBox::LineToolTip(int row) const {
    if (row < 0 || row >= count()) {
        return {};
    }
    const std::string_view tip = m_pLines->ToolTip(row);
    return QString::fromUtf8(tip.data(), qsizetype(tip.size()));
}

int LogListBox::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void LogListBox::setCurrentRow(int row) {
    setCurrentIndex(m_pLines->index(row));
}

QRect LogListBox::LineRect(int row) const {
    return visualRect(m_pLines->index(row));
}

void LogListBox::Flush() {
    m_pLines->Show();
    if (m_bExtentChanged) {
        // The lines' one size is measured again.
        m_bExtentChanged = false;
        doItemsLayout();
    }
    if (m_nPendingSelection >= 0) {
        const int row = m_nPendingSelection;
        m_nPendingSelection = -1;
        setCurrentRow(row);
        scrollTo(m_pLines->index(row));  // also while the list's tab is hidden
    }
}

CDlgOutput::CDlgOutput(FrontEndSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_settings(std::move(settings)), m_help(m_settings.help) {
    m_log.SetView(this);
    // The lists of the window hold the progress and size lines; the model keeps the
    // message list alone (its data serve F1 and the double-click).
    m_log.SetKeepLines(false);
    setObjectName("CDlgOutput");
    setModal(true);
    setWindowTitle("Tarvik");
    setWindowIcon(ToolIcon());

    // Dialog base units of the window's font, as the dialog manager measures them.
    const QFontMetrics fm(font());
    const int letters = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_dBaseX = (letters / 26 + 1) / 2;
    m_dBaseY = fm.height();

    m_pHeader = new QLabel(FromUtf8(m_settings.strHeader), this);  // 1006
    m_pHeader->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pHeader->setGeometry(DialogRect(7, 6, 383, 24));
    QFont headerFont = m_pHeader->font();
    headerFont.setBold(true);
    m_pHeader->setFont(headerFont);

    m_pProgress = new LogListBox(false, this);  // 1001
    m_pProgress->setObjectName("ProgressList");
    m_pProgress->setGeometry(DialogRect(7, 30, 383, 86));

    m_pTabs = new QTabWidget(this);  // 1003
    m_pTabs->setGeometry(DialogRect(7, 120, 383, 98));
    m_pTabs->setIconSize(QSize(kTabPictureWidth, kTabPictureHeight));
    m_pMessages = new LogListBox(true);  // 1004
    m_pMessages->setObjectName("MessageList");
    m_pSizes = new LogListBox(true);  // 1005
    m_pSizes->setObjectName("SizeList");
    m_pTabs->addTab(m_pMessages, QIcon(TabPicture(0)), QString());
    m_pTabs->addTab(m_pSizes, QIcon(TabPicture(1)), QString());
    m_pTabs->setTabToolTip(0, QString::fromStdString(LocalString(kMessagesTab)));
    m_pTabs->setTabToolTip(1, QString::fromStdString(LocalString(kSizesTab)));
    m_pTabs->setCurrentIndex(0);

    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setObjectName("RunProgress");
    m_pProgressBar->setRange(0, 1000);
    m_pProgressBar->setValue(0);
    m_pProgressBar->setTextVisible(false);
    m_pMessageCount = new QLabel(QStringLiteral("0"), this);
    m_pMessageCount->setObjectName("MessageCount");
    m_pMessageCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pMessageCount->setToolTip(tr("Meldungen"));
    m_pContextLine = new QLabel(this);
    m_pContextLine->setObjectName("ContextLine");
    m_pContextLine->setTextFormat(Qt::PlainText);
    m_pSizeGrip = new QSizeGrip(this);

    setMinimumSize(DialogRect(0, 0, kWidth, kHeight).size());
    resize(minimumSize());
    LayOut();

    connect(m_pMessages, &LogListBox::currentRowChanged, this, [this](int row) {
        m_log.SelectMessage(row >= 0 ? std::optional<std::size_t>(std::size_t(row)) : std::nullopt);
        ShowSelectedContext();
    });
    connect(m_pMessages, &QListView::doubleClicked, this, [this](const QModelIndex&) { MessageDoubleClicked(); });

    // Every key press of the application passes here, whichever child has the focus.
    qApp->installEventFilter(this);
}

CDlgOutput::~CDlgOutput() {
    qApp->removeEventFilter(this);
    // The members and then the child widgets are destroyed after this body, so the model lets go
    // of the view first.
    m_log.SetView(nullptr);
}

QRect CDlgOutput::DialogRect(int x, int y, int width, int height) const {
    // Rounds to the nearest pixel: with a base of 7, the width 397 gives 397 * 7 / 4 = 694.75,
    // hence 695.
    const auto px = [this](int dlu) { return int(dlu * m_dBaseX / 4 + 0.5); };
    const auto py = [this](int dlu) { return int(dlu * m_dBaseY / 8 + 0.5); };
    return QRect(px(x), py(y), px(width), py(height));
}

int CDlgOutput::RunGeneration(const std::function<int()>& generation) {
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    // Lets the window appear before the generation takes over the thread.
    Pump(true);
    int result = 0;
    {
        const ScopedLog installed(m_log);
        result = generation ? generation() : 0;
        // Key presses still queued belong to the run.
        Pump(true);
    }
    // Tested before exec(), which would show a closed window again.
    if (!isVisible()) {
        return result;  // the user closed the window during the run
    }
    if (result == 1) {
        done(QDialog::Rejected);  // set-up failure: its box has been shown, the process ends
        return result;
    }
    if (m_log.ApplyAutoClose()) {
        accept();
        return result;
    }
    exec();
    return result;
}

void CDlgOutput::LayOut() {
    // The places of the default size in dialog units; what the window grows by
    // goes to the lists, a third to the progress list, the rest to the tabs.
    const QSize base = DialogRect(0, 0, kWidth, kHeight).size();
    const int extraWidth = std::max(0, width() - base.width());
    const int extraHeight = std::max(0, height() - base.height());
    const int extraProgress = extraHeight / 3;
    const auto grow = [](QRect r, int dw, int dy, int dh) { return r.adjusted(0, dy, dw, dy + dh); };
    m_pHeader->setGeometry(grow(DialogRect(7, 6, 383, 24), extraWidth, 0, 0));
    m_pProgress->setGeometry(grow(DialogRect(7, 30, 383, 86), extraWidth, 0, extraProgress));
    m_pTabs->setGeometry(grow(DialogRect(7, 120, 383, 98), extraWidth, extraProgress, extraHeight - extraProgress));
    const int bottom = extraHeight;
    m_pProgressBar->setGeometry(grow(DialogRect(7, kListsHeight - 4, 330, 9), extraWidth, bottom, 0));
    m_pMessageCount->setGeometry(
        grow(DialogRect(340, kListsHeight - 5, 40, 11), 0, bottom, 0).translated(extraWidth, 0));
    m_pContextLine->setGeometry(grow(DialogRect(7, kListsHeight + 7, 373, 10), extraWidth, bottom, 0));
    const QSize grip = m_pSizeGrip->sizeHint();
    m_pSizeGrip->setGeometry(width() - grip.width() - 2, height() - grip.height() - 2, grip.width(), grip.height());
}

void CDlgOutput::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void CDlgOutput::ScheduleFlush() {
    if (!m_bFlushScheduled) {
        m_bFlushScheduled = true;
        // With this as the context object, Qt drops the queued call if the window is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this] { Flush(); }, Qt::QueuedConnection);
    }
}

void CDlgOutput::ProgressChanged() {
    m_bProgressChanged = true;
    ScheduleFlush();
}

bool CDlgOutput::ListsDue(std::chrono::steady_clock::time_point now) const {
    // At most about a fiftieth of the run goes to the lists' layout: a list of a
    // hundred thousand lines is shown a few times a second, a short one at every pump.
    return now - m_lastLists >= kListsShare * m_listsCost;
}

void CDlgOutput::FlushLists() {
    const auto start = std::chrono::steady_clock::now();
    m_pProgress->Flush();
    m_pMessages->Flush();
    m_pSizes->Flush();
    m_lastLists = std::chrono::steady_clock::now();
    m_listsCost = m_lastLists - start;
}

void CDlgOutput::Flush() {
    m_bFlushScheduled = false;
    const auto now = std::chrono::steady_clock::now();
    if (!m_bInPump || ListsDue(now)) {
        FlushLists();
    } else if (!m_bListsTimer) {
        m_bListsTimer = true;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_lastLists + kListsShare * m_listsCost - now);
        QTimer::singleShot(wait, this, [this] {
            m_bListsTimer = false;
            FlushLists();
        });
    }
    if (m_bProgressChanged) {
        m_bProgressChanged = false;
        m_pProgressBar->setValue(int(m_log.Progress().Fraction() * 1000.0 + 0.5));
    }
    const QString count = QString::number(qulonglong(m_log.NumberedMessageCount()));
    if (m_pMessageCount->text() != count) {
        m_pMessageCount->setText(count);
    }
}

void CDlgOutput::ProgressLineAdded(const std::string& text) {
    m_pProgress->AddLine(text, true);
    ScheduleFlush();
}

void CDlgOutput::SizeLineAdded(const std::string& text) {
    m_pSizes->AddLine(text, true);
    ScheduleFlush();
}

void CDlgOutput::MessageLineAdded(const MessageLine& line, bool /*numbered*/, bool selected) {
    // The message's context in its tooltip; the selected one's also in the context line.
    m_pMessages->AddLine(line.strText, selected, line.data ? ContextText(line.data->m_context) : std::string());
    ScheduleFlush();
}

void CDlgOutput::ShowSelectedContext() {
    const CErrData* data = m_log.SelectedData();
    const QString text = data != nullptr ? FromUtf8(ContextText(data->m_context)) : QString();
    if (m_pContextLine->text() != text) {
        m_pContextLine->setText(text);
    }
}

void CDlgOutput::Pump(bool untilEmpty) {
    const auto now = std::chrono::steady_clock::now();
    if (!untilEmpty && now - m_lastPump < kPumpInterval) {
        return;
    }
    m_bInPump = !untilEmpty;
    Flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_bInPump = false;
    m_lastPump = std::chrono::steady_clock::now();
}

bool CDlgOutput::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees every object a key is delivered to, including the native window object,
    // which is no widget, and widgets of other windows.
    if (widget == nullptr || (widget != this && !isAncestorOf(widget))) {
        return QDialog::eventFilter(watched, event);
    }
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != this) {
        return QDialog::eventFilter(watched, event);  // a box of ours is open: its keys are its own
    }
    m_log.SetKeyPressed();
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        HandleF1(m_log, focusWidget() == m_pMessages, m_help);
        // F1 ends here, so it does not travel on to the parent widgets and open the help again.
        // Other keys are only noted and keep their effect, such as Escape closing the dialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgOutput::MessageDoubleClicked() {
    HandleDoubleClick(m_log, m_settings.editorEnvironment);
}

void CDlgOutput::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::SizeAllCursor);
        // Moves keep arriving even when a fast pointer leaves the window; EndDragging must release
        // the grab.
        grabMouse();
        m_bCaptured = true;
        m_bDragging = true;
        // Global coordinates, because local ones shift with the window as it moves.
        m_ptDragStart = event->globalPosition().toPoint();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CDlgOutput::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->globalPosition().toPoint();
    if ((event->buttons() & Qt::LeftButton) != 0) {
        if (m_bDragging && position != m_ptDragStart) {
            move(pos() + (position - m_ptDragStart));
            // Each step starts from the last position: from (100, 100) to (110, 105) the window
            // moves by (10, 5), and the next move counts from there.
            m_ptDragStart = position;
        }
    } else {
        // No left button during a move means that its release was not seen here.
        EndDragging();
    }
    event->accept();
}

void CDlgOutput::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        EndDragging();
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void CDlgOutput::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void CDlgOutput::EndDragging() {
    // Also reached from moves and releases without a preceding press, so the grab is released only
    // if it was taken.
    if (m_bCaptured) {
        releaseMouse();
        m_bCaptured = false;
    }
    unsetCursor();
    m_bDragging = false;
}

}  // namespace tarvik
