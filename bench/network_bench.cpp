// Times one full schedule recomputation of flow-line-shaped networks.
//
// A flow line: p processes over k sections. Node (i, j) ends process i on section j - 1; the
// work of process i on section j runs from (i, j) to (i, j + 1), and a dummy from (i, j) to
// (i + 1, j) lets process i + 1 enter a section only after process i left it.
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "network.h"

namespace {

struct Built {
    std::unique_ptr<TQMRNetwork> net;
    int works = 0;
};

Built buildFlowLine(int processes, int sections) {
    Built b;
    b.net = std::make_unique<TQMRNetwork>();
    TQMRNetwork& net = *b.net;
    const int cols = sections + 1;
    std::vector<int> id(static_cast<size_t>(processes * cols));
    net.Nodes().BeginUpdate();
    net.Works().BeginUpdate();
    // Section by section, as a generator walks the sections.
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < processes; ++i) {
            TNodeItem* n = (i == 0 && j == 0) ? net.Nodes()[0] : net.Nodes().Add();
            n->SetNodeY(101 + 2 * i);
            id[static_cast<size_t>(i * cols + j)] = n->NewID();
        }
    auto node = [&](int i, int j) { return id[static_cast<size_t>(i * cols + j)]; };
    for (int i = 0; i < processes; ++i)
        for (int j = 0; j < cols; ++j) {
            if (j + 1 < cols) {
                TWorkItem* w = net.Works().Add();
                w->SetPriorNode(node(i, j));
                w->SetNextNode(node(i, j + 1));
                w->SetContinueTime(1 + (i * 7 + j * 3) % 5);
                ++b.works;
            }
            if (i + 1 < processes) {
                TWorkItem* w = net.Works().Add();
                w->SetPriorNode(node(i, j));
                w->SetNextNode(node(i + 1, j));
                ++b.works;
            }
        }
    net.SetLoading(true);  // close the brackets without their recomputation
    net.Works().EndUpdate();
    net.Nodes().EndUpdate();
    net.SetLoading(false);
    return b;
}

double msOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main() {
    std::printf("%10s %10s %14s %14s %12s\n", "works", "nodes", "first (ms)", "after edit (ms)", "key works");
    for (int target : {1000, 10000, 100000}) {
        const int processes = 10;
        const int sections = target / (2 * processes);
        Built b = buildFlowLine(processes, sections);
        TQMRNetwork& net = *b.net;
        const double first = msOf([&] { net.Recompute(); });
        // A typical edit: one duration changes; the network is in order from the last pass.
        net.SetLoading(true);
        net.Works()[0]->SetContinueTime(net.Works()[0]->ContinueTime() + 1);
        net.SetLoading(false);
        double best = 1e30;
        for (int r = 0; r < 3; ++r) best = std::min(best, msOf([&] { net.Recompute(); }));
        int key = 0;
        for (int i = 0; i < net.Works().Count(); ++i) key += net.IsKeyWork(net.Works()[i]);
        std::printf("%10d %10d %14.2f %14.2f %12d\n", b.works, net.Nodes().Count(), first, best, key);
    }
    return 0;
}
