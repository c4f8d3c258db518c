// Prints how long typical drawing loads take on a screen-sized backing image.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

#include "app.h"
#include "canvas.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    platform::installFontSubstitutions();
    TBackingImage back(QSize(1600, 1000));
    auto cv = back.OpenCanvas();
    auto run = [&](const char* name, int n, auto&& body) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) body(i);
        std::printf("%-40s %6d calls %9.3f ms  (%.2f us/call)\n", name, n, t.nsecsElapsed() / 1e6,
                    t.nsecsElapsed() / 1e3 / n);
    };
    run("LineTo 100 px, one pixel", 20000, [&](int i) {
        cv->MoveTo(i % 1500, i % 900);
        cv->LineTo(i % 1500 + 100, i % 900 + 37);
    });
    cv->Pen().SetStyle(psDot);
    run("LineTo 100 px, dotted", 20000, [&](int i) {
        cv->MoveTo(i % 1500, i % 900);
        cv->LineTo(i % 1500 + 100, i % 900);
    });
    cv->Pen().SetStyle(psSolid);
    cv->Pen().SetWidth(3);
    run("LineTo 100 px, width 3", 5000, [&](int i) {
        cv->MoveTo(i % 1500, i % 900);
        cv->LineTo(i % 1500 + 100, i % 900 + 37);
    });
    cv->Pen().SetWidth(1);
    cv->Brush().SetColor(clYellow);
    run("Ellipse 30x30 filled", 5000, [&](int i) { cv->Ellipse(i % 1500, i % 900, i % 1500 + 30, i % 900 + 30); });
    run("Rectangle 1000x800 filled", 200, [&](int) { cv->Rectangle(10, 10, 1010, 810); });
    cv->Pen().SetMode(pmNotXor);
    cv->Brush().SetStyle(bsClear);
    run("Rectangle 1000x800 not-xor outline", 2000, [&](int) { cv->Rectangle(10, 10, 1010, 810); });
    cv->Pen().SetMode(pmCopy);
    run("TextOut 8 CJK characters", 5000, [&](int i) { cv->TextOut(i % 1500, i % 900, QStringLiteral("工程进度计划网络")); });
    int sum = 0;
    run("TextWidth 4 CJK characters", 20000, [&](int i) { sum += cv->TextWidth(QStringLiteral("工程进度") + QString::number(i % 10)); });
    run("TextHeight", 20000, [&](int) { sum += cv->TextHeight(QStringLiteral("字")); });
    std::printf("(%d)\n", sum % 7);
    return 0;
}
