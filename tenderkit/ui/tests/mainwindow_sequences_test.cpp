// The main window driven in long random sequences through its real widgets: node commands,
// clicks and keys in the tree, typing and formatting in the section editor, saving, reopening,
// starting a new document, closing the window and generating, painting after every step. After each step the tree,
// the sections and the editor must agree, no section may lose what was typed into it, a saved
// file must read back as the document stood, and an enabled command must act.
//
// More seeds run when WINDOW_SEQUENCE_SEEDS asks for them (a count, or "first:count");
// WINDOW_SEQUENCE_STEPS sets the steps a seed takes; WINDOW_SEQUENCE_TRACE prints each step
// as it is taken, and WINDOW_SEQUENCE_REPLAY takes the steps from a file, one a line.
#include "random_steps.h"
#include "app.h"
#include "createbiaoshu.h"
#include "doctreeview.h"
#include "fileformats.h"
#include "mainwindow.h"
#include "qmrtreedoc.h"
#include "wordedit.h"
#include "wordeditor.h"
#include "wordproc.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>

#include <sys/stat.h>

using namespace tenderkit;

// Failures show texts as text, paragraph marks as "/".
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << QString(text).replace(QLatin1Char('\r'), QLatin1Char('/')).toStdString() << '"';
}

namespace {

const QString kTitle = QStringLiteral("雁禾文卷汇编系统V3.0");

// One section as the user sees it: where it sits, its caption, and its text (the editor's for
// the open section).
struct Entry {
    int depth = 0;
    QString caption;
    QString content;
    bool operator==(const Entry&) const = default;
};

struct State {
    std::vector<int> ids;  // pre-order, parallel to entries
    std::vector<Entry> entries;
    int current = -1;  // the editor's section, -1 for none
    QString editorText;
    const Entry* find(int id) const {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return &entries[i];
        return nullptr;
    }
};

QString shownEntries(const std::vector<Entry>& entries) {
    QStringList out;
    for (const Entry& e : entries)
        out << QStringLiteral("%1%2: %3").arg(QString(e.depth * 2, QLatin1Char(' ')), e.caption,
                                              QString(e.content).replace(QLatin1Char('\r'), QLatin1Char('/')));
    return out.join(QLatin1Char('\n'));
}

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

bool hasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

const struct {
    const char* name;
    int code;
    Qt::KeyboardModifiers modifiers;
} kKeys[] = {{"up", Qt::Key_Up, Qt::NoModifier},          {"down", Qt::Key_Down, Qt::NoModifier},
             {"left", Qt::Key_Left, Qt::NoModifier},      {"right", Qt::Key_Right, Qt::NoModifier},
             {"home", Qt::Key_Home, Qt::NoModifier},      {"end", Qt::Key_End, Qt::NoModifier},
             {"return", Qt::Key_Return, Qt::NoModifier},  {"backspace", Qt::Key_Backspace, Qt::NoModifier},
             {"delete", Qt::Key_Delete, Qt::NoModifier},  {"esc", Qt::Key_Escape, Qt::NoModifier},
             {"shift-left", Qt::Key_Left, Qt::ShiftModifier}, {"shift-down", Qt::Key_Down, Qt::ShiftModifier},
             {"ctrl-z", Qt::Key_Z, Qt::ControlModifier},  {"ctrl-y", Qt::Key_Y, Qt::ControlModifier},
             {"ctrl-c", Qt::Key_C, Qt::ControlModifier},  {"ctrl-v", Qt::Key_V, Qt::ControlModifier},
             {"ctrl-x", Qt::Key_X, Qt::ControlModifier},  {"ctrl-a", Qt::Key_A, Qt::ControlModifier},
             {"f2", Qt::Key_F2, Qt::NoModifier}};

class WindowSequences : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installFontSubstitutions();
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(elsewhere_.isValid());
        platform::setProgramFolder(folder_.path());
        platform::setApplicationTitle(kTitle);
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        old_ = platform::setPromptService(std::move(p));
        // No converter and no other programs.
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", elsewhere_.path().toUtf8());
        {
            wp::Document inserted;
            inserted.Range().InsertAfter(QStringLiteral("插入的文件\r第二段"));
            inserted.SaveAs(file(QStringLiteral("插入.rtf")));
        }
        edit = std::make_unique<TFrm_WordEdit>();
        create = std::make_unique<Tfrm_CreateBiaoShu>();
        edit->OpenDialog1 = [this](QWidget*) { return file(QStringLiteral("插入.rtf")); };
        edit->SaveDialog1 = [this](QWidget*) { return file(QStringLiteral("导出.rtf")); };
        // A click on the selected node starts its label editor at the next turn of the event loop,
        // not after a wait that would make the steps depend on the machine's speed.
        oldInterval_ = QApplication::doubleClickInterval();
        QApplication::setDoubleClickInterval(0);
        startWindow();
        // The editor comes with the window.
        ASSERT_NE(editor(), nullptr);
        editor()->askTableSize = [this](QWidget*, int* rows, int* columns) {
            *rows = tableRows;
            *columns = tableColumns;
            return true;
        };
    }
    // The main window as the program starts it, with the section editor and a new document.
    void startWindow() {
        main = std::make_unique<TFrm_Main>(edit.get(), create.get());
        main->SaveDialog1 = [this](QWidget*, const QString&) { return dialogName; };
        main->OpenDialog1 = [this](QWidget*, const QString&) { return dialogName; };
        main->resize(1000, 700);
        main->show();
        QApplication::processEvents();
    }

    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        main.reset();
        create.reset();
        edit.reset();
        qputenv("PATH", oldPath_);
        QApplication::setDoubleClickInterval(oldInterval_);
        platform::setPromptService(std::move(old_));
        platform::setProgramFolder(QString());
    }

    QString file(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    TQMRDocTreeView* tree() const { return main->MainTree(); }
    wp::WordEditor* editor() const { return edit->Ole_Word->editor(); }
    QTextEdit* textEdit() const { return editor()->textEdit(); }
    QString editorText() const { return edit->Document()->Range().Text(); }

    // What a section's bytes show when opened, as the editor opens them.
    QString sectionText(const QByteArray& bytes) {
        if (bytes.isEmpty()) return QStringLiteral("\r");
        if (const auto it = texts_.find(bytes); it != texts_.end()) return it->second;
        const QString name = file(QStringLiteral("section.rtf"));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("(unwritable)");
        f.write(bytes);
        f.close();
        wp::Document doc;
        doc.Range().InsertFile(name);
        return texts_[bytes] = doc.Range().Text();
    }

    // The editor's document as it is stored: blanks alone make an empty section.
    QString storedEditorText() const { return edit->IsDocumentEmpty() ? QStringLiteral("\r") : editorText(); }

    // The editor's section, when it still belongs to the document (never dereferenced otherwise).
    TDocFileItem* editorSection() {
        TDocFileItem* item = edit->CurrentItem();
        if (!item) return nullptr;
        const TDocFiles& files = tree()->QMRTreeDoc().DocFiles();
        for (int i = 0; i < files.Count(); ++i)
            if (files.Items(i) == item) return item;
        ADD_FAILURE() << "the editor holds a section that is not in the document";
        return nullptr;
    }

    State capture() {
        State s;
        TDocFileItem* open = editorSection();
        s.current = open ? open->ID() : -1;
        s.editorText = editorText();
        if (!tree()) return s;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            const std::optional<int> id = TQMRDocTreeView::NodeId(*it);
            TDocFileItem* item = id ? tree()->QMRTreeDoc().DocFiles().FindItemID(*id) : nullptr;
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
            Entry e{depth, (*it)->text(0), QString()};
            if (!item) e.content = QStringLiteral("(no section)");
            else if (item == open) e.content = storedEditorText();
            else e.content = sectionText(item->WrittenData());
            s.ids.push_back(id.value_or(-1));
            s.entries.push_back(e);
        }
        return s;
    }

    // A document file as it reads back.
    std::vector<Entry> readBack(const QString& name) {
        std::vector<Entry> out;
        std::unique_ptr<TQMRBiaoShu> doc;
        try {
            doc = ReadBiaoShuFile(name);
        } catch (const platform::UserError& e) {
            ADD_FAILURE() << "the saved file does not read back: " << e.what();
            return out;
        }
        const TDocFiles& files = doc->DocFiles();
        std::vector<int> depth;
        for (int i = 0; i < files.Count(); ++i) {
            const TDocFileItem* item = files.Items(i);
            const int p = item->ParentIndex();
            depth.push_back(p >= 1 && p <= i ? depth[size_t(p - 1)] + 1 : 0);
            out.push_back({depth.back(), item->Caption(), sectionText(item->WrittenData())});
        }
        return out;
    }

    QByteArray bytesOf(const QString& name) const {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
        QApplication::sendEvent(target, &release);
    }

    // Typed as key presses carrying their text, as an input method delivers Chinese.
    void type(const QString& s) {
        for (const QChar c : s) key(textEdit(), 0, Qt::NoModifier, QString(c));
    }

    void paint(bool whole) {
        if (whole) {
            main->grab();
        } else {
            if (tree()) tree()->viewport()->repaint();
            textEdit()->viewport()->repaint();
        }
        QApplication::processEvents();
    }

    // The generated bid document, checked while its window is up: every section's paragraphs,
    // in tree order.
    void checkGenerated(const State& at) {
        const QString made = create->Document()->Range().Text();
        qsizetype from = 0;
        for (size_t i = 0; i < at.entries.size(); ++i) {
            const QString& content = at.entries[i].content;
            for (const QString& paragraph : content.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
                if (paragraph.trimmed().isEmpty()) continue;
                const qsizetype found = made.indexOf(paragraph, from);
                if (found < 0) {
                    ADD_FAILURE() << "the generated document lacks \"" << paragraph.toStdString() << "\" of section "
                                  << i << " (" << at.entries[i].caption.toStdString() << ") after position " << from
                                  << ":\n" << QString(made).replace(QLatin1Char('\r'), QLatin1Char('/')).toStdString();
                    return;
                }
                from = found + paragraph.size();
            }
        }
    }

    // The tree's nodes and sections agree, and the editor holds the selected node's section.
    void checkConsistent() {
        if (!tree()) return;
        const TDocFiles& files = tree()->QMRTreeDoc().DocFiles();
        EXPECT_EQ(tree()->NodeCount(), files.Count()) << "nodes and sections";
        const auto* label = tree()->findChild<QLineEdit*>();
        const bool labelEditing = label && label->isVisible();
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            const std::optional<int> id = TQMRDocTreeView::NodeId(*it);
            const TDocFileItem* item = id ? files.FindItemID(*id) : nullptr;
            if (!item) {
                ADD_FAILURE() << "node \"" << (*it)->text(0).toStdString() << "\" has no section";
                continue;
            }
            if (!labelEditing || *it != tree()->currentItem()) {
                EXPECT_EQ(item->Caption(), (*it)->text(0)) << "caption of a node";
            }
        }
        EXPECT_EQ(edit->CurrentItem(), tree()->SelectedItem()) << "the editor holds another section than the selected one";
    }

    // A random step, as words `perform` reads. The document grows more than it shrinks, so
    // that moves, switches, saves and generation meet a tree of some size.
    QString choose(std::mt19937& rng) {
        auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        auto answer = [&] {
            static const char* const a[] = {"yes", "yes", "no", "cancel"};
            return QString::fromUtf8(a[pick(4)]);
        };
        auto name = [&] { return pick(2) ? QStringLiteral("甲") : QStringLiteral("乙"); };
        const int count = tree()->NodeCount();
        auto treeStep = [&]() -> QString {
            const int kind = pick(8);
            if (kind < 3 || count == 0) {
                const QSize s = tree()->viewport()->size();
                QPoint at(pick(s.width()), pick(s.height()));
                if (count > 0) {
                    const QRect r = tree()->visualItemRect(tree()->NodeAt(pick(count)));
                    if (r.isValid()) at = QPoint(r.left() + pick(std::max(1, std::min(r.width(), 120))), r.center().y());
                }
                static const char* const clicks[] = {"rclick", "dclick", "click", "click", "click", "click"};
                return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(clicks[pick(6)])).arg(at.x()).arg(at.y());
            }
            if (kind < 5) return QStringLiteral("select %1").arg(pick(count));
            static const char* const keys[] = {"up", "down", "left", "right", "home", "end"};
            return QStringLiteral("tkey ") + QString::fromUtf8(keys[pick(std::size(keys))]);
        };
        // With no section open most editing is refused: a node is picked more often then.
        if (count > 0 && !edit->CurrentItem() && pick(2) == 0) return treeStep();
        const int roll = pick(1000);
        if (roll < 160) {
            static const char* const texts[] = {"a", "工程", "x y", "第三段", "B2", " ", "。"};
            return QStringLiteral("type ") + QString::fromUtf8(texts[pick(std::size(texts))]);
        }
        if (roll < 270) return QStringLiteral("ekey ") + QString::fromUtf8(kKeys[pick(std::size(kKeys) - 1)].name);
        if (roll < 300) {
            const QSize s = textEdit()->viewport()->size();
            if (pick(3) == 0)
                return QStringLiteral("edrag %1 %2 %3 %4").arg(pick(s.width())).arg(pick(s.height() / 3))
                    .arg(pick(s.width())).arg(pick(s.height() / 3));
            return QStringLiteral("eclick %1 %2").arg(pick(s.width())).arg(pick(s.height() / 3));
        }
        if (roll < 370) {
            static const char* const formats[] = {"bold", "italic", "align 0", "align 1", "align 2", "align 3",
                                                  "size 1", "size 5", "size 9"};
            return QStringLiteral("format ") + QString::fromUtf8(formats[pick(std::size(formats))]);
        }
        if (roll < 382) return QStringLiteral("table %1 %2").arg(1 + pick(3)).arg(1 + pick(3));
        if (roll < 410) return pick(2) ? QStringLiteral("undo") : QStringLiteral("redo");
        if (roll < 590) {
            static const char* const nodes[] = {"ActAddNode", "ActAddNode", "ActAddChild", "ActAddChild", "ActMoveUp",
                                                "ActMoveDown", "ActMovePrior", "ActMoveNext"};
            return QStringLiteral("act ") + QString::fromUtf8(nodes[pick(std::size(nodes))]);
        }
        if (roll < 610) return QStringLiteral("act ActDeleteNode ") + (pick(2) ? QStringLiteral("yes") : QStringLiteral("no"));
        if (roll < 770) return treeStep();
        if (roll < 785) return QStringLiteral("rename ") + (pick(2) ? QStringLiteral("概况") : QStringLiteral("施工方案"));
        if (roll < 815) return QStringLiteral("act ActResSave");
        if (roll < 825) return QStringLiteral("act ActResDelete ") + (pick(2) ? QStringLiteral("yes") : QStringLiteral("no"));
        if (roll < 835) return QStringLiteral("act ActResLink");
        if (roll < 842) return QStringLiteral("act ActResSaveAs");
        if (roll < 848) return QStringLiteral("act ActResEdit");
        if (roll < 880) return QStringLiteral("act ActBiaoSave ") + name();
        if (roll < 890) return QStringLiteral("act ActBiaoSaveAs ") + name();
        if (roll < 900) return QStringLiteral("act act_SaveAll ") + name();
        if (roll < 930) return QStringLiteral("open %1 %2 %3").arg(name(), answer(), name());
        if (roll < 936) return QStringLiteral("act ActBiaoNew %1 %2").arg(answer(), name());
        if (roll < 941) return QStringLiteral("restart %1 %2").arg(answer(), name());
        if (roll < 966) return QStringLiteral("act ActBiaoCreate");
        return treeStep();
    }

    void perform(const QString& step, const State& before) {
        const QStringList w = step.split(QLatin1Char(' '));
        auto answerOf = [](const QString& word) {
            return word == QLatin1String("yes") ? platform::IDYES
                 : word == QLatin1String("no")  ? platform::IDNO
                                                : platform::IDCANCEL;
        };
        if (w[0] == QLatin1String("type")) {
            type(step.mid(5));
        } else if (w[0] == QLatin1String("ekey") || w[0] == QLatin1String("tkey")) {
            const auto* k = std::find_if(std::begin(kKeys), std::end(kKeys),
                                         [&](const auto& k) { return w[1] == QLatin1String(k.name); });
            if (k == std::end(kKeys)) ADD_FAILURE() << "unknown key " << step.toStdString();
            else if (w[0] == QLatin1String("tkey")) QTest::keyClick(tree(), Qt::Key(k->code), k->modifiers);
            else key(textEdit(), k->code, k->modifiers);
        } else if (w[0] == QLatin1String("eclick")) {
            QTest::mouseClick(textEdit()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(w[1].toInt(), w[2].toInt()));
        } else if (w[0] == QLatin1String("edrag")) {
            QWidget* v = textEdit()->viewport();
            const QPoint a(w[1].toInt(), w[2].toInt()), b(w[3].toInt(), w[4].toInt());
            QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, a);
            QTest::mouseMove(v, (a + b) / 2);
            QTest::mouseMove(v, b);
            QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, b);
        } else if (w[0] == QLatin1String("format")) {
            format(w[1], w.size() > 2 ? w[2].toInt() : 0);
        } else if (w[0] == QLatin1String("table")) {
            tableRows = w[1].toInt();
            tableColumns = w[2].toInt();
            QAction* insert = editor()->tableMenu()->actions().front();
            insert->trigger();
        } else if (step == QLatin1String("undo")) {
            textEdit()->undo();
        } else if (step == QLatin1String("redo")) {
            textEdit()->redo();
        } else if (w[0] == QLatin1String("click") || w[0] == QLatin1String("rclick") || w[0] == QLatin1String("dclick")) {
            const QPoint at(w[1].toInt(), w[2].toInt());
            if (w[0] == QLatin1String("dclick")) QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            else
                QTest::mouseClick(tree()->viewport(), w[0] == QLatin1String("click") ? Qt::LeftButton : Qt::RightButton,
                                  Qt::NoModifier, at);
            // The menu of the right button goes as an Escape would take it.
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        } else if (w[0] == QLatin1String("select")) {
            tree()->setCurrentItem(tree()->NodeAt(w[1].toInt()));
        } else if (w[0] == QLatin1String("rename")) {
            rename(w[1]);
        } else if (w[0] == QLatin1String("open")) {
            // open <file> <answer to the question> <name for a Save As the answer leads to>
            dialogName = file(w[1] + QStringLiteral(".DBK"));
            const QString openName = dialogName;
            prompts->answers = {answerOf(w[2])};
            saveAsName = file(w[3] + QStringLiteral(".DBK"));
            main->SaveDialog1 = [this](QWidget*, const QString&) { return saveAsName; };
            if (QFile::exists(openName)) main->ActBiaoOpen->trigger();
            main->SaveDialog1 = [this](QWidget*, const QString&) { return dialogName; };
        } else if (w[0] == QLatin1String("restart")) {
            // restart <answer to the close question> <name for a Save As the answer leads to>
            prompts->answers = {answerOf(w[1])};
            dialogName = file(w[2] + QStringLiteral(".DBK"));
            main->close();
            if (!main->isVisible()) {
                main.reset();
                startWindow();
            }
        } else if (w[0] == QLatin1String("act")) {
            act(w, before, answerOf);
        } else {
            ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }

    void format(const QString& what, int value) {
        QToolBar* bar = editor()->toolBar();
        auto action = [&](const QString& text) -> QAction* {
            for (QAction* a : bar->actions())
                if (a->text() == text) return a;
            ADD_FAILURE() << "no tool-bar action " << text.toStdString();
            return nullptr;
        };
        static const char* const alignNames[] = {"左对齐", "居中", "右对齐", "两端对齐"};
        QAction* a = nullptr;
        if (what == QLatin1String("bold")) a = action(QStringLiteral("加粗"));
        else if (what == QLatin1String("italic")) a = action(QStringLiteral("倾斜"));
        else if (what == QLatin1String("align")) a = action(QString::fromUtf8(alignNames[value & 3]));
        if (a) {
            a->trigger();
            return;
        }
        if (what == QLatin1String("size")) {
            for (QComboBox* box : bar->findChildren<QComboBox*>()) {
                if (qobject_cast<QFontComboBox*>(box)) continue;
                if (!box->isEnabled()) return;
                const int i = std::min(value, box->count() - 1);
                box->setCurrentIndex(i);
                emit box->textActivated(box->itemText(i));
            }
        }
    }

    // F2, a new caption typed into the label editor, Return.
    void rename(const QString& caption) {
        if (!tree()->currentItem()) return;
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_F2);
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!line) return;
        line->selectAll();
        for (const QChar c : caption) key(line, 0, Qt::NoModifier, QString(c));
        QTest::keyClick(line, Qt::Key_Return);
    }

    void act(const QStringList& w, const State& before, const std::function<int(const QString&)>& answerOf) {
        QAction* a = main->ActionByName(w[1]);
        if (!a) {
            ADD_FAILURE() << "no action " << w[1].toStdString();
            return;
        }
        // Answers to the question the command may ask, and the name its Save As dialog gives.
        dialogName.clear();
        if (w[1] == QLatin1String("ActBiaoNew")) {
            prompts->answers = {answerOf(w[2])};
            dialogName = file(w[3] + QStringLiteral(".DBK"));
        } else if (w[1] == QLatin1String("ActDeleteNode") || w[1] == QLatin1String("ActResDelete")) {
            prompts->answers = {answerOf(w[2])};
        } else if (w.size() > 2) {
            dialogName = file(w[2] + QStringLiteral(".DBK"));
        }
        const bool enabled = a->isEnabled();
        const int nodes = tree() ? tree()->NodeCount() : 0;
        QTreeWidgetItem* const node = tree() ? tree()->currentItem() : nullptr;
        auto place = [](QTreeWidgetItem* n) {
            return n ? std::pair(n->parent(), n->parent() ? n->parent()->indexOfChild(n)
                                                           : n->treeWidget()->indexOfTopLevelItem(n))
                     : std::pair<QTreeWidgetItem*, int>(nullptr, -1);
        };
        const auto was = place(node);
        if (w[1] == QLatin1String("ActBiaoCreate")) {
            generate(before);
            return;
        }
        a->trigger();
        if (!enabled) return;  // the step's check compares the states
        // An enabled command acts.
        const QString name = w[1];
        if (name == QLatin1String("ActAddNode") || name == QLatin1String("ActAddChild")) {
            EXPECT_EQ(tree()->NodeCount(), nodes + 1) << name.toStdString() << " added no node";
        } else if (name == QLatin1String("ActDeleteNode") && w[2] == QLatin1String("yes")) {
            EXPECT_LT(tree()->NodeCount(), nodes) << "deleting removed no node";
        } else if (name.startsWith(QLatin1String("ActMove"))) {
            EXPECT_EQ(tree()->currentItem(), node) << name.toStdString() << " changed the selection";
            EXPECT_NE(place(node), was) << name.toStdString() << " did not move the node";
        } else if (name == QLatin1String("ActResSave")) {
            EXPECT_TRUE(edit->Document()->Saved()) << "the section was not stored";
        } else if (name == QLatin1String("ActResDelete") && w[2] == QLatin1String("yes")) {
            // Blanks alone count as empty already and stay.
            EXPECT_EQ(storedEditorText(), QStringLiteral("\r")) << "the section was not cleared";
        } else if (name == QLatin1String("ActResSaveAs")) {
            EXPECT_EQ(sectionText(bytesOf(file(QStringLiteral("导出.rtf")))), editorText()) << "the export";
            QFile::remove(file(QStringLiteral("导出.rtf")));
        }
    }

    // The command, with the generated window checked while it is up, then closed.
    void generate(const State& before) {
        bool shown = false;
        auto* poll = new QTimer(create.get());
        QObject::connect(poll, &QTimer::timeout, create.get(), [&, poll] {
            if (!create->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            shown = true;
            checkGenerated(before);
            create->close();
        });
        poll->start(0);
        const bool enabled = main->ActBiaoCreate->isEnabled();
        main->ActBiaoCreate->trigger();
        if (!shown) {
            poll->stop();
            poll->deleteLater();
        }
        EXPECT_EQ(shown, enabled) << "generating, enabled " << enabled;
    }

    // The document files in the program folder: each one's bytes and the inode and time of its
    // last write (a safe save replaces the file).
    struct FileMark {
        QByteArray bytes;
        std::pair<qint64, qint64> written;
    };
    std::map<QString, FileMark> marks() const {
        std::map<QString, FileMark> out;
        for (const QString& name : QDir(folder_.path()).entryList({QStringLiteral("*.DBK")}, QDir::Files)) {
            const QString path = file(name);
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0) continue;
            out[path] = {bytesOf(path), {qint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec}};
        }
        return out;
    }

    // Everything a step must leave as it should be; `before` is the state the step began in.
    void check(const QString& step, const State& before, const State& after, const std::map<QString, FileMark>& filesBefore) {
        checkConsistent();
        // Every question and message is Chinese, and no error reached the user.
        for (const platform::Prompt& p : prompts->asked) {
            EXPECT_TRUE(hasChinese(p.text)) << "message \"" << p.text.toStdString() << "\"";
            EXPECT_NE(p.flags & 0xF0, unsigned(platform::MB_ICONERROR)) << "error shown: " << p.text.toStdString();
        }
        const QStringList w = step.split(QLatin1Char(' '));
        const bool documentStep = w[0] == QLatin1String("open") || w[0] == QLatin1String("restart") ||
                                  w.value(1) == QLatin1String("ActBiaoNew");
        const bool replaced = documentStep && (tree()->FileName() != beforeFileName || after.ids != before.ids);
        // A disabled command changes nothing.
        if (w[0] == QLatin1String("act") && !actionEnabledBefore) {
            EXPECT_EQ(shownEntries(after.entries), shownEntries(before.entries)) << "a disabled command acted";
            EXPECT_EQ(after.editorText, before.editorText) << "a disabled command acted";
            EXPECT_TRUE(prompts->asked.empty()) << "a disabled command asked";
        }
        // Typing with no section open would be lost.
        if (after.current < 0) {
            EXPECT_EQ(after.editorText, QStringLiteral("\r")) << "text in the editor belongs to no section";
        }
        if (!replaced) {
            // No section loses what it held: the one the editor left is stored, the others stay.
            for (size_t i = 0; i < after.ids.size(); ++i) {
                const int id = after.ids[i];
                const Entry* was = before.find(id);
                if (!was) continue;
                if (id == after.current && id == before.current) continue;  // edited in place
                EXPECT_EQ(after.entries[i].content, was->content)
                    << "section \"" << after.entries[i].caption.toStdString() << "\""
                    << (id == before.current ? " left by the editor" : id == after.current ? " opened" : "");
            }
        }
        // A section just opened shows its stored format and has nothing to undo.
        if (after.current >= 0 && after.current != before.current) {
            EXPECT_FALSE(edit->Document()->textDocument()->isUndoAvailable()) << "undo after opening a section";
            if (TDocFileItem* item = editorSection(); item && !item->IsEmpty() && !edit->SectionUnreadable()) {
                EXPECT_EQ(joinedRuns(wp::writeRtf(*edit->Document())), joinedRuns(item->WrittenData()))
                    << "the opened section's format";
            }
        }
        // Every file written reads back as the document stood; a document saved again unchanged
        // writes the same bytes.
        bool savedOwnFile = false;
        for (const auto& [path, mark] : marks()) {
            const auto old = filesBefore.find(path);
            if (old != filesBefore.end() && old->second.written == mark.written) continue;
            // (A document's first save under its name records the folder it came from instead.)
            const bool named = beforeFileName == path;
            if (const auto last = namedWrites.find(path);
                named && last != namedWrites.end() && cleanSince == path && !documentStep) {
                EXPECT_TRUE(last->second == mark.bytes)
                    << "saved again unchanged, " << path.toStdString() << " has other bytes";
            }
            if (named) namedWrites[path] = mark.bytes;
            else namedWrites.erase(path);
            const std::vector<Entry> back = readBack(path);
            EXPECT_EQ(shownEntries(back), shownEntries(before.entries)) << path.toStdString() << " as written";
            saved[path] = back;
            if (path == tree()->FileName()) savedOwnFile = true;
        }
        // A document opened reads as it was saved; the one left was saved or dropped as answered.
        if (replaced && w[0] == QLatin1String("open")) {
            const QString path = file(w[1] + QStringLiteral(".DBK"));
            EXPECT_EQ(tree()->FileName(), path);
            if (const auto s = saved.find(path); s != saved.end()) {
                EXPECT_EQ(shownEntries(after.entries), shownEntries(s->second)) << "the document reopened";
            }
        }
        if (replaced) {
            baseline = after.entries;
            cleanSince = w[0] == QLatin1String("open") ? tree()->FileName() : QString();
        } else if (savedOwnFile && !tree()->IsModified()) {
            baseline = after.entries;
            cleanSince = tree()->FileName();
        }
        // A change to the document is never dropped unasked: it shows as modified.
        if (after.entries != baseline) {
            EXPECT_TRUE(tree()->IsModified() || edit->IsSectionModified())
                << "the document changed but does not count as modified";
        }
        if (tree()->IsModified() || !edit->Document()->Saved()) cleanSince.clear();
    }

    // Takes the steps `next` gives until it gives none, painting after each; the first failure
    // stops it with the steps taken.
    void run(const std::function<QString()>& next) {
        QStringList done;
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int failuresBefore = result->total_part_count();
        auto failed = [&] { return result->total_part_count() > failuresBefore; };
        const bool trace = qEnvironmentVariableIsSet("WINDOW_SEQUENCE_TRACE");
        baseline = capture().entries;
        for (QString step = next(); !step.isEmpty(); step = next()) {
            done << step;
            if (trace) std::fprintf(stderr, "%s\n", qPrintable(step));
            const State before = capture();
            const std::map<QString, FileMark> files = marks();
            beforeFileName = tree()->FileName();
            const QStringList w = step.split(QLatin1Char(' '));
            actionEnabledBefore = w[0] != QLatin1String("act") || main->ActionByName(w[1])->isEnabled();
            prompts->asked.clear();
            prompts->answers.clear();
            perform(step, before);
            prompts->answers.clear();
            if (!failed()) paint(done.size() % 20 == 0);
            const State after = capture();
            if (trace)
                std::fprintf(stderr, "    editor %d: %s\n%s\n", after.current,
                             qPrintable(QString(after.editorText).replace(QLatin1Char('\r'), QLatin1Char('/'))),
                             qPrintable(shownEntries(after.entries)));
            if (!failed()) check(step, before, after, files);
            if (failed()) {
                ADD_FAILURE() << "after the steps:\n" << done.join(QLatin1Char('\n')).toStdString();
                return;
            }
        }
    }

    void runSteps(const QStringList& steps) {
        qsizetype i = 0;
        run([&] { return i < steps.size() ? steps[i++] : QString(); });
    }

    QTemporaryDir folder_, elsewhere_;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> old_;
    QByteArray oldPath_;
    int oldInterval_ = 400;
    std::unique_ptr<TFrm_WordEdit> edit;
    std::unique_ptr<Tfrm_CreateBiaoShu> create;
    std::unique_ptr<TFrm_Main> main;
    QString dialogName, saveAsName;
    int tableRows = 2, tableColumns = 2;
    std::map<QByteArray, QString> texts_;
    std::map<QString, std::vector<Entry>> saved;
    std::vector<Entry> baseline;
    QString beforeFileName, cleanSince;
    std::map<QString, QByteArray> namedWrites;  // the last save of each file by a document of that name
    bool actionEnabledBefore = true;
};

}  // namespace

TEST_F(WindowSequences, RandomSequencesKeepEverySectionThroughEditsSavesAndReopening) {
    if (const auto replay = randomsteps::replayed("WINDOW_SEQUENCE")) {
        runSteps(*replay);
        return;
    }
    const auto [first, count] = randomsteps::seeds("WINDOW_SEQUENCE");
    const int length = qEnvironmentVariableIsSet("WINDOW_SEQUENCE_STEPS") ? qEnvironmentVariableIntValue("WINDOW_SEQUENCE_STEPS") : 250;
    for (unsigned seed = first; seed < first + count && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        // Each seed starts from a new document.
        prompts->answers = {platform::IDNO};
        main->BiaoNew();
        std::mt19937 rng(seed);
        int steps = length;
        run([&] { return steps-- > 0 ? choose(rng) : QString(); });
    }
}

// Sequences the random runs found, each replayed on its own.
TEST_F(WindowSequences, FoundSequencesKeepTheirSectionsAndTheirCommandsAct) {
    const struct {
        const char* name;
        QStringList steps;
    } cases[] = {
        // With no node selected the editor belongs to no section: typing there was lost unseen.
        {"typing after the last node went", {"act ActAddNode", "act ActDeleteNode yes", "type a", "act ActAddNode"}},
        {"typing in a document just opened", {"act ActAddNode", "type a", "act ActBiaoSave 甲", "open 甲 no 甲", "type b"}},
        // A section holding only blanks is stored empty; "保存修改" then stayed enabled and the
        // section counted as modified.
        {"storing a blank section", {"act ActAddNode", "format align 1", "act ActResSave"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->answers = {platform::IDNO};
        main->BiaoNew();
        runSteps(c.steps);
    }
}
