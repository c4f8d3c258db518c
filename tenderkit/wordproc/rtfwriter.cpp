// RTF writer: GBK text as \'hh pairs (\uN for characters outside GBK), headings as styles
// with outline levels, section breaks, header and page-number footer, the contents table as
// a TOC field with its result.
#include "codec.h"
#include "docpicture.h"
#include "fileformats.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <cmath>

namespace wp {

namespace {

int twips(double points) { return int(std::lround(points * 20.0)); }

void appendInt(QByteArray& out, const char* word, long long value) {
    out += word;
    out += QByteArray::number(value);
}

const char kHex[] = "0123456789abcdef";

void appendHexByte(QByteArray& out, uchar v) {
    out += "\\'";
    out += kHex[v >> 4];
    out += kHex[v & 15];
}

// Escapes text for RTF; one encoder call per run keeps long documents fast. A name (of a font)
// holds no breaks or tabs as such: its control characters are written as bytes, which the
// font table reads back as they were.
enum class TextKind { Body, Name };
void appendText(QByteArray& out, const QString& text, TextKind kind = TextKind::Body) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u < 0x20 && kind == TextKind::Name) {
            appendHexByte(out, uchar(u));
            ++i;
            continue;
        }
        if (u < 0x80) {
            switch (u) {
            case '\\': out += "\\\\"; break;
            case '{': out += "\\{"; break;
            case '}': out += "\\}"; break;
            case '\t': out += "\\tab "; break;
            case '\n':
            case '\r': out += "\\line "; break;
            default:
                if (u >= 0x20) out += char(u);
            }
            ++i;
            continue;
        }
        if (c == QChar::LineSeparator && kind == TextKind::Body) {
            out += "\\line ";
            ++i;
            continue;
        }
        // A stretch of non-ASCII characters, encoded at once.
        qsizetype j = i;
        while (j < n && text.at(j).unicode() >= 0x80 && (text.at(j) != QChar::LineSeparator || kind == TextKind::Name)) ++j;
        const QString part = text.mid(i, j - i);
        const QByteArray bytes = gbk::encode(part);
        qsizetype b = 0;
        qsizetype k = 0;  // index into part
        // By code points: a supplementary character may have a two-byte code (FE 6C) as well
        // as a four-byte one.
        while (k < part.size() && b < bytes.size()) {
            const int units = part.at(k).isHighSurrogate() && k + 1 < part.size() && part.at(k + 1).isLowSurrogate() ? 2 : 1;
            const uchar lead = uchar(bytes.at(b));
            const bool fourByte = b + 3 < bytes.size() && lead >= 0x81 && lead <= 0xFE &&
                                  uchar(bytes.at(b + 1)) >= 0x30 && uchar(bytes.at(b + 1)) <= 0x39;
            if (lead == 0x80) {  // the euro sign's single byte
                appendHexByte(out, lead);
                b += 1;
            } else if (fourByte || bytes.at(b) == '?' ||
                       (b + 1 < bytes.size() && gbk::isStandInPair(bytes.at(b), bytes.at(b + 1)))) {
                // Outside GBK: written as Unicode with "?" for readers that can't. So are the
                // pairs whose character GBK readers disagree on (a stand-in or what replaced it).
                for (int u2 = 0; u2 < units; ++u2) {
                    appendInt(out, "\\u", short(part.at(k + u2).unicode()));
                    out += '?';
                }
                b += fourByte ? 4 : bytes.at(b) == '?' ? 1 : 2;
            } else {
                appendHexByte(out, lead);
                if (b + 1 < bytes.size()) appendHexByte(out, uchar(bytes.at(b + 1)));
                b += 2;
            }
            k += units;
        }
        i = j;
    }
}

class Writer {
public:
    explicit Writer(const Document& doc) : doc_(doc), text_(doc.textDocument()) {}
    std::vector<QByteArray> run();

private:
    int fontIndex(const QTextCharFormat& f);
    int colorIndex(const QColor& c);
    void charProps(QByteArray& out, const QTextCharFormat& f);
    void paraProps(QByteArray& out, const QTextBlockFormat& f);
    void sectionProps(QByteArray& out, bool first, bool continuous);
    void picture(QByteArray& out, const QTextImageFormat& f);
    void runs(QByteArray& out, const QTextBlock& b);
    void table(QByteArray& out, const QTextTable* t);

    const Document& doc_;
    const QTextDocument* text_;
    QStringList fonts_;
    QHash<QString, int> fontIds_;
    std::vector<QRgb> colors_;
};

int Writer::fontIndex(const QTextCharFormat& f) {
    const QStringList families = f.fontFamilies().toStringList();
    const QString name = families.isEmpty() ? defaultFontName() : families.first();
    auto it = fontIds_.find(name);
    if (it != fontIds_.end()) return it.value();
    fonts_ << name;
    fontIds_.insert(name, int(fonts_.size()) - 1);
    return int(fonts_.size()) - 1;
}

int Writer::colorIndex(const QColor& c) {
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    for (size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i] == rgb) return int(i) + 1;
    colors_.push_back(rgb);
    return int(colors_.size());
}

void Writer::charProps(QByteArray& out, const QTextCharFormat& f) {
    // The font also as the East-Asian one, or Chinese text shows in the reader's default.
    const int font = fontIndex(f);
    appendInt(out, "\\dbch\\af", font);
    appendInt(out, "\\loch\\f", font);
    const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : kDefaultFontSize;
    appendInt(out, "\\fs", std::lround(size * 2));
    if (f.fontWeight() >= QFont::Bold) out += "\\b";
    if (f.fontItalic()) out += "\\i";
    if (f.fontUnderline()) {
        const int code = f.hasProperty(kUnderlineCode) ? f.intProperty(kUnderlineCode) : 1;
        switch (code) {
        case 2: out += "\\ulw"; break;
        case 3: out += "\\uldb"; break;
        case 4: out += "\\uld"; break;
        case 6: out += "\\ulth"; break;
        case 7: out += "\\uldash"; break;
        case 9: out += "\\uldashd"; break;
        case 10: out += "\\uldashdd"; break;
        case 11: out += "\\ulwave"; break;
        default: out += "\\ul"; break;
        }
    }
    if (f.fontStrikeOut()) out += "\\strike";
    if (f.boolProperty(kDoubleStrike)) out += "\\striked1";
    if (f.boolProperty(kEmboss)) out += "\\embo";
    if (f.boolProperty(kEngrave)) out += "\\impr";
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        appendInt(out, "\\cf", colorIndex(f.foreground().color()));
    const int raise = f.intProperty(kRaise);
    switch (f.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript:
        if (raise > 0) {
            // The proportion tells a reader that knows it to draw the raised text smaller.
            out += "{\\*\\updnprop5800}";
            appendInt(out, "\\up", raise);
        } else {
            out += "\\super";
        }
        break;
    case QTextCharFormat::AlignSubScript:
        if (raise > 0) {
            out += "{\\*\\updnprop5800}";
            appendInt(out, "\\dn", raise);
        } else {
            out += "\\sub";
        }
        break;
    default: break;
    }
}

void Writer::paraProps(QByteArray& out, const QTextBlockFormat& f) {
    out += "\\pard\\plain";
    const int level = f.headingLevel();
    if (f.hasProperty(kTocLevel)) {
        appendInt(out, "\\s", 9 + std::clamp(f.intProperty(kTocLevel), 1, 9));
    } else if (level > 0) {
        appendInt(out, "\\s", level);
        appendInt(out, "\\outlinelevel", level - 1);
    }
    const Qt::Alignment a = f.alignment();
    if (a & Qt::AlignHCenter) out += "\\qc";
    else if (a & Qt::AlignRight) out += "\\qr";
    else if (a & Qt::AlignJustify) out += "\\qj";
    else out += "\\ql";
    if (f.leftMargin() != 0) appendInt(out, "\\li", twips(f.leftMargin()));
    if (f.rightMargin() != 0) appendInt(out, "\\ri", twips(f.rightMargin()));
    if (f.textIndent() != 0) appendInt(out, "\\fi", twips(f.textIndent()));
    if (f.topMargin() != 0) appendInt(out, "\\sb", twips(f.topMargin()));
    if (f.bottomMargin() != 0) appendInt(out, "\\sa", twips(f.bottomMargin()));
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) out += "\\pagebb";
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (f.lineHeight() > 0) {
            appendInt(out, "\\sl", std::lround(f.lineHeight() * 240.0 / 100.0));
            out += "\\slmult1";
        }
        break;
    case QTextBlockFormat::FixedHeight:
        appendInt(out, "\\sl-", twips(f.lineHeight()));
        out += "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        appendInt(out, "\\sl", twips(f.lineHeight()));
        out += "\\slmult0";
        break;
    default: break;
    }
    for (const QTextOption::Tab& t : f.tabPositions()) {
        if (t.type == QTextOption::RightTab) out += "\\tqr";
        else if (t.type == QTextOption::CenterTab) out += "\\tqc";
        appendInt(out, "\\tx", twips(t.position));
    }
}

void Writer::sectionProps(QByteArray& out, bool first, bool continuous) {
    const PageSetupData& p = doc_.pageSetup();
    out += "\\sectd";
    if (!first) out += continuous ? "\\sbknone" : "\\sbkpage";
    appendInt(out, "\\pgwsxn", twips(p.width));
    appendInt(out, "\\pghsxn", twips(p.height));
    appendInt(out, "\\marglsxn", twips(p.left));
    appendInt(out, "\\margrsxn", twips(p.right));
    appendInt(out, "\\margtsxn", twips(p.top));
    appendInt(out, "\\margbsxn", twips(p.bottom));
    if (p.orientation == wdOrientLandscape) out += "\\lndscpsxn";
    // Where the engine prints them, so another word processor keeps the body where it is.
    appendInt(out, "\\headery", twips(p.headerY()));
    appendInt(out, "\\footery", twips(p.footerY()));
    // Only the document's first page can go without its number (and header).
    const bool titlePage = first && doc_.pageNumbers() && !doc_.firstPageNumber();
    if (titlePage) out += "\\titlepg";
    const QString header = doc_.headerText();
    if (!header.isEmpty()) {
        out += "{\\header\\pard\\plain\\qc\\brdrb\\brdrs\\brdrw10\\brsp20";
        appendInt(out, "\\f", fontIds_.value(defaultFontName()));
        out += "\\fs18 ";
        appendText(out, header);
        out += "\\par}";
    }
    if (doc_.pageNumbers()) {
        const int align = doc_.pageNumberAlignment();
        out += "{\\footer\\pard\\plain";
        out += align == 0 ? "\\ql" : align == 2 ? "\\qr" : "\\qc";
        appendInt(out, "\\f", fontIds_.value(defaultFontName()));
        out += "\\fs18 {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {1}}}\\par}";
    }
    if (titlePage) out += "{\\headerf\\pard\\plain\\par}{\\footerf\\pard\\plain\\par}";
    out += '\n';
}

void Writer::picture(QByteArray& out, const QTextImageFormat& f) {
    const PictureData picture = pictureData(text_, f);
    QByteArray data = picture.bytes;
    // A picture goes back in the form it came in; one placed without a form is PNG or JPEG.
    PictureForm form = PictureForm::parse(picture.form);
    if (!picture.formGiven) {
        if (data.startsWith("\x89PNG")) form.type = "pngblip";
        else if (data.startsWith("\xFF\xD8")) form.type = "jpegblip";
        else return;
    }
    form = PictureForm::parse(form.words());
    // Other word processors read no device bitmaps: the same pixels go as a device-independent one.
    if (form.kind == PictureKind::Ddb) {
        QSize size;
        const QByteArray dib = deviceBitmapAsDib(data, form, &size);
        if (!dib.isEmpty()) {
            data = dib;
            form = PictureForm::parse("\\dibitmap0\\picw" + QByteArray::number(size.width()) +
                                      "\\pich" + QByteArray::number(size.height()));
        }
    }
    const bool metafile = form.kind == PictureKind::Emf || form.kind == PictureKind::Wmf;
    // The extent other readers size a picture by when they ignore the goal.
    const double unit = metafile ? 2540.0 / 72.0 : 96.0 / 72.0;
    if (form.picw < 0) form.picw = int(std::lround(f.width() * unit));
    if (form.pich < 0) form.pich = int(std::lround(f.height() * unit));
    // A picture other readers can't read would stop them reading the whole file; it goes in
    // a destination they skip, which this reader opens. Judged with the extent written: a
    // metafile without one of its own is read by it, here and when the file opens again.
    const bool readable = pictureReadable(data, form);
    if (!readable) out += "{\\*\\keptpict";
    out += "{\\pict";
    out += form.words();
    appendInt(out, "\\picwgoal", twips(f.width()));
    appendInt(out, "\\pichgoal", twips(f.height()));
    out += '\n';
    const QByteArray hex = data.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out += hex.mid(i, 128);
        out += '\n';
    }
    out += readable ? "}" : "}}";
}

void Writer::runs(QByteArray& out, const QTextBlock& b) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat f = frag.charFormat();
        if (f.isImageFormat()) {
            for (int k = 0; k < frag.length(); ++k) picture(out, f.toImageFormat());
            continue;
        }
        // Each run states all of its format, so the paragraph's doesn't leak into it.
        out += "{\\plain";
        charProps(out, f);
        out += ' ';
        appendText(out, frag.text());
        out += '}';
    }
}

// Each row states its cells (edges, borders, merges) before their paragraphs, the form every
// word processor reads. A horizontally merged cell is one wider cell; a vertically merged one
// is its first cell (\clvmgf) and the empty ones below it (\clvmrg).
void Writer::table(QByteArray& out, const QTextTable* t) {
    const QTextTableFormat tf = t->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    const PageSetupData& p = doc_.pageSetup();
    const double body = (p.width - p.left - p.right) / kPointsPerTableUnit;
    auto twips = [](double units) { return int(std::lround(units * kTwipsPerTableUnit)); };
    const double left = tf.doubleProperty(kTableLeft);
    std::vector<int> edges;
    double x = left;
    for (int c = 0; c < t->columns(); ++c) {
        const bool fixed = c < widths.size() && widths[c].type() == QTextLength::FixedLength;
        x += fixed ? widths[c].rawValue() : body / t->columns();
        edges.push_back(twips(x));
    }
    static const char* const sides[4] = {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"};
    // The cells standing in a row: its own and those merged down from above, looked up once.
    struct Cell {
        QTextTableCell cell;
        QTextTableCellFormat format;
        int row, column, span, rowSpan;
    };
    std::vector<Cell> cells;
    QHash<int, QTextTableCellFormat> formats;  // cells share few: each is read once
    for (int r = 0; r < t->rows(); ++r) {
        cells.clear();
        for (int c = 0; c < t->columns();) {
            const QTextTableCell cell = t->cellAt(r, c);
            auto format = formats.find(cell.tableCellFormatIndex());
            if (format == formats.end())
                format = formats.insert(cell.tableCellFormatIndex(), cell.format().toTableCellFormat());
            const QTextTableCellFormat cf = *format;
            // Only a cell merged down from above needs its own row looked up.
            const int row = r > 0 && t->cellAt(r - 1, c) == cell ? cell.row() : r;
            const int span = std::clamp(cf.tableCellColumnSpan(), 1, t->columns() - c);
            cells.push_back(Cell{cell, cf, row, c, span, std::max(1, cf.tableCellRowSpan())});
            c += span;
        }
        out += "\\trowd";
        double gap = 0;
        double height = 0;
        for (const Cell& c : cells) {
            if (c.row != r) continue;
            gap = std::max(gap, c.format.leftPadding());
            if (c.format.hasProperty(kRowHeight) && height == 0) height = c.format.doubleProperty(kRowHeight);
        }
        appendInt(out, "\\trgaph", twips(gap));
        appendInt(out, "\\trleft", twips(left));
        if (r < tf.headerRowCount()) out += "\\trhdr";
        if (height != 0) appendInt(out, "\\trrh", twips(height));
        for (const Cell& c : cells) {
            if (c.rowSpan > 1) out += c.row == r ? "\\clvmgf" : "\\clvmrg";
            const QTextTableCellFormat& cf = c.format;
            const double w[4] = {cf.topBorder(), cf.leftBorder(), cf.bottomBorder(), cf.rightBorder()};
            const QTextFrameFormat::BorderStyle st[4] = {cf.topBorderStyle(), cf.leftBorderStyle(),
                                                         cf.bottomBorderStyle(), cf.rightBorderStyle()};
            // A vertical merge's top line is drawn by its first cell, its bottom by its last.
            const bool topRow = c.row == r, bottomRow = c.row + c.rowSpan - 1 == r;
            for (int k = 0; k < 4; ++k) {
                if (!(w[k] > 0) || st[k] == QTextFrameFormat::BorderStyle_None) continue;
                if ((k == 0 && !topRow) || (k == 2 && !bottomRow)) continue;
                out += sides[k];
                appendInt(out, "\\brdrs\\brdrw", std::clamp(twips(w[k]), 1, 150));
            }
            appendInt(out, "\\cellx", edges[size_t(c.column + c.span - 1)]);
        }
        out += '\n';
        for (const Cell& c : cells) {
            if (c.row != r) {
                out += "\\pard\\plain\\intbl\\cell\n";
                continue;
            }
            const int lastPosition = c.cell.lastPosition();
            for (QTextBlock b = text_->findBlock(c.cell.firstPosition()); b.isValid(); b = b.next()) {
                paraProps(out, b.blockFormat());
                out += "\\intbl";
                charProps(out, b.charFormat());
                out += ' ';
                runs(out, b);
                if (b.position() + b.length() - 1 >= lastPosition) break;
                out += "\\par\n";
            }
            out += "\\cell\n";
        }
        out += "\\row\n";
    }
}

std::vector<QByteArray> Writer::run() {
    fontIndex(QTextCharFormat());  // \f0 is the body font
    for (int i = 1; i <= 16; ++i) colors_.push_back(colorForIndex(i).rgb() & 0xFFFFFF);

    // The body goes in parts of about a megabyte, behind the head that is known only once the
    // body has named its fonts and colours: no part grows to twice its size, and a file is
    // written part by part without the whole text in one piece beside them.
    constexpr qsizetype kPart = 1 << 20;
    std::vector<QByteArray> parts(1);
    QByteArray body;
    body.reserve(kPart + kPart / 4);
    sectionProps(body, true, false);
    bool inToc = false;
    for (QTextBlock b = text_->begin(); b.isValid(); b = b.next()) {
        if (body.size() >= kPart) {
            parts.push_back(std::move(body));
            body = QByteArray();
            body.reserve(kPart + kPart / 4);
        }
        if (b.position() > 0 && text_->characterAt(b.position() - 1) == QChar(0xFDD0)) {
            if (const QTextTable* t = QTextCursor(b).currentTable()) {
                table(body, t);
                b = text_->findBlock(t->lastPosition() + 1);
                if (!b.isValid()) break;
            }
        }
        const QTextBlockFormat bf = b.blockFormat();
        // The empty paragraph Qt needs before a table that starts the document is none of the
        // text's: the table comes first, as other word processors write and read it.
        if (b.position() == 0 && b.length() == 1 && text_->characterAt(0) == QChar(0xFDD0) &&
            !bf.hasProperty(kParagraphBeforeTable) && !isSectionBreak(bf))
            continue;
        const bool entry = bf.hasProperty(kTocLevel);
        if (entry && !inToc) {
            body += "{\\field{\\*\\fldinst { TOC \\\\o \"1-3\" \\\\h \\\\z \\\\u }}{\\fldrslt ";
            inToc = true;
        }
        paraProps(body, bf);
        charProps(body, b.charFormat());
        body += ' ';
        runs(body, b);
        // The field ends before the last entry's mark, as other word processors write it:
        // a section break right after the contents then stays outside them. The mark's format
        // is stated again outside the field. (An empty entry has no text to carry it.)
        const bool lastEntry = inToc && !(b.next().isValid() && b.next().blockFormat().hasProperty(kTocLevel));
        if (lastEntry && b.length() > 1) {
            body += "}}\\plain";
            charProps(body, b.charFormat());
            body += ' ';
            inToc = false;
        }
        if (b.next().isValid() && isSectionBreak(bf)) {
            body += "\\sect";
            sectionProps(body, false, !isPageSectionBreak(bf));
        } else {
            body += "\\par\n";
        }
        if (lastEntry && inToc) {
            body += "}}\n";
            inToc = false;
        }
    }
    if (inToc) body += "}}";
    body += "}\n";
    parts.push_back(std::move(body));

    QByteArray out;
    out.reserve(4096);
    out += "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts_.size(); ++i) {
        appendInt(out, "{\\f", i);
        out += "\\fnil\\fcharset134 ";
        appendText(out, fonts_.at(i), TextKind::Name);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (QRgb c : colors_) {
        appendInt(out, "\\red", qRed(c));
        appendInt(out, "\\green", qGreen(c));
        appendInt(out, "\\blue", qBlue(c));
        out += ';';
    }
    out += "}\n{\\stylesheet{\\s0\\snext0 Normal;}";
    for (int level = 1; level <= 9; ++level) {
        appendInt(out, "{\\s", level);
        appendInt(out, "\\outlinelevel", level - 1);
        out += "\\sbasedon0\\snext0 heading ";
        out += QByteArray::number(level);
        out += ";}";
    }
    for (int level = 1; level <= 3; ++level) {
        appendInt(out, "{\\s", 9 + level);
        out += "\\sbasedon0\\snext0 toc ";
        out += QByteArray::number(level);
        out += ";}";
    }
    out += "}\n";
    const PageSetupData& p = doc_.pageSetup();
    appendInt(out, "\\paperw", twips(p.width));
    appendInt(out, "\\paperh", twips(p.height));
    appendInt(out, "\\margl", twips(p.left));
    appendInt(out, "\\margr", twips(p.right));
    appendInt(out, "\\margt", twips(p.top));
    appendInt(out, "\\margb", twips(p.bottom));
    if (p.orientation == wdOrientLandscape) out += "\\landscape";
    out += '\n';
    parts.front() = std::move(out);
    return parts;
}

}  // namespace

std::vector<QByteArray> writeRtfParts(const Document& doc) { return Writer(doc).run(); }

QByteArray writeRtf(const Document& doc) {
    std::vector<QByteArray> parts = writeRtfParts(doc);
    qsizetype size = 0;
    for (const QByteArray& part : parts) size += part.size();
    QByteArray out;
    out.reserve(size);
    for (QByteArray& part : parts) {
        out += part;
        part = QByteArray();
    }
    return out;
}

}  // namespace wp
