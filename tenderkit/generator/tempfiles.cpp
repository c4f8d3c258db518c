/*
 * Creates, recognises and removes the generator's temporary files. NewTempFileName claims each
 * random name with an exclusive create, so it returns only a file it made itself.
 * IsOwnTempFileName is the one pattern DeleteTempFiles sweeps by. TempFile deletes its file on
 * destruction.
 */
#include "tempfiles.h"

#include "app.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tenderkit {

namespace {
const QString kPrefix = QStringLiteral("TempWord");
}

QString NewTempFileName(const QString& folder) {
    QString dir = folder;
    // A separator is added only when missing, so "dir" and "dir/" give names in the same folder.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    QString reason;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = dir + kPrefix +
                             QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                      QLatin1Char('0')).toUpper() +
                             QStringLiteral(".tmp");
        QFile f(name);
        // NewOnly fails on an existing name, so a file already there is never opened or truncated.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            return name;
        }
        reason = f.errorString();
        // Only a name collision draws again; any other failure, such as a missing folder, ends the
        // loop and is thrown with its reason.
        if (f.exists()) continue;  // taken: draw another name
        break;
    }
    throw platform::UserError(
        QStringLiteral("无法在文件夹“%1”中建立临时文件：%2").arg(QDir::toNativeSeparators(dir), reason));
}

bool IsOwnTempFileName(const QString& name) {
    // The digits are uppercase because NewTempFileName calls toUpper on them, so
    // "tempword0123abcd.TMP" does not match.
    static const QRegularExpression own(QStringLiteral("^TempWord[0-9A-F]{8}\\.tmp$"));
    return own.match(name).hasMatch();
}

void DeleteTempFiles(const QString& folder) {
    const QDir dir(folder);
    const QStringList names = dir.entryList({kPrefix + QStringLiteral("*.tmp")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (IsOwnTempFileName(name)) QFile::remove(dir.filePath(name));
}

TempFile::~TempFile() {
    if (!name_.isEmpty()) QFile::remove(name_);
}

}  // namespace tenderkit
