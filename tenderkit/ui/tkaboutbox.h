#pragma once
// tenderkit's about box: the shared about box with the system's name and memory below it.
#include <QString>

#include "aboutbox.h"

namespace tenderkit {

class TAboutBox : public ::TAboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QLabel* OS = nullptr;
    QLabel* PhysMem = nullptr;
};

// "%s %d.%d": the system's name and its version's major and minor numbers.
QString OperatingSystemText();
// "Physical Memory Available:   " and the total memory in KB with thousands separated by commas.
QString PhysicalMemoryText(quint64 bytes);
quint64 PhysicalMemoryBytes();

void ShowTenderkitAboutBox(QWidget* parent);

}  // namespace tenderkit
