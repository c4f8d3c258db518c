/*
 * Builds and drives the main window of a plan-drawing editor: actions, tool bars with drop-down
 * menus, a shape palette, a scroll box with two rulers around the drawing canvas, and a five-panel
 * status bar. At most one TPlaneMap canvas is open, held in Plan; OpenPlan, ClosePlan and the
 * destructor each call detachPlan before deleting it, and attachPlan wires a new canvas's
 * callbacks to the methods panel, style bars, status bar and dialogs. File commands pass through
 * QuerySave, Save and SaveAs, which catch platform::UserError and show it in a message box. After
 * a change of canvas, paper, scale or zoom, UpdateStatus syncs the combo boxes and panels and
 * CenterPlan lays out canvas and rulers, while UpdateActions recomputes the enabled states after
 * commands and every 200 ms. Legend pages are built from the library on first show and rebuilt
 * after the library is edited.
 */
#include "mainwindow.h"

#include <QAction>
#include <QBuffer>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "aboutbox.h"
#include "app.h"
#include "canvas.h"
#include "icons.h"
#include "legenddialogs.h"
#include "legends.h"
#include "methodspanel.h"
#include "pictext.h"
#include "planemap.h"
#include "polyshapes.h"
#include "previewframe.h"
#include "propertydialogs.h"
#include "printer.h"
#include "recentfilesmenu.h"
#include "rounding.h"
#include "staffguage.h"
#include "stylebars.h"

namespace layoutpad {

// Base of the window title; SetPlanFileName appends " -- " and the plan's title to it, and
// ClosePlan sets it back alone.
const char* const kApplicationTitle = "雁禾场地布置系统 V1.5";

namespace {

// Gap kept between the canvas and the scrolled content's edges when the canvas does not fit the
// viewport; see CenterPlan.
const int kScrollMargin = 20;
// Width of both rulers; the same constant reserves the scroll box's left and top viewport margins
// and sizes the rulers in layoutContent, so margins and rulers move together when it changes.
const int kRulerThickness = 17;
const char* const kSaveQuestion = "当前平面图已经改变，要保存吗？";
// The filter of both file dialogs; the save dialog's default suffix "Plm" matches it.
const char* const kFileFilter = "平面图文件(*.Plm)";

// Turns this file's UTF-8 char literals into QString; captions, hints and messages all pass
// through it.
QString tr8(const char* s) { return QString::fromUtf8(s); }

// Refusals are shown by the reader itself (false); files that cannot be opened or written
// throw platform::UserError.
bool readPlanFile(TPlaneMap& plan, const QString& name) { return plan.LoadFromFile(name); }
// Always returns true: a failed write is reported only by the thrown platform::UserError, which
// Save and SaveAs catch.
bool writePlanFile(TPlaneMap& plan, const QString& name) {
    plan.SaveToFile(name);
    return true;
}

// Renders a 20 x 20 icon: a transparent pixmap with antialiasing and a dark 1.4 px pen set before
// draw runs, so each lambda only adds shapes and brushes; the result then goes through
// WithDisabledLook at the same size.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1.4));
    draw(p);
    p.end();
    return WithDisabledLook(QIcon(pm), 20);
}

// Draws a palette tool's glyph from its tag; the tags are the ones createPalette stores on each
// button, 0 to 10 for the basic page and 100 and 101 for the composite one. Any other tag leaves
// the pixmap blank.
QIcon paletteIcon(int tag) {
    return drawnIcon([tag](QPainter& p) {
        switch (tag) {
        case 0: {  // arrow pointer
            QPolygonF a;
            a << QPointF(5, 2) << QPointF(5, 16) << QPointF(8.5, 12.5) << QPointF(11, 18)
              << QPointF(13, 17) << QPointF(10.5, 11.5) << QPointF(15, 11.5);
            p.setBrush(Qt::white);
            p.drawPolygon(a);
            break;
        }
        case 1: {
            QPolygonF l;
            l << QPointF(2, 16) << QPointF(7, 5) << QPointF(12, 13) << QPointF(18, 3);
            p.drawPolyline(l);
            break;
        }
        case 2: p.drawEllipse(QRectF(2, 5, 16, 10)); break;
        case 3: p.drawRect(QRectF(3, 5, 14, 10)); break;
        case 4: p.drawRoundedRect(QRectF(3, 5, 14, 10), 4, 4); break;
        case 5: {
            QPainterPath path(QPointF(2, 15));
            path.cubicTo(QPointF(6, 0), QPointF(13, 20), QPointF(18, 4));
            p.drawPath(path);
            break;
        }
        case 6: {
            QPolygonF g;
            g << QPointF(3, 15) << QPointF(6, 4) << QPointF(15, 3) << QPointF(17, 12)
              << QPointF(10, 17);
            p.setBrush(QColor(200, 220, 240));
            p.drawPolygon(g);
            break;
        }
        case 7: {
            QFont f(QStringLiteral("宋体"));
            f.setPixelSize(15);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
            break;
        }
        case 8:
            p.setBrush(QColor(230, 240, 255));
            p.drawRect(QRectF(2.5, 4.5, 15, 11));
            p.setBrush(QColor(90, 150, 60));
            p.drawPolygon(QPolygonF() << QPointF(3, 15) << QPointF(8, 9) << QPointF(11, 12)
                                      << QPointF(13, 10) << QPointF(17, 15));
            break;
        // Qt arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of
        // the circle.
        case 9: p.drawArc(QRectF(3, 4, 14, 14), 0, 180 * 16); break;
        case 10: {
            QPainterPath path(QPointF(2, 12));
            path.quadTo(QPointF(5, 2), QPointF(8, 10));
            path.quadTo(QPointF(11, 18), QPointF(13, 8));
            path.quadTo(QPointF(15, 2), QPointF(18, 9));
            p.drawPath(path);
            break;
        }
        case 100:  // tower crane
            p.drawLine(QPointF(7, 18), QPointF(7, 3));
            p.drawLine(QPointF(2, 5), QPointF(18, 5));
            p.drawLine(QPointF(7, 3), QPointF(2, 5));
            p.drawLine(QPointF(7, 3), QPointF(17, 5));
            p.drawLine(QPointF(15, 5), QPointF(15, 11));
            p.drawLine(QPointF(4, 18), QPointF(10, 18));
            break;
        case 101:  // wall
            p.setBrush(QColor(200, 120, 90));
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    p.drawRect(QRectF(1.5 + c * 6 - (r % 2) * 3, 5.5 + r * 4, 6, 4));
            break;
        }
    });
}

// Paper orientation glyph: image 11 is the tall sheet, any other value the wide one, each with a
// line near its top edge; orientationImage_ holds 11 or 12.
QIcon orientationIcon(int image) {
    return drawnIcon([image](QPainter& p) {
        p.setBrush(Qt::white);
        if (image == 11)
            p.drawRect(QRectF(5.5, 2.5, 9, 15));
        else
            p.drawRect(QRectF(2.5, 5.5, 15, 9));
        p.drawLine(QPointF(image == 11 ? 7.5 : 4.5, image == 11 ? 6 : 8.5),
                   QPointF(image == 11 ? 12.5 : 15.5, image == 11 ? 6 : 8.5));
    });
}

// Magnifier glyph: "1" writes 1:1 in the lens and returns early, "+" draws a cross, and any other
// sign only the minus bar.
QIcon zoomIcon(const QString& sign) {
    return drawnIcon([sign](QPainter& p) {
        p.setBrush(QColor(235, 245, 255));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setPen(QPen(QColor(20, 20, 20), 2.5));
        p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
        p.setPen(QPen(QColor(20, 20, 20), 1.2));
        if (sign == QLatin1String("1")) {
            QFont f;
            f.setPixelSize(8);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(2.5, 2.5, 11, 11), Qt::AlignCenter, QStringLiteral("1:1"));
            return;
        }
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        if (sign == QLatin1String("+")) p.drawLine(QPointF(8, 5), QPointF(8, 11));
    });
}

// Makes QAbstractScrollArea's protected setViewportMargins public so createClientArea can reserve
// the ruler strips.
class TScrollBox : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    using QScrollArea::setViewportMargins;
};

}  // namespace

// Multiplies by 1.5 with integer truncation, then rounds up to a multiple of 5: 100 gives 150, 150
// gives 225, and 225 gives 337, rounded to 340.
int TMainForm::ZoomInStep(int zoom) {
    int z = zoom * 3 / 2;
    if (z % 5 != 0) z = (z / 5 + 1) * 5;
    return z;
}

// Multiplies by 0.75 with truncation, then rounds up to a multiple of 5: 100 gives 75, 75 gives 56
// and then 60, 20 gives 15, and 15 gives 11 and then 15 again.
int TMainForm::ZoomOutStep(int zoom) {
    int z = zoom * 3 / 4;
    if (z % 5 != 0) z = (z / 5 + 1) * 5;
    return z;
}

// Builds the window in a fixed order: actions first, since printing, menus and tool bars refer to
// them; then the client area and bars, since attachPlan uses the methods panel and style bars;
// then the status panels, which the first OpenPlan's UpdateStatus writes. The window starts with a
// new blank plan.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(tr8(kApplicationTitle));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    resize(1100, 760);

    // Returns the chosen path, or an empty string on cancel, which every caller takes as cancel;
    // the save branch adds the .Plm suffix when the user types none.
    ChooseFile = [](QWidget* parent, bool save) {
        const QString filter = tr8(kFileFilter);
        if (save) {
            QFileDialog d(parent, QString(), QString(), filter);
            d.setAcceptMode(QFileDialog::AcceptSave);
            d.setDefaultSuffix(QStringLiteral("Plm"));
            return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                       ? d.selectedFiles().first()
                       : QString();
        }
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    };

    // Recent-files menu hung on the open button's drop-down in createBars; OpenPlan, SaveAs and
    // ClosePlan keep its current name in step with the plan.
    qppm_OpenFile = new TQOpenFilePopupMenu(this);
    qppm_OpenFile->SetIniTopName(QStringLiteral("OpenFile"));
    qppm_OpenFile->SetIniSubName(QStringLiteral("File"));
    qppm_OpenFile->SetIniFileName(QStringLiteral("OpenPlaneMap.Ini"));
    qppm_OpenFile->OnClickItem = [this](TQOpenFilePopupMenu* menu) {
        // The menu has already taken the clicked name as current; when the open is
        // cancelled or refused it must go back to the plan that stays open.
        if (!OpenPlan(menu->CurFileName())) menu->SetCurFileName(PlanFileName);
        UpdateActions();
    };

    createActions();
    connectPrinting();
    createClientArea();
    createBars();

    auto* sb = statusBar();
    // Five panels: 0 paper size, 1 map scale, 2 zoom, 3 cursor position, 4 shape hint; only the
    // last stretches to fill the bar.
    const int widths[5] = {150, 100, 100, 180, 50};
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(sb);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        sb->addWidget(StatusPanels[i], i == 4 ? 1 : 0);
    }

    // An empty name makes a new blank plan; with no plan yet QuerySave passes at once.
    OpenPlan(QString());
    StyleBars->FillFontNames();
    StyleBars->ShowStartValues();

    // The enabling rules follow whatever changed while the application was busy.
    auto* idle = new QTimer(this);
    // The poll also catches state that no signal here reports, such as whether a printer is
    // installed, which UpdateActions asks on each run.
    idle->setInterval(200);
    connect(idle, &QTimer::timeout, this, &TMainForm::UpdateActions);
    idle->start();
    UpdateActions();
}

// Releases the panel's hold on a shape before the canvas goes; Plan is a child widget of content_,
// and deleting it here removes it from its parent so Qt does not delete it a second time.
TMainForm::~TMainForm() {
    detachPlan();
    delete Plan;
    Plan = nullptr;
}

void TMainForm::createActions() {
    // Each action made by this helper reruns UpdateActions through a queued connection, so the
    // enabling rules are evaluated once the command's own handler, connected later, has finished
    // and control is back in the event loop. Shortcuts get application context.
    auto make = [this](const char* caption, const char* hint, QKeySequence key = {}) {
        auto* a = new QAction(tr8(caption), this);
        a->setToolTip(tr8(hint));
        a->setStatusTip(tr8(hint));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(a, &QAction::triggered, this, &TMainForm::UpdateActions, Qt::QueuedConnection);
        return a;
    };
    QStyle* st = style();
    act_FileNew = make("新建(&N)", "新建平面图");
    act_FileNew->setIcon(drawnIcon([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF() << QPointF(4.5, 2.5) << QPointF(12.5, 2.5) << QPointF(16.5, 6.5)
                                  << QPointF(16.5, 17.5) << QPointF(4.5, 17.5));
        p.drawPolyline(QPolygonF() << QPointF(12.5, 2.5) << QPointF(12.5, 6.5) << QPointF(16.5, 6.5));
    }));
    act_FileOpen = make("打开(&O)...", "打开现有的平面图文件");
    act_FileOpen->setIcon(WithDisabledLook(st->standardIcon(QStyle::SP_DialogOpenButton), 20));
    act_FileSave = make("保存(&S)", "保存当前的平面图", QKeySequence(Qt::CTRL | Qt::Key_S));
    act_FileSave->setIcon(WithDisabledLook(st->standardIcon(QStyle::SP_DialogSaveButton), 20));
    act_FileSaveAs = make("另存为(&A)...", "将当前平面图另存为一个平面图文件");
    act_FileClose = make("关闭(&C)", "关闭当前的平面图文件");
    act_FileClose->setIcon(WithDisabledLook(st->standardIcon(QStyle::SP_DialogCloseButton), 20));
    act_FilePrint = make("打印(&P)...", "打印当前的平面图", QKeySequence(Qt::CTRL | Qt::Key_P));
    act_FilePrint->setIcon(WithDisabledLook(TPreviewFrame::Picture(pcPrint, 20), 20));
    act_FilePrintSet = make("打印机设置(&R)...", "设置打印机");
    act_FilePrintSet->setIcon(WithDisabledLook(st->standardIcon(QStyle::SP_ComputerIcon), 20));
    act_FilePreview = make("打印预览(&V)...", "予览当前平面图的打印效果");
    act_FilePreview->setIcon(WithDisabledLook(st->standardIcon(QStyle::SP_FileDialogContentsView), 20));
    act_HelpHelp = make("平面图 帮助(&P)", "平面图帮助", QKeySequence(Qt::Key_F1));
    act_HelpHelp->setIcon(drawnIcon([](QPainter& p) {
        p.setBrush(QColor(60, 110, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
        QFont f;
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    }));
    act_EditCopy = make("复制(&C)", "拷贝当前选中的图形到剪切板", QKeySequence(Qt::CTRL | Qt::Key_C));
    act_EditCopy->setIcon(drawnIcon([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 9, 11));
        p.drawRect(QRectF(8.5, 6.5, 9, 11));
    }));
    act_EditCut = make("剪切(&X)", "拷贝当前选中的图形到剪切板并从平面图中删除",
                       QKeySequence(Qt::CTRL | Qt::Key_X));
    act_EditCut->setIcon(drawnIcon([](QPainter& p) {
        p.drawLine(QPointF(6, 2), QPointF(13, 13));
        p.drawLine(QPointF(14, 2), QPointF(7, 13));
        p.drawEllipse(QRectF(3, 12, 5, 5));
        p.drawEllipse(QRectF(12, 12, 5, 5));
    }));
    act_EditPase = make("粘贴(&V)", "将剪切板中的图形粘贴到当前平面图中",
                        QKeySequence(Qt::CTRL | Qt::Key_V));
    act_EditPase->setIcon(drawnIcon([](QPainter& p) {
        p.setBrush(QColor(210, 170, 110));
        p.drawRect(QRectF(3.5, 3.5, 11, 14));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8.5, 7.5, 9, 10));
    }));
    act_EditDelete = make("删除(&D)...", "删除当前选中图形", QKeySequence(Qt::Key_Delete));
    act_EditDeleteAll = make("全部清除(&L)...", "删除平面图中的所有图形");
    act_EditSelectAll = make("全部选中(&S)", "选中平面图中的所有图形");
    act_EditNotSelect = make("反向选中(&F)", "反向选择平面图中的图形");
    act_ShowRePain = make("重画(&R)", "刷新平面图");
    act_ShowRePain->setIcon(WithDisabledLook(st->standardIcon(QStyle::SP_BrowserReload), 20));
    act_ShowZoomIn = make("放大(&I)", "放大显示平面图，将显示比例尺放大一倍");
    act_ShowZoomIn->setIcon(zoomIcon(QStringLiteral("+")));
    act_ShowZoom = make("原始大小(&Z)", "按1:1显示平面图");
    act_ShowZoom->setIcon(zoomIcon(QStringLiteral("1")));
    act_ShowZoomOut = make("缩小(&O)", "缩小显示平面图，将显示比例尺缩小一倍");
    act_ShowZoomOut->setIcon(zoomIcon(QStringLiteral("-")));
    act_SetSetProperty = make("设置图纸尺寸(&U)...", "设置平面图的属性");
    act_EditProperty = make("属性...", "设置当前选中图形的属性");
    act_EditProperty->setIcon(WithDisabledLook(st->standardIcon(QStyle::SP_FileDialogDetailedView), 20));
    // These four are made without the helper: no hint, no shortcut and no queued UpdateActions.
    act_FileExit = new QAction(tr8("退出(&X)"), this);
    act_LibraryEdit = new QAction(tr8("编辑图库(&E)..."), this);
    act_LibraryAdd = new QAction(tr8("添加当前图形到图库(&A)..."), this);
    act_HelpAbout = new QAction(tr8("关于(&A)..."), this);

    // Shortcuts work from anywhere in the window although the menus are not in a menu bar.
    addActions({act_FileNew, act_FileOpen, act_FileSave, act_FileSaveAs, act_FileClose,
                act_FilePrint, act_FilePrintSet, act_FilePreview, act_HelpHelp, act_EditCopy,
                act_EditCut, act_EditPase, act_EditDelete, act_EditDeleteAll,
                act_EditSelectAll, act_EditNotSelect, act_ShowRePain, act_ShowZoomIn,
                act_ShowZoom, act_ShowZoomOut, act_SetSetProperty, act_EditProperty});

    // New goes through OpenPlan with an empty name, so it asks about saving a modified plan too.
    connect(act_FileNew, &QAction::triggered, this, [this] { OpenPlan(QString()); });
    connect(act_FileOpen, &QAction::triggered, this, [this] {
        const QString name = ChooseFile(this, false);
        if (!name.isEmpty()) OpenPlan(name);
    });
    connect(act_FileSave, &QAction::triggered, this, [this] { Save(); });
    connect(act_FileSaveAs, &QAction::triggered, this, [this] { SaveAs(); });
    connect(act_FileClose, &QAction::triggered, this, [this] { ClosePlan(); });
    connect(act_FileExit, &QAction::triggered, this, [this] { close(); });
    // Invalidates the whole canvas before repainting it and the rulers.
    connect(act_ShowRePain, &QAction::triggered, this, [this] {
        if (Plan) {
            Plan->InvalidateAll();
            Plan->update();
            repaintRulers();
        }
    });
    // Zoom steps come from ZoomInStep and ZoomOutStep applied to the canvas's current zoom;
    // UpdateActions disables them at their bounds.
    connect(act_ShowZoomIn, &QAction::triggered, this, [this] {
        if (Plan) setZoom(ZoomInStep(Plan->Zoom()));
    });
    connect(act_ShowZoomOut, &QAction::triggered, this, [this] {
        if (Plan) setZoom(ZoomOutStep(Plan->Zoom()));
    });
    connect(act_ShowZoom, &QAction::triggered, this, [this] {
        if (Plan) setZoom(100);
    });
    connect(act_HelpHelp, &QAction::triggered, this, [this] {
        const QString name = tr8("场地布置.CHM");
        // An empty path and a failed openUrl both end in the same warning.
        const QString path = platform::findProgramFile(name);
        if (path.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            platform::MessageBox(tr8("找不到帮助文件“%1”。").arg(name),
                                 platform::MB_OK | platform::MB_ICONWARNING, this);
    });
    // Binds an action to a no-argument TPlaneMap member through a member pointer; the handler does
    // nothing without a plan, shows a thrown platform::UserError in an error box instead of
    // letting it leave the slot, and refreshes the enabling rules either way.
    auto onPlan = [this](QAction* a, void (TPlaneMap::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] {
            if (!Plan) return;
            try {
                (Plan->*f)();
            } catch (const platform::UserError& e) {
                platform::MessageBox(e.message(), platform::MB_OK | platform::MB_ICONERROR, this);
            }
            UpdateActions();
        });
    };
    onPlan(act_EditCopy, &TPlaneMap::CopySelected);
    onPlan(act_EditCut, &TPlaneMap::CutSelected);
    onPlan(act_EditPase, &TPlaneMap::PasteCopied);
    onPlan(act_EditDelete, &TPlaneMap::DeleteSelected);
    onPlan(act_EditDeleteAll, &TPlaneMap::DeleteAll);
    onPlan(act_EditSelectAll, &TPlaneMap::SelectAll);
    onPlan(act_EditNotSelect, &TPlaneMap::InvertSelection);
    onPlan(act_EditProperty, &TPlaneMap::EditProperties);
    connect(act_SetSetProperty, &QAction::triggered, this, [this] { EditPlanSettings(); });
    connect(act_LibraryEdit, &QAction::triggered, this, [this] { EditLegendLibrary(); });
    connect(act_LibraryAdd, &QAction::triggered, this, [this] { AddDrawingToLibrary(); });
    connect(act_HelpAbout, &QAction::triggered, this,
            [this] { ShowAboutBox(layoutpadAboutInfo(), this); });
}

// Places the methods panel at the left and the scroll box in the remaining width (stretch 1).
// content_ is the scrolled widget; the canvas becomes its child in attachPlan, and CenterPlan
// sizes content_ by hand because widgetResizable is off.
void TMainForm::createClientArea() {
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The methods panel: the point commands of the one selected shape go here.
    MethodsPanel = new TMethodsPanle(central);
    // The panel reads the plan through a callback rather than a stored pointer, so it sees
    // whichever canvas is open, or nullptr.
    MethodsPanel->CurrentPlan = [this] { return Plan; };
    MethodsPanel->OnSelectTool = [this] {
        // click() emits clicked, so the select button's toolClicked handler runs as for a user
        // click.
        if (QToolButton* b = PaletteButton(-1, 0)) b->click();
    };
    row->addWidget(MethodsPanel);

    auto* box = new TScrollBox(central);
    ScrollBox1 = box;
    box->setWidgetResizable(false);
    box->setFrameShape(QFrame::StyledPanel);
    // Leaves 17 px strips at the left and top of the viewport for the rulers, which are children
    // of the box placed by layoutContent.
    box->setViewportMargins(kRulerThickness, kRulerThickness, 0, 0);
    box->setBackgroundRole(QPalette::Dark);
    QPalette pal = box->palette();
    // Dark is the box's background role set above and Window the role content_ fills with, so both
    // show the workspace colour around the canvas.
    pal.setColor(QPalette::Dark, toQColor(clAppWorkSpace));
    pal.setColor(QPalette::Window, toQColor(clAppWorkSpace));
    box->setPalette(pal);
    content_ = new QWidget;
    content_->setAutoFillBackground(true);
    content_->setPalette(pal);
    box->setWidget(content_);
    row->addWidget(box, 1);

    QStaffGuage1 = new TQStaffGuage(box);
    QStaffGuage1->SetColor(clAppWorkSpace);
    QStaffGuage2 = new TQStaffGuage(box);
    QStaffGuage2->SetColor(clAppWorkSpace);
    // Passes the canvas's left edge in the ruler's own coordinates, its offset in the scroll box
    // minus the ruler's x, so the scale moves as the canvas scrolls; with no plan the ruler draws
    // no scale.
    QStaffGuage1->OnPaint = [this](TQStaffGuage* s, TCanvas& c) {
        if (!Plan) return;
        const QPoint at = Plan->mapTo(ScrollBox1, QPoint(0, 0));
        PaintHorizontalRuler(c, s->height(),
                             {at.x() - s->x(), Plan->width(), Plan->UnitPixel, Plan->UnitValue,
                              Plan->ShowUnit});
    };
    // The same for the vertical ruler, using y offsets and the canvas height.
    QStaffGuage2->OnPaint = [this](TQStaffGuage* s, TCanvas& c) {
        if (!Plan) return;
        const QPoint at = Plan->mapTo(ScrollBox1, QPoint(0, 0));
        PaintVerticalRuler(c, s->width(),
                           {at.y() - s->y(), Plan->height(), Plan->UnitPixel, Plan->UnitValue,
                            Plan->ShowUnit});
    };
    // Viewport resizes recenter the canvas through eventFilter; scrolling only repaints the
    // rulers.
    box->viewport()->installEventFilter(this);
    connect(box->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TMainForm::repaintRulers);
    connect(box->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TMainForm::repaintRulers);
    setCentralWidget(central);
}

void TMainForm::createBars() {
    // Each bar goes into the top area in creation order; addToolBarBreak starts a new row.
    auto bar = [this](const QString& title) {
        auto* t = new QToolBar(title, this);
        t->setIconSize(QSize(20, 20));
        t->setToolButtonStyle(Qt::ToolButtonIconOnly);
        addToolBar(Qt::TopToolBarArea, t);
        return t;
    };

    // Menus, opened by the caption buttons of the first bar (the window has no menu bar).
    auto* mFile = new QMenu(this);
    mFile->addActions({act_FileNew, act_FileOpen});
    mFile->addSeparator();
    mFile->addActions({act_FileSave, act_FileSaveAs});
    mFile->addSeparator();
    mFile->addAction(act_FileClose);
    mFile->addSeparator();
    mFile->addActions({act_FilePreview, act_FilePrintSet, act_FilePrint});
    mFile->addSeparator();
    mFile->addAction(act_FileExit);
    auto* mEdit = new QMenu(this);
    mEdit->addActions({act_EditCopy, act_EditCut, act_EditPase});
    mEdit->addSeparator();
    mEdit->addActions({act_EditDelete, act_EditDeleteAll});
    mEdit->addSeparator();
    mEdit->addActions({act_EditSelectAll, act_EditNotSelect});
    auto* mSet = new QMenu(this);
    mSet->addAction(act_SetSetProperty);
    mSet->addSeparator();
    mSet->addAction(act_EditProperty);
    auto* mShow = new QMenu(this);
    mShow->addAction(act_ShowRePain);
    mShow->addSeparator();
    mShow->addActions({act_ShowZoomIn, act_ShowZoom, act_ShowZoomOut});
    auto* mLib = new QMenu(this);
    mLib->addAction(act_LibraryEdit);
    mLib->addSeparator();
    mLib->addAction(act_LibraryAdd);
    auto* mHelp = new QMenu(this);
    mHelp->addAction(act_HelpHelp);
    mHelp->addSeparator();
    mHelp->addAction(act_HelpAbout);

    auto* menus = bar(tr8("菜单"));
    const std::pair<const char*, QMenu*> items[] = {{"文件(&F)", mFile}, {"编辑(&E)", mEdit},
                                                   {"设置(&T)", mSet},   {"显示(&S)", mShow},
                                                   {"图库管理(&M)", mLib}, {"帮助(&H)", mHelp}};
    // Each caption button opens its menu on press with the drop-down arrow hidden; MenuButtons
    // keeps them in order.
    for (const auto& [caption, menu] : items) {
        auto* b = new QToolButton(menus);
        b->setText(tr8(caption));
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        menus->addWidget(b);
        MenuButtons << b;
        // The popup takes the mouse and its command may hold a dialog open, so the button misses
        // the mouse leaving and would stay drawn raised, as if pressed, long after.
        connect(menu, &QMenu::aboutToHide, b, [b] {
            QTimer::singleShot(0, b, [b] {
                b->setAttribute(Qt::WA_UnderMouse, false);
                b->update();
            });
        });
    }

    auto* file = bar(tr8("文件"));
    file->addAction(act_FileNew);
    file->addAction(act_FileOpen);
    // The open button's arrow drops down the recent-files menu while its body still triggers
    // act_FileOpen; widgetForAction gives nullptr when the bar made no button, hence the checked
    // cast.
    if (auto* b = qobject_cast<QToolButton*>(file->widgetForAction(act_FileOpen))) {
        b->setMenu(qppm_OpenFile);
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    file->addActions({act_FileSave, act_FileClose, act_FilePreview, act_FilePrintSet,
                      act_FilePrint});
    auto* view = bar(tr8("显示"));
    view->addActions({act_ShowRePain, act_ShowZoomIn, act_ShowZoom, act_ShowZoomOut,
                      act_EditProperty});
    auto* help = bar(tr8("帮助"));
    help->addAction(act_HelpHelp);
    auto* edit = bar(tr8("编辑"));
    edit->addActions({act_EditCopy, act_EditCut, act_EditPase});

    addToolBarBreak(Qt::TopToolBarArea);
    auto* planBar = bar(tr8("平面图"));
    planBar->setObjectName(QStringLiteral("tlb_PlaneMap"));
    // Entry indices are what SetPlanmapSize receives and what PlanmapSize returns to UpdateStatus,
    // so the list order must match the canvas's numbering; the last entry is the custom size.
    cmb_PlanmapSize = new QComboBox(planBar);
    cmb_PlanmapSize->addItems({tr8("A0 1189 * 841 mm"), tr8("A1  841 * 594 mm"),
                               tr8("A2  594 * 420 mm"), tr8("A3  420 * 297 mm"),
                               tr8("A4  297 * 210 mm"), tr8("自定义纸张尺寸...")});
    cmb_PlanmapSize->setMinimumContentsLength(14);
    planBar->addWidget(cmb_PlanmapSize);
    ToolButton31 = new QToolButton(planBar);
    ToolButton31->setIcon(orientationIcon(11));
    ToolButton31->setToolTip(tr8("纸张方向"));
    ToolButton31->setAutoRaise(true);
    planBar->addWidget(ToolButton31);
    cmb_MapScale = new QComboBox(planBar);
    // Scales as text: SetMapScale gets the entry's number and UpdateStatus finds the scale's text
    // again; the last entry carries no number.
    cmb_MapScale->addItems({QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("100"),
                            QStringLiteral("200"), QStringLiteral("250"), QStringLiteral("500"),
                            QStringLiteral("1000"), QStringLiteral("2000"),
                            QStringLiteral("2500"), QStringLiteral("5000"), tr8("自定义")});
    cmb_MapScale->setMinimumContentsLength(6);
    planBar->addWidget(cmb_MapScale);

    // activated fires only for a user's choice, not for the setCurrentIndex calls in UpdateStatus,
    // so syncing the combos does not feed back into the plan.
    connect(cmb_PlanmapSize, &QComboBox::activated, this, [this](int index) {
        if (!Plan || index < 0) return;
        // The setter marks the plan modified only when the value changes.
        Plan->SetPlanmapSize(index);
        UpdateStatus();
        CenterPlan();
    });
    connect(cmb_MapScale, &QComboBox::activated, this, [this](int index) {
        if (!Plan || index < 0) return;
        // The last entry sets no scale; UpdateStatus then reselects the entry of the current
        // scale, so with 1:100 picking it shows 100 again, and only a scale absent from the list
        // keeps the last entry.
        if (index < cmb_MapScale->count() - 1)
            Plan->SetMapScale(cmb_MapScale->itemText(index).toInt());
        UpdateStatus();
        CenterPlan();
    });
    connect(ToolButton31, &QToolButton::clicked, this, [this] {
        if (!Plan) return;
        // Toggles between 11 and 12 and passes 0 or 1 to SetOrientation; UpdateStatus derives the
        // same pair back from Orientation() + 11.
        orientationImage_ = orientationImage_ == 11 ? 12 : 11;
        ToolButton31->setIcon(orientationIcon(orientationImage_));
        Plan->SetOrientation(orientationImage_ - 11);
        CenterPlan();
    });

    // The palette's tab widget must exist before it goes on the bar.
    createPalette();
    auto* paletteBar = bar(tr8("图形"));
    paletteBar->addWidget(PageControl1);

    // The style bars of the selection, font, brush and pen from left to right.
    addToolBarBreak(Qt::TopToolBarArea);
    // The style bars read the plan through a callback, as the methods panel does.
    StyleBars = new TStyleBars(this);
    StyleBars->CurrentPlan = [this] { return Plan; };
    for (QToolBar* b : {StyleBars->ToolBar8, StyleBars->ToolBar5, StyleBars->tlb_Pen})
        addToolBar(Qt::TopToolBarArea, b);
}

// Builds the two built-in pages, index 0 basic and 1 composite, which is why legend pages start at
// kFirstLegendPage. Each tool is a checkable button whose tag property is the id passed to
// SetDrawMapID; all share one exclusive group, so checking one unchecks the rest on both pages.
void TMainForm::createPalette() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setDocumentMode(false);
    PaletteButtons = new QButtonGroup(this);
    PaletteButtons->setExclusive(true);
    struct Tool {
        const char* hint;
        int tag;
    };
    // Tag 0 is the select tool and heads each page, which PaletteButton(-1, 0) lookups rely on.
    const std::vector<Tool> basic = {{"选择图形", 0}, {"折线", 1},      {"椭圆", 2},
                                     {"矩形", 3},     {"圆角矩形", 4},  {"贝塞尔曲线", 5},
                                     {"多边形", 6},   {"文字", 7},      {"图片", 8},
                                     {"圆弧", 9},     {"自由曲线", 10}};
    const std::vector<Tool> combined = {{"选择图形", 0}, {"塔吊", 100}, {"围墙", 101}};
    auto page = [this](const char* title, const std::vector<Tool>& tools) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(2, 1, 2, 1);
        l->setSpacing(1);
        for (const Tool& t : tools) {
            auto* b = new QToolButton(w);
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setIcon(paletteIcon(t.tag));
            b->setIconSize(QSize(20, 20));
            b->setToolTip(tr8(t.hint));
            b->setProperty("tag", t.tag);
            PaletteButtons->addButton(b);
            connect(b, &QToolButton::clicked, this, [this, b] { toolClicked(b); });
            l->addWidget(b);
        }
        l->addStretch(1);
        PageControl1->addTab(w, tr8(title));
    };
    page(" 基本图形 ", basic);
    page("组合图形", combined);
    // The first page is current after the first addTab, so its select button starts checked.
    PaletteButton(0, 0)->setChecked(true);
    // A page switch always returns to the select tool.
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int) { SelectToolOfActivePage(); });
}

// page < 0 means the current page. findChildren searches every QToolButton below the page, nested
// or not, and the first with a matching tag wins; a missing page or tag gives nullptr.
QToolButton* TMainForm::PaletteButton(int page, int tag) const {
    QWidget* w = page < 0 ? PageControl1->currentWidget() : PageControl1->widget(page);
    if (!w) return nullptr;
    for (auto* b : w->findChildren<QToolButton*>())
        if (b->property("tag").toInt() == tag) return b;
    return nullptr;
}

// Serves the built-in buttons and, through LegendPalette, the legend ones. Without a plan the
// click is ignored; the button is checked here so a call from code marks it too.
void TMainForm::toolClicked(QToolButton* b) {
    if (!Plan) return;
    const int tag = b->property("tag").toInt();
    // The canvas drops the command for a creation tool; the panel's button follows.
    if (tag != 0) MethodsPanel->SetMethod(-1);
    Plan->SetDrawMapID(tag);
    b->setChecked(true);
}

// Does nothing when the current page has no tag-0 button.
void TMainForm::SelectToolOfActivePage() {
    if (QToolButton* b = PaletteButton(-1, 0)) {
        b->setChecked(true);
        if (Plan) Plan->SetDrawMapID(0);
    }
}

// Takes ownership of a fresh canvas; Plan is set before any callback is installed, so the
// callbacks see the new canvas. Its events feed the cursor panel, methods panel, style bars and
// hint panel, and its move and resize events reach eventFilter for the rulers. Finally the panel
// is emptied and the bars show the plan's defaults, as nothing is selected yet.
void TMainForm::attachPlan(TPlaneMap* plan) {
    Plan = plan;
    plan->setParent(content_);
    plan->onMouseMove = [this](Qt::KeyboardModifiers, int x, int y) { planMouseMove(x, y); };
    plan->onSelectChanged = [this](const TSelectMapComs& sel) {
        // Only a single selected shape gets point commands; none or several clear the panel.
        MethodsPanel->SetShape(sel.Count() == 1 ? sel[0] : nullptr);
        UpdateActions();
    };
    plan->onCurPenChanged = [this](TPen* p) { StyleBars->PlanPenChanged(p); };
    plan->onCurBrushChanged = [this](TBrush* b) { StyleBars->PlanBrushChanged(b); };
    plan->onCurTextShowChanged = [this](TTextShowSet* t) { StyleBars->PlanTextShowChanged(t); };
    // After a shape is added the palette returns to the select tool.
    plan->OnAddMapAfter = [this] {
        SelectToolOfActivePage();
        UpdateActions();
    };
    plan->onMapHint = [this](TQmrMapCom*, const QString& hint) { StatusPanels[4]->setText(hint); };
    plan->installEventFilter(this);
    plan->show();
    installDialogs(plan);
    InstallLegendFactory(*plan, [this] {
        // The click that found the palette out of date is still being handled by the canvas:
        // the pages are rebuilt, and the select tool taken, once it is over.
        QMetaObject::invokeMethod(this, [this] {
            // A library that fails to read is left to runGuarded with the window as parent; the
            // select tool is taken either way.
            platform::runGuarded([this] { BuildLegendPages(LegendPalette(), *ReadLegendLibrary()); }, this);
            SelectToolOfActivePage();
        }, Qt::QueuedConnection);
    });
    MethodsPanel->SetShape(nullptr);
    StyleBars->ShowPen(plan->DefaultPen);
    StyleBars->ShowBrush(plan->DefaultBrush);
    StyleBars->ShowTextShow(plan->DefaultTextShow);
}

// Each dialog hook runs its editor with the main window as parent and hands the result back to the
// canvas.
void TMainForm::installDialogs(TPlaneMap* plan) {
    plan->ShapeDialogs.EditLine = [this](TQMRLine& l) { return ExecEditLine(l, this); };
    plan->ShapeDialogs.EditPen = [this](TPen& p, const QString& c) { return ExecEditPen(p, c, this); };
    plan->ShapeDialogs.EditPenAndBrush = [this](TPen& p, TBrush& b, const QString& c) {
        return ExecEditPenAndBrush(p, b, c, this);
    };
    plan->ShapeDialogs.EditText = [this](TQmrText& t) { return ExecEditText(t, this); };
    plan->ShapeDialogs.EditPicture = [this](TQmrPicture& p) { return ExecEditPicture(p, this); };
    // The plan is marked modified only when the dialog is accepted.
    plan->OnEditPlaneProperty = [this, plan](TPen& pen, TBrush& brush, TTextShowSet& text) {
        if (!ExecEditPlaneProperty(pen, brush, text, this)) return;
        plan->SetModified();
        // The bars show the defaults while nothing is selected.
        StyleBars->ShowPen(*plan->CurrentPen());
        StyleBars->ShowBrush(*plan->CurrentBrush());
        StyleBars->ShowTextShow(*plan->CurrentTextShow());
    };
}

// The status, layout and enabling rules are refreshed on every outcome: accepted, cancelled or
// failed with a shown error.
void TMainForm::EditPlanSettings() {
    if (!Plan) return;
    try {
        ExecEditPlaneMapProperty(*Plan, this);
    } catch (const platform::UserError& e) {
        platform::MessageBox(e.message(), platform::MB_OK | platform::MB_ICONERROR, this);
    }
    UpdateStatus();
    CenterPlan();
    UpdateActions();
}

void TMainForm::detachPlan() {
    // The panel may list a shape of this plan; it must not outlive it.
    MethodsPanel->SetShape(nullptr);
}

// Converts the canvas point to map coordinates and shows them rounded to whole hundreds: m.X =
// 12345 gives Round(12.345) = 12, shown as 1200.
void TMainForm::planMouseMove(int x, int y) {
    if (!Plan) return;
    const TPoint m = Plan->ScreenToMap(TPoint{x, y});
    StatusPanels[3]->setText(QString::asprintf("X = %d mm ; Y =  %d mm",
                                               int(Round(m.X / 1000.0) * 100),
                                               int(Round(m.Y / 1000.0) * 100)));
}

// True means carry on. Yes carries on only if the save succeeds, and SaveAs may be cancelled; No
// discards the changes; Cancel stops. A missing or unmodified plan needs no question.
bool TMainForm::QuerySave() {
    if (!Plan || !Plan->Modified) return true;
    const int answer = platform::MessageBox(
        tr8(kSaveQuestion), platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this);
    if (answer == platform::IDCANCEL) return false;
    if (answer == platform::IDYES) return Save();
    return true;
}

// Returns true only when the new plan replaced the old one. The save question comes first, so a
// plan saved in answer stays open if the new file is then refused.
bool TMainForm::OpenPlan(const QString& name) {
    if (!QuerySave()) return false;
    // The file is read into a canvas of its own first: a refused file leaves the open plan,
    // its name and its Modified flag as they were.
    auto fresh = std::make_unique<TPlaneMap>();
    if (!name.isEmpty()) {
        try {
            if (!readPlanFile(*fresh, name)) return false;
        } catch (const platform::UserError& e) {
            platform::MessageBox(e.message(), platform::MB_OK | platform::MB_ICONERROR, this);
            return false;
        }
    }
    // Only after a successful read is the old canvas detached and deleted and the new one
    // attached.
    detachPlan();
    delete Plan;
    Plan = nullptr;
    attachPlan(fresh.release());
    // SetPlanFileName also clears Modified on the new canvas.
    SetPlanFileName(name);
    qppm_OpenFile->SetCurFileName(name);
    SelectToolOfActivePage();
    UpdateStatus();
    CenterPlan();
    UpdateActions();
    return true;
}

// The title drops the file name's last four characters, the extension with its dot: "site.Plm"
// gives "site", and a name shorter than four gives an empty title.
void TMainForm::SetPlanFileName(const QString& name) {
    PlanFileName = name;
    if (name.isEmpty()) {
        PlanTitle = tr8("新平面图");
    } else {
        const QString base = QFileInfo(name).fileName();
        PlanTitle = base.left(std::max<qsizetype>(0, base.size() - 4));
    }
    // A fresh name means the canvas matches its file or is a new blank plan, so it counts as
    // unmodified.
    if (Plan) Plan->Modified = false;
    setWindowTitle(tr8(kApplicationTitle) + QStringLiteral(" -- ") + PlanTitle);
}

// An unnamed plan goes to SaveAs; otherwise the file is written in place and Modified is cleared
// only after the write.
bool TMainForm::Save() {
    if (!Plan) return false;
    if (PlanFileName.isEmpty()) return SaveAs();
    try {
        if (!writePlanFile(*Plan, PlanFileName)) return false;
    } catch (const platform::UserError& e) {
        platform::MessageBox(e.message(), platform::MB_OK | platform::MB_ICONERROR, this);
        return false;
    }
    Plan->Modified = false;
    return true;
}

// Returns false on cancel or a failed write.
bool TMainForm::SaveAs() {
    if (!Plan) return false;
    const QString name = ChooseFile(this, true);
    if (name.isEmpty()) return false;
    // Written before the plan takes the name, so a failed write keeps Modified and the old name.
    try {
        if (!writePlanFile(*Plan, name)) return false;
    } catch (const platform::UserError& e) {
        platform::MessageBox(e.message(), platform::MB_OK | platform::MB_ICONERROR, this);
        return false;
    }
    // SetPlanFileName clears Modified and retitles the window.
    SetPlanFileName(name);
    qppm_OpenFile->SetCurFileName(PlanFileName);
    return true;
}

// Returns false only when the save question is cancelled or its save fails; with no plan open it
// succeeds at once. The window then has no canvas until a plan is opened or made.
bool TMainForm::ClosePlan() {
    if (!QuerySave()) return false;
    if (!Plan) return true;
    detachPlan();
    delete Plan;
    Plan = nullptr;
    // The plan just closed is a recent file like any other now.
    qppm_OpenFile->SetCurFileName(QString());
    // PlanFileName is cleared directly; PlanTitle keeps its last value until the next
    // SetPlanFileName.
    PlanFileName.clear();
    setWindowTitle(tr8(kApplicationTitle));
    UpdateStatus();
    CenterPlan();  // the scrolled area shrinks to the window
    UpdateActions();
    return true;
}

// Legend pages are built on the first show only; later shows return at once. A failed library read
// is left to runGuarded.
void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (legendsBuilt_) return;
    legendsBuilt_ = true;
    platform::runGuarded([this] { BuildLegendPages(LegendPalette(), *ReadLegendLibrary()); }, this);
}

// Bundles what legend code needs from the window: the palette's tab widget, toolClicked as the
// click handler, and the arrow glyph the built-in select buttons use.
TLegendPalette TMainForm::LegendPalette() {
    TLegendPalette p;
    p.PageControl = PageControl1;
    p.OnClick = [this](QToolButton* b) { toolClicked(b); };
    p.SelectGlyph = paletteIcon(0);
    return p;
}

namespace {
// A failed write keeps the old file and says why.
bool writeLibrary(const TLegendFiles& library, QWidget* parent) {
    // An empty reason means the write succeeded.
    const QString file = LegendLibraryFileName();
    const QString reason = WriteLegendLibrary(library, file);
    if (reason.isEmpty()) return true;
    platform::MessageBox(tr8("无法写入图库文件 %1。\n%2").arg(file, reason),
                         platform::MB_OK | platform::MB_ICONERROR, parent);
    return false;
}

// The drawing as the symbol's picture: the whole printable area at 100 %, as a metafile.
std::unique_ptr<streams::TGraphic> drawingGraphic(TPlaneMap& plan) {
    auto metafile = std::make_unique<streams::TMetafile>();
    plan.DrawToMetafile(*metafile);
    return metafile;
}
}  // namespace

// Reads the library afresh and lets the user edit it; only after the dialog is accepted and the
// file written are the pages rebuilt, from the edited copy in memory. A cancel or failed write
// changes neither file nor palette.
void TMainForm::EditLegendLibrary() {
    std::unique_ptr<TLegendFiles> library;
    // A damaged library is reported and left as it is.
    if (!platform::runGuarded([&] { library = ReadLegendLibrary(); }, this)) return;
    if (!ExecEditLegends(*library, this)) return;
    if (!writeLibrary(*library, this)) return;
    BuildLegendPages(LegendPalette(), *library);
}

// The symbol is appended to the library in memory before the dialog, so a cancel or failed write
// drops that copy unwritten and nothing stays. On success only the new symbol's button is added,
// without a full rebuild; a hidden or page-less symbol gets none.
void TMainForm::AddDrawingToLibrary() {
    if (!Plan) return;
    std::unique_ptr<TLegendFiles> library;
    if (!platform::runGuarded([&] { library = ReadLegendLibrary(); }, this)) return;
    TLegendItem* item = library->Legends.Add();
    // The symbol's picture is the drawing rendered as a metafile by drawingGraphic.
    item->Picture.SetGraphic(drawingGraphic(*Plan));
    if (!ExecAddLegend(library->Pages.Lines(), *item, this)) return;
    if (!writeLibrary(*library, this)) return;
    AddLegendButton(*item, LegendPalette());
}

// Closing is refused when the save question is cancelled or its save fails.
void TMainForm::closeEvent(QCloseEvent* e) {
    if (QuerySave())
        e->accept();
    else
        e->ignore();
}

// The panel shows the zoom read back from the canvas after the setter, not z itself.
void TMainForm::setZoom(int z) {
    if (!Plan) return;
    Plan->SetZoom(z);
    StatusPanels[2]->setText(tr8("显示比例：") + QString::number(Plan->Zoom()) + QLatin1String("%"));
    CenterPlan();
    UpdateActions();
}

// Syncs the plan bar and status panels from the plan, or blanks them when none is open.
void TMainForm::UpdateStatus() {
    if (!Plan) {
        // Index -1 leaves the combos with no entry shown.
        cmb_PlanmapSize->setCurrentIndex(-1);
        cmb_MapScale->setCurrentIndex(-1);
        StatusPanels[0]->setText(tr8("平面图尺寸："));
        StatusPanels[1]->setText(tr8("比例尺："));
        // Nothing of the closed plan stays: zoom, position and hint go too.
        StatusPanels[2]->setText(tr8("显示比例："));
        StatusPanels[3]->clear();
        StatusPanels[4]->clear();
        return;
    }
    cmb_PlanmapSize->setCurrentIndex(Plan->PlanmapSize());
    orientationImage_ = Plan->Orientation() + 11;
    ToolButton31->setIcon(orientationIcon(orientationImage_));
    StatusPanels[0]->setText(tr8("平面图尺寸：") + QString::number(Plan->MapHeight()) +
                             QStringLiteral(" * ") + QString::number(Plan->MapWidth()) +
                             QStringLiteral("mm"));
    StatusPanels[1]->setText(tr8("比例尺：1 : ") + QString::number(Plan->MapScale()));
    // A scale not in the list selects the last entry: 1:300 shows that entry, while 1:200 shows
    // its own.
    const int item = cmb_MapScale->findText(QString::number(Plan->MapScale()));
    cmb_MapScale->setCurrentIndex(item >= 0 ? item : cmb_MapScale->count() - 1);
    StatusPanels[2]->setText(tr8("显示比例：") + QString::number(Plan->Zoom()) + QLatin1String("%"));
}

// The horizontal ruler also covers the corner square above the vertical one: it starts 17 px left
// of the viewport and is 17 px wider, while the vertical ruler starts at the viewport's top.
void TMainForm::layoutContent() {
    // Rulers sit in the scroll box's margins and do not scroll; they draw from the canvas's
    // position, so they follow both the scroll bars and the zoom.
    const QRect vp = ScrollBox1->viewport()->geometry();
    QStaffGuage1->setGeometry(vp.left() - kRulerThickness, vp.top() - kRulerThickness,
                              vp.width() + kRulerThickness, kRulerThickness);
    QStaffGuage2->setGeometry(vp.left() - kRulerThickness, vp.top(), kRulerThickness,
                              vp.height());
}

// Sizes the canvas from CanvasWidth and CanvasHeight, centers it when it fits with more than 20 px
// to spare on each side, otherwise puts it 20 px in, and grows content_ to hold it plus the
// margin. Scrolling then returns to the top left.
void TMainForm::CenterPlan() {
    layoutContent();
    if (!Plan) {
        // Nothing to scroll: the size the viewport has without scroll bars, so none stay.
        content_->resize(ScrollBox1->maximumViewportSize());
        repaintRulers();
        return;
    }
    Plan->resize(Plan->CanvasWidth(), Plan->CanvasHeight());
    const QSize client = ScrollBox1->viewport()->size();
    const int w = Plan->width();
    const int h = Plan->height();
    // Viewport 800 wide, canvas 600: 640 < 800, so left = 100 and content stays 800 wide; canvas
    // 790: 830 is not less, so left = 20, content is 830 wide and 30 px scroll.
    const int left = w + 2 * kScrollMargin < client.width() ? (client.width() - w) / 2 : kScrollMargin;
    const int top = h + 2 * kScrollMargin < client.height() ? (client.height() - h) / 2 : kScrollMargin;
    Plan->move(left, top);
    content_->resize(std::max(client.width(), left + w + kScrollMargin),
                     std::max(client.height(), top + h + kScrollMargin));
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    repaintRulers();
}

// Preview, print and printer setup: the plan rendered at 100 % goes to the preview window,
// which cuts it into pages of the current printer.
void TMainForm::connectPrinting() {
    // Acts only while Plan exists and the action is enabled, that is while the last UpdateActions
    // found a printer.
    connect(act_FilePrint, &QAction::triggered, this, [this] {
        if (!Plan || !act_FilePrint->isEnabled()) return;
        platform::runGuarded(
            [this] {
                Plan->CheckPrintSize();  // say so before the printer is chosen
                if (!platform::printer().ExecPrintDialog(this)) return;
                // The canvas renders a fresh bitmap for each print, with margins from planMargins.
                PrintMap(Plan->CreateBitmap(), planMargins());
            },
            this);
    });
    connect(act_FilePreview, &QAction::triggered, this, [this] {
        if (!Plan || !act_FilePreview->isEnabled()) return;
        platform::runGuarded([this] { ShowPreview(Plan->CreateBitmap(), planMargins(), PlanTitle); },
                             this);
    });
    connect(act_FilePrintSet, &QAction::triggered, this, [this] {
        if (!act_FilePrintSet->isEnabled()) return;
        platform::runGuarded([this] { platform::printer().ExecSetupDialog(this); }, this);
    });
}

// Scales each plan margin by 10, so 15 becomes 150; it dereferences Plan, so callers check it
// first.
TMapMargins TMainForm::planMargins() const {
    return {Plan->LeftMargin() * 10, Plan->TopMargin() * 10, Plan->RightMargin() * 10,
            Plan->BottomMargin() * 10};
}

void TMainForm::repaintRulers() {
    // The canvas recomputes its ruler unit before the rulers repaint, so they read current
    // UnitPixel and UnitValue.
    if (Plan) Plan->UpdateRulerUnit();
    QStaffGuage1->update();
    QStaffGuage2->update();
}

// Hints show as tool tips. A status tip would cover the five panels with a message of its
// own, so the window takes it here.
bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(e);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    // Deferred with a zero timer so CenterPlan runs once the resize is done and reads the
    // viewport's final size.
    if (watched == ScrollBox1->viewport() && e->type() == QEvent::Resize) {
        QTimer::singleShot(0, this, &TMainForm::CenterPlan);
    } else if (Plan && watched == Plan &&
               (e->type() == QEvent::Move || e->type() == QEvent::Resize)) {
        repaintRulers();
    }
    // Events pass on unchanged; this filter only watches.
    return QMainWindow::eventFilter(watched, e);
}

// Recomputes enabling from the plan's state; it runs after commands, on selection changes and
// every 200 ms, and must work with Plan null.
void TMainForm::UpdateActions() {
    const bool open = Plan != nullptr;
    const bool selected = open && Plan->SelectedCount() > 0;
    const bool shapes = open && Plan->MapComCount() > 0;
    const int zoom = open ? Plan->Zoom() : 100;
    act_FileSave->setEnabled(open);
    act_FileSaveAs->setEnabled(open);
    act_FileOpen->setEnabled(true);
    act_FileClose->setEnabled(open);
    act_ShowRePain->setEnabled(open);
    act_SetSetProperty->setEnabled(open);
    // One shape has its dialog, none the defaults' dialog; several have nothing to show, nor
    // has a shape without a dialog.
    const int count = open ? Plan->SelectedCount() : 0;
    // Selection[0] is read only when exactly one shape is selected, since && short-circuits.
    act_EditProperty->setEnabled(
        open && (count == 0 || (count == 1 && Plan->Selection[0]->HasPropertyDialog())));
    cmb_PlanmapSize->setEnabled(open);
    ToolButton31->setEnabled(open);
    cmb_MapScale->setEnabled(open);
    StyleBars->SetEnabled(open);
    act_LibraryAdd->setEnabled(open);
    act_LibraryEdit->setEnabled(true);
    // Print and preview need both a plan and an installed printer; printer setup needs only the
    // printer.
    const bool printer = platform::printer().Installed();
    act_FilePrint->setEnabled(open && printer);
    act_FilePreview->setEnabled(open && printer);
    act_FilePrintSet->setEnabled(printer);
    act_EditCopy->setEnabled(selected);
    act_EditCut->setEnabled(selected);
    act_EditDelete->setEnabled(selected);
    act_EditNotSelect->setEnabled(selected);
    // CanPaste is reached only with a plan open.
    act_EditPase->setEnabled(open && Plan->CanPaste());
    act_EditDeleteAll->setEnabled(shapes);
    act_EditSelectAll->setEnabled(shapes);
    // Zoom in stops once the zoom reaches 1000 %.
    act_ShowZoomIn->setEnabled(open && zoom < 1000);
    // At 15 % a further step gives 15 % again, so the command stops there.
    act_ShowZoomOut->setEnabled(open && zoom > 10 && ZoomOutStep(zoom) < zoom);
    act_ShowZoom->setEnabled(open && zoom != 100);
    // With no plan the whole palette is disabled.
    PageControl1->setEnabled(open);
    // Tools whose shape kind the canvas cannot make are not offered.
    for (QAbstractButton* b : PaletteButtons->buttons()) {
        const int tag = b->property("tag").toInt();
        // Select stays enabled; other tools need a plan whose canvas knows their kind.
        b->setEnabled(tag == 0 || (open && Plan->IsKnownKind(tag)));
    }
}

}  // namespace layoutpad
