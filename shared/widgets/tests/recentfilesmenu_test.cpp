/*
 * Tests the recent-files popup menu. Each test points the program folder at a fresh temporary
 * directory and builds a menu bound to an ini file there. It then drives the menu through
 * SetCurFileName, item triggers or a real popup, and checks the listed items, their captions and
 * the exact bytes stored. Tests that read the stored file let the menu go out of scope first. The
 * current file is never among the items: Items() holds only the earlier files, newest first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeySequence>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "codec.h"
#include "qtapp.h"
#include "recentfilesmenu.h"

namespace {

class RecentFilesMenu : public ::testing::Test {
protected:
    // The application object must exist before any widget is built. The program folder is set
    // before any menu is made, so the bare ini name and relative stored names resolve inside the
    // temporary directory.
    void SetUp() override {
        testApp();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        platform::setProgramFolder(folder);
    }

    // The menu keeps its default section, key prefix and count. Assigning the ini name is what
    // loads the stored list, which the tests that write the file first depend on.
    std::unique_ptr<TQOpenFilePopupMenu> openMenu() {
        auto menu = std::make_unique<TQOpenFilePopupMenu>();
        menu->SetIniFileName(QStringLiteral("OpenPlaneMap.Ini"));
        return menu;
    }

    // File names in menu order, without the current file, which is held apart from the items.
    QStringList names(const TQOpenFilePopupMenu& menu) const {
        QStringList out;
        for (const TQOpenFileMenuItem* item : menu.Items()) out << item->FileName();
        return out;
    }
    // Shown texts: the position digit as accelerator, then the name with any ampersand doubled.
    QStringList captions(const TQOpenFilePopupMenu& menu) const {
        QStringList out;
        for (const TQOpenFileMenuItem* item : menu.Items()) out << item->text();
        return out;
    }

    // Raw bytes, so the encoding and the CRLF line ends are compared exactly. An empty array means
    // the file was never written.
    QByteArray iniBytes() const {
        QFile f(folder + QStringLiteral("OpenPlaneMap.Ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Encoded as GBK, the same way the menu reads it. A failed ASSERT here only returns from this
    // helper, not from the test.
    void writeIni(const QString& text) const {
        QFile f(folder + QStringLiteral("OpenPlaneMap.Ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk::encode(text));
    }

    // Removed with its contents when the fixture is destroyed, so each test starts from an empty
    // folder.
    QTemporaryDir dir;
    QString folder;
};

TEST_F(RecentFilesMenu, ThreeFilesOpenedInTurnListThePreviousOnesAndStoreTheCurrentFirst) {
    {
        auto menu = openMenu();
        // An empty folder has no ini file, so there is nothing to list.
        EXPECT_EQ(menu->Count(), 0);
        menu->SetCurFileName(QStringLiteral("/plans/a.Plm"));
        menu->SetCurFileName(QStringLiteral("/plans/b.Plm"));
        menu->SetCurFileName(QStringLiteral("/plans/c.Plm"));
        EXPECT_EQ(captions(*menu), QStringList({"&0 /plans/b.Plm", "&1 /plans/a.Plm"}));
        EXPECT_EQ(menu->CurFileName(), "/plans/c.Plm");
    }
    // The current file is stored under key 0 and the items follow it. Keys up to File4 are always
    // written, and unused ones are left empty.
    EXPECT_EQ(iniBytes(), QByteArray("[OpenFile]\r\n"
                                     "File0=/plans/c.Plm\r\n"
                                     "File1=/plans/b.Plm\r\n"
                                     "File2=/plans/a.Plm\r\n"
                                     "File3=\r\n"
                                     "File4=\r\n"));
    // The next run lists the file that was current at exit first.
    auto menu = openMenu();
    EXPECT_EQ(names(*menu), QStringList({"/plans/c.Plm", "/plans/b.Plm", "/plans/a.Plm"}));
    // A freshly loaded menu has no current file until the host sets one.
    EXPECT_EQ(menu->CurFileName(), QString());
}

TEST_F(RecentFilesMenu, ChineseFileNamesAreStoredInGbk) {
    { openMenu()->SetCurFileName(QStringLiteral("/工程/平面图.Plm")); }
    // 工程 = B9 A4 B3 CC, 平面图 = C6 BD C3 E6 CD BC
    EXPECT_EQ(iniBytes(), QByteArray("[OpenFile]\r\nFile0=/\xB9\xA4\xB3\xCC/\xC6\xBD\xC3\xE6\xCD\xBC.Plm\r\n"
                                     "File1=\r\nFile2=\r\nFile3=\r\nFile4=\r\n"));
    // Reading decodes GBK again, so the name round-trips unchanged.
    EXPECT_EQ(names(*openMenu()), QStringList({"/工程/平面图.Plm"}));
}

TEST_F(RecentFilesMenu, OpeningAListedFileTakesItOutAndListsThePreviousCurrentFirst) {
    auto menu = openMenu();
    // After this loop /p/d is current and the three earlier files are listed.
    for (const char* f : {"/p/a", "/p/b", "/p/c", "/p/d"}) menu->SetCurFileName(QString::fromUtf8(f));
    ASSERT_EQ(names(*menu), QStringList({"/p/c", "/p/b", "/p/a"}));
    menu->SetCurFileName(QStringLiteral("/p/b"));
    // /p/b leaves the list, and the previous current file /p/d goes to its top.
    EXPECT_EQ(captions(*menu), QStringList({"&0 /p/d", "&1 /p/c", "&2 /p/a"}));
    // Setting the same name again changes nothing.
    menu->SetCurFileName(QStringLiteral("/p/b"));
    EXPECT_EQ(names(*menu), QStringList({"/p/d", "/p/c", "/p/a"}));
    // Names are compared exactly: letter case makes another file.
    menu->SetCurFileName(QStringLiteral("/p/D"));
    // /p/D matches no item, so nothing is removed; the previous current /p/b is pushed on top.
    EXPECT_EQ(names(*menu), QStringList({"/p/b", "/p/d", "/p/c", "/p/a"}));
}

TEST_F(RecentFilesMenu, AfterSevenFilesTheFiveBeforeTheCurrentAreListedAndStored) {
    {
        auto menu = openMenu();
        // Seven opens leave /p/7 current and six earlier files. The list is capped at five items,
        // so /p/1 drops off.
        for (int i = 1; i <= 7; ++i) menu->SetCurFileName(QStringLiteral("/p/%1.Plm").arg(i));
        EXPECT_EQ(captions(*menu), QStringList({"&0 /p/6.Plm", "&1 /p/5.Plm", "&2 /p/4.Plm",
                                                "&3 /p/3.Plm", "&4 /p/2.Plm"}));
    }
    // Only keys 0 to 4 exist: the current file and the first four items.
    EXPECT_EQ(iniBytes(), QByteArray("[OpenFile]\r\nFile0=/p/7.Plm\r\nFile1=/p/6.Plm\r\n"
                                     "File2=/p/5.Plm\r\nFile3=/p/4.Plm\r\nFile4=/p/3.Plm\r\n"));
}

TEST_F(RecentFilesMenu, WithNoCurrentFileTheItemsAreStoredFromKeyZero) {
    // File1 is empty and File5 lies beyond the five keys that are read, so neither is listed.
    // Writing back rewrites only File0 to File4 and leaves File5 and the [Other] section as they
    // were.
    writeIni(QStringLiteral("[Other]\r\nKeep=1\r\n[OpenFile]\r\nFile0=/a\r\nFile1=\r\nFile2=/c\r\n"
                            "File3=/d\r\nFile4=/e\r\nFile5=/f\r\n"));
    { EXPECT_EQ(names(*openMenu()), QStringList({"/a", "/c", "/d", "/e"})); }
    // Empty keys are skipped on reading, so the list closes up; other sections and keys stay.
    EXPECT_EQ(iniBytes(), QByteArray("[Other]\r\nKeep=1\r\n[OpenFile]\r\nFile0=/a\r\nFile1=/c\r\n"
                                     "File2=/d\r\nFile3=/e\r\nFile4=\r\nFile5=/f\r\n"));
}

TEST_F(RecentFilesMenu, StoredNamesAreResolvedAgainstTheProgramFolder) {
    // Section and key names are matched regardless of letter case. A relative name is joined to
    // the program folder, backslashes become slashes, and a drive-letter path counts as absolute.
    writeIni(QStringLiteral("[openfile]\r\nfile0=bare.Plm\r\nFile1=/abs/x.Plm\r\n"
                            "File2=C:\\plans\\y.Plm\r\nFile3=sub\\z.Plm\r\nFile4=/abs/x.Plm\r\n"));
    auto menu = openMenu();
    // Duplicates read from the file are not merged; only a current file takes them out.
    EXPECT_EQ(names(*menu), QStringList({folder + "bare.Plm", "/abs/x.Plm", "C:/plans/y.Plm",
                                         folder + "sub/z.Plm", "/abs/x.Plm"}));
    // Setting a current file removes every item equal to it, so both copies of /abs/x.Plm go.
    menu->SetCurFileName(QStringLiteral("/abs/x.Plm"));
    EXPECT_EQ(names(*menu), QStringList({folder + "bare.Plm", "C:/plans/y.Plm", folder + "sub/z.Plm"}));
    // A relative current file is held resolved, so the host reads back the full path.
    menu->SetCurFileName(QStringLiteral("bare.Plm"));
    EXPECT_EQ(menu->CurFileName(), folder + "bare.Plm");
    EXPECT_EQ(names(*menu), QStringList({"/abs/x.Plm", "C:/plans/y.Plm", folder + "sub/z.Plm"}));
}

TEST_F(RecentFilesMenu, SectionKeyPrefixAndCountInForceWhenTheIniFileIsAssignedAreUsed) {
    // The [OpenFile] section is there to show that it is neither read nor touched when another
    // section is configured.
    writeIni(QStringLiteral("[Recent]\r\nName0=/a\r\nName1=/b\r\nName2=/c\r\n[OpenFile]\r\nFile0=/x\r\n"));
    {
        TQOpenFilePopupMenu menu;
        menu.SetIniTopName(QStringLiteral("Recent"));
        menu.SetIniSubName(QStringLiteral("Name"));
        // A count of 2 keeps only /a and /b of the three stored names. The write-back still pads
        // keys Name0 to Name4, clearing Name2.
        menu.SetMaxNumber(2);
        menu.SetIniFileName(QStringLiteral("OpenPlaneMap.Ini"));
        EXPECT_EQ(names(menu), QStringList({"/a", "/b"}));
    }
    EXPECT_EQ(iniBytes(), QByteArray("[Recent]\r\nName0=/a\r\nName1=/b\r\nName2=\r\nName3=\r\nName4=\r\n"
                                     "[OpenFile]\r\nFile0=/x\r\n"));
}

TEST_F(RecentFilesMenu, AMenuWithoutAnIniFileWritesNothing) {
    {
        TQOpenFilePopupMenu menu;
        menu.SetCurFileName(QStringLiteral("/p/a"));
        menu.SetCurFileName(QStringLiteral("/p/b"));
        // Without an ini file the list still works in memory. Nothing is read or written, so the
        // folder stays empty.
        EXPECT_EQ(names(menu), QStringList({"/p/a"}));
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(RecentFilesMenu, AClickedItemBecomesCurrentAndIsFreedOnlyAfterTheClickIsHandled) {
    auto menu = openMenu();
    for (const char* f : {"/p/a", "/p/b", "/p/c"}) menu->SetCurFileName(QString::fromUtf8(f));
    // The list is /p/b, /p/a at this point, so index 1 is /p/a. QPointer clears itself once the
    // item object is deleted.
    QPointer<TQOpenFileMenuItem> clicked = menu->Items().at(1);  // "/p/a"
    int calls = 0;
    menu->OnClickItem = [&](TQOpenFilePopupMenu* sender) {
        ++calls;
        EXPECT_EQ(sender, menu.get());
        // The host reads the chosen file; the list is already rearranged ...
        EXPECT_EQ(sender->CurFileName(), "/p/a");
        EXPECT_EQ(names(*sender), QStringList({"/p/c", "/p/b"}));
        // ... but the clicked item is still alive while its click is handled.
        ASSERT_FALSE(clicked.isNull());
        EXPECT_EQ(clicked->FileName(), "/p/a");
    };
    // Triggering the item makes /p/a current, lists the old current /p/c first, and calls
    // OnClickItem once, before the item is freed.
    clicked->trigger();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(clicked.isNull());
    // The item is freed through a deferred delete, which runs only when posted DeferredDelete
    // events are dispatched.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());
    EXPECT_EQ(captions(*menu), QStringList({"&0 /p/c", "&1 /p/b"}));
}

TEST_F(RecentFilesMenu, ChoosingFromTheOpenMenuByMouseOrDigitKeyReportsTheFile) {
    auto menu = openMenu();
    for (const char* f : {"/p/a", "/p/b", "/p/c", "/p/d"}) menu->SetCurFileName(QString::fromUtf8(f));
    QStringList chosen;
    menu->OnClickItem = [&](TQOpenFilePopupMenu* sender) { chosen << sender->CurFileName(); };

    // processEvents lets the popup show, so the action geometry and the key handling are live.
    menu->popup(QPoint(10, 10));
    QApplication::processEvents();
    QTest::mouseClick(menu.get(), Qt::LeftButton, {}, menu->actionGeometry(menu->Items().at(1)).center());
    QApplication::processEvents();
    EXPECT_EQ(chosen, QStringList({"/p/b"}));
    EXPECT_EQ(names(*menu), QStringList({"/p/d", "/p/c", "/p/a"}));

    menu->popup(QPoint(10, 10));
    QApplication::processEvents();
    // After the click the list is /p/d, /p/c, /p/a, so the accelerator &2 picks /p/a.
    QTest::keyClick(menu.get(), Qt::Key_2);
    QApplication::processEvents();
    EXPECT_EQ(chosen, QStringList({"/p/b", "/p/a"}));
    EXPECT_EQ(captions(*menu), QStringList({"&0 /p/b", "&1 /p/d", "&2 /p/c"}));
}

TEST_F(RecentFilesMenu, AClickTheHostDoesNotFollowStillLeavesTheListRearranged) {
    auto menu = openMenu();
    for (const char* f : {"/p/a", "/p/b", "/p/c"}) menu->SetCurFileName(QString::fromUtf8(f));
    // With OnClickItem unset, the trigger still makes /p/b current and puts /p/c on top.
    menu->Items().at(0)->trigger();  // no handler: the host cancelled, say
    EXPECT_EQ(menu->CurFileName(), "/p/b");
    EXPECT_EQ(names(*menu), QStringList({"/p/c", "/p/a"}));
}

TEST_F(RecentFilesMenu, AnAmpersandInAFileNameIsShownLiterally) {
    auto menu = openMenu();
    menu->SetCurFileName(QStringLiteral("/p/R&D 平面&图.Plm"));
    menu->SetCurFileName(QStringLiteral("/p/other.Plm"));
    const TQOpenFileMenuItem* item = menu->Items().at(0);
    EXPECT_EQ(item->FileName(), "/p/R&D 平面&图.Plm");
    // Doubling keeps each ampersand literal, so only the leading &0 acts as a mnemonic.
    EXPECT_EQ(item->text(), "&0 /p/R&&D 平面&&图.Plm");
    // The accelerator stays the position digit.
    EXPECT_EQ(QKeySequence::mnemonic(item->text()), QKeySequence(Qt::ALT | Qt::Key_0));

    // The application is set up as the program sets it up, with a Chinese name added, and then
    // captured into a screenshot saved under the build directory.
    platform::initApplication(testApp(), QStringLiteral("雁禾场地布置系统 V1.5"));
    menu->SetCurFileName(QStringLiteral("/home/施工/一号楼.Plm"));
    const QString out = QStringLiteral(SUITE_BUILD_DIR "/screens/");
    QDir().mkpath(out);
    menu->adjustSize();
    EXPECT_TRUE(menu->grab().save(out + QStringLiteral("recent_files_menu.png")));
}

}  // namespace
