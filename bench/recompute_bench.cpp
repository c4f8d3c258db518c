// Times the recomputation after each of a planner's small edits to a 9,990-work flow line:
// durations lengthened and shortened by one to three days at random, some of them below
// nothing, so that works run back in time. Beside it, a plain baseline of the same schedule: a
// topological order by Kahn's method, a forward and a backward pass, and the nodes stably
// sorted by early time.
//
// "warm" follows the edits in one process (medians, and our worst); "cold" edits a network in
// a new process and times its first recomputation, or the first plain pass, once (best of
// several processes).
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bestof.h"
#include "flowline_net.h"
#include "plain_schedule.h"

namespace {

template <typename F>
double msOf(F f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// One edit: a work picked at random, its duration changed by 1 to 3 days either way; the
// network is not recomputed yet.
void edit(TQMRNetwork& net, std::mt19937& rng) {
    TWorkItem* w = net.Works()[static_cast<int>(rng() % static_cast<unsigned>(net.Works().Count()))];
    const int step = 1 + static_cast<int>(rng() % 3);
    net.SetLoading(true);
    w->SetContinueTime(w->ContinueTime() + (rng() % 2 ? step : -step));
    net.SetLoading(false);
}

constexpr int kColdEdits = 40;  // edits before the timed first recomputation of a new process

// In a fresh process: the network, edited, and one recomputation ("ours") or plain pass timed.
int coldChild(const char* what) {
    TQMRNetwork net;
    buildFlowLine(net, 500, 10);
    std::mt19937 rng(2026);
    for (int i = 0; i < kColdEdits; ++i) edit(net, rng);
    volatile float sink = 0;
    const double ms = std::strcmp(what, "plain") == 0 ? msOf([&] { sink = sink + plainSchedule(net, true); })
                                                       : msOf([&] { net.Recompute(); });
    std::printf("%.4f\n", ms);
    return 0;
}

double cold(const char* what) { return bestOfFreshRuns(7, std::string("--cold ") + what); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--cold") == 0) return coldChild(argv[2]);
    TQMRNetwork net;
    buildFlowLine(net, 500, 10);
    std::printf("network: %d works, %d nodes\n", net.Works().Count(), net.Nodes().Count());
    const double coldOurs = cold("ours"), coldPlain = cold("plain");
    std::printf("cold: first recomputation after %d edits %.2f ms, plain %.2f ms, ratio %.2f\n", kColdEdits, coldOurs,
                coldPlain, coldOurs / coldPlain);

    std::mt19937 rng(2026);
    std::vector<double> ours, plain;
    int backInTime = 0;
    volatile float sink = 0;
    for (int round = 0; round < 1000; ++round) {
        edit(net, rng);
        // Ours and the baseline take turns, so that a busy machine slows both alike.
        ours.push_back(msOf([&] { net.Recompute(); }));
        plain.push_back(msOf([&] { sink = sink + plainSchedule(net, true); }));
        for (int k = 0; k < net.Works().Count(); ++k)
            if (net.GetNodeEarlyTime(net.Nodes().FindNode(net.Works()[k]->PriorNode())) >
                net.GetNodeEarlyTime(net.Nodes().FindNode(net.Works()[k]->NextNode()))) {
                ++backInTime;
                break;
            }
    }
    const double worst = *std::max_element(ours.begin(), ours.end());
    std::sort(ours.begin(), ours.end());
    std::sort(plain.begin(), plain.end());
    const double median = ours[ours.size() / 2], plainMedian = plain[plain.size() / 2];
    std::printf("warm: recomputation after an edit, median of %zu %.2f ms (worst %.2f), plain %.2f ms, ratio %.2f;"
                " %d edits left works running back in time\n",
                ours.size(), median, worst, plainMedian, median / plainMedian, backInTime);
    return 0;
}
