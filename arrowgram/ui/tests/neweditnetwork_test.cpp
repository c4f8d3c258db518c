/*
 * Tests the network edit dialog by running EditNetWork on a TNetworkControl built from a small
 * four-work network. SetUp swaps in scripted prompts and dialog services whose Run shows the
 * dialog, processes events and hands it to `user`, which plays the user and returns the dialog's
 * result. TearDown puts the earlier services back. Each test sets `user` before calling
 * EditNetWork, then checks what reached the network: changes applied at once, on OK, or refused
 * with a prompt.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

#include "app.h"
#include "netcontrol.h"
#include "dialogservices.h"
#include "netview.h"
#include "neweditnetwork.h"

using namespace arrowgram;

namespace {

// 1 -> 2 (4 days), 2 -> 3 (3 days, lag 2), 2 -> 4 (5 days, overlap 1), 3 -> 4 (2 days).
std::unique_ptr<TQMRNetwork> smallNetwork() {
    auto net = std::make_unique<TQMRNetwork>();
    // The works are added between BeginUpdate and EndUpdate, with the lists closed in the reverse
    // of the order they were opened. Recompute runs only after both close, so the schedule is
    // computed on the finished network.
    net->Nodes().BeginUpdate();
    net->Works().BeginUpdate();
    net->AddNode(101, 0);
    net->AddNode(103, 0);
    net->AddNode(101, 0);
    struct W {
        int from, to;
        double d, lag, overlap;
        const char* caption;
    };
    for (const W& s : {W{1, 2, 4, 0, 0, "挖土"}, W{2, 3, 3, 2, 0, "垫层"}, W{2, 4, 5, 0, 1, "砌砖"},
                       W{3, 4, 2, 0, 0, "回填"}}) {
        TWorkItem* w = net->Works().Add();
        w->SetPriorNode(s.from);
        w->SetNextNode(s.to);
        w->SetContinueTime(s.d);
        w->SetDiapause(s.lag);
        w->SetParallelTime(s.overlap);
        w->SetCaption(QString::fromUtf8(s.caption));
    }
    net->Works().EndUpdate();
    net->Nodes().EndUpdate();
    net->Recompute();
    // Cleared so that each test can tell whether the dialog marked the network as changed.
    net->Modified = false;
    return net;
}

// The dialog on a control, run by the test: `user` plays the user and returns the result.
class NetworkDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer lets tests read the prompts that were asked; the prompt service owns the
        // object until TearDown restores the old one.
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        oldPrompts = platform::setPromptService(std::move(scripted));
        TDialogServices s;
        // Processing events after show lets the layout and focus settle before `user` reads them.
        // The static_cast means only the network dialog may go through these services during a
        // test.
        s.Run = [this](QDialog& d) {
            d.show();
            QApplication::processEvents();
            return user(static_cast<TFrmNewEditNetWork&>(d));
        };
        oldServices = setDialogServices(s);
        // The control is built after the services are installed, so any dialog it opens already
        // uses the scripted ones.
        control = std::make_unique<TNetworkControl>(smallNetwork());
    }
    void TearDown() override {
        setDialogServices(oldServices);
        platform::setPromptService(std::move(oldPrompts));
    }
    // Reads through the current control, so a test that replaces `control` also changes what net()
    // returns.
    TQMRNetwork& net() { return control->Network(); }
    static QLineEdit* field(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(name); }
    static QString label(QDialog& d, const char* name) { return d.findChild<QLabel*>(name)->text(); }
    // Clicking the button runs the dialog's own OK handling, including its checks, rather than
    // calling accept directly.
    static int ok(TFrmNewEditNetWork& d) {
        d.findChild<QPushButton*>("btnOK")->click();
        return d.result();
    }
    static int cancel(TFrmNewEditNetWork& d) {
        d.reject();
        return d.result();
    }

    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    TDialogServices oldServices;
    std::unique_ptr<TNetworkControl> control;
    // By default the user cancels, so any dialog a test does not script closes as Rejected.
    std::function<int(TFrmNewEditNetWork&)> user = cancel;
};

TEST_F(NetworkDialogTest, OpensOnThePageOfWhatItWasGiven) {
    struct Case {
        int work, node;  // indexes, -1 for none
        int page;
        const char* focus;
    };
    // A work index opens page 1 with the caption combo focused, and a node index opens page 2 with
    // its offset field focused. With neither, the dialog opens on page 0 with the caption field
    // focused.
    for (const Case c : {Case{2, -1, 1, "cmbWorkCaption"}, Case{-1, 2, 2, "edtNodeOffset"},
                         Case{-1, -1, 0, "edtCaption"}}) {
        // The sentinels differ from any valid index, so the checks fail if `user` never ran.
        int page = -1, shownWork = -2, shownNode = -2;
        QString focus;
        user = [&](TFrmNewEditNetWork& d) {
            page = d.PageControl1()->currentIndex();
            shownWork = d.ShownWork();
            shownNode = d.ShownNode();
            // Focus is read after one more event pass, because it is given after the dialog shows.
            QApplication::processEvents();
            focus = d.focusWidget() ? d.focusWidget()->objectName() : QString();
            return cancel(d);
        };
        EditNetWork(*control, c.work >= 0 ? net().Works()[c.work] : nullptr,
                    c.node >= 0 ? net().Nodes()[c.node] : nullptr);
        EXPECT_EQ(page, c.page) << c.page;
        // With no work given, the work page still shows index 0. The node page does the same on
        // the next line.
        EXPECT_EQ(shownWork, c.work >= 0 ? c.work : 0) << c.page;  // the first work otherwise
        EXPECT_EQ(shownNode, c.node >= 0 ? c.node : 0) << c.page;
        EXPECT_EQ(focus, c.focus);
    }
}

// At the size it opens with, every tab of the drawing pages reads whole: none is cut at the
// bar's edge or hidden behind scroll arrows.
TEST_F(NetworkDialogTest, DrawingPageTabsShowWhole) {
    QStringList cut;
    user = [&](TFrmNewEditNetWork& d) {
        // Page 3 holds the drawing pages. Every QTabWidget in the dialog is checked, nested ones
        // included.
        d.PageControl1()->setCurrentIndex(3);
        QApplication::processEvents();
        for (QTabWidget* tabs : d.findChildren<QTabWidget*>()) {
            const QTabBar* bar = tabs->tabBar();
            for (int i = 0; i < bar->count(); ++i)
                if (!bar->rect().contains(bar->tabRect(i))) cut << bar->tabText(i);
        }
        return cancel(d);
    };
    EditNetWork(*control, nullptr, nullptr);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u' ').toStdString();
}

TEST_F(NetworkDialogTest, WithoutWorksTheWorkPageCannotBeReached) {
    // An empty network still reports one node on the project page, as checked below.
    control = std::make_unique<TNetworkControl>(std::make_unique<TQMRNetwork>());
    user = [&](TFrmNewEditNetWork& d) {
        EXPECT_FALSE(d.PageControl1()->isTabEnabled(1));
        // Because the tab is disabled, the change of page is ignored and the current index stays
        // elsewhere.
        d.PageControl1()->setCurrentIndex(1);
        EXPECT_NE(d.PageControl1()->currentIndex(), 1);
        EXPECT_EQ(d.findChild<QComboBox*>("cmbWorkCaption")->count(), 0);
        d.edtWorkContinueTimeExit();  // nothing to act on
        EXPECT_EQ(label(d, "sttNodeCount"), "1");
        return cancel(d);
    };
    EXPECT_EQ(EditNetWork(*control, nullptr, nullptr), QDialog::Rejected);
    EXPECT_FALSE(net().Modified);
}

TEST_F(NetworkDialogTest, WorkFieldsApplyAtOnceAndCancelKeepsThem) {
    // The work is found by its caption; its Index() is then the row of the caption combo that
    // should hold the new name.
    TWorkItem* lagged = nullptr;
    for (int i = 0; i < net().Works().Count(); ++i)
        if (net().Works()[i]->Caption() == QString::fromUtf8("垫层")) lagged = net().Works()[i];
    ASSERT_TRUE(lagged);
    const int index = lagged->Index();
    user = [&](TFrmNewEditNetWork& d) {
        auto* caption = d.findChild<QComboBox*>("cmbWorkCaption");
        caption->setEditText("垫层施工");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(caption, &enter);
        EXPECT_TRUE(d.isVisible());  // Enter renamed, it did not press OK
        EXPECT_EQ(caption->itemText(index), "垫层施工");
        // 6.2 is stored as 6. The duration then runs 4 + lag 2 + 6 + 2 = 14, while the overlapped
        // 2 -> 4 branch ends at 4 + 5 - 1 = 8.
        field(d, "edtWorkContinueTime")->setText("6.2");  // rounds to half days
        d.edtWorkContinueTimeExit();
        // Cancel undoes nothing, because each field was applied when it was left.
        return cancel(d);
    };
    EditNetWork(*control, lagged, nullptr);
    EXPECT_EQ(lagged->Caption(), "垫层施工");
    EXPECT_FLOAT_EQ(lagged->ContinueTime(), 6);
    EXPECT_FLOAT_EQ(net().GetProjectDuration(), 14);  // 4 + 2 + 6 + 2
    EXPECT_TRUE(net().Modified);
}

TEST_F(NetworkDialogTest, LeavingUnchangedFieldsChangesNothing) {
    // A lag the setter does not round, as a flow-line generator leaves it.
    net().Works()[1]->SetDiapause(2.3);
    // 2.3 is not a whole half day, so passing the shown text through the setter again would change
    // it. Each Exit below must therefore leave an unchanged field alone.
    net().Modified = false;
    user = [&](TFrmNewEditNetWork& d) {
        EXPECT_EQ(field(d, "edtWorkDiapause")->text(), "2.3");
        d.cmbWorkCaptionExit();
        d.edtWorkContinueTimeExit();
        d.edtWorkDiapauseExit();
        d.edtWorkParaulleTimeExit();
        d.ckbHorizontalLineExit();
        d.cmbNodeIndexExit();
        d.edtNodeNodeYExit();
        d.edtNodeOffsetExit();
        return cancel(d);
    };
    EditNetWork(*control, net().Works()[1], nullptr);
    EXPECT_FLOAT_EQ(net().Works()[1]->Diapause(), 2.3f);
    EXPECT_FALSE(net().Modified);
}

TEST_F(NetworkDialogTest, FloatsShownFollowTheEngineForLagAndOverlap) {
    for (int i = 0; i < net().Works().Count(); ++i) {
        float es = 0, ls = 0, ef = 0, lf = 0, tf = 0;
        user = [&](TFrmNewEditNetWork& d) {
            es = label(d, "sttEarlyStartTime").toFloat();
            ls = label(d, "sttLastStartTime").toFloat();
            ef = label(d, "sttEarlyFinishTime").toFloat();
            lf = label(d, "sttLastFinishTime").toFloat();
            tf = label(d, "sttTotalTime").toFloat();
            // The key-work box is checked exactly when the total float shown is zero.
            EXPECT_EQ(d.findChild<QCheckBox*>("chkKeyWork")->isChecked(), tf == 0);
            return cancel(d);
        };
        TWorkItem* w = net().Works()[i];
        EditNetWork(*control, w, nullptr);
        // The shown total float must match both start and finish differences and the engine's own
        // figure, for every work including the lagged and overlapped ones.
        EXPECT_FLOAT_EQ(tf, ls - es) << i;
        EXPECT_FLOAT_EQ(tf, lf - ef) << i;
        EXPECT_FLOAT_EQ(tf, net().GetTotalTime(w)) << i;
    }
}

TEST_F(NetworkDialogTest, OkAppliesTheProjectAndDrawingPagesAndMarksTheNetwork) {
    user = [&](TFrmNewEditNetWork& d) {
        field(d, "edtCaption")->setText("基础工程");
        field(d, "edtStartDate")->setText("2004-03-01");
        for (const char* b : {"chkSunday", "chkSaturday", "chkNational", "chkNewyear", "chkLabor"})
            d.findChild<QCheckBox*>(b)->setChecked(false);
        field(d, "edtArrowWidth")->setText("12");
        field(d, "edtLeftLank")->setText("1");
        field(d, "edtDutyName")->setText("第一工程公司");
        d.Controls().ckbt[tsYear]->setChecked(true);
        return ok(d);
    };
    // Every recess date is set first, so clearing the checkboxes must bring the stored mask to 0.
    net().SetRecessDate(kAllRecessDates);
    EXPECT_EQ(EditNetWork(*control, nullptr, nullptr), QDialog::Accepted);
    EXPECT_EQ(net().Caption(), "基础工程");
    EXPECT_EQ(DateOfStoredDay(net().StartDate()), QDate(2004, 3, 1));
    EXPECT_EQ(net().RecessDate(), 0u);
    EXPECT_EQ(net().Works().ArrowWidth(), 12);
    EXPECT_EQ(net().LeftLank(), 2);
    EXPECT_EQ(net().DutyName(), "第一工程公司");
    EXPECT_TRUE(net().TopStyle() & (1u << tsYear));
    EXPECT_TRUE(net().Modified);
}

TEST_F(NetworkDialogTest, ANonNumberStopsOkAtItsField) {
    user = [&](TFrmNewEditNetWork& d) {
        field(d, "edtCaption")->setText("新名称");
        field(d, "edtArrowHeight")->setText("7");
        // OK applies the fields in order and throws at the first non-number. The caption and arrow
        // height before it are kept, while arrow width keeps 10 and line width after it keeps 1.
        field(d, "edtArrowWidth")->setText("x");
        field(d, "edtLineWidth")->setText("3");
        return ok(d);
    };
    EXPECT_THROW(EditNetWork(*control, nullptr, nullptr), platform::UserError);
    EXPECT_EQ(net().Caption(), "新名称");
    EXPECT_EQ(net().Works().ArrowHeight(), 7);
    EXPECT_EQ(net().Works().ArrowWidth(), 10);
    EXPECT_EQ(net().Works().LineWidth(), 1);
}

TEST_F(NetworkDialogTest, ARefusedScaleWarnsAndLeavesTheNetworkUntouched) {
    bool open = false;
    user = [&](TFrmNewEditNetWork& d) {
        field(d, "edtCaption")->setText("新名称");
        // At 2 days a cell, 3 pixels give 1.5 pixels a day, below the two required. The default 20
        // gives 10.
        field(d, "edtSmallWidth")->setText("3");  // below two pixels a day at 2 days a cell
        // Unlike a non-number, the refused scale is caught before anything is applied. Caption and
        // SmallWidth stay as they were, the dialog stays open on page 3 with the field focused,
        // and one prompt is asked.
        ok(d);
        open = d.isVisible();
        QApplication::processEvents();
        EXPECT_EQ(d.focusWidget(), field(d, "edtSmallWidth"));
        EXPECT_EQ(d.PageControl1()->currentIndex(), 3);
        return cancel(d);
    };
    EditNetWork(*control, nullptr, nullptr);
    EXPECT_TRUE(open);
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(net().Caption(), "");
    EXPECT_EQ(net().SmallWidth(), 20);
    EXPECT_FALSE(net().Modified);
}

TEST_F(NetworkDialogTest, NodeNumbersAreRefusedBelowThePreviousNode) {
    user = [&](TFrmNewEditNetWork& d) {
        auto* numbers = d.findChild<QComboBox*>("cmbNodeIndex");
        // Re-entering the node's own number is accepted without a prompt.
        numbers->setEditText("3");  // the same number
        d.cmbNodeIndexExit();
        // A number not above the previous node's is refused, and the combo goes back to 3. This
        // raises the single prompt the test expects.
        numbers->setEditText("1");  // not above node 2's number
        d.cmbNodeIndexExit();
        EXPECT_EQ(numbers->itemText(2), "3");
        EXPECT_EQ(numbers->currentIndex(), 2);
        // Raising node 3 to 8 carries the node after it from 4 to 9, moved by the same 5, so
        // numbers keep rising.
        numbers->setEditText("8");
        d.cmbNodeIndexExit();
        EXPECT_EQ(numbers->itemText(2), "8");
        EXPECT_EQ(numbers->itemText(3), "9");
        return cancel(d);
    };
    EditNetWork(*control, nullptr, net().Nodes()[2]);
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text, QString::fromUtf8("节点的编号太小，请重新输入！"));
    EXPECT_EQ(net().Nodes()[2]->Number(), 8);
}

TEST_F(NetworkDialogTest, PagesAsPictures) {
    user = [&](TFrmNewEditNetWork& d) {
        // Pictures of each main page and each drawing page are saved at a fixed size into
        // ARROWGRAM_PNG_DIR. Nothing is asserted beyond the pages drawing without failure.
        d.resize(560, 560);
        for (int i = 0; i < 4; ++i) {
            d.PageControl1()->setCurrentIndex(i);
            QApplication::processEvents();
            d.grab().save(QString(ARROWGRAM_PNG_DIR "/neteditor_page%1.png").arg(i));
        }
        for (int i = 0; i < d.PageControl2()->count(); ++i) {
            d.PageControl2()->setCurrentIndex(i);
            QApplication::processEvents();
            d.grab().save(QString(ARROWGRAM_PNG_DIR "/neteditor_drawing%1.png").arg(i));
        }
        return cancel(d);
    };
    EditNetWork(*control, net().Works()[2], nullptr);
}

}  // namespace
