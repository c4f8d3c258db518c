// The main window driven in long random sequences of what a user does: palette tools drawn out
// with presses, moves and releases anywhere (off the canvas and zero-sized too), selections,
// drags of shapes and handles, the edit and view commands, keys, the style bars, the point
// commands, paper and scale, and saving and opening again; painting after every step.
// More seeds run when PLAN_MONKEY_SEEDS asks for them (a count, or "first:count");
// PLAN_MONKEY_TRACE prints each step as it is taken, and PLAN_MONKEY_REPLAY takes the steps
// from a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "random_steps.h"
#include "app.h"
#include "grabhandles.h"
#include "legends.h"
#include "mainwindow.h"
#include "methodspanel.h"
#include "planemap.h"
#include "stylebars.h"
#include "ui_fixture.h"
#include "updown.h"

using namespace layoutpad;

namespace {

// The basic tools, the two combined ones and the two symbols of the test's library.
const int kTools[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 1000, 1001};
int pageOf(int tag) { return tag >= 1000 ? 2 : tag >= 100 ? 1 : 0; }

const struct {
    const char* name;
    int code;
    Qt::KeyboardModifiers modifiers;
} kKeys[] = {{"delete", Qt::Key_Delete, Qt::NoModifier}, {"left", Qt::Key_Left, Qt::NoModifier},
             {"right", Qt::Key_Right, Qt::NoModifier},   {"up", Qt::Key_Up, Qt::NoModifier},
             {"down", Qt::Key_Down, Qt::NoModifier},     {"esc", Qt::Key_Escape, Qt::NoModifier},
             {"ctrl+z", Qt::Key_Z, Qt::ControlModifier}, {"ctrl+y", Qt::Key_Y, Qt::ControlModifier},
             {"ctrl+c", Qt::Key_C, Qt::ControlModifier}, {"ctrl+v", Qt::Key_V, Qt::ControlModifier},
             {"ctrl+x", Qt::Key_X, Qt::ControlModifier}};

class PlanMonkey : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::app();
        ASSERT_TRUE(folder.isValid());
        platform::setProgramFolder(folder.path() + "/");
        // A library of two symbols on a page of their own.
        TLegendFiles library;
        library.Pages.SetLines({uitest::u("图例")});
        for (QColor c : {QColor(200, 0, 0), QColor(0, 0, 200)}) {
            QImage img(8, 6, QImage::Format_RGB32);
            img.fill(c);
            QByteArray bmp;
            QBuffer b(&bmp);
            b.open(QIODevice::WriteOnly);
            img.save(&b, "BMP");
            TLegendItem* item = library.Legends.Add();
            item->MapHint = uitest::u("符号");
            item->ShowPanel = uitest::u("图例");
            item->Picture.SetGraphic(streams::TBitmap::FromFile(bmp));
        }
        ASSERT_EQ(WriteLegendLibrary(library, LegendLibraryFileName()), QString());
        prompts = new platform::ScriptedPrompts;
        oldPrompts = platform::setPromptService(std::unique_ptr<platform::PromptService>(prompts));
        window = std::make_unique<TMainForm>();
        window->ChooseFile = [this](QWidget*, bool) { return nextFile; };
        window->ShowPreview = [](const QImage&, const TMapMargins&, const QString&) {};
        dialogs.OnRun = [this](QDialog&) {
            ++dialogsRun;
            return acceptDialogs ? 1 : 0;
        };
        window->resize(900, 640);
        window->show();
        QApplication::processEvents();
        // A tiny picture for the picture tool.
        QImage img(6, 4, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        picture = folder.filePath(QStringLiteral("p.bmp"));
        img.save(picture, "BMP");
    }
    void TearDown() override {
        if (window && window->Plan) window->Plan->Modified = false;
        window.reset();
        platform::setPromptService(std::move(oldPrompts));
    }

    TPlaneMap* plan() const { return window->Plan; }

    // Mouse input as a real mouse gives it: the buttons held are those pressed on this canvas
    // and not yet released, a button is let go before it is pressed again, and only a button
    // pressed on this canvas is released on it.
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m = Qt::NoModifier) {
        if (plan() != downOn) {
            down = Qt::NoButton;
            downOn = plan();
        }
        if (type == QEvent::MouseButtonRelease && !(down & b)) return;  // pressed elsewhere
        if (type == QEvent::MouseButtonPress && (down & b)) mouse(QEvent::MouseButtonRelease, p, b, m);
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) down |= b;
        if (type == QEvent::MouseButtonRelease) down &= ~Qt::MouseButtons(b);
        QMouseEvent e(type, QPointF(p), plan()->mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : b,
                      down, m);
        QApplication::sendEvent(plan(), &e);
    }

    QByteArray planBytes() const {
        if (!plan()) return {};
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        plan()->SaveToStream(b);
        return b.data();
    }

    // Everything a step may change, as bytes: the plan as saved, and the window's view of it.
    QByteArray state() const {
        if (!plan()) return QByteArrayLiteral("no plan");
        return planBytes() + ' ' + QByteArray::number(plan()->SelectedCount()) + ' ' +
               QByteArray::number(plan()->Zoom()) + ' ' + QByteArray::number(plan()->Modified) + ' ' +
               QByteArray::number(plan()->CanPaste());
    }

    // The visible, enabled handles of the selection, in the canvas's order.
    std::vector<TGrabHandle*> handles() const {
        std::vector<TGrabHandle*> out;
        for (TQmrMapCom* m : plan()->Selection) {
            auto* set = static_cast<TGrabHandles*>(m->GrabHandles.get());
            if (!set || !set->Visible()) continue;
            for (auto& h : set->Handles)
                if (h->Visible() && h->Enabled()) out.push_back(h.get());
        }
        return out;
    }

    QAction* action(const QString& name) const {
        const std::pair<const char*, QAction*> all[] = {
            {"new", window->act_FileNew},         {"save", window->act_FileSave},
            {"close", window->act_FileClose},     {"preview", window->act_FilePreview},
            {"copy", window->act_EditCopy},       {"cut", window->act_EditCut},
            {"paste", window->act_EditPase},      {"delete", window->act_EditDelete},
            {"delete all", window->act_EditDeleteAll}, {"select all", window->act_EditSelectAll},
            {"invert", window->act_EditNotSelect}, {"repaint", window->act_ShowRePain},
            {"zoom in", window->act_ShowZoomIn},  {"zoom 100", window->act_ShowZoom},
            {"zoom out", window->act_ShowZoomOut}, {"properties", window->act_EditProperty},
            {"plan settings", window->act_SetSetProperty}, {"library add", window->act_LibraryAdd},
            {"library edit", window->act_LibraryEdit}};
        for (const auto& [n, a] : all)
            if (name == QLatin1String(n)) return a;
        return nullptr;
    }

    // The shapes the copy buffer holds.
    int copiedCount() const {
        const QByteArray& b = plan()->CopyBuffer->data();
        return b.size() >= 4 ? qFromLittleEndian<qint32>(b.constData()) : 0;
    }

    // A random step, as words `perform` reads.
    QString choose(std::mt19937& rng) {
        auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        // Points over the canvas and a margin around it; a few at the very same place.
        const int w = plan() ? plan()->width() : 400, h = plan() ? plan()->height() : 300;
        auto point = [&] {
            if (pick(8) == 0) return QStringLiteral("%1 %2").arg(lastX).arg(lastY);
            lastX = pick(w + 80) - 40;
            lastY = pick(h + 80) - 40;
            return QStringLiteral("%1 %2").arg(lastX).arg(lastY);
        };
        static const char* const actions[] = {"new", "save", "close", "preview", "copy", "cut",
                                              "paste", "delete", "delete all", "select all",
                                              "invert", "repaint", "zoom in", "zoom 100",
                                              "zoom out", "properties", "plan settings",
                                              "library add", "library edit"};
        // Without a plan little can act: a new one comes soon.
        if (!plan() && pick(4) != 0) return QStringLiteral("action new");
        switch (pick(16)) {
        case 0:
        case 1: return QStringLiteral("tool %1").arg(kTools[pick(std::size(kTools))]);
        case 2:
        case 3: {
            const QString a = point();
            return QStringLiteral("drag %1 %2%3").arg(a, point(), pick(5) == 0 ? QStringLiteral(" shift") : QString());
        }
        case 4: return QStringLiteral("click %1%2").arg(point(), pick(5) == 0 ? QStringLiteral(" shift") : QString());
        case 5: return QStringLiteral("%1 %2").arg(pick(3) == 0 ? QStringLiteral("dblclick") : QStringLiteral("move"), point());
        case 6:
            if (pick(4) == 0) return QStringLiteral("hold %1").arg(pick(12));
            return QStringLiteral("handle %1 %2 %3").arg(pick(12)).arg(pick(121) - 60).arg(pick(121) - 60);
        case 7:
        case 8: return QStringLiteral("action ") + QString::fromUtf8(actions[pick(std::size(actions))]);
        case 9: return QStringLiteral("key ") + QString::fromUtf8(kKeys[pick(std::size(kKeys))].name);
        case 10: {
            switch (pick(9)) {
            case 0: return QStringLiteral("pen width %1").arg(pick(12));
            case 1: return QStringLiteral("pen style %1").arg(pick(7));
            case 2: return QStringLiteral("brush style %1").arg(pick(8));
            case 3: return QStringLiteral("font size %1").arg(pick(16));
            case 4: return QStringLiteral("font style %1").arg(pick(3));
            case 5: return QStringLiteral("align %1").arg(pick(6));
            case 6: return QStringLiteral("colour %1").arg(pick(3));
            case 7: return QStringLiteral("font name %1").arg(pick(4));
            default: return pick(2) ? QStringLiteral("accept dialogs") : QStringLiteral("cancel dialogs");
            }
        }
        case 11: return QStringLiteral("method %1").arg(pick(4));
        case 12: {
            switch (pick(3)) {
            case 0: return QStringLiteral("paper %1").arg(pick(5));
            case 1: return QStringLiteral("scale %1").arg(pick(10));
            default: return QStringLiteral("orientation");
            }
        }
        case 13: return QStringLiteral("save and reopen");
        case 14:
            if (pick(12) == 0) return QStringLiteral("save into a folder");
            return QStringLiteral("press %1%2").arg(point(), pick(4) == 0 ? QStringLiteral(" right") : QString());
        default: return QStringLiteral("release %1%2").arg(point(), pick(4) == 0 ? QStringLiteral(" right") : QString());
        }
    }

    void drag(QPoint a, QPoint b, Qt::KeyboardModifiers m) {
        mouse(QEvent::MouseMove, a, Qt::NoButton, m);
        mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, m);
        for (int i = 1; i <= 3; ++i)
            mouse(QEvent::MouseMove, a + (b - a) * i / 3, Qt::NoButton, m);
        mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, m);
    }

    // Saves the plan through Save As, opens the file again and saves that: the bytes agree.
    void saveAndReopen() {
        if (!plan()) return;
        const QString first = folder.filePath(QStringLiteral("plan.Plm"));
        const QString second = folder.filePath(QStringLiteral("again.Plm"));
        const int shapes = plan()->MapComCount();
        nextFile = first;
        ASSERT_TRUE(window->SaveAs());
        EXPECT_FALSE(plan()->Modified);
        QFile f1(first);
        ASSERT_TRUE(f1.open(QIODevice::ReadOnly));
        const QByteArray bytes = f1.readAll();
        ASSERT_TRUE(window->OpenPlan(first));
        EXPECT_EQ(plan()->MapComCount(), shapes);
        EXPECT_EQ(plan()->SelectedCount(), 0);
        plan()->SaveToFile(second);
        QFile f2(second);
        ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f2.readAll() == bytes) << "the reopened plan saves other bytes";
        EXPECT_FALSE(plan()->Modified);
    }

    void perform(const QString& step) {
        const QStringList w = step.split(QLatin1Char(' '));
        auto at = [&](int i) { return QPoint(w[i].toInt(), w[i + 1].toInt()); };
        const Qt::KeyboardModifiers shift = w.last() == QLatin1String("shift") ? Qt::ShiftModifier : Qt::NoModifier;
        if (w[0] == QLatin1String("action")) {
            QAction* a = action(step.mid(7));
            ASSERT_NE(a, nullptr) << step.toStdString();
            window->UpdateActions();
            if (!a->isEnabled()) {
                // A command that can't act is disabled and does nothing when triggered.
                const QByteArray before = state();
                TPlaneMap* was = plan();
                a->trigger();
                QApplication::processEvents();
                EXPECT_EQ(plan(), was) << step.toStdString() << " (disabled)";
                EXPECT_TRUE(state() == before) << step.toStdString() << " (disabled)";
                return;
            }
            prompts->answers = {platform::IDYES};  // deletes go ahead; New and Close save
            if (plan() && plan()->Modified && (step == QLatin1String("action new") || step == QLatin1String("action close")))
                prompts->answers = {platform::IDNO};
            nextFile = folder.filePath(QStringLiteral("saved.Plm"));
            const int selected = plan() ? plan()->SelectedCount() : 0;
            const int shapes = plan() ? plan()->MapComCount() : 0;
            const int copied = plan() && plan()->CopyBuffer ? copiedCount() : 0;
            const int ran = dialogsRun;
            a->trigger();
            prompts->answers.clear();
            QApplication::processEvents();
            // Enabled edit commands act.
            if (step == QLatin1String("action copy")) { EXPECT_TRUE(plan()->CanPaste()); }
            if (step == QLatin1String("action cut") || step == QLatin1String("action delete")) {
                EXPECT_EQ(plan()->MapComCount(), shapes - selected) << step.toStdString();
                EXPECT_EQ(plan()->SelectedCount(), 0);
            }
            if (step == QLatin1String("action delete all")) { EXPECT_EQ(plan()->MapComCount(), 0); }
            if (step == QLatin1String("action select all")) { EXPECT_EQ(plan()->SelectedCount(), shapes); }
            if (step == QLatin1String("action invert")) { EXPECT_EQ(plan()->SelectedCount(), shapes - selected); }
            if (step == QLatin1String("action save")) { EXPECT_FALSE(plan()->Modified); }
            if (step == QLatin1String("action paste")) {
                EXPECT_EQ(plan()->MapComCount(), shapes + copied);
                EXPECT_EQ(plan()->SelectedCount(), copied);
            }
            if (step == QLatin1String("action properties") || step == QLatin1String("action plan settings")) {
                EXPECT_GT(dialogsRun, ran) << step.toStdString() << ": enabled, but no dialog";
            }
            return;
        }
        if (step == QLatin1String("save and reopen")) return saveAndReopen();
        if (step == QLatin1String("save into a folder")) {
            // A write that fails says so in Chinese and keeps the plan's name and Modified.
            if (!plan()) return;
            const QString name = window->PlanFileName;
            const bool modified = plan()->Modified;
            nextFile = folder.path();
            EXPECT_FALSE(window->SaveAs());
            EXPECT_EQ(window->PlanFileName, name);
            EXPECT_EQ(plan()->Modified, modified);
            EXPECT_EQ(prompts->asked.size(), 1u);
            return;
        }
        if (step == QLatin1String("accept dialogs") || step == QLatin1String("cancel dialogs")) {
            acceptDialogs = w[0] == QLatin1String("accept");
            return;
        }
        if (!plan()) {
            // Without a plan only the palette and canvas steps have nothing to act on.
            if (w[0] == QLatin1String("tool")) {
                QToolButton* b = window->PaletteButton(pageOf(w[1].toInt()), w[1].toInt());
                if (b && b->isEnabled()) ADD_FAILURE() << "a tool is enabled without a plan";
            }
            return;
        }
        plan()->ChoosePictureFile = [this] { return pictureNext = !pictureNext, pictureNext ? picture : QString(); };
        if (w[0] == QLatin1String("tool")) {
            const int tag = w[1].toInt();
            window->PageControl1->setCurrentIndex(pageOf(tag));
            if (QToolButton* b = window->PaletteButton(-1, tag); b && b->isEnabled()) b->click();
        } else if (w[0] == QLatin1String("drag")) {
            drag(at(1), at(3), shift);
        } else if (w[0] == QLatin1String("click")) {
            mouse(QEvent::MouseMove, at(1), Qt::NoButton, shift);
            mouse(QEvent::MouseButtonPress, at(1), Qt::LeftButton, shift);
            mouse(QEvent::MouseButtonRelease, at(1), Qt::LeftButton, shift);
        } else if (w[0] == QLatin1String("press")) {
            const Qt::MouseButton b = w.last() == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton;
            mouse(QEvent::MouseButtonPress, at(1), b);
        } else if (w[0] == QLatin1String("release")) {
            const Qt::MouseButton b = w.last() == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton;
            mouse(QEvent::MouseButtonRelease, at(1), b);
        } else if (w[0] == QLatin1String("move")) {
            mouse(QEvent::MouseMove, at(1), Qt::NoButton);
        } else if (w[0] == QLatin1String("dblclick")) {
            mouse(QEvent::MouseButtonPress, at(1), Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, at(1), Qt::LeftButton);
            mouse(QEvent::MouseButtonDblClick, at(1), Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, at(1), Qt::LeftButton);
        } else if (w[0] == QLatin1String("handle")) {
            const auto hs = handles();
            if (hs.empty()) return;
            const TRect r = hs[size_t(w[1].toInt()) % hs.size()]->Bounds();
            const QPoint from((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            drag(from, from + QPoint(w[2].toInt(), w[3].toInt()), Qt::NoModifier);
        } else if (w[0] == QLatin1String("hold")) {
            // The button goes down on a handle and stays down.
            const auto hs = handles();
            if (hs.empty()) return;
            const TRect r = hs[size_t(w[1].toInt()) % hs.size()]->Bounds();
            const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            mouse(QEvent::MouseMove, at, Qt::NoButton);
            mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        } else if (w[0] == QLatin1String("key")) {
            const auto* k = std::find_if(std::begin(kKeys), std::end(kKeys),
                                         [&](const auto& k) { return w[1] == QLatin1String(k.name); });
            ASSERT_NE(k, std::end(kKeys)) << step.toStdString();
            prompts->answers = {platform::IDYES};
            QTest::keyClick(plan(), Qt::Key(k->code), k->modifiers);
            prompts->answers.clear();
        } else if (step.startsWith(QLatin1String("pen width"))) {
            // As the up-down reports a step of the user's.
            emit window->StyleBars->ud_PenWidth->changingEx(w[2].toInt());
        } else if (step.startsWith(QLatin1String("pen style"))) {
            choose(window->StyleBars->cmb_PenStyle, w[2].toInt());
        } else if (step.startsWith(QLatin1String("brush style"))) {
            choose(window->StyleBars->cmb_BrushStyle, w[2].toInt());
        } else if (step.startsWith(QLatin1String("font size"))) {
            choose(window->StyleBars->cmb_FontSize, w[2].toInt());
        } else if (step.startsWith(QLatin1String("font name"))) {
            choose(window->StyleBars->cmb_FontName, w[2].toInt());
        } else if (step.startsWith(QLatin1String("font style"))) {
            TStyleBars* s = window->StyleBars;
            QToolButton* b[] = {s->tlbtn_FontB, s->tlbtn_FontI, s->tlbtn_FontU};
            click(b[w[2].toInt() % 3]);
        } else if (w[0] == QLatin1String("align")) {
            TStyleBars* s = window->StyleBars;
            QToolButton* b[] = {s->tlbtn_FontLeft, s->tlbtn_FontCenter, s->tlbtn_FontRight,
                                s->tlbtn_FontTop, s->tlbtn_FontVCenter, s->tlbtn_FontBottom};
            click(b[w[1].toInt() % 6]);
        } else if (w[0] == QLatin1String("colour")) {
            TStyleBars* s = window->StyleBars;
            QToolButton* b[] = {s->tbn_PenColor, s->tlbtn_BrushColor, s->tlbtn_FontColor};
            dialogs.colors = {TColor(0x0000FF * (w[1].toInt() + 1) & 0xFFFFFF)};
            click(b[w[1].toInt() % 3]);
            dialogs.colors.clear();
        } else if (w[0] == QLatin1String("method")) {
            TMethodsPanle* p = window->MethodsPanel;
            const int i = w[1].toInt();
            if (i < p->ButtonCount) click(p->Buttons[i]);
        } else if (w[0] == QLatin1String("paper")) {
            window->cmb_PlanmapSize->setCurrentIndex(w[1].toInt());
            emit window->cmb_PlanmapSize->activated(w[1].toInt());
        } else if (w[0] == QLatin1String("scale")) {
            window->cmb_MapScale->setCurrentIndex(w[1].toInt());
            emit window->cmb_MapScale->activated(w[1].toInt());
        } else if (step == QLatin1String("orientation")) {
            click(window->ToolButton31);
        } else {
            ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }

    static void choose(QComboBox* box, int i) {
        if (!box->isEnabled() || box->count() == 0) return;
        i %= box->count();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    static void click(QToolButton* b) {
        if (b->isEnabled()) b->click();
    }

    // Whatever the window holds of the plan's shapes is one of them.
    QString inconsistency() const {
        if (!plan()) return window->MethodsPanel->Shape ? QStringLiteral("the panel keeps a shape of no plan") : QString();
        auto owned = [this](const TQmrMapCom* m) {
            return std::any_of(plan()->MapComs.begin(), plan()->MapComs.end(),
                               [m](const auto& o) { return o.get() == m; });
        };
        for (TQmrMapCom* m : plan()->Selection)
            if (!owned(m)) return QStringLiteral("a selected shape is not on the plan");
        if (plan()->SelectedCount() > plan()->MapComCount()) return QStringLiteral("more selected than shapes");
        if (plan()->CreatingMapCom && !owned(plan()->CreatingMapCom))
            return QStringLiteral("the shape being created is not on the plan");
        if (const TGrabHandle* h = plan()->CapturedHandle(); h && !owned(h->MapCom))
            return QStringLiteral("the canvas passes the mouse to a handle of no shape");
        if (const TQmrMapCom* s = window->MethodsPanel->Shape; s && !owned(s))
            return QStringLiteral("the panel keeps a shape not on the plan");
        if (window->MethodsPanel->Shape && plan()->SelectedCount() != 1)
            return QStringLiteral("the panel shows a shape while %1 are selected").arg(plan()->SelectedCount());
        for (const auto& p : prompts->asked)
            if (p.text.isEmpty() || !p.text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                return QStringLiteral("a message not in Chinese: ") + p.text;
        return QString();
    }

    // Between gestures the canvas shows what a full repaint draws: no feedback drawn at once
    // is left behind.
    QString stalePixels() const {
        if (!plan() || plan()->MouseState != msIdle || plan()->CreateCount() > 0 || plan()->CapturedHandle())
            return QString();
        plan()->RenderPending();
        const QImage shown = plan()->BackingImage().copy();
        plan()->InvalidateAll();
        plan()->RenderPending();
        const QImage fresh = plan()->BackingImage();
        if (shown.size() != fresh.size()) return QStringLiteral("the surface changed size");
        if (shown == fresh) return QString();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != fresh.pixel(x, y))
                    return QStringLiteral("pixel %1,%2 of the surface at %3,%4 differs from a full repaint")
                        .arg(x).arg(y).arg(plan()->BackingRect().Left).arg(plan()->BackingRect().Top);
        return QString();
    }

    // Takes the steps `next` gives until it gives none, painting after each; the first failure
    // stops it with the steps taken.
    void run(const std::function<QString()>& next) {
        QStringList done;
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        auto failed = [&] { return result->total_part_count() > before; };
        const bool trace = qEnvironmentVariableIsSet("PLAN_MONKEY_TRACE");
        const TPlaneMap* restingPlan = plan();
        QByteArray restingBytes = planBytes();
        for (QString step = next(); !step.isEmpty(); step = next()) {
            done << step;
            if (trace) std::fprintf(stderr, "%s\n", qPrintable(step));
            perform(step);
            // A change the file would keep marks the plan modified once the mouse is up, so
            // closing asks to save it.
            const bool saved = step.startsWith(QLatin1String("save")) || step == QLatin1String("action save");
            if (plan() != restingPlan || saved) {
                restingPlan = plan();
                restingBytes = planBytes();
            } else if (plan() && (downOn != plan() || down == Qt::NoButton)) {
                const QByteArray now = planBytes();
                if (!plan()->Modified && now != restingBytes)
                    ADD_FAILURE() << "the plan changed but is not marked modified";
                restingBytes = now;
            }
            if (trace && plan())
                std::fprintf(stderr, "    %d shapes, %d selected, tool %d, zoom %d%s\n", plan()->MapComCount(),
                             plan()->SelectedCount(), plan()->DrawMapID, plan()->Zoom(),
                             plan()->CreatingMapCom ? ", creating" : "");
            EXPECT_EQ(inconsistency().toStdString(), "");
            EXPECT_EQ(stalePixels().toStdString(), "");
            prompts->asked.clear();
            if (!failed()) {
                if (plan()) plan()->repaint();
                QApplication::processEvents();
            }
            if (failed()) {
                ADD_FAILURE() << "after the steps:\n" << done.join(QLatin1Char('\n')).toStdString();
                return;
            }
        }
    }

    QTemporaryDir folder;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    std::unique_ptr<TMainForm> window;
    uitest::ScriptedDialogs dialogs;
    bool acceptDialogs = false;
    int dialogsRun = 0;
    QString nextFile;
    QString picture;
    bool pictureNext = false;
    int lastX = 0, lastY = 0;
    Qt::MouseButtons down;
    const TPlaneMap* downOn = nullptr;
};

}  // namespace

TEST_F(PlanMonkey, RandomSequencesNeitherCrashNorLoseThePlanOnSaving) {
    if (auto replay = randomsteps::replayed("PLAN_MONKEY")) {
        QStringList& steps = *replay;
        run([&] { return steps.isEmpty() ? QString() : steps.takeFirst(); });
        return;
    }
    const auto [first, count] = randomsteps::seeds("PLAN_MONKEY");
    for (unsigned seed = first; seed < first + count && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        int steps = 300;
        run([&] { return steps-- > 0 ? choose(rng) : QString(); });
        // The next seed starts from a fresh plan.
        if (window->Plan) window->Plan->Modified = false;
        window->OpenPlan(QString());
    }
}

// Sequences the random runs found faults with, each replayed as it was found.
TEST_F(PlanMonkey, StepSequencesThatOnceFailed) {
    const struct {
        const char* name;
        QStringList steps;
    } cases[] = {
        // The shape goes while the button is down on one of its handles: the release went to
        // the freed handle.
        {"delete key while a handle is held",
         {"tool 3", "drag 100 100 220 180", "hold 3", "key delete", "move 300 300", "release 300 300"}},
        {"cut while a handle is held",
         {"tool 2", "drag 300 120 380 200", "hold 0", "key ctrl+x", "release 250 250"}},
        // A tower crane has no property dialog: "属性..." was on and did nothing.
        {"properties of a tower crane", {"tool 100", "click 300 300", "action properties"}},
        // The right button pressed during a left-button gesture dropped it: a shape dragged
        // so was never marked modified, a band stayed drawn.
        {"right button during a drag",
         {"tool 3", "drag 100 100 220 180", "save and reopen", "press 100 140", "move 160 200",
          "press 300 300 right", "release 300 300", "release 300 300 right"}},
        {"right button during a band", {"press 400 300", "move 500 380", "press 500 380 right",
                                        "release 500 380", "release 500 380 right"}},
        // A command that repaints under the band left part of it behind at the release, and
        // the band listed the pasted shape a second time in the selection.
        {"paste under a band",
         {"tool 3", "drag 100 100 220 180", "action copy", "press 150 150", "move 400 400",
          "action paste", "release 400 400", "action delete"}},
        // A double click with the arc tool and a wide pen makes nothing, and its outline
        // stayed as a dot.
        {"arc of no size", {"pen style 6", "pen width 8", "tool 9", "dblclick 362 390"}},
        // A render under a creation's outline spoilt its erasing.
        // A save during a creation left the points added after it unmarked.
        {"save during a curve", {"tool 10", "drag 727 383 389 78 shift", "action save", "click -17 705 shift"}},
        // A wall's outline reached beyond the wall it made and stayed there.
        {"wall by a drag and a double click", {"tool 101", "drag 134 237 274 215", "dblclick 349 518"}},
        {"render during a polygon",
         {"tool 10", "click 926 84", "press 650 511", "tool 6", "pen width 10", "tool 6",
          "drag 181 591 643 374", "click 436 148", "tool 100"}},
        // A wall's ticks stand beyond the frame: moving a point of it, or selecting a wall
        // reopened with repeated points, left ticks where the wall had been.
        {"point of a wall dragged", {"tool 101", "drag 1035 166 553 167 shift", "tool 101", "handle 8 12 -29"}},
        {"wall reopened and selected",
         {"tool 101", "drag 121 353 707 492", "drag 309 127 672 186", "save and reopen", "drag 207 495 830 24"}},
        // A point command that shrinks a curve left its old frame behind.
        {"point added to a curve",
         {"tool 10", "drag 136 1096 278 922", "drag 2561 1613 2881 441", "click 1658 438",
          "click 2794 213 shift", "press 1499 633", "tool 8", "method 0", "click 2183 2998"}},
        // A wide pen's ink reaches past a tower crane's frame.
        {"crane with a wide pen moved by its jib",
         {"pen width 11", "tool 100", "scale 9", "dblclick 740 172", "handle 5 -54 21"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        qsizetype i = 0;
        run([&] { return i < k.steps.size() ? k.steps[i++] : QString(); });
        window->Plan->Modified = false;
        window->OpenPlan(QString());
    }
}
