// Text: the Qt form of a platform font and its cell, TextOut and its clipped form, widths,
// and the platform's DrawText layout.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>
#include <cmath>

#include "canvas_internal.h"
#include "canvas_keys.h"
#include "emf_record.h"

using namespace canvas_impl;

namespace {

bool isCjkFamily(const QFont& f) {
    static QHash<QString, bool> known;  // font database lookups are slow; families do not change
    const QString family = QFontInfo(f).family();
    auto it = known.find(family);
    if (it == known.end())
        it = known.insert(family, QFontDatabase::writingSystems(family).contains(
                                      QFontDatabase::SimplifiedChinese));
    return *it;
}

}  // namespace

TextCell textCell(const QFont& font, const QPaintDevice* device) {
    const QFontMetricsF fm(font, const_cast<QPaintDevice*>(device));
    if (isCjkFamily(font)) {
        const double px = font.pixelSize() > 0 ? font.pixelSize() : fm.height();
        const int ascent = int(std::lround(px * 0.88));
        return {ascent, std::max(1, int(std::lround(px)))};
    }
    return {int(std::lround(fm.ascent())), int(std::lround(fm.ascent() + fm.descent()))};
}

QFont toQFont(const TFont& f) {
    QFont q(f.Name());
    q.setKerning(false);
    q.setStyleStrategy(QFont::PreferDefault);
    if (f.Pitch() == fpFixed) {
        q.setFixedPitch(true);
        q.setStyleHint(QFont::Monospace);
    }
    q.setBold(f.Style() & fsBold);
    q.setItalic(f.Style() & fsItalic);
    q.setUnderline(f.Style() & fsUnderline);
    q.setStrikeOut(f.Style() & fsStrikeOut);
    // Qt draws no font above this pixel size (a larger one comes out tiny): the largest it
    // draws stands in for any larger height.
    constexpr int kMaxPixelSize = 0xffff;
    int px = 12;
    if (f.Height() < 0) {
        px = int(std::min<int64_t>(-int64_t(f.Height()), kMaxPixelSize));
    } else if (f.Height() > 0) {
        // A positive height is the cell height: the largest size whose cell fits.
        const int h = f.Height();
        auto cell = [&](int size) {
            if (size > kMaxPixelSize) return INT_MAX;
            ++gTextMeasures;
            QFont probe = q;
            probe.setPixelSize(size);
            return textCell(probe, nullptr).height;
        };
        // The cell grows with the size: from the estimate, widen a bracket [lo, hi) with
        // cell(lo) <= h < cell(hi), then halve it. A huge height costs a few dozen fonts, not
        // one per pixel between the estimate and the answer.
        const int64_t guess = std::max<int64_t>(1, int64_t(h) * 100 / std::max(1, cell(100)));
        int64_t lo = std::min<int64_t>(guess, kMaxPixelSize), hi = lo + 1;
        for (int64_t step = 1; lo > 1 && cell(int(lo)) > h; step *= 2) {
            hi = lo;
            lo = std::max<int64_t>(1, lo - step);
        }
        for (int64_t step = 1; cell(int(hi)) <= h; step *= 2) {
            lo = hi;
            hi = std::min<int64_t>(kMaxPixelSize + 1, hi + step);
        }
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (cell(int(mid)) <= h ? lo : hi) = mid;
        }
        px = int(lo);
    }
    q.setPixelSize(std::max(1, px));
    return q;
}

// ---- Text ----------------------------------------------------------------------------------

void TCanvas::textAt(double x, double y, const QString& text, bool opaqueCell) {
    if (recorder_) {
        return recorder_->Text(*this, QPoint(int(std::lround(x)), int(std::lround(y))), text,
                               textClip_, false);
    }
    const TextFont& tf = textFont();
    const QFont& qf = tf.font;
    const TextCell cell = tf.cell;
    // Unrotated text keeps the device transform and moves the text instead: recording
    // devices then store one transform for a run of texts rather than one per text.
    QPointF at(0, 0);
    if (font_.Escapement() != 0) {
        painter_.setTransform(DeviceTransform());
        painter_.translate(x, y);
        painter_.rotate(-font_.Escapement() / 10.0);
    } else {
        setPainterTransform(DeviceTransform());
        at = QPointF(x, y);
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (opaqueCell)
        painter_.fillRect(QRectF(at.x(), at.y(), std::ceil(advance(text)), cell.height),
                          rgb(BkColor()));
    // Setting the font makes the painter look its engine up again at the next text.
    if (painterFont_ != textFontMade_) {
        painter_.setFont(qf);
        painterFont_ = textFontMade_;
    }
    painter_.setPen(rgb(font_.Color()));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawText(at + QPointF(0, cell.ascent), text);
}

void TCanvas::TextOut(int x, int y, const QString& text) {
    textAt(x, y, text, BkMode() == bkOpaque);
    penPos_ = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& rc, int x, int y, const QString& text) {
    if (recorder_) {
        const TRect n = rc.Normalized();
        const QRect clip(n.Left, n.Top, n.Width(), n.Height());
        return recorder_->Text(*this, QPoint(x, y), text, &clip, brush_.Style() != bsClear);
    }
    painter_.save();
    painter_.setTransform(DeviceTransform());
    const TRect n = rc.Normalized();
    const QRectF r(n.Left, n.Top, n.Width(), n.Height());
    if (painter_.hasClipping())
        painter_.setClipRect(r, Qt::IntersectClip);
    else
        painter_.setClipRect(r);
    if (brush_.Style() != bsClear) painter_.fillRect(r, rgb(BkColor()));
    textAt(x, y, text, BkMode() == bkOpaque);
    painter_.restore();
    painterFont_ = 0;  // back to the font before save
}

int TCanvas::TextWidth(const QString& text) { return int(std::ceil(advance(text) - 1e-6)); }

int TCanvas::TextHeight(const QString&) { return textFont().cell.height; }

// The Qt font, metrics and cell of the current font, rebuilt only when a property they
// depend on changed (text comes in many calls with one font).
const TCanvas::TextFont& TCanvas::textFont() {
    if (!textFont_ || textFont_->name != font_.Name() || textFont_->height != font_.Height() ||
        textFont_->style != font_.Style() || textFont_->pitch != font_.Pitch()) {
        const QFont qf = toQFont(font_);
        // Advances depend on the font and the device's resolution alone, and the same
        // captions and numbers come back in every paint: they are kept for the next canvas.
        struct Measured {
            std::shared_ptr<QHash<QString, double>> widths;
            std::shared_ptr<QHash<LayoutKey, TextLayout>> layouts;
        };
        static thread_local QHash<QString, Measured> known;
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(font_.Name())
                                .arg(font_.Height())
                                .arg(int(font_.Style()))
                                .arg(int(font_.Pitch()))
                                .arg(device_->logicalDpiY());
        auto& measured = known[key];
        if (!measured.widths) {
            if (known.size() > 256) {
                known.clear();
                return textFont();
            }
            measured.widths = std::make_shared<QHash<QString, double>>();
            measured.layouts = std::make_shared<QHash<LayoutKey, TextLayout>>();
        }
        ++textFontMade_;
        textFont_.reset(new TextFont{font_.Name(), font_.Height(), font_.Style(), font_.Pitch(), qf,
                                     QFontMetricsF(qf, device_), textCell(qf, device_), measured.widths,
                                     measured.layouts});
    }
    return *textFont_;
}

double TCanvas::advance(const QString& text) {
    const TextFont& tf = textFont();
    QHash<QString, double>& widths = *tf.widths;
    if (auto it = widths.constFind(text); it != widths.constEnd()) return *it;
    if (widths.size() >= 8192) widths.clear();
    ++gTextMeasures;
    const double w = tf.metrics.horizontalAdvance(text);
    widths.insert(text, w);
    return w;
}

namespace {
bool isCjk(QChar c) { return c.unicode() >= 0x2E80; }
}  // namespace

std::atomic<bool> canvas_impl::gKeepTextLayouts{true};
std::atomic<uint64_t> canvas_impl::gTextMeasures{0};

// DrawText's lines: prefixes and tabs resolved, line breaks and word breaks.
TCanvas::TextLayout TCanvas::layOut(const QString& source, unsigned format, double maxW) {
    TextLayout lay;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (!(format & DT_NOPREFIX) && c == u'&' && i + 1 < source.size()) {
            ++i;
            if (source[i] != u'&') lay.underline.push_back(int(lay.text.size()));
            lay.text += source[i];
            continue;
        }
        if (c == u'\t' && (format & DT_EXPANDTABS)) {
            const int col = int(lay.text.size() - lay.text.lastIndexOf(u'\n') - 1);
            lay.text += QString(8 - col % 8, u' ');
            continue;
        }
        if (c == u'\r') {
            if (i + 1 < source.size() && source[i + 1] == u'\n') ++i;
            lay.text += u'\n';
            continue;
        }
        lay.text += c;
    }
    const QString& t = lay.text;
    const bool single = format & DT_SINGLELINE;
    const bool wrap = (format & DT_WORDBREAK) && !single;

    // Paragraphs; a break at the very end starts no line.
    std::vector<std::pair<int, int>> paras;
    if (single || t.isEmpty()) {
        paras.emplace_back(0, int(t.size()));
    } else {
        int s = 0;
        for (int i = 0; i <= t.size(); ++i)
            if (i == t.size() || t[i] == u'\n') {
                if (i < t.size() || s < i) paras.emplace_back(s, i);
                s = i + 1;
            }
    }
    auto mid = [&](int a, int b) {
        QString s = t.mid(a, b - a);
        if (single) s.remove(u'\n');
        return s;
    };
    auto width = [&](const QString& s) { return advance(s); };
    for (const auto& para : paras) {
        const int ps = para.first, pe = para.second;  // named, for the lambdas below
        if (!wrap) {
            lay.lines.emplace_back(ps, pe);
            continue;
        }
        // A paragraph that fits whole is one line: measured once, not once per word (a
        // long text in a wide box would cost its length squared).
        if (width(mid(ps, pe)) <= maxW) {
            int end = pe;
            while (end > ps && t[end - 1] == u' ') --end;
            lay.lines.emplace_back(ps, end);
            continue;
        }
        int start = ps;
        while (true) {
            // Longest run of whole tokens from start that fits. The width of a run grows with
            // it, so the first token that ends past maxW is found by doubling steps and then
            // halving, measuring a few runs rather than one per word.
            std::vector<std::pair<int, int>> toks;  // from start, made as far as needed
            int scan = start;
            auto have = [&](size_t j) {
                while (toks.size() <= j) {
                    if (scan >= pe) return false;
                    int e = scan;
                    if (t[e] == u' ') {
                        while (e < pe && t[e] == u' ') ++e;
                    } else if (isCjk(t[e])) {
                        ++e;
                    } else {
                        while (e < pe && t[e] != u' ' && !isCjk(t[e])) ++e;
                    }
                    toks.emplace_back(scan, e);
                    scan = e;
                }
                return true;
            };
            auto over = [&](size_t j) { return width(mid(start, toks[j].second)) > maxW; };
            size_t fits = 0, step = 1, probe = 0;  // tokens before `fits` are known to fit
            std::optional<size_t> first;           // the first token known not to fit
            while (have(probe)) {
                if (over(probe)) {
                    first = probe;
                    break;
                }
                fits = probe + 1;
                probe += step;
                step *= 2;
            }
            if (!first && toks.size() > fits && over(toks.size() - 1)) first = toks.size() - 1;
            if (first) {
                size_t hi = *first;
                while (fits < hi) {
                    const size_t m = fits + (hi - fits) / 2;
                    if (over(m))
                        hi = m;
                    else
                        fits = m + 1;
                }
                // Spaces never break a line: the next word, which cannot fit either, does.
                first = hi;
                if (t[toks[hi].first] == u' ') first = have(hi + 1) ? std::optional(hi + 1) : std::nullopt;
            }
            if (!first) {
                int end = pe;
                while (end > start && t[end - 1] == u' ') --end;
                lay.lines.emplace_back(start, end);
                break;
            }
            const size_t j = *first;
            const int i = toks[j].first;
            int lastFit = -1;
            for (size_t b = j; b-- > 0;)
                if (t[toks[b].first] != u' ') {
                    lastFit = toks[b].second;
                    break;
                }
            int end = lastFit;
            if (end < 0) {
                // The first word does not fit on its own.
                int e = i;
                while (e < pe && t[e] != u' ' && !isCjk(t[e])) ++e;
                if (e == i) e = i + 1;
                if (format & DT_EDITCONTROL) {
                    // The first k from start + 1 whose next character would not fit, or e.
                    int lo = start + 1, hi = e;
                    while (lo < hi) {
                        const int k = lo + (hi - lo) / 2;
                        if (width(mid(start, k + 1)) > maxW) hi = k;
                        else lo = k + 1;
                    }
                    e = lo;
                }
                end = e;
            }
            lay.lines.emplace_back(start, end);
            start = end;
            while (start < pe && t[start] == u' ') ++start;
            if (start >= pe) break;
        }
    }

    for (auto [a, b] : lay.lines) {
        lay.widths.push_back(width(mid(a, b)));
        lay.widest = std::max(lay.widest, lay.widths.back());
    }
    return lay;
}

int TCanvas::DrawText(const QString& source, TRect& rc, unsigned format) {
    const TextFont& tf = textFont();
    const QFontMetricsF& fm = tf.metrics;
    auto width = [&](const QString& s) { return advance(s); };
    const int lineH = TextHeight(source);
    const bool single = format & DT_SINGLELINE;
    const double maxW = rc.Right - rc.Left;
    auto mid = [&](const QString& t, int a, int b) {
        QString s = t.mid(a, b - a);
        if (single) s.remove(u'\n');
        return s;
    };

    // Captions come back in every paint with the same width: their layout is kept beside the
    // font's advances, by what decides it, from its second request on.
    constexpr unsigned kLayoutFlags = DT_SINGLELINE | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;
    QHash<LayoutKey, TextLayout>& layouts = *tf.layouts;
    const LayoutKey key{source, format & kLayoutFlags, maxW};
    TextLayout fresh;
    const TextLayout* kept = nullptr;
    if (!gKeepTextLayouts) {
        fresh = layOut(source, format, maxW);
        kept = &fresh;
    } else if (auto it = layouts.constFind(key); it != layouts.constEnd()) {
        kept = &*it;
    } else if (!seenBefore(qHash(key))) {
        fresh = layOut(source, format, maxW);
        kept = &fresh;
    } else {
        if (layouts.size() >= 4096) layouts.clear();
        kept = &*layouts.insert(key, layOut(source, format, maxW));
    }
    const TextLayout& lay = *kept;
    const QString& t = lay.text;
    const double widest = lay.widest;
    const int total = lineH * int(lay.lines.size());
    if (format & DT_CALCRECT) {
        rc.Right = rc.Left + int(std::ceil(widest - 1e-6));
        rc.Bottom = rc.Top + total;
        return total;
    }

    int y = rc.Top;
    if (single && (format & DT_VCENTER)) y = rc.Top + (rc.Bottom - rc.Top - lineH) / 2;
    if (single && (format & DT_BOTTOM)) y = rc.Bottom - lineH;
    painter_.save();
    if (!(format & DT_NOCLIP)) {
        painter_.setTransform(DeviceTransform());
        const QRectF r(rc.Left, rc.Top, rc.Right - rc.Left, rc.Bottom - rc.Top);
        if (painter_.hasClipping())
            painter_.setClipRect(r, Qt::IntersectClip);
        else
            painter_.setClipRect(r);
    }
    const bool opaque = BkMode() == bkOpaque;
    const QRect textClip(rc.Left, rc.Top, rc.Right - rc.Left, rc.Bottom - rc.Top);
    if (!(format & DT_NOCLIP)) textClip_ = &textClip;
    for (size_t li = 0; li < lay.lines.size(); ++li, y += lineH) {
        if ((format & DT_EDITCONTROL) && !single && li > 0 && y + lineH > rc.Bottom) break;
        const auto [a, b] = lay.lines[li];
        const QString s = mid(t, a, b);
        const int w = int(std::ceil(lay.widths[li] - 1e-6));
        int x = rc.Left;
        if (format & DT_CENTER) x = rc.Left + (rc.Right - rc.Left - w) / 2;
        else if (format & DT_RIGHT) x = rc.Right - w;
        textAt(x, y, s, opaque);
        for (int u : lay.underline)
            if (u >= a && u < b) {
                const double ux = x + width(t.mid(a, u - a));
                const double uw = width(QString(t[u]));
                const double uy = y + tf.cell.ascent + std::max(1.0, fm.underlinePos());
                painter_.fillRect(QRectF(ux, std::floor(uy), uw, std::max(1.0, std::round(fm.lineWidth()))),
                                  rgb(font_.Color()));
            }
    }
    textClip_ = nullptr;
    painter_.restore();
    painterFont_ = 0;  // back to the font before save
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return y - rc.Top + lineH;
    return total;
}
