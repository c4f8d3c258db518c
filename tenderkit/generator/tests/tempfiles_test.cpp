// Temporary files: created exclusively, and the sweep at program end takes only ours.
#include "app.h"
#include "tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tenderkit;

namespace {
// A failed ASSERT inside this void helper returns only from the helper, not from the test.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
QStringList entries(const QString& dir) {
    // Hidden and system files are listed too, sorted by name, so they compare directly with the
    // sorted lists below.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
}  // namespace

TEST(TempFiles, NewNamesAreFreshEmptyFilesOfOurForm) {
    QTemporaryDir dir;
    const QString a = NewTempFileName(dir.path());
    // A folder ending in a separator is accepted and gives a file in the same folder.
    const QString b = NewTempFileName(dir.path() + QLatin1Char('/'));
    EXPECT_NE(a, b);
    for (const QString& name : {a, b}) {
        const QFileInfo info(name);
        EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(IsOwnTempFileName(info.fileName())) << name.toStdString();
        // Nobody else may read a section's bytes while they wait there.
        EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }
    // Opening fails in a missing folder and no file exists there, so there is no retry and
    // UserError is thrown.
    EXPECT_THROW(NewTempFileName(dir.filePath(QStringLiteral("missing"))), platform::UserError);
}

TEST(TempFiles, TheSweepRemovesOnlyOurLeftovers) {
    QTemporaryDir program, other;
    const QStringList ours = {QStringLiteral("TempWord0123ABCD.tmp"), QStringLiteral("TempWordFFFFFFFF.tmp")};
    // Each foreign name misses the pattern in one way: no digits, letters that are not hex,
    // another extension, lowercase, or a shorter prefix.
    const QStringList foreign = {QStringLiteral("other.tmp"), QStringLiteral("TempWord.tmp"),
                                 QStringLiteral("TempWordnotes.tmp"), QStringLiteral("TempWord0123ABCD.doc"),
                                 QStringLiteral("tempword0123abcd.TMP"), QStringLiteral("Tem1A2B.tmp")};
    for (const QString& dir : {program.path(), other.path()})
        for (const QString& name : ours + foreign) touch(QDir(dir).filePath(name));
    // A file made in this run is swept as well.
    const QString fresh = QFileInfo(NewTempFileName(program.path())).fileName();
    // A folder with one of our names must survive, because the sweep lists only files.
    QDir(program.path()).mkdir(QStringLiteral("TempWord00000000.tmp"));  // a folder is no file

    DeleteTempFiles(program.path() + QLatin1Char('/'));
    QStringList left = foreign;
    left.sort();
    EXPECT_EQ(entries(program.path()), left);
    EXPECT_TRUE(QFileInfo(QDir(program.path()).filePath(QStringLiteral("TempWord00000000.tmp"))).isDir());
    EXPECT_FALSE(QFile::exists(QDir(program.path()).filePath(fresh)));
    QStringList all = ours + foreign;
    all.sort();
    // The other folder was never swept, so everything in it stays.
    EXPECT_EQ(entries(other.path()), all);

    // Nothing to do is no error.
    DeleteTempFiles(program.path());
    // A missing folder lists no entries, so the sweep does nothing and throws nothing.
    DeleteTempFiles(program.filePath(QStringLiteral("missing")));
}
