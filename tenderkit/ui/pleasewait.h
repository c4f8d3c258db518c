#pragma once
// The progress window of a generator run: "正在生成标书，请稍等..." and a bar. It paints at
// once on every step and, while it is up, the program takes no user input.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace tenderkit {

class TFrm_PleaseWait : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_PleaseWait(QWidget* parent = nullptr);
    QLabel* Label1;
    QProgressBar* ProgressBar1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Creates the window when there is none, sets the bar's maximum and position 0, shows it and
// paints it at once.
void ShowProgress(int maximum);
// Sets the bar's position and paints; nothing when no window exists.
void SetProgress(int position);
// Closes the window, which frees itself; the next ShowProgress creates a new one.
void ClosePleaseWait();
// The window while it exists, else nullptr.
TFrm_PleaseWait* PleaseWait();

}  // namespace tenderkit
