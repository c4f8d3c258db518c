#pragma once
// Recording a drawing as an enhanced metafile: a canvas opened on a TEmfRecorder
// (TCanvas(TEmfRecorder&)) writes one record per drawing call, with the pen, brush, font,
// background, pen mode, transform, window origin and clip changes it needs before it. The
// header describes a screen of 96 pixels per inch, so a reader gets back the pixel size drawn.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <span>
#include <vector>

#include "graphics.h"
#include "types.h"

class TCanvas;
struct TXForm;

class TEmfRecorder {
public:
    // A metafile of this size in pixels (at least 1 x 1).
    explicit TEmfRecorder(QSize size);
    QSize Size() const { return size_; }

    // Ends the recording and returns the metafile file's bytes; the canvas must be closed
    // first or draw nothing more.
    QByteArray Finish();

    // Called by a recording canvas at its drawing calls, with the canvas's state at the call.
    enum class Poly { Line, Gon, Bezier };
    enum class Box { Rect, Ellipse };
    enum class Arcs { Arc, Pie, Chord };
    void LineTo(TCanvas& c, TPoint from, TPoint to);
    void PolyPoints(TCanvas& c, Poly kind, std::span<const TPoint> pts);
    void PolyPolygon(TCanvas& c, std::span<const std::vector<TPoint>> polys);
    void BoxFigure(TCanvas& c, Box kind, const TRect& r);
    void RoundRect(TCanvas& c, const TRect& r, int cornerW, int cornerH);
    void ArcFigure(TCanvas& c, Arcs kind, const TRect& r, TPoint p3, TPoint p4);
    void FillRect(TCanvas& c, const TRect& r);
    void FrameRect(TCanvas& c, const TRect& r);
    // One line of text with its cell's top-left at `at`; `clip`, when given, clips it, and
    // `opaqueRect` fills the clip rectangle with the background colour first.
    void Text(TCanvas& c, QPoint at, const QString& text, const QRect* clip, bool opaqueRect);
    void Image(TCanvas& c, const TRect& dest, const QImage& image, const QRect& source);
    void SetPixel(TCanvas& c, TPoint p, TColor color);
    void SetDeviceClip(const QRect* deviceRect);  // none: the whole surface
    void IntersectClip(TCanvas& c, const TRect& logical);

private:
    class Record;
    void add(const Record& r);
    void syncCommon(TCanvas& c, bool pen, bool brush);
    void syncPen(const TPen& pen);
    void syncBrush(const TBrush& brush);
    void syncFont(const TFont& font);
    void syncPlacement(TCanvas& c);
    void selectObject(uint32_t handle);
    void deleteObject(uint32_t handle);

    QSize size_;
    QByteArray body_;
    uint32_t records_ = 0;
    bool finished_ = false;
    // State the records have set so far (what a player has in effect).
    struct PenState {
        int style = -1, width = 0;
        uint32_t color = 0;
    } pen_;
    struct BrushState {
        int style = -1;
        uint32_t color = 0;
    } brush_;
    struct FontState {
        QString name;
        int height = 0, escapement = 0, style = -1, charset = 0, pitch = 0;
    } font_;
    uint32_t penHandle_ = 0, brushHandle_ = 0, fontHandle_ = 0;  // 0 = a stock object
    int rop2_ = 13, bkMode_ = 2;
    uint32_t bkColor_ = 0xFFFFFF, textColor_ = 0;
    double xf_[6] = {1, 0, 0, 1, 0, 0};
    TPoint windowOrg_;
    TPoint position_;
};
