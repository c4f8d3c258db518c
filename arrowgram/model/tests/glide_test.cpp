#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "app.h"
#include "glide.h"
#include "network.h"

namespace {

struct W {
    int from, to;
    double d;
    QString caption = QString();
    double p = 0;
};

// Nodes 1..count with the lanes given (101 for the rest), then the works in one bracket.
std::unique_ptr<TQMRNetwork> build(int count, const std::vector<W>& works, const std::map<int, int>& lanes = {}) {
    auto net = std::make_unique<TQMRNetwork>();
    for (int i = 2; i <= count; ++i) net->AddNode(101, 0);
    for (const auto& [id, lane] : lanes) net->Nodes().FindNode(id)->SetNodeY(lane);
    net->Works().BeginUpdate();
    for (const W& w : works) {
        TWorkItem* item = net->Works().Add();
        if (!w.caption.isEmpty()) item->SetCaption(w.caption);
        item->SetPriorNode(w.from);
        item->SetNextNode(w.to);
        item->SetContinueTime(w.d);
        item->SetParallelTime(w.p);
    }
    net->Works().EndUpdate();
    return net;
}

TWorkItem* work(TQMRNetwork& net, int from, int to) {
    for (int i = 0; i < net.Works().Count(); ++i)
        if (net.Works()[i]->PriorNode() == from && net.Works()[i]->NextNode() == to) return net.Works()[i];
    return nullptr;
}

std::vector<TWorkItem*> worksNamed(TQMRNetwork& net, const QString& caption) {
    std::vector<TWorkItem*> v;
    for (int i = 0; i < net.Works().Count(); ++i)
        if (net.Works()[i]->Caption() == caption) v.push_back(net.Works()[i]);
    return v;
}

void select(TQMRNetwork& net, const std::vector<std::pair<int, int>>& links) {
    net.SelectItems(nullptr, nullptr, false);
    for (const auto& [a, b] : links) net.Works().SelectWork(work(net, a, b), true);
}

int lane(TQMRNetwork& net, int id) { return net.Nodes().FindNode(id)->NodeY(); }

class Prompts : public testing::Test {
protected:
    void SetUp() override {
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        previous = platform::setPromptService(std::move(p));
    }
    void TearDown() override { platform::setPromptService(std::move(previous)); }
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> previous;
};

const QString kManyStarts = QStringLiteral("所选工作组成了一个多起点的工作组合，不能复制!");

}  // namespace

// ---- Copy and paste --------------------------------------------------------------------------

using CopyPaste = Prompts;

TEST_F(CopyPaste, a_chain_hangs_from_a_node_keeping_its_relative_lanes_and_fields) {
    // 1 -> 2 -> 3 (3 one lane lower); node 7 on lane 104 hangs from 1 by a work of its own.
    auto net = build(7, {{1, 2, 2, "甲"}, {2, 3, 3, "乙", 0.5}, {1, 7, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}},
                     {{3, 102}, {7, 104}});
    work(*net, 2, 3)->SetDiapause(0.3);
    work(*net, 2, 3)->SetLabor(12);
    work(*net, 2, 3)->SetWorkforce(4);
    work(*net, 2, 3)->SetOffset(1);
    select(*net, {{1, 2}, {2, 3}});
    EXPECT_FALSE(net->CanPaste());  // nothing copied yet
    ASSERT_TRUE(net->CanCopy());
    ASSERT_TRUE(net->CopySelectedWorks());
    const int worksBefore = net->Works().Count(), nodesBefore = net->Nodes().Count();

    net->SelectItems(net->Nodes().FindNode(7), nullptr, false);
    ASSERT_TRUE(net->CanPaste());
    ASSERT_TRUE(net->PasteTemplate(net->Nodes().FindNode(7), nullptr));
    EXPECT_EQ(net->Works().Count(), worksBefore + 2);
    EXPECT_EQ(net->Nodes().Count(), nodesBefore + 2);
    // New nodes 8 and 9: the copies of 2 and 3.
    TWorkItem* a = work(*net, 7, 8);
    TWorkItem* b = work(*net, 8, 9);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(lane(*net, 8), 104);
    EXPECT_EQ(lane(*net, 9), 105);
    EXPECT_EQ(a->Caption(), "甲");
    EXPECT_EQ(b->Caption(), "乙");
    EXPECT_EQ(b->ContinueTime(), 3.0f);
    EXPECT_EQ(b->ParallelTime(), 0.5f);
    EXPECT_EQ(b->Diapause(), 0.3f);
    EXPECT_EQ(b->Labor(), 12.0f);
    EXPECT_EQ(b->Workforce(), 4);
    EXPECT_EQ(b->Offset(), 1);
    // The group follows its anchor in the node order and is numbered in it.
    const int at7 = net->Nodes().FindNode(7)->Index();
    EXPECT_GT(net->Nodes().FindNode(8)->Index(), at7);
    EXPECT_GT(net->Nodes().FindNode(9)->Index(), net->Nodes().FindNode(8)->Index());
    EXPECT_TRUE(net->Modified);
    EXPECT_EQ(net->GetEarlyFinishTime(b), net->GetNodeEarlyTime(net->Nodes().FindNode(7)) + 2 + 3 - 0.5f + 0.3f);

    // A second paste is a second, independent group; the buffer still maps nothing.
    ASSERT_TRUE(net->PasteTemplate(net->Nodes().FindNode(7), nullptr));
    EXPECT_TRUE(work(*net, 7, 10) && work(*net, 10, 11));
    for (const TGNodeItem& g : net->CopyBuffer()->GNodes) EXPECT_EQ(g.New, -1);
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(CopyPaste, a_group_with_two_starts_is_refused_and_the_earlier_copy_stays) {
    auto net = build(4, {{1, 2, 1}, {1, 3, 1}, {2, 4, 1}, {3, 4, 1}});
    select(*net, {{1, 2}});
    ASSERT_TRUE(net->CopySelectedWorks());
    const TGlideTemplet* first = net->CopyBuffer();
    select(*net, {{2, 4}, {3, 4}});
    EXPECT_FALSE(net->CopySelectedWorks());
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text, kManyStarts);
    EXPECT_EQ(net->CopyBuffer(), first);
    ASSERT_EQ(first->GWorks.size(), 1u);
    // Nothing selected: nothing to copy either.
    net->SelectItems(nullptr, nullptr, false);
    EXPECT_FALSE(net->CanCopy());
    EXPECT_FALSE(net->CopySelectedWorks());
    EXPECT_EQ(prompts->asked.size(), 2u);
}

// Pasting onto a work: the work and its end node go, and what left that node leaves the group.
TEST_F(CopyPaste, a_group_pasted_onto_a_work_takes_its_place) {
    auto net = build(5, {{1, 2, 2}, {2, 3, 1}, {3, 4, 1}, {4, 5, 4}, {2, 5, 1}});
    select(*net, {{2, 3}, {3, 4}});
    ASSERT_TRUE(net->CopySelectedWorks());
    // Onto 4 -> 5: 4 is the anchor, 5 is replaced by z (node 7), the end of the last copy.
    ASSERT_TRUE(net->PasteTemplate(nullptr, work(*net, 4, 5)));
    EXPECT_EQ(net->Nodes().FindNode(5), nullptr);
    EXPECT_EQ(work(*net, 4, 5), nullptr);
    EXPECT_TRUE(work(*net, 4, 6) && work(*net, 6, 7));
    EXPECT_TRUE(work(*net, 2, 7));  // ended at 5, now at z
    EXPECT_EQ(net->Works().Count(), 6);

    // What left the replaced end node leaves z.
    auto chain = build(4, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
    select(*chain, {{1, 2}});
    ASSERT_TRUE(chain->CopySelectedWorks());
    ASSERT_TRUE(chain->PasteTemplate(nullptr, work(*chain, 2, 3)));
    EXPECT_EQ(chain->Nodes().FindNode(3), nullptr);
    EXPECT_TRUE(work(*chain, 2, 5) && work(*chain, 5, 4));
    EXPECT_EQ(chain->GetProjectDuration(), 3.0f);
}

// An overlap longer than its work puts a start node after the node it follows, so the copy
// lists a work before the work that reaches its start. The paste still places every work.
TEST_F(CopyPaste, works_copied_out_of_order_are_pasted_in_an_order_that_places_them) {
    auto net = build(5, {{1, 2, 1, "a"}, {2, 3, 1, "b", 5}, {3, 4, 3, "c"}});
    ASSERT_EQ(net->Works()[1]->Caption(), "c");  // node 3 stands before node 2
    select(*net, {{1, 2}, {2, 3}, {3, 4}});
    ASSERT_TRUE(net->CopySelectedWorks());
    ASSERT_TRUE(net->PasteTemplate(net->Nodes().FindNode(5), nullptr));
    const TNodeItem* anchor = net->Nodes().FindNode(5);
    auto copyOf = [&](const QString& name) {  // the one that ends at a new node
        for (TWorkItem* w : worksNamed(*net, name))
            if (w->NextNode() > 5) return w;
        return static_cast<TWorkItem*>(nullptr);
    };
    TWorkItem* a = copyOf("a");
    TWorkItem* b = copyOf("b");
    TWorkItem* c = copyOf("c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->PriorNode(), anchor->NewID());
    EXPECT_EQ(b->PriorNode(), a->NextNode());
    EXPECT_EQ(c->PriorNode(), b->NextNode());
    EXPECT_EQ(net->Nodes().Count(), 8);
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(CopyPaste, pasting_needs_a_copy_and_a_target) {
    auto net = build(2, {{1, 2, 1}});
    EXPECT_FALSE(net->PasteTemplate(net->Nodes().FindNode(2), nullptr));
    select(*net, {{1, 2}});
    ASSERT_TRUE(net->CopySelectedWorks());
    EXPECT_FALSE(net->PasteTemplate(nullptr, nullptr));
    EXPECT_EQ(net->Works().Count(), 1);
    // Another network has its own, empty buffer.
    TQMRNetwork other;
    other.Nodes().SelectNode(other.Nodes()[0], false);
    EXPECT_FALSE(other.CanPaste());
}

// ---- Flow lines ------------------------------------------------------------------------------

namespace {

std::vector<QStringList> matrix(int processes, int sections, const QString& rhythm = "1") {
    std::vector<QStringList> m;
    for (int j = 1; j <= processes; ++j) {
        QStringList row{QStringLiteral("过程%1").arg(j)};
        for (int k = 1; k <= sections; ++k) row << rhythm;
        m.push_back(row);
    }
    return m;
}

struct Roles {
    std::vector<TWorkItem*> dummies;
    std::map<QString, std::vector<TWorkItem*>> processes;  // by name, in collection order
};

Roles roles(TQMRNetwork& net) {
    Roles r;
    for (int i = 0; i < net.Works().Count(); ++i) {
        TWorkItem* w = net.Works()[i];
        if (w->IsDummyWork()) r.dummies.push_back(w);
        else r.processes[w->Caption()].push_back(w);
    }
    return r;
}

// Process works of one name by early start: one per section, in section order.
std::vector<TWorkItem*> bySection(TQMRNetwork& net, std::vector<TWorkItem*> v) {
    std::stable_sort(v.begin(), v.end(), [&](const TWorkItem* a, const TWorkItem* b) {
        return net.GetEarlyStartTime(a) < net.GetEarlyStartTime(b);
    });
    return v;
}

}  // namespace

TEST(FlowLine, three_processes_over_three_sections) {
    TQMRNetwork net;
    TNodeItem* anchor = net.Nodes()[0];
    ASSERT_TRUE(net.BuildFlowNetwork(anchor, nullptr, 1, matrix(3, 3)));
    EXPECT_EQ(net.Nodes().Count(), 1 + 9);
    Roles r = roles(net);
    EXPECT_EQ(r.dummies.size(), 4u);
    ASSERT_EQ(r.processes.size(), 3u);
    std::vector<std::vector<TWorkItem*>> p;  // p[j][g]
    for (int j = 1; j <= 3; ++j) {
        auto v = bySection(net, r.processes[QStringLiteral("过程%1").arg(j)]);
        ASSERT_EQ(v.size(), 3u);
        p.push_back(v);
    }
    auto node = [&](int id) { return net.Nodes().FindNode(id); };
    auto startLane = [&](const TWorkItem* w) { return node(w->PriorNode())->NodeY(); };
    auto endOf = [&](const TWorkItem* w) { return node(w->NextNode()); };
    // Section 1 on lanes 101 and 103: process 3 ends one lane pair lower.
    EXPECT_EQ(p[0][0]->PriorNode(), 1);
    EXPECT_EQ(endOf(p[0][0])->NodeY(), 101);
    EXPECT_EQ(endOf(p[1][0])->NodeY(), 101);
    EXPECT_EQ(endOf(p[2][0])->NodeY(), 103);
    // The end of process 3 in section 1 gets offset 2 and starts process 3 of section 2.
    EXPECT_EQ(endOf(p[2][0])->Offset(), 2.0f);
    EXPECT_EQ(p[2][1]->PriorNode(), p[2][0]->NextNode());
    EXPECT_EQ(endOf(p[2][1])->NodeY(), 105);
    // Section 2: one join node of offset 2 on lane 103 where processes 1 and 2 meet.
    const TNodeItem* join = node(p[1][1]->PriorNode());
    EXPECT_EQ(join->NodeY(), 103);
    EXPECT_EQ(join->Offset(), 2.0f);
    EXPECT_TRUE(work(net, p[1][0]->NextNode(), join->NewID()));  // process 2 left section 1
    EXPECT_TRUE(work(net, p[0][1]->NextNode(), join->NewID()));  // process 1 left section 2
    EXPECT_EQ(startLane(p[0][1]), 101);
    EXPECT_EQ(endOf(p[0][1])->NodeY(), 103);
    // Section 3 on lane 105; process 2 ends where process 3 of section 2 ended.
    EXPECT_EQ(p[1][2]->NextNode(), p[2][1]->NextNode());
    EXPECT_EQ(endOf(p[0][2])->NodeY(), 105);
    EXPECT_EQ(endOf(p[2][2])->NodeY(), 105);
    // Process 3 works lie vertical-first; the others keep the default.
    for (int g = 0; g < 3; ++g) {
        EXPECT_FALSE(p[2][size_t(g)]->HorizontalLine());
        EXPECT_TRUE(p[0][size_t(g)]->HorizontalLine());
    }
    // Dummies keep the constructor caption.
    for (const TWorkItem* d : r.dummies) EXPECT_TRUE(d->Caption().startsWith(QStringLiteral("工作")));
    // The nodes stand in time order, numbered 1..10; the schedule is that of the recurrence.
    for (int i = 0; i < net.Nodes().Count(); ++i) EXPECT_EQ(net.Nodes()[i]->Number(), i + 1);
    EXPECT_EQ(net.GetProjectDuration(), 5.0f);
}

TEST(FlowLine, two_by_two_has_parallel_works_and_no_dummy) {
    TQMRNetwork net;
    ASSERT_TRUE(net.BuildFlowNetwork(net.Nodes()[0], nullptr, 1, matrix(2, 2)));
    Roles r = roles(net);
    EXPECT_TRUE(r.dummies.empty());
    EXPECT_EQ(net.Nodes().Count(), 1 + 3);
    auto p1 = bySection(net, r.processes["过程1"]);
    auto p2 = bySection(net, r.processes["过程2"]);
    EXPECT_EQ(p1[1]->PriorNode(), p2[0]->PriorNode());
    EXPECT_EQ(p1[1]->NextNode(), p2[0]->NextNode());
    EXPECT_EQ(net.Nodes().FindNode(p2[1]->NextNode())->NodeY(), 103);  // L(G), not L(G) + 2
}

TEST(FlowLine, five_processes_over_two_sections_join_in_the_last_section) {
    TQMRNetwork net;
    ASSERT_TRUE(net.BuildFlowNetwork(net.Nodes()[0], nullptr, 1, matrix(5, 2)));
    Roles r = roles(net);
    ASSERT_EQ(r.dummies.size(), 3u);
    std::vector<std::vector<TWorkItem*>> p;
    for (int j = 1; j <= 5; ++j) p.push_back(bySection(net, r.processes[QStringLiteral("过程%1").arg(j)]));
    // From the ends of processes 2, 3, 4 in section 1 into the ends of 1, 2, 3 in section 2.
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(work(net, p[size_t(j) + 1][0]->NextNode(), p[size_t(j)][1]->NextNode())) << j;
}

TEST(FlowLine, two_layers_repeat_the_rhythms_and_continue_the_lanes) {
    TQMRNetwork net;
    std::vector<QStringList> m = {{"挖土", "1", "2"}, {"垫层", "3", "1"}};
    ASSERT_TRUE(net.BuildFlowNetwork(net.Nodes()[0], nullptr, 2, m));
    auto dig = bySection(net, worksNamed(net, "挖土"));
    ASSERT_EQ(dig.size(), 4u);
    const float expected[] = {1, 2, 1, 2};
    for (size_t g = 0; g < 4; ++g) {
        EXPECT_EQ(dig[g]->ContinueTime(), expected[g]) << g;
        EXPECT_EQ(net.Nodes().FindNode(dig[g]->PriorNode())->NodeY(), g == 0 ? 101 : 101 + 2 * (int(g) - 1)) << g;
    }
}

TEST(FlowLine, generated_onto_a_work_it_becomes_the_last_process_work) {
    auto net = build(3, {{1, 2, 4, "原工作"}, {2, 3, 1}});
    TWorkItem* given = work(*net, 1, 2);
    ASSERT_TRUE(net->BuildFlowNetwork(net->Nodes().FindNode(2), given, 1, matrix(3, 2, "2.3")));
    EXPECT_EQ(given->Caption(), "过程3");
    EXPECT_EQ(given->ContinueTime(), 2.3f);  // unrounded
    EXPECT_EQ(given->NextNode(), 2);
    EXPECT_NE(given->PriorNode(), 1);
    EXPECT_EQ(bySection(*net, worksNamed(*net, "过程1")).front()->PriorNode(), 1);  // anchor: the work's start
    EXPECT_TRUE(work(*net, 2, 3));  // what followed the work still follows it
    // The end node stands right after the work's new start node before the sort; it ends last.
    EXPECT_EQ(net->Nodes()[net->Nodes().Count() - 1]->NewID(), 3);
}

TEST(FlowLine, too_few_processes_or_sections_and_bad_rhythms_build_nothing) {
    struct Case {
        int layers;
        std::vector<QStringList> m;
    };
    const Case cases[] = {
        {1, {{"a", "1", "1"}}},              // one process
        {1, {{"a", "1"}, {"b", "1"}}},       // one section
        {0, {{"a", "1", "1"}, {"b", "1", "1"}}},
        {1, {{"a", "1", "x"}, {"b", "1", "1"}}},
        {1, {{"a", "1", "0"}, {"b", "1", "1"}}},
        {1, {{"a", "1", "1"}, {"b", "1"}}},  // ragged
    };
    for (const Case& c : cases) {
        TQMRNetwork net;
        EXPECT_FALSE(net.BuildFlowNetwork(net.Nodes()[0], nullptr, c.layers, c.m));
        EXPECT_EQ(net.Works().Count(), 0);
        EXPECT_EQ(net.Nodes().Count(), 1);
    }
    TQMRNetwork net;
    EXPECT_FALSE(net.BuildFlowNetwork(nullptr, nullptr, 1, matrix(2, 2)));

    // Node identifiers near their limit: refused whole, with the reason, before any node is made.
    TQMRNetwork full;
    full.Nodes()[0]->SetNewID(kMaxNodeNewID - 5);
    QString reason;
    EXPECT_FALSE(full.BuildFlowNetwork(full.Nodes()[0], nullptr, 1, matrix(3, 3), &reason));
    EXPECT_EQ(reason, QString::fromUtf8("节点标识已达上限，不能再增加节点"));
    EXPECT_EQ(full.Nodes().Count(), 1);
    EXPECT_EQ(full.Works().Count(), 0);
}

// The schedule of a flow line: process j starts in section g when process j - 1 has left it
// and process j has left section g - 1.
TEST(FlowLine, early_starts_follow_the_flow_line_recurrence) {
    struct Case {
        int processes, sections, layers;
        std::vector<std::vector<double>> rhythms;  // per process, per section
    };
    const Case cases[] = {
        {2, 3, 1, {{1, 2, 1}, {2, 1, 3}}},
        {3, 2, 2, {{0.5, 1.5}, {2, 2}, {1, 0.5}}},
        {4, 3, 1, {{2.3, 1.7, 3.1}, {0.9, 2.2, 1.3}, {4.4, 0.3, 2.6}, {1.1, 1.9, 0.7}}},
        {3, 4, 1, {{3, 3, 3, 3}, {1, 1, 1, 1}, {2, 2, 2, 2}}},
        {5, 2, 3, {{1, 2}, {2.3, 2.3}, {1, 1}, {0.5, 4}, {3, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<QStringList> m;
        for (int j = 0; j < c.processes; ++j) {
            QStringList row{QStringLiteral("P%1").arg(j + 1)};
            for (double t : c.rhythms[size_t(j)]) row << QString::number(t);
            m.push_back(row);
        }
        TQMRNetwork net;
        ASSERT_TRUE(net.BuildFlowNetwork(net.Nodes()[0], nullptr, c.layers, m));
        const int G = c.sections * c.layers;
        std::vector<std::vector<float>> T(size_t(c.processes) + 1, std::vector<float>(size_t(G) + 1, 0.0f));
        for (int j = 1; j <= c.processes; ++j) {
            auto works = bySection(net, worksNamed(net, QStringLiteral("P%1").arg(j)));
            ASSERT_EQ(int(works.size()), G);
            for (int g = 1; g <= G; ++g) {
                const float start = std::max(T[size_t(j) - 1][size_t(g)], T[size_t(j)][size_t(g) - 1]);
                const float t = static_cast<float>(c.rhythms[size_t(j) - 1][size_t((g - 1) % c.sections)]);
                T[size_t(j)][size_t(g)] = static_cast<float>(double(start) + double(t));
                EXPECT_EQ(net.GetEarlyStartTime(works[size_t(g) - 1]), start) << j << "," << g;
                EXPECT_TRUE(net.IsKeyWork(works[size_t(g) - 1]) || net.GetTotalTime(works[size_t(g) - 1]) > 0);
            }
        }
        EXPECT_EQ(net.GetProjectDuration(), T[size_t(c.processes)][size_t(G)]);
        // Every node after its predecessors, no float below zero.
        for (int i = 0; i < net.Works().Count(); ++i) {
            const TWorkItem* w = net.Works()[i];
            EXPECT_LT(net.Nodes().FindNode(w->PriorNode())->Index(), net.Nodes().FindNode(w->NextNode())->Index());
            EXPECT_GE(net.GetTotalTime(w), 0.0f);
        }
    }
}

namespace {

// The generator as it placed its nodes before, each one next to the node it hangs from (the
// order the sort had to untangle, one place per pass): the oracle for where the nodes end.
void flowLineNextToAnchors(TQMRNetwork& net, TNodeItem* node, TWorkItem* work, int layers,
                           const std::vector<QStringList>& matrix) {
    const int P = int(matrix.size()), S = int(matrix[0].size()) - 1, G = layers * S;
    TNodeItem* anchor = work ? net.Nodes().FindNode(work->PriorNode()) : node;
    const int lane0 = anchor->NodeY();
    auto lane = [lane0](int g) { return lane0 + 2 * (g - 1); };
    auto after = [&](const TNodeItem* x, int nodeLane, double offset) {
        return net.InsertNode(x->Index() + 1, nodeLane, offset);
    };
    auto rhythm = [&](int j, int g) { return matrix[size_t(j) - 1][(g - 1) % S + 1].toDouble(); };
    auto addWork = [&](TNodeItem* a, TNodeItem* e, int j, int g) {
        TWorkItem* w = net.Works().Add();
        w->SetCaption(matrix[size_t(j) - 1][0]);
        w->SetPriorNode(a->NewID());
        w->SetNextNode(e->NewID());
        w->StoreContinueTime(rhythm(j, g));
        if (j == P) w->SetHorizontalLine(false);
    };
    auto addDummy = [&](TNodeItem* from, TNodeItem* to) {
        TWorkItem* w = net.Works().Add();
        w->SetPriorNode(from->NewID());
        w->SetNextNode(to->NewID());
    };
    net.Nodes().BeginUpdate();
    net.Works().BeginUpdate();
    std::vector<TNodeItem*> prev(size_t(P) + 1, nullptr), cur(prev);
    TNodeItem* a = anchor;
    for (int j = 1; j <= P; ++j) {
        cur[size_t(j)] = after(a, j == P ? lane(1) + 2 : lane(1), 0);
        addWork(a, cur[size_t(j)], j, 1);
        a = cur[size_t(j)];
    }
    for (int g = 2; g < G; ++g) {
        prev.swap(cur);
        a = prev[1];
        for (int j = 1; j <= P; ++j) {
            TNodeItem* e = after(a, j == P ? lane(g) + 2 : lane(g), 0);
            cur[size_t(j)] = e;
            addWork(a, e, j, g);
            if (j <= P - 2) {
                TNodeItem* join = after(prev[size_t(j) + 1], lane(g), 2);
                addDummy(prev[size_t(j) + 1], join);
                addDummy(e, join);
                a = join;
            } else if (j == P - 1) {
                a = prev[size_t(P)];
                a->SetOffset(2);
                addDummy(e, a);
            }
        }
    }
    prev.swap(cur);
    a = prev[1];
    for (int j = 1; j <= P - 2; ++j) {
        TNodeItem* e = after(a, lane(G), 0);
        addWork(a, e, j, G);
        addDummy(prev[size_t(j) + 1], e);
        a = e;
    }
    TNodeItem* meet = prev[size_t(P)];
    addWork(a, meet, P - 1, G);
    if (work) {
        work->SetCaption(matrix[size_t(P) - 1][0]);
        work->StoreContinueTime(rhythm(P, G));
        work->SetPriorNode(meet->NewID());
        if (TNodeItem* end = net.Nodes().FindNode(work->NextNode())) {
            const int at = meet->Index();
            net.Nodes().Move(end->Index(), end->Index() < at ? at : at + 1);
        }
    } else {
        addWork(meet, after(meet, lane(G), 0), P, G);
    }
    net.Works().EndUpdate();
    net.Nodes().EndUpdate();
    net.UpdateOffsetZones();
}

// A small random network in schedule order for a flow line to hang from: chains of works with
// durations from a few values, so that its nodes share times with the flow line's.
void randomSurroundings(TQMRNetwork& net, std::mt19937& rng, const std::vector<double>& values) {
    const int n = int(rng() % 8);
    for (int i = 0; i < n; ++i) net.InsertNode(1 + int(rng() % unsigned(net.Nodes().Count())), 101 + 2 * int(rng() % 3), 0);
    for (int i = 0; i < net.Nodes().Count(); ++i) net.Nodes()[i]->SetOffset(double(rng() % 3));
    net.Works().BeginUpdate();
    for (int k = 0; k < 2 * n; ++k) {
        const int a = 1 + int(rng() % unsigned(n + 1)), b = 1 + int(rng() % unsigned(n + 1));
        if (a >= b) continue;
        TWorkItem* w = net.Works().Add();
        w->SetPriorNode(a);
        w->SetNextNode(b);
        w->SetContinueTime(values[rng() % values.size()]);
    }
    net.Works().EndUpdate();
}

}  // namespace

// The generator and the sort that closes it end in the very nodes, order, numbers, times and
// works that inserting each node next to its anchor and sorting pass by pass gave: flow lines
// of every shape with rhythms full of ties (one rhythm throughout, one per process, one per
// section of each process), hung from a node or a work of random networks.
TEST(FlowLine, ends_where_inserting_by_anchors_and_sorting_pass_by_pass_ended) {
    const std::vector<std::vector<double>> valueSets = {{1}, {1, 2}, {1, 2, 3}, {0.5, 1, 1.5, 2.3}, {2, 4, 0.3}};
    enum Rhythms { kEqual, kPerProcess, kMixed };
    std::mt19937 rng(3701);
    int compared = 0;
    int atOnce[3] = {}, byPasses = 0;  // rounds by the way the generator's sort went, by rhythms
    for (int round = 0; round < 900; ++round) {
        const Rhythms rhythms = Rhythms(round % 3);
        const int P = 2 + int(rng() % 9), S = 1 + int(rng() % 6), layers = 1 + int(rng() % 3);
        if (S * layers < 2) continue;
        const std::vector<double>& values = valueSets[rng() % valueSets.size()];
        const double one = values[rng() % values.size()];
        std::vector<QStringList> m;
        for (int j = 1; j <= P; ++j) {
            QStringList row{QStringLiteral("过程%1").arg(j)};
            const double own = values[rng() % values.size()];
            for (int k = 1; k <= S; ++k)
                row << QString::number(rhythms == kEqual ? one : rhythms == kPerProcess ? own : values[rng() % values.size()]);
            m.push_back(row);
        }
        const unsigned seed = unsigned(rng());
        const bool onWork = rng() % 2;
        TQMRNetwork ours, oracle;
        for (TQMRNetwork* net : {&ours, &oracle}) {
            std::mt19937 same(seed);
            randomSurroundings(*net, same, values);
        }
        // The same node or work in both.
        const int pick = int(rng() % 1000);
        TNodeItem* node = nullptr;
        TWorkItem* w = nullptr;
        TNodeItem* oracleNode = nullptr;
        TWorkItem* oracleWork = nullptr;
        if (onWork && ours.Works().Count() > 0) {
            w = ours.Works()[pick % ours.Works().Count()];
            oracleWork = oracle.Works()[pick % oracle.Works().Count()];
        } else {
            node = ours.Nodes()[pick % ours.Nodes().Count()];
            oracleNode = oracle.Nodes()[pick % oracle.Nodes().Count()];
        }
        const TQMRNetwork::TieSettling before = TQMRNetwork::TieSettlingCounts();
        ASSERT_TRUE(ours.BuildFlowNetwork(node, w, layers, m));
        const TQMRNetwork::TieSettling after = TQMRNetwork::TieSettlingCounts();
        if (after.byPasses != before.byPasses) ++byPasses;
        else if (after.atOnce != before.atOnce) ++atOnce[rhythms];
        TQMRNetwork::SetRankedTiesAtOnce(false);  // the passes, one after another
        flowLineNextToAnchors(oracle, oracleNode, oracleWork, layers, m);
        TQMRNetwork::SetRankedTiesAtOnce(true);

        const std::string at = "round " + std::to_string(round);
        ASSERT_EQ(ours.Nodes().Count(), oracle.Nodes().Count()) << at;
        for (int i = 0; i < ours.Nodes().Count(); ++i) {
            const TNodeItem* x = ours.Nodes()[i];
            const TNodeItem* y = oracle.Nodes()[i];
            ASSERT_EQ(x->NewID(), y->NewID()) << at << " node " << i;
            ASSERT_EQ(x->Number(), y->Number()) << at;
            ASSERT_EQ(x->NodeY(), y->NodeY()) << at;
            ASSERT_EQ(x->Offset(), y->Offset()) << at;
        }
        ASSERT_EQ(ours.EarlyTimes, oracle.EarlyTimes) << at;
        ASSERT_EQ(ours.LateTimes, oracle.LateTimes) << at;
        ASSERT_EQ(ours.Works().Count(), oracle.Works().Count()) << at;
        for (int i = 0; i < ours.Works().Count(); ++i) {
            const TWorkItem* x = ours.Works()[i];
            const TWorkItem* y = oracle.Works()[i];
            ASSERT_EQ(x->PriorNode(), y->PriorNode()) << at << " work " << i;
            ASSERT_EQ(x->NextNode(), y->NextNode()) << at;
            ASSERT_EQ(x->Caption(), y->Caption()) << at;
            ASSERT_EQ(x->ContinueTime(), y->ContinueTime()) << at;
            ASSERT_EQ(ours.GetTotalTime(x), oracle.GetTotalTime(y)) << at;
            ASSERT_EQ(ours.IsKeyWork(x), oracle.IsKeyWork(y)) << at;
        }
        ++compared;
    }
    EXPECT_GT(compared, 800);
    // Every generated line settled its ties at once, whatever its rhythms.
    EXPECT_EQ(byPasses, 0);
    for (int done : atOnce) EXPECT_GT(done, 250);
}
