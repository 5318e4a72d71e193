// The viewer's window; see viewer.h.
#include "viewer.h"

#include "decoders.h"
#include "masks/element_io.h"
#include "masks/mask_decoder.h"
#include "masks/record_types.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/text.h"
#include "render/mask_previews.h"
#include "services/project_model.h"
#include "services/project_records.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>

#include <fmt/format.h>

#include <algorithm>

namespace tarvik {

namespace {

// Keeps a window in step with a small state: the mask, the language, the zoom, the visibility
// level and two history lists. Clicks, keys and the mask list go through Go, which records the
// history; Back and Forward move between the lists themselves. These paths end in ShowMask, which
// rebuilds the panel menu and the key bar, while the language, level and zoom setters keep the
// mask. Redraw then shows what View renders. The constructor fills the inspection, the renderer
// and the widgets before the first ShowMask, which uses them all. The project database is optional
// and only adds names and source elements.
constexpr std::uint32_t kIdRange = 1000000;  // the resource ID offsets are multiples of it

// The picture that tells the window where it was clicked.
class ClickableLabel : public QLabel {
public:
    explicit ClickableLabel(std::function<void(QPoint)> clicked) : m_clicked(std::move(clicked)) {}

protected:
    // Reports the position in the label's own pixels. They match the picture's pixels because the
    // constructor aligns the picture to the top left corner.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_clicked(event->position().toPoint());
    }

private:
    std::function<void(QPoint)> m_clicked;
};

// The project database of the device folder that holds the image's folder; nothing without one.
std::unique_ptr<ProjectModel> ImageProject(const std::filesystem::path& image) {
    // Made absolute first, since a bare file name has no parent folder to climb. For
    // /p/DEV/OUT/a.res the device folder is /p/DEV.
    const std::filesystem::path device = std::filesystem::absolute(image).parent_path().parent_path();
    const std::filesystem::path database =
        FileSystem::instance().resolvePartial(device / std::string(kProjectDatabaseFile));
    if (!std::filesystem::exists(database))
        return nullptr;
    std::unique_ptr<ProjectModel> project = CreateProjectModel();
    if (project->SetDevicePath(device.string()) != 1)
        return nullptr;
    return project;
}

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A field that names a data point by its resource ID: its name says so.
bool NamesDataPoint(std::string_view name) {
    // The search is case-sensitive and matches anywhere in the name, which is why the spellings
    // are listed one by one.
    const auto has = [name](std::string_view part) { return name.find(part) != std::string_view::npos; };
    return has("DataPoint") || has("Datapoint") || has("data point");
}

// The menu record's item table: items of 16 bytes from offset 16, the top-level ones first; an item that opens a
// sub-menu gives the byte offset of its first child in the table and the number of its children.
constexpr std::size_t kMenuItems = 16, kMenuItemSize = 16;
constexpr std::uint32_t kOpensSubMenu = 8, kHasParameter = 6;

}  // namespace

MaskViewer::MaskViewer(const std::filesystem::path& image, std::string bytes) : m_bytes(std::move(bytes)) {
    // Views the member, not the parameter, which has been moved from. The record offsets that
    // BuildPanelMenu uses later refer to these same bytes, so m_bytes must stay unchanged.
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(m_bytes.data()), m_bytes.size());
    m_inspection = InspectImage(file, DumpDecoders());
    const std::filesystem::path folder = std::filesystem::absolute(image).parent_path();
    // Besides the image's own folder the renderer gets the FONTS folder next to it: /p/DEV/FONTS
    // for an image in /p/DEV/OUT.
    m_renderer = std::make_unique<MaskRenderer>(
        m_inspection, file, std::vector<std::filesystem::path>{folder, folder.parent_path() / "FONTS"});
    m_project = ImageProject(image);
    m_nMaskOffset = MaskOffsetOf(m_inspection);
    if (m_project) {
        DataPointRecord dp;
        // The first call passes 1 to start the enumeration, the later ones 0 to go on, until a
        // call delivers nothing. If a number occurs twice, the later name stays.
        for (int first = 1; m_project->GetDataPoint(first, dp) == kDelivered; first = 0)
            m_dataPoints[dp.number()] = dp.name();
    }
    setWindowTitle(Q(fmt::format("tarvik-view {}", image.filename().string())));

    // The toolbar: back, forward, zoom, language, export.
    QToolBar* bar = addToolBar("View");
    m_backAction = bar->addAction("Back", [this] { Back(); });
    m_forwardAction = bar->addAction("Forward", [this] { Forward(); });
    m_zoomBox = new QComboBox;
    // SetZoom selects entries by position, so this order and its index mapping must change
    // together.
    for (const int z : {1, 2, 4})
        m_zoomBox->addItem(Q(fmt::format("{}x", z)), z);
    bar->addWidget(m_zoomBox);
    // The signal activated comes only from the user's choice, so setCurrentIndex in the setters
    // does not call back into them.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { SetZoom(m_zoomBox->itemData(i).toInt()); });
    m_languageBox = new QComboBox;
    // Filled in the order of Languages(), because SetLanguage uses the position in that list as
    // the box's index.
    for (const std::uint16_t l : m_renderer->Languages())
        m_languageBox->addItem(Q(fmt::format("language {}", l)), l);
    bar->addWidget(m_languageBox);
    connect(m_languageBox, &QComboBox::activated, this,
            [this](int i) { SetLanguage(static_cast<std::uint16_t>(m_languageBox->itemData(i).toUInt())); });
    bar->addAction("Export PNG...", [this] {
        const QString file = QFileDialog::getSaveFileName(this, "Export the view", {}, "PNG (*.png)");
        if (!file.isEmpty())
            ExportView(file.toStdString(), nullptr);
    });
    m_panelMenu = menuBar()->addMenu("Panel menu");
    m_keyBar = addToolBar("Keys");

    // The mask list, the picture, the element's fields.
    m_masks = new QTreeWidget;
    m_masks->setObjectName("masks");
    m_masks->setHeaderLabels({"ID", "name", "size"});
    m_masks->setRootIsDecorated(false);
    for (const MaskSummary& m : SummarizeMasks(m_inspection, file)) {
        std::string name = "-";
        MaskStructure s;
        // Image IDs are project IDs plus the offset. The comparison comes before the subtraction
        // because the unsigned difference would wrap for a smaller ID.
        if (m_project && m.nResId >= m_nMaskOffset && m_project->GetMaskByID(m.nResId - m_nMaskOffset, s) == 0)
            name = s.maskName();
        // The size: the background's box (the display's without one), its elements and record bytes.
        const std::vector<MaskElement> elements = m_renderer->Elements(m.nResId);
        const QRect box = !elements.empty() && elements.front().nTyp == kTypBackground ? elements.front().box : QRect();
        auto* item = new QTreeWidgetItem(QStringList{
            QString::number(m.nResId), Q(name),
            Q(fmt::format("{} x {}, {} elements, {} bytes", box.width(), box.height(), m.nElements, m.nBytes))});
        // The ID is kept as data so that the click handlers and ShowMask need not parse the shown
        // text.
        item->setData(0, Qt::UserRole, m.nResId);
        m_masks->addTopLevelItem(item);
    }
    // One user action can send both this signal and the click below; the second call finds the
    // mask already current in Go and adds no history.
    connect(m_masks, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { Go(item->data(0, Qt::UserRole).toUInt()); });
    connect(m_masks, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { Go(item->data(0, Qt::UserRole).toUInt()); });
    m_picture = new ClickableLabel([this](QPoint p) { ClickAt(p); });
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_picture);
    // The label fills the scroll area when the picture is smaller; the minimum size set in Redraw
    // makes larger pictures scroll instead of being cut off.
    scroll->setWidgetResizable(true);
    m_fields = new QTreeWidget;
    m_fields->setHeaderLabels({"field", "value"});
    m_fields->setRootIsDecorated(false);
    auto* split = new QSplitter;
    split->addWidget(m_masks);
    split->addWidget(scroll);
    split->addWidget(m_fields);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);

    // Set before the first drawing, which needs a language. The first mask is then shown through
    // ShowMask and not Go, so the history starts empty.
    m_nLanguage = m_renderer->Languages().front();
    const std::vector<std::uint32_t> ids = m_renderer->MaskIds();
    if (!ids.empty())
        ShowMask(ids.front());
    else
        Redraw();
}

// Defined here because the header only declares ProjectModel, and unique_ptr needs the complete
// type to delete it.
MaskViewer::~MaskViewer() = default;

QImage MaskViewer::View() const {
    // Rendered anew at 1x on each call and then enlarged without smoothing, so that each mask
    // pixel becomes a plain block: 640 x 480 at zoom 2 gives 1280 x 960.
    const QImage picture = m_renderer->Render(m_nMask, m_nLanguage, m_options);
    return m_nZoom == 1 ? picture
                        : picture.scaled(picture.size() * m_nZoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool MaskViewer::ShowMask(std::uint32_t maskId) {
    // Tested before anything changes, so a refused ID leaves the window as it was.
    if (!m_renderer->HasMask(maskId))
        return false;
    m_nMask = maskId;
    for (int i = 0; i < m_masks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_masks->topLevelItem(i);
        // Selecting the row from code sends neither of the two connected signals, so this does not
        // lead back into Go.
        if (item->data(0, Qt::UserRole).toUInt() == maskId)
            m_masks->setCurrentItem(item);
    }
    // The listed fields belong to an element of the mask just left.
    m_fields->clear();
    BuildPanelMenu();
    BuildKeyBar();
    Redraw();
    return true;
}

void MaskViewer::BuildKeyBar() {
    m_keyBar->clear();
    for (const MaskElement& e : m_renderer->Elements(m_nMask)) {
        if (e.nTyp == kTypButton && e.nFollowUpMask != 0) {
            // Copied, because the action's lambda outlives the loop's element.
            const std::uint32_t code = e.nKeyCode;
            m_keyBar->addAction(Q(fmt::format("key {}", code)), [this, code] { PressKey(code); });
        }
    }
}

void MaskViewer::Go(std::uint32_t maskId) {
    // Refusing the current mask keeps duplicates out of the history. A real move drops the forward
    // list, since it starts a new branch.
    if (maskId == m_nMask || !m_renderer->HasMask(maskId))
        return;
    m_back.push_back(m_nMask);
    m_forward.clear();
    ShowMask(maskId);
}

void MaskViewer::Back() {
    if (m_back.empty())
        return;
    // Calls ShowMask and not Go, which would clear the forward list. Both lists are updated first
    // because Redraw enables the two actions from them: after A to B, Back leaves B in m_forward
    // and m_back empty.
    m_forward.push_back(m_nMask);
    const std::uint32_t id = m_back.back();
    m_back.pop_back();
    ShowMask(id);
}

void MaskViewer::Forward() {
    if (m_forward.empty())
        return;
    m_back.push_back(m_nMask);
    const std::uint32_t id = m_forward.back();
    m_forward.pop_back();
    ShowMask(id);
}

bool MaskViewer::SetLanguage(std::uint16_t language) {
    const std::vector<std::uint16_t>& languages = m_renderer->Languages();
    const auto it = std::find(languages.begin(), languages.end(), language);
    if (it == languages.end())
        return false;
    m_nLanguage = language;
    m_languageBox->setCurrentIndex(static_cast<int>(it - languages.begin()));
    // The menu's labels are texts in the chosen language; the key bar shows only key codes and
    // needs no rebuild.
    BuildPanelMenu();
    Redraw();
    return true;
}

void MaskViewer::SetVisibilityLevel(std::optional<std::uint32_t> level) {
    m_options.nVisibilityLevel = level;
    Redraw();
}

void MaskViewer::SetZoom(int zoom) {
    // Other values fall back to 1, so 3 gives 1. The zoom thus never becomes 0, by which ClickAt
    // would divide.
    m_nZoom = zoom == 2 || zoom == 4 ? zoom : 1;
    m_zoomBox->setCurrentIndex(m_nZoom == 1 ? 0 : m_nZoom == 2 ? 1 : 2);
    Redraw();
}

void MaskViewer::Redraw() {
    m_picture->setPixmap(QPixmap::fromImage(View()));
    m_picture->setMinimumSize(m_picture->pixmap().size());
    m_backAction->setEnabled(!m_back.empty());
    m_forwardAction->setEnabled(!m_forward.empty());
}

void MaskViewer::ClickAt(QPoint viewPoint) {
    // Back to mask pixels, rounded down: at zoom 4 a click at (43, 18) means (10, 4).
    const QPoint at(viewPoint.x() / m_nZoom, viewPoint.y() / m_nZoom);
    // The topmost element under the click (the last drawn), the background last of all.
    const std::vector<MaskElement> elements = m_renderer->Elements(m_nMask);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!it->box.contains(at))
            continue;
        ShowElement(*it);
        if (it->nTyp == kTypTouchKey && it->nFollowUpMask != 0)
            Go(it->nFollowUpMask);
        // The search ends at the first hit, so an element drawn over a touch key takes the click
        // and no mask change follows.
        return;
    }
}

bool MaskViewer::PressKey(std::uint32_t keyCode) {
    // Uses the same conditions as BuildKeyBar. With a key code used twice the first element
    // counts, and true means that a key was found, even if Go then stays on the mask.
    for (const MaskElement& e : m_renderer->Elements(m_nMask)) {
        if (e.nTyp == kTypButton && e.nKeyCode == keyCode && e.nFollowUpMask != 0) {
            ShowElement(e);
            Go(e.nFollowUpMask);
            return true;
        }
    }
    return false;
}

std::string MaskViewer::DataPointName(std::uint32_t resId) const {
    // The remainder strips the offset: 3000017 looks up data point 17. IDs below kIdRange carry no
    // offset and get no name.
    const auto it = m_dataPoints.find(resId % kIdRange);
    return resId >= kIdRange && it != m_dataPoints.end() ? it->second : std::string();
}

void MaskViewer::ShowElement(const MaskElement& e) {
    m_fields->clear();
    const auto add = [this](const std::string& name, const std::string& value) {
        m_fields->addTopLevelItem(new QTreeWidgetItem(QStringList{Q(name), Q(value)}));
    };
    add("element", fmt::format("{} (record type {})", e.nIndex, e.nTyp));
    if (m_project && e.nResId >= m_nMaskOffset) {
        // The source element: the mask's element of that project ID in the database.
        MaskStructure mask;
        if (m_project->GetMaskByID(m_nMask - m_nMaskOffset, mask) == 0) {
            const std::string name = mask.maskName();
            MaskStructure s;
            // Tries each index from 0 up to and including the count and skips those that the
            // database does not deliver.
            for (int j = 0; j <= m_project->GetMaskElementCount(name); ++j) {
                if (m_project->GetMaskElementByIndex(j, name, s) != 0)
                    continue;
                const ElementIn in(s);
                if (in.projectId() == e.nResId - m_nMaskOffset) {
                    add("source element", fmt::format("mask {}, field {}, element ID {}, type {}", name,
                                                      in.fieldNumber(), in.projectId(), in.elementType()));
                    break;
                }
            }
        }
    }
    for (const auto& [name, value] : MaskRenderer::ElementFields(e)) {
        std::string shown = value;
        if (NamesDataPoint(name)) {
            // Text that does not start with a number converts to 0, for which DataPointName
            // returns no name, so the value is shown unchanged.
            const std::string dp = DataPointName(static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10)));
            if (!dp.empty())
                shown += " (" + dp + ")";
        }
        add(name, shown);
    }
    m_fields->resizeColumnToContents(0);
}

// The menu record that the mask's background names (the first one of the image when it names none), as the
// panel's menu: each item that opens a sub-menu a sub-menu of its own.
void MaskViewer::BuildPanelMenu() {
    m_panelMenu->clear();
    // 0 stands for no named menu and lets the loop below accept the first usable menu record.
    std::uint32_t wanted = 0;
    for (const MaskElement& e : m_renderer->Elements(m_nMask)) {
        if (e.nTyp == kTypBackground) {
            const LeReader r(e.record);
            constexpr RecordSlot kMenu = records::RecordOf<kTypBackground>{}("menu");
            if (r.has(kMenu.nOffset, 4))
                wanted = r.u32(kMenu.nOffset);
        }
    }
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(m_bytes.data()), m_bytes.size());
    for (const InspectedRecord& rec : m_inspection.records) {
        // Records of another type, with a reported problem, with another ID than the wanted one or
        // reaching past the file's end are passed over before subspan is called.
        if (rec.hdr.nTyp != RES_TYPE_MENU || !rec.strProblem.empty() || (wanted != 0 && rec.hdr.nResID != wanted) ||
            rec.nOffset + rec.hdr.nLength > file.size())
            continue;
        const LeReader r(file.subspan(rec.nOffset, rec.hdr.nLength));
        // The size test keeps the unsigned subtraction from wrapping. A record of 64 bytes has (64
        // - 16) / 16 = 3 slots.
        const std::size_t itemSlots = r.size() < kMenuItems ? 0 : (r.size() - kMenuItems) / kMenuItemSize;
        // Items [first, first + count) of the table into `menu`; `depth` guards against a table that loops.
        std::function<void(QMenu*, std::size_t, std::size_t, int)> fill = [&](QMenu* menu, std::size_t first,
                                                                              std::size_t count, int depth) {
            for (std::size_t k = first; k < first + count && k < itemSlots && depth < 8; ++k) {
                const std::size_t o = kMenuItems + kMenuItemSize * k;
                const std::uint32_t flags = r.u32(o);
                // Such a slot is left out but still counts in the numbering, so the child indexes
                // stay right.
                if (flags == 0xFFFFFFFF)
                    continue;
                const QString text = QString::fromStdU16String(m_renderer->Text(r.u32(o + 4), m_nLanguage));
                const QString label = text.isEmpty() ? QString("item %1").arg(k) : text;
                // Either bit of kHasParameter rules out a sub-menu: flags 8 open one, flags 10
                // give a plain entry because 10 & 6 is 2.
                if ((flags & kHasParameter) == 0 && (flags & kOpensSubMenu) != 0) {
                    // The byte offset becomes a slot index, 48 / 16 = 3; the slot bound and the
                    // depth limit in the loop hold for the children too.
                    fill(menu->addMenu(label), r.u32(o + 12) / kMenuItemSize, r.u16(o + 10), depth + 1);
                } else {
                    menu->addAction(label);
                }
            }
        };
        // The header's count covers only the top level; a record too short to hold it gives an
        // empty menu.
        fill(m_panelMenu, 0, r.has(12, 2) ? r.u16(12) : 0, 0);
        break;
    }
    m_panelMenu->setEnabled(!m_panelMenu->isEmpty());
}

bool MaskViewer::ExportView(const std::filesystem::path& file, std::string* error) const {
    // Takes the same View as the window, so the file has the current mask, language, level and
    // zoom.
    return WriteMaskPicture(file, View(), error);
}

}  // namespace tarvik
