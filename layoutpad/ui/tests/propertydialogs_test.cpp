/*
 * Tests the property dialogs through a fixture that installs scripted prompt and dialog services,
 * so each modal dialog runs a test routine instead of waiting for a user. The pen and brush frames
 * are tested directly: a test loads a style, drives the radios, spin box and colour swatch, and
 * saves back. The shape dialogs are reached through each shape's EditProperties, which calls the
 * plan's ShapeDialogs hooks set in SetUp. answer() must run before any call that opens a dialog,
 * because it installs the routine that records the caption, applies the edits and presses OK or
 * Cancel. The plan-settings tests cover fill-in, range limits, the order of write-back, and
 * refusals that keep the dialog open.
 */
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "boxshapes.h"
#include "pictext.h"
#include "plan_graphic.h"
#include "planemapmodel.h"
#include "polyshapes.h"
#include "propertydialogs.h"
#include "textshowset.h"
#include "ui_fixture.h"
#include "updown.h"

using namespace layoutpad;
using namespace layoutpad::uitest;

namespace {

class PropertyDialogsTest : public ::testing::Test {
protected:
    // Widgets need the application object, so app() runs once for the suite before any test builds
    // a frame.
    static void SetUpTestSuite() { app(); }
    void SetUp() override {
        // The raw pointer is kept after ownership passes to setPromptService, so tests can set
        // answers and read what was asked while the scripted service is installed.
        prompts = new platform::ScriptedPrompts;
        // setPromptService hands back the service it replaces; TearDown puts that one back.
        oldPrompts = platform::setPromptService(std::unique_ptr<platform::PromptService>(prompts));
        // A fresh plan for each test, so shapes and the Modified flag never carry over between
        // tests.
        plan = std::make_unique<TPlaneMapModel>();
        // The dialogs as the main window installs them.
        plan->ShapeDialogs.EditLine = [](TQMRLine& l) { return ExecEditLine(l); };
        plan->ShapeDialogs.EditPen = [](TPen& p, const QString& c) { return ExecEditPen(p, c); };
        plan->ShapeDialogs.EditPenAndBrush = [](TPen& p, TBrush& b, const QString& c) {
            return ExecEditPenAndBrush(p, b, c);
        };
        plan->ShapeDialogs.EditText = [](TQmrText& t) { return ExecEditText(t); };
        plan->ShapeDialogs.EditPicture = [](TQmrPicture& p) { return ExecEditPicture(p); };
    }
    // Putting the old service back returns the scripted one as a unique_ptr that is then dropped,
    // so prompts must not be used after this.
    void TearDown() override { platform::setPromptService(std::move(oldPrompts)); }

    // Plays the next dialog: records its caption, lets `play` fill it, then presses OK or Cancel.
    void answer(bool ok, std::function<void(QDialog&)> play = {}) {
        // OnRun is replaced on every call, so only the last answer() applies; ok and play are
        // captured by value because the routine runs after answer() has returned.
        dialogs.OnRun = [this, ok, play](QDialog& d) {
            captions << d.windowTitle();
            if (play) play(d);
            // The cast assumes every dialog played here derives from TFrm_EditProperty; the button
            // click closes the dialog, so d.result() tells the caller whether it was accepted or
            // rejected.
            auto* f = static_cast<TFrm_EditProperty*>(&d);
            (ok ? f->btn_OK : f->btn_Cancel)->click();
            return d.result();
        };
    }
    template <typename T>
    static T& as(QDialog& d) {
        // A dialog of the wrong type is recorded as a test failure here.
        auto* f = dynamic_cast<T*>(&d);
        EXPECT_NE(f, nullptr);
        return *f;
    }

    // The scripted dialog service lives as long as the fixture; tests queue colours, fonts and
    // picture files on it.
    ScriptedDialogs dialogs;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    std::unique_ptr<TPlaneMapModel> plan;
    // Collects the title of every dialog played, across answer() calls, until a test clears it.
    QStringList captions;
};

// ---- frames ---------------------------------------------------------------------------------

TEST_F(PropertyDialogsTest, PenFrameCarriesEveryStyleWidthAndColour) {
    Tfra_EditPenProperty frame;
    // Seven pen styles, 0..6, each with its own width from 3 to 9, so a mix-up between styles or
    // widths would show.
    for (int style = 0; style < 7; ++style) {
        SCOPED_TRACE(style);
        TPen pen;
        pen.SetStyle(static_cast<TPenStyle>(style));
        pen.SetWidth(3 + style);
        pen.SetColor(clNavy);
        frame.LoadFromPen(pen);
        EXPECT_TRUE(frame.Radios[style]->isChecked());
        // Each radio carries its style number in the "tag" property, and the frame maps between
        // radios and styles through it.
        EXPECT_EQ(frame.Radios[style]->property("tag").toInt(), style);
        TPen out;
        // Loading a default pen both resets the controls and makes out the pen that SaveToPen
        // writes to, since SaveToPen takes no argument and writes to the last pen loaded.
        frame.LoadFromPen(out);
        frame.Radios[style]->setChecked(true);
        frame.ud_PenWidth->setValue(3 + style);
        frame.lb_PenColor->SetColor(clNavy);
        frame.SaveToPen();
        EXPECT_TRUE(out == pen);
    }
    // No radio checked gives style 0; the width stays within 1..50.
    TPen pen;
    pen.SetStyle(psDot);
    frame.LoadFromPen(pen);
    // An exclusive group will not let its checked radio be unchecked, so exclusivity is turned off
    // to reach the state with no radio checked.
    frame.RadioGroup->setExclusive(false);
    frame.Radios[psDot]->setChecked(false);
    // 80 is past the top of the range; the saved width shows it ends up as 50.
    frame.ud_PenWidth->setValue(80);
    frame.SaveToPen();
    EXPECT_EQ(pen.Style(), psSolid);
    EXPECT_EQ(pen.Width(), 50);
}

// The width box takes typed digits as well as arrow steps, and refuses what the arrows
// refuse: a keystroke that leaves 1..50 (or is not a digit) changes nothing.
TEST_F(PropertyDialogsTest, PenWidthTakesTypedDigitsWithinItsRange) {
    Tfra_EditPenProperty frame;
    TPen pen;
    pen.SetWidth(3);
    frame.LoadFromPen(pen);
    auto type = [&](const QString& keys) {
        for (const QChar c : keys) {
            // Backspace is sent with its key code and no text; every other character is sent as
            // its own code with itself as the text, as a key press from the keyboard would be.
            const int key = c == QLatin1Char('\b') ? int(Qt::Key_Backspace) : int(c.unicode());
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, c == QLatin1Char('\b') ? QString() : QString(c));
            QApplication::sendEvent(frame.ud_PenWidth, &e);
        }
    };
    // Selecting the loaded "3" first makes the first typed digit replace it rather than extend it.
    frame.ud_PenWidth->selectAll();
    const struct {
        const char* keys;
        const char* shown;
        int value;
    } steps[] = {
        {"12", "12", 12}, {"0", "12", 12},  // 120 is past 50
        {"x-", "12", 12}, {"\b\b", "", 1},  // each digit counts as it is typed
        {"0", "", 1},                        // 0 is below 1
        {"7", "7", 7},    {"\b50", "50", 50},
    };
    // Trace: "12" gives 12; "0" would make 120 and is refused; "x-" is refused; two backspaces
    // leave an empty box reading as the minimum 1; "0" is refused as below 1; "7" gives 7; a
    // backspace then "50" gives 50.
    for (const auto& s : steps) {
        type(QString::fromLatin1(s.keys));
        EXPECT_EQ(frame.ud_PenWidth->text(), QString::fromLatin1(s.shown)) << s.keys;
        EXPECT_EQ(frame.ud_PenWidth->value(), s.value) << s.keys;
    }
    // Writes back into the pen loaded at the start, which shows the typed 50 reaches the pen.
    frame.SaveToPen();
    EXPECT_EQ(pen.Width(), 50);
}

TEST_F(PropertyDialogsTest, BrushFrameCarriesEveryStyleAndColour) {
    Tfra_EditBrushProperty frame;
    // The file button starts disabled.
    EXPECT_FALSE(frame.btn_File->isEnabled());
    // Eight brush styles, 0..7, with the same load, reset and save round trip as the pen frame.
    for (int style = 0; style < 8; ++style) {
        SCOPED_TRACE(style);
        TBrush brush;
        brush.SetColor(clTeal);
        brush.SetStyle(static_cast<TBrushStyle>(style));
        frame.LoadFromBrush(brush);
        EXPECT_TRUE(frame.Radios[style]->isChecked());
        TBrush out;
        frame.LoadFromBrush(out);
        frame.Radios[style]->setChecked(true);
        frame.lb_BrushColor->SetColor(clTeal);
        frame.SaveToBrush();
        EXPECT_TRUE(out == brush);
    }
    TBrush brush;
    brush.SetStyle(bsCross);
    frame.LoadFromBrush(brush);
    // With no radio checked, saving gives bsSolid.
    frame.RadioGroup->setExclusive(false);
    frame.Radios[bsCross]->setChecked(false);
    frame.SaveToBrush();
    EXPECT_EQ(brush.Style(), bsSolid);
}

// The previews draw their style in the swatch colour; the colour button repaints them.
TEST_F(PropertyDialogsTest, PreviewsShowEachStyleInTheChosenColour) {
    // Counts the pixels whose RGB equals c, ignoring alpha; the grab is converted to RGB32 so
    // every pixel can be compared the same way.
    auto colourPixels = [](QWidget* w, QRgb c) {
        const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
        return n;
    };
    Tfra_EditPenProperty pen;
    pen.resize(400, 400);
    // Resizing and grabbing once lays the frame out, so the previews have a real size before
    // pixels are counted.
    pen.grab();  // lays the frame out
    TPen p;
    pen.LoadFromPen(p);
    // The next colour the scripted chooser answers with; the click on btn_Color takes it.
    dialogs.colors = {clRed};
    pen.btn_Color->click();
    EXPECT_EQ(pen.lb_PenColor->Color(), clRed);
    const QRgb red = qRgb(255, 0, 0);
    const int solid = colourPixels(pen.Previews[psSolid], red);
    // A solid one-pixel line across the preview covers at least its width less one pixel.
    EXPECT_GE(solid, pen.Previews[psSolid]->width() - 1);
    EXPECT_GT(colourPixels(pen.Previews[psDot], red), 0);
    EXPECT_LT(colourPixels(pen.Previews[psDot], red), solid);
    EXPECT_EQ(colourPixels(pen.Previews[psClear], red), 0);
    pen.ud_PenWidth->setValue(3);
    // A width of 3 should paint about three times the pixels of a one-pixel line; six pixels are
    // allowed for the line ends, e.g. 99 pixels at width 1 needs at least 291 at width 3.
    EXPECT_GE(colourPixels(pen.Previews[psSolid], red), 3 * solid - 6);

    Tfra_EditBrushProperty brush;
    brush.resize(400, 300);
    brush.grab();
    TBrush b;
    brush.LoadFromBrush(b);
    dialogs.colors = {clBlue};
    brush.btn_Color->click();
    const QRgb blue = qRgb(0, 0, 255);
    auto* solidBox = brush.Previews[bsSolid];
    const QSize solidSize = solidBox->grab().size();
    // A solid brush fills every pixel of its swatch.
    EXPECT_EQ(colourPixels(solidBox, blue), solidSize.width() * solidSize.height());
    EXPECT_EQ(colourPixels(brush.Previews[bsClear], blue), 0);
    const int lines = colourPixels(brush.Previews[bsHorizontal], blue);
    EXPECT_GT(lines, 0);
    // The cross pattern draws vertical lines as well as horizontal ones, so it paints more pixels
    // than the horizontal pattern alone.
    EXPECT_GT(colourPixels(brush.Previews[bsCross], blue), lines);
}

// ---- shape dialogs --------------------------------------------------------------------------

// Each shape's dialog, cancelled and confirmed: Cancel leaves shape and Modified alone, OK
// writes the form back and marks the plan.
TEST_F(PropertyDialogsTest, EachShapeDialogCancelsOrWritesBack) {
    struct Case {
        // The shape code passed to addShape.
        int kind;
        const char* caption;
        std::function<void(QDialog&)> play;
        // Checks that the edits made in play reached the shape after OK.
        std::function<bool(TQmrMapCom*)> changed;
    };
    // Searches the whole dialog for its pen frame, so setPen works whatever layout the dialog has.
    auto penFrame = [](QDialog& d) { return d.findChild<Tfra_EditPenProperty*>(); };
    auto setPen = [penFrame](QDialog& d) {
        penFrame(d)->ud_PenWidth->setValue(4);
        penFrame(d)->Radios[psDash]->setChecked(true);
    };
    // Returns a copy of the shape's current pen.
    auto penOf = [](TQmrMapCom* m) { return *m->StylePen; };
    const Case cases[] = {
        {1, "线段属性设置",
         [&](QDialog& d) {
             setPen(d);
             as<TFrm_EditLine>(d).edt_ShowWord->setText(u("电线"));
         },
         [&](TQmrMapCom* m) {
             return static_cast<TQMRLine*>(m)->ShowWord == u("电线") && penOf(m).Width() == 4 &&
                    penOf(m).Style() == psDash;
         }},
        {5, "编辑曲线属性", setPen, [&](TQmrMapCom* m) { return penOf(m).Width() == 4; }},
        {101, "编辑画笔", setPen, [&](TQmrMapCom* m) { return penOf(m).Style() == psDash; }},
        {9, "编辑圆弧属性", setPen, [&](TQmrMapCom* m) { return penOf(m).Width() == 4; }},
        {3, "编辑矩形属性",
         [&](QDialog& d) {
             setPen(d);
             as<TFrm_EditPenAndBrush>(d).fra_Brush->Radios[bsCross]->setChecked(true);
         },
         [&](TQmrMapCom* m) { return penOf(m).Width() == 4 && m->StyleBrush->Style() == bsCross; }},
        {2, "编辑椭圆属性", setPen, [&](TQmrMapCom* m) { return penOf(m).Width() == 4; }},
        {4, "编辑圆角矩形属性", setPen, [&](TQmrMapCom* m) { return penOf(m).Width() == 4; }},
        {6, "编辑多边形属性",
         [&](QDialog& d) { as<TFrm_EditPenAndBrush>(d).fra_Brush->Radios[bsVertical]->setChecked(true); },
         [&](TQmrMapCom* m) { return m->StyleBrush->Style() == bsVertical; }},
        {7, "编辑文字属性",
         [&](QDialog& d) {
             auto& f = as<TFrm_EditText>(d);
             setPen(d);
             // The memo holds LF line breaks; the check below expects the stored text to come back
             // with CRLF.
             f.mmo_Text->setPlainText(QStringLiteral("X\nY"));
             f.chk_ShowOutRect->setChecked(false);
             f.TextStyle->rgp_HorzAlign->SetItemIndex(2);
             f.TextStyle->rgp_VertAlign->SetItemIndex(1);
             // The font is queued before btn_Font is clicked, because the click runs the scripted
             // font chooser.
             dialogs.fonts = {QStringLiteral("黑体")};
             f.TextStyle->btn_Font->click();
         },
         [&](TQmrMapCom* m) {
             auto* t = static_cast<TQmrText*>(m);
             // The text dialog writes pen, text, outline flag, alignments and font back to the
             // shape.
             return t->Text == QStringLiteral("X\r\nY") && !t->ShowOutRect &&
                    t->TextShowSet.HorzAlign() == 2 && t->TextShowSet.VertAlign() == 1 &&
                    t->TextShowSet.Font.Name() == u("黑体") && t->Pen.Width() == 4;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TQmrMapCom* m = addShape(*plan, c.kind, {20, 20}, {120, 90});
        // The polygon gets a third point before its dialog runs.
        if (c.kind == 6) {
            m->AddPoint({60, 120});
        }
        // The whole shape is saved before the cancelled run, so the byte comparison also catches
        // changes to fields that changed() does not inspect.
        QByteArray before;
        {
            QBuffer b(&before);
            b.open(QIODevice::WriteOnly);
            m->SaveToStream(b);
        }
        // Modified is cleared so both checks below see only what this dialog did.
        plan->Modified = false;
        captions.clear();
        // The same edits are made before Cancel, so the controls really change and are then thrown
        // away.
        answer(false, c.play);
        m->EditProperties();
        QByteArray after;
        {
            QBuffer b(&after);
            b.open(QIODevice::WriteOnly);
            m->SaveToStream(b);
        }
        EXPECT_EQ(after, before);
        EXPECT_FALSE(plan->Modified);
        answer(true, c.play);
        m->EditProperties();
        EXPECT_TRUE(c.changed(m));
        EXPECT_TRUE(plan->Modified);
        // One caption for the cancelled run and one for the confirmed run, both the shape's own.
        EXPECT_EQ(captions, QStringList({u(c.caption), u(c.caption)}));
    }
}

TEST_F(PropertyDialogsTest, TextDialogKeepsCrLfAndFillsFromTheShape) {
    auto* t = static_cast<TQmrText*>(addShape(*plan, 7, {20, 20}, {120, 90}));
    t->Text = QStringLiteral("A\r\nB");
    t->TextShowSet.SetHorzAlign(1);
    t->TextShowSet.SetVertAlign(2);
    t->TextShowSet.Font.SetSize(20);
    answer(true, [&](QDialog& d) {
        auto& f = as<TFrm_EditText>(d);
        // CRLF in the stored text shows as a plain LF in the memo.
        EXPECT_EQ(f.mmo_Text->toPlainText(), QStringLiteral("A\nB"));
        EXPECT_EQ(f.TextStyle->rgp_HorzAlign->ItemIndex(), 1);
        EXPECT_EQ(f.TextStyle->rgp_VertAlign->ItemIndex(), 2);
        EXPECT_EQ(f.TextStyle->pnl_Font->text(), u("中华民族"));
        EXPECT_EQ(f.TextStyle->SampleFont.Size(), 20);
        // The text dialog has four pages.
        EXPECT_EQ(f.PageControl->count(), 4);
    });
    // Confirming without touching the memo keeps the stored CRLF and the font size.
    EXPECT_TRUE(ExecEditText(*t));
    EXPECT_EQ(t->Text, QStringLiteral("A\r\nB"));
    EXPECT_EQ(t->TextShowSet.Font.Size(), 20);
    // A lone LF from elsewhere stays as it is when the memo is not touched.
    t->Text = QStringLiteral("A\nB");
    // An unchanged memo leaves the stored text as it was, even with a lone LF.
    EXPECT_TRUE(ExecEditText(*t));
    EXPECT_EQ(t->Text, QStringLiteral("A\nB"));
    // When the memo differs from the stored text, each LF is written as CRLF: memo "A\nB\nC"
    // against stored "A\nB" gives "A\r\nB\r\nC".
    EXPECT_EQ(StoredTextFromMemo(QStringLiteral("A\nB\nC"), QStringLiteral("A\nB")),
              QStringLiteral("A\r\nB\r\nC"));
}

// A new text box opens its dialog; it stays whatever the answer.
TEST_F(PropertyDialogsTest, NewTextBoxOpensItsDialog) {
    captions.clear();
    // The dialog is cancelled; the shape must remain all the same.
    answer(false);
    TQmrMapCom* t = addShape(*plan, 7, {20, 20}, {120, 90});
    // EndDrawMap finishes the shape held in CreatingMapCom, and for a text box that opens its
    // dialog once.
    plan->CreatingMapCom = t;
    plan->EndDrawMap();
    EXPECT_EQ(captions, QStringList({u("编辑文字属性")}));
    EXPECT_EQ(plan->MapComCount(), 1);
}

TEST_F(PropertyDialogsTest, LineLabelTakesAtMostTwoCharacters) {
    TFrm_EditLine f;
    struct Case {
        QString typed, kept;
    };
    // The third case uses two characters outside the BMP, each two UTF-16 units, and both are
    // kept: the limit counts characters, not code units.
    const Case cases[] = {{QStringLiteral("ABC"), QStringLiteral("AB")},
                          {u("高压线"), u("高压")},
                          {QString::fromUcs4(U"\U00020000\U00020001x"), QString::fromUcs4(U"\U00020000\U00020001")},
                          {QStringLiteral("A"), QStringLiteral("A")}};
    for (const Case& c : cases) {
        f.edt_ShowWord->clear();
        // The handler runs on textEdited, which setText does not emit, so the test emits it both
        // before and after setting the text.
        emit f.edt_ShowWord->textEdited(c.typed);
        f.edt_ShowWord->setText(c.typed);
        emit f.edt_ShowWord->textEdited(c.typed);
        EXPECT_EQ(f.edt_ShowWord->text(), c.kept) << c.typed.toStdString();
    }
}

TEST_F(PropertyDialogsTest, PictureDialogChoosesClearsAndCopiesTheImage) {
    QTemporaryDir dir;
    const QString bmp = dir.filePath("p.bmp");
    // A 6x4 bitmap, so the width and height read back later can be told apart.
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(bmp, "BMP"));
    auto* p = static_cast<TQmrPicture*>(addShape(*plan, 8, {20, 20}, {120, 90}));
    p->Picture = TPlanGraphic::FromFile(bmp);
    // The shape's own graphic, kept to show the dialog works on a copy.
    const TPlanGraphic* own = p->Picture.get();

    answer(true, [&](QDialog& d) {
        auto& f = as<TFrm_EditPicture>(d);
        // The stretch box is checked but disabled.
        EXPECT_FALSE(f.chk_Stretch->isEnabled());
        EXPECT_TRUE(f.chk_Stretch->isChecked());
        ASSERT_NE(f.Image, nullptr);
        EXPECT_NE(f.Image.get(), own);  // a copy
        f.btn_Clear->click();
        f.chk_ShowOutRect->setChecked(false);
    });
    p->EditProperties();
    // Clearing the image in the dialog and confirming leaves the shape with no picture and marks
    // the plan.
    EXPECT_EQ(p->Picture, nullptr);
    EXPECT_FALSE(p->ShowOutRect);
    EXPECT_TRUE(plan->Modified);

    // Two picture files queued for the chooser: the bitmap first, then a file that does not exist.
    dialogs.pictures = {bmp, dir.filePath("bad.txt")};
    answer(true, [&](QDialog& d) {
        auto& f = as<TFrm_EditPicture>(d);
        f.btn_Choose->click();
        EXPECT_EQ(f.Image->Width(), 6);
        f.btn_Choose->click();  // refused with a message; the image stays
        EXPECT_EQ(f.Image->Width(), 6);
    });
    EXPECT_TRUE(ExecEditPicture(*p));
    ASSERT_NE(p->Picture, nullptr);
    EXPECT_EQ(p->Picture->Height(), 4);
    // Only the refused file produced a prompt.
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.startsWith(u("无法读取图片文件")));
}

TEST_F(PropertyDialogsTest, DefaultStyleDialogWritesPenBrushFontAndAlignments) {
    TPen pen;
    TBrush brush;
    TTextShowSet text;
    // The width is changed, then the dialog is cancelled.
    answer(false, [&](QDialog& d) { as<TFrm_EditPlaneProperty>(d).fra_Pen->ud_PenWidth->setValue(9); });
    EXPECT_FALSE(ExecEditPlaneProperty(pen, brush, text));
    // After Cancel the pen keeps its default width 1.
    EXPECT_EQ(pen.Width(), 1);
    answer(true, [&](QDialog& d) {
        auto& f = as<TFrm_EditPlaneProperty>(d);
        f.fra_Pen->ud_PenWidth->setValue(9);
        f.fra_Brush->Radios[bsFDiagonal]->setChecked(true);
        f.TextStyle->rgp_HorzAlign->SetItemIndex(1);
        f.TextStyle->rgp_VertAlign->SetItemIndex(2);
        dialogs.fonts = {QStringLiteral("黑体")};
        f.TextStyle->btn_Font->click();
    });
    EXPECT_TRUE(ExecEditPlaneProperty(pen, brush, text));
    EXPECT_EQ(captions.last(), u("设置缺省属性"));
    EXPECT_EQ(pen.Width(), 9);
    EXPECT_EQ(brush.Style(), bsFDiagonal);
    EXPECT_EQ(text.HorzAlign(), 1);
    EXPECT_EQ(text.VertAlign(), 2);
    EXPECT_EQ(text.Font.Name(), u("黑体"));
    // The font size stays the default 12, since only the font name was chosen.
    EXPECT_EQ(text.Font.Size(), 12);
}

// ---- plan settings ----------------------------------------------------------------------------

TEST_F(PropertyDialogsTest, PlanSettingsSizeChoiceFillsAndUnlocksTheEdits) {
    Tfrm_EditPlaneMapProperty f;
    // Fill copies the plan's paper, orientation, scale and origin into the form; the size choice
    // selects the list item and locks the edits.
    f.Fill(*plan);
    EXPECT_EQ(f.windowTitle(), u("平面图属性"));
    EXPECT_EQ(f.cmb_PlanmapSize->currentIndex(), 4);
    EXPECT_EQ(f.rgp_Orientation->ItemIndex(), 1);
    EXPECT_EQ(f.edt_MapScale->text(), "100");
    EXPECT_TRUE(f.edt_MapWidth->isReadOnly());
    EXPECT_EQ(f.edt_OriginX->text(), "0");
    // The form is shown and activated so the focus check below has a window to work in.
    f.show();
    f.activateWindow();
    f.cmb_PlanmapSize->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which the form listens to, so the test emits it as
    // a user choice would.
    emit f.cmb_PlanmapSize->activated(3);
    // Size index 3 writes its fixed 297 x 420 into the edits and keeps them read-only.
    EXPECT_EQ(f.edt_MapWidth->text(), "297");
    EXPECT_EQ(f.edt_MapHeight->text(), "420");
    EXPECT_TRUE(f.edt_MapHeight->isReadOnly());
    f.cmb_PlanmapSize->setCurrentIndex(5);
    // The custom choice (index 5) unlocks both edits, keeps the numbers they show and moves the
    // focus to the width.
    emit f.cmb_PlanmapSize->activated(5);
    EXPECT_FALSE(f.edt_MapWidth->isReadOnly());
    EXPECT_FALSE(f.edt_MapHeight->isReadOnly());
    EXPECT_EQ(f.edt_MapWidth->text(), "297");  // custom keeps what the edits show
    EXPECT_EQ(f.focusWidget(), f.edt_MapWidth);
    // Margins stay within 7..100.
    f.ud_TopMargin->setValue(7);
    // A step down from the minimum 7 stays at 7, and 500 is clamped to the maximum 100.
    f.ud_TopMargin->stepBy(-1);
    EXPECT_EQ(f.ud_TopMargin->value(), 7);
    f.ud_TopMargin->setValue(500);
    EXPECT_EQ(f.ud_TopMargin->value(), 100);
    f.hide();
}

TEST_F(PropertyDialogsTest, PlanSettingsWriteBackInOrderAndOnlyOnOk) {
    answer(false, [&](QDialog& d) { as<Tfrm_EditPlaneMapProperty>(d).edt_MapScale->setText("500"); });
    EXPECT_FALSE(ExecEditPlaneMapProperty(*plan));
    // After Cancel nothing is written: the scale stays 100 and the plan is not marked.
    EXPECT_EQ(plan->MapScale(), 100);
    EXPECT_FALSE(plan->Modified);

    // A4 ignores whatever the read-only edits show.
    answer(true, [&](QDialog& d) {
        auto& f = as<Tfrm_EditPlaneMapProperty>(d);
        f.rgp_Orientation->SetItemIndex(0);
        f.edt_MapWidth->setText("500");
        f.edt_MapScale->setText("250");
        f.ud_LeftMargin->setValue(30);
    });
    // Orientation 0 with the default paper gives 210 x 297, whatever the width edit held.
    EXPECT_TRUE(ExecEditPlaneMapProperty(*plan));
    EXPECT_EQ(plan->MapWidth(), 210);
    EXPECT_EQ(plan->MapHeight(), 297);
    EXPECT_EQ(plan->Orientation(), 0);
    EXPECT_EQ(plan->MapScale(), 250);
    EXPECT_EQ(plan->LeftMargin(), 30);
    EXPECT_TRUE(plan->Modified);

    // Custom: the edits are written last, and a margin the old paper could not take holds.
    answer(true, [&](QDialog& d) {
        auto& f = as<Tfrm_EditPlaneMapProperty>(d);
        f.cmb_PlanmapSize->setCurrentIndex(5);
        emit f.cmb_PlanmapSize->activated(5);
        f.edt_MapWidth->setText("600");
        f.edt_MapHeight->setText("800");
        f.ud_LeftMargin->setValue(100);
        f.ud_RightMargin->setValue(100);
    });
    // Custom size 600 x 800 is kept, and so are margins of 100.
    EXPECT_TRUE(ExecEditPlaneMapProperty(*plan));
    EXPECT_EQ(plan->PlanmapSize(), 5);
    EXPECT_EQ(plan->MapWidth(), 600);
    EXPECT_EQ(plan->MapHeight(), 800);
    EXPECT_EQ(plan->RightMargin(), 100);
}

// An edit that is no integer stops the write-back there: what came before it stays set.
TEST_F(PropertyDialogsTest, PlanSettingsEmptyOrHugeFieldFailsWithTheConversionMessage) {
    // An empty scale and one past the int range, each on a fresh plan.
    for (const char* scale : {"", "99999999999"}) {
        SCOPED_TRACE(scale);
        plan = std::make_unique<TPlaneMapModel>();
        answer(true, [&](QDialog& d) {
            auto& f = as<Tfrm_EditPlaneMapProperty>(d);
            // Without the activated signal the edits stay as filled, but index 3 is still what
            // gets written.
            f.cmb_PlanmapSize->setCurrentIndex(3);
            f.rgp_Orientation->SetItemIndex(0);
            f.edt_MapScale->setText(QLatin1String(scale));
            f.ud_TopMargin->setValue(40);
        });
        try {
            ExecEditPlaneMapProperty(*plan);
            // Reaching this line means no error was thrown.
            ADD_FAILURE() << "no error";
        } catch (const platform::UserError& e) {
            EXPECT_TRUE(e.message().contains(
                QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(scale))));
        }
        // Trace of the write order: size and orientation are set before the scale fails, the scale
        // stays 100, the top margin after it keeps its default 15, and the earlier writes have
        // already marked the plan.
        EXPECT_EQ(plan->PlanmapSize(), 3);
        EXPECT_EQ(plan->Orientation(), 0);
        EXPECT_EQ(plan->MapScale(), 100);
        EXPECT_EQ(plan->TopMargin(), 15);
        EXPECT_TRUE(plan->Modified);
    }
}

// A scale below 1 or a paper no larger than its margins is refused before anything is written.
TEST_F(PropertyDialogsTest, PlanSettingsRefusesZeroScaleAndPaperWithinItsMargins) {
    struct Case {
        const char* what;
        int orientation;
        const char* scale;
        const char* width;
        const char* height;
        const char* message;
        const char* focus;
    };
    // In landscape (orientation 1) the height edit is the paper's width across, so a short height
    // gives the width message and puts the focus on the height edit.
    const Case cases[] = {
        {"zero scale", 1, "0", "300", "300", "图纸比例尺不能小于 1。", "scale"},
        {"narrow portrait", 0, "100", "30", "300", "图纸宽度必须大于左右边界之和。", "width"},
        {"landscape across is the height", 1, "100", "300", "30", "图纸宽度必须大于左右边界之和。", "height"},
        {"short landscape", 1, "100", "30", "300", "图纸高度必须大于上下边界之和。", "width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plan = std::make_unique<TPlaneMapModel>();
        prompts->asked.clear();
        std::string focused;
        answer(true, [&](QDialog& d) {
            auto& f = as<Tfrm_EditPlaneMapProperty>(d);
            f.show();
            f.activateWindow();
            f.cmb_PlanmapSize->setCurrentIndex(5);
            f.rgp_Orientation->SetItemIndex(c.orientation);
            f.edt_MapScale->setText(QLatin1String(c.scale));
            f.edt_MapWidth->setText(QLatin1String(c.width));
            f.edt_MapHeight->setText(QLatin1String(c.height));
            // The routine presses OK itself; the refusal shows a message, moves the focus and
            // keeps the dialog open, then valid values are entered and answer()'s own OK closes
            // it.
            f.btn_OK->click();
            QWidget* w = f.focusWidget();
            focused = w == f.edt_MapScale ? "scale" : w == f.edt_MapWidth ? "width"
                      : w == f.edt_MapHeight ? "height" : "other";
            EXPECT_TRUE(f.isVisible());  // still open
            f.edt_MapScale->setText("100");
            f.edt_MapWidth->setText("300");
            f.edt_MapHeight->setText("300");
        });
        EXPECT_TRUE(ExecEditPlaneMapProperty(*plan));
        // Each case raises exactly one message.
        ASSERT_EQ(prompts->asked.size(), 1u);
        EXPECT_EQ(prompts->asked[0].text, u(c.message));
        EXPECT_EQ(focused, c.focus);
        EXPECT_EQ(plan->MapWidth(), 300);
    }
}

// Not a check: every page of every dialog as a picture, to look at.
TEST_F(PropertyDialogsTest, Screenshots) {
    // Saves a PNG for every page of the dialog under UI_PNG_DIR, named after the dialog and the
    // page index.
    auto shoot = [](TFrm_EditProperty& f, const QString& name) {
        f.show();
        f.adjustSize();
        for (int i = 0; i < f.PageControl->count(); ++i) {
            f.PageControl->setCurrentIndex(i);
            // Lets the newly chosen page lay out and paint before it is grabbed.
            QApplication::processEvents();
            f.grab().save(QStringLiteral(UI_PNG_DIR "/dialog_%1_%2.png").arg(name).arg(i));
        }
        f.hide();
    };
    TFrm_EditLine line;
    TPen pen;
    pen.SetColor(clBlue);
    pen.SetWidth(1);
    line.fra_Pen->LoadFromPen(pen);
    line.edt_ShowWord->setText(u("电线"));
    shoot(line, "line");
    TFrm_EditText text;
    text.setWindowTitle(u("编辑文字属性"));
    TBrush brush;
    brush.SetColor(clMaroon);
    brush.SetStyle(bsCross);
    text.fra_Pen->LoadFromPen(pen);
    text.fra_Brush->LoadFromBrush(brush);
    text.mmo_Text->setPlainText(u("施工现场\n临时设施"));
    TTextShowSet ts;
    text.TextStyle->SetSampleFont(ts.Font);
    text.TextStyle->rgp_HorzAlign->SetItemIndex(1);
    text.TextStyle->rgp_VertAlign->SetItemIndex(0);
    shoot(text, "text");
    TFrm_EditPicture picture;
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(QColor(90, 160, 90));
    picture.fra_Pen->LoadFromPen(pen);
    picture.chk_Stretch->setChecked(true);
    QTemporaryDir dir;
    img.save(dir.filePath("g.bmp"), "BMP");
    // The picture is loaded from a bitmap written to the temporary folder, so the picture page has
    // a real image to show.
    picture.SetImage(TPlanGraphic::FromFile(dir.filePath("g.bmp")));
    shoot(picture, "picture");
    Tfrm_EditPlaneMapProperty settings;
    settings.Fill(*plan);
    shoot(settings, "plansettings");
}

}  // namespace
