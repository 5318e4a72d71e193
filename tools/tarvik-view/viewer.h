// The viewer's window: the mask list of an image (ID, name, size), the mask the
// renderer draws at 1x, 2x or 4x in the chosen language, the fields of the
// clicked element (with the source element and the data point names from the
// project database when the image lies in its device folder), keys and touch
// keys that go to their follow-up mask as on the panel (back and forward), the
// panel menu of the mask with its sub-menus, and the view's export as PNG.
#pragma once

#include "image/dump.h"
#include "render/mask_renderer.h"

#include <QMainWindow>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QAction;
class QToolBar;

namespace tarvik {

class ProjectModel;

class MaskViewer : public QMainWindow {
public:
    // The image file's bytes; a window without masks for bytes that are no image.
    MaskViewer(const std::filesystem::path& image, std::string bytes);
    ~MaskViewer() override;

    // What the window shows.
    std::uint32_t CurrentMask() const { return m_nMask; }
    std::uint16_t CurrentLanguage() const { return m_nLanguage; }
    int Zoom() const { return m_nZoom; }
    const MaskRenderer& Renderer() const { return *m_renderer; }
    // The view as drawn: the mask at the zoom.
    QImage View() const;
    // The picture's widget (the test clicks into it).
    QLabel* Picture() const { return m_picture; }
    QTreeWidget* Fields() const { return m_fields; }
    QMenu* PanelMenu() const { return m_panelMenu; }
    QToolBar* KeyBar() const { return m_keyBar; }

    // The operator's and the engineer's steps.
    bool ShowMask(std::uint32_t maskId);  // false for a mask the image lacks
    bool SetLanguage(std::uint16_t language);
    // The password level whose elements the view shows (the higher visibility levels left out); none: all.
    void SetVisibilityLevel(std::optional<std::uint32_t> level);
    void SetZoom(int zoom);                // 1, 2 or 4
    void ClickAt(QPoint viewPoint);        // a click into the view, in the view's pixels
    bool PressKey(std::uint32_t keyCode);  // a hardware key of the mask: its follow-up mask
    void Back();
    void Forward();
    bool ExportView(const std::filesystem::path& file, std::string* error) const;

private:
    void Go(std::uint32_t maskId);  // to a mask, remembered for Back
    void Redraw();
    void ShowElement(const MaskElement& e);
    void BuildPanelMenu();
    void BuildKeyBar();
    std::string DataPointName(std::uint32_t resId) const;

    std::string m_bytes;
    ImageInspection m_inspection;
    std::unique_ptr<MaskRenderer> m_renderer;
    std::unique_ptr<ProjectModel> m_project;
    std::map<std::uint32_t, std::string> m_dataPoints;  // project data point ID -> name
    std::uint32_t m_nMaskOffset = 0;
    std::uint32_t m_nMask = 0;
    std::uint16_t m_nLanguage = 0;
    int m_nZoom = 1;
    RenderOptions m_options;
    std::vector<std::uint32_t> m_back, m_forward;

    QTreeWidget* m_masks = nullptr;
    QLabel* m_picture = nullptr;
    QTreeWidget* m_fields = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QComboBox* m_languageBox = nullptr;
    QMenu* m_panelMenu = nullptr;
    QToolBar* m_keyBar = nullptr;  // the mask's hardware keys that go to a follow-up mask
    QAction* m_backAction = nullptr;
    QAction* m_forwardAction = nullptr;
};

}  // namespace tarvik
