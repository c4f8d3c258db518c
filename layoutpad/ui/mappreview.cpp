#include "mappreview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "app.h"
#include "printer.h"
#include "printpreview.h"

namespace layoutpad {

namespace {

const int kZoomSteps[] = {25, 50, 75, 100, 150, 200};

QString tr8(const char* s) { return QString::fromUtf8(s); }

QIcon drawnIcon(const std::function<void(QPainter&)>& draw) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1.4));
    draw(p);
    return QIcon(pm);
}

// A sheet with an arrow-like mark inside it, for the three fitting commands.
QIcon sheetIcon(int kind) {
    return drawnIcon([kind](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 13, 19));
        p.setPen(QPen(QColor(30, 80, 170), 1.6));
        if (kind != 2) p.drawLine(QPointF(7, 12), QPointF(17, 12));   // width
        if (kind != 1) p.drawLine(QPointF(12, 4), QPointF(12, 20));   // height
    });
}

QIcon magnifierIcon(bool plus) {
    return drawnIcon([plus](QPainter& p) {
        p.setBrush(QColor(225, 238, 255));
        p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
        p.setPen(QPen(QColor(30, 30, 30), 2.6));
        p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
        p.setPen(QPen(QColor(30, 30, 30), 1.6));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        if (plus) p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    });
}

QIcon printerIcon(bool setup) {
    return drawnIcon([setup](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 3.5, 10, 7));
        p.setBrush(QColor(180, 180, 180));
        p.drawRect(QRectF(3.5, 10.5, 18, 8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 16.5, 10, 5));
        if (setup) {
            p.setBrush(QColor(60, 110, 200));
            p.drawEllipse(QRectF(14.5, 12.5, 8, 8));
        }
    });
}

}  // namespace

Tfrm_MapPreview::Tfrm_MapPreview(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(400, 300);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    auto make = [this](const char* caption, const QIcon& icon, const char* hint = nullptr) {
        auto* a = new QAction(icon, tr8(caption), this);
        if (hint) a->setToolTip(tr8(hint));
        connect(a, &QAction::triggered, this, &Tfrm_MapPreview::UpdateActions,
                Qt::QueuedConnection);
        return a;
    };
    QStyle* st = style();
    act_PrintSet = make("打印设置(&S)", printerIcon(true), "打印设置");
    act_Print = make("打印(&P)", printerIcon(false), "打印");
    act_FirstPaper = make("第一页", st->standardIcon(QStyle::SP_MediaSkipBackward));
    act_PriorPaper = make("上一页", st->standardIcon(QStyle::SP_MediaSeekBackward));
    act_NextPaper = make("下一页", st->standardIcon(QStyle::SP_MediaSeekForward));
    act_LastPaper = make("最后页", st->standardIcon(QStyle::SP_MediaSkipForward));
    act_ZoomIN = make("放  大", magnifierIcon(true));
    act_ZoomOut = make("缩  小", magnifierIcon(false));
    act_ToWidth = make("按宽度", sheetIcon(1));
    act_ToHeight = make("按高度", sheetIcon(2));
    act_ToFit = make("全  页", sheetIcon(0));
    act_Close = new QAction(tr8("返  回"), this);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->addActions({act_PrintSet, act_Print});
    ToolBar1->addSeparator();
    ToolBar1->addActions({act_FirstPaper, act_PriorPaper, act_NextPaper, act_LastPaper});
    ToolBar1->addSeparator();
    ToolBar1->addActions({act_ZoomIN, act_ZoomOut, act_ToWidth, act_ToHeight, act_ToFit});
    ToolBar1->addSeparator();
    ToolBar1->addAction(act_Close);
    if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(act_Close)))
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);

    Preview = new TQMRPrintPreview(this);
    Preview->OnInitializeParameter = [this] { PreviewInitializeParameter(); };
    Preview->OnPaperChenged = [this] { PreviewPaperChanged(); };
    Preview->OnZoomChanged = [this] { PreviewZoomChanged(); };

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    const char* designTexts[] = {"总页数：88", "当前页：第88页", "显示比例：100%"};
    const int widths[] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(tr8(designTexts[i]), StatusBar1);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        // The last panel takes the rest of the bar, so its text is never cut.
        StatusBar1->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Preview, 1);
    layout->addWidget(StatusBar1);

    // Whether anything can print is decided once, when the window is made.
    act_Print->setEnabled(platform::printer().Installed());

    connect(act_PrintSet, &QAction::triggered, this, [this] {
        platform::runGuarded(
            [this] {
                if (platform::printer().ExecSetupDialog(this)) Preview->PrinterSetupChanged();
            },
            this);
    });
    connect(act_Print, &QAction::triggered, this, [this] {
        platform::runGuarded(
            [this] {
                // With only the PDF printer and no file chosen yet, the print dialog asks.
                platform::TPrinter& p = platform::printer();
                if (!p.HasDestination() && !p.ExecPrintDialog(this)) return;
                PrintAll();
            },
            this);
    });
    connect(act_FirstPaper, &QAction::triggered, this, [this] { Preview->SetPageIndex(0); });
    connect(act_PriorPaper, &QAction::triggered, this, [this] {
        if (Preview->PageIndex > 0) Preview->SetPageIndex(Preview->PageIndex - 1);
    });
    connect(act_NextPaper, &QAction::triggered, this, [this] {
        if (Preview->PageIndex < Preview->PageCount - 1)
            Preview->SetPageIndex(Preview->PageIndex + 1);
    });
    connect(act_LastPaper, &QAction::triggered, this,
            [this] { Preview->SetPageIndex(Preview->PageCount - 1); });
    connect(act_ZoomIN, &QAction::triggered, this, [this] { Preview->SetZoom(NextZoomStep(true)); });
    connect(act_ZoomOut, &QAction::triggered, this,
            [this] { Preview->SetZoom(NextZoomStep(false)); });
    connect(act_ToWidth, &QAction::triggered, this,
            [this] { Preview->SetZoomState(zsZoomToWidth); });
    connect(act_ToHeight, &QAction::triggered, this,
            [this] { Preview->SetZoomState(zsZoomToHeight); });
    connect(act_ToFit, &QAction::triggered, this, [this] { Preview->SetZoomState(zsZoomToFit); });
    connect(act_Close, &QAction::triggered, this, &QDialog::close);
    UpdateActions();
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

int Tfrm_MapPreview::NextZoomStep(bool up) const {
    const int zoom = Preview->Zoom();
    if (up) {
        for (int s : kZoomSteps)
            if (s > zoom) return s;
    } else {
        for (int i = std::size(kZoomSteps) - 1; i >= 0; --i)
            if (kZoomSteps[i] < zoom) return kZoomSteps[i];
    }
    return zoom;
}

void Tfrm_MapPreview::UpdateActions() {
    const int page = Preview->PageIndex, last = Preview->PageCount - 1;
    act_FirstPaper->setEnabled(page > 0);
    act_PriorPaper->setEnabled(page > 0);
    act_NextPaper->setEnabled(page < last);
    act_LastPaper->setEnabled(page < last);
    act_ZoomIN->setEnabled(Preview->Zoom() < 200);
    act_ZoomOut->setEnabled(Preview->Zoom() > 25);
    act_ToWidth->setEnabled(Preview->ZoomState() != zsZoomToWidth);
    act_ToHeight->setEnabled(Preview->ZoomState() != zsZoomToHeight);
    act_ToFit->setEnabled(Preview->ZoomState() != zsZoomToFit);
}

void Tfrm_MapPreview::PreviewInitializeParameter() {
    StatusPanels[0]->setText(QString::asprintf("总页数：共%d页", Preview->PageCount));
    PreviewPaperChanged();
}

void Tfrm_MapPreview::PreviewPaperChanged() {
    StatusPanels[1]->setText(QString::asprintf("当前页：第%d页", Preview->PageIndex + 1));
    UpdateActions();
}

void Tfrm_MapPreview::PreviewZoomChanged() {
    StatusPanels[2]->setText(QString::asprintf("显示比例：%d", Preview->Zoom()) + '%');
    UpdateActions();
}

void Tfrm_MapPreview::PrintAll() { Preview->Print(1, Preview->PageCount); }

void ShowMapPreview(const QImage& bitmap, const TMapMargins& margins, const QString& caption,
                    QWidget* parent) {
    Tfrm_MapPreview form(parent);
    form.setWindowTitle(caption.isEmpty() ? QStringLiteral("打印预览") : caption);
    form.SetMap(bitmap, margins);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

void PrintMap(const QImage& bitmap, const TMapMargins& margins) {
    Tfrm_MapPreview form;
    form.SetMap(bitmap, margins);
    form.PrintAll();
}

}  // namespace layoutpad
