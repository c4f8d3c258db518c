#pragma once
// The network's output preview: a maximised modal window that renders the open network as one
// page (the network page or the bar chart) and hands it to the shared print-preview control,
// which cuts it into printer pages, zooms, pages through and prints them. The window also
// changes the rendering scale and the network's spacing, saves the page as a bitmap file and
// copies it to the clipboard.
#include <QImage>
#include <functional>

#include "previewframe.h"

class QToolBar;
class TNetworkControl;

namespace arrowgram {

class Tfrm_MapPreview : public TPreviewFrame {
public:
    explicit Tfrm_MapPreview(QWidget* parent = nullptr);

    TNetworkControl* Network = nullptr;  // not owned
    QImage Bitmap;                       // the rendered page
    int Scale = 100;                     // rendering scale, whole percent
    int ViewMode = 0;                    // 0 network page, 1 bar chart

    // Renders the page at `percent` into Bitmap. A page too large to hold is reported and
    // leaves Bitmap as it was; returns whether it rendered.
    bool RenderBitmap(int percent);
    // Renders at Scale and hands the page to the preview (new page grid, page 0).
    bool RefreshPicture();

    void UpdateActions() override;

    // The commands of the buttons without an action of their own.
    void SetScale(int percent);   // re-renders; keeps the old scale when that fails
    void SetViewMode(int mode);
    void ChangeLineSpace(int delta);
    void ChangeCellWidth(int delta);
    void EditSettings();
    bool SaveBitmap();
    bool CopyBitmap();

    // The choice of the bitmap file; tests replace it. Returns the file or an empty string.
    std::function<QString(const QString& title, const QString& folder)> SaveDialog;
    // The network's settings dialog (no work, no node); returns whether it ended with OK.
    std::function<bool(TNetworkControl&)> SettingsDialog;

    QToolBar* ToolBar1;
    QToolBar* ToolBar2;

    QAction *tbtnEdit, *tbtnSave, *tbtnCopy;
    QAction *ToolButton16, *ToolButton17;  // network page / bar chart
    QAction *ToolButton19, *ToolButton20;  // lane spacing - / +
    QAction *ToolButton21, *ToolButton22;  // cell width - / +
    QAction *ToolButton24, *ToolButton25, *ToolButton26;  // scale - / 100 / +
    QAction* tbtnClose;
};

// Shows the preview of the network modally, captioned "打印预览" when no caption is given.
// `setup` runs on the window before it renders (the main window gives it its settings dialog).
void ShowNetworkPreview(TNetworkControl* network, const QString& caption, QWidget* parent = nullptr,
                        const std::function<void(Tfrm_MapPreview&)>& setup = {});

}  // namespace arrowgram
