#pragma once
// Device values of a printer described in millimetres, as the tests set them up.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <cmath>

#include "printer.h"

inline platform::TPrinterMetrics printerMetrics(double widthMm, double heightMm, int dpiX,
                                                int dpiY, int unprintableDots = 0,
                                                bool landscape = false) {
    if (landscape) std::swap(widthMm, heightMm);
    platform::TPrinterMetrics m;
    m.LogPixelsX = dpiX;
    m.LogPixelsY = dpiY;
    m.PhysicalWidth = static_cast<int>(std::nearbyint(widthMm * dpiX / 25.4));
    m.PhysicalHeight = static_cast<int>(std::nearbyint(heightMm * dpiY / 25.4));
    m.PhysicalOffsetX = m.PhysicalOffsetY = unprintableDots;
    m.PageWidth = m.PhysicalWidth - 2 * unprintableDots;
    m.PageHeight = m.PhysicalHeight - 2 * unprintableDots;
    m.HorzSize = static_cast<int>(std::nearbyint(m.PageWidth * 25.4 / dpiX));
    m.VertSize = static_cast<int>(std::nearbyint(m.PageHeight * 25.4 / dpiY));
    m.Orientation = landscape ? platform::poLandscape : platform::poPortrait;
    return m;
}

// An A4 portrait printer at 600 dpi with a quarter inch (150 dots) it cannot print on.
inline platform::TPrinterMetrics a4QuarterInch() { return printerMetrics(210, 297, 600, 600, 150); }

// The page count of a PDF file as pdfinfo reads it; -1 when it cannot tell.
inline int pdfPages(const QString& file) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(30000)) return -1;
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Installs a scripted printer for the life of a test and puts the previous one back.
class ScopedPrinter {
public:
    ScopedPrinter() {
        auto p = std::make_unique<platform::TScriptedPrinter>();
        printer = p.get();
        previous_ = platform::setPrinter(std::move(p));
    }
    ~ScopedPrinter() { platform::setPrinter(std::move(previous_)); }
    platform::TScriptedPrinter* printer;

private:
    std::unique_ptr<platform::TPrinter> previous_;
};
