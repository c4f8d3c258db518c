/*
 * Shows the engine's Document in a Qt text editor under a tool bar for font, size, bold, italic,
 * underline, alignment, colour and a table menu, and holds that editor in a container. Character
 * formatting goes through merge; alignment goes through the engine's Range and ParagraphFormat;
 * showFormat then copies the format at the cursor back onto the bar. Each change to the text runs
 * relayoutChangedTables, which compares every table's grid with grids_ and has changed tables laid
 * out again. WordContainer owns the Document, builds the editor only on the primary verb, and
 * moves its state from empty through loaded and running to active.
 */
#include "wordeditor.h"

#include "docpicture.h"
#include "textops.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace wp {

namespace {
// The sizes the word processor offers by name, then in points.
const std::pair<const char*, double> kSizes[] = {
    {"初号", 42}, {"小初", 36}, {"一号", 26}, {"小一", 24}, {"二号", 22}, {"小二", 18},
    {"三号", 16}, {"小三", 15}, {"四号", 14}, {"小四", 12}, {"五号", 10.5}, {"小五", 9},
    {"六号", 7.5}, {"8", 8},   {"10", 10},   {"11", 11},   {"12", 12},  {"14", 14},
    {"16", 16},  {"18", 18},   {"20", 20},   {"22", 22},   {"24", 24},  {"28", 28},
    {"36", 36},  {"48", 48},   {"72", 72}};

// Draws one letter, centred, in the given font on a transparent 20×20 pixmap; the bold, italic and
// underline buttons use it.
QIcon letterIcon(const QString& letter, const QFont& font) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.drawText(pm.rect(), Qt::AlignCenter, letter);
    return QIcon(pm);
}

QIcon alignIcon(int code) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    const int widths[] = {14, 9, 14, 9, 14};
    for (int i = 0; i < 5; ++i) {
        const int w = code == wdAlignParagraphJustify ? 14 : widths[i];
        const int x = code == wdAlignParagraphCenter ? 3 + (14 - w) / 2
                      : code == wdAlignParagraphRight ? 17 - w
                                                      : 3;
        p.drawLine(x, 4 + i * 3, x + w, 4 + i * 3);
    }
    return QIcon(pm);
}

// A bold "A" in the top 15 px over a 14×4 bar of the colour; the colour is fixed when the icon is
// made.
QIcon colorIcon(const QColor& c) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f;
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRect(0, 0, 20, 15), Qt::AlignCenter, QStringLiteral("A"));
    p.fillRect(QRect(3, 15, 14, 4), c);
    return QIcon(pm);
}
}  // namespace

// The tool bar sits above the editor, which takes all the stretch.
WordEditor::WordEditor(Document* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QToolBar(this);
    bar_->setIconSize(QSize(20, 20));
    layout->addWidget(bar_);
    edit_ = new QTextEdit(this);
    layout->addWidget(edit_, 1);

    fontBox_ = new QFontComboBox(bar_);
    fontBox_->setEditable(true);
    fontBox_->setMinimumContentsLength(8);
    fontBox_->setToolTip(QStringLiteral("字体"));
    bar_->addWidget(fontBox_);
    sizeBox_ = new QComboBox(bar_);
    sizeBox_->setEditable(true);
    sizeBox_->setToolTip(QStringLiteral("字号"));
    // Each item's text is the name shown and its data the size in points, which the size handler
    // and showFormat read.
    for (const auto& [name, points] : kSizes) sizeBox_->addItem(QString::fromUtf8(name), points);
    sizeBox_->setMinimumContentsLength(4);
    bar_->addWidget(sizeBox_);
    bar_->addSeparator();

    QFont b;
    b.setBold(true);
    b.setPixelSize(15);
    QFont i;
    i.setItalic(true);
    i.setPixelSize(15);
    QFont u;
    u.setUnderline(true);
    u.setPixelSize(15);
    bold_ = bar_->addAction(letterIcon(QStringLiteral("B"), b), QStringLiteral("加粗"));
    italic_ = bar_->addAction(letterIcon(QStringLiteral("I"), i), QStringLiteral("倾斜"));
    underline_ = bar_->addAction(letterIcon(QStringLiteral("U"), u), QStringLiteral("下划线"));
    // Checkable, so triggered passes the new checked state straight to setBold, setItalic and
    // setUnderline.
    for (QAction* a : {bold_, italic_, underline_}) a->setCheckable(true);
    bar_->addSeparator();
    // An action group is exclusive by default, so checking one alignment unchecks the others;
    // showFormat relies on this and checks only one.
    auto* alignGroup = new QActionGroup(this);
    const char* alignNames[] = {"左对齐", "居中", "右对齐", "两端对齐"};
    // The loop index is both the alignment code passed on and the slot in align_.
    for (int code = 0; code < 4; ++code) {
        align_[code] = bar_->addAction(alignIcon(code), QString::fromUtf8(alignNames[code]));
        align_[code]->setCheckable(true);
        alignGroup->addAction(align_[code]);
        connect(align_[code], &QAction::triggered, this, [this, code] { setAlignment(code); });
    }
    bar_->addSeparator();
    QAction* color = bar_->addAction(colorIcon(Qt::red), QStringLiteral("字体颜色"));
    connect(color, &QAction::triggered, this, [this] {
        // The dialog opens on the current text colour and returns an invalid colour when
        // cancelled, which is ignored.
        const QColor c = QColorDialog::getColor(edit_->currentCharFormat().foreground().color(), this,
                                                QStringLiteral("字体颜色"));
        if (c.isValid()) setColor(c);
    });
    connect(bold_, &QAction::triggered, this, &WordEditor::setBold);
    connect(italic_, &QAction::triggered, this, &WordEditor::setItalic);
    connect(underline_, &QAction::triggered, this, &WordEditor::setUnderline);
    connect(fontBox_, &QFontComboBox::textActivated, this, &WordEditor::setFontName);
    // Typed text is first matched against the item texts, so "小四" takes its item's data, 12; other
    // text is read as a number, so "13.5" gives 13.5. Sizes outside 1 to 1638 points, or
    // unreadable text, change nothing.
    connect(sizeBox_, &QComboBox::textActivated, this, [this](const QString& text) {
        const int k = sizeBox_->findText(text);
        bool ok = false;
        const double points = k >= 0 ? sizeBox_->itemData(k).toDouble(&ok) : text.toDouble(&ok);
        if (ok && points >= 1 && points <= 1638) setFontSize(points);
    });

    // The editor lays the document out itself; the engine's own layout stays with the pages.
    QTextDocument* text = doc_->textDocument();
    // Showing a document is no change to it.
    const bool modified = text->isModified();
    // The default font and size become both the editor's font and the document's default font.
    QFont base(defaultFontName());
    base.setPointSizeF(kDefaultFontSize);
    edit_->setFont(base);
    // With the old layout dropped, the next documentLayout() call creates Qt's default layout,
    // which the handler below is registered on.
    text->setDocumentLayout(nullptr);
    // The pictures' handler comes with the layout, before the editor lays anything out: a
    // line laid out by Qt's own image handler keeps that height when ours draws the picture.
    text->documentLayout()->registerHandler(QTextFormat::ImageObject,
                                            new PictureObject(edit_->logicalDpiX(), this));
    edit_->setDocument(text);
    text->setDefaultFont(base);
    // Lines wrap at the page's body width, read as points and turned into 96-dpi pixels: 595 − 90
    // − 90 = 415 pt gives 415 × 96 / 72 ≈ 553 px.
    edit_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    edit_->setLineWrapColumnOrWidth(int((doc_->pageSetup().width - doc_->pageSetup().left -
                                         doc_->pageSetup().right) * 96.0 / 72.0));
    text->setDocumentMargin(18);  // only the screen layout uses it
    // Restores the flag saved above, whatever the setup steps did to it.
    text->setModified(modified);
    // The filter handles Enter, Tab and changes of read-only mode for the editor.
    edit_->installEventFilter(this);
    // The Document reads the selection through this callback; the destructor clears it.
    doc_->setSelectionSource([this] { return edit_->textCursor(); });
    connect(text, &QTextDocument::contentsChange, this, &WordEditor::relayoutChangedTables);
    // The first call records every existing table in grids_, so later calls see only real changes.
    relayoutChangedTables();
    // Both signals are needed: moving the cursor without any change of format must still update
    // the bar.
    connect(edit_, &QTextEdit::currentCharFormatChanged, this, &WordEditor::showFormat);
    connect(edit_, &QTextEdit::cursorPositionChanged, this, &WordEditor::showFormat);
    addTableCommands();
    showFormat();
}

WordEditor::~WordEditor() { doc_->setSelectionSource({}); }

// Plain Enter is replaced by splitBlock, and Shift+Enter is left to QTextEdit; returning true
// keeps an event from reaching the editor.
bool WordEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::ReadOnlyChange) {
        updateFormatActions();
        updateTableActions();
    }
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier) && !edit_->isReadOnly()) {
            // Paragraph marks follow the engine's rules (breaks and headings).
            QTextCursor c = edit_->textCursor();
            // One edit block, so a single undo restores both the removed selection and the split.
            c.beginEditBlock();
            c.removeSelectedText();
            splitBlock(c, false);
            c.endEditBlock();
            // The cursor is a copy, so the editor must be given it back to show the new position.
            edit_->setTextCursor(c);
            return true;
        }
        // Tab and Shift+Tab move between a table's cells, Ctrl+Tab types a tab there.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && tabKey(key)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// With a selection, the format goes onto the selected text; the paragraph mark's format is changed
// too when nothing is selected or the paragraph is empty (length 1 is only its separator). Merging
// into the current format makes new typing use it, and focus returns from the bar to the text. In
// read-only mode nothing changes.
void WordEditor::merge(const QTextCharFormat& format) {
    if (edit_->isReadOnly()) return;
    QTextCursor c = edit_->textCursor();
    c.beginEditBlock();
    if (c.hasSelection()) c.mergeCharFormat(format);
    if (c.block().length() <= 1 || !c.hasSelection()) c.mergeBlockCharFormat(format);
    c.endEditBlock();
    edit_->mergeCurrentCharFormat(format);
    edit_->setFocus();
}

void WordEditor::setFontName(const QString& name) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    merge(f);
}

void WordEditor::setFontSize(double points) {
    QTextCharFormat f;
    f.setFontPointSize(points);
    merge(f);
}

void WordEditor::setBold(bool on) {
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    merge(f);
}

void WordEditor::setItalic(bool on) {
    QTextCharFormat f;
    f.setFontItalic(on);
    merge(f);
}

void WordEditor::setUnderline(bool on) {
    QTextCharFormat f;
    f.setFontUnderline(on);
    // The engine's kUnderlineCode property is set to 1 or 0 together with Qt's underline flag.
    f.setProperty(kUnderlineCode, on ? 1 : 0);
    merge(f);
}

void WordEditor::setColor(const QColor& color) {
    QTextCharFormat f;
    f.setForeground(color);
    merge(f);
}

void WordEditor::setAlignment(int code) {
    if (edit_->isReadOnly()) return;
    const QTextCursor c = edit_->textCursor();
    // The range runs from the selection's start to its end; with no selection both are the cursor
    // position.
    Range r = doc_->Range(c.selectionStart(), c.selectionEnd());
    ParagraphFormat(r).SetAlignment(code);
    // Refreshes the bar so the alignment buttons show the result.
    showFormat();
}

void WordEditor::updateFormatActions() {
    const bool editable = !edit_->isReadOnly();
    // Every bar entry except the separators, including widget entries such as the table button,
    // follows read-only mode.
    for (QAction* a : bar_->actions())
        if (!a->isSeparator()) a->setEnabled(editable);
}

// Enabled states are refreshed on every call. The updating_ guard makes any call that arrives
// while the bar is being filled return early.
void WordEditor::showFormat() {
    updateFormatActions();
    updateTableActions();
    if (updating_) return;
    updating_ = true;
    const QTextCharFormat f = edit_->currentCharFormat();
    const QStringList families = f.fontFamilies().toStringList();
    fontBox_->setEditText(families.isEmpty() ? defaultFontName() : families.first());
    // A format with no point size of its own is shown at the default size.
    const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : kDefaultFontSize;
    int k = -1;
    // The first item whose data equals the size wins, and the named sizes come first: 12 pt shows
    // "小四", not "12". A size with no item, such as 13, is shown as the number.
    for (int i = 0; i < sizeBox_->count() && k < 0; ++i)
        if (sizeBox_->itemData(i).toDouble() == size) k = i;
    sizeBox_->setEditText(k >= 0 ? sizeBox_->itemText(k) : QString::number(size));
    bold_->setChecked(f.fontWeight() >= QFont::Bold);
    italic_->setChecked(f.fontItalic());
    underline_->setChecked(f.fontUnderline());
    const Qt::Alignment a = edit_->textCursor().blockFormat().alignment();
    // The centre flag is tested first, then right, then justify; anything else, no alignment set
    // included, counts as left.
    const int code = (a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : (a & Qt::AlignJustify) ? 3 : 0;
    align_[code]->setChecked(true);
    updating_ = false;
}

// ---- Tables ----------------------------------------------------------------------------------

// Qt's layout is not told of every change to a table's grid: a first row or column removed
// takes the table's opening mark with it (and undo puts it back), and the view would go on
// drawing the old grid, cells that are gone included. A table whose grid changed is laid out
// anew, whatever changed it.
void WordEditor::relayoutChangedTables() {
    // markContentsDirty can lead back into this slot; the flag makes that inner call return at
    // once.
    if (relayingOut_) return;
    QTextDocument* text = edit_->document();
    QHash<const QTextTable*, QSize> grids;
    std::vector<std::pair<int, int>> changed;
    bool added = false;
    // Only tables directly in the root frame are checked; tables are found by pointer.
    for (QTextFrame* frame : text->rootFrame()->childFrames()) {
        const auto* t = qobject_cast<const QTextTable*>(frame);
        if (!t) continue;
        const QSize grid(t->columns(), t->rows());
        const auto known = grids_.constFind(t);
        if (known == grids_.constEnd()) added = true;
        else if (*known != grid) changed.emplace_back(t->firstPosition() - 1, t->lastPosition() + 1);
        grids.insert(t, grid);
    }
    // The new map replaces the old one, so deleted tables drop out of it.
    grids_ = std::move(grids);
    relayingOut_ = true;
    for (const auto& [first, last] : changed) text->markContentsDirty(first, last - first + 1);
    relayingOut_ = false;
    // The region Qt repaints for a new table can leave out the border above its first row.
    if (added || !changed.empty()) edit_->viewport()->update();
}

namespace {
QIcon tableIcon() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawRect(2, 3, 15, 13);
    p.drawLine(2, 8, 17, 8);
    p.drawLine(2, 12, 17, 12);
    p.drawLine(7, 3, 7, 16);
    p.drawLine(12, 3, 12, 16);
    return QIcon(pm);
}

// A modal dialog with up to 500 rows and up to kMaxTableColumns columns. The spin boxes clamp the
// starting values, and the outputs are written only on OK.
bool askSize(QWidget* parent, int* rows, int* columns) {
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("插入表格"));
    auto* form = new QFormLayout(&dlg);
    auto* r = new QSpinBox(&dlg);
    r->setRange(1, 500);
    r->setValue(*rows);
    auto* c = new QSpinBox(&dlg);
    c->setRange(1, kMaxTableColumns);
    c->setValue(*columns);
    form->addRow(QStringLiteral("行数(&R)："), r);
    form->addRow(QStringLiteral("列数(&C)："), c);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted) return false;
    *rows = r->value();
    *columns = c->value();
    return true;
}
}  // namespace

void WordEditor::addTableCommands() {
    // The default is this dialog; tests can assign their own function after construction.
    askTableSize = askSize;
    tableMenu_ = new QMenu(QStringLiteral("表格"), this);
    tableInsert_ = tableMenu_->addAction(QStringLiteral("插入表格(&I)..."));
    tableMenu_->addSeparator();
    rowAbove_ = tableMenu_->addAction(QStringLiteral("在上方插入行(&A)"));
    rowBelow_ = tableMenu_->addAction(QStringLiteral("在下方插入行(&B)"));
    columnLeft_ = tableMenu_->addAction(QStringLiteral("在左侧插入列(&L)"));
    columnRight_ = tableMenu_->addAction(QStringLiteral("在右侧插入列(&R)"));
    tableMenu_->addSeparator();
    rowDelete_ = tableMenu_->addAction(QStringLiteral("删除行(&D)"));
    columnDelete_ = tableMenu_->addAction(QStringLiteral("删除列(&E)"));
    tableDelete_ = tableMenu_->addAction(QStringLiteral("删除表格(&T)"));
    connect(tableInsert_, &QAction::triggered, this, [this] {
        int rows = 2, columns = 3;
        // Proposes 2 rows by 3 columns; if askTableSize is empty, nothing happens.
        if (askTableSize && askTableSize(this, &rows, &columns)) insertTable(rows, columns);
    });
    connect(rowAbove_, &QAction::triggered, this, [this] { insertRow(false); });
    connect(rowBelow_, &QAction::triggered, this, [this] { insertRow(true); });
    connect(columnLeft_, &QAction::triggered, this, [this] { insertColumn(false); });
    connect(columnRight_, &QAction::triggered, this, [this] { insertColumn(true); });
    connect(rowDelete_, &QAction::triggered, this, &WordEditor::deleteRow);
    connect(columnDelete_, &QAction::triggered, this, &WordEditor::deleteColumn);
    connect(tableDelete_, &QAction::triggered, this, &WordEditor::deleteTable);
    // Read-only is set from outside: the menu checks again as it opens.
    connect(tableMenu_, &QMenu::aboutToShow, this, &WordEditor::updateTableActions);
    bar_->addSeparator();
    auto* button = new QToolButton(bar_);
    button->setIcon(tableIcon());
    button->setToolTip(QStringLiteral("表格"));
    button->setMenu(tableMenu_);
    // InstantPopup opens the menu on a plain click instead of needing the arrow.
    button->setPopupMode(QToolButton::InstantPopup);
    bar_->addWidget(button);
}

void WordEditor::updateTableActions() {
    // Signals connected earlier in the constructor can call this before addTableCommands has built
    // the menu.
    if (!tableMenu_) return;
    const bool editable = !edit_->isReadOnly();
    const bool inTable = edit_->textCursor().currentTable() != nullptr;
    // Tables don't nest: a table inside a cell would be flattened when read back.
    tableInsert_->setEnabled(editable && !inTable);
    for (QAction* a : {rowAbove_, rowBelow_, columnLeft_, columnRight_, rowDelete_, columnDelete_,
                       tableDelete_})
        a->setEnabled(editable && inTable);
}

// Refuses read-only mode, fewer than one row or column, more than kMaxTableColumns columns, and a
// cursor already inside a table.
bool WordEditor::insertTable(int rows, int columns) {
    if (edit_->isReadOnly() || rows < 1 || columns < 1 || columns > kMaxTableColumns ||
        edit_->textCursor().currentTable())
        return false;
    const PageSetupData& ps = doc_->pageSetup();
    // The body width in twentieths of a point, since the page setup is in points.
    const int body = int(std::lround((ps.width - ps.left - ps.right) * 20));
    Table table;
    Para empty;
    // Each cell's single empty paragraph carries the current character format, so typing there
    // goes on in it.
    empty.markFormat = edit_->currentCharFormat();
    for (int r = 0; r < rows; ++r) {
        TableRow row;
        row.gap = 108;  // the usual 0.19 cm on either side of a cell's text
        for (int c = 0; c < columns; ++c) {
            TableCell cell;
            // Right edges are cumulative and rounded each time, so the last edge lands exactly on
            // the body width: 9360 over 3 columns gives 3120, 6240, 9360.
            cell.right = int(std::lround(double(body) * (c + 1) / columns));
            cell.border = {10, 10, 10, 10};
            cell.paras.push_back(empty);
            row.cells.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    QTextCursor c = edit_->textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    // Taken after the selection is removed, so at + 1 points into the new table.
    const int at = c.position();
    wp::insertTable(c, table);
    c.endEditBlock();
    c.setPosition(at + 1);  // the first cell
    edit_->setTextCursor(c);
    edit_->setFocus();
    updateTableActions();
    return true;
}

namespace {
// A new cell is dressed as the cell it was inserted beside: borders, padding, row height, font.
void formatLike(QTextTable* t, int row, int column, const QTextTableCell& model) {
    QTextTableCell cell = t->cellAt(row, column);
    // A merged cell that now spans the new place keeps its own format.
    if (!cell.isValid() || !model.isValid() || cell.row() != row || cell.column() != column) return;
    QTextTableCellFormat f = model.format().toTableCellFormat();
    // The spans are reset so a copy from a merged cell does not make the new cell span as well.
    f.setTableCellRowSpan(1);
    f.setTableCellColumnSpan(1);
    cell.setFormat(f);
}

// Puts the cursor back in the cell it stood in (now at row, column), as far into its text: a
// row or column added at the table's end would otherwise take the cursor along.
void returnTo(QTextEdit* edit, QTextTable* t, int row, int column, int offset) {
    const QTextTableCell cell = t->cellAt(row, column);
    if (!cell.isValid()) return;
    QTextCursor c = edit->textCursor();
    // The min keeps the position inside the cell.
    c.setPosition(std::min(cell.firstPosition() + offset, cell.lastPosition()));
    edit->setTextCursor(c);
}
}  // namespace

void WordEditor::insertRow(bool below) {
    QTextCursor c = edit_->textCursor();
    QTextTable* t = c.currentTable();
    if (!t || edit_->isReadOnly()) return;
    const QTextTableCell cell = t->cellAt(c);
    const int row = cell.row(), column = cell.column(), offset = c.position() - cell.firstPosition();
    // A row below goes under the bottom of a merged cell's span. Its model is that last spanned
    // row; a row above takes as its model the cursor's row, which has moved down one. Example: a
    // cell in row 2 spanning 2 rows, below: at = 4, beside = 3.
    const int at = below ? cell.row() + cell.rowSpan() : cell.row();
    addRow(t, at, below ? at - 1 : at + 1);
    // A row added above pushes the cursor's cell down one row.
    returnTo(edit_, t, row + (below ? 0 : 1), column, offset);
}

void WordEditor::addRow(QTextTable* t, int at, int beside) {
    // The cursor is used only to group the insertion and the formatting into one undo step.
    QTextCursor c(edit_->document());
    c.beginEditBlock();
    // Positions at or past the end go to appendRows.
    if (at >= t->rows()) t->appendRows(1);
    else t->insertRows(at, 1);
    for (int col = 0; col < t->columns(); ++col) formatLike(t, at, col, t->cellAt(beside, col));
    c.endEditBlock();
}

bool WordEditor::tabKey(QKeyEvent* key) {
    QTextCursor c = edit_->textCursor();
    QTextTable* t = c.currentTable();
    if (!t || edit_->isReadOnly()) return false;
    if (key->modifiers() & Qt::ControlModifier) {
        // A tab character in a cell.
        c.insertText(QStringLiteral("\t"));
        edit_->setTextCursor(c);
        return true;
    }
    // Shift+Tab can arrive as Backtab or as Tab with Shift; both count as moving back.
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    const QTextTableCell cell = t->cellAt(c);
    // Cells in reading order: each starts at one place of the grid.
    const int columns = t->columns(), places = t->rows() * columns;
    // With 3 columns, the cell at row 1, column 2 is place 5; moving forward tries place 6, row 2,
    // column 0, first.
    int place = cell.row() * columns + cell.column();
    QTextTableCell to;
    for (place += back ? -1 : 1; place >= 0 && place < places && !to.isValid(); place += back ? -1 : 1) {
        const QTextTableCell next = t->cellAt(place / columns, place % columns);
        // Places still covered by the same merged cell, and places where cellStartsAt fails, are
        // skipped.
        if (next != cell && cellStartsAt(t, next, place / columns, place % columns)) to = next;
    }
    if (!to.isValid() && !back) {
        // Past the last cell: a new row, dressed as the last one.
        addRow(t, t->rows(), t->rows() - 1);
        to = t->cellAt(t->rows() - 1, 0);
    }
    if (to.isValid()) edit_->setTextCursor(to.firstCursorPosition());
    return true;
}

void WordEditor::insertColumn(bool right) {
    QTextCursor c = edit_->textCursor();
    QTextTable* t = c.currentTable();
    // Refused once the table has kMaxTableColumns columns.
    if (!t || edit_->isReadOnly() || t->columns() >= kMaxTableColumns) return;
    const QTextTableCell cell = t->cellAt(c);
    const int at = right ? cell.column() + cell.columnSpan() : cell.column();
    const int row = cell.row(), column = cell.column(), offset = c.position() - cell.firstPosition();
    const QList<QTextLength> before = t->format().columnWidthConstraints();
    double total = 0;
    for (const QTextLength& w : before) total += w.rawValue();
    // Insertion, formatting and width changes form one undo step.
    c.beginEditBlock();
    if (at >= t->columns()) t->appendColumns(1);
    else t->insertColumns(at, 1);
    const int beside = right ? at - 1 : at + 1;
    for (int r = 0; r < t->rows(); ++r) formatLike(t, r, at, t->cellAt(r, beside));
    // The table keeps its width: the columns share it as they did.
    QTextTableFormat tf = t->format();
    QList<QTextLength> widths = tf.columnWidthConstraints();
    double now = 0;
    for (const QTextLength& w : widths) now += w.rawValue();
    // Scaled only when there is one width per column: four widths summing to 400, with 300 before,
    // each become three quarters of their value as fixed lengths.
    if (now > 0 && total > 0 && widths.size() == t->columns()) {
        for (QTextLength& w : widths) w = QTextLength(QTextLength::FixedLength, w.rawValue() * total / now);
        tf.setColumnWidthConstraints(widths);
        t->setFormat(tf);
    }
    c.endEditBlock();
    returnTo(edit_, t, row, column + (right ? 0 : 1), offset);
}

void WordEditor::deleteRow() {
    QTextCursor c = edit_->textCursor();
    QTextTable* t = c.currentTable();
    if (!t || edit_->isReadOnly()) return;
    const QTextTableCell cell = t->cellAt(c);
    // A cell starting in row 0 and spanning every row means deleting the row would delete the
    // table.
    if (cell.row() == 0 && cell.rowSpan() >= t->rows()) return deleteTable();
    // Removes the one grid row the cell starts in.
    t->removeRows(cell.row(), 1);
}

void WordEditor::deleteColumn() {
    QTextCursor c = edit_->textCursor();
    QTextTable* t = c.currentTable();
    if (!t || edit_->isReadOnly()) return;
    const QTextTableCell cell = t->cellAt(c);
    // The same rule for columns: a cell covering every column means deleting the column would
    // delete the table.
    if (cell.column() == 0 && cell.columnSpan() >= t->columns()) return deleteTable();
    t->removeColumns(cell.column(), 1);
}

void WordEditor::deleteTable() {
    QTextCursor c = edit_->textCursor();
    QTextTable* t = c.currentTable();
    if (!t || edit_->isReadOnly()) return;
    QTextDocument* doc = doc_->textDocument();
    // These are the paragraphs just outside the table; their formats are saved because the removal
    // below joins them.
    const QTextBlock before = doc->findBlock(t->firstPosition() - 1);
    const QTextBlock after = doc->findBlock(t->lastPosition() + 1);
    QTextBlockFormat beforeFormat = before.blockFormat();
    const QTextBlockFormat afterFormat = after.blockFormat();
    const QTextCharFormat beforeMark = before.charFormat(), afterMark = after.charFormat();
    // The empty paragraph Qt needs before a table that starts the document, and the empty last
    // paragraph Qt needs after one that ends it, were none of the file's: they go with it.
    const bool filler = before.position() == 0 && before.length() == 1 &&
                        !beforeFormat.hasProperty(kParagraphBeforeTable) && !isSectionBreak(beforeFormat);
    const bool last = !after.next().isValid() && after.length() == 1;
    beforeFormat.clearProperty(kParagraphBeforeTable);  // no table follows it now
    // Removing the span leaves the paragraphs on either side as one, and the three cases below
    // settle which formats that text keeps.
    c.beginEditBlock();
    c.setPosition(t->firstPosition() - 1);
    c.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    if (filler) {
        c.setBlockFormat(afterFormat);
        c.setBlockCharFormat(afterMark);
    } else if (last) {
        c.setBlockFormat(beforeFormat);
        c.setBlockCharFormat(beforeMark);
    } else {
        // The paragraphs before and after the table stay two paragraphs.
        c.insertBlock(afterFormat, afterMark);
        QTextCursor prev(doc);
        prev.setPosition(c.block().previous().position());
        prev.setBlockFormat(beforeFormat);
        prev.setBlockCharFormat(beforeMark);
    }
    c.endEditBlock();
    edit_->setTextCursor(c);
}

// ---- Container -------------------------------------------------------------------------------

WordContainer::WordContainer(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Calls DestroyObject so the editor is deleted while the Document it uses still exists; the
// editor's destructor calls into it.
WordContainer::~WordContainer() { DestroyObject(); }

void WordContainer::CreateObject() {
    // Any previous document and editor are dropped first, so a second call starts afresh.
    DestroyObject();
    doc_ = std::make_unique<Document>();
    state_ = osLoaded;
}

void WordContainer::Run() {
    if (!doc_) throw WordError(QStringLiteral("容器中没有文档对象。"));
    // The state is only ever raised, so calling Run on an active document keeps it active.
    if (state_ < osRunning) state_ = osRunning;
}

Document* WordContainer::OleObject() const {
    if (!doc_) throw WordError(QStringLiteral("容器中没有文档对象。"));
    return doc_.get();
}

void WordContainer::DoVerb(int verb) {
    if (verb != ovPrimary) throw WordError(QStringLiteral("不支持这个操作。"));
    // Run throws when the container is empty, so no editor is made without a document.
    Run();
    // The editor is built once and kept across Close, so later verbs reuse it.
    if (!editor_) {
        editor_ = new WordEditor(doc_.get(), this);
        layout()->addWidget(editor_);
    }
    editor_->show();
    editor_->textEdit()->setFocus();
    state_ = osUIActive;
}

void WordContainer::Close() {
    if (editor_) editor_->hide();
    // An empty container stays in the empty state.
    if (doc_) state_ = osLoaded;
}

void WordContainer::DestroyObject() {
    // The editor goes first: its destructor calls the Document's setSelectionSource.
    delete editor_;
    editor_ = nullptr;
    doc_.reset();
    state_ = osEmpty;
}

}  // namespace wp
