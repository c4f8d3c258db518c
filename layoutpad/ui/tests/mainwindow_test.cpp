/*
 * Drives the main editor window through a gtest fixture. Each test gets a fresh TMainForm shown at
 * 1000 x 700, with the program folder pointed at a temporary directory and the prompt service
 * replaced by ScriptedPrompts, which returns queued answers and records each question's text and
 * flags. File choices go through the window's ChooseFile hook, which logs the kind of dialog
 * wanted and returns nextFile. Mouse input is built as QMouseEvents sent straight to the canvas
 * widget (window->Plan), and draw() combines a palette click with a press, move and release drag.
 * The tests then check captions, status panels, action enabling, zoom steps, the save question,
 * recent files and drawing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app.h"
#include "mainwindow.h"
#include "planemap.h"
#include "recentfilesmenu.h"
#include "rounding.h"
#include "rulermarks.h"
#include "staffguage.h"
#include "stylebars.h"
#include "ui_fixture.h"

using namespace layoutpad;

namespace {

// Creates the single QApplication on first use and keeps it for the whole process, so every test
// shares it. argc and argv are static because QApplication needs them to stay valid for as long as
// it exists.
QApplication& app() {
    static int argc = 1;
    static char name[] = "layoutpad";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Reads the literal as UTF-8, so the Chinese expected texts compare against the window's QStrings
// character for character.
QString u(const char* s) { return QString::fromUtf8(s); }

class MainWindowTest : public ::testing::Test {
protected:
    // Order matters here. The application must exist before any widget, and the program folder and
    // prompt service are set before TMainForm is constructed, so its construction already sees the
    // temporary folder and the scripted prompts.
    void SetUp() override {
        app();
        ASSERT_TRUE(folder.isValid());
        platform::setProgramFolder(folder.path() + "/");
        prompts = new platform::ScriptedPrompts;
        // The unique_ptr hands ownership of prompts to the service slot. The fixture keeps the raw
        // pointer only to script answers and read asked, and TearDown swaps the previous service
        // back.
        oldPrompts = platform::setPromptService(std::unique_ptr<platform::PromptService>(prompts));
        window = std::make_unique<TMainForm>();
        // Stands in for the file dialog. save is true for a Save As request, so dialogs lists the
        // kinds of dialog asked for, in order. An empty nextFile acts as a cancelled dialog.
        window->ChooseFile = [this](QWidget*, bool save) {
            dialogs << save;
            return nextFile;
        };
        window->resize(1000, 700);
        window->show();
        // Lets the show and resize take effect, so checks on geometry such as centring and scroll
        // bars see laid-out widgets.
        QApplication::processEvents();
    }
    void TearDown() override {
        // Modified is cleared first, so tearing down a plan that a test left changed raises no
        // save question with no scripted answer left.
        if (window && window->Plan) window->Plan->Modified = false;
        window.reset();
        // The unique_ptr returned here is the ScriptedPrompts installed in SetUp; it is discarded
        // and so destroyed.
        platform::setPromptService(std::move(oldPrompts));
    }

    // Delivers the event synchronously to the canvas, with a global position mapped from the
    // canvas point, so no real cursor is involved. b is the button that changed and bs the buttons
    // held after the event: press is Left/Left, move is NoButton/Left, release is Left/NoButton.
    void send(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(type, QPointF(p), window->Plan->mapToGlobal(QPointF(p)), b, bs,
                      Qt::NoModifier);
        QApplication::sendEvent(window->Plan, &e);
    }
    // Picks the tool on the palette and drags it out on the canvas.
    void draw(int tag, QPoint a, QPoint b) {
        // Tags of 100 and above are on the second palette page and lower tags on the first. The
        // page is switched first so the clicked button belongs to the current page.
        window->PageControl1->setCurrentIndex(tag >= 100 ? 1 : 0);
        window->PaletteButton(-1, tag)->click();
        send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }
    // From the expected texts, indices 0 to 4 hold paper size, scale, display zoom, mouse position
    // and the tool hint.
    QString panel(int i) const { return window->StatusPanels[i]->text(); }

    QTemporaryDir folder;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    std::unique_ptr<TMainForm> window;
    QList<bool> dialogs;
    QString nextFile;
    layoutpad::uitest::ScriptedDialogs propertyDialogs;  // every property dialog is cancelled
};

TEST_F(MainWindowTest, StartsWithANewPlanCaptionAndStatus) {
    ASSERT_NE(window->Plan, nullptr);
    EXPECT_EQ(window->windowTitle(), u("雁禾场地布置系统 V1.5 -- 新平面图"));
    EXPECT_EQ(window->PlanTitle, u("新平面图"));
    EXPECT_FALSE(window->Plan->Modified);
    EXPECT_EQ(panel(0), u("平面图尺寸：297 * 210mm"));
    EXPECT_EQ(panel(1), u("比例尺：1 : 100"));
    EXPECT_EQ(panel(2), u("显示比例：100%"));
    EXPECT_EQ(window->cmb_PlanmapSize->currentText(), u("A4  297 * 210 mm"));
    EXPECT_EQ(window->cmb_MapScale->currentText(), u("100"));
    EXPECT_EQ(window->PageControl1->tabText(0), u(" 基本图形 "));
    EXPECT_EQ(window->PageControl1->tabText(1), u("组合图形"));
    QStringList menus;
    for (auto* b : window->MenuButtons) menus << b->text();
    // Joining with '|' checks all six menu captions and their order in one comparison. The '&'
    // marks each Alt accelerator letter.
    EXPECT_EQ(menus.join('|'), u("文件(&F)|编辑(&E)|设置(&T)|显示(&S)|图库管理(&M)|帮助(&H)"));
    EXPECT_EQ(window->act_FileSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(window->act_FileSave->toolTip(), u("保存当前的平面图"));
    EXPECT_EQ(window->act_EditDelete->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(window->act_HelpHelp->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(MainWindowTest, DrawingWithThePaletteMarksThePlanAndReturnsToSelect) {
    // Each drag adds one shape, and afterwards the palette returns to its select tool, which the
    // check on PaletteButton(0, 0) confirms.
    draw(3, {100, 100}, {220, 180});
    draw(2, {300, 120}, {380, 200});
    EXPECT_EQ(window->Plan->MapComCount(), 2);
    EXPECT_TRUE(window->Plan->Modified);
    EXPECT_TRUE(window->PaletteButton(0, 0)->isChecked());
    // Mouse position in the status bar, rounded to 100 mm.
    send(QEvent::MouseMove, {150, 150}, Qt::NoButton, Qt::NoButton);
    // The expected text is recomputed from the same map point. For example, m.X = 12345 gives
    // Round(12.345) = 12, shown as 1200. The format keeps two spaces after "Y =", which must match
    // exactly.
    const TPoint m = window->Plan->ScreenToMap({150, 150});
    EXPECT_EQ(panel(3), QString::asprintf("X = %d mm ; Y =  %d mm", int(Round(m.X / 1000.0) * 100),
                                          int(Round(m.Y / 1000.0) * 100)));
    // A page switch goes back to the select tool of the new page.
    window->PaletteButton(0, 2)->click();
    window->PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(window->PaletteButton(1, 0)->isChecked());
}

// The save question on every command that discards the plan, with each answer.
TEST_F(MainWindowTest, SaveQuestionOnNewOpenCloseAndExit) {
    // what names the command, answer is the scripted reply to the save question, and discarded
    // says whether the drawn plan is expected to be gone afterwards.
    struct Case {
        const char* what;
        int answer;
        bool discarded;
    };
    // Open asks after its file dialog, so a valid plan file stands ready to be chosen.
    const QString other = folder.filePath("other.Plm");
    // A default-constructed TPlaneMap is saved, so opening it gives a plan with no shapes, which
    // is what the discarded "open" case checks.
    TPlaneMap().SaveToFile(other);
    const Case cases[] = {{"new", platform::IDNO, true},    {"new", platform::IDCANCEL, false},
                          {"open", platform::IDYES, false},  // its Save As is cancelled
                          {"open", platform::IDNO, true},   {"open", platform::IDCANCEL, false},
                          {"close", platform::IDNO, true},  {"close", platform::IDCANCEL, false},
                          {"exit", platform::IDNO, true},   {"exit", platform::IDCANCEL, false},
                          {"new", platform::IDYES, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.answer));
        // After a discarded "close" the window has no plan, so the next case starts an empty one.
        // After "exit" the window is hidden, hence the show() that follows.
        if (!window->Plan) window->OpenPlan(QString());
        window->show();
        // Every case draws a shape first, so the plan is modified and the command has to ask.
        draw(3, {100, 100}, {200, 160});
        TPlaneMap* before = window->Plan;
        const int shapes = before->MapComCount();
        // Clearing asked per case lets the count check see only this command's question.
        prompts->asked.clear();
        prompts->answers = {c.answer};
        nextFile.clear();  // a Yes leads to Save As, whose dialog is cancelled here
        const QString what = c.what;
        if (what == "new") window->act_FileNew->trigger();
        if (what == "open") {
            // For Open the file dialog comes before the question. This hook returns other on its
            // first call and an empty name afterwards, so a Save As started by Yes is cancelled.
            // first is a mutable capture, so it changes inside the copy held by ChooseFile, and
            // the hook stays installed for the cases after it.
            window->ChooseFile = [&, first = true](QWidget*, bool) mutable {
                const QString name = first ? other : QString();
                first = false;
                return name;
            };
            window->act_FileOpen->trigger();
        }
        if (what == "close") window->act_FileClose->trigger();
        if (what == "exit") window->close();
        // Exactly one question per command. Masking with 0xF keeps only the button-set bits of the
        // message-box style flags.
        ASSERT_EQ(prompts->asked.size(), 1u);
        EXPECT_EQ(prompts->asked[0].text, u("当前平面图已经改变，要保存吗？"));
        EXPECT_EQ(prompts->asked[0].flags & 0xF, platform::MB_YESNOCANCEL);
        if (c.discarded) {
            if (what == "new") { EXPECT_EQ(window->Plan->MapComCount(), 0); }
            if (what == "open") {
                EXPECT_EQ(window->Plan->MapComCount(), 0);
                EXPECT_EQ(window->PlanFileName, other);
            }
            if (what == "close") { EXPECT_EQ(window->Plan, nullptr); }
            if (what == "exit") { EXPECT_FALSE(window->isVisible()); }
        } else {
            // A kept plan must be the same object, not a reloaded one, and must still hold its
            // shapes and its Modified flag.
            EXPECT_EQ(window->Plan, before);
            EXPECT_EQ(window->Plan->MapComCount(), shapes);
            EXPECT_TRUE(window->Plan->Modified);
            EXPECT_TRUE(window->isVisible());
        }
    }
}

TEST_F(MainWindowTest, CloseLeavesNoPlanAndDisablesPlanCommands) {
    window->act_FileClose->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window->Plan, nullptr);
    EXPECT_EQ(window->windowTitle(), u("雁禾场地布置系统 V1.5"));
    EXPECT_EQ(panel(0), u("平面图尺寸："));
    EXPECT_EQ(panel(1), u("比例尺："));
    // An index of -1 means the scale combo shows no entry once there is no plan.
    EXPECT_EQ(window->cmb_MapScale->currentIndex(), -1);
    for (QAction* a : {window->act_FileSave, window->act_FileSaveAs, window->act_FileClose,
                       window->act_ShowRePain, window->act_ShowZoomIn, window->act_ShowZoomOut,
                       window->act_ShowZoom, window->act_EditProperty, window->act_EditCopy})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(window->cmb_PlanmapSize->isEnabled());
    EXPECT_FALSE(window->PageControl1->isEnabled());
    // Commands that do not need a plan stay enabled.
    for (QAction* a : {window->act_FileNew, window->act_FileExit, window->act_HelpHelp,
                       window->act_HelpAbout})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // New works from the no-plan state and brings back a plan and the new-plan caption.
    window->act_FileNew->trigger();
    EXPECT_NE(window->Plan, nullptr);
    EXPECT_EQ(window->windowTitle(), u("雁禾场地布置系统 V1.5 -- 新平面图"));
}

// Dark pixels of a widget as it is drawn.
int inkOf(QWidget* w) {
    // grab() renders the widget as it would appear on screen. A pixel counts as ink when its gray
    // value, on the 0 to 255 scale, is below 100, so a button drawn in the light disabled look
    // gives zero.
    const QImage img = w->grab().toImage();
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ink += qGray(img.pixel(x, y)) < 100;
    return ink;
}

// Without a plan the commands that need one are not only disabled but look it; the menu
// buttons whose commands ran while their popup had the mouse are not left drawn raised.
TEST_F(MainWindowTest, WithoutAPlanItsCommandsLookDisabled) {
    // Finds the tool button whose default action is a. It returns null when none carries it, and
    // the later ASSERT then reports the button by its label.
    auto buttonOf = [this](QAction* a) -> QWidget* {
        for (auto* b : window->findChildren<QToolButton*>())
            if (b->defaultAction() == a) return b;
        return nullptr;
    };
    TStyleBars* bars = window->StyleBars;
    const std::vector<std::pair<const char*, QWidget*>> buttons = {
        {"preview", buttonOf(window->act_FilePreview)}, {"zoom in", buttonOf(window->act_ShowZoomIn)},
        {"100 %", buttonOf(window->act_ShowZoom)},       {"zoom out", buttonOf(window->act_ShowZoomOut)},
        {"properties", buttonOf(window->act_EditProperty)},
        {"bold", bars->tlbtn_FontB},                      {"italic", bars->tlbtn_FontI},
        {"underline", bars->tlbtn_FontU},                 {"font colour", bars->tlbtn_FontColor},
        {"brush colour", bars->tlbtn_BrushColor},         {"pen colour", bars->tbn_PenColor},
        {"rectangle tool", window->PaletteButton(0, 3)},
    };
    // One zoom step makes the canvas larger than the view, so scroll bars are present. The checks
    // after closing then show that they go away with the plan.
    window->act_ShowZoomIn->trigger();
    QApplication::processEvents();
    // Acts as a baseline: the bold button draws dark pixels while enabled, so zero ink after close
    // comes from the disabled look, not from an empty drawing.
    EXPECT_GT(inkOf(bars->tlbtn_FontB), 0);  // dark while it can act
    window->act_FileClose->trigger();
    QApplication::processEvents();
    for (const auto& [what, b] : buttons) {
        ASSERT_NE(b, nullptr) << what;
        EXPECT_FALSE(b->isEnabled()) << what;
        EXPECT_EQ(inkOf(b), 0) << what;
    }
    // Nothing is left to scroll to.
    EXPECT_FALSE(window->ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(window->ScrollBox1->verticalScrollBar()->isVisible());

    // For these two menu buttons, the test marks the button as under the mouse and queues a
    // zero-delay timer that closes whatever popup is active. The timer fires inside the menu's own
    // event loop, so showMenu returns, and afterwards the button must no longer count as under the
    // mouse.
    for (int i : {2, 4}) {  // "设置", "图库管理"
        QToolButton* b = window->MenuButtons[i];
        b->setAttribute(Qt::WA_UnderMouse);  // as the mouse left it for the popup
        QTimer::singleShot(0, [] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        b->showMenu();
        QApplication::processEvents();
        EXPECT_FALSE(b->underMouse()) << b->text().toStdString();
    }
    // Saves a picture into the build directory for inspection only; the result is not checked.
    window->grab().save(QStringLiteral(BUILD_DIR "/layoutpad_closed.png"));
}

// The five panels stay in sight while a tool hint is shown, and keep nothing of a closed plan.
TEST_F(MainWindowTest, StatusPanelsStayAndCloseEmptiesThem) {
    draw(3, {100, 100}, {220, 180});
    send(QEvent::MouseMove, {150, 150}, Qt::NoButton, Qt::NoButton);
    // Calls the canvas's hint handler directly, so panel 4 holds a text before the status-tip
    // check.
    window->Plan->onMapHint(nullptr, u("当前线段长度：200mm, 角度：0 度"));
    ASSERT_FALSE(panel(3).isEmpty());
    ASSERT_FALSE(panel(4).isEmpty());
    // A status tip reaching the main window would normally become a temporary status-bar message,
    // which covers the normal panels. The test expects no message and every panel still visible.
    QStatusTipEvent tip(window->act_FileSave->statusTip());
    QApplication::sendEvent(window->MenuButtons.first(), &tip);
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    for (QLabel* p : window->StatusPanels) EXPECT_FALSE(p->isHidden());
    // Modified is cleared so the close below runs without a save question.
    window->Plan->Modified = false;
    window->act_FileClose->trigger();
    // The zoom panel keeps its label but loses its value.
    EXPECT_EQ(panel(2), u("显示比例："));
    EXPECT_TRUE(panel(3).isEmpty());
    EXPECT_TRUE(panel(4).isEmpty());
}

TEST_F(MainWindowTest, ZoomStepsLimitsAndEnabling) {
    QList<int> in, out;
    // Looping until the action disables itself records the whole sequence of zoom steps from 100%,
    // ending exactly at the upper limit.
    while (window->act_ShowZoomIn->isEnabled()) {
        window->act_ShowZoomIn->trigger();
        in << window->Plan->Zoom();
    }
    // Each value is about 1.5 times the one before, for example 225 × 1.5 = 337.5, listed as 340.
    EXPECT_EQ(in, (QList<int>{150, 225, 340, 510, 765, 1150}));
    EXPECT_EQ(panel(2), u("显示比例：1150%"));
    EXPECT_TRUE(window->act_ShowZoom->isEnabled());
    window->act_ShowZoom->trigger();
    EXPECT_EQ(window->Plan->Zoom(), 100);
    // The 100% command is enabled only while the zoom differs from 100.
    EXPECT_FALSE(window->act_ShowZoom->isEnabled());
    while (window->act_ShowZoomOut->isEnabled()) {
        window->act_ShowZoomOut->trigger();
        out << window->Plan->Zoom();
    }
    // Zooming out from 100 ends at 15, where Zoom Out becomes disabled and Zoom In stays enabled.
    EXPECT_EQ(out, (QList<int>{75, 60, 45, 35, 30, 25, 20, 15}));
    EXPECT_TRUE(window->act_ShowZoomIn->isEnabled());
}

TEST_F(MainWindowTest, CanvasIsCentredWhenItFitsAndRulersFollowIt) {
    window->act_ShowZoomOut->trigger();
    window->act_ShowZoomOut->trigger();  // 60 %: A4 fits the view
    QApplication::processEvents();
    TPlaneMap* p = window->Plan;
    const QSize client = window->ScrollBox1->viewport()->size();
    // The viewport has to exceed the canvas by more than two 20-pixel margins for the centred
    // layout to apply. For example, a viewport 900 wide and a canvas 600 wide give x = 150.
    ASSERT_LT(p->width() + 40, client.width());
    EXPECT_EQ(p->x(), (client.width() - p->width()) / 2);
    window->act_ShowZoom->trigger();
    window->act_ShowZoomIn->trigger();  // 150 %: larger than the view, margin 20
    QApplication::processEvents();
    // At 150% the canvas is larger than the view, so it sits at the fixed 20-pixel margin on both
    // axes.
    EXPECT_EQ(p->x(), 20);
    EXPECT_EQ(p->y(), 20);
    EXPECT_GT(p->UnitPixel, 0.f);
}

// Scale combo: list items set the scale, "自定义" changes nothing, unknown scales show it.
TEST_F(MainWindowTest, ScaleAndPaperCombos) {
    QComboBox* scale = window->cmb_MapScale;
    // setCurrentIndex alone does not emit activated, which QComboBox sends only for user choices,
    // so the test emits it by hand after selecting the item.
    scale->setCurrentIndex(5);
    emit scale->activated(5);
    EXPECT_EQ(window->Plan->MapScale(), 500);
    EXPECT_EQ(panel(1), u("比例尺：1 : 500"));
    // The last item is "自定义". Choosing it keeps the scale at 500, and the combo goes back to
    // showing 500.
    scale->setCurrentIndex(scale->count() - 1);
    emit scale->activated(scale->count() - 1);
    EXPECT_EQ(window->Plan->MapScale(), 500);
    EXPECT_EQ(scale->currentText(), u("500"));
    // A scale that is not in the list makes UpdateStatus show the custom item.
    window->Plan->SetMapScale(333);
    window->UpdateStatus();
    EXPECT_EQ(scale->currentText(), u("自定义"));
    emit window->cmb_PlanmapSize->activated(3);
    EXPECT_EQ(window->Plan->PlanmapSize(), 3);
    EXPECT_EQ(panel(0), u("平面图尺寸：420 * 297mm"));
    ASSERT_TRUE(window->ToolButton31->isEnabled());
    const int o = window->Plan->Orientation();
    // ToolButton31 switches the orientation between its two values, so each click gives 1 - o, and
    // two clicks restore it.
    window->ToolButton31->click();
    EXPECT_EQ(window->Plan->Orientation(), 1 - o);
    window->ToolButton31->click();
    EXPECT_EQ(window->Plan->Orientation(), o);
}

// Choosing the paper or scale the plan already has leaves it unmodified; a real change marks it.
TEST_F(MainWindowTest, CombosMarkThePlanOnlyWhenTheValueChanges) {
    // Re-activating the entries already shown must not mark the plan as changed.
    emit window->cmb_PlanmapSize->activated(window->cmb_PlanmapSize->currentIndex());
    emit window->cmb_MapScale->activated(window->cmb_MapScale->currentIndex());
    EXPECT_FALSE(window->Plan->Modified);
    emit window->cmb_MapScale->activated(1);
    EXPECT_TRUE(window->Plan->Modified);
    window->Plan->Modified = false;
    emit window->cmb_PlanmapSize->activated(2);
    EXPECT_TRUE(window->Plan->Modified);
}

// "属性..." runs the canvas's property command; it is off while several shapes are selected.
TEST_F(MainWindowTest, PropertiesCommandRunsTheCanvasCommand) {
    EXPECT_TRUE(window->act_EditProperty->isEnabled());
    int edits = 0;
    // Replacing the canvas's property callback with a counter means no dialog runs and each
    // trigger can be counted.
    window->Plan->OnEditPlaneProperty = [&edits](TPen&, TBrush&, TTextShowSet&) { ++edits; };
    window->act_EditProperty->trigger();
    EXPECT_EQ(edits, 1);
    draw(3, {100, 100}, {200, 160});
    draw(2, {300, 100}, {400, 160});
    window->Plan->SelectAll();
    // UpdateActions is called by hand to recompute enabling after the direct SelectAll with two
    // shapes selected.
    window->UpdateActions();
    EXPECT_FALSE(window->act_EditProperty->isEnabled());
}

// The drawn ruler follows the canvas's scale values: the labels step by UnitValue and the
// first one is the unit text.
TEST_F(MainWindowTest, RulerTicksAtSeveralScalesAndZooms) {
    struct Case {
        int scale, zoom;
    };
    // The cases cover the default, the smallest scale, a larger zoom and a zoom below 100.
    for (Case c : {Case{100, 100}, Case{1, 100}, Case{500, 150}, Case{2000, 45}}) {
        SCOPED_TRACE(std::to_string(c.scale) + " @" + std::to_string(c.zoom));
        window->Plan->SetMapScale(c.scale);
        window->Plan->SetZoom(c.zoom);
        // CenterPlan is called so the canvas position read below matches the new scale and zoom.
        window->CenterPlan();
        const TPlaneMap* p = window->Plan;
        ASSERT_GT(p->UnitPixel, 0.f);
        // This is the canvas's top-left in ScrollBox1 coordinates. Subtracting the ruler's x gives
        // the canvas offset within the ruler.
        const QPoint at = p->mapTo(window->ScrollBox1, QPoint());
        // The measuring lambda counts 6 pixels per character, so the label layout does not depend
        // on installed fonts.
        const auto marks = horizontalRulerMarks(
            17, {at.x() - window->QStaffGuage1->x(), p->width(), p->UnitPixel, p->UnitValue,
                 p->ShowUnit},
            [](const QString& t) { return int(t.size()) * 6; });
        ASSERT_GE(marks.labels.size(), 2u);
        EXPECT_EQ(marks.labels[0].text, p->ShowUnit);
        EXPECT_EQ(marks.labels[1].text, QString::number(p->UnitValue));
        // The first label starts 2 pixels right of the canvas's left edge.
        EXPECT_EQ(marks.labels[0].at.X, at.x() - window->QStaffGuage1->x() + 2);
    }
}

TEST_F(MainWindowTest, MissingHelpFileGivesAMessage) {
    // The temporary program folder holds no help file, so Help answers with a single message that
    // names the expected CHM file.
    window->act_HelpHelp->trigger();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(u("场地布置.CHM")));
}

TEST_F(MainWindowTest, SaveCloseReopenFromRecentFilesGivesTheSameBytes) {
    draw(3, {100, 100}, {220, 180});
    draw(2, {300, 120}, {380, 200});
    nextFile = folder.filePath("site1.Plm");
    // Save As asks ChooseFile once for a save name. The plan then takes the file's name as its
    // caption and is no longer modified.
    window->act_FileSaveAs->trigger();
    EXPECT_EQ(dialogs, QList<bool>{true});
    EXPECT_EQ(window->windowTitle(), u("雁禾场地布置系统 V1.5 -- site1"));
    EXPECT_FALSE(window->Plan->Modified);
    // A third shape drawn after saving marks the plan modified again.
    draw(4, {100, 260}, {200, 330});
    prompts->answers = {platform::IDYES};  // New asks; Yes saves to site1 without a dialog
    window->act_FileNew->trigger();
    // Yes to the save question writes to the plan's existing file name, so no further dialog is
    // requested.
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(window->Plan->MapComCount(), 0);
    QFile f1(folder.filePath("site1.Plm"));
    ASSERT_TRUE(f1.open(QIODevice::ReadOnly));
    // first holds the bytes of site1 with all three shapes.
    const QByteArray first = f1.readAll();
    f1.close();
    nextFile = folder.filePath("site2.Plm");
    // The new empty plan is saved as site2 and closed, which puts both files in the recent-files
    // menu.
    window->act_FileSaveAs->trigger();
    window->act_FileClose->trigger();
    EXPECT_EQ(window->Plan, nullptr);

    // The plan just closed heads the menu, above site1; the ini keeps File0 = the current file.
    ASSERT_EQ(window->qppm_OpenFile->Count(), 2);
    EXPECT_EQ(window->qppm_OpenFile->Items().first()->FileName(), folder.filePath("site2.Plm"));
    TQOpenFileMenuItem* item = window->qppm_OpenFile->Items().last();
    EXPECT_EQ(item->FileName(), folder.filePath("site1.Plm"));
    // Triggering the recent item reopens site1 with its three shapes.
    item->trigger();
    QApplication::processEvents();
    ASSERT_NE(window->Plan, nullptr);
    EXPECT_EQ(window->PlanFileName, folder.filePath("site1.Plm"));
    EXPECT_EQ(window->Plan->MapComCount(), 3);
    EXPECT_EQ(window->windowTitle(), u("雁禾场地布置系统 V1.5 -- site1"));
    const QString resaved = folder.filePath("again.Plm");
    // Saving the reopened plan under a new name must give identical bytes, so a load and save
    // round trip keeps every shape and setting.
    window->Plan->SaveToFile(resaved);
    QFile f2(resaved);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(f2.readAll(), first);
    window.reset();  // the menu writes its list at exit
    // The ini lives in the program folder, which is the temporary directory set in SetUp.
    QFile ini(folder.filePath("OpenPlaneMap.Ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains("[OpenFile]")) << text.toStdString();
    EXPECT_TRUE(text.contains("File0=" + folder.filePath("site1.Plm"))) << text.toStdString();
    EXPECT_TRUE(text.contains("File1=" + folder.filePath("site2.Plm"))) << text.toStdString();
}

TEST_F(MainWindowTest, RefusedFileKeepsTheOpenPlanItsNameAndModified) {
    draw(3, {100, 100}, {220, 180});
    TPlaneMap* before = window->Plan;
    const QString bad = folder.filePath("bad.Plm");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a plan file at all");
    f.close();
    nextFile = bad;
    // Two answers are queued: No to the save question, then OK for the message reporting the
    // unreadable file.
    prompts->answers = {platform::IDNO, platform::IDOK};
    window->act_FileOpen->trigger();
    // A failed load leaves everything as it was: the same plan object, its shape, its Modified
    // flag, an empty file name and the new-plan caption.
    EXPECT_EQ(window->Plan, before);
    EXPECT_EQ(window->Plan->MapComCount(), 1);
    EXPECT_TRUE(window->Plan->Modified);
    EXPECT_TRUE(window->PlanFileName.isEmpty());
    EXPECT_EQ(window->windowTitle(), u("雁禾场地布置系统 V1.5 -- 新平面图"));
    ASSERT_EQ(prompts->asked.size(), 2u);  // the save question, then the reader's message
    // A cancelled Save As keeps Modified.
    nextFile.clear();
    window->act_FileSaveAs->trigger();
    EXPECT_TRUE(window->Plan->Modified);
}

// A recent file whose open is cancelled at the save question leaves the plan and the menu as
// they were: the plan's own file stays current, the clicked one stays listed.
TEST_F(MainWindowTest, CancelledRecentFileOpenKeepsPlanAndMenu) {
    // After two Save As calls, b.Plm is the current file, and the recent menu holds only a.Plm, as
    // the count of 1 shows.
    nextFile = folder.filePath("a.Plm");
    window->act_FileSaveAs->trigger();
    nextFile = folder.filePath("b.Plm");
    window->act_FileSaveAs->trigger();
    ASSERT_EQ(window->qppm_OpenFile->Count(), 1);
    draw(3, {100, 100}, {220, 180});
    // Cancel at the save question stops the open before the menu or the current file change.
    prompts->answers = {platform::IDCANCEL};
    window->qppm_OpenFile->Items().first()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window->PlanFileName, folder.filePath("b.Plm"));
    EXPECT_TRUE(window->Plan->Modified);
    EXPECT_EQ(window->qppm_OpenFile->CurFileName(), folder.filePath("b.Plm"));
    ASSERT_EQ(window->qppm_OpenFile->Count(), 1);
    EXPECT_EQ(window->qppm_OpenFile->Items().first()->FileName(), folder.filePath("a.Plm"));
}

// The B-spline tool, ended by a double click, leaves exactly what a full repaint draws once
// the curve is deselected: no piece of the red creation curve stays behind.
TEST_F(MainWindowTest, BSplineToolLeavesNothingOfItsCreationCurve) {
    // Each point is placed by a move and then a press and release at the same spot.
    window->PaletteButton(-1, 10)->click();
    auto click = [this](QPoint p) {
        send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    };
    click({400, 400});
    click({500, 500});
    click({600, 400});
    // A double click ends the curve, and the release sent after it completes the sequence Qt
    // delivers for a double click.
    send(QEvent::MouseButtonDblClick, {600, 400}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {600, 400}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(window->Plan->MapComCount(), 1);
    // Clicking empty canvas deselects the new curve, so the comparison below is made without
    // selection marks.
    click({300, 150});
    ASSERT_EQ(window->Plan->SelectedCount(), 0);
    // RenderPending brings the backing image up to date with the queued incremental drawing, and
    // copy() keeps that result. InvalidateAll then forces a full redraw, and equal images mean the
    // incremental path left nothing stale.
    window->Plan->RenderPending();
    const QImage incremental = window->Plan->BackingImage().copy();
    window->Plan->InvalidateAll();
    window->Plan->RenderPending();
    EXPECT_EQ(incremental, window->Plan->BackingImage());
}

// Not a check: a picture of the window with a plan of several shape kinds, to look at.
TEST_F(MainWindowTest, Screenshot) {
    window->resize(1280, 800);
    QApplication::processEvents();
    // One zoom-out step keeps the drawn shapes inside the canvas at this window size.
    window->act_ShowZoomOut->trigger();
    QApplication::processEvents();
    draw(3, {60, 60}, {260, 180});
    draw(4, {300, 60}, {460, 160});
    draw(2, {80, 220}, {240, 340});
    draw(9, {300, 220}, {460, 340});
    // Tag 100 is on the second palette page, and the zero-length drag places the shape at a single
    // point.
    draw(100, {620, 200}, {620, 200});
    draw(7, {80, 380}, {300, 420});
    send(QEvent::MouseMove, {200, 300}, Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    window->grab().save(QStringLiteral(BUILD_DIR "/layoutpad_main.png"));
}

}  // namespace
