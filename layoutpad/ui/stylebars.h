#pragma once
// The font, brush and pen tool bars of the main window. They show the open plan's current
// text style, brush and pen, and send each change the user makes to the selected shapes
// (or the plan's defaults) through the plan's set-selected-property operation.
#include <QObject>
#include <QString>
#include <functional>

class QButtonGroup;
class QComboBox;
class QMainWindow;
class QToolBar;
class QToolButton;
class TBrush;
class TPen;

namespace layoutpad {

class TPlaneMap;
class TTextShowSet;
class TUpDown;

class TStyleBars : public QObject {
    Q_OBJECT
public:
    // Builds the three bars as tool bars of the window (not yet added to it).
    explicit TStyleBars(QMainWindow* window);

    // The window's open plan, nullptr when none.
    std::function<TPlaneMap*()> CurrentPlan;

    QToolBar* ToolBar8;  // font
    QToolBar* ToolBar5;  // brush
    QToolBar* tlb_Pen;
    QComboBox* cmb_PenStyle;
    TUpDown* ud_PenWidth;
    QToolButton* tbn_PenColor;
    QComboBox* cmb_BrushStyle;
    QToolButton* tlbtn_BrushColor;
    QComboBox* cmb_FontName;
    QComboBox* cmb_FontSize;
    QToolButton* tlbtn_FontB;
    QToolButton* tlbtn_FontI;
    QToolButton* tlbtn_FontU;
    QToolButton* tlbtn_FontLeft;
    QToolButton* tlbtn_FontCenter;
    QToolButton* tlbtn_FontRight;
    QToolButton* tlbtn_FontTop;
    QToolButton* tlbtn_FontVCenter;
    QToolButton* tlbtn_FontBottom;
    QToolButton* tlbtn_FontColor;

    // Show a style in the bars; they send nothing and change no shape.
    void ShowPen(const TPen& P);
    void ShowBrush(const TBrush& B);
    void ShowTextShow(const TTextShowSet& T);
    // The plan's three current-style events.
    void PlanPenChanged(TPen* P);
    void PlanBrushChanged(TBrush* B);
    void PlanTextShowChanged(TTextShowSet* T);
    // Start-up: the screen fonts in the name box and the four boxes at their first texts.
    void FillFontNames();
    void ShowStartValues();
    void SetEnabled(bool enabled);

    // The handlers of the controls, as the user's actions reach them.
    void cmb_PenStyleClick();
    void ud_PenWidthChangingEx(int NewValue);
    void tbn_PenColorClick();
    void cmb_BrushStyleClick();
    void tlbtn_BrushColorClick();
    void cmb_FontNameClick();
    void cmb_FontSizeClick();
    void tlbtn_FontBClick();
    void tlbtn_FontIClick();
    void tlbtn_FontUClick();
    void tlbtn_FontLeftClick(QToolButton* Sender);
    void tlbtn_FontTopClick(QToolButton* Sender);
    void tlbtn_FontColorClick();

private:
    // The plan to act on, with its selection's old extent marked for repainting first (a
    // change may shrink the shapes, which must leave no stale pixels).
    TPlaneMap* beginChange();
    void fontStyleClick(QToolButton* button, uint8_t bit, int code);
    QWidget* window_;
};

}  // namespace layoutpad
