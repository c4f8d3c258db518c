#pragma once
// TPreviewFrame: the modal preview window both programs print through. It holds the print
// preview control, the paging, zooming, printer-setup and print commands with their enabling,
// and the status bar with the page count, the current page and the zoom. A program's window
// adds its own commands and tool bars and lays them out above the preview.
#include <QDialog>
#include <QIcon>

class QAction;
class QLabel;
class QStatusBar;
class TQMRPrintPreview;

// The frame's own commands, for their pictures.
enum TPreviewCommand { pcPrintSet, pcPrint, pcZoomIn, pcZoomOut, pcToWidth, pcToHeight, pcToFit };

class TPreviewFrame : public QDialog {
    Q_OBJECT
public:
    TQMRPrintPreview* Preview;
    QStatusBar* StatusBar1;
    QLabel* StatusPanels[3];

    QAction *act_PrintSet, *act_Print;
    QAction *act_FirstPaper, *act_PriorPaper, *act_NextPaper, *act_LastPaper;
    QAction *act_ZoomIN, *act_ZoomOut, *act_ToWidth, *act_ToHeight, *act_ToFit;

    // The next of the zoom steps 25 .. 200 above or below the current zoom, or the zoom itself.
    int NextZoomStep(bool up) const;
    // Enables the paging and zooming commands for the page and zoom shown; a window with more
    // commands adds theirs.
    virtual void UpdateActions();

    void PreviewInitializeParameter();  // the page grid was recomputed
    void PreviewPaperChanged();
    void PreviewZoomChanged();
    void PrintAll();  // every page on the current printer

    // A picture of one of the frame's commands, `size` pixels square.
    static QIcon Picture(TPreviewCommand command, int size);

protected:
    // The commands' pictures are `iconSize` pixels square; `panelTexts` (may be null) stand in
    // the status panels until the first update.
    TPreviewFrame(QWidget* parent, QSize minimum, int iconSize, const int (&panelWidths)[3],
                  const char* const* panelTexts = nullptr);
    // A command of the window; the command states are checked again after it runs.
    QAction* NewAction(const QString& caption, const QIcon& icon = QIcon());
    // The bars above the preview, the status bar below it.
    void LayOut(QWidget* top);
};
