/*
 * Builds the about dialog that two programs share. Each ...AboutInfo function pairs a painted 32 x
 * 32 icon with a product name, a version and the shared credit lines. TAboutBox lays these out in
 * a raised panel with an OK button below it. ShowAboutBox creates the box on the stack, centres it
 * on a screen and runs it modally, so a caller only has to supply a TAboutInfo.
 */
#include "aboutbox.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Both info functions use this list, so both boxes show the same lines under the version.
const QStringList kCredits{QStringLiteral("雁禾软件工作室 设计开发"),
                           QStringLiteral("版权所有 (C) 雁禾软件工作室"),
                           QStringLiteral("技术支持：请与软件供应商联系")};

// A site plan: a building, a road and a crane on green ground.
QPixmap layoutpadIcon() {
    QPixmap pm(32, 32);
    // The transparent fill lets the dialog background show in the corners outside the rounded
    // frame.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 90, 0), 1));
    p.setBrush(QColor(150, 205, 120));
    // The half-pixel origin puts the 1-pixel antialiased outline on pixel centres, so it stays
    // sharp; a width of 29 ends the frame at 30.5, inside the 32 pixels.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(2, 22, 28, 5));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(230, 120, 60));
    p.drawRect(QRectF(5.5, 6.5, 12, 11));
    p.setPen(QPen(QColor(0, 0, 160), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(23, 11), 5.5, 5.5);
    p.drawLine(QPointF(23, 11), QPointF(28, 7));
    return pm;
}

// An arrow network: three nodes and the works between them.
QPixmap arrowgramIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 120), 1));
    p.setBrush(QColor(235, 240, 255));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 3, 3);
    p.setPen(QPen(Qt::red, 1.5));
    p.drawLine(QPointF(8, 16), QPointF(24, 16));
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(8, 16), QPointF(16, 8));
    p.drawLine(QPointF(16, 8), QPointF(24, 16));
    p.setBrush(Qt::white);
    // The nodes are drawn last with a white fill, so they cover the line ends that meet at them.
    for (const QPointF c : {QPointF(7, 16), QPointF(16, 8), QPointF(25, 16)}) p.drawEllipse(c, 3.5, 3.5);
    return pm;
}
}  // namespace

TAboutInfo layoutpadAboutInfo() {
    return {layoutpadIcon(), QStringLiteral("雁禾场地布置系统"), QStringLiteral("版本 V1.5"), kCredits};
}

TAboutInfo arrowgramAboutInfo() {
    return {arrowgramIcon(), QStringLiteral("工序排程与管理系统"), QStringLiteral("版本 V3.0"), kCredits};
}

TAboutBox::TAboutBox(const TAboutInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于系统..."));
    // Only the title and close button are requested; together with the layout's SetFixedSize
    // below, the box cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(1);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setFixedSize(32, 32);
    // Scaled contents stretches any pixmap to the 32 x 32 label, so an icon of another size still
    // fits.
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(info.icon);

    ProductName = new QLabel(info.productName, panel);
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPixelSize(16);  // 12 points at 96 pixels per inch
    titleFont.setBold(true);
    ProductName->setFont(titleFont);
    Version = new QLabel(info.version, panel);

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // The icon spans rows 0 and 1, so it sits beside both the name and the version.
    grid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1);
    grid->addWidget(Version, 1, 1);
    // Credit lines start at row 2, one row each, so three lines fill rows 2 to 4.
    int row = 2;
    for (const QString& line : info.credits) {
        auto* label = new QLabel(line, panel);
        Credits << label;
        grid->addWidget(label, row++, 1);
    }
    // Row 2 is at least 28 pixels high and its line is bottom-aligned, which leaves a gap above
    // the first credit; with no credits the alignment falls to Version in row 1, and row 2 stays
    // as empty space.
    grid->setRowMinimumHeight(2, 28);
    grid->setAlignment(Credits.isEmpty() ? Version : Credits.first(), Qt::AlignBottom);
    // Column 1 takes all spare width, so the icon column stays at the icon's width.
    grid->setColumnStretch(1, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK also accepts the dialog on Enter.
    OKButton->setDefault(true);
    OKButton->setFixedWidth(75);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(8);
    outer->addWidget(panel);
    outer->addWidget(OKButton, 0, Qt::AlignHCenter);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(300);
}

void ShowAboutBox(const TAboutInfo& info, QWidget* parent) {
    // The box lives on the stack and is destroyed when exec returns.
    TAboutBox box(info, parent);
    // The box is sized before centring, so frameGeometry already has its final size.
    box.adjustSize();
    // The box is centred on the parent's screen, or on the primary screen when there is no parent;
    // if neither gives a screen, the window system picks the position.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect r = box.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        box.move(r.topLeft());
    }
    box.exec();
}
