#pragma once
// Memory figures of this process, from /proc/self.
#include <QByteArray>
#include <QFile>
#include <QString>

// A "key:" line of /proc/self/status in kB (VmRSS:, VmHWM: ...), 0 where it can't be read.
inline long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the peak of the resident set afresh at the present one.
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}
