/*
 * Builds the font, brush and pen tool bars and keeps them in step with the open plan. The Show
 * routines set the controls from a pen, brush or text style, and the construction makes sure those
 * changes reach no handler. Each handler reads its control, gets the plan through beginChange,
 * changes the plan's current pen, brush or text style, and then calls SetSelectedProperty with a
 * fixed code (0 to 12) and the value read back from that style. Every handler does nothing while
 * CurrentPlan is unset or returns null.
 */
#include "stylebars.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include "dialogservices.h"
#include "icons.h"
#include "planemap.h"
#include "streamio.h"
#include "textshowset.h"
#include "updown.h"

namespace layoutpad {

namespace {

// The bar titles and combo item texts are UTF-8 literals, so they go through fromUtf8 rather than
// a Latin-1 conversion.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Paints a 16x16 icon on a transparent pixmap with a dark one-pixel pen already set, and passes
// the result through WithDisabledLook. The painter is ended before the pixmap is wrapped, so the
// icon gets the finished drawing.
QIcon glyph(const std::function<void(QPainter&)>& draw) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    draw(p);
    p.end();
    return WithDisabledLook(QIcon(pm), 16);
}

// The lambda captures the flags by value and glyph runs it at once, so nothing outlives the call.
QIcon letterGlyph(const QString& letter, bool bold, bool italic, bool underline) {
    return glyph([=](QPainter& p) {
        QFont f(QStringLiteral("Serif"));
        f.setPixelSize(13);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    });
}

// Lines of text aligned left, centred or right (horizontal) or placed top, middle, bottom.
QIcon alignGlyph(bool horizontal, int tag) {
    return glyph([=](QPainter& p) {
        if (horizontal) {
            const int widths[4] = {12, 8, 12, 8};
            for (int i = 0; i < 4; ++i) {
                const int w = widths[i];
                // The four bars sit at y 3, 6, 9 and 12. For tag 1 (centred) a width-8 line starts
                // at 8 - 4 = 4 and ends at 11. A width-12 line starts at 2 for every tag.
                const int x = tag == 0 ? 2 : tag == 1 ? 8 - w / 2 : 14 - w;
                p.drawLine(x, 3 + i * 3, x + w - 1, 3 + i * 3);
            }
        } else {
            p.setPen(QColor(128, 128, 128));
            p.drawRect(1, 1, 13, 13);
            p.setPen(QColor(20, 20, 20));
            // Inside the frame (1..14), tag 0 draws lines at y 3 and 6, tag 1 at 6 and 9, and tag
            // 2 at 9 and 12.
            const int y = tag == 0 ? 3 : tag == 1 ? 6 : 9;
            p.drawLine(4, y, 11, y);
            p.drawLine(4, y + 3, 11, y + 3);
        }
    });
}

QIcon colorGlyph(int kind) {
    return glyph([kind](QPainter& p) {
        // Kind 0 is the pen, 1 the brush and any other value the font. Each draws a colour strip
        // over rows 13 to 15.
        switch (kind) {
        case 0:  // pen
            p.drawLine(3, 11, 11, 3);
            p.drawLine(4, 12, 12, 4);
            p.fillRect(0, 13, 16, 3, QColor(200, 0, 0));
            break;
        case 1:  // brush: a tipped bucket
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygon({QPoint(3, 5), QPoint(8, 1), QPoint(13, 6), QPoint(8, 11)}));
            p.fillRect(0, 13, 16, 3, QColor(0, 128, 0));
            break;
        default: {  // font
            QFont f(QStringLiteral("Serif"));
            f.setPixelSize(12);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(0, -1, 16, 13), Qt::AlignCenter, QStringLiteral("A"));
            p.fillRect(0, 13, 16, 3, QColor(0, 0, 200));
        }
        }
    });
}

// The button is parented to the bar and added with addWidget. Its 16-pixel icon size matches the
// glyphs.
QToolButton* toolButton(QToolBar* bar, const QIcon& icon, bool checkable) {
    auto* b = new QToolButton(bar);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    bar->addWidget(b);
    return b;
}

}  // namespace

TStyleBars::TStyleBars(QMainWindow* window) : QObject(window), window_(window) {
    // Each bar gets an object name, which QMainWindow::saveState and restoreState need to tell the
    // bars apart.
    auto bar = [window](const char* title, const char* name) {
        auto* t = new QToolBar(u8(title), window);
        t->setObjectName(QLatin1String(name));
        t->setIconSize(QSize(16, 16));
        return t;
    };
    ToolBar8 = bar("字体", "ToolBar8");
    ToolBar5 = bar("填充", "ToolBar5");
    tlb_Pen = bar("线条", "tlb_Pen");

    // Font bar.
    cmb_FontName = new QComboBox(ToolBar8);
    cmb_FontName->setMinimumContentsLength(10);
    cmb_FontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ToolBar8->addWidget(cmb_FontName);
    cmb_FontSize = new QComboBox(ToolBar8);
    // The size box is editable, but NoInsert keeps typed sizes out of the list. cmb_FontSizeClick
    // parses whatever text is current.
    cmb_FontSize->setEditable(true);
    cmb_FontSize->setInsertPolicy(QComboBox::NoInsert);
    for (const char* s : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                          "28", "36", "48", "72"})
        cmb_FontSize->addItem(QLatin1String(s));
    cmb_FontSize->setMinimumContentsLength(3);
    cmb_FontSize->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ToolBar8->addWidget(cmb_FontSize);
    tlbtn_FontB = toolButton(ToolBar8, letterGlyph(QStringLiteral("B"), true, false, false), true);
    tlbtn_FontI = toolButton(ToolBar8, letterGlyph(QStringLiteral("I"), false, true, false), true);
    tlbtn_FontU = toolButton(ToolBar8, letterGlyph(QStringLiteral("U"), false, false, true), true);
    ToolBar8->addSeparator();
    // Gives the listed buttons tags 0, 1, 2 in list order and puts them in one exclusive group.
    // ShowTextShow and the align handlers use these tags as the alignment value, so the order of
    // each list must not change.
    auto group = [this](std::initializer_list<QToolButton**> buttons, bool horizontal) {
        auto* g = new QButtonGroup(this);
        g->setExclusive(true);
        int tag = 0;
        for (QToolButton** b : buttons) {
            *b = toolButton(ToolBar8, alignGlyph(horizontal, tag), true);
            (*b)->setProperty("tag", tag++);
            g->addButton(*b);
        }
    };
    group({&tlbtn_FontLeft, &tlbtn_FontCenter, &tlbtn_FontRight}, true);
    ToolBar8->addSeparator();
    group({&tlbtn_FontTop, &tlbtn_FontVCenter, &tlbtn_FontBottom}, false);
    ToolBar8->addSeparator();
    tlbtn_FontColor = toolButton(ToolBar8, colorGlyph(2), false);

    // Brush bar.
    cmb_BrushStyle = new QComboBox(ToolBar5);
    for (const char* s : {"颜色", "无", "水平线", "垂直线", "315度斜线", "45度斜线", "网格", "45度网格"})
        cmb_BrushStyle->addItem(u8(s));
    ToolBar5->addWidget(cmb_BrushStyle);
    tlbtn_BrushColor = toolButton(ToolBar5, colorGlyph(1), false);

    // Pen bar.
    cmb_PenStyle = new QComboBox(tlb_Pen);
    for (const char* s : {"实线", "虚线", "点线", "点划线", "双点划线", "无", "内实线"})
        cmb_PenStyle->addItem(u8(s));
    tlb_Pen->addWidget(cmb_PenStyle);
    // The width box is limited to 1..25 and starts at 1.
    ud_PenWidth = new TUpDown(1, 25, tlb_Pen);
    ud_PenWidth->AcceptTyping();
    ud_PenWidth->setValue(1);
    tlb_Pen->addWidget(ud_PenWidth);
    tbn_PenColor = toolButton(tlb_Pen, colorGlyph(0), false);

    // Only the user's own actions reach the handlers: activated, clicked and the up-down's
    // step fire for nothing the Show routines do.
    connect(cmb_PenStyle, &QComboBox::activated, this, [this] { cmb_PenStyleClick(); });
    connect(ud_PenWidth, &TUpDown::changingEx, this, [this](int v) { ud_PenWidthChangingEx(v); });
    connect(tbn_PenColor, &QToolButton::clicked, this, [this] { tbn_PenColorClick(); });
    connect(cmb_BrushStyle, &QComboBox::activated, this, [this] { cmb_BrushStyleClick(); });
    connect(tlbtn_BrushColor, &QToolButton::clicked, this, [this] { tlbtn_BrushColorClick(); });
    connect(cmb_FontName, &QComboBox::activated, this, [this] { cmb_FontNameClick(); });
    connect(cmb_FontSize, &QComboBox::activated, this, [this] { cmb_FontSizeClick(); });
    connect(tlbtn_FontB, &QToolButton::clicked, this, [this] { tlbtn_FontBClick(); });
    connect(tlbtn_FontI, &QToolButton::clicked, this, [this] { tlbtn_FontIClick(); });
    connect(tlbtn_FontU, &QToolButton::clicked, this, [this] { tlbtn_FontUClick(); });
    // Each lambda captures its own button, so the shared handler can read that button's tag.
    for (QToolButton* b : {tlbtn_FontLeft, tlbtn_FontCenter, tlbtn_FontRight})
        connect(b, &QToolButton::clicked, this, [this, b] { tlbtn_FontLeftClick(b); });
    for (QToolButton* b : {tlbtn_FontTop, tlbtn_FontVCenter, tlbtn_FontBottom})
        connect(b, &QToolButton::clicked, this, [this, b] { tlbtn_FontTopClick(b); });
    connect(tlbtn_FontColor, &QToolButton::clicked, this, [this] { tlbtn_FontColorClick(); });
}

// ---- showing --------------------------------------------------------------------------------

void TStyleBars::ShowPen(const TPen& P) {
    // The combo index is the pen style value, and cmb_PenStyleClick casts it back. The item order
    // must therefore match TPenStyle.
    cmb_PenStyle->setCurrentIndex(P.Style());
    ud_PenWidth->setValue(P.Width());
}

void TStyleBars::ShowBrush(const TBrush& B) { cmb_BrushStyle->setCurrentIndex(B.Style()); }

void TStyleBars::ShowTextShow(const TTextShowSet& T) {
    // When the name is not in the list, findText gives -1 and the box shows no selection.
    cmb_FontName->setCurrentIndex(cmb_FontName->findText(T.Font.Name(), Qt::MatchExactly));
    // setEditText changes only the text, so the box's index and the activated signal are left
    // alone.
    cmb_FontSize->setEditText(QString::number(T.Font.Size()));
    tlbtn_FontB->setChecked(T.Font.Style() & fsBold);
    tlbtn_FontI->setChecked(T.Font.Style() & fsItalic);
    tlbtn_FontU->setChecked(T.Font.Style() & fsUnderline);
    QToolButton* const horz[3] = {tlbtn_FontLeft, tlbtn_FontCenter, tlbtn_FontRight};
    QToolButton* const vert[3] = {tlbtn_FontTop, tlbtn_FontVCenter, tlbtn_FontBottom};
    // An alignment outside 0..2 leaves the group's earlier check as it was.
    if (T.HorzAlign() >= 0 && T.HorzAlign() <= 2) horz[T.HorzAlign()]->setChecked(true);
    if (T.VertAlign() >= 0 && T.VertAlign() <= 2) vert[T.VertAlign()]->setChecked(true);
}

// A null style from the plan's event is ignored.
void TStyleBars::PlanPenChanged(TPen* P) {
    if (P) ShowPen(*P);
}
void TStyleBars::PlanBrushChanged(TBrush* B) {
    if (B) ShowBrush(*B);
}
void TStyleBars::PlanTextShowChanged(TTextShowSet* T) {
    if (T) ShowTextShow(*T);
}

void TStyleBars::FillFontNames() {
    // The screen fonts, and the Windows names the platform maps onto installed fonts.
    QStringList names = QFontDatabase::families();
    names += QFont::substitutions();
    // A substitution may name an installed family, so duplicates are dropped before sorting
    // alphabetically.
    names.removeDuplicates();
    names.sort();
    cmb_FontName->clear();
    cmb_FontName->addItems(names);
}

void TStyleBars::ShowStartValues() {
    // If this family is not installed, the index becomes -1 and the name box shows nothing.
    cmb_FontName->setCurrentIndex(cmb_FontName->findText(u8("宋体"), Qt::MatchExactly));
    cmb_FontSize->setEditText(QStringLiteral("9"));
    cmb_BrushStyle->setCurrentIndex(cmb_BrushStyle->findText(u8("无")));
    cmb_PenStyle->setCurrentIndex(cmb_PenStyle->findText(u8("实线")));
}

// Disabling a whole bar also disables every control on it.
void TStyleBars::SetEnabled(bool enabled) {
    for (QToolBar* b : {ToolBar8, ToolBar5, tlb_Pen}) b->setEnabled(enabled);
}

// ---- applying -------------------------------------------------------------------------------

TPlaneMap* TStyleBars::beginChange() {
    // With no plan, nothing is invalidated and null is returned, which makes each caller return.
    TPlaneMap* plan = CurrentPlan ? CurrentPlan() : nullptr;
    if (plan) plan->InvalidateSelection();
    return plan;
}

void TStyleBars::cmb_PenStyleClick() {
    const int index = cmb_PenStyle->currentIndex();
    TPlaneMap* plan = beginChange();
    // beginChange runs before the index check, so the selection is invalidated even when the box
    // has no current item.
    if (!plan || index < 0) return;
    TPen* pen = plan->CurrentPen();
    pen->SetStyle(static_cast<TPenStyle>(index));
    // The value sent is read back from the pen after the setter, so the plan gets what the pen
    // stored.
    plan->SetSelectedProperty(0, static_cast<int>(pen->Style()));
}

void TStyleBars::ud_PenWidthChangingEx(int NewValue) {
    TPlaneMap* plan = beginChange();
    if (!plan) return;
    TPen* pen = plan->CurrentPen();
    pen->SetWidth(NewValue);
    plan->SetSelectedProperty(1, pen->Width());
}

void TStyleBars::tbn_PenColorClick() {
    // The colour is asked for before beginChange, so a cancelled dialog leaves the selection
    // untouched. After OK, beginChange's result is ignored because the plan is already known, and
    // the current pen is fetched again.
    TPlaneMap* plan = CurrentPlan ? CurrentPlan() : nullptr;
    if (!plan) return;
    TColor c = plan->CurrentPen()->Color();
    if (!dialogServices().ChooseColor(c, window_)) return;
    beginChange();
    TPen* pen = plan->CurrentPen();
    pen->SetColor(c);
    plan->SetSelectedProperty(2, static_cast<int>(pen->Color()));
}

void TStyleBars::cmb_BrushStyleClick() {
    const int index = cmb_BrushStyle->currentIndex();
    TPlaneMap* plan = beginChange();
    if (!plan || index < 0) return;
    TBrush* brush = plan->CurrentBrush();
    brush->SetStyle(static_cast<TBrushStyle>(index));
    plan->SetSelectedProperty(3, static_cast<int>(brush->Style()));
}

void TStyleBars::tlbtn_BrushColorClick() {
    // Follows the same order as the pen colour: choose first, then invalidate and set the brush
    // colour with code 4.
    TPlaneMap* plan = CurrentPlan ? CurrentPlan() : nullptr;
    if (!plan) return;
    TColor c = plan->CurrentBrush()->Color();
    if (!dialogServices().ChooseColor(c, window_)) return;
    beginChange();
    TBrush* brush = plan->CurrentBrush();
    brush->SetColor(c);
    plan->SetSelectedProperty(4, static_cast<int>(brush->Color()));
}

void TStyleBars::cmb_FontNameClick() {
    const QString name = cmb_FontName->currentText();
    TPlaneMap* plan = beginChange();
    // An empty name is not written, but the selection has already been invalidated.
    if (!plan || name.isEmpty()) return;
    TFont& font = plan->CurrentTextShow()->Font;
    font.SetName(name);
    plan->SetSelectedProperty(5, font.Name());
}

void TStyleBars::cmb_FontSizeClick() {
    bool ok = false;
    // For example, " 12 " becomes 12. Text such as "abc", zero, negatives and sizes above
    // kMaxFontSize return before beginChange, so nothing is repainted or changed.
    const int size = cmb_FontSize->currentText().trimmed().toInt(&ok);
    if (!ok || size <= 0 || size > kMaxFontSize) return;
    TPlaneMap* plan = beginChange();
    if (!plan) return;
    TFont& font = plan->CurrentTextShow()->Font;
    font.SetSize(size);
    plan->SetSelectedProperty(6, font.Size());
}

// When clicked fires, the button has already toggled, so isChecked is the new state. With
// bold|italic stored, turning U on sets the underline bit and leaves the other two. The plan gets
// only the new on/off state under code 7, 8 or 9.
void TStyleBars::fontStyleClick(QToolButton* button, uint8_t bit, int code) {
    TPlaneMap* plan = beginChange();
    if (!plan) return;
    TFont& font = plan->CurrentTextShow()->Font;
    const bool down = button->isChecked();
    font.SetStyle(static_cast<TFontStyles>(down ? (font.Style() | bit) : (font.Style() & ~bit)));
    plan->SetSelectedProperty(code, down);
}

void TStyleBars::tlbtn_FontBClick() { fontStyleClick(tlbtn_FontB, fsBold, 7); }
void TStyleBars::tlbtn_FontIClick() { fontStyleClick(tlbtn_FontI, fsItalic, 8); }
void TStyleBars::tlbtn_FontUClick() { fontStyleClick(tlbtn_FontU, fsUnderline, 9); }

void TStyleBars::tlbtn_FontLeftClick(QToolButton* Sender) {
    TPlaneMap* plan = beginChange();
    if (!plan) return;
    TTextShowSet* t = plan->CurrentTextShow();
    // The tag is the 0..2 set when the group was built. Alignment is sent with code 10, and
    // vertical alignment below with code 11.
    t->SetHorzAlign(static_cast<short>(Sender->property("tag").toInt()));
    plan->SetSelectedProperty(10, static_cast<int>(t->HorzAlign()));
}

void TStyleBars::tlbtn_FontTopClick(QToolButton* Sender) {
    TPlaneMap* plan = beginChange();
    if (!plan) return;
    TTextShowSet* t = plan->CurrentTextShow();
    t->SetVertAlign(static_cast<short>(Sender->property("tag").toInt()));
    plan->SetSelectedProperty(11, static_cast<int>(t->VertAlign()));
}

void TStyleBars::tlbtn_FontColorClick() {
    // The text colour uses the same choose-then-invalidate order and is sent with code 12.
    TPlaneMap* plan = CurrentPlan ? CurrentPlan() : nullptr;
    if (!plan) return;
    TColor c = plan->CurrentTextShow()->Font.Color();
    if (!dialogServices().ChooseColor(c, window_)) return;
    beginChange();
    TFont& font = plan->CurrentTextShow()->Font;
    font.SetColor(c);
    plan->SetSelectedProperty(12, static_cast<int>(font.Color()));
}

}  // namespace layoutpad
