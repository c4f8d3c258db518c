#pragma once
// The one current printer of a program, on QPrinter: the print dialog, the setup dialog, the
// paper sheet of the preview and printing all use it. Its device values are those of the
// platform's device-capabilities query, computed from the paper size in millimetres and the
// resolution (Qt's whole-point page sizes would turn A4 into a custom size).
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace platform {

enum TPrinterOrientation { poPortrait, poLandscape };

struct TPrinterMetrics {
    int PhysicalWidth = 0;    // whole sheet, dots, in the printer's orientation
    int PhysicalHeight = 0;
    int PageWidth = 0;        // printable area, dots
    int PageHeight = 0;
    int PhysicalOffsetX = 0;  // unprintable left and top edges, dots
    int PhysicalOffsetY = 0;
    int LogPixelsX = 0;       // dots per inch
    int LogPixelsY = 0;
    int HorzSize = 0;         // printable area, whole millimetres
    int VertSize = 0;
    TPrinterOrientation Orientation = poPortrait;
    friend bool operator==(const TPrinterMetrics&, const TPrinterMetrics&) = default;
};

// The device values of a QPrinter as it is set up now.
TPrinterMetrics MetricsOf(const QPrinter& printer);

class TPrinter {
public:
    TPrinter();
    virtual ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The device that jobs paint on; painting starts at the corner of the sheet.
    QPrinter& Device() { return *device_; }

    // Whether printing can be offered. Qt's PDF printer is always there, so this holds on a
    // machine without a print queue too; tests replace it.
    virtual bool Installed() const { return true; }
    virtual TPrinterMetrics Metrics() const;
    // Before a print job: Qt's PDF printer asks for its file every time, through the print
    // dialog, which asks before it overwrites an existing file; a real printer asks nothing.
    // False when the user cancelled.
    bool AskForJob(QWidget* parent);

    // The print dialog before a job, and the printer setup dialog (printer, paper,
    // orientation). Both change the device and return whether the user confirmed.
    virtual bool ExecPrintDialog(QWidget* parent);
    virtual bool ExecSetupDialog(QWidget* parent);

private:
    std::unique_ptr<QPrinter> device_;
};

// For tests: a printer with given metrics (or the PDF device's own when none are given), a
// chosen answer to "is one installed", and dialogs answered from fields instead of shown.
class TScriptedPrinter : public TPrinter {
public:
    std::optional<TPrinterMetrics> FixedMetrics;
    bool HasPrinter = true;
    bool PrintDialogAnswer = true;
    bool SetupDialogAnswer = true;
    int PrintDialogs = 0;
    int SetupDialogs = 0;
    // Run when a dialog is confirmed, standing in for what the user chose there.
    std::function<void(TScriptedPrinter&)> OnSetupConfirmed;

    bool Installed() const override { return HasPrinter; }
    TPrinterMetrics Metrics() const override;
    bool ExecPrintDialog(QWidget* parent) override;
    bool ExecSetupDialog(QWidget* parent) override;
};

// The program's current printer, created on first use. A test installs its own; the call
// returns the previous one (nullptr brings back a fresh real printer on next use).
TPrinter& printer();
std::unique_ptr<TPrinter> setPrinter(std::unique_ptr<TPrinter> p);

}  // namespace platform
