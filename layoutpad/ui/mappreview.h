#pragma once
// The plan's print preview: a maximised modal window with the preview control, a tool bar for
// paging, zooming, printer setup and printing, and a status bar with the page count, the
// current page and the zoom. Created but never shown, it also prints the plan.
#include <QImage>

#include "previewframe.h"

class QToolBar;

namespace layoutpad {

// The plan's margins measured from the paper edge, in 0.1 mm.
struct TMapMargins {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class Tfrm_MapPreview : public TPreviewFrame {
    Q_OBJECT
public:
    explicit Tfrm_MapPreview(QWidget* parent = nullptr);

    // Sheet margins from the plan's (less the printer's unprintable edge and 1 mm), then the
    // picture: the page grid, page 0 and the three status panels.
    void SetMap(const QImage& bitmap, const TMapMargins& margins);

    QToolBar* ToolBar1;
    QAction* act_Close;
};

// Shows the plan's preview modally, captioned "打印预览" when no caption is given.
void ShowMapPreview(const QImage& bitmap, const TMapMargins& margins, const QString& caption,
                    QWidget* parent = nullptr);
// Prints every page of the plan on the current printer without showing the window.
void PrintMap(const QImage& bitmap, const TMapMargins& margins);

}  // namespace layoutpad
