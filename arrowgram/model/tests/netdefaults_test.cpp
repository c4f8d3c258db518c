/*
 * Checks how the RunInfo section of the NetRunInfo ini file supplies defaults for new networks,
 * and that loading a saved network ignores it. The fixture points the program folder at a fresh
 * temporary directory, so NetRunInfoFileName() resolves there, and restores the old folder
 * afterwards. The tests cover four cases: a missing file, hand-edited values with loose spellings,
 * a font block written and read back, and a network loaded from bytes while an ini file is
 * present.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app.h"
#include "codec.h"
#include "ini.h"
#include "netdefaults.h"
#include "networkfile.h"

namespace {

// Builds a style mask by setting bit 1 << r for each row; a repeated row sets the same bit again.
TTableTopStyles styleSet(std::initializer_list<TTableTopStyle> rows) {
    TTableTopStyles s = 0;
    for (TTableTopStyle r : rows) s |= 1u << r;
    return s;
}

// A program folder of its own, with "NetRunInfo.ini" written from GBK text when given.
class NetDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The old folder is saved before it is replaced so TearDown can restore it for later
        // tests.
        oldFolder = platform::programFolder();
        platform::setProgramFolder(dir.path() + "/");
    }
    void TearDown() override { platform::setProgramFolder(oldFolder); }
    void writeIni(const QString& text) {
        QFile f(NetRunInfoFileName());
        // ASSERT in a void helper returns only from writeIni, so the test continues and its own
        // checks fail.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk::encode(text));
    }
    QTemporaryDir dir;
    QString oldFolder;
};

TEST_F(NetDefaultsTest, WithoutAFileTheReadersGiveTheTableDefaults) {
    // The reader's node colour falls back to the dialog constant (0x408000), while
    // ApplyDefaultSettings leaves a new network's node colour at 0x008000.
    const TNetDefaults d = ReadNetDefaults(TIniFile(NetRunInfoFileName()), kDialogNodeFontColor);
    EXPECT_EQ(d.nodeFont.Color(), 0x408000);
    EXPECT_EQ(d.nodeFont.Size(), 9);
    EXPECT_EQ(d.captionFont.Size(), 18);
    EXPECT_EQ(d.captionFont.Color(), 0);
    EXPECT_EQ(d.captionFont.Name(), "宋体");
    EXPECT_EQ(d.rulerFont.Color(), 0xFF0000);
    EXPECT_EQ(d.rulerColor, 0x408000);
    EXPECT_EQ(d.topStyle, styleSet({tsSchedule, tsMoon, tsDay}));

    TQMRNetwork net;
    ApplyDefaultSettings(net);
    EXPECT_EQ(net.Nodes().Font().Color(), 0x008000);  // the new network's own default
    EXPECT_EQ(net.CapFont().Color(), 0);
    EXPECT_EQ(net.CapFont().Size(), 18);
    EXPECT_EQ(net.RulerLineColor(), 0x408000);
    EXPECT_EQ(net.Font().Color(), 0xFF0000);
    EXPECT_EQ(net.Works().LineColor(), 0xFF0000);
    EXPECT_EQ(net.Works().KeyLineColor(), 255);
    EXPECT_EQ(net.SmallLineSpace(), 40);
    EXPECT_EQ(net.LeftLank(), 20);
    EXPECT_EQ(net.TopStyle(), styleSet({tsSchedule, tsMoon, tsDay}));
    EXPECT_EQ(net.BottomStyle(), styleSet({tsSchedule, tsMoon, tsDay}));
    EXPECT_TRUE(net.ShowDuty());
    EXPECT_EQ(net.DutyWidth(), 200);
    // With no file, defaults come from tables alone, and neither reading nor applying them writes
    // the file.
    EXPECT_FALSE(QFile::exists(NetRunInfoFileName()));  // reading creates nothing
}

TEST_F(NetDefaultsTest, HandEditedValuesReadByThePlatformsRules) {
    writeIni("[RunInfo]\n"
             "KeyLineColor=$FF00\n"
             "LineColor=0x00ff\n"
             "RulerColor=12345\n"
             "ShowDuty=2\n"
             "TopStyleYear=yes\n"
             "TopStyleDay=0\n"
             "BottomStyle=0\n"
             "SmallWidth=0\n"
             "SmallDate=-3\n"
             "SmallLineSpace=abc\n"
             "LeftLank=1\n"
             "WorkFontName=黑体\n"
             "WorkFontBold=1\n"
             "WorkFontStrikeOut=5\n");
    TQMRNetwork net;
    ApplyDefaultSettings(net);
    // "$FF00" and "0x00ff" both read as hex, "12345" as decimal, and ShowDuty=2 counts as true
    // because it is not zero.
    EXPECT_EQ(net.Works().KeyLineColor(), 0xFF00);
    EXPECT_EQ(net.Works().LineColor(), 0xFF);
    EXPECT_EQ(net.RulerLineColor(), 12345);
    EXPECT_TRUE(net.ShowDuty());
    // A word reads as the key's default (false for the year row); the day row is cleared.
    EXPECT_EQ(net.TopStyle(), styleSet({tsSchedule, tsMoon}));
    // BottomStyle=0 drops tsSchedule from the bottom set that the previous test showed as
    // {tsSchedule, tsMoon, tsDay}.
    EXPECT_EQ(net.BottomStyle(), styleSet({tsMoon, tsDay}));
    // Scales a setter would refuse read as their defaults; a margin below its floor is floored.
    EXPECT_EQ(net.SmallWidth(), 20);
    EXPECT_EQ(net.SmallDate(), 2);
    EXPECT_EQ(net.SmallLineSpace(), 40);
    EXPECT_EQ(net.LeftLank(), 2);
    EXPECT_EQ(net.Works().Font().Name(), "黑体");
    // WorkFontStrikeOut=5 sets the style as 1 would, and WorkFontSize is absent, so the size reads
    // as 9.
    EXPECT_EQ(net.Works().Font().Style(), fsBold | fsStrikeOut);
    EXPECT_EQ(net.Works().Font().Size(), 9);
}

TEST_F(NetDefaultsTest, AFontBlockReadsBackWhatWasWritten) {
    TIniFile ini(NetRunInfoFileName());
    TFont f;
    f.SetName("楷体_GB2312");
    f.SetSize(14);
    f.SetColor(0x123456);
    f.SetStyle(fsItalic | fsUnderline);
    ASSERT_TRUE(WriteIniFont(ini, "Duty", f));
    EXPECT_EQ(ini.ReadSection(kRunInfoSection),
              QStringList({"DutyFontName", "DutyFontSize", "DutyFontColor", "DutyFontBold",
                           "DutyFontItalic", "DutyFontUnderLine", "DutyFontStrikeOut"}));
    // Colours are stored in decimal: 0x123456 is written as 1193046.
    EXPECT_EQ(ini.ReadString(kRunInfoSection, "DutyFontColor", ""), "1193046");
    TFont back;
    back.SetStyle(fsBold);  // cleared by the reading
    ReadIniFont(ini, "Duty", back, 9, 0);
    EXPECT_EQ(back, f);
}

TEST_F(NetDefaultsTest, OpeningANetworkFileNeverReadsTheDefaults) {
    writeIni("[RunInfo]\nArrowWidth=3\nRulerColor=255\nLeftLank=40\nSmallLineSpace=25\n");
    // The ini file here differs from the network's own defaults, so each value below shows the
    // loaded network did not take its ini value.
    const QByteArray bytes = SaveNetworkToBytes(TQMRNetwork());
    const std::unique_ptr<TQMRNetwork> net = LoadNetworkFromBytes(bytes);
    EXPECT_EQ(net->Works().ArrowWidth(), 10);
    EXPECT_EQ(net->RulerLineColor(), 0x008000);
    EXPECT_EQ(net->LeftLank(), 20);
    EXPECT_EQ(net->SmallLineSpace(), 40);
}

}  // namespace
