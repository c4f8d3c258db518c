/*
 * Tests the network model: the start node of a new network, half-day rounding of times, typed node
 * numbers, identity reuse and lookup, and each change's reaction. Recorder stands in for the
 * widget and counts its callbacks. CountingNetwork counts recomputes, and Fixture wires both to a
 * network and counts OnNetChanged. Cases build their nodes and works first and call reset(), so
 * only the action under test is counted. ScopedPrompts installs scripted prompts for as long as it
 * lives, so refused input records its message instead of asking anyone.
 */
#include <gtest/gtest.h>

#include "app.h"
#include "network.h"

namespace {

// Counts what the model asks of its widget and how often it recomputes.
struct Recorder : TNetworkHost {
    // One counter per host callback, all starting at zero so reset() can restore them by assigning
    // a fresh Recorder.
    int invalidates = 0, nodeRedraws = 0, workRedraws = 0, clearHandles = 0;
    void Invalidate() override { ++invalidates; }
    void NodeChanged(TNodeItem*) override { ++nodeRedraws; }
    void WorkChanged(TWorkItem*) override { ++workRedraws; }
    void ClearHandles() override { ++clearHandles; }
};

class CountingNetwork : public TQMRNetwork {
public:
    int recomputes = 0;
    // Both overrides share one counter and still call the base class, so the network recomputes as
    // usual while the test counts how often it happens.
    void TimesChanged() override {
        ++recomputes;
        TQMRNetwork::TimesChanged();
    }
    void LinksChanged() override {
        ++recomputes;
        TQMRNetwork::LinksChanged();
    }
};

struct Fixture {
    CountingNetwork net;
    Recorder host;
    int netChanged = 0;
    Fixture() {
        // The host is attached before any change so that every reaction reaches the recorder.
        net.SetHost(&host);
        net.OnNetChanged = [this](TQMRNetworkAddNodeWork*) { ++netChanged; };
    }
    // Each setter call here may itself trigger reactions; callers run reset() afterwards so these
    // do not count.
    TWorkItem* work(int from, int to, double dur) {
        TWorkItem* w = net.Works().Add();
        w->SetPriorNode(from);
        w->SetNextNode(to);
        w->SetContinueTime(dur);
        return w;
    }
    void reset() {
        host = Recorder{};
        netChanged = 0;
        net.recomputes = 0;
        // Modified is cleared along with the counters so a case can check whether its own action
        // marks the network.
        net.Modified = false;
    }
};

class ScopedPrompts {
public:
    ScopedPrompts() {
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        // setPromptService hands back the service it replaces, which the destructor puts back;
        // prompts is a non-owning pointer into the installed service.
        previous_ = platform::setPromptService(std::move(p));
    }
    ~ScopedPrompts() { platform::setPromptService(std::move(previous_)); }
    platform::ScriptedPrompts* prompts;

private:
    std::unique_ptr<platform::PromptService> previous_;
};

std::vector<int> numbers(const TQMRNetwork& net) {
    std::vector<int> v;
    // Collects display numbers in list order, not identities.
    for (int i = 0; i < net.Nodes().Count(); ++i) v.push_back(net.Nodes()[i]->Number());
    return v;
}

}  // namespace

TEST(NetworkModel, a_new_network_has_one_unmodified_start_node) {
    TQMRNetwork net;
    ASSERT_EQ(net.Nodes().Count(), 1);
    const TNodeItem* n = net.Nodes()[0];
    EXPECT_EQ(n->NewID(), 1);
    EXPECT_EQ(n->NodeY(), 101);
    EXPECT_EQ(n->Number(), 1);
    EXPECT_TRUE(n->AutoNumber());
    EXPECT_EQ(n->Offset(), 0.0f);
    EXPECT_EQ(net.Works().Count(), 0);
    EXPECT_FALSE(net.Modified);
    EXPECT_EQ(net.TopLinePosition(), 40);
    EXPECT_EQ(net.WorkLimit(), 100.0f);
    EXPECT_EQ(net.CapFont().Size(), 18);
    EXPECT_EQ(net.Font().Color(), clBlue);
    EXPECT_EQ(net.Works().LineColor(), 0xFF0000);
    EXPECT_EQ(net.Works().KeyLineColor(), 255);
}

// Offsets and durations snap to the nearest half, and ties go to the even half: 0.25 is halfway
// between 0 and 0.5 and goes to 0; 2.25 goes to 2.0; -1.25 goes to -1.0; 0.75 goes to 1.0; 2.3 is
// past the tie and goes to 2.5.
TEST(NetworkModel, durations_and_offsets_are_rounded_to_half_days_ties_to_even) {
    struct Case {
        double in;
        float offset, duration;
    };
    const Case cases[] = {{0.25, 0.0f, 0.0f}, {0.75, 1.0f, 1.0f}, {2.25, 2.0f, 2.0f},
                          {2.3, 2.5f, 2.5f},  {-1.25, -1.0f, -1.0f}, {3.0, 3.0f, 3.0f}};
    for (const Case& c : cases) {
        TQMRNetwork net;
        TNodeItem* n = net.Nodes()[0];
        n->SetOffset(c.in);
        EXPECT_EQ(n->Offset(), c.offset) << c.in;
        TWorkItem* w = net.Works().Add();
        w->SetContinueTime(c.in);
        EXPECT_EQ(w->ContinueTime(), c.duration) << c.in;
    }
    TQMRNetwork net;
    TWorkItem* w = net.Works().Add();
    w->SetDiapause(0.3);
    w->SetParallelTime(0.3);
    EXPECT_EQ(w->Diapause(), 0.3f);  // lags and overlaps keep single precision, no rounding
    EXPECT_EQ(w->ParallelTime(), 0.3f);
}

TEST(NetworkModel, a_typed_node_number_shifts_the_later_numbers_or_is_refused) {
    ScopedPrompts scripted;
    TQMRNetwork net;
    // Four added nodes plus the start node give five, and RenumberNodes numbers them 1 to 5.
    for (int i = 0; i < 4; ++i) net.AddNode(101, 0);
    net.RenumberNodes();
    ASSERT_EQ(numbers(net), (std::vector<int>{1, 2, 3, 4, 5}));

    // A typed 2 is not above the previous node's 2, so it is refused with one prompt; the numbers
    // stay as they were and the node keeps auto numbering.
    net.Nodes()[2]->SetNumber(2);
    ASSERT_EQ(scripted.prompts->asked.size(), 1u);
    EXPECT_EQ(scripted.prompts->asked[0].text, QStringLiteral("节点的编号太小，请重新输入！"));
    EXPECT_EQ(numbers(net), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(net.Nodes()[2]->AutoNumber());

    // A typed 7 is kept, makes this node manual, and the later auto-numbered nodes follow as 8 and
    // 9; no new prompt appears.
    net.Nodes()[2]->SetNumber(7);
    EXPECT_EQ(numbers(net), (std::vector<int>{1, 2, 7, 8, 9}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(net.Nodes()[i]->AutoNumber(), i != 2) << i;
    EXPECT_EQ(scripted.prompts->asked.size(), 1u);
}

TEST(NetworkModel, a_new_node_takes_one_more_than_the_largest_remaining_identity) {
    TQMRNetwork net;
    net.AddNode(101, 0);
    net.AddNode(101, 0);
    EXPECT_EQ(net.Nodes()[2]->NewID(), 3);
    // Deleting identity 3 leaves 2 as the largest, so the next node again gets 3.
    net.Nodes().Delete(2);
    EXPECT_EQ(net.AddNode(101, 0)->NewID(), 3);  // the freed largest identity comes back
    net.Nodes().Delete(1);
    // With identities 1 and 3 left, the inserted node gets 4; its 1.25 offset rounds to 1.0
    // because halves tie to even.
    EXPECT_EQ(net.InsertNode(0, 105, 1.25)->NewID(), 4);
    EXPECT_EQ(net.Nodes()[0]->NodeY(), 105);
    EXPECT_EQ(net.Nodes()[0]->Offset(), 1.0f);
    EXPECT_EQ(net.Nodes().FindNode(4), net.Nodes()[0]);
    EXPECT_EQ(net.Nodes().FindNode(2), nullptr);
}

// Identities are looked up between inserts, as paste and the flow-line generator do: every
// node stays found, with small identities and with one far above the others.
TEST(NetworkModel, nodes_inserted_between_lookups_are_found) {
    // farId 0 leaves the identities as assigned; 5000000 moves one node far above the rest, so new
    // nodes take identities above it.
    for (int farId : {0, 5000000}) {
        SCOPED_TRACE(farId);
        TQMRNetwork net;
        for (int i = 0; i < 3; ++i) net.AddNode(101, 0);
        if (farId) net.Nodes()[1]->SetNewID(farId);
        auto allFound = [&net] {
            for (int i = 0; i < net.Nodes().Count(); ++i)
                if (net.Nodes().FindNode(net.Nodes()[i]->NewID()) != net.Nodes()[i]) return false;
            return true;
        };
        ASSERT_TRUE(allFound());
        for (int k = 0; k < 2000; ++k) {
            // Inserts alternate between position 1 and the end, each new node checked at once,
            // before the next insert.
            TNodeItem* n = net.InsertNode(k % 2 ? 1 : net.Nodes().Count(), 101, 0);
            ASSERT_EQ(net.Nodes().FindNode(n->NewID()), n) << k;
        }
        EXPECT_TRUE(allFound());
        // Count plus farId plus 10 lies above every identity handed out in either run, so it must
        // not be found.
        EXPECT_EQ(net.Nodes().FindNode(net.Nodes().Count() + farId + 10), nullptr);
    }
}

// The reaction table: which change redraws one item, recomputes, repaints, marks the network
// modified and fires the network-changed event.
TEST(NetworkModel, every_change_kind_gets_its_reaction) {
    struct Expect {
        int recomputes, invalidates, nodeRedraws, workRedraws, netChanged;
        bool modified;
    };
    struct Case {
        const char* what;
        std::function<void(Fixture&)> act;
        Expect e;
    };
    // The setup below gives nodes 1, 2 and 3 and works 1->2 lasting 5 and 2->3 lasting 3.
    // Selection only redraws its item. Node edits and drawing settings repaint without
    // recomputing. Collection-wide node changes do not fire the network-changed event.
    const Case cases[] = {
        {"node lane", [](Fixture& f) { f.net.Nodes()[1]->SetNodeY(103); }, {0, 1, 0, 0, 1, true}},
        {"node offset", [](Fixture& f) { f.net.Nodes()[1]->SetOffset(2); }, {0, 1, 0, 0, 1, true}},
        {"node selected", [](Fixture& f) { f.net.Nodes()[1]->SetSelected(true); }, {0, 0, 1, 0, 0, false}},
        {"node added", [](Fixture& f) { f.net.Nodes().Add(); }, {0, 1, 0, 0, 0, true}},
        {"node radius", [](Fixture& f) { f.net.Nodes().SetRadii(12); }, {0, 1, 0, 0, 0, true}},
        {"duration", [](Fixture& f) { f.net.Works()[0]->SetContinueTime(7); }, {1, 1, 0, 0, 1, true}},
        {"lag", [](Fixture& f) { f.net.Works()[0]->SetDiapause(1); }, {1, 1, 0, 0, 1, true}},
        {"overlap", [](Fixture& f) { f.net.Works()[0]->SetParallelTime(1); }, {1, 1, 0, 0, 1, true}},
        {"end node", [](Fixture& f) { f.net.Works()[0]->SetNextNode(3); }, {1, 1, 0, 0, 1, true}},
        {"start node", [](Fixture& f) { f.net.Works()[1]->SetPriorNode(1); }, {1, 1, 0, 0, 1, true}},
        {"work selected", [](Fixture& f) { f.net.Works()[0]->SetSelected(true); }, {0, 0, 0, 1, 0, false}},
        {"caption", [](Fixture& f) { f.net.Works()[0]->SetCaption("挖土"); }, {1, 1, 0, 0, 1, true}},
        {"line colour", [](Fixture& f) { f.net.Works().SetLineColor(clRed); }, {1, 1, 0, 0, 1, true}},
        {"work deleted", [](Fixture& f) { f.net.Works().Delete(1); }, {1, 1, 0, 0, 1, true}},
        {"unchanged value", [](Fixture& f) { f.net.Works()[0]->SetContinueTime(5.2); }, {0, 0, 0, 0, 0, false}},
        {"drawing setting", [](Fixture& f) { f.net.SetSmallLineSpace(50); }, {0, 1, 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps one case's state from leaking into the next.
        Fixture f;
        f.net.AddNode(101, 0);
        f.net.AddNode(102, 0);
        f.work(1, 2, 5);
        f.work(2, 3, 3);
        f.reset();
        c.act(f);
        EXPECT_EQ(f.net.recomputes, c.e.recomputes) << c.what;
        EXPECT_EQ(f.host.invalidates, c.e.invalidates) << c.what;
        EXPECT_EQ(f.host.nodeRedraws, c.e.nodeRedraws) << c.what;
        EXPECT_EQ(f.host.workRedraws, c.e.workRedraws) << c.what;
        EXPECT_EQ(f.netChanged, c.e.netChanged) << c.what;
        EXPECT_EQ(f.net.Modified, c.e.modified) << c.what;
    }
}

TEST(NetworkModel, update_brackets_report_one_change_at_their_end) {
    Fixture f;
    f.net.AddNode(101, 0);
    f.net.AddNode(101, 0);
    f.net.Nodes()[0]->SetSelected(true);
    f.net.Nodes()[2]->SetSelected(true);
    f.reset();
    // Selected nodes 0 and 2 move from lane 101 to 99 under one bracket, so the host repaints once
    // for both.
    f.net.Nodes().ShiftSelectedNodes(-2);
    EXPECT_EQ(f.net.Nodes()[0]->NodeY(), 99);
    EXPECT_EQ(f.net.Nodes()[1]->NodeY(), 101);
    EXPECT_EQ(f.net.Nodes()[2]->NodeY(), 99);
    EXPECT_EQ(f.host.invalidates, 1);
    EXPECT_EQ(f.netChanged, 0);  // a whole-collection change of nodes only repaints
    EXPECT_TRUE(f.net.Modified);

    f.reset();
    f.net.AddNode(104, 0.5);
    EXPECT_EQ(f.host.invalidates, 1);

    f.reset();
    // Inside Begin/EndUpdate the two works add no recompute until EndUpdate, which then recomputes
    // once; the chain 1->2->3 lasts 4 + 1 = 5.
    f.net.Works().BeginUpdate();
    f.work(1, 2, 4);
    f.work(2, 3, 1);
    EXPECT_EQ(f.net.recomputes, 0);
    f.net.Works().EndUpdate();
    EXPECT_EQ(f.net.recomputes, 1);
    EXPECT_EQ(f.net.GetProjectDuration(), 5.0f);
}

TEST(NetworkModel, nothing_reacts_while_the_network_is_being_read) {
    Fixture f;
    f.reset();
    // While loading is on, adding, linking, selecting and setting values cause no recompute,
    // redraw or event, and leave Modified false.
    f.net.SetLoading(true);
    f.net.AddNode(101, 0);
    f.work(1, 2, 4)->SetSelected(true);
    f.net.SetStartJinDu(5);
    f.net.SetLoading(false);
    EXPECT_EQ(f.net.recomputes, 0);
    EXPECT_EQ(f.host.nodeRedraws + f.host.workRedraws + f.netChanged, 0);
    EXPECT_FALSE(f.net.Modified);
}

TEST(NetworkModel, selection_rules_for_nodes_and_works) {
    Fixture f;
    f.net.AddNode(101, 0);
    f.net.AddNode(101, 0);
    TWorkItem* a = f.work(1, 2, 1);
    TWorkItem* b = f.work(2, 3, 1);
    TWorkItem* c = f.work(1, 3, 1);
    TNodes& nodes = f.net.Nodes();
    TWorks& works = f.net.Works();

    // Selecting without add keeps only the given node; with add it joins the current selection.
    nodes.SelectNode(nodes[0], false);
    nodes.SelectNode(nodes[1], true);
    EXPECT_TRUE(nodes[0]->Selected() && nodes[1]->Selected());
    nodes.SelectNode(nodes[1], true);  // an already selected node stays selected, even with add
    EXPECT_TRUE(nodes[1]->Selected());
    nodes.SelectNode(nodes[2], false);
    EXPECT_FALSE(nodes[0]->Selected() || nodes[1]->Selected());
    EXPECT_EQ(nodes.GetSelectedNode(), nodes[2]);

    works.SelectWork(c, false);
    works.SelectWork(a, true);
    // Selected works c (1->3) and a (1->2) together touch nodes 1, 2 and 3.
    EXPECT_EQ(works.GetSelectedNodeIDs(), (std::vector<int>{1, 2, 3}));
    works.SelectWork(c, false);  // already selected, no add: the others stay
    EXPECT_TRUE(a->Selected() && c->Selected());
    works.SelectWork(c, true);  // shift-click deselects a work
    EXPECT_FALSE(c->Selected());
    EXPECT_EQ(works.GetSelectedWork(), a);
    works.SelectWork(b, false);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());

    f.reset();
    // Clearing with two null items drops every selection and asks the host once to clear its
    // handles.
    f.net.SelectItems(nullptr, nullptr, false);
    EXPECT_EQ(f.host.clearHandles, 1);
    EXPECT_EQ(nodes.GetSelectedNode(), nullptr);
    EXPECT_EQ(works.GetSelectedWork(), nullptr);
}

TEST(NetworkModel, links_that_would_close_a_loop_are_refused_and_change_nothing) {
    Fixture f;
    f.net.AddNode(101, 0);
    f.net.AddNode(101, 0);
    f.work(1, 2, 1);
    TWorkItem* w = f.work(2, 3, 1);
    TWorkItem* back = f.net.Works().Add();
    back->SetPriorNode(3);
    // 3->1 would close the path 1->2->3->1, so the setter throws and the end node stays unset at
    // 0.
    EXPECT_THROW(back->SetNextNode(1), platform::UserError);
    EXPECT_EQ(back->NextNode(), 0);
    EXPECT_THROW(back->SetNextNode(3), platform::UserError);  // a work from a node to itself
    // Setting w's end to 2 or its start to 3 would make it start and end at one node; both are
    // refused and w keeps 2->3.
    EXPECT_THROW(w->SetNextNode(2), platform::UserError);
    EXPECT_THROW(w->SetPriorNode(3), platform::UserError);
    EXPECT_EQ(w->PriorNode(), 2);
    EXPECT_EQ(w->NextNode(), 3);
    // back has no end node, so only w ends at node 3, and the project still lasts 1 + 1 = 2.
    EXPECT_EQ(f.net.CountWorksEndingAt(3), 1);
    EXPECT_EQ(f.net.GetProjectDuration(), 2.0f);

    // Copying a work in checks its links too; turning a work round is no loop by itself.
    TQMRNetwork other;
    other.AddNode(101, 0);
    other.AddNode(101, 0);
    TWorkItem* loop = other.Works().Add();
    loop->SetPriorNode(3);
    loop->SetNextNode(1);
    // Assign checks the copied links against this network, where 3->1 would close a loop, so back
    // keeps its start node 3.
    EXPECT_THROW(back->Assign(*loop), platform::UserError);
    EXPECT_EQ(back->PriorNode(), 3);
    TQMRNetwork single;
    single.AddNode(101, 0);
    TWorkItem* forth = single.Works().Add();
    forth->SetPriorNode(1);
    forth->SetNextNode(2);
    TQMRNetwork source;
    source.AddNode(101, 0);
    TWorkItem* back2 = source.Works().Add();
    back2->SetPriorNode(2);
    back2->SetNextNode(1);
    // forth is the only work in its network, so its own 1->2 link is replaced rather than joined
    // by 2->1, and no loop forms.
    forth->Assign(*back2);  // 2 -> 1 replaces 1 -> 2: no loop
    EXPECT_EQ(forth->PriorNode(), 2);
    EXPECT_EQ(forth->NextNode(), 1);
}
