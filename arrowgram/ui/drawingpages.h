#pragma once
// The drawing-property pages that the network dialog and the defaults dialog share: node,
// work and ruler settings, page margins and title block, fonts shown as samples and colours
// as swatches. The dialogs fill them and read them back in their own orders.
#include <QLabel>
#include <QString>

#include "graphics.h"
#include "network.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace arrowgram {

// A static text drawn in the font it shows; its button opens the font dialog on it.
class TFontSample : public QLabel {
public:
    TFontSample(const QString& text, QWidget* parent);
    const TFont& SampleFont() const { return font_; }
    void SetSampleFont(const TFont& f);

private:
    TFont font_;
};

// A static text whose background is the colour it shows.
class TColorSwatch : public QLabel {
public:
    explicit TColorSwatch(QWidget* parent);
    TColor Color() const { return color_; }
    void SetColor(TColor c);

private:
    TColor color_ = 0;
};

struct TDrawingControls {
    // "节点控制"
    QComboBox* cmbNodeFontName = nullptr;
    QLineEdit* edtNodeFontSize = nullptr;
    TColorSwatch* sttNodeFontColor = nullptr;
    QCheckBox *chbNodeFontBold = nullptr, *chbNodeFontItalic = nullptr,
              *chbNodeFontUnderLine = nullptr, *chbNodeFontStrikeOut = nullptr;
    QLineEdit* edtNodeRadii = nullptr;
    // "工作控制"
    TFontSample* sttWorkFont = nullptr;
    QLineEdit *edtArrowHeight = nullptr, *edtArrowWidth = nullptr, *edtCapInterval = nullptr,
              *edtLineOffset = nullptr, *edtIntersectionRadii = nullptr, *edtLineWidth = nullptr,
              *edtKeyLineWidth = nullptr;
    TColorSwatch *sttLineColor = nullptr, *sttKeyLineColor = nullptr;
    // "标尺控制"
    TColorSwatch* sttRulerColor = nullptr;
    TFontSample* sttRulerFont = nullptr;
    QLineEdit *edtSmallWidth = nullptr, *edtSmallDate = nullptr, *edtScheduleInterval = nullptr,
              *edtScheduleHeight = nullptr;
    QCheckBox* ckbt[7] = {};  // tsSchedule .. tsDay of the top rows
    QCheckBox* ckbb[7] = {};  // and of the bottom rows
    // "概况"
    TFontSample* sttCaptionFont = nullptr;
    QLineEdit *edtSmallLineSpace = nullptr, *edtLankLineWidth = nullptr, *edtLeftLank = nullptr,
              *edtRightLank = nullptr, *edtTopLank = nullptr, *edtBottomLank = nullptr;
    // "责任栏" and "网络图说明"
    QCheckBox* chkShowDuty = nullptr;
    QLineEdit *edtDutyWidth = nullptr, *edtDutyHeight = nullptr;
    QLineEdit *edtDutyName = nullptr, *edtDutyEngineer = nullptr, *edtDutyPlot = nullptr,
              *edtDutyAuditing = nullptr, *edtDutyCollate = nullptr;  // network dialog only
    TFontSample* sttDutyFont = nullptr;
    TFontSample* sttNetFont = nullptr;
    QPlainTextEdit* memNetText = nullptr;  // network dialog only
};

// Builds the pages into tabs. The network dialog gets "责任栏" with the names and
// "网络图说明" with the notes; the defaults dialog one page "责任栏和说明" without them.
void BuildDrawingPages(QTabWidget* tabs, TDrawingControls& c, bool forNetwork);

// Text of an integer edit and of a real field, and their readings. A text that is not a number
// throws the conversion error (platform::UserError, Chinese with the platform's English text).
int EditInteger(const QLineEdit* edit);
int TextToInteger(const QString& text);
double TextToReal(const QString& text);

// Refuses a cell width, days per cell or lane spacing below 1, or a cell width too small for
// half-day snapping: warns, shows the field and gives it the focus. Texts that are not numbers
// pass here; applying them raises the conversion error.
bool CheckScales(QWidget* dialog, QTabWidget* tabs, const TDrawingControls& c);

}  // namespace arrowgram
