#include "pdftext.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <map>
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

// Maps a font's radicals to the ideographs it draws with the same glyph. The font is the
// installed family whose name, without blanks, is the PDF font's name without its subset tag
// and style ("ABCDEF+NotoSansCJKjp-Regular" is "Noto Sans CJK JP").
class RadicalMap {
public:
    explicit RadicalMap(const QByteArray& baseFont) {
        QString name = QString::fromLatin1(baseFont);
        name.remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
        name = name.section(QLatin1Char('-'), 0, 0).toLower();
        for (const QString& family : QFontDatabase::families()) {
            if (QString(family).remove(QLatin1Char(' ')).toLower() != name) continue;
            font_ = QRawFont::fromFont(QFont(family));
            break;
        }
    }
    uint map(uint radical) {
        const auto it = cache_.constFind(radical);
        if (it != cache_.constEnd()) return *it;
        uint result = standardIdeograph(radical);
        if (font_.isValid()) {
            const quint32 glyph = glyphOf(radical);
            // The standard ideograph first, then the lowest unified ideograph on that glyph.
            if (glyph != 0 && glyphOf(result) != glyph) {
                if (ideographGlyphs_.empty()) fillIdeographs();
                for (size_t i = 0; i < ideographGlyphs_.size(); ++i)
                    if (ideographGlyphs_[i] == glyph) {
                        result = ideographAt(i);
                        break;
                    }
            }
        }
        cache_.insert(radical, result);
        return result;
    }

private:
    // Extension A and the unified ideographs, in code point order.
    static constexpr uint kFirstA = 0x3400, kLastA = 0x4DBF, kFirst = 0x4E00, kLast = 0x9FFF;
    static uint ideographAt(size_t i) {
        const uint a = kLastA - kFirstA + 1;
        return i < a ? kFirstA + uint(i) : kFirst + uint(i - a);
    }
    quint32 glyphOf(uint u) const {
        const QChar c{char16_t(u)};
        quint32 glyph = 0;
        int n = 1;
        return font_.glyphIndexesForChars(&c, 1, &glyph, &n) ? glyph : 0;
    }
    void fillIdeographs() {
        QString all;
        for (uint u = kFirstA; u <= kLastA; ++u) all += QChar(char16_t(u));
        for (uint u = kFirst; u <= kLast; ++u) all += QChar(char16_t(u));
        ideographGlyphs_.assign(size_t(all.size()), 0);
        int n = int(all.size());
        font_.glyphIndexesForChars(all.constData(), n, ideographGlyphs_.data(), &n);
    }

    QRawFont font_;
    std::vector<quint32> ideographGlyphs_;
    QHash<uint, uint> cache_;
};

QByteArray hex4(uint u) { return QByteArray::number(u, 16).toUpper().rightJustified(4, '0'); }

// Latin ligatures (ff, fi, fl, ffi, ffl, long st, st): the fonts' ligature glyphs name them.
bool isLigature(uint u) { return u >= 0xFB00 && u <= 0xFB06; }
bool needsMend(uint u) { return isRadical(u) || isLigature(u); }

// What an entry should read: a radical's ideograph, a ligature's letters.
QString mendedEntry(uint u, RadicalMap& radicals) {
    if (isRadical(u)) return QString::fromLatin1(hex4(radicals.map(u)));
    if (!isLigature(u)) return QString::fromLatin1(hex4(u));
    QString out;
    for (const QChar c : QString(QChar(char16_t(u))).normalized(QString::NormalizationForm_KC))
        out += QString::fromLatin1(hex4(c.unicode()));
    return out;
}

// The CMap with every single-character entry that names a radical or a ligature mapped; empty
// when none does.
QByteArray mendCMap(const QByteArray& cmap, RadicalMap& radicals) {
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
            if (!needsMend(u)) continue;
            result += entries.mid(last, m.capturedStart(group) - last);
            result += mendedEntry(u, radicals);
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
                // A run of consecutive characters: written out one by one when it holds a radical.
                const uint lo = m.captured(1).toUInt(nullptr, 16), hi = m.captured(2).toUInt(nullptr, 16);
                const QString dst = m.captured(4);
                const uint first = dst.toUInt(nullptr, 16);
                bool radical = false;
                if (dst.size() == 4 && hi >= lo)
                    for (uint k = 0; k <= hi - lo && !radical; ++k) radical = needsMend(first + k);
                if (!radical) {
                    out += m.captured(0);
                    continue;
                }
                QString list;
                for (uint k = 0; k <= hi - lo; ++k) {
                    const uint u = first + k;
                    list += QLatin1Char('<') + mendedEntry(u, radicals) + QStringLiteral("> ");
                }
                out += QStringLiteral("<%1> <%2> [%3]").arg(m.captured(1), m.captured(2), list);
                changed = true;
            }
            out += body.mid(last);
        }
        out += text.mid(end, isRange ? 10 : 9);
        at = end + (isRange ? 10 : 9);
    }
    if (!changed) return {};
    return (out + text.mid(at)).toLatin1();
}

}  // namespace

QByteArray MendPdfText(const QByteArray& pdf) {
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression stream(QStringLiteral("<<\\s*/Length\\s+(\\d+)\\s*>>\\s*stream\\r?\\n"));
    static const QRegularExpression baseFont(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]()]+)"));
    static const QRegularExpression trailer(
        QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref\\s+(\\d+)\\s*%%EOF\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 keeps every byte at its offset.
    const QString text = QString::fromLatin1(pdf);
    const auto tail = trailer.match(text, std::max<qsizetype>(0, text.size() - 4096));
    if (!tail.hasMatch()) return pdf;
    std::map<int, QByteArray> mended;  // object number -> its new body
    for (auto it = toUnicode.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int object = m.captured(1).toInt();
        if (mended.count(object)) continue;
        // The font is the object that names the table.
        const qsizetype fontStart = text.lastIndexOf(QLatin1String(" obj"), m.capturedStart(0));
        const auto font = baseFont.match(text.mid(fontStart, m.capturedStart(0) - fontStart));
        // The object's header; the same bytes inside another object's binary stream don't
        // start a plain stream.
        const QString head = QStringLiteral("\n%1 0 obj").arg(object);
        QRegularExpressionMatch s;
        for (qsizetype start = text.indexOf(head); start >= 0 && !s.hasMatch();
             start = text.indexOf(head, start + 1)) {
            qsizetype at = start + head.size();
            while (at < text.size() && text.at(at).isSpace()) ++at;
            s = stream.match(text, at, QRegularExpression::NormalMatch,
                             QRegularExpression::AnchorAtOffsetMatchOption);
        }
        if (!s.hasMatch()) continue;  // not the plain stream Qt writes
        const qsizetype length = s.captured(1).toLongLong();
        if (s.capturedEnd(0) + length > pdf.size()) continue;
        RadicalMap radicals(font.hasMatch() ? font.captured(1).toLatin1() : QByteArray());
        const QByteArray cmap = mendCMap(pdf.mid(s.capturedEnd(0), length), radicals);
        if (!cmap.isEmpty()) mended[object] = cmap;
    }
    if (mended.empty()) return pdf;

    // An incremental update: the new tables, their cross-reference entries and a trailer that
    // points back to the original one.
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
