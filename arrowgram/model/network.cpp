/*
 * Holds the network model: node and work collections own their items, and every change is reported
 * up to the network, which chooses between redrawing, marking the network modified, recomputing
 * and notifying listeners. Items report through their collection, and a BeginUpdate/EndUpdate
 * bracket holds back reports until it closes, then sends one report for the whole collection.
 * TNodes caches its largest identity and builds an identity lookup only when needed. TWorks keeps
 * maps of the works leaving and entering each node, and updates them around every link change. A
 * link change that would close a loop is refused through NoPathBetween, while the network is not
 * loading.
 */
#include "network.h"

#include <QDate>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "app.h"
#include "rounding.h"

namespace {

const QString kNumberTooSmall = QStringLiteral("节点的编号太小，请重新输入！");
const QString kLoopRefused = QStringLiteral("该工作有逻辑错误，不能增加！");
const QString kNoMoreNodes = QStringLiteral("节点标识已达上限，不能再增加节点！");

// Durations and node offsets are kept in half days.
float toHalfDays(double days) { return ToSingle(static_cast<double>(Round(days / 0.5)) * 0.5); }

// Ends an update bracket on every path out of a scope.
template <class C>
struct UpdateBracket {
    // The destructor also runs when an exception such as a UserError leaves the scope, so the
    // collection's update count always returns to its old value. Copying is deleted so that each
    // bracket is closed exactly once.
    explicit UpdateBracket(C& c) : c_(c) { c_.BeginUpdate(); }
    ~UpdateBracket() { c_.EndUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;
    C& c_;
};

}  // namespace

// ---- TNodeItem ------------------------------------------------------------------------------

TNodeItem::TNodeItem(TNodes* collection) : collection_(collection) {}

// A null item means the whole collection. Inside an update bracket only touchValues runs, and the
// report is left for the bracket's final EndUpdate.
void TNodeItem::Changed(bool allItems) {
    TQMRNetworkAddNodeWork* net = collection_->owner_;
    if (net) net->touchValues();
    if (collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

void TNodeItem::SetNodeY(int v) {
    if (v == nodeY_) return;
    nodeY_ = v;
    // changeKind_ is set before Changed so that nodesUpdate can read which kind of change was
    // made.
    changeKind_ = ckNodeY;
    Changed(false);
}

void TNodeItem::SetOffset(double days) {
    // NaN and infinity are ignored and leave the offset unchanged.
    if (!std::isfinite(days)) return;
    // Example: 2.3 days gives 2.3 / 0.5 = 4.6, which rounds to 5 and becomes 2.5 half-day-aligned
    // days. A value that rounds to the stored offset sends no notice.
    const float v = toHalfDays(days);
    if (v == offset_) return;
    offset_ = v;
    changeKind_ = ckOffset;
    Changed(false);
}

void TNodeItem::SetNumber(int v) {
    if (v == number_) return;
    // While loading, the stored number is taken as read, with no order check and no shifting of
    // later nodes.
    if (collection_->owner_ && collection_->owner_->Loading()) {  // stored value, as read
        number_ = v;
        return;
    }
    // Numbers must rise with the index, so the new value must exceed the previous node's number;
    // the first node is checked against 0.
    const int previous = index_ > 0 ? collection_->GetItem(index_ - 1)->number_ : 0;
    if (previous >= v) {
        platform::ShowMessage(kNumberTooSmall);
        return;
    }
    // Later nodes shift by the same delta so their gaps are kept. Example: numbers 1, 2, 5 with
    // index 1 set to 3 gives delta 1, and the numbers become 1, 3, 6.
    const int delta = v - number_;
    for (int i = index_ + 1; i < collection_->Count(); ++i) collection_->GetItem(i)->number_ += delta;
    number_ = v;
    // The number was set by hand, so the node stops being numbered automatically. Changed(true)
    // reports the whole collection because later nodes changed too.
    autoNumber_ = false;
    Changed(true);
}

void TNodeItem::SetSelected(bool b) {
    if (b == selected_) return;
    selected_ = b;
    changeKind_ = ckSelected;
    Changed(false);
}

void TNodeItem::SetNewID(int v) {
    if (v == newId_) return;
    // The range check runs before anything is stored, so an invalid value leaves the node
    // untouched.
    if (v < 1 || v > kMaxNodeNewID)
        throw platform::UserError(QStringLiteral("节点标识 %1 无效（应在 1 到 %2 之间）。")
                                      .arg(v)
                                      .arg(kMaxNodeNewID));
    // The cached largest identity is kept when it can be: it is raised when v reaches it, and set
    // to -1 (to be counted again later) when the node that held it moves below it. A cache already
    // at -1 stays unknown.
    int& largest = collection_->largestNewId_;
    if (largest >= 0) {
        if (v >= largest) largest = v;
        else if (newId_ >= largest) largest = -1;
    }
    newId_ = v;
    // Any identity change makes the lookup stale, so FindNode rebuilds it on its next call.
    collection_->invalidateIndex();
    if (collection_->owner_) collection_->owner_->touchLinks();
}

void TNodeItem::SetAutoNumber(bool b) { autoNumber_ = b; }

void TNodeItem::Assign(const TNodeItem& o) {
    // SetNewID runs first, so a refused identity throws before any other field is copied.
    // Selection is not copied.
    SetNewID(o.newId_);
    nodeY_ = o.nodeY_;
    offset_ = o.offset_;
    number_ = o.number_;
    autoNumber_ = o.autoNumber_;
    Changed(true);
}

// ---- TNodes ---------------------------------------------------------------------------------

TNodes::TNodes(TQMRNetworkAddNodeWork* owner) : owner_(owner) { font_.SetColor(0x008000); }

void TNodes::reindex(int from) {
    for (int i = from; i < Count(); ++i) items_[static_cast<size_t>(i)]->index_ = i;
}

TNodeItem* TNodes::insertAt(int index) {
    // An index out of range is clamped, so inserting at any position past the end appends.
    index = std::clamp(index, 0, Count());
    const int largest = largestNewId();
    // The new node's identity is one above the largest, so once the largest reaches kMaxNodeNewID
    // no node can be added, even if lower identities are free.
    if (largest >= kMaxNodeNewID) throw platform::UserError(kNoMoreNodes);
    largestNewId_ = largest + 1;
    auto item = std::make_unique<TNodeItem>(this);
    // id_ comes from a counter that is never reset or reused, unlike newId_, which follows the
    // largest identity.
    item->id_ = nextId_++;
    item->newId_ = largest + 1;
    TNodeItem* raw = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    reindex(index);
    // The new identity is above every other: the lookup takes it without being built again.
    if (idIndexValid_ && !idIndex_.append(raw->newId_, raw, items_.size())) invalidateIndex();
    if (owner_) owner_->touchLinks();
    Changed();
    return raw;
}

int TNodes::largestNewId() const {
    if (largestNewId_ < 0) {
        largestNewId_ = 0;
        for (const auto& n : items_) largestNewId_ = std::max(largestNewId_, n->newId_);
    }
    return largestNewId_;
}

bool TNodes::CanAddNode() const { return largestNewId() < kMaxNodeNewID; }

TNodeItem* TNodes::Add() { return insertAt(Count()); }
TNodeItem* TNodes::InsertItem(int index) { return insertAt(index); }

void TNodes::Delete(int index) {
    // Deleting the node that holds the largest identity marks the cache unknown, and largestNewId
    // counts it again.
    if (GetItem(index)->newId_ >= largestNewId_) largestNewId_ = -1;
    items_.erase(items_.begin() + index);
    reindex(index);
    invalidateIndex();
    if (owner_) owner_->touchLinks();
    Changed();
}

void TNodes::Clear() {
    // Clearing an empty collection sends no notice.
    if (items_.empty()) return;
    BeginUpdate();
    items_.clear();
    // An unknown cache here makes largestNewId give 0 for the empty collection, so the next node
    // gets identity 1.
    largestNewId_ = -1;
    invalidateIndex();
    if (owner_) owner_->touchLinks();
    EndUpdate();
}

void TNodes::Move(int from, int to) {
    // The indices are not checked, so both must be valid positions in the collection.
    if (from == to) return;
    auto item = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    reindex(std::min(from, to));
    if (owner_) owner_->touchLinks();
    Changed();
}

void TNodes::Rearrange(const std::vector<TNodeItem*>& order) {
    // A list of a different length is ignored.
    if (order.size() != items_.size()) return;
    std::vector<uint8_t> seen(items_.size(), 0);
    for (const TNodeItem* node : order) {  // not a permutation of the nodes: nothing moves
        // The seen counter catches a node listed twice. The collection check also makes
        // node->index_ a valid position for seen.
        if (!node || node->collection_ != this || seen[static_cast<size_t>(node->index_)]++) return;
    }
    std::vector<std::unique_ptr<TNodeItem>> items(items_.size());
    // Moving the owners by each node's old index_ works because reindex runs only after the whole
    // new vector is built.
    for (size_t i = 0; i < order.size(); ++i) items[i] = std::move(items_[static_cast<size_t>(order[i]->index_)]);
    items_ = std::move(items);
    reindex(0);
    if (owner_) owner_->touchLinks();
    Changed();
}

void TNodes::Assign(const TNodes& other) {
    if (&other == this) return;
    // Clear opens its own inner bracket, but the outer one keeps the count above zero. Only the
    // outer bracket's EndUpdate sends the single whole-collection report.
    UpdateBracket bracket(*this);
    Clear();
    for (int i = 0; i < other.Count(); ++i) Add()->Assign(*other.GetItem(i));
}

void TNodes::BeginUpdate() { ++updateCount_; }

void TNodes::EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
    // Changed runs on every EndUpdate, even a nested one; it sends the report only once the count
    // is back to zero.
    Changed();
}

void TNodes::Changed() {
    if (owner_) owner_->touchValues();
    if (updateCount_ == 0) Update(nullptr);
}

void TNodes::Update(TNodeItem* item) {
    if (owner_) owner_->nodesUpdate(item);
}

TNodeItem* TNodes::FindNode(int newId) const {
    // The lookup is built over the range from the smallest to the largest identity. An empty
    // collection gives a range of 0 to 0.
    if (!idIndexValid_) {
        int lo = 0, hi = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            lo = i ? std::min(lo, items_[i]->newId_) : items_[i]->newId_;
            hi = i ? std::max(hi, items_[i]->newId_) : items_[i]->newId_;
        }
        idIndex_.reset(lo, hi, items_.size());
        for (const auto& n : items_) idIndex_.insert(n->newId_, n.get());
        idIndexValid_ = true;
    }
    return idIndex_.find(newId);
}

TNodeItem* TNodes::GetSelectedNode() const {
    for (const auto& n : items_)
        if (n->selected_) return n.get();
    return nullptr;
}

// The bracket turns the many SetNodeY reports into one whole-collection report. A negative rows
// value moves the nodes the other way.
void TNodes::ShiftSelectedNodes(int rows) {
    UpdateBracket bracket(*this);
    for (const auto& n : items_)
        if (n->selected_) n->SetNodeY(n->nodeY_ + rows);
}

void TNodes::SelectNode(TNodeItem* node, bool add) {
    // Selecting a node that is already selected changes nothing, even without add, so other
    // selected nodes stay selected.
    if (node && node->selected_) return;
    // A null node, or a call without add, first clears every node's selection.
    if (!node || !add)
        for (const auto& n : items_) n->SetSelected(false);
    if (node) node->SetSelected(true);
}

void TNodes::SetFont(const TFont& f) {
    if (f == font_) return;
    font_.Assign(f);
    Changed();
}

void TNodes::SetRadii(int v) {
    if (v == radii_) return;
    radii_ = v;
    Changed();
}

// ---- TWorkItem ------------------------------------------------------------------------------

TWorkItem::TWorkItem(TWorks* collection) : collection_(collection) { font_.SetColor(0x008000); }

void TWorkItem::Changed(bool allItems) {
    TQMRNetworkAddNodeWork* net = collection_->owner_;
    if (net) net->touchValues();
    if (collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

// Only SetContinueTime rounds to half days. StoreContinueTime, SetParallelTime and SetDiapause
// store the value converted straight to float.
void TWorkItem::setTime(float& field, double value, int kind, bool halfDays) {
    if (!std::isfinite(value)) return;
    const float v = halfDays ? toHalfDays(value) : ToSingle(value);
    if (v == field) return;
    field = v;
    // workTimesStored is told before the change kind is set and Changed runs, so the owner sees
    // the new value first.
    if (collection_->owner_) collection_->owner_->workTimesStored(this);
    changeKind_ = kind;
    Changed(false);
}

// A node value of 0 counts as an unset end, and no loop check is made while either end is 0.
void TWorkItem::setLink(int& field, int value, int kind) {
    if (value == field) return;
    TQMRNetworkAddNodeWork* net = collection_->owner_;
    if (net && !net->Loading()) {
        // The pair checked is the work as it would be after the change: the field being set takes
        // the new value and the other end keeps its current one.
        const int prior = &field == &priorNode_ ? value : priorNode_;
        const int next = &field == &nextNode_ ? value : nextNode_;
        if (prior != 0 && next != 0 && !net->NoPathBetween(prior, next))
            throw platform::UserError(kLoopRefused);
    }
    // The work is unlinked under its old key before the field changes. Otherwise unlink would look
    // in the new node's bucket and leave a stale entry in the old one.
    collection_->unlink(this);
    field = value;
    collection_->link(this);
    if (net) net->touchLinks();
    changeKind_ = kind;
    Changed(false);
}

void TWorkItem::SetPriorNode(int v) { setLink(priorNode_, v, ckPriorNode); }
void TWorkItem::SetNextNode(int v) { setLink(nextNode_, v, ckNextNode); }
void TWorkItem::SetContinueTime(double d) { setTime(continueTime_, d, ckContinueTime, true); }
void TWorkItem::StoreContinueTime(double d) { setTime(continueTime_, d, ckContinueTime, false); }
void TWorkItem::SetParallelTime(double d) { setTime(parallelTime_, d, ckParallelTime, false); }
void TWorkItem::SetDiapause(double d) { setTime(diapause_, d, ckDiapause, false); }

void TWorkItem::SetSelected(bool b) {
    if (b == selected_) return;
    selected_ = b;
    changeKind_ = ckSelected;
    Changed(false);
}

// Changed(true) gives worksUpdate a null item, which takes the whole path: recompute, redraw, mark
// modified and notify.
void TWorkItem::SetCaption(const QString& v) {
    if (v == caption_) return;
    caption_ = v;
    Changed(true);
}

void TWorkItem::SetLabor(double v) {
    // A value that converts to the stored float changes nothing and sends no notice.
    if (!std::isfinite(v) || ToSingle(v) == labor_) return;
    labor_ = ToSingle(v);
    Changed(true);
}

void TWorkItem::SetWorkforce(int v) {
    if (v == workforce_) return;
    workforce_ = v;
    Changed(true);
}

void TWorkItem::SetWorkPoints(const QString& v) {
    if (v == workPoints_) return;
    workPoints_ = v;
    Changed(true);
}

void TWorkItem::SetOffset(int lanes) {
    if (lanes == offset_) return;
    offset_ = lanes;
    Changed(true);
}

void TWorkItem::SetHorizontalLine(bool b) {
    if (b == horizontalLine_) return;
    horizontalLine_ = b;
    Changed(true);
}

void TWorkItem::SetFont(const TFont& f) {
    if (f == font_) return;
    font_.Assign(f);
    Changed(true);
}

void TWorkItem::SetParentFont(bool b) {
    if (b == parentFont_) return;
    parentFont_ = b;
    Changed(true);
}

void TWorkItem::Assign(const TWorkItem& o) {
    // Unlinking first keeps the work's own current link from counting as a path between the new
    // ends.
    collection_->unlink(this);  // the work's own old link is no path of the new one
    TQMRNetworkAddNodeWork* net = collection_->owner_;
    if (net && !net->Loading() && o.priorNode_ != 0 && o.nextNode_ != 0 &&
        !net->NoPathBetween(o.priorNode_, o.nextNode_)) {
        // On refusal the old link is restored, so the work is left exactly as it was before the
        // exception.
        collection_->link(this);
        throw platform::UserError(kLoopRefused);
    }
    caption_ = o.caption_;
    priorNode_ = o.priorNode_;
    nextNode_ = o.nextNode_;
    collection_->link(this);
    if (collection_->owner_) collection_->owner_->touchLinks();
    continueTime_ = o.continueTime_;
    labor_ = o.labor_;
    workforce_ = o.workforce_;
    parallelTime_ = o.parallelTime_;
    diapause_ = o.diapause_;
    workPoints_ = o.workPoints_;
    offset_ = o.offset_;
    horizontalLine_ = o.horizontalLine_;
    font_.Assign(o.font_);
    parentFont_ = o.parentFont_;
    Changed(true);
}

// ---- TWorks ---------------------------------------------------------------------------------

TWorks::TWorks(TQMRNetworkAddNodeWork* owner) : owner_(owner) { font_.SetColor(0x008000); }

void TWorks::reindex(int from) {
    for (int i = from; i < Count(); ++i) items_[static_cast<size_t>(i)]->index_ = i;
}

void TWorks::link(TWorkItem* w) {
    // A work with an unset end is filed under key 0 in that map.
    outOf_[w->priorNode_].push_back(w);
    into_[w->nextNode_].push_back(w);
}

void TWorks::unlink(TWorkItem* w) {
    auto drop = [w](std::unordered_map<int, std::vector<TWorkItem*>>& map, int key) {
        auto it = map.find(key);
        if (it == map.end()) return;
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), w), v.end());
        // Buckets left empty are removed, so a node with no works has no key in the map.
        if (v.empty()) map.erase(it);
    };
    drop(outOf_, w->priorNode_);
    drop(into_, w->nextNode_);
}

TWorkItem* TWorks::Add() {
    auto item = std::make_unique<TWorkItem>(this);
    item->id_ = nextId_++;
    // The caption number comes from id_, which is never reused, so a work added after deletions
    // does not take the caption of an earlier one.
    item->caption_ = QStringLiteral("工作") + QString::number(item->id_);
    item->index_ = Count();
    TWorkItem* raw = item.get();
    items_.push_back(std::move(item));
    link(raw);
    if (owner_) owner_->touchLinks();
    Changed();
    return raw;
}

void TWorks::Delete(int index) {
    // The work must be unlinked before erase, because erasing the unique_ptr destroys it.
    unlink(GetItem(index));
    items_.erase(items_.begin() + index);
    reindex(index);
    if (owner_) owner_->touchLinks();
    Changed();
}

void TWorks::Clear() {
    if (items_.empty()) return;
    BeginUpdate();
    items_.clear();
    // Both maps are cleared with the items, so no pointer to a destroyed work is left. nextId_ is
    // not reset.
    outOf_.clear();
    into_.clear();
    if (owner_) owner_->touchLinks();
    EndUpdate();
}

void TWorks::Move(int from, int to) {
    if (from == to) return;
    auto item = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    reindex(std::min(from, to));
    if (owner_) owner_->touchLinks();
    Changed();
}

void TWorks::Assign(const TWorks& other) {
    if (&other == this) return;
    UpdateBracket bracket(*this);
    Clear();
    // Each Add files the work under key 0, and Assign then moves it to the copied ends and runs
    // the loop check.
    for (int i = 0; i < other.Count(); ++i) Add()->Assign(*other.GetItem(i));
}

void TWorks::BeginUpdate() { ++updateCount_; }

void TWorks::EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
    Changed();
}

void TWorks::Changed() {
    if (owner_) owner_->touchValues();
    if (updateCount_ == 0) Update(nullptr);
}

void TWorks::Update(TWorkItem* item) {
    if (owner_) owner_->worksUpdate(item);
}

TWorkItem* TWorks::GetSelectedWork() const {
    for (const auto& w : items_)
        if (w->selected_) return w.get();
    return nullptr;
}

std::vector<int> TWorks::GetSelectedNodeIDs() const {
    // Each node identity appears once, in order of first appearance, with a work's prior node
    // before its next node. Example: selected works 3→5 and 5→7 give 3, 5, 7.
    std::vector<int> ids;
    auto addOnce = [&ids](int id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    for (const auto& w : items_) {
        if (!w->selected_) continue;
        addOnce(w->priorNode_);
        addOnce(w->nextNode_);
    }
    return ids;
}

void TWorks::SelectWork(TWorkItem* work, bool add) {
    // With add, clicking an already selected work toggles it off. Without add, it is left as it
    // is.
    if (!work || !work->selected_) {
        if (!work || !add)
            for (const auto& w : items_) w->SetSelected(false);
        if (work) work->SetSelected(true);
    } else if (add) {
        work->SetSelected(false);
    }
}

// Used by every style setter, TColor ones included, so each setter sends a notice only when the
// value changes.
void TWorks::setStyle(int& field, int v) {
    if (field == v) return;
    field = v;
    Changed();
}

void TWorks::SetArrowHeight(int v) { setStyle(arrowHeight_, v); }
void TWorks::SetArrowWidth(int v) { setStyle(arrowWidth_, v); }
void TWorks::SetIntersectionRadii(int v) { setStyle(intersectionRadii_, v); }
void TWorks::SetLineOffset(int v) { setStyle(lineOffset_, v); }
void TWorks::SetCapInterval(int v) { setStyle(capInterval_, v); }
void TWorks::SetLineWidth(int v) { setStyle(lineWidth_, v); }
void TWorks::SetLineColor(TColor v) { setStyle(lineColor_, v); }
void TWorks::SetKeyLineWidth(int v) { setStyle(keyLineWidth_, v); }
void TWorks::SetKeyLineColor(TColor v) { setStyle(keyLineColor_, v); }

void TWorks::SetFont(const TFont& f) {
    if (f == font_) return;
    font_.Assign(f);
    Changed();
}

// ---- TQMRNetworkAddNodeWork -----------------------------------------------------------------

namespace {
uint64_t nextSerial() {
    // The counter is atomic, so serials stay unique across all networks even when they are created
    // on different threads.
    static std::atomic<uint64_t> last{0};
    return ++last;
}
}  // namespace

TQMRNetworkAddNodeWork::TQMRNetworkAddNodeWork()
    : works_(std::make_unique<TWorks>(this)),
      nodes_(std::make_unique<TNodes>(this)),
      serial_(nextSerial()) {
    // Every network starts with one node on lane 101 at offset 0.
    AddNode(101, 0);
}

void TQMRNetworkAddNodeWork::SetLoading(bool b) {
    loading_ = b;
    // Each loading switch, on or off, gives the network a new serial.
    serial_ = nextSerial();
}

TQMRNetworkAddNodeWork::~TQMRNetworkAddNodeWork() = default;

TNodeItem* TQMRNetworkAddNodeWork::AddNode(int lane, double offset) {
    return InsertNode(nodes_->Count(), lane, offset);
}

TNodeItem* TQMRNetworkAddNodeWork::InsertNode(int index, int lane, double offset) {
    // The bracket holds back the insert, lane and offset reports and sends one whole-collection
    // report when it closes, after both values are set.
    UpdateBracket bracket(*nodes_);
    TNodeItem* node = nodes_->InsertItem(index);
    node->SetNodeY(lane);
    node->SetOffset(offset);
    return node;
}

void TQMRNetworkAddNodeWork::SelectItems(TNodeItem* node, TWorkItem* work, bool add) {
    // Handles are cleared only when the selection is replaced, not when it is added to.
    if (!add) ClearHandles();
    nodes_->SelectNode(node, add);
    works_->SelectWork(work, add);
}

void TQMRNetworkAddNodeWork::DoNetChanged() {
    if (OnNetChanged) OnNetChanged(this);
}

void TQMRNetworkAddNodeWork::NodeChanged(TNodeItem* node) {
    if (host_) host_->NodeChanged(node);
}

void TQMRNetworkAddNodeWork::WorkChanged(TWorkItem* work) {
    if (host_) host_->WorkChanged(work);
}

void TQMRNetworkAddNodeWork::SortNodesWorksAndOffsets() {
    // Nodes are sorted before works, then the offset table is built from the sorted result.
    SortNodes();
    SortWorks();
    BuildOffsetTable();
}

void TQMRNetworkAddNodeWork::SortNodesAndWorks() {
    SortNodes();
    SortWorks();
}

void TQMRNetworkAddNodeWork::TimesChanged() { Recompute(); }
void TQMRNetworkAddNodeWork::LinksChanged() { Recompute(); }

void TQMRNetworkAddNodeWork::ClearHandles() {
    if (host_) host_->ClearHandles();
}

void TQMRNetworkAddNodeWork::Invalidate() {
    if (host_) host_->Invalidate();
}

// The reaction table: a node change never recomputes the schedule, a reported work change
// always does (except a work's selection, which only redraws it).
void TQMRNetworkAddNodeWork::nodesUpdate(TNodeItem* item) {
    // While loading, every report is dropped.
    if (loading_) return;
    if (!item) {
        // A whole-collection report redraws and marks the network modified, without raising
        // OnNetChanged.
        Invalidate();
        Modified = true;
        return;
    }
    switch (item->changeKind_) {
    case TNodeItem::ckNodeY:
    case TNodeItem::ckOffset:
        Invalidate();
        DoNetChanged();
        Modified = true;
        break;
    case TNodeItem::ckSelected:
        // A selection change only notifies the host: no redraw here, and the network is not marked
        // modified.
        NodeChanged(item);
        break;
    default:
        break;
    }
}

void TQMRNetworkAddNodeWork::worksUpdate(TWorkItem* item) {
    if (loading_) return;
    if (!item) {
        // A whole-collection report is treated as a link change and recomputes the schedule.
        LinksChanged();
    } else {
        switch (item->changeKind_) {
        case TWorkItem::ckContinueTime:
        case TWorkItem::ckDiapause:
        case TWorkItem::ckParallelTime:
            TimesChanged();
            break;
        case TWorkItem::ckNextNode:
        case TWorkItem::ckPriorNode:
            LinksChanged();
            break;
        case TWorkItem::ckSelected:
            WorkChanged(item);
            // Returning here skips the redraw, the Modified flag and OnNetChanged that follow the
            // switch.
            return;
        default:
            return;
        }
    }
    Invalidate();
    Modified = true;
    DoNetChanged();
}

// ---- TQMRNetworkAddDraw ---------------------------------------------------------------------

TQMRNetworkAddDraw::TQMRNetworkAddDraw() {
    font_.SetColor(0xFF0000);
    // The start date is kept as a count of whole days from a fixed epoch to today's date.
    startDate_ = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

void TQMRNetworkAddDraw::SetCaption(const QString& v) { setAndRepaint(caption_, v); }
void TQMRNetworkAddDraw::SetColor(TColor v) { setAndRepaint(color_, v); }

void TQMRNetworkAddDraw::SetFont(const TFont& f) {
    if (f == font_) return;
    font_.Assign(f);
    Invalidate();
}

void TQMRNetworkAddDraw::SetStartDate(double v) {
    if (std::isfinite(v)) setAndRepaint(startDate_, v);
}

void TQMRNetworkAddDraw::SetStartJinDu(int v) {
    if (v == startJinDu_) return;
    startJinDu_ = v;
    // The offset table is rebuilt only outside loading; the repaint is requested either way.
    if (!Loading()) UpdateOffsetZones();
    Invalidate();
}

void TQMRNetworkAddDraw::SetTopLineID(int v) { setAndRepaint(topLineId_, v); }
void TQMRNetworkAddDraw::SetTopLinePosition(int v) { setAndRepaint(topLinePosition_, v); }
void TQMRNetworkAddDraw::SetRulerLineColor(TColor v) { setAndRepaint(rulerLineColor_, v); }

void TQMRNetworkAddDraw::SetSmallWidth(int v) {
    // Widths below 1 are ignored, which is why readScale replaces them when reading the defaults
    // file.
    if (v < 1 || v == smallWidth_) return;
    smallWidth_ = v;
    if (!Loading()) UpdateOffsetZones();
    Invalidate();
}

void TQMRNetworkAddDraw::SetSmallDate(int v) {
    if (v >= 1) setAndRepaint(smallDate_, v);
}

void TQMRNetworkAddDraw::SetSmallLineSpace(int v) {
    if (v >= 1) setAndRepaint(smallLineSpace_, v);
}

// Bits outside kAllRecessDates are dropped before the value is compared and stored.
void TQMRNetworkAddDraw::SetRecessDate(TRecessDates v) { setAndRepaint(recessDate_, v & kAllRecessDates); }

void TQMRNetworkAddDraw::SetWorkLimit(double v) {
    if (std::isfinite(v)) setAndRepaint(workLimit_, ToSingle(v));
}

void TQMRNetworkAddDraw::UpdateOffsetZones() {
    BuildOffsetTable();
    if (host_) host_->OffsetTableRebuilt();
}

// ---- TQMRNetwork ----------------------------------------------------------------------------

TQMRNetwork::TQMRNetwork() {
    capFont_.SetSize(18);
    // Building the first node in the base constructor can mark the network modified, so the flag
    // is cleared once construction is complete.
    Modified = false;
}
