/*
 * Builds the network preview window on top of TPreviewFrame. It adds two tool bars of actions with
 * icons drawn in code, and it renders the open network into one QImage at the chosen scale, as the
 * network page or as the bar chart, before handing that image to the preview control. Each command
 * that changes scale, view mode or spacing re-renders through RefreshPicture and rolls its own
 * value back when the render is refused. The rendered Bitmap is the source for saving to a .bmp
 * file and for copying to the clipboard, and UpdateActions enables buttons from Network, Scale,
 * the spacings and Bitmap.
 */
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
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include "app.h"
#include "netcontrol.h"
#include "netpages.h"
#include "neweditnetwork.h"
#include "printpreview.h"
#include "savefile.h"

namespace arrowgram {

namespace {

// Floors for the minus buttons. A decrease is refused, and its button disabled, once the value is
// at or below its floor. The scale step clamps to kMinScale, so 25 - 10 gives 20.
const int kMinLineSpace = 15, kMinCellWidth = 10, kMinScale = 20;

const int kIconSize = 22;
// Handed to TPreviewFrame's constructor along with the icon size.
const int kPanelWidths[] = {120, 120, 100};

// Selects which picture ButtonPicture draws; each value is used by exactly one button.
enum PictureKind { pkNetwork, pkBarChart, pkLessY, pkMoreY, pkLessX, pkMoreX, pkScaleDown,
                   pkScaleReset, pkScaleUp, pkCopy, pkSave, pkEdit, pkClose };

// Button pictures drawn in code, a few strokes each in the drawing's own colours.
QIcon ButtonPicture(PictureKind kind) {
    // The scale buttons are the preview's magnifiers in a red frame.
    QPixmap pm = kind == pkScaleDown || kind == pkScaleUp
                     ? TPreviewFrame::Picture(kind == pkScaleUp ? pcZoomIn : pcZoomOut, kIconSize)
                           .pixmap(kIconSize, kIconSize)
                     : QPixmap(kIconSize, kIconSize);
    // The scale pictures start from the magnifier pixmap and only get a frame drawn over it, so
    // only the others begin on a transparent canvas.
    if (kind != pkScaleDown && kind != pkScaleUp) pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0, 0, 200), red(200, 0, 0), dark(40, 40, 40);
    // Draws the shaft, then a filled head at b: 4 px back along the unit direction u and 2.5 px to
    // each side along its normal n. For a=(6,11), b=(15,11): u=(1,0), n=(0,1), head corners
    // (15,11), (11,13.5), (11,8.5). a and b must differ, since their distance is a divisor.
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
    switch (kind) {
    case pkNetwork:
        // Two node circles at x 4 and 18 with an arrow between them, the network's own notation.
        arrow({6, 11}, {15, 11}, blue);
        for (double x : {4.0, 18.0}) {
            p.setPen(QPen(blue, 1.2));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(x, 11), 3, 3);
        }
        break;
    // Three hatched bars stepped down and right, each 5 px further than the last.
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
        // Less points the arrows inward from the two lines toward the middle; More points them
        // outward toward the lines.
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
        p.setPen(QPen(red, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 19, 19));
        break;
    // Braced so the QFont local has its own scope inside the case.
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
        p.setPen(QPen(dark, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 11, 17));
        p.setPen(QPen(blue, 1.2));
        for (int y = 7; y <= 15; y += 4) p.drawLine(QPointF(8, y), QPointF(14, y));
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

// Starts in the given folder with a *.bmp pattern, and adds the bmp suffix when the name has none.
// Returns an empty string when the user cancels or no file is selected.
QString DefaultSaveDialog(QWidget* parent, const QString& title, const QString& folder) {
    QFileDialog dlg(parent, title, QDir(folder).filePath(QStringLiteral("*.bmp")),
                    QStringLiteral("位图文件(*.bmp)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("bmp"));
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
               ? dlg.selectedFiles().front() : QString();
}

}  // namespace

// Installs the default save and settings dialogs, names and hints every action, builds the two
// tool bars into one band and wires each button to its command. UpdateActions runs last so the
// buttons match a window that has no network yet.
Tfrm_MapPreview::Tfrm_MapPreview(QWidget* parent)
    : TPreviewFrame(parent, QSize(640, 480), kIconSize, kPanelWidths) {
    setObjectName(QStringLiteral("frm_MapPreview"));
    SaveDialog = [this](const QString& title, const QString& folder) {
        return DefaultSaveDialog(this, title, folder);
    };
    SettingsDialog = [this](TNetworkControl& control) {
        int result = QDialog::Rejected;
        // A field refused part-way leaves what was applied before it: render that too.
        if (!platform::runGuarded([&] { result = EditNetWork(control, nullptr, nullptr, this); }, this))
            return true;
        // Any result other than Accepted, including Cancel, means no re-render.
        return result == QDialog::Accepted;
    };

    // Every button shows its hint, in the status bar too; buttons without a caption show
    // their picture alone.
    auto hint = [](QAction* a, const char* name, const char* text) {
        a->setObjectName(QString::fromLatin1(name));
        // A null hint falls back to the caption. ToolButton20 has both empty, so its tip, status
        // tip and icon text stay empty.
        const QString h = text ? QString::fromUtf8(text) : a->text();
        a->setToolTip(h);
        a->setStatusTip(h);
        if (a->text().isEmpty()) a->setIconText(h);
    };
    auto make = [this, hint](const char* name, const QString& caption, PictureKind pic, const char* text) {
        QAction* a = NewAction(caption, ButtonPicture(pic));
        hint(a, name, text);
        return a;
    };
    // These actions come from TPreviewFrame; here they only get their object names and hints.
    struct FrameCommand {
        QAction* action;
        const char* name;
        const char* hint;
    };
    for (const FrameCommand& c : {FrameCommand{act_FirstPaper, "act_FirstPaper", "浏览第一页"},
                                  {act_PriorPaper, "act_PriorPaper", "浏览上一页"},
                                  {act_NextPaper, "act_NextPaper", "浏览下一页"},
                                  {act_LastPaper, "act_LastPaper", "浏览最后一页"},
                                  {act_ZoomIN, "act_ZoomIN", "放大显示"},
                                  {act_ZoomOut, "act_ZoomOut", "缩小显示"},
                                  {act_ToWidth, "act_ToWidth", "按纸张的宽度显示"},
                                  {act_ToHeight, "act_ToHeight", "按纸张的高度显示"},
                                  {act_ToFit, "act_ToFit", "完整显示整页"},
                                  {act_PrintSet, "act_PrintSet", "打印设置"},
                                  {act_Print, "act_Print", "打印"}})
        hint(c.action, c.name, c.hint);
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
    tbtnClose = make("tbtnClose", QStringLiteral("退出"), pkClose, "返回");

    // An exclusive group, so clicking one view button unchecks the other.
    auto* views = new QActionGroup(this);
    for (QAction* a : {ToolButton16, ToolButton17}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    // Matches the initial ViewMode of 0.
    ToolButton16->setChecked(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The first bar shows captions under the icons; the second bar's actions mostly have no
    // caption, so it shows icons only.
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(kIconSize, kIconSize));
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
    ToolBar2->setIconSize(QSize(kIconSize, kIconSize));
    ToolBar2->addAction(tbtnCopy);
    ToolBar2->addSeparator();
    ToolBar2->addActions({ToolButton16, ToolButton17});
    ToolBar2->addSeparator();
    ToolBar2->addActions({ToolButton19, ToolButton20, ToolButton21, ToolButton22});
    ToolBar2->addSeparator();
    ToolBar2->addActions({ToolButton24, ToolButton25, ToolButton26});

    // The two tool bars sit side by side in one band, as in a control bar.
    auto* band = new QWidget(this);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(6);
    bandLayout->addWidget(ToolBar1);
    // Bottom-aligned so the icon-only bar lines up with the lower edge of the taller captioned
    // bar.
    bandLayout->addWidget(ToolBar2, 0, Qt::AlignBottom);
    bandLayout->addStretch(1);
    LayOut(band);

    connect(tbtnEdit, &QAction::triggered, this, [this] { EditSettings(); });
    connect(tbtnSave, &QAction::triggered, this, [this] { SaveBitmap(); });
    connect(tbtnCopy, &QAction::triggered, this, [this] { CopyBitmap(); });
    connect(ToolButton16, &QAction::triggered, this, [this] { SetViewMode(0); });
    connect(ToolButton17, &QAction::triggered, this, [this] { SetViewMode(1); });
    // Steps: line space by 2, cell width by 1, scale by 10 percent.
    connect(ToolButton19, &QAction::triggered, this, [this] { ChangeLineSpace(-2); });
    connect(ToolButton20, &QAction::triggered, this, [this] { ChangeLineSpace(2); });
    connect(ToolButton21, &QAction::triggered, this, [this] { ChangeCellWidth(-1); });
    connect(ToolButton22, &QAction::triggered, this, [this] { ChangeCellWidth(1); });
    // Clamped at the floor: from 25 this gives 20, and from 20 it gives 20 again.
    connect(ToolButton24, &QAction::triggered, this, [this] { SetScale(std::max(kMinScale, Scale - 10)); });
    connect(ToolButton25, &QAction::triggered, this, [this] { SetScale(100); });
    connect(ToolButton26, &QAction::triggered, this, [this] { SetScale(Scale + 10); });
    connect(tbtnClose, &QAction::triggered, this, &QDialog::close);
    UpdateActions();
}

// Needs Network; ViewMode 0 draws the network page, any other value draws the bar chart.
bool Tfrm_MapPreview::RenderBitmap(int percent) {
    if (!Network) return false;
    // A fresh image, so a refused page leaves the shown one whole.
    QImage page;
    if (ViewMode == 0)
        DrawNetworkPage(Network->Network(), page, percent);
    else
        DrawBarChartPage(Network->Network(), page, percent);
    // A null image is how the drawers report a page too large for the given percent. The warning
    // quotes that percent, and Bitmap keeps the last good page.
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

// The preview gets a picture only when rendering succeeds, but the zoom display and the button
// states are updated either way, so a refusal still leaves the buttons right.
bool Tfrm_MapPreview::RefreshPicture() {
    const bool rendered = RenderBitmap(Scale);
    if (rendered) Preview->SetPicture(Bitmap);
    PreviewZoomChanged();
    UpdateActions();
    return rendered;
}

// Scale is set before rendering because RenderBitmap reads it through RefreshPicture. For example,
// 100 to 110 refused leaves Scale at 100 with the 100% page still shown.
void Tfrm_MapPreview::SetScale(int percent) {
    if (!Network) return;
    const int old = Scale;
    Scale = percent;
    if (!RefreshPicture()) Scale = old;
}

void Tfrm_MapPreview::SetViewMode(int mode) {
    const int old = ViewMode;
    ViewMode = mode;
    // With no network the render fails, so the mode goes back to what it was.
    if (!RefreshPicture()) ViewMode = old;
    // Re-synced because the action group has already checked the clicked button even when the mode
    // was rolled back.
    ToolButton16->setChecked(ViewMode == 0);
    ToolButton17->setChecked(ViewMode == 1);
}

void Tfrm_MapPreview::ChangeLineSpace(int delta) {
    if (!Network) return;
    TQMRNetwork& net = Network->Network();
    const int v = net.SmallLineSpace();
    // Only decreases are stopped: at 15 the minus button does nothing, and from 17 it gives 15.
    // Increases have no ceiling here.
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

// Does nothing without a network or an installed dialog, and re-renders only when the dialog asks
// for it.
void Tfrm_MapPreview::EditSettings() {
    if (!Network || !SettingsDialog) return;
    if (SettingsDialog(*Network)) RefreshPicture();
}

// Saves the page already rendered; no new render is made. The file name comes from SaveDialog, and
// the image is encoded to BMP in memory before platform::saveBytes writes it. An empty reason
// string is success.
bool Tfrm_MapPreview::SaveBitmap() {
    if (Bitmap.isNull()) return false;
    const QString folder = platform::programFolder() + QStringLiteral("Data/");
    QDir().mkpath(folder);  // the dialog starts there, and a new installation has none yet
    QString name = SaveDialog(QStringLiteral("保存网络图"), folder);
    if (name.isEmpty()) return false;
    // Only a name without any suffix gets .bmp: "plan" becomes "plan.bmp", while "plan.png" stays
    // as typed and still holds BMP data.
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

// Puts the current page on the system clipboard, then reads it back to confirm.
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

void Tfrm_MapPreview::UpdateActions() {
    // The base class sets the page and zoom actions first; this override then sets its own
    // buttons.
    TPreviewFrame::UpdateActions();
    const bool have = Network != nullptr;
    // These buttons need only a network; the plus buttons have no ceiling to reach.
    for (QAction* a : {ToolButton16, ToolButton17, ToolButton20, ToolButton22, ToolButton26})
        a->setEnabled(have);
    // A button that would change nothing at its floor, or at the scale it restores, is off.
    ToolButton19->setEnabled(have && Network->Network().SmallLineSpace() > kMinLineSpace);
    ToolButton21->setEnabled(have && Network->Network().SmallWidth() > kMinCellWidth);
    ToolButton24->setEnabled(have && Scale > kMinScale);
    ToolButton25->setEnabled(have && Scale != 100);
    tbtnEdit->setEnabled(have && bool(SettingsDialog));
    // Save and copy depend on Bitmap, not Network, so a page already rendered stays savable.
    tbtnSave->setEnabled(!Bitmap.isNull());
    tbtnCopy->setEnabled(!Bitmap.isNull());
}

// Runs `setup` before the first render, so anything it installs or changes (such as SettingsDialog
// or Scale) applies from the start. The window is modal and maximised, and it lives only for this
// call. The network stays owned by the caller.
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
