// Where a random command-sequence test takes its steps from: a file of steps named by
// <PREFIX>_REPLAY (one a line), or seeds from <PREFIX>_SEEDS ("count" or "first:count";
// seeds 1 to 3 when unset).
#pragma once

#include <QFile>
#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace randomsteps {

// The replayed steps, or nothing when no file is named; a file that can't be read fails the test.
inline std::optional<QStringList> replayed(const char* prefix) {
    const QString name = qEnvironmentVariable((QByteArray(prefix) + "_REPLAY").constData());
    if (name.isEmpty()) return std::nullopt;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << name.toStdString();
        return QStringList();
    }
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The first seed and how many.
inline std::pair<unsigned, unsigned> seeds(const char* prefix) {
    unsigned first = 1, count = 3;
    const QByteArray asked = qgetenv((QByteArray(prefix) + "_SEEDS").constData());
    if (!asked.isEmpty()) {
        const QList<QByteArray> parts = asked.split(':');
        if (parts.size() == 2) first = parts[0].toUInt();
        count = parts.back().toUInt();
    }
    return {first, count};
}

}  // namespace randomsteps
