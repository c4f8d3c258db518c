/*
 * Shows the templates chosen in a list file as tabs, each tab holding a document tree whose events
 * go to handlers the host supplies, and edits that list in a dialog. TFrmTemplet reads the list
 * into list_ when it is built. BuildTemplatePages runs on each non-spontaneous show: it frees tabs
 * whose item is gone or unselected and adds tabs for selected items not yet shown, matching pages
 * to items through a tag property. TabRows paints the page control's tabs itself in wrapping rows.
 * TFrm_SystemSet edits the same list object in place and writes it to the file on OK.
 */
#include "templet.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app.h"
#include "systemset.h"

namespace tenderkit {

namespace {
// Example: item ID 3 gets tag 13; BuildTemplatePages subtracts the offset to look the item up
// again.
constexpr int kTagOffset = 10;  // a tab's tag is its item's ID + 10
constexpr const char* kTagProperty = "templateTag";
// List entries carry their item's ID under this role, so the dialog finds the item whatever row
// the entry has moved to.
constexpr int kIdRole = Qt::UserRole + 1;

// The tabs of a page control in as many rows as its width needs, the row of the active tab next
// to the pages, so that no tab ever scrolls out of sight or widens the dock panel.
class TabRows : public QWidget {
public:
    // Height-for-width lets the layout give the rows as much height as the current width needs to
    // wrap all tabs.
    explicit TabRows(QTabWidget* pages, QWidget* parent) : QWidget(parent), pages_(pages) {
        setObjectName(QStringLiteral("TabRows"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // A new active tab can move a different row to the bottom, so the rows are repainted.
        connect(pages_, &QTabWidget::currentChanged, this, [this] { update(); });
    }
    // Called when a tab is added or removed: the number of rows, and with it the height, may
    // change, so the layout recomputes before the repaint.
    void Changed() {
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // The +1 leaves room for the base line painted under the last row. Example: 3 rows of 28-pixel
    // tabs ask for 85 pixels.
    int heightForWidth(int width) const override { return int(rows(width).size()) * tabHeight() + 1; }
    QSize sizeHint() const override {
        int width = 0;
        for (int i = 0; i < pages_->count(); ++i) width += tabWidth(i);
        // The hint's width puts every tab in one row. Before the widget has a width, its height is
        // that of this single row.
        return QSize(width, heightForWidth(this->width() > 0 ? this->width() : std::max(width, 1)));
    }
    QSize minimumSizeHint() const override {
        int width = 0;
        for (int i = 0; i < pages_->count(); ++i) width = std::max(width, tabWidth(i));
        // The widest tab is capped at 80 pixels, so a long caption cannot widen the dock panel. A
        // narrower widget puts such a tab alone on its own row.
        return QSize(std::min(width, 80), tabHeight());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int h = tabHeight();
        const auto layout = rows(width());
        QStyleOptionTabBarBase base;
        base.initFrom(this);
        base.shape = QTabBar::RoundedNorth;
        // The tab-bar base is a one-pixel line along the bottom edge, under the last row, which
        // holds the active tab.
        base.rect = QRect(0, height() - 1, width(), 1);
        style()->drawPrimitive(QStyle::PE_FrameTabBarBase, &base, &p, this);
        // The active tab is drawn last so that it stands over its neighbours.
        std::vector<std::pair<int, QRect>> tabs;
        // Each row starts at x 0 with tabs laid left to right at their own widths; row r sits r*h
        // pixels from the top.
        for (size_t r = 0; r < layout.size(); ++r) {
            int x = 0;
            for (int i : layout[r]) {
                tabs.emplace_back(i, QRect(x, int(r) * h, tabWidth(i), h));
                x += tabWidth(i);
            }
        }
        // stable_partition keeps the drawing order of all other tabs and moves only the current
        // one to the end.
        std::stable_partition(tabs.begin(), tabs.end(), [this](const auto& t) { return t.first != pages_->currentIndex(); });
        for (const auto& [i, rect] : tabs) {
            QStyleOptionTab opt;
            opt.initFrom(this);
            opt.shape = QTabBar::RoundedNorth;
            opt.rect = rect;
            opt.text = pages_->tabText(i);
            opt.state |= QStyle::State_Enabled;
            if (i == pages_->currentIndex()) opt.state |= QStyle::State_Selected;
            else opt.state &= ~QStyle::State_Selected;
            // Every tab is styled as a middle tab in document mode, so no row-end tab gets a
            // different shape.
            opt.position = QStyleOptionTab::Middle;
            opt.documentMode = true;
            style()->drawControl(QStyle::CE_TabBarTab, &opt, &p, this);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const int h = tabHeight();
        const auto layout = rows(width());
        // The row comes from the y coordinate; a click below the last row is ignored.
        const int r = event->position().toPoint().y() / h;
        if (r < 0 || r >= int(layout.size())) return;
        int x = 0;
        for (int i : layout[size_t(r)]) {
            x += tabWidth(i);
            // x is the right edge of tab i, so the first tab whose right edge lies past the click
            // is chosen. A click right of a row's last tab selects nothing.
            if (event->position().x() < x) {
                pages_->setCurrentIndex(i);
                return;
            }
        }
    }

private:
    // Painting, hit testing and row breaking all use these two sizes, so they always agree: text
    // height plus 10, and text width plus 24.
    int tabHeight() const { return fontMetrics().height() + 10; }
    int tabWidth(int i) const { return fontMetrics().horizontalAdvance(pages_->tabText(i)) + 24; }
    // Tabs in rows of at most `width`; the row holding the active tab comes last.
    std::vector<std::vector<int>> rows(int width) const {
        std::vector<std::vector<int>> out;
        int x = 0;
        for (int i = 0; i < pages_->count(); ++i) {
            const int w = tabWidth(i);
            // A new row starts when the tab would overflow a row that already holds one. A tab
            // wider than width therefore gets a row of its own. Example: width 200 and tabs of 90,
            // 90 and 90 give rows {0,1} and {2}.
            if (out.empty() || (x + w > width && !out.back().empty())) {
                out.emplace_back();
                x = 0;
            }
            out.back().push_back(i);
            x += w;
        }
        // The loop stops before the last row. rotate moves the row with the current tab to the end
        // and keeps the order of the others. Example: rows A, B, C with the current tab in A
        // become B, C, A.
        for (size_t r = 0; r + 1 < out.size(); ++r)
            if (std::find(out[r].begin(), out[r].end(), pages_->currentIndex()) != out[r].end()) {
                std::rotate(out.begin() + long(r), out.begin() + long(r) + 1, out.end());
                break;
            }
        return out;
    }
    QTabWidget* pages_;
};

// The page control: its own tab bar gives way to the rows above it.
class TempletPages : public QTabWidget {
public:
    // TabRows paints and handles the tabs in place of this bar.
    explicit TempletPages(QWidget* parent) : QTabWidget(parent) { tabBar()->hide(); }
    TabRows* Rows = nullptr;

protected:
    void tabInserted(int index) override {
        QTabWidget::tabInserted(index);
        tabBar()->hide();
        // Rows is null until the TFrmTemplet constructor sets it.
        if (Rows) Rows->Changed();
    }
    void tabRemoved(int index) override {
        QTabWidget::tabRemoved(index);
        if (Rows) Rows->Changed();
    }
};
}  // namespace

TFrmTemplet::TFrmTemplet(QWidget* parent, const QString& fileName)
    : QWidget(parent), fileName_(fileName.isEmpty() ? SystemSetFileName() : fileName) {
    setWindowTitle(platform::applicationTitle() + QStringLiteral("  模板浏览器"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* pages = new TempletPages(this);
    pgtTemplet_ = pages;
    pgtTemplet_->setDocumentMode(true);
    // The rows sit above the pages in one layout and read the tab texts and the current index
    // straight from the page control.
    pages->Rows = new TabRows(pgtTemplet_, this);
    l->setSpacing(0);
    l->addWidget(pages->Rows);
    l->addWidget(pgtTemplet_, 1);
    connect(pgtTemplet_, &QTabWidget::currentChanged, this, &TFrmTemplet::pgtTempletChange);
    // Only the list is read here; tabs are built when the browser is shown.
    LoadTemplateList();
}

TFrmTemplet::~TFrmTemplet() = default;

void TFrmTemplet::LoadTemplateList() {
    // list_ always holds an object, so SystemSet() stays usable. A missing file gives an empty
    // list without a message.
    list_ = std::make_unique<TBSystemSet>();
    if (!QFileInfo::exists(fileName_)) return;
    try {
        // On an exception, list_ keeps the empty list made above.
        list_ = ReadSystemSet(fileName_);
    } catch (const platform::UserError& e) {
        // The file stays as it is until the list dialog's next OK writes it.
        platform::MessageBox(QStringLiteral("模板列表文件“%1”不能读取，模板列表为空。\n%2").arg(fileName_, e.message()),
                             platform::MB_OK | platform::MB_ICONWARNING, this);
    }
}

TQMRDocTreeView* TFrmTemplet::Tree(int i) const {
    QWidget* page = pgtTemplet_->widget(i);
    // Null for an index out of range or for a page without a tree.
    return page ? page->findChild<TQMRDocTreeView*>() : nullptr;
}

std::vector<TQMRDocTreeView*> TFrmTemplet::Trees() const {
    std::vector<TQMRDocTreeView*> trees;
    for (int i = 0; i < pgtTemplet_->count(); ++i)
        if (TQMRDocTreeView* t = Tree(i)) trees.push_back(t);
    return trees;
}

bool TFrmTemplet::freePage(int index) {
    TQMRDocTreeView* tree = Tree(index);
    // Cancel keeps the tab. Yes saves first and keeps the tab if saving threw. No drops the
    // changes.
    if (tree && tree->IsModified()) {
        const int answer = platform::MessageBox(QStringLiteral("当前标书或模板的内容已经改变，要保存吗？"),
                                                platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this);
        if (answer == platform::IDCANCEL) return false;
        if (answer == platform::IDYES && !platform::runGuarded([&] { tree->SaveAs(); }, this)) return false;
    }
    if (tree) {
        // The section editor and the host let go of this tree's sections before they go.
        if (Handlers.OnRemovingSections) {
            std::vector<TDocFileItem*> sections;
            // All of the tree's sections are collected and handed over in one call.
            for (int i = 0; i < tree->QMRTreeDoc().DocFiles().Count(); ++i)
                sections.push_back(tree->QMRTreeDoc().DocFiles().Items(i));
            Handlers.OnRemovingSections(tree, sections);
        }
        if (Handlers.OnFreeingTree) Handlers.OnFreeingTree(tree);
        // The dying tree reports nothing more to the host.
        tree->OnChange = nullptr;
        tree->OnChanging = nullptr;
        tree->OnEnter = nullptr;
        tree->OnMouseDown = nullptr;
        tree->OnRemovingSections = nullptr;
        tree->OnDragDrop = nullptr;
    }
    // removeTab only detaches the page, so the page is fetched first and deleted afterwards.
    QWidget* page = pgtTemplet_->widget(index);
    pgtTemplet_->removeTab(index);
    delete page;
    return true;
}

bool TFrmTemplet::BuildTemplatePages() {
    bool allFreed = true;
    // Walking backwards keeps the indices still to be visited valid while tabs are removed.
    for (int i = pgtTemplet_->count() - 1; i >= 0; --i) {
        const int id = pgtTemplet_->widget(i)->property(kTagProperty).toInt() - kTagOffset;
        const TSysSetItem* item = list_->SysSets().FindItemID(id);
        // freePage is evaluated before the &&, so a Cancel on one tab does not skip the rest.
        // allFreed then records that at least one tab stayed.
        if (!item || !item->Selected) allFreed = freePage(i) && allFreed;
    }
    // New tabs are appended in list order after the tabs that stayed, so existing tabs keep their
    // places.
    for (int n = 0; n < list_->SysSets().Count(); ++n) {
        const TSysSetItem* item = list_->SysSets().Items(n);
        if (!item->Selected) continue;
        bool shown = false;
        for (int i = 0; i < pgtTemplet_->count() && !shown; ++i)
            shown = pgtTemplet_->widget(i)->property(kTagProperty).toInt() == item->ID() + kTagOffset;
        if (shown) continue;
        const QString full = platform::resolveStoredName(item->FileName);
        if (!QFileInfo::exists(full)) {
            platform::MessageBox(QStringLiteral("模板文件《%1》不存在！").arg(full), platform::MB_OK | platform::MB_ICONWARNING,
                                 this);
            continue;
        }
        auto* page = new QWidget;
        // The tag links the page to its list item for the matching loops above.
        page->setProperty(kTagProperty, item->ID() + kTagOffset);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        auto* tree = new TQMRDocTreeView(page);
        tree->SetIsFirst(false);
        tree->SetDragMode(dmAutomatic);
        // The right button opens the host's menu only, never the main window's own.
        tree->setContextMenuPolicy(Qt::PreventContextMenu);
        // The same handlers go to every tree; freePage clears them before the tree is deleted.
        tree->OnChange = Handlers.OnChange;
        tree->OnChanging = Handlers.OnChanging;
        tree->OnEnter = Handlers.OnEnter;
        tree->OnMouseDown = Handlers.OnMouseDown;
        tree->OnRemovingSections = Handlers.OnRemovingSections;
        tree->OnDragDrop = Handlers.OnDragDrop;
        l->addWidget(tree);
        {
            // Blocking signals keeps the first tab's becoming current from running
            // pgtTempletChange on a tree that has no file yet.
            QSignalBlocker block(pgtTemplet_);
            pgtTemplet_->addTab(page, TemplateCaption(item->FileName));
        }
        // The file is loaded only after the tab exists. runGuarded returns false when SetFileName
        // threw.
        if (!platform::runGuarded([&] { tree->SetFileName(full); }, this)) {
            // An unreadable template gets no tab; its message has been shown.
            pgtTemplet_->removeTab(pgtTemplet_->indexOf(page));
            delete page;
        }
    }
    if (pgtTemplet_->count() > 0) {
        // After every rebuild the first tab is current, whichever tab was active before.
        pgtTemplet_->setCurrentIndex(0);
    }
    return allFreed;
}

void TFrmTemplet::SaveModifiedTemplates() {
    for (TQMRDocTreeView* tree : Trees())
        if (tree->IsModified()) tree->SaveAs();
}

bool TFrmTemplet::AnyTemplateModified() const {
    for (TQMRDocTreeView* tree : Trees())
        if (tree->IsModified()) return true;
    return false;
}

void TFrmTemplet::pgtTempletChange() {
    // The active tab's tree takes the focus and thereby becomes the current tree.
    if (TQMRDocTreeView* tree = Tree(pgtTemplet_->currentIndex()); tree && isVisible()) tree->setFocus();
}

void TFrmTemplet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored from the task bar shows its children again: no rebuild for that.
    if (!event->spontaneous() && !Moving) BuildTemplatePages();
}

void TFrmTemplet::closeEvent(QCloseEvent* event) {
    // The close is always accepted. OnClose, when set, runs after that.
    event->accept();
    if (OnClose) OnClose();
}

// ---- the list dialog --------------------------------------------------------------------------
TFrm_SystemSet::TFrm_SystemSet(TBSystemSet& list, const QString& fileName, QWidget* parent)
    : QDialog(parent), list_(list), fileName_(fileName) {
    setWindowTitle(platform::applicationTitle());
    // The default chooser shows only .DMK files and returns an empty string on Cancel, which
    // ActAddExecute reads as nothing chosen.
    OpenDialog = [](QWidget* p, const QString& folder) {
        QFileDialog d(p, QString(), folder, QStringLiteral("模板文件(*.DMK)"));
        d.setFileMode(QFileDialog::ExistingFile);
        d.setDefaultSuffix(QStringLiteral("DMK"));
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
    auto* l = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each toolbar action shows its hint as tooltip and status tip, and calls its slot when
    // triggered.
    const auto action = [&](const char* hint, const char* text, void (TFrm_SystemSet::*slot)()) {
        QAction* a = bar->addAction(QString::fromUtf8(text));
        a->setToolTip(QString::fromUtf8(hint));
        a->setStatusTip(QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ActAdd = action("增加资源文件", "增加", &TFrm_SystemSet::ActAddExecute);
    ActDelete = action("删除资源文件", "删除", &TFrm_SystemSet::ActDeleteExecute);
    ActUp = action("向上移动", "上移", &TFrm_SystemSet::ActUpExecute);
    ActDown = action("向下移动", "下移", &TFrm_SystemSet::ActDownExecute);
    l->addWidget(bar);
    l->addWidget(new QLabel(QStringLiteral("自动打开模板文件"), this));
    ListView1 = new QListWidget(this);
    ListView1->setViewMode(QListView::ListMode);
    // A click first makes the entry current, so ListView1Click toggles the entry that was clicked.
    connect(ListView1, &QListWidget::itemClicked, this, [this] { ListView1Click(); });
    connect(ListView1, &QListWidget::currentRowChanged, this, &TFrm_SystemSet::UpdateCommands);
    l->addWidget(ListView1);
    auto* buttons = new QDialogButtonBox(this);
    // OK has the action role, so the box emits no accepted signal for it. BitBtn1Click accepts
    // only after the file is written.
    QPushButton* ok = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &TFrm_SystemSet::BitBtn1Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
    resize(360, 320);
    // The list is filled from list_ as it stands when the dialog is built.
    FormShow();
}

QListWidgetItem* TFrm_SystemSet::addEntry(const TSysSetItem& item) {
    // Backslashes become slashes so QFileInfo splits stored Windows paths on every platform.
    // Example: Template\Road.DMK is shown as Road.
    auto* entry = new QListWidgetItem(QFileInfo(QString(item.FileName).replace(u'\\', u'/')).completeBaseName(), ListView1);
    // The click handler alone toggles the mark.
    entry->setFlags(entry->flags() & ~Qt::ItemIsUserCheckable & ~Qt::ItemIsEditable);
    entry->setCheckState(item.Selected ? Qt::Checked : Qt::Unchecked);
    // Deletes, moves and OK find the item through this ID rather than through the row.
    entry->setData(kIdRole, item.ID());
    return entry;
}

void TFrm_SystemSet::FormShow() {
    ListView1->clear();
    for (int i = 0; i < list_.SysSets().Count(); ++i) addEntry(*list_.SysSets().Items(i));
    UpdateCommands();
}

void TFrm_SystemSet::UpdateCommands() {
    // With no current item the row is -1, which turns off delete, up and down.
    const int row = ListView1->currentItem() ? ListView1->currentRow() : -1;
    ActDelete->setEnabled(row >= 0);
    ActUp->setEnabled(row > 0);
    // Example: with 3 entries, row 0 enables delete and down, and row 2 enables delete and up.
    ActDown->setEnabled(row >= 0 && row < ListView1->count() - 1);
}

void TFrm_SystemSet::ListView1Click() {
    if (QListWidgetItem* e = ListView1->currentItem())
        e->setCheckState(e->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TFrm_SystemSet::ActAddExecute() {
    const QString chosen = OpenDialog(this, platform::programFolder() + QStringLiteral("Template"));
    if (chosen.isEmpty()) return;
    // The suffix is compared without regard to case. Other types are refused, since OpenDialog can
    // be replaced.
    if (QFileInfo(chosen).suffix().toUpper() != QStringLiteral("DMK")) {
        platform::MessageBox(QStringLiteral("文件类型错误"), platform::MB_OK | platform::MB_ICONWARNING, this);
        return;
    }
    // Duplicates are checked on the stored form of the name, so two paths that store alike count
    // as one file.
    const QString stored = StoredTemplateName(chosen);
    for (int i = 0; i < list_.SysSets().Count(); ++i) {
        if (list_.SysSets().Items(i)->FileName == stored) {
            platform::MessageBox(QStringLiteral("资源文件《%1》已经存在！").arg(chosen),
                                 platform::MB_OK | platform::MB_ICONWARNING, this);
            return;
        }
    }
    // New items start selected and go to the end of both the list and the view.
    TSysSetItem* item = list_.SysSets().Add();
    item->FileName = stored;
    item->Selected = true;
    ListView1->setCurrentItem(addEntry(*item));
    UpdateCommands();
}

void TFrm_SystemSet::ActDeleteExecute() {
    QListWidgetItem* e = ListView1->currentItem();
    if (!e) return;
    if (platform::MessageBox(QStringLiteral("你真的要在列表中删除资源文件《%1》吗?").arg(e->text()),
                             platform::MB_YESNO | platform::MB_ICONQUESTION, this) != platform::IDYES)
        return;
    // The item is removed at its own index, found through the entry's ID. The entry is deleted
    // even when no item matches.
    if (TSysSetItem* item = list_.SysSets().FindItemID(e->data(kIdRole).toInt())) list_.SysSets().Delete(item->Index());
    delete e;
    UpdateCommands();
}

void TFrm_SystemSet::move(int step) {
    // step is -1 for up and +1 for down. A move past either end is ignored.
    const int row = ListView1->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= ListView1->count()) return;
    QListWidgetItem* e = ListView1->item(row);
    if (TSysSetItem* item = list_.SysSets().FindItemID(e->data(kIdRole).toInt())) {
        TSysSetItem* other = list_.SysSets().FindItemID(ListView1->item(to)->data(kIdRole).toInt());
        // The item is given the neighbour's index, and the entry moves to the neighbour's row, so
        // list order and view order stay in step.
        if (other) item->SetIndex(other->Index());
    }
    ListView1->takeItem(row);
    ListView1->insertItem(to, e);
    // takeItem leaves the moved entry not current, so it is made current again and the commands
    // follow its new row.
    ListView1->setCurrentItem(e);
    UpdateCommands();
}

void TFrm_SystemSet::ActUpExecute() { move(-1); }
void TFrm_SystemSet::ActDownExecute() { move(+1); }

void TFrm_SystemSet::BitBtn1Click() {
    // Check marks reach the items only here. Adds, deletes and moves have already changed the list
    // before OK.
    for (int i = 0; i < ListView1->count(); ++i) {
        const QListWidgetItem* e = ListView1->item(i);
        if (TSysSetItem* item = list_.SysSets().FindItemID(e->data(kIdRole).toInt()))
            item->Selected = e->checkState() == Qt::Checked;
    }
    // When writing throws, the dialog stays open.
    if (platform::runGuarded([&] { WriteSystemSet(list_, fileName_); }, this)) accept();
}

bool EditTemplateList(TBSystemSet& list, const QString& fileName, QWidget* parent) {
    TFrm_SystemSet dialog(list, fileName, parent);
    // On false, any adds, deletes and moves made in the dialog remain in the list object.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tenderkit
