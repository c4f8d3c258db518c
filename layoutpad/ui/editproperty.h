#pragma once
// The pieces the property dialogs share: the base dialog (pages over an OK / Cancel panel),
// the pen and brush frames with their previews drawn through the platform canvas, a radio
// group with an item index, and the font sample panel.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QWidget>
#include <functional>

#include "graphics.h"
#include "types.h"

class TCanvas;

class QButtonGroup;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace layoutpad {

class TUpDown;

class TFrm_EditProperty : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_EditProperty(QWidget* parent = nullptr);
    // A new page of the page control, returned for its controls.
    QWidget* AddPage(const QString& caption);
    QWidget* AddPage(const QString& caption, QWidget* content);
    QTabWidget* PageControl;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;
};

// A paint box whose picture is drawn with the platform canvas.
class TPreviewBox : public QWidget {
public:
    TPreviewBox(std::function<void(TCanvas&, const TRect&)> paint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(TCanvas&, const TRect&)> paint_;
};

// A colour swatch: a sunken label filled with the colour.
class TColorSwatch : public QLabel {
public:
    explicit TColorSwatch(QWidget* parent = nullptr);
    TColor Color() const { return color_; }
    void SetColor(TColor c);

private:
    TColor color_ = clBlack;
};

class Tfra_EditPenProperty : public QWidget {
    Q_OBJECT
public:
    explicit Tfra_EditPenProperty(QWidget* parent = nullptr);
    void LoadFromPen(TPen& pen);
    void SaveToPen();

    TUpDown* ud_PenWidth;
    QList<QRadioButton*> Radios;  // tag = pen style
    QList<TPreviewBox*> Previews;
    QButtonGroup* RadioGroup;
    TColorSwatch* lb_PenColor;
    QPushButton* btn_Color;

private:
    void repaintPreviews();
    TPen* pen_ = nullptr;
};

class Tfra_EditBrushProperty : public QWidget {
    Q_OBJECT
public:
    explicit Tfra_EditBrushProperty(QWidget* parent = nullptr);
    void LoadFromBrush(TBrush& brush);
    void SaveToBrush();

    QList<QRadioButton*> Radios;  // tag = brush style
    QList<TPreviewBox*> Previews;
    QButtonGroup* RadioGroup;
    TColorSwatch* lb_BrushColor;
    QPushButton* btn_Color;
    QLabel* img_Bitmap;
    QPushButton* btn_File;

private:
    void repaintPreviews();
    TBrush* brush_ = nullptr;
};

// A group of radio buttons with an item index (-1: none checked).
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int i);
    QList<QRadioButton*> Buttons;

private:
    QButtonGroup* group_;
};

// The text style page of the text and default-style dialogs: alignment groups, "字体..."
// and the sample panel showing the font.
class TTextStylePage : public QWidget {
public:
    explicit TTextStylePage(QWidget* parent = nullptr);
    void SetSampleFont(const TFont& f);
    TRadioGroup* rgp_HorzAlign;
    TRadioGroup* rgp_VertAlign;
    QPushButton* btn_Font;
    QLabel* pnl_Font;
    TFont SampleFont;
};

}  // namespace layoutpad
