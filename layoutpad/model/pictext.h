#pragma once
// The picture and the text box: two more box shapes. The picture shows one graphic stretched
// into its box (from a picture file or a legend symbol); the text box word-wraps its text
// inside its box with its own font, alignments, frame and fill.
#include <memory>

#include "boxshapes.h"
#include "plan_graphic.h"
#include "textshowset.h"

namespace layoutpad {

class TQmrPicture : public TBoxMapCom {
public:
    // A legend symbol passes its graphic: the box then takes the graphic's pixel size.
    TQmrPicture(TPlaneMapModel* AMap, std::span<const TPoint> Points,
                const TPlanGraphic* symbol = nullptr);
    void EditProperties() override;

    std::unique_ptr<TPlanGraphic> Picture;  // none, or one graphic
    bool ShowOutRect = true;
    bool Stretch = true;  // kept and edited; the plan always stretches the graphic
    TPen Pen;
    void SetShowOutRect(bool v) { ShowOutRect = v; }
    void SetStretch(bool v) { Stretch = v; }

    bool HitTest(TPoint P) const override { return HitOutline(P); }
    void Draw(TCanvas& canvas, int mode) override;
    int MaxPoints() const override { return Picture && !Picture->Empty() ? 1 : 2; }
    void AfterCreate() override;
    int HandleMargin() const override { return PenMargin(Pen); }
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;

protected:
    QString HintLabelX() const override { return QStringLiteral("X边长度："); }
    QString HintLabelY() const override { return QStringLiteral("mm, Y边长度："); }
};

class TQmrText : public TBoxMapCom {
public:
    TQmrText(TPlaneMapModel* AMap, std::span<const TPoint> Points);
    void EditProperties() override;
    void AfterCreate() override;

    bool ShowOutRect = true;
    QString Text;  // lines separated by CR LF
    TBrush Brush;
    TTextShowSet TextShowSet;
    TPen Pen;
    void SetText(const QString& s);
    void SetShowOutRect(bool v);

    // The pixel rectangle, before rotation, that the text occupies inside the box.
    TRect CalcTextRect() const;
    // The same, measured afresh.
    TRect CalcTextRectUncached() const;
    void PaintText(TCanvas& canvas) const;

    bool HitTest(TPoint P) const override;
    void Draw(TCanvas& canvas, int mode) override;
    int HandleMargin() const override { return PenMargin(Pen); }
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;

protected:
    QString HintLabelX() const override { return QStringLiteral("X边长度："); }
    QString HintLabelY() const override { return QStringLiteral("mm, Y边长度："); }

private:
    // The last layout and what it was measured from.
    struct TextLayout {
        TRect Box;
        bool ShowOutRect;
        int PenWidth;
        QString Text;
        int HorzAlign, VertAlign;
        int Ppi;
        TFont Font;
        TRect Result;
        bool SameInput(const TextLayout& o) const;
    };
    mutable std::unique_ptr<TextLayout> layout_;
};

void RegisterPictureAndTextShapes(TPlaneMapModel& map);

}  // namespace layoutpad
