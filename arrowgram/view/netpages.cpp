#include "netpages.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "canvas.h"
#include "netview.h"
#include "rounding.h"

namespace {

// The ruler rows below the progress ruler, in the order they are stacked.
constexpr TTableTopStyle kRowOrder[] = {tsYear, tsMoon, tsPeriod, tsWorkWeek, tsWeek, tsDay};

int rows(TTableTopStyles s) { return std::popcount(s & kAllTableTopStyles); }

int clampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 4, INT_MAX / 4)); }

// The network's time scale as a page shows it: day 0 at the left, the first lane at the top.
TTimeScale pageScale(const TQMRNetwork& net) {
    TTimeScale s = TimeScaleOf(net);
    s.SetStartJinDu(0);
    s.SetTopLineID(net.GetMinLane());
    s.UpdateZones();
    return s;
}

// x(t) of the page: the display time from day 0.
int64_t pageX(const TTimeScale& s, double t) {
    const double v = double(s.DisplayTime(float(t))) / s.SmallDate() * s.SmallWidth();
    return std::isfinite(v) ? Trunc(std::clamp(v, -1e12, 1e12)) : 0;
}

struct PageFrame {
    int top, left, right, bottom;  // margins in pixels
    int llw, sh;
};

PageFrame frameOf(const TQMRNetwork& net) {
    return {LankPixels(net.TopLank()), LankPixels(net.LeftLank()), LankPixels(net.RightLank()),
            LankPixels(net.BottomLank()), net.LankLineWidth(), net.ScheduleHeight()};
}

// Texts for the page sizes are measured on a private bitmap in the ruler font.
struct Measure {
    QImage image{1, 1, QImage::Format_RGB32};
    TCanvas canvas{&image};
    explicit Measure(const TQMRNetwork& net) { canvas.Font().Assign(net.Font()); }
    int width(const char* text) { return canvas.TextWidth(QString::fromUtf8(text)); }
    int height(const QString& text) { return canvas.TextHeight(text); }
};

int dutyWidthIfShown(const TQMRNetwork& net) { return net.ShowDuty() ? net.DutyWidth() : 0; }

// Frame, rulers and the title term shared by the page heights.
int64_t heightWithoutBody(const TQMRNetwork& net, int topRows) {
    const PageFrame f = frameOf(net);
    Measure m(net);
    const int h = m.height(net.Caption());
    return int64_t(f.top) + f.bottom + 3 * int64_t(f.llw) + int64_t(topRows) * f.sh + h / 2 + h;
}

QImage* sizeBitmap(QImage& bitmap, int width, int height, int percent) {
    const int64_t w = Trunc(double(percent) * width / 100);
    const int64_t h = Trunc(double(percent) * height / 100);
    // Beyond a gigabyte of pixels the page can't be held; leave no image rather than fail
    // inside the allocation.
    if (w <= 0 || h <= 0 || w > 0x7FFF * 4 || h > 0x7FFF * 4 || w * h > (int64_t(1) << 28)) {
        bitmap = QImage();
        return nullptr;
    }
    // A re-render at the same size reuses the pixels; otherwise the old page goes first, so
    // two pages are never held at once.
    if (bitmap.size() != QSize(int(w), int(h)) || bitmap.format() != QImage::Format_RGB32) {
        bitmap = QImage();
        bitmap = QImage(int(w), int(h), QImage::Format_RGB32);
    }
    return bitmap.isNull() ? nullptr : &bitmap;
}

void scaleCanvas(TCanvas& c, int percent) {
    const double k = percent / 100.0;
    c.SetWorldTransform({k, 0, 0, k, 0, 0});
}

// The white sheet; a bitmap is filled at once rather than rasterised as one page-sized figure.
void fillWhite(TCanvas& c, int W, int H) {
    if (auto* image = dynamic_cast<QImage*>(c.Device()); image && c.WindowOrg() == TPoint{0, 0})
        image->fill(Qt::white);
    else
        c.FillRect({0, 0, W, H});
}

void useBlackPen(TCanvas& c, int width) {
    c.Pen().SetColor(clBlack);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetMode(pmCopy);
    c.Pen().SetWidth(width);
}

void line(TCanvas& c, int x1, int y1, int x2, int y2) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// Makes the canvas font small enough for text to fit width x height, when it does not already.
void FitFontToBox(TCanvas& c, const QString& text, int width, int height) {
    if (text.isEmpty()) return;
    const int w = c.TextWidth(text), h = c.TextHeight(text);
    if (w <= width && h <= height) return;
    // A negative height is the character's, a positive one the cell's: shrink the character.
    const int px = c.Font().Height() < 0 ? -c.Font().Height() : h;
    const double k = std::min(double(std::max(width, 1)) / std::max(w, 1), double(std::max(height, 1)) / std::max(h, 1));
    int fitted = std::max(1, int(px * k));
    for (;;) {
        c.Font().SetHeight(-fitted);
        if (fitted == 1 || (c.TextWidth(text) <= width && c.TextHeight(text) <= height)) break;
        --fitted;
    }
}

// Title block in the column [bx, bx + DutyWidth), from the separator's top down to bottom,
// and the notes above it.
void drawDutyBlock(TCanvas& c, const TQMRNetwork& net, int bx, int top, int bottom) {
    const PageFrame f = frameOf(net);
    const int C = net.DutyHeight(), r = f.llw, q = net.DutyWidth() / 4, dw = net.DutyWidth();
    const int B = bottom;
    auto rowLine = [&](int i) { return i == 0 ? B : B - i * (C + r) - r; };
    useBlackPen(c, r);
    line(c, bx, top, bx, B);
    for (int i = 1; i <= 5; ++i) line(c, bx, rowLine(i), bx + dw, rowLine(i));
    for (int j = 1; j <= 3; ++j) line(c, bx + j * q, rowLine(4), bx + j * q, j == 3 ? rowLine(1) : B);

    c.Font().Assign(net.DutyFont());
    const int fontHeight = c.Font().Height();
    // Each text is centred in the part of its box that no rule covers (a box's right edge lies
    // on the middle of the next column's rule, its lower edge on the middle of the row's), and
    // a text too large for that part is drawn in a smaller font, so it always shows whole.
    auto cell = [&](int row, int left, int right, const QString& text, bool ruleOnRight = false) {
        const int upper = rowLine(6 - row), lower = row == 5 ? B - r : rowLine(5 - row);
        const TRect box{left, upper + r - r / 2, right - (ruleOnRight ? r / 2 : 0), lower - r / 2};
        c.Font().SetHeight(fontHeight);
        FitFontToBox(c, text, box.Width() - 2, box.Height());
        DrawAlignedText(c, box, text, 2, 1);
    };
    auto column = [&](int row, int k, const QString& text) {
        cell(row, bx + (k - 1) * q + r / 2, bx + k * q, text, k < 4);
    };
    cell(1, bx + r / 2, bx + dw - r / 2, net.DutyName());
    const QString left[] = {"总工程师", "绘图人", "审核人", "校对人"};
    const QString names[] = {net.DutyEngineer(), net.DutyPlot(), net.DutyAuditing(), net.DutyCollate()};
    for (int row = 2; row <= 5; ++row) {
        column(row, 1, left[row - 2]);
        column(row, 2, names[row - 2]);
    }
    column(2, 3, "起始时间");
    column(2, 4, DateTimeText(net.StartDate()));
    column(3, 3, "终止时间");
    column(3, 4, DateTimeText(double(QDate(1899, 12, 30).daysTo(GetEndDate(net)))));
    column(4, 3, "总工期");
    column(4, 4, ShortestRealText(net.GetProjectDuration()));
    cell(5, bx + 2 * q + r / 2, bx + 2 * q + dw / 2, "雁禾软件制作");

    // Notes as typed: "&" is not an accelerator on paper.
    c.Font().Assign(net.NetFont());
    TRect notes{bx + 2 * r, top + 2 * r, bx + dw - r, B - 5 * r - 5 * C - 2 * r};
    const TBrushStyle kept = c.Brush().Style();
    c.Brush().SetStyle(bsClear);
    c.DrawText(net.NetText().join("\r\n"), notes, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    c.Brush().SetStyle(kept);
}

// The network page on a canvas already scaled; fill says whether the sheet is painted white.
void renderNetworkPage(TCanvas& c, const TQMRNetwork& net, int W, int H, bool fill) {
    const PageFrame f = frameOf(net);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clWhite);
    if (fill) fillWhite(c, W, H);

    int y = f.top;
    DrawPageTitle(c, net, W, y);
    DrawPageFrame(c, net, {W, H}, y);
    const int T = y;

    const TTimeScale scale = pageScale(net);
    const TWorkCalendar cal = CalendarOf(net);
    const TRulerStyle style = RulerStyleOf(net);
    const double D = net.GetProjectDuration();
    TRulerRow row;
    row.x0 = f.left + f.llw;
    row.labelColumn = true;
    row.length = D;
    row.top = T;
    row.row = tsSchedule;
    DrawRulerRow(c, row, scale, cal, style);
    for (TTableTopStyle r : kRowOrder) {
        if (!(net.TopStyle() & styleBit(r))) continue;
        row.top += f.sh;
        row.row = r;
        DrawRulerRow(c, row, scale, cal, style);
    }
    const int yTop = row.top + f.sh;

    const int B = H - f.bottom - f.llw;
    row.top = B - f.sh;
    row.row = tsSchedule;
    DrawRulerRow(c, row, scale, cal, style);
    for (TTableTopStyle r : kRowOrder) {
        if (!(net.BottomStyle() & styleBit(r))) continue;
        row.top -= f.sh;
        row.row = r;
        DrawRulerRow(c, row, scale, cal, style);
    }
    const int yBot = row.top;

    c.Font().Assign(net.Font());
    const int X0 = f.left + f.llw + c.TextWidth("工程进度");
    c.Pen().SetColor(0x0000FF);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetMode(pmCopy);
    c.Pen().SetWidth(1);
    const TPoint arrows[] = {{X0, yTop},          {X0 - 5, yTop + 10}, {X0 + 5, yTop + 10},
                             {X0, yTop},          {X0, yBot},          {X0 - 5, yBot - 10},
                             {X0 + 5, yBot - 10}, {X0, yBot}};
    c.Polyline(arrows);
    const int xEnd = clampInt(X0 + pageX(scale, D));
    c.Pen().SetColor(net.RulerLineColor());
    line(c, xEnd, yTop, xEnd, yBot);

    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clWhite);
    const TNetDrawing drawing = DrawingOf(net);
    TNetworkPainter painter(drawing, scale);
    const TPoint origin{X0, yTop + net.TopLinePosition()};
    painter.DrawWorks(c, origin, false);
    painter.DrawNodes(c, origin, false);

    if (net.ShowDuty()) drawDutyBlock(c, net, W - f.right - f.llw - net.DutyWidth(), T, B);
}

}  // namespace

int LankPixels(int mm) {
    return int(Round(platform::screenPixelsPerInch() * double(mm) / 25.4 + 0.5));
}

int BitMapWidth(const TQMRNetwork& net) {
    const PageFrame f = frameOf(net);
    Measure m(net);
    return clampInt(int64_t(f.left) + f.right + 2 * int64_t(f.llw) + 2 * m.width("工程标尺") +
                    pageX(pageScale(net), net.GetProjectDuration()) + dutyWidthIfShown(net));
}

int BitMapHeight(const TQMRNetwork& net) {
    const int64_t lanes = int64_t(net.GetMaxLane()) - net.GetMinLane() + 2;
    return clampInt(heightWithoutBody(net, rows(net.TopStyle()) + rows(net.BottomStyle())) +
                    lanes * net.SmallLineSpace() + 2 * int64_t(net.TopLinePosition()));
}

int hBitMapWidth(const TQMRNetwork& net) {
    const PageFrame f = frameOf(net);
    Measure m(net);
    const TTimeScale s = pageScale(net);
    const double v = double(s.ShiftedTime(net.GetProjectDuration())) / s.SmallDate() * s.SmallWidth();
    return clampInt(int64_t(f.left) + f.right + 2 * int64_t(f.llw) + 6 * m.width("工程标尺") +
                    Trunc(std::clamp(v, -1e12, 1e12)) + dutyWidthIfShown(net));
}

int hBitMapHeight(const TQMRNetwork& net) {
    return clampInt(heightWithoutBody(net, rows(net.TopStyle()) + rows(net.BottomStyle())) +
                    int64_t(net.Works().Count()) * 20 + 2 * int64_t(net.TopLinePosition()));
}

int hBitMapWidth1(const TQMRNetwork& net) {
    const PageFrame f = frameOf(net);
    Measure m(net);
    const double D = net.GetProjectDuration();
    return clampInt(int64_t(f.left) + f.right + 2 * int64_t(f.llw) + m.width("序 号") +
                    m.width("工作编号 ") + 2 * m.width("工作名称") + m.width("持续天数 ") +
                    pageX(pageScale(net), Trunc(D + 0.5)) + dutyWidthIfShown(net));
}

int BitMapHeight1(const TQMRNetwork& net) {
    int real = 0;
    for (int i = 0; i < net.Works().Count(); ++i) real += !net.Works().GetItem(i)->IsDummyWork();
    return clampInt(heightWithoutBody(net, rows(net.TopStyle()) + 2) + int64_t(real) * 20);
}

void DrawPageTitle(TCanvas& canvas, const TQMRNetwork& net, int pageWidth, int& y) {
    if (net.Caption().isEmpty()) return;
    canvas.Font().Assign(net.CapFont());
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clWhite);
    const int h = canvas.TextHeight(net.Caption());
    canvas.TextOut((pageWidth - canvas.TextWidth(net.Caption())) / 2, y, net.Caption());
    y += h + h / 2;
}

void DrawPageFrame(TCanvas& canvas, const TQMRNetwork& net, QSize page, int& y) {
    const PageFrame f = frameOf(net);
    useBlackPen(canvas, f.llw / 2);
    line(canvas, f.left, y, page.width() - f.right, y);
    y += f.llw;
    useBlackPen(canvas, f.llw);
    // The outline of Rectangle(left, y + 1, right, bottom) as four strokes: with round caps
    // they cover the same pixels, and the rasteriser then works on four thin bands instead
    // of the whole sheet.
    const int l = f.left, t = y + 1, r = page.width() - f.right - 1, b = page.height() - f.bottom - 1;
    line(canvas, l, t, r, t);
    line(canvas, r, t, r, b);
    line(canvas, r, b, l, b);
    line(canvas, l, b, l, t);
    y += f.llw;
}

void DrawNetworkPage(const TQMRNetwork& net, QImage& bitmap, int percent) {
    const int W = BitMapWidth(net), H = BitMapHeight(net);
    if (!sizeBitmap(bitmap, W, H, percent)) return;
    TCanvas c(&bitmap);
    scaleCanvas(c, percent);
    renderNetworkPage(c, net, W, H, true);
}

void DrawNetworkMetafile(const TQMRNetwork& net, QPicture& metafile, int percent) {
    const int W = BitMapWidth(net), H = BitMapHeight(net);
    metafile = QPicture();
    const int64_t w = Trunc(double(percent) * W / 100), h = Trunc(double(percent) * H / 100);
    {
        TCanvas c(&metafile);
        scaleCanvas(c, percent);
        renderNetworkPage(c, net, W, H, false);
    }
    metafile.setBoundingRect(QRect(0, 0, clampInt(std::max<int64_t>(w, 0)), clampInt(std::max<int64_t>(h, 0))));
}

void DrawBarChartPage(const TQMRNetwork& net, QImage& bitmap, int percent) {
    const int W = hBitMapWidth1(net), H = BitMapHeight1(net);
    if (!sizeBitmap(bitmap, W, H, percent)) return;
    TCanvas c(&bitmap);
    scaleCanvas(c, percent);
    const PageFrame f = frameOf(net);
    const int Xr = W - f.right - f.llw - dutyWidthIfShown(net);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clWhite);
    fillWhite(c, W, H);

    int y = f.top;
    DrawPageTitle(c, net, W, y);
    DrawPageFrame(c, net, {W, H}, y);
    const int T = y;

    // The table keeps the face of the canvas font (the title's after a title).
    c.Font().SetSize(9);
    c.Font().SetColor(0xFF0000);
    const int c1 = c.TextWidth("序 号");
    const int c2 = c1 + c.TextWidth("工作编号 ");
    const int c3 = c2 + 2 * c.TextWidth("工作名称");
    const int c4 = c3 + c.TextWidth("持续天数 ");
    const int L = f.left;
    TFont tableFont;  // the rulers below change the canvas font
    tableFont.Assign(c.Font());
    const int headerRows = rows(net.TopStyle()) + 1;
    const int bodyTop = T + headerRows * f.sh - 1;

    useBlackPen(c, 1);
    line(c, L, bodyTop, Xr, bodyTop);
    for (int cx : {c1, c2, c3, c4}) line(c, L + cx, T - 1, L + cx, H - f.bottom);

    const int headTop = T - 1, headBottom = T - 1 + headerRows * f.sh - 1;
    DrawAlignedText(c, {L + 2, headTop, L + c1 + 2, headBottom}, "序号", 2, 1);
    DrawAlignedText(c, {L + c1, headTop, L + c2, headBottom}, "工作编号", 2, 1);
    DrawAlignedText(c, {L + c2, headTop, L + c3, headBottom}, "工作名称", 2, 1);
    DrawAlignedText(c, {L + c3, headTop, L + c4, headBottom}, "持续天数", 2, 1);
    c.Brush().SetStyle(bsClear);
    DrawFramedText(c, {L + c4, headTop, Xr, headTop + f.sh}, "工程进度", 2, 1, clBlack);

    const TTimeScale scale = pageScale(net);
    const TWorkCalendar cal = CalendarOf(net);
    const TRulerStyle style = RulerStyleOf(net);
    TRulerRow row;
    row.x0 = L + c4;
    row.labelColumn = false;
    row.length = net.GetProjectDuration();
    row.top = headTop + f.sh;
    row.row = tsSchedule;
    DrawRulerRow(c, row, scale, cal, style);
    for (TTableTopStyle r : kRowOrder) {
        if (!(net.TopStyle() & styleBit(r))) continue;
        row.top += f.sh;
        row.row = r;
        DrawRulerRow(c, row, scale, cal, style);
    }

    const TWorks& works = net.Works();
    int ry = bodyTop;
    for (int i = 0; i < works.Count(); ++i) {
        const TWorkItem* w = works.GetItem(i);
        if (w->IsDummyWork()) continue;
        c.Font().Assign(tableFont);
        useBlackPen(c, 1);
        c.Brush().SetStyle(bsClear);
        const QString cells[] = {QString::number(i + 1),
                                 QStringLiteral("%1 - %2").arg(w->PriorNode()).arg(w->NextNode()),
                                 w->Caption(), ShortestRealText(w->ContinueTime())};
        const int edges[] = {0, c1, c2, c3, c4};
        for (int k = 0; k < 4; ++k)
            DrawFramedText(c, {L + edges[k], ry, L + edges[k + 1], ry + 20}, cells[k], 2, 1, clBlack);
        if (const TNodeItem* start = net.Nodes().FindNode(w->PriorNode())) {
            const double et = net.GetNodeEarlyTime(start);
            c.Brush().SetColor(clBlack);
            c.Brush().SetStyle(bsBDiagonal);
            c.Rectangle(clampInt(L + c4 + pageX(scale, et)), ry + 4,
                        clampInt(L + c4 + pageX(scale, et + w->ContinueTime())), ry + 16);
        }
        ry += 20;
    }

    if (net.ShowDuty()) {
        const int bottom = H - f.bottom - f.llw + 2;
        drawDutyBlock(c, net, W - f.right - f.llw - net.DutyWidth(), T - 1, bottom);
    }
}
