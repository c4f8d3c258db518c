// The editor's table commands driven in long random sequences, mixed with typing, cursor moves,
// undo, redo and saving, painting after every step. More seeds run when TABLE_COMMAND_SEEDS
// asks for them (a count, or "first:count"); TABLE_COMMAND_TRACE prints each step as it is
// taken, and TABLE_COMMAND_REPLAY takes the steps from a file.
#include "random_steps.h"
#include "fileformats.h"
#include "paginator.h"
#include "testfiles.h"
#include "wordeditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <algorithm>
#include <random>

namespace {

// The keys that move the cursor, by the names the steps give them.
const struct {
    const char* name;
    int code;
} kKeys[] = {{"up", Qt::Key_Up},     {"down", Qt::Key_Down}, {"left", Qt::Key_Left},
             {"right", Qt::Key_Right}, {"home", Qt::Key_Home}, {"end", Qt::Key_End}};

// RTF with neighbouring runs of the same written format joined: typing can leave two runs whose
// formats differ only in what no file keeps.
std::string joinedRuns(const QByteArray& rtf) {
    static const QRegularExpression pair(QStringLiteral(R"(\{(\\plain[^ {}]*) ([^{}]*)\}\{\1 )"));
    QString text = QString::fromLatin1(rtf);
    for (QString before; before != text;) {
        before = text;
        text.replace(pair, QStringLiteral("{\\1 \\2"));
    }
    return text.toStdString();
}

class TableCommands : public ::testing::Test {
protected:
    void SetUp() override {
        box.resize(640, 360);
        box.CreateObject();
        box.DoVerb();
        box.show();
        QApplication::processEvents();
        editor = box.editor();
        edit = editor->textEdit();
        doc = box.OleObject();
    }

    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(edit, &press);
    }
    void type(const QString& text) { key(0, Qt::NoModifier, text); }
    void paint() { edit->viewport()->repaint(); }

    // Saves the document as a section is stored, checks that the file reads back to the same
    // document, and opens it again in the editor as a section is opened.
    void saveAndReopen(const QString& name) {
        doc->SaveAs(name);
        const std::string bytes = joinedRuns(wp::writeRtf(*doc));
        wp::Document back;
        back.Open(name);
        EXPECT_EQ(back.Range().Text(), doc->Range().Text());
        EXPECT_EQ(joinedRuns(wp::writeRtf(back)), bytes);
        doc->Range().SetText(QString());
        doc->Range().InsertFile(name);
        doc->UndoClear();
        EXPECT_EQ(doc->Range().Text(), back.Range().Text());
        EXPECT_EQ(joinedRuns(wp::writeRtf(*doc)), bytes);
    }

    // The text with its tables' places, for tracing.
    QString shown() const {
        QString text = doc->Range().Text().replace(QLatin1Char('\r'), QLatin1Char('/')).replace(QLatin1Char('\a'), QLatin1Char('|'));
        for (QTextFrame* frame : doc->textDocument()->rootFrame()->childFrames())
            if (const auto* t = qobject_cast<const QTextTable*>(frame))
                text += QStringLiteral(" [%1..%2 %3x%4]").arg(t->firstPosition()).arg(t->lastPosition()).arg(t->rows()).arg(t->columns());
        return text;
    }

    // Every table's grid is whole: each place holds a cell that knows its place.
    QString brokenTable() const {
        for (QTextFrame* frame : doc->textDocument()->rootFrame()->childFrames()) {
            const auto* t = qobject_cast<const QTextTable*>(frame);
            if (!t) continue;
            for (int r = 0; r < t->rows(); ++r)
                for (int col = 0; col < t->columns(); ++col) {
                    const QTextTableCell cell = t->cellAt(r, col);
                    if (!cell.isValid() || cell.row() > r || cell.column() > col ||
                        cell.row() + cell.rowSpan() <= r || cell.column() + cell.columnSpan() <= col)
                        return QStringLiteral("table at %1, %2x%3: no cell at %4,%5")
                            .arg(t->firstPosition()).arg(t->rows()).arg(t->columns()).arg(r).arg(col);
                }
        }
        return QString();
    }

    // Where the view's layout of a table differs from laying the document out afresh.
    QString staleLayout() const {
        QTextDocument* text = edit->document();
        std::vector<QRectF> before;
        const QList<QTextFrame*> frames = text->rootFrame()->childFrames();
        for (QTextFrame* frame : frames) before.push_back(text->documentLayout()->frameBoundingRect(frame));
        text->markContentsDirty(0, text->characterCount());
        for (size_t i = 0; i < before.size(); ++i) {
            const QRectF now = text->documentLayout()->frameBoundingRect(frames[qsizetype(i)]);
            if (now != before[i])
                return QStringLiteral("table at %1 laid out %2 high, afresh %3")
                    .arg(frames[qsizetype(i)]->firstPosition()).arg(before[i].height()).arg(now.height());
        }
        return QString();
    }

    // Where the engine's pages, laid out step by step with the placements they keep, differ
    // from pages laid out afresh.
    QString stalePages() {
        wp::Paginator& pages = doc->paginator();
        wp::Paginator fresh(doc->textDocument());
        fresh.setBody(pages.bodyWidth(), pages.bodyHeight());
        if (pages.pageCount() != fresh.pageCount())
            return QStringLiteral("%1 pages, afresh %2").arg(pages.pageCount()).arg(fresh.pageCount());
        for (QTextBlock b = doc->textDocument()->begin(); b.isValid(); b = b.next()) {
            const wp::Paginator::Location kept = pages.locate(b.position()), now = fresh.locate(b.position());
            if (kept.page != now.page || kept.line != now.line || kept.y != now.y)
                return QStringLiteral("paragraph at %1 on page %2 line %3, afresh page %4 line %5")
                    .arg(b.position()).arg(kept.page).arg(kept.line).arg(now.page).arg(now.line);
        }
        return QString();
    }

    // A random step, as words `perform` reads.
    QString choose(std::mt19937& rng) {
        auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        static const char* const simple[] = {"row above", "row below", "column left", "column right",
                                             "delete row", "delete column", "enter", "backspace",
                                             "delete", "undo", "redo", "tab", "save and reopen",
                                             "shift tab", "ctrl tab"};
        switch (pick(9)) {
        case 0: return QStringLiteral("insert table %1 %2").arg(1 + pick(3)).arg(1 + pick(3));
        case 1: return pick(5) == 0 ? QStringLiteral("delete table") : QString::fromUtf8(simple[4 + pick(2)]);
        case 2: return QString::fromUtf8(simple[pick(4)]);
        case 3: return QString::fromUtf8(simple[pick(std::size(simple))]);
        case 8: return QString::fromUtf8(simple[9 + pick(2)]);
        case 4: {
            static const char* const texts[] = {"a", "r1", "表格", "x y"};
            return QStringLiteral("type ") + QString::fromUtf8(texts[pick(4)]);
        }
        case 5:
        case 6: {
            return QStringLiteral("key %1%2").arg(QString::fromUtf8(kKeys[pick(std::size(kKeys))].name),
                                                   pick(4) == 0 ? QStringLiteral(" shift") : QString());
        }
        default: {
            // Anywhere, now and then with a selection.
            const int length = doc->textDocument()->characterCount();
            const int at = pick(length);
            return QStringLiteral("cursor %1 %2").arg(pick(3) == 0 ? pick(length) : at).arg(at);
        }
        }
    }

    void perform(const QString& step) {
        const QStringList w = step.split(QLatin1Char(' '));
        if (step.startsWith(QLatin1String("insert table"))) editor->insertTable(w[2].toInt(), w[3].toInt());
        else if (step == QLatin1String("row above")) editor->insertRow(false);
        else if (step == QLatin1String("row below")) editor->insertRow(true);
        else if (step == QLatin1String("column left")) editor->insertColumn(false);
        else if (step == QLatin1String("column right")) editor->insertColumn(true);
        else if (step == QLatin1String("delete row")) editor->deleteRow();
        else if (step == QLatin1String("delete column")) editor->deleteColumn();
        else if (step == QLatin1String("delete table")) editor->deleteTable();
        else if (step.startsWith(QLatin1String("type "))) type(step.mid(5));
        else if (step == QLatin1String("enter")) key(Qt::Key_Return);
        else if (step == QLatin1String("backspace")) key(Qt::Key_Backspace);
        else if (step == QLatin1String("delete")) key(Qt::Key_Delete);
        else if (step == QLatin1String("undo")) edit->undo();
        else if (step == QLatin1String("redo")) edit->redo();
        else if (step == QLatin1String("tab")) key(Qt::Key_Tab);
        else if (step == QLatin1String("shift tab")) key(Qt::Key_Backtab, Qt::ShiftModifier);
        else if (step == QLatin1String("ctrl tab")) key(Qt::Key_Tab, Qt::ControlModifier);
        else if (step == QLatin1String("save and reopen")) saveAndReopen(dir.filePath(QStringLiteral("section.rtf")));
        else if (w[0] == QLatin1String("key")) {
            const auto* k = std::find_if(std::begin(kKeys), std::end(kKeys),
                                         [&](const auto& k) { return w[1] == QLatin1String(k.name); });
            if (k == std::end(kKeys)) ADD_FAILURE() << "unknown key " << step.toStdString();
            else key(k->code, w.size() > 2 ? Qt::ShiftModifier : Qt::NoModifier);
        }
        else if (w[0] == QLatin1String("cursor")) {
            const int last = doc->textDocument()->characterCount() - 1;
            QTextCursor c(doc->textDocument());
            c.setPosition(std::min(w[1].toInt(), last));
            c.setPosition(std::min(w[2].toInt(), last), QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
        } else ADD_FAILURE() << "unknown step " << step.toStdString();
    }

    // Takes the steps `next` gives until it gives none, painting after each; the first failure
    // stops it with the steps taken.
    void run(const std::function<QString()>& next) {
        saveAndReopen(dir.filePath(QStringLiteral("empty.rtf")));  // a fresh section
        QStringList done;
        // Failures of this run only: a table of cases runs one after another.
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        auto failed = [&] { return result->total_part_count() > before; };
        // A crash leaves no failure to read: the steps can be traced as they are taken.
        const bool trace = qEnvironmentVariableIsSet("TABLE_COMMAND_TRACE");
        for (QString step = next(); !step.isEmpty(); step = next()) {
            done << step;
            if (trace) std::fprintf(stderr, "%s\n", qPrintable(step));
            perform(step);
            if (trace) std::fprintf(stderr, "    %s (cursor %d)\n", qPrintable(shown()), edit->textCursor().position());
            EXPECT_EQ(brokenTable().toStdString(), "");
            EXPECT_EQ(staleLayout().toStdString(), "");
            EXPECT_EQ(stalePages().toStdString(), "");
            if (!failed()) {
                paint();
                // Reading the text walks every table's cells.
                doc->Range().Text();
            }
            if (failed()) {
                ADD_FAILURE() << "after the steps:\n" << done.join(QLatin1Char('\n')).toStdString();
                return;
            }
        }
    }

    wp::WordContainer box;
    wp::WordEditor* editor = nullptr;
    QTextEdit* edit = nullptr;
    wp::Document* doc = nullptr;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(TableCommands, RandomSequencesNeitherCrashNorLoseTheDocumentOnSaving) {
    // TABLE_COMMAND_REPLAY names a file of steps, one a line, taken instead.
    if (auto replay = randomsteps::replayed("TABLE_COMMAND")) {
        QStringList& steps = *replay;
        run([&] { return steps.isEmpty() ? QString() : steps.takeFirst(); });
        return;
    }
    const auto [first, count] = randomsteps::seeds("TABLE_COMMAND");
    for (unsigned seed = first; seed < first + count && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        int steps = 700;
        run([&] { return steps-- > 0 ? choose(rng) : QString(); });
    }
}

// The commands that take a table's first row or column, and undoing them: the view lays the
// table out anew at once (a stale layout crashed the next paint).
TEST_F(TableCommands, RemovingTheFirstRowOrColumnLaysTheTableOutAgain) {
    const struct {
        const char* name;
        QStringList steps;
    } cases[] = {
        {"first column, then a row", {"insert table 2 2", "type r1", "key down", "type r2",
                                       "delete column", "delete row"}},
        {"first row, then undo", {"type x", "enter", "insert table 2 1", "delete row", "undo", "redo"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        qsizetype i = 0;
        run([&] { return i < k.steps.size() ? k.steps[i++] : QString(); });
    }
}
