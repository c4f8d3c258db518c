/*
 * Builds the plan's print preview window on the shared preview frame, adds its tool bar with a
 * text-only return button, and offers two entry points. SetMap must run before the form is shown
 * or printed: it turns the plan's margins into the sheet's, hands over the picture, then refreshes
 * the zoom panel and the actions. ShowMapPreview runs a form modally and maximised; PrintMap
 * builds one that is never shown and prints all its pages.
 */
#include "mappreview.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include "printpreview.h"

namespace layoutpad {

namespace {

const int kIconSize = 24;
const int kPanelWidths[] = {100, 100, 50};
const char* const kPanelTexts[] = {"总页数：88", "当前页：第88页", "显示比例：100%"};

}  // namespace

Tfrm_MapPreview::Tfrm_MapPreview(QWidget* parent)
    : TPreviewFrame(parent, QSize(400, 300), kIconSize, kPanelWidths, kPanelTexts) {
    act_Close = new QAction(QString::fromUtf8("返  回"), this);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(kIconSize, kIconSize));
    ToolBar1->addActions({act_PrintSet, act_Print});
    ToolBar1->addSeparator();
    ToolBar1->addActions({act_FirstPaper, act_PriorPaper, act_NextPaper, act_LastPaper});
    ToolBar1->addSeparator();
    ToolBar1->addActions({act_ZoomIN, act_ZoomOut, act_ToWidth, act_ToHeight, act_ToFit});
    ToolBar1->addSeparator();
    ToolBar1->addAction(act_Close);
    // Only the return button drops its icon; every other tool bar button shows its text under its
    // icon.
    if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(act_Close)))
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    LayOut(ToolBar1);

    connect(act_Close, &QAction::triggered, this, &QDialog::close);
}

void Tfrm_MapPreview::SetMap(const QImage& bitmap, const TMapMargins& m) {
    TQMRPrintPaper* sheet = Preview->PrintPaper;
    // From the paper edge, less the printer's unprintable edge, less 1 mm; never negative.
    sheet->SetLeftMargin(m.Left - sheet->LeftMarginNot() - 10);
    sheet->SetTopMargin(m.Top - sheet->TopMarginNot() - 10);
    sheet->SetRightMargin(m.Right - sheet->RightMarginNot() - 10);
    sheet->SetBottomMargin(m.Bottom - sheet->BottomMarginNot() - 10);
    Preview->SetPicture(bitmap);
    // The zoom panel too, so it always shows the sheet's zoom.
    PreviewZoomChanged();
    UpdateActions();
}

void ShowMapPreview(const QImage& bitmap, const TMapMargins& margins, const QString& caption,
                    QWidget* parent) {
    // The form lives on the stack, so it is destroyed as soon as exec returns, after the user
    // closes it.
    Tfrm_MapPreview form(parent);
    form.setWindowTitle(caption.isEmpty() ? QStringLiteral("打印预览") : caption);
    form.SetMap(bitmap, margins);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

void PrintMap(const QImage& bitmap, const TMapMargins& margins) {
    // No parent and no exec: the form exists only long enough to print.
    Tfrm_MapPreview form;
    form.SetMap(bitmap, margins);
    form.PrintAll();
}

}  // namespace layoutpad
