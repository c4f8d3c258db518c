#pragma once
// The property dialogs of layoutpad. Each Exec function builds its form, fills it from the
// object, shows it modally, writes the values back only on OK (in a fixed order, through the
// setters) and returns whether OK was pressed. The forms are public so tests can play them.
#include <QString>
#include <memory>

#include "editproperty.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace layoutpad {

class TPlanGraphic;
class TPlaneMapModel;
class TQMRLine;
class TQmrPicture;
class TQmrText;
class TTextShowSet;

class TFrm_EditLine : public TFrm_EditProperty {
public:
    explicit TFrm_EditLine(QWidget* parent = nullptr);
    Tfra_EditPenProperty* fra_Pen;
    QLineEdit* edt_ShowWord;  // at most two characters
};

class TFrm_EditPen : public TFrm_EditProperty {
public:
    explicit TFrm_EditPen(QWidget* parent = nullptr);
    Tfra_EditPenProperty* fra_Pen;
};

class TFrm_EditPenAndBrush : public TFrm_EditProperty {
public:
    explicit TFrm_EditPenAndBrush(QWidget* parent = nullptr);
    Tfra_EditPenProperty* fra_Pen;
    Tfra_EditBrushProperty* fra_Brush;
};

class TFrm_EditText : public TFrm_EditProperty {
public:
    explicit TFrm_EditText(QWidget* parent = nullptr);
    QPlainTextEdit* mmo_Text;
    QCheckBox* chk_ShowOutRect;
    TTextStylePage* TextStyle;
    Tfra_EditPenProperty* fra_Pen;
    Tfra_EditBrushProperty* fra_Brush;
};

class TFrm_EditPicture : public TFrm_EditProperty {
public:
    explicit TFrm_EditPicture(QWidget* parent = nullptr);
    void SetImage(std::unique_ptr<TPlanGraphic> g);
    void ShowImage();
    QCheckBox* chk_ShowOutRect;
    QCheckBox* chk_Stretch;
    QPushButton* btn_Choose;
    QPushButton* btn_Clear;
    QLabel* img_Picture;
    Tfra_EditPenProperty* fra_Pen;
    std::unique_ptr<TPlanGraphic> Image;  // what OK gives the shape; null for none
};

class TFrm_EditPlaneProperty : public TFrm_EditProperty {
public:
    explicit TFrm_EditPlaneProperty(QWidget* parent = nullptr);
    Tfra_EditPenProperty* fra_Pen;
    Tfra_EditBrushProperty* fra_Brush;
    TTextStylePage* TextStyle;
};

class Tfrm_EditPlaneMapProperty : public TFrm_EditProperty {
public:
    explicit Tfrm_EditPlaneMapProperty(QWidget* parent = nullptr);
    void Fill(const TPlaneMapModel& plan);
    // The size box's choice: read-only state, and the standard size in the edits.
    void SizeChosen(int index);
    // Refuses a scale below 1 or a custom paper no larger than its margins, with a warning,
    // before anything is written; the dialog then stays open with the focus on the field.
    bool CanClose();
    // Writes the values back in order; an edit that is no integer throws platform::UserError
    // and leaves what was written before it.
    void WriteBack(TPlaneMapModel& plan) const;

    QComboBox* cmb_PlanmapSize;
    QLineEdit* edt_MapWidth;
    QLineEdit* edt_MapHeight;
    TRadioGroup* rgp_Orientation;
    QLineEdit* edt_MapScale;
    TUpDown* ud_TopMargin;
    TUpDown* ud_BottomMargin;
    TUpDown* ud_LeftMargin;
    TUpDown* ud_RightMargin;
    QLineEdit* edt_OriginX;
    QLineEdit* edt_OriginY;

protected:
    void done(int r) override;
};

bool ExecEditLine(TQMRLine& line, QWidget* parent = nullptr);
bool ExecEditPen(TPen& pen, const QString& caption, QWidget* parent = nullptr);
bool ExecEditPenAndBrush(TPen& pen, TBrush& brush, const QString& caption, QWidget* parent = nullptr);
bool ExecEditText(TQmrText& text, QWidget* parent = nullptr);
bool ExecEditPicture(TQmrPicture& picture, QWidget* parent = nullptr);
bool ExecEditPlaneProperty(TPen& pen, TBrush& brush, TTextShowSet& textShow, QWidget* parent = nullptr);
// OK marks the plan modified. An edit that is no integer throws platform::UserError after the
// values before it were written.
bool ExecEditPlaneMapProperty(TPlaneMapModel& plan, QWidget* parent = nullptr);

// The text a memo shows for a stored text (CR LF as line breaks) and back.
QString MemoTextFromStored(const QString& stored);
QString StoredTextFromMemo(const QString& memo, const QString& original);

}  // namespace layoutpad
