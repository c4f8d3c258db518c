#include "paginator.h"

#include "docpicture.h"
#include "textops.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>
#include <algorithm>

namespace wp {

namespace {
// Cached line boxes of one block, dropped when the block changes or the width does.
struct BlockLines : QTextBlockUserData {
    int generation = -1;
    std::vector<Paginator::LineBox> boxes;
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

// Stretches the format's picture stand-in to `width`, measured as laid out: a stretched font
// may be another face, so its advance is not the plain one in proportion. Fonts stretch up to
// 40 times; a wider picture's stand-in is in a larger font.
void fitStandIn(QTextCharFormat& f, double width, const QFont& layoutFont, QPaintDevice* device) {
    auto advance = [&] {
        QTextLayout probe(QString(kPictureStandIn), layoutFont, device);
        probe.setFormats({QTextLayout::FormatRange{0, 1, f}});
        probe.beginLayout();
        const QTextLine line = probe.createLine();
        probe.endLayout();
        return line.isValid() ? line.naturalTextWidth() : 0.0;
    };
    double stretch = 100;
    for (int pass = 0; pass < 3; ++pass) {
        const double now = advance();
        if (!(now > 0) || std::abs(now - width) < 0.01) return;
        stretch = stretch * width / now;
        if (stretch > 4000) {
            f.setFontPointSize(f.fontPointSize() * stretch / 4000);
            stretch = 4000;
        }
        stretch = std::clamp(std::round(stretch), 1.0, 4000.0);
        f.setFontStretch(int(stretch));
    }
}

Qt::Alignment toQt(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return Qt::AlignHCenter;
    if (a & Qt::AlignRight) return Qt::AlignRight;
    if (a & Qt::AlignJustify) return Qt::AlignJustify;
    return Qt::AlignLeft;
}
}  // namespace

Paginator::Paginator(QTextDocument* doc) : doc_(doc), device_(1, 1, QImage::Format_RGB32) {
    // 72 dots per inch: one layout unit is one point.
    device_.setDotsPerMeterX(2835);
    device_.setDotsPerMeterY(2835);
    doc->setDocumentLayout(new NullLayout(doc));
    connection_ = QObject::connect(doc, &QTextDocument::contentsChange, doc,
                                   [this](int pos, int, int added) { invalidateFrom(pos, added); });
}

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
        if (auto* d = static_cast<BlockLines*>(b.userData())) d->generation = -1;
}

void Paginator::layoutBlock(const QTextBlock& block, QTextLayout& layout,
                            std::vector<LineBox>* boxes) {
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
    std::vector<std::pair<int, QSizeF>> images;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        auto found = resolved.find(frag.charFormatIndex());
        if (found == resolved.end()) {
            QTextCharFormat f = frag.charFormat();
            f.setFont(f.font().resolve(base));
            if (f.isImageFormat()) {
                fitStandIn(f, f.toImageFormat().width(), layout.font(), &device_);
                f.setForeground(Qt::transparent);
            }
            found = resolved.insert(frag.charFormatIndex(), f);
        }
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
    option.setTabStopDistance(kDefaultTab);
    QList<QTextOption::Tab> tabs;
    for (const QTextOption::Tab& t : bf.tabPositions()) tabs << t;
    option.setTabs(tabs);
    layout.setTextOption(option);
    const double avail = width_ - bf.leftMargin() - bf.rightMargin();
    layout.beginLayout();
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        const double indent = first ? bf.textIndent() : 0.0;
        line.setLineWidth(std::max(1.0, avail - indent));
        line.setPosition(QPointF(bf.leftMargin() + indent, 0));
        double h = line.height();
        // A picture stands on the baseline; its top is the line's top (height() is rounded up
        // from ascent and descent, so the part below the baseline is taken from it).
        for (const auto& [at, size] : images)
            if (at >= line.textStart() && at < line.textStart() + line.textLength())
                h = std::max(h, size.height() + line.height() - line.ascent());
        switch (bf.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight: h = h * bf.lineHeight() / 100.0; break;
        case QTextBlockFormat::FixedHeight: h = bf.lineHeight(); break;
        case QTextBlockFormat::MinimumHeight: h = std::max(h, bf.lineHeight()); break;
        default: break;
        }
        if (boxes)
            boxes->push_back(LineBox{line.textStart(), line.textLength(), h, bf.leftMargin() + indent});
        first = false;
    }
    layout.endLayout();
}

const std::vector<Paginator::LineBox>& Paginator::metrics(const QTextBlock& block) {
    auto* d = static_cast<BlockLines*>(block.userData());
    if (!d) {
        d = new BlockLines;
        const_cast<QTextBlock&>(block).setUserData(d);
    }
    if (d->generation != generation_) {
        d->boxes.clear();
        QTextLayout layout(QString(), QFont(), &device_);
        layoutBlock(block, layout, &d->boxes);
        d->generation = generation_;
    }
    return d->boxes;
}

void Paginator::update() {
    const int n = doc_->blockCount();
    if (valid_ >= n && int(ends_.size()) == n) return;
    valid_ = std::min(valid_, n);
    lineOffset_.resize(size_t(n) + 1);
    ends_.resize(size_t(n));
    lines_.resize(size_t(valid_ > 0 ? lineOffset_[size_t(valid_)] : 0));
    if (valid_ == 0) lineOffset_[0] = 0;
    EndState s = valid_ > 0 ? ends_[size_t(valid_ - 1)] : EndState{0, 0.0, 0};
    QTextBlock b = doc_->findBlockByNumber(valid_);
    bool breakBefore = valid_ > 0 && isPageSectionBreak(b.previous().blockFormat());
    for (; b.isValid(); b = b.next()) {
        const int i = b.blockNumber();
        const QTextBlockFormat bf = b.blockFormat();
        if ((bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) && s.line > 0)
            breakBefore = true;
        if (breakBefore) s = EndState{s.page + 1, 0.0, 0};
        if (s.y > 0) s.y += bf.topMargin();
        lineOffset_[size_t(i)] = int(lines_.size());
        for (const LineBox& box : metrics(b)) {
            if (s.line > 0 && s.y + box.height > height_) s = EndState{s.page + 1, 0.0, 0};
            lines_.push_back(Placed{s.page, s.y, s.line + 1});
            s.y += box.height;
            ++s.line;
        }
        s.y += bf.bottomMargin();
        ends_[size_t(i)] = s;
        lineOffset_[size_t(i) + 1] = int(lines_.size());
        breakBefore = isPageSectionBreak(bf);
    }
    valid_ = n;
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
    const auto& boxes = metrics(b);
    const int rel = position - b.position();
    size_t k = 0;
    while (k + 1 < boxes.size() && rel >= boxes[k + 1].start) ++k;
    const Placed& p = lines_[size_t(lineOffset_[size_t(b.blockNumber())]) + k];
    const int lineStart = boxes.empty() ? 0 : boxes[k].start;
    return Location{p.page, p.line, rel - lineStart + 1, p.y};
}

void Paginator::paintPage(QPainter* painter, int page) {
    update();
    const auto first = std::lower_bound(lines_.begin(), lines_.end(), page,
                                        [](const Placed& p, int pg) { return p.page < pg; });
    if (first == lines_.end() || first->page != page) return;
    const int firstLine = int(first - lines_.begin());
    // The block holding that line.
    const auto it = std::upper_bound(lineOffset_.begin(), lineOffset_.end() - 1, firstLine);
    int blockNo = int(it - lineOffset_.begin()) - 1;
    painter->save();
    painter->setClipRect(QRectF(0, 0, width_, height_ + 1));
    const QRectF clip(0, 0, width_, height_ + 1);
    for (QTextBlock b = doc_->findBlockByNumber(blockNo); b.isValid(); b = b.next()) {
        const int off = lineOffset_[size_t(b.blockNumber())];
        const int count = lineOffset_[size_t(b.blockNumber()) + 1] - off;
        if (count > 0 && lines_[size_t(off)].page > page) break;
        QTextLayout layout(QString(), QFont(), &device_);
        std::vector<LineBox> boxes;
        layoutBlock(b, layout, &boxes);
        const int n = std::min(count, layout.lineCount());
        for (int k = 0; k < n; ++k) {
            const Placed& p = lines_[size_t(off + k)];
            QTextLine line = layout.lineAt(k);
            // Lines of other pages are moved out of the clip.
            const double y = p.page == page ? p.y + (boxes[size_t(k)].height - line.height())
                                            : -1e6;
            line.setPosition(QPointF(boxes[size_t(k)].x, y));
        }
        layout.draw(painter, QPointF(0, 0), {}, clip);
        // Pictures sit on their line's baseline.
        for (const QTextLayout::FormatRange& r : b.textFormats()) {
            if (!r.format.isImageFormat()) continue;
            const QTextImageFormat img = r.format.toImageFormat();
            for (int k = 0; k < n; ++k) {
                const Placed& p = lines_[size_t(off + k)];
                QTextLine line = layout.lineAt(k);
                if (p.page != page || r.start < line.textStart() ||
                    r.start >= line.textStart() + line.textLength())
                    continue;
                const double x = line.cursorToX(r.start) + line.x();
                const QRectF target(x, line.y() + line.ascent() - img.height(), img.width(),
                                    img.height());
                drawPicture(*painter, target, img, doc_);
            }
        }
    }
    painter->restore();
}

}  // namespace wp
