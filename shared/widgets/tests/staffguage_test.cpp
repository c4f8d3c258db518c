#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include "app.h"
#include "canvas.h"
#include "qtapp.h"
#include "staffguage.h"

namespace {

QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// The two rulers along a stand-in for the plan canvas, as the main window lays them out in its
// scroll box: the top ruler across, the left ruler below it, the canvas offset into the view.
struct RulerFrame {
    QWidget box;
    TQStaffGuage top{&box};
    TQStaffGuage left{&box};
    QWidget canvas{&box};
    float unitPixel = 0;
    int unitValue = 0;
    QString unit;
    bool planOpen = true;

    RulerFrame(QRect canvasRect, float up, int uv, QString u)
        : unitPixel(up), unitValue(uv), unit(std::move(u)) {
        box.resize(360, 240);
        top.setGeometry(0, 0, 360, 17);
        left.setGeometry(0, 17, 17, 223);
        top.SetColor(clAppWorkSpace);
        left.SetColor(clAppWorkSpace);
        canvas.setGeometry(canvasRect);
        canvas.setAutoFillBackground(true);
        QPalette pal = canvas.palette();
        pal.setColor(QPalette::Window, Qt::white);
        canvas.setPalette(pal);
        // A scrolled canvas passes under the rulers.
        top.raise();
        left.raise();
        top.OnPaint = [this](TQStaffGuage* s, TCanvas& c) {
            if (planOpen)
                PaintHorizontalRuler(c, s->height(), {canvas.x() - s->x(), canvas.width(), unitPixel, unitValue, unit});
        };
        left.OnPaint = [this](TQStaffGuage* s, TCanvas& c) {
            if (planOpen)
                PaintVerticalRuler(c, s->width(), {canvas.y() - s->y(), canvas.height(), unitPixel, unitValue, unit});
        };
    }
    QImage render() {
        box.show();
        QApplication::processEvents();
        return box.grab().toImage();
    }
};

class StaffGuage : public ::testing::Test {
protected:
    void SetUp() override {
        platform::initApplication(testApp(), QStringLiteral("雁禾场地布置系统 V1.5"));
        out = QStringLiteral(SUITE_BUILD_DIR "/screens/");
        QDir().mkpath(out);
    }
    QString out;
};

TEST_F(StaffGuage, RulersDrawTicksOverTheCanvasAndKeepTheirColourBeyondIt) {
    // 1:100 at 100 %: one metre per screen centimetre; the canvas 300 x 200 at (40, 30).
    RulerFrame f({40, 30, 300, 200}, 37.7952766418457f, 1, QStringLiteral("米"));
    const QImage img = f.render();
    EXPECT_TRUE(img.save(out + QStringLiteral("rulers_1_100.png")));
    const QColor work = toQColor(clAppWorkSpace);
    // Top ruler: its colour left of the canvas, white above it, ticks rising from the baseline.
    EXPECT_EQ(at(img, 20, 5), work);
    EXPECT_EQ(at(img, 345, 5), work);
    EXPECT_EQ(at(img, 40 + 60, 5), QColor(Qt::white));
    for (int x : {40, 40 + 38, 40 + 76, 40 + 113, 40 + 265}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(at(img, x, 11), QColor(Qt::black));  // long tick
        EXPECT_EQ(at(img, x, 14), QColor(Qt::black));
    }
    EXPECT_EQ(at(img, 40 + 19, 13), QColor(Qt::black));  // short tick at half a step
    EXPECT_EQ(at(img, 40 + 19, 11), QColor(Qt::white));
    EXPECT_EQ(at(img, 40 + 150, 15), QColor(Qt::black));  // baseline
    // Left ruler, 17 pixels below the top: ticks point left from the baseline at x = 16.
    EXPECT_EQ(at(img, 5, 17 + 5), work);
    for (int y : {30, 30 + 38, 30 + 76, 30 + 189}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(at(img, 11, y), QColor(Qt::black));
        EXPECT_EQ(at(img, 15, y), QColor(Qt::black));
    }
    EXPECT_EQ(at(img, 16, 30 + 100), QColor(Qt::black));  // baseline
}

TEST_F(StaffGuage, ScrolledCanvasAndFinerUnits) {
    // 1:1 at 400 %: steps of 2 mm; the canvas scrolled 45 pixels left and 3 up.
    RulerFrame f({-45, -3, 500, 400}, 30.236221313476562f, 2, QStringLiteral("mm"));
    const QImage img = f.render();
    EXPECT_TRUE(img.save(out + QStringLiteral("rulers_1_1_scrolled.png")));
    // The zero tick is out of view; steps 2, 3 and 4 lie at -45 + 60, 91 and 121.
    EXPECT_EQ(at(img, 15, 12), QColor(Qt::black));
    EXPECT_EQ(at(img, 30, 12), QColor(Qt::white));
    EXPECT_EQ(at(img, 46, 12), QColor(Qt::black));
    EXPECT_EQ(at(img, 76, 12), QColor(Qt::black));
}

TEST_F(StaffGuage, WithNoPlanOnlyTheRulerColourIsDrawn) {
    RulerFrame f({40, 30, 300, 200}, 37.7952766418457f, 1, QStringLiteral("米"));
    f.planOpen = false;
    const QImage img = f.render();
    const QColor work = toQColor(clAppWorkSpace);
    for (const QPoint p : {QPoint(100, 5), QPoint(100, 12), QPoint(12, 100), QPoint(16, 200)})
        EXPECT_EQ(at(img, p.x(), p.y()), work);
}

}  // namespace
