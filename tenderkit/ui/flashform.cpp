/*
 * Builds the startup splash: a fixed 413×264 frameless window that stays on top, showing a picture
 * painted entirely in code with two labels laid over it. Picture draws a sky gradient, a skyline
 * with lit windows, a crane and a bound document. The constructor puts that picture in a full-size
 * label and places the title and status labels to the right of the document. ShowAndPaint centres
 * the window, paints it at once and lets pending paint events run, so the splash is on screen
 * before a long load blocks the event loop.
 */
#include "flashform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace tenderkit {

namespace {
constexpr int kWidth = 413;
constexpr int kHeight = 264;
}  // namespace

// The gradient covers the whole pixmap, so the uninitialised pixmap contents never show.
QPixmap TFrm_FlashForm::Picture() {
    QPixmap pm(kWidth, kHeight);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(16, 42, 110));
    sky.setColorAt(1, QColor(40, 100, 170));
    p.fillRect(pm.rect(), sky);
    // A skyline of buildings under construction along the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 30, 70));
    // Each entry is {left, width, height} of a building standing on the bottom edge. For example,
    // {10, 60, 70} becomes the rectangle at x=10, y=194, 60 wide and 70 tall.
    const int blocks[][3] = {{10, 60, 70}, {75, 40, 110}, {120, 55, 85}, {180, 35, 130}, {220, 50, 95},
                             {275, 45, 120}, {325, 60, 80}, {390, 30, 100}};
    for (const auto& b : blocks) p.drawRect(b[0], kHeight - b[2], b[1], b[2]);
    p.setBrush(QColor(255, 220, 120, 140));
    // Translucent windows in rows every 14 px, from 10 px below a roof to 12 px above the ground,
    // and columns every 12 px, inset 6 px from the left and 8 px from the right.
    for (const auto& b : blocks)
        for (int y = kHeight - b[2] + 10; y < kHeight - 12; y += 14)
            for (int x = b[0] + 6; x < b[0] + b[1] - 8; x += 12) p.drawRect(x, y, 5, 6);
    // A tower crane over the skyline.
    p.setPen(QPen(QColor(240, 180, 40), 3));
    p.drawLine(385, kHeight - 100, 385, 22);
    p.drawLine(290, 30, 410, 30);
    p.setPen(QPen(QColor(240, 180, 40), 1));
    p.drawLine(385, 22, 300, 30);
    p.drawLine(315, 30, 315, 52);
    // The bound document on the left.
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(250, 250, 240));
    // Half-pixel coordinates place the 1 px outline on whole pixels.
    p.drawRect(QRectF(34.5, 28.5, 70, 92));
    p.setBrush(QColor(170, 30, 30));
    p.drawRect(QRectF(26.5, 28.5, 10, 92));
    p.setPen(QPen(QColor(140, 140, 140), 1));
    for (int y = 50; y < 112; y += 8) p.drawLine(44, y, 96, y);
    p.setPen(QPen(QColor(170, 30, 30), 3));
    p.drawLine(44, 38, 84, 38);
    return pm;
}

TFrm_FlashForm::TFrm_FlashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Frm_FlashForm"));
    // The splash deletes itself when closed, so a caller must drop its pointer after closing it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setPixmap(Picture());

    Label1 = new QLabel(QStringLiteral("文卷汇编系统V3.0"), this);
    QFont title(QStringLiteral("隶书"));
    title.setPixelSize(27);
    Label1->setFont(title);
    Label1->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->adjustSize();
    // Placed to the right of the drawn document, which ends at about x=105.
    Label1->move(130, 60);

    Label2 = new QLabel(QStringLiteral("正在调入模板文件，请稍等..."), this);
    Label2->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Label2->adjustSize();
    Label2->move(130, 110);
}

void TFrm_FlashForm::ShowAndPaint() {
    // Without a primary screen the window keeps its current position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    show();
    // repaint paints immediately, whereas update would wait for the event loop.
    repaint();
    // Handles pending window and paint events but not user input, so clicks and keys made during
    // startup are not acted on here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tenderkit
