#pragma once
// The thumbnail window: a small window without title-bar buttons, kept above the main window,
// that keeps the whole network page in view, stretched to its client area, while the user edits.
#include <QPicture>
#include <QWidget>

namespace arrowgram {

class Tfrm_PreviewForm : public QWidget {
public:
    explicit Tfrm_PreviewForm(QWidget* parent = nullptr);

    // Takes a copy of the recorded page.
    void SetThumbnail(const QPicture& metafile);
    const QPicture& Thumbnail() const { return picture_; }
    int ThumbnailsSet() const { return set_; }  // how often a page was handed over

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPicture picture_;
    int set_ = 0;
};

}  // namespace arrowgram
