// The metafile player: any bytes measure and play without reading outside them, in bounded
// time, and leave the canvas's state as it was.
#include "fuzz.h"

#include <QImage>

#include "canvas.h"
#include "emf_play.h"

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzz::init();
    const QByteArray bytes = fuzz::bytes(data, size);
    const QSize natural = MetafileNaturalSize(bytes);
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas canvas(&img);
    canvas.SetClipRect(TRect(2, 2, 60, 40));
    const bool played = PlayMetafile(canvas, bytes, TRect(0, 0, 64, 48));
    FUZZ_CHECK(played == !natural.isEmpty());
    // Turned and mirrored into a small box, as a rotated picture shape draws it.
    TXForm turn;
    turn.eM11 = 0.6, turn.eM12 = 0.8, turn.eM21 = -0.8, turn.eM22 = 0.6, turn.eDx = 30;
    canvas.SetWorldTransform(turn);
    PlayMetafile(canvas, bytes, TRect(20, 30, 2, 4));
    FUZZ_CHECK(canvas.WorldTransform().eM12 == 0.8);
    FUZZ_CHECK(canvas.DeviceClip() == QRect(2, 2, 58, 38));
    FUZZ_CHECK(canvas.Pen().Mode() == pmCopy);
    return 0;
}
