#include "pleasewait.h"

#include "app.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace tenderkit {

namespace {
// The one window of a run; cleared when it frees itself.
QPointer<TFrm_PleaseWait> g_window;


}  // namespace

TFrm_PleaseWait::TFrm_PleaseWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Frm_PleaseWait"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(platform::applicationTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(12);
    Label1 = new QLabel(QStringLiteral("正在生成标书，请稍等..."), this);
    Label1->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setMinimum(0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    setFixedSize(360, 110);
}

void TFrm_PleaseWait::closeEvent(QCloseEvent* event) {
    // Only the run closes it; the user cannot.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    // It is deleted later; the next run must not find it.
    if (event->isAccepted() && g_window == this) g_window = nullptr;
}

void TFrm_PleaseWait::keyPressEvent(QKeyEvent* event) { event->accept(); }

void ShowProgress(int maximum) {
    if (!g_window) g_window = new TFrm_PleaseWait();
    g_window->ProgressBar1->setMaximum(std::max(0, maximum));
    g_window->ProgressBar1->setValue(0);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = g_window->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        g_window->move(r.topLeft());
    }
    g_window->show();
    g_window->raise();
    // Lets the window system show it without letting any input through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    g_window->repaint();
}

void SetProgress(int position) {
    if (!g_window) return;
    g_window->ProgressBar1->setValue(position);
    g_window->repaint();
}

void ClosePleaseWait() {
    if (g_window) g_window->close();
}

TFrm_PleaseWait* PleaseWait() { return g_window; }

}  // namespace tenderkit
