/*
 * Tests for the tender document model: how a section's stored bytes are written and compared, how
 * edits mark the document modified, and the exact byte layout a document or template produces.
 * Each test builds a TQMRBiaoShu in memory, adds sections through addSection, and then checks the
 * bytes that come out or the error raised. The reading tests work on bytes made by
 * WriteBiaoShuBytes and then patched, so each damaged case differs from a good file in one known
 * place. Tests that depend on dates hold a FixedToday, so the stored create and edit dates match
 * the fixture bytes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "component_stream.h"
#include "messages.h"
#include "modelclasses.h"
#include "modeltestutil.h"
#include "qmrtreedoc.h"

using namespace modeltest;

namespace {

// Twelve bytes in all: the four letters followed by two 4-byte fields, as the trailing comment
// names them. The tests below rely on exactly this length, because data of 12 bytes or fewer is
// written whole.
const QByteArray kHeader = QByteArray("BDOC") + QByteArray::fromHex("01000000 07000000");  // aspect, size
const QByteArray kRtf = "{\\rtf1}";

// The first bytes of a compound file (the original word processor's binary format) and more.
QByteArray compoundFile(int size) {
    // After the 8-byte signature the buffer is filled with the bytes i*37+11, wrapping at 256,
    // until it reaches size. This gives large sections with varied bytes that no header rule
    // applies to.
    QByteArray b = QByteArray::fromHex("D0CF11E0A1B11AE1");
    for (int i = 0; b.size() < size; ++i) b += char(uint8_t(i * 37 + 11));
    return b;
}

// ASSERT_* inside a void helper ends only this helper, not the calling test. The second assert
// also catches a short write.
void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns an empty array when the file can't be opened, so a missing file compares equal to empty
// content.
QByteArray readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each call appends to the end of DocFiles. The parent is an index into the sections, so callers
// must add parents first.
TDocFileItem* addSection(TQMRBiaoShu& doc, const QString& caption, int parent, const QByteArray& data = {}) {
    TDocFileItem* item = doc.DocFiles().Add();
    item->SetCaption(caption);
    item->SetParentIndex(parent);
    item->LoadDataFromBytes(data);
    return item;
}

}  // namespace

// Whether the header is dropped depends only on the bytes. They must be longer than 12 and start
// with upper-case "BDOC". SameData compares the written forms: kHeader+kRtf equals kRtf, but a
// bare 12-byte header does not equal empty data.
TEST(SectionBytes, TheContainerHeaderRuleAndSameDataFollowTheBytesAsWritten) {
    struct Case {
        const char* what;
        QByteArray a, b;
        QByteArray writtenA;
        bool same;
    };
    const QByteArray twelve = kHeader;  // exactly the header: written whole
    const Case cases[] = {
        {"both empty", {}, {}, {}, true},
        {"one empty", {}, "x", {}, false},
        {"12 bytes starting BDOC", twelve, twelve, twelve, true},
        {"12 bytes against nothing", twelve, {}, twelve, false},
        {"header dropped", kHeader + kRtf, kRtf, kRtf, true},
        {"only the header differs", kHeader + kRtf, QByteArray("BDOC") + QByteArray(8, 'z') + kRtf, kRtf, true},
        {"bdoc in lower case is no header", "bdoc12345678" + kRtf, kRtf, "bdoc12345678" + kRtf, false},
        {"other bytes", "abc", "abd", "abc", false},
        {"other length", "abc", "abcd", "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQMRBiaoShu doc;
        TDocFileItem* a = addSection(doc, "a", 0, c.a);
        TDocFileItem* b = addSection(doc, "b", 0, c.b);
        EXPECT_EQ(a->IsEmpty(), c.a.isEmpty());
        EXPECT_EQ(a->WrittenData(), c.writtenA);
        EXPECT_EQ(a->SameData(*b), c.same);
        EXPECT_EQ(b->SameData(*a), c.same);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        a->SaveDataToStream(out);
        EXPECT_EQ(out.data(), c.writtenA);
        // WrittenData and SaveDataToStream both strip the header at output time. Data() keeps the
        // 12 bytes as loaded.
        EXPECT_EQ(a->Data(), c.a);  // the held bytes never change
    }
}

TEST(SectionBytes, SetSourceFileTakesAnExistingFileKeepsBytesForAMissingOneAndClearsWithoutAName) {
    QTemporaryDir dir;
    const QString rtf = dir.filePath("chapter.rtf");
    writeFile(rtf, kRtf);
    TQMRBiaoShu doc;
    TDocFileItem* item = addSection(doc, "s", 0, "old");
    doc.SetModified(false);

    // An existing file replaces the bytes. FileStyle becomes the text after the last dot, and
    // SourceFile keeps only the name without its folder.
    item->SetSourceFile(rtf);
    EXPECT_EQ(item->Data(), kRtf);
    EXPECT_EQ(item->FileStyle, "rtf");
    EXPECT_EQ(item->SourceFile(), "chapter.rtf");
    EXPECT_TRUE(doc.Modified());

    struct Case {
        const char* what;
        QString name;
        QByteArray bytes;
        QString fileStyle;
        QString source;
    };
    const Case cases[] = {
        {"missing file keeps the bytes", dir.filePath("gone.Doc"), kRtf, "Doc", "gone.Doc"},
        {"a short name is its own style", dir.filePath("ab"), kRtf, "ab", "ab"},
        {"either separator", "C:\\temp\\x.TXT", kRtf, "TXT", "x.TXT"},
        {"no name clears", QString(), QByteArray(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.SetModified(false);
        item->SetSourceFile(c.name);
        EXPECT_EQ(item->Data(), c.bytes);
        EXPECT_EQ(item->FileStyle, c.fileStyle);
        EXPECT_EQ(item->SourceFile(), c.source);
        EXPECT_TRUE(doc.Modified());
    }
    // The last case left no bytes, so the section counts as empty again.
    EXPECT_TRUE(item->IsEmpty());
}

TEST(SectionBytes, SaveDataToFileWritesTheBytesWithoutTheHeader) {
    QTemporaryDir dir;
    TQMRBiaoShu doc;
    TDocFileItem* item = addSection(doc, "s", 0, kHeader + kRtf);
    item->SaveDataToFile(dir.filePath("out.rtf"));
    EXPECT_EQ(readFile(dir.filePath("out.rtf")), kRtf);
    // A folder that doesn't exist gives a UserError, not a silent failure or a partly written
    // file.
    EXPECT_THROW(item->SaveDataToFile(dir.filePath("no/such/out.rtf")), platform::UserError);
}

TEST(SectionBytes, AShortWriteToAStreamSaysInChineseWhichFileAndWhy) {
    TQMRBiaoShu doc;
    TDocFileItem* item = addSection(doc, QStringLiteral("投标函"), 0, kRtf);
    QFile full(QStringLiteral("/dev/full"));  // every write fails: the disk is full
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    try {
        item->SaveDataToStream(full);
        ADD_FAILURE() << "no error";
    } catch (const platform::UserError& e) {
        // The message names the device's file name and appends the reason on its own line.
        EXPECT_EQ(e.message(), QStringLiteral("不能写入文件“/dev/full”。\n磁盘空间不足"));
    }
    // A device without a file name is named by the section.
    QBuffer closed;
    try {
        item->SaveDataToStream(closed);
        ADD_FAILURE() << "no error";
    } catch (const platform::UserError& e) {
        // Only the start is checked, because the reason line after the first sentence depends on
        // the device.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("不能写入节点“投标函”的资源文件。"))) << e.message().toStdString();
    }
}

// Each step starts from an unmodified document. So the expectation belongs to that step alone, and
// setting a field to the value it already holds must not count.
TEST(Sections, ChangesMarkTheDocumentModifiedAndAssignGivesNewItemsSharingTheBytes) {
    FixedToday today;
    TQMRBiaoShu doc;
    EXPECT_FALSE(doc.Modified());
    TDocFileItem* a = addSection(doc, QStringLiteral("第一章"), 0, compoundFile(4096));
    EXPECT_TRUE(doc.Modified());
    struct Step {
        const char* what;
        std::function<void()> run;
        bool modifies;
    };
    const Step steps[] = {
        {"same caption", [&] { a->SetCaption(QStringLiteral("第一章")); }, false},
        {"same parent", [&] { a->SetParentIndex(0); }, false},
        {"file style is not a change", [&] { a->FileStyle = "Doc"; }, false},
        {"caption", [&] { a->SetCaption("x"); }, true},
        {"parent", [&] { a->SetParentIndex(3); }, true},
        {"settings", [&] { doc.BiaoShuInfo().SetAutoReplace(false); }, true},
        {"variable", [&] { doc.BiaoShuInfo().AddVariable("{V}", "", ""); }, true},
        {"add", [&] { doc.DocFiles().Add(); }, true},
        {"move", [&] { doc.DocFiles().Items(1)->SetIndex(0); }, true},
        {"delete", [&] { doc.DocFiles().Delete(0); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        doc.SetModified(false);
        s.run();
        EXPECT_EQ(doc.Modified(), s.modifies);
    }

    TQMRBiaoShu copy;
    copy.Assign(doc);
    const int firstId = copy.DocFiles().Items(0)->ID();
    // Assigning twice replaces the sections rather than appending them; the count stays 1. Each
    // load also hands out fresh IDs.
    copy.Assign(doc);  // loading again: the same items under new IDs
    ASSERT_EQ(copy.DocFiles().Count(), 1);
    const TDocFileItem* src = doc.DocFiles().Items(0);
    const TDocFileItem* dst = copy.DocFiles().Items(0);
    EXPECT_NE(dst->ID(), firstId);
    EXPECT_EQ(dst->Caption(), "x");
    EXPECT_EQ(dst->ParentIndex(), 3);
    EXPECT_EQ(dst->FileStyle, "Doc");
    EXPECT_EQ(dst->Data().constData(), src->Data().constData());  // shared, not copied
    EXPECT_TRUE(copy.BiaoShuInfo() == doc.BiaoShuInfo());
    copy.DocFiles().Items(0)->LoadDataFromBytes("new");
    EXPECT_EQ(src->Data(), compoundFile(4096));

    // Assigning from the base class brings the sections only.
    TQMRTreeDoc plain;
    plain.DocFiles().Add()->SetCaption("only");
    copy.Assign(plain);
    ASSERT_EQ(copy.DocFiles().Count(), 1);
    EXPECT_EQ(copy.DocFiles().Items(0)->Caption(), "only");
    // AutoReplace was set to false in the "settings" step and came across in the earlier Assign.
    // It stays false, so assigning from a TQMRTreeDoc leaves BiaoShuInfo as it was.
    EXPECT_FALSE(copy.BiaoShuInfo().AutoReplace());
}

TEST(DocumentFile, ASmallDocumentAndItsTemplateAreStoredExactlyAsWorkedOut) {
    FixedToday today;
    TQMRBiaoShu doc;
    TDocFileItem* first = addSection(doc, QStringLiteral("第一章"), 0, kHeader + kRtf);
    first->FileStyle = "Doc";
    addSection(doc, "A", 1);
    addSection(doc, "", 0, kHeader);

    // One record per section in order: a start marker, then only the properties with content, then
    // an end marker. An empty caption or empty data is left out entirely.
    Bytes sections;
    sections.str("DocFiles").hex("0E");
    sections.hex("01").str("Caption").hex("06 06 B5DA D2BB D5C2");  // 第一章 in GBK
    sections.str("ParentIndex").hex("02 00");
    sections.str("FileStyle").hex("06 03").raw("Doc");
    sections.str("Data").hex("0A 07000000").raw(kRtf);  // the 12-byte header is dropped
    sections.hex("00");
    sections.hex("01").str("Caption").hex("06 01").raw("A");
    sections.str("ParentIndex").hex("02 01");  // no FileStyle, no Data: both empty
    sections.hex("00");
    sections.hex("01").str("ParentIndex").hex("02 00");  // no Caption
    sections.str("Data").hex("0A 0C000000").raw(kHeader);  // 12 bytes: written whole
    sections.hex("00");
    sections.hex("00");  // end of the collection

    Bytes document;
    // The root is written with its class name and an empty component name, followed by the
    // sections, then the settings entries, then two end markers.
    document.raw("TPF0").str("TQMRBiaoShu").str("").raw(sections.b);
    initialSettings(document).hex("00 00");
    EXPECT_EQ(WriteBiaoShuBytes(doc).toHex(' '), document.b.toHex(' '));

    Bytes templ;
    templ.raw("TPF0").str("TQMRBiaoShu").str("").raw(sections.b).hex("00 00");
    // With settings left out, the stream goes straight from the sections to the end markers. This
    // shorter form is the template.
    doc.SetStoresSettings(false);
    EXPECT_EQ(WriteBiaoShuBytes(doc).toHex(' '), templ.b.toHex(' '));

    // A template reads back with initial settings and unmodified; the header stays dropped.
    doc.BiaoShuInfo().SetChapterAlignment(0);
    auto back = ReadBiaoShuBytes(templ.b);
    EXPECT_TRUE(back->BiaoShuInfo() == TBiaoShuInfo());
    EXPECT_FALSE(back->Modified());
    ASSERT_EQ(back->DocFiles().Count(), 3);
    EXPECT_EQ(back->DocFiles().Items(0)->Data(), kRtf);
    EXPECT_EQ(back->DocFiles().Items(1)->ParentIndex(), 1);
    EXPECT_EQ(back->DocFiles().Items(2)->Data(), kHeader);
}

TEST(DocumentFile, SaveLoadSaveGivesIdenticalBytesAndKeepsCompoundFileSectionsByteForByte) {
    FixedToday today;
    QTemporaryDir dir;
    TQMRBiaoShu doc;
    addSection(doc, QStringLiteral("投标函"), 0, compoundFile(70000));
    // 300 copies of one CJK character make a caption longer than a one-byte length prefix can
    // state. The round trip shows the longer string form is both written and read.
    addSection(doc, QString(300, QChar(0x7AE0)), 1, kRtf);  // a caption over 255 bytes
    addSection(doc, QStringLiteral("附录"), 0);
    TBiaoShuInfo& info = doc.BiaoShuInfo();
    info.AddVariable(QStringLiteral("{工程名称}"), QStringLiteral("名称"), QStringLiteral("综合楼"));
    info.ChapterFont().SetSize(15.5);
    info.ChapterFont().SetName(QStringLiteral("楷体_GB2312"));
    info.PageSetup().SetPaperSize(41);
    info.BasicInfo().SetPassWord("pw");
    info.BasicInfo().SetFileType(1);
    info.SetSetDocFont(true);

    const QString name = dir.filePath("a.DBK");
    WriteBiaoShuFile(doc, name);
    const QByteArray first = readFile(name);
    auto back = ReadBiaoShuFile(name);
    EXPECT_TRUE(back->BiaoShuInfo() == info);
    ASSERT_EQ(back->DocFiles().Count(), 3);
    EXPECT_EQ(back->DocFiles().Items(0)->Data(), compoundFile(70000));
    EXPECT_EQ(back->DocFiles().Items(1)->Caption(), QString(300, QChar(0x7AE0)));
    WriteBiaoShuFile(*back, name);
    // Writing the read-back document gives the same file bytes. So nothing is lost or reordered on
    // load, including the 70000-byte section.
    EXPECT_EQ(readFile(name), first);
}

TEST(DocumentFile, DamagedOrForeignFilesAreRefusedWithAChineseMessageNamingTheFile) {
    FixedToday today;
    TQMRBiaoShu doc;
    addSection(doc, "a", 0, "xyz");
    addSection(doc, "b", 1);
    const QByteArray good = WriteBiaoShuBytes(doc);
    // Points at the tag byte that follows the "Data" name. The 4-byte length after it is at dataAt
    // + 1, which the length cases overwrite.
    const qsizetype dataAt = good.indexOf("\x04" "Data") + 5;  // the binary tag
    // Points just past the last "ParentIndex" name, at the second section's value. The parent
    // cases overwrite the tag and value bytes there.
    const qsizetype secondParentAt = good.lastIndexOf("ParentIndex") + 11;

    const auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    TQMRBiaoShu deep;
    // Every section is the child of the one added before it, so the chain is kMaxSectionDepth + 1
    // levels deep.
    for (int i = 0; i <= kMaxSectionDepth; ++i) addSection(deep, "d", i);  // each under the one before
    TQMRTreeDoc base;
    TBiaoShuInfoCom settings;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"not a stream", "hello"},
        {"a bare tree document", streams::WriteComponent(base)},
        {"a defaults file", streams::WriteComponent(settings)},
        {"truncated", good.left(good.size() / 2)},
        {"absurd section length", patched(dataAt + 1, QByteArray::fromHex("FFFFFF7F"))},
        {"negative section length", patched(dataAt + 1, QByteArray::fromHex("FFFFFFFF"))},
        {"parent is the section itself", patched(secondParentAt, QByteArray::fromHex("02 02"))},
        {"parent comes later", patched(secondParentAt, QByteArray::fromHex("02 05"))},
        {"negative parent", patched(secondParentAt, QByteArray::fromHex("02 FF"))},
        {"nested too deep", WriteBiaoShuBytes(deep)},
    };
    EXPECT_NO_THROW(ReadBiaoShuBytes(good));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadBiaoShuBytes(c.bytes, "x.DBK");
            ADD_FAILURE() << "accepted";
        } catch (const platform::UserError& e) {
            // The message must begin with the file name given to ReadBiaoShuBytes, whatever the
            // detail of the failure.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("文件“x.DBK”不是有效的标书或模板文件")));
            // What the user reads is Chinese up to the detail line of the engine's places.
            const QString shown = platform::ChineseMessage(e.message()).remove(QStringLiteral("x.DBK"));
            // The text before the location line must hold no Latin letters once the file name is
            // removed. The reader's English detail may appear only after that line.
            EXPECT_FALSE(shown.section(QStringLiteral("\n（出错位置："), 0, 0).contains(QRegularExpression("[A-Za-z]")))
                << shown.toStdString();
        }
    }
    EXPECT_THROW(ReadBiaoShuFile("/nonexistent/x.DBK"), platform::UserError);
}

TEST(DocumentFile, AFailedWriteLeavesTheOldFileAlone) {
    QTemporaryDir dir;
    TQMRBiaoShu doc;
    // The folder doesn't exist, so the write fails before any file is created.
    EXPECT_THROW(WriteBiaoShuFile(doc, dir.filePath("no/such/a.DBK")), platform::UserError);
    // A folder where the file should be: nothing is replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("a.DBK"));
    EXPECT_THROW(WriteBiaoShuFile(doc, dir.filePath("a.DBK")), platform::UserError);
    // Writing over a folder fails and leaves the folder where it was.
    EXPECT_TRUE(QFileInfo(dir.filePath("a.DBK")).isDir());
}
