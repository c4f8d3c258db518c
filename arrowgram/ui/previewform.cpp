#include "previewform.h"

#include <QPainter>

namespace arrowgram {

// A tool window of the main window floats above it; staying on top of every window would put
// it over the modal dialogs too, hiding their fields.
Tfrm_PreviewForm::Tfrm_PreviewForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frm_PreviewForm"));
    setWindowTitle(QStringLiteral("网络图略图"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    move(528, 66);
    resize(253, 227);
}

void Tfrm_PreviewForm::SetThumbnail(const QPicture& metafile) {
    picture_ = metafile;
    ++set_;
    update();
}

void Tfrm_PreviewForm::paintEvent(QPaintEvent*) {
    const QRect page = picture_.boundingRect();
    if (page.width() <= 0 || page.height() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(double(width()) / page.width(), double(height()) / page.height());
    p.drawPicture(0, 0, picture_);
}

}  // namespace arrowgram
