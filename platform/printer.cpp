/*
 * Computes a printer's device values from its page layout, and holds the program's one current
 * printer, which the print and setup dialogs change in place. MetricsOf turns the layout's paper
 * size in millimetres and its minimum margins into dots at the printer's resolution. TPrinter owns
 * a high-resolution QPrinter in full-page mode and sets that mode again after each dialog closes.
 * TScriptedPrinter answers the dialogs and metrics from fields, and printer() and setPrinter
 * manage the single global instance, which is created on first use.
 */
#include "printer.h"

#include <QDialogButtonBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>
#include <cmath>

#include "rounding.h"

namespace platform {

namespace {
std::unique_ptr<TPrinter> g_printer;

// Millimetres to dots at 25.4 mm per inch, with ties rounded to even: 210 mm at 600 dpi gives
// 4960.63, which becomes 4961.
int dots(double mm, int dpi) { return static_cast<int>(Round(mm * dpi / 25.4)); }
}  // namespace

TPrinterMetrics MetricsOf(const QPrinter& printer) {
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    // The size as defined (A4 is 210 x 297 mm), not its whole-point rendition.
    QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    // Width and height follow the orientation, so landscape A4 becomes 297 x 210 mm before it is
    // turned into dots.
    if (landscape) paper.transpose();
    const QMarginsF unprintable = layout.minimumMargins();
    // Clamped to at least 1 so the divisions by dpi further down can never divide by zero.
    const int dpi = std::max(1, printer.resolution());

    TPrinterMetrics m;
    m.LogPixelsX = m.LogPixelsY = dpi;
    m.PhysicalWidth = dots(paper.width(), dpi);
    m.PhysicalHeight = dots(paper.height(), dpi);
    m.PhysicalOffsetX = dots(unprintable.left(), dpi);
    m.PhysicalOffsetY = dots(unprintable.top(), dpi);
    // Printable width is the sheet minus both unprintable edges, floored at 0 when the margins are
    // wider than the paper.
    m.PageWidth = std::max(0, m.PhysicalWidth - m.PhysicalOffsetX - dots(unprintable.right(), dpi));
    m.PageHeight =
        std::max(0, m.PhysicalHeight - m.PhysicalOffsetY - dots(unprintable.bottom(), dpi));
    // Converted back from the rounded dots, not from the layout: 4961 dots at 600 dpi gives
    // 210.009, which becomes 210 mm.
    m.HorzSize = static_cast<int>(Round(m.PageWidth * 25.4 / dpi));
    m.VertSize = static_cast<int>(Round(m.PageHeight * 25.4 / dpi));
    m.Orientation = landscape ? poLandscape : poPortrait;
    return m;
}

TPrinter::TPrinter() : device_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    device_->setFullPage(true);
}

TPrinter::~TPrinter() = default;

TPrinterMetrics TPrinter::Metrics() const { return MetricsOf(*device_); }

bool TPrinter::AskForJob(QWidget* parent) {
    // Short-circuits, so a non-PDF printer returns true without showing any dialog.
    return device_->outputFormat() != QPrinter::PdfFormat || ExecPrintDialog(parent);
}

bool TPrinter::ExecPrintDialog(QWidget* parent) {
    QPrintDialog dialog(device_.get(), parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Set again whether the user accepted or cancelled, so painting still starts at the sheet's
    // corner.
    device_->setFullPage(true);
    return ok;
}

bool TPrinter::ExecSetupDialog(QWidget* parent) {
    QPrintDialog dialog(device_.get(), parent);
    dialog.setWindowTitle(QStringLiteral("打印机设置"));
    // Only the printer, its paper and orientation are chosen here.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // It prints nothing: its button confirms the choice.
    if (auto* box = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* confirm = box->button(QDialogButtonBox::Ok)) confirm->setText(QStringLiteral("确定"));
    const bool ok = dialog.exec() == QDialog::Accepted;
    device_->setFullPage(true);
    return ok;
}

TPrinterMetrics TScriptedPrinter::Metrics() const {
    // With no fixed metrics, the real PDF device's own values are used.
    return FixedMetrics ? *FixedMetrics : TPrinter::Metrics();
}

bool TScriptedPrinter::ExecPrintDialog(QWidget*) {
    ++PrintDialogs;
    return PrintDialogAnswer;
}

bool TScriptedPrinter::ExecSetupDialog(QWidget*) {
    ++SetupDialogs;
    // The hook runs only on a confirmed answer, before returning, so the changes it makes look
    // like the changes a real dialog makes.
    if (SetupDialogAnswer && OnSetupConfirmed) OnSetupConfirmed(*this);
    return SetupDialogAnswer;
}

TPrinter& printer() {
    if (!g_printer) g_printer = std::make_unique<TPrinter>();
    return *g_printer;
}

// The returned pointer keeps the old printer alive; references taken from printer() before the
// swap stay valid only while the caller holds it.
std::unique_ptr<TPrinter> setPrinter(std::unique_ptr<TPrinter> p) {
    auto old = std::move(g_printer);
    g_printer = std::move(p);
    return old;
}

}  // namespace platform
