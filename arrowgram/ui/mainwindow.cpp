/*
 * Builds the main window: its actions, menus and tool bar, a framed panel that holds at most one
 * TNetworkControl beside two scroll bars, and a two-panel status bar. installNetwork makes each
 * network current: it replaces the control, routes the control's callbacks to the window's update
 * methods, and recomputes times while keeping the modified flag. File commands ask about unsaved
 * changes and read a file in full before the open network is touched; a recent-file click takes
 * the same path through pending_. UpdateActions derives every enabled and checked state from
 * whether a network is open, its draw state, and its copy and paste readiness.
 */
#include "mainwindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "aboutbox.h"
#include "app.h"
#include "colors.h"
#include "frmglide.h"
#include "dialogservices.h"
#include "hintform.h"
#include "netcontrol.h"
#include "netdefaults.h"
#include "netdefaultset.h"
#include "netpages.h"
#include "netpreview.h"
#include "neweditnetwork.h"
#include "networkfile.h"
#include "netview.h"
#include "previewform.h"

namespace arrowgram {

// Used only when the platform has no application title yet; the window caption starts from
// whichever title is set.
const char* const kApplicationTitle = "雁禾工序排程与管理系统 V3.0";

namespace {

const QString kSaveQuestion = QStringLiteral("网络图已经改变，要保存吗?");
// The filter for both the open and the save dialog, whose default suffix is also nwm.
const QString kFilter = QStringLiteral("网络图文件(*.nwm)");
const QString kHelpFile = QStringLiteral("工序排程.CHM");

// Runs a file operation; a refusal tells the user in Chinese what failed on which file, with
// the reader's or writer's own text as the detail.
bool runFileOperation(const QString& failed, const std::function<void()>& operation,
                      QWidget* parent) {
    // Returns true when the operation completes. An Abort ends quietly with false. A UserError
    // supplies its message as the detail, any other std::exception supplies its what() text read
    // in the local 8-bit encoding, and other exceptions pass through.
    QString detail;
    try {
        operation();
        return true;
    } catch (const platform::Abort&) {
        return false;
    } catch (const platform::UserError& e) {
        detail = e.message();
    } catch (const std::exception& e) {
        detail = QString::fromLocal8Bit(e.what());
    }
    // The message is the failed text, a blank line, then the detail.
    platform::MessageBox(failed + QStringLiteral("\n\n") + detail,
                         platform::MB_OK | platform::MB_ICONERROR, parent);
    return false;
}

// The style greys a disabled picture but keeps its dark strokes dark, so a disabled button
// looked ready to use: a pale copy makes the state plain.
QIcon WithPaleDisabled(const QPixmap& picture) {
    // Each pixel keeps its alpha and takes a grey that holds 35 percent of its darkness: black
    // (grey 0) becomes 255 - 255 * 35 / 100 = 166, and white stays 255.
    QImage pale = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pale.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pale.scanLine(y));
        for (int x = 0; x < pale.width(); ++x) {
            const int g = 255 - (255 - qGray(line[x])) * 35 / 100;
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    // The normal modes use the picture unchanged; only the disabled mode gets the pale copy.
    QIcon icon(picture);
    icon.addPixmap(QPixmap::fromImage(pale), QIcon::Disabled);
    return icon;
}

// Tool-bar pictures drawn in code: a few strokes each, in the colours of the drawing.
enum IconKind { icNew, icWork, icEdit, icView, icSplit, icGlide, icDelete, icLessY, icMoreY, icLessX,
                icMoreX, icCopy, icPaste, icPreview, icMapEdit, icHelp, icExit };

QIcon ToolIcon(IconKind kind) {
    // The pixmap is 20 by 20 to match the tool bar's icon size, and the transparent fill lets the
    // bar show around the strokes.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0, 0, 200), red(200, 0, 0), dark(60, 60, 60);
    // A node is a small white-filled circle, blue unless another colour is given.
    auto node = [&](QPointF c, QColor col = QColor(0, 0, 200)) {
        p.setPen(QPen(col, 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(c, 3.2, 3.2);
    };
    auto arrow = [&](QPointF a, QPointF b, QColor col) {
        p.setPen(QPen(col, 1.6));
        p.drawLine(a, b);
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        // A zero-length arrow draws only its line, since otherwise the unit vector would divide by
        // zero.
        if (len <= 0) return;
        const QPointF u = d / len, n(-u.y(), u.x());
        // The head is a filled triangle with its tip at b, 4 pixels deep along the line and 2.5
        // pixels to each side.
        QPolygonF head{b, b - u * 4 + n * 2.5, b - u * 4 - n * 2.5};
        p.setBrush(col);
        p.setPen(Qt::NoPen);
        p.drawPolygon(head);
    };
    switch (kind) {
    case icNew:
        // A blank sheet with its corner turned, drawn as dark as the other pictures (the
        // style's own file icon is so pale it reads as disabled).
        p.setPen(QPen(QColor(20, 20, 20), 1.4));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF() << QPointF(4.5, 2.5) << QPointF(12.5, 2.5) << QPointF(16.5, 6.5)
                                  << QPointF(16.5, 17.5) << QPointF(4.5, 17.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF() << QPointF(12.5, 2.5) << QPointF(12.5, 6.5) << QPointF(16.5, 6.5));
        break;
    case icWork:
        arrow({5, 10}, {14, 10}, blue);
        node({3.5, 10});
        node({16.5, 10});
        break;
    case icEdit:
        arrow({4, 14}, {14, 14}, blue);
        p.fillRect(QRectF(2, 12, 4, 4), QColor(0, 0, 255));
        p.fillRect(QRectF(13, 12, 4, 4), QColor(0, 0, 255));
        p.setPen(QPen(dark, 1.2));
        p.drawLine(QPointF(9, 3), QPointF(9, 9));
        p.drawLine(QPointF(7, 5), QPointF(9, 3));
        p.drawLine(QPointF(11, 5), QPointF(9, 3));
        break;
    case icView:
        p.setPen(QPen(dark, 1.8));
        p.setBrush(QColor(220, 240, 255));
        p.drawEllipse(QPointF(8, 8), 5, 5);
        p.drawLine(QPointF(12, 12), QPointF(17, 17));
        break;
    case icSplit:
        arrow({4, 10}, {9, 10}, blue);
        arrow({11, 10}, {17, 10}, blue);
        p.setPen(QPen(red, 1.4, Qt::DashLine));
        p.drawLine(QPointF(10, 3), QPointF(10, 17));
        break;
    case icGlide:
        // Three parallel arrows, each 3 pixels right of and 5 pixels below the one before.
        for (int i = 0; i < 3; ++i) arrow({2.0 + i * 3, 5.0 + i * 5}, {11.0 + i * 3, 5.0 + i * 5}, blue);
        break;
    case icDelete:
        p.setPen(QPen(red, 2.4));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case icLessY:
    case icMoreY: {
        p.setPen(QPen(dark, 1.2));
        p.drawLine(QPointF(3, 3), QPointF(17, 3));
        p.drawLine(QPointF(3, 17), QPointF(17, 17));
        // The two Y pictures share the guide lines: arrows pointing inward stand for less spacing
        // and arrows pointing outward for more.
        if (kind == icLessY) {
            arrow({10, 4}, {10, 9}, blue);
            arrow({10, 16}, {10, 11}, blue);
        } else {
            arrow({10, 9}, {10, 5}, blue);
            arrow({10, 11}, {10, 15}, blue);
        }
        break;
    }
    case icLessX:
    case icMoreX:
        p.setPen(QPen(dark, 1.2));
        p.drawLine(QPointF(3, 3), QPointF(3, 17));
        p.drawLine(QPointF(17, 3), QPointF(17, 17));
        if (kind == icLessX) {
            arrow({4, 10}, {9, 10}, blue);
            arrow({16, 10}, {11, 10}, blue);
        } else {
            arrow({9, 10}, {5, 10}, blue);
            arrow({11, 10}, {15, 10}, blue);
        }
        break;
    case icCopy:
    case icPaste:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 3, 9, 11));
        p.drawRect(QRectF(8, 6, 9, 11));
        if (kind == icPaste) p.fillRect(QRectF(5, 1.5, 5, 3), QColor(160, 110, 40));
        break;
    case icPreview:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 2, 12, 16));
        arrow({6, 10}, {14, 10}, blue);
        break;
    case icHelp: {
        p.setPen(QPen(blue, 1.4));
        p.setBrush(QColor(235, 242, 255));
        p.drawEllipse(QPointF(10, 10), 8, 8);
        QFont f = p.font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(2, 2, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case icExit:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(QColor(190, 150, 100));
        p.drawRect(QRectF(3, 2, 9, 16));
        arrow({9, 10}, {18, 10}, red);
        break;
    case icMapEdit:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(QColor(255, 250, 220));
        p.drawRect(QRectF(3, 3, 14, 14));
        p.setPen(QPen(blue, 1.2));
        for (int y = 7; y <= 13; y += 3) p.drawLine(QPointF(6, y), QPointF(14, y));
        break;
    }
    // Every drawn picture also gets the pale disabled copy.
    return WithPaleDisabled(pm);
}

QString DefaultOpenDialog(QWidget* parent, const QString& title, const QString& folder) {
    QFileDialog dlg(parent, title, folder, kFilter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(QStringLiteral("nwm"));
    dlg.setOption(QFileDialog::ReadOnly, false);
    // An empty string means the dialog was cancelled or nothing was chosen; callers treat it as no
    // file.
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
               ? dlg.selectedFiles().front() : QString();
}

QString DefaultSaveDialog(QWidget* parent, const QString& title, const QString& folder,
                          const QString& name) {
    // The dialog opens in the folder with the suggested name already filled in.
    QFileDialog dlg(parent, title, QDir(folder).filePath(name), kFilter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("nwm"));
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // the window asks itself
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
               ? dlg.selectedFiles().front() : QString();
}

// Uses QString::number's default format of six significant digits, so 12.5 shows as "12.5" and
// 1234567 as "1.23457e+06".
QString RealText(double v) { return QString::number(v); }

}  // namespace

// ---- Recent files ---------------------------------------------------------------------------

TNetOpenFileMenu::TNetOpenFileMenu(TFrmMain* host, QWidget* parent)
    : TQOpenFilePopupMenu(parent), host_(host) {}

// The save question and the read both come before the base class makes the item current, so a
// cancelled question or a failed read leaves the current file and the list as they were.
void TNetOpenFileMenu::DoClickItem(TQOpenFileMenuItem* item) {
    const QString name = item->FileName();
    if (!host_->askSaveChanges()) return;
    std::unique_ptr<TQMRNetwork> net = host_->readNetwork(name);
    if (!net) return;
    // The base call below ends in OnClickItem, which installs this network; holding it in pending_
    // carries it across that call.
    host_->pending_ = std::move(net);
    TQOpenFilePopupMenu::DoClickItem(item);  // makes it current, then OnClickItem shows it
}

// ---- Window ---------------------------------------------------------------------------------

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FrmMain"));
    // An application title set beforehand takes precedence over kApplicationTitle.
    if (platform::applicationTitle().isEmpty())
        platform::setApplicationTitle(QString::fromUtf8(kApplicationTitle));
    baseTitle_ = platform::applicationTitle();
    exeFolder_ = platform::programFolder();
    dataFolder_ = exeFolder_ + QStringLiteral("Data/");

    // OpenDialog and SaveDialog are replaceable members; these defaults show a file dialog over
    // the window.
    OpenDialog = [this](const QString& title, const QString& folder) {
        return DefaultOpenDialog(this, title, folder);
    };
    SaveDialog = [this](const QString& title, const QString& folder, const QString& name) {
        return DefaultSaveDialog(this, title, folder, name);
    };

    recent_ = new TNetOpenFileMenu(this, this);
    recent_->SetIniTopName(QStringLiteral("OpenFile"));
    recent_->SetIniSubName(QStringLiteral("File"));
    recent_->SetIniFileName(QStringLiteral("NetOpenFile.Ini"));
    recent_->OnClickItem = [this](TQOpenFilePopupMenu* m) {
        // Installs only a network that DoClickItem left in pending_, so a current-file change
        // reached any other way installs nothing.
        if (pending_) installNetwork(m->CurFileName(), std::move(pending_));
    };

    // Actions come first because the menus and the tool bar add them, and the tool bar hangs
    // recent_, made above, on the Open button.
    buildActions();
    buildMenus();
    buildToolBar();

    // Client area: the panel with its caption, the vertical bar at its right, the horizontal
    // bar below it.
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    panel1_ = new QFrame(central);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel1_->setLineWidth(1);
    QFont panelFont(QStringLiteral("宋体"));
    panelFont.setPointSize(9);
    panel1_->setFont(panelFont);
    auto* panelLayout = new QVBoxLayout(panel1_);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelCaption_ = new QLabel(QStringLiteral("请打开或新建网络图"), panel1_);
    panelCaption_->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(panelCaption_);
    hScroll_ = new QScrollBar(Qt::Horizontal, central);
    vScroll_ = new QScrollBar(Qt::Vertical, central);
    hScroll_->hide();
    vScroll_->hide();
    grid->addWidget(panel1_, 0, 0);
    grid->addWidget(vScroll_, 0, 1);
    grid->addWidget(hScroll_, 1, 0);
    setCentralWidget(central);
    // The size the window takes when restored from maximised.
    resize(1024, 720);
    // updatingBars_ is set while UpdateScrollBars changes ranges and values, so the valueChanged
    // signals this causes are not written back into the network; user scrolling goes to
    // SetStartJinDu and SetTopLineID.
    connect(hScroll_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!updatingBars_ && network_) network_->Network().SetStartJinDu(v);
    });
    connect(vScroll_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!updatingBars_ && network_) network_->Network().SetTopLineID(v);
    });

    // Panel 0 shows the draw state, and panel 1, which stretches, shows the times written by
    // UpdateStatus.
    status0_ = new QLabel(statusBar());
    status0_->setFixedWidth(140);
    status1_ = new QLabel(statusBar());
    status1_->setMinimumWidth(50);
    statusBar()->addWidget(status0_);
    statusBar()->addWidget(status1_, 1);

    hint_ = new TFrmHint(this);
    // The flow-line dialog is made once and reused by every AskGlideParameters call.
    glide_ = new TFrmGlide(this);
    // Made at start after the hint popup; shown once a network is open.
    thumbnail_ = new Tfrm_PreviewForm(this);

    // With no network yet, the caption is the base title and every network action is disabled.
    UpdateCaption();
    UpdateActions();
}

TFrmMain::~TFrmMain() {
    // The control is told to drop its hint form before the window's children, hint_ among them,
    // are deleted.
    if (network_) network_->SetHintForm(nullptr);
}

QAction* TFrmMain::makeAction(const char* name, const QString& caption, const QString& hint,
                              const QIcon& icon) {
    auto* a = new QAction(icon, caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    // Actions without a caption (the spacing, copy and paste actions) get their hint as icon text.
    if (caption.isEmpty()) a->setIconText(hint);
    return a;
}

QAction* TFrmMain::ActionByName(const QString& objectName) const {
    // Finds an action by its object name among the window's children; returns nullptr when none
    // matches.
    return findChild<QAction*>(objectName);
}

void TFrmMain::buildActions() {
    QStyle* st = style();
    actNew_ = makeAction("ActNew", QStringLiteral("新建(&N)..."), QStringLiteral("新建一个网络图"),
                         ToolIcon(icNew));
    actOpen_ = makeAction("ActOpen", QStringLiteral("打开(&O)..."), QStringLiteral("打开已有的一个网络图"),
                          WithPaleDisabled(st->standardIcon(QStyle::SP_DirOpenIcon).pixmap(20, 20)));
    actSave_ = makeAction("ActSave", QStringLiteral("保存(&S)"),
                          QStringLiteral("将当前的正在绘制的网络图保存成文件"),
                          WithPaleDisabled(st->standardIcon(QStyle::SP_DialogSaveButton).pixmap(20, 20)));
    actSaveAs_ = makeAction("ActSaveAs", QStringLiteral("另存为(&A)..."),
                            QStringLiteral("将当前网络图以另一个文件保存"));
    actExit_ = makeAction("ActExit", QStringLiteral("退出(&X)"), QStringLiteral("退出工序排程系统"),
                          ToolIcon(icExit));
    actAddSimple_ = makeAction("ActAddSimple", QStringLiteral("增加工作(&S)"),
                               QStringLiteral("画最多一个拐点的工作线"), ToolIcon(icWork));
    actEdit_ = makeAction("ActEdit", QStringLiteral("编辑工作或节点"), QStringLiteral("编辑工作或节点"),
                          ToolIcon(icEdit));
    actSeaech_ = makeAction("ActSeaech", QStringLiteral("查看工程、工作或节点(&W)"),
                            QStringLiteral("查看工程、工作或节点的设置或详细资料"), ToolIcon(icView));
    actDecompose_ = makeAction("ActDecompose", QStringLiteral("分解工作"),
                               QStringLiteral("将一个工作分解为两个工作"), ToolIcon(icSplit));
    actGlide_ = makeAction("ActGlide", QStringLiteral("画流水施工"), QStringLiteral("画流水施工"),
                           ToolIcon(icGlide));
    actDelete_ = makeAction("ActDelete", QStringLiteral("删除工作(&D)"), QStringLiteral("删除所单击的工作"),
                            ToolIcon(icDelete));
    actXiaoY_ = makeAction("ActXiaoY", QString(), QStringLiteral("缩小节点间的线距"), ToolIcon(icLessY));
    actDaY_ = makeAction("ActDaY", QString(), QStringLiteral("增大节点间的线距"), ToolIcon(icMoreY));
    actXiaoX_ = makeAction("ActXiaoX", QString(), QStringLiteral("缩小时间标尺间距"), ToolIcon(icLessX));
    actDaX_ = makeAction("ActDaX", QString(), QStringLiteral("增大时间标尺间距"), ToolIcon(icMoreX));
    actCopy_ = makeAction("ActCopy", QString(), QStringLiteral("拷贝到剪切板"), ToolIcon(icCopy));
    actPase_ = makeAction("ActPase", QString(),
                          QStringLiteral("用剪切板的内容替换当前工作或节点之后"), ToolIcon(icPaste));
    actNetWorkMap_ = makeAction("ActNetWorkMap", QStringLiteral("网络图输出(&N)..."),
                                QStringLiteral("网络图预览"), ToolIcon(icPreview));
    actMapEdit_ = makeAction("ActMapEdit", QStringLiteral("编辑网络图(&D)..."),
                             QStringLiteral("打开网络图编辑窗口"), ToolIcon(icMapEdit));
    actHelp_ = makeAction("ActHelp", QStringLiteral("帮助(&E)"), QStringLiteral("系统帮助"),
                          ToolIcon(icHelp));

    stateGroup_ = new QActionGroup(this);
    stateGroup_->setExclusive(false);  // the checks follow the draw state, see UpdateActions
    const std::pair<QAction*, TNetDrawState> states[] = {
        {actAddSimple_, nsSimpleWork}, {actEdit_, nsEditTime}, {actSeaech_, nsView},
        {actDecompose_, nsDecompose},  {actGlide_, nsGlide},   {actDelete_, nsDelete}};
    for (const auto& [action, state] : states) {
        action->setCheckable(true);
        stateGroup_->addAction(action);
        // The state is copied so that each lambda captures its own value.
        const TNetDrawState s = state;
        // Triggering only asks the control for the state; UpdateActions then sets every check from
        // the control's actual state, which overrides the toggle the click made.
        connect(action, &QAction::triggered, this, [this, s] {
            if (network_) network_->SetDrawState(s);
            UpdateActions();
        });
    }

    connect(actNew_, &QAction::triggered, this, [this] { New(); });
    connect(actOpen_, &QAction::triggered, this, [this] { Open(); });
    connect(actSave_, &QAction::triggered, this, [this] { Save(); });
    connect(actSaveAs_, &QAction::triggered, this, [this] { SaveAs(); });
    connect(actExit_, &QAction::triggered, this, [this] { close(); });
    connect(actHelp_, &QAction::triggered, this, [this] { Help(); });
    for (QAction* a : {actXiaoY_, actDaY_, actXiaoX_, actDaX_})
        connect(a, &QAction::triggered, this, [this, a] { changeSpacing(a); });
    connect(actNetWorkMap_, &QAction::triggered, this, [this] { NetWorkMap(); });
    connect(actCopy_, &QAction::triggered, this, [this] { copyWorks(); });
    connect(actPase_, &QAction::triggered, this, [this] { pasteWorks(); });

    defaultsItem_ = new QAction(QStringLiteral("设置缺省图形控制(&M)..."), this);
    defaultsItem_->setObjectName(QStringLiteral("DefaultsItem"));
    thumbnailItem_ = new QAction(QStringLiteral("显示略图(&S)"), this);
    thumbnailItem_->setObjectName(QStringLiteral("ThumbnailItem"));
    thumbnailItem_->setCheckable(true);
    thumbnailItem_->setChecked(true);
    // The new check state decides between showing and hiding the thumbnail.
    connect(thumbnailItem_, &QAction::triggered, this, [this](bool on) { ShowThumbnail(on); });
    aboutItem_ = new QAction(QStringLiteral("关于(&T)..."), this);
    aboutItem_->setObjectName(QStringLiteral("AboutItem"));
    connect(actMapEdit_, &QAction::triggered, this, [this] {
        // Opens the editor on the whole network, with no work and no node given.
        if (network_ && network_->ShowEditor) network_->ShowEditor(nullptr, nullptr);
    });
    connect(defaultsItem_, &QAction::triggered, this,
            [this] { platform::runGuarded([this] { EditDefaultSettings(this); }, this); });
    connect(aboutItem_, &QAction::triggered, this,
            [this] { ShowAboutBox(arrowgramAboutInfo(), this); });
}

void TFrmMain::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addActions({actNew_, actOpen_, actSave_, actSaveAs_});
    file->addSeparator();
    file->addAction(defaultsItem_);
    file->addSeparator();
    file->addAction(actExit_);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑状态(&E)"));
    edit->addAction(actAddSimple_);
    edit->addSeparator();
    edit->addActions({actEdit_, actSeaech_, actDecompose_, actGlide_});
    edit->addSeparator();
    edit->addAction(actDelete_);
    QMenu* map = menuBar()->addMenu(QStringLiteral("网络图(&M)"));
    // The menu entry has a hint of its own; it runs the action and follows its state.
    auto* mapItem = new QAction(actNetWorkMap_->icon(), actNetWorkMap_->text(), this);
    mapItem->setObjectName(QStringLiteral("NetWorkMapItem"));
    mapItem->setStatusTip(QStringLiteral("预览网络图"));
    // Triggering the menu entry triggers the tool bar action.
    connect(mapItem, &QAction::triggered, actNetWorkMap_, &QAction::trigger);
    auto follow = [this, mapItem] { mapItem->setEnabled(actNetWorkMap_->isEnabled()); };
    // follow copies the action's enabled state now and again on every change of the action.
    connect(actNetWorkMap_, &QAction::changed, mapItem, follow);
    follow();
    map->addAction(mapItem);
    map->addSeparator();
    map->addAction(actMapEdit_);
    map->addSeparator();
    map->addAction(thumbnailItem_);
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(actHelp_);
    help->addSeparator();
    help->addAction(aboutItem_);
    // Each menu derives the action states again just before it opens.
    for (QMenu* m : {file, edit, map, help})
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

void TFrmMain::buildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(20, 20));
    bar->addAction(actNew_);
    bar->addAction(actOpen_);
    // The Open button gets the recent-file list as its drop-down: its main part runs Open and its
    // arrow shows the list. If the widget is not a tool button, no list is attached.
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(actOpen_))) {
        b->setMenu(recent_);
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    bar->addAction(actSave_);
    bar->addSeparator();
    bar->addActions({actCopy_, actPase_});
    bar->addSeparator();
    bar->addActions({actAddSimple_, actEdit_, actSeaech_, actDecompose_, actGlide_, actDelete_});
    bar->addSeparator();
    bar->addActions({actXiaoY_, actDaY_});
    bar->addSeparator();
    bar->addActions({actXiaoX_, actDaX_});
    bar->addSeparator();
    bar->addActions({actNetWorkMap_, actMapEdit_});
    bar->addSeparator();
    bar->addAction(actHelp_);
    bar->addSeparator();
    bar->addAction(actExit_);
}

// ---- Status, caption, bars ------------------------------------------------------------------

QString TFrmMain::StatusText(int panel) const {
    // A temporary status message, such as a hovered action's status tip, takes the place of both
    // panels.
    if (!statusBar()->currentMessage().isEmpty()) return statusBar()->currentMessage();
    return panel == 0 ? status0_->text() : status1_->text();
}

void TFrmMain::UpdateCaption() {
    // The platform title is reset to the base title on every call.
    platform::setApplicationTitle(baseTitle_);
    QString caption = baseTitle_;
    // With a network open, the caption is the base title, " ... ", then the file name, or 未命名网络图
    // for a network never saved.
    if (network_)
        caption += QStringLiteral(" ... ") +
                   (currentFileName_.isEmpty() ? QStringLiteral("未命名网络图") : currentFileName_);
    setWindowTitle(caption);
}

void TFrmMain::UpdateScrollBars() {
    if (!network_) return;
    const TQMRNetwork& net = network_->Network();
    updatingBars_ = true;
    // The horizontal range runs from 0 to the truncated project duration, so 123.7 gives 0 to 123;
    // it steps by one SmallDate and pages by two.
    hScroll_->setRange(0, int(std::trunc(net.GetProjectDuration())));
    hScroll_->setSingleStep(net.SmallDate());
    hScroll_->setPageStep(2 * net.SmallDate());
    hScroll_->setValue(net.StartJinDu());
    // The vertical range is the lane span widened by 5 on each side and never below 0, so lanes 2
    // to 10 give 0 to 15.
    vScroll_->setRange(std::max(0, net.GetMinLane() - 5), net.GetMaxLane() + 5);
    vScroll_->setSingleStep(1);
    vScroll_->setPageStep(2);
    vScroll_->setValue(net.TopLineID());
    updatingBars_ = false;
    // The bars stay hidden until a network first sets them.
    hScroll_->show();
    vScroll_->show();
}

void TFrmMain::drawStateChanged() {
    if (network_)
        status0_->setText(QStringLiteral("当前状态: ") + DrawStateName(network_->DrawState()));
    UpdateActions();
}

void TFrmMain::netMouseMove() {
    if (!network_) return;
    // Clears any temporary message so the panels show again, then refreshes the time panel.
    statusBar()->clearMessage();
    UpdateStatus();
}

void TFrmMain::UpdateStatus() {
    if (!network_) return;
    const TQMRNetwork& net = network_->Network();
    const TNetDrawState s = network_->DrawState();
    // While a simple or complex work is being drawn, the panel shows the control's RubberTime;
    // otherwise it shows the project's end date and total duration.
    if (network_->Editing() && (s == nsSimpleWork || s == nsComplexWork))
        status1_->setText(QStringLiteral("工作持续时间: ") + RealText(network_->RubberTime()));
    else
        status1_->setText(QStringLiteral("工程结束时间: ") +
                          GetEndDate(net).toString(QStringLiteral("yyyy-MM-dd")) +
                          QStringLiteral("  总工期: ") + RealText(net.GetProjectDuration()));
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (network_ && watched == network_ &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress))
        QTimer::singleShot(0, this, [this] { UpdateActions(); });
    return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::copyWorks() {
    // Does nothing when nothing can be copied; afterwards UpdateActions reads the copy and paste
    // readiness again.
    if (!network_ || !network_->Network().CanCopy()) return;
    network_->Network().CopySelectedWorks();
    UpdateActions();
}

void TFrmMain::pasteWorks() {
    if (!network_ || !network_->Network().CanPaste()) return;
    TQMRNetwork& net = network_->Network();
    TNodeItem* node = net.Nodes().GetSelectedNode();
    TWorkItem* work = net.Works().GetSelectedWork();
    // A paste onto a work frees that work: the control lets go of it first.
    if (!node) network_->ResetEditing();
    // NetworkChanged runs only when PasteTemplate reports that the paste took place.
    if (net.PasteTemplate(node, work)) network_->NetworkChanged(nullptr);
    UpdateActions();
}

void TFrmMain::networkChangedByWork() {
    // Refreshes the bars, the time panel and the actions after any work change.
    UpdateScrollBars();
    UpdateStatus();
    UpdateActions();
}

void TFrmMain::UpdateActions() {
    const bool open = network_ != nullptr;
    // Every network command needs an open network.
    for (QAction* a : {actSave_, actSaveAs_, actAddSimple_, actDelete_, actEdit_, actDecompose_,
                       actGlide_, actXiaoY_, actDaY_, actXiaoX_, actDaX_, actSeaech_, actMapEdit_,
                       actNetWorkMap_, thumbnailItem_})
        a->setEnabled(open);
    // Both are false with no network, because the && stops before network_ is read.
    actCopy_->setEnabled(open && network_->Network().CanCopy());
    actPase_->setEnabled(open && network_->Network().CanPaste());
    // These commands work with or without a network.
    for (QAction* a : {actNew_, actOpen_, actExit_, actHelp_, aboutItem_, defaultsItem_})
        a->setEnabled(true);
    // The value -1 matches no state, so with no network every state check is cleared.
    const int state = open ? int(network_->DrawState()) : -1;
    actAddSimple_->setChecked(state == nsSimpleWork);
    actSeaech_->setChecked(state == nsView);
    actDelete_->setChecked(state == nsDelete);
    actEdit_->setChecked(state == nsEditTime);
    actDecompose_->setChecked(state == nsDecompose);
    actGlide_->setChecked(state == nsGlide);
}

void TFrmMain::changeSpacing(QAction* action) {
    if (!network_) return;
    TQMRNetwork& net = network_->Network();
    // Both spacings are kept so the code can tell afterwards whether anything changed.
    const int space = net.SmallLineSpace(), width = net.SmallWidth();
    if (action == actXiaoY_) {
        // Line spacing shrinks by 5 only from 20 up, so this never takes it below 15: 20 gives 15,
        // while 19 and 15 stay; growing by 5 has no limit.
        if (net.SmallLineSpace() >= 20) net.SetSmallLineSpace(net.SmallLineSpace() - 5);
    } else if (action == actDaY_) {
        net.SetSmallLineSpace(net.SmallLineSpace() + 5);
    } else if (action == actXiaoX_) {
        // Cell width shrinks by 2 only when above 2: 4 gives 2, 3 gives 1, and 2 stays.
        if (net.SmallWidth() > 2) net.SetSmallWidth(net.SmallWidth() - 2);
    } else if (action == actDaX_) {
        net.SetSmallWidth(net.SmallWidth() + 2);
    }
    // The file stores both spacings: a change must be offered for saving, and the thumbnail
    // shows the page laid out with them.
    if (net.SmallLineSpace() != space || net.SmallWidth() != width) {
        net.Modified = true;
        RefreshThumbnail();
    }
}

void TFrmMain::RefreshThumbnail() {
    // Nothing is drawn while the thumbnail window is hidden; ShowThumbnail calls here after
    // showing it.
    if (!network_ || !thumbnail_->isVisible()) return;
    QPicture page;
    // A page larger than the preview renders (a project of centuries) is not recorded either:
    // its rulers alone would take millions of records. The thumbnail stays empty then.
    const int64_t w = BitMapWidth(network_->Network()), h = BitMapHeight(network_->Network());
    // Each side may be at most 0x7FFF * 4 and the area at most 2^28 pixels, computed in 64 bits. A
    // 20000 by 20000 page passes both side limits, but its area of 4e8 does not, so nothing is
    // recorded.
    if (w > 0 && h > 0 && w <= 0x7FFF * 4 && h <= 0x7FFF * 4 && w * h <= (int64_t(1) << 28))
        DrawNetworkMetafile(network_->Network(), page, 100);
    // An empty picture still replaces the previous one.
    thumbnail_->SetThumbnail(page);
    thumbnail_->show();
}

void TFrmMain::ShowThumbnail(bool show) {
    // Keeps the menu check in step when called from code, as installNetwork does.
    thumbnailItem_->setChecked(show);
    if (show && network_) {
        thumbnail_->show();
        RefreshThumbnail();
    } else {
        thumbnail_->hide();
    }
}

void TFrmMain::NetWorkMap() {
    if (!network_) return;
    // Any drawing in progress is cancelled before the modal preview opens.
    network_->CancelEditing();
    ShowNetworkPreview(network_, QString(), this, PreparePreview);
    // The preview's spacing buttons change the network itself.
    RefreshThumbnail();
    UpdateActions();
}

// ---- File commands --------------------------------------------------------------------------

bool TFrmMain::askSaveChanges() {
    if (!network_ || !network_->Network().Modified) return true;
    switch (platform::MessageBox(kSaveQuestion, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION,
                                 this)) {
    case platform::IDYES:
        // Yes returns the save's own result, so a failed or abandoned save stops the caller;
        // Cancel and closing the box fall to the default branch.
        return Save();
    case platform::IDNO:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<TQMRNetwork> TFrmMain::readNetwork(const QString& fileName) {
    std::unique_ptr<TQMRNetwork> net;
    // On failure the error has already been reported and net stays empty; an Abort leaves it empty
    // without a message.
    runFileOperation(
        QStringLiteral("不能打开网络图文件“%1”。").arg(QDir::toNativeSeparators(fileName)),
        [&] { net = LoadNetworkFile(fileName); }, this);
    return net;
}

bool TFrmMain::OpenNetWork(const QString& fileName) {
    if (!askSaveChanges()) return false;
    std::unique_ptr<TQMRNetwork> net;
    // An empty name means a new, blank network.
    if (fileName.isEmpty()) {
        net = std::make_unique<TQMRNetwork>();
    } else {
        // Read in full before anything changes: a refused file leaves the open one as it was.
        net = readNetwork(fileName);
        if (!net) return false;
    }
    installNetwork(fileName, std::move(net));
    return true;
}

void TFrmMain::installNetwork(const QString& fileName, std::unique_ptr<TQMRNetwork> net) {
    // The name, which is empty for a new network, is recorded before the control is built.
    currentFileName_ = fileName;
    recent_->SetCurFileName(fileName);
    if (network_) {
        // The old control drops the hint popup and is deleted before the new control is made.
        network_->SetHintForm(nullptr);
        delete network_;
        network_ = nullptr;
    }
    network_ = new TNetworkControl(std::move(net), panel1_);
    network_->SetHintForm(hint_);
    // The placeholder caption is hidden, and the control takes its place in the panel's layout.
    panelCaption_->hide();
    panel1_->layout()->addWidget(network_);
    // The control reports back through these callbacks, and each one leads to the window's update
    // methods.
    network_->OnWorkChanged = [this](TNetworkControl*, TWorkItem*) { networkChangedByWork(); };
    network_->OnDrawStateChanged = [this](TNetworkControl*) { drawStateChanged(); };
    network_->OnNetMouseMove = [this](TNetworkControl*) { netMouseMove(); };
    network_->Network().OnNetChanged = [this](TQMRNetworkAddNodeWork*) {
        UpdateStatus();
        RefreshThumbnail();
    };
    network_->AskGlideParameters = [this](int& layers, std::vector<QStringList>& matrix) {
        // RunGlideDialog, when set, runs the flow-line dialog in place of the dialog services'
        // Run.
        return ShowGlideDialog(*glide_, layers, matrix, RunGlideDialog ? RunGlideDialog : dialogServices().Run);
    };
    // Copy and paste follow the selection, which a click changes without any other notice.
    network_->installEventFilter(this);
    network_->ShowEditor = [this](TWorkItem* work, TNodeItem* node) {
        // After the editor closes, the bars, the status and the thumbnail refresh to show what it
        // changed.
        platform::runGuarded([&] { EditNetWork(*network_, work, node, this); }, this);
        UpdateScrollBars();
        netMouseMove();
        RefreshThumbnail();
    };
    TQMRNetwork& model = network_->Network();
    // Times and offset zones are recomputed on every install, but the modified flag is restored,
    // so the recomputation alone never makes the network ask to be saved.
    const bool modified = model.Modified;
    model.ComputeEarlyTimes();
    model.ComputeLateTimes();
    model.UpdateOffsetZones();
    model.Modified = modified;
    network_->show();
    UpdateScrollBars();
    drawStateChanged();
    netMouseMove();
    // The thumbnail opens only if its menu item is checked.
    if (thumbnailItem_->isChecked()) ShowThumbnail(true);
    UpdateCaption();
    UpdateActions();
}

void TFrmMain::New() {
    if (!OpenNetWork(QString())) return;
    // Defaults are applied after the install, then the editor opens on the whole network; a
    // refused save question stops before either step.
    platform::runGuarded([this] { ApplyDefaultSettings(network_->Network()); }, this);
    network_->ShowEditor(nullptr, nullptr);
}

// The dialogs start in the data folder; a new installation has none yet.
QString TFrmMain::dialogFolder() const {
    // Creates the data folder and any missing parents on each call; a folder that already exists
    // is left as it is.
    QDir().mkpath(dataFolder_);
    return dataFolder_;
}

void TFrmMain::Open() {
    const QString name = OpenDialog(QStringLiteral("打开网络图文件"), dialogFolder());
    // An empty name means the dialog was cancelled.
    if (!name.isEmpty()) OpenNetWork(name);
}

bool TFrmMain::writeTo(const QString& fileName) {
    return runFileOperation(
        QStringLiteral("不能保存网络图文件“%1”。").arg(QDir::toNativeSeparators(fileName)),
        [&] { SaveNetworkFile(network_->Network(), fileName); }, this);
}

bool TFrmMain::Save() {
    if (!network_) return false;
    // A network without a file name is saved through Save As.
    if (currentFileName_.isEmpty()) return SaveAs();
    if (!writeTo(currentFileName_)) return false;
    recent_->SetCurFileName(currentFileName_);
    // Modified is cleared only after a successful write.
    network_->Network().Modified = false;
    return true;
}

bool TFrmMain::SaveAs() {
    if (!network_) return false;
    QString name = SaveDialog(QStringLiteral("保存网络图文件"), dialogFolder(), QStringLiteral("网络图"));
    if (name.isEmpty()) return false;
    // A name without a suffix gets .nwm, so 计划 becomes 计划.nwm; the overwrite question below then
    // checks that final name.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".nwm");
    if (QFileInfo::exists(name) &&
        platform::MessageBox(QStringLiteral("文件") + name + QStringLiteral("已经存在，要覆盖它吗?"),
                             platform::MB_YESNO | platform::MB_ICONQUESTION, this) != platform::IDYES)
        return false;
    if (!writeTo(name)) return false;
    // The name, the recent list and the caption change only after the write succeeds.
    currentFileName_ = name;
    recent_->SetCurFileName(name);
    network_->Network().Modified = false;
    UpdateCaption();
    return true;
}

void TFrmMain::Help() {
    // The help file is looked up by name, and a message reports when it cannot be found.
    const QString path = platform::findProgramFile(kHelpFile);
    if (path.isEmpty()) {
        platform::ShowMessage(QStringLiteral("找不到帮助文件\"") + kHelpFile + QStringLiteral("\"。"), this);
        return;
    }
    // The file opens with whatever handler the system associates with it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TFrmMain::closeEvent(QCloseEvent* e) {
    if (network_ && network_->Network().Modified) {
        const int answer = platform::MessageBox(
            kSaveQuestion, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this);
        // Cancel, or Yes followed by a save that fails or is abandoned, keeps the window open; No
        // closes it without saving.
        if (answer == platform::IDCANCEL || (answer == platform::IDYES && !Save())) {
            e->ignore();
            return;
        }
    }
    // Any drawing in progress is cancelled before the window closes.
    if (network_) network_->CancelEditing();
    e->accept();
}

}  // namespace arrowgram
