/*
 * Implements the word processor's editing operations on a QTextDocument: reading text back with
 * paragraph, cell and section marks turned into control characters, inserting text and parsed
 * fragments, removing ranges while tables stay structurally whole, and building Qt tables from
 * file-level rows and cells. A paragraph's mark is treated as belonging to the paragraph it ends,
 * so splitting and merging move block and mark formats on purpose: splitBlock leaves the original
 * mark with the last part, and removeStretch gives a merged paragraph the formats of the block
 * whose mark survives. insertFragment drives insertRun, insertTable and splitBlock, and it
 * flattens tables first when the target is inside a cell. Multi-step edits run inside one edit
 * block.
 */
#include "textops.h"

#include "docpicture.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <algorithm>

namespace wp {

QString defaultFontName() { return QStringLiteral("宋体"); }

namespace {
// Indexed directly by the word processor's colour index; slot 0 is a placeholder so that indices
// 1..16 need no offset.
const QRgb kIndexColors[17] = {
    0,        0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0xFFFF00, 0xFFFFFF,
    0x000080, 0x008080, 0x008000, 0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0};
}

QColor colorForIndex(int index) {
    // Index 0 and out-of-range indices give an invalid QColor, which indexForColor maps back to 0.
    if (index < 1 || index > 16) return {};
    return QColor(kIndexColors[index]);
}

int indexForColor(const QColor& color) {
    if (!color.isValid()) return 0;
    for (int i = 1; i <= 16; ++i)
        if ((color.rgb() & 0xFFFFFF) == kIndexColors[i]) return i;
    return 0;
}

bool isSectionBreak(const QTextBlockFormat& format) {
    return format.boolProperty(kSectionBreak);
}

bool isPageSectionBreak(const QTextBlockFormat& format) {
    return isSectionBreak(format) && !format.boolProperty(kContinuousSection);
}

void copyBreak(QTextBlockFormat& to, const QTextBlockFormat& from) {
    // Both properties are cleared first, so `to` ends up with exactly `from`'s kind of break; the
    // continuous flag is copied only alongside a break.
    to.clearProperty(kSectionBreak);
    to.clearProperty(kContinuousSection);
    if (!isSectionBreak(from)) return;
    to.setProperty(kSectionBreak, true);
    if (from.boolProperty(kContinuousSection)) to.setProperty(kContinuousSection, true);
}

void setScript(QTextCharFormat& format, int position, int raise) {
    format.setVerticalAlignment(position > 0   ? QTextCharFormat::AlignSuperScript
                                : position < 0 ? QTextCharFormat::AlignSubScript
                                               : QTextCharFormat::AlignNormal);
    // The raise distance is kept only for a real super/subscript with a positive distance;
    // otherwise it is cleared so the automatic shift applies.
    if (position != 0 && raise > 0) format.setProperty(kRaise, raise);
    else format.clearProperty(kRaise);
}

int documentLength(const QTextDocument* doc) { return doc->characterCount(); }

QString textOf(const QTextDocument* doc, int start, int end) {
    const int count = doc->characterCount();
    start = std::clamp(start, 0, count);
    // A reversed range clamps to empty rather than swapping its ends.
    end = std::clamp(end, start, count);
    QString out;
    out.reserve(end - start);
    // One cache serves the whole pass, so each table's mark kinds are worked out once.
    CellMarks cells;
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        const int bpos = b.position();
        const QString text = b.text();
        // Block-relative bounds of the part of this block's text inside the range; e.g. a block at
        // 10 with 5 characters and range [12, 20) gives from 2 and to 5.
        const int from = std::max(start, bpos) - bpos;
        const int to = std::min(end, bpos + int(text.size())) - bpos;
        for (int i = from; i < to; ++i) {
            const QChar c = text.at(i);
            if (c == QChar::LineSeparator) out += QLatin1Char('\v');
            else if (c == QChar::ObjectReplacementCharacter) out += QLatin1Char('/');
            else out += c;
        }
        // The mark is the block's last character, outside b.text(); it is written only when it
        // lies inside [start, end).
        const int mark = bpos + b.length() - 1;
        if (mark < start || mark >= end) continue;
        // Cell and row ends both read '\a'; the last block has no next, so its mark reads '\r'
        // even when it carries a section break.
        if (cells.kind(b)) out += QLatin1Char('\a');
        else if (b.next().isValid() && isSectionBreak(b.blockFormat())) out += QLatin1Char('\f');
        else out += QLatin1Char('\r');
    }
    return out;
}

int CellMarks::kind(const QTextBlock& block) {
    const QTextDocument* doc = block.document();
    const int mark = block.position() + block.length() - 1;
    const QChar c = doc->characterAt(mark);
    // Only a frame boundary character can end a cell, so ordinary paragraph separators return 0
    // without touching the cache.
    if (c != QChar(0xFDD0) && c != QChar(0xFDD1)) return 0;  // not a frame's edge
    // The cached kinds cover one table's span [first_, last_]; the initial -1 bounds force a
    // computation on first use, and any mark outside the span recomputes for the block's own
    // table.
    if (mark < first_ || mark > last_) {
        const QTextTable* table = QTextCursor(block).currentTable();
        if (!table) return 0;
        first_ = table->firstPosition();
        last_ = table->lastPosition();
        kinds_.clear();
        // A row ends with its last cell that starts in it; cells merged down from above have
        // no mark in that row.
        for (int r = 0; r < table->rows(); ++r) {
            int lastMark = -1;
            for (int col = 0; col < table->columns(); ++col) {
                const QTextTableCell cell = table->cellAt(r, col);
                // Cells merged in from above or from the left are skipped, so each cell is
                // recorded once, at its top-left slot.
                if (!cellStartsAt(table, cell, r, col)) continue;
                lastMark = cell.lastPosition();
                // A cell's last position is its mark; the row's final one is overwritten with 2
                // below, since QHash::insert replaces.
                kinds_.insert(lastMark, 1);
            }
            if (lastMark >= 0) kinds_.insert(lastMark, 2);
        }
    }
    return kinds_.value(mark, 0);
}

// A fresh cache per call recomputes the block's whole table each time.
int cellMarkKind(const QTextBlock& block) { return CellMarks().kind(block); }

bool cellStartsAt(const QTextTable* table, const QTextTableCell& cell, int row, int column) {
    // The cell starts here when neither the slot above nor the slot to the left holds the same
    // cell.
    return (row == 0 || table->cellAt(row - 1, column) != cell) &&
           (column == 0 || table->cellAt(row, column - 1) != cell);
}

int coveredBefore(const QTextBlock& block) {
    const QTextTable* table = QTextCursor(block).currentTable();
    if (!table) return 0;
    const QTextTableCell cell = table->cellAt(block.position());
    // Only a cell's first paragraph counts; later paragraphs of a cell return 0.
    if (!cell.isValid() || cell.firstPosition() != block.position()) return 0;
    int count = 0;
    // Walks left across the row: a cell there whose row differs began higher up and is merged
    // down, so it is counted and the walk jumps past its start column. E.g. for a cell at column 3
    // where column 2 belongs to a cell from the row above starting at column 1, count becomes 1
    // and col becomes 0; a cell starting in this row at column 0 stops the walk, giving 1.
    for (int col = cell.column() - 1; col >= 0;) {
        const QTextTableCell before = table->cellAt(cell.row(), col);
        if (before.row() == cell.row()) break;
        ++count;
        col = before.column() - 1;
    }
    return count;
}

QTextCharFormat insertionFormat(const QTextDocument* doc, int pos) {
    const QTextBlock b = doc->findBlock(pos);
    if (!b.isValid()) return {};
    // A length of 1 means the block holds only its mark, so the mark's format is used.
    if (b.length() <= 1) return b.charFormat();
    QTextCursor c(const_cast<QTextDocument*>(doc));
    // Inside a paragraph the cursor's char format is that of the character before pos.
    if (pos > b.position()) {
        c.setPosition(pos);
    } else {
        c.setPosition(pos + 1);  // charFormat() reports the character before the cursor
    }
    QTextCharFormat f = c.charFormat();
    if (f.isImageFormat()) {
        // Text typed next to a picture does not become a picture.
        QTextCharFormat plain;
        // Merging into an empty format carries over every character property, after which the
        // object and picture properties are removed.
        plain.merge(f);
        plain.setObjectType(QTextFormat::NoObject);
        plain.clearProperty(QTextFormat::ImageName);
        plain.clearProperty(QTextFormat::ImageWidth);
        plain.clearProperty(QTextFormat::ImageHeight);
        plain.clearProperty(kImageData);
        plain.clearProperty(kPictureForm);
        return plain;
    }
    return f;
}

void splitBlock(QTextCursor& cursor, bool sectionBreak) {
    const QTextBlock b = cursor.block();
    const QTextBlockFormat original = b.blockFormat();
    const QTextCharFormat mark = b.charFormat();
    // True when the cursor stands on the paragraph's mark, i.e. after all of its text.
    const bool atEnd = cursor.position() == b.position() + b.length() - 1;
    QTextBlockFormat last = original;
    QTextCharFormat lastMark = mark;
    // Only a split at the very end resets a heading or contents entry; a split inside one keeps
    // both parts as headings.
    if (atEnd && (original.headingLevel() > 0 || original.hasProperty(kTocLevel))) {
        // A paragraph started after a heading (or a contents entry) is normal again.
        QTextBlockFormat normal;
        copyBreak(normal, original);
        last = normal;
        lastMark = QTextCharFormat();
    }
    // A page break before the paragraph stays with its first part.
    last.clearProperty(QTextFormat::PageBreakPolicy);
    const int firstPos = b.position();
    // Qt gives the supplied formats to the new block after the cursor, while the earlier block
    // keeps `original`, which is adjusted below.
    cursor.insertBlock(last, lastMark);
    // The new mark ends the first part; the original mark (and its break) stays with the last.
    QTextBlockFormat first = original;
    first.clearProperty(kSectionBreak);
    first.clearProperty(kContinuousSection);
    first.clearProperty(kParagraphBeforeTable);  // a table that followed now follows the last part
    if (sectionBreak) first.setProperty(kSectionBreak, true);
    // The first part is rewritten only when its format actually changed.
    if (first != original) {
        QTextCursor f(cursor.document());
        f.setPosition(firstPos);
        f.setBlockFormat(first);
    }
}

int insertText(QTextDocument* doc, int pos, const QString& text, const QTextCharFormat& format) {
    QTextCursor c(doc);
    // Clamped to at most the final mark's position, so text always goes before it.
    c.setPosition(std::clamp(pos, 0, doc->characterCount() - 1));
    c.beginEditBlock();
    QString buf;
    // Consecutive ordinary characters are batched into one insertText call; flush must run before
    // each split so the text lands before the new mark.
    auto flush = [&] {
        if (!buf.isEmpty()) c.insertText(buf, format);
        buf.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QChar::ParagraphSeparator ||
            ch == QLatin1Char('\f')) {
            flush();
            // CR followed by LF counts as one paragraph break.
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            splitBlock(c, ch == QLatin1Char('\f'));
        } else if (ch == QLatin1Char('\v')) {
            buf += QChar::LineSeparator;
        } else if (ch == QChar::ObjectReplacementCharacter) {
            // Only the engine places pictures.
        } else {
            buf += ch;
        }
    }
    flush();
    c.endEditBlock();
    // The cursor has moved along with the insertion, so this is the position just after the new
    // text.
    return c.position();
}

int insertText(QTextDocument* doc, int pos, const QString& text) {
    // The format is read before anything is inserted, from the existing text at pos.
    return insertText(doc, pos, text, insertionFormat(doc, pos));
}

namespace {
// A block's mark format; a cell's first block shares its character with the cell's format,
// which must stay.
void setMarkFormat(QTextCursor& c, const QTextCharFormat& format) {
    const int at = c.block().position();
    // A block that starts right after a frame-start character inside a table is a cell's first
    // block; merging instead of replacing keeps the cell's properties on that shared character.
    if (at > 0 && c.document()->characterAt(at - 1) == QChar(0xFDD0) && c.currentTable())
        c.mergeBlockCharFormat(format);
    else
        c.setBlockCharFormat(format);
}

void removeStretch(QTextDocument* doc, int start, int end);
}  // namespace

// A table goes only whole: the edges of a table the range holds in part stay, and the range
// is removed around them (the text of its cells goes, the cells stay).
void removeRange(QTextDocument* doc, int start, int end) {
    // Clamping to the final mark's position keeps that mark out of every removal.
    const int last = doc->characterCount() - 1;  // the final mark
    start = std::clamp(start, 0, last);
    end = std::clamp(end, start, last);
    if (start >= end) return;
    // Marks end blocks: a stretch inside one paragraph holds none.
    const QTextBlock in = doc->findBlock(start);
    // The range ends at or before this block's mark, so no mark is crossed.
    if (end <= in.position() + in.length() - 1) return removeStretch(doc, start, end);
    std::vector<int> kept;
    // Only tables directly in the root frame are examined.
    for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
        const auto* t = qobject_cast<const QTextTable*>(frame);
        if (!t) continue;
        const int first = t->firstPosition() - 1, last = t->lastPosition();  // its edges
        // Tables outside the range and tables whose both edges lie inside it need no protection;
        // the latter are removed whole.
        if (last < start || first >= end || (start <= first && end > last)) continue;
        // Each cell starts after a mark; the table ends with one.
        for (int r = 0; r < t->rows(); ++r)
            for (int col = 0; col < t->columns();) {
                const QTextTableCell cell = t->cellAt(r, col);
                // Stepping by the column span visits a horizontally merged cell once; the row
                // check below drops cells merged down from above.
                col = cell.column() + std::max(1, cell.columnSpan());
                const int mark = cell.firstPosition() - 1;
                // The frame character just before a cell's first position is its edge; edges
                // inside the range are kept.
                if (cell.row() == r && mark >= start && mark < end) kept.push_back(mark);
            }
        // The table's closing edge is kept too when the range covers it.
        if (last >= start && last < end) kept.push_back(last);
    }
    std::sort(kept.begin(), kept.end());
    if (kept.empty()) return removeStretch(doc, start, end);
    QTextCursor block(doc);
    block.beginEditBlock();
    // From the end, so the earlier positions hold.
    int to = end;
    // Removes the stretches between kept edges, back to front. E.g. range [5, 30) with kept edges
    // 10 and 20 removes [21, 30), then [11, 20), then [5, 10).
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        removeStretch(doc, *it + 1, to);
        to = *it;
    }
    removeStretch(doc, start, to);
    block.endEditBlock();
}

namespace {
void removeStretch(QTextDocument* doc, int start, int end) {
    if (start >= end) return;
    const QTextBlock first = doc->findBlock(start);
    // The block holding `end` is the one whose mark outlives the removal.
    const QTextBlock survivor = doc->findBlock(end);
    QTextCursor c(doc);
    c.beginEditBlock();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    if (first != survivor) {
        // Both formats are read before removal and reapplied to the merged block, which would
        // otherwise carry the first block's formats.
        const QTextBlockFormat bf = survivor.blockFormat();
        const QTextCharFormat mf = survivor.charFormat();
        c.removeSelectedText();
        c.setBlockFormat(bf);
        setMarkFormat(c, mf);
    } else {
        c.removeSelectedText();
    }
    c.endEditBlock();
}
}  // namespace

void resetBlock(QTextDocument* doc, int blockPosition) {
    QTextCursor c(doc);
    c.setPosition(blockPosition);
    // Both formats become Qt's defaults, dropping every custom property of the paragraph and its
    // mark.
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(QTextCharFormat());
}

namespace {
void insertRun(QTextCursor& c, QTextDocument* doc, const Run& run) {
    if (run.format.isImageFormat()) {
        QTextImageFormat img = run.format.toImageFormat();
        const QByteArray data = img.property(kImageData).toByteArray();
        const QByteArray form = img.property(kPictureForm).toByteArray();
        const bool formGiven = img.hasProperty(kPictureForm);
        // The resource name comes from the picture's bytes and form, so identical pictures can
        // share one resource.
        const QString name = pictureResourceName(data, form, formGiven);
        // Data is registered only under a name not yet known to the document; an existing resource
        // is reused as it is.
        if (!doc->resource(QTextDocument::ImageResource, QUrl(name)).isValid()) {
            doc->addResource(QTextDocument::ImageResource, QUrl(name), data);
            if (formGiven)
                doc->addResource(QTextDocument::ImageResource, QUrl(pictureFormResourceName(name)), form);
        }
        img.setName(name);
        // A picture occupies one object replacement character carrying the image format.
        c.insertText(QString(QChar::ObjectReplacementCharacter), img);
        return;
    }
    c.insertText(run.text, run.format);
}

// The paragraph's own format with its mark's break.
QTextBlockFormat blockFormatOf(const Para& p) {
    // The break comes from p.sectionBreak rather than from p.format; the continuous flag counts
    // only together with a break.
    QTextBlockFormat bf = p.format;
    bf.clearProperty(kSectionBreak);
    bf.clearProperty(kContinuousSection);
    if (p.sectionBreak) {
        bf.setProperty(kSectionBreak, true);
        if (p.format.boolProperty(kContinuousSection)) bf.setProperty(kContinuousSection, true);
    }
    return bf;
}

// One cell on the table's grid: where it starts, how far it spans, what it holds.
struct GridCell {
    // rows and cols are the cell's span in grid slots, starting at (row, col).
    int row = 0, col = 0, rows = 1, cols = 1;
    const TableCell* props = nullptr;
    const TableRow* rowProps = nullptr;
    std::vector<const Para*> paras;
    // -1 means the cell's own bottom border applies.
    int bottom = -1;  // a vertical merge's bottom border: its last cell's
};

struct RowCell {
    // Right edge in twips from the margin, after clamping, snapping and merging.
    int right;
    const TableCell* props;
    std::vector<const Para*> paras;
};

void take(std::vector<const Para*>& into, const std::vector<Para>& paras) {
    for (const Para& p : paras) into.push_back(&p);
}

// A cell that can't stand on its own gives its text to the one it joins.
void joinInto(std::vector<const Para*>& into, const std::vector<const Para*>& paras) {
    // Only cells with some non-empty run contribute paragraphs; an empty joined cell adds nothing.
    if (std::any_of(paras.begin(), paras.end(), [](const Para* p) {
            return std::any_of(p->runs.begin(), p->runs.end(), [](const Run& r) { return !r.text.isEmpty(); });
        }))
        into.insert(into.end(), paras.begin(), paras.end());
}

// Cells of a row with checked edges: merged and empty-width cells joined to the one before.
std::vector<RowCell> rowCells(const TableRow& row, int left, const std::vector<int>* snap) {
    std::vector<RowCell> out;
    for (const TableCell& cell : row.cells) {
        std::vector<const Para*> paras;
        take(paras, cell.paras);
        int right = std::clamp(cell.right, -31680, 31680);
        // lower_bound over all but the last snap edge picks the first edge at or beyond `right`,
        // and anything beyond them lands on the last edge.
        if (snap) right = *std::lower_bound(snap->begin(), snap->end() - 1, right);
        const int prev = out.empty() ? left : out.back().right;
        // A cell joins the previous one when flagged merged, when it doesn't reach past the
        // previous edge, or when the row already has the most columns; the previous cell widens to
        // cover it.
        if (!out.empty() && (cell.merged || right <= prev || int(out.size()) >= kMaxTableColumns)) {
            out.back().right = std::max(prev, right);
            joinInto(out.back().paras, paras);
            continue;
        }
        // A first cell with no positive width is given 1440 twips.
        if (right <= prev) right = prev + 1440;
        out.push_back(RowCell{right, &cell, std::move(paras)});
    }
    return out;
}
}  // namespace

void insertTable(QTextCursor& c, const Table& table) {
    if (table.rows.empty()) return;
    QTextDocument* doc = c.document();
    // Every row is laid out from the first row's left edge.
    const int left = std::clamp(table.rows.front().left, -31680, 31680);
    std::vector<std::vector<RowCell>> rows;
    std::vector<int> edges;
    // Builds each row's cells and the sorted, deduplicated union of all right edges; each edge
    // ends one grid column.
    auto collect = [&](const std::vector<int>* snap) {
        rows.clear();
        edges.clear();
        for (const TableRow& r : table.rows) {
            rows.push_back(rowCells(r, left, snap));
            for (const RowCell& cell : rows.back()) edges.push_back(cell.right);
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    };
    collect(nullptr);
    // No edges means no row produced a cell.
    if (edges.empty()) return;
    if (int(edges.size()) > kMaxTableColumns) {
        // Rows of many different edges: each edge moves onto the nearest of a coarser grid.
        std::vector<int> snap;
        // Evenly spaced snap edges; e.g. left 0 and a last edge of 63000 give a step of 1000 and
        // edges 1000, 2000, and so on. The last one is then set to the exact widest edge.
        const double step = double(edges.back() - left) / kMaxTableColumns;
        for (int k = 1; k <= kMaxTableColumns; ++k) snap.push_back(left + int(std::lround(k * step)));
        snap.back() = edges.back();
        collect(&snap);
    }
    const int columns = int(edges.size());
    const int rowCount = int(rows.size());

    // Cells on the grid; a vertical merge continues the cell above that has the same columns.
    std::vector<GridCell> cells;
    std::vector<int> above(size_t(columns), -1);  // origin covering each column in the row above
    for (int r = 0; r < rowCount; ++r) {
        std::vector<int> here(size_t(columns), -1);
        int prevRight = left;
        for (RowCell& rc : rows[size_t(r)]) {
            // col is the index of the first edge past the previous cell's right, and end is one
            // past the index of this cell's own edge. E.g. edges {1000, 2000, 3000}, previous
            // right 1000 and right 3000 give col 1 and end 3.
            const int col = int(std::upper_bound(edges.begin(), edges.end(), prevRight) - edges.begin());
            const int end = int(std::lower_bound(edges.begin(), edges.end(), rc.right) - edges.begin()) + 1;
            prevRight = rc.right;
            const int origin = above[size_t(col)];
            // A cell continues the one above only if that cell covers the same columns and ends
            // exactly at this row; otherwise it starts a new cell.
            if (rc.props->vmerged && origin >= 0 && cells[size_t(origin)].col == col &&
                cells[size_t(origin)].cols == end - col &&
                cells[size_t(origin)].row + cells[size_t(origin)].rows == r) {
                GridCell& o = cells[size_t(origin)];
                ++o.rows;
                // The merge's bottom border follows its latest cell.
                o.bottom = rc.props->border[2];
                joinInto(o.paras, rc.paras);
                for (int k = col; k < end; ++k) here[size_t(k)] = origin;
                continue;
            }
            cells.push_back(GridCell{r, col, 1, end - col, rc.props, &table.rows[size_t(r)], std::move(rc.paras)});
            for (int k = col; k < end; ++k) here[size_t(k)] = int(cells.size()) - 1;
        }
        above = std::move(here);
    }

    QTextTableFormat tf;
    // The table itself draws no borders, spacing or padding; each cell's format carries them.
    tf.setBorder(0);
    tf.setCellSpacing(0);
    tf.setCellPadding(0);
    tf.setMargin(0);
    tf.setBorderCollapse(true);
    tf.setAlignment(Qt::AlignLeft);
    QList<QTextLength> widths;
    int prev = left;
    for (int e : edges) {
        // Widths are converted from twips to table units; e.g. a 1440-twip column becomes 96.
        widths << QTextLength(QTextLength::FixedLength, (e - prev) / kTwipsPerTableUnit);
        prev = e;
    }
    tf.setColumnWidthConstraints(widths);
    int headers = 0;
    while (headers < rowCount && table.rows[size_t(headers)].header) ++headers;
    if (headers > 0 && headers < rowCount) tf.setHeaderRowCount(headers);
    if (left != 0) tf.setProperty(kTableLeft, left / kTwipsPerTableUnit);
    QTextTable* t = c.insertTable(rowCount, columns, tf);
    // Text first: a cell's format lives on the same character as its first paragraph's mark
    // format, so that mark format and the cells' own properties (spans included) are set last.
    for (const GridCell& g : cells) {
        // The first paragraph reuses the block each new cell already has; each later one inserts a
        // new block with its mark format.
        QTextCursor cc = t->cellAt(g.row, g.col).firstCursorPosition();
        bool first = true;
        for (const Para* p : g.paras) {
            QTextBlockFormat bf = p->format;
            bf.clearProperty(kSectionBreak);
            bf.clearProperty(kContinuousSection);
            // Section and page breaks have no meaning inside a cell, so they are stripped.
            bf.clearProperty(QTextFormat::PageBreakPolicy);
            if (!first) cc.insertBlock(bf, p->markFormat);
            else if (!bf.isEmpty()) cc.setBlockFormat(bf);
            first = false;
            for (const Run& r : p->runs) insertRun(cc, doc, r);
        }
    }
    for (const GridCell& g : cells)
        if (g.rows > 1 || g.cols > 1) t->mergeCells(g.row, g.col, g.rows, g.cols);
    // Cells of a table mostly share one format: each different one is made once.
    struct Made {
        // The cell's format index before its final format is set; it differs with the cell's
        // spans.
        int cellFormat;  // the cell's own before (its spans)
        QTextCharFormat mark;
        std::array<int, 4> border;
        int gap, height;
        QTextTableCellFormat format;
    };
    std::vector<Made> made;
    for (const GridCell& g : cells) {
        QTextTableCell cell = t->cellAt(g.row, g.col);
        const auto& b = g.props->border;
        const std::array<int, 4> border{b[0], b[1], g.bottom >= 0 ? g.bottom : b[2], b[3]};
        const int gap = std::clamp(g.rowProps->gap, 0, 1440);
        const int height = g.rowProps->height;
        const QTextCharFormat mark = g.paras.empty() ? QTextCharFormat() : g.paras.front()->markFormat;
        const int own = cell.tableCellFormatIndex();
        // Searched from the newest entry, since neighbouring cells most often match.
        auto known = std::find_if(made.rbegin(), made.rend(), [&](const Made& m) {
            return m.cellFormat == own && m.border == border && m.gap == gap && m.height == height &&
                   m.mark == mark;
        });
        if (known == made.rend()) {
            // Starting from the cell's current format keeps its spans; the first paragraph's mark
            // format is merged in because they share one character.
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            if (!g.paras.empty()) cf.merge(mark);
            const double w[4] = {border[0] / kTwipsPerTableUnit, border[1] / kTwipsPerTableUnit,
                                 border[2] / kTwipsPerTableUnit, border[3] / kTwipsPerTableUnit};
            auto style = [](double width) {
                return width > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
            };
            cf.setTopBorder(w[0]);
            cf.setLeftBorder(w[1]);
            cf.setBottomBorder(w[2]);
            cf.setRightBorder(w[3]);
            cf.setTopBorderStyle(style(w[0]));
            cf.setLeftBorderStyle(style(w[1]));
            cf.setBottomBorderStyle(style(w[2]));
            cf.setRightBorderStyle(style(w[3]));
            cf.setBorderBrush(Qt::black);
            cf.setLeftPadding(gap / kTwipsPerTableUnit);
            cf.setRightPadding(gap / kTwipsPerTableUnit);
            cf.setTopPadding(0);
            cf.setBottomPadding(0);
            // Stored only when non-zero; the sign survives the conversion, so a negative value
            // still means an exact height.
            if (height != 0) cf.setProperty(kRowHeight, std::clamp(height, -31680, 31680) / kTwipsPerTableUnit);
            // A table of many different cells looks back only so far.
            if (made.size() >= 16) made.erase(made.begin());
            made.push_back(Made{own, mark, border, gap, height, cf});
            known = made.rbegin();
        }
        cell.setFormat(known->format);
    }
    // One past the table's last position is the paragraph after it.
    c.setPosition(t->lastPosition() + 1);
}

namespace {
// A table going into a table cell: tables don't nest, so each row becomes a paragraph of its
// cells' texts separated by tabs (a cell's paragraphs by line breaks).
Fragment flattenTables(const Fragment& fragment) {
    Fragment out;
    out.plain = fragment.plain;
    for (const Para& p : fragment.paras) {
        if (!p.table) {
            out.paras.push_back(p);
            continue;
        }
        for (const TableRow& row : p.table->rows) {
            Para line;
            bool firstCell = true;
            for (const TableCell& cell : row.cells) {
                // The tab takes the line's mark format as it stands, which is the first cell's
                // first paragraph's.
                if (!firstCell) line.runs.push_back(Run{QStringLiteral("\t"), line.markFormat});
                bool firstPara = true;
                for (const Para& cp : cell.paras) {
                    if (firstCell && firstPara) {
                        // The row's paragraph takes its format and mark format from the first
                        // cell's first paragraph.
                        line.format = cp.format;
                        line.markFormat = cp.markFormat;
                    }
                    // A cell's paragraphs after the first are joined with line separators.
                    if (!firstPara) line.runs.push_back(Run{QString(QChar::LineSeparator), cp.markFormat});
                    firstPara = false;
                    line.runs.insert(line.runs.end(), cp.runs.begin(), cp.runs.end());
                }
                firstCell = false;
            }
            out.paras.push_back(std::move(line));
        }
    }
    return out;
}
}  // namespace

int insertFragment(QTextDocument* doc, int pos, const Fragment& fragment) {
    // An empty fragment returns pos unclamped and changes nothing.
    if (fragment.paras.empty()) return pos;
    QTextCursor c(doc);
    c.setPosition(std::clamp(pos, 0, doc->characterCount() - 1));
    // The flattened fragment holds no tables, so the recursive call inserts it directly.
    if (c.currentTable() &&
        std::any_of(fragment.paras.begin(), fragment.paras.end(), [](const Para& p) { return p.table; }))
        return insertFragment(doc, pos, flattenTables(fragment));
    c.beginEditBlock();
    // A plain fragment ignores its paragraphs' formats: every run takes the insertion point's
    // format, with a split between paragraphs.
    if (fragment.plain) {
        const QTextCharFormat format = insertionFormat(doc, c.position());
        for (size_t i = 0; i < fragment.paras.size(); ++i) {
            const Para& p = fragment.paras[i];
            for (const Run& r : p.runs) c.insertText(r.text, format);
            if (i + 1 < fragment.paras.size()) splitBlock(c, p.sectionBreak);
        }
        c.endEditBlock();
        return c.position();
    }
    const QTextBlock target = c.block();
    const QTextBlockFormat targetFormat = target.blockFormat();
    const QTextCharFormat targetMark = target.charFormat();
    // True when the insertion point is the target's mark, so no text of the target follows it.
    const bool restEmpty = c.position() == target.position() + target.length() - 1;
    QTextBlockFormat restFormat = targetFormat;  // the target's page break stays in front
    restFormat.clearProperty(QTextFormat::PageBreakPolicy);
    // A file that begins with a table going in where a paragraph has just ended: the table
    // follows that paragraph, whose mark becomes the table's edge, rather than standing behind
    // an empty paragraph Qt would add for it.
    const QTextBlock previous = target.previous();
    // Joining needs a leading table, an insertion at a paragraph start right after a plain
    // paragraph mark, no section break on that mark and no page break on the target.
    const bool joins = fragment.paras.front().table && c.position() == target.position() &&
                       previous.isValid() && doc->characterAt(c.position() - 1) == QChar::ParagraphSeparator &&
                       !isSectionBreak(previous.blockFormat()) &&
                       !targetFormat.hasProperty(QTextFormat::PageBreakPolicy);
    const QTextBlockFormat previousFormat = joins ? previous.blockFormat() : QTextBlockFormat();
    const QTextCharFormat previousMark = joins ? previous.charFormat() : QTextCharFormat();
    if (joins) {
        QTextCursor mark(doc);
        mark.setPosition(c.position() - 1);
        mark.setPosition(c.position(), QTextCursor::KeepAnchor);
        // Removing that mark merges the target into the previous paragraph, so the table goes in
        // where that paragraph ends.
        mark.removeSelectedText();
    }
    const size_t n = fragment.paras.size();
    for (size_t i = 0; i < n; ++i) {
        const Para& p = fragment.paras[i];
        if (p.table) {
            // The paragraph before the table ends at its edge: the one just inserted, or the
            // target's first part.
            QTextBlockFormat before = targetFormat;
            QTextCharFormat beforeMark = targetMark;
            const int at = c.position();
            if (i > 0 && !fragment.paras[i - 1].table) {
                before = blockFormatOf(fragment.paras[i - 1]);
                beforeMark = fragment.paras[i - 1].markFormat;
                before.setProperty(kParagraphBeforeTable, true);
            } else if (i == 0 && joins) {
                before = previousFormat;
                beforeMark = previousMark;
                before.setProperty(kParagraphBeforeTable, true);
            } else {
                // The target's first part ends at the table, so it takes no break; it is marked as
                // kept only if text stands before the table in it.
                copyBreak(before, QTextBlockFormat());
                // The target's first part: left empty, it is only the paragraph Qt needs there.
                if (at > doc->findBlock(at).position()) before.setProperty(kParagraphBeforeTable, true);
                else before.clearProperty(kParagraphBeforeTable);
            }
            insertTable(c, *p.table);
            // The cursor didn't move, so no table went in and nothing needs formats.
            if (c.position() == at) continue;  // nothing to hold
            QTextCursor prev(doc);
            // The block holding `at` is the paragraph that now ends at the table's edge.
            prev.setPosition(doc->findBlock(at).position());
            prev.setBlockFormat(before);
            setMarkFormat(prev, beforeMark);
            // The paragraph after it carries the target's rest until the next item fills it.
            c.setBlockFormat(restFormat);
            setMarkFormat(c, targetMark);
            continue;
        }
        for (const Run& r : p.runs) insertRun(c, doc, r);
        if (i + 1 < n) {
            if (fragment.paras[i + 1].table) continue;  // its mark is the table's edge
            // The inserted mark carries the file's paragraph; the target's mark moves on.
            c.insertBlock(restFormat, targetMark);
            QTextCursor prev(doc);
            prev.setPosition(c.block().previous().position());
            prev.setBlockFormat(blockFormatOf(p));
            setMarkFormat(prev, p.markFormat);
        } else if (restEmpty) {
            QTextBlockFormat bf = p.format;
            copyBreak(bf, targetFormat);
            c.setBlockFormat(bf);
            setMarkFormat(c, p.markFormat);
        }
    }
    c.endEditBlock();
    // Position just after the inserted content.
    return c.position();
}

}  // namespace wp
