#include "hintform.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "colors.h"
#include "graphics.h"

namespace {

const char* const kLabels[4] = {"工作持续时间", "开始节点序号", "工作开始日期", "工作结束日期"};
// The widest value a cell must show in full: a date, a long duration, a large node number.
const char* const kWidestValues[] = {"8888-88-88", "88888.5", "888888"};

}  // namespace

TFrmHint::TFrmHint(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    // 260 x 44 at the least; wider and taller where the installed font needs it, so that no
    // label or date is clipped.
    const QFontMetrics fm(f);
    labelWidth_ = 0;
    for (const char* s : kLabels)
        labelWidth_ = std::max(labelWidth_, fm.horizontalAdvance(QString::fromUtf8(s)) + 8);
    valueWidth_ = 0;
    for (const char* s : kWidestValues)
        valueWidth_ = std::max(valueWidth_, fm.horizontalAdvance(QString::fromLatin1(s)) + 8);
    int w = std::max(260, 2 * (labelWidth_ + valueWidth_));
    labelWidth_ = std::max(labelWidth_, w / 4 + 10);
    w = std::max(w, 2 * (labelWidth_ + valueWidth_));
    setFixedSize(w, std::max(44, 2 * (fm.height() + 6)));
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

std::array<QRect, 8> TFrmHint::CellRects() const {
    const int w = width(), h = height();
    const int lx1 = labelWidth_, vx1 = w / 2, rx1 = w / 2 + labelWidth_, ex = w - 1;
    const int y1 = h / 2, y2 = h - 1;
    auto r = [](int l, int t, int rt, int b) { return QRect(l, t, rt - l, b - t); };
    return {r(0, 0, lx1, y1),   r(vx1, 0, rx1, y1),  r(0, y1, lx1, y2),   r(vx1, y1, rx1, y2),
            r(lx1, 0, vx1, y1), r(rx1, 0, ex, y1),   r(lx1, y1, vx1, y2), r(rx1, y1, ex, y2)};
}

QStringList TFrmHint::CellTexts() const {
    QStringList t;
    for (const char* s : kLabels) t << QString::fromUtf8(s);
    t << (hasValues_ ? QString::number(duration_) : QString())
      << (hasValues_ ? QString::number(number_) : QString()) << startDate_ << endDate_;
    return t;
}

// A two-by-two grid: label and value per cell, each text centred and clipped to its cell,
// each cell framed in black one pixel beyond its right and bottom edge.
void TFrmHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const auto rects = CellRects();
    const QStringList texts = CellTexts();
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRect& rc = rects[i];
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rc);
        p.save();
        p.setClipRect(rc);
        p.drawText(rc, Qt::AlignCenter, texts[int(i)]);
        p.restore();
    }
}
