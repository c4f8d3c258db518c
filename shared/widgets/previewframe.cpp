/*
 * Builds the preview window that TQMRPrintPreview is shown in: its commands, their pictures and
 * enabling, and a three-panel status bar. A command's trigger calls into the preview, which
 * changes page or zoom. The preview then calls back through the hooks set in the constructor, and
 * these refresh a status panel and the enabling. NewAction also queues UpdateActions after every
 * command, so the enabling catches up even when the preview sends no notice. A derived window adds
 * its own bars and must call LayOut to place them above the preview.
 */
#include "previewframe.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <functional>
#include <iterator>

#include "app.h"
#include "printer.h"
#include "printpreview.h"

namespace {

// The fixed zoom percentages that the zoom-in and zoom-out commands step through, in ascending
// order; UpdateActions uses the first and last of them as its limits.
const int kZoomSteps[] = {25, 50, 75, 100, 150, 200};

}  // namespace

// Drawn with vector strokes on a 24-unit square and then scaled, so one drawing serves any icon
// size. For example, size 16 gives a scale of 0.667.
QIcon TPreviewFrame::Picture(TPreviewCommand command, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);  // drawn on a 24-point square
    const QColor dark(30, 30, 30), blue(30, 80, 170);
    p.setPen(QPen(dark, 1.4));
    switch (command) {
    case pcPrintSet:
    case pcPrint:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 3.5, 10, 7));
        p.setBrush(QColor(180, 180, 180));
        p.drawRect(QRectF(3.5, 10.5, 18, 8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 16.5, 10, 5));
        // The setup command is the print picture with a blue dot added at the lower right.
        if (command == pcPrintSet) {
            p.setBrush(QColor(60, 110, 200));
            p.drawEllipse(QRectF(14.5, 12.5, 8, 8));
        }
        break;
    case pcZoomIn:
    case pcZoomOut:
        p.setBrush(QColor(225, 238, 255));
        p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
        p.setPen(QPen(dark, 2.6));
        p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
        p.setPen(QPen(dark, 1.6));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        // The vertical stroke turns the minus into a plus.
        if (command == pcZoomIn) p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
        break;
    case pcToWidth:
    case pcToHeight:
    case pcToFit:
        // A sheet with the fitted direction marked across it.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 13, 19));
        p.setPen(QPen(blue, 1.6));
        // Fit to width marks the horizontal line, fit to height the vertical, and fit to page
        // draws both.
        if (command != pcToHeight) p.drawLine(QPointF(7, 12), QPointF(17, 12));
        if (command != pcToWidth) p.drawLine(QPointF(12, 4), QPointF(12, 20));
        break;
    }
    return QIcon(pm);
}

TPreviewFrame::TPreviewFrame(QWidget* parent, QSize minimum, int iconSize, const int (&panelWidths)[3],
                             const char* const* panelTexts)
    : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(minimum);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    QStyle* st = style();
    auto picture = [iconSize](TPreviewCommand c) { return Picture(c, iconSize); };
    act_PrintSet = NewAction(QStringLiteral("打印设置(&S)"), picture(pcPrintSet));
    act_Print = NewAction(QStringLiteral("打印(&P)"), picture(pcPrint));
    act_FirstPaper = NewAction(QStringLiteral("第一页"), st->standardIcon(QStyle::SP_MediaSkipBackward));
    act_PriorPaper = NewAction(QStringLiteral("上一页"), st->standardIcon(QStyle::SP_MediaSeekBackward));
    act_NextPaper = NewAction(QStringLiteral("下一页"), st->standardIcon(QStyle::SP_MediaSeekForward));
    act_LastPaper = NewAction(QStringLiteral("最后页"), st->standardIcon(QStyle::SP_MediaSkipForward));
    act_ZoomIN = NewAction(QStringLiteral("放  大"), picture(pcZoomIn));
    act_ZoomOut = NewAction(QStringLiteral("缩  小"), picture(pcZoomOut));
    act_ToWidth = NewAction(QStringLiteral("按宽度"), picture(pcToWidth));
    act_ToHeight = NewAction(QStringLiteral("按高度"), picture(pcToHeight));
    act_ToFit = NewAction(QStringLiteral("全  页"), picture(pcToFit));
    // Both programs hint the printer commands with their captions.
    act_PrintSet->setToolTip(QStringLiteral("打印设置"));
    act_Print->setToolTip(QStringLiteral("打印"));

    // The hooks must be in place before anything makes the preview recut its pages, because the
    // status panels depend on them.
    Preview = new TQMRPrintPreview(this);
    Preview->OnInitializeParameter = [this] { PreviewInitializeParameter(); };
    Preview->OnPaperChenged = [this] { PreviewPaperChanged(); };
    Preview->OnZoomChanged = [this] { PreviewZoomChanged(); };

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 shows the page count, panel 1 the current page and panel 2 the zoom, as the
    // Preview*Changed handlers fill them.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        if (panelTexts) StatusPanels[i]->setText(QString::fromUtf8(panelTexts[i]));
        StatusPanels[i]->setMinimumWidth(panelWidths[i]);
        // The last panel takes the rest of the bar, so its text is never cut.
        StatusBar1->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }

    // Whether anything can print is decided once, when the window is made.
    act_Print->setEnabled(platform::printer().Installed());

    connect(act_PrintSet, &QAction::triggered, this, [this] {
        platform::runGuarded(
            [this] {
                // A confirmed setup makes the preview refetch the paper, recut the pages and refit
                // the sheet.
                if (platform::printer().ExecSetupDialog(this)) Preview->PrinterSetupChanged();
            },
            this);
    });
    connect(act_Print, &QAction::triggered, this, [this] {
        platform::runGuarded(
            [this] {
                // A declined job dialog prints nothing.
                if (!platform::printer().AskForJob(this)) return;
                PrintAll();
            },
            this);
    });
    connect(act_FirstPaper, &QAction::triggered, this, [this] { Preview->SetPageIndex(0); });
    connect(act_PriorPaper, &QAction::triggered, this, [this] {
        // Does nothing on the first page, so the index never drops below 0.
        if (Preview->PageIndex > 0) Preview->SetPageIndex(Preview->PageIndex - 1);
    });
    connect(act_NextPaper, &QAction::triggered, this, [this] {
        if (Preview->PageIndex < Preview->PageCount - 1) Preview->SetPageIndex(Preview->PageIndex + 1);
    });
    // PageCount is at least 1 (Rows and Cols are never below 1), so this is never negative.
    connect(act_LastPaper, &QAction::triggered, this,
            [this] { Preview->SetPageIndex(Preview->PageCount - 1); });
    // At the top step NextZoomStep returns the current zoom, and SetZoom ignores an unchanged
    // value, so a fit state is not dropped.
    connect(act_ZoomIN, &QAction::triggered, this, [this] { Preview->SetZoom(NextZoomStep(true)); });
    connect(act_ZoomOut, &QAction::triggered, this, [this] { Preview->SetZoom(NextZoomStep(false)); });
    connect(act_ToWidth, &QAction::triggered, this, [this] { Preview->SetZoomState(zsZoomToWidth); });
    connect(act_ToHeight, &QAction::triggered, this, [this] { Preview->SetZoomState(zsZoomToHeight); });
    connect(act_ToFit, &QAction::triggered, this, [this] { Preview->SetZoomState(zsZoomToFit); });
    // Qualified, because during construction only the frame's own version could run; a derived
    // window's actions do not exist yet.
    TPreviewFrame::UpdateActions();
}

// The state check is connected before the caller connects the command itself. A direct connection
// would therefore run it before the command; queued, it runs after.
QAction* TPreviewFrame::NewAction(const QString& caption, const QIcon& icon) {
    auto* a = new QAction(icon, caption, this);
    // The platform re-checks the states when idle; after a command is soon enough here.
    connect(a, &QAction::triggered, this, &TPreviewFrame::UpdateActions, Qt::QueuedConnection);
    return a;
}

void TPreviewFrame::LayOut(QWidget* top) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    // The preview gets the stretch, so the bars above and the status bar below keep their natural
    // heights.
    layout->addWidget(Preview, 1);
    layout->addWidget(StatusBar1);
}

// Up returns the first step above the zoom and down returns the last step below it. For example,
// 80 goes to 100 upward and to 75 downward, while 200 upward stays 200.
int TPreviewFrame::NextZoomStep(bool up) const {
    const int zoom = Preview->Zoom();
    if (up) {
        for (int s : kZoomSteps)
            if (s > zoom) return s;
    } else {
        for (int i = int(std::size(kZoomSteps)) - 1; i >= 0; --i)
            if (kZoomSteps[i] < zoom) return kZoomSteps[i];
    }
    return zoom;
}

void TPreviewFrame::UpdateActions() {
    // With one page, last is 0, so all four paging commands are disabled.
    const int page = Preview->PageIndex, last = Preview->PageCount - 1;
    act_FirstPaper->setEnabled(page > 0);
    act_PriorPaper->setEnabled(page > 0);
    act_NextPaper->setEnabled(page < last);
    act_LastPaper->setEnabled(page < last);
    // These limits match the ends of the zoom steps, so a command is enabled only when
    // NextZoomStep can move.
    act_ZoomIN->setEnabled(Preview->Zoom() < 200);
    act_ZoomOut->setEnabled(Preview->Zoom() > 25);
    act_ToWidth->setEnabled(Preview->ZoomState() != zsZoomToWidth);
    act_ToHeight->setEnabled(Preview->ZoomState() != zsZoomToHeight);
    act_ToFit->setEnabled(Preview->ZoomState() != zsZoomToFit);
}

void TPreviewFrame::PreviewInitializeParameter() {
    // CalcPages resets the page index to 0 without a paper-changed notice, so the current-page
    // panel is refreshed here as well.
    StatusPanels[0]->setText(QString::asprintf("总页数：共%d页", Preview->PageCount));
    PreviewPaperChanged();
}

void TPreviewFrame::PreviewPaperChanged() {
    StatusPanels[1]->setText(QString::asprintf("当前页：第%d页", Preview->PageIndex + 1));
    UpdateActions();
}

void TPreviewFrame::PreviewZoomChanged() {
    // The percent sign is appended after formatting, so it never reaches asprintf as a conversion.
    StatusPanels[2]->setText(QString::asprintf("显示比例：%d", Preview->Zoom()) + '%');
    UpdateActions();
}

// The page range is 1-based and inclusive, as Print takes it.
void TPreviewFrame::PrintAll() { Preview->Print(1, Preview->PageCount); }
