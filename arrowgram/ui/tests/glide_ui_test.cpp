/*
 * Tests for the flow-line parameter dialog, both alone and when run from the main window.
 * ScriptedTest installs a scripted prompt service, so each warning is recorded in asked rather
 * than shown. GlideWindow adds a temporary program folder, dialog services that cancel, and a
 * shown main window. The tests set fields and grid cells, then call the exit handlers and
 * BitBtn1Click directly. They check the warning texts, where the focus lands, the grid shape, and
 * the works and total duration of the generated network.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>

#include "app.h"
#include "frmglide.h"
#include "mainwindow.h"
#include "netcontrol.h"
#include "dialogservices.h"
#include "uitest.h"

using namespace uitest;
using arrowgram::TFrmMain;

namespace {

class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is taken before ownership moves. setPromptService returns the previous
        // service, which TearDown puts back.
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        old = platform::setPromptService(std::move(scripted));
    }
    void TearDown() override { platform::setPromptService(std::move(old)); }
    // Gives an empty string when nothing has been asked yet, so checks against it never index an
    // empty vector.
    QString lastWarning() const { return prompts->asked.empty() ? QString() : prompts->asked.back().text; }
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> old;
};

// A cell that was never set has no item, and item() returns null, so one is created before its
// text is written.
void setCell(QTableWidget* g, int r, int c, const QString& t) {
    if (!g->item(r, c)) g->setItem(r, c, new QTableWidgetItem);
    g->item(r, c)->setText(t);
}
QString cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }

// Fills a processes x sections grid: names P1.., rhythm r everywhere.
void fill(TFrmGlide& d, int processes, int sections, int layers, const QString& rhythm = "2") {
    d.Edit1->setText(QString::number(processes));
    d.Edit2->setText(QString::number(sections));
    d.Edit3->setText(QString::number(layers));
    // The two count fields must be accepted before any cell is written, because they resize the
    // grid: 3 processes and 4 sections give 4 rows by 5 columns, with row 0 and column 0 as
    // headers. The layer count is checked only on OK. The ASSERT returns from fill, not from the
    // test.
    ASSERT_TRUE(d.Edit1Exit() && d.Edit2Exit());
    // Row r holds process r: its name in column 0, then one rhythm per section.
    for (int r = 1; r <= processes; ++r) {
        setCell(d.StringGrid1, r, 0, QStringLiteral("P%1").arg(r));
        for (int c = 1; c <= sections; ++c) setCell(d.StringGrid1, r, c, rhythm);
    }
}

}  // namespace

using GlideDialog = ScriptedTest;

TEST_F(GlideDialog, counts_are_checked_when_left_and_the_focus_goes_back) {
    TFrmGlide d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("流水参数"));
    // The grid opens at 6 by 6, with row 0 and column 0 as headers.
    EXPECT_EQ(d.StringGrid1->rowCount(), 6);
    EXPECT_EQ(d.StringGrid1->columnCount(), 6);
    EXPECT_EQ(cell(d.StringGrid1, 0, 0), QStringLiteral("施工过程名"));
    EXPECT_EQ(cell(d.StringGrid1, 0, 5), QStringLiteral("第5施工段"));
    // exit is a pointer to a member handler, called as (d.*c.exit)() on the dialog.
    struct Case {
        QLineEdit* edit;
        bool (TFrmGlide::*exit)();
        QString text, warning;
    };
    const Case cases[] = {
        {d.Edit1, &TFrmGlide::Edit1Exit, "abc", "abc不是一个有效的整数，错误位置: 1"},
        {d.Edit1, &TFrmGlide::Edit1Exit, "1", "施工过程数必须大于1"},
        {d.Edit1, &TFrmGlide::Edit1Exit, "", "不是一个有效的整数，错误位置: 1"},
        {d.Edit2, &TFrmGlide::Edit2Exit, "0", "流水施工段数必须大于1"},
        {d.Edit2, &TFrmGlide::Edit2Exit, "3.5", "3.5不是一个有效的整数，错误位置: 2"},
        {d.Edit3, &TFrmGlide::Edit3Exit, "0", "施工层数必须大于等于1"},
        {d.Edit3, &TFrmGlide::Edit3Exit, "-2", "施工层数必须大于等于1"},
        {d.Edit3, &TFrmGlide::Edit3Exit, "2x", "2x不是一个有效的整数，错误位置: 2"},
    };
    // Focus goes to OK first, so finding it back on the field proves the refusal moved it there.
    // Resetting the field to 2 afterwards keeps a bad value from leaking into the next case. Error
    // positions count from 1 and point at the first bad character, as in 3.5, where the dot is
    // second.
    for (const Case& c : cases) {
        d.BitBtn1->setFocus();
        c.edit->setText(c.text);
        EXPECT_FALSE((d.*c.exit)()) << c.text.toStdString();
        EXPECT_EQ(lastWarning(), c.warning);
        EXPECT_EQ(d.focusWidget(), c.edit) << c.text.toStdString();
        c.edit->setText("2");
    }
    EXPECT_EQ(d.StringGrid1->rowCount(), 6);  // refused counts change nothing
    d.Edit1->setText("3");
    d.Edit2->setText("4");
    EXPECT_TRUE(d.Edit1Exit() && d.Edit2Exit());
    // 3 processes and 4 sections give a header row plus 3, and a name column plus 4.
    EXPECT_EQ(d.StringGrid1->rowCount(), 4);
    EXPECT_EQ(d.StringGrid1->columnCount(), 5);
    EXPECT_EQ(cell(d.StringGrid1, 0, 4), QStringLiteral("第4施工段"));
    // OK checks the counts as their fields do: no layer count of 0 gets through.
    fill(d, 3, 4, 1);
    d.Edit3->setText("0");
    // OK must add exactly one warning, for the layer count alone.
    const size_t before = prompts->asked.size();
    EXPECT_FALSE(d.BitBtn1Click());
    EXPECT_EQ(prompts->asked.size(), before + 1);
    EXPECT_EQ(lastWarning(), QStringLiteral("施工层数必须大于等于1"));
    EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST_F(GlideDialog, cells_fill_in_or_are_refused_with_the_focus_on_them) {
    TFrmGlide d;
    d.show();
    fill(d, 3, 3, 1);
    // A name of blanks only is replaced by 工作 followed by the row number.
    setCell(d.StringGrid1, 3, 0, "  ");                // no name: "工作3"
    // An empty rhythm copies the cell to its left, so row 2 section 3 becomes the 1.5 set on the
    // next line. An empty first section has nothing to its left and is refused, as the first case
    // shows.
    setCell(d.StringGrid1, 2, 3, "");                  // takes the rhythm to its left
    setCell(d.StringGrid1, 2, 2, "1.5");
    struct Case {
        int row, col;
        QString text, warning;
    };
    const Case cases[] = {
        {1, 1, "", "没有输入\"P1\"的流水节拍,请重新输入！"},
        {1, 2, "1.2.3", "1.2.3不是一个有效的实数，错误位置: 4"},
        {1, 2, "x", "x不是一个有效的实数，错误位置: 1"},
        {1, 3, "0", "流水节拍必须大于零"},
        {1, 3, "-1", "流水节拍必须大于零"},
        // Reads as a number, but none that a duration can hold.
        {1, 2, "1e400", "1e400不是一个有效的实数，数值超出范围"},
        {1, 3, "1e39", "1e39不是一个有效的实数，数值超出范围"},
    };
    // Each case spoils one cell, expects OK to refuse it with the current cell and focus on that
    // cell, then restores the old text.
    for (const Case& c : cases) {
        const QString was = cell(d.StringGrid1, c.row, c.col);
        setCell(d.StringGrid1, c.row, c.col, c.text);
        EXPECT_FALSE(d.BitBtn1Click()) << c.text.toStdString();
        EXPECT_EQ(lastWarning(), c.warning);
        EXPECT_EQ(d.StringGrid1->currentRow(), c.row);
        EXPECT_EQ(d.StringGrid1->currentColumn(), c.col);
        EXPECT_EQ(d.focusWidget(), d.StringGrid1);
        setCell(d.StringGrid1, c.row, c.col, was);
    }
    EXPECT_TRUE(d.BitBtn1Click());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(cell(d.StringGrid1, 3, 0), QStringLiteral("工作3"));
    EXPECT_EQ(cell(d.StringGrid1, 2, 3), "1.5");
    // Matrix leaves out the header row. m[1] is process 2: its name, then one rhythm per section.
    const auto m = d.Matrix();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1], (QStringList{"P2", "2", "1.5", "1.5"}));
}

TEST_F(GlideDialog, the_grid_keeps_its_entries_between_two_openings) {
    TFrmGlide d;
    int layers = 0;
    std::vector<QStringList> matrix;
    // The runner takes the place of running the dialog modally; ShowGlideDialog is true only when
    // it returns Accepted.
    ASSERT_TRUE(ShowGlideDialog(d, layers, matrix, [](QDialog& dlg) {
        auto& g = static_cast<TFrmGlide&>(dlg);
        fill(g, 2, 2, 3, "2.3");
        return g.BitBtn1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }));
    EXPECT_EQ(layers, 3);
    EXPECT_EQ(matrix, (std::vector<QStringList>{{"P1", "2.3", "2.3"}, {"P2", "2.3", "2.3"}}));
    std::vector<QStringList> again;
    // The second opening presses OK without filling anything, and still yields the same matrix, so
    // the entries outlive the first opening.
    ASSERT_TRUE(ShowGlideDialog(d, layers, again, [](QDialog& dlg) {
        auto& g = static_cast<TFrmGlide&>(dlg);
        return g.BitBtn1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }));
    EXPECT_EQ(again, matrix);
    // A Rejected result reports false.
    EXPECT_FALSE(ShowGlideDialog(d, layers, again, [](QDialog&) { return int(QDialog::Rejected); }));
}

// ---- From the main window ----------------------------------------------------------------------

class GlideWindow : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        oldFolder = platform::programFolder();
        // The trailing slash is kept, so file names can be appended to the folder directly.
        platform::setProgramFolder(dir.path() + "/");
        // Other dialogs the commands open answer Cancel.
        TDialogServices services;
        services.Run = [](QDialog&) { return int(QDialog::Rejected); };
        oldServices = setDialogServices(services);
        win = std::make_unique<TFrmMain>();
        win->resize(1100, 700);
        win->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (win && win->Network()) win->Network()->Network().Modified = false;
        win.reset();
        setDialogServices(oldServices);
        platform::setProgramFolder(oldFolder);
        ScriptedTest::TearDown();
    }
    TNetworkControl* ctl() { return win->Network(); }
    // Widget position of node id: its network point plus the control's origin, converted by qp,
    // then shifted. at(1, 100) is 100 pixels right of node 1.
    QPoint at(int id, int dx = 0, int dy = 0) {
        TNodeItem* n = ctl()->Network().Nodes().FindNode(id);
        return qp(ctl()->NodePoint(n) + ctl()->GetOrigin()) + QPoint(dx, dy);
    }
    // Events are processed after the release, so the control's handlers and the action updates
    // have run before the test checks them.
    void click(QPoint p) {
        press(ctl(), p);
        release(ctl(), p);
        QApplication::processEvents();
    }
    QAction* action(const char* name) { return win->ActionByName(QString::fromLatin1(name)); }
    void glideWith(int processes, int sections, int layers) {
        // Captured by value, because the runner is called later, from the glide action, after
        // glideWith has returned.
        win->RunGlideDialog = [=](QDialog& dlg) {
            auto& g = static_cast<TFrmGlide&>(dlg);
            fill(g, processes, sections, layers);
            return g.BitBtn1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }

    QTemporaryDir dir;
    QString oldFolder;
    TDialogServices oldServices;
    std::unique_ptr<TFrmMain> win;
};

TEST_F(GlideWindow, copy_paste_and_a_flow_line_by_clicks) {
    win->New();
    ASSERT_TRUE(ctl());
    // Dragging from a node to empty space creates a new node and a work to it.
    drag(ctl(), at(1), {at(1, 100)});  // 1 -> 2
    drag(ctl(), at(2), {at(2, 50)});   // 2 -> 3
    TQMRNetwork& net = ctl()->Network();
    ASSERT_EQ(net.Works().Count(), 2);
    QApplication::processEvents();
    // Copy waits for a selected work, and paste for something copied.
    EXPECT_FALSE(action("ActCopy")->isEnabled());
    EXPECT_FALSE(action("ActPase")->isEnabled());
    EXPECT_TRUE(action("ActGlide")->isEnabled());

    click(at(1, 50));  // selects 1 -> 2
    ASSERT_TRUE(net.Works().GetSelectedWork());
    EXPECT_TRUE(action("ActCopy")->isEnabled());
    EXPECT_FALSE(action("ActPase")->isEnabled());
    action("ActCopy")->trigger();
    EXPECT_TRUE(action("ActPase")->isEnabled());

    // Back in edit mode, a click selects the node instead of drawing from it.
    action("ActEdit")->trigger();
    click(at(3));  // selects node 3
    ASSERT_EQ(net.Nodes().GetSelectedNode(), net.Nodes().FindNode(3));
    action("ActPase")->trigger();
    EXPECT_EQ(net.Works().Count(), 3);
    EXPECT_EQ(net.GetProjectDuration(), 25.0f);
    EXPECT_TRUE(net.Modified);

    // Flow line: three processes over three sections hung from the last node.
    glideWith(3, 3, 1);
    action("ActGlide")->trigger();
    EXPECT_TRUE(action("ActGlide")->isChecked());
    const int last = net.Nodes()[net.Nodes().Count() - 1]->NewID();
    click(at(last));
    // The 3 by 3 flow line adds 13 works to the 3 already there.
    EXPECT_EQ(net.Works().Count(), 3 + 13);
    EXPECT_EQ(net.GetProjectDuration(), 25.0f + 10.0f);  // (3 + 3 - 1) rhythms of 2 days
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(GlideWindow, a_flow_line_the_generator_refuses_is_reported_and_builds_nothing) {
    win->New();
    TQMRNetwork& net = ctl()->Network();
    struct Case {
        int layers;
        std::vector<QStringList> matrix;
        const char* reason;
    };
    const Case cases[] = {
        {100000000, {{"a", "1", "1"}, {"b", "1", "1"}}, "施工过程、施工段和施工层太多，网络超出了允许的大小"},
        {1, {{"a", "1", "1e400"}, {"b", "1", "1"}}, "“a”第2施工段的流水节拍“1e400”无效"},
    };
    action("ActGlide")->trigger();
    for (const Case& c : cases) {
        // The parameters are given straight to the control in place of the dialog. The case is
        // captured by reference and is valid for the whole iteration.
        ctl()->AskGlideParameters = [&c](int& layers, std::vector<QStringList>& matrix) {
            layers = c.layers;
            matrix = c.matrix;
            return true;
        };
        prompts->asked.clear();
        click(at(1));
        // Each refusal gives exactly one warning: the fixed prefix, the reason, and a full stop.
        // It leaves the new network with its single node and no works.
        ASSERT_EQ(prompts->asked.size(), 1u) << c.reason;
        EXPECT_EQ(prompts->asked[0].text,
                  QString::fromUtf8("不能生成流水施工网络：") + QString::fromUtf8(c.reason) + QString::fromUtf8("。"));
        EXPECT_EQ(net.Works().Count(), 0);
        EXPECT_EQ(net.Nodes().Count(), 1);
    }
    // Cancelling the dialog is no refusal.
    ctl()->AskGlideParameters = [](int&, std::vector<QStringList>&) { return false; };
    prompts->asked.clear();
    // Returning false from the parameter source means cancel, so the click warns of nothing.
    click(at(1));
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(GlideWindow, a_generated_network_renders) {
    win->New();
    glideWith(4, 6, 2);
    action("ActGlide")->trigger();
    click(at(1));
    TQMRNetwork& net = ctl()->Network();
    EXPECT_EQ(net.Works().Count(), 4 * 12 + 10 * 5 + 2);  // process works, dummies of middle and last sections
    // The screenshot goes to ARROWGRAM_PNG_DIR for inspection.
    const QString png = QStringLiteral(ARROWGRAM_PNG_DIR) + "/arrowgram_flowline.png";
    EXPECT_TRUE(win->grab().save(png));
}

// The total duration in the status bar follows every change of the network at once, with no
// mouse move over it: a generated flow line, a paste, and a network read from a file.
TEST_F(GlideWindow, status_bar_shows_the_total_duration_after_each_change) {
    const QString duration = QString::fromUtf8("  总工期: ");
    win->New();
    EXPECT_TRUE(win->StatusText(1).endsWith(duration + "0"));
    glideWith(3, 4, 1);
    action("ActGlide")->trigger();
    click(at(1));
    TQMRNetwork& net = ctl()->Network();
    ASSERT_EQ(net.GetProjectDuration(), 12.0f);  // (3 + 4 - 1) rhythms of 2 days
    EXPECT_TRUE(win->StatusText(1).endsWith(duration + "12")) << win->StatusText(1).toStdString();

    action("ActEdit")->trigger();
    // 10 pixels right of node 1 lies on the first generated work, which has a rhythm of 2 days.
    click(at(1, 10));
    ASSERT_TRUE(net.Works().GetSelectedWork());
    action("ActCopy")->trigger();
    const int last = net.Nodes()[net.Nodes().Count() - 1]->NewID();
    click(at(last));
    action("ActPase")->trigger();
    // Pasting that 2-day work after the last node lengthens the network from 12 to 14 days.
    ASSERT_EQ(net.GetProjectDuration(), 14.0f);
    EXPECT_TRUE(win->StatusText(1).endsWith(duration + "14")) << win->StatusText(1).toStdString();

    const QString name = dir.filePath("flow.nwm");
    // The save dialog is replaced by a function returning a file in the temporary folder.
    win->SaveDialog = [&](const QString&, const QString&, const QString&) { return name; };
    ASSERT_TRUE(win->SaveAs());
    // A new network shows 0. Reading the saved file brings back 14 with no further event.
    win->New();
    EXPECT_TRUE(win->StatusText(1).endsWith(duration + "0"));
    ASSERT_TRUE(win->OpenNetWork(name));
    EXPECT_TRUE(win->StatusText(1).endsWith(duration + "14")) << win->StatusText(1).toStdString();
}
