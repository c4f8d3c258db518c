#pragma once
// Playing metafiles through the drawing surface: enhanced metafiles and placeable Windows
// metafiles draw with the canvas's own pixel rules (pens, hatches, pen modes, arcs, clipping,
// rotated text). The reader trusts nothing in the bytes: every size, count and offset is
// checked against its record, images are bounded, a damaged record is skipped and a record
// running past the end stops the play. Unknown records and EMF+ comments are skipped.
#include <QByteArrayView>
#include <QSize>

#include "types.h"

class TCanvas;

// The natural size in pixels at 96 per inch: the frame of an enhanced metafile (0.01 mm) or
// the box of a placeable Windows metafile in its units per inch. Empty for bytes that are
// neither.
QSize MetafileNaturalSize(QByteArrayView bits);

// Plays the metafile stretched into rc (logical units of the canvas, under its transform and
// clip). The canvas's pen, brush, font, background, transform and clip are as before
// afterwards. Returns false, drawing nothing, for bytes that are no metafile.
bool PlayMetafile(TCanvas& canvas, QByteArrayView bits, const TRect& rc);
