/*
 * Writes files through QSaveFile so that a failed save leaves the old file in place, and turns
 * system error numbers into Chinese reasons. saveBytes and saveParts open the file and write it,
 * then hand it to commitSaveFile, which flushes and checks before it commits. The first successful
 * commit of a path in a run removes that path's save leftovers once they are more than an hour
 * old. errno is cleared before each call it is read after, so the number belongs to that call.
 */
#include "savefile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <cerrno>

namespace platform {

QString writeFailureReason(int errorNumber, const QString& deviceText) {
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EFBIG:
        return QStringLiteral("文件超过了允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    default:
        return deviceText.isEmpty() ? QStringLiteral("写入失败") : deviceText;
    }
}

void removeStaleSaveLeftovers(const QString& fileName) {
    const QFileInfo target(fileName);
    const QString prefix = target.fileName() + QLatin1Char('.');
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QFileInfoList entries =
        target.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        // Matches the target's name, a dot and six more characters: for "a.nwm", a name like
        // "a.nwm.Ab3xYz", which is 12 characters.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) continue;
        if (e.lastModified().toUTC() < old) QFile::remove(e.absoluteFilePath());
    }
}

namespace {
// Sweeping lists the whole folder, which takes long beside thousands of files: each file's
// leftovers are swept at its first save of a run, the only time an old one can be there.
bool firstSaveThisRun(const QString& fileName) {
    static QMutex mutex;
    static QSet<QString> swept;
    const QString key = QFileInfo(fileName).absoluteFilePath();
    const QMutexLocker lock(&mutex);
    // The key is the absolute path, so relative and absolute spellings of one file are swept once;
    // the mutex guards the set when saves run on several threads.
    if (swept.contains(key)) return false;
    swept.insert(key);
    return true;
}
}  // namespace

QString commitSaveFile(QSaveFile& file) {
    errno = 0;
    const bool flushed = file.flush();
    // Captured straight after flush, before errorString or the cancel calls can overwrite errno.
    const int flushErrno = errno;
    if (!flushed || file.error() != QFileDevice::NoError) {
        const QString reason = writeFailureReason(flushErrno, file.errorString());
        file.cancelWriting();
        file.commit();  // drops the temporary file; the old file stays
        return reason;
    }
    errno = 0;
    if (!file.commit()) return writeFailureReason(errno, file.errorString());
    // Runs only after a successful commit, and only the first time per path in this run.
    if (firstSaveThisRun(file.fileName())) removeStaleSaveLeftovers(file.fileName());
    return QString();
}

QString saveParts(const QString& fileName, std::vector<QByteArray>& parts) {
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) return writeFailureReason(errno, file.errorString());
    for (QByteArray& part : parts) {
        errno = 0;
        // A short write counts as a failure just like an error, and drops the temporary file.
        if (file.write(part) != part.size()) {
            const QString reason = writeFailureReason(errno, file.errorString());
            file.cancelWriting();
            file.commit();
            return reason;
        }
        part = QByteArray();
    }
    return commitSaveFile(file);
}

QString saveBytes(const QString& fileName, const QByteArray& bytes) {
    std::vector<QByteArray> parts{bytes};
    return saveParts(fileName, parts);
}

}  // namespace platform
