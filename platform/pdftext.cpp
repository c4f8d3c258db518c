#include "pdftext.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPrinter>
#include <QRawFont>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace platform {

namespace {

bool isRadical(uint u) { return (u >= 0x2E80 && u <= 0x2EFF) || (u >= 0x2F00 && u <= 0x2FDF); }

// The ideograph a CJK radical supplement form stands for, as the common CJK fonts draw it;
// for fonts that can't be found on this machine. Kangxi radicals decompose to theirs.
constexpr std::pair<char16_t, char16_t> kSupplement[] = {
    {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E85, 0x4EBB}, {0x2E89, 0x5202}, {0x2E8B, 0x353E}, {0x2E8E, 0x5140},
    {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A}, {0x2E94, 0x5F51}, {0x2E95, 0x5F50},
    {0x2E96, 0x5FC4}, {0x2E98, 0x624C}, {0x2E99, 0x6535}, {0x2E9B, 0x65E1}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD},
    {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35}, {0x2EA3, 0x706C}, {0x2EA4, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA8, 0x72AD},
    {0x2EAB, 0x7F52}, {0x2EAD, 0x793B}, {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F}, {0x2EB1, 0x7F53}, {0x2EB3, 0x34C1},
    {0x2EB9, 0x8002}, {0x2EBA, 0x8080}, {0x2EBE, 0x8279}, {0x2EBF, 0x8279}, {0x2EC1, 0x864E}, {0x2EC2, 0x8864},
    {0x2EC3, 0x8980}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2}, {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D},
    {0x2ECB, 0x8F66}, {0x2ECC, 0x8FB6}, {0x2ECD, 0x8FB6}, {0x2ECE, 0x8FB6}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577},
    {0x2ED2, 0x9578}, {0x2ED3, 0x957F}, {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6},
    {0x2EDA, 0x9875}, {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963},
    {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F}, {0x2EE7, 0x5364},
    {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589}, {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F},
    {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99}, {0x2EF1, 0x9F9C}, {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F},
};

uint standardIdeograph(uint radical) {
    for (const auto& [r, u] : kSupplement)
        if (r == radical) return u;
    const QString n = QString(QChar(char16_t(radical))).normalized(QString::NormalizationForm_KC);
    return n.size() == 1 && !isRadical(n.at(0).unicode()) ? n.at(0).unicode() : radical;
}

// A TrueType font as Qt embeds a subset of one: glyph outlines with their advances.
class SubsetFont {
public:
    struct Glyph {
        QRect box;                  // font units, y up
        int advance = 0;
        std::vector<QPoint> points;  // every outline point, on and off the curve
    };
    explicit SubsetFont(const QByteArray& data) : d_(data) {
        const int tables = u16(4);
        for (int i = 0; i < tables; ++i) {
            const qsizetype at = 12 + 16 * qsizetype(i);
            const QByteArray tag = d_.mid(at, 4);
            const qsizetype offset = u32(at + 8), length = u32(at + 12);
            if (offset + length > d_.size()) continue;
            if (tag == "head") head_ = offset;
            if (tag == "hhea") hhea_ = offset;
            if (tag == "maxp") maxp_ = offset;
            if (tag == "hmtx") hmtx_ = offset;
            if (tag == "loca") loca_ = offset;
            if (tag == "glyf") glyf_ = offset;
        }
        if (head_ < 0 || hhea_ < 0 || maxp_ < 0 || hmtx_ < 0 || loca_ < 0 || glyf_ < 0) head_ = -1;
    }
    bool isValid() const { return head_ >= 0 && unitsPerEm() > 0; }
    int unitsPerEm() const { return u16(head_ + 18); }
    int glyphCount() const { return isValid() ? u16(maxp_ + 4) : 0; }

    std::optional<Glyph> glyph(int id) const {
        if (id < 0 || id >= glyphCount()) return std::nullopt;
        const bool longOffsets = u16(head_ + 50) != 0;
        const auto loca = [&](int i) {
            return longOffsets ? u32(loca_ + 4 * qsizetype(i)) : 2 * qsizetype(u16(loca_ + 2 * qsizetype(i)));
        };
        Glyph g;
        const int metrics = u16(hhea_ + 34);
        if (metrics > 0) g.advance = u16(hmtx_ + 4 * qsizetype(std::min(id, metrics - 1)));
        const qsizetype at = glyf_ + loca(id), end = glyf_ + loca(id + 1);
        if (end <= at) return g;  // no outline (a blank)
        if (end > d_.size()) return std::nullopt;
        const int contours = i16(at);
        g.box = QRect(QPoint(i16(at + 2), i16(at + 4)), QPoint(i16(at + 6), i16(at + 8)));
        if (contours < 0) return g;  // composite: its box only
        qsizetype p = at + 10;
        const int count = contours > 0 ? u16(p + 2 * qsizetype(contours - 1)) + 1 : 0;
        p += 2 * qsizetype(contours);
        p += 2 + u16(p);  // instructions
        std::vector<uint8_t> flags;
        while (int(flags.size()) < count && p < end) {
            const uint8_t f = uint8_t(d_.at(p++));
            int repeat = 1;
            if ((f & 8) && p < end) repeat += uint8_t(d_.at(p++));
            for (int k = 0; k < repeat && int(flags.size()) < count; ++k) flags.push_back(f);
        }
        if (int(flags.size()) < count) return std::nullopt;
        g.points.resize(size_t(count));
        const auto coordinates = [&](uint8_t shortBit, uint8_t sameBit, bool isX) {
            int v = 0;
            for (int k = 0; k < count; ++k) {
                const uint8_t f = flags[size_t(k)];
                if (f & shortBit) {
                    const int delta = p < end ? uint8_t(d_.at(p)) : 0;
                    ++p;
                    v += (f & sameBit) ? delta : -delta;
                } else if (!(f & sameBit)) {
                    v += i16(p);
                    p += 2;
                }
                (isX ? g.points[size_t(k)].rx() : g.points[size_t(k)].ry()) = v;
            }
        };
        coordinates(2, 16, true);
        coordinates(4, 32, false);
        if (p > end) return std::nullopt;
        return g;
    }

private:
    int u16(qsizetype at) const {
        return at >= 0 && at + 2 <= d_.size() ? (uint8_t(d_.at(at)) << 8) | uint8_t(d_.at(at + 1)) : 0;
    }
    int i16(qsizetype at) const { return int16_t(uint16_t(u16(at))); }
    qsizetype u32(qsizetype at) const { return (qsizetype(u16(at)) << 16) | u16(at + 2); }

    QByteArray d_;
    qsizetype head_ = -1, hhea_ = -1, maxp_ = -1, hmtx_ = -1, loca_ = -1, glyf_ = -1;
};

// What the glyphs of one PDF font stand for, from the installed font of that name: the
// ideograph a radical's glyph also draws, the printable character of a control character's
// glyph, and the character of a glyph the font's cmap doesn't reach (the proportional digits
// CJK fonts put in Latin text). The font is the installed family whose name, without blanks,
// is the PDF font's name without its subset tag and style ("ABCDEF+NotoSansCJKjp-Regular" is
// "Noto Sans CJK JP").
class FontText {
public:
    explicit FontText(const QByteArray& baseFont) {
        QString name = QString::fromLatin1(baseFont);
        name.remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
        const QString style = name.section(QLatin1Char('-'), 1);
        name = name.section(QLatin1Char('-'), 0, 0).toLower();
        for (const QString& family : QFontDatabase::families()) {
            if (QString(family).remove(QLatin1Char(' ')).toLower() != name) continue;
            QFont font(family);
            for (const QString& s : QFontDatabase::styles(family))
                if (s.compare(style, Qt::CaseInsensitive) == 0) font = QFontDatabase::font(family, s, 12);
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setKerning(false);
            font_ = QRawFont::fromFont(font);
            shaping_ = font;
            break;
        }
    }
    uint ideograph(uint radical) {
        const auto it = cache_.constFind(radical);
        if (it != cache_.constEnd()) return *it;
        uint result = standardIdeograph(radical);
        if (font_.isValid()) {
            const quint32 glyph = glyphOf(radical);
            // The standard ideograph first, then the lowest unified ideograph on that glyph.
            if (glyph != 0 && glyphOf(result) != glyph) {
                const auto in = [](uint u) { return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF); };
                for (uint u = 0x3400; u <= 0x9FFF; ++u)
                    if (in(u) && glyphOf(u) == glyph) {
                        result = u;
                        break;
                    }
            }
        }
        cache_.insert(radical, result);
        return result;
    }
    // A control character's entry (Qt takes the lowest code point on a glyph, and the CJK fonts
    // draw the tab with the space's glyph): the lowest printable character on its glyph.
    uint printable(uint control) {
        if (font_.isValid()) {
            const quint32 glyph = glyphOf(control);
            if (glyph != 0)
                for (uint u = 0x20; u < 0x10000; ++u)
                    if (glyphOf(u) == glyph) return u;
        }
        return control >= 0x09 && control <= 0x0D ? 0x20 : control;
    }
    // The character the font draws with the given glyph of its subset, by its outline; 0 when
    // none of the glyphs the font puts in place of a character matches it clearly.
    uint characterOf(const SubsetFont::Glyph& glyph, int unitsPerEm) {
        if (!font_.isValid()) return 0;
        if (!alternatesFilled_) fillAlternates();
        QRawFont sized = font_;
        sized.setPixelSize(unitsPerEm);
        // Most of the outline's ends, and clearly more than any other glyph's ("6" and "9" may
        // share box and advance).
        uint best = 0;
        double bestScore = 0, second = 0;
        for (const auto& [character, g] : alternates_) {
            const double score = similarity(sized, g, glyph);
            if (score > bestScore) {
                second = bestScore;
                best = character;
                bestScore = score;
            } else {
                second = std::max(second, score);
            }
        }
        return bestScore >= 0.6 && second < bestScore - 0.2 ? best : 0;
    }

private:
    quint32 glyphOf(uint u) {
        if (bmpGlyphs_.empty()) {
            // Every glyph of the Basic Multilingual Plane at once: far cheaper than one by one.
            QString all(0x10000, QChar(0x20));
            for (uint v = 0; v < 0x10000; ++v)
                if (!QChar::isSurrogate(v)) all[v] = QChar(char16_t(v));
            bmpGlyphs_.assign(0x10000, 0);
            int n = int(all.size());
            font_.glyphIndexesForChars(all.constData(), n, bmpGlyphs_.data(), &n);
            for (uint v = 0xD800; v <= 0xDFFF; ++v) bmpGlyphs_[v] = 0;
        }
        return u < 0x10000 ? bmpGlyphs_[u] : 0;
    }
    // The glyphs that shaping puts in place of Latin-1 characters in Latin and in Chinese text,
    // where they differ from the cmap's.
    void fillAlternates() {
        alternatesFilled_ = true;
        QString characters;
        for (uint u = 0x21; u <= 0xFF; ++u)
            if (u < 0x7F || (u > 0xA0 && u != 0xAD)) characters += QChar(char16_t(u));
        QFont font = shaping_;
        font.setPixelSize(100);
        for (const QChar around : {QChar(u'a'), QChar(u'中')}) {
            QString text;
            for (const QChar c : characters) text += QString(around) + c + around + QLatin1Char(' ');
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (qsizetype i = 0; i < characters.size(); ++i) {
                const uint u = characters.at(i).unicode();
                const QList<QGlyphRun> runs = layout.glyphRuns(int(4 * i + 1), 1);
                if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1) continue;
                if (runs[0].rawFont().familyName() != font_.familyName()) continue;
                const quint32 g = runs[0].glyphIndexes().first();
                if (g == 0 || g == glyphOf(u)) continue;
                if (std::find(alternates_.begin(), alternates_.end(), std::pair{u, g}) == alternates_.end())
                    alternates_.emplace_back(u, g);
            }
        }
    }
    // How well a glyph of the installed font matches one of the subset: 0 unless box and advance
    // agree, else the share of the outline's on-curve points found in the subset glyph (Qt turns
    // curves into quadratic ones but keeps their ends).
    static double similarity(const QRawFont& font, quint32 g, const SubsetFont::Glyph& sub) {
        constexpr int kSlack = 3;  // font units of the subset; Qt rounds when it scales
        const quint32 glyphs[] = {g};
        QPointF advance;
        font.advancesForGlyphIndexes(glyphs, &advance, 1, QRawFont::UseDesignMetrics);
        if (std::abs(advance.x() - sub.advance) > kSlack) return 0;
        const QPainterPath path = font.pathForGlyph(g);
        if (path.isEmpty()) return sub.points.empty() ? 1 : 0;
        const QRectF r = path.boundingRect();
        if (std::abs(r.left() - sub.box.left()) > kSlack || std::abs(r.right() - sub.box.right()) > kSlack ||
            std::abs(-r.bottom() - sub.box.top()) > kSlack || std::abs(-r.top() - sub.box.bottom()) > kSlack)
            return 0;
        int ends = 0, found = 0;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const bool curveEnd = e.type == QPainterPath::CurveToDataElement && i >= 2 &&
                                  path.elementAt(i - 2).type == QPainterPath::CurveToElement;
            if (e.type != QPainterPath::MoveToElement && e.type != QPainterPath::LineToElement && !curveEnd)
                continue;
            ++ends;
            for (const QPoint& p : sub.points)
                if (std::abs(p.x() - e.x) <= kSlack && std::abs(p.y() + e.y) <= kSlack) {
                    ++found;
                    break;
                }
        }
        return ends > 0 ? double(found) / ends : 0;
    }

    QRawFont font_;
    QFont shaping_;
    std::vector<quint32> bmpGlyphs_;
    QHash<uint, uint> cache_;
    bool alternatesFilled_ = false;
    std::vector<std::pair<uint, quint32>> alternates_;  // character, its glyph in running text
};

QByteArray hex4(uint u) { return QByteArray::number(u, 16).toUpper().rightJustified(4, '0'); }

bool isLigature(uint u) { return u >= 0xFB00 && u <= 0xFB06; }
bool isControl(uint u) { return u >= 0x01 && u < 0x20; }

// Whether an entry names what no one reads there: a radical, a ligature (ff, fi, fl, ffi, ffl,
// long st, st) or a control character with a printable twin.
bool needsMend(uint u, FontText& font) {
    return isRadical(u) || isLigature(u) || (isControl(u) && font.printable(u) != u);
}

// What an entry should read: a radical's ideograph, a ligature's letters, a control
// character's printable twin.
QString mendedEntry(uint u, FontText& font) {
    if (isRadical(u)) return QString::fromLatin1(hex4(font.ideograph(u)));
    if (isControl(u)) return QString::fromLatin1(hex4(font.printable(u)));
    if (!isLigature(u)) return QString::fromLatin1(hex4(u));
    QString out;
    for (const QChar c : QString(QChar(char16_t(u))).normalized(QString::NormalizationForm_KC))
        out += QString::fromLatin1(hex4(c.unicode()));
    return out;
}

// The codes a CMap has an entry for.
std::vector<bool> mappedCodes(const QByteArray& cmap) {
    static const QRegularExpression section(QStringLiteral("begin(bfrange|bfchar)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]*>|\\[[^\\]]*\\])"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<[0-9A-Fa-f]*>"));
    std::vector<bool> mapped(0x10000, false);
    const QString text = QString::fromLatin1(cmap);
    for (auto it = section.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const bool isRange = m.captured(1) == QLatin1String("bfrange");
        for (auto e = (isRange ? range : single).globalMatch(m.captured(2)); e.hasNext();) {
            const auto entry = e.next();
            const uint lo = entry.captured(1).toUInt(nullptr, 16);
            const uint hi = isRange ? entry.captured(2).toUInt(nullptr, 16) : lo;
            for (uint c = lo; c <= hi && c < mapped.size(); ++c) mapped[c] = true;
        }
    }
    return mapped;
}

// The CMap with every entry that names a radical, a ligature or a control character mapped,
// and the given entries added; empty when nothing changes.
QByteArray mendCMap(const QByteArray& cmap, FontText& font, const std::vector<std::pair<uint, uint>>& added) {
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression one(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    static const QRegularExpression pair(QStringLiteral("(<[0-9A-Fa-f]+>\\s*)<([0-9A-Fa-f]{4})>"));
    const QString text = QString::fromLatin1(cmap);
    QString out;
    bool changed = false;
    const auto mapAll = [&](const QString& entries, const QRegularExpression& re, int group) {
        QString result;
        qsizetype last = 0;
        for (auto it = re.globalMatch(entries); it.hasNext();) {
            const auto m = it.next();
            const uint u = m.captured(group).toUInt(nullptr, 16);
            if (!needsMend(u, font)) continue;
            result += entries.mid(last, m.capturedStart(group) - last);
            result += mendedEntry(u, font);
            last = m.capturedEnd(group);
            changed = true;
        }
        return result + entries.mid(last);
    };
    qsizetype at = 0;
    while (true) {
        const qsizetype r = text.indexOf(QLatin1String("beginbfrange"), at);
        const qsizetype c = text.indexOf(QLatin1String("beginbfchar"), at);
        if (r < 0 && c < 0) break;
        const bool isRange = r >= 0 && (c < 0 || r < c);
        const qsizetype begin = isRange ? r + 12 : c + 11;
        const qsizetype end = text.indexOf(isRange ? QLatin1String("endbfrange") : QLatin1String("endbfchar"), begin);
        if (end < 0) break;
        out += text.mid(at, begin - at);
        const QString body = text.mid(begin, end - begin);
        if (!isRange) {
            out += mapAll(body, pair, 2);
        } else {
            qsizetype last = 0;
            for (auto it = range.globalMatch(body); it.hasNext();) {
                const auto m = it.next();
                out += body.mid(last, m.capturedStart(0) - last);
                last = m.capturedEnd(0);
                if (m.capturedStart(5) >= 0) {
                    out += body.mid(m.capturedStart(0), m.capturedStart(5) - m.capturedStart(0));
                    out += mapAll(m.captured(5), one, 1) + QLatin1Char(']');
                    continue;
                }
                // A run of consecutive characters: written out one by one when one needs mending.
                const uint lo = m.captured(1).toUInt(nullptr, 16), hi = m.captured(2).toUInt(nullptr, 16);
                const QString dst = m.captured(4);
                const uint first = dst.toUInt(nullptr, 16);
                bool mend = false;
                if (dst.size() == 4 && hi >= lo)
                    for (uint k = 0; k <= hi - lo && !mend; ++k) mend = needsMend(first + k, font);
                if (!mend) {
                    out += m.captured(0);
                    continue;
                }
                QString list;
                for (uint k = 0; k <= hi - lo; ++k) {
                    const uint u = first + k;
                    list += QLatin1Char('<') + mendedEntry(u, font) + QStringLiteral("> ");
                }
                out += QStringLiteral("<%1> <%2> [%3]").arg(m.captured(1), m.captured(2), list);
                changed = true;
            }
            out += body.mid(last);
        }
        out += text.mid(end, isRange ? 10 : 9);
        at = end + (isRange ? 10 : 9);
    }
    out += text.mid(at);
    if (!added.empty()) {
        // At most 100 entries a section.
        QString sections;
        for (size_t i = 0; i < added.size(); i += 100) {
            const size_t n = std::min<size_t>(100, added.size() - i);
            sections += QStringLiteral("%1 beginbfchar\n").arg(n);
            for (size_t k = i; k < i + n; ++k)
                sections += QStringLiteral("<%1> <%2>\n")
                                .arg(QString::fromLatin1(hex4(added[k].first)), QString::fromLatin1(hex4(added[k].second)));
            sections += QStringLiteral("endbfchar\n");
        }
        const qsizetype endcmap = out.lastIndexOf(QLatin1String("endcmap"));
        if (endcmap < 0) return {};
        out.insert(endcmap, sections);
        changed = true;
    }
    if (!changed) return {};
    return out.toLatin1();
}

// ---- Reading the PDF ----
// Latin-1 text of the file keeps every byte at its offset.
class PdfObjects {
public:
    explicit PdfObjects(const QByteArray& pdf) : pdf_(pdf), text_(QString::fromLatin1(pdf)) {}
    const QString& text() const { return text_; }

    // Where the newest copy of object `n` starts after its "n 0 obj" (an incremental update
    // appends the newer one); -1 when there is none. The same bytes inside another object's
    // binary stream don't start a dictionary or a number.
    qsizetype object(int n) const {
        const QString head = QStringLiteral("\n%1 0 obj").arg(n);
        for (qsizetype at = text_.lastIndexOf(head); at >= 0;
             at = at > 0 ? text_.lastIndexOf(head, at - 1) : -1) {
            qsizetype p = at + head.size();
            while (p < text_.size() && text_.at(p).isSpace()) ++p;
            if (p < text_.size() && (text_.at(p) == QLatin1Char('<') || text_.at(p).isDigit())) return p;
        }
        return -1;
    }
    // The dictionary text of object `n`, up to its stream or its end.
    QString dictionary(int n) const {
        const qsizetype at = object(n);
        if (at < 0) return {};
        qsizetype end = text_.indexOf(QLatin1String("endobj"), at);
        const qsizetype stream = text_.indexOf(QLatin1String("stream"), at);
        if (stream >= 0 && (end < 0 || stream < end)) end = stream;
        return end < 0 ? QString() : text_.mid(at, end - at);
    }
    static int reference(const QString& dict, const QString& key) {
        const QRegularExpression re(QStringLiteral("/%1\\s*\\[?\\s*(\\d+)\\s+0\\s+R").arg(key));
        const auto m = re.match(dict);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // The decoded data of stream object `n`; empty when it can't be read.
    QByteArray stream(int n) const {
        static const QRegularExpression start(QStringLiteral("stream\\r?\\n"));
        static const QRegularExpression direct(QStringLiteral("/Length\\s+(\\d+)(\\s+0\\s+R)?"));
        const QString dict = dictionary(n);
        const auto len = direct.match(dict);
        const qsizetype at = object(n);
        if (!len.hasMatch() || at < 0) return {};
        qsizetype length = len.captured(1).toLongLong();
        if (len.capturedStart(2) >= 0) {
            const qsizetype l = object(int(length));
            if (l < 0) return {};
            length = text_.mid(l, 24).section(QRegularExpression(QStringLiteral("\\D")), 0, 0).toLongLong();
        }
        const auto s = start.match(text_, at + dict.size(), QRegularExpression::NormalMatch,
                                   QRegularExpression::AnchorAtOffsetMatchOption);
        if (!s.hasMatch() || length <= 0 || s.capturedEnd(0) + length > pdf_.size()) return {};
        QByteArray data = pdf_.mid(s.capturedEnd(0), length);
        if (!dict.contains(QLatin1String("/FlateDecode"))) return dict.contains(QLatin1String("/Filter")) ? QByteArray() : data;
        // qUncompress wants the size first; it grows past a wrong one.
        static const QRegularExpression size(QStringLiteral("/Length1\\s+(\\d+)"));
        const quint32 expected = quint32(std::min<qint64>(size.match(dict).captured(1).toLongLong(), 1 << 28));
        QByteArray framed(4, '\0');
        for (int i = 0; i < 4; ++i) framed[i] = char((expected >> (24 - 8 * i)) & 0xFF);
        return qUncompress(framed + data);
    }

private:
    const QByteArray& pdf_;
    QString text_;
};

// The highest code of a CID font's /W array (Qt writes "/W [0 [w0 w1 ...] ...]").
int highestCode(const QString& dict) {
    static const QRegularExpression widths(QStringLiteral("/W\\s*\\["));
    const auto w = widths.match(dict);
    if (!w.hasMatch()) return -1;
    qsizetype p = w.capturedEnd(0);
    long highest = -1;
    std::vector<long> numbers;  // of the current top-level entry
    const auto number = [&]() {
        qsizetype e = p;
        while (e < dict.size() && (dict.at(e).isDigit() || dict.at(e) == QLatin1Char('.') || dict.at(e) == QLatin1Char('-'))) ++e;
        const long v = long(dict.mid(p, e - p).toDouble());
        p = e;
        return v;
    };
    while (p < dict.size()) {
        const QChar c = dict.at(p);
        if (c == QLatin1Char(']')) break;
        if (c == QLatin1Char('[')) {
            // first [w ...]: the codes first, first + 1, ...
            ++p;
            long count = 0;
            while (p < dict.size() && dict.at(p) != QLatin1Char(']')) {
                if (dict.at(p).isDigit() || dict.at(p) == QLatin1Char('-')) {
                    number();
                    ++count;
                } else {
                    ++p;
                }
            }
            ++p;
            if (!numbers.empty()) highest = std::max(highest, numbers.back() + count - 1);
            numbers.clear();
        } else if (c.isDigit() || c == QLatin1Char('-')) {
            numbers.push_back(number());
            if (numbers.size() == 3) {  // first last w
                highest = std::max(highest, numbers[1]);
                numbers.clear();
            }
        } else {
            ++p;
        }
    }
    return int(std::min(highest, 0xFFFFL));
}

// The ToUnicode table of one Type0 font, mended; empty when it needs nothing.
QByteArray mendFont(const PdfObjects& pdf, const QString& font, const QByteArray& cmap) {
    static const QRegularExpression baseFont(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]()]+)"));
    const auto name = baseFont.match(font);
    FontText text(name.hasMatch() ? name.captured(1).toLatin1() : QByteArray());
    // Glyphs with no entry: Qt gives none to a glyph the font's cmap doesn't reach.
    std::vector<std::pair<uint, uint>> added;
    const QString cid = pdf.dictionary(PdfObjects::reference(font, QStringLiteral("DescendantFonts")));
    const int highest = highestCode(cid);
    if (highest > 0 && cid.contains(QLatin1String("/CIDToGIDMap /Identity"))) {
        const std::vector<bool> mapped = mappedCodes(cmap);
        std::vector<uint> missing;
        for (int code = 1; code <= highest; ++code)
            if (!mapped[size_t(code)]) missing.push_back(uint(code));
        if (!missing.empty()) {
            const QString descriptor = pdf.dictionary(PdfObjects::reference(cid, QStringLiteral("FontDescriptor")));
            const SubsetFont subset(pdf.stream(PdfObjects::reference(descriptor, QStringLiteral("FontFile2"))));
            if (subset.isValid())
                for (const uint code : missing)
                    if (const auto glyph = subset.glyph(int(code)))
                        if (const uint u = text.characterOf(*glyph, subset.unitsPerEm())) added.emplace_back(code, u);
        }
    }
    return mendCMap(cmap, text, added);
}

}  // namespace

QByteArray MendPdfText(const QByteArray& pdf) {
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression stream(QStringLiteral("<<\\s*/Length\\s+(\\d+)\\s*>>\\s*stream\\r?\\n"));
    static const QRegularExpression trailer(QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref\\s+(\\d+)\\s*%%EOF\\s*$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const PdfObjects objects(pdf);
    const QString& text = objects.text();
    // The newest trailer: a mended file has one after each update.
    const qsizetype last = text.lastIndexOf(QLatin1String("trailer"));
    if (last < 0 || last < text.size() - 4096) return pdf;
    const auto tail = trailer.match(text, last, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
    if (!tail.hasMatch()) return pdf;
    std::map<int, QByteArray> mended;  // object number -> its new body
    for (auto it = toUnicode.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int object = m.captured(1).toInt();
        if (mended.count(object)) continue;
        // The font is the object that names the table.
        const qsizetype fontStart = text.lastIndexOf(QLatin1String(" obj"), m.capturedStart(0));
        const qsizetype fontEnd = text.indexOf(QLatin1String("endobj"), m.capturedEnd(0));
        if (fontStart < 0 || fontEnd < 0) continue;
        const QString font = text.mid(fontStart, fontEnd - fontStart);
        const qsizetype at = objects.object(object);
        if (at < 0) continue;
        const auto s = stream.match(text, at, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
        if (!s.hasMatch()) continue;  // not the plain stream Qt writes
        const qsizetype length = s.captured(1).toLongLong();
        if (s.capturedEnd(0) + length > pdf.size()) continue;
        const QByteArray cmap = mendFont(objects, font, pdf.mid(s.capturedEnd(0), length));
        if (!cmap.isEmpty()) mended[object] = cmap;
    }
    if (mended.empty()) return pdf;

    // An incremental update: the new tables, their cross-reference entries and a trailer that
    // points back to the previous one.
    QByteArray out = pdf;
    if (!out.endsWith('\n')) out += '\n';
    std::vector<std::pair<int, qsizetype>> offsets;
    for (const auto& [object, cmap] : mended) {
        offsets.emplace_back(object, out.size());
        out += QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) +
               " >>\nstream\n" + cmap + "\nendstream\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n";
    for (const auto& [object, offset] : offsets)
        out += QByteArray::number(object) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') +
               " 00000 n \n";
    QString dict = tail.captured(1);
    dict.remove(QRegularExpression(QStringLiteral("/Prev\\s+\\d+")));
    out += "trailer\n<<" + dict.toLatin1() + " /Prev " + tail.captured(2).toLatin1() + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

bool MendPrintedPdf(const QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return true;
    QFile in(printer.outputFileName());
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray pdf = in.readAll();
    in.close();
    const QByteArray mended = MendPdfText(pdf);
    if (mended.size() == pdf.size()) return true;
    QSaveFile out(printer.outputFileName());
    return out.open(QIODevice::WriteOnly) && out.write(mended) == mended.size() && out.commit();
}

}  // namespace platform
