#pragma once
// The document tree: one bid document or template shown as a tree of sections, with the file
// operations (load with the password prompt, build, renumber, save), the node edits (add,
// delete, move, rename) and drag-copy of subtrees from another tree.
//
// Each section node carries its item's collection ID in its data; the node's section is always
// found by that ID, so the collection's order is free between saves (RenumberItems fixes it).
// The title root (IsFirst) carries none.
#include <QString>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "qmrtreedoc.h"

class QDialog;
class QMimeData;

class TQMRDocTreeView;

// Host events, sender first.
using TTreeNodeEvent = std::function<void(TQMRDocTreeView* sender, QTreeWidgetItem* node)>;
using TTreeChangingEvent = std::function<void(TQMRDocTreeView* sender, QTreeWidgetItem* node, bool& allowChange)>;
using TTreeNotifyEvent = std::function<void(TQMRDocTreeView* sender)>;
using TTreeMouseEvent =
    std::function<void(TQMRDocTreeView* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TTreeSectionsEvent = std::function<void(TQMRDocTreeView* sender, const std::vector<TDocFileItem*>& sections)>;
using TTreeDragDropEvent = std::function<void(TQMRDocTreeView* sender, QObject* source, int x, int y)>;
// Asks for a document's password; empty when the user cancels.
using TPasswordEntry = std::function<std::optional<QString>(QWidget* parent)>;

enum TDragMode { dmManual, dmAutomatic };

class TQMRDocTreeView : public QTreeWidget {
    Q_OBJECT
public:
    // The name that stands for a new document without a file.
    static const QString kNewDocumentName;  // "新标书.DBK"
    static constexpr int kIdRole = Qt::UserRole + 1;

    explicit TQMRDocTreeView(QWidget* parent = nullptr);
    ~TQMRDocTreeView() override;

    // ---- properties ----
    const QString& FileName() const { return fileName_; }
    // Loads the named document or template, or starts a new document for kNewDocumentName.
    // Throws platform::UserError when the file can't be read or is refused; a missing file, a
    // wrong or cancelled password change nothing (the latter with its message).
    void SetFileName(const QString& value);
    TQMRBiaoShu& QMRTreeDoc() { return *doc_; }
    const TQMRBiaoShu& QMRTreeDoc() const { return *doc_; }
    const QString& TempletFile() const { return templetFile_; }
    void SetTempletFile(const QString& v) { templetFile_ = v; }
    TBiaoShuInfo* DefaultInfo() const { return defaultInfo_; }
    void SetDefaultInfo(TBiaoShuInfo* v) { defaultInfo_ = v; }  // referenced, never freed
    bool IsFirst() const { return isFirst_; }
    void SetIsFirst(bool v) { isFirst_ = v; }
    TDragMode DragMode() const { return dragMode_; }
    void SetDragMode(TDragMode v);

    // ---- file operations ----
    void BuildNodes();
    void RenumberItems();
    // Writes the document (empty name = FileName); throws platform::UserError on failure.
    void SaveToFile(const QString& name = QString());
    // RenumberItems, SaveToFile, Modified cleared, then FileName := name when one is given
    // (without loading it again).
    void SaveAs(const QString& name = QString());

    // ---- node commands ----
    // Whether each command would act on the current selection (the commands test the same).
    bool CanAddChildNode(QTreeWidgetItem* node = nullptr) const;
    bool CanDeleteSelectedNode() const;
    bool CanMoveNodeUp() const;
    bool CanMoveNodeDown() const;
    bool CanPromoteNode() const;
    bool CanDemoteNode() const;
    void AddChildNode(QTreeWidgetItem* node = nullptr);
    void AddSiblingNode();
    void DeleteSelectedNode();
    void MoveNodeUp();
    void MoveNodeDown();
    void PromoteNode();
    void DemoteNode();
    TDocFileItem* SelectedItem() const;
    QTreeWidgetItem* Selected() const { return currentItem(); }
    bool IsModified() const { return doc_->Modified(); }
    void SetModified(bool v) { doc_->SetModified(v); }
    void ClearNodes();
    void CopyNodes(QTreeWidgetItem* source, QTreeWidgetItem* target);
    void CopySubtree(QTreeWidgetItem* source, QTreeWidgetItem* target);
    // Label editing is refused for the title root.
    bool CanEdit(QTreeWidgetItem* node) const;
    // After a label edit (accepted or not): the node's text becomes its section's caption.
    void Edit(QTreeWidgetItem* node);

    // ---- drag and drop (the event handlers call these) ----
    // The tree a drag came from, when it is a TQMRDocTreeView.
    static TQMRDocTreeView* DragSource(const QMimeData* data, QObject* source);
    bool DragOver(TQMRDocTreeView* source) const;
    void DragDrop(TQMRDocTreeView* source, const QPoint& viewportPos);
    // The mime data a drag from this tree carries.
    QMimeData* DragData() const;

    // The node's section ID, or nullopt for the title root.
    static std::optional<int> NodeId(const QTreeWidgetItem* node);
    // Pre-order position of the node among all nodes.
    int AbsoluteIndex(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* NodeAt(int absoluteIndex) const;
    int NodeCount() const;

    // The password box: caption and prompt "请输入密码", masked, OK and Cancel.
    static QDialog* CreatePasswordDialog(QWidget* parent);
    static std::optional<QString> AskPassword(QWidget* parent);

    // ---- host events ----
    TTreeNodeEvent OnChange;
    TTreeChangingEvent OnChanging;
    TTreeNotifyEvent OnEnter;
    TTreeMouseEvent OnMouseDown;
    TTreeDragDropEvent OnDragDrop;
    // Sections that are about to go (delete, load, clear): the host ends its use of them.
    TTreeSectionsEvent OnRemovingSections;
    TPasswordEntry PasswordEntry = &TQMRDocTreeView::AskPassword;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DocTreeSelectionModel;
    bool allowChange(QTreeWidgetItem* node);
    TDocFileItem* itemOf(const QTreeWidgetItem* node) const;
    std::vector<TDocFileItem*> sectionsOf(const std::vector<QTreeWidgetItem*>& nodes) const;
    TDocFileItem* itemIn(const TQMRDocTreeView& tree, const QTreeWidgetItem* node) const;
    QTreeWidgetItem* newSectionNode(QTreeWidgetItem* parent, const QString& text, int id);
    void tellRemoving(const std::vector<TDocFileItem*>& sections);
    void reportChange(QTreeWidgetItem* node);
    void selectNode(QTreeWidgetItem* node);
    // Takes the node out and puts it at index under parent (nullptr = top level), keeping it
    // current and its subtree's expansion, without reporting a selection change.
    void moveNode(QTreeWidgetItem* node, QTreeWidgetItem* parent, int index);
    QString titleText() const;

    std::unique_ptr<TQMRBiaoShu> doc_;
    QString fileName_;
    QString templetFile_;
    TBiaoShuInfo* defaultInfo_ = nullptr;
    bool isFirst_ = true;
    TDragMode dragMode_ = dmManual;
    int quiet_ = 0;  // > 0: own node shuffles, no host questions or reports
    QTreeWidgetItem* editing_ = nullptr;
};
