// The legend pages of the palette, the two legend dialogs, and the library commands of the
// main window, on a library in a program folder of the test's own.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "app.h"
#include "component_stream.h"
#include "legenddialogs.h"
#include "legendpalette.h"
#include "legends.h"
#include "mainwindow.h"
#include "pictext.h"
#include "planemap.h"
#include "ui_fixture.h"

using namespace layoutpad;
using layoutpad::uitest::u;

namespace {

QByteArray bmpFile(QColor c, int w = 8, int h = 8) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    return out;
}

const QColor kColours[] = {QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 200), QColor(200, 200, 0),
                           QColor(0, 180, 180), QColor(150, 0, 150), QColor(90, 90, 90)};

TLegendItem* addSymbol(TLegendFiles& lib, const QString& name, const QString& page, int colour,
                       bool visible = true) {
    TLegendItem* item = lib.Legends.Add();
    item->MapHint = name;
    item->ShowPanel = page;
    item->Visible = visible;
    item->Picture.SetGraphic(streams::TBitmap::FromFile(bmpFile(kColours[colour])));
    return item;
}

QStringList symbolNames(const TLegendFiles& lib) {
    QStringList out;
    for (int i = 0; i < lib.Legends.Count(); ++i) out << lib.Legends.Items(i)->MapHint;
    return out;
}

// Buttons of a palette page: "tag@left" from left to right.
QStringList buttonsOf(QWidget* page) {
    QStringList out;
    for (QToolButton* b : page->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        out << QStringLiteral("%1@%2").arg(b->property("tag").toInt()).arg(b->x());
    return out;
}

class LegendUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::app();
        platform::setProgramFolder(folder.path() + "/");
        prompts = new platform::ScriptedPrompts;
        oldPrompts = platform::setPromptService(std::unique_ptr<platform::PromptService>(prompts));
        dialogs.OnRun = [this](QDialog& d) {
            if (answers.empty()) return int(QDialog::Rejected);
            auto next = std::move(answers.front());
            answers.pop_front();
            return next(d);
        };
    }
    void TearDown() override { platform::setPromptService(std::move(oldPrompts)); }

    // Answers for the next nested dialogs, in order.
    void answerInput(const QString& text, bool ok = true) {
        answers.push_back([text, ok](QDialog& d) {
            EXPECT_EQ(d.objectName(), "InputBox");
            d.findChild<QLineEdit*>()->setText(text);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    // Fills the symbol dialog and presses OK (or Cancel); a colour index loads that picture.
    void answerSymbol(const QString& page, const QString& name, bool visible, int colour, bool ok = true) {
        answers.push_back([=, this](QDialog& d) {
            auto& f = dynamic_cast<Tfrm_AddLegend&>(d);
            f.cmb_Pages->setCurrentIndex(f.cmb_Pages->findText(page));
            f.edt_MapHint->setText(name);
            f.chk_Visible->setChecked(visible);
            if (colour >= 0) {
                dialogs.pictures.push_back(pictureFile(colour));
                f.btn_LoadPicture->click();
            }
            if (!ok) return int(QDialog::Rejected);
            f.btn_OK->click();
            return f.result();
        });
    }
    QString pictureFile(int colour) {
        const QString name = folder.filePath(QStringLiteral("pic%1.bmp").arg(colour));
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(bmpFile(kColours[colour]));
        return name;
    }
    QByteArray libraryBytes() {
        QFile f(LegendLibraryFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeLibrary(const TLegendFiles& lib) { ASSERT_EQ(WriteLegendLibrary(lib, LegendLibraryFileName()), QString()); }

    QTemporaryDir folder;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    uitest::ScriptedDialogs dialogs;
    std::deque<std::function<int(QDialog&)>> answers;
};

// Five symbols on three pages: P1 holds s0, s2, s4; P2 holds s1; P3 holds s3.
void fiveOnThree(TLegendFiles& lib) {
    lib.Pages.SetLines({"P1", "P2", "P3"});
    addSymbol(lib, "s0", "P1", 0);
    addSymbol(lib, "s1", "P2", 1);
    addSymbol(lib, "s2", "P1", 2);
    addSymbol(lib, "s3", "P3", 3);
    addSymbol(lib, "s4", "P1", 4);
}

class EditLegendsTest : public LegendUiTest {
protected:
    void SetUp() override {
        LegendUiTest::SetUp();
        fiveOnThree(lib);
        form = std::make_unique<Tfrm_EditLegends>(lib);
    }
    QStringList pagesList() const {
        QStringList out;
        for (int i = 0; i < form->ltb_Pages->count(); ++i) out << form->ltb_Pages->item(i)->text();
        return out;
    }
    // The rows as "name/page/shown".
    QStringList rows() const {
        QStringList out;
        for (int r = 0; r < form->ltb_Legends->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* it = form->ltb_Legends->topLevelItem(r);
            out << it->text(0) + "/" + it->text(1) + "/" + it->text(2);
        }
        return out;
    }
    // Image i is symbol i, and every row shows its own symbol's index.
    void expectImagesFollowSymbols(const char* step) {
        ASSERT_EQ(int(form->Images.size()), lib.Legends.Count()) << step;
        for (int i = 0; i < lib.Legends.Count(); ++i)
            EXPECT_EQ(form->Images[size_t(i)], LegendThumbnail(lib.Legends.Items(i)->Picture)) << step << " image " << i;
        for (int r = 0; r < form->ltb_Legends->topLevelItemCount(); ++r)
            EXPECT_EQ(form->ltb_Legends->topLevelItem(r)->text(0), lib.Legends.Items(form->SymbolOfRow(r))->MapHint)
                << step << " row " << r;
    }
    QString enabled() const {
        QString s;
        for (QPushButton* b : {form->btn_Add, form->btn_Delete, form->btn_Edit, form->btn_Up, form->btn_Down})
            s += b->isEnabled() ? '1' : '0';
        return s + " " + form->btn_Edit->text();
    }
    TLegendFiles lib;
    std::unique_ptr<Tfrm_EditLegends> form;
};

}  // namespace

// ---- palette ---------------------------------------------------------------------------------

TEST_F(LegendUiTest, PalettePagesFollowTheLibraryAndKeepEachSymbolsIndex) {
    QTabWidget pc;
    pc.addTab(new QWidget, u(" 基本图形 "));
    pc.addTab(new QWidget, u("组合图形"));
    QList<int> clicked;
    TLegendPalette palette{&pc, [&](QToolButton* b) { clicked << b->property("tag").toInt(); }, {}};

    TLegendFiles lib;
    lib.Pages.SetLines({"A", "Empty"});
    addSymbol(lib, "a0", "A", 0);
    addSymbol(lib, "hidden", "A", 1, false);
    addSymbol(lib, "nopage", "", 2);
    addSymbol(lib, "a3", "A", 3);
    addSymbol(lib, "x", "Unlisted", 4);
    addSymbol(lib, "a5", "A", 5);

    for (int pass = 0; pass < 2; ++pass) {  // building again gives the same pages
        BuildLegendPages(palette, lib);
        ASSERT_EQ(pc.count(), 5) << pass;
        EXPECT_EQ(pc.tabText(2), "A");
        EXPECT_EQ(pc.tabText(3), "Empty");     // listed, no symbols: only its select button
        EXPECT_EQ(pc.tabText(4), "Unlisted");  // named by a symbol only: after the listed pages
        EXPECT_EQ(buttonsOf(pc.widget(2)), QStringList({"0@0", "1000@23", "1003@46", "1005@69"})) << pass;
        EXPECT_EQ(buttonsOf(pc.widget(3)), QStringList({"0@0"}));
        EXPECT_EQ(buttonsOf(pc.widget(4)), QStringList({"0@0", "1004@23"}));
    }
    auto* select = pc.widget(2)->findChildren<QToolButton*>().first();
    EXPECT_TRUE(select->isChecked());
    EXPECT_EQ(select->toolTip(), u("选择"));
    EXPECT_EQ(select->size(), QSize(23, 22));
    QToolButton* a3 = nullptr;
    for (auto* b : pc.widget(2)->findChildren<QToolButton*>())
        if (b->property("tag").toInt() == 1003) a3 = b;
    ASSERT_NE(a3, nullptr);
    EXPECT_EQ(a3->toolTip(), "a3");
    a3->click();
    EXPECT_EQ(clicked, QList<int>{1003});
    EXPECT_TRUE(a3->isChecked());
    EXPECT_FALSE(select->isChecked());  // one radio group per page

    // One symbol added later lands on its page, after the buttons already there.
    addSymbol(lib, "e6", "Empty", 6);
    AddLegendButton(*lib.Legends.Items(6), palette);
    EXPECT_EQ(buttonsOf(pc.widget(3)), QStringList({"0@0", "1006@23"}));

    // The glyph: the picture over white, the bottom-left pixel white, white transparent.
    const QImage glyph = LegendGlyph(*lib.Legends.Items(0)).pixmap(16, 16).toImage();
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    EXPECT_EQ(glyph.pixelColor(8, 8), kColours[0]);
    EXPECT_EQ(qAlpha(glyph.pixel(0, 15)), 0);
}

// ---- the symbol dialog -------------------------------------------------------------------------

TEST_F(LegendUiTest, TheSymbolDialogChecksPageNameAndPictureInThatOrder) {
    TLegendFiles lib;
    lib.Pages.SetLines({"P1", "P2"});
    TLegendItem* item = lib.Legends.Add();
    Tfrm_AddLegend form(lib.Pages.Lines(), *item);
    EXPECT_EQ(form.windowTitle(), platform::applicationTitle());
    EXPECT_EQ(form.cmb_Pages->currentIndex(), -1);  // no page yet
    EXPECT_EQ(form.edt_MapHint->text(), u("新图例"));
    EXPECT_TRUE(form.chk_Visible->isChecked());

    const struct {
        const char* step;
        std::function<void()> change;
        const char* message;  // null: the dialog closes
    } steps[] = {
        {"no page", [] {}, "必须选择显示页！"},
        {"blank name", [&] { form.cmb_Pages->setCurrentIndex(1); form.edt_MapHint->setText(" \t "); }, "必须输入图例名称！"},
        {"no picture", [&] { form.edt_MapHint->setText(u("  带空格  ")); }, "必须选择图例！"},
        {"complete", [&] { dialogs.pictures.push_back(pictureFile(2)); form.btn_LoadPicture->click(); }, nullptr},
    };
    for (const auto& s : steps) {
        prompts->asked.clear();
        s.change();
        form.btn_OK->click();
        if (s.message) {
            ASSERT_EQ(prompts->asked.size(), 1u) << s.step;
            EXPECT_EQ(prompts->asked[0].text, u(s.message)) << s.step;
            EXPECT_TRUE(prompts->asked[0].flags & platform::MB_ICONERROR);
            EXPECT_EQ(form.result(), QDialog::Rejected) << s.step;
            EXPECT_EQ(form.edt_MapHint->text().isEmpty(), false);  // the input stays
        } else {
            EXPECT_TRUE(prompts->asked.empty());
            EXPECT_EQ(form.result(), QDialog::Accepted);
        }
    }
    // A picture file that does not decode is refused and the picture stays.
    const QString broken = folder.filePath("broken.bmp");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM not a bitmap");
    }
    prompts->asked.clear();
    dialogs.pictures.push_back(broken);
    form.btn_LoadPicture->click();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.startsWith(u("无法调入图形文件"))) << prompts->asked[0].text.toStdString();
    form.chk_Visible->setChecked(false);
    form.WriteBack(*item);
    EXPECT_EQ(item->ShowPanel, "P2");
    EXPECT_EQ(item->MapHint, u("  带空格  "));  // stored as typed
    EXPECT_FALSE(item->Visible);
    EXPECT_EQ(LegendThumbnail(item->Picture).pixelColor(3, 3), kColours[2]);

    // Editing: the page is selected; a page that is not listed selects none.
    Tfrm_AddLegend again(lib.Pages.Lines(), *item);
    EXPECT_EQ(again.cmb_Pages->currentText(), "P2");
    item->ShowPanel = "gone";
    Tfrm_AddLegend gone(lib.Pages.Lines(), *item);
    EXPECT_EQ(gone.cmb_Pages->currentIndex(), -1);

    // Cancel changes nothing.
    answerSymbol("P1", "other", true, 3, false);
    EXPECT_FALSE(ExecAddLegend(lib.Pages.Lines(), *item));
    EXPECT_EQ(item->MapHint, u("  带空格  "));
}

// ---- the library dialog ------------------------------------------------------------------------

TEST_F(EditLegendsTest, FillsFromTheLibraryAndEnablesButtonsByTheSelection) {
    EXPECT_EQ(form->windowTitle(), platform::applicationTitle());
    EXPECT_EQ(pagesList(), QStringList({"P1", "P2", "P3", u("[所有页]")}));
    EXPECT_EQ(form->ltb_Pages->currentRow(), 0);
    EXPECT_EQ(rows(), QStringList({u("s0/P1/是"), u("s2/P1/是"), u("s4/P1/是")}));
    expectImagesFollowSymbols("filled");
    auto* header = form->ltb_Legends->headerItem();
    EXPECT_EQ(QStringList({header->text(0), header->text(1), header->text(2)}),
              QStringList({u("图例名称"), u("所在页"), u("显示")}));
    EXPECT_EQ(form->ltb_Legends->columnWidth(0), 170);

    const struct {
        bool pages;
        int index;
        const char* states;  // add, delete, rename/edit, up, down; then the caption
    } table[] = {
        {true, 0, "11101 重命名..."}, {true, 1, "11111 重命名..."}, {true, 2, "11110 重命名..."},
        {true, 3, "10000 重命名..."},  // "[所有页]"
        {false, 0, "11101 编辑..."},   // rows of "[所有页]": five
        {false, 2, "11111 编辑..."},   {false, 4, "11110 编辑..."},
    };
    for (const auto& t : table) {
        if (t.pages) form->ClickPage(t.index);
        else form->ClickSymbol(t.index);
        EXPECT_EQ(enabled(), u(t.states)) << (t.pages ? "page " : "row ") << t.index;
    }
    EXPECT_EQ(rows().size(), 5);
    form->ClickPage(1);
    EXPECT_EQ(rows(), QStringList({u("s1/P2/是")}));
    // A symbol row without a selection: only add.
    form->ClickSymbol(-1);
    EXPECT_EQ(enabled(), u("10000 编辑..."));

    // A library without pages shows only "[所有页]" with every page operation off.
    TLegendFiles empty;
    Tfrm_EditLegends none(empty);
    EXPECT_EQ(none.ltb_Pages->count(), 1);
    EXPECT_FALSE(none.btn_Delete->isEnabled());
    EXPECT_FALSE(none.btn_Edit->isEnabled());
    EXPECT_FALSE(none.btn_Up->isEnabled());
    EXPECT_FALSE(none.btn_Down->isEnabled());
}

TEST_F(EditLegendsTest, PageOperationsChangeTheListTheLibraryAndItsSymbols) {
    // Add: blank does nothing, a new name goes before "[所有页]", a listed one is selected.
    answerInput("   ");
    form->btn_Add->click();
    answerInput(u(" 新页 "));
    form->btn_Add->click();
    EXPECT_EQ(pagesList(), QStringList({"P1", "P2", "P3", u("新页"), u("[所有页]")}));
    EXPECT_EQ(lib.Pages.Lines(), QStringList({"P1", "P2", "P3", u("新页")}));
    EXPECT_EQ(form->ltb_Pages->currentRow(), 3);
    answerInput("p2");
    form->btn_Add->click();
    EXPECT_EQ(lib.Pages.Count(), 4);
    EXPECT_EQ(form->ltb_Pages->currentRow(), 1);

    // Rename P1 to B: entry, page list and every symbol of P1.
    form->ClickPage(0);
    answerInput("p3");  // listed (ignoring case): ignored
    form->btn_Edit->click();
    EXPECT_EQ(lib.Pages[0], "P1");
    answerInput(" B ");
    form->btn_Edit->click();
    EXPECT_EQ(pagesList().first(), "B");
    EXPECT_EQ(lib.Pages.Lines(), QStringList({"B", "P2", "P3", u("新页")}));
    EXPECT_EQ(rows(), QStringList({u("s0/B/是"), u("s2/B/是"), u("s4/B/是")}));

    // Moves: the first page down, then up again; the last real page cannot go down.
    form->btn_Down->click();
    EXPECT_EQ(lib.Pages.Lines(), QStringList({"P2", "B", "P3", u("新页")}));
    EXPECT_EQ(form->ltb_Pages->currentRow(), 1);
    EXPECT_TRUE(form->PagesActive());
    form->btn_Up->click();
    EXPECT_EQ(lib.Pages.Lines(), QStringList({"B", "P2", "P3", u("新页")}));
    form->ClickPage(3);
    EXPECT_FALSE(form->btn_Down->isEnabled());
    form->btn_Down->click();
    EXPECT_EQ(lib.Pages.Lines(), QStringList({"B", "P2", "P3", u("新页")}));

    // Delete B: declined first, then confirmed; its symbols go from the library and images.
    form->ClickPage(0);
    prompts->answers = {platform::IDNO, platform::IDOK};
    form->btn_Delete->click();
    EXPECT_EQ(lib.Legends.Count(), 5);
    form->btn_Delete->click();
    ASSERT_EQ(prompts->asked.size(), 2u);
    EXPECT_EQ(prompts->asked[1].text, u("你真的要删除当前页以及其中的所有图例吗，注意删除是不可恢复的！"));
    EXPECT_TRUE(prompts->asked[1].flags & platform::MB_ICONERROR);
    EXPECT_EQ(prompts->asked[1].flags & 0x0F, platform::MB_NOOK);
    EXPECT_EQ(symbolNames(lib), QStringList({"s1", "s3"}));
    EXPECT_EQ(pagesList(), QStringList({"P2", "P3", u("新页"), u("[所有页]")}));
    EXPECT_EQ(form->ltb_Pages->currentRow(), 0);  // the entry taking its place
    EXPECT_EQ(rows(), QStringList({u("s1/P2/是")}));
    expectImagesFollowSymbols("page deleted");
    form->ClickPage(3);
    EXPECT_EQ(rows(), QStringList({u("s1/P2/是"), u("s3/P3/是")}));
}

TEST_F(EditLegendsTest, SymbolOperationsKeepImageIEqualToSymbolI) {
    form->ClickPage(3);  // all pages
    // Add, cancelled: the library is as it was.
    form->ClickSymbol(0);
    answerSymbol("P2", "new", true, 5, false);
    form->btn_Add->click();
    EXPECT_EQ(symbolNames(lib), QStringList({"s0", "s1", "s2", "s3", "s4"}));
    expectImagesFollowSymbols("add cancelled");
    // Add, confirmed: image at its index.
    answerSymbol("P2", "s5", true, 5);
    form->btn_Add->click();
    EXPECT_EQ(symbolNames(lib), QStringList({"s0", "s1", "s2", "s3", "s4", "s5"}));
    EXPECT_EQ(rows().last(), u("s5/P2/是"));
    expectImagesFollowSymbols("added");

    // Edit s1 (row 1): new page, hidden, new picture; the row stays under "[所有页]".
    form->ClickSymbol(1);
    answerSymbol("P3", "s1", false, 6);
    form->btn_Edit->click();
    EXPECT_EQ(rows()[1], u("s1/P3/否"));
    expectImagesFollowSymbols("edited");

    // Move s3 (row 3) up: it takes s2's place.
    form->ClickSymbol(3);
    form->btn_Up->click();
    EXPECT_EQ(symbolNames(lib), QStringList({"s0", "s1", "s3", "s2", "s4", "s5"}));
    EXPECT_EQ(form->ltb_Legends->indexOfTopLevelItem(form->ltb_Legends->currentItem()), 2);
    expectImagesFollowSymbols("moved up");

    // On page P1 (s0, s2, s4), moving s0 down jumps over the symbols of other pages.
    form->ClickPage(0);
    EXPECT_EQ(rows(), QStringList({u("s0/P1/是"), u("s2/P1/是"), u("s4/P1/是")}));
    form->ClickSymbol(0);
    form->btn_Down->click();
    EXPECT_EQ(symbolNames(lib), QStringList({"s1", "s3", "s2", "s0", "s4", "s5"}));
    EXPECT_EQ(rows(), QStringList({u("s2/P1/是"), u("s0/P1/是"), u("s4/P1/是")}));
    expectImagesFollowSymbols("moved down");
    form->ClickSymbol(2);
    EXPECT_FALSE(form->btn_Down->isEnabled());

    // Delete s0 (row 1 of P1): declined, then confirmed.
    form->ClickSymbol(1);
    prompts->answers = {platform::IDNO, platform::IDOK};
    form->btn_Delete->click();
    EXPECT_EQ(lib.Legends.Count(), 6);
    form->btn_Delete->click();
    EXPECT_EQ(prompts->asked.back().text, u("你真的要删除当前图例吗，注意删除是不可恢复的！"));
    EXPECT_EQ(prompts->asked.back().flags & 0x0F, platform::MB_NOOK);
    EXPECT_EQ(symbolNames(lib), QStringList({"s1", "s3", "s2", "s4", "s5"}));
    EXPECT_EQ(rows(), QStringList({u("s2/P1/是"), u("s4/P1/是")}));
    expectImagesFollowSymbols("deleted");

    // A later add still gets its image at its own index.
    answerSymbol("P1", "s6", true, 0);
    form->btn_Add->click();
    EXPECT_EQ(rows().last(), u("s6/P1/是"));
    expectImagesFollowSymbols("added after delete");
}

// The arrow keys move through both lists as clicks do: the symbols and buttons follow, and a
// page deleted after them takes exactly its own symbols' images.
TEST_F(EditLegendsTest, ArrowKeysShowTheSymbolsAndDeleteTheRightImages) {
    auto key = [](QWidget* w, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    key(form->ltb_Pages, Qt::Key_Down);
    EXPECT_EQ(form->ltb_Pages->currentRow(), 1);
    EXPECT_EQ(rows(), QStringList({u("s1/P2/是")}));
    EXPECT_EQ(enabled(), u("11111 重命名..."));
    key(form->ltb_Pages, Qt::Key_Down);
    EXPECT_EQ(rows(), QStringList({u("s3/P3/是")}));
    EXPECT_EQ(enabled(), u("11110 重命名..."));

    // Into the symbol list and back by keys.
    form->ltb_Legends->setCurrentItem(form->ltb_Legends->topLevelItem(0));
    EXPECT_FALSE(form->PagesActive());
    EXPECT_EQ(enabled(), u("11100 编辑..."));
    key(form->ltb_Pages, Qt::Key_Up);
    EXPECT_TRUE(form->PagesActive());
    EXPECT_EQ(rows(), QStringList({u("s1/P2/是")}));
    key(form->ltb_Pages, Qt::Key_Down);

    prompts->answers = {platform::IDOK};
    form->btn_Delete->click();
    EXPECT_EQ(symbolNames(lib), QStringList({"s0", "s1", "s2", "s4"}));
    expectImagesFollowSymbols("page deleted after arrow keys");
    EXPECT_EQ(pagesList(), QStringList({"P1", "P2", u("[所有页]")}));
    EXPECT_EQ(rows().size(), 4);  // "[所有页]" took its place
}

TEST_F(EditLegendsTest, ASymbolRowDroppedOnAnotherPageMovesThere) {
    form->ClickSymbol(1);  // s2 on P1
    EXPECT_FALSE(form->CanDropOnPage(0));  // the page shown
    EXPECT_FALSE(form->CanDropOnPage(3));  // "[所有页]"
    EXPECT_TRUE(form->CanDropOnPage(2));

    // Through the pages list, as a drop of a dragged row.
    form->resize(600, 400);
    form->show();
    QApplication::processEvents();
    auto* list = form->ltb_Pages;
    const QPoint onP3 = list->visualItemRect(list->item(2)).center();
    const QPoint onP1 = list->visualItemRect(list->item(0)).center();
    QMimeData mime;
    mime.setData(kLegendRowMime, "1");
    // The application delivers drag events only while a real drag runs; call the handlers.
    struct Handlers : TLegendPagesList {
        using TLegendPagesList::dragMoveEvent;
        using TLegendPagesList::dropEvent;
    };
    QDragMoveEvent over(onP1, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    (list->*&Handlers::dragMoveEvent)(&over);
    EXPECT_FALSE(over.isAccepted());
    QDragMoveEvent overP3(onP3, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    (list->*&Handlers::dragMoveEvent)(&overP3);
    EXPECT_TRUE(overP3.isAccepted());
    QDropEvent drop(QPointF(onP3), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    (list->*&Handlers::dropEvent)(&drop);
    EXPECT_EQ(lib.Legends.Items(2)->ShowPanel, "P3");
    EXPECT_EQ(rows(), QStringList({u("s0/P1/是"), u("s4/P1/是")}));
    expectImagesFollowSymbols("dropped");
}

// ---- the main window's library commands ---------------------------------------------------------

namespace {

class LegendWindowTest : public LegendUiTest {
protected:
    void SetUp() override {
        LegendUiTest::SetUp();
        TLegendFiles lib;
        lib.Pages.SetLines({"P1", "P2"});
        addSymbol(lib, "s0", "P1", 0);
        addSymbol(lib, "s1", "P2", 1);
        addSymbol(lib, "s2", "P1", 2);
        writeLibrary(lib);
    }
    void TearDown() override {
        if (window && window->Plan) window->Plan->Modified = false;
        window.reset();
        LegendUiTest::TearDown();
    }
    void open() {
        window = std::make_unique<TMainForm>();
        window->ChooseFile = [this](QWidget*, bool) { return nextFile; };
        window->resize(1100, 700);
        window->show();
        QApplication::processEvents();
    }
    QWidget* page(const QString& caption) const {
        for (int i = 0; i < window->PageControl1->count(); ++i)
            if (window->PageControl1->tabText(i) == caption) return window->PageControl1->widget(i);
        return nullptr;
    }
    QStringList pageCaptions() const {
        QStringList out;
        for (int i = 0; i < window->PageControl1->count(); ++i) out << window->PageControl1->tabText(i);
        return out;
    }
    void click(QPoint p) {
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(p), window->Plan->mapToGlobal(QPointF(p)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(window->Plan, &e);
        }
    }
    // Picks a symbol's button on its page and clicks it onto the canvas.
    void place(const QString& caption, int tag, QPoint at) {
        window->PageControl1->setCurrentWidget(page(caption));
        window->PaletteButton(-1, tag)->click();
        click(at);
    }
    std::unique_ptr<TMainForm> window;
    QString nextFile;
};

}  // namespace

TEST_F(LegendWindowTest, TheDrawingIsAddedPlacedSavedAndReopened) {
    open();
    EXPECT_EQ(pageCaptions().mid(2), QStringList({"P1", "P2"}));  // read when first shown
    EXPECT_EQ(buttonsOf(page("P1")), QStringList({"0@0", "1000@23", "1002@46"}));
    EXPECT_TRUE(window->act_LibraryEdit->isEnabled());
    EXPECT_TRUE(window->act_LibraryAdd->isEnabled());

    uitest::addShape(*window->Plan, 3, {40, 40}, {300, 200});
    answers.push_back([](QDialog& d) {
        auto& f = dynamic_cast<Tfrm_AddLegend&>(d);
        EXPECT_NE(f.Picture.Graphic(), nullptr);  // the drawing is the picture already
        f.cmb_Pages->setCurrentIndex(1);
        f.edt_MapHint->setText(u("现场图"));
        f.btn_OK->click();
        return f.result();
    });
    window->act_LibraryAdd->trigger();
    const auto lib = ReadLegendLibrary();
    ASSERT_EQ(lib->Legends.Count(), 4);
    EXPECT_EQ(lib->Legends.Items(3)->MapHint, u("现场图"));
    EXPECT_EQ(lib->Legends.Items(3)->ShowPanel, "P2");
    EXPECT_EQ(buttonsOf(page("P2")), QStringList({"0@0", "1001@23", "1003@46"}));

    // Placed with one click each, at the symbol's natural size.
    const int before = window->Plan->MapComCount();
    place("P2", 1003, {400, 300});
    place("P1", 1002, {100, 400});
    ASSERT_EQ(window->Plan->MapComCount(), before + 2);
    auto* drawing = dynamic_cast<TQmrPicture*>(window->Plan->MapComAt(before));
    auto* symbol = dynamic_cast<TQmrPicture*>(window->Plan->MapComAt(before + 1));
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(symbol, nullptr);
    // The drawing was stored as a metafile of the rendered size, and draws the rectangle.
    const QImage rendered = window->Plan->CreateBitmap();
    EXPECT_EQ(drawing->Picture->ClassName(), "TMetafile");
    EXPECT_EQ(QSize(drawing->Picture->Width(), drawing->Picture->Height()), rendered.size());
    const QImage thumb = LegendThumbnail(lib->Legends.Items(3)->Picture, 200);
    int dark = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) dark += qGray(thumb.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50) << "the rectangle's edges";
    EXPECT_EQ(symbol->Picture->Width(), 8);
    EXPECT_FALSE(symbol->ShowOutRect);
    EXPECT_TRUE(window->PaletteButton(-1, 0)->isChecked());  // back to the page's select tool

    const QByteArray symbolBytes = symbol->Picture->Bytes();  // the reopened plan frees it
    nextFile = folder.filePath("legends.Plm");
    window->act_FileSaveAs->trigger();
    window->OpenPlan(nextFile);
    ASSERT_EQ(window->Plan->MapComCount(), before + 2);
    auto* back = dynamic_cast<TQmrPicture*>(window->Plan->MapComAt(before + 1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Picture->Bytes(), symbolBytes);
}

TEST_F(LegendWindowTest, CancelledDialogsLeaveTheFileAsItWasAndOkRebuildsThePalette) {
    open();
    const QByteArray stored = libraryBytes();
    answerSymbol("P1", "x", true, 3, false);
    window->act_LibraryAdd->trigger();
    answers.push_back([this](QDialog& d) {
        auto& f = dynamic_cast<Tfrm_EditLegends&>(d);
        f.ClickPage(0);
        answerInput("B");
        f.btn_Edit->click();
        return int(QDialog::Rejected);
    });
    window->act_LibraryEdit->trigger();
    EXPECT_EQ(libraryBytes(), stored);
    EXPECT_EQ(pageCaptions().mid(2), QStringList({"P1", "P2"}));

    // Renaming P1 to B and confirming: page B holds P1's symbols, no empty page P1 is left.
    answers.push_back([this](QDialog& d) {
        auto& f = dynamic_cast<Tfrm_EditLegends&>(d);
        f.ClickPage(0);
        answerInput("B");
        f.btn_Edit->click();
        f.btn_OK->click();
        return f.result();
    });
    window->act_LibraryEdit->trigger();
    EXPECT_EQ(pageCaptions().mid(2), QStringList({"B", "P2"}));
    EXPECT_EQ(buttonsOf(page("B")), QStringList({"0@0", "1000@23", "1002@46"}));
    EXPECT_NE(libraryBytes(), stored);
    EXPECT_EQ(ReadLegendLibrary()->Legends.Items(2)->ShowPanel, "B");
}

// The library changed behind the palette (another copy of the program, a restored file): a
// button whose symbol is gone says so, and the pages are built again from the library.
TEST_F(LegendWindowTest, AButtonWhoseSymbolIsGoneSaysSoAndThePagesAreRebuilt) {
    open();
    EXPECT_EQ(buttonsOf(page("P1")), QStringList({"0@0", "1000@23", "1002@46"}));
    {
        TLegendFiles lib;
        lib.Pages.SetLines({"P1", "P3"});
        addSymbol(lib, "s0", "P1", 0);
        addSymbol(lib, "t1", "P3", 1);
        writeLibrary(lib);
    }
    const int before = window->Plan->MapComCount();
    place("P1", 1002, {100, 100});
    EXPECT_EQ(window->Plan->MapComCount(), before);
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.startsWith(u("图库中已没有这个图例")));
    QApplication::processEvents();  // the pages are rebuilt once the click is over
    EXPECT_EQ(pageCaptions().mid(2), QStringList({"P1", "P3"}));
    EXPECT_EQ(buttonsOf(page("P1")), QStringList({"0@0", "1000@23"}));
    EXPECT_TRUE(window->PaletteButton(-1, 0)->isChecked());
    EXPECT_EQ(window->Plan->DrawMapID, 0);
    place("P3", 1001, {100, 100});
    EXPECT_EQ(window->Plan->MapComCount(), before + 1);
}

TEST_F(LegendWindowTest, ADamagedLibraryIsReportedAndNeverRewritten) {
    const QByteArray damaged = libraryBytes().left(60);
    {
        QFile f(LegendLibraryFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    open();
    ASSERT_EQ(prompts->asked.size(), 1u);  // at first show: no legend pages
    EXPECT_TRUE(prompts->asked[0].text.contains(QString::fromUtf8("读取数据出错，数据不完整")));
    EXPECT_EQ(window->PageControl1->count(), 2);
    window->act_LibraryEdit->trigger();
    window->act_LibraryAdd->trigger();
    EXPECT_EQ(prompts->asked.size(), 3u);
    EXPECT_TRUE(prompts->asked[2].text.startsWith(u("图库文件")));
    EXPECT_EQ(libraryBytes(), damaged);
    EXPECT_TRUE(answers.empty());  // no dialog was offered
}

TEST_F(LegendWindowTest, PaletteAndDialogsAsTheUserSeesThem) {
    open();
    // A drawing added as a fourth symbol on P1: a metafile glyph beside the bitmaps.
    uitest::addShape(*window->Plan, 2, {0, 0}, {1000, 670});
    uitest::addShape(*window->Plan, 3, {200, 150}, {800, 520});
    answerSymbol("P1", u("现场图"), true, -1);
    window->act_LibraryAdd->trigger();
    window->PageControl1->setCurrentWidget(page("P1"));
    QApplication::processEvents();
    const QImage palette = window->PageControl1->grab().toImage();
    ASSERT_TRUE(palette.save(QStringLiteral(UI_PNG_DIR "/legend_palette.png")));
    // The three symbol glyphs show their colours at 16 x 16 in 23 x 22 buttons.
    EXPECT_EQ(page("P1")->findChildren<QToolButton*>().size(), 4);

    auto lib = ReadLegendLibrary();
    Tfrm_EditLegends edit(*lib);
    edit.ClickPage(2);
    edit.show();
    QApplication::processEvents();
    ASSERT_TRUE(edit.grab().save(QStringLiteral(UI_PNG_DIR "/legend_edit_dialog.png")));
    Tfrm_AddLegend add(lib->Pages.Lines(), *lib->Legends.Items(3));
    add.show();
    QApplication::processEvents();
    ASSERT_TRUE(add.grab().save(QStringLiteral(UI_PNG_DIR "/legend_add_dialog.png")));
}
