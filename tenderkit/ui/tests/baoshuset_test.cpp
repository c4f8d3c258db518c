// The document settings dialog: conversions, the load/store round trip and the grid keys.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTabWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QListWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "app.h"
#include "baoshuset.h"
#include "biaoshuinfo.h"
#include "qmrtreedoc.h"

using namespace tenderkit;

namespace {

// The font names the dialog lists. A stored font name is matched against them without regard to
// letter case, so "arial" selects "Arial". A name that is not in the list selects nothing, but it
// is kept when stored.
const QStringList kFonts = {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("Arial")};

// Swaps in a scripted prompt service for the life of the object and records in `asked` what the
// code under test asked. The destructor puts the previous service back, so each test sees only its
// own prompts.
struct Prompts {
    platform::ScriptedPrompts* p;
    std::unique_ptr<platform::PromptService> old;
    Prompts() {
        auto s = std::make_unique<platform::ScriptedPrompts>();
        // The raw pointer is taken before ownership moves to the platform. It is used only while
        // this object holds the swap.
        p = s.get();
        old = platform::setPromptService(std::move(s));
    }
    ~Prompts() { platform::setPromptService(std::move(old)); }
};

// Opens the dialog on the settings and confirms it without touching anything.
void confirmUnchanged(TBiaoShuInfo& info) {
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    // StoreSettings is the step that confirming performs. The dialog is never executed, so no
    // event loop or button is involved.
    dlg.StoreSettings(info);
}

}  // namespace

// For every case both converters read the same text. The expected points match the centimetres
// times 28.35, rounded half up to hundredths: 2.54 × 28.35 = 72.009 gives 72.01, 3.17 × 28.35 =
// 89.8695 gives 89.87, and 29.7 × 28.35 = 841.995 gives 842.0. EXPECT_EQ compares floats exactly,
// so any other rounding path fails here.
TEST(Conversions, ReadInSinglePrecisionAndRoundHalfUpToHundredths) {
    struct Case {
        const char* text;
        float points;  // CmTextToPoints
        float value;   // TextToFloat2
    };
    const Case cases[] = {
        {"2.54 厘米", 72.01f, 2.54f},
        {"3.17 厘米", 89.87f, 3.17f},
        {"20.99  厘米", 595.07f, 20.99f},
        // 29.7 read through a double gives 84199.4999... and would store 841.99.
        {"29.7  厘米", 842.0f, 29.7f},
        // 12.345 read through a double would round down to 12.34.
        {"12.345", 349.98f, 12.35f},
        {"10.5", 297.68f, 10.5f},
        {"-1.5cm", 42.53f, 1.5f},    // signs and units fall away
        {"1.2.3", 34.02f, 1.2f},     // a second point ends the number
        {"", 0.0f, 0.0f},
        {".5", 14.18f, 0.5f},
    };
    for (const Case& c : cases) {
        // Names the failing input in gtest's output, since the same two checks run for each case.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CmTextToPoints(QString::fromUtf8(c.text)), c.points);
        EXPECT_EQ(TextToFloat2(QString::fromUtf8(c.text)), c.value);
    }
}

// The inverse direction: 72 / 28.35 = 2.5397 shows as "2.54", 842 / 28.35 = 29.7 drops its
// trailing zero, and 14.175 / 28.35 = 0.5 shows without a leading zero.
TEST(Conversions, PointsShowAsCentimetresWithAtMostTwoDecimals) {
    EXPECT_EQ(PointsToCmText(72), QStringLiteral("2.54"));
    EXPECT_EQ(PointsToCmText(90), QStringLiteral("3.17"));
    EXPECT_EQ(PointsToCmText(842), QStringLiteral("29.7"));
    EXPECT_EQ(PointsToCmText(28.35 * 3), QStringLiteral("3"));
    EXPECT_EQ(PointsToCmText(14.175), QStringLiteral(".5"));
    EXPECT_EQ(PointsToCmText(0), QString());  // "#.##" shows nothing for 0, which reads back as 0
}

// Loads a fresh info object whose page setup holds defaults plus paper code 41, and the dialog
// must open on the document-information tab. The width and height texts carry two spaces before
// the unit and the margins carry one, and the checks compare the exact strings.
TEST(SettingsDialog, ConfirmingUnchangedRoundsThePageSetupAsShown) {
    TBiaoShuInfo info;
    info.PageSetup().SetPaperSize(41);
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    EXPECT_EQ(dlg.PageControl1->tabText(dlg.PageControl1->currentIndex()), QStringLiteral("文档信息"));
    EXPECT_EQ(dlg.edtTopMargin->text(), QStringLiteral("2.54 厘米"));
    EXPECT_EQ(dlg.edtLeftMargin->text(), QStringLiteral("3.17 厘米"));
    EXPECT_EQ(dlg.edtPageWidth->text(), QStringLiteral("20.99  厘米"));
    EXPECT_EQ(dlg.edtPageHeight->text(), QStringLiteral("29.7  厘米"));
    EXPECT_EQ(dlg.ComboBox2->currentText(), QStringLiteral("自定义"));
    // Storing without edits writes back the values read from the displayed text. The defaults
    // therefore come back rounded to hundredths (72.01, 89.87, 595.07, 842.0), and the bottom
    // margin equals the top.
    dlg.StoreSettings(info);
    EXPECT_EQ(info.PageSetup().TopMargin(), 72.01f);
    EXPECT_EQ(info.PageSetup().BottomMargin(), 72.01f);
    EXPECT_EQ(info.PageSetup().LeftMargin(), 89.87f);
    EXPECT_EQ(info.PageSetup().PageWidth(), 595.07f);
    EXPECT_EQ(info.PageSetup().PageHeight(), 842.0f);
}

// Picking A4 fills the size fields with 21 by 29.7 cm. StoreSettings still keeps the loaded width
// of 500 and stores the paper code 7 and the orientation.
TEST(SettingsDialog, AListedPaperStoresItsCodeAndLeavesTheCustomSizeAlone) {
    TBiaoShuInfo info;
    info.PageSetup().SetPaperSize(41);
    info.PageSetup().SetPageWidth(500);
    info.PageSetup().SetOrientation(1);
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    // With orientation 1 loaded, Image1 is shown and Image2 is hidden. Checking the orientation-0
    // radio button shows Image2 without any further call.
    EXPECT_FALSE(dlg.Image1->isHidden());
    EXPECT_TRUE(dlg.Image2->isHidden());
    dlg.ComboBox2->setCurrentIndex(dlg.ComboBox2->findText(QStringLiteral("A4")));
    // The test calls the combo's handler itself after setting the index, and the size fields
    // change only through that call.
    dlg.ComboBox2Click();
    EXPECT_EQ(dlg.edtPageWidth->text(), QStringLiteral("21  厘米"));
    EXPECT_EQ(dlg.edtPageHeight->text(), QStringLiteral("29.7  厘米"));
    dlg.rdbOrientation0->setChecked(true);
    EXPECT_FALSE(dlg.Image2->isHidden());
    dlg.StoreSettings(info);
    EXPECT_EQ(info.PageSetup().PaperSize(), 7);
    EXPECT_EQ(info.PageSetup().Orientation(), 0);
    EXPECT_EQ(info.PageSetup().PageWidth(), 500.0f);
    EXPECT_EQ(info.PageSetup().PageHeight(), 842.0f);
    // Choosing the custom entry leaves the fields as they are.
    dlg.ComboBox2->setCurrentIndex(dlg.ComboBox2->count() - 1);
    dlg.ComboBox2Click();
    EXPECT_EQ(dlg.edtPageWidth->text(), QStringLiteral("21  厘米"));
}

// fonts[0] edits the chapter font and fonts[1] the document font. An unknown colour index 3 shows
// as the automatic entry and stores 0. Italic 2 loads unchecked and stores 0, while bold and
// double strike at 1 survive. Sizes go through the same rounding as TextToFloat2, so "12.345" is
// stored as 12.35, and the grey entry stores colour index 15.
TEST(SettingsDialog, FontsShowAndStoreEveryField) {
    TBiaoShuInfo info;
    TQmrWordFont& f = info.ChapterFont();
    f.SetName(QStringLiteral("arial"));  // letter case ignored
    f.SetColorIndex(3);                  // not in the colour table
    f.SetBold(1);
    f.SetItalic(2);                      // only exactly 1 counts as checked
    f.SetDoubleStrikeThrough(1);
    info.DocumentFont().SetName(QStringLiteral("Not Installed"));
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    EXPECT_EQ(dlg.fonts[0].names->currentItem()->text(), QStringLiteral("Arial"));
    EXPECT_EQ(dlg.fonts[0].color->currentText(), QStringLiteral("自动的"));
    EXPECT_EQ(dlg.fonts[1].names->selectedItems().size(), 0);
    EXPECT_TRUE(dlg.fonts[0].bold->isChecked());
    EXPECT_FALSE(dlg.fonts[0].italic->isChecked());
    // A fresh info object's chapter font shows size "8".
    EXPECT_EQ(dlg.fonts[0].size->text(), QStringLiteral("8"));
    dlg.fonts[0].size->setText(QStringLiteral("12.345"));
    dlg.fonts[1].size->setText(QStringLiteral("10.5"));
    dlg.fonts[1].color->setCurrentIndex(dlg.fonts[1].color->findText(QStringLiteral("灰色")));
    dlg.fonts[1].underline->setChecked(true);
    dlg.StoreSettings(info);
    EXPECT_EQ(f.Name(), QStringLiteral("Arial"));
    EXPECT_EQ(f.ColorIndex(), 0);
    EXPECT_EQ(f.Italic(), 0);
    EXPECT_EQ(f.Bold(), 1);
    EXPECT_EQ(f.DoubleStrikeThrough(), 1);
    EXPECT_EQ(f.Size(), 12.35f);
    EXPECT_EQ(info.DocumentFont().Name(), QStringLiteral("Not Installed"));
    EXPECT_EQ(info.DocumentFont().Size(), 10.5f);
    EXPECT_EQ(info.DocumentFont().ColorIndex(), 15);
    EXPECT_EQ(info.DocumentFont().Underline(), 1);
}

// Only StoreSettings marks the document modified. Destroying a loaded dialog leaves the flag
// false.
TEST(SettingsDialog, ConfirmingMarksTheDocumentModifiedAndCancellingDoesNot) {
    TQMRBiaoShu doc;
    {
        TFrmBaoshuSet dlg(nullptr, kFonts);
        dlg.LoadSettings(doc.BiaoShuInfo());  // opened and cancelled: nothing stored
    }
    EXPECT_FALSE(doc.Modified());
    confirmUnchanged(doc.BiaoShuInfo());
    EXPECT_TRUE(doc.Modified());
}

// GridRowCount is one more than the table's rowCount; the Enter test below sees 9 with the
// appended row at index 7. With 0 or 6 variables there are 8 table rows, and with 8 or 12
// variables there is one row per variable.
TEST(SettingsDialog, GridRowCountFollowsTheVariables) {
    struct Case {
        int variables, rows;
    };
    for (const Case c : {Case{0, 9}, Case{6, 9}, Case{7, 8}, Case{8, 9}, Case{12, 13}}) {
        TBiaoShuInfo info;
        // The variable names only need to differ; notes and values are left empty.
        for (int i = 0; i < c.variables; ++i) info.AddVariable(QStringLiteral("{v%1}").arg(i), {}, {});
        TFrmBaoshuSet dlg(nullptr, kFonts);
        dlg.LoadSettings(info);
        EXPECT_EQ(dlg.GridRowCount(), c.rows) << c.variables;
    }
}

// Rows are read from the top in their displayed order until a row whose name is blank after
// trimming. The "  " in row 3 ends the list, so "{dropped}" in row 4 is never stored. Each name
// keeps its note and value through the move, and no prompt is shown.
TEST(SettingsDialog, VariablesAreReadInTheOrderShownUpToTheFirstBlankName) {
    Prompts prompts;
    TBiaoShuInfo info;
    info.AddVariable(QStringLiteral("{a}"), QStringLiteral("note a"), QStringLiteral("A"));
    info.AddVariable(QStringLiteral("{b}"), QString(), QStringLiteral("B"));
    info.AddVariable(QStringLiteral("{c}"), QString(), QStringLiteral("C"));
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    // Moves the third row to the top, giving {c}, {a}, {b}.
    dlg.MoveGridRow(2, 0);  // {c} dragged to the top
    dlg.StringGrid1->setItem(3, 0, new QTableWidgetItem(QStringLiteral("  ")));
    dlg.StringGrid1->setItem(4, 0, new QTableWidgetItem(QStringLiteral("{dropped}")));
    dlg.StoreSettings(info);
    ASSERT_EQ(info.BiaoShuInfos().Count(), 3);
    EXPECT_EQ(info.BiaoShuInfos().Items(0)->ParameterName(), QStringLiteral("{c}"));
    EXPECT_EQ(info.BiaoShuInfos().Items(1)->ParameterName(), QStringLiteral("{a}"));
    EXPECT_EQ(info.BiaoShuInfos().Items(1)->Note(), QStringLiteral("note a"));
    EXPECT_EQ(info.BiaoShuInfos().Items(1)->ParameterValue(), QStringLiteral("A"));
    EXPECT_TRUE(prompts.p->asked.empty());
}

// Names are checked as rows are read. The second "{x}" raises one prompt and is skipped, the first
// keeps its value "0", and "{y}" after it is still stored, for a count of 2.
TEST(SettingsDialog, ADuplicateNameIsReportedAndTheFollowingRowsAreStillTaken) {
    Prompts prompts;
    TBiaoShuInfo info;
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    const char* names[] = {"{x}", "{x}", "{y}"};
    for (int r = 0; r < 3; ++r) {
        dlg.StringGrid1->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(names[r])));
        // Column 1 holds the value. Each row gets its index as text, so the kept duplicate can be
        // told apart.
        dlg.StringGrid1->setItem(r, 1, new QTableWidgetItem(QString::number(r)));
    }
    dlg.StoreSettings(info);
    ASSERT_EQ(prompts.p->asked.size(), 1u);
    EXPECT_EQ(prompts.p->asked[0].text, QStringLiteral("文档基本参数中的参数名有重名！"));
    ASSERT_EQ(info.BiaoShuInfos().Count(), 2);
    EXPECT_EQ(info.BiaoShuInfos().Items(0)->ParameterValue(), QStringLiteral("0"));
    EXPECT_EQ(info.BiaoShuInfos().Items(1)->ParameterName(), QStringLiteral("{y}"));
}

// Enter moves one cell right. From the last column it goes to column 0 of the next row, and on the
// last row it appends a row and moves there. Seven variables give 7 table rows, so the appended
// row is index 7.
TEST(SettingsDialog, EnterWalksTheCellsAndAppendsARowAtTheEnd) {
    TBiaoShuInfo info;
    for (int i = 0; i < 7; ++i) info.AddVariable(QStringLiteral("{v%1}").arg(i), {}, {});
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    QTableWidget* g = dlg.StringGrid1;
    g->setCurrentCell(0, 1);
    dlg.GridEnter();
    EXPECT_EQ(g->currentColumn(), 2);
    dlg.GridEnter();
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_EQ(g->currentColumn(), 0);
    g->setCurrentCell(g->rowCount() - 1, 2);
    dlg.GridEnter();
    EXPECT_EQ(dlg.GridRowCount(), 9);
    EXPECT_EQ(g->currentRow(), 7);
    EXPECT_EQ(g->currentColumn(), 0);
}

// Deleting row 0 of three named rows shifts the others up and cuts the table from 8 to 7 rows. The
// first unnamed row reads as empty text.
TEST(SettingsDialog, CtrlDeleteMovesTheFollowingRowsUp) {
    TBiaoShuInfo info;
    for (const char* n : {"{a}", "{b}", "{c}"}) info.AddVariable(QString::fromUtf8(n), {}, {});
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    QTableWidget* g = dlg.StringGrid1;
    g->setCurrentCell(0, 0);
    dlg.GridDeleteRow();
    EXPECT_EQ(dlg.GridRowCount(), 8);
    EXPECT_EQ(g->item(0, 0)->text(), QStringLiteral("{b}"));
    EXPECT_EQ(g->item(1, 0)->text(), QStringLiteral("{c}"));
    EXPECT_EQ(g->item(2, 0)->text(), QString());
    // With only the header and one row left, the row is emptied instead of removed.
    g->setRowCount(1);
    // After cutting the table to a single row, deleting empties that row instead of removing it.
    g->setCurrentCell(0, 0);
    dlg.GridDeleteRow();
    EXPECT_EQ(dlg.GridRowCount(), 2);
    EXPECT_EQ(g->item(0, 0)->text(), QString());
}

// Ctrl+Delete sent to an open cell editor closes the editor and removes the row being edited. The
// text typed into it goes with that row, so row 1 then holds {c}.
TEST(SettingsDialog, CtrlDeleteInAnOpenCellEditorCommitsItAndDeletesTheRow) {
    TBiaoShuInfo info;
    for (const char* n : {"{a}", "{b}", "{c}"}) info.AddVariable(QString::fromUtf8(n), {}, {});
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    // The dialog is shown so that editItem can open an editor widget that takes focus.
    dlg.show();
    QTableWidget* g = dlg.StringGrid1;
    g->setCurrentCell(1, 0);
    g->editItem(g->item(1, 0));
    // The editor normally has focus. When the window is not active, it is found as a line edit
    // under the viewport instead.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor) editor = g->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("{typed}"));
    QKeyEvent ctrlDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    QApplication::sendEvent(editor, &ctrlDelete);
    // Lets the editor close and any posted work finish before the checks.
    QApplication::processEvents();
    EXPECT_EQ(g->indexWidget(g->model()->index(1, 0)), nullptr);  // the editor is closed
    EXPECT_EQ(dlg.GridRowCount(), 8);
    EXPECT_EQ(g->item(0, 0)->text(), QStringLiteral("{a}"));
    EXPECT_EQ(g->item(1, 0)->text(), QStringLiteral("{c}"));  // the typed text went with its row
    EXPECT_EQ(g->item(2, 0)->text(), QString());
}

// The accepted range runs from 1 to 1638: 0, 1639 and 2000 are refused, as is an empty document
// size. A refusal shows one prompt naming the page and the size, and leaves the dialog unaccepted.
// It also switches to that tab (1 for the chapter font, 2 for the document font) and focuses its
// size field.
TEST(SettingsDialog, AFontSizeTheWordProcessorRefusesKeepsTheDialogOpenOnItsField) {
    const struct {
        const char* chapter;
        const char* document;
        int page;  // -1: accepted
    } cases[] = {
        {"0", "10.5", 1},   {"1639", "9", 1},   {"0.004", "9", 1},  // rounds to 0
        {"12", "2000", 2},  {"12", "", 2},      {"1", "1638", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chapter) + " / " + c.document);
        // Created inside the loop, so each case starts with an empty prompt record.
        Prompts prompts;
        TBiaoShuInfo info;
        TFrmBaoshuSet dlg(nullptr, kFonts);
        dlg.LoadSettings(info);
        // Starting on tab 0 makes the switch to the offending tab observable.
        dlg.PageControl1->setCurrentIndex(0);
        dlg.fonts[0].size->setText(QString::fromUtf8(c.chapter));
        dlg.fonts[1].size->setText(QString::fromUtf8(c.document));
        dlg.accept();
        if (c.page < 0) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(prompts.p->asked.empty());
            continue;
        }
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(prompts.p->asked.size(), 1u);
        const QString page = c.page == 1 ? QStringLiteral("“章节”") : QStringLiteral("“文档”");
        EXPECT_TRUE(prompts.p->asked[0].text.contains(page)) << prompts.p->asked[0].text.toStdString();
        EXPECT_TRUE(prompts.p->asked[0].text.contains(QStringLiteral("尺寸")));
        EXPECT_EQ(dlg.PageControl1->currentIndex(), c.page);
        // fonts[page - 1] maps page 1 to the chapter size field and page 2 to the document size
        // field.
        EXPECT_EQ(dlg.focusWidget(), dlg.fonts[c.page - 1].size);
    }
}

// The settings password field and both fields of the password dialog show one asterisk per
// character, so two characters display as "**".
TEST(SettingsDialog, PasswordFieldsMaskWithAnAsterisk) {
    TFrmBaoshuSet dlg(nullptr, kFonts);
    TFrm_PassWord password;
    for (QLineEdit* e : {dlg.edtPassWord, password.Edit1, password.Edit2}) {
        e->setText(QStringLiteral("口令"));
        // Polishing applies style settings before displayText is read.
        e->ensurePolished();
        EXPECT_EQ(e->displayText(), QStringLiteral("**"));
    }
}

// Loading and storing with no edits leaves the basic info equal to what it was. This includes the
// quarter day added to the creation date, even though the field shows only the date. OnInfoChanged
// still fires at least once.
TEST(SettingsDialog, OverviewRoundTripsAndOkAlwaysReportsAChange) {
    TBiaoShuInfo info;
    info.BasicInfo().SetFileType(1);
    info.BasicInfo().SetProjectName(QStringLiteral("某工程"));
    info.BasicInfo().SetPassWord(QStringLiteral("secret"));
    info.BasicInfo().SetCreateDate(DateToTDate(QDate(2001, 2, 3)) + 0.25);  // a time of day is kept
    info.BasicInfo().SetEditDate(DateToTDate(QDate(2020, 12, 31)));
    int changes = 0;
    info.OnInfoChanged = [&](TBiaoShuInfo*) { ++changes; };
    TFrmBaoshuSet dlg(nullptr, kFonts);
    dlg.LoadSettings(info);
    EXPECT_EQ(dlg.edtCreateDate->text(), QStringLiteral("2001-02-03"));
    EXPECT_EQ(dlg.edtEditDate->text(), QStringLiteral("2020-12-31"));
    EXPECT_EQ(dlg.edtPassWord->echoMode(), QLineEdit::Password);
    // A copy of the basic info made through Assign, compared with operator== after the store.
    auto before = std::make_unique<TBasicInfo>();
    before->Assign(info.BasicInfo());
    dlg.StoreSettings(info);
    EXPECT_TRUE(info.BasicInfo() == *before);
    EXPECT_GE(changes, 1);  // the variable list is always rebuilt

    // Each of these edits reaches the stored basic info: the date text, the cleared password and
    // file type 0.
    dlg.edtEditDate->setText(QStringLiteral("2021-01-05"));
    dlg.edtPassWord->setText(QString());
    dlg.rdgFileType[0]->setChecked(true);
    dlg.StoreSettings(info);
    EXPECT_EQ(TDateToDate(info.BasicInfo().EditDate()), QDate(2021, 1, 5));
    EXPECT_EQ(info.BasicInfo().PassWord(), QString());
    EXPECT_EQ(info.BasicInfo().FileType(), 0);
}

// SelectFolder and InputNewPassword are replaceable hooks. A returned value fills the field, and
// an empty optional, as from Cancel, leaves it as it was.
TEST(SettingsDialog, ButtonsTakeTheChosenFolderAndConfirmedPassword) {
    TFrmBaoshuSet dlg(nullptr, kFonts);
    TBiaoShuInfo info;
    dlg.LoadSettings(info);
    dlg.SelectFolder = [](QWidget*) { return std::optional<QString>(QStringLiteral("/data/标书")); };
    dlg.InputNewPassword = [](QWidget*) { return std::optional<QString>(QStringLiteral("pw")); };
    dlg.SpeedButton1Click();
    dlg.SpeedButton2Click();
    EXPECT_EQ(dlg.edtSavePath->text(), QStringLiteral("/data/标书"));
    EXPECT_EQ(dlg.edtPassWord->text(), QStringLiteral("pw"));
    dlg.InputNewPassword = [](QWidget*) { return std::optional<QString>(); };  // Cancel
    dlg.SpeedButton2Click();
    EXPECT_EQ(dlg.edtPassWord->text(), QStringLiteral("pw"));
}

// Mismatched texts raise one prompt that does not echo the password, clear both fields and leave
// the dialog unaccepted. Equal texts accept it.
TEST(PasswordDialog, DifferentTextsKeepItOpenWithBothFieldsEmpty) {
    Prompts prompts;
    TFrm_PassWord dlg;
    dlg.Edit1->setText(QStringLiteral("abc"));
    dlg.Edit2->setText(QStringLiteral("abd"));
    dlg.BitBtn1Click();
    ASSERT_EQ(prompts.p->asked.size(), 1u);
    EXPECT_EQ(prompts.p->asked[0].text, QStringLiteral("密码和确认密码不一致，请重新输入!"));
    EXPECT_FALSE(prompts.p->asked[0].text.contains(QStringLiteral("abc")));
    EXPECT_TRUE(dlg.Edit1->text().isEmpty());
    EXPECT_TRUE(dlg.Edit2->text().isEmpty());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.Edit1->setText(QStringLiteral("abc"));
    dlg.Edit2->setText(QStringLiteral("abc"));
    dlg.BitBtn1Click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}
