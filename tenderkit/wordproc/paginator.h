#pragma once
// Lays a document out on pages of the body size, in points; text is laid out at a fixed
// resolution of 720 dots per inch, so fonts keep their half-point sizes. Block metrics are cached on the blocks and placement resumes
// from the first changed block, so appending at the end costs only the new blocks.
#include <QHash>
#include <QImage>
#include <QTextTableCellFormat>
#include <QMetaObject>
#include <QRectF>
#include <array>
#include <map>
#include <span>
#include <vector>

class QPainter;
class QTextDocument;
class QTextBlock;
class QTextLayout;
class QTextTable;
class QTextTableCell;

namespace wp {

class Paginator {
public:
    explicit Paginator(QTextDocument* doc);
    ~Paginator();
    Paginator(const Paginator&) = delete;
    Paginator& operator=(const Paginator&) = delete;

    // Body size in points; a change lays everything out again.
    void setBody(double width, double height);
    double bodyWidth() const { return width_; }
    double bodyHeight() const { return height_; }

    // Qt reports changes when an edit block ends; changes made inside a block the document
    // keeps open are told here as they are made, and the block's own report is then muted.
    void changed(int position, int added) { invalidateFrom(position, added); }
    void setMuted(bool muted) { muted_ = muted; }
    // No view lays the document out (the engine's own null layout is installed).
    bool headless() const;

    struct Location {
        int page = 0;    // 0-based
        int line = 1;    // line on that page, 1-based
        int column = 1;  // character in that line, 1-based
        double y = 0;    // top of that line below the body's top, in points
    };
    Location locate(int position);
    int pageOfBlock(int blockNumber);
    int pageCount();
    // Paints the body of one page with the body's top-left corner at the origin, in points.
    void paintPage(QPainter* painter, int page);

    struct LineBox {
        int start;
        int length;
        double height;
        double x;
    };

    // Tables whose placement is kept for placing them again.
    qsizetype keptTables() const { return kept_.size(); }

private:
    struct Placed {
        int page;
        double y;
        int line;
        int anchor;  // page where its table row starts (its own page outside tables)
    };
    // A table cell's frame on one page, and header rows drawn again atop a later page.
    struct CellBox {
        int block;  // the table's first block
        int page;
        QRectF rect;
        quint32 border;  // its widths in borders_
    };
    struct Echo {
        int block;  // the table's first block
        int page;
        int sourcePage;
        double dy;
        int firstBlock, lastBlock;
    };
    // One per block: the double first, so it takes 16 bytes rather than 24.
    struct EndState {
        EndState() = default;
        constexpr EndState(int p, double top, int l) : y(top), page(p), line(l) {}
        double y = 0;
        int page = 0;
        int line = 0;
    };
    std::span<const LineBox> metrics(const QTextBlock& block, double width);
    // `baselines` receives each line's baseline, from the top of its box.
    void layoutBlock(const QTextBlock& block, QTextLayout& layout, std::vector<LineBox>* boxes,
                     double width, std::vector<double>* baselines = nullptr);
    void update();
    void placeTable(QTextTable* table, EndState& s);
    // What placing and drawing a cell take from its format.
    struct CellFacts {
        quint32 border;  // in borders_
        int columnSpan, rowSpan;
        double rowHeight, leftPadding, rightPadding;  // in points
    };
    CellFacts cellFacts(const QTextTableCell& cell);
    void paintBlocks(QPainter* painter, int page, int firstBlock, int lastBlock, int sourcePage,
                     double dy);
    void invalidateFrom(int position, int added);
    double tabUnit();

    QTextDocument* doc_;
    QImage device_;
    QMetaObject::Connection connection_;
    bool muted_ = false;
    double width_ = 415.3;
    double height_ = 697.9;
    int generation_ = 1;
    std::vector<LineBox> lineScratch_;  // a block's lines as measured, before they are cached
    double tabUnit_ = 0;
    int valid_ = 0;  // blocks placed
    std::vector<int> lineOffset_;
    std::vector<Placed> lines_;
    std::vector<EndState> ends_;
    // Per block: where a table cell's text starts and how wide it is (0: the body's width).
    std::vector<double> blockX_;
    std::vector<double> blockWidth_;
    std::vector<CellBox> cellBoxes_;
    std::vector<Echo> echoes_;
    // The few different sets of border widths (top, left, bottom, right) the boxes use.
    std::vector<std::array<double, 4>> borders_;
    std::map<std::array<double, 4>, quint32> borderIndex_;
    quint32 borderOf(const std::array<double, 4>& widths);
    // Cells share few formats: each is read once a pass, by its index.
    QHash<int, CellFacts> cellFacts_;
    QHash<int, QTextCharFormat> textFormats_;  // with the body font filled in
    // A table's placement as last made, kept while none of its blocks changes: placed again
    // from the same height on a page, it is the same, moved by whole pages and blocks. Its
    // lines, boxes and echoes are those the arrays hold from `lineBegin`, `boxBegin` and
    // `echoBegin` on; a pass that starts before it sets the arrays' tails aside to take them
    // back from.
    struct KeptTable {
        int firstBlock, lastBlock, generation;
        int pass;  // the last pass that placed it
        double width, height;
        EndState start, end;
        int lineBegin, lineEnd;
        size_t boxBegin, boxEnd, echoBegin, echoEnd;
    };
    // The arrays from the block a pass starts at, as the pass before left them.
    struct Tail {
        int block = 0;
        int lineBase = 0;
        size_t boxBase = 0, echoBase = 0;
        std::vector<Placed> lines;
        std::vector<int> lineOffset;
        std::vector<EndState> ends;
        std::vector<double> x, w;
        std::vector<CellBox> boxes;
        std::vector<Echo> echoes;
    };
    bool reuseTable(const QTextTable* t, int first, int last, EndState& s, const Tail& tail);
    void forgetTablesFrom(int block);
    void keepTable(const QTextTable* t, int first, int last, const EndState& start, const EndState& end,
                   size_t lines, size_t boxes, size_t echoes);
    QHash<const QTextTable*, KeptTable> kept_;
    int pass_ = 0;
};

}  // namespace wp
