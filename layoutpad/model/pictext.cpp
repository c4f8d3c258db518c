/*
 * Implements the picture and text box shapes on top of the box shape: construction, drawing, hit
 * tests, property dialogs, stream records and registration with the plan under kinds 7 and 8. Each
 * constructor copies the plan's default pen into the shape's own member and registers it as its
 * style reference; the text box does the same for its brush and text settings. Saving first puts
 * the box's first corner at its upper left, then writes the base head followed by the shape's
 * fields. Loading reads the same fields in the same order and stops at the first short read. The
 * text box keeps its last measured layout in layout_, which paints and hit tests share.
 */
#include "pictext.h"

#include <QImage>

#include "app.h"
#include "geometry.h"
#include "planemapmodel.h"
#include "rounding.h"
#include "streamio.h"
#include "text_layout.h"

namespace layoutpad {

namespace {
// Saving puts a box's first corner at its upper left, in the shape itself.
void normaliseCorners(const TBoxMapCom& box) {
    // SaveToStream is const, yet the record needs the first corner at the upper left, so the
    // shape's own corners are rewritten through a const_cast.
    auto& b = const_cast<TBoxMapCom&>(box);
    b.SetBox(b.Left(), b.Top(), b.Right(), b.Bottom());
}

bool readFlag16(QIODevice& s, bool& v) {
    int16_t x;
    if (!ReadInt16(s, x)) return false;
    // Only a stored 1 reads as true; after a short read v is left untouched.
    v = x == 1;
    return true;
}

// Measures on a screen-resolution image, as the plan control's own surface would.
class CanvasMeasurer : public TTextMeasurer {
public:
    // image_ is declared before canvas_, so it is constructed before canvas_ is built on it;
    // swapping the two members would hand the canvas an image that does not exist yet.
    explicit CanvasMeasurer(const TFont& font) : image_(1, 1, QImage::Format_RGB32), canvas_(&image_) {
        canvas_.Font().Assign(font);
    }
    int TextWidth(const QString& s) override { return canvas_.TextWidth(s); }
    int TextHeight(const QString& s) override { return canvas_.TextHeight(s); }
    void CalcRect(const QString& s, TRect& rc, unsigned format) override {
        canvas_.DrawText(s, rc, format);
    }

private:
    QImage image_;
    TCanvas canvas_;
};
}  // namespace

// ---- picture -------------------------------------------------------------------------------

TQmrPicture::TQmrPicture(TPlaneMapModel* AMap, std::span<const TPoint> Points,
                         const TPlanGraphic* symbol)
    : TBoxMapCom(AMap, Points) {
    Pen.Assign(AMap->DefaultPen);
    SetPen(&Pen);
    if (symbol) {
        Picture = symbol->Clone();
        if (!Points.empty()) {
            // The box spans from the first clicked point to that point plus the symbol's pixel
            // size, converted to map units without rotation. For example, a 32x24 symbol clicked
            // at pixel (100,50) gets its far corner at the map point of pixel (132,74).
            const TPoint far = ScreenToMapPt(Points[0] + TPoint{symbol->Width(), symbol->Height()}, false);
            SetBox(BoxX1, BoxY1, far.X, far.Y);
        }
        // A symbol shows without a frame; a picture chosen from a file keeps the default frame.
        ShowOutRect = false;
    }
    // Must equal the kind 8 that RegisterPictureAndTextShapes binds to this class, so a saved
    // record is rebuilt as a picture.
    MapID = 8;
}

void TQmrPicture::Draw(TCanvas& canvas, int mode) {
    TQmrMapCom::Draw(canvas, mode);
    const TRect box = PixelBox();
    if (Picture) Picture->Draw(canvas, box);
    if (ShowOutRect) {
        canvas.Pen().Assign(Pen);
        // NotXor while creating or selected, so drawing the frame a second time restores what was
        // under it; a plain paint copies.
        canvas.Pen().SetMode(mode == dmCreating || mode == dmSelected ? pmNotXor : pmCopy);
        canvas.Brush().SetStyle(bsClear);
        canvas.Rectangle(box);
    }
}

void TQmrPicture::AfterCreate() {
    TQmrMapCom::AfterCreate();
    // A symbol picture already has its graphic, so no file is asked for.
    if (Picture) return;
    // With an unset chooser or an empty file name, the shape keeps no picture; the box stays and
    // draws only its frame.
    const QString file = Map->ChoosePictureFile ? Map->ChoosePictureFile() : QString();
    try {
        if (!file.isEmpty()) Picture = TPlanGraphic::FromFile(file);
    } catch (...) {
        // FromFile throws platform::UserError for a bad extension, an unopenable or oversized
        // file, or an invalid picture. The box is repainted before the error goes on, so it is
        // repainted on both paths.
        Invalidate();
        throw;
    }
    Invalidate();
}

void TQmrPicture::SaveToStream(QIODevice& s) const {
    normaliseCorners(*this);
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    SaveCorners(s);
    // The picture writes its flags as int16, while the text box writes its flag as int32;
    // LoadFromStream must read the same widths.
    WriteInt16(s, ShowOutRect ? 1 : 0);
    WriteInt16(s, Stretch ? 1 : 0);
    WriteGraphic(s, Picture.get());
}

bool TQmrPicture::LoadFromStream(QIODevice& s) {
    // The && chain returns false at the first failed read; fields read before it keep their new
    // values and later fields keep their old ones.
    return TQmrMapCom::LoadFromStream(s) && ReadPen(s, Pen) && LoadCorners(s) &&
           readFlag16(s, ShowOutRect) && readFlag16(s, Stretch) && ReadGraphic(s, Picture);
}

// ---- text ----------------------------------------------------------------------------------

TQmrText::TQmrText(TPlaneMapModel* AMap, std::span<const TPoint> Points) : TBoxMapCom(AMap, Points) {
    Pen.Assign(AMap->DefaultPen);
    SetPen(&Pen);
    TextShowSet.Assign(AMap->DefaultTextShow);
    SetTextShow(&TextShowSet);
    Brush.Assign(AMap->DefaultBrush);
    SetBrush(&Brush);
    MapType = mtText;
    MapID = 7;
}

void TQmrText::SetText(const QString& s) {
    // DoChanged runs only when the text actually changes.
    if (s == Text) return;
    Text = s;
    DoChanged();
}

void TQmrText::SetShowOutRect(bool v) {
    if (v == ShowOutRect) return;
    ShowOutRect = v;
    DoChanged();
}

TRect TQmrText::CalcTextRect() const {
    TFont font;
    font.Assign(TextShowSet.Font);
    // The font is sized for measuring at the plan's zoom; PaintText sizes it with PaintingFontSize
    // instead.
    font.SetSize(MeasuringFontSize(TextShowSet.Font.Size(), Map->Zoom()));
    // Every paint and hit test lays the text out: measuring is the slow part, so the last
    // layout is kept with everything it was measured from.
    TextLayout key{GetBounds(), ShowOutRect, Pen.Width(), Text, TextShowSet.HorzAlign(),
                   TextShowSet.VertAlign(), platform::screenPixelsPerInch(), font, {}};
    // A cache hit returns the stored rectangle without measuring. Any difference in box, frame
    // flag, pen width, text, alignment, screen pixels per inch or font measures the text again.
    if (layout_ && layout_->SameInput(key)) return layout_->Result;
    CanvasMeasurer m(font);
    key.Result = LayOutTextRect(key.Box, key.ShowOutRect, key.PenWidth, key.Text, key.HorzAlign,
                                key.VertAlign, m);
    // layout_ is mutable, so this const method can replace it; only the latest layout is kept.
    layout_ = std::make_unique<TextLayout>(std::move(key));
    return layout_->Result;
}

TRect TQmrText::CalcTextRectUncached() const {
    TFont font;
    font.Assign(TextShowSet.Font);
    font.SetSize(MeasuringFontSize(TextShowSet.Font.Size(), Map->Zoom()));
    // Leaves layout_ untouched.
    CanvasMeasurer m(font);
    return LayOutTextRect(GetBounds(), ShowOutRect, Pen.Width(), Text, TextShowSet.HorzAlign(),
                          TextShowSet.VertAlign(), m);
}

bool TQmrText::TextLayout::SameInput(const TextLayout& o) const {
    // Result is left out of the comparison because it is the output, not an input.
    return Box == o.Box && ShowOutRect == o.ShowOutRect && PenWidth == o.PenWidth &&
           HorzAlign == o.HorzAlign && VertAlign == o.VertAlign && Ppi == o.Ppi && Text == o.Text &&
           Font == o.Font;
}

void TQmrText::PaintText(TCanvas& canvas) const {
    TRect r = CalcTextRect();
    canvas.Font().Assign(TextShowSet.Font);
    canvas.Font().SetSize(PaintingFontSize(TextShowSet.Font.Size(), Map->Zoom()));
    if (!Text.isEmpty()) canvas.DrawText(Text, r, TextBoxFormat(TextShowSet.HorzAlign()));
}

bool TQmrText::HitTest(TPoint P) const {
    // The point is turned back by the shape's rotation so it can be tested against the unrotated
    // text rectangle; for example, a RotateAngle of 900 turns P by -90 degrees. HitOutline
    // receives the original P.
    const TPoint p = RotateAngle != 0 ? RotatePoint(P, -TenthsToRadians(RotateAngle)) : P;
    return CalcTextRect().Contains(p) || HitOutline(P);
}

void TQmrText::Draw(TCanvas& canvas, int mode) {
    TQmrMapCom::Draw(canvas, mode);
    canvas.Pen().Assign(Pen);
    canvas.Brush().Assign(Brush);
    // Without a frame the pen is cleared, so Rectangle only fills the box with the brush, beneath
    // the text.
    if (ShowOutRect)
        canvas.Pen().SetMode(mode == dmCreating || mode == dmSelected ? pmNotXor : pmCopy);
    else
        canvas.Pen().SetStyle(psClear);
    canvas.Rectangle(PixelBox());
    PaintText(canvas);
}

void TQmrText::SaveToStream(QIODevice& s) const {
    normaliseCorners(*this);
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    WriteBrush(s, Brush);
    WriteTextShow(s, TextShowSet);
    SaveCorners(s);
    WriteInt32(s, ShowOutRect ? 1 : 0);
    WriteStreamString(s, Text);
}

bool TQmrText::LoadFromStream(QIODevice& s) {
    int32_t flag;
    if (!TQmrMapCom::LoadFromStream(s) || !ReadPen(s, Pen) || !ReadBrush(s, Brush) ||
        !ReadTextShow(s, TextShowSet) || !LoadCorners(s) || !ReadInt32(s, flag))
        return false;
    // Only a stored 1 means a frame.
    ShowOutRect = flag == 1;
    return ReadStreamString(s, Text);
}

void RegisterPictureAndTextShapes(TPlaneMapModel& map) {
    // Kinds 7 and 8 must equal the MapID each constructor sets. The factory passes either the
    // creation points or none, for a shape that is about to be read.
    map.RegisterKind(7, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQmrText>(m, p);
    });
    map.RegisterKind(8, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQmrPicture>(m, p);
    });
}

// ---- property dialogs ------------------------------------------------------------------------

void TQmrPicture::EditProperties() {
    // An unset EditPicture callback counts as a cancelled dialog, so nothing is repainted or
    // marked modified.
    RunPropertyDialog([this] { return Map->ShapeDialogs.EditPicture && Map->ShapeDialogs.EditPicture(*this); });
}

void TQmrText::EditProperties() {
    RunPropertyDialog([this] { return Map->ShapeDialogs.EditText && Map->ShapeDialogs.EditText(*this); });
}

void TQmrText::AfterCreate() {
    // The dialog's answer is ignored: after Cancel the new box stays with its default text
    // settings.
    TBoxMapCom::AfterCreate();
    // A new text box stays on the plan whatever the dialog's answer.
    RunPropertyDialog([this] { return Map->ShapeDialogs.EditText && Map->ShapeDialogs.EditText(*this); });
}

}  // namespace layoutpad
