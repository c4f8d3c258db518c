/*
 * Tests the print preview form Tfrm_MapPreview, the free functions ShowMapPreview and PrintMap,
 * and the main window's print, preview and printer-setup commands. The fixture swaps the platform
 * printer for a TScriptedPrinter with fixed A4 metrics and the prompt service for ScriptedPrompts,
 * and restores both afterwards. The printer's dialog answers, counters and setup callback script
 * and record every print and setup dialog. Plan bitmaps are plain white images whose size decides
 * how the preview cuts them into pages, and printToPdf redirects output to a PDF so that pdfPages
 * can count the pages printed. MainWindowPrinting adds a TMainForm whose ShowPreview hook records
 * what would be shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app.h"
#include "fakeprinter.h"
#include "mainwindow.h"
#include "mappreview.h"
#include "planemap.h"
#include "printer.h"
#include "printpreview.h"

using namespace layoutpad;

namespace {

// As in the other test file, the application is created once and never deleted. Font substitutions
// are installed in the same one-time initialiser, right after creation and before any widget
// exists.
QApplication& app() {
    static int argc = 1;
    static char name[] = "layoutpad";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        auto* qa = new QApplication(argc, argv);
        platform::installFontSubstitutions();
        return qa;
    }();
    return *a;
}

class MapPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(dir.isValid());
        // The raw pointer stays usable for scripting, while ownership moves into the platform
        // slot. setPrinter returns the previous printer, which TearDown puts back.
        auto p = std::make_unique<platform::TScriptedPrinter>();
        printer = p.get();
        // Fixed metrics make page cutting and margins depend on known values rather than on
        // whatever printer the machine has.
        printer->FixedMetrics = a4QuarterInch();
        oldPrinter = platform::setPrinter(std::move(p));
        prompts = new platform::ScriptedPrompts;
        oldPrompts = platform::setPromptService(std::unique_ptr<platform::PromptService>(prompts));
    }
    void TearDown() override {
        platform::setPrinter(std::move(oldPrinter));
        platform::setPromptService(std::move(oldPrompts));
    }
    // A PDF printer (A4 portrait, 300 dpi, its own device values) writing into the test folder.
    QString printToPdf() {
        // With the fixed metrics dropped, every setting below is applied before any print. The
        // returned path matches the output file, so pdfPages reads what was written.
        printer->FixedMetrics.reset();
        QPrinter& d = printer->Device();
        d.setOutputFormat(QPrinter::PdfFormat);
        d.setResolution(300);
        d.setPageSize(QPageSize(QPageSize::A4));
        d.setPageOrientation(QPageLayout::Portrait);
        d.setOutputFileName(dir.filePath("out.pdf"));
        return dir.filePath("out.pdf");
    }
    // Only the size matters, because paging is driven by the bitmap's pixel dimensions.
    static QImage picture(int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        return img;
    }
    QString panel(Tfrm_MapPreview& f, int i) { return f.StatusPanels[i]->text(); }

    QTemporaryDir dir;
    platform::TScriptedPrinter* printer = nullptr;
    std::unique_ptr<platform::TPrinter> oldPrinter;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
};

// Margins are in tenths of a millimetre: the main-window test sets a 20 mm left margin and expects
// 200.
const TMapMargins kPlanMargins{150, 150, 150, 150};  // the plan's default 15 mm

TEST_F(MapPreviewTest, ZoomStepsAndTheirEnabling) {
    struct Case {
        int zoom;
        int up, down;
        bool canIn, canOut;
    };
    // A zoom between steps moves to the nearest step in that direction, for example 63 goes to 75
    // up and 50 down. At or beyond the ends the result is clamped: 300 gives 300 up and 200 down,
    // and 10 gives 25 up and 10 down. Zoom In is disabled at 200 and above, and Zoom Out at 25 and
    // below.
    const Case cases[] = {
        {190, 200, 150, true, true},  {200, 200, 150, false, true}, {30, 50, 25, true, true},
        {25, 50, 25, true, false},    {63, 75, 50, true, true},     {10, 25, 10, true, false},
        {300, 300, 200, false, true},
    };
    Tfrm_MapPreview form;
    form.SetMap(picture(300, 300), kPlanMargins);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        form.Preview->SetZoom(c.zoom);
        form.UpdateActions();
        EXPECT_EQ(form.NextZoomStep(true), c.up);
        EXPECT_EQ(form.NextZoomStep(false), c.down);
        EXPECT_EQ(form.act_ZoomIN->isEnabled(), c.canIn);
        EXPECT_EQ(form.act_ZoomOut->isEnabled(), c.canOut);
    }
    form.Preview->SetZoom(190);
    // Each action applies NextZoomStep: 190 goes to 200 and updates the zoom panel, and 30 goes to
    // 25.
    form.act_ZoomIN->trigger();
    EXPECT_EQ(form.Preview->Zoom(), 200);
    EXPECT_EQ(panel(form, 2), "显示比例：200%");
    form.Preview->SetZoom(30);
    form.act_ZoomOut->trigger();
    EXPECT_EQ(form.Preview->Zoom(), 25);
}

TEST_F(MapPreviewTest, ShowMapPreviewShowsAMaximisedModalWindowWithItsCaption) {
    struct Case {
        QString caption, shown;
    };
    // An empty caption makes the form show its default title instead.
    const Case cases[] = {{"site1", "site1"}, {"", "打印预览"}};
    for (const Case& c : cases) {
        QString title;
        bool maximised = false, modal = false;
        int pages = 0;
        // ShowMapPreview does not return until its modal window closes. The zero-delay timer fires
        // inside that loop, finds the visible preview among the top-level windows, records it, and
        // triggers act_Close so the call can return.
        QTimer::singleShot(0, [&] {
            Tfrm_MapPreview* form = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Tfrm_MapPreview*>(w); f && f->isVisible()) form = f;
            if (!form) return;
            title = form->windowTitle();
            maximised = form->isMaximized();
            modal = form->isModal();
            pages = form->Preview->PageCount;
            form->act_Close->trigger();
        });
        ShowMapPreview(picture(1000, 1100), kPlanMargins, c.caption);
        EXPECT_EQ(title, c.shown);
        EXPECT_TRUE(maximised);
        EXPECT_TRUE(modal);
        EXPECT_EQ(pages, 4);
    }
}

TEST_F(MapPreviewTest, PagingActionsAndStatusPanels) {
    Tfrm_MapPreview form;
    // Before the first SetMap the panels still hold their design-time texts.
    EXPECT_EQ(panel(form, 0), "总页数：88");  // design texts until the first picture
    EXPECT_TRUE(form.act_Print->isEnabled());
    EXPECT_EQ(form.act_Close->text(), "返  回");
    // One page: nothing to page through.
    form.SetMap(picture(300, 300), kPlanMargins);
    EXPECT_EQ(panel(form, 0), "总页数：共1页");
    EXPECT_EQ(panel(form, 1), "当前页：第1页");
    EXPECT_EQ(panel(form, 2), QString("显示比例：%1%").arg(form.Preview->Zoom()));
    for (QAction* a : {form.act_FirstPaper, form.act_PriorPaper, form.act_NextPaper,
                       form.act_LastPaper})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();

    // 2 x 2 pages: the sheet's margins are 15 - 6.4 - 1 mm, a page 689 x 1018 pixels.
    form.SetMap(picture(1000, 1100), kPlanMargins);
    ASSERT_EQ(form.Preview->PageCount, 4);
    EXPECT_EQ(panel(form, 0), "总页数：共4页");
    struct Step {
        QAction* action;
        int page;
        bool back, forward;
    };
    // PageIndex counts from zero, while the panel shows page numbers starting at 1. The first and
    // previous actions follow back, and the next and last actions follow forward.
    const Step steps[] = {{form.act_NextPaper, 1, true, true},
                          {form.act_LastPaper, 3, true, false},
                          {form.act_PriorPaper, 2, true, true},
                          {form.act_FirstPaper, 0, false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.page);
        s.action->trigger();
        // UpdateActions is called after each step to recompute enabling before the checks.
        form.UpdateActions();
        EXPECT_EQ(form.Preview->PageIndex, s.page);
        EXPECT_EQ(panel(form, 1), QString("当前页：第%1页").arg(s.page + 1));
        EXPECT_EQ(form.act_FirstPaper->isEnabled(), s.back);
        EXPECT_EQ(form.act_PriorPaper->isEnabled(), s.back);
        EXPECT_EQ(form.act_NextPaper->isEnabled(), s.forward);
        EXPECT_EQ(form.act_LastPaper->isEnabled(), s.forward);
    }

    // The fitting commands: the one in force cannot be chosen again.
    EXPECT_FALSE(form.act_ToFit->isEnabled());
    form.act_ToWidth->trigger();
    form.UpdateActions();
    EXPECT_EQ(form.Preview->ZoomState(), zsZoomToWidth);
    EXPECT_FALSE(form.act_ToWidth->isEnabled());
    EXPECT_TRUE(form.act_ToFit->isEnabled());
    form.act_ZoomIN->trigger();
    form.UpdateActions();
    EXPECT_EQ(form.Preview->ZoomState(), zsZoomOther);
    EXPECT_TRUE(form.act_ToWidth->isEnabled());
}

TEST_F(MapPreviewTest, PlanMarginsLessTheUnprintableEdgeAndOneMillimetre) {
    Tfrm_MapPreview form;
    TQMRPrintPaper* sheet = form.Preview->PrintPaper;
    // These are the unprintable edges reported for the fixed metrics, in tenths of a millimetre.
    ASSERT_EQ(sheet->LeftMarginNot(), 64);
    ASSERT_EQ(sheet->RightMarginNot(), 66);
    // Each plan margin loses the unprintable edge and 1 mm (10). For the right side, 80 - 66 - 10
    // = 4. For the left, 50 - 64 - 10 is below zero, so it becomes 0. The bottom's 1000 is capped
    // at 500.
    form.SetMap(picture(100, 100), {50, 200, 80, 1000});
    EXPECT_EQ(sheet->LeftMargin(), 0);     // 5 mm inside a 6.35 mm edge: none, not negative
    EXPECT_EQ(sheet->TopMargin(), 126);
    EXPECT_EQ(sheet->RightMargin(), 4);
    EXPECT_EQ(sheet->BottomMargin(), 500);  // at most 50 mm
}

TEST_F(MapPreviewTest, PrinterSetupInThePreviewRecutsThePages) {
    Tfrm_MapPreview form;
    form.SetMap(picture(1000, 600), kPlanMargins);  // two pages across on portrait A4
    ASSERT_EQ(form.Preview->PageCount, 2);
    // The callback runs only when the setup dialog is confirmed. It installs landscape metrics by
    // swapping every width and height pair.
    printer->OnSetupConfirmed = [](platform::TScriptedPrinter& p) {
        platform::TPrinterMetrics m = a4QuarterInch();
        std::swap(m.PhysicalWidth, m.PhysicalHeight);
        std::swap(m.PageWidth, m.PageHeight);
        std::swap(m.HorzSize, m.VertSize);
        m.Orientation = platform::poLandscape;
        p.FixedMetrics = m;
    };
    // A refused setup leaves the metrics and the page count unchanged, and the confirmed one then
    // turns the sheet to landscape, where the picture fits on one page.
    printer->SetupDialogAnswer = false;
    form.act_PrintSet->trigger();
    EXPECT_EQ(form.Preview->PageCount, 2);
    printer->SetupDialogAnswer = true;
    form.act_PrintSet->trigger();
    EXPECT_EQ(printer->SetupDialogs, 2);
    EXPECT_EQ(form.Preview->PrintPaper->Orientation(), platform::poLandscape);
    EXPECT_EQ(form.Preview->PageCount, 1);
    EXPECT_EQ(panel(form, 0), "总页数：共1页");
}

TEST_F(MapPreviewTest, PrintMapPutsEveryPageInOneJob) {
    const QString pdf = printToPdf();
    PrintMap(picture(1500, 1100), kPlanMargins);  // 3 x 2 pages of 688 x 1017 pixels
    EXPECT_EQ(pdfPages(pdf), 6);
    // Nothing installed: PrintMap prints all the same; the shown window offers no Print.
    printer->HasPrinter = false;
    PrintMap(picture(100, 100), kPlanMargins);
    // The same PDF is written again, so it now holds only the single page of the small picture.
    EXPECT_EQ(pdfPages(pdf), 1);
    Tfrm_MapPreview form;
    EXPECT_FALSE(form.act_Print->isEnabled());
}

TEST_F(MapPreviewTest, ThePrintButtonAsksForThePdfFileEveryTimeAndPrintsEveryPage) {
    const QString pdf = printToPdf();
    Tfrm_MapPreview form;
    form.SetMap(picture(1500, 600), kPlanMargins);
    // The print command shows the print dialog (counted by PrintDialogs), and a 1500-wide picture
    // comes out as three pages.
    form.act_Print->trigger();
    EXPECT_EQ(printer->PrintDialogs, 1);
    EXPECT_EQ(pdfPages(pdf), 3);
    // The file is there now: asked again, never overwritten unasked.
    QFile::remove(pdf);
    printer->PrintDialogAnswer = false;
    form.act_Print->trigger();
    EXPECT_EQ(printer->PrintDialogs, 2);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(prompts->asked.empty());  // cancelled, not failed
}

// The main window's three printing commands.
class MainWindowPrinting : public MapPreviewTest {
protected:
    // The program folder is set before the window is built. ShowPreview is replaced so the preview
    // command records its bitmap, margins and title instead of opening the modal form.
    void SetUp() override {
        MapPreviewTest::SetUp();
        platform::setProgramFolder(dir.path() + "/");
        window = std::make_unique<TMainForm>();
        window->ShowPreview = [this](const QImage& b, const TMapMargins& m, const QString& t) {
            previews.push_back({b, m, t});
        };
        window->resize(1000, 700);
        window->show();
        // The window is made active so the Ctrl+P sent by QTest::keyClick reaches its shortcut.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        // Clearing Modified keeps the teardown of a changed plan free of the save question.
        if (window && window->Plan) window->Plan->Modified = false;
        window.reset();
        MapPreviewTest::TearDown();
    }
    struct Shown {
        QImage bitmap;
        TMapMargins margins;
        QString title;
    };
    std::vector<Shown> previews;
    std::unique_ptr<TMainForm> window;
};

TEST_F(MainWindowPrinting, PrintPreviewAndSetupFollowThePrinterAndThePlan) {
    const QString pdf = printToPdf();
    // Orientation 0 is the portrait setting, so the A4 plan comes out as exactly one page.
    window->Plan->SetOrientation(0);  // a portrait A4 plan fits one portrait A4 page
    window->UpdateActions();
    EXPECT_TRUE(window->act_FilePrint->isEnabled());
    EXPECT_TRUE(window->act_FilePreview->isEnabled());
    EXPECT_TRUE(window->act_FilePrintSet->isEnabled());

    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printer->PrintDialogs, 1);
    EXPECT_EQ(pdfPages(pdf), 1);  // an A4 plan on an A4 printer
    QFile::remove(pdf);
    printer->PrintDialogAnswer = false;  // cancelled: nothing printed
    window->act_FilePrint->trigger();
    EXPECT_EQ(printer->PrintDialogs, 2);
    EXPECT_FALSE(QFile::exists(pdf));

    // A 20 mm left margin reaches the preview as 200, while the untouched bottom keeps the default
    // 150.
    window->Plan->SetLeftMargin(20);
    window->act_FilePreview->trigger();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].title, "新平面图");
    EXPECT_EQ(previews[0].margins.Left, 200);
    EXPECT_EQ(previews[0].margins.Bottom, 150);
    // The preview gets a bitmap the size of the plan's own CreateBitmap.
    EXPECT_EQ(previews[0].bitmap.size(), window->Plan->CreateBitmap().size());

    window->act_FilePrintSet->trigger();
    EXPECT_EQ(printer->SetupDialogs, 1);

    // With no plan, only the setup stays.
    window->Plan->Modified = false;
    // ClosePlan is called directly after clearing Modified, so no question is asked. Printer setup
    // needs only a printer and stays enabled.
    window->ClosePlan();
    window->UpdateActions();
    EXPECT_FALSE(window->act_FilePrint->isEnabled());
    EXPECT_FALSE(window->act_FilePreview->isEnabled());
    EXPECT_TRUE(window->act_FilePrintSet->isEnabled());
}

// A paper whose print image would take gigabytes: print and preview say so in Chinese, the
// print before its dialog, and nothing comes out blank.
TEST_F(MainWindowPrinting, APaperTooBigToPrintIsRefusedWithAMessage) {
    const QString pdf = printToPdf();
    // The paper is refused before any dialog: print shows none and writes no file, preview records
    // nothing, and each command leaves one message.
    ASSERT_TRUE(window->Plan->LoadPaperSettings(5, 297, 65746, 0, 100, 10, 10, 10, 10));
    window->UpdateActions();
    window->act_FilePrint->trigger();
    EXPECT_EQ(printer->PrintDialogs, 0);
    EXPECT_FALSE(QFile::exists(pdf));
    window->act_FilePreview->trigger();
    EXPECT_TRUE(previews.empty());
    ASSERT_EQ(prompts->asked.size(), 2u);
    for (const auto& a : prompts->asked)
        EXPECT_TRUE(a.text.startsWith(QStringLiteral("图纸太大，无法打印或预览"))) << a.text.toStdString();
}

TEST_F(MainWindowPrinting, WithoutAPrinterCtrlPDoesNothing) {
    // With no printer all three commands are disabled, so neither the shortcut nor the trigger
    // opens a dialog, records a preview or shows a message.
    printer->HasPrinter = false;
    window->UpdateActions();
    EXPECT_FALSE(window->act_FilePrint->isEnabled());
    EXPECT_FALSE(window->act_FilePreview->isEnabled());
    EXPECT_FALSE(window->act_FilePrintSet->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    window->act_FilePreview->trigger();
    EXPECT_EQ(printer->PrintDialogs, 0);
    EXPECT_TRUE(previews.empty());
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(MainWindowPrinting, ScreenshotOfAMultiPagePlan) {
    TPlaneMap* plan = window->Plan;
    // The plan is enlarged so that its preview cuts into several pages. The local send and draw
    // repeat the other file's helpers, aimed at this plan.
    ASSERT_TRUE(plan->SetPlanmapSize(2));  // A2 on A4 pages
    plan->SetZoom(50);
    window->CenterPlan();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(type, QPointF(p), plan->mapToGlobal(QPointF(p)), b, bs, Qt::NoModifier);
        QApplication::sendEvent(plan, &e);
    };
    auto draw = [&](int tag, QPoint a, QPoint b) {
        window->PageControl1->setCurrentIndex(0);
        window->PaletteButton(-1, tag)->click();
        send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    };
    draw(3, {40, 40}, {500, 300});
    draw(2, {300, 200}, {700, 600});
    draw(4, {100, 500}, {400, 700});
    window->act_FilePreview->trigger();
    ASSERT_EQ(previews.size(), 1u);

    // A real form is built from the recorded preview so the second page can be shown and captured.
    Tfrm_MapPreview form;
    form.setWindowTitle(previews[0].title);
    form.SetMap(previews[0].bitmap, previews[0].margins);
    form.resize(1100, 800);
    form.show();
    QApplication::processEvents();
    EXPECT_GT(form.Preview->PageCount, 1);
    form.act_NextPaper->trigger();
    QApplication::processEvents();
    const QString out = QStringLiteral(BUILD_DIR "/screens/");
    // mkpath creates the screens folder when it is missing, before the picture is saved.
    QDir().mkpath(out);
    EXPECT_TRUE(form.grab().save(out + "layoutpad_mappreview.png"));
}

}  // namespace
