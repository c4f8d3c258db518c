/*
 * Tests the network print-preview form, Tfrm_MapPreview, over a control that holds the seven-work
 * fixture network. The printer is scripted with fixed A4 metrics, prompts are scripted too, and
 * each test runs in its own temporary program folder. Tests trigger toolbar actions directly and
 * check Scale, ViewMode, the network's spacings, the rendered Bitmap, the preview's page grid and
 * the status panels. pageSize predicts the rendered size for each view and scale, and shown() is
 * compared with it after each change. Some tests also write PDF and PNG files to look at.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "app.h"
#include "fakeprinter.h"
#include "netcontrol.h"
#include "netfixtures.h"
#include "netpages.h"
#include "netpreview.h"
#include "printer.h"
#include "printpreview.h"
#include "rounding.h"

using arrowgram::Tfrm_MapPreview;

namespace {

// View 0 measures with BitMapWidth and BitMapHeight; any other view uses hBitMapWidth1 and
// BitMapHeight1. Each side is scaled by percent/100 and truncated, so at 50 percent a width of
// 1001 gives Trunc(500.5) = 500.
QSize pageSize(const TQMRNetwork& net, int view, int percent) {
    const int w = view == 0 ? BitMapWidth(net) : hBitMapWidth1(net);
    const int h = view == 0 ? BitMapHeight(net) : BitMapHeight1(net);
    return {int(Trunc(double(percent) * w / 100)), int(Trunc(double(percent) * h / 100))};
}

// The preview of the seven-work foundation network, with a scripted printer and prompts.
class NetPreviewTest : public ::testing::Test {
protected:
    // The printer and prompts are installed before the form renders, so the first RefreshPicture
    // already uses the fixed A4 metrics. Modified is cleared so tests can see which actions set
    // it. Network must be assigned before RefreshPicture.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldFolder = platform::programFolder();
        platform::setProgramFolder(dir.path() + "/");
        auto p = std::make_unique<platform::TScriptedPrinter>();
        printer = p.get();
        printer->FixedMetrics = a4QuarterInch();
        oldPrinter = platform::setPrinter(std::move(p));
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        oldPrompts = platform::setPromptService(std::move(scripted));
        auto net = std::make_unique<TQMRNetwork>();
        netfixtures::sevenWorks(*net);
        net->SetCaption(QString::fromUtf8("基础工程施工网络计划"));
        net->SetDutyName(QString::fromUtf8("第三建筑工程公司"));
        net->Modified = false;
        ctl = std::make_unique<TNetworkControl>(std::move(net));
        form = std::make_unique<Tfrm_MapPreview>();
        form->Network = ctl.get();
        form->resize(1000, 700);
        form->RefreshPicture();
    }
    // The form goes first because it holds a raw pointer to the control.
    void TearDown() override {
        form.reset();
        ctl.reset();
        platform::setPrinter(std::move(oldPrinter));
        platform::setPromptService(std::move(oldPrompts));
        platform::setProgramFolder(oldFolder);
    }
    TQMRNetwork& net() { return ctl->Network(); }
    QString panel(int i) { return form->StatusPanels[i]->text(); }
    QSize shown() { return form->Bitmap.size(); }

    QTemporaryDir dir;
    QString oldFolder;
    platform::TScriptedPrinter* printer = nullptr;
    std::unique_ptr<platform::TPrinter> oldPrinter;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    std::unique_ptr<TNetworkControl> ctl;
    std::unique_ptr<Tfrm_MapPreview> form;
};

// ToolButton24 lowers the scale by 10 percent per press and stops at 20, so the last press leaves
// it there. ToolButton25 restores 100 and ToolButton26 raises the scale by 10. None of these asks
// the user anything.
TEST_F(NetPreviewTest, ScaleButtonsStepByTenPercentDownToTwentyAndBack) {
    EXPECT_EQ(form->Scale, 100);
    EXPECT_EQ(shown(), pageSize(net(), 0, 100));
    for (int expected : {90, 80, 70, 60, 50, 40, 30, 20, 20}) {
        form->ToolButton24->trigger();
        EXPECT_EQ(form->Scale, expected);
        EXPECT_EQ(shown(), pageSize(net(), 0, expected)) << expected;
    }
    form->ToolButton25->trigger();
    EXPECT_EQ(shown(), pageSize(net(), 0, 100));
    for (int expected : {110, 120, 130}) {
        form->ToolButton26->trigger();
        EXPECT_EQ(shown(), pageSize(net(), 0, expected)) << expected;
    }
    form->ToolButton25->trigger();
    EXPECT_EQ(form->Scale, 100);
    EXPECT_TRUE(prompts->asked.empty());
}

// At each scale the test switches to view 1 and back, checking both Bitmap and the preview picture
// against pageSize.
TEST_F(NetPreviewTest, BothViewsRenderAtTheCurrentScaleWhenSwitched) {
    for (int percent : {50, 100, 150}) {
        form->SetScale(percent);
        form->ToolButton17->trigger();
        EXPECT_EQ(form->ViewMode, 1);
        EXPECT_EQ(shown(), pageSize(net(), 1, percent)) << percent;
        EXPECT_EQ(form->Preview->Picture().size(), shown());
        form->ToolButton16->trigger();
        EXPECT_EQ(form->ViewMode, 0);
        EXPECT_EQ(shown(), pageSize(net(), 0, percent)) << percent;
    }
    // The two pages differ in size, so each switch really rendered the other view.
    EXPECT_NE(pageSize(net(), 0, 100), pageSize(net(), 1, 100));
}

// ToolButton19 takes lane spacing from 16 to 14 but leaves 15 alone, and ToolButton20 adds 2.
// ToolButton21 takes cell width from 11 to 10 but leaves 10 alone, and ToolButton22 adds 1.
// Modified must be set exactly when a value changed. The page is re-rendered at 100 percent either
// way.
TEST_F(NetPreviewTest, SpacingButtonsKeepTheirFloorsAndMarkTheNetworkModified) {
    struct Case { QAction* button; int start, after; bool lanes; };
    const Case cases[] = {
        {form->ToolButton19, 16, 14, true},  {form->ToolButton19, 15, 15, true},
        {form->ToolButton20, 15, 17, true},  {form->ToolButton21, 11, 10, false},
        {form->ToolButton21, 10, 10, false}, {form->ToolButton22, 10, 11, false},
    };
    for (const Case& c : cases) {
        if (c.lanes) net().SetSmallLineSpace(c.start);
        else net().SetSmallWidth(c.start);
        form->RefreshPicture();
        net().Modified = false;
        c.button->trigger();
        const int now = c.lanes ? net().SmallLineSpace() : net().SmallWidth();
        EXPECT_EQ(now, c.after) << c.start;
        EXPECT_EQ(net().Modified, c.after != c.start) << c.start;
        EXPECT_EQ(shown(), pageSize(net(), 0, 100)) << c.start;
    }
}

TEST_F(NetPreviewTest, ButtonsThatWouldChangeNothingAreDisabled) {
    struct Case {
        const char* what;
        int lineSpace, cellWidth, scale;
        bool lessLines, lessCells, smaller, restore;
    };
    const Case cases[] = {
        {"at the floors", 15, 10, 20, false, false, false, true},
        {"just above them", 16, 11, 30, true, true, true, true},
        {"at the restored scale", 40, 20, 100, true, true, true, false},
        {"above the restored scale", 40, 20, 110, true, true, true, true},
    };
    // Per case, ToolButton19, 21 and 24 are off only at their floors, and ToolButton25 only at 100
    // percent. The three growing buttons stay on throughout.
    for (const Case& c : cases) {
        net().SetSmallLineSpace(c.lineSpace);
        net().SetSmallWidth(c.cellWidth);
        form->SetScale(c.scale);
        EXPECT_EQ(form->ToolButton19->isEnabled(), c.lessLines) << c.what;
        EXPECT_EQ(form->ToolButton21->isEnabled(), c.lessCells) << c.what;
        EXPECT_EQ(form->ToolButton24->isEnabled(), c.smaller) << c.what;
        EXPECT_EQ(form->ToolButton25->isEnabled(), c.restore) << c.what;
        for (QAction* a : {form->ToolButton20, form->ToolButton22, form->ToolButton26})
            EXPECT_TRUE(a->isEnabled()) << c.what;
    }
    // Stepping down to a floor turns the button off at once.
    net().SetSmallLineSpace(17);
    form->RefreshPicture();
    form->ToolButton19->trigger();
    EXPECT_EQ(net().SmallLineSpace(), 15);
    EXPECT_FALSE(form->ToolButton19->isEnabled());
    form->SetScale(30);
    form->ToolButton24->trigger();
    EXPECT_EQ(form->Scale, 20);
    EXPECT_FALSE(form->ToolButton24->isEnabled());
    form->ToolButton25->trigger();
    EXPECT_FALSE(form->ToolButton25->isEnabled());
}

TEST_F(NetPreviewTest, ZoomStepsAndPageActionsFollowThePreview) {
    TQMRPrintPreview* p = form->Preview;
    struct Case { int zoom, up, down; };
    // The cases fit the zoom ladder 25, 50, 75, 100, 150, 200. A zoom between two steps moves to
    // the neighbouring step, and the ends hold: 200 cannot go up, 25 cannot go down.
    for (Case c : {Case{60, 75, 50}, Case{200, 200, 150}, Case{25, 50, 25}, Case{100, 150, 75}}) {
        p->SetZoom(c.zoom);
        EXPECT_EQ(form->NextZoomStep(true), c.up) << c.zoom;
        EXPECT_EQ(form->NextZoomStep(false), c.down) << c.zoom;
    }
    p->SetZoom(200);
    form->UpdateActions();
    EXPECT_FALSE(form->act_ZoomIN->isEnabled());
    form->act_ZoomOut->trigger();
    EXPECT_EQ(p->Zoom(), 150);
    EXPECT_EQ(panel(2), QString::fromUtf8("显示比例：150%"));
    form->act_ToFit->trigger();
    form->UpdateActions();
    EXPECT_FALSE(form->act_ToFit->isEnabled());
    EXPECT_TRUE(form->act_ToWidth->isEnabled());

    // One page at 100 percent: all four page actions are off.
    ASSERT_EQ(p->PageCount, 1);
    EXPECT_EQ(panel(0), QString::fromUtf8("总页数：共1页"));
    for (QAction* a : {form->act_FirstPaper, form->act_PriorPaper, form->act_NextPaper, form->act_LastPaper})
        EXPECT_FALSE(a->isEnabled());

    // At 300 percent the page spans a grid of sheets.
    form->SetScale(300);
    const int pages = p->PageCount;
    ASSERT_GT(pages, 2);
    EXPECT_EQ(pages, p->Cols * p->Rows);
    EXPECT_EQ(panel(0), QString::fromUtf8("总页数：共%1页").arg(pages));
    EXPECT_EQ(panel(1), QString::fromUtf8("当前页：第1页"));
    EXPECT_FALSE(form->act_PriorPaper->isEnabled());
    EXPECT_TRUE(form->act_NextPaper->isEnabled());
    form->act_LastPaper->trigger();
    EXPECT_EQ(p->PageIndex, pages - 1);
    EXPECT_EQ(panel(1), QString::fromUtf8("当前页：第%1页").arg(pages));
    EXPECT_FALSE(form->act_NextPaper->isEnabled());
    EXPECT_FALSE(form->act_LastPaper->isEnabled());
    form->act_PriorPaper->trigger();
    EXPECT_EQ(p->PageIndex, pages - 2);
    form->act_FirstPaper->trigger();
    EXPECT_EQ(p->PageIndex, 0);
}

TEST_F(NetPreviewTest, SettingsRerenderOnlyAfterOk) {
    bool answer = false;
    int shownDialogs = 0;
    // The probe changes the network whether or not it answers OK. The bitmap must stay the same
    // after Cancel, and only a re-render after OK shows the change: the page narrows by DutyWidth.
    form->SettingsDialog = [&](TNetworkControl& c) {
        ++shownDialogs;
        c.Network().SetShowDuty(false);  // the dialog writes back only on OK; this is a probe
        return answer;
    };
    ASSERT_TRUE(form->tbtnEdit->isEnabled());
    const QSize before = shown();
    form->tbtnEdit->trigger();
    EXPECT_EQ(shownDialogs, 1);
    EXPECT_EQ(shown(), before);  // Cancel: the old page stays
    answer = true;
    form->tbtnEdit->trigger();
    EXPECT_EQ(shown(), pageSize(net(), 0, 100));
    EXPECT_EQ(shown().width(), before.width() - net().DutyWidth());
}

TEST_F(NetPreviewTest, SavedBitmapReadsBackAndTheClipboardGetsTheSamePage) {
    QString folder;
    QString answer = dir.filePath("page");
    // SaveDialog receives the Data folder under the program folder, created beforehand if missing.
    // An answer without an extension is saved with .bmp added. An empty answer means cancelled,
    // and no message is shown.
    form->SaveDialog = [&](const QString& title, const QString& f) {
        EXPECT_EQ(title, QString::fromUtf8("保存网络图"));
        folder = f;
        return answer;
    };
    ASSERT_FALSE(QFileInfo::exists(dir.path() + "/Data"));
    ASSERT_TRUE(form->SaveBitmap());
    EXPECT_EQ(folder, dir.path() + "/Data/");
    EXPECT_TRUE(QFileInfo(folder).isDir());  // made for the dialog to start in
    const QImage back(dir.filePath("page.bmp"));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), form->Bitmap.convertToFormat(QImage::Format_RGB32));

    // A folder that does not exist: reported, nothing written, never shown as success.
    answer = dir.filePath("missing/page.bmp");
    EXPECT_FALSE(form->SaveBitmap());
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(QString::fromUtf8("不能保存位图文件")));
    EXPECT_FALSE(QFile::exists(answer));
    answer.clear();  // cancelled: nothing asked
    EXPECT_FALSE(form->SaveBitmap());
    EXPECT_EQ(prompts->asked.size(), 1u);

    // Copies view 1 to the clipboard; the copy adds no prompt to the one from the failed save.
    form->ToolButton17->trigger();
    form->tbtnCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), pageSize(net(), 1, 100));
    EXPECT_EQ(prompts->asked.size(), 1u);
}

TEST_F(NetPreviewTest, PrintingPutsEveryPageOfTheGridInOneJob) {
    // Dropping the fixed metrics makes the page grid follow the real PDF device.
    // PrinterSetupChanged recomputes the grid after the device settings change, and scale 250
    // spreads the page over several sheets.
    printer->FixedMetrics.reset();
    QPrinter& d = printer->Device();
    d.setOutputFormat(QPrinter::PdfFormat);
    d.setResolution(300);
    d.setPageSize(QPageSize(QPageSize::A4));
    d.setPageOrientation(QPageLayout::Portrait);
    const QString pdf = dir.filePath("out.pdf");
    d.setOutputFileName(pdf);
    form->Preview->PrinterSetupChanged();
    form->SetScale(250);
    const int pages = form->Preview->PageCount;
    ASSERT_GT(pages, 1);
    form->act_Print->trigger();
    EXPECT_EQ(printer->PrintDialogs, 1);  // the PDF file is asked for on every print
    EXPECT_EQ(pdfPages(pdf), pages);
    EXPECT_TRUE(prompts->asked.empty());

    // Each printed sheet carries its own part of the page: the last one differs from the first.
    QProcess raster;
    // pdftoppm renders each PDF page to its own sheet*.pgm file; the test counts these and
    // compares the first with the last.
    raster.start("pdftoppm", {"-r", "20", "-gray", pdf, dir.filePath("sheet")});
    ASSERT_TRUE(raster.waitForFinished(30000));
    QDir out(dir.path());
    const QStringList sheets = out.entryList({"sheet*.pgm"}, QDir::Files, QDir::Name);
    ASSERT_EQ(sheets.size(), pages);
    const QImage first(out.filePath(sheets.front())), last(out.filePath(sheets.back()));
    EXPECT_NE(first, last);
    // Clears the output file so that nothing printed later overwrites this PDF.
    d.setOutputFileName(QString());
}

TEST_F(NetPreviewTest, AnOversizedPageIsRefusedAndTheOldPictureStays) {
    const QImage before = form->Bitmap;
    // A 5000-percent page is refused with one message. Scale falls back to 100, and the unchanged
    // cacheKey shows that the same image data was kept, not re-rendered.
    form->SetScale(5000);
    EXPECT_EQ(form->Scale, 100);
    EXPECT_EQ(form->Bitmap.cacheKey(), before.cacheKey());
    EXPECT_EQ(form->Preview->Picture().size(), before.size());
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(QString::fromUtf8("网络图太大")));

    // Lanes far apart: the spacing stays as asked, the page shown stays the old one.
    net().SetSmallLineSpace(200000);
    form->ToolButton20->trigger();
    EXPECT_EQ(prompts->asked.size(), 2u);
    EXPECT_EQ(form->Bitmap.cacheKey(), before.cacheKey());
}

TEST_F(NetPreviewTest, ShowNetworkPreviewIsAMaximisedModalWindowWithItsCaption) {
    struct Case { QString given, caption; };
    for (const Case& c : {Case{QString(), QString::fromUtf8("打印预览")},
                          Case{QString::fromUtf8("网络图"), QString::fromUtf8("网络图")}}) {
        QString title;
        bool maximised = false, modal = false;
        QSize page;
        // ShowNetworkPreview blocks in the modal window. The zero-delay timer fires only once that
        // window's event loop runs. It records the title, state and page, then closes the form so
        // the call returns. An empty caption falls back to the default title.
        arrowgram::ShowNetworkPreview(ctl.get(), c.given, nullptr, [&](Tfrm_MapPreview& f) {
            QTimer::singleShot(0, &f, [&] {
                title = f.windowTitle();
                maximised = f.windowState() & Qt::WindowMaximized;
                modal = QApplication::activeModalWidget() == &f;
                page = f.Bitmap.size();
                f.close();
            });
        });
        EXPECT_EQ(title, c.caption);
        EXPECT_TRUE(maximised);
        EXPECT_TRUE(modal);
        EXPECT_EQ(page, pageSize(net(), 0, 100));
    }
}

// Saves screenshots of both views fitted to width, and the bar-chart page itself.
TEST_F(NetPreviewTest, Screenshots) {
    form->resize(1100, 760);
    form->setWindowTitle(QString::fromUtf8("打印预览"));
    form->show();
    form->Preview->SetZoomState(zsZoomToWidth);
    QApplication::processEvents();
    form->grab().save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_preview_network.png"));
    form->ToolButton17->trigger();
    form->Preview->SetZoomState(zsZoomToWidth);
    QApplication::processEvents();
    form->grab().save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_preview_barchart.png"));
    form->Bitmap.save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_preview_barchart_page.png"));

    // The network page printed, with dates in the title block, to render and look at.
    net().SetStartDate(QDate(1899, 12, 30).daysTo(QDate(2027, 3, 5)));
    net().SetDutyEngineer(QString::fromUtf8("欧阳建国"));
    form->ToolButton16->trigger();
    printer->FixedMetrics.reset();
    QPrinter& d = printer->Device();
    d.setOutputFormat(QPrinter::PdfFormat);
    d.setResolution(300);
    d.setPageSize(QPageSize(QPageSize::A4));
    d.setPageOrientation(QPageLayout::Landscape);
    // Prints the network page to a landscape A4 PDF at 300 dpi and resets the output file
    // afterwards, as the printing test does.
    d.setOutputFileName(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_network_page.pdf"));
    form->Preview->PrinterSetupChanged();
    form->act_Print->trigger();
    d.setOutputFileName(QString());
    form->grab().save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_preview_network_dates.png"));
}

}  // namespace
