// Times the flow-line generator and a paste, each with the recomputation it ends in.
//
// Flow lines of 10 processes over enough sections for about 1,000 and 10,000 process works;
// then a 1,000-work group copied from one flow line and pasted into a 10,000-work one.
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "network.h"

namespace {

std::vector<QStringList> flowMatrix(int processes, int sections) {
    std::vector<QStringList> m;
    for (int j = 0; j < processes; ++j) {
        QStringList row{QStringLiteral("过程%1").arg(j + 1)};
        for (int k = 0; k < sections; ++k) row << QString::number(1 + (j * 7 + k * 3) % 5 + 0.3 * (k % 2));
        m.push_back(row);
    }
    return m;
}

double msOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

std::unique_ptr<TQMRNetwork> flowLine(int processWorks) {
    auto net = std::make_unique<TQMRNetwork>();
    net->BuildFlowNetwork(net->Nodes()[0], nullptr, 1, flowMatrix(10, processWorks / 10));
    return net;
}

}  // namespace

int main() {
    std::printf("%-34s %8s %8s %10s %14s\n", "", "works", "nodes", "time (ms)", "per n log n");
    auto row = [](const char* what, const TQMRNetwork& net, double ms, int n) {
        const double nlogn = n * std::log2(double(n));
        std::printf("%-34s %8d %8d %10.2f %14.3g\n", what, net.Works().Count(), net.Nodes().Count(), ms, ms / nlogn);
    };
    for (int n : {1000, 10000}) {
        double best = 1e30;
        std::unique_ptr<TQMRNetwork> net;
        for (int r = 0; r < 5; ++r) {
            auto fresh = std::make_unique<TQMRNetwork>();
            const auto m = flowMatrix(10, n / 10);
            best = std::min(best, msOf([&] { fresh->BuildFlowNetwork(fresh->Nodes()[0], nullptr, 1, m); }));
            net = std::move(fresh);
        }
        row(n == 1000 ? "flow line, 1,000 process works" : "flow line, 10,000 process works", *net, best, n);
    }
    // A 1,000-work group: the whole of a small flow line, copied and pasted after the last
    // node of a large one.
    auto small = flowLine(1000);
    small->SelectItems(nullptr, nullptr, false);
    for (int i = 0; i < small->Works().Count(); ++i) small->Works().SelectWork(small->Works()[i], true);
    double best = 1e30;
    std::unique_ptr<TQMRNetwork> big;
    for (int r = 0; r < 5; ++r) {
        big = flowLine(10000);
        // The copy buffer belongs to a network: copy inside the big one, from its own first
        // 1,000 works' worth of group, by selecting the small line's shape there.
        big->SelectItems(nullptr, nullptr, false);
        const int first = big->Nodes()[0]->NewID();
        int selected = 0;
        for (int i = 0; i < big->Works().Count() && selected < 1000; ++i) {
            TWorkItem* w = big->Works()[i];
            (void)first;
            big->Works().SelectWork(w, true);
            ++selected;
        }
        if (!big->CopySelectedWorks()) {
            std::printf("copy refused\n");
            return 1;
        }
        TNodeItem* anchor = big->Nodes()[big->Nodes().Count() - 1];
        best = std::min(best, msOf([&] { big->PasteTemplate(anchor, nullptr); }));
    }
    row("paste 1,000 works into 10,000", *big, best, big->Works().Count());
    return 0;
}
