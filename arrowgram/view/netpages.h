#pragma once
// The network's output sheets. The network page is a white sheet with margins, the title, a
// double frame, calendar rulers above and below the time-scaled network, the day-0 and end
// lines and the title block with the notes; the bar chart lists the real works in a table with
// a hatched bar each on the same rulers. Both are laid out in unscaled screen pixels (margins
// in millimetres at the screen's pixels per inch) and scaled as a whole for output.
//
// Pages only read the network: they lay it out on their own copy of its time scale (first
// lane at the top, day 0 at the left), so its scroll position, repaint state and Modified flag
// stay as they were.
#include <QImage>
#include <QPicture>
#include <QSize>
#include <QString>

#include "network.h"

class TCanvas;

// A page margin in millimetres as screen pixels: Round(ppi * mm / 25.4 + 0.5).
int LankPixels(int mm);

// The read-only page sizes, texts measured in the network's ruler font.
int BitMapWidth(const TQMRNetwork& net);    // network page
int BitMapHeight(const TQMRNetwork& net);
int hBitMapWidth1(const TQMRNetwork& net);  // bar chart
int BitMapHeight1(const TQMRNetwork& net);
// Alternative sizes kept with the others; the program itself does not use them.
int hBitMapWidth(const TQMRNetwork& net);
int hBitMapHeight(const TQMRNetwork& net);

// The title row at y (nothing without a caption); y moves below it.
void DrawPageTitle(TCanvas& canvas, const TQMRNetwork& net, int pageWidth, int& y);
// The rule under the title and the frame; y moves inside the frame.
void DrawPageFrame(TCanvas& canvas, const TQMRNetwork& net, QSize page, int& y);

// Each sizes its target to the page at `percent` (Trunc) and renders into it. A page too large
// to allocate leaves a null image.
void DrawNetworkPage(const TQMRNetwork& net, QImage& bitmap, int percent);
void DrawBarChartPage(const TQMRNetwork& net, QImage& bitmap, int percent);
// The network page recorded as a picture: the same drawing without the white fill.
void DrawNetworkMetafile(const TQMRNetwork& net, QPicture& metafile, int percent);
