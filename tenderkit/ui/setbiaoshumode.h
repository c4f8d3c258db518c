#pragma once
// The dialog that picks the template new documents start from.
#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace tenderkit {

class TFrm_SetBiaoShuMode : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SetBiaoShuMode(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;
    QPushButton* BrowseButton = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void browse();
};

// Shows the dialog with the path; the edited path after OK, nothing after Cancel.
std::optional<QString> ShowSetBiaoShuMode(QWidget* parent, const QString& path);

}  // namespace tenderkit
