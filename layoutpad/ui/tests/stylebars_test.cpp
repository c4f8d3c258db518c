/*
 * Tests the main window's methods panel and the style bars. MethodsPanelTest builds a real
 * TMainForm on a temporary program folder with scripted prompts, then checks three things: the
 * panel lists the commands of one selected shape, pressing a command sets the plan's MethodIndex
 * and returns the palette to select, and every way of losing the shape releases the command.
 * StyleBarsTest hosts TStyleBars in a plain QMainWindow and uses a SpyPlan that records each
 * SetSelectedProperty code and value before applying it. The plan's current-pen, brush and text
 * callbacks are wired back to the bars, so both directions are tested: a control sends exactly one
 * change, and showing a selection sends none.
 */
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include "mainwindow.h"
#include "methodspanel.h"
#include "boxshapes.h"
#include "pictext.h"
#include "planemap.h"
#include "polyshapes.h"
#include "propertydialogs.h"
#include "stylebars.h"
#include "textshowset.h"
#include "ui_fixture.h"
#include "updown.h"

using namespace layoutpad;
using namespace layoutpad::uitest;

namespace {

// ---- methods panel, in the real window -------------------------------------------------------

class MethodsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(folder.isValid());
        // The program folder is the temporary directory with a trailing slash.
        platform::setProgramFolder(folder.path() + "/");
        prompts = new platform::ScriptedPrompts;
        oldPrompts = platform::setPromptService(std::unique_ptr<platform::PromptService>(prompts));
        window = std::make_unique<TMainForm>();
        window->resize(1000, 700);
        window->show();
        // Lets the shown window lay out before shapes are added.
        QApplication::processEvents();
        // A kind-1 line, which has three commands, and a kind-3 rectangle, which has none.
        line = addShape(*window->Plan, 1, {100, 100}, {200, 150});
        rect = addShape(*window->Plan, 3, {250, 100}, {350, 150});
    }
    void TearDown() override {
        // The plan can already be gone after a close case; otherwise Modified is cleared before
        // the window is destroyed.
        if (window && window->Plan) window->Plan->Modified = false;
        window.reset();
        platform::setPromptService(std::move(oldPrompts));
    }
    TMethodsPanle& panel() { return *window->MethodsPanel; }
    // Counts the command buttons that are held down.
    int downButtons() {
        int n = 0;
        for (auto* b : panel().Buttons) n += b->isChecked();
        return n;
    }
    // ASSERT inside a helper only returns from the helper, so callers go on even if the
    // precondition failed.
    void pressFirstCommandOfLine() {
        window->Plan->SelectMapCom(line, true);
        ASSERT_EQ(panel().ButtonCount, 3);
        panel().Buttons[0]->click();
        ASSERT_EQ(window->Plan->MethodIndex, 0);
    }

    QTemporaryDir folder;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    std::unique_ptr<TMainForm> window;
    TQmrMapCom* line = nullptr;
    TQmrMapCom* rect = nullptr;
};

TEST_F(MethodsPanelTest, ShowsTheCommandsOfTheOneSelectedShapeOnly) {
    TPlaneMap& plan = *window->Plan;
    plan.SelectMapCom(line, true);
    ASSERT_EQ(panel().ButtonCount, 3);
    QStringList hints;
    for (auto* b : panel().Buttons) {
        hints << b->toolTip();
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_FALSE(b->isChecked());
    }
    EXPECT_EQ(hints.join('|'), u("增加点|插入点|删除点"));
    // Buttons are stacked 22 high with 1 pixel between them from y = 2, so the third sits at y =
    // (22 + 1) * 2 + 2 = 48, 23 wide.
    EXPECT_EQ(panel().Buttons[2]->geometry(), QRect(2, (22 + 1) * 2 + 2, 23, 22));
    // An unknown command name gives a null glyph.
    EXPECT_TRUE(TMethodsPanle::MethodGlyph(QStringLiteral("NOSUCH")).isNull());

    plan.SelectMapCom(rect, true);
    EXPECT_EQ(panel().ButtonCount, 0);
    EXPECT_TRUE(panel().Buttons.isEmpty());
    // Adding the line to the selection makes several shapes selected, and the panel empties.
    plan.SelectMapCom(line, false);  // several
    EXPECT_EQ(panel().ButtonCount, 0);
    plan.ClearSelection();
    EXPECT_EQ(panel().ButtonCount, 0);
    EXPECT_EQ(panel().Shape, nullptr);
}

TEST_F(MethodsPanelTest, PressingACommandSelectsItAndPressingAgainEndsIt) {
    // Palette button (0, 3) is a creation tool; pressing a command must switch back to select,
    // i.e. button (0, 0) and DrawMapID 0.
    window->PaletteButton(0, 3)->click();  // a creation tool first: the command returns to select
    pressFirstCommandOfLine();
    EXPECT_EQ(downButtons(), 1);
    EXPECT_TRUE(window->PaletteButton(0, 0)->isChecked());
    EXPECT_EQ(window->Plan->DrawMapID, 0);

    panel().Buttons[2]->click();
    EXPECT_EQ(downButtons(), 1);
    EXPECT_TRUE(panel().Buttons[2]->isChecked());
    EXPECT_EQ(window->Plan->MethodIndex, 2);

    // Pressing the held command again releases it on the panel and clears the plan's MethodIndex.
    panel().Buttons[2]->click();
    EXPECT_EQ(downButtons(), 0);
    EXPECT_EQ(panel().PressedIndex, -1);
    EXPECT_EQ(window->Plan->MethodIndex, -1);

    // The canvas reporting the same single shape again keeps the command.
    panel().Buttons[1]->click();
    // The same single shape reported again keeps the command.
    window->Plan->onSelectChanged(window->Plan->Selection);
    EXPECT_TRUE(panel().Buttons[1]->isChecked());
    EXPECT_EQ(window->Plan->MethodIndex, 1);
}

// Every way the panel's shape can go away releases the command on the panel and the canvas.
TEST_F(MethodsPanelTest, LosingTheShapeOrThePlanReleasesTheCommand) {
    const QString saved = folder.filePath("a.Plm");
    // An empty plan saved to the temporary folder, for the open case to load.
    TPlaneMap().SaveToFile(saved);
    window->ChooseFile = [&](QWidget*, bool) { return saved; };
    struct Case {
        const char* what;
        std::function<void()> act;
        // Only the creation tool keeps the shape's three buttons; every other case empties the
        // panel.
        bool buttonsStay;
    };
    const Case cases[] = {
        {"delete the shape", [&] { prompts->answers = {platform::IDYES};
                                   window->act_EditDelete->trigger(); }, false},
        {"select several", [&] { window->Plan->SelectMapCom(rect, false); }, false},
        {"creation tool", [&] { window->PaletteButton(0, 2)->click(); }, true},
        {"new", [&] { prompts->answers = {platform::IDNO}; window->act_FileNew->trigger(); }, false},
        {"open", [&] { prompts->answers = {platform::IDNO}; window->act_FileOpen->trigger(); }, false},
        {"close", [&] { prompts->answers = {platform::IDNO}; window->act_FileClose->trigger(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The close case leaves no plan, so one is opened again before the next case.
        if (!window->Plan) window->OpenPlan(QString());
        // Deleting removes one shape, so both shapes are made again when fewer than two remain.
        if (window->Plan->MapComCount() < 2) {
            line = addShape(*window->Plan, 1, {100, 100}, {200, 150});
            rect = addShape(*window->Plan, 3, {250, 100}, {350, 150});
        }
        window->PaletteButton(0, 0)->click();
        pressFirstCommandOfLine();
        c.act();
        QApplication::processEvents();
        EXPECT_EQ(downButtons(), 0);
        EXPECT_EQ(panel().PressedIndex, -1);
        if (window->Plan) {
            EXPECT_EQ(window->Plan->MethodIndex, -1);
        }
        EXPECT_EQ(panel().ButtonCount, c.buttonsStay ? 3 : 0);
        if (!c.buttonsStay) {
            EXPECT_EQ(panel().Shape, nullptr);
        }
        // A later click on what the panel shows acts on the shape still selected, or on nothing.
        for (auto* b : panel().Buttons) b->click();
        // Resets the plan's command so the next case starts with none pressed.
        if (window->Plan) window->Plan->MethodIndex = -1;
    }
}

TEST_F(MethodsPanelTest, WindowStartsWithTheFirstBoxTextsAndDisablesBarsWithoutPlan) {
    TStyleBars& bars = *window->StyleBars;
    EXPECT_EQ(bars.cmb_FontName->currentText(), u("宋体"));
    EXPECT_EQ(bars.cmb_FontSize->currentText(), u("9"));
    EXPECT_EQ(bars.cmb_BrushStyle->currentText(), u("无"));
    EXPECT_EQ(bars.cmb_PenStyle->currentText(), u("实线"));
    // The font list has more than its first entry.
    EXPECT_GT(bars.cmb_FontName->count(), 1);
    // Selecting a text box shows its own size (the default style's 12).
    TQmrMapCom* text = addShape(*window->Plan, 7, {400, 300}, {500, 350});
    window->Plan->SelectMapCom(text, true);
    EXPECT_EQ(bars.cmb_FontSize->currentText(), u("12"));
    TQmrMapCom* polyline = addShape(*window->Plan, 1, {100, 300}, {300, 420});
    window->Plan->SelectMapCom(polyline, true);
    // A command is held down for the window picture saved below.
    panel().Buttons[1]->click();
    QApplication::processEvents();
    window->grab().save(QStringLiteral(UI_PNG_DIR "/layoutpad_window_bars.png"));
    EXPECT_TRUE(bars.tlb_Pen->isEnabled());
    prompts->answers = {platform::IDNO};
    window->act_FileClose->trigger();
    QApplication::processEvents();
    // After closing, the window has no plan and the bars are disabled.
    ASSERT_EQ(window->Plan, nullptr);
    EXPECT_FALSE(bars.tlb_Pen->isEnabled());
    EXPECT_FALSE(bars.ToolBar8->isEnabled());
}

// The window's commands open the shape's dialog, the defaults' dialog and the plan settings.
TEST_F(MethodsPanelTest, WindowCommandsOpenThePropertyDialogs) {
    ScriptedDialogs dialogs;
    QStringList captions;
    std::function<void(QDialog&)> play;
    // Every dialog opened here is confirmed after play has made its edits.
    dialogs.OnRun = [&](QDialog& d) {
        captions << d.windowTitle();
        if (play) play(d);
        static_cast<TFrm_EditProperty&>(d).btn_OK->click();
        return d.result();
    };
    TPlaneMap& plan = *window->Plan;
    plan.Modified = false;
    plan.SelectMapCom(rect, true);
    // Refreshes the window's actions for the new selection before the property command is
    // triggered.
    window->UpdateActions();
    play = [](QDialog& d) { static_cast<TFrm_EditPenAndBrush&>(d).fra_Pen->ud_PenWidth->setValue(5); };
    window->act_EditProperty->trigger();
    EXPECT_EQ(rect->StylePen->Width(), 5);
    EXPECT_TRUE(plan.Modified);

    // With nothing selected the same command opens the defaults dialog, and the new default width
    // also shows in the style bar.
    plan.ClearSelection();
    plan.Modified = false;
    play = [](QDialog& d) { static_cast<TFrm_EditPlaneProperty&>(d).fra_Pen->ud_PenWidth->setValue(7); };
    window->act_EditProperty->trigger();
    EXPECT_EQ(plan.DefaultPen.Width(), 7);
    EXPECT_EQ(window->StyleBars->ud_PenWidth->value(), 7);
    EXPECT_TRUE(plan.Modified);

    plan.Modified = false;
    play = [](QDialog& d) { static_cast<Tfrm_EditPlaneMapProperty&>(d).edt_MapScale->setText("500"); };
    window->act_SetSetProperty->trigger();
    EXPECT_EQ(plan.MapScale(), 500);
    EXPECT_TRUE(plan.Modified);
    // The new scale shows in the status bar and in the scale box.
    EXPECT_EQ(window->StatusPanels[1]->text(), u("比例尺：1 : 500"));
    EXPECT_EQ(window->cmb_MapScale->currentText(), "500");

    // An empty scale: the window shows the conversion message.
    play = [](QDialog& d) { static_cast<Tfrm_EditPlaneMapProperty&>(d).edt_MapScale->clear(); };
    prompts->asked.clear();
    window->act_SetSetProperty->trigger();
    // The window catches the conversion error and shows it as one prompt.
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(QString::fromUtf8("“”不是有效的整数")));
    EXPECT_EQ(captions, QStringList({u("编辑矩形属性"), u("设置缺省属性"), u("平面图属性"), u("平面图属性")}));
}

// ---- style bars with a spy on the plan --------------------------------------------------------

struct Sent {
    // The property code passed to SetSelectedProperty.
    int code;
    QVariant value;
};

class SpyPlan : public TPlaneMap {
public:
    std::vector<Sent> sent;
    // Records the call, then lets the base plan apply it, so tests can check both what was sent
    // and its effect.
    void SetSelectedProperty(int Code, const QVariant& Value) override {
        sent.push_back({Code, Value});
        TPlaneMap::SetSelectedProperty(Code, Value);
    }
};

class StyleBarsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app(); }
    void SetUp() override {
        // The host window owns the bars through their parent, and CurrentPlan points them at the
        // spy plan.
        bars = new TStyleBars(&host);
        bars->CurrentPlan = [this] { return &plan; };
        for (QToolBar* b : {bars->ToolBar8, bars->ToolBar5, bars->tlb_Pen}) host.addToolBar(b);
        bars->FillFontNames();
        // The plan reports its current pen, brush and text style back to the bars, so selecting a
        // shape refreshes the controls.
        plan.onCurPenChanged = [this](TPen* p) { bars->PlanPenChanged(p); };
        plan.onCurBrushChanged = [this](TBrush* b) { bars->PlanBrushChanged(b); };
        plan.onCurTextShowChanged = [this](TTextShowSet* t) { bars->PlanTextShowChanged(t); };
        // Gives the plan widget its full canvas size before shapes are drawn and rendered.
        plan.resize(plan.CanvasWidth(), plan.CanvasHeight());
    }
    static void choose(QComboBox* box, const QString& item) {
        const int i = box->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        // setCurrentIndex does not emit activated, which the bars handle, so the choice is
        // completed by emitting it.
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

    ScriptedDialogs dialogs;
    QMainWindow host;
    TStyleBars* bars = nullptr;
    SpyPlan plan;
};

TEST_F(StyleBarsTest, EachControlSendsItsCodeAndValueAndRestylesTheTextBox) {
    auto* text = static_cast<TQmrText*>(addShape(plan, 7, {100, 100}, {200, 160}));
    plan.SelectMapCom(text, true);
    ASSERT_EQ(plan.CurrentPen(), &text->Pen);
    // The last font in the list, a name the text box does not already use.
    const QString family = bars->cmb_FontName->itemText(bars->cmb_FontName->count() - 1);
    struct Case {
        const char* control;
        std::function<void()> act;
        int code;
        QVariant value;
        std::function<bool()> applied;
    };
    const Case cases[] = {
        {"pen style", [&] { choose(bars->cmb_PenStyle, u("点线")); }, 0, int(psDot),
         [&] { return text->Pen.Style() == psDot; }},
        {"pen width", [&] { bars->ud_PenWidth->stepBy(2); }, 1, 3,
         [&] { return text->Pen.Width() == 3 && bars->ud_PenWidth->text() == "3"; }},
        {"pen colour", [&] { dialogs.colors = {clRed}; bars->tbn_PenColor->click(); }, 2, int(clRed),
         [&] { return text->Pen.Color() == clRed; }},
        {"brush style", [&] { choose(bars->cmb_BrushStyle, u("45度网格")); }, 3, int(bsDiagCross),
         [&] { return text->Brush.Style() == bsDiagCross; }},
        {"brush colour", [&] { dialogs.colors = {clYellow}; bars->tlbtn_BrushColor->click(); }, 4,
         int(clYellow), [&] { return text->Brush.Color() == clYellow; }},
        {"font name", [&] { choose(bars->cmb_FontName, family); }, 5, family,
         [&] { return text->TextShowSet.Font.Name() == family; }},
        {"font size", [&] { choose(bars->cmb_FontSize, "14"); }, 6, 14,
         [&] { return text->TextShowSet.Font.Size() == 14; }},
        {"bold", [&] { bars->tlbtn_FontB->click(); }, 7, true,
         [&] { return text->TextShowSet.Font.Style() & fsBold; }},
        {"italic", [&] { bars->tlbtn_FontI->click(); }, 8, true,
         [&] { return text->TextShowSet.Font.Style() & fsItalic; }},
        {"underline", [&] { bars->tlbtn_FontU->click(); }, 9, true,
         [&] { return text->TextShowSet.Font.Style() & fsUnderline; }},
        {"centre", [&] { bars->tlbtn_FontCenter->click(); }, 10, 1,
         [&] { return text->TextShowSet.HorzAlign() == 1; }},
        {"right", [&] { bars->tlbtn_FontRight->click(); }, 10, 2,
         [&] { return text->TextShowSet.HorzAlign() == 2 && !bars->tlbtn_FontCenter->isChecked(); }},
        {"bottom", [&] { bars->tlbtn_FontBottom->click(); }, 11, 2,
         [&] { return text->TextShowSet.VertAlign() == 2; }},
        {"font colour", [&] { dialogs.colors = {clBlue}; bars->tlbtn_FontColor->click(); }, 12,
         int(clBlue), [&] { return text->TextShowSet.Font.Color() == clBlue; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        plan.sent.clear();
        plan.Modified = false;
        c.act();
        // Each control sends exactly one change, and it lands on the selected text box.
        ASSERT_EQ(plan.sent.size(), 1u);
        EXPECT_EQ(plan.sent[0].code, c.code);
        EXPECT_EQ(plan.sent[0].value, c.value);
        EXPECT_TRUE(c.applied());
        EXPECT_TRUE(plan.Modified);
    }
}

// The pen width takes typed digits, as the property dialog's box does; a typed width goes to
// the selection once committed, and a commit that changed nothing sends nothing.
TEST_F(StyleBarsTest, PenWidthTakesTypingAndSendsItOnceCommitted) {
    auto* text = static_cast<TQmrText*>(addShape(plan, 7, {100, 100}, {200, 160}));
    plan.SelectMapCom(text, true);
    auto* box = bars->ud_PenWidth;
    auto type = [&](const char* keys) {
        for (const char* k = keys; *k; ++k) {
            const bool enter = *k == '\n', back = *k == '\b';
            // Enter and Backspace are sent as keys without text; digits go as themselves.
            const int key = enter ? int(Qt::Key_Return) : back ? int(Qt::Key_Backspace) : int(*k);
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, enter || back ? QString() : QString(QLatin1Char(*k)));
            QApplication::sendEvent(box, &e);
        }
    };
    const struct {
        const char* keys;
        int sent;  // how many changes reach the plan
        int width;
    } steps[] = {
        {"12", 0, 1},      // not yet committed
        {"\n", 1, 12},     // Enter commits
        {"\n", 0, 12},     // nothing typed since
        {"\b\b12\n", 0, 12},  // the same number again
        {"\b\b30\n", 1, 3},   // 30 is past 25: the 0 is refused
    };
    // Selecting the shown "1" makes the first typed digit replace it.
    box->selectAll();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.keys);
        plan.sent.clear();
        type(s.keys);
        ASSERT_EQ(int(plan.sent.size()), s.sent);
        if (s.sent) {
            EXPECT_EQ(plan.sent[0].code, 1);
        }
        EXPECT_EQ(text->Pen.Width(), s.width);
    }
}

// A font size typed into the box reaches the text only where the plan file can hold it.
TEST_F(StyleBarsTest, ATypedFontSizeBeyondWhatAPlanHoldsIsRefused) {
    auto* text = static_cast<TQmrText*>(addShape(plan, 7, {100, 100}, {200, 160}));
    plan.SelectMapCom(text, true);
    const struct {
        const char* typed;
        int size;  // the text's size afterwards
    } cases[] = {{"1638", 1638}, {"1639", 1638}, {"99999", 1638}, {"0", 1638}, {"12", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bars->cmb_FontSize->setEditText(QString::fromLatin1(c.typed));
        // Edited text alone sends nothing; the activated signal commits it.
        emit bars->cmb_FontSize->activated(bars->cmb_FontSize->currentIndex());
        EXPECT_EQ(text->TextShowSet.Font.Size(), c.size);
    }
}

TEST_F(StyleBarsTest, AMixedOrEmptySelectionChangesTheDefaultsNewShapesTake) {
    auto* line = static_cast<TQMRLine*>(addShape(plan, 1, {50, 50}, {150, 80}));
    auto* rect = static_cast<TQMRRectangle*>(addShape(plan, 3, {200, 50}, {300, 120}));

    plan.SelectMapCom(rect, true);
    choose(bars->cmb_BrushStyle, u("网格"));
    EXPECT_EQ(rect->Brush.Style(), bsCross);
    EXPECT_TRUE(plan.Modified);
    // The rectangle is set back to solid so the mixed-selection step can show it is left
    // untouched.
    rect->Brush.SetStyle(bsSolid);

    plan.SelectMapCom(line, false);
    plan.Modified = false;
    // With a line and a rectangle selected, the brush choice goes to the plan's default brush, not
    // to either shape.
    choose(bars->cmb_BrushStyle, u("网格"));
    EXPECT_EQ(rect->Brush.Style(), bsSolid);
    EXPECT_EQ(plan.DefaultBrush.Style(), bsCross);
    EXPECT_TRUE(plan.Modified);

    plan.ClearSelection();
    plan.Modified = false;
    bars->ud_PenWidth->setValue(1);
    // From 1, two steps up give a default pen width of 3; existing shapes keep theirs, and a
    // rectangle made later takes both new defaults.
    bars->ud_PenWidth->stepBy(2);
    EXPECT_EQ(plan.DefaultPen.Width(), 3);
    EXPECT_EQ(line->Pen.Width(), 1);
    EXPECT_TRUE(plan.Modified);
    auto* later = static_cast<TQMRRectangle*>(addShape(plan, 3, {50, 200}, {90, 260}));
    EXPECT_EQ(later->Pen.Width(), 3);
    EXPECT_EQ(later->Brush.Style(), bsCross);
}

TEST_F(StyleBarsTest, FontStyleButtonsSendTheirOwnStateAndKeepTheOtherBits) {
    auto* text = static_cast<TQmrText*>(addShape(plan, 7, {100, 100}, {200, 160}));
    plan.SelectMapCom(text, true);
    // Italic is set first, so the checks show that the later clicks leave it alone.
    bars->tlbtn_FontI->click();
    plan.sent.clear();
    bars->tlbtn_FontB->click();
    bars->tlbtn_FontU->click();
    bars->tlbtn_FontB->click();
    ASSERT_EQ(plan.sent.size(), 3u);
    EXPECT_EQ(plan.sent[0].value, QVariant(true));
    EXPECT_EQ(plan.sent[1].code, 9);
    EXPECT_EQ(plan.sent[2].value, QVariant(false));
    // Bold on, underline on, bold off: three sends, each carrying its own button's state, leaving
    // italic with underline.
    EXPECT_EQ(text->TextShowSet.Font.Style(), fsItalic | fsUnderline);
}

TEST_F(StyleBarsTest, ShowingAndSelectingSendNothingAndChangeNoShape) {
    auto* text = static_cast<TQmrText*>(addShape(plan, 7, {100, 100}, {200, 160}));
    auto* rect = static_cast<TQMRRectangle*>(addShape(plan, 3, {250, 100}, {300, 160}));
    text->TextShowSet.Font.SetName(u("没有这种字体"));
    text->TextShowSet.Font.SetSize(13);
    text->TextShowSet.Font.SetStyle(fsBold | fsUnderline);
    text->TextShowSet.SetHorzAlign(2);
    text->TextShowSet.SetVertAlign(1);
    text->Pen.SetWidth(40);
    rect->Brush.SetStyle(bsVertical);
    plan.Modified = false;

    plan.SelectMapCom(text, true);
    // A font name not in the list leaves the combo with no item selected.
    EXPECT_EQ(bars->cmb_FontName->currentIndex(), -1);
    EXPECT_EQ(bars->cmb_FontSize->currentText(), "13");
    EXPECT_TRUE(bars->tlbtn_FontB->isChecked());
    EXPECT_FALSE(bars->tlbtn_FontI->isChecked());
    EXPECT_TRUE(bars->tlbtn_FontU->isChecked());
    EXPECT_TRUE(bars->tlbtn_FontRight->isChecked());
    EXPECT_TRUE(bars->tlbtn_FontVCenter->isChecked());
    // A 40-pixel pen shows as the box's maximum 25 without changing the shape.
    EXPECT_EQ(bars->ud_PenWidth->value(), 25);
    plan.SelectMapCom(rect, true);
    EXPECT_EQ(bars->cmb_BrushStyle->currentText(), u("垂直线"));
    plan.SelectMapCom(text, false);
    plan.ClearSelection();
    bars->ShowPen(plan.DefaultPen);
    bars->ShowBrush(plan.DefaultBrush);
    bars->ShowTextShow(plan.DefaultTextShow);
    // Showing values in the controls sends nothing and does not mark the plan.
    bars->ShowStartValues();
    EXPECT_TRUE(plan.sent.empty());
    EXPECT_FALSE(plan.Modified);
    EXPECT_EQ(text->Pen.Width(), 40);
    EXPECT_EQ(rect->Brush.Style(), bsVertical);
    EXPECT_EQ(text->TextShowSet.Font.Name(), u("没有这种字体"));

    // A 40-pixel pen shows as 25: a step up is refused, a step down is sent.
    plan.SelectMapCom(text, true);
    bars->ud_PenWidth->stepBy(1);
    EXPECT_TRUE(plan.sent.empty());
    EXPECT_EQ(text->Pen.Width(), 40);
    bars->ud_PenWidth->stepBy(-1);
    ASSERT_EQ(plan.sent.size(), 1u);
    // From 25, one step down sends 24, replacing the shape's 40.
    EXPECT_EQ(text->Pen.Width(), 24);

    // A cancelled colour dialog, started at the current colour, changes and sends nothing.
    plan.sent.clear();
    text->Pen.SetColor(clGreen);
    TColor shown = clNone;
    TDialogServices s = dialogServices();
    // Only the colour chooser is replaced: it records the colour it was started with and reports
    // Cancel; the returned services are put back at once.
    auto restore = setDialogServices({s.Run, [&](TColor& c, QWidget*) { shown = c; return false; },
                                      s.ChooseFont, s.ChoosePictureFile});
    bars->tbn_PenColor->click();
    setDialogServices(std::move(restore));
    EXPECT_EQ(shown, clGreen);
    EXPECT_TRUE(plan.sent.empty());
    EXPECT_EQ(text->Pen.Color(), clGreen);
}

// A thinner pen repaints the shape over its old, wider extent.
TEST_F(StyleBarsTest, AThinnerPenLeavesNoStalePixels) {
    auto* rect = static_cast<TQMRRectangle*>(addShape(plan, 3, {100, 100}, {300, 200}));
    rect->Pen.SetWidth(12);
    plan.SelectMapCom(rect, true);
    plan.InvalidateAll();
    plan.RenderPending();
    const TRect box = rect->GetBounds();
    // A point a quarter across the shape and 4 pixels above its bounds, in backing-image
    // coordinates, lies under the 12-pixel pen but outside a 1-pixel one.
    const QPoint outside(box.Left + box.Width() / 4 - plan.BackingRect().Left,
                         box.Top - 4 - plan.BackingRect().Top);
    ASSERT_NE(plan.BackingImage().pixel(outside), qRgb(255, 255, 255));
    // Eleven steps down take the pen from 12 to 1; the repaint must also cover the old, wider
    // outline so the point turns white.
    bars->ud_PenWidth->stepBy(-11);
    plan.RenderPending();
    EXPECT_EQ(rect->Pen.Width(), 1);
    EXPECT_EQ(plan.BackingImage().pixel(outside), qRgb(255, 255, 255));
}

}  // namespace
