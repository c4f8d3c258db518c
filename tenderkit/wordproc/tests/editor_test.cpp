// The editor view and its container.
#include "testfiles.h"
#include "fileformats.h"
#include "wordeditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QScreen>
#include <QTextTable>
#include <QToolBar>
#include <gtest/gtest.h>

using wp::WordContainer;

TEST(WordContainer, StatesFollowLoadingRunningAndActivation) {
    WordContainer box;
    EXPECT_EQ(box.State(), WordContainer::osEmpty);
    EXPECT_THROW(box.OleObject(), wp::WordError);
    box.CreateObject();
    EXPECT_EQ(box.State(), WordContainer::osLoaded);
    box.Run();
    EXPECT_EQ(box.State(), WordContainer::osRunning);
    box.DoVerb(WordContainer::ovPrimary);
    EXPECT_EQ(box.State(), WordContainer::osUIActive);
    ASSERT_NE(box.editor(), nullptr);
    EXPECT_EQ(box.editor()->textEdit()->document(), box.OleObject()->textDocument());
    box.Close();
    EXPECT_EQ(box.State(), WordContainer::osLoaded);
    box.DestroyObject();
    EXPECT_EQ(box.State(), WordContainer::osEmpty);
}

namespace {
// A shown editor: the container sized, its document created and activated.
class WordEditor : public ::testing::Test {
protected:
    void SetUp() override {
        box.resize(760, 420);
        box.CreateObject();
        box.DoVerb();
    }
    // Shows the container and keeps its picture for a look.
    void screenshot(const QString& name) {
        box.show();
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral("screenshots"));
        box.grab().save(QStringLiteral("screenshots/") + name);
    }
    WordContainer box;
    QTemporaryDir dir;
};

// A two-cell table and a paragraph after it.
const QByteArray kTableFile =
    "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell\\pard\\intbl b\\cell\\row\\pard x\\par}";
}  // namespace

TEST_F(WordEditor, EditsGoThroughTheEngineRules) {
    wp::Document* doc = box.OleObject();
    QTextEdit* edit = box.editor()->textEdit();

    doc->Range().InsertAfter(QStringLiteral("第 一 章 总则\r\f正文"));
    doc->Paragraphs().Item(1).SetStyle(wp::wdStyleHeading1);
    // Enter at the end of the heading starts a normal paragraph.
    QTextCursor c(doc->textDocument());
    c.setPosition(8);
    edit->setTextCursor(c);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("第 一 章 总则\r\r\f正文\r"));
    EXPECT_EQ(doc->Paragraphs().Item(2).Style(), wp::wdStyleNormal);
    // Enter inside the paragraph holding the break keeps a single break.
    c.setPosition(9);
    edit->setTextCursor(c);
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(doc->Sections().Count(), 2);

    // Tool bar formatting lands on the selection.
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    box.editor()->setBold(true);
    box.editor()->setFontSize(22);
    box.editor()->setAlignment(wp::wdAlignParagraphCenter);
    box.editor()->setColor(QColor(0xFF0000));
    EXPECT_NE(doc->Range(0, 1).Font().Bold(), 0);
    EXPECT_DOUBLE_EQ(doc->Range(0, 1).Font().Size(), 22);
    EXPECT_EQ(doc->Range(0, 1).Font().ColorIndex(), 6);
    EXPECT_EQ(doc->Range(4, 4).Font().Bold(), 0);
    EXPECT_EQ(doc->Paragraphs().Item(1).Format().Alignment(), wp::wdAlignParagraphCenter);

    // The selection's InsertFile inserts at the editor's cursor.
    const QString name = wptest::writeFile(dir, QStringLiteral("a.txt"), "插入");
    c.setPosition(doc->Range().End() - 1);
    edit->setTextCursor(c);
    doc->ActiveWindow().Selection().InsertFile(name);
    EXPECT_TRUE(doc->Range().Text().endsWith(QStringLiteral("正文插入\r")));

    screenshot(QStringLiteral("word_editor.png"));
}

namespace {
void type(QTextEdit* edit, const QString& text) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &key);
}

QTextTable* onlyTable(wp::Document* doc) {
    const auto frames = doc->textDocument()->rootFrame()->childFrames();
    return frames.size() == 1 ? qobject_cast<QTextTable*>(frames.front()) : nullptr;
}
}  // namespace

// A section shown read-only (none chosen yet, or one kept as it was) takes no formatting: the
// bar's commands are disabled, and triggered anyway they change nothing.
TEST_F(WordEditor, FormattingCommandsFollowTheReadOnlyState) {
    wp::Document* doc = box.OleObject();
    wp::WordEditor* editor = box.editor();
    QTextEdit* edit = editor->textEdit();
    doc->Range().InsertAfter(QStringLiteral("施工组织设计"));
    QTextCursor c(doc->textDocument());
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    QList<QAction*> formatting;
    for (QAction* a : editor->toolBar()->actions())
        if (!a->isSeparator() && !a->text().isEmpty()) formatting << a;
    ASSERT_GE(formatting.size(), 8);  // bold, italic, underline, four alignments, colour
    QList<QWidget*> boxes;
    for (QAction* a : editor->toolBar()->actions())
        if (QWidget* w = editor->toolBar()->widgetForAction(a); w && !a->isSeparator() && a->text().isEmpty())
            boxes << w;
    ASSERT_GE(boxes.size(), 3);  // font, size, table

    edit->setReadOnly(true);
    for (QAction* a : formatting) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QWidget* w : boxes) EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    const QString before = doc->textDocument()->toHtml();
    for (QAction* a : formatting)
        if (a->text() != QStringLiteral("字体颜色")) a->trigger();
    EXPECT_EQ(doc->textDocument()->toHtml(), before);

    edit->setReadOnly(false);
    for (QAction* a : formatting) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    for (QWidget* w : boxes) EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
}

// A table a file brings into a shown document reaches the editor's layout at once; only a
// document without a view lets Qt rebuild its frame tree later.
TEST_F(WordEditor, AFileWithATableGoesIntoAShownDocumentAtOnce) {
    const QString name = wptest::writeFile(dir, QStringLiteral("table.rtf"), kTableFile);
    wp::Document* shown = box.OleObject();
    shown->Range().InsertFile(name);
    EXPECT_EQ(shown->heldDocument()->rootFrame()->childFrames().size(), 1);
    EXPECT_GT(box.editor()->textEdit()->document()->documentLayout()->documentSize().height(), 0);

    wp::Document headless;
    headless.Range().InsertFile(name);
    EXPECT_TRUE(headless.heldDocument()->rootFrame()->childFrames().isEmpty());
    EXPECT_EQ(headless.textDocument()->rootFrame()->childFrames().size(), 1);
    EXPECT_EQ(headless.Range().Text(), shown->Range().Text());
}

// A file starting with a table, inserted at the cursor in an empty paragraph, follows the
// paragraph before it in the shown document: no empty paragraph appears between them.
TEST_F(WordEditor, AFileStartingWithATableFollowsTheParagraphAtTheCursor) {
    const QString name = wptest::writeFile(dir, QStringLiteral("table.rtf"), kTableFile);
    wp::Document* doc = box.OleObject();
    QTextEdit* edit = box.editor()->textEdit();
    doc->Range().InsertAfter(QStringLiteral("前文\r"));
    QTextCursor c(doc->textDocument());
    c.setPosition(3);
    edit->setTextCursor(c);
    doc->ActiveWindow().Selection().InsertFile(name);
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("前文\ra\ab\ax\r"));
    ASSERT_NE(onlyTable(doc), nullptr);
    EXPECT_EQ(onlyTable(doc)->firstPosition(), 3);
    // In the view the first row starts right below the paragraph.
    const QTextDocument* shown = edit->document();
    const QRectF paragraph = shown->documentLayout()->blockBoundingRect(shown->begin());
    const QRectF cell = shown->documentLayout()->blockBoundingRect(shown->findBlock(3));
    EXPECT_LT(cell.top() - paragraph.bottom(), paragraph.height() / 2);
    screenshot(QStringLiteral("word_editor_table_after_paragraph.png"));
    edit->undo();
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("前文\r\r"));
}

TEST_F(WordEditor, TableCommandsInsertEditAndDeleteTablesAndAreDisabledWhereTheyCantAct) {
    wp::Document* doc = box.OleObject();
    wp::WordEditor* editor = box.editor();
    QTextEdit* edit = editor->textEdit();
    doc->Range().InsertAfter(QStringLiteral("主要施工机械表\r表后说明"));
    QTextCursor c(doc->textDocument());
    c.setPosition(7);  // the end of the first paragraph
    edit->setTextCursor(c);

    const QList<QAction*> actions = editor->tableMenu()->actions();
    auto action = [&](const char* caption) {
        for (QAction* a : actions)
            if (a->text().startsWith(QString::fromUtf8(caption))) return a;
        ADD_FAILURE() << caption;
        return actions.front();
    };
    const char* inTableOnly[] = {"在上方插入行", "在下方插入行", "在左侧插入列", "在右侧插入列",
                                 "删除行", "删除列", "删除表格"};
    auto expectEnabled = [&](bool insert, bool inTable) {
        editor->updateTableActions();
        EXPECT_EQ(action("插入表格")->isEnabled(), insert);
        for (const char* name : inTableOnly) EXPECT_EQ(action(name)->isEnabled(), inTable) << name;
    };
    expectEnabled(true, false);

    // Inserting asks for the size; cancelling inserts nothing.
    editor->askTableSize = [](QWidget*, int*, int*) { return false; };
    action("插入表格")->trigger();
    EXPECT_EQ(onlyTable(doc), nullptr);
    editor->askTableSize = [](QWidget*, int* rows, int* columns) {
        *rows = 3;
        *columns = 3;
        return true;
    };
    action("插入表格")->trigger();
    QTextTable* t = onlyTable(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(edit->textCursor().currentTable(), t);
    EXPECT_DOUBLE_EQ(t->cellAt(1, 1).format().toTableCellFormat().leftBorder(), 10 / 15.0);
    expectEnabled(false, true);

    // Typing and formatting inside cells as anywhere.
    const char* header[] = {"序号", "名称", "数量"};
    for (int col = 0; col < 3; ++col) {
        edit->setTextCursor(t->cellAt(0, col).firstCursorPosition());
        type(edit, QString::fromUtf8(header[col]));
    }
    edit->setTextCursor(t->cellAt(1, 1).firstCursorPosition());
    type(edit, QStringLiteral("挖掘机"));
    QTextCursor sel = t->cellAt(0, 0).firstCursorPosition();
    sel.setPosition(t->cellAt(0, 2).lastPosition(), QTextCursor::KeepAnchor);
    edit->setTextCursor(sel);
    editor->setBold(true);
    EXPECT_NE(doc->Range(t->cellAt(0, 2).firstPosition(), t->cellAt(0, 2).firstPosition() + 1).Font().Bold(), 0);
    EXPECT_EQ(doc->Range(t->cellAt(1, 1).firstPosition(), t->cellAt(1, 1).firstPosition() + 1).Font().Bold(), 0);
    EXPECT_EQ(doc->Range().Text(),
              QStringLiteral("主要施工机械表\r序号\a名称\a数量\a\a挖掘机\a\a\a\a\a\r表后说明\r"));

    // Rows and columns at the cursor; an inserted column keeps the table's width.
    edit->setTextCursor(t->cellAt(1, 1).firstCursorPosition());
    const double width = [&] {
        double sum = 0;
        for (const QTextLength& w : t->format().columnWidthConstraints()) sum += w.rawValue();
        return sum;
    }();
    action("在下方插入行")->trigger();
    action("在右侧插入列")->trigger();
    ASSERT_EQ(t->rows(), 4);
    ASSERT_EQ(t->columns(), 4);
    double sum = 0;
    for (const QTextLength& w : t->format().columnWidthConstraints()) sum += w.rawValue();
    EXPECT_NEAR(sum, width, 0.01);
    EXPECT_EQ(doc->Range().Text(), QStringLiteral(
        "主要施工机械表\r序号\a名称\a\a数量\a\a挖掘机\a\a\a\a\a\a\a\a\a\a\a\r表后说明\r"));
    edit->setTextCursor(t->cellAt(3, 2).firstCursorPosition());
    action("删除行")->trigger();
    edit->setTextCursor(t->cellAt(2, 2).firstCursorPosition());
    action("删除列")->trigger();
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(doc->Range().Text(),
              QStringLiteral("主要施工机械表\r序号\a名称\a数量\a\a挖掘机\a\a\a\a\a\r表后说明\r"));

    // The table is saved as a table.
    const QString name = dir.filePath(QStringLiteral("t.rtf"));
    doc->SaveAs(name);
    wp::Document back;
    back.Open(name);
    EXPECT_EQ(back.Range().Text(), doc->Range().Text());
    ASSERT_NE(onlyTable(&back), nullptr);
    EXPECT_EQ(onlyTable(&back)->columns(), 3);

    // Read-only: nothing can act.
    edit->setReadOnly(true);
    expectEnabled(false, false);
    edit->setReadOnly(false);

    screenshot(QStringLiteral("word_editor_table.png"));

    // Deleting the table keeps the paragraphs on either side apart.
    edit->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    action("删除表格")->trigger();
    EXPECT_EQ(onlyTable(doc), nullptr);
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("主要施工机械表\r\r表后说明\r"));
    expectEnabled(true, false);
}

// Rows and columns added at the table's edge are whole rows and columns, dressed as the cells
// beside them, from the last row as from any other.
TEST_F(WordEditor, RowsAndColumnsAddedAtTheTablesEdgeAreLikeTheOthers) {
    struct Case {
        const char* name;
        int row, column;  // where the cursor stands
        void (wp::WordEditor::*command)(bool);
        bool after;
        int rows, columns;  // the table's size after it
        int newRow, newColumn;  // the place of a new cell (-1: any)
    };
    const Case cases[] = {
        {"row below the last", 1, 1, &wp::WordEditor::insertRow, true, 3, 2, 2, -1},
        {"row above the first", 0, 0, &wp::WordEditor::insertRow, false, 3, 2, 0, -1},
        {"column right of the last, from the last row", 1, 1, &wp::WordEditor::insertColumn, true, 2, 3, -1, 2},
        {"column left of the first, from the last row", 1, 0, &wp::WordEditor::insertColumn, false, 2, 3, -1, 0},
    };
    wp::Document* doc = box.OleObject();
    wp::WordEditor* editor = box.editor();
    QTextEdit* edit = editor->textEdit();
    box.show();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        doc->Range().SetText(QString());
        ASSERT_TRUE(editor->insertTable(2, 2));
        QTextTable* t = onlyTable(doc);
        ASSERT_NE(t, nullptr);
        const QTextTableCellFormat model = t->cellAt(0, 0).format().toTableCellFormat();
        edit->setTextCursor(t->cellAt(k.row, k.column).firstCursorPosition());
        type(edit, QStringLiteral("x"));
        (editor->*k.command)(k.after);
        ASSERT_EQ(t->rows(), k.rows);
        ASSERT_EQ(t->columns(), k.columns);
        // The cursor stays in its cell.
        EXPECT_EQ(t->cellAt(edit->textCursor()).row(), k.row + (k.newRow == 0 ? 1 : 0));
        EXPECT_EQ(t->cellAt(edit->textCursor()).column(), k.column + (k.newColumn == 0 ? 1 : 0));
        QApplication::processEvents();
        const QAbstractTextDocumentLayout* layout = edit->document()->documentLayout();
        const QRectF table = layout->frameBoundingRect(t);
        for (int r = 0; r < t->rows(); ++r)
            for (int col = 0; col < t->columns(); ++col) {
                if ((k.newRow >= 0 && r != k.newRow) || (k.newColumn >= 0 && col != k.newColumn)) continue;
                SCOPED_TRACE(testing::Message() << "new cell " << r << "," << col);
                const QTextTableCell cell = t->cellAt(r, col);
                const QTextTableCellFormat f = cell.format().toTableCellFormat();
                EXPECT_DOUBLE_EQ(f.topBorder(), model.topBorder());
                EXPECT_DOUBLE_EQ(f.leftBorder(), model.leftBorder());
                EXPECT_DOUBLE_EQ(f.bottomBorder(), model.bottomBorder());
                EXPECT_DOUBLE_EQ(f.rightBorder(), model.rightBorder());
                EXPECT_EQ(f.topBorderStyle(), model.topBorderStyle());
                EXPECT_DOUBLE_EQ(f.leftPadding(), model.leftPadding());
                EXPECT_DOUBLE_EQ(f.rightPadding(), model.rightPadding());
                // Shown inside the table, in its own place.
                const QRectF text = layout->blockBoundingRect(edit->document()->findBlock(cell.firstPosition()));
                EXPECT_TRUE(table.contains(text)) << text.x() << " " << text.y();
            }
        // Every cell is saved with its borders.
        const QByteArray rtf = wp::writeRtf(*doc);
        EXPECT_EQ(rtf.count("\\clbrdrt"), k.rows * k.columns);
        EXPECT_EQ(rtf.count("\\cellx"), k.rows * k.columns);
    }
    screenshot(QStringLiteral("word_editor_table_edge_column.png"));
}

// Deleting a table leaves the paragraphs the file had around it: none of the empty ones Qt
// keeps before a table that starts the document or after one that ends it.
TEST_F(WordEditor, DeletingATableLeavesTheParagraphsTheFileHad) {
    const QByteArray table = "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell\\pard\\intbl b\\cell\\row";
    const struct {
        const char* name;
        QByteArray before, after;  // the file's paragraphs around the table
        bool formats;  // whether the paragraphs' formats are the file's too
    } cases[] = {
        {"starting the document", "", "\\pard after\\par", true},
        {"ending the document", "\\pard before\\par", "", true},
        {"between paragraphs", "\\pard before\\par", "\\pard after\\par", true},
        // An empty file's one paragraph has the file's default size, an emptied one the editor's.
        {"alone", "", "", false},
    };
    wp::Document* doc = box.OleObject();
    wp::WordEditor* editor = box.editor();
    QTextEdit* edit = editor->textEdit();
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString withTable = wptest::writeFile(dir, QStringLiteral("t%1.rtf").arg(++n),
                                                    "{\\rtf1\\ansi " + k.before + table + k.after + "}");
        const QString without = wptest::writeFile(dir, QStringLiteral("w%1.rtf").arg(n),
                                                  "{\\rtf1\\ansi " + k.before + k.after + "}");
        wp::Document plain;
        plain.Open(without);
        // Opened as a section is.
        doc->Range().SetText(QString());
        doc->Range().InsertFile(withTable);
        doc->UndoClear();
        const QString opened = doc->Range().Text();
        QTextTable* t = onlyTable(doc);
        ASSERT_NE(t, nullptr);
        edit->setTextCursor(t->cellAt(0, 1).firstCursorPosition());
        editor->deleteTable();
        EXPECT_EQ(doc->Range().Text(), plain.Range().Text());
        if (k.formats) {
            EXPECT_EQ(wp::writeRtf(*doc).toStdString(), wp::writeRtf(plain).toStdString());
        }
        edit->undo();
        EXPECT_EQ(doc->Range().Text(), opened);
    }
}

// Tab walks a table's cells and adds a row past the last one, Shift+Tab walks back, Ctrl+Tab
// types a tab in the cell; outside tables Tab types a tab as ever.
TEST_F(WordEditor, TabMovesBetweenCells) {
    wp::Document* doc = box.OleObject();
    wp::WordEditor* editor = box.editor();
    QTextEdit* edit = editor->textEdit();
    auto press = [&](int code, Qt::KeyboardModifiers modifiers) {
        QKeyEvent key(QEvent::KeyPress, code, modifiers, code == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        QApplication::sendEvent(edit, &key);
    };
    const struct {
        const char* keys;  // letters typed; T Tab, S Shift+Tab, C Ctrl+Tab
        const char* text;
        int rows;
    } cases[] = {
        {"aTbTcTd", "a\ab\ac\ad\a", 2},
        {"aTbTcTdTe", "a\ab\ac\ad\ae\a\a", 3},
        // Each move lands at the start of the cell.
        {"aTbSx", "xa\ab\a\a\a", 2},
        {"SaCb", "a\tb\a\a\a\a", 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.keys);
        doc->Range().SetText(QStringLiteral("前"));
        QTextCursor c(doc->textDocument());
        c.setPosition(1);
        edit->setTextCursor(c);
        press(Qt::Key_Tab, Qt::NoModifier);
        ASSERT_EQ(doc->Range().Text(), QStringLiteral("前\t\r"));
        ASSERT_TRUE(editor->insertTable(2, 2));
        for (const char* key = k.keys; *key; ++key) {
            if (*key == 'T') press(Qt::Key_Tab, Qt::NoModifier);
            else if (*key == 'S') press(Qt::Key_Backtab, Qt::ShiftModifier);
            else if (*key == 'C') press(Qt::Key_Tab, Qt::ControlModifier);
            else type(edit, QString(QLatin1Char(*key)));
        }
        EXPECT_EQ(doc->Range().Text(), QStringLiteral("前\t\r") + QString::fromLatin1(k.text) + QStringLiteral("\r"));
        QTextTable* t = onlyTable(doc);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rows(), k.rows);
        // A row Tab adds is bordered like the others.
        EXPECT_DOUBLE_EQ(t->cellAt(t->rows() - 1, 1).format().toTableCellFormat().bottomBorder(),
                         t->cellAt(0, 1).format().toTableCellFormat().bottomBorder());
    }
}

// A table inserted into an empty paragraph between two others shows its top border at once:
// the screen is read back as it was painted, not painted afresh.
TEST_F(WordEditor, ANewTableShowsItsTopBorderAtOnce) {
    wp::Document* doc = box.OleObject();
    wp::WordEditor* editor = box.editor();
    QTextEdit* edit = editor->textEdit();
    doc->Range().SetText(QStringLiteral("前文\r\r后文"));
    box.show();
    QApplication::processEvents();
    QTextCursor c(doc->textDocument());
    c.setPosition(3);
    edit->setTextCursor(c);
    ASSERT_TRUE(editor->insertTable(2, 2));
    QApplication::processEvents();
    const QImage shown = box.screen()->grabWindow(box.winId()).toImage();
    const QRectF frame = edit->document()->documentLayout()->frameBoundingRect(onlyTable(doc));
    const QPoint origin = edit->viewport()->mapTo(&box, QPoint(0, 0));
    auto darkRow = [&](int y) {
        int dark = 0;
        for (int x = int(frame.left()) + 2; x < int(frame.right()) - 2; ++x)
            if (qGray(shown.pixel(origin.x() + x, origin.y() + y)) < 128) ++dark;
        return dark > frame.width() * 0.9;
    };
    bool top = false;
    for (int y = int(frame.top()) - 1; y <= int(frame.top()) + 2; ++y) top = top || darkRow(y);
    EXPECT_TRUE(top) << "no line at " << frame.top();
}
