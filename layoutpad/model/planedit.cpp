// The canvas's edit commands and the rendering of the printable area.
#include "app.h"
#include "emf_record.h"
#include "picture.h"
#include "planemapmodel.h"
#include "rounding.h"
#include "streamio.h"

namespace layoutpad {

// Only a Yes answer in the yes/no warning box counts as consent; any other result returns false.
bool TPlaneMapModel::ConfirmDelete(const QString& question) {
    return platform::MessageBox(question, platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES;
}

void TPlaneMapModel::DeleteAll() {
    const int n = MapComCount();
    if (n == 0) return;
    if (!ConfirmDelete(QStringLiteral("你真的要删除图形(%1个)吗，请确认?").arg(n))) return;
    while (!MapComs.empty()) RemoveMapCom(MapComs.back().get(), false);
    Modified = true;
}

void TPlaneMapModel::DeleteSelected() {
    const int n = Selection.Count();
    if (n == 0) return;
    if (!ConfirmDelete(QStringLiteral("你真的要删除当前选种中的%1个图形吗，请确认?").arg(n))) return;
    while (!Selection.Empty()) RemoveMapCom(Selection[Selection.Count() - 1], false);
    Modified = true;
}

void TPlaneMapModel::SelectAll() {
    // Only shapes not yet selected are gathered, so none is added twice and nothing happens when
    // all are already selected.
    std::vector<TQmrMapCom*> add;
    for (const auto& m : MapComs)
        if (!Selection.Contains(m.get())) add.push_back(m.get());
    if (!add.empty()) SelectMapComs(add);
}

// Selection.Add appends, so after SelectAll the n shapes selected before still fill the first n
// entries, and removing entry 0 n times unselects exactly them. Example: shapes A, B, C with B
// selected gives n = 1, then B, A, C, then A, C.
void TPlaneMapModel::InvertSelection() {
    const int n = Selection.Count();
    SelectAll();
    for (int i = 0; i < n; ++i) RemoveMapCom(Selection[0], true);
}

void TPlaneMapModel::SetSelectedProperty(int Code, const QVariant& Value) {
    // A width or size the plan reader would refuse never reaches a shape.
    const int64_t v = Value.toLongLong();
    if ((Code == 1 && !InPenWidthRange(v)) || (Code == 6 && !InFontSizeRange(v))) return;
    Modified = true;
    const uint8_t caps = Selection.CommonCapabilities();
    // The code picks the style every selected shape must have: 0-2 the pen, 3-4 the brush, any
    // higher code the text settings; code 7 (bold), for example, needs capTextShow.
    const uint8_t need = Code <= 2 ? capPen : Code <= 4 ? capBrush : capTextShow;
    // CommonCapabilities keeps a bit only when every selected shape has it and is 0 for an empty
    // selection, so one shape lacking the style, or no selection, stops the change before any
    // pointer below is used.
    if (Code < 0 || Code > 12 || (caps & need) == 0) return;
    for (TQmrMapCom* m : Selection) {
        TPen* pen = m->StylePen;
        TBrush* brush = m->StyleBrush;
        TFont* font = m->StyleTextShow ? &m->StyleTextShow->Font : nullptr;
        // Invalidating before and after the change repaints both the old extent and the new one,
        // which matters when a wider pen or larger font grows or shrinks the shape.
        InvalidateMapCom(m);
        // Sets or clears one style bit while keeping the others, so bold, italic and underline
        // switch independently.
        auto setStyleBit = [font](TFontStyle bit, bool on) {
            font->SetStyle(static_cast<TFontStyles>(on ? (font->Style() | bit) : (font->Style() & ~bit)));
        };
        switch (Code) {
        case 0: pen->SetStyle(static_cast<TPenStyle>(Value.toInt())); break;
        case 1: pen->SetWidth(Value.toInt()); break;
        case 2: pen->SetColor(static_cast<TColor>(Value.toUInt())); break;
        case 3: brush->SetStyle(static_cast<TBrushStyle>(Value.toInt())); break;
        case 4: brush->SetColor(static_cast<TColor>(Value.toUInt())); break;
        case 5: font->SetName(Value.toString()); break;
        case 6: font->SetSize(Value.toInt()); break;
        case 7: setStyleBit(fsBold, Value.toBool()); break;
        case 8: setStyleBit(fsItalic, Value.toBool()); break;
        case 9: setStyleBit(fsUnderline, Value.toBool()); break;
        case 10: m->StyleTextShow->SetHorzAlign(static_cast<short>(Value.toInt())); break;
        case 11: m->StyleTextShow->SetVertAlign(static_cast<short>(Value.toInt())); break;
        case 12: font->SetColor(static_cast<TColor>(Value.toUInt())); break;
        }
        InvalidateMapCom(m);
    }
}

void TPlaneMapModel::InvalidateSelection() {
    for (TQmrMapCom* m : Selection) InvalidateMapCom(m);
}

// With one shape selected its own dialog opens; with none, the default-style dialog if the window
// installed one; with several, nothing happens.
void TPlaneMapModel::EditProperties() {
    if (Selection.Count() == 1) {
        Selection[0]->EditProperties();
    } else if (Selection.Empty()) {
        if (OnEditPlaneProperty) OnEditPlaneProperty(DefaultPen, DefaultBrush, DefaultTextShow);
    }
}

namespace {
// Shapes draw at zoom 100 inside this scope; the display zoom comes back also on errors.
struct Zoom100 {
    // Setting the zoom to 100 changes the key of the PixelsPerMapUnit cache, and each shape is
    // told with ViewChanged so it works from that factor.
    Zoom100(TPlaneMapModel* map, int& zoom) : map(map), zoom(zoom), saved(zoom) {
        zoom = 100;
        for (auto& m : map->MapComs) m->ViewChanged();
    }
    ~Zoom100() {
        zoom = saved;
        // Shapes are told again after the restore so their state matches the display zoom once
        // more.
        for (auto& m : map->MapComs) m->ViewChanged();
    }
    TPlaneMapModel* map;
    int& zoom;
    int saved;
};
}  // namespace

QSize TPlaneMapModel::renderSize() const {
    const double ppi = platform::screenPixelsPerInch();
    // Each length is rounded to whole pixels on its own: at 96 pixels per inch a 210 x 297 mm
    // sheet in landscape with 15 mm margins gives 1123 - 57 - 57 = 1009 by 794 - 57 - 57 = 680
    // pixels.
    auto px = [ppi](int mm) { return static_cast<int>(Round(mm * ppi / 25.4)); };
    int W = px(mapWidth_), H = px(mapHeight_);
    if (orientation_ == 1) std::swap(W, H);
    // Each side is at least 1 pixel, so the image and the recorder always get a non-empty size.
    return QSize(std::max(1, W - px(leftMargin_) - px(rightMargin_)),
                 std::max(1, H - px(topMargin_) - px(bottomMargin_)));
}

void TPlaneMapModel::CheckPrintSize() const {
    const QSize size = renderSize();
    // The product is taken in 64 bits so large sides cannot overflow int; the limit is 2^26 =
    // 67,108,864 pixels, shown in the message as 6710 ten-thousands.
    if (int64_t(size.width()) * size.height() > kMaxPrintPixels)
        throw platform::UserError(
            QStringLiteral("图纸太大，无法打印或预览：打印图像将有 %1 × %2 像素，超过了上限 %3 万像素。请在图纸设置中减小图纸尺寸。")
                .arg(size.width())
                .arg(size.height())
                .arg(kMaxPrintPixels / 10000));
}

QImage TPlaneMapModel::CreateBitmap() {
    // The size check runs before any allocation, and a null image from a failed allocation becomes
    // a message as well.
    CheckPrintSize();
    QImage image(renderSize(), QImage::Format_RGB32);
    if (image.isNull()) throw platform::UserError(QStringLiteral("内存不足，无法生成打印图像。"));
    image.fill(Qt::white);
    // Declared after the image and before the canvas, so on return the canvas goes first and the
    // zoom is restored before the image leaves.
    Zoom100 zoom(this, zoom_);
    TCanvas canvas(&image);
    // Clipped to the image, and shapes wholly off it left out, as the view paints.
    const TRect all(0, 0, image.width(), image.height());
    canvas.SetClipRect(all);
    for (auto& m : MapComs) {
        if (!m->RegionBounds().Intersects(all)) continue;
        m->Draw(canvas, dmPlain);
        // A shape may leave a world transform on the canvas; resetting it keeps the next shape
        // from drawing inside that transform.
        canvas.ResetWorldTransform();
    }
    return image;
}

void TPlaneMapModel::DrawToMetafile(streams::TMetafile& Metafile) {
    const QSize size = renderSize();
    TEmfRecorder recorder(size);
    // The metafile is completed with what was drawn also when a shape fails to draw.
    struct Complete {
        TEmfRecorder& recorder;
        streams::TMetafile& metafile;
        ~Complete() { metafile.SetBits(recorder.Finish()); }
    } complete{recorder, Metafile};
    TCanvas canvas(recorder);
    canvas.SetClipRect(TRect(0, 0, size.width(), size.height()));
    Zoom100 zoom(this, zoom_);
    // Unlike CreateBitmap no shape is culled here: each shape is recorded and only the clip
    // rectangle bounds the picture.
    for (auto& m : MapComs) {
        m->Draw(canvas, dmPlain);
        canvas.ResetWorldTransform();
    }
}

}  // namespace layoutpad
