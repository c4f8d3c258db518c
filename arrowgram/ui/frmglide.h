#pragma once
// The flow-line parameter dialog: process, section and layer counts and a grid of process
// names and rhythms. The program creates it once and keeps it, so the grid keeps its entries.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QLineEdit;
class QTableWidget;
class QPushButton;

class TFrmGlide : public QDialog {
public:
    explicit TFrmGlide(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;  // processes
    QLineEdit* Edit2 = nullptr;  // sections
    QLineEdit* Edit3 = nullptr;  // layers
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // 确认
    QPushButton* CancelButton = nullptr;

    void FillHeaders();
    // The count checks run when a count field is left (or Enter is pressed in it); each warns
    // and takes the focus back on a bad entry. True when the entry stands.
    bool Edit1Exit();
    bool Edit2Exit();
    bool Edit3Exit();
    // OK: the counts as above, then every grid cell; closes with OK when all pass.
    bool BitBtn1Click();

    // Grid rows 1 onward, each its name and rhythms; the layer count.
    std::vector<QStringList> Matrix() const;
    int Layers() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    bool checkCount(QLineEdit* edit, int minimum, const QString& warning, int* value);
    bool checking_ = false;  // a warning is up: its focus changes run no further checks
};

// Shows the dialog modally (run replaces exec in tests); on OK hands over the matrix and the
// layer count and returns true.
bool ShowGlideDialog(TFrmGlide& dialog, int& layers, std::vector<QStringList>& matrix,
                     const std::function<int(QDialog&)>& run = {});
