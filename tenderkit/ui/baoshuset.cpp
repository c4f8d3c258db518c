/*
 * The document settings dialog, with its password and folder dialogs. It shows a TBiaoShuInfo
 * across five tabs and writes the user's edits back. EditDocumentSettings drives it: LoadSettings
 * fills every widget, exec runs the dialog, and StoreSettings reads the widgets back only when
 * accept() finds valid font sizes. Lengths are shown in centimetres and stored in points through
 * ReadDigits, CmTextToPoints and PointsToCmText. Fonts are picked from lists filled with the same
 * family names, and colours and papers are indexes into two fixed tables. The variables grid keeps
 * its rows in display order, because header drags, Enter and Ctrl+Delete all rewrite cell text
 * instead of moving Qt's row sections.
 */
#include "baoshuset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "app.h"
#include "biaoshuinfo.h"

namespace tenderkit {

// ---- conversions --------------------------------------------------------------------------------
float ReadDigits(const QString& text) {
    // Keeps the digits and the first point and skips every other character, minus signs and units
    // included. For example, "12.5 厘米" reads as 12.5, "1.2.3" as 1.2, "-3" as 3 and "1e5" as 15.
    std::string digits;
    bool point = false;
    for (QChar c : text) {
        if (c == u'.') {
            if (point) break;  // a second point ends the number
            point = true;
            digits += '.';
        } else if (c >= u'0' && c <= u'9') {
            digits += char(c.unicode());
        }
    }
    // No digits at all, or only a point, gives 0.
    if (digits.empty() || digits == ".") return 0.0f;
    // A leading point gets a zero before it: ".5" is read as "0.5".
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    // Straight to single precision: a detour through double can round the other way.
    float x = 0.0f;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), x);
    // A value too large for a float gives 0 instead of an error.
    if (r.ec == std::errc::result_out_of_range) return 0.0f;
    return x;
}

namespace {
float roundHundredths(double scaled) {
    // Rounds half up to hundredths for positive input. For example, 9.876 × 100 = 987.6, and
    // trunc(988.1) / 100 gives 9.88.
    return float(std::trunc(scaled + 0.5) / 100.0);
}
}  // namespace

float CmTextToPoints(const QString& text) {
    // Converts centimetres to points first, then rounds the points to hundredths.
    return roundHundredths(double(ReadDigits(text)) * kPointsPerCm * 100.0);
}

// Text to a number rounded to two decimals. Font sizes go through this, so "15.555" is stored with
// at most two decimals.
float TextToFloat2(const QString& text) {
    return roundHundredths(double(ReadDigits(text)) * 100.0);
}

QString PointsToCmText(double points) {
    // Two decimals, then trailing zeros and a bare point are stripped. So 2.50 becomes "2.5" and
    // 2.00 becomes "2".
    QString s = QString::number(points / kPointsPerCm, 'f', 2);
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.'))) s.chop(1);
    // "#.##" has no digit before the point that must show.
    if (s == u"0" || s == u"-0") return QString();
    // A leading zero is dropped: 0.3 gives ".3" and -0.5 gives "-.5". A zero length gives empty
    // text.
    if (s.startsWith(u"0.")) s.remove(0, 1);
    else if (s.startsWith(u"-0.")) s.remove(1, 1);
    return s;
}

namespace {
QString floatText(float v) {
    char buf[32];
    // to_chars without a format gives the shortest text that reads back as the same float: 8 gives
    // "8" and 15.5 gives "15.5".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}
}  // namespace

// Each entry is a caption, the code stored in the font, and a colour whose low byte is red (see
// bgr). The row order is also the combo's item order, which both painters rely on when they index
// by row.
const std::vector<ColorEntry>& ColorTable() {
    static const std::vector<ColorEntry> table = {
        {"自动的", 0, 0x000000}, {"黑色", 1, 0x000000},  {"兰色", 2, 0xFF0000},
        {"红色", 6, 0x0000FF},   {"黄色", 7, 0x00FFFF},  {"白色", 8, 0xFFFFFF},
        {"青色", 10, 0x808000},  {"绿色", 11, 0x008000}, {"灰色", 15, 0x808080},
    };
    return table;
}

// Each entry is a caption, the paper code, and width and height as centimetre text. The custom
// entry comes last with empty sizes. LoadSettings falls back to the last row for unknown codes, so
// it must stay last.
const std::vector<PaperEntry>& PaperTable() {
    static const std::vector<PaperEntry> table = {
        {"Letter", 2, "21.59", "27.94"},        {"Legal", 4, "21.59", "35.56"},
        {"Statement", 22, "13.97", "21.59"},    {"Executive", 5, "18.41", "26.67"},
        {"A4", 7, "21", "29.7"},                {"A5", 9, "14.8", "21"},
        {"B4", 10, "25.7", "36.4"},             {"B5", 11, "18.2", "25.7"},
        {"Folio", 18, "21.59", "33.02"},        {"Note", 20, "21.59", "27.94"},
        {"Envelope 9#", 24, "9.84", "22.54"},   {"Envelope 10#", 25, "10.48", "24.13"},
        {"Envelope 11#", 26, "11.43", "26.35"}, {"Envelope 12#", 27, "12.06", "27.94"},
        {"Envelope 14#", 28, "12.7", "29.21"},  {"Envelope DL", 37, "11", "22"},
        {"Envelope C5", 34, "16.2", "22.9"},    {"Envelope C6", 35, "11.4", "16.2"},
        {"Envelope C65", 36, "11.4", "22.9"},   {"Envelope B5", 30, "17.6", "25"},
        {"Envelope B6", 31, "17.6", "12.5"},    {"自定义", kCustomPaper, "", ""},
    };
    return table;
}

namespace {

QColor bgr(unsigned v) {
    // The low byte is red, the next green and the top byte blue: 0x0000FF gives pure red.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// A colour entry: a swatch of (height - 2) squared at (2, 1), the text at height + 6.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        // The whole row is cleared first with the highlight or base brush, because nothing from
        // the default painting is kept.
        p->fillRect(r, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        const int h = r.height();
        const int row = index.row();
        // Rows outside the colour table get text but no swatch.
        if (row >= 0 && row < int(ColorTable().size())) {
            p->fillRect(QRect(r.left() + 2, r.top() + 1, h - 2, h - 2), bgr(ColorTable()[row].rgb));
            p->setPen(QColor(0x80, 0x80, 0x80));
            p->drawRect(QRect(r.left() + 2, r.top() + 1, h - 3, h - 3));
        }
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(QRect(r.left() + h + 6, r.top(), r.width() - h - 6, h), Qt::AlignLeft | Qt::AlignTop,
                    index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The row is widened by its height plus 8 for the swatch and is at least 18 pixels high.
        return QSize(s.width() + s.height() + 8, std::max(s.height(), 18));
    }
};

// The colour list: the closed box draws its entry the same way.
class ColorCombo : public QComboBox {
public:
    explicit ColorCombo(QWidget* parent) : QComboBox(parent) {
        // Each item's data is the colour code, which storeFont reads back through currentData.
        for (const ColorEntry& e : ColorTable()) addItem(QString::fromUtf8(e.text), e.code);
        setItemDelegate(new ColorItemDelegate(this));
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // The default painting runs first for the frame and arrow. Its edit field is then painted
        // over with the same swatch and text as the list entries.
        QComboBox::paintEvent(e);
        // With no current item there is nothing to draw. This also keeps the table index below in
        // range.
        if (currentIndex() < 0) return;
        QPainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        const int h = field.height();
        p.fillRect(field, palette().base());
        p.fillRect(QRect(field.left() + 2, field.top() + 1, h - 2, h - 2), bgr(ColorTable()[currentIndex()].rgb));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(QRect(field.left() + 2, field.top() + 1, h - 3, h - 3));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(field.left() + h + 6, field.top(), field.width() - h - 6, h), Qt::AlignLeft | Qt::AlignVCenter,
                   currentText());
    }
};

// Enter in a cell editor moves on instead of only closing the editor.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(TFrmBaoshuSet* form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}
    bool eventFilter(QObject* editor, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(event);
            // The typed text is committed before the editor closes. GridEnter then moves the
            // current cell, so Enter in an editor goes on to the next cell, as it does without an
            // editor.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                auto* w = qobject_cast<QWidget*>(editor);
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::NoHint);
                form_->GridEnter();
                return true;
            }
            // The row goes with its open editor: what was typed is committed first, so that
            // closing the editor afterwards can't write it into the row that moves up.
            if (k->key() == Qt::Key_Delete && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
                auto* w = qobject_cast<QWidget*>(editor);
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::NoHint);
                form_->GridDeleteRow();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    TFrmBaoshuSet* form_;
};

QPixmap pagePicture(bool landscape) {
    // The page is 44×32 for landscape and 32×44 for portrait, centred in a 48×48 transparent
    // pixmap.
    const QSize page = landscape ? QSize(44, 32) : QSize(32, 44);
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRect r(QPoint((48 - page.width()) / 2, (48 - page.height()) / 2), page);
    // A grey copy offset by 2 pixels gives the page a drop shadow.
    p.fillRect(r.translated(2, 2), QColor(0x80, 0x80, 0x80));
    p.fillRect(r, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QColor(0x40, 0x40, 0x40));
    // Text lines are drawn every 4 pixels, inset 5 pixels from the sides.
    for (int y = r.top() + 6; y < r.bottom() - 4; y += 4) p.drawLine(r.left() + 5, y, r.right() - 5, y);
    return pm;
}

// Password fields show an asterisk per character, as the document's password box does.
const QString kAsteriskMask = QStringLiteral("lineedit-password-character: 42");

// The font sizes the word processor takes; generation fails on any other.
constexpr float kMinFontSize = 1, kMaxFontSize = 1638;

QString cellText(const QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* it = grid->item(row, col);
    // Cells never edited have no item. They read as empty text.
    return it ? it->text() : QString();
}

void setCellText(QTableWidget* grid, int row, int col, const QString& text) {
    // Reuses an existing item, so only the text changes and the cell keeps its other item data.
    if (QTableWidgetItem* it = grid->item(row, col)) it->setText(text);
    else grid->setItem(row, col, new QTableWidgetItem(text));
}

}  // namespace

// ---- the dialog -----------------------------------------------------------------------------------
TFrmBaoshuSet::TFrmBaoshuSet(QWidget* parent, std::optional<QStringList> fontNames)
    : QDialog(parent), fontNames_(fontNames ? *fontNames : QFontDatabase::families()) {
    // Without a given list, every installed font family fills both font lists.
    setWindowTitle(platform::applicationTitle() + QStringLiteral("  文档设置"));
    // The folder and password actions are held as replaceable callables, so they can be swapped
    // before the dialog runs.
    SelectFolder = [](QWidget* p) { return tenderkit::SelectFolder(p); };
    InputNewPassword = [](QWidget* p) { return tenderkit::InputNewPassword(p); };

    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    // The tab order matters: CheckFields refers to the chapter and document font pages as tabs 1
    // and 2.
    PageControl1->addTab(buildOverview(), QStringLiteral("概况"));
    PageControl1->addTab(buildFontPage(0), QStringLiteral("章节"));
    PageControl1->addTab(buildFontPage(1), QStringLiteral("文档"));
    PageControl1->addTab(buildVariables(), QStringLiteral("文档信息"));
    PageControl1->addTab(buildPageSetup(), QStringLiteral("页面设置"));
    // The dialog opens on the document-information tab.
    PageControl1->setCurrentIndex(3);
    layout->addWidget(PageControl1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Accept goes through this class's accept(), which checks the font sizes before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmBaoshuSet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 440);
}

QWidget* TFrmBaoshuSet::buildOverview() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* typeBox = new QGroupBox(QStringLiteral("文件类型"), page);
    auto* typeLayout = new QHBoxLayout(typeBox);
    rdgFileType[0] = new QRadioButton(QStringLiteral("标书文件"), typeBox);
    rdgFileType[1] = new QRadioButton(QStringLiteral("资审文件"), typeBox);
    typeLayout->addWidget(rdgFileType[0]);
    typeLayout->addWidget(rdgFileType[1]);
    typeLayout->addStretch();
    grid->addWidget(typeBox, 0, 0, 1, 3);

    // Puts the edit and a "..." button side by side in one field. The new button is handed back
    // through the reference so that it can be connected later.
    auto withButton = [page](QLineEdit* edit, QToolButton*& button) {
        auto* box = new QWidget(page);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(edit);
        button = new QToolButton(box);
        button->setText(QStringLiteral("..."));
        h->addWidget(button);
        return box;
    };
    edtProjectName = new QLineEdit(page);
    edtCompileMen = new QLineEdit(page);
    edtSavePath = new QLineEdit(page);
    edtCompileUnit = new QLineEdit(page);
    edtPassWord = new QLineEdit(page);
    // Masked wherever typed; Qt offers no copying out of a password field.
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtPassWord->setStyleSheet(kAsteriskMask);
    edtPassWord->setContextMenuPolicy(Qt::NoContextMenu);
    edtCreateDate = new QLineEdit(page);
    edtEditDate = new QLineEdit(page);
    edtCreateDate->setReadOnly(true);
    edtEditDate->setReadOnly(true);
    memRemark = new QPlainTextEdit(page);

    // Both are filled by withButton during the addRow calls and connected only after those calls.
    QToolButton *folderButton = nullptr, *passwordButton = nullptr;
    int row = 1;
    auto addRow = [&](const QString& label, QWidget* field) {
        grid->addWidget(new QLabel(label, page), row, 0);
        grid->addWidget(field, row, 1, 1, 2);
        ++row;
    };
    addRow(QStringLiteral("工程名称"), edtProjectName);
    addRow(QStringLiteral("编制人"), edtCompileMen);
    addRow(QStringLiteral("存储路径"), withButton(edtSavePath, folderButton));
    addRow(QStringLiteral("编制单位"), edtCompileUnit);
    addRow(QStringLiteral("密码"), withButton(edtPassWord, passwordButton));
    addRow(QStringLiteral("编制日期"), edtCreateDate);
    addRow(QStringLiteral("修改日期"), edtEditDate);
    grid->addWidget(new QLabel(QStringLiteral("备     注"), page), row, 0, Qt::AlignTop);
    grid->addWidget(memRemark, row, 1, 1, 2);
    grid->setRowStretch(row, 1);
    connect(folderButton, &QToolButton::clicked, this, &TFrmBaoshuSet::SpeedButton1Click);
    connect(passwordButton, &QToolButton::clicked, this, &TFrmBaoshuSet::SpeedButton2Click);
    return page;
}

QWidget* TFrmBaoshuSet::buildFontPage(int which) {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("字体选项"), page);
    auto* g = new QGridLayout(group);
    FontGroup& f = fonts[which];
    // which is 0 for the chapter font and 1 for the document font. Both pages must be built before
    // LoadSettings runs, because only one of them creates each of the option widgets.
    f.names = new QListWidget(group);
    // Both lists hold the same names, so the document list is positioned by the chapter list.
    f.names->addItems(fontNames_);
    g->addWidget(new QLabel(QStringLiteral("字体名称"), group), 0, 0);
    g->addWidget(f.names, 1, 0, 6, 1);
    f.size = new QLineEdit(group);
    f.color = new ColorCombo(group);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("尺寸:"), f.size);
    form->addRow(QStringLiteral("颜色:"), f.color);
    g->addLayout(form, 1, 1, 1, 2);
    auto box = [group](const char* text) { return new QCheckBox(QString::fromUtf8(text), group); };
    f.bold = box("黑体");
    f.italic = box("斜体");
    f.engrave = box("凹刻效果");
    f.emboss = box("浮雕效果");
    f.shadow = box("阴影");
    f.underline = box("下划线");
    f.strike = box("删除线");
    f.doubleStrike = box("双删除线");
    QCheckBox* boxes[] = {f.bold, f.italic, f.engrave, f.emboss, f.shadow, f.underline, f.strike, f.doubleStrike};
    // The eight boxes fill two columns over grid rows 2 to 5, in the order of the array.
    for (int i = 0; i < 8; ++i) g->addWidget(boxes[i], 2 + i / 2, 1 + i % 2);
    g->setColumnStretch(0, 1);
    g->setRowStretch(6, 1);  // spare height goes to the list, not above it
    outer->addWidget(group);

    auto* options = new QHBoxLayout;
    if (which == 0) {
        cmbChapterAlignment = new QComboBox(page);
        cmbChapterAlignment->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐"),
                                       QStringLiteral("分散对齐")});
        chbAutoCreateChapter = new QCheckBox(QStringLiteral("自动生成章编号"), page);
        options->addWidget(new QLabel(QStringLiteral("对齐方式:"), page));
        options->addWidget(cmbChapterAlignment);
        options->addSpacing(16);
        options->addWidget(chbAutoCreateChapter);
    } else {
        chbSetDocFont = new QCheckBox(QStringLiteral("由系统统一设置文档字体"), page);
        chbAutoReplace = new QCheckBox(QStringLiteral("自动替换系统变量"), page);
        options->addWidget(chbSetDocFont);
        options->addSpacing(16);
        options->addWidget(chbAutoReplace);
    }
    options->addStretch();
    outer->addLayout(options);
    return page;
}

QWidget* TFrmBaoshuSet::buildVariables() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    // Starts with 8 rows. LoadSettings resizes the grid to fit the variables.
    StringGrid1 = new QTableWidget(8, 3, page);
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("文档变量名称"), QStringLiteral("文档变量值"), QStringLiteral("文档变量说明")});
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(150);
    // The delegate handles keys while a cell editor is open. The event filter on the grid handles
    // the same keys when none is open.
    StringGrid1->setItemDelegate(new GridDelegate(this, StringGrid1));
    StringGrid1->installEventFilter(this);
    // Rows are dragged by their header; the data follows so that rows read back in the order shown.
    QHeaderView* rows = StringGrid1->verticalHeader();
    rows->setSectionsMovable(true);
    // The header's own move is undone with its signals blocked, so the undo doesn't fire this
    // handler again. The cell text is then moved instead, so logical rows stay in display order.
    connect(rows, &QHeaderView::sectionMoved, this, [this, rows](int, int oldVisual, int newVisual) {
        QSignalBlocker block(rows);
        rows->moveSection(newVisual, oldVisual);
        MoveGridRow(oldVisual, newVisual);
    });
    l->addWidget(StringGrid1);
    return page;
}

QWidget* TFrmBaoshuSet::buildPageSetup() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    ComboBox2 = new QComboBox(page);
    for (const PaperEntry& e : PaperTable()) ComboBox2->addItem(QString::fromUtf8(e.text), e.code);
    // activated fires only on the user's choice, not when LoadSettings sets the index, so stored
    // custom sizes are not overwritten on load.
    connect(ComboBox2, &QComboBox::activated, this, &TFrmBaoshuSet::ComboBox2Click);
    edtPageWidth = new QLineEdit(page);
    edtPageHeight = new QLineEdit(page);
    auto* paper = new QGroupBox(page);
    auto* pf = new QFormLayout(paper);
    pf->addRow(QStringLiteral("纸型(&R)"), ComboBox2);
    pf->addRow(QStringLiteral("宽度(厘米&W):"), edtPageWidth);
    pf->addRow(QStringLiteral("高度(厘米&H):"), edtPageHeight);
    g->addWidget(paper, 0, 0);

    auto* orientation = new QGroupBox(QStringLiteral("打印方向"), page);
    auto* ol = new QHBoxLayout(orientation);
    Image1 = new QLabel(orientation);
    Image2 = new QLabel(orientation);
    // Image1 is the landscape picture and Image2 the portrait one.
    Image1->setPixmap(pagePicture(true));
    Image2->setPixmap(pagePicture(false));
    Image1->setFixedSize(48, 48);
    Image2->setFixedSize(48, 48);
    rdbOrientation0 = new QRadioButton(QStringLiteral("纵向"), orientation);
    rdbOrientation1 = new QRadioButton(QStringLiteral("横向"), orientation);
    auto* radios = new QVBoxLayout;
    radios->addWidget(rdbOrientation0);
    radios->addWidget(rdbOrientation1);
    ol->addWidget(Image1);
    ol->addWidget(Image2);
    ol->addLayout(radios);
    ol->addStretch();
    // The two radios are exclusive within one group box, so toggling either fires
    // rdbOrientation0's toggled signal and updates the pictures.
    connect(rdbOrientation0, &QRadioButton::toggled, this, &TFrmBaoshuSet::rdbOrientation0Click);
    g->addWidget(orientation, 0, 1);

    auto* margins = new QGroupBox(QStringLiteral("页边距(厘米)"), page);
    auto* ml = new QGridLayout(margins);
    edtTopMargin = new QLineEdit(margins);
    edtBottomMargin = new QLineEdit(margins);
    edtLeftMargin = new QLineEdit(margins);
    edtRightMargin = new QLineEdit(margins);
    const auto margin = [&](const char* text, QLineEdit* edit, int row, int col) {
        auto* label = new QLabel(QString::fromUtf8(text), margins);
        label->setBuddy(edit);
        ml->addWidget(label, row, col);
        ml->addWidget(edit, row, col + 1);
    };
    margin("上(&T):", edtTopMargin, 0, 0);
    margin("下(&B):", edtBottomMargin, 0, 2);
    margin("左(&L):", edtLeftMargin, 1, 0);
    margin("右(&R):", edtRightMargin, 1, 2);
    g->addWidget(margins, 1, 0, 1, 2);
    g->setRowStretch(2, 1);
    return page;
}

int TFrmBaoshuSet::GridRowCount() const {
    // One more than the widget's rows, which GridDeleteRow compares against.
    return StringGrid1->rowCount() + 1;
}

void TFrmBaoshuSet::loadFont(int which, const TQmrWordFont& font) {
    FontGroup& f = fonts[which];
    // The document list is positioned by a look-up in the chapter list (both hold the same names).
    const QList<QListWidgetItem*> hits = fonts[0].names->findItems(font.Name(), Qt::MatchFixedString);
    f.names->setCurrentRow(hits.isEmpty() ? -1 : fonts[0].names->row(hits.first()));
    // An unknown name leaves no selection, so storeFont keeps the stored name instead of taking a
    // list entry.
    if (hits.isEmpty()) f.names->clearSelection();
    f.size->setText(floatText(font.Size()));
    int color = 0;
    // The last row with a matching code wins. An unknown code leaves row 0.
    for (int i = 0; i < int(ColorTable().size()); ++i)
        if (ColorTable()[i].code == font.ColorIndex()) color = i;
    f.color->setCurrentIndex(color);
    // Only the value 1 ticks a box. Any other stored value shows unticked and is stored back as 0.
    f.bold->setChecked(font.Bold() == 1);
    f.italic->setChecked(font.Italic() == 1);
    f.engrave->setChecked(font.Engrave() == 1);
    f.emboss->setChecked(font.Emboss() == 1);
    f.shadow->setChecked(font.Shadow() == 1);
    f.underline->setChecked(font.Underline() == 1);
    f.strike->setChecked(font.StrikeThrough() == 1);
    f.doubleStrike->setChecked(font.DoubleStrikeThrough() == 1);
}

void TFrmBaoshuSet::storeFont(int which, TQmrWordFont& font) {
    const FontGroup& f = fonts[which];
    // A font that is not installed has no selection and keeps its name.
    if (const QListWidgetItem* it = f.names->currentItem(); it && it->isSelected()) font.SetName(it->text());
    font.SetSize(TextToFloat2(f.size->text()));
    // The colour code comes from the item's data, not from the row.
    font.SetColorIndex(f.color->currentData().toInt());
    font.SetBold(f.bold->isChecked() ? 1 : 0);
    font.SetItalic(f.italic->isChecked() ? 1 : 0);
    font.SetEngrave(f.engrave->isChecked() ? 1 : 0);
    font.SetEmboss(f.emboss->isChecked() ? 1 : 0);
    font.SetShadow(f.shadow->isChecked() ? 1 : 0);
    font.SetUnderline(f.underline->isChecked() ? 1 : 0);
    font.SetStrikeThrough(f.strike->isChecked() ? 1 : 0);
    font.SetDoubleStrikeThrough(f.doubleStrike->isChecked() ? 1 : 0);
}

void TFrmBaoshuSet::LoadSettings(const TBiaoShuInfo& info) {
    const TBasicInfo& b = info.BasicInfo();
    // For FileType 0 or 1 the matching radio is ticked. For any other value neither is ticked, so
    // StoreSettings leaves FileType as it was.
    rdgFileType[b.FileType() == 1 ? 1 : 0]->setChecked(b.FileType() == 0 || b.FileType() == 1);
    edtProjectName->setText(b.ProjectName());
    edtCompileMen->setText(b.CompileMen());
    edtSavePath->setText(b.SavePath());
    edtCompileUnit->setText(b.CompileUnit());
    edtPassWord->setText(b.PassWord());
    // The stored dates are kept in full, so that StoreSettings can keep their time of day when the
    // shown day hasn't changed.
    createDate_ = b.CreateDate();
    editDate_ = b.EditDate();
    edtCreateDate->setText(TDateToDate(createDate_).toString(QLatin1String(kDateFormat)));
    edtEditDate->setText(TDateToDate(editDate_).toString(QLatin1String(kDateFormat)));
    memRemark->setPlainText(b.Remark());

    loadFont(0, info.ChapterFont());
    loadFont(1, info.DocumentFont());
    // An alignment outside 0 to 3 leaves no selection, and StoreSettings then keeps the stored
    // value.
    cmbChapterAlignment->setCurrentIndex(info.ChapterAlignment() >= 0 && info.ChapterAlignment() < 4 ? info.ChapterAlignment() : -1);
    chbAutoCreateChapter->setChecked(info.AutoCreateChapter());
    chbSetDocFont->setChecked(info.SetDocFont());
    chbAutoReplace->setChecked(info.AutoReplace());

    const TSysVars& vars = info.BiaoShuInfos();
    // At least 8 rows until there are 7 variables; from then on the rows equal the count. For
    // example, 3 variables give 8 rows, 7 give 7 and 10 give 10.
    const int rows = vars.Count() + 1 < 8 ? 9 : vars.Count() + 1;
    StringGrid1->clearContents();
    StringGrid1->setRowCount(rows - 1);
    for (int i = 0; i < vars.Count(); ++i) {
        setCellText(StringGrid1, i, 0, vars.Items(i)->ParameterName());
        setCellText(StringGrid1, i, 1, vars.Items(i)->ParameterValue());
        setCellText(StringGrid1, i, 2, vars.Items(i)->Note());
    }

    const TQmrPageSetup& ps = info.PageSetup();
    // The default is the last row, the custom entry, used when the stored code is in no table row.
    int paper = ComboBox2->count() - 1;
    for (int i = 0; i < int(PaperTable().size()); ++i)
        if (PaperTable()[i].code == ps.PaperSize()) { paper = i; break; }
    ComboBox2->setCurrentIndex(paper);
    // Custom sizes are shown from the stored points. A listed paper shows the table's own
    // centimetre text through ComboBox2Click.
    if (PaperTable()[paper].code == kCustomPaper) {
        edtPageWidth->setText(PointsToCmText(ps.PageWidth()) + QStringLiteral("  厘米"));
        edtPageHeight->setText(PointsToCmText(ps.PageHeight()) + QStringLiteral("  厘米"));
    } else {
        ComboBox2Click();
    }
    (ps.Orientation() == 0 ? rdbOrientation0 : rdbOrientation1)->setChecked(true);
    // Called directly because setChecked doesn't emit toggled when the button is already checked.
    rdbOrientation0Click();
    // The unit suffix is ignored on the way back, because ReadDigits skips every character that
    // isn't a digit or a point.
    edtTopMargin->setText(PointsToCmText(ps.TopMargin()) + QStringLiteral(" 厘米"));
    edtBottomMargin->setText(PointsToCmText(ps.BottomMargin()) + QStringLiteral(" 厘米"));
    edtLeftMargin->setText(PointsToCmText(ps.LeftMargin()) + QStringLiteral(" 厘米"));
    edtRightMargin->setText(PointsToCmText(ps.RightMargin()) + QStringLiteral(" 厘米"));
}

void TFrmBaoshuSet::StoreSettings(TBiaoShuInfo& info) {
    TQmrPageSetup& ps = info.PageSetup();
    const int code = ComboBox2->currentData().toInt();
    ps.SetPaperSize(code);
    ps.SetOrientation(rdbOrientation0->isChecked() ? 0 : 1);
    // Only custom paper writes the width and height. A listed paper leaves the stored sizes
    // unchanged.
    if (code == kCustomPaper) {
        ps.SetPageWidth(CmTextToPoints(edtPageWidth->text()));
        ps.SetPageHeight(CmTextToPoints(edtPageHeight->text()));
    }
    ps.SetTopMargin(CmTextToPoints(edtTopMargin->text()));
    ps.SetBottomMargin(CmTextToPoints(edtBottomMargin->text()));
    ps.SetLeftMargin(CmTextToPoints(edtLeftMargin->text()));
    ps.SetRightMargin(CmTextToPoints(edtRightMargin->text()));

    storeFont(0, info.ChapterFont());
    storeFont(1, info.DocumentFont());

    // The variables are rebuilt from the grid, reading down from the top.
    info.BiaoShuInfos().Clear();
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const QString name = cellText(StringGrid1, row, 0);
        // The first row whose name is blank after trimming ends the list. Any rows below it are
        // dropped.
        if (name.trimmed().isEmpty()) break;
        // Column 2 (the note) goes in as the second argument and column 1 (the value) as the
        // third.
        info.AddVariable(name, cellText(StringGrid1, row, 2), cellText(StringGrid1, row, 1));
    }

    if (cmbChapterAlignment->currentIndex() >= 0) info.SetChapterAlignment(cmbChapterAlignment->currentIndex());
    info.SetAutoCreateChapter(chbAutoCreateChapter->isChecked());
    info.SetSetDocFont(chbSetDocFont->isChecked());
    info.SetAutoReplace(chbAutoReplace->isChecked());

    TBasicInfo& b = info.BasicInfo();
    // With neither radio ticked, FileType keeps its stored value.
    if (rdgFileType[0]->isChecked()) b.SetFileType(0);
    else if (rdgFileType[1]->isChecked()) b.SetFileType(1);
    b.SetProjectName(edtProjectName->text());
    b.SetCompileMen(edtCompileMen->text());
    b.SetSavePath(edtSavePath->text());
    b.SetCompileUnit(edtCompileUnit->text());
    // The shown day stands for the stored date; a stored time of day is kept with it.
    const auto readDate = [](const QLineEdit* edit, double stored) {
        const QDate d = QDate::fromString(edit->text().trimmed(), QLatin1String(kDateFormat));
        // Throws partway through. The page, font, variable and option settings stored above stay
        // changed.
        if (!d.isValid()) throw platform::UserError(QStringLiteral("“%1”不是有效的日期。").arg(edit->text()));
        // The same day keeps the stored value with its time. A new day is stored as that day with
        // no time.
        return d == TDateToDate(stored) ? stored : DateToTDate(d);
    };
    b.SetCreateDate(readDate(edtCreateDate, createDate_));
    b.SetEditDate(readDate(edtEditDate, editDate_));
    b.SetPassWord(edtPassWord->text());
    b.SetRemark(memRemark->toPlainText());
}

bool TFrmBaoshuSet::CheckFields() {
    for (int which = 0; which < 2; ++which) {
        QLineEdit* size = fonts[which].size;
        // The size is checked after rounding, as it will be stored. "0.996" rounds to 1 and
        // passes, while "0.004" rounds to 0 and fails.
        const float points = TextToFloat2(size->text());
        if (points >= kMinFontSize && points <= kMaxFontSize) continue;
        // Tab 1 holds the chapter font and tab 2 the document font.
        const int page = which == 0 ? 1 : 2;
        platform::MessageBox(QStringLiteral("“%1”页的字体“尺寸”必须在 %2 到 %3 之间。")
                                 .arg(PageControl1->tabText(page))
                                 .arg(double(kMinFontSize))
                                 .arg(double(kMaxFontSize)),
                             platform::MB_OK | platform::MB_ICONWARNING, this);
        // The failing page is shown and its size field selected, so the user can retype it at
        // once.
        PageControl1->setCurrentIndex(page);
        size->setFocus();
        size->selectAll();
        return false;
    }
    return true;
}

void TFrmBaoshuSet::accept() {
    if (CheckFields()) QDialog::accept();
}

void TFrmBaoshuSet::ComboBox2Click() {
    const int i = ComboBox2->currentIndex();
    // Custom paper keeps whatever sizes are shown, so switching to it doesn't clear them.
    if (i < 0 || PaperTable()[i].code == kCustomPaper) return;
    edtPageWidth->setText(QString::fromUtf8(PaperTable()[i].width) + QStringLiteral("  厘米"));
    edtPageHeight->setText(QString::fromUtf8(PaperTable()[i].height) + QStringLiteral("  厘米"));
}

void TFrmBaoshuSet::rdbOrientation0Click() {
    // The portrait picture shows for portrait and the landscape picture for landscape.
    Image2->setVisible(rdbOrientation0->isChecked());
    Image1->setVisible(rdbOrientation1->isChecked());
}

void TFrmBaoshuSet::SpeedButton1Click() {
    // A cancelled choice leaves the path as it was.
    if (const auto path = SelectFolder(this)) edtSavePath->setText(*path);
}

void TFrmBaoshuSet::SpeedButton2Click() {
    // A cancelled password dialog leaves the password as it was.
    if (const auto text = InputNewPassword(this)) edtPassWord->setText(*text);
}

void TFrmBaoshuSet::GridEnter() {
    const int cols = StringGrid1->columnCount();
    // With no current cell, movement starts from row 0, column 0.
    int row = std::max(StringGrid1->currentRow(), 0);
    int col = std::max(StringGrid1->currentColumn(), 0);
    if (col < cols - 1) {
        ++col;
    } else {
        col = 0;
        // Past the last column the cursor wraps to the first column of the next row, adding a row
        // when it was on the last one.
        if (++row >= StringGrid1->rowCount()) StringGrid1->setRowCount(row + 1);
    }
    StringGrid1->setCurrentCell(row, col);
}

void TFrmBaoshuSet::GridDeleteRow() {
    const int row = StringGrid1->currentRow();
    if (row < 0) return;
    const int rows = StringGrid1->rowCount();
    // Each row below the current one is copied up one row. For example, with 5 rows and row 1
    // deleted, rows 2 to 4 move to rows 1 to 3.
    for (int r = row; r + 1 < rows; ++r)
        for (int c = 0; c < StringGrid1->columnCount(); ++c) setCellText(StringGrid1, r, c, cellText(StringGrid1, r + 1, c));
    // With a single row nothing shifts: that row is emptied instead of removed, so the grid never
    // ends up with no rows.
    if (GridRowCount() < 3) {
        for (int c = 0; c < StringGrid1->columnCount(); ++c) setCellText(StringGrid1, 0, c, QString());
    } else {
        StringGrid1->setRowCount(rows - 1);
    }
}

void TFrmBaoshuSet::MoveGridRow(int from, int to) {
    const int rows = StringGrid1->rowCount();
    // Moves that are out of range or go nowhere are ignored.
    if (from == to || from < 0 || to < 0 || from >= rows || to >= rows) return;
    std::vector<QStringList> cells(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < StringGrid1->columnCount(); ++c) cells[r] << cellText(StringGrid1, r, c);
    QStringList moved = cells[from];
    cells.erase(cells.begin() + from);
    // Remove then insert: moving from 0 to 2 turns A,B,C into B,C,A.
    cells.insert(cells.begin() + to, moved);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < StringGrid1->columnCount(); ++c) setCellText(StringGrid1, r, c, cells[r][c]);
    // The current cell follows the moved row and keeps its column.
    StringGrid1->setCurrentCell(to, std::max(StringGrid1->currentColumn(), 0));
}

bool TFrmBaoshuSet::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the grid itself arrive here. Keys inside an open editor are handled by
    // GridDelegate.
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            GridEnter();
            return true;
        }
        if (k->key() == Qt::Key_Delete && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            GridDeleteRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool EditDocumentSettings(TBiaoShuInfo& info, QWidget* parent) {
    TFrmBaoshuSet dialog(parent);
    dialog.LoadSettings(info);
    // Cancelling returns false and leaves info as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    // StoreSettings can throw over a bad date, so it runs under runGuarded.
    platform::runGuarded([&] { dialog.StoreSettings(info); }, parent);
    return true;
}

// ---- password -----------------------------------------------------------------------------------
TFrm_PassWord::TFrm_PassWord(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Frm_PassWord"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("请输入密码"), this));
    auto* form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(kAsteriskMask);
        e->setContextMenuPolicy(Qt::NoContextMenu);
    }
    form->addRow(QStringLiteral("密码"), Edit1);
    form->addRow(QStringLiteral("确认密码"), Edit2);
    l->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    // An action-role button doesn't close the dialog by itself. Accepting happens only in
    // BitBtn1Click after the check.
    QPushButton* ok = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Being the default button, it also answers the Enter key.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFrm_PassWord::BitBtn1Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

void TFrm_PassWord::BitBtn1Click() {
    // Only the two entries have to match, so two empty entries are accepted as an empty password.
    if (Edit1->text() != Edit2->text()) {
        platform::MessageBox(QStringLiteral("密码和确认密码不一致，请重新输入!"), platform::MB_OK | platform::MB_ICONWARNING, this);
        // Both fields are cleared after a mismatch, so the user types both again.
        Edit1->clear();
        Edit2->clear();
        Edit1->setFocus();
        return;
    }
    accept();
}

std::optional<QString> InputNewPassword(QWidget* parent) {
    TFrm_PassWord dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The dialog is still alive here, so its field can be read after exec returns.
    return dialog.Edit1->text();
}

// ---- folder -------------------------------------------------------------------------------------
TFrm_PathDLG::TFrm_PathDLG(QWidget* parent) : QDialog(parent) {
    setWindowTitle(platform::applicationTitle());
    auto* l = new QVBoxLayout(this);
    drives_ = new QComboBox(this);
    for (const QFileInfo& d : QDir::drives()) drives_->addItem(d.absoluteFilePath());
    model_ = new QFileSystemModel(this);
    // Only folders and drives are listed, without the . and .. entries.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QString());
    folders_ = new QTreeView(this);
    folders_->setModel(model_);
    // Only the name column is kept. The size, type and date columns are hidden.
    for (int c = 1; c < model_->columnCount(); ++c) folders_->hideColumn(c);
    folders_->setHeaderHidden(true);
    // The drive list picks the root the folder list shows.
    const auto showDrive = [this](int i) {
        if (i >= 0) folders_->setRootIndex(model_->index(drives_->itemText(i)));
    };
    connect(drives_, &QComboBox::currentIndexChanged, this, showDrive);
    // Called once by hand, because the first drive was added before the connection and produced no
    // signal.
    showDrive(drives_->currentIndex());
    l->addWidget(drives_);
    l->addWidget(folders_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
    resize(360, 420);
}

QString TFrm_PathDLG::SelectedPath() const {
    const QModelIndex i = folders_->currentIndex();
    // With nothing picked, the shown drive's root is returned.
    return i.isValid() ? model_->filePath(i) : model_->filePath(folders_->rootIndex());
}

void TFrm_PathDLG::SetSelectedPath(const QString& path) {
    const QModelIndex i = model_->index(path);
    // A path the model can't find leaves the current folder as it was.
    if (i.isValid()) folders_->setCurrentIndex(i);
}

std::optional<QString> SelectFolder(QWidget* parent) {
    TFrm_PathDLG dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // SelectedPath is read while the dialog still exists. A cancel gives no value.
    return dialog.SelectedPath();
}

}  // namespace tenderkit
