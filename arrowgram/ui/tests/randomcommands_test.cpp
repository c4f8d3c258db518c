// The main window driven in long random sequences: its commands (enabled or not), gestures on
// the network at nodes, works and anywhere, drags of the handles, keys, scrolling, edits of
// works and nodes, flow lines, copy and paste, the preview with printing, saving and opening
// again, painting after every step. After each step the open network's schedule must be the
// one a fresh computation gives from its saved bytes. More seeds run when AG_COMMAND_SEEDS asks
// for them (a count, or "first:count"), AG_COMMAND_STEPS sets their length; AG_COMMAND_TRACE
// prints each step as it is taken, and AG_COMMAND_REPLAY takes the steps from a file.
//
// A step is "<command>[ ; answers <n>...][ ; dialog <field> <value> ok|cancel]": the answers go
// to the message boxes the command raises, the dialog plan to the dialog it opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "random_steps.h"
#include "app.h"
#include "dialogservices.h"
#include "frmglide.h"
#include "mainwindow.h"
#include "netcontrol.h"
#include "netpreview.h"
#include "networkfile.h"
#include "neweditnetwork.h"
#include "previewform.h"
#include "printer.h"
#include "recentfilesmenu.h"
#include "uitest.h"

using arrowgram::TFrmMain;

namespace {

// Every command of the window, by the names the steps give them.
const char* const kActions[] = {
    "ActNew", "ActOpen", "ActSave", "ActSaveAs", "ActExit", "ActAddSimple", "ActEdit", "ActSeaech",
    "ActDecompose", "ActGlide", "ActDelete", "ActXiaoY", "ActDaY", "ActXiaoX", "ActDaX", "ActCopy",
    "ActPase", "ActNetWorkMap", "ActMapEdit", "ActHelp", "DefaultsItem", "ThumbnailItem", "AboutItem",
    "NetWorkMapItem"};
// The commands that change the draw state, most often the one that draws works.
const char* const kStates[] = {"ActAddSimple", "ActAddSimple", "ActAddSimple", "ActEdit", "ActEdit",
                               "ActSeaech", "ActDecompose", "ActGlide", "ActDelete"};

const struct {
    const char* name;
    int code;
    Qt::KeyboardModifiers modifiers;
} kKeys[] = {{"delete", Qt::Key_Delete, Qt::NoModifier}, {"escape", Qt::Key_Escape, Qt::NoModifier},
             {"left", Qt::Key_Left, Qt::NoModifier},     {"right", Qt::Key_Right, Qt::NoModifier},
             {"up", Qt::Key_Up, Qt::NoModifier},         {"down", Qt::Key_Down, Qt::NoModifier},
             {"ctrl+z", Qt::Key_Z, Qt::ControlModifier}, {"ctrl+y", Qt::Key_Y, Qt::ControlModifier},
             {"ctrl+c", Qt::Key_C, Qt::ControlModifier}, {"ctrl+v", Qt::Key_V, Qt::ControlModifier},
             {"ctrl+x", Qt::Key_X, Qt::ControlModifier}};

// The schedule of a network, one line a node (by NewID) and one a work, in an order that does
// not depend on where the sort put them.
QStringList scheduleOf(const TQMRNetwork& net) {
    QStringList nodes, works;
    for (int i = 0; i < net.Nodes().Count(); ++i) {
        const TNodeItem* n = net.Nodes()[i];
        nodes << QStringLiteral("node %1: %2 .. %3").arg(n->NewID()).arg(net.GetNodeEarlyTime(n))
                     .arg(net.GetNodeLastTime(n));
    }
    for (int i = 0; i < net.Works().Count(); ++i) {
        const TWorkItem* w = net.Works()[i];
        works << QStringLiteral("work %1->%2 %3 d%4: es %5 ef %6 ls %7 lf %8 tf %9 ff %10%11")
                     .arg(w->PriorNode()).arg(w->NextNode()).arg(w->Caption()).arg(w->ContinueTime())
                     .arg(net.GetEarlyStartTime(w)).arg(net.GetEarlyFinishTime(w))
                     .arg(net.GetLastStartTime(w)).arg(net.GetLastFinishTime(w))
                     .arg(net.GetTotalTime(w)).arg(net.GetFreeTime(w))
                     .arg(net.IsKeyWork(w) ? QStringLiteral(" key") : QString());
    }
    nodes.sort();
    works.sort();
    return QStringList() << QStringLiteral("duration %1").arg(net.GetProjectDuration()) << nodes << works;
}

// What is wrong with a network's links: a work to a missing node, a repeated node identity, a
// duration below zero.
QString brokenLinks(const TQMRNetwork& net) {
    QList<int> ids;
    for (int i = 0; i < net.Nodes().Count(); ++i) {
        const int id = net.Nodes()[i]->NewID();
        if (ids.contains(id)) return QStringLiteral("node %1 twice").arg(id);
        ids << id;
    }
    for (int i = 0; i < net.Works().Count(); ++i) {
        const TWorkItem* w = net.Works()[i];
        if (!net.Nodes().FindNode(w->PriorNode()) || !net.Nodes().FindNode(w->NextNode()))
            return QStringLiteral("work %1 from %2 to %3: a node is missing").arg(i).arg(w->PriorNode()).arg(w->NextNode());
        if (w->PriorNode() == w->NextNode()) return QStringLiteral("work %1 from a node to itself").arg(i);
        if (!(w->ContinueTime() >= 0)) return QStringLiteral("work %1 lasts %2 days").arg(i).arg(w->ContinueTime());
    }
    return QString();
}

class RandomCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldFolder = platform::programFolder();
        platform::setProgramFolder(dir.path() + "/");
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        oldPrompts = platform::setPromptService(std::move(scripted));
        auto p = std::make_unique<platform::TScriptedPrinter>();
        printer = p.get();
        printer->Device().setOutputFormat(QPrinter::PdfFormat);
        printer->Device().setResolution(72);
        printer->Device().setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        oldPrinter = platform::setPrinter(std::move(p));
        TDialogServices services;
        services.Run = [this](QDialog& d) { return answerDialog(d); };
        services.ChooseColor = [](TColor&, QWidget*) { return false; };
        services.ChooseFont = [](TFont&, QWidget*) { return false; };
        services.ChoosePictureFile = [](QWidget*) { return QString(); };
        oldServices = setDialogServices(services);
        win = std::make_unique<TFrmMain>();
        win->OpenDialog = [this](const QString&, const QString&) { return file(); };
        win->SaveDialog = [this](const QString&, const QString&, const QString&) { return file(); };
        win->PreparePreview = [this](arrowgram::Tfrm_MapPreview& f) { preparePreview(f); };
        win->RunGlideDialog = [this](QDialog& d) { return answerGlide(static_cast<TFrmGlide&>(d)); };
        win->resize(900, 600);
        win->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (win && win->Network()) win->Network()->Network().Modified = false;
        win.reset();
        setDialogServices(oldServices);
        platform::setPrinter(std::move(oldPrinter));
        platform::setPromptService(std::move(oldPrompts));
        platform::setProgramFolder(oldFolder);
    }

    TNetworkControl* ctl() const { return win->Network(); }
    QString file() const { return dir.filePath(QStringLiteral("net.nwm")); }
    QAction* action(const QString& name) const { return win->ActionByName(name); }

    // ---- Dialogs ------------------------------------------------------------------------------

    // The network dialog does what the step's plan says; every other dialog is cancelled.
    int answerDialog(QDialog& d) {
        const QStringList plan = dialogPlan;
        dialogPlan.clear();
        auto* edit = dynamic_cast<arrowgram::TFrmNewEditNetWork*>(&d);
        if (!edit || plan.size() < 3) return QDialog::Rejected;
        const QString field = plan[0], value = plan[1];
        auto set = [&](const char* name, void (arrowgram::TFrmNewEditNetWork::*exit)()) {
            if (auto* e = edit->findChild<QLineEdit*>(QString::fromLatin1(name)); e && e->isEnabled()) {
                e->setText(value);
                // As the field's losing the focus runs it: a refusal shows its message.
                platform::runGuarded([&] { (edit->*exit)(); }, edit);
            }
        };
        using F = arrowgram::TFrmNewEditNetWork;
        if (field == QLatin1String("time")) set("edtWorkContinueTime", &F::edtWorkContinueTimeExit);
        else if (field == QLatin1String("diapause")) set("edtWorkDiapause", &F::edtWorkDiapauseExit);
        else if (field == QLatin1String("parallel")) set("edtWorkParaulleTime", &F::edtWorkParaulleTimeExit);
        else if (field == QLatin1String("nodey")) set("edtNodeNodeY", &F::edtNodeNodeYExit);
        else if (field == QLatin1String("nodeoffset")) set("edtNodeOffset", &F::edtNodeOffsetExit);
        return plan[2] == QLatin1String("ok") ? QDialog::Accepted : QDialog::Rejected;
    }

    // Flow-line parameters from the step: processes, sections, layers, rhythm; none cancels.
    int answerGlide(TFrmGlide& g) {
        const QStringList plan = glidePlan;
        glidePlan.clear();
        if (plan.size() < 4) return QDialog::Rejected;
        const int processes = plan[0].toInt(), sections = plan[1].toInt();
        g.Edit1->setText(plan[0]);
        g.Edit2->setText(plan[1]);
        g.Edit3->setText(plan[2]);
        if (!g.Edit1Exit() || !g.Edit2Exit()) return QDialog::Rejected;
        auto set = [&](int r, int c, const QString& t) {
            if (!g.StringGrid1->item(r, c)) g.StringGrid1->setItem(r, c, new QTableWidgetItem);
            g.StringGrid1->item(r, c)->setText(t);
        };
        for (int r = 1; r <= processes; ++r) {
            set(r, 0, QStringLiteral("过程%1").arg(r));
            for (int c = 1; c <= sections; ++c) set(r, c, plan[3]);
        }
        return g.BitBtn1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }

    // The preview runs the step's buttons, one letter each, then closes.
    void preparePreview(arrowgram::Tfrm_MapPreview& f) {
        const QString ops = previewPlan;
        previewPlan.clear();
        QTimer::singleShot(0, &f, [&f, ops, this] {
            for (QChar c : ops) {
                QAction* a = nullptr;
                switch (c.toLatin1()) {
                case '-': a = f.ToolButton24; break;
                case '=': a = f.ToolButton25; break;
                case '+': a = f.ToolButton26; break;
                case 'n': a = f.ToolButton16; break;
                case 'b': a = f.ToolButton17; break;
                case 'y': a = f.ToolButton19; break;
                case 'Y': a = f.ToolButton20; break;
                case 'x': a = f.ToolButton21; break;
                case 'X': a = f.ToolButton22; break;
                case 'e': a = f.tbtnEdit; break;
                case 'z': a = f.act_ZoomIN; break;
                case 'o': a = f.act_ZoomOut; break;
                case 'w': a = f.act_ToWidth; break;
                case 'N': a = f.act_NextPaper; break;
                case 'L': a = f.act_LastPaper; break;
                case 'p': a = f.act_Print; break;
                default: break;
                }
                if (c == QLatin1Char('p')) QFile::remove(dir.filePath(QStringLiteral("out.pdf")));
                if (a && a->isEnabled()) a->trigger();
                if (c == QLatin1Char('p')) {
                    QFile pdf(dir.filePath(QStringLiteral("out.pdf")));
                    EXPECT_TRUE(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-") << "printing made no PDF";
                }
                f.grab();
            }
            f.close();
        });
    }

    // ---- Choosing steps -------------------------------------------------------------------------

    int pick(std::mt19937& rng, int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }

    // A point on the control where something may happen: a node, beside a node on the time
    // grid, on a work, or anywhere.
    QPoint somewhere(std::mt19937& rng) {
        TNetworkControl* c = ctl();
        const TQMRNetwork& net = c->Network();
        const int kind = pick(rng, 10);
        if (kind < 4 && net.Nodes().Count() > 0) {
            const TNodeItem* n = net.Nodes()[pick(rng, net.Nodes().Count())];
            const QPoint centre = uitest::qp(c->NodePoint(n) + c->GetOrigin());
            if (kind < 2) return centre + QPoint(pick(rng, 5) - 2, pick(rng, 5) - 2);
            const int cell = std::max(1, net.SmallWidth() / std::max(1, 2 * net.SmallDate()));
            return centre + QPoint(cell * (pick(rng, 20) - 3), net.SmallLineSpace() * (pick(rng, 5) - 2));
        }
        if (kind < 7 && net.Works().Count() > 0) {
            const TWorkItem* w = net.Works()[pick(rng, net.Works().Count())];
            const TNodeItem* a = net.Nodes().FindNode(w->PriorNode());
            const TNodeItem* b = net.Nodes().FindNode(w->NextNode());
            if (a && b) {
                const QPoint pa = uitest::qp(c->NodePoint(a) + c->GetOrigin());
                const QPoint pb = uitest::qp(c->NodePoint(b) + c->GetOrigin());
                // Along the first leg, or along the second, where a bent work runs.
                return kind == 4 ? QPoint((pa.x() + pb.x()) / 2, pa.y()) : kind == 5 ? QPoint((pa.x() + pb.x()) / 2, pb.y())
                                                                                     : QPoint(pb.x() - 12, pb.y());
            }
        }
        return {pick(rng, std::max(1, c->width())), pick(rng, std::max(1, c->height()))};
    }
    static QString at(QPoint p) { return QStringLiteral("%1 %2").arg(p.x()).arg(p.y()); }

    QString answers(std::mt19937& rng) {
        static const int kinds[] = {platform::IDOK, platform::IDYES, platform::IDNO, platform::IDCANCEL};
        QString s = QStringLiteral(" ; answers");
        for (int i = 0, n = 1 + pick(rng, 2); i < n; ++i) s += QStringLiteral(" %1").arg(kinds[pick(rng, 4)]);
        return s;
    }
    QString dialog(std::mt19937& rng) {
        static const char* const fields[] = {"time", "diapause", "parallel", "nodey", "nodeoffset"};
        static const char* const values[] = {"0", "1", "2.5", "7", "-1", "0.3", "12", "x", "2000000"};
        return QStringLiteral(" ; dialog %1 %2 %3").arg(QString::fromLatin1(fields[pick(rng, 5)]),
                                                        QString::fromLatin1(values[pick(rng, 9)]),
                                                        pick(rng, 3) ? QStringLiteral("ok") : QStringLiteral("cancel"));
    }

    QString choose(std::mt19937& rng) {
        if (!ctl() || pick(rng, 60) == 0) return QStringLiteral("new") + answers(rng);
        const int k = pick(rng, 100);
        if (k < 30) {  // a gesture: press, a move or two, release
            QString s = QStringLiteral("drag ") + at(somewhere(rng));
            for (int i = 0, n = 1 + pick(rng, 2); i < n; ++i) s += QLatin1Char(' ') + at(somewhere(rng));
            if (pick(rng, 6) == 0) s += QStringLiteral(" shift");
            return s + (pick(rng, 2) ? answers(rng) : QString()) + (pick(rng, 4) == 0 ? dialog(rng) : QString());
        }
        if (k < 38) return QStringLiteral("click ") + at(somewhere(rng)) + (pick(rng, 2) ? answers(rng) : QString()) +
                           (pick(rng, 2) ? dialog(rng) : QString());
        if (k < 50) return QStringLiteral("action ") + QString::fromLatin1(kStates[pick(rng, std::size(kStates))]);
        if (k < 58) {
            static const char* const spacing[] = {"ActXiaoY", "ActDaY", "ActXiaoX", "ActDaX", "ActCopy", "ActPase",
                                                  "ActCopy", "ActPase"};
            return QStringLiteral("action ") + QString::fromLatin1(spacing[pick(rng, std::size(spacing))]);
        }
        if (k < 63) return QStringLiteral("action ") + QString::fromLatin1(kActions[pick(rng, std::size(kActions))]) +
                           answers(rng) + (pick(rng, 2) ? dialog(rng) : QString());
        if (k < 68) {  // the mouse alone: half a gesture, a double click, the right button
            static const char* const parts[] = {"press", "move", "release", "double", "right", "hover"};
            return QString::fromLatin1(parts[pick(rng, std::size(parts))]) + QLatin1Char(' ') + at(somewhere(rng)) +
                   (pick(rng, 2) ? answers(rng) : QString());
        }
        if (k < 72) return QStringLiteral("handle %1 %2 %3").arg(pick(rng, 3)).arg(pick(rng, 121) - 60).arg(pick(rng, 121) - 60) +
                           answers(rng);
        if (k < 75) return QStringLiteral("key ") + QString::fromLatin1(kKeys[pick(rng, std::size(kKeys))].name);
        if (k < 78) return QStringLiteral("scroll %1 %2").arg(pick(rng, 40)).arg(90 + pick(rng, 20));
        if (k < 85) {
            static const char* const fields[] = {"time", "time", "parallel", "diapause", "caption", "offset",
                                                 "horizontal", "nodeoffset", "nodey"};
            static const char* const values[] = {"0", "0.5", "1", "3", "6.5", "10", "-2", "0.3"};
            return QStringLiteral("edit %1 %2 %3").arg(QString::fromLatin1(fields[pick(rng, std::size(fields))]))
                .arg(pick(rng, 50)).arg(QString::fromLatin1(values[pick(rng, std::size(values))]));
        }
        if (k < 89 && ctl()->DrawState() != nsGlide) return QStringLiteral("action ActGlide");
        if (k < 89) return QStringLiteral("glide %1 %2 %3 %4 ").arg(2 + pick(rng, 2)).arg(2 + pick(rng, 2)).arg(1 + pick(rng, 2))
                               .arg(QString::fromLatin1(pick(rng, 2) ? "2" : "1.5")) + at(somewhere(rng)) + answers(rng);
        if (k < 94) return QStringLiteral("save and reopen");
        if (k < 96) return QStringLiteral("recent %1").arg(pick(rng, 3)) + answers(rng);
        // The preview: a few of its buttons, printing now and then.
        static const char ops[] = "-=+nbyYxXezowNLp";
        QString s = QStringLiteral("preview ");
        for (int i = 0, n = 1 + pick(rng, 4); i < n; ++i) s += QLatin1Char(ops[pick(rng, int(std::size(ops)) - 1)]);
        if (pick(rng, 4) == 0) s += QLatin1Char('p');
        return s;
    }

    // ---- Taking steps ---------------------------------------------------------------------------

    QPoint point(const QStringList& w, int i) const { return {w.value(i).toInt(), w.value(i + 1).toInt()}; }

    // Sends a key to whatever has the focus in the window, the control when nothing has.
    void key(int code, Qt::KeyboardModifiers modifiers) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = ctl() ? static_cast<QWidget*>(ctl()) : static_cast<QWidget*>(win.get());
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers);
        QApplication::sendEvent(target, &release);
    }

    // A drag of one of the drag handles, when it shows, by (dx, dy).
    void dragHandle(int kind, int dx, int dy) {
        if (!ctl()) return;
        TLankPanel* h = ctl()->Handle(TLankPanel::Kind(kind));
        if (!h || !h->isVisible()) return;
        const QPoint grab(4, 4), to = h->pos() + grab + QPoint(dx, dy);
        uitest::press(h, grab);
        uitest::move(h, to - h->pos());
        uitest::release(h, to - h->pos());
    }

    void editModel(const QStringList& w) {
        if (!ctl()) return;
        TQMRNetwork& net = ctl()->Network();
        const QString field = w.value(1);
        const int i = w.value(2).toInt();
        const double v = w.value(3).toDouble();
        if (field.startsWith(QLatin1String("node"))) {
            if (net.Nodes().Count() == 0) return;
            TNodeItem* n = net.Nodes()[i % net.Nodes().Count()];
            if (field == QLatin1String("nodey")) n->SetNodeY(n->NodeY() + int(v));
            else n->SetOffset(v);
            return;
        }
        if (net.Works().Count() == 0) return;
        TWorkItem* work = net.Works()[i % net.Works().Count()];
        if (field == QLatin1String("time")) work->SetContinueTime(std::max(0.0, v));
        else if (field == QLatin1String("parallel")) work->SetParallelTime(std::max(0.0, v));
        else if (field == QLatin1String("diapause")) work->SetDiapause(std::max(0.0, v));
        else if (field == QLatin1String("caption")) work->SetCaption(QStringLiteral("工序") + w.value(3));
        else if (field == QLatin1String("offset")) work->SetOffset(int(v));
        else if (field == QLatin1String("horizontal")) work->SetHorizontalLine(v > 0);
        else ADD_FAILURE() << "unknown field " << field.toStdString();
    }

    // Saves through the commands, checks the file holds the network, opens it again and checks
    // that it reads back to the same bytes, and that a second save writes the same bytes.
    void saveAndReopen() {
        if (!ctl()) return;
        const QByteArray before = SaveNetworkToBytes(ctl()->Network());
        prompts->answers = {platform::IDYES};  // overwrite the earlier file
        action(QStringLiteral("ActSaveAs"))->trigger();
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray first = f.readAll();
        f.close();
        EXPECT_EQ(first, before) << "the saved file is not the network";
        EXPECT_FALSE(ctl()->Network().Modified);
        prompts->answers.clear();
        action(QStringLiteral("ActOpen"))->trigger();
        ASSERT_TRUE(ctl());
        EXPECT_EQ(SaveNetworkToBytes(ctl()->Network()), first) << "the network reads back otherwise";
        action(QStringLiteral("ActSave"))->trigger();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), first) << "a second save writes other bytes";
    }

    void perform(const QString& whole) {
        const QStringList parts = whole.split(QStringLiteral(" ; "));
        prompts->answers.clear();
        dialogPlan.clear();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            QStringList w = parts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString kind = w.takeFirst();
            if (kind == QLatin1String("answers"))
                for (const QString& a : w) prompts->answers.push_back(a.toInt());
            else if (kind == QLatin1String("dialog")) dialogPlan = w;
        }
        const QString step = parts[0];
        const QStringList w = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString c = w.value(0);
        QWidget* target = ctl();
        if (c == QLatin1String("new")) {
            action(QStringLiteral("ActNew"))->trigger();
        } else if (c == QLatin1String("action")) {
            QAction* a = action(w.value(1));
            if (!a) {
                ADD_FAILURE() << "no command " << w.value(1).toStdString();
                return;
            }
            // A modal box of its own (the about box) is closed once it shows.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (QWidget* m = QApplication::activeModalWidget()) m->close();
            });
            closer.start(0);
            if (a->isEnabled() && (w.value(1) == QLatin1String("ActPase") || w.value(1) == QLatin1String("ActCopy"))) {
                // An enabled paste changes the network and a copy fills the buffer, or a message says why not.
                const QByteArray bytes = SaveNetworkToBytes(ctl()->Network());
                const TGlideTemplet* buffer = ctl()->Network().CopyBuffer();
                const size_t asked = prompts->asked.size();
                a->trigger();
                const bool acted = w.value(1) == QLatin1String("ActPase") ? SaveNetworkToBytes(ctl()->Network()) != bytes
                                                                           : ctl()->Network().CopyBuffer() != buffer;
                EXPECT_TRUE(acted || prompts->asked.size() > asked) << w.value(1).toStdString() << " did nothing";
            } else if (a->isEnabled()) {
                a->trigger();
            } else {
                const QByteArray bytes = ctl() ? SaveNetworkToBytes(ctl()->Network()) : QByteArray();
                const TNetworkControl* was = ctl();
                a->trigger();
                EXPECT_EQ(ctl(), was) << "a disabled command acted";
                if (ctl() && ctl() == was) {
                    EXPECT_EQ(SaveNetworkToBytes(ctl()->Network()), bytes) << "a disabled command acted";
                }
            }
            // Leaving the program is not a step: the window comes back.
            if (!win->isVisible()) win->show();
        } else if (!target) {
            // No network open: the gestures have nothing to act on.
        } else if (c == QLatin1String("drag") || c == QLatin1String("click")) {
            const bool shift = w.last() == QLatin1String("shift");
            const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
            const qsizetype points = (w.size() - 1 - (shift ? 1 : 0)) / 2;
            uitest::press(target, point(w, 1), Qt::LeftButton, mods);
            QPoint last = point(w, 1);
            for (qsizetype i = 1; i < points && ctl() == target; ++i) {
                last = point(w, int(1 + 2 * i));
                uitest::move(target, last);
            }
            if (ctl() == target) uitest::release(target, last, Qt::LeftButton, mods);
        } else if (c == QLatin1String("press")) {
            uitest::press(target, point(w, 1));
        } else if (c == QLatin1String("move")) {
            uitest::move(target, point(w, 1));
        } else if (c == QLatin1String("hover")) {
            uitest::move(target, point(w, 1), Qt::NoButton);
        } else if (c == QLatin1String("release")) {
            uitest::release(target, point(w, 1));
        } else if (c == QLatin1String("double")) {
            uitest::press(target, point(w, 1));
            uitest::release(target, point(w, 1));
            uitest::doubleClick(target, point(w, 1));
            if (ctl() == target) uitest::release(target, point(w, 1));
        } else if (c == QLatin1String("right")) {
            uitest::press(target, point(w, 1), Qt::RightButton);
            if (ctl() == target) uitest::release(target, point(w, 1), Qt::RightButton);
        } else if (c == QLatin1String("handle")) {
            dragHandle(w.value(1).toInt(), w.value(2).toInt(), w.value(3).toInt());
        } else if (c == QLatin1String("key")) {
            const auto* k = std::find_if(std::begin(kKeys), std::end(kKeys),
                                         [&](const auto& k) { return w.value(1) == QLatin1String(k.name); });
            if (k == std::end(kKeys)) ADD_FAILURE() << "unknown key " << step.toStdString();
            else key(k->code, k->modifiers);
        } else if (c == QLatin1String("scroll")) {
            win->HorzScrollBar()->setValue(w.value(1).toInt());
            win->VertScrollBar()->setValue(w.value(2).toInt());
        } else if (c == QLatin1String("edit")) {
            editModel(w);
        } else if (c == QLatin1String("glide")) {
            glidePlan = w.mid(1, 4);
            uitest::press(target, point(w, 5));
            if (ctl() == target) uitest::release(target, point(w, 5));
            glidePlan.clear();
        } else if (c == QLatin1String("save")) {
            saveAndReopen();
        } else if (c == QLatin1String("recent")) {
            const auto items = win->RecentFiles()->Items();
            if (w.value(1).toInt() < items.size()) items[w.value(1).toInt()]->trigger();
        } else if (c == QLatin1String("preview")) {
            previewPlan = w.value(1);
            action(QStringLiteral("ActNetWorkMap"))->trigger();
            previewPlan.clear();
        } else {
            ADD_FAILURE() << "unknown step " << step.toStdString();
        }
        QApplication::processEvents();
    }

    // ---- Checks -------------------------------------------------------------------------------

    // Messages shown since `from` that a reader of Chinese could not read: empty, or with Latin
    // words beyond the file names they quote.
    QString unreadableMessage(size_t from) const {
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]")),
            quoted(QStringLiteral("“[^”]*”|\"[^\"]*\""));
        for (size_t i = from; i < prompts->asked.size(); ++i) {
            QString text = prompts->asked[i].text;
            const QString shown = text;
            text.remove(file()).remove(dir.path()).remove(QStringLiteral(".nwm")).remove(QStringLiteral(".CHM"));
            text = text.section(QStringLiteral("\n（出错位置："), 0, 0);
            text.remove(quoted);  // what the user typed, quoted back
            if (text.trimmed().isEmpty() || text.contains(latin)) return QStringLiteral("message: ") + shown;
        }
        return QString();
    }

    // Where the open network's schedule differs from one computed afresh from its saved bytes.
    QString staleSchedule() const {
        if (!ctl()) return QString();
        const TQMRNetwork& net = ctl()->Network();
        if (const QString b = brokenLinks(net); !b.isEmpty()) return b;
        const QByteArray bytes = SaveNetworkToBytes(net);
        std::unique_ptr<TQMRNetwork> fresh;
        try {
            fresh = LoadNetworkFromBytes(bytes);
        } catch (const platform::UserError& e) {
            return QStringLiteral("the saved network does not read back: ") + e.message();
        }
        if (SaveNetworkToBytes(*fresh) != bytes) return QStringLiteral("the saved network reads back otherwise");
        fresh->Recompute();
        const QStringList now = scheduleOf(net), afresh = scheduleOf(*fresh);
        for (qsizetype i = 0; i < std::max(now.size(), afresh.size()); ++i)
            if (now.value(i) != afresh.value(i))
                return QStringLiteral("schedule: \"%1\", afresh \"%2\"").arg(now.value(i), afresh.value(i));
        return QString();
    }

    void paint() {
        if (ctl()) {
            ctl()->repaint();
            ctl()->Picture();
        }
        QApplication::processEvents();
    }

    // A step with its places named: {n<id>} is the centre of the node of that NewID, {n<id>+<dx>}
    // a point dx pixels right of it, {w<index>} the middle of that work's first leg.
    QString resolve(QString step) const {
        static const QRegularExpression place(QStringLiteral(R"(\{([nw])(\d+)(?:\+(\d+))?\})"));
        for (QRegularExpressionMatch m = place.match(step); m.hasMatch() && ctl(); m = place.match(step)) {
            const TQMRNetwork& net = ctl()->Network();
            const int k = m.captured(2).toInt();
            QPoint p;
            if (m.captured(1) == QLatin1String("n")) {
                if (const TNodeItem* n = net.Nodes().FindNode(k)) p = uitest::qp(ctl()->NodePoint(n) + ctl()->GetOrigin());
                p.rx() += m.captured(3).toInt();
            } else if (k < net.Works().Count()) {
                const TWorkItem* w = net.Works()[k];
                const TNodeItem* a = net.Nodes().FindNode(w->PriorNode());
                const TNodeItem* b = net.Nodes().FindNode(w->NextNode());
                if (a && b) p = {(ctl()->NodePoint(a).X + ctl()->NodePoint(b).X) / 2 + ctl()->GetOrigin().X,
                                 ctl()->NodePoint(a).Y + ctl()->GetOrigin().Y};
            }
            step.replace(m.capturedStart(), m.capturedLength(), at(p));
        }
        return step;
    }

    // Takes the steps `next` gives until it gives none, painting and checking after each; the
    // first failure stops it with the steps taken.
    void run(const std::function<QString()>& next) {
        QStringList done;
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        auto failed = [&] { return result->total_part_count() > before; };
        const bool trace = qEnvironmentVariableIsSet("AG_COMMAND_TRACE");
        for (QString step = next(); !step.isEmpty(); step = next()) {
            step = resolve(step);
            done << step;
            if (trace) std::fprintf(stderr, "%s\n", qPrintable(step));
            const size_t asked = prompts->asked.size();
            perform(step);
            if (trace && ctl()) {
                const TQMRNetwork& net = ctl()->Network();
                std::fprintf(stderr, "    %d works, %d nodes, state %d, %zu messages\n", net.Works().Count(),
                             net.Nodes().Count(), int(ctl()->DrawState()), prompts->asked.size());
                if (const TWorkItem* w = net.Works().Count() ? net.Works().GetSelectedWork() : nullptr)
                    std::fprintf(stderr, "    selected %s %d->%d d %g p %g s %g offset %d\n", qPrintable(w->Caption()),
                                 w->PriorNode(), w->NextNode(), double(w->ContinueTime()), double(w->ParallelTime()),
                                 double(w->Diapause()), w->Offset());
            }
            // A gesture that let go of the button lets go of the mouse.
            static const QRegularExpression released(QStringLiteral("^(drag|click|release|double|right|glide) "));
            if (step.contains(released)) {
                EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the mouse stays grabbed";
            }
            if (!failed()) {
                EXPECT_EQ(unreadableMessage(asked).toStdString(), "");
                EXPECT_EQ(staleSchedule().toStdString(), "");
            }
            if (!failed()) paint();
            if (failed()) {
                ADD_FAILURE() << "after the steps:\n" << done.join(QLatin1Char('\n')).toStdString();
                return;
            }
        }
    }

    QTemporaryDir dir;
    QString oldFolder;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    platform::TScriptedPrinter* printer = nullptr;
    std::unique_ptr<platform::TPrinter> oldPrinter;
    TDialogServices oldServices;
    std::unique_ptr<TFrmMain> win;
    QStringList dialogPlan, glidePlan;
    QString previewPlan;
};

}  // namespace

TEST_F(RandomCommands, SequencesKeepTheScheduleAndTheSavedNetwork) {
    // AG_COMMAND_REPLAY names a file of steps, one a line, taken instead.
    if (auto replay = randomsteps::replayed("AG_COMMAND")) {
        QStringList& steps = *replay;
        run([&] { return steps.isEmpty() ? QString() : steps.takeFirst(); });
        return;
    }
    const auto [first, count] = randomsteps::seeds("AG_COMMAND");
    const int length = qEnvironmentVariableIsSet("AG_COMMAND_STEPS") ? qEnvironmentVariableIntValue("AG_COMMAND_STEPS") : 250;
    for (unsigned seed = first; seed < first + count && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        int steps = length;
        run([&] { return steps-- > 0 ? choose(rng) : QString(); });
        // The next seed starts from a fresh network.
        if (ctl()) ctl()->Network().Modified = false;
        perform(QStringLiteral("new"));
    }
}

// Values typed in the dialogs that a network file cannot hold are refused with a message where
// they are typed: the network saved afterwards opens again.
TEST_F(RandomCommands, ValuesAFileCannotHoldAreRefusedWhereTheyAreTyped) {
    const struct {
        const char* name;
        QStringList steps;
    } cases[] = {
        {"a duration below zero", {"action ActSeaech", "click {w0} ; dialog time -1 ok"}},
        {"a duration of millions of days", {"action ActSeaech", "click {w0} ; dialog time 2000000 ok"}},
        {"a lag of millions of days", {"action ActSeaech", "click {w0} ; dialog diapause -2000000 cancel"}},
        {"an overlap of millions of days", {"action ActSeaech", "click {w0} ; dialog parallel 1e7 ok"}},
        {"a node offset of millions of days", {"action ActSeaech", "click {n2} ; dialog nodeoffset 3e6 ok"}},
        {"a node lane beyond any drawing", {"action ActSeaech", "click {n2} ; dialog nodey 2000000 ok"}},
        {"a flow-line rhythm of millions of days", {"action ActGlide", "glide 2 2 1 1e7 {n2}"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QStringList steps = {"new ; answers 7", "drag {n1} {n1+100}"};
        steps << k.steps << "save and reopen";
        qsizetype i = 0;
        const size_t asked = prompts->asked.size();
        run([&] { return i < steps.size() ? steps[i++] : QString(); });
        ASSERT_TRUE(ctl());
        EXPECT_EQ(ctl()->Network().Works().Count(), 1);
        EXPECT_EQ(ctl()->Network().GetProjectDuration(), 10.0f);
        EXPECT_GT(prompts->asked.size(), asked) << "no message said why";
    }
}

// A recent file chosen while the open network is unsaved: the save question's Yes saves it as
// the very file chosen, which takes that entry out of the list while it is being clicked.
TEST_F(RandomCommands, ChoosingTheRecentFileTheSaveQuestionSavesOverOpensIt) {
    const QStringList steps = {"new ; answers 7", "drag {n1} {n1+100}", "save and reopen", "new ; answers 7",
                               "drag {n1} {n1+50}", "recent 0 ; answers 6 6"};
    qsizetype i = 0;
    run([&] { return i < steps.size() ? steps[i++] : QString(); });
    QApplication::processEvents();
    ASSERT_TRUE(ctl());
    EXPECT_EQ(win->CurrentFileName(), file());
    EXPECT_EQ(ctl()->Network().GetProjectDuration(), 5.0f);
    EXPECT_FALSE(ctl()->Network().Modified);
    for (const TQOpenFileMenuItem* item : win->RecentFiles()->Items()) EXPECT_NE(item->FileName(), file());
}

// A work of the longest duration a file holds: the thumbnail does not try to record a page of
// ten million pixels (its rulers took minutes and gigabytes), and the network still saves.
TEST_F(RandomCommands, AProjectOfCenturiesLeavesTheThumbnailEmpty) {
    const QStringList steps = {"new ; answers 7", "drag {n1} {n1+100}", "action ActSeaech",
                               "click {w0} ; dialog time 1000000 ok", "save and reopen"};
    qsizetype i = 0;
    run([&] { return i < steps.size() ? steps[i++] : QString(); });
    ASSERT_TRUE(ctl());
    EXPECT_EQ(ctl()->Network().GetProjectDuration(), 1e6f);
    ASSERT_TRUE(win->ThumbnailForm()->isVisible());
    EXPECT_TRUE(win->ThumbnailForm()->Thumbnail().boundingRect().isEmpty());
}

// Stretch zones overlap where nodes' negative offsets pull later times back; a rubber line over
// both zones took their common part twice and added a work of less than nothing. The steps are
// those of the random sequence that found it.
TEST_F(RandomCommands, ARubberLineOverOverlappingZonesLastsNoLessThanNothing) {
    QFile f(QStringLiteral(ARROWGRAM_UI_TEST_DIR "/steps/rubber-line-over-overlapping-zones.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList steps = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run([&] { return steps.isEmpty() ? QString() : steps.takeFirst(); });
}

// A short piece of a work line between two close vertical lines: the tail after its bridge gap ran
// back over the crossing and was cut back into the piece without end, and the window hung taking
// all memory while drawing its thumbnail. The steps are those of the random sequence that found it.
TEST_F(RandomCommands, AShortPieceBetweenTwoCloseLinesIsDrawn) {
    QFile f(QStringLiteral(ARROWGRAM_UI_TEST_DIR "/steps/short-piece-between-two-close-lines.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList steps = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run([&] { return steps.isEmpty() ? QString() : steps.takeFirst(); });
}
