#pragma once
// Editing primitives on QTextDocument with the word processor's paragraph-mark semantics.
// Internal to the engine.
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <array>
#include <memory>
#include <vector>

class QTextDocument;
class QTextCursor;
class QTextBlock;
class QTextTable;
class QTextTableCell;

namespace wp {

// Properties kept on Qt formats beyond what Qt itself knows.
enum Property : int {
    kSectionBreak = QTextFormat::UserProperty + 1,  // block: its mark is a section break
    kTocLevel = QTextFormat::UserProperty + 2,      // block: entry of the contents table
    kUnderlineCode = QTextFormat::UserProperty + 10,
    kDoubleStrike = QTextFormat::UserProperty + 11,
    kEmboss = QTextFormat::UserProperty + 12,
    kEngrave = QTextFormat::UserProperty + 13,
    kImageData = QTextFormat::UserProperty + 14,    // image: the picture's bytes
    kPictureForm = QTextFormat::UserProperty + 40,  // image: RTF words naming its form (docpicture.h)
    kRaise = QTextFormat::UserProperty + 15,        // half points a super/subscript is moved
    kContinuousSection = QTextFormat::UserProperty + 3,  // block: its section break keeps the page
    // block: a paragraph of the text before a table, kept even where Qt would want one anyway
    // (an empty first paragraph before a table that starts the document)
    kParagraphBeforeTable = QTextFormat::UserProperty + 4,
    kRowHeight = QTextFormat::UserProperty + 20,    // table cell: its row's height (< 0 exact)
    kTableLeft = QTextFormat::UserProperty + 21,    // table: left edge from the margin
};

// A table's widths, paddings, borders and heights are kept in pixels of 96 per inch, the unit
// Qt's own layout draws them in, so the editor shows a table at its size; the pages and the
// files convert.
constexpr double kTwipsPerTableUnit = 15.0;
constexpr double kPointsPerTableUnit = 0.75;

// Superscript (position 1), subscript (-1) or neither (0); `raise` in half points is the
// distance given by \up/\dn, 0 for the automatic one.
void setScript(QTextCharFormat& format, int position, int raise = 0);

// Default body font of a new document.
QString defaultFontName();
constexpr double kDefaultFontSize = 10.5;

// The word processor's colour index table (1..16); index 0 is automatic.
QColor colorForIndex(int index);
int indexForColor(const QColor& color);  // 0 when the colour is not in the table

// Parsed content ready for insertion: paragraphs with their formats. A plain fragment
// takes the formatting of the insertion point.
struct Run {
    QString text;              // may hold "\t" and U+2028; U+FFFC only with an image format
    QTextCharFormat format;
};
struct Table;
struct Para {
    QTextBlockFormat format;
    QTextCharFormat markFormat;
    std::vector<Run> runs;
    bool sectionBreak = false;  // its mark is a section break
    // Set: this item is a table standing between the paragraphs around it.
    std::shared_ptr<const Table> table;
};

// A table as a file gives it: rows of cells, each cell with its right edge. Rows may differ
// in their cells; insertion lays them on one grid of every edge.
struct TableCell {
    std::vector<Para> paras;
    int right = 0;                      // twips from the margin
    std::array<int, 4> border{};        // top, left, bottom, right widths in twips; 0 none
    bool merged = false;                // joins the cell before it
    bool vmergeFirst = false, vmerged = false;  // starts / continues a vertical merge
};
struct TableRow {
    std::vector<TableCell> cells;
    int left = 0;    // twips from the margin to the first cell's left edge
    int gap = 0;     // half the space between cells' texts, twips
    int height = 0;  // twips; < 0 exactly that, > 0 at least that
    bool header = false;
};
struct Table {
    std::vector<TableRow> rows;
};
// The most columns a table holds; edges beyond it are snapped onto a coarser grid.
constexpr int kMaxTableColumns = 63;
struct Fragment {
    std::vector<Para> paras;
    bool plain = false;
};

// Text of [start, end) with marks as "\r"/"\f", line breaks as "\v", pictures as "/"; in a
// table a cell's mark reads "\t", the row's last cell's "\r".
QString textOf(const QTextDocument* doc, int start, int end);
// Characters of the document including the final paragraph mark.
int documentLength(const QTextDocument* doc);

// The format new text at pos takes: the mark's format in an empty paragraph, else the
// preceding character's (the following one's at a paragraph start).
QTextCharFormat insertionFormat(const QTextDocument* doc, int pos);

// Inserts text ("\r", "\n", CRLF start paragraphs, "\f" ends one with a section break,
// "\v" breaks a line) in the given format; returns the position after it.
int insertText(QTextDocument* doc, int pos, const QString& text, const QTextCharFormat& format);
int insertText(QTextDocument* doc, int pos, const QString& text);
// Ends the paragraph at the cursor; the inserted mark may be a section break.
void splitBlock(QTextCursor& cursor, bool sectionBreak);
// Removes [start, end) but never the final mark; merged paragraphs keep the format of the
// paragraph whose mark survives.
void removeRange(QTextDocument* doc, int start, int end);
// Inserts parsed content; returns the position after it.
int insertFragment(QTextDocument* doc, int pos, const Fragment& fragment);
// Inserts a table at the cursor, which then stands in the paragraph after it.
void insertTable(QTextCursor& cursor, const Table& table);
// What a paragraph's mark ends: 0 a paragraph, 1 a table cell, 2 a table row. For a pass
// over many paragraphs in order, each table's marks are worked out once.
class CellMarks {
public:
    int kind(const QTextBlock& block);

private:
    int first_ = -1, last_ = -1;  // the table the kinds are of
    QHash<int, int> kinds_;       // mark position -> kind
};
int cellMarkKind(const QTextBlock& block);
// Whether `cell`, the table's cell at (row, column), starts there rather than being merged in
// from above or from the left; the grid tells without looking the cell's row and column up.
bool cellStartsAt(const QTextTable* table, const QTextTableCell& cell, int row, int column);
// How many cells merged down from above stand just before this cell's first paragraph in its
// row (they hold no text of their own there); 0 for any other paragraph.
int coveredBefore(const QTextBlock& block);

// Normal paragraph and mark formats.
void resetBlock(QTextDocument* doc, int blockPosition);

bool isSectionBreak(const QTextBlockFormat& format);
// A section break that starts a new page (not a continuous one).
bool isPageSectionBreak(const QTextBlockFormat& format);
// Makes `to` end its paragraph the way `from` does: no break, a section break, its kind.
void copyBreak(QTextBlockFormat& to, const QTextBlockFormat& from);

}  // namespace wp
