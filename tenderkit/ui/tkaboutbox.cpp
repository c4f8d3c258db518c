/*
 * Builds the program's about box on the shared about box, with an icon painted in code and two
 * extra labels: the kernel's name with its major and minor version, and the total physical memory
 * in KB. The formatting helpers are free functions, so they can be used without the box.
 * ShowTenderkitAboutBox sizes the box, centres it on a screen and runs it modally.
 */
#include "tkaboutbox.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <unistd.h>

namespace tenderkit {

namespace {
// A bound document: a page with a blue spine and lines of text.
QPixmap programIcon() {
    QPixmap pm(32, 32);
    // Transparent background, so only the drawn page shows. The .5 offsets put 1-pixel outlines on
    // pixel centres, keeping them sharp under antialiasing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(255, 255, 245));
    p.drawRect(QRectF(7.5, 3.5, 20, 25));
    p.setBrush(QColor(30, 70, 160));
    p.drawRect(QRectF(4.5, 3.5, 4, 25));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // Text lines at y = 9, 13, 17, 21 and 25: five lines.
    for (int y = 9; y < 26; y += 4) p.drawLine(QPointF(11, y), QPointF(24, y));
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(QPointF(11, 6.5), QPointF(20, 6.5));
    return pm;
}
}  // namespace

QString OperatingSystemText() {
    QString name = QSysInfo::kernelType();
    // Only the first letter is raised, e.g. "linux" becomes "Linux".
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    // Only the leading numbers count: "6.5.0-generic" gives 6 and 5, and a version that does not
    // start "digits.digits" gives 0.0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(QSysInfo::kernelVersion());
    const int major = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int minor = m.hasMatch() ? m.captured(2).toInt() : 0;
    return QString::asprintf("%s %d.%d", qPrintable(name), major, minor);
}

QString PhysicalMemoryText(quint64 bytes) {
    // Whole KB by integer division. For example, 8589934592 bytes gives "8388608"; commas go in
    // from the right every three digits, giving "8,388,608".
    QString digits = QString::number(bytes / 1024);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return QStringLiteral("Physical Memory Available:   ") + digits + QStringLiteral(" KB");
}

quint64 PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    // 0 when either query fails or returns a non-positive value.
    return pages > 0 && size > 0 ? quint64(pages) * quint64(size) : 0;
}

TAboutBox::TAboutBox(QWidget* parent)
    : ::TAboutBox({programIcon(), QStringLiteral("文卷汇编与管理系统"), QStringLiteral("版本 V3.0"),
                   {QStringLiteral("雁禾软件工作室 设计开发")}},
                  parent) {
    OS = new QLabel(OperatingSystemText(), this);
    OS->setObjectName(QStringLiteral("OS"));
    PhysMem = new QLabel(PhysicalMemoryText(PhysicalMemoryBytes()), this);
    PhysMem->setObjectName(QStringLiteral("PhysMem"));
    // Below the credit line, in the shared box's panel.
    if (auto* grid = qobject_cast<QGridLayout*>(ProductName->parentWidget()->layout())) {
        const int row = grid->rowCount();
        OS->setParent(ProductName->parentWidget());
        PhysMem->setParent(ProductName->parentWidget());
        grid->addWidget(OS, row, 1);
        grid->addWidget(PhysMem, row + 1, 1);
    }
}

void ShowTenderkitAboutBox(QWidget* parent) {
    TAboutBox box(parent);
    box.adjustSize();
    // The parent's screen, or the primary screen without a parent; the frame is centred in its
    // available area.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect r = box.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        box.move(r.topLeft());
    }
    box.exec();
}

}  // namespace tenderkit
