#pragma once
// The about dialog of layoutpad and arrowgram: one form, texts and picture per program.
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

struct TAboutInfo {
    QPixmap icon;          // shown stretched to 32 x 32
    QString productName;   // in "宋体"
    QString version;
    QStringList credits;   // the maker's credit and contact lines, three of them
};

TAboutInfo layoutpadAboutInfo();
TAboutInfo arrowgramAboutInfo();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(const TAboutInfo& info, QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QList<QLabel*> Credits;
    QPushButton* OKButton = nullptr;
};

// Shows the about box modally and frees it.
void ShowAboutBox(const TAboutInfo& info, QWidget* parent = nullptr);
