#include "netpreview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

#include "app.h"
#include "netcontrol.h"
#include "netpages.h"
#include "neweditnetwork.h"
#include "printer.h"
#include "printpreview.h"
#include "savefile.h"

namespace arrowgram {

namespace {

const int kZoomSteps[] = {25, 50, 75, 100, 150, 200};
const int kMinLineSpace = 15, kMinCellWidth = 10, kMinScale = 20;

enum PictureKind { pkNetwork, pkBarChart, pkLessY, pkMoreY, pkLessX, pkMoreX, pkScaleDown,
                   pkScaleReset, pkScaleUp, pkCopy, pkSave, pkEdit, pkPrint, pkPrintSet,
                   pkZoomIn, pkZoomOut, pkWidth, pkHeight, pkFit, pkClose };

// Button pictures drawn in code, a few strokes each in the drawing's own colours.
QIcon Picture(PictureKind kind) {
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0, 0, 200), red(200, 0, 0), dark(40, 40, 40);
    auto arrow = [&p](QPointF a, QPointF b, QColor c) {
        p.setPen(QPen(c, 1.6));
        p.drawLine(a, b);
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        const QPointF u = d / len, n(-u.y(), u.x());
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF{b, b - u * 4 + n * 2.5, b - u * 4 - n * 2.5});
    };
    auto sheet = [&p, &dark] {
        p.setPen(QPen(dark, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 11, 17));
    };
    auto magnifier = [&p, &dark](bool plus) {
        p.setPen(QPen(dark, 1.4));
        p.setBrush(QColor(225, 238, 255));
        p.drawEllipse(QRectF(3.5, 3.5, 11, 11));
        p.setPen(QPen(dark, 2.6));
        p.drawLine(QPointF(13, 13), QPointF(19.5, 19.5));
        p.setPen(QPen(dark, 1.6));
        p.drawLine(QPointF(6, 9), QPointF(12, 9));
        if (plus) p.drawLine(QPointF(9, 6), QPointF(9, 12));
    };
    switch (kind) {
    case pkNetwork:
        arrow({6, 11}, {15, 11}, blue);
        for (double x : {4.0, 18.0}) {
            p.setPen(QPen(blue, 1.2));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(x, 11), 3, 3);
        }
        break;
    case pkBarChart:
        p.setPen(QPen(dark, 1));
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(3 + i * 5, 4 + i * 5, 9, 3.5), QBrush(blue, Qt::BDiagPattern));
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(3 + i * 5, 4 + i * 5, 9, 3.5));
        break;
    case pkLessY:
    case pkMoreY:
        p.setPen(QPen(dark, 1.2));
        p.drawLine(QPointF(3, 3), QPointF(19, 3));
        p.drawLine(QPointF(3, 19), QPointF(19, 19));
        if (kind == pkLessY) {
            arrow({11, 4}, {11, 10}, blue);
            arrow({11, 18}, {11, 12}, blue);
        } else {
            arrow({11, 10}, {11, 5}, blue);
            arrow({11, 12}, {11, 17}, blue);
        }
        break;
    case pkLessX:
    case pkMoreX:
        p.setPen(QPen(dark, 1.2));
        p.drawLine(QPointF(3, 3), QPointF(3, 19));
        p.drawLine(QPointF(19, 3), QPointF(19, 19));
        if (kind == pkLessX) {
            arrow({4, 11}, {10, 11}, blue);
            arrow({18, 11}, {12, 11}, blue);
        } else {
            arrow({10, 11}, {5, 11}, blue);
            arrow({12, 11}, {17, 11}, blue);
        }
        break;
    case pkScaleDown:
    case pkScaleUp:
        magnifier(kind == pkScaleUp);
        p.setPen(QPen(red, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 19, 19));
        break;
    case pkScaleReset: {
        p.setPen(QPen(red, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 19, 19));
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(dark);
        p.drawText(QRectF(1, 1, 20, 20), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case pkCopy:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3.5, 9, 11));
        p.drawRect(QRectF(8.5, 7.5, 9, 11));
        break;
    case pkSave:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(QColor(70, 110, 190));
        p.drawRect(QRectF(3.5, 3.5, 15, 15));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 3.5, 9, 6));
        p.fillRect(QRectF(6, 13, 10, 5.5), QColor(220, 220, 220));
        break;
    case pkEdit:
        sheet();
        p.setPen(QPen(blue, 1.2));
        for (int y = 7; y <= 15; y += 4) p.drawLine(QPointF(8, y), QPointF(14, y));
        break;
    case pkPrint:
    case pkPrintSet:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 3.5, 9, 6));
        p.setBrush(QColor(180, 180, 180));
        p.drawRect(QRectF(3.5, 9.5, 15, 7));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 14.5, 9, 5));
        if (kind == pkPrintSet) {
            p.setBrush(QColor(60, 110, 200));
            p.drawEllipse(QRectF(13.5, 11.5, 7, 7));
        }
        break;
    case pkZoomIn:
    case pkZoomOut:
        magnifier(kind == pkZoomIn);
        break;
    case pkWidth:
    case pkHeight:
    case pkFit:
        sheet();
        p.setPen(QPen(blue, 1.6));
        if (kind != pkHeight) p.drawLine(QPointF(7, 11), QPointF(15, 11));
        if (kind != pkWidth) p.drawLine(QPointF(11, 4), QPointF(11, 18));
        break;
    case pkClose:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(QColor(190, 150, 100));
        p.drawRect(QRectF(3, 2, 10, 18));
        arrow({10, 11}, {20, 11}, red);
        break;
    }
    return QIcon(pm);
}

QString DefaultSaveDialog(QWidget* parent, const QString& title, const QString& folder) {
    QFileDialog dlg(parent, title, QDir(folder).filePath(QStringLiteral("*.bmp")),
                    QStringLiteral("位图文件(*.bmp)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("bmp"));
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
               ? dlg.selectedFiles().front() : QString();
}

}  // namespace

Tfrm_MapPreview::Tfrm_MapPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_MapPreview"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(640, 480);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    SaveDialog = [this](const QString& title, const QString& folder) {
        return DefaultSaveDialog(this, title, folder);
    };
    SettingsDialog = [this](TNetworkControl& control) {
        int result = QDialog::Rejected;
        // A field refused part-way leaves what was applied before it: render that too.
        if (!platform::runGuarded([&] { result = EditNetWork(control, nullptr, nullptr, this); }, this))
            return true;
        return result == QDialog::Accepted;
    };

    auto make = [this](const char* name, const QString& caption, PictureKind pic, const char* hint) {
        auto* a = new QAction(Picture(pic), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        const QString h = hint ? QString::fromUtf8(hint) : caption;
        a->setToolTip(h);
        a->setStatusTip(h);
        // Buttons without a caption show their picture alone; the hint says what they do.
        if (caption.isEmpty()) a->setIconText(h);
        // The platform re-checks the states when idle; after a command is soon enough here.
        connect(a, &QAction::triggered, this, &Tfrm_MapPreview::UpdateActions, Qt::QueuedConnection);
        return a;
    };
    act_FirstPaper = make("act_FirstPaper", QStringLiteral("第一页"), pkWidth, "浏览第一页");
    act_FirstPaper->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    act_PriorPaper = make("act_PriorPaper", QStringLiteral("上一页"), pkWidth, "浏览上一页");
    act_PriorPaper->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    act_NextPaper = make("act_NextPaper", QStringLiteral("下一页"), pkWidth, "浏览下一页");
    act_NextPaper->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    act_LastPaper = make("act_LastPaper", QStringLiteral("最后页"), pkWidth, "浏览最后一页");
    act_LastPaper->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    act_ZoomIN = make("act_ZoomIN", QStringLiteral("放  大"), pkZoomIn, "放大显示");
    act_ZoomOut = make("act_ZoomOut", QStringLiteral("缩  小"), pkZoomOut, "缩小显示");
    act_ToWidth = make("act_ToWidth", QStringLiteral("按宽度"), pkWidth, "按纸张的宽度显示");
    act_ToHeight = make("act_ToHeight", QStringLiteral("按高度"), pkHeight, "按纸张的高度显示");
    act_ToFit = make("act_ToFit", QStringLiteral("全  页"), pkFit, "完整显示整页");
    tbtnEdit = make("tbtnEdit", QStringLiteral("设置属性"), pkEdit, "设置网络图的显示属性");
    tbtnSave = make("tbtnSave", QStringLiteral("保存"), pkSave, "保存网络图到位图文件(bmp)");
    tbtnCopy = make("tbtnCopy", QString(), pkCopy, "将网络图拷贝到剪切板");
    ToolButton16 = make("ToolButton16", QString(), pkNetwork, "显示双代号网络图");
    ToolButton17 = make("ToolButton17", QString(), pkBarChart, "按横道图显示");
    ToolButton19 = make("ToolButton19", QString(), pkLessY, "缩小节点间的线距");
    // This button has no hint of its own; its picture is the opposite of the one before it.
    ToolButton20 = make("ToolButton20", QString(), pkMoreY, nullptr);
    ToolButton21 = make("ToolButton21", QString(), pkLessX, "缩小时间标尺间距");
    ToolButton22 = make("ToolButton22", QString(), pkMoreX, "增大时间标尺间距");
    ToolButton24 = make("ToolButton24", QString(), pkScaleDown, "缩小");
    ToolButton25 = make("ToolButton25", QString(), pkScaleReset, "还原");
    ToolButton26 = make("ToolButton26", QString(), pkScaleUp, "放大");
    act_PrintSet = make("act_PrintSet", QStringLiteral("打印设置(&S)"), pkPrintSet, "打印设置");
    act_Print = make("act_Print", QStringLiteral("打印(&P)"), pkPrint, "打印");
    tbtnClose = make("tbtnClose", QStringLiteral("退出"), pkClose, "返回");

    auto* views = new QActionGroup(this);
    for (QAction* a : {ToolButton16, ToolButton17}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    ToolButton16->setChecked(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(22, 22));
    ToolBar1->addActions({act_FirstPaper, act_PriorPaper, act_NextPaper, act_LastPaper});
    ToolBar1->addSeparator();
    ToolBar1->addActions({act_ZoomIN, act_ZoomOut, act_ToWidth, act_ToHeight, act_ToFit});
    ToolBar1->addSeparator();
    ToolBar1->addActions({tbtnEdit, tbtnSave});
    ToolBar1->addSeparator();
    ToolBar1->addActions({act_PrintSet, act_Print});
    ToolBar1->addSeparator();
    ToolBar1->addAction(tbtnClose);

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar2->setIconSize(QSize(22, 22));
    ToolBar2->addAction(tbtnCopy);
    ToolBar2->addSeparator();
    ToolBar2->addActions({ToolButton16, ToolButton17});
    ToolBar2->addSeparator();
    ToolBar2->addActions({ToolButton19, ToolButton20, ToolButton21, ToolButton22});
    ToolBar2->addSeparator();
    ToolBar2->addActions({ToolButton24, ToolButton25, ToolButton26});

    Preview = new TQMRPrintPreview(this);
    Preview->OnInitializeParameter = [this] { PreviewInitializeParameter(); };
    Preview->OnPaperChenged = [this] { PreviewPaperChanged(); };
    Preview->OnZoomChanged = [this] { PreviewZoomChanged(); };

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    const int widths[] = {120, 120, 100};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }

    // The two tool bars sit side by side in one band, as in a control bar.
    auto* band = new QWidget(this);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(6);
    bandLayout->addWidget(ToolBar1);
    bandLayout->addWidget(ToolBar2, 0, Qt::AlignBottom);
    bandLayout->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(Preview, 1);
    layout->addWidget(StatusBar1);

    act_Print->setEnabled(platform::printer().Installed());

    connect(act_FirstPaper, &QAction::triggered, this, [this] { Preview->SetPageIndex(0); });
    connect(act_PriorPaper, &QAction::triggered, this, [this] {
        if (Preview->PageIndex > 0) Preview->SetPageIndex(Preview->PageIndex - 1);
    });
    connect(act_NextPaper, &QAction::triggered, this, [this] {
        if (Preview->PageIndex < Preview->PageCount - 1) Preview->SetPageIndex(Preview->PageIndex + 1);
    });
    connect(act_LastPaper, &QAction::triggered, this,
            [this] { Preview->SetPageIndex(Preview->PageCount - 1); });
    connect(act_ZoomIN, &QAction::triggered, this, [this] { Preview->SetZoom(NextZoomStep(true)); });
    connect(act_ZoomOut, &QAction::triggered, this, [this] { Preview->SetZoom(NextZoomStep(false)); });
    connect(act_ToWidth, &QAction::triggered, this, [this] { Preview->SetZoomState(zsZoomToWidth); });
    connect(act_ToHeight, &QAction::triggered, this, [this] { Preview->SetZoomState(zsZoomToHeight); });
    connect(act_ToFit, &QAction::triggered, this, [this] { Preview->SetZoomState(zsZoomToFit); });
    connect(tbtnEdit, &QAction::triggered, this, [this] { EditSettings(); });
    connect(tbtnSave, &QAction::triggered, this, [this] { SaveBitmap(); });
    connect(tbtnCopy, &QAction::triggered, this, [this] { CopyBitmap(); });
    connect(ToolButton16, &QAction::triggered, this, [this] { SetViewMode(0); });
    connect(ToolButton17, &QAction::triggered, this, [this] { SetViewMode(1); });
    connect(ToolButton19, &QAction::triggered, this, [this] { ChangeLineSpace(-2); });
    connect(ToolButton20, &QAction::triggered, this, [this] { ChangeLineSpace(2); });
    connect(ToolButton21, &QAction::triggered, this, [this] { ChangeCellWidth(-1); });
    connect(ToolButton22, &QAction::triggered, this, [this] { ChangeCellWidth(1); });
    connect(ToolButton24, &QAction::triggered, this, [this] { SetScale(std::max(kMinScale, Scale - 10)); });
    connect(ToolButton25, &QAction::triggered, this, [this] { SetScale(100); });
    connect(ToolButton26, &QAction::triggered, this, [this] { SetScale(Scale + 10); });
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
    connect(tbtnClose, &QAction::triggered, this, &QDialog::close);
    UpdateActions();
}

bool Tfrm_MapPreview::RenderBitmap(int percent) {
    if (!Network) return false;
    // A fresh image, so a refused page leaves the shown one whole.
    QImage page;
    if (ViewMode == 0)
        DrawNetworkPage(Network->Network(), page, percent);
    else
        DrawBarChartPage(Network->Network(), page, percent);
    if (page.isNull()) {
        platform::MessageBox(
            QStringLiteral("网络图太大，无法按%1%的比例生成位图。请缩小显示比例、线距或时间标尺间距。")
                .arg(percent),
            platform::MB_OK | platform::MB_ICONWARNING, this);
        return false;
    }
    Bitmap = std::move(page);
    return true;
}

bool Tfrm_MapPreview::RefreshPicture() {
    const bool rendered = RenderBitmap(Scale);
    if (rendered) Preview->SetPicture(Bitmap);
    PreviewZoomChanged();
    UpdateActions();
    return rendered;
}

void Tfrm_MapPreview::SetScale(int percent) {
    if (!Network) return;
    const int old = Scale;
    Scale = percent;
    if (!RefreshPicture()) Scale = old;
}

void Tfrm_MapPreview::SetViewMode(int mode) {
    const int old = ViewMode;
    ViewMode = mode;
    if (!RefreshPicture()) ViewMode = old;
    ToolButton16->setChecked(ViewMode == 0);
    ToolButton17->setChecked(ViewMode == 1);
}

void Tfrm_MapPreview::ChangeLineSpace(int delta) {
    if (!Network) return;
    TQMRNetwork& net = Network->Network();
    const int v = net.SmallLineSpace();
    if (delta < 0 && v <= kMinLineSpace) return;
    net.SetSmallLineSpace(v + delta);
    // The file stores the spacing, so the change must not be closed away unasked.
    net.Modified = true;
    RefreshPicture();
}

void Tfrm_MapPreview::ChangeCellWidth(int delta) {
    if (!Network) return;
    TQMRNetwork& net = Network->Network();
    const int v = net.SmallWidth();
    if (delta < 0 && v <= kMinCellWidth) return;
    net.SetSmallWidth(v + delta);
    net.Modified = true;
    RefreshPicture();
}

void Tfrm_MapPreview::EditSettings() {
    if (!Network || !SettingsDialog) return;
    if (SettingsDialog(*Network)) RefreshPicture();
}

bool Tfrm_MapPreview::SaveBitmap() {
    if (Bitmap.isNull()) return false;
    QString name = SaveDialog(QStringLiteral("保存网络图"),
                              platform::programFolder() + QStringLiteral("Data/"));
    if (name.isEmpty()) return false;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".bmp");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString reason;
    if (!Bitmap.save(&buffer, "BMP"))
        reason = QStringLiteral("不能生成位图数据。");
    else
        reason = platform::saveBytes(name, bytes);
    if (!reason.isEmpty()) {
        platform::MessageBox(QStringLiteral("不能保存位图文件“%1”。\n\n%2")
                                 .arg(QDir::toNativeSeparators(name), reason),
                             platform::MB_OK | platform::MB_ICONERROR, this);
        return false;
    }
    return true;
}

bool Tfrm_MapPreview::CopyBitmap() {
    if (Bitmap.isNull()) return false;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setImage(Bitmap);
    // The clipboard can refuse (no owner, too large); then say so rather than pretend.
    if (clipboard->image().size() != Bitmap.size()) {
        platform::MessageBox(QStringLiteral("不能将网络图拷贝到剪切板。"),
                             platform::MB_OK | platform::MB_ICONERROR, this);
        return false;
    }
    return true;
}

void Tfrm_MapPreview::PrintAll() { Preview->Print(1, Preview->PageCount); }

int Tfrm_MapPreview::NextZoomStep(bool up) const {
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
    const bool have = Network != nullptr;
    for (QAction* a : {ToolButton16, ToolButton17, ToolButton19, ToolButton20, ToolButton21,
                       ToolButton22, ToolButton24, ToolButton25, ToolButton26})
        a->setEnabled(have);
    tbtnEdit->setEnabled(have && bool(SettingsDialog));
    tbtnSave->setEnabled(!Bitmap.isNull());
    tbtnCopy->setEnabled(!Bitmap.isNull());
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

void ShowNetworkPreview(TNetworkControl* network, const QString& caption, QWidget* parent,
                        const std::function<void(Tfrm_MapPreview&)>& setup) {
    Tfrm_MapPreview form(parent);
    form.setWindowTitle(caption.isEmpty() ? QStringLiteral("打印预览") : caption);
    form.Network = network;
    if (setup) setup(form);
    form.RefreshPicture();
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

}  // namespace arrowgram
