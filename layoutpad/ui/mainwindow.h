#pragma once
// The layoutpad main window: at most one open plan in a scroll box with two rulers, the file,
// edit and view commands, the paper and scale controls, the tool palette and the status bar.
#include <QMainWindow>
#include <QString>
#include <functional>

#include "legendpalette.h"
#include "mappreview.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TQOpenFilePopupMenu;
class TQStaffGuage;

namespace layoutpad {

class TMethodsPanle;
class TPlaneMap;
class TStyleBars;

extern const char* const kApplicationTitle;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Asks for a file name: save = true for the save dialog. Returns "" when cancelled.
    // Tests replace it.
    using FileDialog = std::function<QString(QWidget* parent, bool save)>;
    FileDialog ChooseFile;

    // Shows the plan's print preview (modal); tests replace it.
    std::function<void(const QImage& bitmap, const TMapMargins& margins, const QString& title)>
        ShowPreview = [this](const QImage& b, const TMapMargins& m, const QString& t) {
            ShowMapPreview(b, m, t, this);
        };

    TPlaneMap* Plan = nullptr;  // nil after Close
    QString PlanFileName;
    QString PlanTitle;

    bool QuerySave();
    bool OpenPlan(const QString& name);
    void SetPlanFileName(const QString& name);
    bool Save();
    bool SaveAs();
    bool ClosePlan();
    void UpdateStatus();
    void CenterPlan();
    void UpdateActions();
    void SelectToolOfActivePage();
    // "设置图纸尺寸": the plan settings dialog.
    void EditPlanSettings();
    // "编辑图库" and "添加当前图形到图库": the library is read again, and written back and the
    // palette rebuilt or extended only after OK.
    void EditLegendLibrary();
    void AddDrawingToLibrary();
    // The palette as the legend page builders see it.
    TLegendPalette LegendPalette();

    // Commands, named as the actions.
    QAction* act_FileNew;
    QAction* act_FileOpen;
    QAction* act_FileSave;
    QAction* act_FileSaveAs;
    QAction* act_FileClose;
    QAction* act_FilePrint;
    QAction* act_FilePrintSet;
    QAction* act_FilePreview;
    QAction* act_HelpHelp;
    QAction* act_EditCopy;
    QAction* act_EditCut;
    QAction* act_EditPase;
    QAction* act_EditDelete;
    QAction* act_EditDeleteAll;
    QAction* act_EditSelectAll;
    QAction* act_EditNotSelect;
    QAction* act_ShowRePain;
    QAction* act_ShowZoomIn;
    QAction* act_ShowZoom;
    QAction* act_ShowZoomOut;
    QAction* act_SetSetProperty;
    QAction* act_EditProperty;
    QAction* act_FileExit;
    QAction* act_LibraryEdit;
    QAction* act_LibraryAdd;
    QAction* act_HelpAbout;

    QList<QToolButton*> MenuButtons;  // the six caption buttons that open the menus
    TQOpenFilePopupMenu* qppm_OpenFile;
    QComboBox* cmb_PlanmapSize;
    QToolButton* ToolButton31;  // orientation
    QComboBox* cmb_MapScale;
    QTabWidget* PageControl1;
    QButtonGroup* PaletteButtons;
    QScrollArea* ScrollBox1;
    TQStaffGuage* QStaffGuage1;
    TQStaffGuage* QStaffGuage2;
    TMethodsPanle* MethodsPanel;
    TStyleBars* StyleBars;  // the font, brush and pen bars
    QLabel* StatusPanels[5];

    // The palette button of a tool on a page (page -1: the active page).
    QToolButton* PaletteButton(int page, int tag) const;

    static int ZoomInStep(int zoom);
    static int ZoomOutStep(int zoom);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void createActions();
    void connectPrinting();
    TMapMargins planMargins() const;
    void createBars();
    void createPalette();
    void createClientArea();
    void attachPlan(TPlaneMap* plan);
    // Ends the panel's and bars' use of the open plan before it is freed.
    void detachPlan();
    // The property dialogs the plan's shapes and defaults open.
    void installDialogs(TPlaneMap* plan);
    void setZoom(int z);
    void toolClicked(QToolButton* b);
    void planMouseMove(int x, int y);
    void layoutContent();
    void repaintRulers();
    int orientationImage_ = 11;
    bool legendsBuilt_ = false;  // the legend pages are built when the window is first shown
    QWidget* content_ = nullptr;  // the scrolled area that holds the canvas
};

}  // namespace layoutpad
