/*
 * A tree view over one document's flat section list. Each node stores its section's ID under
 * kIdRole, and each section's ParentIndex names its parent by position. BuildNodes turns the list
 * into nodes, and RenumberItems turns the tree back into list order and parent positions before
 * each save. Every change of the current node passes DocTreeSelectionModel and allowChange to the
 * host's OnChanging. quiet_ mutes host callbacks during internal changes. Sections are reported
 * through OnRemovingSections before they are freed, and dragging copies subtrees between trees.
 */
#include "doctreeview.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "app.h"

// The name that marks a new document; SetFileName then loads templetFile_, if any, instead of a
// file of this name.
const QString TQMRDocTreeView::kNewDocumentName = QStringLiteral("新标书.DBK");

namespace {

const QString kNewNodeText = QStringLiteral("新节点");
// Drag data in this format carries the source tree's address as decimal text.
const char* const kDragFormat = "application/x-tenderkit-doctree";

qsizetype lastSeparator(const QString& name) {
    // Both separators count; -1 when there is none, so callers' +1 gives 0.
    return std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
}

// E.g. "C:\\docs/a.DBK" gives "a.DBK".
QString fileNamePart(const QString& name) { return name.mid(lastSeparator(name) + 1); }

// The folder with its trailing separator; empty for a bare name.
QString folderPart(const QString& name) { return name.left(lastSeparator(name) + 1); }

// The extension with its dot; empty when the file-name part has none.
QString extensionOf(const QString& name) {
    const QString file = fileNamePart(name);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // The dot is sought only in the file-name part, so "dir.v1/readme" has no extension.
    return dot < 0 ? QString() : file.mid(dot);
}

int depthOf(const QTreeWidgetItem* node) {
    // Top-level nodes have depth 0.
    int depth = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++depth;
    return depth;
}

int indexAmongSiblings(QTreeWidgetItem* node) {
    QTreeWidgetItem* parent = node->parent();
    return parent ? parent->indexOfChild(node) : node->treeWidget()->indexOfTopLevelItem(node);
}

int siblingCount(const QTreeWidgetItem* node) {
    return node->parent() ? node->parent()->childCount() : node->treeWidget()->topLevelItemCount();
}

// Children first, then the node itself.
void collectPostOrder(QTreeWidgetItem* node, std::vector<QTreeWidgetItem*>& out) {
    for (int i = 0; i < node->childCount(); ++i) collectPostOrder(node->child(i), out);
    out.push_back(node);
}

}  // namespace

// Asks the host before the current node changes; a refused change keeps the old node selected.
class DocTreeSelectionModel : public QItemSelectionModel {
public:
    DocTreeSelectionModel(QAbstractItemModel* model, TQMRDocTreeView* view) : QItemSelectionModel(model, view), view_(view) {}
    using QItemSelectionModel::select;

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        // A refused change returns before anything moves. An allowed index is remembered so the
        // select() call it triggers can pass.
        if (index != currentIndex() && !view_->allowChange(view_->itemFromIndex(index))) return;
        allowed_ = index;
        QItemSelectionModel::setCurrentIndex(index, command);
        // Cleared again, so a later select() of some other index is held back.
        allowed_ = QPersistentModelIndex();
    }

    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        // Selecting another node waits for the change of the current node, which may be refused.
        if (view_->quiet_ == 0)
            for (const QModelIndex& i : selection.indexes())
                if (i != currentIndex() && i != allowed_) return;
        QItemSelectionModel::select(selection, command);
    }

private:
    TQMRDocTreeView* view_;
    QPersistentModelIndex allowed_;
};

TQMRDocTreeView::TQMRDocTreeView(QWidget* parent) : QTreeWidget(parent), doc_(std::make_unique<TQMRBiaoShu>()) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Renaming starts by clicking an already selected node or by the edit key, not by
    // double-clicking.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Installed so that every change of the current node, by mouse or by code, asks the host
    // first.
    setSelectionModel(new DocTreeSelectionModel(model(), this));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Drops only, until SetDragMode turns on dragging.
    setDragDropMode(QAbstractItemView::DropOnly);
    // The selection stays visible when the tree loses the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // quiet_ suppresses the report while the tree rebuilds, deletes or moves nodes itself.
        if (quiet_ == 0) reportChange(itemFromIndex(current));
    });
}

TQMRDocTreeView::~TQMRDocTreeView() {
    // No host handler runs while the tree goes away.
    OnChange = nullptr;
    OnChanging = nullptr;
    OnRemovingSections = nullptr;
    ++quiet_;
    disconnect(this, nullptr, this, nullptr);
    clear();
}

void TQMRDocTreeView::SetDragMode(TDragMode v) {
    dragMode_ = v;
    // dmAutomatic allows both dragging and dropping; any other mode only accepts drops.
    setDragEnabled(v == dmAutomatic);
    setDragDropMode(v == dmAutomatic ? QAbstractItemView::DragDrop : QAbstractItemView::DropOnly);
}

// ---- helpers ---------------------------------------------------------------------------------------

std::optional<int> TQMRDocTreeView::NodeId(const QTreeWidgetItem* node) {
    // A null node or one without an ID, such as the title node, has no section.
    if (!node) return std::nullopt;
    const QVariant v = node->data(0, kIdRole);
    if (!v.isValid()) return std::nullopt;
    return v.toInt();
}

// Looks in the given tree's document; CopySubtree uses it to read a section from another tree.
TDocFileItem* TQMRDocTreeView::itemIn(const TQMRDocTreeView& tree, const QTreeWidgetItem* node) const {
    const std::optional<int> id = NodeId(node);
    return id ? tree.doc_->DocFiles().FindItemID(*id) : nullptr;
}

TDocFileItem* TQMRDocTreeView::itemOf(const QTreeWidgetItem* node) const { return itemIn(*this, node); }

// Nodes whose ID has no section are skipped; the output follows the order of nodes.
std::vector<TDocFileItem*> TQMRDocTreeView::sectionsOf(const std::vector<QTreeWidgetItem*>& nodes) const {
    // One lookup table instead of a search of the whole list per node.
    const TDocFiles& files = doc_->DocFiles();
    QHash<int, TDocFileItem*> byId;
    byId.reserve(files.Count());
    for (int i = 0; i < files.Count(); ++i) byId.insert(files.Items(i)->ID(), files.Items(i));
    std::vector<TDocFileItem*> out;
    for (const QTreeWidgetItem* n : nodes)
        if (const std::optional<int> id = NodeId(n))
            if (TDocFileItem* item = byId.value(*id, nullptr)) out.push_back(item);
    return out;
}

int TQMRDocTreeView::AbsoluteIndex(const QTreeWidgetItem* node) const {
    // The pre-order position among all nodes, title included; -1 when the node is not in this
    // tree.
    int i = 0;
    for (QTreeWidgetItemIterator it(const_cast<TQMRDocTreeView*>(this)); *it; ++it, ++i)
        if (*it == node) return i;
    return -1;
}

QTreeWidgetItem* TQMRDocTreeView::NodeAt(int absoluteIndex) const {
    int i = 0;
    for (QTreeWidgetItemIterator it(const_cast<TQMRDocTreeView*>(this)); *it; ++it, ++i)
        if (i == absoluteIndex) return *it;
    return nullptr;
}

int TQMRDocTreeView::NodeCount() const {
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<TQMRDocTreeView*>(this)); *it; ++it) ++n;
    return n;
}

// The file name minus its last four characters, e.g. "Road.DMK" gives "Road"; names shorter than
// four characters give an empty title.
QString TQMRDocTreeView::titleText() const { return fileNamePart(fileName_).chopped(std::min<qsizetype>(4, fileNamePart(fileName_).size())); }

QTreeWidgetItem* TQMRDocTreeView::newSectionNode(QTreeWidgetItem* parent, const QString& text, int id) {
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    // The ID links the node to its section; a node without one has no section.
    node->setData(0, kIdRole, id);
    if (parent) parent->addChild(node);
    else addTopLevelItem(node);
    return node;
}

bool TQMRDocTreeView::allowChange(QTreeWidgetItem* node) {
    // A quiet tree or a host without OnChanging always allows the change.
    if (quiet_ > 0 || !OnChanging) return true;
    bool allow = true;
    OnChanging(this, node, allow);
    return allow;
}

void TQMRDocTreeView::reportChange(QTreeWidgetItem* node) {
    if (OnChange) OnChange(this, node);
}

void TQMRDocTreeView::tellRemoving(const std::vector<TDocFileItem*>& sections) {
    if (!sections.empty() && OnRemovingSections) OnRemovingSections(this, sections);
}

void TQMRDocTreeView::selectNode(QTreeWidgetItem* node) {
    setCurrentItem(node);
    // The new node gets the focus as well as the selection.
    setFocus();
}

TDocFileItem* TQMRDocTreeView::SelectedItem() const { return itemOf(currentItem()); }

// ---- loading, building, saving -------------------------------------------------------------------

void TQMRDocTreeView::SetFileName(const QString& value) {
    // One resolved path serves both the existence test and the read.
    QString path;
    // A new document with no templetFile_ starts from an empty document; otherwise it starts from
    // the templet's sections.
    if (value == kNewDocumentName) {
        if (!templetFile_.isEmpty()) path = platform::resolveStoredName(templetFile_);
    } else {
        path = platform::resolveStoredName(value);
        // A missing file changes nothing and shows no message.
        if (!QFileInfo(path).isFile()) return;
    }
    std::unique_ptr<TQMRBiaoShu> loaded = path.isEmpty() ? std::make_unique<TQMRBiaoShu>() : ReadBiaoShuFile(path);

    const QString& password = loaded->BiaoShuInfo().BasicInfo().PassWord();
    // The password is checked before anything in the tree changes. A wrong or cancelled entry
    // leaves the old document in place.
    if (!password.isEmpty()) {
        const std::optional<QString> entry = PasswordEntry ? PasswordEntry(this) : std::nullopt;
        if (!entry || *entry != password) {
            platform::ShowMessage(QStringLiteral("密码错误，你不能打开该表书!"), this);
            return;
        }
    }

    // The host is told about every current section before Assign replaces them.
    std::vector<TDocFileItem*> going;
    for (int i = 0; i < doc_->DocFiles().Count(); ++i) going.push_back(doc_->DocFiles().Items(i));
    tellRemoving(going);

    fileName_ = value;
    doc_->DocFiles().Assign(loaded->DocFiles());
    // A new document keeps the templet's sections but takes its info from the defaults. Without
    // defaults, the current info stays.
    if (value != kNewDocumentName) {
        doc_->BiaoShuInfo().Assign(loaded->BiaoShuInfo());
    } else if (defaultInfo_) {
        doc_->BiaoShuInfo().Assign(*defaultInfo_);
        // A new document is made today, whatever dates the defaults keep.
        doc_->BiaoShuInfo().BasicInfo().SetCreateDate(Today());
        doc_->BiaoShuInfo().BasicInfo().SetEditDate(Today());
    }
    loaded.reset();

    // Updates stay off during the rebuild, so the tree is not repainted half built.
    setUpdatesEnabled(false);
    ClearNodes();
    BuildNodes();
    // Only the first top-level node's subtree is expanded.
    if (topLevelItemCount() > 0) expandRecursively(indexFromItem(topLevelItem(0)));
    setUpdatesEnabled(true);
    // A freshly loaded document counts as unmodified.
    doc_->SetModified(false);
}

// ParentIndex p is read as a 1-based position in the list. For [0, 1, 1, 0], sections 2 and 3 go
// under section 1, and sections 1 and 4 go to the top level, or under the title node when there is
// one. A p outside 1…i (a later or negative position) makes the section top-level.
void TQMRDocTreeView::BuildNodes() {
    const TDocFiles& files = doc_->DocFiles();
    QList<QTreeWidgetItem*> tops;
    QTreeWidgetItem* title = nullptr;
    if (isFirst_) {
        title = new QTreeWidgetItem(QStringList{titleText()});
        title->setFlags(title->flags() | Qt::ItemIsEditable);
        tops.append(title);
    }
    // Built apart and inserted at once: one model update instead of one per node.
    std::vector<QTreeWidgetItem*> nodes(size_t(files.Count()), nullptr);
    for (int i = 0; i < files.Count(); ++i) {
        const TDocFileItem* item = files.Items(i);
        const int p = item->ParentIndex();
        QTreeWidgetItem* parent = nullptr;
        if (p >= 1 && p <= i) parent = nodes[size_t(p - 1)];
        else if (p == 0 && isFirst_) parent = title;
        auto* node = new QTreeWidgetItem(QStringList{item->Caption()});
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        node->setData(0, kIdRole, item->ID());
        nodes[size_t(i)] = node;
        if (parent) parent->addChild(node);
        else tops.append(node);
    }
    // Appended after any existing top-level nodes; SetFileName clears the tree before calling
    // this.
    insertTopLevelItems(topLevelItemCount(), tops);
}

// Reorders the section list into the tree's pre-order and sets each ParentIndex to its parent
// section's 1-based new position, or 0 for a top-level node or one under the title.
void TQMRDocTreeView::RenumberItems() {
    TDocFiles& files = doc_->DocFiles();
    QHash<int, TDocFileItem*> byId;
    byId.reserve(files.Count());
    for (int i = 0; i < files.Count(); ++i) byId.insert(files.Items(i)->ID(), files.Items(i));

    // Each node's section position (1-based) in the new order; 0 for a node without a section.
    QHash<const QTreeWidgetItem*, int> position;
    std::vector<streams::TCollectionItem*> order;
    order.reserve(size_t(files.Count()));
    std::vector<std::pair<TDocFileItem*, int>> parents;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const QTreeWidgetItem* node = *it;
        const std::optional<int> id = NodeId(node);
        // take() removes the entry, so a duplicated ID is placed once, and whatever remains in
        // byId afterwards has no node.
        TDocFileItem* item = id ? byId.take(*id) : nullptr;
        if (!item) continue;
        order.push_back(item);
        position.insert(node, int(order.size()));
        // In pre-order, the parent's position is already known; a parent without a section gives
        // 0.
        parents.emplace_back(item, node->parent() ? position.value(node->parent(), 0) : 0);
    }
    // Sections without a node keep their order at the end, each top level or under an
    // earlier section, so that the file stays readable.
    for (int i = 0; i < files.Count(); ++i) {
        TDocFileItem* item = files.Items(i);
        if (!byId.contains(item->ID())) continue;
        order.push_back(item);
        const int p = item->ParentIndex();
        // order already holds this item, so p < size means an earlier section. For example, the
        // 4th item with p = 2 stays under section 2, while p = 7 becomes top-level.
        parents.emplace_back(item, p >= 0 && p < int(order.size()) ? p : 0);
    }
    bool same = true;
    for (int i = 0; i < files.Count() && same; ++i) same = files.Item(i) == order[size_t(i)];
    // Reorder is only called when the order actually changed.
    if (!same) files.Reorder(order);
    for (const auto& [item, parent] : parents) item->SetParentIndex(parent);
}

void TQMRDocTreeView::SaveToFile(const QString& name) {
    QString target = name.isEmpty() ? fileName_ : name;
    TQMRBiaoShu copy;
    // A copy is written, so the edit date and save path set below never change the open document's
    // info.
    copy.Assign(*doc_);
    const QString ext = extensionOf(target);
    // A .DMK target is a template and is written without settings. Any other extension is replaced
    // with ".DBK", e.g. "plan.txt" becomes "plan.DBK" and "plan" becomes "plan.DBK".
    if (ext.toUpper() == QLatin1String(".DMK")) {
        copy.SetStoresSettings(false);
    } else {
        // "a.dbk" and "a.DBK" are different files here: an extension that reads ".DBK" stays.
        if (ext.toUpper() != QLatin1String(".DBK")) target = target.left(target.size() - ext.size()) + QStringLiteral(".DBK");
        TBasicInfo& basic = copy.BiaoShuInfo().BasicInfo();
        basic.SetEditDate(Today());
        // The save path is the folder of the current file name, not of the target.
        basic.SetSavePath(folderPart(fileName_));
    }
    WriteBiaoShuFile(copy, platform::resolveStoredName(target));
}

void TQMRDocTreeView::SaveAs(const QString& name) {
    // If renumbering or writing throws, the modified state is restored and the error passes on.
    const bool wasModified = doc_->Modified();
    try {
        RenumberItems();
        SaveToFile(name);
    } catch (...) {
        doc_->SetModified(wasModified);
        throw;
    }
    doc_->SetModified(false);
    // An empty name saves under the current name and keeps it.
    if (name.isEmpty()) return;
    fileName_ = name;
    // The title node is the top-level node without an ID; it shows the new name.
    if (isFirst_ && topLevelItemCount() > 0 && !NodeId(topLevelItem(0))) topLevelItem(0)->setText(0, titleText());
}

// ---- node commands -----------------------------------------------------------------------------

bool TQMRDocTreeView::CanAddChildNode(QTreeWidgetItem* node) const {
    QTreeWidgetItem* parent = node ? node : currentItem();
    // A current node is required even when node is given. A new child has depth depthOf(parent)+1,
    // which must stay below kMaxSectionDepth.
    return currentItem() && depthOf(parent) + 1 < kMaxSectionDepth;
}

void TQMRDocTreeView::AddChildNode(QTreeWidgetItem* node) {
    if (!CanAddChildNode(node)) return;
    QTreeWidgetItem* parent = node ? node : currentItem();
    TDocFileItem* item = doc_->DocFiles().Add();
    // A provisional parent position; RenumberItems recomputes every ParentIndex before saving.
    item->SetParentIndex(AbsoluteIndex(parent));
    item->SetCaption(kNewNodeText);
    selectNode(newSectionNode(parent, kNewNodeText, item->ID()));
}

void TQMRDocTreeView::AddSiblingNode() {
    QTreeWidgetItem* selected = currentItem();
    // With a title node, a sibling needs a selected node. Without one, nothing selected adds a
    // top-level section.
    if (isFirst_ && !selected) return;
    QTreeWidgetItem* parent = selected ? selected->parent() : nullptr;
    TDocFileItem* item = doc_->DocFiles().Add();
    item->SetParentIndex(parent ? AbsoluteIndex(parent) : -1);
    item->SetCaption(kNewNodeText);
    selectNode(newSectionNode(parent, kNewNodeText, item->ID()));
}

bool TQMRDocTreeView::CanDeleteSelectedNode() const { return currentItem() != nullptr; }

void TQMRDocTreeView::DeleteSelectedNode() {
    if (!CanDeleteSelectedNode()) return;
    QTreeWidgetItem* selected = currentItem();
    // The title node cannot be deleted.
    if (isFirst_ && !selected->parent()) {
        platform::ShowMessage(QStringLiteral("不能删除文件名节点"), this);
        return;
    }
    const QString question = QStringLiteral("你真的要删除该节点及其所有子节点吗?\r   删除操作是不可以恢复的！");
    if (platform::MessageBox(question, platform::MB_YESNO | platform::MB_ICONQUESTION, this) != platform::IDYES) return;

    std::vector<QTreeWidgetItem*> nodes;
    // Post-order covers the whole subtree, children before parents.
    collectPostOrder(selected, nodes);
    const std::vector<TDocFileItem*> going = sectionsOf(nodes);
    // The host ends its use of these sections before they are freed.
    tellRemoving(going);
    TDocFiles& files = doc_->DocFiles();
    files.BeginUpdate();
    // Index() is read at each deletion because every deletion shifts the later positions.
    for (TDocFileItem* item : going) files.Delete(item->Index());
    files.EndUpdate();
    // Cleared IDs keep the dying nodes from resolving to sections that no longer exist.
    for (QTreeWidgetItem* n : nodes) n->setData(0, kIdRole, QVariant());

    // Deleting the current node moves the current node. quiet_ keeps that from asking or notifying
    // the host, and a single report follows.
    ++quiet_;
    delete selected;
    --quiet_;
    if (topLevelItemCount() == 0) reportChange(nullptr);
    else reportChange(currentItem());
}

void TQMRDocTreeView::moveNode(QTreeWidgetItem* node, QTreeWidgetItem* parent, int index) {
    // Taking a node out and reinserting it loses the subtree's expansion and the current node, so
    // both are saved first and restored under quiet_. Sections are untouched; their list order
    // follows at the next RenumberItems.
    std::vector<QTreeWidgetItem*> subtree;
    collectPostOrder(node, subtree);
    std::vector<bool> expanded;
    expanded.reserve(subtree.size());
    for (QTreeWidgetItem* n : subtree) expanded.push_back(n->isExpanded());
    const bool wasCurrent = currentItem() == node;

    ++quiet_;
    if (QTreeWidgetItem* old = node->parent()) old->takeChild(old->indexOfChild(node));
    else takeTopLevelItem(indexOfTopLevelItem(node));
    if (parent) parent->insertChild(index, node);
    else insertTopLevelItem(index, node);
    for (size_t i = 0; i < subtree.size(); ++i) subtree[i]->setExpanded(expanded[i]);
    if (wasCurrent) setCurrentItem(node);
    --quiet_;
    doc_->SetModified(true);
}

bool TQMRDocTreeView::CanMoveNodeUp() const {
    QTreeWidgetItem* node = currentItem();
    return node && indexAmongSiblings(node) > 0;
}

bool TQMRDocTreeView::CanMoveNodeDown() const {
    QTreeWidgetItem* node = currentItem();
    return node && indexAmongSiblings(node) < siblingCount(node) - 1;
}

bool TQMRDocTreeView::CanPromoteNode() const { return currentItem() && currentItem()->parent(); }

bool TQMRDocTreeView::CanDemoteNode() const {
    QTreeWidgetItem* node = currentItem();
    if (!node) return false;
    const int i = indexAmongSiblings(node);
    if (i <= 0) return false;
    // The previous sibling becomes the new parent.
    const QTreeWidgetItem* previous = node->parent() ? node->parent()->child(i - 1) : topLevelItem(i - 1);
    // A subtree that would sink below the depth the reader accepts stays where it is.
    int height = 0;
    // Walks the node's subtree in pre-order. For example, a node at depth 1 with a grandchild has
    // height 2; under a previous sibling at depth 1 that gives 1 + 1 + 2 = 4, which must be below
    // kMaxSectionDepth.
    for (QTreeWidgetItemIterator it(node); *it && (*it == node || depthOf(*it) > depthOf(node)); ++it)
        height = std::max(height, depthOf(*it) - depthOf(node));
    return depthOf(previous) + 1 + height < kMaxSectionDepth;
}

void TQMRDocTreeView::MoveNodeUp() {
    if (!CanMoveNodeUp()) return;
    QTreeWidgetItem* node = currentItem();
    moveNode(node, node->parent(), indexAmongSiblings(node) - 1);
}

void TQMRDocTreeView::MoveNodeDown() {
    if (!CanMoveNodeDown()) return;
    QTreeWidgetItem* node = currentItem();
    moveNode(node, node->parent(), indexAmongSiblings(node) + 1);  // right after its former next sibling
}

void TQMRDocTreeView::PromoteNode() {
    if (!CanPromoteNode()) return;
    QTreeWidgetItem* node = currentItem();
    QTreeWidgetItem* parent = node->parent();
    // A top-level parent has no parent of its own, so the node becomes top-level.
    moveNode(node, parent->parent(), indexAmongSiblings(parent) + 1);  // right after its former parent
}

void TQMRDocTreeView::DemoteNode() {
    if (!CanDemoteNode()) return;
    QTreeWidgetItem* node = currentItem();
    const int i = indexAmongSiblings(node);
    QTreeWidgetItem* previous = node->parent() ? node->parent()->child(i - 1) : topLevelItem(i - 1);
    // The node becomes the last child of its previous sibling.
    moveNode(node, previous, previous->childCount());
}

void TQMRDocTreeView::ClearNodes() {
    if (topLevelItemCount() == 0) return;
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(this); *it; ++it) nodes.push_back(*it);
    // The host hears of every section first; the tree is then cleared quietly and one "no node"
    // change is reported.
    tellRemoving(sectionsOf(nodes));
    ++quiet_;
    clear();
    --quiet_;
    reportChange(nullptr);
}

// ---- copying ---------------------------------------------------------------------------------------

void TQMRDocTreeView::CopyNodes(QTreeWidgetItem* source, QTreeWidgetItem* target) {
    // With a title node, a drop on empty space goes under the title.
    if (isFirst_ && !target && topLevelItemCount() > 0) target = topLevelItem(0);
    CopySubtree(source, target);
}

void TQMRDocTreeView::CopySubtree(QTreeWidgetItem* source, QTreeWidgetItem* target) {
    // Only sections from another tree are copied; a source without an ID, such as a title node, is
    // skipped together with its children.
    if (!source || (isFirst_ && !target) || !NodeId(source)) return;
    const auto* from = qobject_cast<const TQMRDocTreeView*>(source->treeWidget());
    if (!from || from == this) return;
    // A top-level source node is not copied itself; only its children go under target.
    if (depthOf(source) > 0) {
        const TDocFileItem* original = itemIn(*from, source);
        // A branch that would go past kMaxSectionDepth is dropped, along with everything below it.
        if (!original || (target && depthOf(target) + 1 >= kMaxSectionDepth)) return;
        TDocFileItem* item = doc_->DocFiles().Add();
        item->Assign(*original);  // caption, parent, style and the bytes (shared)
        item->SetParentIndex(target ? AbsoluteIndex(target) : -1);
        target = newSectionNode(target, source->text(0), item->ID());
    }
    // Children go under the new copy, or straight under target when the source itself was not
    // copied.
    for (int i = 0; i < source->childCount(); ++i) CopySubtree(source->child(i), target);
}

// ---- renaming --------------------------------------------------------------------------------------

bool TQMRDocTreeView::CanEdit(QTreeWidgetItem* node) const { return !(isFirst_ && node && !node->parent()); }

void TQMRDocTreeView::Edit(QTreeWidgetItem* node) {
    // Only a node with a section passes its text on as the caption.
    if (TDocFileItem* item = itemOf(node)) item->SetCaption(node->text(0));
    // Also after a cancelled edit.
    doc_->SetModified(true);
}

bool TQMRDocTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    QTreeWidgetItem* node = itemFromIndex(index);
    if (node && !CanEdit(node)) return false;
    const bool started = QTreeWidget::edit(index, trigger, event);
    // Remembered so closeEditor can store the caption once editing ends.
    if (started) editing_ = node;
    return started;
}

void TQMRDocTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeWidget::closeEditor(editor, hint);
    // Cleared before Edit runs, so an editor closed twice stores only once.
    if (QTreeWidgetItem* node = std::exchange(editing_, nullptr)) Edit(node);
}

// ---- drag and drop ---------------------------------------------------------------------------------

QMimeData* TQMRDocTreeView::DragData() const {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDragFormat), QByteArray::number(quintptr(this)));
    return data;
}

TQMRDocTreeView* TQMRDocTreeView::DragSource(const QMimeData* data, QObject* source) {
    // Inside one program, the event's source is the tree itself and no address is needed.
    if (auto* tree = qobject_cast<TQMRDocTreeView*>(source)) return tree;
    if (!data || !data->hasFormat(QString::fromLatin1(kDragFormat))) return nullptr;
    // The address only names a tree that is still alive in this program.
    bool ok = false;
    const quintptr address = data->data(QString::fromLatin1(kDragFormat)).toULongLong(&ok);
    if (!ok) return nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (quintptr(w) == address) return qobject_cast<TQMRDocTreeView*>(w);
    return nullptr;
}

bool TQMRDocTreeView::DragOver(TQMRDocTreeView* source) const {
    // A tree accepts a drag only from another tree that has a current node.
    return source && source != this && source->currentItem() != nullptr;
}

void TQMRDocTreeView::DragDrop(TQMRDocTreeView* source, const QPoint& pos) {
    if (!DragOver(source)) return;
    QTreeWidgetItem* hit = itemAt(pos);
    bool onLabel = true;  // no node at all: the empty area below the last one
    if (hit) {
        // Only the label counts, not the indentation, the expand button or the space right of it.
        const QRect cell = visualItemRect(hit);
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        // The label's width is its text plus a focus margin on each side, e.g. with a margin of 3,
        // a 40-pixel text ends 46 pixels from the cell's left edge.
        const int right = cell.left() + fontMetrics().horizontalAdvance(hit->text(0)) + 2 * margin;
        onLabel = pos.x() >= cell.left() && pos.x() < right;
    }
    if (!onLabel) return;
    // The source's current node is copied, together with its subtree.
    CopyNodes(source->currentItem(), hit);
    doc_->SetModified(true);
}

void TQMRDocTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (DragOver(DragSource(event->mimeData(), event->source()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TQMRDocTreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (DragOver(DragSource(event->mimeData(), event->source()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TQMRDocTreeView::dropEvent(QDropEvent* event) {
    TQMRDocTreeView* source = DragSource(event->mimeData(), event->source());
    if (!DragOver(source)) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    DragDrop(source, pos);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The host hears of the drop after the copy, with the drop point in viewport coordinates.
    if (OnDragDrop) OnDragDrop(this, source, pos.x(), pos.y());
}

void TQMRDocTreeView::startDrag(Qt::DropActions) {
    if (dragMode_ != dmAutomatic || !currentItem()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData());
    // Only a copy is offered; the source tree keeps its nodes.
    drag->exec(Qt::CopyAction);
}

// ---- host events -----------------------------------------------------------------------------------

void TQMRDocTreeView::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    // The host is told after the base class has handled the focus change.
    if (OnEnter) OnEnter(this);
}

void TQMRDocTreeView::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

// ---- password box ----------------------------------------------------------------------------------

QDialog* TQMRDocTreeView::CreatePasswordDialog(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("请输入密码"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("请输入密码"), dialog));
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("password"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // an asterisk per character
    edit->setMinimumWidth(220);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

std::optional<QString> TQMRDocTreeView::AskPassword(QWidget* parent) {
    // The dialog is deleted when this returns. Cancel gives no value, while OK gives the text,
    // which may be empty.
    std::unique_ptr<QDialog> dialog(CreatePasswordDialog(parent));
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    // Found by the object name set in CreatePasswordDialog.
    return dialog->findChild<QLineEdit*>(QStringLiteral("password"))->text();
}
