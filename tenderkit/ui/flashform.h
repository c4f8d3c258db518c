#pragma once
// The splash window shown while the program starts: a picture of a bound bid document with
// the program's name and a line saying that templates are being loaded.
#include <QWidget>

class QLabel;

namespace tenderkit {

class TFrm_FlashForm : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_FlashForm(QWidget* parent = nullptr);
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;  // "文卷汇编系统V3.0"
    QLabel* Label2 = nullptr;  // "正在调入模板文件，请稍等..."

    // Shows the window centred on the screen and paints it at once.
    void ShowAndPaint();

    static QPixmap Picture();
};

}  // namespace tenderkit
