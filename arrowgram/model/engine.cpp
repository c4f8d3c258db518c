// The schedule engine: early and late node times, node and work order, floats, key works.
//
// The results and orders are those of the plain definitions (scan every work for each
// question, recurse without memory); the work is done once per recomputation instead: the
// works are indexed by node once, the recursions remember what they found and run on explicit
// stacks (a flow line of 100 000 works is as deep as it is long).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <queue>
#include <tuple>
#include <unordered_set>

#include "network.h"
#include "rounding.h"

namespace {
double d(float v) { return static_cast<double>(v); }

// Times are singles: a lag such as 0.3 leaves a critical chain a few single steps off zero.
// A difference within a thousandth of a day, or within one single step of the times compared
// where that is more, is no float at all.
bool noFloat(double diff, float a, float b) {
    const float big = std::max(std::fabs(a), std::fabs(b));
    const double step = d(std::nextafter(big, std::numeric_limits<float>::infinity())) - d(big);
    return std::fabs(diff) <= std::max(0.001, step);
}

std::atomic<bool> gRankedTiesAtOnce{true};
std::atomic<long> gSettledAtOnce{0}, gSettledBySearch{0}, gSettledByPasses{0};

// Puts element order[i] of every vector at i, in place, following the cycles of the order
// (which is used up: every entry ends as its own position).
template <class... V>
void placeInOrder(std::vector<int>& order, V&... v) {
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == static_cast<int>(i)) continue;
        auto held = std::make_tuple(std::move(v[i])...);
        size_t j = i;
        for (;;) {
            const size_t from = static_cast<size_t>(order[j]);
            order[j] = static_cast<int>(j);
            if (from == i) break;
            ((v[j] = std::move(v[from])), ...);
            j = from;
        }
        std::apply([&](auto&... h) { ((v[j] = std::move(h)), ...); }, held);
    }
}

// How many items ahead a walk over the works asks for them, and the asking: the fields a
// recomputation reads span the first two cache lines of an item.
constexpr int kAhead = 16;
inline void prefetchItem(const void* item) {
    __builtin_prefetch(item);
    __builtin_prefetch(static_cast<const char*>(item) + 64);
}

// A node's time by its index, 0 where none was computed.
float timeAt(const std::vector<float>& times, int index) {
    return index < static_cast<int>(times.size()) ? times[static_cast<size_t>(index)] : 0;
}

float floatBetween(float later, float earlier) {
    const double diff = d(later) - d(earlier);
    return noFloat(diff, later, earlier) ? 0.0f : ToSingle(diff);
}
}  // namespace

// ---- Adjacency ------------------------------------------------------------------------------

const TQMRNetworkAddNodeWork::Adjacency& TQMRNetworkAddNodeWork::adjacency() const {
    if (adjVersion_ == linkVersion_) return adj_;
    Adjacency& a = adj_;
    const int m = works_->Count();
    const size_t um = static_cast<size_t>(m);
    // One pass over the work items; everything after works on these arrays.
    std::vector<int>& priorSlot = a.priorSlot;
    std::vector<int>& nextSlot = a.nextSlot;
    priorSlot.resize(um);
    nextSlot.resize(um);
    a.dur.resize(um);
    a.par.resize(um);
    a.lag.resize(um);
    int lo = 0, hi = 0;
    const auto& items = works_->items_;
    for (int i = 0; i < m; ++i) {
        // The works lie apart in memory, each met once: ask for those a few steps on early.
        if (i + kAhead < m) prefetchItem(items[static_cast<size_t>(i + kAhead)].get());
        const TWorkItem* w = works_->GetItem(i);
        const size_t k = static_cast<size_t>(i);
        priorSlot[k] = w->priorNode_;  // identities for now
        nextSlot[k] = w->nextNode_;
        a.dur[k] = w->continueTime_;
        a.par[k] = w->parallelTime_;
        a.lag[k] = w->diapause_;
        const int l = std::min(w->priorNode_, w->nextNode_), h = std::max(w->priorNode_, w->nextNode_);
        lo = i ? std::min(lo, l) : l;
        hi = i ? std::max(hi, h) : h;
    }
    // Identities are dense as a rule (a new node takes the largest + 1): the slot is then the
    // identity itself, less the smallest one.
    a.dense = lo >= 0 && static_cast<int64_t>(hi) - lo <= 4 * static_cast<int64_t>(m) + 1024;
    a.lo = lo;
    if (a.dense) {
        a.slotCount = hi - lo + 1;
        for (size_t k = 0; k < um; ++k) {
            priorSlot[k] -= lo;
            nextSlot[k] -= lo;
        }
    } else {
        a.slotOf.reset(lo, hi, um * 2);
        a.slotCount = 0;
        auto slotFor = [&](int id) {
            int s = a.slotOf.find(id);
            if (s < 0) {
                s = a.slotCount++;
                a.slotOf.insert(id, s);
            }
            return s;
        };
        for (size_t k = 0; k < um; ++k) {
            priorSlot[k] = slotFor(priorSlot[k]);
            nextSlot[k] = slotFor(nextSlot[k]);
        }
    }
    const size_t slotCount = static_cast<size_t>(a.slotCount);
    a.indexOfSlot.assign(slotCount, -1);
    a.slotOfIndex.resize(static_cast<size_t>(nodes_->Count()));
    for (int i = 0; i < nodes_->Count(); ++i) {  // one node lookup per node, not per work end
        if (i + kAhead < nodes_->Count()) __builtin_prefetch(nodes_->items_[static_cast<size_t>(i + kAhead)].get());
        const int s = a.slot(nodes_->GetItem(i)->newId_);
        a.slotOfIndex[static_cast<size_t>(i)] = s;
        if (s >= 0 && a.indexOfSlot[static_cast<size_t>(s)] < 0) a.indexOfSlot[static_cast<size_t>(s)] = i;
    }
    // Lists by slot in one pass each, without fill arrays: counts go two places up, so that
    // after the sums entry s + 1 is where slot s starts and, moved along while filling, ends
    // as where slot s + 1 starts.
    a.inStart.assign(slotCount + 2, 0);
    a.outStart.assign(slotCount + 2, 0);
    for (size_t k = 0; k < um; ++k) {
        ++a.inStart[static_cast<size_t>(nextSlot[k]) + 2];
        ++a.outStart[static_cast<size_t>(priorSlot[k]) + 2];
    }
    std::partial_sum(a.inStart.begin(), a.inStart.end(), a.inStart.begin());
    std::partial_sum(a.outStart.begin(), a.outStart.end(), a.outStart.begin());
    a.inList.resize(um);
    a.outList.resize(um);
    for (size_t k = 0; k < um; ++k) {  // collection order within every list
        a.inList[static_cast<size_t>(a.inStart[static_cast<size_t>(nextSlot[k]) + 1]++)] = static_cast<int>(k);
        a.outList[static_cast<size_t>(a.outStart[static_cast<size_t>(priorSlot[k]) + 1]++)] = static_cast<int>(k);
    }
    adjVersion_ = linkVersion_;
    return a;
}

// Keeps the times of the work index current between link changes (an edit of a duration
// does not index the works again).
void TQMRNetworkAddNodeWork::workTimesStored(const TWorkItem* w) {
    if (adjVersion_ != linkVersion_) return;
    const size_t k = static_cast<size_t>(w->index_);
    adj_.dur[k] = w->continueTime_;
    adj_.par[k] = w->parallelTime_;
    adj_.lag[k] = w->diapause_;
}

int TQMRNetworkAddNodeWork::CountWorksEndingAt(int id) const {
    const Adjacency& a = adjacency();
    const int s = a.slot(id);
    return s < 0 ? 0 : a.inStart[static_cast<size_t>(s) + 1] - a.inStart[static_cast<size_t>(s)];
}

int TQMRNetworkAddNodeWork::CountWorksStartingAt(int id) const {
    const Adjacency& a = adjacency();
    const int s = a.slot(id);
    return s < 0 ? 0 : a.outStart[static_cast<size_t>(s) + 1] - a.outStart[static_cast<size_t>(s)];
}

TWorkItem* TQMRNetworkAddNodeWork::GetInWork(int id, int k) const {
    if (k < 1 || k > CountWorksEndingAt(id)) return nullptr;
    const Adjacency& a = adjacency();
    return works_->GetItem(a.inList[static_cast<size_t>(a.inStart[static_cast<size_t>(a.slot(id))] + k - 1)]);
}

TWorkItem* TQMRNetworkAddNodeWork::GetOutWork(int id, int k) const {
    if (k < 1 || k > CountWorksStartingAt(id)) return nullptr;
    const Adjacency& a = adjacency();
    return works_->GetItem(a.outList[static_cast<size_t>(a.outStart[static_cast<size_t>(a.slot(id))] + k - 1)]);
}

int TQMRNetworkAddNodeWork::CountInWorks(const TNodeItem* node) const {
    return node ? CountWorksEndingAt(node->newId_) : 0;
}
int TQMRNetworkAddNodeWork::CountOutWorks(const TNodeItem* node) const {
    return node ? CountWorksStartingAt(node->newId_) : 0;
}
TWorkItem* TQMRNetworkAddNodeWork::GetNodeInWork(const TNodeItem* node, int k) const {
    return node ? GetInWork(node->newId_, k) : nullptr;
}
TWorkItem* TQMRNetworkAddNodeWork::GetNodeOutWork(const TNodeItem* node, int k) const {
    return node ? GetOutWork(node->newId_, k) : nullptr;
}

float TQMRNetworkAddNodeWork::GetNodeEarlyTime(const TNodeItem* node) const {
    if (!node || node->index_ >= static_cast<int>(EarlyTimes.size())) return 0;
    return EarlyTimes[static_cast<size_t>(node->index_)];
}

float TQMRNetworkAddNodeWork::GetNodeLastTime(const TNodeItem* node) const {
    if (!node || node->index_ >= static_cast<int>(LateTimes.size())) return 0;
    return LateTimes[static_cast<size_t>(node->index_)];
}

// ---- Work times -----------------------------------------------------------------------------

float TQMRNetworkAddNodeWork::GetProjectDuration() const {
    const int n = nodes_->Count();
    if (n == 0) return 0;
    return GetNodeEarlyTime(nodes_->GetItem(n - 1));
}

float TQMRNetworkAddNodeWork::GetEarlyStartTime(const TWorkItem* w) const {
    const float et = GetNodeEarlyTime(nodes_->FindNode(w->priorNode_));
    return ToSingle(d(et) - d(w->parallelTime_) + d(w->diapause_));
}

float TQMRNetworkAddNodeWork::GetEarlyFinishTime(const TWorkItem* w) const {
    const float et = GetNodeEarlyTime(nodes_->FindNode(w->priorNode_));
    return ToSingle(d(et) + d(w->continueTime_) - d(w->parallelTime_) + d(w->diapause_));
}

float TQMRNetworkAddNodeWork::GetLastFinishTime(const TWorkItem* w) const {
    return GetNodeLastTime(nodes_->FindNode(w->nextNode_));
}

float TQMRNetworkAddNodeWork::GetLastStartTime(const TWorkItem* w) const {
    return ToSingle(d(GetLastFinishTime(w)) - d(w->continueTime_));
}

// Standard floats, measured from the early finish where the wavy line starts.
float TQMRNetworkAddNodeWork::GetTotalTime(const TWorkItem* w) const {
    const float lf = GetLastFinishTime(w), ef = GetEarlyFinishTime(w);
    return floatBetween(lf, ef);
}

float TQMRNetworkAddNodeWork::GetFreeTime(const TWorkItem* w) const {
    const float et = GetNodeEarlyTime(nodes_->FindNode(w->nextNode_));
    return floatBetween(et, GetEarlyFinishTime(w));
}

// A key work lies on a chain of zero-float works from a node without in-works to a node
// without out-works. Both halves are remembered per node, for all works at once; the walk
// reads the ends from the adjacency's arrays, not from the work items scattered on the heap.
void TQMRNetworkAddNodeWork::buildKeyFlags() const {
    const Adjacency& a = adjacency();
    const int m = works_->Count();
    std::vector<uint8_t> zero(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int s = a.indexOfSlot[static_cast<size_t>(a.priorSlot[k])];
        const int e = a.indexOfSlot[static_cast<size_t>(a.nextSlot[k])];
        if (s < 0 || e < 0) continue;
        // GetTotalTime, with the nodes at hand
        const float ef = ToSingle(d(timeAt(EarlyTimes, s)) + d(a.dur[k]) - d(a.par[k]) + d(a.lag[k]));
        zero[static_cast<size_t>(i)] = floatBetween(timeAt(LateTimes, e), ef) == 0;
    }
    const size_t slotCount = static_cast<size_t>(a.slotCount);
    // reach[s]: 0 unknown, 1 in progress, 2 false, 3 true
    auto solve = [&](const std::vector<int>& start, const std::vector<int>& list, bool backward) {
        std::vector<uint8_t> reach(slotCount, 0);
        struct Frame {
            int slot;
            int pos;
        };
        std::vector<Frame> stack;
        for (size_t root = 0; root < slotCount; ++root) {
            if (reach[root]) continue;
            stack.push_back({static_cast<int>(root), 0});
            reach[root] = 1;
            while (!stack.empty()) {
                Frame& f = stack.back();
                const int begin = start[static_cast<size_t>(f.slot)];
                const int end = start[static_cast<size_t>(f.slot) + 1];
                bool result = begin == end;
                bool descended = false;
                while (!result && begin + f.pos < end) {
                    const int k = list[static_cast<size_t>(begin + f.pos)];
                    if (!zero[static_cast<size_t>(k)]) {
                        ++f.pos;
                        continue;
                    }
                    const int other = (backward ? a.priorSlot : a.nextSlot)[static_cast<size_t>(k)];
                    const uint8_t r = reach[static_cast<size_t>(other)];
                    if (r == 3) {
                        result = true;
                    } else if (r == 0) {
                        reach[static_cast<size_t>(other)] = 1;
                        stack.push_back({other, 0});
                        descended = true;
                        break;
                    } else {
                        ++f.pos;  // false, or a loop (refused elsewhere): no chain this way
                    }
                }
                if (descended) continue;
                reach[static_cast<size_t>(f.slot)] = result ? 3 : 2;
                stack.pop_back();
            }
        }
        return reach;
    };
    const std::vector<uint8_t> back = solve(a.inStart, a.inList, true);
    const std::vector<uint8_t> fore = solve(a.outStart, a.outList, false);
    keyFlags_.assign(static_cast<size_t>(m), 0);
    for (size_t k = 0; k < static_cast<size_t>(m); ++k)
        keyFlags_[k] = zero[k] && back[static_cast<size_t>(a.priorSlot[k])] == 3 &&
                       fore[static_cast<size_t>(a.nextSlot[k])] == 3;
    keyLinkVersion_ = linkVersion_;
    keyValueVersion_ = valueVersion_;
}

bool TQMRNetworkAddNodeWork::IsKeyWork(const TWorkItem* w) const {
    if (!w || w->collection_ != works_.get()) return false;
    if (keyLinkVersion_ != linkVersion_ || keyValueVersion_ != valueVersion_) buildKeyFlags();
    return keyFlags_[static_cast<size_t>(w->index_)] != 0;
}

// ---- Structure ------------------------------------------------------------------------------

// A work from a node to itself is refused here as well: it is a loop of one work.
bool TQMRNetworkAddNodeWork::NoPathBetween(int a, int b) const {
    if (a == b) return false;
    const auto& outOf = works_->outOf_;
    std::unordered_set<int> seen{b};
    std::vector<int> stack{b};
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        auto it = outOf.find(id);
        if (it == outOf.end()) continue;
        for (const TWorkItem* w : it->second) {
            if (w->nextNode_ == a) return false;
            if (seen.insert(w->nextNode_).second) stack.push_back(w->nextNode_);
        }
    }
    return true;
}

bool TQMRNetworkAddNodeWork::IsAncestor(const TNodeItem* q, const TNodeItem* r) const {
    if (!q || !r) return false;
    const auto& into = works_->into_;
    std::unordered_set<int> seen{q->newId_};
    std::vector<int> stack{q->newId_};
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        auto it = into.find(id);
        if (it == into.end()) continue;
        for (const TWorkItem* w : it->second) {
            if (w->priorNode_ == r->newId_) return true;
            if (seen.insert(w->priorNode_).second) stack.push_back(w->priorNode_);
        }
    }
    return false;
}

int TQMRNetworkAddNodeWork::GetMaxLane() const {
    bool any = false;
    int lane = 0;
    auto take = [&](int v) {
        lane = any ? std::max(lane, v) : v;
        any = true;
    };
    for (int i = 0; i < nodes_->Count(); ++i) take(nodes_->GetItem(i)->nodeY_);
    for (int i = 0; i < works_->Count(); ++i) {
        const TWorkItem* w = works_->GetItem(i);
        if (w->offset_ <= 0) continue;
        if (const TNodeItem* s = nodes_->FindNode(w->priorNode_)) take(s->nodeY_ + w->offset_);
    }
    return std::max(lane, 0);
}

int TQMRNetworkAddNodeWork::GetMinLane() const {
    bool any = false;
    int lane = 0;
    auto take = [&](int v) {
        lane = any ? std::min(lane, v) : v;
        any = true;
    };
    for (int i = 0; i < nodes_->Count(); ++i) take(nodes_->GetItem(i)->nodeY_);
    for (int i = 0; i < works_->Count(); ++i) {
        const TWorkItem* w = works_->GetItem(i);
        if (w->offset_ >= 0) continue;
        if (const TNodeItem* s = nodes_->FindNode(w->priorNode_)) take(s->nodeY_ + w->offset_);
    }
    return lane;
}

// ---- Recomputation --------------------------------------------------------------------------

void TQMRNetworkAddNodeWork::ComputeEarlyTimes() {
    touchValues();
    const int n = nodes_->Count();
    EarlyTimes.assign(static_cast<size_t>(n), -1.0f);
    if (n == 0) return;
    const Adjacency& a = adjacency();
    const std::vector<int>& slotOfNode = a.slotOfIndex;
    const std::vector<int>& indexOfSlot = a.indexOfSlot;

    // state: 0 not computed, 1 being computed, 2 computed (in value)
    std::vector<uint8_t> state(static_cast<size_t>(n), 0);
    std::vector<float> value(static_cast<size_t>(n), 0);
    state[0] = 2;  // the start node is 0 before any other node is computed
    struct Frame {
        int node;
        int pos;
        float m;
    };
    std::vector<Frame> stack;
    for (int root = 1; root < n; ++root) {
        if (state[static_cast<size_t>(root)] != 2) {
            stack.push_back({root, 0, 0.0f});
            state[static_cast<size_t>(root)] = 1;
        }
        while (!stack.empty()) {
            Frame& f = stack.back();
            const int slot = slotOfNode[static_cast<size_t>(f.node)];
            const int begin = slot < 0 ? 0 : a.inStart[static_cast<size_t>(slot)];
            const int end = slot < 0 ? 0 : a.inStart[static_cast<size_t>(slot) + 1];
            bool descended = false;
            while (begin + f.pos < end) {
                const int k = a.inList[static_cast<size_t>(begin + f.pos)];
                const int s = indexOfSlot[static_cast<size_t>(a.priorSlot[static_cast<size_t>(k)])];
                if (s < 0) {
                    ++f.pos;
                    continue;
                }
                if (s == f.node) break;  // a work into its own start node ends the scan
                float e = 0;
                const uint8_t st = state[static_cast<size_t>(s)];
                if (st == 0) {
                    state[static_cast<size_t>(s)] = 1;
                    stack.push_back({s, 0, 0.0f});
                    descended = true;
                    break;
                }
                if (st == 2) e = value[static_cast<size_t>(s)];  // a loop (refused elsewhere) adds 0
                const size_t uk = static_cast<size_t>(k);
                const float v = ToSingle(d(e) + d(a.dur[uk]) - d(a.par[uk]) + d(a.lag[uk]));
                if (v > f.m) f.m = v;
                ++f.pos;
            }
            if (descended) continue;
            value[static_cast<size_t>(f.node)] = f.m;
            state[static_cast<size_t>(f.node)] = 2;
            stack.pop_back();
        }
    }
    EarlyTimes[0] = 0;
    for (int i = 1; i < n; ++i) EarlyTimes[static_cast<size_t>(i)] = value[static_cast<size_t>(i)];
}

// Nodes go in order of early time; among equal times the tie rule moves a later node before
// an earlier one when it precedes it by a chain of works, or when it has the smaller offset and
// the earlier one is no predecessor of it. The passes are run as they are defined, because the
// order that ties settle in depends on when equal nodes meet; what is made cheap is each pass:
// a block of equal times in which nothing can move is stepped over at once, and the chain
// searches follow only works between nodes of one time (when no work runs back in time, a
// chain between two nodes of one time passes only nodes of that time; when one does, they pass
// over nodes earlier than any the sought node leads to). A network in order
// (after a file is read or an edit) settles in one or two passes; one whose works all run
// forward in the present order, with equal offsets, is settled by a stable sort by time.
//
// The tie rule is no strict order in every case (three nodes of one time, one a predecessor
// of another and the third's offset between theirs): once the times are in order, tie passes
// stop after twice the longest block of equal times. Passes that have not settled by then are
// dropped, so that a cycle of moves never decides the order: the order from before them
// stands, stably sorted by time. When no work shortens time (D - P + S below 0) the order is
// then made topological, stably, so that every node stands after its predecessors. The early
// times hang on the first node: when the order changes it, they are computed again.
void TQMRNetworkAddNodeWork::SortNodes() {
    touchValues();
    const int n = nodes_->Count();
    if (EarlyTimes.size() != static_cast<size_t>(n)) EarlyTimes.resize(static_cast<size_t>(n), 0);
    if (n >= 2) {
        const TNodeItem* first = nodes_->GetItem(0);
        arrangeNodes();
        // A new first node has no in-works once the order is topological, so one round of
        // early times from it is final; the bound only guards networks that shorten time.
        for (int round = 0; round < 3 && nodes_->GetItem(0) != first; ++round) {
            first = nodes_->GetItem(0);
            ComputeEarlyTimes();
            arrangeNodes();
        }
    }
    RenumberNodes();
}

void TQMRNetworkAddNodeWork::SetRankedTiesAtOnce(bool on) { gRankedTiesAtOnce = on; }

TQMRNetworkAddNodeWork::TieSettling TQMRNetworkAddNodeWork::TieSettlingCounts() {
    return {gSettledAtOnce.load(), gSettledBySearch.load(), gSettledByPasses.load()};
}

void TQMRNetworkAddNodeWork::arrangeNodes() {
    const int n = nodes_->Count();
    auto et = [this](int i) { return EarlyTimes[static_cast<size_t>(i)]; };
    std::vector<int> order(static_cast<size_t>(n));  // original indexes in their current order
    std::iota(order.begin(), order.end(), 0);

    bool forward = true, shortens = false, topological = true;
    const int m = works_->Count();
    const Adjacency& adj = adjacency();
    const std::vector<int>& indexOfSlot = adj.indexOfSlot;
    auto endsOf = [&](size_t k) {
        return std::pair{indexOfSlot[static_cast<size_t>(adj.priorSlot[k])],
                         indexOfSlot[static_cast<size_t>(adj.nextSlot[k])]};
    };
    for (int i = 0; i < m; ++i) {
        const size_t k = static_cast<size_t>(i);
        const auto [s, e] = endsOf(k);
        if (s < 0 || e < 0) continue;
        if (et(s) > et(e)) forward = false;
        if (s >= e) topological = false;
        if (d(adj.dur[k]) - d(adj.par[k]) + d(adj.lag[k]) < 0) shortens = true;
    }
    // When every work runs forward in the present order, no work runs back in time and all
    // offsets are equal, no tie can move a node: the passes give the stable sort by time.
    bool ordered = topological && forward;
    for (int i = 1; ordered && i < n; ++i) ordered = nodes_->GetItem(i)->offset_ == nodes_->GetItem(0)->offset_;
    if (ordered) stableSortByTime(order);
    std::vector<std::pair<int, int>> links;  // (end node, start node)
    if (!ordered || (!shortens && !topological)) {
        links.reserve(static_cast<size_t>(m));
        for (int i = 0; i < m; ++i) {
            const auto [s, e] = endsOf(static_cast<size_t>(i));
            if (s >= 0 && e >= 0) links.emplace_back(e, s);
        }
    }
    // Every link, for the topological step (the tie searches below may keep only some).
    std::vector<std::pair<int, int>> allLinks;
    if (!shortens && !topological) allLinks = links;
    if (ordered) links.clear();
    if (forward)
        std::erase_if(links, [&](const std::pair<int, int>& l) { return et(l.first) != et(l.second); });
    // What the tie rule needs, only where there are ties to settle.
    const size_t tieNodes = ordered ? 0 : static_cast<size_t>(n);
    std::vector<int> predStart(tieNodes + 1, 0);
    for (const auto& l : links) ++predStart[static_cast<size_t>(l.first) + 1];
    std::partial_sum(predStart.begin(), predStart.end(), predStart.begin());
    std::vector<int> preds(links.size());
    {
        std::vector<int> fill(predStart.begin(), predStart.end() - 1);
        for (const auto& l : links) preds[static_cast<size_t>(fill[static_cast<size_t>(l.first)]++)] = l.second;
    }
    auto hasPreds = [&](int x) {
        return predStart[static_cast<size_t>(x)] != predStart[static_cast<size_t>(x) + 1];
    };
    std::vector<uint32_t> stamp(tieNodes, 0);
    uint32_t round = 0;
    std::vector<int> stack;
    // Where a work runs back in time, a chain between two nodes of one time may pass nodes of
    // other times, and a search from a node would walk all the way back to the start. No chain
    // from r reaches a node earlier than the earliest node r leads to, so the search for r
    // passes over such nodes. reachFloor[x]: the least early time of x and the nodes it leads to;
    // the nodes, in order of time, each give theirs to the nodes leading to them not yet reached.
    std::vector<float> reachFloor;
    if (!forward && tieNodes > 0 && std::none_of(EarlyTimes.begin(), EarlyTimes.end(), [](float t) { return t != t; })) {
        reachFloor.assign(tieNodes, 0);
        std::vector<uint8_t> reached(tieNodes, 0);
        std::vector<int> byTime(tieNodes);
        std::iota(byTime.begin(), byTime.end(), 0);
        stableSortByTime(byTime);
        for (const int v : byTime) {
            if (reached[static_cast<size_t>(v)]) continue;
            const float t = et(v);
            reached[static_cast<size_t>(v)] = 1;
            reachFloor[static_cast<size_t>(v)] = t;
            stack.assign(1, v);
            while (!stack.empty()) {
                const int x = stack.back();
                stack.pop_back();
                for (int k = predStart[static_cast<size_t>(x)]; k < predStart[static_cast<size_t>(x) + 1]; ++k) {
                    const int p = preds[static_cast<size_t>(k)];
                    if (reached[static_cast<size_t>(p)]) continue;
                    reached[static_cast<size_t>(p)] = 1;
                    reachFloor[static_cast<size_t>(p)] = t;
                    stack.push_back(p);
                }
            }
        }
    }
    // A chain of works leads from node r to node q.
    auto ancestor = [&](int q, int r) {
        if (!hasPreds(q)) return false;
        ++round;
        stack.assign(1, q);
        stamp[static_cast<size_t>(q)] = round;
        const float lowest = reachFloor.empty() ? -std::numeric_limits<float>::infinity() : reachFloor[static_cast<size_t>(r)];
        while (!stack.empty()) {
            const int x = stack.back();
            stack.pop_back();
            for (int k = predStart[static_cast<size_t>(x)]; k < predStart[static_cast<size_t>(x) + 1]; ++k) {
                const int p = preds[static_cast<size_t>(k)];
                if (p == r) return true;
                if (stamp[static_cast<size_t>(p)] != round) {
                    stamp[static_cast<size_t>(p)] = round;
                    if (et(p) >= lowest) stack.push_back(p);
                }
            }
        }
        return false;
    };
    std::vector<float> offsets(tieNodes);
    for (size_t i = 0; i < tieNodes; ++i) offsets[i] = nodes_->items_[i]->offset_;
    auto offset = [&offsets](int i) { return offsets[static_cast<size_t>(i)]; };
    auto movesBefore = [&](int r, int q) {
        return ancestor(q, r) || (offset(q) > offset(r) && !ancestor(r, q));
    };

    int longestBlock = 1;
    if (!ordered) {
        std::vector<float> sorted(EarlyTimes);
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0, run = 1; i + 1 < n; ++i) {
            run = sorted[static_cast<size_t>(i)] == sorted[static_cast<size_t>(i) + 1] ? run + 1 : 1;
            longestBlock = std::max(longestBlock, run);
        }
    }
    // A node without predecessors whose offset is the least among the nodes of its time: no
    // node of its time ever moves before it, so its tie checks can be passed over.
    std::vector<uint8_t> settled(static_cast<size_t>(n), 0);
    if (!ordered) {
        std::vector<int> byTime(static_cast<size_t>(n));
        std::iota(byTime.begin(), byTime.end(), 0);
        stableSortByTime(byTime);
        for (int a = 0; a < n;) {
            int b = a + 1;
            float least = offset(byTime[static_cast<size_t>(a)]);
            while (b < n && et(byTime[static_cast<size_t>(b)]) == et(byTime[static_cast<size_t>(a)]))
                least = std::min(least, offset(byTime[static_cast<size_t>(b++)]));
            for (int k = a; k < b; ++k) {
                const int x = byTime[static_cast<size_t>(k)];
                settled[static_cast<size_t>(x)] = !hasPreds(x) && offset(x) <= least;
            }
            a = b;
        }
    }
    // A pass leaves for good what follows its last change from the first rise in time on: no
    // node crosses that rise, and the next pass meets there what this one left unchanged.
    // Likewise what comes before its first change up to the last rise before it: in order and
    // untouched, it is passed over by the next pass as it was by this one.
    // True when the passes settle (a pass moves nothing) within the bound.
    auto runPasses = [&](std::vector<int>& ord) {
        auto at = [&ord](int i) { return ord[static_cast<size_t>(i)]; };
        std::vector<float> times(static_cast<size_t>(n));  // early times in the order of ord
        for (int i = 0; i < n; ++i) times[static_cast<size_t>(i)] = et(at(i));
        float* e = times.data();
        int* o = ord.data();
        int tiePasses = 0;
        int begin = 0, limit = n;
        for (;;) {
            bool swapped = false, tied = false;
            int firstChange = n, lastChange = 0;
            for (int i = begin; i + 1 < limit; ++i) {
                const float a = e[i], b = e[i + 1];
                const int q = o[i];
                if (b < a) {
                    e[i] = b;
                    e[i + 1] = a;
                    o[i] = o[i + 1];
                    o[i + 1] = q;
                    swapped = true;
                    firstChange = std::min(firstChange, i);
                    lastChange = i + 1;
                    continue;
                }
                if (!(b == a) || settled[static_cast<size_t>(q)]) continue;
                int end = i + 1;  // the block of q's time that follows q
                bool plain = forward && !hasPreds(q);
                while (end < n && e[end] == a) {
                    plain = plain && !hasPreds(o[end]) && offset(o[end]) == offset(q);
                    ++end;
                }
                if (plain) {  // no chain inside and one offset: no node of the block moves
                    i = end - 2;
                    continue;
                }
                int place = i;  // q's current position
                for (int j = i + 1; j < end; ++j) {
                    if (!movesBefore(o[j], q)) continue;
                    // All of one time: the times need no moving.
                    std::rotate(o + place, o + j, o + j + 1);
                    firstChange = std::min(firstChange, place);
                    ++place;
                    tied = true;
                    lastChange = std::max(lastChange, j);
                }
            }
            if (!swapped && !tied) return true;
            if (!swapped && ++tiePasses > 2 * longestBlock) return false;
            int rise = lastChange + 1;
            while (rise < limit && !(e[rise] > e[rise - 1])) ++rise;
            limit = rise;
            int fall = firstChange - 1;
            while (fall > 0 && !(e[fall - 1] < e[fall])) --fall;
            begin = std::max(fall, 0);
        }
    };
    // Nodes of one time only ever change places among themselves, and only while they stand
    // together: a tie move takes the nodes that move before q out of the run of q's time that
    // follows q, keeping their order, and puts them before q. The times alone decide where each
    // time's nodes stand after every pass, so what the passes do to one time's nodes depends on
    // no other time's, only on which runs they meet in.
    //
    // A block falls into layers where every node of a lower layer moves before every node of a
    // higher one and none the other way (a tie rule that ranks the block makes each rank a
    // layer). A move, seen from one layer, is a move of that layer's nodes or leaves them in
    // their order (it takes all of a lower layer's nodes in its run, or none of a higher
    // layer's), so each layer goes its own way and a settled block stands layer after layer.
    // Three kinds of layer need no passes (and blocks of the first two kinds settle well within
    // the bound, in fewer tie passes than they have nodes):
    //  - No node of the layer moves before another: none ever moves.
    //  - Each node has at most one node of the layer that it moves before, and no node both
    //    moves before one and has one move before it (a node's direct predecessors, as in the
    //    dummies that join flow-line sections). Only such a predecessor ever moves, and once:
    //    it lands right before the node it moves before, after those that landed there earlier,
    //    in their order. Every other node keeps its order, so the layer ends as its order with
    //    each node's later predecessors, in their order, put right before it.
    //  - In a small block, a layer of another kind: when every sequence of moves of the whole
    //    block, on any runs, ends in one order within the bound, the passes make one of those
    //    sequences.
    // A generated flow line, its nodes far from time order, would take a pass for every place
    // a node moves; this settles it at once. Any other layer leaves the network to the passes.
    struct Moves {
        int k;
        const std::vector<uint64_t>* below;  // below[x]: the nodes that move before x, as bits
    };
    // The one order every sequence of moves ends in (positions into the block), or none.
    auto onlyEnd = [&](const Moves& m, int bound) -> std::optional<std::vector<int>> {
        std::vector<int> start(static_cast<size_t>(m.k));
        std::iota(start.begin(), start.end(), 0);
        std::vector<std::vector<int>> seen{start};
        std::vector<int> depth{0};  // the longest sequence of moves found to reach each order
        std::optional<std::vector<int>> end;
        for (size_t at = 0; at < seen.size(); ++at) {
            if (seen.size() > 2000) return std::nullopt;
            bool settles = true;
            for (int p = 0; p < m.k; ++p)
                for (int len = 1; p + len < m.k; ++len) {
                    std::vector<int> next = seen[at];
                    const int q = next[static_cast<size_t>(p)];
                    std::stable_partition(next.begin() + p + 1, next.begin() + p + 1 + len, [&](int r) {
                        return ((*m.below)[static_cast<size_t>(q)] >> r & 1) != 0;
                    });
                    int moved = 0;
                    while (moved < len && ((*m.below)[static_cast<size_t>(q)] >> next[static_cast<size_t>(p + 1 + moved)] & 1)) ++moved;
                    if (moved == 0) continue;
                    std::rotate(next.begin() + p, next.begin() + p + 1, next.begin() + p + 1 + moved);
                    settles = false;
                    auto it = std::find(seen.begin(), seen.end(), next);
                    const int d = depth[at] + 1;
                    if (d > bound || it - seen.begin() <= static_cast<std::ptrdiff_t>(at)) return std::nullopt;
                    if (it == seen.end()) {
                        seen.push_back(next);
                        depth.push_back(d);
                    } else {
                        depth[static_cast<size_t>(it - seen.begin())] = std::max(depth[static_cast<size_t>(it - seen.begin())], d);
                    }
                }
            if (!settles) continue;
            if (end && *end != seen[at]) return std::nullopt;
            end = seen[at];
        }
        return end;
    };
    bool searched = false;
    auto settledAtOnce = [&](std::vector<int>& ord) {
        if (std::any_of(EarlyTimes.begin(), EarlyTimes.end(), [](float t) { return t != t; })) return false;
        constexpr int kMaxBlock = 64, kMaxSearched = 6;  // every pair of a block costs a chain search
        std::vector<int> sorted(ord);
        stableSortByTime(sorted);
        std::vector<int> rank(kMaxBlock), byRank(kMaxBlock), layer, ends, copy;
        std::vector<uint64_t> below(kMaxBlock), layerBelow(kMaxBlock), allAbove(kMaxBlock + 1);
        for (int a = 0; a < n;) {
            int b = a + 1;
            while (b < n && et(sorted[static_cast<size_t>(b)]) == et(sorted[static_cast<size_t>(a)])) ++b;
            const int k = b - a;
            int* block = sorted.data() + a;
            a = b;
            if (k == 1) continue;
            if (k > kMaxBlock) return false;
            for (int x = 0; x < k; ++x) {
                below[static_cast<size_t>(x)] = 0;
                for (int y = 0; y < k; ++y)
                    if (y != x && movesBefore(block[y], block[x])) below[static_cast<size_t>(x)] |= uint64_t(1) << y;
                rank[static_cast<size_t>(x)] = std::popcount(below[static_cast<size_t>(x)]);
            }
            // A node of a lower layer has fewer nodes below it than one of a higher layer.
            std::iota(byRank.begin(), byRank.begin() + k, 0);
            std::stable_sort(byRank.begin(), byRank.begin() + k,
                             [&](int x, int y) { return rank[static_cast<size_t>(x)] < rank[static_cast<size_t>(y)]; });
            // allAbove[c]: the nodes that every node from c on in rank order has below it.
            allAbove[static_cast<size_t>(k)] = ~uint64_t(0);
            for (int c = k - 1; c >= 0; --c)
                allAbove[static_cast<size_t>(c)] = allAbove[static_cast<size_t>(c) + 1] & below[static_cast<size_t>(byRank[static_cast<size_t>(c)])];
            copy.assign(block, block + k);
            uint64_t lower = 0;  // the nodes of the layers done
            int placed = 0;
            for (int c = 0; c < k;) {
                int e = c;
                uint64_t mask = 0;
                // The layer ends where every node after has all before below it (then none
                // before has one after below it: of two nodes, at most one moves before the other).
                do {
                    mask |= uint64_t(1) << byRank[static_cast<size_t>(e++)];
                } while (e < k && (allAbove[static_cast<size_t>(e)] & (lower | mask)) != (lower | mask));
                lower |= mask;
                // The layer's nodes in their present order.
                layer.assign(byRank.begin() + c, byRank.begin() + e);
                std::sort(layer.begin(), layer.end());
                c = e;
                uint64_t hasBelow = 0, isBelow = 0;
                bool single = true;
                for (int x : layer) {
                    const uint64_t own = below[static_cast<size_t>(x)] & mask;
                    layerBelow[static_cast<size_t>(x)] = own;
                    if (own) hasBelow |= uint64_t(1) << x;
                    single = single && (own & isBelow) == 0;
                    isBelow |= own;
                }
                ends.clear();
                if (!hasBelow) {
                    ends = layer;
                } else if (single && (hasBelow & isBelow) == 0) {
                    uint64_t done = 0;
                    for (int x : layer) {
                        if (done >> x & 1) continue;
                        for (int y : layer)
                            if ((layerBelow[static_cast<size_t>(x)] & ~done) >> y & 1) ends.push_back(y);
                        ends.push_back(x);
                        done |= layerBelow[static_cast<size_t>(x)] | uint64_t(1) << x;
                    }
                } else {
                    // Searched as a whole, as the bound counts passes over the whole block.
                    if (k > kMaxSearched) return false;
                    auto end = onlyEnd({k, &below}, 2 * longestBlock);
                    if (!end) return false;
                    searched = true;
                    for (int x = 0; x < k; ++x) block[x] = copy[static_cast<size_t>((*end)[static_cast<size_t>(x)])];
                    break;
                }
                for (int x : ends) block[placed++] = copy[static_cast<size_t>(x)];
            }
        }
        ord = std::move(sorted);
        return true;
    };
    if (!ordered) {
        if (gRankedTiesAtOnce && settledAtOnce(order)) {
            ++gSettledAtOnce;
            if (searched) ++gSettledBySearch;
        } else {
            ++gSettledByPasses;
            if (!runPasses(order)) {
                std::iota(order.begin(), order.end(), 0);
                stableSortByTime(order);
            }
        }
    }
    if (!allLinks.empty()) makeTopological(order, allLinks);

    bool changed = false;
    for (int i = 0; i < n && !changed; ++i) changed = order[static_cast<size_t>(i)] != i;
    if (changed) {
        std::vector<int> position(static_cast<size_t>(n));
        for (size_t i = 0; i < position.size(); ++i) position[static_cast<size_t>(order[i])] = static_cast<int>(i);
        // New indexes in the nodes' present order, which is mostly their order in memory.
        for (int i = 0; i < n; ++i) {
            if (i + kAhead < n) __builtin_prefetch(nodes_->items_[static_cast<size_t>(i + kAhead)].get());
            nodes_->items_[static_cast<size_t>(i)]->index_ = position[static_cast<size_t>(i)];
        }
        if (adjVersion_ == linkVersion_) {  // the links stay; the index's node positions move
            placeInOrder(order, nodes_->items_, EarlyTimes, adj_.slotOfIndex);
            for (int& index : adj_.indexOfSlot)
                if (index >= 0) index = position[static_cast<size_t>(index)];
        } else {
            placeInOrder(order, nodes_->items_, EarlyTimes);
        }
    }
}

// Node indexes in order of early time, equal times keeping their order. Early times are never
// negative, so their bit patterns sort as the numbers do: a radix sort, byte by byte.
void TQMRNetworkAddNodeWork::stableSortByTime(std::vector<int>& order) const {
    auto key = [this](int i) {
        const float t = EarlyTimes[static_cast<size_t>(i)] + 0.0f;  // -0 as +0
        return std::bit_cast<uint32_t>(t);
    };
    bool sorted = true;
    for (size_t i = 1; i < order.size() && sorted; ++i) sorted = key(order[i - 1]) <= key(order[i]);
    if (sorted) return;
    if (std::any_of(EarlyTimes.begin(), EarlyTimes.end(), [](float t) { return !(t >= 0); })) {
        std::stable_sort(order.begin(), order.end(), [this](int x, int y) {
            return EarlyTimes[static_cast<size_t>(x)] < EarlyTimes[static_cast<size_t>(y)];
        });
        return;
    }
    std::vector<int> other(order.size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t count[257] = {};
        for (int i : order) ++count[((key(i) >> shift) & 0xFF) + 1];
        if (count[((key(order[0]) >> shift) & 0xFF) + 1] == order.size()) continue;  // one byte value
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (int i : order) other[count[(key(i) >> shift) & 0xFF]++] = i;
        order.swap(other);
    }
}

// Reorders `order` (node indexes) so that every node follows the start nodes of its in-works;
// among the nodes whose predecessors are all placed, the one standing first goes next, so an
// order that already holds is left as it is. Nodes on a loop (refused elsewhere) keep their
// relative order at the end.
void TQMRNetworkAddNodeWork::makeTopological(std::vector<int>& order,
                                             const std::vector<std::pair<int, int>>& links) {
    const size_t n = order.size();
    std::vector<int> pos(n);
    for (size_t i = 0; i < n; ++i) pos[static_cast<size_t>(order[i])] = static_cast<int>(i);
    bool holds = true;
    for (const auto& l : links) holds = holds && pos[static_cast<size_t>(l.second)] < pos[static_cast<size_t>(l.first)];
    if (holds) return;
    // Successors by position.
    std::vector<int> succStart(n + 1, 0), indegree(n, 0);
    for (const auto& l : links) {
        ++succStart[static_cast<size_t>(pos[static_cast<size_t>(l.second)]) + 1];
        ++indegree[static_cast<size_t>(pos[static_cast<size_t>(l.first)])];
    }
    std::partial_sum(succStart.begin(), succStart.end(), succStart.begin());
    std::vector<int> succ(links.size());
    {
        std::vector<int> fill(succStart.begin(), succStart.end() - 1);
        for (const auto& l : links)
            succ[static_cast<size_t>(fill[static_cast<size_t>(pos[static_cast<size_t>(l.second)])]++)] =
                pos[static_cast<size_t>(l.first)];
    }
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (size_t p = 0; p < n; ++p)
        if (indegree[p] == 0) ready.push(static_cast<int>(p));
    std::vector<int> result;
    result.reserve(n);
    std::vector<uint8_t> placed(n, 0);
    while (!ready.empty()) {
        const int p = ready.top();
        ready.pop();
        result.push_back(order[static_cast<size_t>(p)]);
        placed[static_cast<size_t>(p)] = 1;
        for (int k = succStart[static_cast<size_t>(p)]; k < succStart[static_cast<size_t>(p) + 1]; ++k)
            if (--indegree[static_cast<size_t>(succ[static_cast<size_t>(k)])] == 0) ready.push(succ[static_cast<size_t>(k)]);
    }
    for (size_t p = 0; p < n; ++p)
        if (!placed[p]) result.push_back(order[p]);
    order = std::move(result);
}

// Typed numbers may leave gaps but never fall; automatic numbers close gaps.
void TQMRNetworkAddNodeWork::RenumberNodes() {
    for (int i = 1; i < nodes_->Count(); ++i) {
        TNodeItem* node = nodes_->GetItem(i);
        const int previous = nodes_->GetItem(i - 1)->number_;
        if (node->number_ <= previous || (node->autoNumber_ && node->number_ > previous + 1))
            node->number_ = previous + 1;
    }
}

// Late times follow the works backwards through the network itself, so they never read a
// position not yet computed (a work that shortens time can end before its start node) or a
// value left from an earlier computation.
void TQMRNetworkAddNodeWork::ComputeLateTimes() {
    touchValues();
    const int n = nodes_->Count();
    LateTimes.assign(static_cast<size_t>(n), 0.0f);
    if (n == 0) return;
    const Adjacency& a = adjacency();
    const int m = works_->Count();
    const std::vector<int>& indexOfSlot = a.indexOfSlot;
    auto endsOf = [&](int k) {
        return std::pair{indexOfSlot[static_cast<size_t>(a.priorSlot[static_cast<size_t>(k)])],
                         indexOfSlot[static_cast<size_t>(a.nextSlot[static_cast<size_t>(k)])]};
    };
    bool holds = true;
    for (int k = 0; k < m && holds; ++k) {
        const auto [s, e] = endsOf(k);
        if (s >= 0 && e >= 0 && s >= e) holds = false;
    }
    std::vector<int> order;  // none: the nodes' own order is topological
    if (!holds) {
        order.resize(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::vector<std::pair<int, int>> links;  // (end node, start node)
        links.reserve(static_cast<size_t>(m));
        for (int k = 0; k < m; ++k) {
            const auto [s, e] = endsOf(k);
            if (s >= 0 && e >= 0) links.emplace_back(e, s);
        }
        makeTopological(order, links);
    }
    const float duration = GetProjectDuration();
    // The slot whose node a node is (a node of a repeated NewID after the first has none).
    auto slotOfNode = [&](int i) {
        const int s = a.slotOfIndex[static_cast<size_t>(i)];
        return s >= 0 && indexOfSlot[static_cast<size_t>(s)] == i ? s : -1;
    };
    for (int p = n - 1; p >= 0; --p) {
        const int i = order.empty() ? p : order[static_cast<size_t>(p)];
        float lt = duration;
        const int slot = i == n - 1 ? -1 : slotOfNode(i);
        if (slot >= 0) {
            for (int k = a.outStart[static_cast<size_t>(slot)]; k < a.outStart[static_cast<size_t>(slot) + 1]; ++k) {
                const int wi = a.outList[static_cast<size_t>(k)];
                const int e = indexOfSlot[static_cast<size_t>(a.nextSlot[static_cast<size_t>(wi)])];
                if (e < 0) continue;
                const size_t uw = static_cast<size_t>(wi);
                const float v = ToSingle(d(LateTimes[static_cast<size_t>(e)]) - d(a.dur[uw]) +
                                         d(a.par[uw]) - d(a.lag[uw]));
                if (v < lt) lt = v;
            }
        }
        LateTimes[static_cast<size_t>(i)] = lt;
    }
    // A node whose late time misses its early time by rounding alone has no float.
    for (int i = 0; i < n && i < static_cast<int>(EarlyTimes.size()); ++i) {
        const size_t k = static_cast<size_t>(i);
        if (noFloat(d(LateTimes[k]) - d(EarlyTimes[k]), LateTimes[k], EarlyTimes[k])) LateTimes[k] = EarlyTimes[k];
    }
}

// Works follow the order of their start nodes; works from one node go by S - P ascending,
// ties keeping their order (what repeated neighbour swaps give).
void TQMRNetworkAddNodeWork::SortWorks() {
    const int m = works_->Count();
    if (m < 2) return;
    const Adjacency& a = adjacency();
    const int n = nodes_->Count();
    // The keys come from the index as they are needed: a first recomputation meets fresh
    // memory, and every array it fills costs its pages.
    auto nodeOf = [&](int i) {
        const int prior = a.indexOfSlot[static_cast<size_t>(a.priorSlot[static_cast<size_t>(i)])];
        return prior >= 0 ? prior : n;
    };
    auto lagOf = [&](int i) { return ToSingle(d(a.lag[static_cast<size_t>(i)]) - d(a.par[static_cast<size_t>(i)])); };
    auto before = [&](int x, int y) {
        const int nx = nodeOf(x), ny = nodeOf(y);
        return nx < ny || (nx == ny && lagOf(x) < lagOf(y));
    };
    bool changed = false;
    for (int i = 0; i + 1 < m && !changed; ++i) changed = before(i + 1, i);
    if (!changed) return;  // the sort would leave every work where it is
    // By start node with a counting sort (stable), then each node's works by S - P. Counts go
    // two places up, so that entry b + 1 ends as where bucket b + 1 starts (see adjacency).
    const size_t buckets = static_cast<size_t>(n) + 1;
    std::vector<int> start(buckets + 2, 0);
    for (int i = 0; i < m; ++i) ++start[static_cast<size_t>(nodeOf(i)) + 2];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> order(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) order[static_cast<size_t>(start[static_cast<size_t>(nodeOf(i)) + 1]++)] = i;
    for (size_t b = 0; b < buckets; ++b) {
        auto first = order.begin() + start[b], last = order.begin() + start[b + 1];
        if (last - first > 32) {
            std::stable_sort(first, last, before);
            continue;
        }
        for (auto it = first + (first != last); it < last; ++it)  // few works per node: insertion
            for (auto j = it; j != first && before(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
    }
    // The works in their new order, each told its index; the items are asked for ahead, as
    // they lie apart in memory.
    std::vector<std::unique_ptr<TWorkItem>> items(static_cast<size_t>(m));
    auto& was = works_->items_;
    for (int i = 0; i < m; ++i) {
        if (i + kAhead < m) __builtin_prefetch(was[static_cast<size_t>(order[static_cast<size_t>(i + kAhead)])].get(), 1);
        auto& item = items[static_cast<size_t>(i)];
        item = std::move(was[static_cast<size_t>(order[static_cast<size_t>(i)])]);
        item->index_ = i;
    }
    was = std::move(items);
    touchLinks();
}

void TQMRNetworkAddNodeWork::BuildOffsetTable() {
    OffsetTable.clear();
    const int n = nodes_->Count();
    for (int i = 0; i < n;) {
        const float t = GetNodeEarlyTime(nodes_->GetItem(i));
        float best = nodes_->GetItem(i)->offset_;
        int j = i + 1;
        for (; j < n && GetNodeEarlyTime(nodes_->GetItem(j)) == t; ++j) {
            const float o = nodes_->GetItem(j)->offset_;
            if (std::fabs(o) > std::fabs(best)) best = o;
        }
        if (best != 0) OffsetTable.push_back({t, best});
        i = j;
    }
}

void TQMRNetworkAddNodeWork::Recompute() {
    ComputeEarlyTimes();
    SortNodes();
    ComputeLateTimes();
    SortWorks();
}
