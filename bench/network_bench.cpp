// Times one full schedule recomputation of flow-line-shaped networks, beside a plain forward
// and backward pass over a topological order of the same network.
//
// A flow line: p processes over k sections. Node (i, j) ends process i on section j - 1; the
// work of process i on section j runs from (i, j) to (i, j + 1), and a dummy from (i, j) to
// (i + 1, j) lets process i + 1 enter a section only after process i left it.
//
// "warm" runs follow other networks in one process; "fresh" runs each build one network in a
// new process, as opening a file meets it, and time its first recomputation or the plain pass
// once, on memory the process has never touched.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include "bestof.h"
#include "network.h"
#include "plain_schedule.h"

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

// One network in this fresh process: prints the milliseconds of one recomputation
// ("first") or one plain pass ("plain").
int freshChild(int target, const char* what) {
    Built b = buildFlowLine(10, target / 20);
    volatile float sink = 0;
    const double ms = std::strcmp(what, "plain") == 0 ? msOf([&] { sink = sink + plainSchedule(*b.net, false); })
                                                       : msOf([&] { b.net->Recompute(); });
    std::printf("%.4f\n", ms);
    return 0;
}

// The best of several fresh processes.
double fresh(int target, const char* what) {
    return bestOfFreshRuns(15, "--fresh " + std::to_string(target) + " " + what);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0) return freshChild(std::atoi(argv[2]), argv[3]);
    std::printf("%8s %8s %6s %11s %13s %7s %7s %11s %9s\n", "works", "nodes", "memory", "first (ms)", "baseline (ms)",
                "ratio", "growth", "edit (ms)", "key works");
    double previousFirst = 0, previousFresh = 0;
    for (int target : {1000, 10000, 100000}) {
        const int processes = 10;
        const int sections = target / (2 * processes);
        // Best of several fresh networks: the machine is shared, the minimum is the figure.
        double first = 1e30, plain = 1e30;
        volatile float sink = 0;
        Built b;
        for (int r = 0; r < 7; ++r) {
            b = buildFlowLine(processes, sections);
            plain = std::min(plain, msOf([&] { sink = sink + plainSchedule(*b.net, false); }));
            first = std::min(first, msOf([&] { b.net->Recompute(); }));
        }
        TQMRNetwork& net = *b.net;
        // A typical edit: one duration changes; the network is in order from the last pass.
        net.SetLoading(true);
        net.Works()[0]->SetContinueTime(net.Works()[0]->ContinueTime() + 1);
        net.SetLoading(false);
        double best = 1e30;
        for (int r = 0; r < 5; ++r) best = std::min(best, msOf([&] { net.Recompute(); }));
        int key = 0;
        for (int i = 0; i < net.Works().Count(); ++i) key += net.IsKeyWork(net.Works()[i]);
        const double growth = previousFirst > 0 ? first / previousFirst : 0;
        std::printf("%8d %8d %6s %11.2f %13.2f %7.2f %7.1f %11.2f %9d\n", b.works, net.Nodes().Count(), "warm", first,
                    plain, first / plain, growth, best, key);
        previousFirst = first;
        const double freshFirst = fresh(target, "first"), freshPlain = fresh(target, "plain");
        std::printf("%8d %8d %6s %11.2f %13.2f %7.2f %7.1f\n", b.works, net.Nodes().Count(), "fresh", freshFirst,
                    freshPlain, freshFirst / freshPlain, previousFresh > 0 ? freshFirst / previousFresh : 0.0);
        previousFresh = freshFirst;
    }
    return 0;
}
