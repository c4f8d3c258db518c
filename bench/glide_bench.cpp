// Times the flow-line generator and a paste, each with the recomputation it ends in.
//
// Flow lines of 10 processes over enough sections for 1,000 to 128,000 process works, in four
// kinds of rhythm: one rhythm throughout (the textbook line, whose every time is shared by a
// block of nodes), one rhythm per process, half the processes with one rhythm and half with
// one per section, and one per section of each process. Each beside the baseline of appending
// the very same network (its nodes in their final order, its works, in one update that ends
// in the same recomputation). The first run is cold, the best of the others warm; growth is
// the warm time over the warm time of half as many works. Then a 1,000-work group copied from
// one flow line and pasted into a 10,000-work one.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "bestof.h"
#include "network.h"

namespace {

enum class Rhythms { kOne, kPerProcess, kHalfAndHalf, kPerSection };

std::vector<QStringList> flowMatrix(int processes, int sections, Rhythms kind = Rhythms::kPerSection) {
    std::vector<QStringList> m;
    for (int j = 0; j < processes; ++j) {
        QStringList row{QStringLiteral("过程%1").arg(j + 1)};
        for (int k = 0; k < sections; ++k) {
            const double varying = 1 + (j * 7 + k * 3) % 5 + 0.3 * (k % 2);
            switch (kind) {
            case Rhythms::kOne: row << QStringLiteral("2"); break;
            case Rhythms::kPerProcess: row << QString::number(1 + j % 3); break;
            case Rhythms::kHalfAndHalf: row << QString::number(j % 2 ? varying : 2); break;
            case Rhythms::kPerSection: row << QString::number(varying); break;
            }
        }
        m.push_back(row);
    }
    return m;
}

std::unique_ptr<TQMRNetwork> flowLine(int processWorks) {
    auto net = std::make_unique<TQMRNetwork>();
    net->BuildFlowNetwork(net->Nodes()[0], nullptr, 1, flowMatrix(10, processWorks / 10));
    return net;
}

// The same network built by appending: nodes in the order the generator's network ends in,
// works in theirs.
void appendCopy(const TQMRNetwork& from, TQMRNetwork& to) {
    to.Nodes().BeginUpdate();
    to.Works().BeginUpdate();
    std::vector<int> idOf(static_cast<size_t>(from.Nodes().Count()));
    for (int i = 0; i < from.Nodes().Count(); ++i) {
        const TNodeItem* n = from.Nodes()[i];
        TNodeItem* c = i == 0 ? to.Nodes()[0] : to.AddNode(n->NodeY(), n->Offset());
        if (i == 0) {
            c->SetNodeY(n->NodeY());
            c->SetOffset(n->Offset());
        }
        idOf[static_cast<size_t>(i)] = c->NewID();
    }
    for (int i = 0; i < from.Works().Count(); ++i) {
        const TWorkItem* w = from.Works()[i];
        TWorkItem* c = to.Works().Add();
        c->SetCaption(w->Caption());
        c->SetPriorNode(idOf[static_cast<size_t>(from.Nodes().FindNode(w->PriorNode())->Index())]);
        c->SetNextNode(idOf[static_cast<size_t>(from.Nodes().FindNode(w->NextNode())->Index())]);
        c->StoreContinueTime(w->ContinueTime());
        c->SetHorizontalLine(w->HorizontalLine());
    }
    to.Works().EndUpdate();
    to.Nodes().EndUpdate();
    to.UpdateOffsetZones();
}

}  // namespace

// Milliseconds of the first run of make, and the best of the others; the network a run makes
// is kept in `kept` and the one it replaces freed outside the timing.
template <typename F>
std::pair<double, double> coldAndWarm(int runs, std::unique_ptr<TQMRNetwork>& kept, F make) {
    double cold = 0, warm = 1e18;
    for (int r = 0; r < runs; ++r) {
        auto fresh = std::make_unique<TQMRNetwork>();
        QElapsedTimer t;
        t.start();
        make(*fresh);
        const double ms = t.nsecsElapsed() / 1e6;
        if (r == 0) cold = ms;
        else warm = std::min(warm, ms);
        kept = std::move(fresh);
    }
    return {cold, warm};
}

int main() {
    std::printf("%-24s %8s %8s %10s %10s %12s %12s %7s %7s\n", "", "works", "nodes", "cold (ms)", "warm (ms)",
                "append cold", "append warm", "ratio", "growth");
    const std::pair<Rhythms, const char*> kinds[] = {{Rhythms::kOne, "one rhythm"},
                                                      {Rhythms::kPerProcess, "one per process"},
                                                      {Rhythms::kHalfAndHalf, "half one, half varying"},
                                                      {Rhythms::kPerSection, "one per section"}};
    for (const auto& [kind, name] : kinds) {
        double previous = 0;
        for (int n = 1000; n <= 128000; n *= 2) {
            const auto m = flowMatrix(10, n / 10, kind);
            std::unique_ptr<TQMRNetwork> net;
            const int runs = n <= 4000 ? 7 : n <= 32000 ? 4 : 3;
            const auto [flowCold, flow] = coldAndWarm(
                runs, net, [&](TQMRNetwork& fresh) { fresh.BuildFlowNetwork(fresh.Nodes()[0], nullptr, 1, m); });
            std::unique_ptr<TQMRNetwork> copy;
            const auto [appendCold, append] =
                coldAndWarm(runs, copy, [&](TQMRNetwork& fresh) { appendCopy(*net, fresh); });
            bool same = copy->EarlyTimes == net->EarlyTimes && copy->Works().Count() == net->Works().Count();
            for (int i = 0; same && i < net->Nodes().Count(); ++i)
                same = copy->Nodes()[i]->Number() == net->Nodes()[i]->Number();
            if (!same) {
                std::printf("the appended copy differs\n");
                return 1;
            }
            std::printf("%-24s %8d %8d %10.2f %10.2f %12.2f %12.2f %7.2f %7.2f\n", name, n, net->Nodes().Count(),
                        flowCold, flow, appendCold, append, flow / append, previous > 0 ? flow / previous : 0.0);
            previous = flow;
        }
    }
    // A 1,000-work group copied inside a 10,000-work flow line (the copy buffer belongs to a
    // network) and pasted after its last node.
    std::unique_ptr<TQMRNetwork> big;
    double best = 1e30;
    for (int r = 0; r < 5; ++r) {
        big = flowLine(10000);
        big->SelectItems(nullptr, nullptr, false);
        for (int i = 0; i < big->Works().Count() && i < 1000; ++i) big->Works().SelectWork(big->Works()[i], true);
        if (!big->CopySelectedWorks()) {
            std::printf("copy refused\n");
            return 1;
        }
        TNodeItem* anchor = big->Nodes()[big->Nodes().Count() - 1];
        best = std::min(best, bestOf(1, [&] { big->PasteTemplate(anchor, nullptr); }));
    }
    std::printf("%-24s %8d %8d %12.2f\n", "paste 1,000 into 10,000", big->Works().Count(), big->Nodes().Count(), best);
    return 0;
}
