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

#include <cstdio>
#include <filesystem>
#include <string>

// The least of the milliseconds this very program prints when run again with these arguments,
// over several fresh processes: a first run on memory the process has never touched.
inline double bestOfFreshRuns(int runs, const std::string& arguments) {
    static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const std::string command = "'" + self + "' " + arguments;
        FILE* child = popen(command.c_str(), "r");
        double ms = 0;
        if (!child || std::fscanf(child, "%lf", &ms) != 1) ms = 1e30;
        if (child) pclose(child);
        best = std::min(best, ms);
    }
    return best;
}
