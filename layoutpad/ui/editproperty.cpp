/*
 * Builds the property dialogs: a fixed-size dialog with a tab control and OK/Cancel buttons, to
 * which callers add pages. The pen and brush frames keep a pointer to whatever their Load method
 * was given and show one radio button per style, whose id equals the style's value. They write the
 * choice back only when their Save method is called. Each style has a preview box that paints
 * through a callback onto an offscreen image, reading the frame's current colour and width at
 * paint time. A radio group wrapper and a text style page with alignment choices and a sample font
 * complete the set.
 */
#include "editproperty.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "canvas.h"
#include "dialogservices.h"
#include "updown.h"

namespace layoutpad {

namespace {
QString u8(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// ---- base form ------------------------------------------------------------------------------

TFrm_EditProperty::TFrm_EditProperty(QWidget* parent) : QDialog(parent) {
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    PageControl = new QTabWidget(this);
    // Stretch 1 gives the tab control all spare height, so the button row keeps its natural size.
    v->addWidget(PageControl, 1);
    auto* panel = new QHBoxLayout;
    panel->addStretch(1);
    btn_OK = new QPushButton(u8("确认"), this);
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton(u8("取消"), this);
    panel->addWidget(btn_OK);
    panel->addWidget(btn_Cancel);
    v->addLayout(panel);
    // OK and Cancel only end the dialog with a result; nothing here calls the frames' Save
    // methods.
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns a bare page with no layout; the caller lays it out.
QWidget* TFrm_EditProperty::AddPage(const QString& caption) {
    auto* page = new QWidget;
    PageControl->addTab(page, caption);
    return page;
}

// Wraps an existing widget in a page with 4-pixel margins.
QWidget* TFrm_EditProperty::AddPage(const QString& caption, QWidget* content) {
    auto* page = AddPage(caption);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(content);
    return page;
}

// ---- preview box and swatch -----------------------------------------------------------------

TPreviewBox::TPreviewBox(std::function<void(TCanvas&, const TRect&)> paint, QWidget* parent)
    : QWidget(parent), paint_(std::move(paint)) {
    setMinimumSize(90, 16);
}

void TPreviewBox::paintEvent(QPaintEvent*) {
    // At least 1×1, so the callback never gets an empty image even when the widget has no size.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    {
        TCanvas c(&image);
        paint_(c, TRect{0, 0, width(), height()});
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
}

// A sunken panel whose background, filled from the palette's Window colour, shows the colour; it
// starts as black.
TColorSwatch::TColorSwatch(QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setMinimumSize(60, 22);
    SetColor(clBlack);
}

void TColorSwatch::SetColor(TColor c) {
    color_ = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(c));
    setPalette(pal);
    update();
}

// ---- pen frame ------------------------------------------------------------------------------

Tfra_EditPenProperty::Tfra_EditPenProperty(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel(u8("线条宽度："), this));
    ud_PenWidth = new TUpDown(1, 50, this);
    ud_PenWidth->AcceptTyping();
    ud_PenWidth->setMinimumWidth(60);
    widthRow->addWidget(ud_PenWidth);
    widthRow->addWidget(new QLabel(u8("（象素）"), this));
    widthRow->addStretch(1);
    v->addLayout(widthRow);

    auto* types = new QGroupBox(u8("线条类型"), this);
    auto* grid = new QGridLayout(types);
    RadioGroup = new QButtonGroup(this);
    // The tag is both the button id and the TPenStyle passed to the preview and read back in
    // SaveToPen, so this order must match that enumeration.
    const char* names[] = {"实线", "虚线", "点线", "点划线", "双点划线", "无", "内实线"};
    for (int tag = 0; tag < 7; ++tag) {
        auto* r = new QRadioButton(u8(names[tag]), types);
        r->setProperty("tag", tag);
        RadioGroup->addButton(r, tag);
        Radios << r;
        auto* box = new TPreviewBox(
            [this, tag](TCanvas& c, const TRect& rc) {
                c.Brush().SetStyle(bsSolid);
                c.Brush().SetColor(clWhite);
                c.FillRect(rc);
                c.Pen().SetColor(lb_PenColor->Color());
                c.Pen().SetWidth(ud_PenWidth->value());
                c.Pen().SetStyle(static_cast<TPenStyle>(tag));
                // The line runs through the vertical middle, since rc starts at 0: a height of 18
                // gives y = 9.
                c.MoveTo(rc.Left, rc.Height() / 2);
                c.LineTo(rc.Right, rc.Height() / 2);
            },
            types);
        box->setMinimumSize(150, 18);
        Previews << box;
        grid->addWidget(r, tag, 0);
        grid->addWidget(box, tag, 1);
    }
    grid->setColumnStretch(1, 1);
    v->addWidget(types);

    auto* colors = new QGroupBox(u8("线条颜色"), this);
    auto* row = new QHBoxLayout(colors);
    lb_PenColor = new TColorSwatch(colors);
    btn_Color = new QPushButton(u8("颜色..."), colors);
    row->addWidget(lb_PenColor);
    row->addWidget(btn_Color);
    row->addStretch(1);
    v->addWidget(colors);
    v->addStretch(1);

    // Width changes repaint every preview, so each line's thickness follows the spinner.
    connect(ud_PenWidth, &QSpinBox::valueChanged, this, [this] { repaintPreviews(); });
    connect(btn_Color, &QPushButton::clicked, this, [this] {
        TColor c = lb_PenColor->Color();
        // The colour is passed in and out; a cancelled dialog returns false and leaves the swatch
        // and previews alone.
        if (!dialogServices().ChooseColor(c, this)) return;
        lb_PenColor->SetColor(c);
        repaintPreviews();
    });
}

void Tfra_EditPenProperty::repaintPreviews() {
    for (auto* p : Previews) p->update();
}

// The pen is not owned; it must outlive any later SaveToPen.
void Tfra_EditPenProperty::LoadFromPen(TPen& pen) {
    pen_ = &pen;
    lb_PenColor->SetColor(pen.Color());
    ud_PenWidth->setValue(pen.Width());
    // A style with no radio button leaves the previous selection checked.
    if (QAbstractButton* r = RadioGroup->button(pen.Style())) r->setChecked(true);
    repaintPreviews();
}

void Tfra_EditPenProperty::SaveToPen() {
    // Does nothing until LoadFromPen has supplied a pen.
    if (!pen_) return;
    pen_->SetColor(lb_PenColor->Color());
    pen_->SetWidth(ud_PenWidth->value());
    const int checked = RadioGroup->checkedId();
    // With no button checked, style 0 (the first entry) is written.
    pen_->SetStyle(static_cast<TPenStyle>(checked < 0 ? 0 : checked));
}

// ---- brush frame ----------------------------------------------------------------------------

Tfra_EditBrushProperty::Tfra_EditBrushProperty(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    auto* types = new QGroupBox(u8("充填类型"), this);
    auto* grid = new QGridLayout(types);
    RadioGroup = new QButtonGroup(this);
    // As with pens, the tag is both the button id and the TBrushStyle value.
    const char* names[] = {"颜色", "无", "水平线", "垂直线", "315度斜线", "45度斜线", "网格", "45度网格"};
    for (int tag = 0; tag < 8; ++tag) {
        auto* r = new QRadioButton(u8(names[tag]), types);
        r->setProperty("tag", tag);
        RadioGroup->addButton(r, tag);
        Radios << r;
        auto* box = new TPreviewBox(
            [this, tag](TCanvas& c, const TRect& rc) {
                c.Brush().SetStyle(bsSolid);
                c.Brush().SetColor(clWhite);
                // White goes down first so each pattern is seen on a white ground.
                c.FillRect(rc);
                c.Brush().SetColor(lb_BrushColor->Color());
                c.Brush().SetStyle(static_cast<TBrushStyle>(tag));
                c.FillRect(rc);
            },
            types);
        box->setMinimumSize(80, 18);
        Previews << box;
        // Two columns of four.
        grid->addWidget(r, tag % 4, (tag / 4) * 2);
        grid->addWidget(box, tag % 4, (tag / 4) * 2 + 1);
    }
    v->addWidget(types);

    auto* bottom = new QHBoxLayout;
    auto* colors = new QGroupBox(u8("充填颜色"), this);
    auto* row = new QHBoxLayout(colors);
    lb_BrushColor = new TColorSwatch(colors);
    btn_Color = new QPushButton(u8("颜色..."), colors);
    row->addWidget(lb_BrushColor);
    row->addWidget(btn_Color);
    bottom->addWidget(colors);
    auto* bitmap = new QGroupBox(u8("充填位图"), this);
    auto* brow = new QHBoxLayout(bitmap);
    img_Bitmap = new QLabel(bitmap);
    img_Bitmap->setFrameShape(QFrame::Panel);
    img_Bitmap->setFrameShadow(QFrame::Sunken);
    img_Bitmap->setMinimumSize(40, 22);
    btn_File = new QPushButton(u8("文件..."), bitmap);
    btn_File->setEnabled(false);
    brow->addWidget(img_Bitmap);
    brow->addWidget(btn_File);
    bottom->addWidget(bitmap);
    v->addLayout(bottom);
    v->addStretch(1);

    connect(btn_Color, &QPushButton::clicked, this, [this] {
        TColor c = lb_BrushColor->Color();
        if (!dialogServices().ChooseColor(c, this)) return;
        lb_BrushColor->SetColor(c);
        repaintPreviews();
    });
}

void Tfra_EditBrushProperty::repaintPreviews() {
    for (auto* p : Previews) p->update();
}

void Tfra_EditBrushProperty::LoadFromBrush(TBrush& brush) {
    // Kept for SaveToBrush; the brush is not owned.
    brush_ = &brush;
    lb_BrushColor->SetColor(brush.Color());
    if (QAbstractButton* r = RadioGroup->button(brush.Style())) r->setChecked(true);
    repaintPreviews();
}

void Tfra_EditBrushProperty::SaveToBrush() {
    if (!brush_) return;
    brush_->SetColor(lb_BrushColor->Color());
    // After the colour: a colour set on a clear brush makes it solid, and the style chosen wins.
    const int checked = RadioGroup->checkedId();
    // With no button checked, style 0 is written.
    brush_->SetStyle(static_cast<TBrushStyle>(checked < 0 ? 0 : checked));
}

// ---- radio group and text style page ----------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* v = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], this);
        // Button ids equal the item indices, so ItemIndex returns a position in items.
        group_->addButton(r, i);
        Buttons << r;
        v->addWidget(r);
    }
}

// Returns -1 when nothing is checked.
int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int i) {
    if (QAbstractButton* b = group_->button(i)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = group_->checkedButton()) {
        // An exclusive group will not uncheck its checked button, so exclusivity is lifted for the
        // moment the selection is cleared; an index with no button, such as -1, clears it this
        // way.
        group_->setExclusive(false);
        c->setChecked(false);
        group_->setExclusive(true);
    }
}

TTextStylePage::TTextStylePage(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    // Indices 0, 1 and 2 match the alignment codes of TTextShowSet: left/top, centre,
    // right/bottom.
    rgp_HorzAlign = new TRadioGroup(u8("水平对齐方式"), {u8("左对齐"), u8("居中"), u8("右对齐")}, this);
    rgp_VertAlign = new TRadioGroup(u8("垂直对齐方式"), {u8("上对齐"), u8("居中"), u8("下对齐")}, this);
    grid->addWidget(rgp_HorzAlign, 0, 0);
    grid->addWidget(rgp_VertAlign, 0, 1);
    btn_Font = new QPushButton(u8("字体..."), this);
    grid->addWidget(btn_Font, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    pnl_Font = new QLabel(u8("中华民族"), this);
    pnl_Font->setAlignment(Qt::AlignCenter);
    pnl_Font->setFrameShape(QFrame::Panel);
    pnl_Font->setFrameShadow(QFrame::Sunken);
    pnl_Font->setMinimumSize(160, 60);
    grid->addWidget(pnl_Font, 1, 1);
    grid->setRowStretch(2, 1);
    connect(btn_Font, &QPushButton::clicked, this, [this] {
        TFont f;
        // The dialog edits a copy, so cancelling leaves SampleFont untouched.
        f.Assign(SampleFont);
        if (dialogServices().ChooseFont(f, this)) SetSampleFont(f);
    });
}

void TTextStylePage::SetSampleFont(const TFont& f) {
    SampleFont.Assign(f);
    // The label shows the font itself, and its colour through the WindowText palette role.
    pnl_Font->setFont(toQFont(f));
    QPalette pal = pnl_Font->palette();
    pal.setColor(QPalette::WindowText, toQColor(f.Color()));
    pnl_Font->setPalette(pal);
}

}  // namespace layoutpad
