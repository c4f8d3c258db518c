// Printing: header in the top margin, the body page by page, the page number in the footer.
#include "paginator.h"
#include "pdftext.h"
#include "printer.h"
#include "textops.h"
#include "wordproc.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextLayout>

namespace wp {

namespace {
void drawCentred(QPainter& p, const QRectF& box, const QString& text, double size, int align) {
    // Laid out at 720 dots per inch like the body's text, ten units a point on this painter.
    constexpr double units = 10;
    static QImage fine = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(28346);
        i.setDotsPerMeterY(28346);
        return i;
    }();
    QFont f(defaultFontName());
    f.setPointSizeF(size);
    QTextLayout layout(text, f, &fine);
    QTextOption option(align == 0 ? Qt::AlignLeft : align == 2 ? Qt::AlignRight : Qt::AlignHCenter);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(box.width() * units);
    layout.endLayout();
    p.save();
    p.scale(1 / units, 1 / units);
    p.setPen(Qt::black);
    layout.draw(&p, QPointF(box.left() * units, box.top() * units + (box.height() * units - line.height()) / 2));
    p.restore();
}
}  // namespace

// The header's 14 points and its rule fit above the body; never further out than the
// usual 1.5 cm (header) and 1.75 cm (footer).
double PageSetupData::headerY() const {
    return headerDistance >= 0 ? headerDistance : std::clamp(top - 30.0, 0.0, 42.55);
}

// A header's line and its rule take this much below the header distance; the body starts
// below them when they reach past the top margin.
constexpr double kHeaderHeight = 18;

double PageSetupData::bodyTop(bool header) const {
    return header ? std::max(top, headerY() + kHeaderHeight) : top;
}

double PageSetupData::footerY() const {
    return footerDistance >= 0 ? footerDistance : std::clamp(bottom - 30.0, 0.0, 49.6);
}

void Document::PrintOut() {
    platform::TPrinter& printer = platform::printer();
    if (!printer.Installed()) throw WordError(QStringLiteral("没有安装打印机，无法打印。"));
    PrintOut(printer.Device());
}

void Document::PrintOut(QPrinter& printer) {
    const PageSetupData& ps = page_;
    const QPageSize size(QSizeF(ps.width, ps.height), QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Point));
    printer.setFullPage(true);
    Paginator& pages = paginator();
    const int count = pages.pageCount();
    QPainter p;
    if (!p.begin(&printer)) throw WordError(QStringLiteral("无法开始打印。"));
    // Work in points on the page.
    const double scale = printer.resolution() / 72.0;
    p.scale(scale, scale);
    const QString header = headerText();
    for (int page = 0; page < count; ++page) {
        if (page > 0 && !printer.newPage()) {
            p.end();
            throw WordError(QStringLiteral("打印时出错。"));
        }
        const bool marked = page > 0 || firstPageNumber_ || !pageNumbers_;
        if (!header.isEmpty() && marked) {
            // The header sits in the top margin over a thin rule.
            const double y = ps.headerY();
            drawCentred(p, QRectF(ps.left, y, ps.width - ps.left - ps.right, 14), header, 9, 1);
            p.setPen(QPen(Qt::black, 0.5));
            p.drawLine(QPointF(ps.left, y + 16), QPointF(ps.width - ps.right, y + 16));
        }
        if (pageNumbers_ && (page > 0 || firstPageNumber_)) {
            const double y = ps.height - ps.footerY() - 14;
            drawCentred(p, QRectF(ps.left, y, ps.width - ps.left - ps.right, 14),
                        QString::number(page + 1), 9, pageNumberAlignment_);
        }
        p.save();
        p.translate(ps.left, ps.bodyTop(!header.isEmpty()));
        pages.paintPage(&p, page);
        p.restore();
    }
    p.end();
    if (!platform::MendPrintedPdf(printer))
        throw WordError(QStringLiteral("无法写入打印文件“%1”。").arg(printer.outputFileName()));
}

}  // namespace wp
