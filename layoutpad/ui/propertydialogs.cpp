/*
 * Builds the property dialogs for lines, pens, pen and brush, texts, pictures, the plan's defaults
 * and the plan's paper, each a tabbed form built on TFrm_EditProperty. Each Exec function fills
 * its form from the object, runs it through dialogServices, and writes values back only when the
 * form was accepted. Small helpers cap characters in an edit, make digit-only edits, shade
 * read-only edits, and parse integers strictly with a platform::UserError on failure. The memo
 * helpers convert between stored CRLF text and the memo's LF text.
 */
#include "propertydialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app.h"
#include "dialogservices.h"
#include "pictext.h"
#include "plan_graphic.h"
#include "planemapmodel.h"
#include "polyshapes.h"
#include "textshowset.h"
#include "updown.h"

namespace layoutpad {

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Keeps at most n characters (not UTF-16 units) in an edit as the user types or pastes.
void limitCharacters(QLineEdit* edit, int n) {
    // textEdited fires only for the user's edits, not for setText, so the truncation below does
    // not trigger itself again. Characters are counted as code points: with n = 2, typing a third
    // character keeps the first two, and a character outside the BMP counts once.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, n](const QString& text) {
        const QList<uint> chars = text.toUcs4();
        if (chars.size() <= n) return;
        const int cursor = edit->cursorPosition();
        edit->setText(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), n));
        // The cursor stays where it was unless that is now past the end of the shorter text.
        edit->setCursorPosition(std::min(cursor, int(edit->text().size())));
    });
}

// Digits and control codes only; anything else typed is discarded with a beep.
class DigitsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Keys such as Backspace or the arrows bring no printable text and pass; one printable
        // non-digit rejects the whole key press.
        if (e->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(e)->text();
            for (QChar ch : t)
                if (ch.isPrint() && !(ch >= u'0' && ch <= u'9')) {
                    QApplication::beep();
                    return true;
                }
        }
        return QObject::eventFilter(watched, e);
    }
};

QLineEdit* digitEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->installEventFilter(new DigitsOnly(e));
    // Pasted text never arrives as a key press; the validator rejects it when it holds anything
    // but digits.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

void setEditable(QLineEdit* e, bool editable) {
    e->setReadOnly(!editable);
    QPalette pal = e->palette();
    // A read-only edit takes the button-face colour, so it looks different from an edit the user
    // may type in.
    pal.setColor(QPalette::Base, toQColor(editable ? clWindow : clBtnFace));
    e->setPalette(pal);
}

// The platform's integer conversion: a text that is no 32-bit integer fails with its message.
int strToInt(const QLineEdit* e) {
    bool ok = false;
    // Surrounding spaces are ignored, so " 12 " gives 12; an empty text or one beyond the 32-bit
    // range fails.
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok)
        throw platform::UserError(
            u8("输入的内容不是有效的整数。\n") +
            QStringLiteral("'%1' is not a valid integer value").arg(e->text()));
    return v;
}

// Every Exec function runs its form through this and writes back only when the result is
// QDialog::Accepted.
int run(QDialog& d) { return dialogServices().Run(d); }

}  // namespace

// ---- memo text --------------------------------------------------------------------------------

QString MemoTextFromStored(const QString& stored) {
    // Only CRLF pairs are folded, so "a\r\nb" becomes "a\nb" and a lone "\r" stays as it is.
    QString s = stored;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QString StoredTextFromMemo(const QString& memo, const QString& original) {
    // An untouched memo gives the stored text back exactly, whatever its line ends were.
    if (memo == MemoTextFromStored(original)) return original;
    // CRLF is folded to LF first, so the second replace cannot turn an existing "\r\n" into
    // "\r\r\n"; "a\nb" is stored as "a\r\nb".
    QString s = memo;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s;
}

// ---- forms ------------------------------------------------------------------------------------

TFrm_EditLine::TFrm_EditLine(QWidget* parent) : TFrm_EditProperty(parent) {
    setWindowTitle(u8("线段属性设置"));
    fra_Pen = new Tfra_EditPenProperty;
    AddPage(u8("基本属性"), fra_Pen);
    QWidget* other = AddPage(u8("其他属性"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u8("显示文字："), other));
    edt_ShowWord = new QLineEdit(other);
    edt_ShowWord->setMaximumWidth(80);
    // The word shown on the line is capped at two characters.
    limitCharacters(edt_ShowWord, 2);
    row->addWidget(edt_ShowWord);
    row->addStretch(1);
    auto* v = new QVBoxLayout(other);
    v->addLayout(row);
    v->addStretch(1);
}

TFrm_EditPen::TFrm_EditPen(QWidget* parent) : TFrm_EditProperty(parent) {
    fra_Pen = new Tfra_EditPenProperty;
    AddPage(u8("画笔属性"), fra_Pen);
}

TFrm_EditPenAndBrush::TFrm_EditPenAndBrush(QWidget* parent) : TFrm_EditProperty(parent) {
    fra_Pen = new Tfra_EditPenProperty;
    AddPage(u8("画笔属性"), fra_Pen);
    fra_Brush = new Tfra_EditBrushProperty;
    AddPage(u8("画刷属性"), fra_Brush);
}

TFrm_EditText::TFrm_EditText(QWidget* parent) : TFrm_EditProperty(parent) {
    setWindowTitle(u8("编辑文字属性"));
    mmo_Text = new QPlainTextEdit;
    mmo_Text->setMinimumSize(300, 200);
    AddPage(u8("文本属性"), mmo_Text);
    auto* other = new QWidget;
    auto* v = new QVBoxLayout(other);
    v->setContentsMargins(0, 0, 0, 0);
    chk_ShowOutRect = new QCheckBox(u8("显示外框矩形"), other);
    v->addWidget(chk_ShowOutRect);
    TextStyle = new TTextStylePage(other);
    v->addWidget(TextStyle, 1);
    AddPage(u8("其它属性"), other);
    fra_Pen = new Tfra_EditPenProperty;
    AddPage(u8("画笔属性"), fra_Pen);
    fra_Brush = new Tfra_EditBrushProperty;
    AddPage(u8("画刷属性"), fra_Brush);
}

TFrm_EditPicture::TFrm_EditPicture(QWidget* parent) : TFrm_EditProperty(parent) {
    setWindowTitle(u8("编辑图片属性"));
    QWidget* basic = AddPage(u8("基本属性"));
    auto* grid = new QGridLayout(basic);
    chk_ShowOutRect = new QCheckBox(u8("显示外框矩形"), basic);
    chk_Stretch = new QCheckBox(u8("拉伸图片"), basic);
    chk_Stretch->setEnabled(false);
    btn_Choose = new QPushButton(u8("选择图片..."), basic);
    btn_Clear = new QPushButton(u8("清除图片"), basic);
    auto* left = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{chk_ShowOutRect, chk_Stretch, btn_Choose, btn_Clear})
        left->addWidget(w);
    left->addStretch(1);
    grid->addLayout(left, 0, 0);
    img_Picture = new QLabel(basic);
    img_Picture->setFrameShape(QFrame::Panel);
    img_Picture->setFrameShadow(QFrame::Sunken);
    img_Picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    img_Picture->setFixedSize(240, 180);
    grid->addWidget(img_Picture, 0, 1);
    fra_Pen = new Tfra_EditPenProperty;
    AddPage(u8("外框设置"), fra_Pen);

    // An empty file name means the choice was cancelled, and the current image stays.
    connect(btn_Choose, &QPushButton::clicked, this, [this] {
        const QString file = dialogServices().ChoosePictureFile(this);
        if (file.isEmpty()) return;
        try {
            // When reading fails with platform::UserError, the image shown stays as it was and the
            // reason follows the file name in the message.
            SetImage(TPlanGraphic::FromFile(file));
        } catch (const platform::UserError& e) {
            platform::MessageBox(u8("无法读取图片文件“%1”。\n").arg(file) + e.message(),
                                 platform::MB_OK | platform::MB_ICONERROR, this);
        }
    });
    connect(btn_Clear, &QPushButton::clicked, this, [this] { SetImage(nullptr); });
    connect(chk_Stretch, &QCheckBox::toggled, this, [this] { ShowImage(); });
}

void TFrm_EditPicture::SetImage(std::unique_ptr<TPlanGraphic> g) {
    // The form owns its image; ExecEditPicture hands it a clone, so the shape's own graphic is
    // unchanged until OK.
    Image = std::move(g);
    ShowImage();
}

void TFrm_EditPicture::ShowImage() {
    // Scaling follows the stretch box, which is why toggling it calls this again.
    img_Picture->setScaledContents(chk_Stretch->isChecked());
    if (Image && !Image->Image().isNull())
        img_Picture->setPixmap(QPixmap::fromImage(Image->Image()));
    else
        img_Picture->clear();
}

TFrm_EditPlaneProperty::TFrm_EditPlaneProperty(QWidget* parent) : TFrm_EditProperty(parent) {
    setWindowTitle(u8("设置缺省属性"));
    fra_Pen = new Tfra_EditPenProperty;
    AddPage(u8("画笔属性"), fra_Pen);
    fra_Brush = new Tfra_EditBrushProperty;
    AddPage(u8("画刷属性"), fra_Brush);
    TextStyle = new TTextStylePage;
    AddPage(u8("文本属性"), TextStyle);
}

Tfrm_EditPlaneMapProperty::Tfrm_EditPlaneMapProperty(QWidget* parent) : TFrm_EditProperty(parent) {
    setWindowTitle(u8("平面图属性"));
    QWidget* page = AddPage(u8("基本属性"));
    auto* grid = new QGridLayout(page);
    int row = 0;
    grid->addWidget(new QLabel(u8("图纸尺寸："), page), row, 0);
    cmb_PlanmapSize = new QComboBox(page);
    // There are six items; the last one, index 5, is the custom size. CanClose and WriteBack test
    // for it by number, while Fill and SizeChosen use count() - 1.
    cmb_PlanmapSize->addItems({u8("A0 1189 * 841 mm"), u8("A1  841 * 594 mm"), u8("A2  594 * 420 mm"),
                               u8("A3  420 * 297 mm"), u8("A4  297 * 210 mm"), u8("自定义纸张尺寸...")});
    grid->addWidget(cmb_PlanmapSize, row++, 1, 1, 2);
    // Each row holds a label, a digit-only edit and a millimetre label, then moves row on by one.
    auto mmRow = [&](const char* caption, QLineEdit*& edit) {
        grid->addWidget(new QLabel(u8(caption), page), row, 0);
        edit = digitEdit(page);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(u8("（毫米）"), page), row++, 2);
    };
    mmRow("图纸宽度：", edt_MapWidth);
    mmRow("图纸高度：", edt_MapHeight);
    // Item 0 is portrait and item 1 is landscape; WriteBack stores any index other than 1 as 0.
    rgp_Orientation = new TRadioGroup(u8("图纸方向"), {u8("纵向"), u8("横向")}, page);
    grid->addWidget(rgp_Orientation, row++, 0, 1, 3);
    grid->addWidget(new QLabel(u8("图纸比例尺："), page), row, 0);
    edt_MapScale = digitEdit(page);
    grid->addWidget(edt_MapScale, row++, 1);

    auto* margins = new QGroupBox(u8("图纸边界"), page);
    auto* mg = new QGridLayout(margins);
    auto margin = [&](const char* caption, int r, int c) {
        mg->addWidget(new QLabel(u8(caption), margins), r, c * 2);
        auto* ud = new TUpDown(7, 100, margins);
        mg->addWidget(ud, r, c * 2 + 1);
        return ud;
    };
    ud_TopMargin = margin("上边界", 0, 0);
    ud_BottomMargin = margin("下边界", 0, 1);
    ud_LeftMargin = margin("左边界", 1, 0);
    ud_RightMargin = margin("右边界", 1, 1);
    mg->addWidget(new QLabel(u8("单位：毫米"), margins), 2, 0, 1, 4);
    grid->addWidget(margins, 0, 3, 4, 1);

    auto* origin = new QGroupBox(u8("图纸定位点位置：图纸左上角"), page);
    auto* og = new QGridLayout(origin);
    auto originRow = [&](const char* caption, int r) {
        og->addWidget(new QLabel(u8(caption), origin), r, 0);
        // The origin is shown fixed at 0 and cannot be edited.
        auto* e = new QLineEdit(QStringLiteral("0"), origin);
        setEditable(e, false);
        og->addWidget(e, r, 1);
        return e;
    };
    edt_OriginX = originRow("定位点X坐标：", 0);
    edt_OriginY = originRow("定位点Y坐标：", 1);
    grid->addWidget(origin, 4, 3, 2, 1);
    grid->setRowStretch(row + 1, 1);

    // activated fires only on the user's choice, not on Fill's setCurrentIndex, so Fill's stored
    // width and height are never replaced by the paper defaults.
    connect(cmb_PlanmapSize, &QComboBox::activated, this, [this](int i) { SizeChosen(i); });
}

void Tfrm_EditPlaneMapProperty::Fill(const TPlaneMapModel& plan) {
    cmb_PlanmapSize->setCurrentIndex(plan.PlanmapSize());
    rgp_Orientation->SetItemIndex(plan.Orientation());
    edt_MapScale->setText(QString::number(plan.MapScale()));
    ud_TopMargin->setValue(plan.TopMargin());
    ud_BottomMargin->setValue(plan.BottomMargin());
    ud_LeftMargin->setValue(plan.LeftMargin());
    ud_RightMargin->setValue(plan.RightMargin());
    edt_MapWidth->setText(QString::number(plan.MapWidth()));
    edt_MapHeight->setText(QString::number(plan.MapHeight()));
    // The width and height can be edited only when the custom size is selected.
    const bool custom = cmb_PlanmapSize->currentIndex() == cmb_PlanmapSize->count() - 1;
    setEditable(edt_MapWidth, custom);
    setEditable(edt_MapHeight, custom);
}

void Tfrm_EditPlaneMapProperty::SizeChosen(int index) {
    const bool custom = index == cmb_PlanmapSize->count() - 1;
    setEditable(edt_MapWidth, custom);
    setEditable(edt_MapHeight, custom);
    int w = 0, h = 0;
    // When GetPaperSize returns false, the two edits keep whatever text they had.
    if (TPlaneMapModel::GetPaperSize(index, w, h)) {
        edt_MapWidth->setText(QString::number(w));
        edt_MapHeight->setText(QString::number(h));
    }
    if (custom) edt_MapWidth->setFocus();
}

bool Tfrm_EditPlaneMapProperty::CanClose() {
    auto refuse = [this](const char* text, QLineEdit* field) {
        platform::ShowWarning(u8(text), this);
        field->setFocus();
        field->selectAll();
        return false;
    };
    bool ok = false;
    const int scale = edt_MapScale->text().trimmed().toInt(&ok);
    // A scale that is no integer is not refused here; only a parsed value below 1 is.
    if (ok && scale < 1) return refuse("图纸比例尺不能小于 1。", edt_MapScale);
    // Only a custom paper is checked against the margins.
    if (cmb_PlanmapSize->currentIndex() != 5) return true;
    bool okW = false, okH = false;
    const int w = edt_MapWidth->text().trimmed().toInt(&okW);
    const int h = edt_MapHeight->text().trimmed().toInt(&okH);
    const bool landscape = rgp_Orientation->ItemIndex() == 1;
    // In landscape the paper's height runs across the page.
    QLineEdit* acrossEdit = landscape ? edt_MapHeight : edt_MapWidth;
    QLineEdit* downEdit = landscape ? edt_MapWidth : edt_MapHeight;
    const bool acrossOk = landscape ? okH : okW, downOk = landscape ? okW : okH;
    // Landscape, width 300 and height 200: across is 200, and with left and right margins of 20
    // and 20 it passes because 200 > 40; an across of 40 would be refused.
    const long long across = landscape ? h : w, down = landscape ? w : h;
    if (acrossOk && across <= ud_LeftMargin->value() + ud_RightMargin->value())
        return refuse("图纸宽度必须大于左右边界之和。", acrossEdit);
    if (downOk && down <= ud_TopMargin->value() + ud_BottomMargin->value())
        return refuse("图纸高度必须大于上下边界之和。", downEdit);
    return true;
}

void Tfrm_EditPlaneMapProperty::done(int r) {
    // Only acceptance is checked; cancelling always closes.
    if (r == QDialog::Accepted && !CanClose()) return;
    TFrm_EditProperty::done(r);
}

void Tfrm_EditPlaneMapProperty::WriteBack(TPlaneMapModel& plan) const {
    const int size = cmb_PlanmapSize->currentIndex();
    // The size and orientation are written before the width and height they govern.
    plan.SetPlanmapSize(size);
    plan.SetOrientation(rgp_Orientation->ItemIndex() == 1 ? 1 : 0);
    plan.SetMapScale(strToInt(edt_MapScale));
    auto margins = [&] {
        plan.SetLeftMargin(ud_LeftMargin->value());
        plan.SetTopMargin(ud_TopMargin->value());
        plan.SetRightMargin(ud_RightMargin->value());
        plan.SetBottomMargin(ud_BottomMargin->value());
    };
    margins();
    if (size == 5) {
        plan.SetMapWidth(strToInt(edt_MapWidth));
        plan.SetMapHeight(strToInt(edt_MapHeight));
        // A margin the old paper could not take is written again now that the paper is final.
        margins();
    }
}

// ---- the Exec functions -------------------------------------------------------------------------

bool ExecEditLine(TQMRLine& line, QWidget* parent) {
    TFrm_EditLine f(parent);
    f.fra_Pen->LoadFromPen(line.Pen);
    // The line's pen is loaded into the pen page, and SaveToPen writes it back only after OK.
    f.edt_ShowWord->setText(line.ShowWord);
    if (run(f) != QDialog::Accepted) return false;
    line.SetShowWord(f.edt_ShowWord->text());
    f.fra_Pen->SaveToPen();
    return true;
}

bool ExecEditPen(TPen& pen, const QString& caption, QWidget* parent) {
    TFrm_EditPen f(parent);
    f.setWindowTitle(caption.isEmpty() ? u8("编辑画笔") : caption);
    f.fra_Pen->LoadFromPen(pen);
    if (run(f) != QDialog::Accepted) return false;
    f.fra_Pen->SaveToPen();
    return true;
}

bool ExecEditPenAndBrush(TPen& pen, TBrush& brush, const QString& caption, QWidget* parent) {
    TFrm_EditPenAndBrush f(parent);
    f.setWindowTitle(caption.isEmpty() ? u8("编辑画笔和画刷") : caption);
    f.fra_Pen->LoadFromPen(pen);
    f.fra_Brush->LoadFromBrush(brush);
    if (run(f) != QDialog::Accepted) return false;
    f.fra_Pen->SaveToPen();
    f.fra_Brush->SaveToBrush();
    return true;
}

bool ExecEditText(TQmrText& text, QWidget* parent) {
    TFrm_EditText f(parent);
    f.fra_Pen->LoadFromPen(text.Pen);
    f.fra_Brush->LoadFromBrush(text.Brush);
    // The memo shows LF line ends; the original stored text is kept for the comparison in
    // StoredTextFromMemo.
    f.mmo_Text->setPlainText(MemoTextFromStored(text.Text));
    f.chk_ShowOutRect->setChecked(text.ShowOutRect);
    f.TextStyle->SetSampleFont(text.TextShowSet.Font);
    f.TextStyle->rgp_HorzAlign->SetItemIndex(text.TextShowSet.HorzAlign());
    f.TextStyle->rgp_VertAlign->SetItemIndex(text.TextShowSet.VertAlign());
    if (run(f) != QDialog::Accepted) return false;
    f.fra_Pen->SaveToPen();
    f.fra_Brush->SaveToBrush();
    // Passing the old text lets an unedited memo keep its exact stored line ends.
    text.SetText(StoredTextFromMemo(f.mmo_Text->toPlainText(), text.Text));
    text.SetShowOutRect(f.chk_ShowOutRect->isChecked());
    text.TextShowSet.Font.Assign(f.TextStyle->SampleFont);
    text.TextShowSet.SetHorzAlign(static_cast<short>(f.TextStyle->rgp_HorzAlign->ItemIndex()));
    text.TextShowSet.SetVertAlign(static_cast<short>(f.TextStyle->rgp_VertAlign->ItemIndex()));
    return true;
}

bool ExecEditPicture(TQmrPicture& picture, QWidget* parent) {
    TFrm_EditPicture f(parent);
    f.fra_Pen->LoadFromPen(picture.Pen);
    f.chk_ShowOutRect->setChecked(picture.ShowOutRect);
    f.chk_Stretch->setChecked(picture.Stretch);
    // Cloning both ways means the form never shares a graphic with the picture; a cancelled dialog
    // leaves picture.Picture unchanged.
    f.SetImage(picture.Picture ? picture.Picture->Clone() : nullptr);
    if (run(f) != QDialog::Accepted) return false;
    f.fra_Pen->SaveToPen();
    picture.SetShowOutRect(f.chk_ShowOutRect->isChecked());
    picture.SetStretch(f.chk_Stretch->isChecked());
    // A cleared image leaves the picture with no graphic.
    picture.Picture = f.Image ? f.Image->Clone() : nullptr;
    return true;
}

bool ExecEditPlaneProperty(TPen& pen, TBrush& brush, TTextShowSet& textShow, QWidget* parent) {
    TFrm_EditPlaneProperty f(parent);
    f.fra_Pen->LoadFromPen(pen);
    f.fra_Brush->LoadFromBrush(brush);
    f.TextStyle->SetSampleFont(textShow.Font);
    f.TextStyle->rgp_HorzAlign->SetItemIndex(textShow.HorzAlign());
    f.TextStyle->rgp_VertAlign->SetItemIndex(textShow.VertAlign());
    if (run(f) != QDialog::Accepted) return false;
    f.fra_Pen->SaveToPen();
    f.fra_Brush->SaveToBrush();
    textShow.Font.Assign(f.TextStyle->SampleFont);
    textShow.SetHorzAlign(static_cast<short>(f.TextStyle->rgp_HorzAlign->ItemIndex()));
    textShow.SetVertAlign(static_cast<short>(f.TextStyle->rgp_VertAlign->ItemIndex()));
    return true;
}

bool ExecEditPlaneMapProperty(TPlaneMapModel& plan, QWidget* parent) {
    Tfrm_EditPlaneMapProperty f(parent);
    f.Fill(plan);
    if (run(f) != QDialog::Accepted) return false;
    // The plan is marked modified on every acceptance, even when no value changed, and before
    // WriteBack runs.
    plan.SetModified();
    f.WriteBack(plan);
    return true;
}

}  // namespace layoutpad
