#include "rulermarks.h"

#include <climits>

#include "rounding.h"

namespace {
// Places of the ticks along the ruler, before trimming: for step i the long tick at
// Round(i * UnitPixel) and the short one half a step further, both shifted by the offset.
struct Step {
    int at;
    int half;
};

std::vector<Step> steps(const TRulerScale& s) {
    const double unit = s.UnitPixel;
    const int64_t n = Trunc(static_cast<double>(s.canvasLength) / unit);
    std::vector<Step> out;
    out.reserve(static_cast<size_t>(std::max<int64_t>(n + 1, 0)));
    for (int64_t i = 0; i <= n; ++i)
        out.push_back({static_cast<int>(Round(static_cast<double>(i) * unit)) + s.canvasOffset,
                       static_cast<int>(Round((static_cast<double>(i) + 0.5) * unit)) + s.canvasOffset});
    return out;
}

QString labelText(const TRulerScale& s, size_t i) {
    return i == 0 ? s.ShowUnit : QString::number(static_cast<int64_t>(i) * s.UnitValue);
}

// Space kept between the unit text and the first number after it: a number that would come
// closer is left out, so the unit never reads as part of a number ("厘米40").
constexpr int kUnitGap = 4;
}  // namespace

TRulerMarks horizontalRulerMarks(int h, const TRulerScale& s, const TTextWidth& textWidth) {
    TRulerMarks m;
    const int dx = s.canvasOffset;
    const int right = dx + s.canvasLength;
    m.strip = {dx, 0, right, h - 1};
    const int y0 = h - 2, yL = h / 2 + 3, yS = h / 4 + yL - 2;
    const std::vector<Step> st = steps(s);
    int unitEnd = 0;
    for (size_t i = 0; i < st.size(); ++i) {
        const int x = st[i].at, xh = st[i].half;
        m.line.insert(m.line.end(), {{x, y0}, {x, yL}, {x, y0}, {xh, y0}, {xh, yS}, {xh, y0}});
        const QString text = labelText(s, i);
        const int left = i == 0 ? x + 2 : x - textWidth(text) / 2;
        if (i == 0) unitEnd = left + textWidth(text);
        else if (left < unitEnd + kUnitGap) continue;
        else unitEnd = INT_MIN / 2;
        m.labels.push_back({{left, 0}, text});
    }
    while (!m.line.empty() && m.line.back().X > right) m.line.pop_back();
    // The baseline runs on to the canvas's edge even where no tick stands.
    if (!m.line.empty() && m.line.back().X < right) m.line.push_back({right, y0});
    return m;
}

TRulerMarks verticalRulerMarks(int w, const TRulerScale& s, const TTextWidth& textWidth) {
    TRulerMarks m;
    const int dy = s.canvasOffset;
    const int bottom = dy + s.canvasLength;
    m.strip = {0, dy, w, bottom};
    const int x0 = w - 1, xL = w / 2 + 3, xS = w / 4 + xL - 2;
    const std::vector<Step> st = steps(s);
    int unitEnd = 0;
    for (size_t i = 0; i < st.size(); ++i) {
        const int y = st[i].at, yh = st[i].half;
        m.line.insert(m.line.end(), {{x0, y}, {xL, y}, {x0, y}, {x0, yh}, {xS, yh}, {x0, yh}});
        // The text runs upwards from its start point: the unit ends at the zero tick, the
        // numbers are centred on theirs. The turned text cell starts at the ruler's outer
        // edge; further out the tops of Chinese glyphs are cut off.
        const QString text = labelText(s, i);
        const int start = i == 0 ? y + textWidth(text) : y + textWidth(text) / 2;
        if (i == 0) unitEnd = start;
        else if (start - textWidth(text) < unitEnd + kUnitGap) continue;
        else unitEnd = INT_MIN / 2;
        m.labels.push_back({{0, start}, text});
    }
    while (!m.line.empty() && m.line.back().Y > bottom) m.line.pop_back();
    if (!m.line.empty() && m.line.back().Y < bottom) m.line.push_back({x0, bottom});
    return m;
}
