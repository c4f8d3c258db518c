/*
 * Checks the section tree widget TQMRDocTreeView against documents on disk. It covers loading into
 * nodes, structural edits and the ParentIndex values they save, host callbacks, renaming in place,
 * drag copying between trees, naming and stamping on save, passwords, refused input and the depth
 * limit. Each test starts from the fixture: a temporary folder holding doc.DBK written from
 * chaptersDocument, a fixed date source, that folder as program folder, and scripted prompts. The
 * helpers shapeOf and parentsOf turn a tree or a stored document into one string, which is
 * compared with expected strings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <set>

#include "app.h"
#include "doctreeview.h"

// PrintTo sits in Qt's namespace so Google Test finds it by argument-dependent lookup and prints a
// failing QString comparison as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Builds the one QApplication on the first call and keeps it for the whole run. argc and argv are
// static because QApplication keeps using them for its lifetime. Widgets may only be built after
// this has run.
QApplication& testApp() {
    static int argc = 1;
    static char name[] = "tenderkit_view_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const QDate kToday(2023, 3, 15);  // day 45000

// Installs a ScriptedPrompts as the prompt service while the object lives and puts the earlier
// service back on destruction. Ownership passes to the platform; prompts keeps a raw pointer that
// tests use to script answers and read what was asked, valid only while this object is alive.
class ScopedPrompts {
public:
    ScopedPrompts() {
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        previous_ = platform::setPromptService(std::move(p));
    }
    ~ScopedPrompts() { platform::setPromptService(std::move(previous_)); }
    platform::ScriptedPrompts* prompts;

private:
    // The service returned by the install, handed back by the destructor.
    std::unique_ptr<platform::PromptService> previous_;
};

// "A(A1(A1a) A2) B(B1(B1a))": each node's text, its children in brackets.
QString shapeOf(QTreeWidgetItem* node) {
    // Recursion is pre-order, so sibling order in the string is the order the tree shows.
    QString s = node->text(0);
    if (node->childCount() == 0) return s;
    QStringList kids;
    for (int i = 0; i < node->childCount(); ++i) kids << shapeOf(node->child(i));
    return s + "(" + kids.join(' ') + ")";
}

QString shapeOf(const TQMRDocTreeView& tree) {
    QStringList tops;
    // Top-level shapes are joined with one space; an empty tree gives an empty string.
    for (int i = 0; i < tree.topLevelItemCount(); ++i) tops << shapeOf(tree.topLevelItem(i));
    return tops.join(' ');
}

// "A:0 A1:1 ...": captions and ParentIndex values of a document, in stored order.
QString parentsOf(const TQMRBiaoShu& doc) {
    QStringList out;
    for (int i = 0; i < doc.DocFiles().Count(); ++i)
        out << QStringLiteral("%1:%2").arg(doc.DocFiles().Items(i)->Caption()).arg(doc.DocFiles().Items(i)->ParentIndex());
    return out.join(' ');
}

QTreeWidgetItem* find(const TQMRDocTreeView& tree, const QString& text) {
    // Walks every node in pre-order and returns the first whose text matches, or nullptr. With
    // duplicate captions, as after a drag copy, the earlier node wins. The const_cast is only
    // there because the iterator takes a non-const widget.
    for (QTreeWidgetItemIterator it(const_cast<TQMRDocTreeView*>(&tree)); *it; ++it)
        if ((*it)->text(0) == text) return *it;
    return nullptr;
}

// Every section node finds its own section, whose caption is the node's text.
void expectLinked(const TQMRDocTreeView& tree) {
    std::set<int> ids;
    for (QTreeWidgetItemIterator it(const_cast<TQMRDocTreeView*>(&tree)); *it; ++it) {
        // Nodes without an ID, such as the title root, are not sections and are skipped.
        const std::optional<int> id = TQMRDocTreeView::NodeId(*it);
        if (!id) continue;
        EXPECT_TRUE(ids.insert(*id).second) << "shared ID";
        const TDocFileItem* item = tree.QMRTreeDoc().DocFiles().FindItemID(*id);
        ASSERT_NE(item, nullptr) << (*it)->text(0).toStdString();
        EXPECT_EQ(item->Caption(), (*it)->text(0));
    }
    // Together with the uniqueness check, equal counts mean each section has exactly one node.
    EXPECT_EQ(int(ids.size()), tree.QMRTreeDoc().DocFiles().Count());
}

// Two chapters with grandchildren; each section's bytes are its caption.
std::unique_ptr<TQMRBiaoShu> chaptersDocument() {
    auto doc = std::make_unique<TQMRBiaoShu>();
    // ParentIndex is 0 for a top-level section, otherwise the 1-based position of its parent in
    // this pre-order list. A1 has 1, which is A at position 0. B1 has 5, which is B at position 4.
    const std::pair<const char*, int> sections[] = {{"A", 0}, {"A1", 1}, {"A1a", 2}, {"A2", 1},
                                                    {"B", 0}, {"B1", 5}, {"B1a", 6}};
    for (const auto& [caption, parent] : sections) {
        TDocFileItem* item = doc->DocFiles().Add();
        item->SetCaption(caption);
        item->SetParentIndex(parent);
        // Each section's data names its caption, so a test can tell where copied bytes came from.
        item->LoadDataFromBytes(QByteArray("bytes of ") + caption);
    }
    return doc;
}
// The shape chaptersDocument loads into when there is no title root.
const QString kChapters = "A(A1(A1a) A2) B(B1(B1a))";

// Members are destroyed in reverse order, so the prompt service is restored before the temporary
// folder is removed.
class DocTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        // Code under test stamps dates from kToday, so expected date numbers are fixed; the
        // previous source is kept for TearDown.
        previousDate_ = SetDateSource([] { return kToday; });
        oldFolder_ = platform::programFolder();
        // The folder is set with a trailing slash, matching the SavePath values the saving tests
        // expect.
        platform::setProgramFolder(dir.path() + "/");
        docName = dir.filePath("doc.DBK");
        WriteBiaoShuFile(*chaptersDocument(), docName);
    }
    void TearDown() override {
        // Restores in the reverse order of SetUp.
        platform::setProgramFolder(oldFolder_);
        SetDateSource(std::move(previousDate_));
    }
    // A tree as the main window makes it (no title root) or with the title root.
    std::unique_ptr<TQMRDocTreeView> tree(bool isFirst, const QString& file = QString()) {
        // The mode is set before the file is loaded. The fixed size leaves empty viewport space
        // below the rows, which the click and drag tests aim at.
        auto t = std::make_unique<TQMRDocTreeView>();
        t->SetIsFirst(isFirst);
        t->resize(300, 400);
        t->SetFileName(file.isEmpty() ? docName : file);
        return t;
    }
    QByteArray fileBytes(const QString& name) {
        QFile f(name);
        // A file that cannot be opened gives empty bytes, so a content check on it simply fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString docName;
    ScopedPrompts prompts;

private:
    DateSource previousDate_;
    QString oldFolder_;
};

}  // namespace

TEST_F(DocTreeTest, LoadingBuildsTheTreeExpandsTheFirstNodeAndClearsModified) {
    // With the title root, the whole document sits under one node named after the file's base
    // name, "doc" for doc.DBK.
    for (bool isFirst : {false, true}) {
        SCOPED_TRACE(isFirst);
        auto t = tree(isFirst);
        EXPECT_EQ(shapeOf(*t), isFirst ? "doc(" + kChapters + ")" : kChapters);
        expectLinked(*t);
        EXPECT_FALSE(t->IsModified());
        EXPECT_EQ(t->FileName(), docName);
        // The first node and all below it are open; the others stay closed.
        EXPECT_TRUE(t->topLevelItem(0)->isExpanded());
        EXPECT_TRUE(find(*t, "A1")->isExpanded());
        if (!isFirst) {
            EXPECT_FALSE(find(*t, "B")->isExpanded());
        }
        // Only section nodes carry an ID, so the first top-level node has one exactly when there
        // is no title root.
        EXPECT_EQ(TQMRDocTreeView::NodeId(t->topLevelItem(0)).has_value(), !isFirst);
    }
}

TEST_F(DocTreeTest, TreeEditsGiveTheShapeTheSavedParentsAndTheSameTreeAfterReloading) {
    // Saving writes sections in tree pre-order and recomputes each ParentIndex. For "up", A2 moves
    // before A1, so A1 lands at position 3 and its child saves as A1a:3.
    struct Case {
        const char* what;
        bool isFirst;
        QString select;  // empty: no selection; "doc": the title root
        std::function<void(TQMRDocTreeView&)> op;
        QString shape;                 // with the title root "doc" when there is one
        QString saved;                 // "caption:ParentIndex" in file order
        QString reloaded = QString();  // after saving as "edited" and loading that
        // The scripted reply to the delete confirmation; IDNO keeps everything.
        int answer = platform::IDYES;
    };
    // The stored list of chaptersDocument, expected whenever an edit is refused or has no effect.
    const QString untouched = "A:0 A1:1 A1a:2 A2:1 B:0 B1:5 B1a:6";
    // For "add child", the new node goes last under A1, after A1a, so every later section moves
    // one place. B goes to position 6 and B1 saves as B1:6.
    const Case cases[] = {
        {"up", false, "A2", &TQMRDocTreeView::MoveNodeUp, "A(A2 A1(A1a)) B(B1(B1a))", "A:0 A2:1 A1:1 A1a:3 B:0 B1:5 B1a:6"},
        {"up from first place", false, "A", &TQMRDocTreeView::MoveNodeUp, kChapters, untouched},
        {"down", false, "A1", &TQMRDocTreeView::MoveNodeDown, "A(A2 A1(A1a)) B(B1(B1a))", "A:0 A2:1 A1:1 A1a:3 B:0 B1:5 B1a:6"},
        {"down a chapter", false, "A", &TQMRDocTreeView::MoveNodeDown, "B(B1(B1a)) A(A1(A1a) A2)", "B:0 B1:1 B1a:2 A:0 A1:4 A1a:5 A2:4"},
        {"down from last place", false, "A2", &TQMRDocTreeView::MoveNodeDown, kChapters, untouched},
        {"promote", false, "A1", &TQMRDocTreeView::PromoteNode, "A(A2) A1(A1a) B(B1(B1a))", "A:0 A2:1 A1:0 A1a:3 B:0 B1:5 B1a:6"},
        {"promote under the last chapter", false, "B1", &TQMRDocTreeView::PromoteNode, "A(A1(A1a) A2) B B1(B1a)",
         "A:0 A1:1 A1a:2 A2:1 B:0 B1:0 B1a:6"},
        {"promote a chapter", false, "A", &TQMRDocTreeView::PromoteNode, kChapters, untouched},
        {"demote", false, "B", &TQMRDocTreeView::DemoteNode, "A(A1(A1a) A2 B(B1(B1a)))", "A:0 A1:1 A1a:2 A2:1 B:1 B1:5 B1a:6"},
        {"demote a first child", false, "A1", &TQMRDocTreeView::DemoteNode, kChapters, untouched},
        {"add child", false, "A1", [](auto& t) { t.AddChildNode(); }, "A(A1(A1a 新节点) A2) B(B1(B1a))",
         "A:0 A1:1 A1a:2 新节点:2 A2:1 B:0 B1:6 B1a:7"},
        {"add child to a given node", false, "A1", [](auto& t) { t.AddChildNode(find(t, "B")); },
         "A(A1(A1a) A2) B(B1(B1a) 新节点)", "A:0 A1:1 A1a:2 A2:1 B:0 B1:5 B1a:6 新节点:5"},
        {"add sibling lands last", false, "A1", &TQMRDocTreeView::AddSiblingNode, "A(A1(A1a) A2 新节点) B(B1(B1a))",
         "A:0 A1:1 A1a:2 A2:1 新节点:1 B:0 B1:6 B1a:7"},
        {"add sibling of a chapter", false, "A", &TQMRDocTreeView::AddSiblingNode, kChapters + " 新节点",
         untouched + " 新节点:0"},
        {"add sibling without selection", false, "", &TQMRDocTreeView::AddSiblingNode, kChapters + " 新节点",
         untouched + " 新节点:0"},
        {"add child without selection", false, "", [](auto& t) { t.AddChildNode(); }, kChapters, untouched},
        {"delete", false, "A1", &TQMRDocTreeView::DeleteSelectedNode, "A(A2) B(B1(B1a))", "A:0 A2:1 B:0 B1:3 B1a:4"},
        {"delete answered no", false, "A1", &TQMRDocTreeView::DeleteSelectedNode, kChapters, untouched, {}, platform::IDNO},
        {"delete a chapter", false, "B", &TQMRDocTreeView::DeleteSelectedNode, "A(A1(A1a) A2)", "A:0 A1:1 A1a:2 A2:1"},
        // With the title root.
        {"title: down a chapter", true, "A", &TQMRDocTreeView::MoveNodeDown, "doc(B(B1(B1a)) A(A1(A1a) A2))",
         "B:0 B1:1 B1a:2 A:0 A1:4 A1a:5 A2:4"},
        {"title: demote", true, "B", &TQMRDocTreeView::DemoteNode, "doc(A(A1(A1a) A2 B(B1(B1a))))", "A:0 A1:1 A1a:2 A2:1 B:1 B1:5 B1a:6"},
        {"title: delete", true, "A1", &TQMRDocTreeView::DeleteSelectedNode, "doc(A(A2) B(B1(B1a)))", "A:0 A2:1 B:0 B1:3 B1a:4"},
        {"title: the root is not deleted", true, "doc", &TQMRDocTreeView::DeleteSelectedNode, "doc(" + kChapters + ")", untouched},
        {"title: add child of the root", true, "doc", [](auto& t) { t.AddChildNode(); }, "doc(" + kChapters + " 新节点)",
         untouched + " 新节点:0"},
        {"title: add sibling without selection", true, "", &TQMRDocTreeView::AddSiblingNode, "doc(" + kChapters + ")", untouched},
        // A second top-level node: saved at the top level, loaded back under the title root.
        {"title: sibling of the root", true, "doc", &TQMRDocTreeView::AddSiblingNode, "doc(" + kChapters + ") 新节点",
         untouched + " 新节点:0", "edited(" + kChapters + " 新节点)"},
        {"title: promote a chapter", true, "A", &TQMRDocTreeView::PromoteNode, "doc(B(B1(B1a))) A(A1(A1a) A2)",
         "B:0 B1:1 B1a:2 A:0 A1:4 A1a:5 A2:4", "edited(B(B1(B1a)) A(A1(A1a) A2))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = tree(c.isFirst);
        // "doc" finds the title root because its text is the file's base name.
        if (!c.select.isEmpty()) t->setCurrentItem(find(*t, c.select));
        // The log is cleared and exactly one answer is scripted, so each case sees only its own
        // prompts.
        prompts.prompts->asked.clear();
        prompts.prompts->answers = {c.answer};
        c.op(*t);
        EXPECT_EQ(shapeOf(*t), c.shape);
        expectLinked(*t);
        const QString saved = dir.filePath("edited.DBK");
        // SaveAs writes the tree and clears the modified flag.
        t->SaveAs(saved);
        EXPECT_FALSE(t->IsModified());
        EXPECT_EQ(parentsOf(*ReadBiaoShuFile(saved)), c.saved);
        // The saved file is loaded again and must rebuild the same tree.
        t->SetFileName(saved);
        QString reloaded = c.reloaded.isEmpty() ? c.shape : c.reloaded;
        // The title root's text follows the file name, so the leading "doc" of the expected shape
        // becomes "edited"; replace(0, 3, …) swaps exactly those three characters.
        if (c.isFirst && c.reloaded.isEmpty()) reloaded.replace(0, 3, "edited");
        EXPECT_EQ(shapeOf(*t), reloaded);
        expectLinked(*t);
    }
}

TEST_F(DocTreeTest, EditsMarkModifiedOnlyWhenTheyChangeSomethingAndDeleteAsksOrRefuses) {
    auto t = tree(true);
    // Edits that cannot apply leave IsModified false: here nothing is selected, and then the first
    // chapter is moved up. The first real move sets it.
    t->MoveNodeUp();  // nothing selected
    t->DemoteNode();
    t->PromoteNode();
    t->setCurrentItem(find(*t, "A"));
    t->MoveNodeUp();
    EXPECT_FALSE(t->IsModified());
    t->MoveNodeDown();
    EXPECT_TRUE(t->IsModified());

    // Deleting the title root is refused with a message instead of a confirmation.
    t->setCurrentItem(t->topLevelItem(0));
    t->DeleteSelectedNode();
    ASSERT_EQ(prompts.prompts->asked.size(), 1u);
    EXPECT_EQ(prompts.prompts->asked[0].text, QStringLiteral("不能删除文件名节点"));
    t->setCurrentItem(find(*t, "A2"));
    t->DeleteSelectedNode();  // the scripted box closes: counts as No
    ASSERT_EQ(prompts.prompts->asked.size(), 2u);
    EXPECT_EQ(prompts.prompts->asked[1].text,
              QStringLiteral("你真的要删除该节点及其所有子节点吗?\r   删除操作是不可以恢复的！"));
    // Only the low four bits of the flags are compared; in MB_-style flags these choose the
    // buttons, so the prompt must offer Yes and No.
    EXPECT_EQ(prompts.prompts->asked[1].flags & 0x0F, platform::MB_YESNO);
    EXPECT_NE(find(*t, "A2"), nullptr);
}

TEST_F(DocTreeTest, AMoveKeepsTheNodeCurrentAndItsSubtreesExpansionAndReportsNoChange) {
    auto t = tree(false);
    QTreeWidgetItem* a = find(*t, "A");
    // A1 is closed and B is open, so the test can see that moves keep each subtree's own
    // expansion.
    find(*t, "A1")->setExpanded(false);
    find(*t, "B")->setExpanded(true);
    t->setCurrentItem(a);
    int changes = 0, changings = 0;
    t->OnChange = [&](TQMRDocTreeView*, QTreeWidgetItem*) { ++changes; };
    t->OnChanging = [&](TQMRDocTreeView*, QTreeWidgetItem*, bool&) { ++changings; };
    // The four moves are a round trip. Down puts A after B, demote makes A the last child of B,
    // promote puts it back at the top level after B, and up returns it before B. A stays current
    // throughout, so neither OnChanging nor OnChange fires.
    for (auto move : {&TQMRDocTreeView::MoveNodeDown, &TQMRDocTreeView::DemoteNode, &TQMRDocTreeView::PromoteNode,
                      &TQMRDocTreeView::MoveNodeUp}) {
        (t.get()->*move)();
        EXPECT_EQ(t->currentItem(), a);
        EXPECT_TRUE(a->isExpanded());
        EXPECT_FALSE(find(*t, "A1")->isExpanded());
        EXPECT_TRUE(find(*t, "B")->isExpanded());
    }
    EXPECT_EQ(shapeOf(*t), kChapters);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(changings, 0);
}

TEST_F(DocTreeTest, HostEventsChangeChangingEnterAndMouseDown) {
    auto t = tree(false);
    // Shown so rows have rectangles for the clicks.
    t->show();
    std::vector<QString> log;
    bool refuse = false;
    t->OnChanging = [&](TQMRDocTreeView* s, QTreeWidgetItem* n, bool& allow) {
        EXPECT_EQ(s, t.get());
        log.push_back("changing " + (n ? n->text(0) : "-"));
        // Setting allow to false lets the host veto a change of the current node.
        allow = !refuse;
    };
    t->OnChange = [&](TQMRDocTreeView*, QTreeWidgetItem* n) { log.push_back("change " + (n ? n->text(0) : "-")); };
    t->OnEnter = [&](TQMRDocTreeView*) { log.push_back("enter"); };
    t->OnMouseDown = [&](TQMRDocTreeView*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        log.push_back(b == Qt::RightButton ? "right down" : "down");
    };
    // Press and release at the row's centre go to the viewport, where item views take mouse input.
    const auto click = [&](const QString& text, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint p = t->visualItemRect(find(*t, text)).center();
        QMouseEvent press(QEvent::MouseButtonPress, p, t->viewport()->mapToGlobal(p), button, button, Qt::NoModifier);
        QApplication::sendEvent(t->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, t->viewport()->mapToGlobal(p), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(t->viewport(), &release);
    };
    click("A1");
    EXPECT_EQ(t->currentItem()->text(0), "A1");
    EXPECT_EQ(t->SelectedItem()->Caption(), "A1");
    refuse = true;
    click("A2");  // the host keeps A1
    EXPECT_EQ(t->currentItem()->text(0), "A1");
    EXPECT_EQ(t->selectedItems(), QList<QTreeWidgetItem*>{find(*t, "A1")});
    refuse = false;
    click("B", Qt::RightButton);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(t.get(), &focus);
    // For each click, the host hears OnChanging and OnChange before OnMouseDown. A vetoed click
    // still reports the mouse-down, but no change. A right click also moves the current node, and
    // focus arriving gives OnEnter.
    const std::vector<QString> expected = {"changing A1", "change A1", "down", "changing A2", "down",
                                           "changing B", "change B", "right down", "enter"};
    EXPECT_EQ(log, expected);
}

TEST_F(DocTreeTest, RemovedSectionsAreAnnouncedBeforeTheyGoSoAHostNeverTouchesAFreedOne) {
    // A host like the section editor: it keeps the open section and stores its edits into it
    // before every change of the selection.
    auto t = tree(false);
    // The host's open section; without the removal callback it could point at a freed section.
    TDocFileItem* editing = nullptr;
    std::vector<QString> gone;
    int touched = 0;
    const auto store = [&] {
        if (!editing) return;
        touched += editing->ParentIndex();  // a plain read: AddressSanitizer sees a freed section here
        editing->LoadDataFromBytes("unsaved edits");
    };
    t->OnChanging = [&](TQMRDocTreeView*, QTreeWidgetItem*, bool&) { store(); };
    t->OnChange = [&](TQMRDocTreeView* s, QTreeWidgetItem*) {
        store();  // a careful editor stores again before it switches
        editing = s->SelectedItem();
    };
    // The tree announces the sections it is about to free, so the host can drop its pointer first.
    t->OnRemovingSections = [&](TQMRDocTreeView*, const std::vector<TDocFileItem*>& sections) {
        for (TDocFileItem* s : sections) {
            gone.push_back(s->Caption());
            if (s == editing) editing = nullptr;
        }
    };
    t->setCurrentItem(find(*t, "A1a"));
    ASSERT_NE(editing, nullptr);
    t->setCurrentItem(find(*t, "A1"));  // A1a keeps its edits
    // Items(2) is A1a in file order; OnChanging stored into it when A1 became current.
    EXPECT_EQ(t->QMRTreeDoc().DocFiles().Items(2)->Data(), "unsaved edits");
    prompts.prompts->answers = {platform::IDYES};
    t->DeleteSelectedNode();
    // Children are announced before their parent.
    EXPECT_EQ(gone, (std::vector<QString>{"A1a", "A1"}));
    EXPECT_EQ(editing, t->SelectedItem());  // the section now selected, never the freed one
    EXPECT_EQ(t->selectedItems(), QList<QTreeWidgetItem*>{t->currentItem()});
    t->setCurrentItem(find(*t, "B1"));
    gone.clear();
    t->SetFileName(docName);  // loading replaces every section
    // Five sections remained after the delete, and loading replaces all of them.
    EXPECT_EQ(gone.size(), 5u);
    EXPECT_EQ(editing, nullptr);
    t->setCurrentItem(find(*t, "B"));
    gone.clear();
    t->ClearNodes();
    // The reload restored seven sections, and ClearNodes removes every one.
    EXPECT_EQ(gone.size(), 7u);
    EXPECT_EQ(editing, nullptr);
    // Positive because store read live sections, for instance A1a's ParentIndex of 2.
    EXPECT_GT(touched, 0);

    // Deleting the last node: the host hears of no selection.
    auto single = std::make_unique<TQMRDocTreeView>();
    single->SetIsFirst(false);
    // In a tree with no file and nothing selected, AddSiblingNode adds one top-level node and
    // makes it current, which DeleteSelectedNode then removes.
    single->AddSiblingNode();
    // reported starts non-null, so the checks below prove OnChange passes nullptr.
    QTreeWidgetItem* reported = single->topLevelItem(0);
    bool heard = false;
    single->OnChange = [&](TQMRDocTreeView*, QTreeWidgetItem* n) {
        heard = true;
        reported = n;
    };
    prompts.prompts->answers = {platform::IDYES};
    single->DeleteSelectedNode();
    EXPECT_EQ(single->topLevelItemCount(), 0);
    EXPECT_TRUE(heard);
    EXPECT_EQ(reported, nullptr);
    EXPECT_EQ(single->QMRTreeDoc().DocFiles().Count(), 0);
}

TEST_F(DocTreeTest, RenamingInPlaceCopiesTheTextAndEvenACancelledEditMarksModified) {
    auto t = tree(true);
    t->show();
    // The title root cannot be renamed; section nodes can.
    EXPECT_FALSE(t->CanEdit(t->topLevelItem(0)));
    EXPECT_TRUE(t->CanEdit(find(*t, "A")));
    t->setCurrentItem(t->topLevelItem(0));
    t->editItem(t->topLevelItem(0));
    EXPECT_EQ(t->findChild<QLineEdit*>(), nullptr);  // the title root is not edited

    QTreeWidgetItem* a1 = find(*t, "A1");
    t->setCurrentItem(a1);
    t->editItem(a1);
    auto* editor = t->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("第一节"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // Return commits the editor; processing events lets the commit reach both the node and its
    // section.
    QApplication::processEvents();
    EXPECT_EQ(a1->text(0), QStringLiteral("第一节"));
    EXPECT_EQ(t->SelectedItem()->Caption(), QStringLiteral("第一节"));
    EXPECT_TRUE(t->IsModified());

    t->SetModified(false);
    // The closed editor is only scheduled for deletion. Flushing it makes findChild return the new
    // editor, not the old one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
    t->editItem(a1);
    editor = t->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("discarded");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape discards the typed text, yet IsModified turns true again.
    QApplication::sendEvent(editor, &escape);
    QApplication::processEvents();
    EXPECT_EQ(a1->text(0), QStringLiteral("第一节"));
    EXPECT_TRUE(t->IsModified());
}

namespace {

// Sends a drag enter, move and drop to the target's viewport; returns whether the move was accepted.
bool dragTo(TQMRDocTreeView& target, const QMimeData& data, QPoint at) {
    // Positions are in viewport coordinates. The drop is sent only when the move was accepted, as
    // a real drag would do.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &drop);
    return true;
}

// Just inside the left edge of the row rectangle, over the node's text; the indentation lies to
// the left of that edge.
QPoint onLabel(TQMRDocTreeView& t, QTreeWidgetItem* node) { return t.visualItemRect(node).topLeft() + QPoint(4, 4); }

}  // namespace

TEST_F(DocTreeTest, DragCopyFollowsTheDropAreasAndGivesNewIdsWithTheSameBytes) {
    auto source = tree(false);  // a template page: starts drags
    // The source starts drags automatically; DragData packs its current node.
    source->SetDragMode(dmAutomatic);
    struct Case {
        const char* what;
        bool isFirst;
        QString from;
        std::function<QPoint(TQMRDocTreeView&)> where;
        QString shape;
    };
    // Dropping on a node's label appends the copy, with its whole subtree, as that node's last
    // child. The empty area below the rows adds it at the top level, or under the title root if
    // there is one. The indentation and the space right of the label copy nothing.
    const Case cases[] = {
        {"a chapter brings its children", false, "A", [](auto& t) { return onLabel(t, find(t, "B1a")); },
         "A(A1(A1a) A2) B(B1(B1a(A1(A1a) A2)))"},
        {"a deeper section comes whole", false, "A1", [](auto& t) { return onLabel(t, find(t, "A2")); },
         "A(A1(A1a) A2(A1(A1a))) B(B1(B1a))"},
        {"empty area: top level", false, "B1", [](auto& t) { return QPoint(5, t.viewport()->height() - 5); },
         kChapters + " B1(B1a)"},
        {"empty area: under the title root", true, "B1", [](auto& t) { return QPoint(5, t.viewport()->height() - 5); },
         "doc(" + kChapters + " B1(B1a))"},
        {"indentation copies nothing", false, "A1",
         [](auto& t) { return QPoint(t.visualItemRect(find(t, "A1a")).left() - 3, t.visualItemRect(find(t, "A1a")).center().y()); },
         kChapters},
        {"right of the label copies nothing", false, "A1",
         [](auto& t) { return QPoint(t.viewport()->width() - 5, t.visualItemRect(find(t, "A2")).center().y()); }, kChapters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = tree(c.isFirst);
        // Expanded so deep nodes such as B1a have visible rectangles.
        target->expandAll();
        int drops = 0;
        target->OnDragDrop = [&](TQMRDocTreeView*, QObject* from, int, int) {
            ++drops;
            EXPECT_EQ(from, source.get());
        };
        source->setCurrentItem(find(*source, c.from));
        std::unique_ptr<QMimeData> data(source->DragData());
        // The move is accepted at every position in the table; only the resulting shape differs.
        EXPECT_TRUE(dragTo(*target, *data, c.where(*target)));
        EXPECT_EQ(drops, 1);  // the host's drop event runs either way
        EXPECT_EQ(shapeOf(*target), c.shape);
        expectLinked(*target);
        // Modified exactly when the drop changed the shape.
        EXPECT_EQ(target->IsModified(), shapeOf(*target) != kChapters && shapeOf(*target) != "doc(" + kChapters + ")");
    }

    // Copies carry the same bytes and ParentIndex values that rebuild the copied shape.
    auto target = tree(false);
    source->setCurrentItem(find(*source, "A1"));
    std::unique_ptr<QMimeData> data(source->DragData());
    dragTo(*target, *data, onLabel(*target, find(*target, "B")));
    // The copies of A1 and A1a are appended as sections 8 and 9. A1:5 puts the copy under B, at
    // 1-based position 5, and A1a:8 puts its child under that copy, at position 8.
    const TDocFileItem* copied = target->QMRTreeDoc().DocFiles().Items(7);
    EXPECT_EQ(copied->Caption(), "A1");
    EXPECT_EQ(copied->Data(), "bytes of A1");
    // Equal data pointers show the copy shares the source's byte buffer rather than duplicating
    // it.
    EXPECT_EQ(copied->Data().constData(), source->QMRTreeDoc().DocFiles().Items(1)->Data().constData());
    target->SaveAs(dir.filePath("copied.DBK"));
    EXPECT_EQ(parentsOf(*ReadBiaoShuFile(dir.filePath("copied.DBK"))), "A:0 A1:1 A1a:2 A2:1 B:0 B1:5 B1a:6 A1:5 A1a:8");
}

TEST_F(DocTreeTest, DragsFromTheSameTreeOrWithoutASelectionAreRefused) {
    auto source = tree(false);
    source->SetDragMode(dmAutomatic);
    auto target = tree(false);
    // Both payloads are taken while nothing is selected; fromSelf comes from the target itself.
    std::unique_ptr<QMimeData> fromSource(source->DragData());
    std::unique_ptr<QMimeData> fromSelf(target->DragData());
    target->setCurrentItem(find(*target, "A"));
    EXPECT_FALSE(dragTo(*target, *fromSelf, onLabel(*target, find(*target, "B"))));
    EXPECT_FALSE(dragTo(*target, *fromSource, onLabel(*target, find(*target, "B"))));  // nothing selected there
    QMimeData foreign;
    foreign.setText("A");
    // Data that is only plain text is refused too.
    EXPECT_FALSE(dragTo(*target, foreign, onLabel(*target, find(*target, "B"))));
    EXPECT_EQ(shapeOf(*target), kChapters);
    // None of the refused drags changes the tree or marks it modified.
    EXPECT_FALSE(target->IsModified());
}

TEST_F(DocTreeTest, SavingNamesTheFileByItsExtensionAndStampsTheCopyOnly) {
    auto t = tree(false);
    // The open document's EditDate before the date source moves three days on.
    const double created = t->QMRTreeDoc().BiaoShuInfo().BasicInfo().EditDate();
    SetDateSource([] { return kToday.addDays(3); });
    struct Case {
        QString name;      // given to SaveAs
        QString written;   // the file that appears
        bool withSettings;
    };
    // A .dmk name, in any letter case, is written as given and without the text "BiaoShuInfo.".
    // Other names get .DBK in place of their extension, or added if they have none, and carry the
    // settings. A lower-case .dbk is kept as given.
    const Case cases[] = {
        {"t1.dmk", "t1.dmk", false},
        {"t2.DmK", "t2.DmK", false},
        {"w.doc", "w.DBK", true},
        {"plain", "plain.DBK", true},
        {"lower.dbk", "lower.dbk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        auto one = tree(false);
        one->SaveAs(dir.filePath(c.name));
        EXPECT_TRUE(QFile::exists(dir.filePath(c.written)));
        // FileName keeps the name as given even when the written file differs, as w.doc is written
        // as w.DBK.
        EXPECT_EQ(one->FileName(), dir.filePath(c.name));
        const QByteArray bytes = fileBytes(dir.filePath(c.written));
        EXPECT_EQ(bytes.contains("BiaoShuInfo."), c.withSettings);
        if (c.withSettings) {
            auto back = ReadBiaoShuFile(dir.filePath(c.written));
            // 45003 is kToday's 45000 plus the three days the date source was moved.
            EXPECT_EQ(back->BiaoShuInfo().BasicInfo().EditDate(), 45003.0);
            EXPECT_EQ(back->BiaoShuInfo().BasicInfo().SavePath(), dir.path() + "/");  // the folder before this save
        }
    }
    // Only the given spelling of the name is written.
    EXPECT_FALSE(QFile::exists(dir.filePath("lower.DBK")));
    // The open document's own settings keep their dates.
    t->SaveAs();
    EXPECT_EQ(t->QMRTreeDoc().BiaoShuInfo().BasicInfo().EditDate(), created);
    EXPECT_EQ(t->FileName(), docName);
    // A second save keeps the same name.
    t->SaveAs();
    EXPECT_EQ(t->FileName(), docName);
}

TEST_F(DocTreeTest, NewDocumentsTakeTheDefaultsWithTodayAndTemplatesTheirOwnInitialSettings) {
    // The defaults differ from any loaded settings: one variable, older dates and alignment 0.
    TBiaoShuInfo defaults;
    defaults.AddVariable("{X}", "", "1");
    defaults.BasicInfo().SetCreateDate(30000);
    defaults.BasicInfo().SetEditDate(30000);
    defaults.SetChapterAlignment(0);
    const QString templ = dir.filePath("tpl.DMK");
    {
        // The template is written from the chapters document. The cases expect its settings to
        // have alignment 1 and no variables, which sets them apart from the defaults.
        auto src = tree(false);
        src->SaveAs(templ);
    }
    struct Case {
        const char* what;
        QString templet;
        QString file;
        QString shape;
        bool takesDefaults;
    };
    // New documents take the default settings, and a template gives them only its sections. A
    // template opened directly keeps its own settings. Every case gets today's dates.
    const Case cases[] = {
        {"new, no template", "", TQMRDocTreeView::kNewDocumentName, "", true},
        {"new from a template", "tpl.DMK", TQMRDocTreeView::kNewDocumentName, kChapters, true},
        {"a template opened directly", "", templ, kChapters, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQMRDocTreeView t;
        t.SetIsFirst(false);
        // Defaults are passed by pointer; the check after the loop shows the dates set on the
        // tree's own settings leave these at 30000.
        t.SetDefaultInfo(&defaults);
        t.SetTempletFile(c.templet);
        t.SetFileName(c.file);
        EXPECT_EQ(t.FileName(), c.file);
        EXPECT_EQ(shapeOf(t), c.shape);
        EXPECT_FALSE(t.IsModified());
        const TBiaoShuInfo& info = t.QMRTreeDoc().BiaoShuInfo();
        EXPECT_EQ(info.ChapterAlignment(), c.takesDefaults ? 0 : 1);
        EXPECT_EQ(info.BiaoShuInfos().Count(), c.takesDefaults ? 1 : 0);
        EXPECT_EQ(info.BasicInfo().CreateDate(), 45000.0);
        EXPECT_EQ(info.BasicInfo().EditDate(), 45000.0);
    }
    EXPECT_EQ(defaults.BasicInfo().CreateDate(), 30000.0);  // referenced, not changed

    // A new document saved for the first time has no folder yet; the next save has one.
    TQMRDocTreeView t;
    t.SetIsFirst(true);
    t.SetFileName(TQMRDocTreeView::kNewDocumentName);
    // A new document's title root shows the new-document name.
    EXPECT_EQ(shapeOf(t), QStringLiteral("新标书"));
    t.SaveAs(dir.filePath("first.DBK"));
    EXPECT_EQ(shapeOf(t), "first");  // the title follows the name without loading again
    // The first save of a new document stores an empty SavePath; the next save stores the folder
    // of the first.
    EXPECT_EQ(ReadBiaoShuFile(dir.filePath("first.DBK"))->BiaoShuInfo().BasicInfo().SavePath(), "");
    t.SaveAs();
    EXPECT_EQ(ReadBiaoShuFile(dir.filePath("first.DBK"))->BiaoShuInfo().BasicInfo().SavePath(), dir.path() + "/");
}

TEST_F(DocTreeTest, LoadingTheSameFileAgainGivesTheSameTreeUnderNewIdsAndRelativeNamesUseTheProgramFolder) {
    auto t = tree(true);
    const int firstId = *TQMRDocTreeView::NodeId(find(*t, "A"));
    t->SetFileName(docName);
    EXPECT_EQ(shapeOf(*t), "doc(" + kChapters + ")");
    // Loading the same file again gives its sections new IDs.
    EXPECT_NE(*TQMRDocTreeView::NodeId(find(*t, "A")), firstId);
    expectLinked(*t);
    // A relative name is loaded from the program folder set in SetUp, while FileName keeps it
    // relative.
    t->SetFileName("doc.DBK");  // a stored name: the program folder in front
    EXPECT_EQ(shapeOf(*t), "doc(" + kChapters + ")");
    EXPECT_EQ(t->FileName(), "doc.DBK");
    EXPECT_FALSE(fileBytes(docName).contains("doc("));  // the title root is never written
}

TEST_F(DocTreeTest, PasswordRightWrongAndCancelled) {
    {
        // A copy of the chapters document locked with a password.
        auto locked = chaptersDocument();
        locked->BiaoShuInfo().BasicInfo().SetPassWord(QStringLiteral("口令1"));
        WriteBiaoShuFile(*locked, dir.filePath("locked.DBK"));
    }
    struct Case {
        const char* what;
        std::optional<QString> entry;
        bool opens;
    };
    // Only the exact password opens the file. A shorter entry, a trailing space or a cancelled
    // entry all fail.
    const Case cases[] = {
        {"right", QStringLiteral("口令1"), true},
        {"wrong", QStringLiteral("口令"), false},
        {"other case", QStringLiteral("口令1 "), false},
        {"cancelled", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = tree(false);
        t->setCurrentItem(find(*t, "B"));
        // The tree starts modified with B current, so a failed open can be seen to leave that
        // state alone.
        t->SetModified(true);
        int asked = 0;
        // PasswordEntry takes the place of the dialog; std::nullopt stands for Cancel.
        t->PasswordEntry = [&](QWidget*) {
            ++asked;
            return c.entry;
        };
        prompts.prompts->asked.clear();
        t->SetFileName(dir.filePath("locked.DBK"));
        EXPECT_EQ(asked, 1);
        if (c.opens) {
            EXPECT_EQ(t->FileName(), dir.filePath("locked.DBK"));
            EXPECT_FALSE(t->IsModified());
            EXPECT_TRUE(prompts.prompts->asked.empty());
        } else {
            ASSERT_EQ(prompts.prompts->asked.size(), 1u);
            EXPECT_EQ(prompts.prompts->asked[0].text, QStringLiteral("密码错误，你不能打开该表书!"));
            // The message never repeats what was typed.
            EXPECT_FALSE(prompts.prompts->asked[0].text.contains(QStringLiteral("口令")));
            EXPECT_EQ(t->FileName(), docName);
            EXPECT_TRUE(t->IsModified());
            EXPECT_EQ(t->currentItem()->text(0), "B");
        }
    }
}

TEST_F(DocTreeTest, ARefusedFileAMissingFileAndAFailedSaveChangeNothing) {
    QFile bad(dir.filePath("bad.DBK"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A file of arbitrary text, which the reader refuses.
    bad.write("TPF0 not really");
    bad.close();
    // A folder with a document's name, so saving over it fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.DBK"));
    struct Case {
        const char* what;
        std::function<void(TQMRDocTreeView&)> run;
        bool throws;
    };
    const Case cases[] = {
        {"refused file", [&](auto& t) { t.SetFileName(dir.filePath("bad.DBK")); }, true},
        {"missing file", [&](auto& t) { t.SetFileName(dir.filePath("gone.DBK")); }, false},
        {"failed save", [&](auto& t) { t.SaveAs(dir.filePath("no/such/folder/x.DBK")); }, true},
        {"failed save over a folder", [&](auto& t) { t.SaveAs(dir.filePath("folder.DBK")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = tree(false);
        t->setCurrentItem(find(*t, "A1"));
        t->MoveNodeDown();  // modified, and the collection out of tree order
        const QString before = parentsOf(t->QMRTreeDoc());
        const QString name = t->FileName();
        // A refused file and a failed save throw UserError; a missing file is passed over without
        // one.
        if (c.throws) EXPECT_THROW(c.run(*t), platform::UserError);
        else EXPECT_NO_THROW(c.run(*t));
        EXPECT_EQ(t->FileName(), name);
        EXPECT_TRUE(t->IsModified());
        EXPECT_EQ(shapeOf(*t), "A(A2 A1(A1a)) B(B1(B1a))");
        EXPECT_EQ(t->currentItem()->text(0), "A1");
        expectLinked(*t);
        // For failed saves, only the visible state is held to its earlier values, not the stored
        // ParentIndex list.
        if (!c.throws || QString(c.what) == "refused file") {
            EXPECT_EQ(parentsOf(t->QMRTreeDoc()), before);
        }
    }
}

TEST_F(DocTreeTest, ThePasswordBoxIsCaptionedMaskedAndHasOkAndCancel) {
    // Held by unique_ptr because the box has no parent to delete it.
    std::unique_ptr<QDialog> box(TQMRDocTreeView::CreatePasswordDialog(nullptr));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("请输入密码"));
    ASSERT_NE(box->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(box->findChild<QLabel*>()->text(), QStringLiteral("请输入密码"));
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit->text().isEmpty());
    QStringList buttons;
    for (auto* b : box->findChildren<QPushButton*>()) buttons << b->text();
    // Sorted so the check does not depend on button order.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
    edit->setText("abc");
    box->adjustSize();
    // Screenshots go under the build folder; whether they are saved is not checked.
    QDir().mkpath(QStringLiteral(SUITE_BUILD_DIR "/screens"));
    box->grab().save(QStringLiteral(SUITE_BUILD_DIR "/screens/tenderkit_password.png"));

    auto t = tree(true);
    t->show();
    t->setCurrentItem(find(*t, "A1"));
    t->clearFocus();
    t->grab().save(QStringLiteral(SUITE_BUILD_DIR "/screens/tenderkit_doctree.png"));
}

TEST_F(DocTreeTest, TheDeepestDocumentTheReaderAcceptsLoadsAndEditsCannotGoDeeper) {
    {
        TQMRBiaoShu chain;
        for (int i = 0; i < kMaxSectionDepth; ++i) {
            TDocFileItem* item = chain.DocFiles().Add();
            item->SetCaption(QStringLiteral("第%1层").arg(i + 1));
            // Each ParentIndex i names the section just before it by 1-based position, so the
            // chain is kMaxSectionDepth levels deep.
            item->SetParentIndex(i);  // each under the one before
        }
        WriteBiaoShuFile(chain, dir.filePath("deep.DBK"));
    }
    for (bool isFirst : {false, true}) {
        SCOPED_TRACE(isFirst);
        auto t = tree(isFirst, dir.filePath("deep.DBK"));
        // NodeCount includes the title root when there is one.
        EXPECT_EQ(t->NodeCount(), kMaxSectionDepth + (isFirst ? 1 : 0));
        QTreeWidgetItem* deepest = find(*t, QStringLiteral("第%1层").arg(kMaxSectionDepth));
        ASSERT_NE(deepest, nullptr);
        t->setCurrentItem(deepest);
        // A child under the deepest section would exceed the depth, so nothing is added.
        t->AddChildNode();
        EXPECT_EQ(t->QMRTreeDoc().DocFiles().Count(), kMaxSectionDepth);
        t->AddSiblingNode();  // beside it is still allowed
        t->setCurrentItem(find(*t, QStringLiteral("新节点")));
        t->DemoteNode();      // under its sibling would be too deep
        EXPECT_EQ(t->currentItem()->parent(), deepest->parent());
        t->SaveAs(dir.filePath("deep2.DBK"));
        EXPECT_NO_THROW(t->SetFileName(dir.filePath("deep2.DBK")));
        // The saved file with the extra sibling still loads.
        EXPECT_EQ(t->QMRTreeDoc().DocFiles().Count(), kMaxSectionDepth + 1);
        prompts.prompts->answers = {platform::IDYES};
        t->setCurrentItem(find(*t, QStringLiteral("第1层")));
        // Every section descends from 第1层, so deleting it, with Yes scripted, empties the
        // document.
        t->DeleteSelectedNode();
        EXPECT_EQ(t->QMRTreeDoc().DocFiles().Count(), 0);
    }
}
