#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "network.h"

namespace {

struct W {
    int from, to;
    double d, p = 0, s = 0;
};

// A network with nodes 1..nodeCount (collection order as created) and the works given.
std::unique_ptr<TQMRNetwork> build(int nodeCount, const std::vector<W>& works) {
    auto net = std::make_unique<TQMRNetwork>();
    for (int i = 2; i <= nodeCount; ++i) net->AddNode(101, 0);
    net->Works().BeginUpdate();  // one recomputation, with the works in the order given
    for (const W& w : works) {
        TWorkItem* item = net->Works().Add();
        item->SetPriorNode(w.from);
        item->SetNextNode(w.to);
        item->SetContinueTime(w.d);
        item->SetParallelTime(w.p);
        item->SetDiapause(w.s);
    }
    net->Works().EndUpdate();
    return net;
}

TWorkItem* workNamed(TQMRNetwork& net, int from, int to) {
    for (int i = 0; i < net.Works().Count(); ++i)
        if (net.Works()[i]->PriorNode() == from && net.Works()[i]->NextNode() == to) return net.Works()[i];
    return nullptr;
}

std::vector<int> ids(const TQMRNetwork& net) {
    std::vector<int> v;
    for (int i = 0; i < net.Nodes().Count(); ++i) v.push_back(net.Nodes()[i]->NewID());
    return v;
}

float et(const TQMRNetwork& net, int id) { return net.GetNodeEarlyTime(net.Nodes().FindNode(id)); }

}  // namespace

TEST(ScheduleEngine, a_lag_and_an_overlap_shift_the_work_and_keep_the_chain_critical) {
    auto net = build(3, {{1, 2, 5}, {2, 3, 3, 1, 2}});
    EXPECT_EQ(net->EarlyTimes, (std::vector<float>{0, 5, 9}));
    EXPECT_EQ(net->LateTimes, (std::vector<float>{0, 5, 9}));
    TWorkItem* a = workNamed(*net, 1, 2);
    TWorkItem* b = workNamed(*net, 2, 3);
    EXPECT_EQ(net->GetEarlyStartTime(b), 6.0f);
    EXPECT_EQ(net->GetEarlyFinishTime(b), 9.0f);
    // Standard floats from the early finish: the only path is critical throughout.
    EXPECT_EQ(net->GetTotalTime(b), 0.0f);
    EXPECT_EQ(net->GetFreeTime(b), 0.0f);
    EXPECT_TRUE(net->IsKeyWork(a));
    EXPECT_TRUE(net->IsKeyWork(b));
}

TEST(ScheduleEngine, a_plain_chain_is_critical_with_no_free_float) {
    auto net = build(3, {{1, 2, 5}, {2, 3, 4}});
    EXPECT_EQ(net->EarlyTimes, (std::vector<float>{0, 5, 9}));
    EXPECT_EQ(net->GetProjectDuration(), 9.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(net->IsKeyWork(net->Works()[i]));
        EXPECT_EQ(net->GetTotalTime(net->Works()[i]), 0.0f);
        EXPECT_EQ(net->GetFreeTime(net->Works()[i]), 0.0f);
    }
}

// The key works are kept between questions: a new duration, lag or overlap that moves no node
// and no work must still make them anew. 1->3 takes 5 days beside 1->2->3 of 1 + 1.
TEST(ScheduleEngine, key_works_follow_a_time_change_that_moves_nothing) {
    struct Case {
        const char* what;
        std::function<void(TQMRNetwork&)> edit;
    };
    const Case cases[] = {
        {"duration", [](TQMRNetwork& n) { workNamed(n, 1, 2)->SetContinueTime(10); }},
        {"lag", [](TQMRNetwork& n) { workNamed(n, 2, 3)->SetDiapause(4); }},
        {"overlap", [](TQMRNetwork& n) { workNamed(n, 1, 3)->SetParallelTime(4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto net = build(3, {{1, 3, 5}, {1, 2, 1}, {2, 3, 1}});
        EXPECT_TRUE(net->IsKeyWork(workNamed(*net, 1, 3)));
        EXPECT_FALSE(net->IsKeyWork(workNamed(*net, 1, 2)));
        c.edit(*net);
        ASSERT_EQ(ids(*net), (std::vector<int>{1, 2, 3}));
        EXPECT_FALSE(net->IsKeyWork(workNamed(*net, 1, 3)));
        EXPECT_TRUE(net->IsKeyWork(workNamed(*net, 1, 2)));
        EXPECT_TRUE(net->IsKeyWork(workNamed(*net, 2, 3)));
    }
}

// Late times are taken over the works backwards, not over the node order: 2->3 overlaps more
// than it lasts, so node 3 (time 0) stands before node 2 (time 1), and node 2's late time
// needs node 3's first. The order's first work, 1->2, runs forward.
TEST(ScheduleEngine, late_times_follow_the_works_where_the_node_order_runs_back) {
    auto net = build(4, {{1, 2, 1}, {2, 3, 1, 3}, {3, 4, 2}, {1, 4, 10}});
    ASSERT_EQ(ids(*net), (std::vector<int>{1, 3, 2, 4}));
    auto late = [&](int id) { return net->GetNodeLastTime(net->Nodes().FindNode(id)); };
    EXPECT_EQ(late(4), 10.0f);
    EXPECT_EQ(late(3), 8.0f);
    EXPECT_EQ(late(2), 10.0f);
    EXPECT_EQ(late(1), 0.0f);
}

TEST(ScheduleEngine, a_dummy_between_parallel_works_carries_the_free_float) {
    auto net = build(3, {{1, 2, 4}, {1, 3, 2}, {3, 2, 0}});
    EXPECT_EQ(ids(*net), (std::vector<int>{1, 3, 2}));  // node 2 ends the network
    EXPECT_EQ(et(*net, 3), 2.0f);
    EXPECT_EQ(et(*net, 2), 4.0f);
    TWorkItem* shortWork = workNamed(*net, 1, 3);
    TWorkItem* dummy = workNamed(*net, 3, 2);
    EXPECT_TRUE(dummy->IsDummyWork());
    EXPECT_EQ(net->GetTotalTime(shortWork), 2.0f);
    EXPECT_EQ(net->GetFreeTime(shortWork), 0.0f);
    EXPECT_EQ(net->GetTotalTime(dummy), 2.0f);
    EXPECT_EQ(net->GetFreeTime(dummy), 2.0f);
    EXPECT_TRUE(net->IsKeyWork(workNamed(*net, 1, 2)));
    EXPECT_FALSE(net->IsKeyWork(shortWork));
    EXPECT_FALSE(net->IsKeyWork(dummy));
}

// Seven works, nodes created out of order and works in reverse; every value worked by hand.
TEST(ScheduleEngine, seven_works_every_node_and_work_value) {
    TQMRNetwork net;
    for (int i = 0; i < 5; ++i) net.InsertNode(1, 101 + i, 0);  // order 1, 6, 5, 4, 3, 2
    ASSERT_EQ(ids(net), (std::vector<int>{1, 6, 5, 4, 3, 2}));
    const std::vector<W> works = {{5, 6, 3, 1, 0}, {4, 5, 2, 0, 1}, {2, 5, 6}, {3, 4, 0},
                                  {2, 4, 2},       {1, 3, 4},       {1, 2, 3}};
    for (const W& w : works) {
        TWorkItem* item = net.Works().Add();
        item->SetCaption(QString("%1-%2").arg(w.from).arg(w.to));
        item->SetPriorNode(w.from);
        item->SetNextNode(w.to);
        item->SetContinueTime(w.d);
        item->SetParallelTime(w.p);
        item->SetDiapause(w.s);
    }
    EXPECT_EQ(ids(net), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(net.Nodes()[i]->Number(), i + 1);
    EXPECT_EQ(net.EarlyTimes, (std::vector<float>{0, 3, 4, 5, 9, 11}));
    EXPECT_EQ(net.LateTimes, (std::vector<float>{0, 3, 6, 6, 9, 11}));
    EXPECT_EQ(net.GetProjectDuration(), 11.0f);

    struct Row {
        const char* name;
        float es, ef, ls, lf, tf, ff;
        bool key;
    };
    // Works by start node, then by S - P ascending; equal ones keep the order they were added in.
    const Row rows[] = {
        {"1-3", 0, 4, 2, 6, 2, 0, false}, {"1-2", 0, 3, 0, 3, 0, 0, true},
        {"2-5", 3, 9, 3, 9, 0, 0, true},  {"2-4", 3, 5, 4, 6, 1, 0, false},
        {"3-4", 4, 4, 6, 6, 2, 1, false}, {"4-5", 6, 8, 7, 9, 1, 1, false},
        {"5-6", 8, 11, 8, 11, 0, 0, true},
    };
    ASSERT_EQ(net.Works().Count(), 7);
    for (int i = 0; i < 7; ++i) {
        const TWorkItem* w = net.Works()[i];
        const Row& r = rows[i];
        EXPECT_EQ(w->Caption(), QString::fromUtf8(r.name)) << i;
        EXPECT_EQ(net.GetEarlyStartTime(w), r.es) << r.name;
        EXPECT_EQ(net.GetEarlyFinishTime(w), r.ef) << r.name;
        EXPECT_EQ(net.GetLastStartTime(w), r.ls) << r.name;
        EXPECT_EQ(net.GetLastFinishTime(w), r.lf) << r.name;
        EXPECT_EQ(net.GetTotalTime(w), r.tf) << r.name;
        EXPECT_EQ(net.GetFreeTime(w), r.ff) << r.name;
        EXPECT_EQ(net.IsKeyWork(w), r.key) << r.name;
    }
    EXPECT_EQ(net.CountWorksStartingAt(2), 2);
    EXPECT_EQ(net.GetOutWork(2, 2)->Caption(), "2-4");
    EXPECT_EQ(net.GetInWork(5, 1)->Caption(), "2-5");
    EXPECT_EQ(net.GetInWork(5, 3), nullptr);
    EXPECT_EQ(net.CountInWorks(nullptr), 0);
}

TEST(ScheduleEngine, works_from_one_node_go_by_lag_minus_overlap_ties_keeping_order) {
    auto net = build(5, {{1, 2, 1, 0, 2}, {1, 3, 1, 1, 0}, {1, 4, 1}, {1, 5, 1, 0, 2}, {1, 5, 2}});
    std::vector<int> ends;
    for (int i = 0; i < 5; ++i) ends.push_back(net->Works()[i]->NextNode());
    EXPECT_EQ(ends, (std::vector<int>{3, 4, 5, 2, 5}));
    EXPECT_EQ(net->Works()[2]->ContinueTime(), 2.0f);  // the later of the two S - P = 0 ... ties
}

// Single-precision times: each sum is formed in double and rounded once to single.
TEST(ScheduleEngine, fractional_lags_are_summed_in_double_and_stored_as_single) {
    auto net = build(5, {{1, 2, 5, 0, 0.3}, {2, 3, 4, 0, 0.3}, {3, 4, 2.5, 0, 0.3}, {4, 5, 1, 0.1, 0.3}});
    float expect = 0;
    const double lag = 0.3f, overlap[] = {0, 0, 0, 0.1f}, dur[] = {5, 4, 2.5, 1};
    for (int i = 0; i < 4; ++i) {
        expect = static_cast<float>(static_cast<double>(expect) + dur[i] - overlap[i] + lag);
        EXPECT_EQ(net->EarlyTimes[static_cast<size_t>(i) + 1], expect) << i;
    }
    EXPECT_EQ(net->GetProjectDuration(), expect);
    for (int i = 0; i < 4; ++i) {
        const TWorkItem* w = net->Works()[i];
        EXPECT_EQ(net->GetFreeTime(w), 0.0f) << i;
        EXPECT_EQ(net->GetTotalTime(w), 0.0f) << i;
        EXPECT_TRUE(net->IsKeyWork(w)) << i;
    }
}

TEST(ScheduleEngine, no_path_between_finds_every_loop) {
    auto chain = build(3, {{1, 2, 1}, {2, 3, 1}});
    EXPECT_FALSE(chain->NoPathBetween(3, 1));
    EXPECT_TRUE(chain->NoPathBetween(1, 3));
    EXPECT_FALSE(chain->NoPathBetween(2, 2));  // a work from a node to itself
    // Node 1's first out-work reaches 3, its later one does not: still a loop.
    auto branch = build(4, {{1, 2, 1}, {2, 3, 1}, {1, 4, 1}});
    EXPECT_FALSE(branch->NoPathBetween(3, 1));
    EXPECT_TRUE(branch->NoPathBetween(3, 4));
    EXPECT_TRUE(branch->IsAncestor(branch->Nodes().FindNode(3), branch->Nodes().FindNode(1)));
    EXPECT_FALSE(branch->IsAncestor(branch->Nodes().FindNode(3), branch->Nodes().FindNode(4)));
    EXPECT_FALSE(branch->IsAncestor(nullptr, branch->Nodes().FindNode(1)));
}

TEST(ScheduleEngine, equal_times_put_predecessors_first_then_smaller_offsets) {
    // Nodes 2 and 3 both at day 2; a dummy runs from 3 into 2.
    auto net = build(3, {{1, 2, 2}, {1, 3, 2}, {3, 2, 0}});
    EXPECT_EQ(ids(*net), (std::vector<int>{1, 3, 2}));
    // No chain between 2 and 3: the smaller offset first, else the order stays.
    auto free = build(4, {{1, 2, 2}, {1, 3, 2}, {2, 4, 1}, {3, 4, 1}});
    EXPECT_EQ(ids(*free), (std::vector<int>{1, 2, 3, 4}));
    free->Nodes().FindNode(2)->SetOffset(1);
    free->Recompute();
    EXPECT_EQ(ids(*free), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(free->Nodes()[1]->Number(), 2);
}

TEST(ScheduleEngine, renumbering_closes_automatic_gaps_and_keeps_typed_ones) {
    struct Case {
        std::vector<int> before;
        std::vector<bool> automatic;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{1, 5, 6}, {true, true, true}, {1, 2, 3}},
        {{1, 5, 6}, {true, false, true}, {1, 5, 6}},
        {{1, 1, 2}, {true, true, true}, {1, 2, 3}},
        {{3, 2, 9}, {true, false, false}, {3, 4, 9}},
    };
    for (const Case& c : cases) {
        TQMRNetwork net;
        net.AddNode(101, 0);
        net.AddNode(101, 0);
        net.SetLoading(true);  // numbers as a file gives them
        for (int i = 0; i < 3; ++i) {
            net.Nodes()[i]->SetNumber(c.before[static_cast<size_t>(i)]);
            net.Nodes()[i]->SetAutoNumber(c.automatic[static_cast<size_t>(i)]);
        }
        net.SetLoading(false);
        net.RenumberNodes();
        std::vector<int> got;
        for (int i = 0; i < 3; ++i) got.push_back(net.Nodes()[i]->Number());
        EXPECT_EQ(got, c.after);
    }
}

TEST(ScheduleEngine, a_lone_start_node) {
    TQMRNetwork net;
    net.Recompute();
    EXPECT_EQ(net.GetProjectDuration(), 0.0f);
    EXPECT_EQ(net.EarlyTimes, std::vector<float>{0});
    EXPECT_EQ(net.LateTimes, std::vector<float>{0});
    EXPECT_EQ(net.GetMaxLane(), 101);
    EXPECT_EQ(net.GetMinLane(), 101);
}

TEST(ScheduleEngine, lanes_include_detours) {
    auto net = build(4, {{1, 2, 2}, {1, 3, 2}, {2, 4, 1}, {3, 4, 1}});
    net->Works()[0]->SetOffset(3);
    net->Works()[1]->SetOffset(-2);
    EXPECT_EQ(net->GetMaxLane(), 104);
    EXPECT_EQ(net->GetMinLane(), 99);
    net->Nodes().FindNode(4)->SetNodeY(-3);
    EXPECT_EQ(net->GetMinLane(), -3);
}

TEST(ScheduleEngine, the_offset_table_takes_the_first_largest_offset_of_each_time) {
    // 2 and 3 share day 2 and the dummy keeps 2 first: +2 before -2 keeps +2.
    auto net = build(5, {{1, 2, 2}, {2, 3, 0}, {3, 4, 1}, {4, 5, 1}});
    net->Nodes().FindNode(2)->SetOffset(2);
    net->Nodes().FindNode(3)->SetOffset(-2);
    net->Nodes().FindNode(4)->SetOffset(-0.5);
    net->SortNodesWorksAndOffsets();
    EXPECT_EQ(ids(*net), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(net->OffsetTable, (std::vector<TOffsetEntry>{{2, 2}, {3, -0.5f}}));
    // Without the chain the smaller offset comes first and wins the tie of magnitudes.
    auto loose = build(4, {{1, 2, 2}, {1, 3, 2}, {2, 4, 1}, {3, 4, 1}});
    loose->Nodes().FindNode(2)->SetOffset(2);
    loose->Nodes().FindNode(3)->SetOffset(-2);
    loose->Recompute();
    loose->BuildOffsetTable();
    EXPECT_EQ(loose->OffsetTable, (std::vector<TOffsetEntry>{{2, -2}}));
}

// The node order equals the literal pass-by-pass sort on random networks full of ties.
TEST(ScheduleEngine, node_sort_gives_the_order_of_the_literal_passes) {
    std::mt19937 rng(20261217);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const int n = 3 + static_cast<int>(rng() % 12);
        TQMRNetwork net;
        net.Works().BeginUpdate();
        // Hidden topological order = NewID; nodes sit in the collection in a random order.
        for (int i = 2; i <= n; ++i) net.InsertNode(1 + static_cast<int>(rng() % static_cast<unsigned>(i - 1)), 101, 0);
        for (int i = 0; i < n; ++i) net.Nodes()[i]->SetOffset(static_cast<double>(rng() % 3) * 0.5);
        const int m = static_cast<int>(rng() % static_cast<unsigned>(2 * n));
        for (int k = 0; k < m; ++k) {
            const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
            const int b = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
            if (a >= b) continue;
            TWorkItem* w = net.Works().Add();
            w->SetPriorNode(a);
            w->SetNextNode(b);
            w->SetContinueTime(static_cast<double>(rng() % 2));
            if (rng() % 5 == 0) w->SetParallelTime(1);
        }
        net.SetLoading(true);  // keep the works' bracket from recomputing
        net.Works().EndUpdate();
        net.SetLoading(false);
        net.ComputeEarlyTimes();

        std::vector<TNodeItem*> order;
        for (int i = 0; i < n; ++i) order.push_back(net.Nodes()[i]);
        auto time = [&](TNodeItem* x) { return net.EarlyTimes[static_cast<size_t>(x->Index())]; };
        auto precedes = [&](TNodeItem* r, TNodeItem* q) {
            return net.IsAncestor(q, r) || (q->Offset() > r->Offset() && !net.IsAncestor(r, q));
        };
        // Skip networks whose tie rule has a cycle inside one time: there the order is ours.
        std::vector<std::vector<char>> before(static_cast<size_t>(n), std::vector<char>(static_cast<size_t>(n), 0));
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                before[static_cast<size_t>(x)][static_cast<size_t>(y)] =
                    x != y && time(order[static_cast<size_t>(x)]) == time(order[static_cast<size_t>(y)]) &&
                    precedes(order[static_cast<size_t>(x)], order[static_cast<size_t>(y)]);
        for (int k = 0; k < n; ++k)
            for (int x = 0; x < n; ++x)
                for (int y = 0; y < n; ++y)
                    if (before[static_cast<size_t>(x)][static_cast<size_t>(k)] && before[static_cast<size_t>(k)][static_cast<size_t>(y)])
                        before[static_cast<size_t>(x)][static_cast<size_t>(y)] = 1;
        bool cyclic = false;
        for (int x = 0; x < n; ++x) cyclic = cyclic || before[static_cast<size_t>(x)][static_cast<size_t>(x)];
        if (cyclic) continue;
        bool settled = false;
        for (int pass = 0; pass < 200 && !settled; ++pass) {
            settled = true;
            for (int i = 0; i + 1 < n; ++i) {
                TNodeItem* q = order[static_cast<size_t>(i)];
                TNodeItem* r = order[static_cast<size_t>(i) + 1];
                if (time(r) < time(q)) {
                    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(i) + 1]);
                    settled = false;
                } else if (time(r) == time(q)) {
                    int at = i;
                    for (int j = i + 1; j < n; ++j) {
                        r = order[static_cast<size_t>(j)];
                        if (time(r) != time(q)) break;
                        if (!precedes(r, q)) continue;
                        std::rotate(order.begin() + at, order.begin() + j, order.begin() + j + 1);
                        ++at;
                        settled = false;
                    }
                }
            }
        }
        ASSERT_TRUE(settled);
        std::vector<TNodeItem*> initial;
        for (int i = 0; i < n; ++i) initial.push_back(net.Nodes()[i]);
        std::vector<float> times0 = net.EarlyTimes;
        net.SortNodes();
        bool same = true;
        for (int i = 0; i < n; ++i) same = same && net.Nodes()[i] == order[static_cast<size_t>(i)];
        if (!same) {
            QString msg;
            for (int i = 0; i < n; ++i) msg += QString("[%1 t%2 o%3] ").arg(initial[i]->NewID()).arg(times0[i]).arg(initial[i]->Offset());
            msg += "\nworks: ";
            for (int i = 0; i < net.Works().Count(); ++i) msg += QString("%1>%2 d%3 p%4, ").arg(net.Works()[i]->PriorNode()).arg(net.Works()[i]->NextNode()).arg(net.Works()[i]->ContinueTime()).arg(net.Works()[i]->ParallelTime());
            msg += "\nliteral: ";
            for (auto* x : order) msg += QString::number(x->NewID()) + " ";
            msg += "\nours: ";
            for (int i = 0; i < n; ++i) msg += QString::number(net.Nodes()[i]->NewID()) + " ";
            ADD_FAILURE() << msg.toStdString();
        }
        for (int i = 0; i < n; ++i) ASSERT_EQ(net.Nodes()[i], order[static_cast<size_t>(i)]) << round;
        ++compared;
    }
    EXPECT_GT(compared, 1500);
}

// Settling ties at once gives the order, numbers and times of running the passes, on random
// networks far from time order: blocks of up to a dozen nodes of one time, chains inside them,
// offsets that disagree with the chains (tie cycles included), works that shorten time.
TEST(ScheduleEngine, ties_settled_at_once_end_where_the_passes_end) {
    std::mt19937 rng(3702);
    int atOnce = 0, searched = 0, byPasses = 0;  // rounds whose sorts went each way
    for (int round = 0; round < 4000; ++round) {
        const int n = 3 + static_cast<int>(rng() % 40);
        const unsigned seed = static_cast<unsigned>(rng());
        auto make = [&] {
            std::mt19937 r(seed);
            auto net = std::make_unique<TQMRNetwork>();
            net->Works().BeginUpdate();
            for (int i = 2; i <= n; ++i) net->InsertNode(1 + static_cast<int>(r() % static_cast<unsigned>(i - 1)), 101, 0);
            const unsigned offsets = 1 + r() % 3;
            for (int i = 0; i < n; ++i) net->Nodes()[i]->SetOffset(static_cast<double>(r() % offsets));
            const int m = static_cast<int>(r() % static_cast<unsigned>(3 * n));
            for (int k = 0; k < m; ++k) {
                const int a = 1 + static_cast<int>(r() % static_cast<unsigned>(n));
                const int b = 1 + static_cast<int>(r() % static_cast<unsigned>(n));
                if (a >= b) continue;
                TWorkItem* w = net->Works().Add();
                w->SetPriorNode(a);
                w->SetNextNode(b);
                w->SetContinueTime(static_cast<double>(r() % 3));
                if (r() % 7 == 0) w->SetParallelTime(r() % 2 ? 1 : 3);
            }
            net->SetLoading(true);
            net->Works().EndUpdate();
            net->SetLoading(false);
            return net;
        };
        auto ours = make();
        auto passes = make();
        const TQMRNetwork::TieSettling before = TQMRNetwork::TieSettlingCounts();
        ours->Recompute();
        const TQMRNetwork::TieSettling after = TQMRNetwork::TieSettlingCounts();
        if (after.byPasses != before.byPasses) ++byPasses;
        else if (after.atOnce != before.atOnce) ++atOnce;
        if (after.searched != before.searched) ++searched;
        TQMRNetwork::SetRankedTiesAtOnce(false);
        passes->Recompute();
        TQMRNetwork::SetRankedTiesAtOnce(true);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(ours->Nodes()[i]->NewID(), passes->Nodes()[i]->NewID()) << round << " at " << i;
            ASSERT_EQ(ours->Nodes()[i]->Number(), passes->Nodes()[i]->Number()) << round;
        }
        ASSERT_EQ(ours->EarlyTimes, passes->EarlyTimes) << round;
        ASSERT_EQ(ours->LateTimes, passes->LateTimes) << round;
        for (int i = 0; i < ours->Works().Count(); ++i) {
            ASSERT_EQ(ours->Works()[i]->PriorNode(), passes->Works()[i]->PriorNode()) << round;
            ASSERT_EQ(ours->Works()[i]->NextNode(), passes->Works()[i]->NextNode()) << round;
        }
    }
    // Every way is taken: sorts settled wholly at once, some of them by searching a small
    // block's moves, and sorts left to the passes.
    EXPECT_GT(atOnce, 1000);
    EXPECT_GT(searched, 50);
    EXPECT_GT(byPasses, 500);
}

TEST(ScheduleEngine, an_undecided_tie_still_ends) {
    // 2 and 3 at one time, 2 before 3 by a chain; 4 at that time with an offset between theirs.
    auto net = build(5, {{1, 2, 1}, {2, 3, 0}, {1, 4, 1}, {3, 5, 1}, {4, 5, 1}});
    net->Nodes().FindNode(3)->SetOffset(0);
    net->Nodes().FindNode(2)->SetOffset(2);
    net->Nodes().FindNode(4)->SetOffset(1);
    net->Recompute();
    EXPECT_EQ(net->Nodes().Count(), 5);
    EXPECT_EQ(net->Nodes()[0]->NewID(), 1);
    EXPECT_EQ(net->Nodes()[4]->NewID(), 5);
}

// Times, key works and the work order equal the plain definitions (every question answered by
// scanning all works, recursions without memory) on random networks with fractional lags,
// overlaps and works that run back in time.
TEST(ScheduleEngine, remembered_searches_give_the_plain_definitions_results) {
    std::mt19937 rng(7);
    const double durations[] = {0, 0.5, 1, 2.5, 4};
    const double shifts[] = {0, 0, 0.3, 1.5};
    int keys = 0, others = 0;
    for (int round = 0; round < 300; ++round) {
        const int n = 2 + static_cast<int>(rng() % 9);
        TQMRNetwork net;
        net.Works().BeginUpdate();
        for (int i = 2; i <= n; ++i) net.InsertNode(1 + static_cast<int>(rng() % static_cast<unsigned>(i - 1)), 101, 0);
        const int m = static_cast<int>(rng() % static_cast<unsigned>(3 * n));
        for (int k = 0; k < m; ++k) {
            const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
            const int b = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
            if (a >= b) continue;
            TWorkItem* w = net.Works().Add();
            w->SetPriorNode(a);
            w->SetNextNode(b);
            w->SetContinueTime(durations[rng() % 5]);
            w->SetParallelTime(shifts[rng() % 4]);
            w->SetDiapause(shifts[rng() % 4]);
        }
        net.SetLoading(true);
        net.Works().EndUpdate();
        net.SetLoading(false);

        auto index = [&](int id) { return net.Nodes().FindNode(id)->Index(); };
        auto works = [&] {
            std::vector<TWorkItem*> v;
            for (int i = 0; i < net.Works().Count(); ++i) v.push_back(net.Works()[i]);
            return v;
        };
        // Early times by the recursion as defined, the -1 mark standing for "not yet".
        std::vector<float> et(static_cast<size_t>(n), -1.0f);
        std::function<float(int)> early = [&](int x) {
            float mx = 0;
            for (TWorkItem* w : works()) {
                if (w->NextNode() != net.Nodes()[x]->NewID()) continue;
                const int s = index(w->PriorNode());
                if (s == x) break;
                const float e = et[static_cast<size_t>(s)] != -1.0f ? et[static_cast<size_t>(s)] : early(s);
                const float v = static_cast<float>(double(e) + w->ContinueTime() - double(w->ParallelTime()) +
                                                   double(w->Diapause()));
                if (v > mx) mx = v;
            }
            return mx;
        };
        for (int i = 0; i < n; ++i) et[static_cast<size_t>(i)] = i == 0 ? 0.0f : early(i);
        net.ComputeEarlyTimes();
        ASSERT_EQ(net.EarlyTimes, et) << round;

        net.SortNodes();
        // Late times by the recursion over the works; the last node ends the project. A late
        // time within rounding of the early time is the early time.
        const float total = net.EarlyTimes.back();
        std::vector<float> lt(static_cast<size_t>(n), 0.0f);
        std::vector<char> known(static_cast<size_t>(n), 0);
        std::function<float(int)> late = [&](int x) {
            float& memo = lt[static_cast<size_t>(x)];
            if (known[static_cast<size_t>(x)]) return memo;
            known[static_cast<size_t>(x)] = 1;
            float mn = total;
            if (x < n - 1)
                for (TWorkItem* w : works()) {
                    if (w->PriorNode() != net.Nodes()[x]->NewID()) continue;
                    const float v = static_cast<float>(double(late(index(w->NextNode()))) - w->ContinueTime() +
                                                       double(w->ParallelTime()) - double(w->Diapause()));
                    if (v < mn) mn = v;
                }
            return memo = mn;
        };
        for (int i = 0; i < n; ++i) late(i);
        for (int i = 0; i < n; ++i)
            if (std::fabs(double(lt[size_t(i)]) - net.EarlyTimes[size_t(i)]) <= 0.001) lt[size_t(i)] = net.EarlyTimes[size_t(i)];
        net.ComputeLateTimes();
        ASSERT_EQ(net.LateTimes, lt) << round;

        // Works: repeated neighbour swaps.
        std::vector<TWorkItem*> order = works();
        auto lagOf = [](const TWorkItem* w) { return static_cast<float>(double(w->Diapause()) - w->ParallelTime()); };
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t i = 0; i + 1 < order.size(); ++i) {
                const int k1 = index(order[i]->PriorNode()), k2 = index(order[i + 1]->PriorNode());
                if (k2 < k1 || (k2 == k1 && lagOf(order[i]) > lagOf(order[i + 1]))) {
                    std::swap(order[i], order[i + 1]);
                    moved = true;
                }
            }
        }
        net.SortWorks();
        ASSERT_EQ(works(), order) << round;

        // Key works by the two recursive tests.
        std::function<bool(const TWorkItem*, bool)> test = [&](const TWorkItem* v, bool backward) {
            if (net.GetTotalTime(v) != 0) return false;
            const int node = backward ? v->PriorNode() : v->NextNode();
            bool any = false;
            for (TWorkItem* u : works()) {
                if ((backward ? u->NextNode() : u->PriorNode()) != node) continue;
                any = true;
                if (test(u, backward)) return true;
            }
            return !any;
        };
        for (TWorkItem* w : works()) {
            ASSERT_EQ(net.IsKeyWork(w), test(w, true) && test(w, false)) << round << " " << w->Index();
            ++(net.IsKeyWork(w) ? keys : others);
        }
    }
    EXPECT_GT(keys, 100);
    EXPECT_GT(others, 100);
}

namespace {

// Nodes 1..count placed in the collection in the order given (before any work exists), then
// the works added in one bracket: one recomputation from that order.
std::unique_ptr<TQMRNetwork> buildInOrder(const std::vector<int>& order, const std::vector<W>& works,
                                          const std::vector<std::pair<int, double>>& offsets = {}) {
    auto net = std::make_unique<TQMRNetwork>();
    for (size_t i = 1; i < order.size(); ++i) net->AddNode(101, 0);
    for (size_t i = 0; i < order.size(); ++i) net->Nodes().Move(net->Nodes().FindNode(order[i])->Index(), int(i));
    for (const auto& [id, offset] : offsets) net->Nodes().FindNode(id)->SetOffset(offset);
    net->Works().BeginUpdate();
    for (const W& w : works) {
        TWorkItem* item = net->Works().Add();
        item->SetPriorNode(w.from);
        item->SetNextNode(w.to);
        item->SetContinueTime(w.d);
        item->SetParallelTime(w.p);
        item->SetDiapause(w.s);
    }
    net->Works().EndUpdate();
    return net;
}

// Everything a recomputation decides, to compare two of them.
struct Outcome {
    std::vector<int> ids, numbers;
    std::vector<float> early, late, total, free;
    std::vector<bool> key;
    bool operator==(const Outcome&) const = default;
    friend void PrintTo(const Outcome& o, std::ostream* os) {
        *os << "order " << testing::PrintToString(o.ids) << " late " << testing::PrintToString(o.late)
            << " total floats " << testing::PrintToString(o.total) << " key " << testing::PrintToString(o.key);
    }
};

Outcome outcome(const TQMRNetwork& net) {
    Outcome o;
    o.ids = ids(net);
    for (int i = 0; i < net.Nodes().Count(); ++i) o.numbers.push_back(net.Nodes()[i]->Number());
    o.early = net.EarlyTimes;
    o.late = net.LateTimes;
    for (int i = 0; i < net.Works().Count(); ++i) {
        const TWorkItem* w = net.Works()[i];
        o.total.push_back(net.GetTotalTime(w));
        o.free.push_back(net.GetFreeTime(w));
        o.key.push_back(net.IsKeyWork(w));
    }
    return o;
}

int keyWorks(const TQMRNetwork& net) {
    int k = 0;
    for (int i = 0; i < net.Works().Count(); ++i) k += net.IsKeyWork(net.Works()[i]);
    return k;
}

}  // namespace

// Nodes X = 2 (offset 2), Y = 3 and Z = 4 (offset 1) share day 5, X leads to Y by a dummy: the
// tie rule asks for a cycle of moves. The order the nodes stood in holds, made topological,
// whatever order an earlier computation left; and nothing moves on a later recomputation.
TEST(ScheduleEngine, a_tie_cycle_keeps_the_order_before_it_and_settles) {
    const std::vector<W> works = {{1, 2, 5}, {2, 3, 0}, {1, 4, 5}};
    const std::vector<std::pair<int, double>> offsets = {{2, 2}, {4, 1}};
    struct Case {
        std::vector<int> before, after;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{1, 4, 2, 3}, {1, 4, 2, 3}},  // as the undecided passes used to leave it
        {{1, 3, 4, 2}, {1, 4, 2, 3}},  // Y before its predecessor X: the chain puts X first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before));
        auto net = buildInOrder(c.before, works, offsets);
        EXPECT_EQ(ids(*net), c.after);
        const Outcome first = outcome(*net);
        EXPECT_EQ(first.numbers, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(first.total, (std::vector<float>{0, 0, 0}));
        EXPECT_EQ(keyWorks(*net), 3);
        net->Recompute();
        EXPECT_EQ(outcome(*net), first);

        // One edit: Y and Z both lead to a new end node.
        TNodeItem* end = net->AddNode(101, 0);
        net->Works().BeginUpdate();
        for (int from : {3, 4}) {
            TWorkItem* w = net->Works().Add();
            w->SetPriorNode(from);
            w->SetNextNode(end->NewID());
            w->SetContinueTime(1);
        }
        net->Works().EndUpdate();
        std::vector<int> expected = c.after;
        expected.push_back(5);
        EXPECT_EQ(ids(*net), expected);
        EXPECT_EQ(net->GetProjectDuration(), 6.0f);
        for (int i = 0; i < net->Works().Count(); ++i) EXPECT_EQ(net->GetTotalTime(net->Works()[i]), 0.0f) << i;
        EXPECT_EQ(keyWorks(*net), 5);
        const Outcome edited = outcome(*net);
        net->Recompute();
        EXPECT_EQ(outcome(*net), edited);
    }
}

// A work that shortens time (D - P + S below 0) ends at node 3, which stands before its start
// node 2. Late times come from the network, not from what an earlier computation left.
TEST(ScheduleEngine, late_times_do_not_depend_on_the_edit_history) {
    const std::vector<W> works = {{1, 2, 5}, {2, 3, 1, 4}, {2, 5, 3}, {3, 4, 1}};
    auto direct = build(5, works);
    EXPECT_EQ(ids(*direct), (std::vector<int>{1, 3, 4, 2, 5}));
    // The same network reached through an edit that is taken back.
    auto edited = build(5, works);
    TWorkItem* shortening = workNamed(*edited, 2, 3);
    shortening->SetParallelTime(0);
    shortening->SetParallelTime(4);
    workNamed(*edited, 2, 5)->SetContinueTime(9);
    workNamed(*edited, 2, 5)->SetContinueTime(3);
    for (auto* net : {direct.get(), edited.get()}) {
        auto lt = [&](int id) { return net->GetNodeLastTime(net->Nodes().FindNode(id)); };
        EXPECT_EQ(lt(1), 0.0f);
        EXPECT_EQ(lt(2), 5.0f);
        EXPECT_EQ(lt(3), 7.0f);
        EXPECT_EQ(lt(4), 8.0f);
        EXPECT_EQ(lt(5), 8.0f);
        EXPECT_EQ(net->GetTotalTime(workNamed(*net, 2, 3)), 5.0f);
        EXPECT_EQ(net->GetTotalTime(workNamed(*net, 1, 2)), 0.0f);
    }
    EXPECT_EQ(outcome(*direct), outcome(*edited));
}

// An overlap of 0.3 day leaves the chain's floats a few single steps off zero: they are zero,
// and the works and nodes stay key. The early finish is rounded once from the double sum.
TEST(ScheduleEngine, fractional_overlaps_keep_a_chain_critical) {
    const std::vector<std::vector<W>> chains = {
        {{1, 2, 5, 0.3}},
        {{1, 2, 5, 0.3}, {2, 3, 4, 0.3}},
    };
    for (const auto& chain : chains) {
        auto net = build(int(chain.size()) + 1, chain);
        for (int i = 0; i < net->Works().Count(); ++i) {
            const TWorkItem* w = net->Works()[i];
            EXPECT_EQ(net->GetTotalTime(w), 0.0f) << i;
            EXPECT_EQ(net->GetFreeTime(w), 0.0f) << i;
            EXPECT_TRUE(net->IsKeyWork(w)) << i;
            const double es = net->GetNodeEarlyTime(net->Nodes().FindNode(w->PriorNode()));
            EXPECT_EQ(net->GetEarlyFinishTime(w),
                      static_cast<float>(es + w->ContinueTime() - double(w->ParallelTime()) + double(w->Diapause())));
        }
        EXPECT_EQ(net->LateTimes, net->EarlyTimes);  // every node key
    }
}

// Node 3 stands first but has in-works: the chain 1, 2, 3 takes the order and the early times
// are counted from node 1 in the same recomputation.
TEST(ScheduleEngine, a_first_node_with_in_works_gives_way_in_one_recomputation) {
    auto net = buildInOrder({3, 1, 2}, {{1, 2, 5}, {2, 3, 5}});
    EXPECT_EQ(ids(*net), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(net->GetProjectDuration(), 10.0f);
    EXPECT_EQ(net->EarlyTimes, (std::vector<float>{0, 5, 10}));
    EXPECT_EQ(net->LateTimes, (std::vector<float>{0, 5, 10}));
    EXPECT_EQ(keyWorks(*net), 2);
    const Outcome once = outcome(*net);
    net->Recompute();
    EXPECT_EQ(outcome(*net), once);
}

// Random networks with ties, offsets, dummies, fractional lags and overlaps, nodes entered out of
// order and first nodes with in-works.
TEST(ScheduleEngine, every_recomputation_leaves_a_sound_settled_schedule) {
    std::mt19937 rng(1517);
    const double durations[] = {0, 0, 0.5, 1, 2, 5};
    const double shifts[] = {0, 0, 0, 0.3, 1, 2.3, 6};
    int shortening = 0, tiedUp = 0;
    for (int round = 0; round < 400; ++round) {
        const int n = 2 + static_cast<int>(rng() % 14);
        TQMRNetwork net;
        net.Works().BeginUpdate();
        // NewID is a hidden topological order; the collection order is random.
        for (int i = 2; i <= n; ++i) net.InsertNode(static_cast<int>(rng() % static_cast<unsigned>(i)), 101, 0);
        for (int i = 0; i < n; ++i) net.Nodes()[i]->SetOffset(static_cast<double>(rng() % 3));
        const int m = static_cast<int>(rng() % static_cast<unsigned>(3 * n));
        bool shortens = false;
        for (int k = 0; k < m; ++k) {
            const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
            const int b = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
            if (a >= b) continue;
            TWorkItem* w = net.Works().Add();
            w->SetPriorNode(a);
            w->SetNextNode(b);
            w->SetContinueTime(durations[rng() % 6]);
            if (rng() % 3 == 0) w->SetParallelTime(shifts[rng() % 7]);
            if (rng() % 3 == 0) w->SetDiapause(shifts[rng() % 7]);
            shortens = shortens || double(w->ContinueTime()) - w->ParallelTime() + double(w->Diapause()) < 0;
        }
        net.SetLoading(true);
        net.Works().EndUpdate();
        net.SetLoading(false);
        net.Recompute();
        const Outcome first = outcome(net);
        net.Recompute();
        ASSERT_EQ(outcome(net), first) << round;
        shortening += shortens;
        if (shortens) continue;
        for (int i = 0; i < net.Works().Count(); ++i) {
            const TWorkItem* w = net.Works()[i];
            ASSERT_LT(net.Nodes().FindNode(w->PriorNode())->Index(), net.Nodes().FindNode(w->NextNode())->Index()) << round;
            ASSERT_GE(net.GetTotalTime(w), 0.0f) << round;
        }
        for (int i = 0; i + 1 < n; ++i) tiedUp += net.EarlyTimes[size_t(i)] == net.EarlyTimes[size_t(i) + 1];
    }
    EXPECT_GT(shortening, 40);
    EXPECT_GT(tiedUp, 400);
}

// A flow line whose works are lengthened and shortened by a few days, some below nothing: after
// every edit the node order is the one the literal passes give. Where a work runs back in time,
// a chain between two nodes of one time may dip to earlier nodes on its way.
TEST(ScheduleEngine, edits_that_run_works_back_in_time_keep_the_order_of_the_literal_passes) {
    constexpr int sections = 40, processes = 5;
    TQMRNetwork net;
    auto id = [](int g, int j) { return 1 + g * (processes + 1) + j; };
    net.Works().BeginUpdate();
    for (int i = 1; i < sections * (processes + 1); ++i) net.AddNode(101, 0);
    for (int g = 0; g < sections; ++g)
        for (int j = 0; j < processes; ++j) {
            TWorkItem* w = net.Works().Add();
            w->SetPriorNode(id(g, j));
            w->SetNextNode(id(g, j + 1));
            w->SetContinueTime(1 + (j * 5 + g * 3) % 4);
            if (g == 0) continue;
            TWorkItem* d = net.Works().Add();  // the crew moves on when the section before is done
            d->SetPriorNode(id(g - 1, j + 1));
            d->SetNextNode(id(g, j));
        }
    net.Works().EndUpdate();

    std::mt19937 rng(1218);
    int backInTime = 0;
    for (int round = 0; round < 300; ++round) {
        TWorkItem* w = net.Works()[static_cast<int>(rng() % static_cast<unsigned>(net.Works().Count()))];
        const int step = 1 + static_cast<int>(rng() % 3);
        net.SetLoading(true);  // the edit recomputes below, step by step
        w->SetContinueTime(w->ContinueTime() + (rng() % 2 ? step : -step));
        net.SetLoading(false);
        net.ComputeEarlyTimes();

        const int n = net.Nodes().Count();
        std::vector<TNodeItem*> order;
        for (int i = 0; i < n; ++i) order.push_back(net.Nodes()[i]);
        auto time = [&](TNodeItem* x) { return net.EarlyTimes[static_cast<size_t>(x->Index())]; };
        bool back = false;
        for (int i = 0; i < net.Works().Count(); ++i)
            back = back || time(net.Nodes().FindNode(net.Works()[i]->PriorNode())) >
                               time(net.Nodes().FindNode(net.Works()[i]->NextNode()));
        backInTime += back;
        // All offsets are equal: a node moves before another of its time when it leads to it.
        for (bool settled = false; !settled;) {
            settled = true;
            for (int i = 0; i + 1 < n; ++i) {
                TNodeItem* q = order[static_cast<size_t>(i)];
                if (time(order[static_cast<size_t>(i) + 1]) < time(q)) {
                    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(i) + 1]);
                    settled = false;
                    continue;
                }
                for (int j = i + 1, at = i; j < n && time(order[static_cast<size_t>(j)]) == time(q); ++j) {
                    if (!net.IsAncestor(q, order[static_cast<size_t>(j)])) continue;
                    std::rotate(order.begin() + at, order.begin() + j, order.begin() + j + 1);
                    ++at;
                    settled = false;
                }
            }
        }
        net.SortNodes();
        for (int i = 0; i < n; ++i) ASSERT_EQ(net.Nodes()[i], order[static_cast<size_t>(i)]) << round << " at " << i;
        net.ComputeLateTimes();
        net.SortWorks();
    }
    EXPECT_GT(backInTime, 150);
}
