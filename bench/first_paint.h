#pragma once
// The first paint after load, cold: measured in a fresh process, so that no figure store, font
// or glyph cache of an earlier paint helps it. A drawing bench runs itself again as
// `<bench> --first ours|native <scene>`; that run sets the scene up, times one paint of ours
// or the native replay's first replay, prints the milliseconds and ends. Both runs set the
// scene up alike and record it for the replay (untimed), and the replay looks its fonts up as
// the recording canvas did: each first paint then pays its figures and glyphs, not the font
// lookup.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <optional>

namespace firstpaint {

enum class Side { Ours, Native };

struct Request {
    Side side;
    int scene;
};

// The request this run was started with; none in a normal run.
inline std::optional<Request> request(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[1], "--first") != 0) return std::nullopt;
    return Request{std::strcmp(argv[2], "native") == 0 ? Side::Native : Side::Ours, std::atoi(argv[3])};
}

// The calling thread's CPU time in milliseconds: a machine shared with other work still gives
// comparable figures.
inline double threadMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// What a child run prints: the time of the work (the thread's CPU time), in milliseconds.
template <typename F>
int answer(F work) {
    const double start = threadMs();
    work();
    std::printf("first %.3f\n", threadMs() - start);
    std::fflush(stdout);
    return 0;
}

// The first paint of the scene in a fresh run of this program; -1 when the run failed.
inline double measure(Side side, int scene) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--first"), side == Side::Ours ? QStringLiteral("ours") : QStringLiteral("native"),
             QString::number(scene)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("first ")) return line.mid(6).toDouble();
    return -1;
}

struct Cold {
    double ours, native;
};

// The best of a few fresh runs of each side, taking turns, so that a busy machine slows both
// alike; every one of them is a first paint.
inline Cold measureBoth(int scene, int runs = 3) {
    Cold best{1e18, 1e18};
    for (int i = 0; i < runs; ++i) {
        const double ours = measure(Side::Ours, scene), native = measure(Side::Native, scene);
        if (ours >= 0) best.ours = std::min(best.ours, ours);
        if (native >= 0) best.native = std::min(best.native, native);
    }
    return best;
}

// Two lines: the first paint (fresh processes, CPU time) and the warm repaint, each ours beside
// the native replay's own.
inline void report(const char* what, Cold first, double warm, double nativeWarm) {
    std::printf("%s\n  first paint %8.2f ms, native first %8.2f ms, ratio %.2f (target <= 1.3)\n"
                "  warm        %8.2f ms, native warm  %8.2f ms, ratio %.2f (target <= 1.2)\n",
                what, first.ours, first.native, first.ours / first.native, warm, nativeWarm, warm / nativeWarm);
}

}  // namespace firstpaint
