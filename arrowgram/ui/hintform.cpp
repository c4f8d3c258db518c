#include "hintform.h"

#include <QPainter>

#include "colors.h"
#include "graphics.h"

TFrmHint::TFrmHint(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(260, 44);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(clTeal));
    setPalette(pal);
    setAutoFillBackground(true);
}

void TFrmHint::ShowValues(int number, double duration, const QString& startDate,
                          const QString& endDate) {
    if (hasValues_ && number == number_ && duration == duration_ && startDate == startDate_ &&
        endDate == endDate_)
        return;
    hasValues_ = true;
    number_ = number;
    duration_ = duration;
    startDate_ = startDate;
    endDate_ = endDate;
    update();
}

// A two-by-two grid: label and value per cell, each text centred and clipped to its cell,
// each cell framed in black one pixel beyond its right and bottom edge.
void TFrmHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    const int lx0 = 0, lx1 = w / 4 + 10, vx1 = w / 2, rx1 = w / 2 + w / 4 + 10, ex = w - 1;
    const int y0 = 0, y1 = h / 2, y2 = h - 1;
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    p.setFont(f);
    auto cell = [&](int l, int t, int r, int b, const QString& text) {
        const QRect rc(l, t, r - l, b - t);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(l, t, r - l + 1, b - t + 1).adjusted(0, 0, -1, -1));
        p.save();
        p.setClipRect(rc);
        p.setPen(Qt::black);
        p.drawText(rc, Qt::AlignCenter, text);
        p.restore();
    };
    cell(lx0, y0, lx1, y1, QStringLiteral("工作持续时间"));
    cell(vx1, y0, rx1, y1, QStringLiteral("开始节点序号"));
    cell(lx0, y1, lx1, y2, QStringLiteral("工作开始日期"));
    cell(vx1, y1, rx1, y2, QStringLiteral("工作结束日期"));
    cell(lx1, y0, vx1, y1, hasValues_ ? QString::number(duration_) : QString());
    cell(rx1, y0, ex, y1, hasValues_ ? QString::number(number_) : QString());
    cell(lx1, y1, vx1, y2, startDate_);
    cell(rx1, y1, ex, y2, endDate_);
}
