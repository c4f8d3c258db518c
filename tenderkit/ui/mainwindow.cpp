/*
 * Runs the main window: the bid document's tree at the top left, the template browser docked
 * beneath it or floating, and the word-processor editor on the right. The editor is placed there
 * on the first show. Every command is a QAction wired in code. Most run through guarded, which
 * reports errors via platform::runGuarded and then refreshes every action's enabled state.
 * currentTree_ names the tree that the node and save commands act on. It follows focus through
 * TreeEnter and falls back to mainTree_ when a template tree goes away or the browser closes.
 * Opening, saving, generating and closing first store the editor's open section, so its edits
 * count as document changes. File dialogs, the template picker and program launching are
 * std::function members that tests can replace.
 */
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QMouseEvent>
#include <QProcess>
#include <QRubberBand>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app.h"
#include "baoshuset.h"
#include "biaoshuinfo.h"
#include "createbiaoshu.h"
#include "doctreeview.h"
#include "ini.h"
#include "recentfilesmenu.h"
#include "setbiaoshumode.h"
#include "systemset.h"
#include "templet.h"
#include "tkaboutbox.h"
#include "wordedit.h"
#include "wordeditor.h"
#include "wordproc.h"

namespace tenderkit {

const char* const kApplicationTitle = "雁禾文卷汇编系统V3.0";

namespace {

const QString kDocumentQuestion = QStringLiteral("当前标书已经改变，要保存吗?");
const QString kCloseQuestion = QStringLiteral("当前标书或模板的内容已经改变，要保存吗？");
const QString kWrongType = QStringLiteral("文件类型错误,必须为标书文件(*.DBK)或标书模板文件(*.DMK)");
const QString kHelpFile = QStringLiteral("文卷汇编.CHM");
// Qt's ";;"-separated filter list, shared by the open and save dialogs.
const QString kFilter = QStringLiteral("标书文件(*.DBK);;模板文件(*.DMK)");
const QString kSettingsSection = QStringLiteral("程序参数");
const QString kTemplateKey = QStringLiteral("标书模板");

// The file part is taken after the last '/' or '\\', so a dot in a folder name is ignored. For
// example, "C:\\a.b\\bid" gives an empty extension and "x/bid.dbk" gives ".dbk", with the dot
// included.
QString extensionOf(const QString& name) {
    const QString file = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : file.mid(dot);
}

// The name the tree writes: another extension than ".DBK" or ".DMK" becomes ".DBK".
QString writtenName(const QString& name) {
    const QString ext = extensionOf(name);
    const QString upper = ext.toUpper();
    // The comparison ignores case, so ".dbk" and ".Dmk" are kept as typed.
    if (upper == QLatin1String(".DBK") || upper == QLatin1String(".DMK")) return name;
    // The old extension is cut off and replaced: "a/bid.txt" becomes "a/bid.DBK", and "a/bid"
    // becomes "a/bid.DBK".
    return name.left(name.size() - ext.size()) + QStringLiteral(".DBK");
}

QString withDefaultExtension(const QString& name) {
    // Adds ".DBK" only when there is no extension at all, so "bid.txt" is left as it is.
    return extensionOf(name).isEmpty() ? name + QStringLiteral(".DBK") : name;
}

QString defaultOpenDialog(QWidget* parent, const QString& folder) {
    QFileDialog dlg(parent, QStringLiteral("打开"), folder, kFilter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("DBK"));
    // An empty string means cancelled, and every caller treats it that way.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().front();
}

QString defaultSaveDialog(QWidget* parent, const QString& folder) {
    QFileDialog dlg(parent, QStringLiteral("另存为"), folder, kFilter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("DBK"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    const QString name = dlg.selectedFiles().front();
    // A name that does not exist yet is returned only after the user confirms creating it.
    // Answering No counts as a cancel.
    if (!QFileInfo::exists(name) &&
        platform::MessageBox(name + QStringLiteral("\n该文件不存在。\n要创建该文件吗?"),
                             platform::MB_YESNO | platform::MB_ICONQUESTION, parent) != platform::IDYES)
        return QString();
    return name;
}

// Returns whether the process started. StartProgram reports a false result to the user.
bool defaultLaunch(const QString& path) { return QProcess::startDetached(path, QStringList()); }

bool defaultOpenHelp(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

// Tool-bar pictures drawn in code: a page, nodes of a tree, arrows.
enum IconKind { icNew, icOpen, icSave, icSaveAll, icProperty, icCreate, icAddNode, icAddChild, icDelete,
                // These are the pictures toolIcon can draw, one per tool-bar command that has an
                // icon.
                icPrior, icNext, icUp, icDown, icResLink, icResSave, icResSaveAs, icResDelete, icHelp };

// Each icon is a transparent 20×20 pixmap drawn with four helpers: a page with a folded corner and
// ruled lines every 3 px, an arrow, a small tree node and a floppy disk.
QIcon toolIcon(IconKind kind) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40), blue(0, 70, 180), green(0, 130, 60), red(190, 30, 30), paper(255, 255, 245);
    auto page = [&](QRectF r, QColor fill) {
        p.setPen(QPen(ink, 1));
        p.setBrush(fill);
        QPolygonF poly{r.topLeft(), QPointF(r.right() - 4, r.top()), QPointF(r.right(), r.top() + 4), r.bottomRight(),
                       r.bottomLeft()};
        p.drawPolygon(poly);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        for (double y = r.top() + 5; y < r.bottom() - 2; y += 3) p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 3, y));
    };
    auto arrow = [&](QPointF a, QPointF b, QColor c) {
        p.setPen(QPen(c, 2));
        p.drawLine(a, b);
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        // u is the unit direction and n its normal. For icNext, a=(4,10) and b=(15,10) give
        // u=(1,0) and n=(0,1), so the head is the triangle (17,10), (11,14), (11,6). The callers
        // pass two distinct points, so len is never zero.
        const QPointF u = d / len, n(-u.y(), u.x());
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF{b + u * 2, b - u * 4 + n * 4, b - u * 4 - n * 4});
    };
    auto node = [&](QPointF c, QColor fill) {
        p.setPen(QPen(ink, 1));
        p.setBrush(fill);
        p.drawRect(QRectF(c.x() - 3, c.y() - 2.5, 6, 5));
    };
    auto disk = [&](QRectF r) {
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(r);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(r.left() + 3, r.top() + 1, r.width() - 6, r.height() * 0.4));
    };
    switch (kind) {
    case icNew: page(QRectF(4.5, 2.5, 11, 15), paper); break;
    case icOpen:
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(2.5, 6.5, 14, 10));
        p.setBrush(QColor(250, 225, 120));
        p.drawPolygon(QPolygonF{QPointF(4.5, 9.5), QPointF(18.5, 9.5), QPointF(16.5, 16.5), QPointF(2.5, 16.5)});
        break;
    case icSave: disk(QRectF(3.5, 3.5, 13, 13)); break;
    case icSaveAll:
        disk(QRectF(6.5, 1.5, 11, 11));
        disk(QRectF(2.5, 7.5, 11, 11));
        break;
    case icProperty:
        page(QRectF(3.5, 2.5, 11, 15), paper);
        p.setPen(QPen(blue, 2));
        p.drawLine(QPointF(9, 16), QPointF(17, 8));
        break;
    case icCreate:
        page(QRectF(2.5, 2.5, 11, 15), QColor(225, 235, 255));
        p.setPen(QPen(blue, 1));
        p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 7, QFont::Bold));
        p.drawText(QRectF(9, 9, 11, 11), Qt::AlignCenter, QStringLiteral("W"));
        break;
    case icAddNode:
    case icAddChild:
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(5, 5), QPointF(5, 15));
        // The child variant draws the new node further right, at x=14 instead of 10, to show a
        // level deeper. Both variants add a green plus sign.
        p.drawLine(QPointF(5, 15), QPointF(kind == icAddChild ? 11 : 7, 15));
        node(QPointF(5, 4), QColor(255, 255, 255));
        node(kind == icAddChild ? QPointF(14, 15) : QPointF(10, 15), QColor(120, 220, 120));
        p.setPen(QPen(green, 2));
        p.drawLine(QPointF(14, 3), QPointF(14, 9));
        p.drawLine(QPointF(11, 6), QPointF(17, 6));
        break;
    case icDelete:
        p.setPen(QPen(red, 2.4));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case icPrior: arrow(QPointF(16, 10), QPointF(5, 10), blue); break;
    case icNext: arrow(QPointF(4, 10), QPointF(15, 10), blue); break;
    case icUp: arrow(QPointF(10, 16), QPointF(10, 5), blue); break;
    case icDown: arrow(QPointF(10, 4), QPointF(10, 15), blue); break;
    case icResLink:
        page(QRectF(2.5, 2.5, 11, 15), paper);
        p.setPen(QPen(green, 2));
        p.drawLine(QPointF(15, 9), QPointF(15, 17));
        p.drawLine(QPointF(11, 13), QPointF(19, 13));
        break;
    case icResSave:
        page(QRectF(2.5, 2.5, 11, 15), paper);
        disk(QRectF(10.5, 10.5, 8, 8));
        break;
    case icResSaveAs:
        page(QRectF(2.5, 2.5, 11, 15), paper);
        arrow(QPointF(10, 13), QPointF(18, 13), green);
        break;
    case icResDelete:
        page(QRectF(2.5, 2.5, 11, 15), paper);
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(11, 10), QPointF(18, 17));
        p.drawLine(QPointF(18, 10), QPointF(11, 17));
        break;
    case icHelp:
        p.setPen(QPen(blue, 1.2));
        p.setBrush(QColor(230, 240, 255));
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
        p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9, QFont::Bold));
        p.drawText(QRectF(2.5, 2.5, 15, 15), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    return QIcon(pm);
}

// The docked browser's grabber: its caption and close button while docked; in a window of its
// own, where the title bar carries both, two grip lines to drag it back by.
class GrabberStrip : public QFrame {
public:
    using QFrame::QFrame;
    QWidget* Caption = nullptr;

protected:
    // The grip lines appear only once Caption has been set and then hidden, which is how
    // floatTemplet leaves it.
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        if (!Caption || Caption->isVisible()) return;
        QPainter p(this);
        const QRect r = contentsRect().adjusted(3, 0, -3, 0);
        // Each groove is a light line with a dark line one pixel below it, drawn twice around the
        // strip's vertical centre.
        for (int y : {r.center().y() - 2, r.center().y() + 1}) {
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(r.left(), y, r.right(), y);
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(r.left(), y + 1, r.right(), y + 1);
        }
    }
};

}  // namespace

// Appended directly to programFolder(), as bookFolder does with "Book".
QString TFrm_Main::SettingsFileName() { return platform::programFolder() + QStringLiteral("WenJuan.ini"); }

// The build order matters. The actions must exist before the menus and tool bars add them, and
// buildLayout must create pnlLeft_ before buildTemplet places the browser in it. No document is
// opened here: the first showEvent does that through BiaoNew.
TFrm_Main::TFrm_Main(TFrm_WordEdit* wordEdit, Tfrm_CreateBiaoShu* createBiaoShu, QWidget* parent)
    : QMainWindow(parent), wordEdit_(wordEdit), createBiaoShu_(createBiaoShu) {
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(platform::applicationTitle());
    QFont f = font();
    f.setFamily(QStringLiteral("宋体"));
    setFont(f);
    resize(1024, 720);
    OpenDialog1 = defaultOpenDialog;
    SaveDialog1 = defaultSaveDialog;
    TemplateDialog = [](QWidget* parent, const QString& shown) { return ShowSetBiaoShuMode(parent, shown); };
    Launch = defaultLaunch;
    OpenHelp = defaultOpenHelp;

    buildActions();
    buildLayout();
    buildMenus();
    buildToolBars();
    buildTemplet();

    // FormCreate
    defaults_ = LoadDefaults();
    loadTemplatePath();
    // The enabled states are refreshed whenever the editor changes state and on every focus move
    // in the application, since either can change which commands apply.
    connect(wordEdit_, &TFrm_WordEdit::StateChanged, this, &TFrm_Main::UpdateActions);
    connect(qApp, &QApplication::focusChanged, this, &TFrm_Main::UpdateActions);
    UpdateActions();
}

TFrm_Main::~TFrm_Main() {
    // The editor outlives the window: it must not keep a section of a tree that goes now.
    if (wordEdit_)
        if (TDocFileItem* item = wordEdit_->CurrentItem())
            for (TQMRDocTreeView* tree : allTrees())
                if (tree->QMRTreeDoc().DocFiles().FindItemID(item->ID()) == item) wordEdit_->ReleaseSection(item);
    // qApp outlives this window and keeps emitting focus changes during teardown, which would
    // otherwise reach UpdateActions on a half-destroyed object.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The browser's trees report nothing more to a window that is half gone.
    if (templet_) {
        templet_->Handlers = TreeHandlers();
        templet_->OnClose = nullptr;
        for (TQMRDocTreeView* tree : templet_->Trees()) {
            tree->OnEnter = nullptr;
            tree->OnMouseDown = nullptr;
            tree->OnDragDrop = nullptr;
        }
        dockFrame_->removeEventFilter(this);
        grabber_->removeEventFilter(this);
        // dockFrame_ may be floating as a tool window parented to this. It is deleted here, after
        // its trees' callbacks have been cleared, instead of later among the window's children.
        delete dockFrame_;
        templet_ = nullptr;
    }
    if (wordEdit_) {
        disconnect(wordEdit_, nullptr, this, nullptr);
        // Detaching the editor from the splitter keeps the splitter's deletion from destroying it.
        if (wordEdit_->parent() == mainSplitter_) wordEdit_->setParent(nullptr);
    }
}

QAction* TFrm_Main::makeAction(const char* name, const QString& caption, const QString& hint, const QIcon& icon) {
    auto* a = new QAction(icon, caption, this);
    a->setObjectName(QString::fromLatin1(name));
    // With no hint, the tooltip is the caption with its '&' marks removed.
    a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    a->setStatusTip(hint);
    return a;
}

QAction* TFrm_Main::ActionByName(const QString& objectName) const {
    // Every action is created with this window as parent and given an object name, so a recursive
    // findChild lookup finds it.
    return findChild<QAction*>(objectName);
}

// Index 1 is the handle between the document panel and the browser panel.
QWidget* TFrm_Main::SplitterBottom() const { return leftSplitter_->handle(1); }

// The action states are refreshed even when the command failed, because a command can change state
// before it throws.
bool TFrm_Main::guarded(const std::function<void()>& command) {
    const bool ok = platform::runGuarded(command, this);
    UpdateActions();
    return ok;
}

void TFrm_Main::buildActions() {
    ActBiaoNew = makeAction("ActBiaoNew", QStringLiteral("新建(&N)..."), QStringLiteral("新创建一个标书"), toolIcon(icNew));
    ActBiaoOpen = makeAction("ActBiaoOpen", QStringLiteral("打开(&O)..."), QStringLiteral("打开已有标书"), toolIcon(icOpen));
    ActBiaoSave = makeAction("ActBiaoSave", QStringLiteral("保存(&S)"), QStringLiteral("保存标书"), toolIcon(icSave));
    ActBiaoSaveAs = makeAction("ActBiaoSaveAs", QStringLiteral("另存为(&A)..."), QStringLiteral("将标书以另一个文件名保存"));
    act_SaveAll = makeAction("act_SaveAll", QStringLiteral("全部保存(&V)"), QStringLiteral("全部保存"), toolIcon(icSaveAll));
    ActBiaoProperty = makeAction("ActBiaoProperty", QStringLiteral("标书属性(&P)..."), QStringLiteral("设置标书属性"), toolIcon(icProperty));
    ActBiaoCreate = makeAction("ActBiaoCreate", QStringLiteral("生成标书(&W)..."), QStringLiteral("生成Word标书文档"), toolIcon(icCreate));
    ActSysExit = makeAction("ActSysExit", QStringLiteral("退出系统(&X)"), QStringLiteral("退出系统"));
    ActAddNode = makeAction("ActAddNode", QStringLiteral("增加同级节点(&A)"), QStringLiteral("增加当前节点的同级节点"), toolIcon(icAddNode));
    ActAddChild = makeAction("ActAddChild", QStringLiteral("增加下级节点(&C)"), QStringLiteral("增加当前节点的下一级子节点"), toolIcon(icAddChild));
    ActDeleteNode = makeAction("ActDeleteNode", QStringLiteral("删除节点(&D)..."), QStringLiteral("删除当前节点"), toolIcon(icDelete));
    ActMoveUp = makeAction("ActMoveUp", QStringLiteral("向上移动(&U)"), QStringLiteral("向上移动当前节点"), toolIcon(icUp));
    ActMoveDown = makeAction("ActMoveDown", QStringLiteral("向下移动(&W)"), QStringLiteral("向下移动当前节点"), toolIcon(icDown));
    ActMovePrior = makeAction("ActMovePrior", QStringLiteral("上一级(&P)"), QStringLiteral("将当前节点移动到上一级"), toolIcon(icPrior));
    ActMoveNext = makeAction("ActMoveNext", QStringLiteral("下一级(&N)"), QStringLiteral("将当前节点移动到下一级"), toolIcon(icNext));
    ActResLink = makeAction("ActResLink", QStringLiteral("插入新文件(&I)..."), QStringLiteral("在光标位置插入新的资源文件(*.Doc)"), toolIcon(icResLink));
    ActResSave = makeAction("ActResSave", QStringLiteral("保存修改(&S)"), QStringLiteral("保存对当前节点资源文件的修改(&S)"), toolIcon(icResSave));
    ActResSaveAs = makeAction("ActResSaveAs", QStringLiteral("另存为文件(&A)..."), QStringLiteral("将将当前节点连接资源保存为Word文档"), toolIcon(icResSaveAs));
    ActResDelete = makeAction("ActResDelete", QStringLiteral("删除资源(&D)..."), QStringLiteral("删除当前节点挂接资源(&D)"), toolIcon(icResDelete));
    ActResEdit = makeAction("ActResEdit", QStringLiteral("编辑(&E)..."), QStringLiteral("编辑查看资源文件"));
    ActTemplet = makeAction("ActTemplet", QStringLiteral("模板(&T)"), QString());
    ActSysSet = makeAction("ActSysSet", QStringLiteral("系统设置(&S)..."), QStringLiteral("系统设置"));
    ActHelp = makeAction("ActHelp", QStringLiteral("系统帮助(&P)"), QStringLiteral("文卷汇编的系统帮助"), toolIcon(icHelp));
    ActAbout = makeAction("ActAbout", QStringLiteral("关于..."), QStringLiteral("关于文卷汇编"));
    ActView = makeAction("ActView", QStringLiteral("浏览器(&V)"), QString());
    ActSysCopy = makeAction("ActSysCopy", QStringLiteral("文件备份与恢复(&C)..."), QStringLiteral("系统文件备份与恢复"));
    O2 = makeAction("O2", QStringLiteral("标书缺省设置(&O)..."), QString());
    N20 = makeAction("N20", QStringLiteral("设置新建标书模板文件(&S)..."), QString());
    N21 = makeAction("N21", QStringLiteral("网络图(&T)..."), QString());
    P3 = makeAction("P3", QStringLiteral("平面图(&P)..."), QString());

    connect(ActBiaoNew, &QAction::triggered, this, [this] { BiaoNew(); });
    connect(ActBiaoOpen, &QAction::triggered, this, [this] { BiaoOpen(); });
    connect(ActBiaoSave, &QAction::triggered, this, [this] { BiaoSave(); });
    connect(ActBiaoSaveAs, &QAction::triggered, this, [this] { BiaoSaveAs(); });
    connect(act_SaveAll, &QAction::triggered, this, [this] { SaveAll(); });
    connect(ActBiaoCreate, &QAction::triggered, this, [this] { BiaoCreate(); });
    connect(ActBiaoProperty, &QAction::triggered, this, [this] { BiaoProperty(); });
    connect(ActTemplet, &QAction::triggered, this, &TFrm_Main::ShowTemplet);
    connect(ActSysSet, &QAction::triggered, this, &TFrm_Main::SysSet);
    connect(O2, &QAction::triggered, this, [this] { EditDefaults(); });
    connect(ActSysExit, &QAction::triggered, this, &QWidget::close);
    // Binds a parameterless tree command. currentTree_ is read when the action fires, not when it
    // is connected, so the command acts on whichever tree is current at that moment.
    auto treeCommand = [this](QAction* action, void (TQMRDocTreeView::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] {
            if (currentTree_) guarded([&] { (currentTree_->*command)(); });
        });
    };
    treeCommand(ActAddNode, &TQMRDocTreeView::AddSiblingNode);
    // Wired separately because AddChildNode takes an argument. Passing nullptr here is the toolbar
    // and menu form of the call.
    connect(ActAddChild, &QAction::triggered, this, [this] {
        if (currentTree_) guarded([&] { currentTree_->AddChildNode(nullptr); });
    });
    treeCommand(ActDeleteNode, &TQMRDocTreeView::DeleteSelectedNode);
    treeCommand(ActMoveUp, &TQMRDocTreeView::MoveNodeUp);
    treeCommand(ActMoveDown, &TQMRDocTreeView::MoveNodeDown);
    treeCommand(ActMovePrior, &TQMRDocTreeView::PromoteNode);
    treeCommand(ActMoveNext, &TQMRDocTreeView::DemoteNode);
    connect(ActResLink, &QAction::triggered, this, [this] { guarded([this] { wordEdit_->InsertSectionFile(); }); });
    connect(ActResSave, &QAction::triggered, this, [this] { guarded([this] { wordEdit_->SaveCurrentSection(); }); });
    connect(ActResSaveAs, &QAction::triggered, this, [this] { guarded([this] { wordEdit_->ExportSection(); }); });
    connect(ActResDelete, &QAction::triggered, this, [this] { guarded([this] { wordEdit_->ClearSection(true); }); });
    // Not guarded. Focus moves to the editor's text only when the editor could be activated.
    connect(ActResEdit, &QAction::triggered, this, [this] {
        if (wordEdit_->ActivateEditor()) wordEdit_->Ole_Word->editor()->textEdit()->setFocus();
    });
    connect(ActHelp, &QAction::triggered, this, &TFrm_Main::Help);
    connect(ActAbout, &QAction::triggered, this, &TFrm_Main::About);
    connect(N20, &QAction::triggered, this, &TFrm_Main::SetNewDocumentTemplate);
    // The name is looked up in the program folder or the search path by StartProgram.
    connect(N21, &QAction::triggered, this, [this] { StartProgram(QStringLiteral("arrowgram")); });
    connect(P3, &QAction::triggered, this, [this] { StartProgram(QStringLiteral("layoutpad")); });

    // These two have no command at all.
    for (QAction* a : {ActView, ActSysCopy}) a->setEnabled(false);
}

// Builds a horizontal splitter holding a vertical splitter, with the document panel above the
// browser panel. The editor becomes the horizontal splitter's second pane later, in showEvent.
void TFrm_Main::buildLayout() {
    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->setObjectName(QStringLiteral("SplitterLeft"));
    mainSplitter_->setChildrenCollapsible(false);
    leftSplitter_ = new QSplitter(Qt::Vertical, mainSplitter_);
    leftSplitter_->setObjectName(QStringLiteral("PnlLeftHost"));
    leftSplitter_->setChildrenCollapsible(true);

    pnlBiaoShu_ = new QWidget(leftSplitter_);
    pnlBiaoShu_->setObjectName(QStringLiteral("pnl_BiaoShu"));
    auto* docLayout = new QVBoxLayout(pnlBiaoShu_);
    docLayout->setContentsMargins(0, 0, 0, 0);
    docLayout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("标书目录"), pnlBiaoShu_);
    title->setObjectName(QStringLiteral("pnl_Title"));
    title->setAlignment(Qt::AlignCenter);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    title->setMinimumHeight(22);
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::Window, QColor(10, 36, 106));
    pal.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(pal);
    docLayout->addWidget(title);

    pnlLeft_ = new QWidget(leftSplitter_);
    pnlLeft_->setObjectName(QStringLiteral("PnlLeft"));
    auto* dockLayout = new QVBoxLayout(pnlLeft_);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    dockLayout->setSpacing(0);
    leftSplitter_->addWidget(pnlBiaoShu_);
    leftSplitter_->addWidget(pnlLeft_);
    // The panel starts hidden. With show false, ShowDockPanel never reads centralWidget(), which
    // is set only below.
    ShowDockPanel(pnlLeft_, false, nullptr);

    mainSplitter_->addWidget(leftSplitter_);
    setCentralWidget(mainSplitter_);
    mainSplitter_->setSizes({240, 780});
}

void TFrm_Main::buildMenus() {
    // The Open button's drop-down.
    recent_ = new TQOpenFilePopupMenu(this);
    recent_->setObjectName(QStringLiteral("QOpenFilePopupMenu1"));
    // These names place the recent-file list in OpenFileIni.ini, under an OpenFile section with
    // File entries.
    recent_->SetIniTopName(QStringLiteral("OpenFile"));
    recent_->SetIniSubName(QStringLiteral("File"));
    recent_->SetIniFileName(QStringLiteral("OpenFileIni.ini"));
    // A recent file opens like any other. Errors such as a missing file or a wrong type are
    // reported by guarded.
    recent_->OnClickItem = [this](TQOpenFilePopupMenu* menu) {
        const QString name = menu->CurFileName();
        guarded([&] { OpenDocument(name); });
    };

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    // Opened by TreeMouseDown after a right click on a node, since the trees' own context menus
    // are switched off.
    popup_->addActions({ActResLink, ActResSave, ActResDelete, ActResSaveAs});
}

void TFrm_Main::buildToolBars() {
    // The menu as a flat bar of captioned buttons, each opening its submenu.
    menuBar_ = addToolBar(QStringLiteral("主菜单"));
    menuBar_->setObjectName(QStringLiteral("MenuBar"));
    menuBar_->setMovable(false);
    menuBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // In the item list, nullptr stands for a separator. Each button opens its menu on a plain
    // click, and the style sheet hides the drop-down arrow so the row reads like a menu bar.
    auto addMenu = [this](const QString& caption, const QString& name, const QList<QAction*>& items) {
        auto* menu = new QMenu(caption, this);
        menu->setObjectName(name);
        for (QAction* a : items) {
            if (a) menu->addAction(a);
            else menu->addSeparator();
        }
        auto* button = new QToolButton(menuBar_);
        button->setText(caption);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        menuBar_->addWidget(button);
        return menu;
    };
    addMenu(QStringLiteral("文件(&F)"), QStringLiteral("N1"),
            {ActBiaoNew, ActBiaoOpen, ActBiaoSave, ActBiaoSaveAs, act_SaveAll, nullptr, ActBiaoProperty, ActBiaoCreate,
             nullptr, ActSysExit});
    addMenu(QStringLiteral("编辑(&E)"), QStringLiteral("N2"),
            {ActAddNode, ActAddChild, nullptr, ActDeleteNode, nullptr, ActMoveUp, ActMoveDown, ActMovePrior, ActMoveNext});
    addMenu(QStringLiteral("资源文件(&R)"), QStringLiteral("N3"), {ActResLink, ActResSave, ActResSaveAs, ActResDelete});
    addMenu(QStringLiteral("视图(&W)"), QStringLiteral("N4"), {ActTemplet, ActView});
    addMenu(QStringLiteral("平面图和网络图(&N)"), QStringLiteral("N5"), {N21, nullptr, P3});
    // In the menu the template-list command reads as what it does.
    auto* sysSetItem = new QAction(QStringLiteral("自动打开模板文件(&T)..."), this);
    sysSetItem->setObjectName(QStringLiteral("N19"));
    // The item mirrors ActSysSet's enabled state through the changed signal and forwards its
    // trigger, so either route runs SysSet.
    sysSetItem->setEnabled(ActSysSet->isEnabled());
    connect(ActSysSet, &QAction::changed, sysSetItem, [this, sysSetItem] { sysSetItem->setEnabled(ActSysSet->isEnabled()); });
    connect(sysSetItem, &QAction::triggered, ActSysSet, &QAction::trigger);
    addMenu(QStringLiteral("系统功能(&S)"), QStringLiteral("N6"), {sysSetItem, O2, N20, nullptr, ActSysCopy});
    addMenu(QStringLiteral("帮助(&H)"), QStringLiteral("N7"), {ActHelp, nullptr, ActAbout});

    // The command bar goes on its own row below the menu row.
    addToolBarBreak();
    commandBar_ = addToolBar(QStringLiteral("工具栏"));
    commandBar_->setObjectName(QStringLiteral("ToolBar1"));
    commandBar_->setMovable(false);
    commandBar_->setIconSize(QSize(20, 20));
    // The casts give the braced list a single element type. A bare nullptr would not deduce
    // QAction*.
    for (QAction* a : {ActBiaoNew, ActBiaoOpen, ActBiaoSave, act_SaveAll, ActBiaoProperty, ActBiaoCreate, (QAction*)nullptr,
                       ActAddNode, ActAddChild, ActDeleteNode, (QAction*)nullptr, ActMovePrior, ActMoveNext, ActMoveUp,
                       ActMoveDown, (QAction*)nullptr, ActResLink, ActResSave, ActResSaveAs, ActResDelete,
                       (QAction*)nullptr, ActHelp}) {
        if (a) commandBar_->addAction(a);
        else commandBar_->addSeparator();
    }
    // The Open button becomes a split button: clicking it runs BiaoOpen, and its arrow shows the
    // recent files.
    if (auto* open = qobject_cast<QToolButton*>(commandBar_->widgetForAction(ActBiaoOpen))) {
        open->setMenu(recent_);
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// ---- the document ------------------------------------------------------------------------------

void TFrm_Main::CreateDocTree() {
    // Created on the first OpenDocument call, not in the constructor, so before that mainTree_ is
    // null and the commands that need it are disabled.
    mainTree_ = new TQMRDocTreeView(pnlBiaoShu_);
    mainTree_->setObjectName(QStringLiteral("MainTree"));
    mainTree_->SetIsFirst(false);
    pnlBiaoShu_->layout()->addWidget(mainTree_);
    mainTree_->OnChange = [this](TQMRDocTreeView* t, QTreeWidgetItem* n) { TreeChange(t, n); };
    mainTree_->OnChanging = [this](TQMRDocTreeView* t, QTreeWidgetItem* n, bool& allow) { TreeChanging(t, n, allow); };
    mainTree_->OnEnter = [this](TQMRDocTreeView* t) { TreeEnter(t); };
    mainTree_->OnMouseDown = [this](TQMRDocTreeView* t, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        TreeMouseDown(t, b, s, x, y);
    };
    mainTree_->OnRemovingSections = [this](TQMRDocTreeView* t, const std::vector<TDocFileItem*>& s) { TreeRemoving(t, s); };
    // Dropped sections can make generation and the node commands possible without a focus change.
    mainTree_->OnDragDrop = [this](TQMRDocTreeView*, QObject*, int, int) { UpdateActions(); };
    // The right button opens PopupMenu1 itself, after hit-testing.
    mainTree_->setContextMenuPolicy(Qt::PreventContextMenu);
    mainTree_->show();
}

bool TFrm_Main::OpenDocument(const QString& fileName) {
    if (!mainTree_) {
        CreateDocTree();
    } else {
        // The edits of the open section count as changes of the document.
        if (!SaveSelectedSection()) return false;
        if (mainTree_->IsModified()) {
            const int answer =
                platform::MessageBox(kDocumentQuestion, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this);
            if (answer == platform::IDCANCEL) return false;
            // Yes with a cancelled Save As keeps the document, as Cancel does: it was never saved.
            if (answer == platform::IDYES && !saveTree(mainTree_)) return false;
        }
    }
    QString name = fileName;
    if (!name.isEmpty()) {
        const QString ext = extensionOf(name).toUpper();
        if (ext != QLatin1String(".DBK") && ext != QLatin1String(".DMK")) throw platform::UserError(kWrongType);
        if (!QFileInfo(platform::resolveStoredName(name)).isFile())
            throw platform::UserError(QStringLiteral("文件《%1》不存在！").arg(name));
    } else {
        name = TQMRDocTreeView::kNewDocumentName;
    }
    QString templet = templatePath_;
    // Only new documents use the template. A missing template file is reported and skipped for
    // this document only, while templatePath_ keeps its value.
    if (fileName.isEmpty() && !templet.isEmpty() &&
        !QFileInfo(platform::resolveStoredName(templet)).isFile()) {
        platform::ShowMessage(QStringLiteral("新建标书模板文件《%1》不存在！新标书从空白开始。")
                                  .arg(platform::resolveStoredName(templet)),
                              this);
        templet.clear();
    }
    mainTree_->SetTempletFile(templet);
    mainTree_->SetDefaultInfo(&defaults_->BiaoShuInfo());
    mainTree_->SetFileName(name);
    mainTree_->setFocus();
    currentTree_ = mainTree_;
    // The actions are refreshed before the name check, so they reflect the tree even when the load
    // did not take the new name.
    UpdateActions();
    // If the tree ended up with a different name, the open failed: the caption stays as it was and
    // false is returned.
    if (mainTree_->FileName() != name) return false;
    SetDocumentCaption(name);
    return true;
}

// Returns false when storing the section failed or was cancelled. Every caller stops at that
// point.
bool TFrm_Main::SaveSelectedSection() { return wordEdit_->SaveCurrentSection(); }

void TFrm_Main::SetDocumentCaption(const QString& fileName) {
    setWindowTitle(fileName + QStringLiteral(" - ") + platform::applicationTitle());
}

// A panel is hidden only when no more than one visible child widget remains, and top-level windows
// do not count. When shown, the panel gets half the central height. For example, with a central
// widget 700 high the sizes become {total-350, 350}, where total is at least 700. When hidden, the
// sizes become {total, 0}.
void TFrm_Main::ShowDockPanel(QWidget* panel, bool show, QWidget* control) {
    if (!show) {
        int visible = 0;
        for (QObject* c : panel->children())
            if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow() == false && w->isVisible()) ++visible;
        if (visible > 1) return;
    }
    // A hidden panel takes its splitter handle with it.
    const int height = show ? centralWidget()->height() / 2 : 0;
    panel->setVisible(show);
    const int total = std::max(leftSplitter_->height(), 2 * height);
    leftSplitter_->setSizes({total - height, height});
    if (show && control) control->show();
}

bool TFrm_Main::BiaoNew() {
    bool opened = false;
    // Errors are reported by guarded and leave the result false.
    guarded([&] { opened = OpenDocument(QString()); });
    return opened;
}

QString TFrm_Main::bookFolder() const {
    const QString folder = platform::programFolder() + QStringLiteral("Book");
    // The Book subfolder is used when it exists, otherwise the program folder.
    return QFileInfo(folder).isDir() ? folder : platform::programFolder();
}

bool TFrm_Main::BiaoOpen() {
    // The dialog runs before anything else, so cancelling it leaves the open document and its
    // section untouched.
    const QString name = OpenDialog1(this, bookFolder());
    if (name.isEmpty()) return false;
    bool opened = false;
    guarded([&] { opened = OpenDocument(name); });
    // Only a file that actually opened is added to the recent list.
    if (opened) recent_->SetCurFileName(name);
    return opened;
}

bool TFrm_Main::saveTree(TQMRDocTreeView* tree) {
    // A tree that still carries the new-document name has no file yet, so Save becomes Save As.
    if (tree->FileName() == TQMRDocTreeView::kNewDocumentName) return saveTreeAs(tree);
    if (!SaveSelectedSection()) return false;
    tree->SaveAs();
    return true;
}

bool TFrm_Main::saveTreeAs(TQMRDocTreeView* tree) {
    // The name is asked for before the section is stored, so a cancelled dialog stores nothing.
    QString name = SaveDialog1(this, bookFolder());
    if (name.isEmpty()) return false;
    name = withDefaultExtension(name);
    if (!SaveSelectedSection()) return false;
    tree->SaveAs(name);
    // A template saved from its own tree keeps the window's caption and the recent files.
    if (tree == mainTree_) {
        // The caption and the recent list get the name the tree really writes, for example
        // "bid.txt" shows as "bid.DBK".
        const QString written = writtenName(name);
        recent_->SetCurFileName(written);
        SetDocumentCaption(written);
    }
    return true;
}

bool TFrm_Main::BiaoSave() {
    bool saved = false;
    // With no current tree the result is false, and no actions are refreshed.
    if (currentTree_) guarded([&] { saved = saveTree(currentTree_); });
    return saved;
}

bool TFrm_Main::BiaoSaveAs() {
    bool saved = false;
    if (currentTree_) guarded([&] { saved = saveTreeAs(currentTree_); });
    return saved;
}

bool TFrm_Main::SaveAll() {
    if (!mainTree_) return false;
    bool saved = false;
    guarded([&] {
        if (!SaveSelectedSection()) return;
        // The document is saved as Save saves it from its own tree.
        TQMRDocTreeView* const current = currentTree_;
        // currentTree_ points at the main tree during the save and is restored on both the normal
        // and the exception path.
        currentTree_ = mainTree_;
        bool documentSaved = false;
        try {
            documentSaved = saveTree(mainTree_);
        } catch (...) {
            currentTree_ = current;
            throw;
        }
        currentTree_ = current;
        // A template that can't be written leaves the whole command unfinished.
        templet_->SaveModifiedTemplates();
        saved = documentSaved;
    });
    return saved;
}

void TFrm_Main::BiaoCreate() {
    // The main tree, not the current one: it is the tree the generator walks.
    if (!mainTree_ || mainTree_->NodeCount() == 0) return;
    guarded([this] {
        if (!SaveSelectedSection()) return;
        // The empty file name leaves the generated document unnamed, so its first Save asks for a
        // name. The window's result is not used.
        GenerateBidDocument(*createBiaoShu_, *mainTree_, QString());
    });
}

// ---- templates and settings --------------------------------------------------------------------

std::vector<TQMRDocTreeView*> TFrm_Main::allTrees() const {
    std::vector<TQMRDocTreeView*> trees = templet_ ? templet_->Trees() : std::vector<TQMRDocTreeView*>();
    // The main tree comes first, then the browser's trees.
    if (mainTree_) trees.insert(trees.begin(), mainTree_);
    return trees;
}

void TFrm_Main::buildTemplet() {
    // The docked browser sits below a grabber strip with its caption and a close button.
    dockFrame_ = new QWidget(pnlLeft_);
    dockFrame_->setObjectName(QStringLiteral("TempletDock"));
    // Child widgets keep the window's font even after the frame is reparented into a floating
    // window.
    dockFrame_->setAttribute(Qt::WA_WindowPropagation);  // the same font when it floats
    auto* l = new QVBoxLayout(dockFrame_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* grabber = new GrabberStrip(dockFrame_);
    grabber->setObjectName(QStringLiteral("TempletGrabber"));
    grabber->setFrameShape(QFrame::StyledPanel);
    grabber->setFrameShadow(QFrame::Raised);
    auto* g = new QHBoxLayout(grabber);
    g->setContentsMargins(4, 1, 1, 1);
    g->setSpacing(2);
    auto* caption = new QLabel(grabber);
    caption->setObjectName(QStringLiteral("TempletCaption"));
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // never widens the panel
    grabber->setCursor(Qt::SizeAllCursor);
    // Both filters go to eventFilter. The grabber's filter drives dragging, and the frame's filter
    // catches the floating window's close.
    grabber->installEventFilter(this);
    dockFrame_->installEventFilter(this);
    grabber_ = grabber;
    grabberCaption_ = caption;
    grabber->Caption = caption;
    g->addWidget(caption, 1);
    auto* closeButton = new QToolButton(grabber);
    closeButton->setObjectName(QStringLiteral("TempletClose"));
    closeButton->setAutoRaise(true);
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setIconSize(QSize(10, 10));
    closeButton->setToolTip(QStringLiteral("关闭模板浏览器"));
    g->addWidget(closeButton);
    grabberClose_ = closeButton;
    // The strip's height is fixed at its natural height, so it keeps that height even when the
    // caption and close button are hidden.
    grabber->setFixedHeight(grabber->sizeHint().height());
    l->addWidget(grabber);

    templet_ = new TFrmTemplet(dockFrame_);
    templet_->setObjectName(QStringLiteral("FrmTemplet"));
    caption->setText(templet_->windowTitle());
    l->addWidget(templet_, 1);
    pnlLeft_->layout()->addWidget(dockFrame_);

    TreeHandlers& h = templet_->Handlers;
    h.OnChange = [this](TQMRDocTreeView* t, QTreeWidgetItem* n) { TreeChange(t, n); };
    h.OnChanging = [this](TQMRDocTreeView* t, QTreeWidgetItem* n, bool& allow) { TreeChanging(t, n, allow); };
    h.OnEnter = [this](TQMRDocTreeView* t) { TreeEnter(t); };
    h.OnMouseDown = [this](TQMRDocTreeView* t, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        TreeMouseDown(t, b, s, x, y);
    };
    h.OnRemovingSections = [this](TQMRDocTreeView* t, const std::vector<TDocFileItem*>& s) { TreeRemoving(t, s); };
    h.OnDragDrop = [this](TQMRDocTreeView*, QObject*, int, int) { UpdateActions(); };
    // A template tree being freed must not stay current, so the commands return to the main tree,
    // which may still be null.
    h.OnFreeingTree = [this](TQMRDocTreeView* t) {
        if (currentTree_ == t) currentTree_ = mainTree_;
    };
    templet_->OnClose = [this] {
        // A floating frame is hidden as well, since hiding the panel alone would not remove a
        // separate window.
        if (dockFrame_->isWindow()) dockFrame_->hide();
        ShowDockPanel(pnlLeft_, false, nullptr);
        // The commands never act on a tree that can't be seen.
        if (currentTree_ != mainTree_) {
            currentTree_ = mainTree_;
            if (mainTree_) mainTree_->setFocus();
            UpdateActions();
        }
    };
    // The button closes the browser widget itself, not the frame that holds it.
    connect(closeButton, &QToolButton::clicked, templet_, &QWidget::close);
}

void TFrm_Main::ShowTemplet() {
    // Showing an already visible browser does nothing, whether it is docked or floating.
    if (templet_->isVisible()) return;
    // Reopening a floating browser puts it back into the dock.
    if (dockFrame_->isWindow()) dockTemplet();
    ShowDockPanel(pnlLeft_, true, nullptr);
    dockFrame_->show();
    templet_->show();
}

bool TFrm_Main::TempletFloating() const { return dockFrame_->isWindow(); }

// The dock target is the bottom half of the left column in global coordinates. For example, a
// column at (0,80) that is 240×640, with a central height of 700, gives the rectangle (0,370,
// 240×350).
QRect TFrm_Main::dockZone() const {
    const QRect column(leftSplitter_->mapToGlobal(QPoint(0, 0)), leftSplitter_->size());
    const int half = centralWidget()->height() / 2;
    return QRect(column.left(), column.bottom() + 1 - half, column.width(), half);
}

void TFrm_Main::dockTemplet() {
    templet_->Moving = true;
    // setParent hides the frame, so it is shown again below. Moving is set around the reparenting.
    dockFrame_->setParent(pnlLeft_);
    pnlLeft_->layout()->addWidget(dockFrame_);
    grabberCaption_->show();
    grabberClose_->show();
    dockFrame_->show();
    templet_->Moving = false;
    // The panel opens for the first control docked into it.
    ShowDockPanel(pnlLeft_, true, nullptr);
}

void TFrm_Main::floatTemplet(const QRect& geometry) {
    templet_->Moving = true;
    // Reparenting with Qt::Tool makes the frame a separate tool window owned by the main window.
    dockFrame_->setParent(this, Qt::Tool);
    dockFrame_->setWindowTitle(templet_->windowTitle());
    // The window's own title bar carries the caption and the close button.
    grabberCaption_->hide();
    grabberClose_->hide();
    dockFrame_->setGeometry(geometry);
    dockFrame_->show();
    templet_->Moving = false;
    // The panel closes when its only control leaves.
    ShowDockPanel(pnlLeft_, false, nullptr);
}

// A press records the start point and the cursor's offset inside the frame. Moves shorter than the
// drag distance are swallowed. A drag shows a rubber band: the dock zone when the cursor is inside
// it, otherwise a frame-sized outline at the cursor minus that offset. On release the frame docks
// when inside the zone, otherwise it floats there. For example, pressing 30 px right and 8 px down
// from the frame's corner and releasing at (500,400) puts the frame at (470,392).
bool TFrm_Main::grabberEvent(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) return false;
        dragStart_ = at;
        dragOffset_ = at - dockFrame_->mapToGlobal(QPoint(0, 0));
        dragging_ = false;
        return true;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton)) return false;
        if (!dragging_ && (at - dragStart_).manhattanLength() < QApplication::startDragDistance()) return true;
        dragging_ = true;
        // The rubber band has no parent, so it is a top-level outline that can be drawn anywhere
        // on screen.
        if (!dockOutline_) dockOutline_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
        const QRect zone = dockZone();
        dockOutline_->setGeometry(zone.contains(at) ? zone : QRect(at - dragOffset_, dockFrame_->size()));
        dockOutline_->show();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // A click without a drag is not consumed and passes through to the grabber.
        if (mouse->button() != Qt::LeftButton || !dragging_) return false;
        dragging_ = false;
        if (dockOutline_) dockOutline_->hide();
        if (dockZone().contains(at)) {
            // Dropping into the zone while already docked leaves the browser where it is.
            if (dockFrame_->isWindow()) dockTemplet();
        } else {
            // A floating frame that is dragged again is simply moved to the new place.
            floatTemplet(QRect(at - dragOffset_, dockFrame_->size()));
        }
        return true;
    }
    default: return false;
    }
}

bool TFrm_Main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grabber_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                                event->type() == QEvent::MouseButtonRelease))
        return grabberEvent(event);
    // The floating window's own close button closes the browser.
    if (watched == dockFrame_ && event->type() == QEvent::Close && dockFrame_->isWindow() && templet_->isVisible())
        templet_->close();
    return QMainWindow::eventFilter(watched, event);
}

void TFrm_Main::SysSet() {
    guarded([this] {
        // An unchecked template's tab goes: its open section's edits must count as its changes first.
        if (!SaveSelectedSection()) return;
        // The template pages are rebuilt only when the list editor reports a change.
        if (EditTemplateList(templet_->SystemSet(), templet_->ListFileName(), this)) templet_->BuildTemplatePages();
    });
}

bool TFrm_Main::BiaoProperty() {
    if (!mainTree_) return false;
    bool ok = false;
    guarded([&] {
        ok = EditDocumentSettings(mainTree_->QMRTreeDoc().BiaoShuInfo(), this);
        // The settings are part of the document, whatever the dialog changed.
        if (ok) mainTree_->SetModified(true);
    });
    return ok;
}

bool TFrm_Main::EditDefaults() {
    bool ok = false;
    guarded([&] {
        // The defaults are written only after the dialog is confirmed. A write error reaches
        // guarded and leaves the result false.
        if (!EditDocumentSettings(defaults_->BiaoShuInfo(), this)) return;
        SaveDefaults(*defaults_);
        ok = true;
    });
    return ok;
}

void TFrm_Main::Help() {
    const QString path = platform::findProgramFile(kHelpFile);
    if (path.isEmpty()) {
        platform::ShowMessage(QStringLiteral("找不到帮助文件“%1”。").arg(kHelpFile), this);
        return;
    }
    // A missing help file and a failed open get different messages, and the second names the full
    // path.
    if (!OpenHelp(path)) platform::ShowMessage(QStringLiteral("不能打开帮助文件“%1”。").arg(path), this);
}

void TFrm_Main::About() { ShowTenderkitAboutBox(this); }

bool TFrm_Main::StartProgram(const QString& name) {
    // Each failure gets a warning box and a false return.
    const QString path = platform::findProgramFile(name);
    if (path.isEmpty()) {
        platform::MessageBox(QStringLiteral("找不到程序“%1”，请把它装在本系统的程序文件夹中或系统的搜索路径上。").arg(name),
                             platform::MB_OK | platform::MB_ICONWARNING, this);
        return false;
    }
    if (!Launch(path)) {
        platform::MessageBox(QStringLiteral("不能启动程序“%1”。").arg(path), platform::MB_OK | platform::MB_ICONWARNING,
                             this);
        return false;
    }
    return true;
}

// ---- the new-document template -----------------------------------------------------------------

void TFrm_Main::loadTemplatePath() {
    TIniFile ini(SettingsFileName());
    // Kept even when the file is gone: each new document then says so and starts empty.
    templatePath_ = ini.ReadString(kSettingsSection, kTemplateKey, QString());
}

QString TFrm_Main::SelectNewDocumentTemplate(const QString& path) {
    // A relative stored path is shown with the program folder in front of it. For example, with
    // the folder "/opt/tk/", "tpl/a.DMK" is shown as "/opt/tk/tpl/a.DMK".
    const QString shown = platform::isAbsoluteStoredName(path) || path.isEmpty() ? path : platform::programFolder() + path;
    const std::optional<QString> edited = TemplateDialog(this, shown);
    // Cancelling returns the old path unchanged.
    if (!edited) return path;
    QString result = *edited;
    const QString folder = platform::programFolder();
    // A choice inside the program folder is stored relative to it, for example "/opt/tk/tpl/b.DMK"
    // becomes "tpl/b.DMK". The prefix test is case-sensitive.
    if (result.startsWith(folder)) result = result.mid(folder.size());
    return result;
}

void TFrm_Main::SetNewDocumentTemplate() {
    guarded([this] {
        const QString path = SelectNewDocumentTemplate(templatePath_);
        TIniFile ini(SettingsFileName());
        // The path is written even when unchanged. A failed write throws before templatePath_
        // changes, so the setting in memory and the one on disk stay the same.
        if (!ini.WriteString(kSettingsSection, kTemplateKey, path))
            throw platform::UserError(QStringLiteral("不能写入文件“%1”。").arg(SettingsFileName()));
        templatePath_ = path;
    });
}

// ---- enabling ------------------------------------------------------------------------------------

void TFrm_Main::UpdateActions() {
    // The editor can be null, in which case no states change.
    if (!wordEdit_) return;
    ActResSave->setEnabled(wordEdit_->IsSectionModified());
    const bool canEdit = wordEdit_->CanEditSection();
    ActResLink->setEnabled(canEdit);
    ActResDelete->setEnabled(canEdit);
    ActResSaveAs->setEnabled(wordEdit_->CanExportSection());
    // Always enabled, because the command itself checks whether the editor can be activated.
    ActResEdit->setEnabled(true);
    ActBiaoCreate->setEnabled(mainTree_ && mainTree_->NodeCount() > 0);
    const bool haveTree = currentTree_ != nullptr;
    for (QAction* a : {ActBiaoSave, ActBiaoSaveAs, ActAddNode}) a->setEnabled(haveTree);
    // Every node command needs a current tree and that tree's own permission for the current node.
    ActAddChild->setEnabled(haveTree && currentTree_->CanAddChildNode());
    ActDeleteNode->setEnabled(haveTree && currentTree_->CanDeleteSelectedNode());
    ActMoveUp->setEnabled(haveTree && currentTree_->CanMoveNodeUp());
    ActMoveDown->setEnabled(haveTree && currentTree_->CanMoveNodeDown());
    ActMovePrior->setEnabled(haveTree && currentTree_->CanPromoteNode());
    ActMoveNext->setEnabled(haveTree && currentTree_->CanDemoteNode());
    act_SaveAll->setEnabled(mainTree_ != nullptr);
    ActBiaoProperty->setEnabled(mainTree_ != nullptr);
}

// ---- tree handlers -----------------------------------------------------------------------------

void TFrm_Main::TreeChange(TQMRDocTreeView* tree, QTreeWidgetItem*) {
    // The editor follows the selection of whichever tree changed.
    guarded([&] { wordEdit_->OpenSection(tree->SelectedItem()); });
}

void TFrm_Main::TreeChanging(TQMRDocTreeView*, QTreeWidgetItem*, bool& allow) {
    // A store that fails or is cancelled keeps the old node selected and the edits in place.
    bool stored = false;
    guarded([&] { stored = SaveSelectedSection(); });
    // When allow is false, the tree keeps the old node selected.
    allow = stored;
}

void TFrm_Main::TreeEnter(TQMRDocTreeView* tree) {
    // Focus entering a tree makes it the target of the tree commands.
    currentTree_ = tree;
    UpdateActions();
}

void TFrm_Main::TreeMouseDown(TQMRDocTreeView* tree, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // Only a plain right click opens the menu.
    if (button != Qt::RightButton || shift != Qt::NoModifier) return;
    // The point belongs to the clicked tree, which need not be the current tree yet.
    QTreeWidgetItem* node = tree->itemAt(QPoint(x, y));
    if (!node) return;
    tree->setCurrentItem(node);
    tree->setFocus();
    // The selection change can be refused by TreeChanging when storing the section fails, and then
    // no menu appears.
    if (tree->currentItem() != node) return;  // the change was refused
    UpdateActions();
    // The click point is in viewport coordinates and is mapped to global coordinates for the
    // popup.
    popup_->popup(tree->viewport()->mapToGlobal(QPoint(x, y)));
}

void TFrm_Main::TreeRemoving(TQMRDocTreeView*, const std::vector<TDocFileItem*>& sections) {
    // The editor lets go of its section only when that section is among the ones being removed.
    for (TDocFileItem* item : sections)
        if (item == wordEdit_->CurrentItem()) wordEdit_->ReleaseSection(item);
}

// ---- window events -----------------------------------------------------------------------------

void TFrm_Main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The rest runs once, on the first show only.
    if (!firstShow_) return;
    firstShow_ = false;
    mainSplitter_->addWidget(wordEdit_);
    // The editor pane takes all extra width when the window grows.
    mainSplitter_->setStretchFactor(1, 1);
    wordEdit_->show();
    wordEdit_->ActivateEditor();
    ShowTemplet();
    // Opening a blank or template document creates the main tree.
    BiaoNew();
}

void TFrm_Main::closeEvent(QCloseEvent* event) {
    bool close = true;
    // The window stays open when storing the section fails, when the question is cancelled, when
    // Save All does not fully succeed, or when guarded catches an error.
    const bool ok = guarded([&] {
        // The open section's edits count as changes of the document.
        if (!SaveSelectedSection()) {
            close = false;
            return;
        }
        // The question is asked only when the document or any template has unsaved changes.
        if (!(mainTree_ && mainTree_->IsModified()) && !templet_->AnyTemplateModified()) return;
        switch (platform::MessageBox(kCloseQuestion, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this)) {
        case platform::IDYES: close = SaveAll(); break;
        case platform::IDNO: break;
        default: close = false; break;
        }
    });
    if (!ok || !close) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace tenderkit
