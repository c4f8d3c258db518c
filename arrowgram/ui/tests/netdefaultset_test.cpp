/*
 * Tests the network-defaults dialog through EditDefaultSettings, with the user played by code
 * while the dialog is open. Each test points the program folder at a temporary directory, so it
 * starts with no run-info file, and swaps in scripted message boxes and dialog services. After the
 * dialog closes, a test reads the ini file it wrote, checks that nothing was written, or loads the
 * file into a fresh network with ApplyDefaultSettings. The colour and font choosers answer from
 * optional fields, where an empty optional plays a cancelled chooser.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "app.h"
#include "ini.h"
#include "netdefaults.h"
#include "netdefaultset.h"
#include "dialogservices.h"

using namespace arrowgram;

namespace {

// A program folder of its own, scripted message boxes, and dialogs run by the test itself:
// `onShow` plays the user on the open dialog and returns its result.
class DefaultsDialogTest : public ::testing::Test {
protected:
    // The folder must be redirected before anything calls NetRunInfoFileName, or the ini would
    // land in the real program folder. Each replaced service is kept so TearDown can put it back.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldFolder = platform::programFolder();
        platform::setProgramFolder(dir.path() + "/");
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        oldPrompts = platform::setPromptService(std::move(scripted));
        TDialogServices s;
        // EditDefaultSettings calls Run in place of executing the dialog. processEvents lets the
        // shown dialog lay itself out before onShow touches it. The value onShow returns becomes
        // the dialog's result. The cast assumes every dialog run here is a Tfrm_NetdefaultSet.
        s.Run = [this](QDialog& d) {
            d.show();
            QApplication::processEvents();
            return onShow(static_cast<Tfrm_NetdefaultSet&>(d));
        };
        // The comma expression copies the answer into c and then yields true. With no answer set,
        // it yields false and leaves c alone, as a cancelled chooser would.
        s.ChooseColor = [this](TColor& c, QWidget*) { return colorAnswer && (c = *colorAnswer, true); };
        s.ChooseFont = [this](TFont& f, QWidget*) { return fontAnswer && (f.Assign(*fontAnswer), true); };
        oldServices = setDialogServices(s);
    }
    void TearDown() override {
        // Restores the services in reverse order of SetUp, so later tests see the original folder,
        // prompts and dialogs.
        setDialogServices(oldServices);
        platform::setPromptService(std::move(oldPrompts));
        platform::setProgramFolder(oldFolder);
    }
    // When validation refuses the input, the dialog stays open and the returned result is not
    // Accepted; the refused-scale test relies on this.
    static int pressOk(Tfrm_NetdefaultSet& d) {
        d.findChild<QPushButton*>("btnOK")->click();
        return d.result();
    }
    static QLineEdit* field(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(name); }

    QTemporaryDir dir;
    QString oldFolder;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    TDialogServices oldServices;
    // By default the user presses OK without changing anything.
    std::function<int(Tfrm_NetdefaultSet&)> onShow = pressOk;
    std::optional<TColor> colorAnswer;
    std::optional<TFont> fontAnswer;
};

// Gives the seven font keys under one prefix, in the order they are written. For example, "Node"
// gives NodeFontName through NodeFontStrikeOut.
QStringList fontKeys(const QString& p) {
    QStringList k;
    for (const char* s : {"FontName", "FontSize", "FontColor", "FontBold", "FontItalic", "FontUnderLine", "FontStrikeOut"})
        k << p + s;
    return k;
}

// ReadSection returns the keys in file order, so this list pins the exact order of writing; moving
// one write breaks the test. The raw bytes then confirm that the section header comes first and
// that values are stored as plain decimal text.
TEST_F(DefaultsDialogTest, AnUnchangedOkWritesEveryKeyInOrderInGbk) {
    EditDefaultSettings();
    QStringList expected = fontKeys("Caption");
    expected << "SmallLineSpace" << "LankLineWidth" << "LeftLank" << "RightLank" << "TopLank" << "BottomLank";
    expected << fontKeys("Node") << "NodeRadii" << fontKeys("Work");
    expected << "ArrowHeight" << "ArrowWidth" << "CapInterval" << "LineOffset" << "IntersectionRadii"
             << "LineWidth" << "KeyLineWidth" << "LineColor" << "KeyLineColor";
    expected << fontKeys("Ruler") << "RulerColor" << "SmallWidth" << "SmallDate" << "ScheduleInterval"
             << "ScheduleHeight";
    for (const char* s : {"", "Year", "Moon", "Period", "WorkWeek", "Week", "Day"}) expected << QString("TopStyle") + s;
    for (const char* s : {"", "Year", "Moon", "Period", "WorkWeek", "Week", "Day"}) expected << QString("BottomStyle") + s;
    expected << fontKeys("Duty") << fontKeys("Net") << "ShowDuty" << "DutyWidth" << "DutyHeight";
    TIniFile ini(NetRunInfoFileName());
    EXPECT_EQ(ini.ReadSection(kRunInfoSection), expected);

    QFile f(NetRunInfoFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("[RunInfo]"));
    EXPECT_TRUE(bytes.contains("CaptionFontName=\xCB\xCE\xCC\xE5"));  // 宋体 in GBK
    for (const char* line : {"CaptionFontSize=18", "CaptionFontColor=0", "LineColor=16711680",
                             "KeyLineColor=255", "NodeFontColor=4227072", "RulerColor=4227072",
                             "RulerFontColor=16711680", "TopStyle=1", "TopStyleYear=0", "TopStyleMoon=1",
                             "BottomStyleDay=1", "ShowDuty=1", "DutyWidth=200", "SmallDate=2"})
        EXPECT_TRUE(bytes.contains(line)) << line;
}

// Seeds three keys so the test can see how far writing got. ArrowHeight comes before ArrowWidth
// and becomes 6. ArrowWidth keeps 12 and LineWidth, written later, keeps 2. KeyLineWidth, which
// follows LineWidth, never appears. The conversion error leaves EditDefaultSettings as a
// UserError.
TEST_F(DefaultsDialogTest, ALetterInArrowWidthStopsTheWritingThere) {
    {
        TIniFile ini(NetRunInfoFileName());
        ini.WriteInteger(kRunInfoSection, "ArrowHeight", 7);
        ini.WriteInteger(kRunInfoSection, "ArrowWidth", 12);
        ini.WriteInteger(kRunInfoSection, "LineWidth", 2);
    }
    onShow = [](Tfrm_NetdefaultSet& d) {
        field(d, "edtArrowHeight")->setText("6");
        field(d, "edtArrowWidth")->setText("1a");
        field(d, "edtLineWidth")->setText("4");
        return pressOk(d);
    };
    try {
        EditDefaultSettings();
        FAIL() << "no conversion error";
    } catch (const platform::UserError& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("“1a”不是有效的整数。")));
    }
    TIniFile ini(NetRunInfoFileName());
    EXPECT_EQ(ini.ReadInteger(kRunInfoSection, "ArrowHeight", 0), 6);
    EXPECT_EQ(ini.ReadInteger(kRunInfoSection, "ArrowWidth", 0), 12);
    EXPECT_EQ(ini.ReadInteger(kRunInfoSection, "LineWidth", 0), 2);
    EXPECT_TRUE(ini.ValueExists(kRunInfoSection, "CaptionFontName"));
    EXPECT_FALSE(ini.ValueExists(kRunInfoSection, "KeyLineWidth"));
}

// Each case sets SmallDate first and then the field under test. A refusal must keep the dialog
// open, move focus to the offending field, show exactly one warning and create no file.
TEST_F(DefaultsDialogTest, RefusedScalesWarnAndWriteNothing) {
    struct Case {
        const char* field;
        const char* value;
        const char* days;
    };
    const Case cases[] = {{"edtSmallWidth", "0", "2"}, {"edtSmallWidth", "3", "2"},
                          {"edtSmallDate", "0", "0"}, {"edtSmallLineSpace", "-1", "2"}};
    for (const Case& c : cases) {
        prompts->asked.clear();
        bool stayedOpen = false, focused = false;
        onShow = [&](Tfrm_NetdefaultSet& d) {
            d.PageControl()->setCurrentIndex(0);
            field(d, "edtSmallDate")->setText(c.days);
            field(d, c.field)->setText(c.value);
            pressOk(d);
            // Sampled straight after the click, before reject changes the result.
            stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
            // Focus moves in response to events, so they are processed before the focus widget is
            // read.
            QApplication::processEvents();
            focused = d.focusWidget() == field(d, c.field);
            d.reject();
            return d.result();
        };
        EditDefaultSettings();
        EXPECT_TRUE(stayedOpen) << c.field << c.value;
        EXPECT_TRUE(focused) << c.field << c.value;
        ASSERT_EQ(prompts->asked.size(), 1u) << c.field << c.value;
        EXPECT_EQ(prompts->asked[0].flags & platform::MB_ICONWARNING, platform::MB_ICONWARNING);
        EXPECT_FALSE(QFile::exists(NetRunInfoFileName())) << c.field;
    }
}

// The cancelled LineColor chooser must leave the default line colour in place, while the confirmed
// KeyLineColor and ruler-font choices reach the file. ApplyDefaultSettings reads that file back
// into a fresh network. Unchecking all seven ckbt boxes makes TopStyle zero.
TEST_F(DefaultsDialogTest, CommonDialogsCountOnlyWhenConfirmed) {
    onShow = [this](Tfrm_NetdefaultSet& d) {
        colorAnswer.reset();
        d.findChild<QPushButton*>("btnLineColor")->click();  // cancelled
        colorAnswer = 0x00FF00;
        d.findChild<QPushButton*>("btnKeyLineColor")->click();
        TFont f;
        f.SetName("黑体");
        f.SetSize(12);
        f.SetStyle(fsBold);
        fontAnswer = f;
        d.findChild<QPushButton*>("Button5")->click();  // ruler font
        for (int i = 0; i < 7; ++i) d.Controls().ckbt[i]->setChecked(false);
        return pressOk(d);
    };
    EditDefaultSettings();
    TQMRNetwork net;
    ApplyDefaultSettings(net);
    EXPECT_EQ(net.Works().LineColor(), 0xFF0000);
    EXPECT_EQ(net.Works().KeyLineColor(), 0x00FF00);
    EXPECT_EQ(net.Font().Name(), "黑体");
    EXPECT_EQ(net.Font().Size(), 12);
    EXPECT_EQ(net.Font().Style(), fsBold);
    EXPECT_EQ(net.TopStyle(), 0u);
}

// A tab whose rect pokes out of the bar at the opening size counts as cut, and its text is listed
// in the failure message. Reject keeps the ini untouched.
TEST_F(DefaultsDialogTest, EveryTabShowsWholeAtTheOpeningSize) {
    QStringList cut;
    onShow = [&](Tfrm_NetdefaultSet& d) {
        const QTabBar* bar = d.PageControl()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (!bar->rect().contains(bar->tabRect(i))) cut << bar->tabText(i);
        d.reject();
        return d.result();
    };
    EditDefaultSettings();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u' ').toStdString();
}

// The test renders every page to a PNG for viewing. Rejecting afterwards must leave no run-info
// file behind.
TEST_F(DefaultsDialogTest, OpensOnTheWorkPageWithTheDialogsNodeColour) {
    int page = -1;
    onShow = [&](Tfrm_NetdefaultSet& d) {
        page = d.PageControl()->currentIndex();
        EXPECT_EQ(d.Controls().sttNodeFontColor->Color(), 0x408000);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("网络图缺省设置"));
        d.resize(520, 480);
        for (int i = 0; i < d.PageControl()->count(); ++i) {
            d.PageControl()->setCurrentIndex(i);
            QApplication::processEvents();
            d.grab().save(QString(ARROWGRAM_PNG_DIR "/netdefaults_page%1.png").arg(i));
        }
        d.reject();
        return d.result();
    };
    EditDefaultSettings();
    EXPECT_EQ(page, 1);
    EXPECT_FALSE(QFile::exists(NetRunInfoFileName()));
}

}  // namespace
