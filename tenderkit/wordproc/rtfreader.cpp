// RTF reader. A flat loop over the bytes with an explicit group stack (no recursion driven by
// the input); depth, \bin lengths, picture sizes and \u values are checked before use.
#include "codec.h"
#include "docpicture.h"
#include "fileformats.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextImageFormat>
#include <algorithm>
#include <climits>
#include <utility>
#include <cmath>
#include <map>

namespace wp {

namespace {

constexpr int kMaxDepth = 512;
constexpr qsizetype kMaxPicture = 64 * 1024 * 1024;

enum class Dest { Body, Skip, FontTable, ColorTable, StyleSheet, Header, Footer, FieldInst, Pict };

// What the associated properties (\af \afs \ab \ai) apply to: the run type named last.
enum class RunType { Complex, Latin, DoubleByte };

struct CharState {
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, strike = false, dstrike = false, emboss = false,
         engrave = false, hidden = false;
    int underline = 0;
    int color = 0;
    int script = 0;  // 1 superscript, 2 subscript
    int raise = 0;   // \up / \dn distance in half points
    RunType runType = RunType::Complex;
    // East-Asian properties given after \dbch; unset (-1, 0) falls back to the main ones.
    int eaFont = -1;
    int eaHalfPoints = 0;
    int eaBold = -1, eaItalic = -1;
    bool operator==(const CharState&) const = default;
};

struct ParaState {
    int align = 0;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    bool pagebb = false;
    int style = 0;
    int outline = -1;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType pendingTab = QTextOption::LeftTab;
    bool intbl = false;  // the paragraph is in a table cell
};

struct State {
    Dest dest = Dest::Body;
    CharState ch;
    ParaState para;
    int uc = 1;
    int field = -1;
    bool tocResult = false;
    bool nestProps = false;  // inside \nesttableprops: only its \nestrow counts
    bool listLabel = false;  // inside \listtext or \pntext
    bool shapeInst = false;  // inside a body shape's \shpinst: only its picture counts
};

struct StyleInfo {
    int heading = 0;
    int toc = 0;
};

struct FontInfo {
    QString name;
    int charset = 1;
};

struct PictState {
    QByteArray data;
    int nibble = -1;
    PictureForm form;  // the words saying what the bytes are, kept to write them back
    double goalW = 0, goalH = 0;
    int scaleX = 100, scaleY = 100;
};

class Reader {
public:
    Reader(const QByteArray& in, const QString& fileName) : in_(in), name_(fileName) {}
    FileContent run();

private:
    [[noreturn]] void fail(const QString& why) const {
        throw WordError(QStringLiteral("无法读取文件“%1”：RTF 格式有误（%2）。").arg(name_, why));
    }
    void controlWord(const QByteArray& word, bool hasParam, int param);
    void pushGroup();
    void popGroup();
    void literal(uchar c);
    void flushBytes();
    void flushText();
    // `cell`: the paragraph ends a table cell (or a nested row inside one).
    void endParagraph(bool sectionBreak, bool cell = false);
    void endRow(bool nested);
    void endCell();
    void closeTable();
    void tableWord(const QByteArray& w, bool hasParam, int param);
    void setBreakKind(bool continuous);
    QTextCharFormat charFormat(const CharState& ch, bool eastAsian = false) const;
    QTextCharFormat makeFormat(const CharState& ch, bool eastAsian) const;
    QTextBlockFormat blockFormat(const ParaState& p, bool toc) const;
    int charsetOf(int font) const;
    QString decode(const QByteArray& bytes, int charset) const;
    void finishPicture();
    void takePageNumber();
    void styleEntryEnd();

    const QByteArray& in_;
    QString name_;
    qsizetype pos_ = 0;
    std::vector<State> stack_;
    State cur_;
    bool starPending_ = false;
    size_t labelRuns_ = 0;     // the paragraph's runs before the list label being read
    qsizetype labelKept_ = 0;  // and the length of the last of them
    int ucSkip_ = 0;
    QByteArray bytes_;
    QString text_;

    int ansiCodepage_ = 936;
    int defaultFont_ = 0;
    std::map<int, FontInfo> fonts_;
    int fontId_ = 0;
    std::vector<QColor> colors_;
    QColor pendingColor_;
    bool colorSet_ = false;
    std::map<int, StyleInfo> styles_;
    int styleId_ = 0;
    StyleInfo styleInfo_;
    QString styleName_;
    std::vector<QString> fieldInst_;
    PictState pict_;
    bool shapePicture_ = false;  // the shape being read gave its picture
    // Formats of the character states seen lately: a file of many small groups has few.
    struct CachedFormat {
        CharState ch;
        bool eastAsian;
        QTextCharFormat format;
    };
    mutable std::vector<CachedFormat> formats_;

    FileContent out_;
    Para para_;
    // The paragraph state where its text last came in: a \par after the group holding the
    // text closed (the last contents entry) still ends that paragraph.
    ParaState textPara_;
    size_t textDepth_ = 0;
    bool textToc_ = false;
    bool pageBreakPending_ = false;  // \page: the next paragraph starts a page
    bool parJustEnded_ = false;      // the last control word was a body \par
    bool afterNestedRow_ = false;    // a nested row just ended the paragraph
    // The table being read: its rows so far, the row definition in effect (\trowd .. \cellx),
    // the cell being defined, and the cells and paragraphs of the row being read.
    std::shared_ptr<Table> table_;
    TableRow rowDef_;
    TableCell cellDef_;
    int borderSide_ = -1;  // the cell side the \brdr words describe
    bool borderStyled_ = false;
    int borderWidth_ = 0;
    std::vector<std::vector<Para>> rowCells_;
    std::vector<Para> cellParas_;
    int breakPara_ = -1;             // the paragraph that ended the previous section
    int section_ = 0;
    // Header and page numbers come from the first section that has them.
    QString headerCapture_;
    int headerSection_ = -1, numberSection_ = -1;
    std::vector<int> titlePages_;
    bool pageGiven_ = false;
    PageSetupData page_;
    bool landscape_ = false;
};

QString windows1252(const QByteArray& bytes) {
    static const char16_t high[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes.at(i));
        out[i] = c >= 0x80 && c < 0xA0 ? QChar(high[c - 0x80]) : QChar(c);
    }
    return out;
}

int Reader::charsetOf(int font) const {
    const auto it = fonts_.find(font < 0 ? defaultFont_ : font);
    return it != fonts_.end() ? it->second.charset : 1;
}

QString Reader::decode(const QByteArray& bytes, int charset) const {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    if (charset == 1) {  // the default: the document's code page
        switch (ansiCodepage_) {
        case 936: charset = 134; break;
        case 950: charset = 136; break;
        case 932: charset = 128; break;
        case 949: charset = 129; break;
        default: charset = 0; break;
        }
    }
    if (charset == 136 || charset == 128 || charset == 129) {
        const char* codec = charset == 136 ? "Big5" : charset == 128 ? "Shift_JIS" : "EUC-KR";
        QStringDecoder d(codec);
        if (d.isValid()) return d(bytes);
    }
    if (charset == 0) return windows1252(bytes);
    if (charset == 2) return QString::fromLatin1(bytes);
    return gbk::decode(bytes);
}

void Reader::flushBytes() {
    if (bytes_.isEmpty()) return;
    int charset;
    if (cur_.dest == Dest::FontTable) {
        // Each name in its own font's character set.
        const auto it = fonts_.find(fontId_);
        charset = it != fonts_.end() ? it->second.charset : 1;
    } else {
        // Chinese bytes follow \dbch with the East-Asian font; in an ANSI code page
        // document of Chinese text a Western font's set 0 still means the code page.
        const int font = cur_.ch.runType == RunType::DoubleByte && cur_.ch.eaFont >= 0
                             ? cur_.ch.eaFont : cur_.ch.font;
        charset = charsetOf(font);
        if (charset == 0 && ansiCodepage_ == 936) charset = 134;
    }
    text_ += decode(bytes_, charset);
    bytes_.clear();
}

QTextCharFormat Reader::charFormat(const CharState& ch, bool eastAsian) const {
    for (auto it = formats_.rbegin(); it != formats_.rend(); ++it)
        if (it->eastAsian == eastAsian && it->ch == ch) return it->format;
    if (formats_.size() >= 32) formats_.erase(formats_.begin());
    formats_.push_back(CachedFormat{ch, eastAsian, makeFormat(ch, eastAsian)});
    return formats_.back().format;
}

QTextCharFormat Reader::makeFormat(const CharState& ch, bool eastAsian) const {
    QTextCharFormat f;
    int font = ch.font;
    int halfPoints = ch.halfPoints;
    bool bold = ch.bold, italic = ch.italic;
    if (eastAsian) {
        if (ch.eaFont >= 0) font = ch.eaFont;
        if (ch.eaHalfPoints > 0) halfPoints = ch.eaHalfPoints;
        if (ch.eaBold >= 0) bold = ch.eaBold != 0;
        if (ch.eaItalic >= 0) italic = ch.eaItalic != 0;
    }
    const auto it = fonts_.find(font < 0 ? defaultFont_ : font);
    // A name whose entry lacks its ";" is not trimmed yet.
    const QString name = it != fonts_.end() ? it->second.name.trimmed() : QString();
    const QString family = name.isEmpty() ? defaultFontName() : name;
    f.setFontFamilies(QStringList{family});
    f.setFontPointSize(halfPoints / 2.0);
    if (bold) f.setFontWeight(QFont::Bold);
    if (italic) f.setFontItalic(true);
    if (ch.script) setScript(f, ch.script == 1 ? 1 : -1, ch.raise);
    if (ch.strike) f.setFontStrikeOut(true);
    if (ch.dstrike) f.setProperty(kDoubleStrike, true);
    if (ch.emboss) f.setProperty(kEmboss, true);
    if (ch.engrave) f.setProperty(kEngrave, true);
    if (ch.underline) {
        f.setFontUnderline(true);
        f.setProperty(kUnderlineCode, ch.underline);
    }
    if (ch.color > 0 && ch.color < int(colors_.size()) && colors_[size_t(ch.color)].isValid())
        f.setForeground(colors_[size_t(ch.color)]);
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState& p, bool toc) const {
    QTextBlockFormat f;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    if (p.li) f.setLeftMargin(p.li / 20.0);
    if (p.ri) f.setRightMargin(p.ri / 20.0);
    if (p.fi) f.setTextIndent(p.fi / 20.0);
    if (p.sb) f.setTopMargin(p.sb / 20.0);
    if (p.sa) f.setBottomMargin(p.sa / 20.0);
    if (p.sl > 0 && p.slmult) f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (p.sl < 0) f.setLineHeight(-p.sl / 20.0, QTextBlockFormat::FixedHeight);
    else if (p.sl > 0) f.setLineHeight(p.sl / 20.0, QTextBlockFormat::MinimumHeight);
    if (p.pagebb) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (!p.tabs.isEmpty()) f.setTabPositions(p.tabs);
    int heading = p.outline >= 0 && p.outline <= 8 ? p.outline + 1 : 0;
    const auto st = styles_.find(p.style);
    if (heading == 0 && st != styles_.end()) heading = st->second.heading;
    if (heading > 0) f.setHeadingLevel(heading);
    const int tocLevel = st != styles_.end() ? st->second.toc : 0;
    if (toc) f.setProperty(kTocLevel, tocLevel > 0 ? tocLevel : 1);
    return f;
}

// Characters the document can't hold and no writer writes back: lone surrogates, control
// characters other than the tab, and the object and paragraph separators.
QString cleanText(const QString& in) {
    QString t;
    t.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < in.size() && in.at(i + 1).isLowSurrogate()) {
            t += c;
            t += in.at(++i);
        } else if (!c.isSurrogate() && (u >= 0x20 || u == '\t') && u != 0xFFFC && u != 0x2029) {
            t += c;
        }
    }
    return t;
}

// Chinese, Japanese and Korean characters and their full-width punctuation take the
// East-Asian properties; so does every character of a run marked \dbch (LibreOffice puts
// the spaces and digits among Chinese text in it).
bool isEastAsian(char16_t u, bool doubleByteRun) {
    if (doubleByteRun) return true;
    if (u >= 0x1100 && u <= 0x11FF) return true;
    if (u >= 0x2E80 && u <= 0xD7FF) return true;
    if (u >= 0xD800 && u <= 0xDFFF) return true;  // supplementary ideographs
    if (u >= 0xF900 && u <= 0xFAFF) return true;
    if (u >= 0xFE30 && u <= 0xFE4F) return true;
    return u >= 0xFF00 && u <= 0xFFEF;
}

void Reader::flushText() {
    flushBytes();
    if (text_.isEmpty()) return;
    const QString t = cleanText(text_);
    text_.clear();
    if (t.isEmpty()) return;
    switch (cur_.dest) {
    case Dest::Body: {
        if (cur_.ch.hidden) break;
        textPara_ = cur_.para;
        textDepth_ = stack_.size();
        textToc_ = cur_.tocResult;
        afterNestedRow_ = false;
        const bool db = cur_.ch.runType == RunType::DoubleByte;
        const bool eaProps = cur_.ch.eaFont >= 0 || cur_.ch.eaHalfPoints > 0 ||
                             cur_.ch.eaBold >= 0 || cur_.ch.eaItalic >= 0;
        const QTextCharFormat main = charFormat(cur_.ch);
        const QTextCharFormat ea = eaProps ? charFormat(cur_.ch, true) : main;
        auto add = [&](const QString& piece, const QTextCharFormat& f) {
            if (!para_.runs.empty() && para_.runs.back().format == f) para_.runs.back().text += piece;
            else para_.runs.push_back(Run{piece, f});
        };
        if (!eaProps) {
            add(t, main);
            break;
        }
        qsizetype from = 0;
        while (from < t.size()) {
            const bool e = isEastAsian(t.at(from).unicode(), db);
            qsizetype to = from + 1;
            while (to < t.size() && isEastAsian(t.at(to).unicode(), db) == e) ++to;
            add(t.mid(from, to - from), e ? ea : main);
            from = to;
        }
        break;
    }
    case Dest::Header: headerCapture_ += t; break;
    case Dest::FieldInst:
        if (cur_.field >= 0) fieldInst_[size_t(cur_.field)] += t;
        break;
    case Dest::FontTable:
        formats_.clear();
        for (QChar c : t) {
            if (c == QLatin1Char(';')) {
                fonts_[fontId_].name = fonts_[fontId_].name.trimmed();
            } else {
                fonts_[fontId_].name += c;
            }
        }
        break;
    case Dest::StyleSheet:
        for (QChar c : t) {
            if (c == QLatin1Char(';')) styleEntryEnd();
            else styleName_ += c;
        }
        break;
    case Dest::ColorTable:
        formats_.clear();
        for (QChar c : t) {
            if (c != QLatin1Char(';')) continue;
            colors_.push_back(colorSet_ ? pendingColor_ : QColor());
            pendingColor_ = QColor(0, 0, 0);
            colorSet_ = false;
        }
        break;
    default: break;
    }
}

void Reader::styleEntryEnd() {
    const QString name = styleName_.trimmed().toLower();
    styleName_.clear();
    StyleInfo info = styleInfo_;
    static const QRegularExpression heading(QStringLiteral("^(heading|标题)\\s*([1-9])$"));
    static const QRegularExpression toc(QStringLiteral("^(toc|contents|目录)\\s*([1-9])$"));
    if (const auto m = heading.match(name); m.hasMatch()) info.heading = m.captured(2).toInt();
    if (const auto m = toc.match(name); m.hasMatch()) info.toc = m.captured(2).toInt();
    if (styleId_ >= 0) styles_[styleId_] = info;
    styleInfo_ = StyleInfo();
    styleId_ = 0;
}

void Reader::endParagraph(bool sectionBreak, bool cell) {
    flushText();
    if (cur_.dest == Dest::Header) {
        headerCapture_ += QLatin1Char('\r');
        return;
    }
    if (cur_.dest != Dest::Body) return;
    const bool closed = !para_.runs.empty() && stack_.size() < textDepth_;
    const ParaState& state = closed ? textPara_ : cur_.para;
    const bool inTable = cell || state.intbl;
    // A cell's paragraph is no contents entry: the entries are paragraphs of their own, and a
    // table is written outside the contents' field.
    para_.format = blockFormat(state, !inTable && (closed ? textToc_ : cur_.tocResult));
    if (pageBreakPending_) para_.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    pageBreakPending_ = false;
    para_.markFormat = charFormat(cur_.ch);
    para_.sectionBreak = sectionBreak;
    Para done = std::move(para_);
    para_ = Para();
    textDepth_ = 0;
    if (inTable) {
        done.sectionBreak = false;
        cellParas_.push_back(std::move(done));
    } else {
        closeTable();
        out_.body.paras.push_back(std::move(done));
    }
}

// A nested row becomes one paragraph of its cells separated by tabs inside the outer cell; an
// outer row joins the table being read.
void Reader::endRow(bool nested) {
    flushText();
    if (nested || cur_.dest != Dest::Body) {
        while (!para_.runs.empty() && para_.runs.back().text.endsWith(QLatin1Char('\t'))) {
            para_.runs.back().text.chop(1);
            if (para_.runs.back().text.isEmpty()) para_.runs.pop_back();
        }
        if (cur_.dest == Dest::Header) {
            endParagraph(false);
            return;
        }
        const Dest dest = cur_.dest;
        cur_.dest = Dest::Body;
        endParagraph(false, true);
        cur_.dest = dest;
        afterNestedRow_ = true;
        return;
    }
    // Text after the last \cell still belongs to the row.
    if (!para_.runs.empty() || !cellParas_.empty()) endCell();
    if (rowCells_.empty()) return;
    TableRow row = rowDef_;
    row.cells.resize(std::min(row.cells.size(), size_t(kMaxTableColumns)));
    const size_t defined = row.cells.size();
    // Cells beyond the definitions: an empty one is dropped, one with text gets the width
    // of the cell before it.
    for (size_t i = defined; i < rowCells_.size(); ++i) {
        const bool empty = std::all_of(rowCells_[i].begin(), rowCells_[i].end(),
                                       [](const Para& p) { return p.runs.empty(); });
        if (empty) continue;
        TableCell extra;
        const int prevRight = row.cells.empty() ? row.left : row.cells.back().right;
        const int prevLeft = row.cells.size() < 2 ? row.left : row.cells[row.cells.size() - 2].right;
        const int width = prevRight - prevLeft;
        extra.right = prevRight + (width > 0 ? std::clamp(width, 360, 4320) : 1440);
        row.cells.push_back(extra);
        if (row.cells.size() - 1 != i) rowCells_[row.cells.size() - 1] = std::move(rowCells_[i]);
    }
    rowCells_.resize(std::max(rowCells_.size(), row.cells.size()));
    for (size_t i = 0; i < row.cells.size(); ++i) row.cells[i].paras = std::move(rowCells_[i]);
    // Cells past the last one kept give their text to it.
    for (size_t i = row.cells.size(); i < rowCells_.size(); ++i)
        if (!row.cells.empty())
            for (Para& p : rowCells_[i])
                if (!p.runs.empty()) row.cells.back().paras.push_back(std::move(p));
    rowCells_.clear();
    if (row.cells.empty()) return;
    if (!table_) table_ = std::make_shared<Table>();
    table_->rows.push_back(std::move(row));
}

void Reader::endCell() {
    flushText();
    // The outer cell that held a nested table adds nothing of its own.
    if (!(para_.runs.empty() && afterNestedRow_)) endParagraph(false, true);
    afterNestedRow_ = false;
    rowCells_.push_back(std::move(cellParas_));
    cellParas_.clear();
}

// The table ends where a paragraph outside it does.
void Reader::closeTable() {
    if (!rowCells_.empty() || !cellParas_.empty()) {
        if (!cellParas_.empty()) {
            rowCells_.push_back(std::move(cellParas_));
            cellParas_.clear();
        }
        const Dest dest = cur_.dest;
        endRow(false);
        cur_.dest = dest;
    }
    if (!table_) return;
    Para item;
    item.table = std::move(table_);
    table_.reset();
    out_.body.paras.push_back(std::move(item));
}

void Reader::tableWord(const QByteArray& w, bool hasParam, int param) {
    auto twips = [&](int lo, int hi) { return std::clamp(param, lo, hi); };
    // Each bordered side of every cell repeats these: they are looked for first.
    if (w == "clbrdrt" || w == "clbrdrl" || w == "clbrdrb" || w == "clbrdrr") {
        borderSide_ = w == "clbrdrt" ? 0 : w == "clbrdrl" ? 1 : w == "clbrdrb" ? 2 : 3;
        borderStyled_ = false;
        borderWidth_ = 0;
        cellDef_.border[size_t(borderSide_)] = 0;
    } else if (w == "brdrw") {
        borderWidth_ = twips(1, 150);
        if (borderSide_ >= 0 && borderStyled_) cellDef_.border[size_t(borderSide_)] = borderWidth_;
    } else if (w == "brdrnone" || w == "brdrnil" || w == "brdrtbl") {
        if (borderSide_ >= 0) cellDef_.border[size_t(borderSide_)] = 0;
        borderStyled_ = false;
    } else if (w.startsWith("brdr") && w != "brdrcf" && w != "brsp") {
        // Every line style is drawn as a single line.
        if (borderSide_ >= 0) {
            borderStyled_ = true;
            cellDef_.border[size_t(borderSide_)] = borderWidth_ > 0 ? borderWidth_ : 10;
        }
    } else if (w == "trowd") {
        rowDef_ = TableRow();
        cellDef_ = TableCell();
        borderSide_ = -1;
    } else if (w == "trgaph") {
        rowDef_.gap = twips(0, 1440);
    } else if (w == "trpaddl") {
        rowDef_.gap = twips(0, 1440);
    } else if (w == "clpadl" || w == "clpadr") {
        // LibreOffice gives the padding per cell and 0 for the row; the row keeps the widest.
        rowDef_.gap = std::max(rowDef_.gap, twips(0, 1440));
    } else if (w == "trleft") {
        rowDef_.left = twips(-31680, 31680);
    } else if (w == "trhdr") {
        rowDef_.header = !hasParam || param != 0;
    } else if (w == "trrh") {
        rowDef_.height = twips(-31680, 31680);
    } else if (w == "clmgf") {
        cellDef_.merged = false;
    } else if (w == "clmrg") {
        cellDef_.merged = true;
    } else if (w == "clvmgf") {
        cellDef_.vmergeFirst = true;
    } else if (w == "clvmrg") {
        cellDef_.vmerged = true;
    } else if (w == "cellx") {
        cellDef_.right = twips(-31680, 31680);
        if (rowDef_.cells.size() < size_t(kMaxTableColumns) * 4) rowDef_.cells.push_back(cellDef_);
        cellDef_ = TableCell();
        borderSide_ = -1;
    } else if (w == "brdrt" || w == "brdrl" || w == "brdrb" || w == "brdrr" || w == "box" ||
               w.startsWith("trbrdr") || w.startsWith("cldg") || w.startsWith("clbrdr")) {
        borderSide_ = -1;  // paragraph, row and diagonal borders: not the cell's sides
    }
}

// How the section just started begins: on a new page, or continuing the page.
void Reader::setBreakKind(bool continuous) {
    if (breakPara_ < 0 || breakPara_ >= int(out_.body.paras.size())) return;
    QTextBlockFormat& f = out_.body.paras[size_t(breakPara_)].format;
    if (continuous) f.setProperty(kContinuousSection, true);
    else f.clearProperty(kContinuousSection);
}

// Every picture is kept with its bytes and form, drawable or not; only a picture of neither
// bytes nor size has nothing to keep.
void Reader::finishPicture() {
    const PictureForm form = PictureForm::parse(pict_.form.words());
    if (pict_.data.isEmpty() && !(pict_.goalW > 0 && pict_.goalH > 0)) return;
    double w = pict_.goalW / 20.0, h = pict_.goalH / 20.0;
    if (!(w > 0 && h > 0)) {
        // Without a goal the extent gives the size: 0.01 mm for metafiles, pixels otherwise.
        const PictureKind kind = pictureKind(pict_.data, form);
        const bool metafile = kind == PictureKind::Emf || kind == PictureKind::Wmf;
        const double unit = metafile ? 72.0 / 2540.0 : 72.0 / 96.0;
        if (w <= 0 && form.picw > 0) w = form.picw * unit;
        if (h <= 0 && form.pich > 0) h = form.pich * unit;
    }
    if (!(w > 0 && h > 0)) {
        const QSizeF natural = naturalPictureSize(pict_.data, form);
        if (w <= 0) w = natural.width();
        if (h <= 0) h = natural.height();
    }
    // A picture that says no size at all is kept in a frame of an inch.
    if (!(w > 0)) w = 72;
    if (!(h > 0)) h = 72;
    w = w * pict_.scaleX / 100.0;
    h = h * pict_.scaleY / 100.0;
    QTextImageFormat f;
    f.setWidth(std::clamp(w, 0.05, 1584.0));
    f.setHeight(std::clamp(h, 0.05, 1584.0));
    f.setProperty(kImageData, pict_.data);
    f.setProperty(kPictureForm, form.words());
    para_.runs.push_back(Run{QString(QChar::ObjectReplacementCharacter), f});
    // A picture is content as text is: a mark after the group holding it closed (a contents
    // entry's, after the field) still takes the picture's paragraph state.
    textPara_ = cur_.para;
    textDepth_ = stack_.size();
    textToc_ = cur_.tocResult;
}

void Reader::takePageNumber() {
    if (numberSection_ >= 0) return;
    numberSection_ = section_;
    out_.pageNumbers = true;
    out_.pageNumberAlignment = cur_.para.align == 1 ? 1 : cur_.para.align == 2 ? 2 : 0;
}

void Reader::pushGroup() {
    flushText();
    if (int(stack_.size()) >= kMaxDepth) fail(QStringLiteral("组嵌套过深"));
    stack_.push_back(cur_);
    ucSkip_ = 0;
}

void Reader::popGroup() {
    flushText();
    if (stack_.empty()) return;
    const Dest leaving = cur_.dest;
    const bool leavingLabel = cur_.listLabel;
    cur_ = stack_.back();
    stack_.pop_back();
    ucSkip_ = 0;
    starPending_ = false;
    if (leavingLabel && !cur_.listLabel) {
        // A list label of blanks and tabs (an outline number that is not there) is no text.
        // The label may have joined the run before it: that run keeps its own length.
        const size_t kept = labelRuns_ == 0 ? 0 : labelRuns_ - 1;
        bool blank = labelRuns_ <= para_.runs.size();
        for (size_t i = kept; i < para_.runs.size() && blank; ++i)
            blank = para_.runs[i].text.mid(i == kept && labelRuns_ > 0 ? labelKept_ : 0).trimmed().isEmpty();
        if (blank) {
            para_.runs.resize(labelRuns_);
            if (labelRuns_ > 0) para_.runs.back().text.truncate(labelKept_);
        }
    }
    if (leaving == Dest::Pict && cur_.dest != Dest::Pict) {
        if (cur_.dest == Dest::Body || cur_.shapeInst) finishPicture();
        if (cur_.shapeInst) shapePicture_ = true;
        pict_ = PictState();
    }
    if (leaving == Dest::StyleSheet && cur_.dest == Dest::StyleSheet && !styleName_.isEmpty())
        styleEntryEnd();
    if (leaving == Dest::Header && cur_.dest != Dest::Header) {
        // An empty header (a cover's) does not count as the document's header.
        while (headerCapture_.endsWith(QLatin1Char('\r'))) headerCapture_.chop(1);
        if (headerSection_ < 0 && !headerCapture_.trimmed().isEmpty()) {
            out_.header = headerCapture_;
            headerSection_ = section_;
        }
        headerCapture_.clear();
    }
}

void Reader::literal(uchar c) {
    if (cur_.dest == Dest::Pict) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) return;
        if (pict_.nibble < 0) {
            pict_.nibble = v;
        } else {
            if (pict_.data.size() >= kMaxPicture) fail(QStringLiteral("图片过大"));
            pict_.data.append(char(pict_.nibble * 16 + v));
            pict_.nibble = -1;
        }
        return;
    }
    if (cur_.dest == Dest::Skip || cur_.dest == Dest::Footer) return;
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    bytes_.append(char(c));
    if (cur_.dest == Dest::Body) parJustEnded_ = false;
}

void Reader::controlWord(const QByteArray& w, bool hasParam, int param) {
    const bool star = starPending_;
    starPending_ = false;
    if (ucSkip_ > 0 && w != "u") {
        --ucSkip_;
        return;
    }
    const bool on = !hasParam || param != 0;
    CharState& ch = cur_.ch;
    ParaState& p = cur_.para;

    if (cur_.dest == Dest::Body && !star) {
        // Row (\tr..), cell (\cl.., \cellx) and border words, told apart by their first letters
        // (this runs for every word of the body, so it comes before the destinations, none of
        // which starts so).
        const char c0 = w.at(0);
        if ((c0 == 't' && w.startsWith("tr")) || (c0 == 'c' && (w.startsWith("cl") || w == "cellx")) ||
            (c0 == 'b' && (w.startsWith("brdr") || w == "box"))) {
            tableWord(w, hasParam, param);
            return;
        }
        // The words every cell repeats, before the long search below.
        if (c0 == 'i' && (w == "intbl" || w == "itap")) {
            cur_.para.intbl = w == "intbl" ? on : param > 0;
            return;
        }
        if (c0 == 'c' && w == "cell") {
            flushText();
            parJustEnded_ = false;
            endCell();
            return;
        }
        // Every cell's paragraph starts so: what the search below does for them.
        if (c0 == 'p' && (w == "pard" || w == "plain")) {
            flushText();
            parJustEnded_ = false;
            if (w == "pard") {
                textDepth_ = 0;
                p = ParaState();
            } else {
                ch = CharState();
            }
            return;
        }
    }
    // Destinations.
    if (w == "fldinst") {
        flushText();
        cur_.dest = Dest::FieldInst;
        return;
    }
    if (w == "shppict") return;  // its picture is the one to take
    if (w == "keptpict") return;  // a picture written where other readers don't look
    if (star) {
        flushText();
        // A floating picture is in its shape's properties; it is taken in the shape's place.
        cur_.shapeInst = cur_.shapeInst || (w == "shpinst" && cur_.dest == Dest::Body);
        cur_.dest = Dest::Skip;
        cur_.nestProps = w == "nesttableprops";
        return;
    }
    if (cur_.dest == Dest::Skip) {
        if (w == "nestrow" && cur_.nestProps) endRow(true);
        if (w == "pict" && cur_.shapeInst) {
            cur_.dest = Dest::Pict;
            pict_ = PictState();
        }
        return;
    }
    // The result of a shape whose picture was taken is that picture again, for older readers.
    if (w == "shp") { shapePicture_ = false; return; }
    if (w == "shprslt" && shapePicture_) {
        flushText();
        cur_.dest = Dest::Skip;
        return;
    }
    if ((w == "listtext" || w == "pntext") && !cur_.listLabel) {
        flushText();
        cur_.listLabel = true;
        labelRuns_ = para_.runs.size();
        labelKept_ = para_.runs.empty() ? 0 : para_.runs.back().text.size();
        return;
    }
    if (w == "fonttbl") { flushText(); cur_.dest = Dest::FontTable; return; }
    if (w == "colortbl") { flushText(); cur_.dest = Dest::ColorTable; return; }
    if (w == "stylesheet") { flushText(); cur_.dest = Dest::StyleSheet; return; }
    if (w == "info" || w == "nonshppict" || w == "footnote" || w == "annotation" ||
        w == "headerl" || w == "headerf" || w == "footerl" || w == "footerf" ||
        w == "ftnsep" || w == "ftnsepc" || w == "aftnsep" || w == "aftnsepc" ||
        w == "listtable" || w == "listoverridetable" || w == "revtbl" || w == "rsidtbl" ||
        w == "xmlnstbl" || w == "themedata" || w == "colorschememapping" ||
        w == "latentstyles" || w == "datastore" || w == "filetbl" || w == "objdata" ||
        w == "objclass" || w == "pgdsctbl" || w == "nonesttables") {
        flushText();
        cur_.dest = Dest::Skip;
        return;
    }
    if (w == "header" || w == "headerr") {
        flushText();
        cur_.dest = Dest::Header;
        headerCapture_.clear();
        return;
    }
    if (w == "footer" || w == "footerr") {
        flushText();
        cur_.dest = Dest::Footer;
        return;
    }
    if (w == "pict") {
        flushText();
        cur_.dest = cur_.dest == Dest::Body ? Dest::Pict : Dest::Skip;
        pict_ = PictState();
        return;
    }

    // Unicode characters, in the body and in font and style names alike.
    if (w == "u" && cur_.dest != Dest::Pict) {
        flushBytes();
        int v = param;
        if (v < 0) v += 65536;
        if (v >= 0 && v <= 0xFFFF && v != 0 && cur_.dest != Dest::Footer) text_ += QChar(char16_t(v));
        if (cur_.dest == Dest::Body) parJustEnded_ = false;
        ucSkip_ = std::clamp(cur_.uc, 0, 16);
        return;
    }
    if (w == "uc") { cur_.uc = std::clamp(param, 0, 16); return; }

    switch (cur_.dest) {
    case Dest::FontTable:
        flushText();
        if (w == "f") fontId_ = param;
        else if (w == "fcharset") fonts_[fontId_].charset = param;
        return;
    case Dest::ColorTable:
        flushText();
        if (w == "red") { pendingColor_.setRed(std::clamp(param, 0, 255)); colorSet_ = true; }
        else if (w == "green") { pendingColor_.setGreen(std::clamp(param, 0, 255)); colorSet_ = true; }
        else if (w == "blue") { pendingColor_.setBlue(std::clamp(param, 0, 255)); colorSet_ = true; }
        return;
    case Dest::StyleSheet:
        flushText();
        if (w == "s") styleId_ = param;
        else if (w == "cs" || w == "ds" || w == "ts" || w == "tsrowd") styleId_ = -1;
        else if (w == "outlinelevel" && param >= 0 && param <= 8) styleInfo_.heading = param + 1;
        return;
    case Dest::Pict:
        if (w == "pngblip" || w == "jpegblip" || w == "emfblip" || w == "macpict")
            pict_.form.type = w;
        else if (w == "wmetafile" || w == "dibitmap" || w == "wbitmap" || w == "pmmetafile")
            // A metafile without its mapping mode is in MM_TEXT (1).
            pict_.form.type = w + QByteArray::number(hasParam ? std::clamp(param, 0, 65535)
                                                              : w == "wmetafile" ? 1 : 0);
        else if (w == "picwgoal") pict_.goalW = std::max(0, param);
        else if (w == "pichgoal") pict_.goalH = std::max(0, param);
        // Numbers kept to be written back are held to what a picture can have.
        else if (w == "picw" && param >= 0 && param <= 1000000) pict_.form.picw = param;
        else if (w == "pich" && param >= 0 && param <= 1000000) pict_.form.pich = param;
        else if (w == "wbmbitspixel" && param > 0 && param <= 32) pict_.form.bitsPixel = param;
        else if (w == "wbmplanes" && param > 0 && param <= 32) pict_.form.planes = param;
        else if (w == "wbmwidthbytes" && param > 0 && param <= 1000000) pict_.form.widthBytes = param;
        else if (w == "picscalex" && param > 0 && param <= 1000) pict_.scaleX = param;
        else if (w == "picscaley" && param > 0 && param <= 1000) pict_.scaleY = param;
        return;
    default: break;
    }

    // Special characters.
    auto put = [&](QChar c) {
        flushBytes();
        if (ucSkip_ == 0) text_ += c;
        parJustEnded_ = false;
    };
    if (w == "tab") { put(QLatin1Char('\t')); return; }
    if (w == "line") { put(QChar::LineSeparator); return; }
    if (w == "emdash") { put(QChar(0x2014)); return; }
    if (w == "endash") { put(QChar(0x2013)); return; }
    if (w == "bullet") { put(QChar(0x2022)); return; }
    if (w == "lquote") { put(QChar(0x2018)); return; }
    if (w == "rquote") { put(QChar(0x2019)); return; }
    if (w == "ldblquote") { put(QChar(0x201C)); return; }
    if (w == "rdblquote") { put(QChar(0x201D)); return; }
    if (w == "emspace" || w == "enspace") { put(QLatin1Char(' ')); return; }

    flushText();
    const bool afterPar = std::exchange(parJustEnded_, false);
    if (w == "par") {
        endParagraph(false);
        parJustEnded_ = cur_.dest == Dest::Body;
        return;
    }
    if (w == "sect") {
        if (cur_.dest != Dest::Body) return;
        // "\par\sect" (LibreOffice) ends the section with the paragraph just ended.
        if (afterPar && para_.runs.empty() && !out_.body.paras.empty() && !table_ &&
            rowCells_.empty() && cellParas_.empty() && !out_.body.paras.back().table)
            out_.body.paras.back().sectionBreak = true;
        else
            endParagraph(true);
        breakPara_ = int(out_.body.paras.size()) - 1;
        ++section_;
        return;
    }
    if (w == "page") {
        // A page break inside a paragraph ends it; the rest starts the next page.
        if (cur_.dest != Dest::Body) return;
        if (!para_.runs.empty()) endParagraph(false);
        pageBreakPending_ = true;
        return;
    }
    if (w == "cell" && cur_.dest == Dest::Body) {
        endCell();
        return;
    }
    if (w == "cell" || w == "nestcell") {
        put(QLatin1Char('\t'));
        flushText();
        return;
    }
    if (w == "row" || w == "nestrow") { endRow(w == "nestrow"); return; }
    if (w == "chpgn" && cur_.dest == Dest::Footer) {
        takePageNumber();
        return;
    }
    if (w == "field") {
        fieldInst_.emplace_back();
        cur_.field = int(fieldInst_.size()) - 1;
        return;
    }
    if (w == "fldrslt") {
        if (cur_.field >= 0) {
            const QString inst = fieldInst_[size_t(cur_.field)].trimmed().toUpper();
            if (inst.startsWith(QLatin1String("TOC"))) cur_.tocResult = true;
            if (cur_.dest == Dest::Footer && inst.startsWith(QLatin1String("PAGE")) &&
                !inst.startsWith(QLatin1String("PAGEREF")))
                takePageNumber();
        }
        return;
    }
    if (w == "ansicpg") { ansiCodepage_ = param; return; }
    if (w == "deff") { defaultFont_ = param; return; }

    // Section starts and the first page's flag, of any section.
    if (w == "sectd" || w == "sbkpage" || w == "sbkodd" || w == "sbkeven") {
        if (section_ > 0) setBreakKind(false);
        if (w == "sectd" && !titlePages_.empty() && titlePages_.back() == section_)
            titlePages_.pop_back();
        return;
    }
    if (w == "sbknone" || w == "sbkcol") {
        if (section_ > 0) setBreakKind(true);
        return;
    }
    if (w == "titlepg") {
        if (titlePages_.empty() || titlePages_.back() != section_) titlePages_.push_back(section_);
        return;
    }

    // Page setup (the first section's).
    auto length = [&](double& field) {
        if (param > 0 && param < 32000) {
            field = param / 20.0;
            pageGiven_ = true;
        }
    };
    if (section_ == 0) {
        if (w == "headery") { length(page_.headerDistance); return; }
        if (w == "footery") { length(page_.footerDistance); return; }
        if (w == "paperw" || w == "pgwsxn") { length(page_.width); return; }
        if (w == "paperh" || w == "pghsxn") { length(page_.height); return; }
        if (w == "margl" || w == "marglsxn") { length(page_.left); return; }
        if (w == "margr" || w == "margrsxn") { length(page_.right); return; }
        if (w == "margt" || w == "margtsxn") { length(page_.top); return; }
        if (w == "margb" || w == "margbsxn") { length(page_.bottom); return; }
        if (w == "landscape" || w == "lndscpsxn") { landscape_ = true; return; }
    }

    // Paragraph properties. Given after the paragraph's text, they are the ones its mark takes.
    static const QSet<QByteArray> paragraphWords{
        "pard", "ql", "qc", "qr", "qj", "qd", "li", "lin", "ri", "rin", "fi", "sb", "sa", "sl",
        "slmult", "pagebb", "s", "outlinelevel", "tqr", "tqc", "tx"};
    if (cur_.dest == Dest::Body && paragraphWords.contains(w)) textDepth_ = 0;
    if (w == "pard") { p = ParaState(); return; }
    if (w == "intbl") { p.intbl = on; return; }
    if (w == "itap") { p.intbl = param > 0; return; }
    if (w == "ql") { p.align = 0; return; }
    if (w == "qc") { p.align = 1; return; }
    if (w == "qr") { p.align = 2; return; }
    if (w == "qj" || w == "qd") { p.align = 3; return; }
    if (w == "li" || w == "lin") { p.li = param; return; }
    if (w == "ri" || w == "rin") { p.ri = param; return; }
    if (w == "fi") { p.fi = param; return; }
    if (w == "sb") { p.sb = std::max(0, param); return; }
    if (w == "sa") { p.sa = std::max(0, param); return; }
    if (w == "sl") { p.sl = param; return; }
    if (w == "slmult") { p.slmult = on; return; }
    if (w == "pagebb") { p.pagebb = on; return; }
    if (w == "s") { p.style = param; return; }
    if (w == "outlinelevel") { p.outline = param; return; }
    if (w == "tqr") { p.pendingTab = QTextOption::RightTab; return; }
    if (w == "tqc") { p.pendingTab = QTextOption::CenterTab; return; }
    if (w == "tx") {
        if (param >= 0 && param < 32000 && p.tabs.size() < 64)
            p.tabs << QTextOption::Tab(param / 20.0, p.pendingTab);
        p.pendingTab = QTextOption::LeftTab;
        return;
    }

    // Character properties.
    if (w == "plain") { ch = CharState(); return; }
    if (w == "f") { ch.font = param; return; }
    if (w == "fs") { if (param >= 2 && param <= 3276) ch.halfPoints = param; return; }
    if (w == "b") { ch.bold = on; return; }
    if (w == "i") { ch.italic = on; return; }
    if (w == "super" || w == "sub") {
        ch.script = w == "super" ? 1 : 2;
        ch.raise = 0;
        return;
    }
    if (w == "nosupersub") { ch.script = 0; ch.raise = 0; return; }
    if (w == "up" || w == "dn") {
        const int v = hasParam ? param : 6;
        ch.script = v > 0 ? (w == "up" ? 1 : 2) : 0;
        ch.raise = v > 0 ? std::min(v, 3276) : 0;
        return;
    }
    if (w == "loch" || w == "hich") { ch.runType = RunType::Latin; return; }
    if (w == "dbch") { ch.runType = RunType::DoubleByte; return; }
    if (w == "rtlch" || w == "ltrch") { ch.runType = RunType::Complex; return; }
    if (ch.runType == RunType::DoubleByte) {
        if (w == "af") { ch.eaFont = param; return; }
        if (w == "afs") { if (param >= 2 && param <= 3276) ch.eaHalfPoints = param; return; }
        if (w == "ab") { ch.eaBold = on; return; }
        if (w == "ai") { ch.eaItalic = on; return; }
    }
    if (w == "strike") { ch.strike = on; return; }
    if (w == "striked") { ch.dstrike = on; return; }
    if (w == "embo") { ch.emboss = on; return; }
    if (w == "impr") { ch.engrave = on; return; }
    if (w == "v") { ch.hidden = on; return; }
    if (w == "cf") { ch.color = param; return; }
    if (w == "ulnone") { ch.underline = 0; return; }
    if (w == "ul") { ch.underline = on ? 1 : 0; return; }
    if (w == "ulw") { ch.underline = 2; return; }
    if (w == "uldb") { ch.underline = 3; return; }
    if (w == "uld") { ch.underline = 4; return; }
    if (w == "ulth") { ch.underline = 6; return; }
    if (w == "uldash") { ch.underline = 7; return; }
    if (w == "uldashd") { ch.underline = 9; return; }
    if (w == "uldashdd") { ch.underline = 10; return; }
    if (w == "ulwave") { ch.underline = 11; return; }
}

FileContent Reader::run() {
    const qsizetype n = in_.size();
    const auto* data = reinterpret_cast<const uchar*>(in_.constData());
    bool started = false;
    while (pos_ < n) {
        const uchar c = data[pos_++];
        if (c == '{') {
            if (started) pushGroup();
            started = true;
            continue;
        }
        if (c == '}') {
            if (stack_.empty()) break;  // the end of the document
            popGroup();
            continue;
        }
        if (c == '\\') {
            if (pos_ >= n) break;
            const uchar d = data[pos_];
            if (std::isalpha(d)) {
                const qsizetype begin = pos_;
                while (pos_ < n && std::isalpha(data[pos_]) && pos_ - begin < 32) ++pos_;
                while (pos_ < n && std::isalpha(data[pos_])) ++pos_;  // overlong: unknown word
                const QByteArray word(in_.constData() + begin, std::min<qsizetype>(pos_ - begin, 32));
                bool hasParam = false;
                bool negative = false;
                long long value = 0;
                if (pos_ < n && data[pos_] == '-' && pos_ + 1 < n && std::isdigit(data[pos_ + 1])) {
                    negative = true;
                    ++pos_;
                }
                int digits = 0;
                while (pos_ < n && std::isdigit(data[pos_])) {
                    if (digits++ < 10) value = value * 10 + (data[pos_] - '0');
                    hasParam = true;
                    ++pos_;
                }
                value = std::clamp(negative ? -value : value, -2147483647LL, 2147483647LL);
                if (pos_ < n && data[pos_] == ' ') ++pos_;
                if (word == "bin") {
                    if (!hasParam || value < 0 || value > n - pos_)
                        fail(QStringLiteral("\\bin 数据不完整"));
                    if (cur_.dest == Dest::Pict) {
                        if (pict_.data.size() + value > kMaxPicture) fail(QStringLiteral("图片过大"));
                        pict_.data.append(in_.constData() + pos_, qsizetype(value));
                    }
                    pos_ += qsizetype(value);
                    continue;
                }
                controlWord(word, hasParam, int(value));
                continue;
            }
            ++pos_;
            switch (d) {
            case '\'': {
                auto hexValue = [](uchar h) {
                    if (h >= '0' && h <= '9') return h - '0';
                    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                    return -1;
                };
                if (pos_ + 2 > n) {
                    pos_ = n;
                    break;
                }
                const int hi = hexValue(data[pos_]);
                const int lo = hexValue(data[pos_ + 1]);
                pos_ += 2;
                if (hi >= 0 && lo >= 0) literal(uchar(hi * 16 + lo));
                break;
            }
            case '*': starPending_ = true; break;
            case '\\':
            case '{':
            case '}': literal(d); break;
            case '~': literal(' '); break;
            case '_': literal('-'); break;
            case '\r':
            case '\n': controlWord("par", false, 0); break;
            case '-': break;  // optional hyphen
            case '|':
            case ':': break;
            default: break;
            }
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        if (c == '\t') {
            controlWord("tab", false, 0);
            continue;
        }
        if (c < 0x20) continue;
        if (!started) fail(QStringLiteral("缺少文档开头"));
        literal(c);
    }
    flushText();
    // A last \par is the document's final mark; text after it is a last paragraph of its own.
    cur_.dest = Dest::Body;
    if (!para_.runs.empty()) endParagraph(false);
    closeTable();
    if (out_.body.paras.empty()) {
        cur_.para.intbl = false;
        endParagraph(false);
    }

    if (pageGiven_) {
        if (landscape_ && page_.width < page_.height) std::swap(page_.width, page_.height);
        page_.orientation = landscape_ ? wdOrientLandscape : wdOrientPortrait;
        page_.paperSize = wdPaperCustom;
        struct Known { int code; double w, h; };
        static const Known known[] = {{7, 595.3, 841.9}, {2, 612, 792}, {4, 612, 1008},
                                      {9, 419.5, 595.3}, {10, 728.5, 1031.8}, {11, 515.9, 728.5},
                                      {6, 841.9, 1190.6}};
        const double pw = std::min(page_.width, page_.height), ph = std::max(page_.width, page_.height);
        for (const Known& k : known)
            if (std::abs(pw - k.w) < 2 && std::abs(ph - k.h) < 2) page_.paperSize = k.code;
        out_.page = page_;
    }
    // A first section without header and numbers (a cover) keeps the first page bare; when
    // the first section has them, its \titlepg says so.
    const int first = std::min(headerSection_ < 0 ? INT_MAX : headerSection_,
                               numberSection_ < 0 ? INT_MAX : numberSection_);
    if (first != INT_MAX && first > 0) {
        out_.firstPageNumber = false;
    } else {
        const bool title = std::find(titlePages_.begin(), titlePages_.end(), 0) != titlePages_.end();
        out_.firstPageNumber = !(title && out_.pageNumbers);
    }
    return std::move(out_);
}

}  // namespace

FileContent readRtf(const QByteArray& bytes, const QString& fileName) {
    return Reader(bytes, fileName).run();
}

}  // namespace wp
