/*
 * Tests platform::saveBytes and platform::commitSaveFile: a save replaces the old file only once
 * every byte is written, leaves no temporary file after a failure, names the reason in Chinese,
 * and sweeps a file's own leftovers older than an hour at that file's first save of the run.
 * FileSizeLimit lowers the process's file-size limit around a block, so that writes past it fail
 * as on a full disk. The last test checks that TIniFile, which rewrites its whole file, keeps the
 * old content when that fails.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "ini.h"
#include "savefile.h"

namespace {
// A file that can't be opened reads as an empty array.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A per-process file-size limit makes every write past it fail with EFBIG, the way a full disk
// fails a write, without needing root to mount a tiny file system.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Without ignoring SIGXFSZ, a write past the limit would kill the process; ignored, the
        // write fails with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, and the old limit is saved so the destructor can restore
        // it.
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit l = old_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files);
}

TEST(SaveFile, ReplacesTheOldFileOnlyWhenComplete) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.bin");
    const QByteArray old(6000, 'o');
    ASSERT_TRUE(platform::saveBytes(path, old).isEmpty());
    EXPECT_EQ(readAll(path), old);

    const QByteArray small(100, 's');
    // A 100-byte save over a 6000-byte file must read back exactly 100 bytes, so the old tail
    // can't survive.
    ASSERT_TRUE(platform::saveBytes(path, small).isEmpty());
    EXPECT_EQ(readAll(path), small);
    // The 6000-byte content that every failing save below must leave in place.
    ASSERT_TRUE(platform::saveBytes(path, old).isEmpty());

    // Small writes are buffered: the failure surfaces only when flushing; large ones at once.
    for (const int size : {4097, 5600, 100000}) {
        SCOPED_TRACE(size);
        QString reason;
        {
            FileSizeLimit limit(4096);
            reason = platform::saveBytes(path, QByteArray(size, 'n'));
        }
        EXPECT_EQ(reason, QStringLiteral("文件超过了允许的大小"));
        EXPECT_EQ(readAll(path), old);
        // No temporary file is left beside the target after a failed save.
        EXPECT_EQ(filesIn(dir), QStringList{"a.bin"});
    }
}

TEST(SaveFile, StreamedWritesAreCheckedBeforeCommit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.bin");
    ASSERT_TRUE(platform::saveBytes(path, "old").isEmpty());
    QString reason;
    {
        FileSizeLimit limit(4096);
        QSaveFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Fifty writes of 100 bytes make 5000, past the 4096 limit; the writes aren't checked
        // here, so commitSaveFile has to catch the failure.
        for (int i = 0; i < 50; ++i) f.write(QByteArray(100, 'x'));
        reason = platform::commitSaveFile(f);
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(filesIn(dir), QStringList{"s.bin"});
}

TEST(SaveFile, NamesTheReasonInChinese) {
    QTemporaryDir dir;
    // A path through folders that don't exist.
    EXPECT_EQ(platform::saveBytes(dir.filePath("no/such/folder/x"), "x"),
              QStringLiteral("文件夹不存在"));
    EXPECT_EQ(platform::writeFailureReason(ENOSPC, "No space left on device"),
              QStringLiteral("磁盘空间不足"));
    EXPECT_EQ(platform::writeFailureReason(EACCES, "Permission denied"),
              QStringLiteral("没有写入权限"));
}

TEST(SaveFile, ASaveRemovesItsOwnLeftoversOnceTheyAreAnHourOld) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.Plm");
    // Two hours back, past the one-hour age a leftover must reach before it is removed.
    const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-7200);
    auto leftover = [&](const QString& name, bool old) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        f.flush();
        if (old) f.setFileTime(twoHoursAgo, QFileDevice::FileModificationTime);
    };
    leftover("a.Plm.Ab3xQ9", true);   // ours, old: goes
    leftover("a.Plm.Zz9yY1", false);  // ours, may be a save still running: stays
    leftover("a.Plm.bak", true);      // not a leftover's name: stays
    leftover("b.Plm.Ab3xQ9", true);   // another file's: stays
    ASSERT_TRUE(platform::saveBytes(path, "plan").isEmpty());
    QStringList expected{"a.Plm", "a.Plm.bak", "a.Plm.Zz9yY1", "b.Plm.Ab3xQ9"};
    EXPECT_EQ(filesIn(dir), expected);
}

// Listing the folder at every save made saving slow beside thousands of files: a file's
// leftovers are swept at its first save of the run only.
TEST(SaveFile, LeftoversAreSweptAtTheFirstSaveOfEachFileOnly) {
    QTemporaryDir dir;
    const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-7200);
    auto leftover = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        f.flush();
        f.setFileTime(twoHoursAgo, QFileDevice::FileModificationTime);
    };
    leftover("a.ini.Ab3xQ9");
    ASSERT_TRUE(platform::saveBytes(dir.filePath("a.ini"), "1").isEmpty());
    // The first save of a.ini removed its old leftover.
    EXPECT_EQ(filesIn(dir), QStringList{"a.ini"});
    leftover("a.ini.Cd4yR0");
    leftover("b.ini.Cd4yR0");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform::saveBytes(dir.filePath("a.ini"), "2").isEmpty());
    // b.ini's first save sweeps b.ini.Cd4yR0, while a.ini.Cd4yR0 stays although it is old, since
    // a.ini was already saved once in this run.
    ASSERT_TRUE(platform::saveBytes(dir.filePath("b.ini"), "3").isEmpty());
    const QStringList expected{"a.ini", "a.ini.Cd4yR0", "b.ini"};
    EXPECT_EQ(filesIn(dir), expected);
}

TEST(SaveFile, IniWriteOnAFullDiskKeepsTheWholeFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.ini");
    TIniFile ini(path);
    for (int s = 0; s < 60; ++s)
        ASSERT_TRUE(ini.WriteString(QStringLiteral("S%1").arg(s), "Key", QString(80, QLatin1Char('v'))));
    const QByteArray before = readAll(path);
    // The file must already exceed the 4096-byte limit, so that rewriting it whole must fail.
    ASSERT_GT(before.size(), 4096);
    bool written = true;
    {
        FileSizeLimit limit(4096);
        // Changing one key rewrites the whole file, which can't fit under the limit.
        written = ini.WriteString("S0", "Key", "changed");
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(path), before);
}

}  // namespace
