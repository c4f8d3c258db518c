// Sections in the original binary format go through a converter program. The tests write a
// stand-in "soffice" script into the program folder; LibreOffice itself need not be installed.
#include "app.h"
#include "compoundfile.h"
#include "converter.h"
#include "fileformats.h"
#include "wordproc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Built once and shared by every test: each test writes these bytes as the section file, and
// several later compare the file against them to show the converter worked on a copy and left the
// original untouched.
const QByteArray kCompound = wptest::compoundFile();

// The stand-in logs its arguments, then finds --outdir and the input (the last argument). Only
// shell built-ins: the tests empty the search path.
const char* const kPrologue =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"${0%/*}/args.txt\"; done\n"
    "out=''; prev=''; in=''\n"
    "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; in=\"$a\"; done\n"
    "base=${in##*/}; base=${base%.doc}\n";

// Writes the shared prologue followed by the test's own body, truncating any earlier script, so a
// test can change how the converter behaves partway through. The owner-only execute bit is what
// lets the script be started as a program.
void writeScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kPrologue + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Counts a process as gone when /proc has no entry for it or its state field is Z. The state is
// read after the last ')' because the command name in parentheses may contain spaces. For "1234
// (sleep) Z 1", lastIndexOf(')') is 11, so mid(13, 1) is "Z".
bool goneNow(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    // A killed child may linger as a zombie until its new parent reaps it.
    const QByteArray s = stat.readAll();
    return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

// A kill takes effect a moment later on a busy machine: wait up to two seconds for it.
bool processGone(qint64 pid) {
    // Returns at the first poll that sees the process gone. It returns false only after all 200
    // polls fail.
    for (int i = 0; i < 200; ++i) {
        if (goneNow(pid)) return true;
        QThread::msleep(10);
    }
    return false;
}

// Three private folders. program_ holds the soffice script and its args.txt log. temp_ becomes
// TMPDIR, so a test can check that the conversion's working files are removed afterwards. files_
// holds the section file, whose name uses non-ASCII characters.
class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program_.isValid() && temp_.isValid() && files_.isValid());
        oldPath_ = qgetenv("PATH");
        oldTmp_ = qgetenv("TMPDIR");
        // A search path that names no real folder leaves the program folder set below as the only
        // place a converter can come from. It is also why the prologue may use only shell
        // built-ins.
        qputenv("PATH", "/nonexistent");
        qputenv("TMPDIR", temp_.path().toLocal8Bit());
        platform::setProgramFolder(program_.path());
        section_ = files_.filePath(QStringLiteral("旧节.doc"));
        QFile f(section_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kCompound);
    }
    void TearDown() override {
        qputenv("PATH", oldPath_);
        // qgetenv returns a null array when the variable was unset, so TMPDIR is unset again
        // rather than set to an empty value.
        if (oldTmp_.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", oldTmp_);
        platform::setProgramFolder(QString());
        // Tests may lower the limit, so it is put back to 60000 ms before the next test runs.
        wp::setConversionTimeLimit(60000);
    }
    QString stand() const { return program_.filePath(QStringLiteral("soffice")); }
    // The log gathers one argument per line across every run of the script. A missing log, meaning
    // no run yet, gives an empty list.
    QStringList loggedArgs() const {
        QFile f(program_.filePath(QStringLiteral("args.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    // Hidden entries count as well, so a leftover dot-folder fails the check like any other file.
    bool tempEmpty() const { return QDir(temp_.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    // Leaves an empty last paragraph after "前文" and marks the document saved, so failure tests can
    // show that nothing changed. The file goes into that last paragraph. Returns the WordError
    // message, or an empty string when the insertion succeeds.
    QString insertInto(wp::Document& doc) {
        doc.Range().InsertAfter(QStringLiteral("前文\r"));
        doc.SetSaved(true);
        try {
            doc.Paragraphs().Last().Range().InsertFile(section_);
        } catch (const wp::WordError& e) {
            return e.message();
        }
        return QString();
    }
    QByteArray sectionBytes() const {
        QFile f(section_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir program_, temp_, files_;
    QByteArray oldPath_, oldTmp_;
    QString section_;
};

TEST_F(Converter, ConvertedCopyIsInsertedLikeAnySection) {
    writeScript(stand(), "printf '%s' '{\\rtf1\\ansi Converted text\\par}' > \"$out/$base.rtf\"\n");
    wp::Document doc;
    EXPECT_EQ(insertInto(doc), QString());
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("前文\rConverted text\r"));
    EXPECT_FALSE(doc.Saved());

    // Headless, with a private profile, on a copy inside our own temporary folder.
    const QStringList args = loggedArgs();
    ASSERT_FALSE(args.isEmpty());
    EXPECT_TRUE(args.contains(QStringLiteral("--headless")));
    EXPECT_TRUE(args.contains(QStringLiteral("rtf")));
    // value(0) gives an empty string when no profile argument was logged, so the check below fails
    // instead of indexing past the list.
    const QString profile = args.filter(QStringLiteral("-env:UserInstallation=file://")).value(0);
    EXPECT_TRUE(profile.contains(temp_.path())) << profile.toStdString();
    // The input is always the last argument. Here it must be a path under temp_, not section_
    // itself.
    EXPECT_TRUE(args.last().startsWith(temp_.path())) << args.last().toStdString();
    EXPECT_EQ(sectionBytes(), kCompound);
    EXPECT_TRUE(tempEmpty());

    // Opening a whole file takes the same way.
    wp::Document opened;
    opened.Open(section_);
    EXPECT_EQ(opened.Range().Text(), QStringLiteral("Converted text\r"));
}

TEST_F(Converter, EachSectionIsConvertedOnceByTheSameConverter) {
    writeScript(stand(), "printf '{\\\\rtf1\\\\ansi first\\\\par}' > \"$out/$base.rtf\"\n");
    // Every run logs "--headless" exactly once, so its count in the cumulative log is the number
    // of converter runs.
    const auto runs = [&] { return loggedArgs().count(QStringLiteral("--headless")); };
    const auto convert = [&](const QByteArray& bytes) { return QString::fromLatin1(wp::convertToRtf(bytes, section_)); };
    const QByteArray other = kCompound + "y";
    EXPECT_TRUE(convert(kCompound).contains(QStringLiteral("first")));
    EXPECT_TRUE(convert(kCompound).contains(QStringLiteral("first")));
    // The second conversion of identical bytes is answered without starting the converter.
    EXPECT_EQ(runs(), 1);
    wp::Document doc;
    EXPECT_EQ(insertInto(doc), QString());
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("前文\rfirst\r"));
    EXPECT_EQ(runs(), 1);
    // Other bytes are other sections.
    EXPECT_TRUE(convert(other).contains(QStringLiteral("first")));
    EXPECT_EQ(runs(), 2);
    // An updated converter converts again.
    writeScript(stand(), "printf '{\\\\rtf1\\\\ansi second\\\\par}' > \"$out/$base.rtf\"\n");
    // Moving the modification time a minute ahead makes the rewritten script count as a different
    // converter, even when it was rewritten within the same second.
    QFile(stand()).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    EXPECT_TRUE(convert(kCompound).contains(QStringLiteral("second")));
    EXPECT_EQ(runs(), 3);
    // A failure is not kept: the next try runs the converter again.
    writeScript(stand(), "exit 3\n");
    QFile(stand()).setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime);
    EXPECT_THROW(convert(kCompound), wp::WordError);
    EXPECT_THROW(convert(kCompound), wp::WordError);
    // Five runs: the three earlier ones plus one for each failed attempt, since a failure is not
    // cached.
    EXPECT_EQ(runs(), 5);
}

TEST_F(Converter, FailuresLeaveTheDocumentAndTheBytesAlone) {
    struct Case {
        const char* name;
        QByteArray script;  // empty: no converter installed
        const char* says;
    };
    const Case cases[] = {
        {"none installed", QByteArray(), "LibreOffice"},
        {"exits with an error", "echo 'source file could not be loaded' >&2; exit 3\n", "could not be loaded"},
        {"writes no result", "exit 0\n", "没有生成"},
        {"writes something else", "printf 'garbage' > \"$out/$base.rtf\"\n", "不是 RTF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the script before every case makes the case with an empty script mean that no
        // converter is installed at all.
        QFile::remove(stand());
        if (!c.script.isEmpty()) writeScript(stand(), c.script);
        wp::Document doc;
        const QString message = insertInto(doc);
        EXPECT_TRUE(message.contains(section_)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        // "前文\r\r" shows that the insertion added nothing. Saved() still being true shows that the
        // document was not marked as changed.
        EXPECT_EQ(doc.Range().Text(), QStringLiteral("前文\r\r"));
        EXPECT_TRUE(doc.Saved());
        EXPECT_EQ(sectionBytes(), kCompound);
        EXPECT_TRUE(tempEmpty());
    }
}

// Left to guess, the converter imports any bytes as text; only what its word-processor import
// filter reads is a document. Readers told to skip the converter never start it.
TEST_F(Converter, OnlyWhatTheWordImportFilterReadsIsAccepted) {
    // Given the Word 97 import filter, the script reports the load error on stdout and still exits
    // 0; otherwise it writes an RTF file. So a zero exit status alone cannot count as success.
    writeScript(stand(),
                "for a in \"$@\"; do [ \"$a\" = '--infilter=MS Word 97' ] && "
                "{ echo 'Error: source file could not be loaded'; exit 0; }; done\n"
                "printf '%s' '{\\rtf1\\ansi garbage read as text\\par}' > \"$out/$base.rtf\"\n");
    wp::Document doc;
    const QString message = insertInto(doc);
    EXPECT_TRUE(message.contains(section_)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("不是 Word 文档"))) << message.toStdString();
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("前文\r\r"));
    EXPECT_TRUE(doc.Saved());

    // The log is cleared so that the two Skip reads below can be shown to start no converter.
    QFile::remove(program_.filePath(QStringLiteral("args.txt")));
    EXPECT_THROW(wp::readContent(kCompound, section_, wp::Conversion::Skip), wp::WordError);
    // The document reader gets the compound bytes behind a 12-byte prefix; with Skip it throws
    // instead of converting.
    EXPECT_THROW(wp::readDocumentContent(QByteArray("BDOC") + QByteArray(8, '\0') + kCompound, section_,
                                         wp::Conversion::Skip),
                 wp::WordError);
    EXPECT_TRUE(loggedArgs().isEmpty());
    EXPECT_TRUE(tempEmpty());
}

TEST_F(Converter, AHeaderThatIsNoCompoundFileIsRefusedBeforeTheConverterRuns) {
    // The stand-in would take anything for a document.
    writeScript(stand(), "printf '%s' '{\\rtf1\\ansi Converted text\\par}' > \"$out/$base.rtf\"\n");
    // Returns a copy of kCompound with hex bytes overwritten at an offset and the same length, so
    // each case breaks a single header field.
    auto with = [](qsizetype at, const QByteArray& hex) {
        QByteArray b = kCompound;
        const QByteArray v = QByteArray::fromHex(hex);
        b.replace(at, v.size(), v);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"garbage behind the signature", kCompound.left(8) + QByteArray(4096, 'x')},
        {"shorter than its header", kCompound.left(511)},
        {"byte order", with(0x1C, "fffe")},
        {"sector size of another version", with(0x1E, "0c00")},
        {"version 4 with small sectors", with(0x1A, "0400")},
        {"mini sector size", with(0x20, "0700")},
        {"no allocation table", with(0x2C, "00000000")},
        {"more table sectors than the file", with(0x2C, "03000000")},
        {"table sector past the end", with(0x4C, "02000000")},
        {"table sector a special value", with(0x4C, "feffffff")},
        {"directory past the end", with(0x30, "02000000")},
        {"last sector cut short", kCompound.left(kCompound.size() - 1)},
    };
    // 110 table sectors: the header lists 109 of them, and no further list says where the last is.
    QByteArray longTable = with(0x2C, "6e000000") + QByteArray(110 * 512, 'x');
    // Fills the header's 109 table-sector slots with sectors 0 to 108 as little-endian 32-bit
    // numbers, which leaves the 110th sector unlisted. For example, slot 5 at 0x4C + 20 becomes 05
    // 00 00 00.
    for (int i = 0; i < 109; ++i) longTable.replace(0x4C + i * 4, 4, QByteArray(1, char(i)) + QByteArray(3, '\0'));
    cases.push_back({"more table sectors than the header lists, without a list", longTable});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(section_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        wp::Document doc;
        const QString message = insertInto(doc);
        EXPECT_TRUE(message.contains(section_)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("不是有效的 Word 文档"))) << message.toStdString();
        EXPECT_EQ(doc.Range().Text(), QStringLiteral("前文\r\r"));
        EXPECT_TRUE(doc.Saved());
        {
            // Nor does a batch of sections start the converter for it.
            const wp::ConversionBatch batch({c.bytes});
            EXPECT_THROW(wp::convertToRtf(c.bytes, section_), wp::WordError);
        }
        // The log stays empty, so no converter ran for any of the refused headers.
        EXPECT_TRUE(loggedArgs().isEmpty());
        EXPECT_TRUE(tempEmpty());
    }
    // The header itself passes.
    QFile f(section_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kCompound);
    f.close();
    wp::Document doc;
    EXPECT_EQ(insertInto(doc), QString());
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("前文\rConverted text\r"));
}

TEST_F(Converter, ConversionPastTheTimeLimitIsKilledWithWhatItStarted) {
    const QString pidFile = program_.filePath(QStringLiteral("child.pid"));
    // The script starts sleep in the background, records its pid, and waits for it, so the
    // conversion runs past the 3000 ms limit.
    writeScript(stand(), QStringLiteral("/bin/sleep 30 &\necho $! > '%1'\nwait\n").arg(pidFile).toUtf8());
    wp::setConversionTimeLimit(3000);  // room for the script to start on a loaded machine
    wp::Document doc;
    const QString message = insertInto(doc);
    EXPECT_TRUE(message.contains(QStringLiteral("超过"))) << message.toStdString();
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("前文\r\r"));
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 child = f.readAll().trimmed().toLongLong();
    ASSERT_GT(child, 0);
    // The time limit must end the background sleep too, not just the script that started it.
    EXPECT_TRUE(processGone(child));
    // If the kill did not take effect, the leftover sleep is killed here so it does not outlive
    // the test.
    if (!processGone(child)) ::kill(pid_t(child), SIGKILL);
    EXPECT_TRUE(tempEmpty());
}

TEST_F(Converter, AConverterInTheCurrentFolderIsNeverRun) {
    QTemporaryDir cwd;
    const QString marker = cwd.filePath(QStringLiteral("ran"));
    writeScript(cwd.filePath(QStringLiteral("soffice")), QStringLiteral(": > '%1'\n").arg(marker).toUtf8());
    const QString old = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    // An empty entry, "." and the relative "bin" all resolve against the current folder, which
    // holds a soffice script that would create the marker file.
    qputenv("PATH", ":.:bin");
    EXPECT_TRUE(wp::findConverter().isEmpty());
    wp::Document doc;
    const QString message = insertInto(doc);
    // The working directory is restored before the checks, so a failed check does not leave the
    // process in cwd's folder.
    QDir::setCurrent(old);
    EXPECT_TRUE(message.contains(QStringLiteral("LibreOffice"))) << message.toStdString();
    EXPECT_FALSE(QFile::exists(marker));

    // Found on the search path when the program folder has none.
    qputenv("PATH", ("/nonexistent:" + cwd.path()).toLocal8Bit());
    EXPECT_EQ(wp::findConverter(), cwd.filePath(QStringLiteral("soffice")));
}

}  // namespace
