#pragma once
// The network control's picture, taken from the network document: its time scale, work
// calendar and drawing, the origin and ruler sizes, and the screen paint (rulers across the top,
// then the network). Everything draws through a canvas, so the control's backing image,
// printed pages and previews share it.

#include "calendar.h"
#include "netpaint.h"
#include "network.h"
#include "rulers.h"
#include "timescale.h"

class TCanvas;
class TBackingImage;

// A stored date and time as text: "2003-12-22", with " 08:30:00" when it has a time of day.
QString DateTimeText(double storedDays);
// Reads that text back (date alone or with a time); false when it is not a date.
bool ParseDateTimeText(const QString& text, double& storedDays);

// Day 0 of a network's calendar: the stored start date counts days since 30 December 1899.
QDate DateOfStoredDay(double days);

// The mapping of a network as its properties stand; the stretch zones are rebuilt from the
// current offset table, so a change of days per cell takes effect at once.
TTimeScale TimeScaleOf(const TQMRNetworkAddDraw& net);
TWorkCalendar CalendarOf(const TQMRNetworkAddDraw& net);
TRulerStyle RulerStyleOf(const TQMRNetwork& net);
// The project's end date: ceil(duration) work days from the start.
QDate GetEndDate(const TQMRNetworkAddDraw& net);

// Flat picture of the network for one drawing pass: nodes by index, works pointing at them,
// key works marked.
TNetDrawing DrawingOf(const TQMRNetworkAddNodeWork& net);
// The same into an existing picture, reusing its storage.
void FillDrawing(const TQMRNetworkAddNodeWork& net, TNetDrawing& d);

// Sizes that the control's font decides, measured on the canvas given.
struct TNetMetrics {
    int labelWidth = 0;     // text width of "工程进度": the ruler's label column
    int rulerHeight = 0;    // h + h div 2, h that text's height
    int leftLankWidth = 0;  // labelWidth rounded up to whole cells
    TPoint origin() const { return {labelWidth, rulerHeight}; }
};
TNetMetrics MeasureNetwork(TCanvas& canvas, const TQMRNetworkAddDraw& net);

// One paint of the control onto its canvas: background in Color, the progress ruler and the
// TopStyle rows across the top, then works and nodes over them. Only what can show inside
// `visible` (canvas pixels) is drawn; ownCanvas shows the selection in cyan.
void PaintNetworkScreen(TCanvas& canvas, const TQMRNetwork& net, const TRect& visible,
                        int controlWidth, bool ownCanvas = true);

// One item redrawn by itself on the control's canvas (a selection change): the work without
// gaps or bridges, as no other work counts as drawn, until the next full paint.
void DrawOneWork(TCanvas& canvas, const TQMRNetwork& net, int workIndex);
void DrawOneNode(TCanvas& canvas, const TQMRNetwork& net, int nodeIndex);

// Re-renders the dirty rectangle (the whole image when empty) of the control's backing image;
// the widget's paint event then only copies the image out.
void RenderNetwork(TBackingImage& backing, const TQMRNetwork& net, TRect dirty = {});
