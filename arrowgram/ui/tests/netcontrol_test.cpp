#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <memory>

#include "app.h"
#include "hintform.h"
#include "netcontrol.h"
#include "netview.h"
#include "uitest.h"

using namespace uitest;

namespace {

// A control on a new network (one node on lane 101), 10 pixels per day (SmallWidth 20,
// SmallDate 2), lanes 40 pixels apart; message boxes answered from a script.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        old = platform::setPromptService(std::move(scripted));
        ctl = std::make_unique<TNetworkControl>(std::make_unique<TQMRNetwork>());
        ctl->resize(900, 400);
        ctl->SetHintForm(&hint);
        ctl->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "a gesture kept the mouse";
        ctl.reset();
        platform::setPromptService(std::move(old));
    }
    TQMRNetwork& net() { return ctl->Network(); }
    TNodeItem* node(int id) { return net().Nodes().FindNode(id); }
    // Client point of a node's centre, moved by (dx, dy).
    QPoint at(TNodeItem* n, int dx = 0, int dy = 0) {
        return qp(ctl->NodePoint(n) + ctl->GetOrigin()) + QPoint(dx, dy);
    }
    QPoint at(int id, int dx = 0, int dy = 0) { return at(node(id), dx, dy); }
    // Draws a work from a node through client points.
    void draw(int fromId, std::initializer_list<QPoint> through) { drag(ctl.get(), at(fromId), through); }
    TWorkItem* work(int prior, int next) {
        for (int i = 0; i < net().Works().Count(); ++i) {
            TWorkItem* w = net().Works()[i];
            if (w->PriorNode() == prior && w->NextNode() == next) return w;
        }
        return nullptr;
    }
    // A chain 1 -> 2 -> 3 of 10 and 5 days on lane 101.
    void chain() {
        draw(1, {at(1, 60), at(1, 100)});
        draw(2, {at(2, 50)});
        ASSERT_EQ(net().Works().Count(), 2);
    }

    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> old;
    TFrmHint hint;
    std::unique_ptr<TNetworkControl> ctl;
};

TEST_F(ControlTest, SnappingToHalfDaysGivesTheRubberTime) {
    struct Case { int dx; float days; };
    for (Case c : {Case{23, 2.5f}, Case{22, 2.0f}, Case{-30, 0.0f}, Case{0, 0.0f}}) {
        press(ctl.get(), at(1));
        move(ctl.get(), at(1, c.dx));
        EXPECT_EQ(ctl->RubberTime(), c.days) << c.dx;
        if (c.dx == 23) {
            EXPECT_EQ(ctl->RubberPoints().back().X - ctl->NodePoint(node(1)).X, 25);
        }
        press(ctl.get(), at(1, c.dx), Qt::RightButton);  // cancel
    }
    EXPECT_EQ(net().Works().Count(), 0);
}

TEST_F(ControlTest, RubberLineBendStyleAndDetour) {
    net().SetTopLineID(95);  // room above lane 101
    press(ctl.get(), at(1));
    move(ctl.get(), at(1, 30, 5));
    EXPECT_EQ(ctl->BendStyle(), 1);  // more sideways
    move(ctl.get(), at(1));
    EXPECT_EQ(ctl->BendStyle(), 2);  // back on the start point
    EXPECT_EQ(ctl->RubberPoints().size(), 1u);
    move(ctl.get(), at(1, 10, 10));
    EXPECT_EQ(ctl->BendStyle(), 0);  // exactly diagonal counts as up or down
    // Lanes 101 -> 104 -> 102 keep the furthest detour; 99 turns it round.
    move(ctl.get(), at(1, 10, 120));
    EXPECT_EQ(ctl->NewWorkOffset(), 3);
    move(ctl.get(), at(1, 10, 40));
    EXPECT_EQ(ctl->NewWorkOffset(), 3);
    move(ctl.get(), at(1, 10, -80));
    EXPECT_EQ(ctl->NewWorkOffset(), -2);
    press(ctl.get(), at(1, 10, -80), Qt::RightButton);
}

TEST_F(ControlTest, NewWorksTakeTheirShapeFromTheGesture) {
    // Sideways first: HorizontalLine False; the end on the start lane keeps the detour.
    draw(1, {at(1, 30), at(1, 30, 80), at(1, 60, 0)});
    TWorkItem* w = work(1, 2);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->HorizontalLine());
    EXPECT_EQ(w->Offset(), 2);
    EXPECT_EQ(w->ContinueTime(), 6.0f);
    EXPECT_EQ(node(2)->NodeY(), 101);
    EXPECT_TRUE(net().Modified);
    // Down first: HorizontalLine True; an end on another lane has no detour.
    draw(2, {at(2, 0, 30), at(2, 0, 120), at(2, 40, 40)});
    TWorkItem* v = work(2, 3);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->HorizontalLine());
    EXPECT_EQ(v->Offset(), 0);
    EXPECT_EQ(node(3)->NodeY(), 102);
    EXPECT_EQ(v->ContinueTime(), 4.0f);
    // Left of the start node: a dummy to a node with a negative offset.
    draw(3, {at(3, -25)});
    TWorkItem* d = work(3, 4);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ContinueTime(), 0.0f);
    EXPECT_EQ(node(4)->Offset(), -2.0f);
    EXPECT_FALSE(hint.isVisible());
}

// A work whose end lies back on the start lane keeps the detour reached on the way, above
// the start lane as well as below it.
TEST_F(ControlTest, ADetourEitherWayOutlivesTheReturnToTheStartLane) {
    net().SetTopLineID(95);
    struct Case { int dy; int offset; };
    int from = 1;
    for (Case c : {Case{80, 2}, Case{-80, -2}}) {
        draw(from, {at(from, 30), at(from, 30, c.dy), at(from, 30, c.dy / 2), at(from, 60, 0)});
        TWorkItem* w = nullptr;
        for (int i = 0; i < net().Works().Count(); ++i)
            if (net().Works()[i]->PriorNode() == from) w = net().Works()[i];
        ASSERT_TRUE(w) << c.dy;
        EXPECT_EQ(w->Offset(), c.offset) << c.dy;
        from = w->NextNode();
        EXPECT_EQ(node(from)->NodeY(), 101) << c.dy;
    }
}

TEST_F(ControlTest, AnEndInsideAStretchZoneBecomesTheNodeOffset) {
    chain();
    node(2)->SetOffset(3.0);
    ctl->NetworkChanged(nullptr);
    const TTimeScale scale = TimeScaleOf(net());
    ASSERT_FALSE(scale.StretchZones().empty());
    const TStretchZone z = scale.StretchZones().front();
    ASSERT_GE(z.x1 - z.x0, 20);
    const int sx = ctl->NodePoint(node(1)).X;
    // Two cells (one day) into the zone, a lane down.
    const QPoint end = at(1, z.x0 + 10 - sx, 40);
    draw(1, {at(1, 0, 40), end});
    TWorkItem* w = work(1, 4);
    ASSERT_TRUE(w);
    EXPECT_EQ(node(4)->Offset(), 1.0f);
    EXPECT_EQ(w->ContinueTime(), float((4 * (z.x0 - sx)) / 20) * 0.5f);  // up to the zone
}

TEST_F(ControlTest, ViewStateOpensTheEditorOnTheClickedItem) {
    chain();
    TWorkItem* shownWork = nullptr;
    TNodeItem* shownNode = nullptr;
    int shown = 0;
    ctl->ShowEditor = [&](TWorkItem* w, TNodeItem* n) { shownWork = w; shownNode = n; ++shown; };
    ctl->SetDrawState(nsView);
    EXPECT_EQ(ctl->cursor().shape(), Qt::PointingHandCursor);
    drag(ctl.get(), at(2, 25), {});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownWork, work(2, 3));
    EXPECT_EQ(shownNode, nullptr);
    drag(ctl.get(), at(3), {});
    EXPECT_EQ(shownNode, node(3));
}

TEST_F(ControlTest, RefusedWorksLeaveTheNetworkAlone) {
    chain();
    net().Modified = false;
    draw(1, {at(1, 10), at(1)});  // back on its own start node
    draw(3, {at(3, -50, 0), at(1)});  // node 1 reaches node 3: a loop
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text, QString::fromUtf8("该工作有逻辑错误，不能增加！"));
    EXPECT_EQ(net().Works().Count(), 2);
    EXPECT_EQ(net().Nodes().Count(), 3);
    EXPECT_FALSE(net().Modified);
    EXPECT_FALSE(ctl->Editing());
}

// The hint shows every label and date in full in the installed font; its picture is saved
// to look at.
TEST_F(ControlTest, HintShowsItsLabelsAndDatesInFull) {
    net().SetStartDate(double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 17))));
    press(ctl.get(), at(1));
    move(ctl.get(), at(1, 40));
    ASSERT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.StartDateText().size(), 10);
    const QFontMetrics fm(hint.font());
    const auto rects = hint.CellRects();
    const QStringList texts = hint.CellTexts();
    for (int i = 0; i < 8; ++i) {
        EXPECT_LE(fm.horizontalAdvance(texts[i]), rects[size_t(i)].width()) << texts[i].toStdString();
        EXPECT_LE(fm.height(), rects[size_t(i)].height()) << texts[i].toStdString();
        EXPECT_TRUE(hint.rect().contains(rects[size_t(i)])) << i;
    }
    EXPECT_GE(hint.width(), 260);
    EXPECT_GE(hint.height(), 44);
    hint.grab().save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_hint.png"));
    press(ctl.get(), at(1, 40), Qt::RightButton);
    release(ctl.get(), at(1, 40));
}

TEST_F(ControlTest, DoubleClickAndRightButtonEndTheGestureCleanly) {
    press(ctl.get(), at(1));
    release(ctl.get(), at(1));
    doubleClick(ctl.get(), at(1));
    release(ctl.get(), at(1));
    press(ctl.get(), at(1));  // swallowed after the double click
    EXPECT_TRUE(ctl->RubberPoints().size() <= 1);
    move(ctl.get(), at(1, 40));
    release(ctl.get(), at(1, 40));
    EXPECT_EQ(net().Works().Count(), 0);

    press(ctl.get(), at(1));
    move(ctl.get(), at(1, 40));
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.Duration(), 4.0);
    EXPECT_EQ(hint.Number(), 1);
    press(ctl.get(), at(1, 40), Qt::RightButton);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_TRUE(ctl->RubberPoints().empty());
    release(ctl.get(), at(1, 40));
    EXPECT_EQ(net().Works().Count(), 0);
    EXPECT_FALSE(net().Modified);
}

TEST_F(ControlTest, BandSelectsWorksLyingWhollyInside) {
    chain();
    const QPoint a = at(1, -20, -30), b = at(3, 20, 30);
    drag(ctl.get(), b, {a});  // lower right to upper left
    EXPECT_FALSE(work(1, 2)->Selected());
    drag(ctl.get(), a, {at(2, 0, 30)});  // crosses work 2-3 only partly
    EXPECT_TRUE(work(1, 2)->Selected());
    EXPECT_FALSE(work(2, 3)->Selected());
    drag(ctl.get(), a, {b});
    EXPECT_TRUE(work(1, 2)->Selected());
    EXPECT_TRUE(work(2, 3)->Selected());
}

TEST_F(ControlTest, DraggingAWorkMovesItsNodesByWholeRows) {
    chain();
    drag(ctl.get(), at(2, 25), {at(2, 25, 85)});  // work 2-3, two rows down
    EXPECT_EQ(node(1)->NodeY(), 101);
    EXPECT_EQ(node(2)->NodeY(), 103);
    EXPECT_EQ(node(3)->NodeY(), 103);
}

TEST_F(ControlTest, DeleteAsksAndReattachesTheOutWorks) {
    chain();
    draw(1, {at(1, 0, 40), at(1, 40, 40)});  // 1 -> 4, lane 102
    draw(4, {at(3)});                         // 4 -> 3: node 3 now has two in-works
    ASSERT_EQ(net().Works().Count(), 4);
    ctl->SetDrawState(nsDelete);
    work(1, 2)->SetCaption(QStringLiteral("挖土"));

    prompts->answers = {platform::IDCANCEL};
    drag(ctl.get(), at(1, 50), {});
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text, QString::fromUtf8("你真的要删除工作\"挖土\"吗?"));
    EXPECT_EQ(net().Works().Count(), 4);

    // The only work into node 2: its out-work moves to node 1 and node 2 goes.
    prompts->answers = {platform::IDOK};
    drag(ctl.get(), at(1, 50), {});
    EXPECT_EQ(net().Works().Count(), 3);
    EXPECT_EQ(node(2), nullptr);
    EXPECT_TRUE(work(1, 3));
    // One of two works into node 3: the node stays.
    prompts->answers = {platform::IDOK};
    drag(ctl.get(), at(4, 20), {});
    EXPECT_EQ(net().Works().Count(), 2);
    EXPECT_TRUE(node(3));
    EXPECT_TRUE(node(4));
}

TEST_F(ControlTest, SplittingClampsToTheWork) {
    struct Case { int dx; float first, second; bool midOffset, endOffset; };
    for (Case c : {Case{0, 0, 10, true, false}, Case{100, 10, 0, false, true},
                   Case{40, 4, 6, false, false}, Case{160, 10, 0, false, true}}) {
        ctl = std::make_unique<TNetworkControl>(std::make_unique<TQMRNetwork>());
        ctl->resize(900, 400);
        ctl->show();
        draw(1, {at(1, 100)});
        ctl->SetDrawState(nsDecompose);
        // Press on the line, let go at the split point.
        press(ctl.get(), at(1, 50));
        release(ctl.get(), at(1, c.dx));
        ASSERT_EQ(net().Works().Count(), 2) << c.dx;
        TWorkItem* first = work(1, 3);
        TWorkItem* second = work(3, 2);
        ASSERT_TRUE(first && second) << c.dx;
        EXPECT_EQ(first->ContinueTime(), c.first) << c.dx;
        EXPECT_EQ(second->ContinueTime(), c.second) << c.dx;
        EXPECT_EQ(node(3)->Offset(), c.midOffset ? 3.0f : 0.0f) << c.dx;
        EXPECT_EQ(node(2)->Offset(), c.endOffset ? 3.0f : 0.0f) << c.dx;
        EXPECT_EQ(net().GetProjectDuration(), 10.0f + (c.midOffset || c.endOffset ? 0 : 0)) << c.dx;
    }
}

// Once node identities have run out, drawing to a new node and splitting are refused with a
// message and change nothing; a work between existing nodes is still drawn.
TEST_F(ControlTest, NoNewNodeOnceIdentitiesRunOut) {
    draw(1, {at(1, 100)});
    node(2)->SetNewID(kMaxNodeNewID);
    work(1, 2)->SetNextNode(kMaxNodeNewID);
    prompts->asked.clear();
    draw(kMaxNodeNewID, {at(kMaxNodeNewID, 50)});
    EXPECT_EQ(net().Works().Count(), 1);
    EXPECT_EQ(net().Nodes().Count(), 2);
    EXPECT_EQ(prompts->asked.size(), 1u);
    ctl->SetDrawState(nsDecompose);
    press(ctl.get(), at(1, 50));
    release(ctl.get(), at(1, 40));
    EXPECT_EQ(net().Works().Count(), 1);
    EXPECT_EQ(work(1, kMaxNodeNewID)->ContinueTime(), 10.0f);
    EXPECT_EQ(prompts->asked.size(), 2u);
    ctl->SetDrawState(nsSimpleWork);
    draw(1, {at(1, 0, 40), at(kMaxNodeNewID, 0, 40), at(kMaxNodeNewID)});
    EXPECT_EQ(net().Works().Count(), 2);
}

TEST_F(ControlTest, ResizingAndMovingNodesInTheEditState) {
    chain();
    ctl->SetDrawState(nsEditTime);
    // Stretch work 1-2 by 3 days; a move that would leave nothing is ignored.
    press(ctl.get(), at(1, 50));
    move(ctl.get(), at(1, 80));
    EXPECT_EQ(work(1, 2)->ContinueTime(), 13.0f);
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.Duration(), 13.0);
    move(ctl.get(), at(1, -200));
    EXPECT_EQ(work(1, 2)->ContinueTime(), 13.0f);
    release(ctl.get(), at(1, -200));
    EXPECT_FALSE(hint.isVisible());
    EXPECT_EQ(net().GetProjectDuration(), 18.0f);
    // A node dragged down by a row changes lane; sideways it gains offset.
    drag(ctl.get(), at(3), {at(3, 0, 45)});
    EXPECT_EQ(node(3)->NodeY(), 102);
    drag(ctl.get(), at(3), {at(3, 20, 0)});
    EXPECT_EQ(node(3)->Offset(), 2.0f);
}

TEST_F(ControlTest, HandlesReattachAndBend) {
    chain();
    draw(1, {at(1, 0, 80), at(1, 60, 80)});  // 1 -> 4 on lane 103
    ctl->SetDrawState(nsEditTime);
    // Select work 2-3: its handles show on its nodes.
    drag(ctl.get(), at(2, 25), {});
    (void)ctl->Picture();
    TLankPanel* start = ctl->Handle(TLankPanel::StartHandle);
    TLankPanel* end = ctl->Handle(TLankPanel::EndHandle);
    TLankPanel* bend = ctl->Handle(TLankPanel::BendHandle);
    ASSERT_TRUE(start->isVisible());
    EXPECT_EQ(start->pos(), at(2, -2, -2));
    EXPECT_EQ(end->pos(), at(3, -2, -2));

    auto dropHandle = [&](TLankPanel* h, QPoint to) {
        const QPoint grab(4, 4);
        press(h, grab);
        move(h, h->mapFromParent(to));
        release(h, h->mapFromParent(to));
    };
    // Start handle onto the work's own end node: refused, unchanged.
    dropHandle(start, at(3, 2, 2));
    EXPECT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(work(2, 3)->PriorNode(), 2);
    // End handle onto empty space on lane 102, 2 days further: lane and duration follow.
    (void)ctl->Picture();
    dropHandle(end, at(3, 20, 40) + QPoint(4, 4) - QPoint(2, 2));
    EXPECT_EQ(node(3)->NodeY(), 102);
    EXPECT_EQ(work(2, 3)->ContinueTime(), 7.0f);
    // Bend handle of a work whose nodes share a lane, dropped onto that lane.
    work(1, 4)->SetSelected(true);
    ctl->SetDrawState(nsSimpleWork);
    ctl->SetDrawState(nsEditTime);
    drag(ctl.get(), at(1, 0, 40), {});  // on the vertical leg of 1 -> 4
    ASSERT_TRUE(work(1, 4)->Selected());
    (void)ctl->Picture();
    ASSERT_TRUE(bend->isVisible());
    dropHandle(bend, at(4, -20, 0) + QPoint(2, 2));
    EXPECT_TRUE(work(1, 4)->HorizontalLine());
    EXPECT_EQ(work(1, 4)->Offset(), 0);
    // End handle of 1 -> 4 onto node 1 would close a loop: refused with the message.
    (void)ctl->Picture();
    const size_t asked = prompts->asked.size();
    dropHandle(end, at(1, 2, 2));
    EXPECT_EQ(prompts->asked.size(), asked + 1);
    EXPECT_EQ(work(1, 4)->NextNode(), 4);
}

TEST_F(ControlTest, StateChangesResetTheGestureAndReportTheirName) {
    int reported = 0;
    ctl->OnDrawStateChanged = [&](TNetworkControl*) { ++reported; };
    press(ctl.get(), at(1));
    move(ctl.get(), at(1, 40));
    ctl->SetDrawState(nsEditTime);
    ctl->SetDrawState(nsEditTime);
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(ctl->RubberPoints().empty());
    EXPECT_EQ(ctl->StartNode(), nullptr);
    EXPECT_EQ(DrawStateName(nsEditTime), QString::fromUtf8("编辑工作时间"));
    EXPECT_EQ(DrawStateName(nsCommute), QString::fromUtf8("交换工作"));
    release(ctl.get(), at(1, 40));
    EXPECT_EQ(net().Works().Count(), 0);
}

}  // namespace
