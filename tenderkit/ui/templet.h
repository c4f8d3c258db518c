#pragma once
// The template browser (one tab per shown template, each a tree to drag sections from) and the
// dialog that keeps the list of templates.
#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "doctreeview.h"

class QListWidget;
class QListWidgetItem;
class QTabWidget;
class TBSystemSet;
class TSysSetItem;

namespace tenderkit {

// The main window's handlers, attached to every template tree.
struct TreeHandlers {
    TTreeNodeEvent OnChange;
    TTreeChangingEvent OnChanging;
    TTreeNotifyEvent OnEnter;
    TTreeMouseEvent OnMouseDown;
    TTreeSectionsEvent OnRemovingSections;
    TTreeDragDropEvent OnDragDrop;
    // A tree is about to be freed: the host drops every reference to it.
    std::function<void(TQMRDocTreeView* tree)> OnFreeingTree;
};

class TFrmTemplet : public QWidget {
    Q_OBJECT
public:
    // Reads the list file (fileName defaults to "SystemSet.Dll" in the program folder).
    explicit TFrmTemplet(QWidget* parent = nullptr, const QString& fileName = QString());
    ~TFrmTemplet() override;

    TBSystemSet& SystemSet() { return *list_; }
    const QString& ListFileName() const { return fileName_; }
    TreeHandlers Handlers;
    // Closing only hides the browser; the host collapses its dock panel.
    std::function<void()> OnClose;
    // Set while the host moves the browser between its dock and a window of its own: being shown
    // again then is no new showing and rebuilds nothing.
    bool Moving = false;

    void LoadTemplateList();
    // Brings the tabs in line with the list; false when the user kept a modified tab (Cancel).
    bool BuildTemplatePages();
    void SaveModifiedTemplates();
    bool AnyTemplateModified() const;
    void pgtTempletChange();

    QTabWidget* Pages() const { return pgtTemplet_; }
    // The tree of tab i.
    TQMRDocTreeView* Tree(int i) const;
    std::vector<TQMRDocTreeView*> Trees() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks about unsaved changes, then frees the tab; false when the tab stays.
    bool freePage(int index);
    QTabWidget* pgtTemplet_;
    std::unique_ptr<TBSystemSet> list_;
    QString fileName_;
};

// The list dialog on the browser's list object.
class TFrm_SystemSet : public QDialog {
    Q_OBJECT
public:
    TFrm_SystemSet(TBSystemSet& list, const QString& fileName, QWidget* parent = nullptr);

    void FormShow();  // refills the list
    void ListView1Click();
    void BitBtn1Click();
    void ActAddExecute();
    void ActDeleteExecute();
    void ActUpExecute();
    void ActDownExecute();
    // Delete, up and down need a listed entry to act on (and a neighbour to move past).
    void UpdateCommands();

    QListWidget* ListView1;
    QAction *ActAdd, *ActDelete, *ActUp, *ActDown;
    // The file chooser; tests replace it. Returns the chosen name or an empty string.
    std::function<QString(QWidget* parent, const QString& folder)> OpenDialog;

private:
    QListWidgetItem* addEntry(const TSysSetItem& item);
    void move(int step);
    TBSystemSet& list_;
    QString fileName_;
};

// Shows the list dialog; true on OK.
bool EditTemplateList(TBSystemSet& list, const QString& fileName, QWidget* parent = nullptr);

}  // namespace tenderkit
