#pragma once
// "网络图缺省设置": the dialog over "NetRunInfo.ini", the drawing defaults of new networks.
#include <QDialog>

#include "drawingpages.h"

class QTabWidget;
class TIniFile;

namespace arrowgram {

class Tfrm_NetdefaultSet : public QDialog {
public:
    explicit Tfrm_NetdefaultSet(QWidget* parent = nullptr);
    // Every key of the file into the controls, in the file's order.
    void LoadSettings(const TIniFile& ini);
    // Every key from the controls, in the file's order; an integer text that is not a number
    // stops the writing there with the conversion error (keys before it stay written).
    void SaveSettings(TIniFile& ini);

    QTabWidget* PageControl() const { return tabs_; }
    TDrawingControls& Controls() { return c_; }

private:
    void okClicked();
    QTabWidget* tabs_;
    TDrawingControls c_;
};

// Opens the dialog on the program folder's file and writes it on OK.
void EditDefaultSettings(QWidget* parent = nullptr);

}  // namespace arrowgram
