// Copy and paste of work groups, and the flow-line generator.
#include "glide.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "app.h"
#include "network.h"
#include "rounding.h"

namespace {

// Message shown both when a selection does not copy as a single-start group and when a buffered
// group cannot be laid out from its start node.
const QString kManyStarts = QStringLiteral("所选工作组成了一个多起点的工作组合，不能复制!");

// Both collections stay in one update bracket while a group is added; leaving the scope closes
// them (and the works' bracket recomputes the schedule).
struct Brackets {
    // Opens the node collection's bracket before the works' bracket; the destructor closes them in
    // the reverse order.
    explicit Brackets(TQMRNetwork& n) : net(n) {
        net.Nodes().BeginUpdate();
        net.Works().BeginUpdate();
    }
    ~Brackets() {
        net.Works().EndUpdate();
        net.Nodes().EndUpdate();
    }
    Brackets(const Brackets&) = delete;
    Brackets& operator=(const Brackets&) = delete;
    TQMRNetwork& net;
};

// Places the new node at the position right after `after`, so it follows that node in collection
// order; every node behind it moves up by one index.
TNodeItem* insertAfter(TQMRNetwork& net, const TNodeItem* after, int lane, double offset) {
    return net.InsertNode(after->Index() + 1, lane, offset);
}

// The node order of a flow line being made: each new node stands right after the node it hangs
// from, where inserting it would put it, but the nodes are only appended meanwhile (inserting
// one at a time moves every node behind it); the collection takes the order once at the end.
class NodeChain {
public:
    // Starts as a doubly linked list over the existing node indices in their present order, with
    // -1 marking both ends and index 0 as the head.
    explicit NodeChain(TQMRNetwork& net) : net_(net) {
        const int n = net.Nodes().Count();
        for (int i = 0; i < n; ++i) {
            next_.push_back(i + 1 < n ? i + 1 : -1);
            prev_.push_back(i - 1);
        }
    }
    NodeChain(const NodeChain&) = delete;
    NodeChain& operator=(const NodeChain&) = delete;
    // The node is appended, so its index is the next free slot, which matches the entry just
    // pushed onto both vectors; linking then puts it after `after` in the chain. For example, with
    // nodes 0, 1, 2, inserting after node 0 appends index 3 and the chain reads 0, 3, 1, 2.
    TNodeItem* insertAfter(const TNodeItem* after, int lane, double offset) {
        TNodeItem* node = net_.AddNode(lane, offset);
        next_.push_back(-1);
        prev_.push_back(-1);
        link(after->Index(), node->Index());
        return node;
    }
    // Moving a node after itself would unlink it and then link it to its own stale neighbours, so
    // that case returns early.
    void moveAfter(const TNodeItem* after, const TNodeItem* node) {
        if (after == node) return;
        unlink(node->Index());
        link(after->Index(), node->Index());
    }
    // Walks the chain from the head and hands the collection the full order in one call.
    ~NodeChain() {
        std::vector<TNodeItem*> order;
        order.reserve(next_.size());
        for (int i = head_; i >= 0; i = next_[static_cast<size_t>(i)]) order.push_back(net_.Nodes()[i]);
        net_.Nodes().Rearrange(order);
    }

private:
    // Never touches head_, because `after` is always an existing node, so the node being linked
    // cannot become the first one.
    void link(int after, int i) {
        const int n = next_[static_cast<size_t>(after)];
        next_[static_cast<size_t>(i)] = n;
        prev_[static_cast<size_t>(i)] = after;
        next_[static_cast<size_t>(after)] = i;
        if (n >= 0) prev_[static_cast<size_t>(n)] = i;
    }
    // Removing the head moves head_ on to the node's successor; the node's own links are left for
    // link() to overwrite.
    void unlink(int i) {
        const int p = prev_[static_cast<size_t>(i)], n = next_[static_cast<size_t>(i)];
        if (p >= 0) next_[static_cast<size_t>(p)] = n;
        else head_ = n;
        if (n >= 0) prev_[static_cast<size_t>(n)] = p;
    }
    TQMRNetwork& net_;
    std::vector<int> next_, prev_;  // by node index, which appending keeps
    int head_ = 0;
};

}  // namespace

// ---- The templet ---------------------------------------------------------------------------

bool TGlideTemplet::IsEndNode(int id) const {
    // True when at least one templet work ends at the node.
    return std::any_of(GWorks.begin(), GWorks.end(), [id](const TGWorkItem& w) { return w.NextNode == id; });
}

// Linear search on the node's source identifier; the returned pointer points into GNodes itself.
TGNodeItem* TGlideTemplet::FindGNode(int id) {
    auto it = std::find_if(GNodes.begin(), GNodes.end(), [id](const TGNodeItem& n) { return n.NewID == id; });
    return it == GNodes.end() ? nullptr : &*it;
}

const TGNodeItem* TGlideTemplet::FindGNode(int id) const {
    return const_cast<TGlideTemplet*>(this)->FindGNode(id);
}

// A start is a PriorNode that no templet work ends at. The count goes up whenever such a start
// differs from the previous one seen, so it stays at 1 only if every start work shares one
// PriorNode. For example, works 1→2, 2→3 and 1→4 give ends {2, 3, 4}, starts 1 and 1, and so
// return 1. Zero means there is no single start, including when there are no works.
int TGlideTemplet::SingleStart() const {
    std::unordered_set<int> ends;
    for (const TGWorkItem& w : GWorks) ends.insert(w.NextNode);
    int count = 0, last = 0;
    bool any = false;
    for (const TGWorkItem& w : GWorks) {
        if (ends.count(w.PriorNode)) continue;
        if (!any || w.PriorNode != last) ++count;
        last = w.PriorNode;
        any = true;
    }
    return count == 1 ? last : 0;
}

bool TGlideTemplet::HasSingleStart() const { return !GWorks.empty() && SingleStart() != 0; }

// ---- Copy and paste --------------------------------------------------------------------------

bool TQMRNetwork::CanCopy() const { return Works().GetSelectedWork() != nullptr; }

// Pasting needs a buffered group and a selected work or node to hang it from.
bool TQMRNetwork::CanPaste() const {
    return copyBuffer_ && (Works().GetSelectedWork() || Nodes().GetSelectedNode());
}

// Works are taken in collection order. Each end node is recorded once, with New set to -1 and its
// source identifier, lane, offset and number; an identifier with no matching node is skipped. If
// the group has no single start, the old buffer is kept.
bool TQMRNetwork::CopySelectedWorks() {
    auto t = std::make_shared<TGlideTemplet>();
    for (int i = 0; i < Works().Count(); ++i) {
        const TWorkItem* w = Works()[i];
        if (!w->Selected()) continue;
        TGWorkItem g;
        g.Caption = w->Caption();
        g.PriorNode = w->PriorNode();
        g.NextNode = w->NextNode();
        g.ContinueTime = w->ContinueTime();
        g.Labor = w->Labor();
        g.Workforce = w->Workforce();
        g.ParallelTime = w->ParallelTime();
        g.Diapause = w->Diapause();
        g.Offset = w->Offset();
        g.HorizontalLine = w->HorizontalLine();
        g.Font.Assign(w->Font());
        g.ParentFont = w->ParentFont();
        t->GWorks.push_back(g);
        for (int id : {w->PriorNode(), w->NextNode()}) {
            if (t->FindGNode(id)) continue;
            const TNodeItem* n = Nodes().FindNode(id);
            if (!n) continue;
            t->GNodes.push_back({-1, id, n->NodeY(), n->Offset(), n->Number()});
        }
    }
    if (!t->HasSingleStart()) {
        platform::ShowMessage(kManyStarts);
        return false;
    }
    copyBuffer_ = std::move(t);
    return true;
}

// Pasting onto a node hangs the group from that node. Pasting onto a work puts the group in the
// work's place between its start node and the group's last end, and the work and its end node go.
bool TQMRNetwork::PasteTemplate(TNodeItem* node, TWorkItem* work) {
    if (!copyBuffer_ || (!node && !work)) return false;
    // Works on a copy, so the New identifiers filled in below never reach the buffer.
    TGlideTemplet t = *copyBuffer_;  // the buffer keeps New = -1
    const int start = t.SingleStart();
    TGNodeItem* g0 = t.FindGNode(start);
    if (!g0) return false;
    // Works in templet order, each once its start node is placed: the copy order gives this
    // when the network was sorted, but an overlap longer than a duration can break it.
    const size_t m = t.GWorks.size();
    // Outgoing templet works grouped by start node, for the layout order below.
    std::unordered_map<int, std::vector<size_t>> byStart;
    for (size_t k = 0; k < m; ++k) byStart[t.GWorks[k].PriorNode].push_back(k);
    std::vector<size_t> order;
    {
        // A min-heap, so among the works that are ready, the one with the lowest templet index is
        // placed first. Each node enters `placed` once, so each work is pushed once. For example,
        // works k0: 1→2, k1: 3→4 and k2: 2→3 from start 1 come out in the order 0, 2, 1.
        std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready;
        std::unordered_set<int> placed{start};
        for (size_t k : byStart[start]) ready.push(k);
        while (!ready.empty()) {
            const size_t k = ready.top();
            ready.pop();
            order.push_back(k);
            if (placed.insert(t.GWorks[k].NextNode).second)
                for (size_t j : byStart[t.GWorks[k].NextNode]) ready.push(j);
        }
    }
    // Some work could not be reached from the start node, so the group cannot be laid out.
    if (order.size() != m) {
        platform::ShowMessage(kManyStarts);
        return false;
    }

    TNodeItem* anchor = node ? node : Nodes().FindNode(work->PriorNode());
    if (!anchor) return false;
    // Zero stands for "no work being replaced" when pasting onto a node.
    const int replacedEnd = node ? 0 : work->NextNode();
    {
        Brackets brackets(*this);
        // The start node maps onto the anchor. Every other node keeps its lane distance from the
        // start: with y0 = 3, a templet lane of 5 and an anchor lane of 10, the new node goes on
        // lane 12.
        const int y0 = g0->NodeY;
        g0->NodeY = anchor->NodeY();
        g0->New = anchor->NewID();
        for (size_t k : order) {
            const TGWorkItem& g = t.GWorks[k];
            // The layout order guarantees that this work's start node already has a New
            // identifier.
            TNodeItem* p = Nodes().FindNode(t.FindGNode(g.PriorNode)->New);
            TGNodeItem* gt = t.FindGNode(g.NextNode);
            // A templet node that several works end at is created only once; the -1 left from the
            // buffer fails the test for a positive identifier.
            TNodeItem* q = gt->New > 0 ? Nodes().FindNode(gt->New) : nullptr;
            if (!q) {
                q = insertAfter(*this, p, anchor->NodeY() + gt->NodeY - y0, gt->Offset);
                gt->New = q->NewID();
            }
            TWorkItem* w = Works().Add();
            w->SetCaption(g.Caption);
            w->SetPriorNode(p->NewID());
            w->SetNextNode(q->NewID());
            w->StoreContinueTime(g.ContinueTime);
            w->SetLabor(g.Labor);
            w->SetWorkforce(g.Workforce);
            w->SetParallelTime(g.ParallelTime);
            w->SetDiapause(g.Diapause);
            w->SetOffset(g.Offset);
            w->SetHorizontalLine(g.HorizontalLine);
            w->SetFont(g.Font);
            w->SetParentFont(g.ParentFont);
        }
        if (work) {
            // z: where the last copied work ends. The replaced work's end node hands its works
            // over to z and goes.
            const int z = t.FindGNode(t.GWorks.back().NextNode)->New;
            // Each work that touches the replaced end node is moved over to z before the node is
            // deleted, so no work is left pointing at a node that no longer exists.
            Works().Delete(work->Index());
            for (int i = 0; i < Works().Count(); ++i) {
                TWorkItem* w = Works()[i];
                if (w->PriorNode() == replacedEnd) w->SetPriorNode(z);
                if (w->NextNode() == replacedEnd) w->SetNextNode(z);
            }
            if (TNodeItem* b = Nodes().FindNode(replacedEnd)) Nodes().Delete(b->Index());
        }
    }
    // Runs after the brackets have closed.
    UpdateOffsetZones();
    return true;
}

// ---- Flow lines ------------------------------------------------------------------------------

bool TQMRNetwork::BuildFlowNetwork(TNodeItem* node, TWorkItem* work, int layers,
                                   const std::vector<QStringList>& matrix, QString* reason) {
    // Stores the reason when the caller passed somewhere to put it, and always yields false.
    auto refuse = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!node && !work) return refuse(QStringLiteral("没有选中节点或工作"));
    // Each matrix row is one process: column 0 holds its caption and columns 1..S hold its
    // durations per section. S comes from the first row.
    const int P = static_cast<int>(matrix.size());
    if (P < 2) return refuse(QStringLiteral("施工过程数必须大于1"));
    if (layers < 1) return refuse(QStringLiteral("施工层数必须大于等于1"));
    const int S = static_cast<int>(matrix[0].size()) - 1;
    // At least two sections in all; lanes and counts must stay within 32 bits.
    const long long sections = static_cast<long long>(layers) * S;
    if (S < 1 || sections < 2) return refuse(QStringLiteral("流水施工段数必须大于1"));
    if (sections * (P + 2) * 2 > std::numeric_limits<int>::max() / 4)
        return refuse(QStringLiteral("施工过程、施工段和施工层太多，网络超出了允许的大小"));
    // Column 0 is left unused, so that section k reads rhythm[j][k].
    std::vector<std::vector<double>> rhythm(static_cast<size_t>(P), std::vector<double>(static_cast<size_t>(S) + 1));
    for (int j = 0; j < P; ++j) {
        if (matrix[static_cast<size_t>(j)].size() != S + 1)
            return refuse(QStringLiteral("第%1个施工过程的流水节拍个数与施工段数不符").arg(j + 1));
        for (int k = 1; k <= S; ++k) {
            bool ok = false;
            const QString text = matrix[static_cast<size_t>(j)][k].trimmed();
            const double v = text.toDouble(&ok);
            // Durations are kept in single precision: a larger value has no finite duration.
            if (!ok || !std::isfinite(ToSingle(v)) || v <= 0)
                return refuse(QStringLiteral("“%1”第%2施工段的流水节拍“%3”无效")
                                  .arg(matrix[static_cast<size_t>(j)][0]).arg(k).arg(text));
            rhythm[static_cast<size_t>(j)][static_cast<size_t>(k)] = v;
        }
    }
    TNodeItem* anchor = work ? Nodes().FindNode(work->PriorNode()) : node;
    if (!anchor) return refuse(QStringLiteral("找不到工作的开始节点"));
    const int G = layers * S;
    // Every new node takes the next identifier: refused before anything is built, not half way.
    int largest = 0;
    for (int i = 0; i < Nodes().Count(); ++i) largest = std::max(largest, Nodes()[i]->NewID());
    // A bound checked against the largest identifier now in use before any node is made.
    const long long newNodes = static_cast<long long>(G) * 2 * P;  // at most P + P - 2 per section
    if (newNodes > kMaxNodeNewID - largest) return refuse(QStringLiteral("节点标识已达上限，不能再增加节点"));
    const int lane0 = anchor->NodeY();
    // Each section takes two lanes. With lane0 = 4, section 1 is on lane 4, its last process ends
    // on lane 6, and section 3 is on lane 8.
    auto lane = [lane0](int g) { return lane0 + 2 * (g - 1); };
    // Process j (1..P) of section g.
    auto addWork = [&](TNodeItem* a, TNodeItem* e, int j, int g) {
        TWorkItem* w = Works().Add();
        w->SetCaption(matrix[static_cast<size_t>(j) - 1][0]);
        w->SetPriorNode(a->NewID());
        w->SetNextNode(e->NewID());
        w->StoreContinueTime(rhythm[static_cast<size_t>(j) - 1][static_cast<size_t>((g - 1) % S) + 1]);
        if (j == P) w->SetHorizontalLine(false);
    };
    auto addDummy = [&](TNodeItem* from, TNodeItem* to) {
        TWorkItem* w = Works().Add();
        w->SetPriorNode(from->NewID());
        w->SetNextNode(to->NewID());
    };
    {
        Brackets brackets(*this);
        // Declared after the brackets, so its destructor reorders the nodes before the brackets
        // close.
        NodeChain chain(*this);  // goes before the brackets close
        // E[j]: end nodes of the processes in the previous section (index 1..P).
        std::vector<TNodeItem*> prev(static_cast<size_t>(P) + 1, nullptr), cur(prev);
        TNodeItem* a = anchor;
        // First section: the processes run one after another from the anchor.
        for (int j = 1; j <= P; ++j) {
            cur[static_cast<size_t>(j)] = chain.insertAfter(a, j == P ? lane(1) + 2 : lane(1), 0);
            addWork(a, cur[static_cast<size_t>(j)], j, 1);
            a = cur[static_cast<size_t>(j)];
        }
        // Middle sections. Process 1 starts where process 1 of the previous section ended. For j
        // up to P - 2, a join node at offset 2 receives dummies from process j here and from
        // process j + 1 of the previous section, so process j + 1 waits for both. For j = P - 1,
        // the previous end of process P serves as the join node.
        for (int g = 2; g < G; ++g) {
            prev.swap(cur);
            a = prev[1];
            for (int j = 1; j <= P; ++j) {
                TNodeItem* e = chain.insertAfter(a, j == P ? lane(g) + 2 : lane(g), 0);
                cur[static_cast<size_t>(j)] = e;
                addWork(a, e, j, g);
                if (j <= P - 2) {
                    TNodeItem* join = chain.insertAfter(prev[static_cast<size_t>(j) + 1], lane(g), 2);
                    addDummy(prev[static_cast<size_t>(j) + 1], join);
                    addDummy(e, join);
                    a = join;
                } else if (j == P - 1) {
                    a = prev[static_cast<size_t>(P)];
                    a->SetOffset(2);
                    addDummy(e, a);
                }
            }
        }
        // Last section.
        prev.swap(cur);
        // Last section: each end node also takes the previous section's dummy directly, with no
        // separate join node.
        a = prev[1];
        for (int j = 1; j <= P - 2; ++j) {
            TNodeItem* e = chain.insertAfter(a, lane(G), 0);
            addWork(a, e, j, G);
            addDummy(prev[static_cast<size_t>(j) + 1], e);
            a = e;
        }
        TNodeItem* meet = prev[static_cast<size_t>(P)];  // process P - 1 ends where P ended before
        addWork(a, meet, P - 1, G);
        // The selected work is reused as the last process of the last section, keeping its own end
        // node; that node is moved to follow `meet` in the node order.
        if (work) {
            work->SetCaption(matrix[static_cast<size_t>(P) - 1][0]);
            work->StoreContinueTime(rhythm[static_cast<size_t>(P) - 1][static_cast<size_t>((G - 1) % S) + 1]);
            work->SetPriorNode(meet->NewID());
            if (TNodeItem* end = Nodes().FindNode(work->NextNode())) chain.moveAfter(meet, end);
        } else {
            addWork(meet, chain.insertAfter(meet, lane(G), 0), P, G);
        }
    }
    UpdateOffsetZones();
    return true;
}
