// The editor view and its container.
#include "wordeditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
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

TEST(WordEditor, EditsGoThroughTheEngineRules) {
    WordContainer box;
    box.resize(760, 420);
    box.CreateObject();
    box.DoVerb();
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
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.txt"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("插入");
    f.close();
    c.setPosition(doc->Range().End() - 1);
    edit->setTextCursor(c);
    doc->ActiveWindow().Selection().InsertFile(name);
    EXPECT_TRUE(doc->Range().Text().endsWith(QStringLiteral("正文插入\r")));

    box.show();
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral("screenshots"));
    box.grab().save(QStringLiteral("screenshots/word_editor.png"));
}
