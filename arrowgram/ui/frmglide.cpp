/*
 * Runs the flow-line parameter dialog: three count fields above a grid whose row 0 is a fixed
 * header and whose rows 1 onward hold a process name in column 0 and one rhythm per section after
 * it. Leaving a count field, or pressing Enter in the process or section field, runs that field's
 * check through checkCount. A passing process or section count resizes the grid to that count plus
 * one. OK runs all three checks again, then fills or validates every grid cell before accepting,
 * and ShowGlideDialog reads Matrix and Layers only after an accepted run. The checking_ flag keeps
 * the focus moves that a warning causes from starting the checks again.
 */
#include "frmglide.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app.h"
#include "network.h"
#include "rounding.h"

namespace {

// The platform's number reading: 0 when the whole text reads, else the 1-based position of the
// first character that does not (leading blanks are allowed, nothing after the number is).
int badPosition(const QString& s, bool real) {
    // Scans one optional sign and digits, then for reals an optional fraction and exponent; i ends
    // on the first character not taken.
    int i = 0;
    const int n = static_cast<int>(s.size());
    while (i < n && s[i] == ' ') ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    auto digits = [&] {
        const int from = i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) ++i;
        return i > from;
    };
    bool any = digits();
    if (real && i < n && s[i] == '.') {
        ++i;
        any = digits() || any;
    }
    // With no digit before or after the point, the position after the blanks and sign is bad: ""
    // gives 1, "-" gives 2, and "." read as a real gives 2.
    if (!any) return i + 1;
    if (real && i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent mark needs digits after it: "1e" gives 3 and "1e+" gives 4.
        if (!digits()) return i + 1;
    }
    // Anything left over is bad, trailing blanks included: "12 " and "12x" both give 3.
    return i < n ? i + 1 : 0;
}

}  // namespace

TFrmGlide::TFrmGlide(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("流水参数"));
    auto* top = new QHBoxLayout;
    // Each count field gets a label with the field as its buddy, and the dialog as its event
    // filter so that losing focus runs its check.
    auto addCount = [&](const QString& label, const QString& text) {
        auto* edit = new QLineEdit(text, this);
        edit->setMaximumWidth(60);
        auto* l = new QLabel(label, this);
        l->setBuddy(edit);
        top->addWidget(l);
        top->addWidget(edit);
        top->addSpacing(12);
        edit->installEventFilter(this);
        return edit;
    };
    // The defaults 5, 5 and 1 match the 6 by 6 grid made below: a header row plus five processes,
    // and a name column plus five sections.
    Edit1 = addCount(QStringLiteral("施工过程数:"), QStringLiteral("5"));
    Edit2 = addCount(QStringLiteral("施工段数:"), QStringLiteral("5"));
    Edit3 = addCount(QStringLiteral("施工层数:"), QStringLiteral("1"));
    top->addStretch();
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit1Exit(); });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { Edit2Exit(); });

    auto* group = new QGroupBox(QStringLiteral("流水节拍和施工过程名称"), this);
    StringGrid1 = new QTableWidget(6, 6, group);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setDefaultSectionSize(84);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(StringGrid1);

    BitBtn1 = new QPushButton(QStringLiteral("确认"), this);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(CancelButton);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(group, 1);
    main->addLayout(buttons);
    resize(620, 320);
    // Writes row 0: the name header, then one numbered section header per further column.
    FillHeaders();
}

void TFrmGlide::FillHeaders() {
    auto header = [this](int row, int col, const QString& text) {
        auto* item = StringGrid1->item(row, col);
        // Creates any missing item, so this can run after the grid has grown.
        if (!item) {
            item = new QTableWidgetItem;
            StringGrid1->setItem(row, col, item);
        }
        item->setText(text);
        // Header cells are read-only and shaded with the button colour.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setBackground(palette().button());
    };
    header(0, 0, QStringLiteral("施工过程名"));
    for (int k = 1; k < StringGrid1->columnCount(); ++k) header(0, k, QStringLiteral("第%1施工段").arg(k));
}

bool TFrmGlide::checkCount(QLineEdit* edit, int minimum, const QString& warning, int* value) {
    const QString text = edit->text();
    const int bad = badPosition(text, false);
    bool ok = bad == 0;
    const qlonglong v = ok ? text.trimmed().toLongLong(&ok) : 0;
    // A number that reads but does not fit an int, such as "99999999999", also fails; badPosition
    // is 0 then, so the message gives the text length as the position.
    if (ok && (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())) ok = false;
    QString message;
    if (!ok) message = text + QStringLiteral("不是一个有效的整数，错误位置: ") + QString::number(bad ? bad : text.size());
    else if (v < minimum) message = warning;
    if (!message.isEmpty()) {
        // checking_ stays set while the warning is up and the focus is taken back, so the FocusOut
        // events these cause start no second check through eventFilter.
        checking_ = true;
        platform::ShowWarning(message, this);
        edit->setFocus();
        edit->selectAll();
        checking_ = false;
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

bool TFrmGlide::Edit1Exit() {
    int v = 0;
    if (!checkCount(Edit1, 2, QStringLiteral("施工过程数必须大于1"), &v)) return false;
    // One row per process plus the header row, so 5 processes give 6 rows; growing keeps the
    // existing entries and shrinking drops the last rows.
    StringGrid1->setRowCount(v + 1);
    FillHeaders();
    return true;
}

bool TFrmGlide::Edit2Exit() {
    int v = 0;
    if (!checkCount(Edit2, 2, QStringLiteral("流水施工段数必须大于1"), &v)) return false;
    // One column per section plus the name column; FillHeaders then labels any new columns.
    StringGrid1->setColumnCount(v + 1);
    FillHeaders();
    return true;
}

bool TFrmGlide::Edit3Exit() {
    int v = 0;
    // Only validates: the value is dropped, and Layers reads the field again.
    return checkCount(Edit3, 1, QStringLiteral("施工层数必须大于等于1"), &v);
}

bool TFrmGlide::BitBtn1Click() {
    // Stops at the first count that fails, after its own warning; passing counts resize the grid,
    // so the cell walk below sees the final size.
    if (!Edit1Exit() || !Edit2Exit() || !Edit3Exit()) return false;
    auto text = [this](int r, int c) {
        const QTableWidgetItem* item = StringGrid1->item(r, c);
        return item ? item->text().trimmed() : QString();
    };
    auto set = [this](int r, int c, const QString& t) {
        if (!StringGrid1->item(r, c)) StringGrid1->setItem(r, c, new QTableWidgetItem);
        StringGrid1->item(r, c)->setText(t);
    };
    auto refuse = [this](int r, int c, const QString& message) {
        checking_ = true;
        platform::ShowWarning(message, this);
        StringGrid1->setCurrentCell(r, c);
        StringGrid1->setFocus();
        checking_ = false;
        return false;
    };
    // Row 0 is the header; each row is walked left to right, which the empty-cell rules below rely
    // on.
    for (int r = 1; r < StringGrid1->rowCount(); ++r)
        for (int c = 0; c < StringGrid1->columnCount(); ++c) {
            const QString t = text(r, c);
            // An empty name becomes 工作 followed by the row number, and an empty first rhythm is
            // refused. A later empty rhythm copies its left neighbour, which this walk has already
            // filled or checked, so a row reading 3, empty, empty becomes 3, 3, 3.
            if (t.isEmpty()) {
                if (c == 0) set(r, c, QStringLiteral("工作%1").arg(r));
                else if (c == 1)
                    return refuse(r, c, QStringLiteral("没有输入\"") + text(r, 0) +
                                            QStringLiteral("\"的流水节拍,请重新输入！"));
                else set(r, c, text(r, c - 1));
                continue;
            }
            // Names are not checked any further.
            if (c == 0) continue;
            // Cell texts arrive trimmed, so surrounding blanks pass here, although badPosition
            // itself refuses trailing ones.
            const int bad = badPosition(t, true);
            if (bad)
                return refuse(r, c, t + QStringLiteral("不是一个有效的实数，错误位置: ") + QString::number(bad));
            // Durations are single precision: "1e400", or 1e39, has no finite value there.
            if (!std::isfinite(ToSingle(t.toDouble())))
                return refuse(r, c, t + QStringLiteral("不是一个有效的实数，数值超出范围"));
            // Zero and negative rhythms are refused.
            if (t.toDouble() <= 0) return refuse(r, c, QStringLiteral("流水节拍必须大于零"));
            // The network file holds no longer duration.
            if (t.toDouble() > kMaxNetworkDays)
                return refuse(r, c, QStringLiteral("流水节拍不能大于%1天").arg(QString::number(kMaxNetworkDays, 'f', 0)));
        }
    accept();
    return true;
}

// Entry i is grid row i+1: its trimmed name, then its rhythms, with an empty text for any cell
// that never got an item.
std::vector<QStringList> TFrmGlide::Matrix() const {
    std::vector<QStringList> m;
    for (int r = 1; r < StringGrid1->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < StringGrid1->columnCount(); ++c) {
            const QTableWidgetItem* item = StringGrid1->item(r, c);
            row << (item ? item->text().trimmed() : QString());
        }
        m.push_back(row);
    }
    return m;
}

// Reads the field text again; after an accepted run it has passed Edit3Exit, so it is a whole
// number of at least 1.
int TFrmGlide::Layers() const { return Edit3->text().trimmed().toInt(); }

bool TFrmGlide::eventFilter(QObject* watched, QEvent* event) {
    // Checks run only while the dialog is visible and no warning is being shown; the event always
    // goes on to QDialog.
    if (event->type() == QEvent::FocusOut && !checking_ && isVisible()) {
        if (watched == Edit1) Edit1Exit();
        else if (watched == Edit2) Edit2Exit();
        else if (watched == Edit3) Edit3Exit();
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmGlide::showEvent(QShowEvent* e) {
    // Row 0 is rewritten on every showing, while rows 1 onward are left as they are.
    FillHeaders();
    QDialog::showEvent(e);
}

bool ShowGlideDialog(TFrmGlide& dialog, int& layers, std::vector<QStringList>& matrix,
                     const std::function<int(QDialog&)>& run) {
    // A run function, when given, replaces exec; any result other than Accepted leaves layers and
    // matrix untouched.
    const int result = run ? run(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    matrix = dialog.Matrix();
    layers = dialog.Layers();
    return true;
}
