#pragma once
// The best wall-clock time of several runs, in milliseconds: the least disturbed run on a
// shared machine.
#include <QElapsedTimer>
#include <algorithm>

template <typename F>
double bestOf(int runs, F f) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
