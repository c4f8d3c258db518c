// One edit of a 1,000-work network with the thumbnail shown (recomputation, repaint of the
// editing control, thumbnail refresh) and opening the output preview (render, page grid, first
// page), beside a plain baseline: the same page as a bare QImage fill.
#include <QApplication>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "app.h"
#include "flowline_net.h"
#include "mainwindow.h"
#include "netcontrol.h"
#include "netpages.h"
#include "netpreview.h"
#include "previewform.h"
#include "printpreview.h"

namespace {
using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::installFontSubstitutions();
    arrowgram::TFrmMain win;
    win.resize(1600, 1000);
    win.show();
    win.OpenNetWork(QString());  // without the project dialog that New opens
    TNetworkControl* ctl = win.Network();
    // 50 sections of 10 processes, with the dummies between sections: 500 real works, 950 in all.
    buildFlowLine(ctl->Network(), 50, 10, 2);
    win.ShowThumbnail(true);
    QApplication::processEvents();
    std::printf("works: %d\n", ctl->Network().Works().Count());

    const int runs = 10;
    double edit = 0;
    for (int i = 0; i < runs; ++i) {
        TWorkItem* w = ctl->Network().Works()[0];
        const auto t = Clock::now();
        w->SetContinueTime(i % 2 ? 4 : 6);  // recomputation and the network-changed event
        ctl->repaint();
        edit += msSince(t);
    }
    std::printf("edit with thumbnail shown: %.1f ms (target < 50 ms), thumbnails %d\n", edit / runs,
                win.ThumbnailForm()->ThumbnailsSet());

    double open = 0, plain = 0;
    for (int i = 0; i < 3; ++i) {
        auto t = Clock::now();
        arrowgram::Tfrm_MapPreview form;
        form.Network = ctl;
        form.resize(1600, 1000);
        form.RefreshPicture();  // render, page grid, page 0
        form.Preview->MakePageBitmap(0);
        open += msSince(t);
        t = Clock::now();
        QImage img(form.Bitmap.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        plain += msSince(t);
    }
    std::printf("open preview: %.1f ms (target < 500 ms); plain page fill %.1f ms\n", open / 3, plain / 3);
    ctl->Network().Modified = false;
    return 0;
}
