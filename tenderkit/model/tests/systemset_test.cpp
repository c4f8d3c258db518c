// The template list file and the names it keeps.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app.h"
#include "component_stream.h"
#include "modelclasses.h"
#include "modeltestutil.h"
#include "systemset.h"

using modeltest::Bytes;

// Two items, one named and one new. The expected bytes show an empty FileName is left out, while
// Selected is written for every item.
TEST(TemplateList, IsStoredExactlyAsWorkedOut) {
    TBSystemSet list;
    TSysSetItem* road = list.SysSets().Add();
    road->FileName = QStringLiteral("Template/道路.DMK");
    road->Selected = true;
    list.SysSets().Add();  // a new item: no name, not shown
    Bytes expected;
    expected.raw("TPF0").str("TBSystemSet").str("");
    expected.str("SysSets").hex("0E");                                    // collection
    // The file name's Chinese part goes in as GBK bytes between its ASCII parts. The length byte
    // covers the whole name.
    expected.hex("01").str("FileName").hex("06 11").raw("Template/").hex("B5C0 C2B7").raw(".DMK");
    expected.str("Selected").hex("09").hex("00");                         // True, end of item
    expected.hex("01").str("Selected").hex("08").hex("00");               // name left out, False
    expected.hex("00");                                                   // end of collection
    expected.hex("00 00");                                                // end of properties, no children
    const QByteArray bytes = streams::WriteComponent(list);
    EXPECT_EQ(bytes.toHex(' '), expected.b.toHex(' '));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SystemSet.Dll"));
    // Through the file, both items come back in order, and the unnamed item stays unnamed and
    // unselected.
    WriteSystemSet(list, file);
    const auto back = ReadSystemSet(file);
    ASSERT_EQ(back->SysSets().Count(), 2);
    EXPECT_EQ(back->SysSets().Items(0)->FileName, road->FileName);
    EXPECT_TRUE(back->SysSets().Items(0)->Selected);
    EXPECT_TRUE(back->SysSets().Items(1)->FileName.isEmpty());
    EXPECT_FALSE(back->SysSets().Items(1)->Selected);
}

TEST(TemplateList, ADamagedOrForeignFileIsRefusedWithTheReadersMessage) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SystemSet.Dll"));
    TBSystemSet list;
    list.SysSets().Add()->FileName = QStringLiteral("a.DMK");
    const QByteArray good = streams::WriteComponent(list);
    // A truncated good stream, plain text, and a well-formed stream of another class are each
    // expected to be refused.
    const QByteArray cases[] = {good.left(good.size() - 5), QByteArray("garbage"),
                                streams::WriteComponent(TBiaoShuInfoCom())};
    for (const QByteArray& bytes : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        EXPECT_THROW(ReadSystemSet(file), platform::UserError);
    }
}

TEST(TemplateList, NamesInsideTheProgramFolderAreKeptRelative) {
    const QString old = platform::programFolder();
    platform::setProgramFolder(QStringLiteral("/opt/tk/"));
    // The program folder's prefix is removed only from paths inside it. "/opt/tkx" shares the
    // leading text but is another folder, so it stays absolute.
    EXPECT_EQ(StoredTemplateName(QStringLiteral("/opt/tk/Template/Road.DMK")), QStringLiteral("Template/Road.DMK"));
    EXPECT_EQ(StoredTemplateName(QStringLiteral("/home/u/Road.DMK")), QStringLiteral("/home/u/Road.DMK"));
    EXPECT_EQ(StoredTemplateName(QStringLiteral("/opt/tkx/Road.DMK")), QStringLiteral("/opt/tkx/Road.DMK"));
    // The folder is restored before the caption checks, which don't depend on it.
    platform::setProgramFolder(old);
    EXPECT_EQ(TemplateCaption(QStringLiteral("Template/Road.DMK")), QStringLiteral("Road"));
    // The caption is the base name without its extension. A backslash path and a lower-case
    // extension work too.
    EXPECT_EQ(TemplateCaption(QStringLiteral("C:\\t\\桥梁.dmk")), QStringLiteral("桥梁"));
}
