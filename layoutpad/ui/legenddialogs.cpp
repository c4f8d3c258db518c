/*
 * Runs the legend dialogs. A small input box asks for page names. The one-symbol editor works on a
 * copy of the picture and writes back to the item only on OK. The library editor changes the
 * TLegendFiles in place. It keeps Images parallel to lib_.Legends and keeps a final "all pages"
 * entry in the pages list. Each symbol row holds its library index under Qt::UserRole.
 * pagesActive_ picks which list the buttons act on, and filling_ mutes the selection signals that
 * the dialog's own list changes raise. A symbol row dragged onto a page entry moves that symbol to
 * the page.
 */
#include "legenddialogs.h"

#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app.h"
#include "canvas.h"
#include "dialogservices.h"
#include "legendpalette.h"
#include "legends.h"

namespace layoutpad {

// Only the format is checked on the pages side; the payload is the dragged row's position as
// decimal text.
const char* const kLegendRowMime = "application/x-layoutpad-legend-row";

namespace {

QString tr8(const char* s) { return QString::fromUtf8(s); }

// Every dialog here runs through the dialog services rather than exec, so tests can answer it.
int run(QDialog& d) { return dialogServices().Run(d); }

void showError(const QString& text, QWidget* parent) {
    platform::MessageBox(text, platform::MB_OK | platform::MB_ICONERROR, parent);
}

// The destructive questions: an error box with No and OK; only OK goes ahead.
bool confirmDelete(const char* text, QWidget* parent) {
    // Any answer other than IDOK, including closing the box, counts as No.
    return platform::MessageBox(tr8(text), platform::MB_NOOK | platform::MB_ICONERROR, parent) ==
           platform::IDOK;
}

// The symbol's picture centred in the panel, scaled down when it does not fit.
class PicturePanel : public QFrame {
public:
    // The panel keeps a reference, so the picture must outlive it. The add dialog passes its own
    // Picture member, so later Assign calls show up at the next repaint.
    PicturePanel(const streams::TPicture& picture, QWidget* parent) : QFrame(parent), picture_(picture) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setMinimumSize(160, 120);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        const streams::TGraphic* g = picture_.Graphic();
        // A missing graphic, or one with no area, leaves just the white panel.
        if (!g || g->Width() <= 0 || g->Height() <= 0) return;
        const QRect area = contentsRect().adjusted(4, 4, -4, -4);
        QSize s(g->Width(), g->Height());
        // Pictures are only scaled down, never up. For example, a 400 x 100 graphic in a 200 x 100
        // area is drawn at 200 x 50, and a 50 x 50 one stays 50 x 50.
        if (s.width() > area.width() || s.height() > area.height()) s.scale(area.size(), Qt::KeepAspectRatio);
        QImage img(s, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            TCanvas canvas(&img);
            g->Draw(canvas, TRect(0, 0, s.width(), s.height()));
        }
        QPainter p(this);
        // The top-left corner is the area's centre minus half the picture size, which centres the
        // picture.
        p.drawImage(area.center() - QPoint(s.width() / 2, s.height() / 2), img);
    }

private:
    const streams::TPicture& picture_;
};

class InputBox : public QDialog {
public:
    InputBox(const QString& caption, const QString& prompt, const QString& value, QWidget* parent)
        : QDialog(parent) {
        setObjectName(QStringLiteral("InputBox"));
        setWindowTitle(caption);
        auto* v = new QVBoxLayout(this);
        v->addWidget(new QLabel(prompt, this));
        edit = new QLineEdit(value, this);
        edit->setMinimumWidth(240);
        v->addWidget(edit);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* ok = new QPushButton(tr8("确定"), this);
        auto* cancel = new QPushButton(tr8("取消"), this);
        ok->setDefault(true);
        row->addWidget(ok);
        row->addWidget(cancel);
        v->addLayout(row);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QLineEdit* edit;
};

}  // namespace

// `value` is both the starting text and the result. It changes only on OK and is returned
// untrimmed.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* parent) {
    InputBox box(caption, prompt, value, parent);
    if (run(box) != QDialog::Accepted) return false;
    value = box.edit->text();
    return true;
}

// ---- one symbol ------------------------------------------------------------------------------

Tfrm_AddLegend::Tfrm_AddLegend(const QStringList& pages, const TLegendItem& item, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frm_AddLegend"));
    setWindowTitle(platform::applicationTitle());
    // This is a working copy, so loading a new picture leaves the item alone until WriteBack.
    Picture.Assign(item.Picture);

    auto* grid = new QGridLayout;
    cmb_Pages = new QComboBox(this);
    cmb_Pages->addItems(pages);
    // The combo box finds its entry ignoring letter case.
    int page = -1;
    for (int i = 0; i < pages.size() && !item.ShowPanel.isEmpty(); ++i)
        if (pages[i].compare(item.ShowPanel, Qt::CaseInsensitive) == 0) {
            page = i;
            break;
        }
    // -1 comes from an empty ShowPanel or a name not in the list. It leaves the combo box empty,
    // and accept then insists on a choice.
    cmb_Pages->setCurrentIndex(page);
    cmb_Pages->setMinimumContentsLength(14);
    edt_MapHint = new QLineEdit(item.MapHint, this);
    chk_Visible = new QCheckBox(tr8("显示"), this);
    chk_Visible->setChecked(item.Visible);
    grid->addWidget(new QLabel(tr8("所在页："), this), 0, 0);
    grid->addWidget(cmb_Pages, 0, 1);
    grid->addWidget(new QLabel(tr8("图例名称："), this), 1, 0);
    grid->addWidget(edt_MapHint, 1, 1);
    grid->addWidget(chk_Visible, 2, 1);

    pnl_Picture = new PicturePanel(Picture, this);
    pnl_Picture->setMinimumSize(300, 180);
    btn_LoadPicture = new QPushButton(tr8("调入图例图形..."), this);
    btn_OK = new QPushButton(tr8("确认"), this);
    btn_Cancel = new QPushButton(tr8("取消"), this);
    btn_OK->setDefault(true);

    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(pnl_Picture, 1);
    auto* load = new QHBoxLayout;
    load->addWidget(btn_LoadPicture);
    load->addStretch(1);
    v->addLayout(load);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    v->addLayout(buttons);
    v->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border: not resizable

    connect(btn_LoadPicture, &QPushButton::clicked, this, &Tfrm_AddLegend::LoadPicture);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_AddLegend::accept);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_AddLegend::LoadPicture() {
    const QString file = dialogServices().ChoosePictureFile(this);
    // An empty name means the file chooser was cancelled.
    if (file.isEmpty()) return;
    // A file that does not decode would make a symbol that can never be placed: it is refused
    // and the picture shown stays.
    streams::TPicture loaded;
    // Only platform::UserError is turned into a message; any other exception passes on to the
    // caller.
    try {
        loaded.LoadFromFile(file);
    } catch (const platform::UserError& e) {
        return showError(tr8("无法调入图形文件 %1。\n%2").arg(file, e.message()), this);
    }
    const streams::TGraphic* g = loaded.Graphic();
    if (!g || g->Width() <= 0 || g->Height() <= 0)
        return showError(tr8("无法调入图形文件 %1。\n图形已损坏或格式不对。").arg(file), this);
    // The working copy is replaced only after the loaded graphic has passed the size check.
    Picture.Assign(loaded);
    pnl_Picture->update();
}

// Checks run in order, and the first failure shows its message and keeps the dialog open. A name
// of spaces alone is refused, but WriteBack stores the text as typed.
void Tfrm_AddLegend::accept() {
    if (cmb_Pages->currentIndex() < 0) return showError(tr8("必须选择显示页！"), this);
    if (edt_MapHint->text().trimmed().isEmpty()) return showError(tr8("必须输入图例名称！"), this);
    if (!Picture.Graphic()) return showError(tr8("必须选择图例！"), this);
    QDialog::accept();
}

void Tfrm_AddLegend::WriteBack(TLegendItem& item) const {
    // The combo box's current text is the page name exactly as listed, whatever letter case
    // ShowPanel had before.
    item.ShowPanel = cmb_Pages->currentText();
    item.SetPicture(Picture);
    item.MapHint = edt_MapHint->text();
    item.Visible = chk_Visible->isChecked();
}

// On Cancel the item is left exactly as it was.
bool ExecAddLegend(const QStringList& pages, TLegendItem& item, QWidget* parent) {
    Tfrm_AddLegend form(pages, item, parent);
    if (run(form) != QDialog::Accepted) return false;
    form.WriteBack(item);
    return true;
}

// ---- the lists' drag and drop -----------------------------------------------------------------

void TLegendSymbolList::startDrag(Qt::DropActions) {
    QTreeWidgetItem* row = currentItem();
    if (!row) return;
    auto* mime = new QMimeData;
    // The payload is the row's position in the list, not the symbol index, and the drop side never
    // reads it. DropOnPage acts on the symbol list's current item instead.
    mime->setData(QString::fromLatin1(kLegendRowMime), QByteArray::number(indexOfTopLevelItem(row)));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(row->icon(0).pixmap(16, 16));
    // exec blocks until the drop ends or is abandoned.
    drag->exec(Qt::MoveAction);
}

void TLegendPagesList::dragEnterEvent(QDragEnterEvent* e) {
    // Entry is judged on the format alone; each move then checks the entry under the pointer.
    if (e->mimeData()->hasFormat(QString::fromLatin1(kLegendRowMime))) e->acceptProposedAction();
    else e->ignore();
}

void TLegendPagesList::dragMoveEvent(QDragMoveEvent* e) {
    // The index is invalid over empty space below the last entry, and that refuses the drop.
    const QModelIndex at = indexAt(e->position().toPoint());
    if (e->mimeData()->hasFormat(QString::fromLatin1(kLegendRowMime)) && at.isValid() && CanDrop &&
        CanDrop(at.row()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TLegendPagesList::dropEvent(QDropEvent* e) {
    const QModelIndex at = indexAt(e->position().toPoint());
    if (!e->mimeData()->hasFormat(QString::fromLatin1(kLegendRowMime)) || !at.isValid() || !CanDrop ||
        !CanDrop(at.row())) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // The drop is accepted first and then the dialog's handler is told which page entry it landed
    // on.
    if (Dropped) Dropped(at.row());
}

// ---- the library -----------------------------------------------------------------------------

QString Tfrm_EditLegends::AllPages() { return tr8("[所有页]"); }

Tfrm_EditLegends::Tfrm_EditLegends(TLegendFiles& library, QWidget* parent) : QDialog(parent), lib_(library) {
    setObjectName(QStringLiteral("frm_EditLegends"));
    setWindowTitle(platform::applicationTitle());

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget;
    tabs->addTab(page, tr8("图例"));

    ltb_Pages = new TLegendPagesList(page);
    ltb_Pages->setDragDropMode(QAbstractItemView::DropOnly);
    // Drops are delivered to the viewport, so it must accept them as well as the view.
    ltb_Pages->viewport()->setAcceptDrops(true);
    ltb_Pages->setDropIndicatorShown(true);
    ltb_Pages->setMinimumWidth(130);
    ltb_Legends = new TLegendSymbolList(page);
    ltb_Legends->setColumnCount(3);
    ltb_Legends->setHeaderLabels({tr8("图例名称"), tr8("所在页"), tr8("显示")});
    ltb_Legends->setRootIsDecorated(false);
    ltb_Legends->setItemsExpandable(false);
    ltb_Legends->setIconSize(QSize(16, 16));
    ltb_Legends->setDragEnabled(true);
    ltb_Legends->setDragDropMode(QAbstractItemView::DragOnly);
    ltb_Legends->header()->setStretchLastSection(false);
    ltb_Legends->header()->resizeSection(0, 170);
    ltb_Legends->header()->resizeSection(1, 50);
    ltb_Legends->header()->resizeSection(2, 40);
    // The minimum width is the three column widths (170 + 50 + 40 = 260) plus 24 for the frame and
    // scroll bar.
    ltb_Legends->setMinimumWidth(170 + 50 + 40 + 24);

    auto flat = [page](const char* caption) {
        auto* b = new QPushButton(tr8(caption), page);
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);  // the lists keep the focus, as with speed buttons
        return b;
    };
    btn_Add = flat("增加...");
    btn_Delete = flat("删除");
    btn_Edit = flat("重命名...");
    btn_Up = flat("向上移动");
    btn_Down = flat("向下移动");

    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(tr8("页："), page), 0, 0);
    grid->addWidget(new QLabel(tr8("图例："), page), 0, 1);
    grid->addWidget(ltb_Pages, 1, 0);
    grid->addWidget(ltb_Legends, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* b : {btn_Add, btn_Delete, btn_Edit, btn_Up, btn_Down}) buttonRow->addWidget(b);
    buttonRow->addStretch(1);
    grid->addLayout(buttonRow, 2, 0, 1, 2);

    btn_OK = new QPushButton(tr8("确认"), this);
    btn_Cancel = new QPushButton(tr8("取消"), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_OK);
    bottom->addWidget(btn_Cancel);
    v->addLayout(bottom);
    setFixedSize(520, 380);

    // Images is built in library order, so Images[i] belongs to Legends item i. Every add, delete
    // and move below keeps it in step.
    for (int i = 0; i < lib_.Legends.Count(); ++i) Images.push_back(LegendThumbnail(lib_.Legends.Items(i)->Picture));
    ltb_Pages->addItems(lib_.Pages.Lines());
    // The "all pages" entry always stays last. Checks against count() - 1 keep it from being
    // deleted, renamed or moved.
    ltb_Pages->addItem(AllPages());
    // Row 0 is the first page, or the "all pages" entry when the library has no pages. The signals
    // are connected only after this, so no ClickPage runs here.
    ltb_Pages->setCurrentRow(0);
    showSymbols();
    updateButtons();
    ltb_Pages->setFocus();

    // A selection moves by mouse, arrow keys or type-ahead alike: every move of either list's
    // current entry shows and enables what belongs to it.
    connect(ltb_Pages, &QListWidget::itemPressed, this,
            [this](QListWidgetItem* it) { ClickPage(ltb_Pages->row(it)); });
    // filling_ drops the row changes the dialog makes itself, so ClickPage does not run again from
    // its own setCurrentRow.
    connect(ltb_Pages, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_) ClickPage(row);
    });
    connect(ltb_Legends, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* it) { ClickSymbol(ltb_Legends->indexOfTopLevelItem(it)); });
    // Any selection change in the symbol list that the user makes hands the buttons to symbols.
    connect(ltb_Legends, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        pagesActive_ = false;
        updateButtons();
    });
    // Tabbing into a list makes it the one the buttons act on.
    ltb_Pages->installEventFilter(this);
    ltb_Legends->installEventFilter(this);
    // The pages list asks the dialog whether a drop is allowed and what to do with it.
    ltb_Pages->CanDrop = [this](int row) { return CanDropOnPage(row); };
    ltb_Pages->Dropped = [this](int row) { DropOnPage(row); };
    connect(btn_Add, &QPushButton::clicked, this, &Tfrm_EditLegends::add);
    connect(btn_Delete, &QPushButton::clicked, this, &Tfrm_EditLegends::remove);
    connect(btn_Edit, &QPushButton::clicked, this, &Tfrm_EditLegends::edit);
    connect(btn_Up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(btn_Down, &QPushButton::clicked, this, [this] { move(1); });
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The row is set under filling_ so currentRowChanged does not call back in here. showSymbols then
// rebuilds the symbol list with nothing selected.
void Tfrm_EditLegends::ClickPage(int index) {
    pagesActive_ = true;
    {
        const QScopedValueRollback<bool> filling(filling_, true);
        ltb_Pages->setCurrentRow(index);
    }
    ltb_Pages->setFocus();
    showSymbols();
    updateButtons();
}

void Tfrm_EditLegends::ClickSymbol(int row) {
    pagesActive_ = false;
    {
        const QScopedValueRollback<bool> filling(filling_, true);
        selectRow(row);
    }
    ltb_Legends->setFocus();
    updateButtons();
}

// Focus reaching either list, for example by Tab, makes it the active one. The event is still
// passed on.
bool Tfrm_EditLegends::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn && (watched == ltb_Pages || watched == ltb_Legends)) {
        pagesActive_ = watched == ltb_Pages;
        updateButtons();
    }
    return QDialog::eventFilter(watched, e);
}

int Tfrm_EditLegends::SymbolOfRow(int row) const {
    const QTreeWidgetItem* it = ltb_Legends->topLevelItem(row);
    // A row out of range gives -1.
    return it ? it->data(0, Qt::UserRole).toInt() : -1;
}

void Tfrm_EditLegends::selectRow(int row) {
    QTreeWidgetItem* it = ltb_Legends->topLevelItem(row);
    ltb_Legends->setCurrentItem(it);
    // A missing item, such as row -1, leaves the list with no current item and no selection.
    if (!it) ltb_Legends->clearSelection();
}

// Rows are filtered by an exact, case-sensitive ShowPanel match unless the "all pages" entry is
// current. Each row stores its library index, so row and index differ in a filtered view. The list
// ends with no current item.
void Tfrm_EditLegends::showSymbols() {
    const QScopedValueRollback<bool> filling(filling_, true);
    ltb_Legends->clear();
    const int k = ltb_Pages->currentRow();
    if (k < 0) return;
    const bool all = k == ltb_Pages->count() - 1;
    const QString page = ltb_Pages->item(k)->text();
    for (int i = 0; i < lib_.Legends.Count(); ++i) {
        const TLegendItem* s = lib_.Legends.Items(i);
        if (!all && s->ShowPanel != page) continue;
        auto* row = new QTreeWidgetItem(ltb_Legends, {s->MapHint, s->ShowPanel, s->Visible ? tr8("是") : tr8("否")});
        // The icon comes from Images[i], so Images must have an entry for every library symbol.
        row->setIcon(0, WhiteTransparentIcon(Images[size_t(i)]));
        row->setData(0, Qt::UserRole, i);
    }
    ltb_Legends->setCurrentItem(nullptr);
}

void Tfrm_EditLegends::updateButtons() {
    bool del, up, down;
    if (pagesActive_) {
        const int k = ltb_Pages->currentRow(), n = ltb_Pages->count();
        // With three pages plus "all pages" (n = 4): at k = 0 Delete and Down are on and Up is
        // off. At k = 2 Delete and Up are on and Down is off. At k = 3 all three are off.
        del = k >= 0 && k < n - 1;
        up = k >= 1 && k < n - 1;
        down = k >= 0 && k < n - 2;
        btn_Delete->setText(tr8("删除"));
        btn_Edit->setText(tr8("重命名..."));
    } else {
        QTreeWidgetItem* cur = ltb_Legends->currentItem();
        // A current item that is not selected, as after showSymbols, counts as no symbol.
        const bool selected = cur && cur->isSelected();
        const int r = selected ? ltb_Legends->indexOfTopLevelItem(cur) : -1;
        const int m = ltb_Legends->topLevelItemCount();
        del = selected;
        up = selected && r > 0;
        // Up and Down follow the rows shown, not the library order.
        down = selected && r < m - 1;
        btn_Delete->setText(tr8("删除"));
        btn_Edit->setText(tr8("编辑..."));
    }
    btn_Delete->setEnabled(del);
    // Edit / Rename is enabled under the same rule as Delete.
    btn_Edit->setEnabled(del);
    btn_Up->setEnabled(up);
    btn_Down->setEnabled(down);
}

void Tfrm_EditLegends::setImage(int index, bool insert) {
    const QImage img = LegendThumbnail(lib_.Legends.Items(index)->Picture);
    // Inserting shifts every later image up by one, matching a symbol added at `index`.
    if (insert) Images.insert(Images.begin() + index, img);
    else Images[size_t(index)] = img;
}

void Tfrm_EditLegends::add() {
    if (pagesActive_) {
        QString name;
        if (!InputQuery(platform::applicationTitle(), tr8("新页名称"), name, this)) return;
        name = name.trimmed();
        // Cancel or a blank name changes nothing.
        if (name.isEmpty()) return;
        int at = -1;
        for (int i = 0; i < ltb_Pages->count(); ++i)
            if (ltb_Pages->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) at = i;
        if (at < 0) {
            at = ltb_Pages->count() - 1;
            const QScopedValueRollback<bool> filling(filling_, true);
            // The new page goes just before "all pages", which is the end of lib_.Pages too, so
            // list rows keep matching library lines.
            ltb_Pages->insertItem(at, name);
            lib_.Pages.Add(name);
        }
        ClickPage(at);
        return;
    }
    // The symbol is created first so the editor can fill it in. On Cancel it is deleted again and
    // Images never gets an entry for it.
    TLegendItem* item = lib_.Legends.Add();
    const int index = item->Index();
    if (ExecAddLegend(lib_.Pages.Lines(), *item, this)) {
        setImage(index, true);
        showSymbols();
    } else {
        lib_.DeleteLegend(index);
    }
    updateButtons();
}

void Tfrm_EditLegends::remove() {
    if (pagesActive_) {
        const int k = ltb_Pages->currentRow();
        // The "all pages" entry and an empty selection cannot be deleted.
        if (k < 0 || k >= ltb_Pages->count() - 1) return;
        if (!confirmDelete("你真的要删除当前页以及其中的所有图例吗，注意删除是不可恢复的！", this)) return;
        // Exactly the images of the symbols the library deletes, whatever the list shows.
        const QString page = ltb_Pages->item(k)->text();
        const bool listed = lib_.Pages.IndexOf(page) >= 0;
        for (int i = lib_.Legends.Count() - 1; i >= 0; --i)
            if (listed && lib_.Legends.Items(i)->ShowPanel == page) Images.erase(Images.begin() + i);
        lib_.DeletePage(page);
        {
            const QScopedValueRollback<bool> filling(filling_, true);
            // takeItem hands the entry over, so it is deleted here.
            delete ltb_Pages->takeItem(k);
        }
        // Row k now holds the next page or "all pages", and that entry becomes current.
        ClickPage(k);
        return;
    }
    QTreeWidgetItem* cur = ltb_Legends->currentItem();
    if (!cur || !cur->isSelected()) return;
    if (!confirmDelete("你真的要删除当前图例吗，注意删除是不可恢复的！", this)) return;
    // The library index comes from the row's data, not its position, which differs in a filtered
    // view.
    const int index = cur->data(0, Qt::UserRole).toInt();
    // The image and the library symbol are removed at the same index, so later entries shift
    // together.
    Images.erase(Images.begin() + index);
    lib_.DeleteLegend(index);
    showSymbols();
    updateButtons();
}

void Tfrm_EditLegends::edit() {
    if (pagesActive_) {
        const int k = ltb_Pages->currentRow();
        if (k < 0 || k >= ltb_Pages->count() - 1) return;
        const QString old = ltb_Pages->item(k)->text();
        QString name = old;
        if (!InputQuery(platform::applicationTitle(), tr8("新页名称"), name, this)) return;
        name = name.trimmed();
        if (name.isEmpty()) return;
        for (int i = 0; i < ltb_Pages->count(); ++i)
            if (ltb_Pages->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) return;
        ltb_Pages->item(k)->setText(name);
        QStringList pages = lib_.Pages.Lines();
        // This relies on pages-list row k being line k of lib_.Pages.
        pages[k] = name;
        lib_.Pages.SetLines(pages);
        lib_.RenamePage(old, name);
        showSymbols();
        updateButtons();
        return;
    }
    QTreeWidgetItem* cur = ltb_Legends->currentItem();
    if (!cur || !cur->isSelected()) return;
    const int index = cur->data(0, Qt::UserRole).toInt();
    // The library symbol itself is passed; it changes only on OK, and then its image is rebuilt.
    if (ExecAddLegend(lib_.Pages.Lines(), *lib_.Legends.Items(index), this)) {
        setImage(index, false);
        showSymbols();
    }
    updateButtons();
}

void Tfrm_EditLegends::move(int step) {
    if (pagesActive_) {
        const int k = ltb_Pages->currentRow(), n = ltb_Pages->count();
        const int to = k + step;
        // Both ends must be real pages. With n = 4, k = 2 and step +1, `to` would be 3, the "all
        // pages" entry, so nothing happens.
        if (k < 0 || k >= n - 1 || to < 0 || to >= n - 1) return;
        {
            const QScopedValueRollback<bool> filling(filling_, true);
            QListWidgetItem* it = ltb_Pages->takeItem(k);
            // The taken item is put back at its new row.
            ltb_Pages->insertItem(to, it);
        }
        QStringList pages = lib_.Pages.Lines();
        // QStringList::move uses the same positions, so the library lines follow the list.
        pages.move(k, to);
        lib_.Pages.SetLines(pages);
        ClickPage(to);
        return;
    }
    QTreeWidgetItem* cur = ltb_Legends->currentItem();
    if (!cur || !cur->isSelected()) return;
    const int r = ltb_Legends->indexOfTopLevelItem(cur);
    const int target = r + step;
    if (target < 0 || target >= ltb_Legends->topLevelItemCount()) return;
    // Rows map to library indices, so in a filtered view a neighbour may be far off. If the rows
    // show symbols 2 and 5, moving row 0 down sets symbol 2's index to 5, and Images mirrors that
    // by erasing at 2 and inserting at 5.
    const int from = SymbolOfRow(r), to = SymbolOfRow(target);
    lib_.Legends.Items(from)->SetIndex(to);
    const QImage img = Images[size_t(from)];
    Images.erase(Images.begin() + from);
    Images.insert(Images.begin() + to, img);
    showSymbols();
    // After the rebuild the moved symbol shows at row `target`, so that row is selected again.
    selectRow(target);
    ltb_Legends->setFocus();
    updateButtons();
}

bool Tfrm_EditLegends::CanDropOnPage(int index) const {
    const int n = ltb_Pages->count();
    // The target must be a real page other than the current entry, and a symbol row must be
    // selected.
    return index >= 0 && index < n - 1 && index != ltb_Pages->currentRow() && ltb_Legends->currentItem() &&
           ltb_Legends->currentItem()->isSelected();
}

void Tfrm_EditLegends::DropOnPage(int index) {
    // The test is repeated because the drop can arrive after the state has changed.
    if (!CanDropOnPage(index)) return;
    const int symbol = ltb_Legends->currentItem()->data(0, Qt::UserRole).toInt();
    // Only the symbol's page changes; its library index and image stay. In a filtered view the
    // symbol then drops out of the rebuilt list.
    lib_.Legends.Items(symbol)->ShowPanel = ltb_Pages->item(index)->text();
    showSymbols();
    updateButtons();
}

// Every change is made to `library` as it happens, so Cancel undoes nothing. The result only says
// whether OK closed the dialog.
bool ExecEditLegends(TLegendFiles& library, QWidget* parent) {
    Tfrm_EditLegends form(library, parent);
    return run(form) == QDialog::Accepted;
}

}  // namespace layoutpad
