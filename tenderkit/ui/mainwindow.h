#pragma once
// The tenderkit main window: the open bid document as a tree on the left, the section editor
// on the right, the file, node and section commands, the recent files, help and the start of
// the other two programs.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QRubberBand;
class QSplitter;
class QToolBar;
class QTreeWidgetItem;
class TBiaoShuInfoCom;
class TDocFileItem;
class TQMRDocTreeView;
class TQOpenFilePopupMenu;

namespace tenderkit {

extern const char* const kApplicationTitle;

class TFrm_WordEdit;
class TFrmTemplet;
class Tfrm_CreateBiaoShu;

class TFrm_Main : public QMainWindow {
    Q_OBJECT
public:
    // The section editor and the generated-document window live as long as the program; the
    // main window docks the editor into itself when it is first shown.
    TFrm_Main(TFrm_WordEdit* wordEdit, Tfrm_CreateBiaoShu* createBiaoShu, QWidget* parent = nullptr);
    ~TFrm_Main() override;

    // ---- commands (the actions run these) ----
    bool OpenDocument(const QString& fileName);
    void CreateDocTree();
    bool SaveSelectedSection();
    void SetDocumentCaption(const QString& fileName);
    void ShowDockPanel(QWidget* panel, bool show, QWidget* control);
    bool BiaoNew();
    bool BiaoOpen();
    bool BiaoSave();
    bool BiaoSaveAs();
    bool SaveAll();
    void BiaoCreate();
    // "模板(&T)": docks the template browser into the left panel and shows it.
    void ShowTemplet();
    // "系统设置(&S)...": the template list; the browser follows it after OK.
    void SysSet();
    // "标书属性(&P)...": the open document's settings; true after OK.
    bool BiaoProperty();
    // "标书缺省设置(&O)...": the settings new documents start with, written after OK.
    bool EditDefaults();
    void Help();
    void About();
    // The new-document template dialog; returns the path, changed only after OK.
    QString SelectNewDocumentTemplate(const QString& path);
    void SetNewDocumentTemplate();  // "设置新建标书模板文件(&S)..."
    // Starts a program of the suite found in the program folder, then on the search path.
    bool StartProgram(const QString& name);
    void UpdateActions();

    // ---- tree handlers ----
    void TreeChange(TQMRDocTreeView* tree, QTreeWidgetItem* node);
    void TreeChanging(TQMRDocTreeView* tree, QTreeWidgetItem* node, bool& allow);
    void TreeEnter(TQMRDocTreeView* tree);
    void TreeMouseDown(TQMRDocTreeView* tree, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void TreeRemoving(TQMRDocTreeView* tree, const std::vector<TDocFileItem*>& sections);

    TQMRDocTreeView* MainTree() const { return mainTree_; }
    TQMRDocTreeView* CurrentTree() const { return currentTree_; }
    TFrmTemplet* Templet() const { return templet_; }
    // The browser in a window of its own, dragged out of the dock panel by its grabber.
    bool TempletFloating() const;
    TBiaoShuInfoCom& Defaults() const { return *defaults_; }
    TFrm_WordEdit* WordEdit() const { return wordEdit_; }
    TQOpenFilePopupMenu* RecentFiles() const { return recent_; }
    QMenu* PopupMenu1() const { return popup_; }
    QWidget* PnlLeft() const { return pnlLeft_; }
    QWidget* SplitterBottom() const;
    const QString& NewDocumentTemplate() const { return templatePath_; }
    QAction* ActionByName(const QString& objectName) const;

    // Dialogs; tests replace them. File dialogs return the chosen name or an empty string.
    std::function<QString(QWidget* parent, const QString& folder)> OpenDialog1;
    std::function<QString(QWidget* parent, const QString& folder)> SaveDialog1;
    // The new-document template dialog: the edited path after OK, nothing after Cancel.
    std::function<std::optional<QString>(QWidget* parent, const QString& shownPath)> TemplateDialog;
    // Starts a program without waiting; false when it could not be started.
    std::function<bool(const QString& path)> Launch;
    // Opens a help file; false when nothing could open it.
    std::function<bool(const QString& path)> OpenHelp;

    // Where the new-document template path is kept, in the program folder.
    static QString SettingsFileName();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const char* name, const QString& caption, const QString& hint, const QIcon& icon = QIcon());
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void buildLayout();
    // Saves the main tree as Save does; false when no save took place.
    bool saveTree(TQMRDocTreeView* tree);
    bool saveTreeAs(TQMRDocTreeView* tree);
    QString bookFolder() const;
    void loadTemplatePath();
    // Runs a command the way the default handler does; enabling is recomputed afterwards.
    bool guarded(const std::function<void()>& command);
    void buildTemplet();
    // Where a dragged browser docks: the lower half of the left column, in screen coordinates.
    QRect dockZone() const;
    void dockTemplet();
    void floatTemplet(const QRect& geometry);
    bool grabberEvent(QEvent* event);
    // Every tree whose sections the editor may hold: the main tree and the template trees.
    std::vector<TQMRDocTreeView*> allTrees() const;

    TFrm_WordEdit* wordEdit_;
    Tfrm_CreateBiaoShu* createBiaoShu_;
    std::unique_ptr<TBiaoShuInfoCom> defaults_;
    TQMRDocTreeView* mainTree_ = nullptr;
    TQMRDocTreeView* currentTree_ = nullptr;
    QString templatePath_;
    bool firstShow_ = true;

    QSplitter* mainSplitter_ = nullptr;
    QSplitter* leftSplitter_ = nullptr;
    QWidget* pnlBiaoShu_ = nullptr;
    QWidget* pnlLeft_ = nullptr;
    QWidget* dockFrame_ = nullptr;  // the docked browser with its grabber
    TFrmTemplet* templet_ = nullptr;
    QWidget* grabber_ = nullptr;
    QWidget* grabberCaption_ = nullptr;
    QWidget* grabberClose_ = nullptr;
    std::unique_ptr<QRubberBand> dockOutline_;
    QPoint dragStart_, dragOffset_;
    bool dragging_ = false;
    QToolBar* menuBar_ = nullptr;
    QToolBar* commandBar_ = nullptr;
    TQOpenFilePopupMenu* recent_ = nullptr;
    QMenu* popup_ = nullptr;

public:
    QAction *ActBiaoNew, *ActBiaoOpen, *ActBiaoSave, *ActBiaoSaveAs, *act_SaveAll, *ActBiaoProperty, *ActBiaoCreate,
        *ActSysExit;
    QAction *ActAddNode, *ActAddChild, *ActDeleteNode, *ActMoveUp, *ActMoveDown, *ActMovePrior, *ActMoveNext;
    QAction *ActResLink, *ActResSave, *ActResSaveAs, *ActResDelete, *ActResEdit;
    QAction *ActTemplet, *ActSysSet, *ActHelp, *ActAbout, *ActView, *ActSysCopy;
    QAction *O2, *N20, *N21, *P3;
};

}  // namespace tenderkit
