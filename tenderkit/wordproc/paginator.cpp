#include "paginator.h"

#include "docpicture.h"
#include "linemetrics.h"
#include "textops.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

namespace wp {

namespace {
// Cached line boxes of one block, dropped when the block changes or the width does. Every
// block has one, and most (a table's cells) hold one line: that one is kept in place.
struct BlockLines : QTextBlockUserData {
    double width = 0;
    int generation = -1;
    quint32 count : 31 = 0;
    quint32 kept : 1 = 0;  // unchanged since its table's placement was kept
    std::unique_ptr<Paginator::LineBox[]> more;  // the lines when there are more than one
    Paginator::LineBox one{};

    std::span<const Paginator::LineBox> boxes() const {
        return count > 1 ? std::span<const Paginator::LineBox>(more.get(), count)
                         : std::span<const Paginator::LineBox>(&one, count);
    }
};

// QTextDocument reports changes only through a layout. Without a view the engine needs none
// of Qt's own layout work, so it installs this one; the editor view swaps in Qt's.
class NullLayout : public QAbstractTextDocumentLayout {
public:
    explicit NullLayout(QTextDocument* doc) : QAbstractTextDocumentLayout(doc) {}
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

constexpr double kDefaultTab = 21.0;  // two characters of the body font

// Text is laid out at 720 dots per inch, ten layout units a point: Qt rounds a font's pixel
// size to a whole pixel, and at 72 dots per inch 五号 (10.5 points) would come out at 11. Every
// size a document can hold (half points) is a whole number of these pixels.
constexpr double kUnits = 10;
constexpr QChar kPictureStandIn(0x3007);

// Qt measures a word that doesn't fit to its end on every line it breaks, so a word of a
// million characters costs a million per line. Paragraphs holding a word longer than any
// line can be break anywhere instead: their lines are the same, found in linear time.
constexpr qsizetype kHugeWord = 4096;

bool hasHugeWord(const QString& text) {
    if (text.size() <= kHugeWord) return false;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype at = lines.toNextBoundary(); at >= 0; at = lines.toNextBoundary()) {
        if (at - last > kHugeWord) return true;
        last = at;
    }
    return false;
}

// The table whose first cell starts with this block, if any: the object of the cell's start
// character, so a table the document's frame tree doesn't list yet is found as well.
QTextTable* tableStartingAt(const QTextBlock& b) {
    if (b.position() == 0 || b.document()->characterAt(b.position() - 1) != QChar(0xFDD0)) return nullptr;
    auto* t = qobject_cast<QTextTable*>(b.document()->objectForFormat(b.charFormat()));
    return t && t->firstPosition() == b.position() ? t : nullptr;
}

// Stretches the format's picture stand-in to `width` points, measured as laid out. A font's size
// comes out in whole pixels (unstretched, its advance too) and its stretch in whole percent,
// and Qt's stretch is not always in proportion: a fallback face (the ideograph in a Latin font)
// can grow faster past 2000 % and shrink at 4000 %, and stretches under 100 % are uneven. So
// each try is measured and the nearest kept; the size changes only where stretch alone can't
// come within a tenth of a point, as a larger stand-in makes its line taller.
void fitStandIn(QTextCharFormat& f, double width, const QFont& layoutFont, QPaintDevice* device) {
    auto advance = [&] {
        QTextLayout probe(QString(kPictureStandIn), layoutFont, device);
        probe.setFormats({QTextLayout::FormatRange{0, 1, f}});
        probe.beginLayout();
        const QTextLine line = probe.createLine();
        probe.endLayout();
        return line.isValid() ? line.naturalTextWidth() / kUnits : 0.0;
    };
    if (!(width > 0)) return;
    double bestError = -1, bestSize = f.fontPointSize();
    int bestStretch = 100;
    // From the plain stand-in at `size`, stretch towards the width; returns the plain advance.
    auto tryAt = [&](double size) {
        f.setFontPointSize(size);
        f.setFontStretch(100);
        double now = advance();
        const double plain = now;
        int stretch = 100;
        for (int pass = 0; pass < 4 && now > 0; ++pass) {
            const double error = std::abs(now - width);
            if (bestError < 0 || error < bestError) {
                bestError = error;
                bestSize = size;
                bestStretch = stretch;
            }
            const int next = int(std::clamp(std::round(stretch * width / now), 1.0, 4000.0));
            if (error < 0.02 || next == stretch) break;
            stretch = next;
            f.setFontStretch(stretch);
            now = advance();
        }
        return plain;
    };
    const double size = f.fontPointSize();
    const double plain = tryAt(size);
    // Sizes at which the stretch needed is at most 4000 %, then where it is proportional
    // (100 to 2000 %), the smaller first; a pixel either side as sizes round.
    const double ratio = plain > 0 && size > 0 ? width / plain : 0;
    for (const double most : {40.0, 20.0}) {
        if (!(ratio > 0)) break;
        const double goal = std::max(1.0, size * ratio / std::clamp(ratio, 1.0, most));
        for (const double s : {goal, std::ceil(goal), std::floor(goal), std::ceil(goal) + 1, std::floor(goal) - 1})
            if (bestError > 0.1 && s >= 1 && std::abs(s - size) > 0.01) tryAt(s);
    }
    f.setFontPointSize(bestSize);
    f.setFontStretch(bestStretch);
}

// On the paginator's resolved formats only, never in a document: the line figures of a font
// that asks for its typographic metrics, found once a pass for each format.
constexpr int kTypoAscent = QTextFormat::UserProperty + 0x100;
constexpr int kTypoDescent = QTextFormat::UserProperty + 0x101;

void noteTypoMetrics(QTextCharFormat& f, QPaintDevice* device) {
    const TypoLineMetrics m = typoLineMetrics(QFont(f.font(), device));
    if (!m.typographic) return;
    f.setProperty(kTypoAscent, m.ascent / kUnits);
    f.setProperty(kTypoDescent, m.descent / kUnits);
}

TypoLineMetrics typoMetricsOf(const QTextCharFormat& f) {
    if (!f.hasProperty(kTypoAscent)) return {};
    return {true, f.doubleProperty(kTypoAscent), f.doubleProperty(kTypoDescent)};
}

Qt::Alignment toQt(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return Qt::AlignHCenter;
    if (a & Qt::AlignRight) return Qt::AlignRight;
    if (a & Qt::AlignJustify) return Qt::AlignJustify;
    return Qt::AlignLeft;
}
}  // namespace

Paginator::Paginator(QTextDocument* doc) : doc_(doc), device_(1, 1, QImage::Format_RGB32) {
    // 720 dots per inch: ten layout units a point.
    device_.setDotsPerMeterX(28346);
    device_.setDotsPerMeterY(28346);
    doc->setDocumentLayout(new NullLayout(doc));
    connection_ = QObject::connect(doc, &QTextDocument::contentsChange, doc,
                                   [this](int pos, int, int added) {
                                       if (!muted_) invalidateFrom(pos, added);
                                   });
}

bool Paginator::headless() const { return dynamic_cast<const NullLayout*>(doc_->documentLayout()) != nullptr; }

Paginator::~Paginator() { QObject::disconnect(connection_); }

void Paginator::setBody(double width, double height) {
    width = std::max(width, 36.0);
    height = std::max(height, 36.0);
    if (width == width_ && height == height_) return;
    if (width != width_) ++generation_;
    width_ = width;
    height_ = height;
    valid_ = 0;
}

void Paginator::invalidateFrom(int position, int added) {
    QTextBlock b = doc_->findBlock(position);
    if (!b.isValid()) b = doc_->lastBlock();
    valid_ = std::min(valid_, std::max(0, b.blockNumber()));
    const int end = position + std::max(added, 0);
    for (; b.isValid() && b.position() <= end; b = b.next())
        if (auto* d = static_cast<BlockLines*>(b.userData())) {
            d->generation = -1;
            d->kept = false;
        }
}

// Qt takes tab positions for pixels of a 96 dots-per-inch screen and scales them to the layout
// device; the stops here are points, so they are given in those units, this many a point.
double Paginator::tabUnit() {
    if (tabUnit_ > 0) return tabUnit_;
    constexpr double probe = 300;
    QTextLayout layout(QStringLiteral("\tx"), QFont(QFont(defaultFontName()), &device_), &device_);
    QTextOption option;
    option.setTabs({QTextOption::Tab(probe, QTextOption::LeftTab)});
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10 * probe);
    layout.endLayout();
    const double at = line.cursorToX(1);
    tabUnit_ = at > 0 ? probe * kUnits / at : 1.0;
    return tabUnit_;
}

void Paginator::layoutBlock(const QTextBlock& block, QTextLayout& layout,
                            std::vector<LineBox>* boxes, double width, std::vector<double>* baselines) {
    const QTextBlockFormat bf = block.blockFormat();
    QFont base(defaultFontName());
    base.setPointSizeF(kDefaultFontSize);
    const QFont markFont = block.charFormat().font().resolve(base);
    layout.setFont(QFont(markFont, &device_));  // sizes at the layout resolution
    // A picture takes the place of an ideograph stretched to the picture's width, drawn
    // transparent. The object character itself can't be widened; a space can't stand in, as Qt
    // neither widens a space after Chinese text nor counts one that ends a line.
    QString text = block.text();
    text.replace(QChar::ObjectReplacementCharacter, kPictureStandIn);
    layout.setText(text);
    // A paragraph of many runs has few distinct formats: each is resolved once.
    QList<QTextLayout::FormatRange> formats;
    QHash<int, QTextCharFormat> resolved;
    // Per run, the figures of a font that asks for its typographic metrics.
    std::vector<TypoLineMetrics> typo;
    bool anyTypo = false;
    std::vector<std::pair<int, QSizeF>> images;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        auto found = resolved.find(frag.charFormatIndex());
        if (found == resolved.end()) {
            // Text formats resolved once a pass serve every block using them (a table's cells
            // are many short blocks of a few formats).
            const auto known = textFormats_.constFind(frag.charFormatIndex());
            QTextCharFormat f = known != textFormats_.cend() ? *known : frag.charFormat();
            if (known == textFormats_.cend()) {
                f.setFont(f.font().resolve(base));
                if (!f.isImageFormat()) {
                    noteTypoMetrics(f, &device_);
                    textFormats_.insert(frag.charFormatIndex(), f);
                }
            }
            if (f.isImageFormat()) {
                fitStandIn(f, f.toImageFormat().width(), layout.font(), &device_);
                // An outline makes Qt draw the glyph as a shape, so the PDF gets no character
                // for it; both transparent, nothing shows.
                f.setForeground(Qt::transparent);
                f.setTextOutline(QPen(Qt::transparent, 0));
                noteTypoMetrics(f, &device_);
            }
            found = resolved.insert(frag.charFormatIndex(), f);
        }
        typo.push_back(typoMetricsOf(*found));
        anyTypo = anyTypo || typo.back().typographic;
        const int start = frag.position() - block.position();
        if (found->isImageFormat()) {
            const QTextImageFormat img = found->toImageFormat();
            for (int i = 0; i < frag.length(); ++i)
                images.emplace_back(start + i, QSizeF(img.width(), img.height()));
        }
        formats.append(QTextLayout::FormatRange{start, frag.length(), *found});
    }
    layout.setFormats(formats);
    QTextOption option(toQt(bf.alignment()));
    option.setWrapMode(hasHugeWord(text) ? QTextOption::WrapAnywhere
                                         : QTextOption::WrapAtWordBoundaryOrAnywhere);
    const double unit = tabUnit();
    option.setTabStopDistance(kDefaultTab * unit);
    QList<QTextOption::Tab> tabs;
    const double rightEdge = width_ - bf.rightMargin();
    // Text aligned to a stop at the right edge (a contents entry's page number) ends exactly
    // there; Qt counts the overhang of its last glyph too and would push it onto a line of its
    // own, so such lines get room for the largest overhang of their fonts (a tenth of an em at
    // least, for glyphs that come from a fallback font).
    bool edgeStop = false;
    for (QTextOption::Tab t : bf.tabPositions()) {
        edgeStop = edgeStop || (t.type == QTextOption::RightTab && t.position >= rightEdge - 0.5);
        // Stops count from the text's left edge; Qt counts them from the line's start, taken
        // as the first line's (a list label's tab is the one that matters).
        t.position = (std::min(t.position, rightEdge) - bf.leftMargin() - bf.textIndent()) * unit;
        if (t.position > 0) tabs << t;
    }
    double overhang = 0;
    if (edgeStop) {
        QList<QFont> fonts = {markFont};
        for (const QTextCharFormat& f : std::as_const(resolved)) fonts << f.font();
        for (const QFont& f : fonts) {
            const QFont font(f, &device_);
            overhang = std::max({overhang, font.pointSizeF() / 10, -QFontMetricsF(font).minRightBearing() / kUnits});
        }
    }
    option.setTabs(tabs);
    layout.setTextOption(option);
    const double avail = width - bf.leftMargin() - bf.rightMargin();
    // The paragraph mark's font, for an empty line or one of nothing but pictures.
    auto markTypo = [&] {
        TypoLineMetrics m = typoLineMetrics(layout.font());
        m.ascent /= kUnits;
        m.descent /= kUnits;
        return m;
    };
    auto markHeight = [&] {
        const TypoLineMetrics m = markTypo();
        const double qt = QFontMetricsF(layout.font()).height() / kUnits;
        return m.typographic ? std::max(qt, m.ascent + m.descent) : qt;
    };
    size_t run = 0;  // the first run that can reach the current line
    layout.beginLayout();
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        const double indent = first ? bf.textIndent() : 0.0;
        line.setLineWidth(std::max(1.0, avail - indent + overhang) * kUnits);
        line.setPosition(QPointF((bf.leftMargin() + indent) * kUnits, 0));
        // A picture stands on the baseline; its top is the line's top (height() is rounded up
        // from ascent and descent, so the part below the baseline is taken from it). A line of
        // nothing but pictures ends at their foot, as other word processors lay it out.
        double ascent = line.ascent() / kUnits;
        double descent = (line.height() - line.ascent()) / kUnits;
        // Qt leaves out the line gap of a font that asks for its typographic metrics; other
        // word processors put it above the text. Fonts that don't ask keep Qt's figures.
        auto widen = [&](const TypoLineMetrics& m) {
            if (!m.typographic) return;
            ascent = std::max(ascent, m.ascent);
            descent = std::max(descent, m.descent);
        };
        const int lineEnd = line.textStart() + line.textLength();
        if (line.textLength() == 0) widen(markTypo());
        if (anyTypo) {
            while (run < typo.size() && formats[qsizetype(run)].start + formats[qsizetype(run)].length <= line.textStart())
                ++run;
            for (size_t r = run; r < typo.size() && formats[qsizetype(r)].start < lineEnd; ++r) widen(typo[r]);
        }
        const double text = ascent + descent;
        double picture = 0;
        int pictures = 0;
        for (const auto& [at, size] : images) {
            if (at < line.textStart() || at >= lineEnd) continue;
            picture = std::max(picture, size.height());
            ++pictures;
        }
        const bool picturesOnly = pictures > 0 && pictures == line.textLength();
        double h = picturesOnly ? picture : std::max(text, picture + descent);
        double below = 0;
        switch (bf.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight: {
            // Spacing adds a share of the text's height, not of the pictures', below the
            // content (LibreOffice's layout); spacing under single takes it from above.
            const double extra = (picturesOnly ? markHeight() : text) * (bf.lineHeight() - 100.0) / 100.0;
            h += extra;
            below = std::max(0.0, extra);
            break;
        }
        case QTextBlockFormat::FixedHeight: h = bf.lineHeight(); break;
        case QTextBlockFormat::MinimumHeight: h = std::max(h, bf.lineHeight()); break;
        default: break;
        }
        if (boxes)
            boxes->push_back(LineBox{line.textStart(), line.textLength(), h, bf.leftMargin() + indent});
        if (baselines) baselines->push_back(h - below - (picturesOnly ? 0.0 : descent));
        first = false;
    }
    layout.endLayout();
}

std::span<const Paginator::LineBox> Paginator::metrics(const QTextBlock& block, double width) {
    auto* d = static_cast<BlockLines*>(block.userData());
    if (!d) {
        d = new BlockLines;
        const_cast<QTextBlock&>(block).setUserData(d);
    }
    if (d->generation != generation_ || d->width != width) {
        lineScratch_.clear();
        QTextLayout layout(QString(), QFont(), &device_);
        layoutBlock(block, layout, &lineScratch_, width);
        d->count = quint32(lineScratch_.size());
        d->more.reset();
        if (lineScratch_.size() > 1) {
            d->more = std::make_unique<LineBox[]>(lineScratch_.size());
            std::copy(lineScratch_.begin(), lineScratch_.end(), d->more.get());
        } else if (!lineScratch_.empty()) {
            d->one = lineScratch_.front();
        }
        d->generation = generation_;
        d->width = width;
    }
    return d->boxes();
}

// Rows are placed whole on a page when they fit, else on the next one below the repeated
// header rows; a row taller than a page breaks inside, each cell's lines flowing on. Every
// cell's lines start at the row's top; the row ends below its tallest cell (or at its
// minimum height), and a cell merged down ends with the last row it spans.
void Paginator::placeTable(QTextTable* t, EndState& s) {
    const QTextTableFormat tf = t->format();
    const int rows = t->rows();
    const int cols = t->columns();
    const int tableBlock = doc_->findBlock(t->firstPosition()).blockNumber();
    constexpr double pt = kPointsPerTableUnit;
    const double left = tf.doubleProperty(kTableLeft) * pt;
    std::vector<double> colX(size_t(cols) + 1, left);
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    double fixed = 0;
    int free = 0;
    for (int c = 0; c < cols; ++c) {
        if (c < widths.size() && widths[c].type() == QTextLength::FixedLength) fixed += widths[c].rawValue() * pt;
        else ++free;
    }
    const double share = free > 0 ? std::max(0.0, width_ - left - fixed) / free : 0;
    // A table wider than the body is narrowed to it.
    const double total = fixed + share * free;
    const double scale = total > width_ - left && total > 0 ? std::max(0.0, width_ - left) / total : 1.0;
    for (int c = 0; c < cols; ++c) {
        const bool isFixed = c < widths.size() && widths[c].type() == QTextLength::FixedLength;
        colX[size_t(c) + 1] = colX[size_t(c)] + (isFixed ? widths[c].rawValue() * pt : share) * scale;
    }
    const int headers = tf.headerRowCount() < rows ? std::max(0, tf.headerRowCount()) : 0;

    struct Pos {
        int page;
        double y;
        bool operator<(const Pos& o) const { return page != o.page ? page < o.page : y < o.y; }
    };
    std::vector<double> pageTop;  // where the table's rows start on each of its pages
    const int firstPage = s.page;
    auto topOf = [&](int page) {
        const size_t k = size_t(page - firstPage);
        return k < pageTop.size() ? pageTop[k] : 0.0;
    };
    pageTop.push_back(0.0);
    Pos headerStart{s.page, s.y}, headerEnd{s.page, s.y};
    int headerFirst = -1, headerLast = -1;
    auto headerRepeats = [&] {
        return headerFirst >= 0 && headerLast >= headerFirst && headerStart.page == headerEnd.page &&
               headerEnd.y - headerStart.y < height_ / 2;
    };
    // A page the table runs onto: the header rows come first when they fit on one page.
    auto nextPage = [&](int page) {
        const int next = page + 1;
        const size_t k = size_t(next - firstPage);
        if (k < pageTop.size()) return Pos{next, pageTop[k]};
        double top = 0;
        if (headerRepeats()) {
            const double dy = -headerStart.y;
            echoes_.push_back(Echo{tableBlock, next, headerStart.page, dy, headerFirst, headerLast});
            const size_t count = cellBoxes_.size();
            for (size_t i = 0; i < count; ++i) {
                const CellBox& b = cellBoxes_[i];
                if (b.block == tableBlock && b.page == headerStart.page && b.rect.top() >= headerStart.y - 0.01 &&
                    b.rect.bottom() <= headerEnd.y + 0.01)
                    cellBoxes_.push_back(CellBox{tableBlock, next, b.rect.translated(0, dy), b.border});
            }
            top = headerEnd.y - headerStart.y;
        }
        pageTop.resize(k + 1, 0.0);
        pageTop[k] = top;
        return Pos{next, top};
    };
    struct CellInfo {
        quint32 border;
        int column, columnSpan, rowSpan;
    };
    auto addBoxes = [&](const CellInfo& cell, Pos from, Pos to) {
        const quint32 border = cell.border;
        const double x0 = colX[size_t(cell.column)];
        const double x1 = colX[size_t(std::min(cols, cell.column + cell.columnSpan))];
        for (int p = from.page; p <= to.page; ++p) {
            const double top = p == from.page ? from.y : topOf(p);
            const double bottom = p == to.page ? to.y : height_;
            cellBoxes_.push_back(CellBox{tableBlock, p, QRectF(x0, top, x1 - x0, bottom - top), border});
        }
    };

    struct Span {
        CellInfo cell;
        Pos start, end;
        int lastRow;
    };
    std::vector<Span> spans;
    // The row's blocks as measured for its height, in the order they are placed: each block's
    // format and line boxes are looked up once.
    struct BlockFacts {
        std::span<const LineBox> boxes;
        double top, bottom;
    };
    std::vector<BlockFacts> facts;
    // The cells that start in each row, row by row. Cells share out the table's blocks in the
    // document's order, so a cell's blocks run up to the next cell's first one.
    struct Start {
        int row, column;
        QTextBlock first;
        int number;
        CellFacts facts;
    };
    std::vector<Start> starts;
    std::vector<int> firstNumbers;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (!cellStartsAt(t, cell, r, c)) continue;
            const QTextBlock first = doc_->findBlock(cell.firstPosition());
            starts.push_back(Start{r, c, first, first.blockNumber(), cellFacts(cell)});
            firstNumbers.push_back(starts.back().number);
        }
    std::sort(firstNumbers.begin(), firstNumbers.end());
    const int endNumber = doc_->findBlock(t->lastPosition()).blockNumber() + 1;
    size_t nextStart = 0;
    int line = s.line;
    for (int r = 0; r < rows; ++r) {
        // The row's cells that start in it, with their blocks, widths and heights.
        struct RowCell {
            CellInfo cell;
            QTextBlock first;
            int firstNumber, blocks;
            double x, width, height;
        };
        std::vector<RowCell> cells;
        facts.clear();
        double minHeight = 0;
        double need = 0;
        for (; nextStart < starts.size() && starts[nextStart].row == r; ++nextStart) {
            const Start& start = starts[nextStart];
            const CellFacts& cf = start.facts;
            minHeight = std::max(minHeight, cf.rowHeight);
            const double x0 = colX[size_t(start.column)] + cf.leftPadding;
            const double x1 = colX[size_t(std::min(cols, start.column + cf.columnSpan))] - cf.rightPadding;
            RowCell rc{CellInfo{cf.border, start.column, cf.columnSpan, cf.rowSpan}, start.first, start.number,
                       0, x0, std::max(1.0, x1 - x0), 0};
            const auto after = std::upper_bound(firstNumbers.begin(), firstNumbers.end(), start.number);
            const int blocks = (after != firstNumbers.end() ? *after : endNumber) - start.number;
            QTextBlock b = rc.first;
            for (int k = 0; k < blocks && b.isValid(); ++k, b = b.next()) {
                ++rc.blocks;
                const QTextBlockFormat bf = b.blockFormat();
                const BlockFacts f{metrics(b, rc.width), bf.topMargin(), bf.bottomMargin()};
                rc.height += f.top + f.bottom;
                for (const LineBox& box : f.boxes) rc.height += box.height;
                facts.push_back(f);
            }
            if (rc.cell.rowSpan == 1) need = std::max(need, rc.height);
            cells.push_back(rc);
        }
        need = std::max(need, minHeight);
        // A row goes whole to the next page; one that no page can hold breaks from here.
        const size_t nextK = size_t(s.page + 1 - firstPage);
        const double nextTop = nextK < pageTop.size() ? pageTop[nextK]
                               : headerRepeats()       ? headerEnd.y - headerStart.y
                                                       : 0.0;
        if (s.y + need > height_ && s.y > topOf(s.page) + 0.01 && nextTop + need <= height_) {
            const Pos p = nextPage(s.page);
            s = EndState{p.page, p.y, 0};
            line = 0;
        }
        const Pos rowTop{s.page, s.y};
        Pos rowEnd{s.page, s.y + minHeight};
        int rowLines = line;
        size_t fact = 0;
        for (RowCell& rc : cells) {
            Pos at = rowTop;
            int cellLine = line;
            for (int k = 0; k < rc.blocks; ++k) {
                const int i = rc.firstNumber + k;
                const BlockFacts& f = facts[fact++];
                blockX_[size_t(i)] = rc.x;
                blockWidth_[size_t(i)] = rc.width;
                at.y += f.top;
                lineOffset_[size_t(i)] = int(lines_.size());
                for (const LineBox& box : f.boxes) {
                    if (at.y + box.height > height_ && at.y > topOf(at.page) + 0.01) {
                        at = nextPage(at.page);
                        cellLine = 0;
                    }
                    lines_.push_back(Placed{at.page, at.y, ++cellLine, rowTop.page});
                    at.y += box.height;
                }
                at.y += f.bottom;
                ends_[size_t(i)] = EndState{at.page, at.y, cellLine};
                lineOffset_[size_t(i) + 1] = int(lines_.size());
            }
            if (rc.cell.rowSpan > 1) {
                spans.push_back(Span{rc.cell, rowTop, at, r + rc.cell.rowSpan - 1});
            } else {
                rowEnd = std::max(rowEnd, at);
                if (at.page == rowEnd.page) rowLines = std::max(rowLines, cellLine);
            }
        }
        for (const Span& sp : spans)
            if (sp.lastRow == r) rowEnd = std::max(rowEnd, sp.end);
        for (const RowCell& rc : cells)
            if (rc.cell.rowSpan == 1) addBoxes(rc.cell, rowTop, rowEnd);
        for (const Span& sp : spans)
            if (sp.lastRow == r) addBoxes(sp.cell, sp.start, rowEnd);
        if (r < headers) {
            // Rows are in the document's order: the header rows are the table's first blocks.
            if (r == 0) headerStart = rowTop;
            headerFirst = tableBlock;
            headerEnd = rowEnd;
            if (!cells.empty())
                headerLast = cells.back().firstNumber + cells.back().blocks - 1;
        }
        line = rowEnd.page == rowTop.page ? rowLines : 0;
        s = EndState{rowEnd.page, rowEnd.y, line};
    }
}

bool Paginator::reuseTable(const QTextTable* t, int first, int last, EndState& s, const Tail& tail) {
    const auto it = kept_.find(t);
    if (it == kept_.end()) return false;
    KeptTable& k = *it;
    if (k.lastBlock - k.firstBlock != last - first || k.generation != generation_ || k.width != width_ ||
        k.height != height_ || k.start.y != s.y || k.start.line != s.line || k.firstBlock < tail.block ||
        size_t(k.lastBlock - tail.block) >= tail.ends.size() || k.lineBegin < tail.lineBase ||
        size_t(k.lineEnd - tail.lineBase) > tail.lines.size() || k.boxBegin < tail.boxBase ||
        k.boxEnd - tail.boxBase > tail.boxes.size() || k.echoBegin < tail.echoBase ||
        k.echoEnd - tail.echoBase > tail.echoes.size())
        return false;
    QTextBlock b = doc_->findBlockByNumber(first);
    for (int i = first; i <= last; ++i, b = b.next()) {
        const auto* d = b.isValid() ? static_cast<const BlockLines*>(b.userData()) : nullptr;
        if (!d || !d->kept) return false;
    }
    const int dp = s.page - k.start.page, db = first - k.firstBlock;
    const int base = int(lines_.size());
    for (auto p = tail.lines.begin() + (k.lineBegin - tail.lineBase),
              end = tail.lines.begin() + (k.lineEnd - tail.lineBase);
         p != end; ++p) {
        lines_.push_back(*p);
        lines_.back().page += dp;
        lines_.back().anchor += dp;
    }
    for (int i = first; i <= last; ++i) {
        const size_t j = size_t(k.firstBlock + (i - first) - tail.block);
        lineOffset_[size_t(i)] = base + tail.lineOffset[j] - k.lineBegin;
        EndState e = tail.ends[j];
        e.page += dp;
        ends_[size_t(i)] = e;
        blockX_[size_t(i)] = tail.x[j];
        blockWidth_[size_t(i)] = tail.w[j];
    }
    lineOffset_[size_t(last) + 1] = base + k.lineEnd - k.lineBegin;
    const size_t boxes = cellBoxes_.size(), echoes = echoes_.size();
    for (size_t j = k.boxBegin; j < k.boxEnd; ++j) {
        CellBox box = tail.boxes[j - tail.boxBase];
        box.block += db;
        box.page += dp;
        cellBoxes_.push_back(box);
    }
    for (size_t j = k.echoBegin; j < k.echoEnd; ++j) {
        Echo e = tail.echoes[j - tail.echoBase];
        e.block += db;
        e.page += dp;
        e.sourcePage += dp;
        e.firstBlock += db;
        e.lastBlock += db;
        echoes_.push_back(e);
    }
    k.start.page += dp;
    k.end.page += dp;
    s = k.end;
    k.firstBlock = first;
    k.lastBlock = last;
    k.pass = pass_;
    k.lineBegin = base;
    k.lineEnd = int(lines_.size());
    k.boxBegin = boxes;
    k.boxEnd = cellBoxes_.size();
    k.echoBegin = echoes;
    k.echoEnd = echoes_.size();
    return true;
}

// A pass places every table from `block` on; a kept table it didn't place there is gone (an
// edit before a table makes the pass start at or before it), and its key may be reused.
void Paginator::forgetTablesFrom(int block) {
    kept_.removeIf([&](const auto& k) { return k.value().pass != pass_ && k.value().firstBlock >= block; });
}

void Paginator::keepTable(const QTextTable* t, int first, int last, const EndState& start,
                          const EndState& end, size_t lines, size_t boxes, size_t echoes) {
    kept_.insert(t, KeptTable{first, last, generation_, pass_, width_, height_, start, end, int(lines),
                              int(lines_.size()), boxes, cellBoxes_.size(), echoes, echoes_.size()});
    QTextBlock b = doc_->findBlockByNumber(first);
    for (int i = first; i <= last && b.isValid(); ++i, b = b.next())
        if (auto* d = static_cast<BlockLines*>(b.userData())) d->kept = true;
}

quint32 Paginator::borderOf(const std::array<double, 4>& widths) {
    const auto [it, added] = borderIndex_.try_emplace(widths, quint32(borders_.size()));
    if (added) borders_.push_back(widths);
    return it->second;
}

Paginator::CellFacts Paginator::cellFacts(const QTextTableCell& cell) {
    const int index = cell.tableCellFormatIndex();
    const auto known = cellFacts_.constFind(index);
    if (known != cellFacts_.cend()) return *known;
    const QTextTableCellFormat cf = cell.format().toTableCellFormat();
    constexpr double pt = kPointsPerTableUnit;
    auto width = [](double w, QTextFrameFormat::BorderStyle st) {
        return st == QTextFrameFormat::BorderStyle_None ? 0.0 : std::max(0.0, w * pt);
    };
    const CellFacts facts{borderOf({width(cf.topBorder(), cf.topBorderStyle()),
                                    width(cf.leftBorder(), cf.leftBorderStyle()),
                                    width(cf.bottomBorder(), cf.bottomBorderStyle()),
                                    width(cf.rightBorder(), cf.rightBorderStyle())}),
                          std::max(1, cf.tableCellColumnSpan()), std::max(1, cf.tableCellRowSpan()),
                          std::abs(cf.doubleProperty(kRowHeight)) * pt, cf.leftPadding() * pt,
                          cf.rightPadding() * pt};
    cellFacts_.insert(index, facts);
    return facts;
}

void Paginator::update() {
    const int n = doc_->blockCount();
    if (valid_ >= n && int(ends_.size()) == n) return;
    cellFacts_.clear();
    textFormats_.clear();
    valid_ = std::min(valid_, n);
    // Placement resumes at a table's start, never inside it.
    if (valid_ > 0 && valid_ < n) {
        const QTextBlock from = doc_->findBlockByNumber(valid_);
        if (const QTextTable* t = QTextCursor(from).currentTable())
            valid_ = std::min(valid_, doc_->findBlock(t->firstPosition()).blockNumber());
    }
    // Boxes and echoes are added in the order of their tables: the ones to drop are a tail.
    const size_t boxCut = size_t(std::partition_point(cellBoxes_.begin(), cellBoxes_.end(),
                                                      [&](const CellBox& b) { return b.block < valid_; }) -
                                 cellBoxes_.begin());
    const size_t echoCut = size_t(std::partition_point(echoes_.begin(), echoes_.end(),
                                                       [&](const Echo& e) { return e.block < valid_; }) -
                                  echoes_.begin());
    const int lineCut = valid_ > 0 ? lineOffset_[size_t(valid_)] : 0;
    // A kept table the pass may meet takes its placement back from the tails.
    Tail tail;
    const int placed = int(ends_.size());
    if (std::any_of(kept_.cbegin(), kept_.cend(), [&](const KeptTable& k) { return k.firstBlock >= valid_; }) &&
        valid_ < placed) {
        tail.block = valid_;
        tail.lineBase = lineCut;
        tail.boxBase = boxCut;
        tail.echoBase = echoCut;
        tail.lines.assign(lines_.begin() + lineCut, lines_.end());
        tail.lineOffset.assign(lineOffset_.begin() + valid_, lineOffset_.begin() + placed + 1);
        tail.ends.assign(ends_.begin() + valid_, ends_.end());
        tail.x.assign(blockX_.begin() + valid_, blockX_.begin() + placed);
        tail.w.assign(blockWidth_.begin() + valid_, blockWidth_.begin() + placed);
        tail.boxes.assign(cellBoxes_.begin() + std::ptrdiff_t(boxCut), cellBoxes_.end());
        tail.echoes.assign(echoes_.begin() + std::ptrdiff_t(echoCut), echoes_.end());
    }
    cellBoxes_.resize(boxCut);
    echoes_.resize(echoCut);
    lines_.resize(size_t(lineCut));
    if (cellBoxes_.empty() && tail.boxes.empty()) {
        borders_.clear();
        borderIndex_.clear();
    }
    lineOffset_.resize(size_t(n) + 1);
    ends_.resize(size_t(n));
    blockX_.resize(size_t(n));
    blockWidth_.resize(size_t(n));
    const int from = valid_;
    ++pass_;
    if (valid_ == 0) lineOffset_[0] = 0;
    EndState s = valid_ > 0 ? ends_[size_t(valid_ - 1)] : EndState{0, 0.0, 0};
    QTextBlock b = doc_->findBlockByNumber(valid_);
    bool breakBefore = valid_ > 0 && isPageSectionBreak(b.previous().blockFormat());
    for (; b.isValid(); b = b.next()) {
        if (QTextTable* t = tableStartingAt(b)) {
            if (breakBefore) s = EndState{s.page + 1, 0.0, 0};
            const QTextBlock last = doc_->findBlock(t->lastPosition());
            const int first = b.blockNumber(), lastNumber = last.isValid() ? last.blockNumber() : -1;
            if (lastNumber < first || !reuseTable(t, first, lastNumber, s, tail)) {
                const EndState start = s;
                const size_t lines = lines_.size(), boxes = cellBoxes_.size(), echoes = echoes_.size();
                placeTable(t, s);
                if (lastNumber >= first) keepTable(t, first, lastNumber, start, s, lines, boxes, echoes);
            }
            if (!last.isValid()) break;
            // A pass that resumes after the table starts below its last row, not below the
            // text of the row's last cell.
            if (lastNumber >= first) ends_[size_t(lastNumber)] = s;
            b = last;
            breakBefore = false;
            continue;
        }
        const int i = b.blockNumber();
        blockX_[size_t(i)] = 0;
        blockWidth_[size_t(i)] = 0;
        const QTextBlockFormat bf = b.blockFormat();
        if ((bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) && s.line > 0)
            breakBefore = true;
        if (breakBefore) s = EndState{s.page + 1, 0.0, 0};
        if (s.y > 0) s.y += bf.topMargin();
        lineOffset_[size_t(i)] = int(lines_.size());
        for (const LineBox& box : metrics(b, width_)) {
            if (s.line > 0 && s.y + box.height > height_) s = EndState{s.page + 1, 0.0, 0};
            lines_.push_back(Placed{s.page, s.y, s.line + 1, s.page});
            s.y += box.height;
            ++s.line;
        }
        s.y += bf.bottomMargin();
        ends_[size_t(i)] = s;
        lineOffset_[size_t(i) + 1] = int(lines_.size());
        breakBefore = isPageSectionBreak(bf);
    }
    valid_ = n;
    forgetTablesFrom(from);
}

int Paginator::pageCount() {
    update();
    return ends_.empty() ? 1 : ends_.back().page + 1;
}

int Paginator::pageOfBlock(int blockNumber) {
    update();
    if (blockNumber < 0 || blockNumber >= int(ends_.size())) return 0;
    const int off = lineOffset_[size_t(blockNumber)];
    return off < int(lines_.size()) ? lines_[size_t(off)].page : ends_[size_t(blockNumber)].page;
}

Paginator::Location Paginator::locate(int position) {
    update();
    const QTextBlock b = doc_->findBlock(position);
    if (!b.isValid()) return {};
    const double w = size_t(b.blockNumber()) < blockWidth_.size() && blockWidth_[size_t(b.blockNumber())] > 0
                         ? blockWidth_[size_t(b.blockNumber())] : width_;
    const auto& boxes = metrics(b, w);
    const int rel = position - b.position();
    size_t k = 0;
    while (k + 1 < boxes.size() && rel >= boxes[k + 1].start) ++k;
    const Placed& p = lines_[size_t(lineOffset_[size_t(b.blockNumber())]) + k];
    const int lineStart = boxes.empty() ? 0 : boxes[k].start;
    return Location{p.page, p.line, rel - lineStart + 1, p.y};
}

void Paginator::paintPage(QPainter* painter, int page) {
    update();
    // Lines run in the order of the page their table row starts on (their own page outside
    // tables); a row begun on an earlier page may run onto this one.
    const auto first = std::lower_bound(lines_.begin(), lines_.end(), page,
                                        [](const Placed& p, int pg) { return p.anchor < pg; });
    size_t firstLine = size_t(first - lines_.begin());
    if (firstLine > 0) {
        const int anchor = lines_[firstLine - 1].anchor;
        for (size_t k = firstLine; k-- > 0 && lines_[k].anchor == anchor;)
            if (lines_[k].page >= page) firstLine = k;
    }
    painter->save();
    // Wide enough for a table reaching into the margins.
    painter->setClipRect(QRectF(-36, 0, width_ + 72, height_ + 1));
    if (firstLine < lines_.size()) {
        // The block holding that line.
        const auto it = std::upper_bound(lineOffset_.begin(), lineOffset_.end() - 1, int(firstLine));
        paintBlocks(painter, page, int(it - lineOffset_.begin()) - 1, -1, page, 0);
    }
    for (const Echo& e : echoes_)
        if (e.page == page) paintBlocks(painter, page, e.firstBlock, e.lastBlock, e.sourcePage, e.dy);
    for (const CellBox& box : cellBoxes_) {
        if (box.page != page) continue;
        const QRectF& r = box.rect;
        const QLineF sides[4] = {QLineF(r.topLeft(), r.topRight()), QLineF(r.topLeft(), r.bottomLeft()),
                                 QLineF(r.bottomLeft(), r.bottomRight()),
                                 QLineF(r.topRight(), r.bottomRight())};
        const std::array<double, 4>& border = borders_[box.border];
        for (int k = 0; k < 4; ++k) {
            if (!(border[size_t(k)] > 0)) continue;
            painter->setPen(QPen(Qt::black, border[size_t(k)], Qt::SolidLine, Qt::SquareCap));
            painter->drawLine(sides[k]);
        }
    }
    painter->restore();
}

// Draws the lines of blocks from `firstBlock` (to `lastBlock`, or while they can be on the
// page) that lie on `sourcePage`, moved down by `dy`.
void Paginator::paintBlocks(QPainter* painter, int page, int firstBlock, int lastBlock,
                            int sourcePage, double dy) {
    for (QTextBlock b = doc_->findBlockByNumber(firstBlock); b.isValid(); b = b.next()) {
        const size_t i = size_t(b.blockNumber());
        if (lastBlock >= 0 && int(i) > lastBlock) break;
        const int off = lineOffset_[i];
        const int count = lineOffset_[i + 1] - off;
        if (lastBlock < 0 && count > 0 && lines_[size_t(off)].anchor > page) break;
        if (count == 0) continue;
        QTextLayout layout(QString(), QFont(), &device_);
        std::vector<LineBox> boxes;
        std::vector<double> baselines;
        layoutBlock(b, layout, &boxes, blockWidth_[i] > 0 ? blockWidth_[i] : width_, &baselines);
        const int n = std::min(count, layout.lineCount());
        bool any = false;
        painter->save();
        painter->scale(1 / kUnits, 1 / kUnits);
        for (int k = 0; k < n; ++k) {
            const Placed& p = lines_[size_t(off + k)];
            // Only the source page's lines are drawn: a paragraph or row that crosses pages has
            // lines elsewhere.
            if (p.page != sourcePage) continue;
            any = true;
            QTextLine line = layout.lineAt(k);
            line.setPosition(QPointF((boxes[size_t(k)].x + blockX_[i]) * kUnits,
                                     (p.y + dy + baselines[size_t(k)]) * kUnits - line.ascent()));
            line.draw(painter, QPointF(0, 0));
        }
        painter->restore();
        if (!any) continue;
        // Pictures sit on their line's baseline.
        for (const QTextLayout::FormatRange& r : b.textFormats()) {
            if (!r.format.isImageFormat()) continue;
            const QTextImageFormat img = r.format.toImageFormat();
            for (int k = 0; k < n; ++k) {
                const Placed& p = lines_[size_t(off + k)];
                QTextLine line = layout.lineAt(k);
                if (p.page != sourcePage || r.start < line.textStart() ||
                    r.start >= line.textStart() + line.textLength())
                    continue;
                const double x = line.cursorToX(r.start) / kUnits;  // counts the line's own position
                const QRectF target(x, (line.y() + line.ascent()) / kUnits - img.height(), img.width(),
                                    img.height());
                drawPicture(*painter, target, img, doc_);
            }
        }
    }
}

}  // namespace wp
