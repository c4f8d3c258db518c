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
        std::array<double, 4> border;  // top, left, bottom, right widths
    };
    struct Echo {
        int block;  // the table's first block
        int page;
        int sourcePage;
        double dy;
        int firstBlock, lastBlock;
    };
    struct EndState {
        int page;
        double y;
        int line;
    };
    const std::vector<LineBox>& metrics(const QTextBlock& block, double width);
    // `baselines` receives each line's baseline, from the top of its box.
    void layoutBlock(const QTextBlock& block, QTextLayout& layout, std::vector<LineBox>* boxes,
                     double width, std::vector<double>* baselines = nullptr);
    void update();
    void placeTable(QTextTable* table, EndState& s);
    const QTextTableCellFormat& cellFormat(const QTextTableCell& cell);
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
    // Cells share few formats: each is read once a pass, by its index.
    QHash<int, QTextTableCellFormat> cellFormats_;
    QHash<int, QTextCharFormat> textFormats_;  // with the body font filled in
    // A table's placement as last made, kept while none of its blocks changes: placed again
    // from the same height on a page, it is the same, moved by whole pages and blocks.
    struct KeptTable {
        int firstBlock, lastBlock, generation;
        int at;    // its first block when last placed
        int pass;  // the last pass that placed it
        double width, height;
        EndState start, end;
        std::vector<Placed> lines;
        std::vector<int> lineOffset;
        std::vector<EndState> ends;
        std::vector<double> x, w;
        std::vector<CellBox> boxes;
        std::vector<Echo> echoes;
    };
    bool reuseTable(const QTextTable* t, int first, int last, EndState& s);
    void forgetTablesFrom(int block);
    void keepTable(const QTextTable* t, int first, int last, const EndState& start, const EndState& end,
                   size_t lines, size_t boxes, size_t echoes);
    QHash<const QTextTable*, KeptTable> kept_;
    int pass_ = 0;
};

}  // namespace wp
