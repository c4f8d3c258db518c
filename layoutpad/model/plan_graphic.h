#pragma once
// The graphic of a picture shape: the bytes it was loaded from, kept and written back
// unchanged under one of the four stored class names, and the decoded image for drawing.
// Metafiles keep their bytes and play through the drawing surface.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

#include "types.h"

class QIODevice;
class TCanvas;

namespace layoutpad {

class TPlanGraphic {
public:
    // Decodes bytes of a known class; undecodable bytes throw platform::UserError. Empty bytes
    // give an empty graphic of that class.
    static std::unique_ptr<TPlanGraphic> FromBytes(const QString& className, QByteArray bytes);
    // Picks the class by the file's extension (bmp, ico, jpg/jpeg, wmf/emf).
    static std::unique_ptr<TPlanGraphic> FromFile(const QString& fileName);
    static bool IsKnownClass(const QString& className);

    QString ClassName() const { return className_; }
    const QByteArray& Bytes() const { return bytes_; }
    const QImage& Image() const { return image_; }  // null for metafiles and empty graphics
    bool Empty() const { return bytes_.isEmpty(); }
    // The natural size in pixels (a metafile's at 96 pixels per inch).
    int Width() const { return metafileSize_.isValid() ? metafileSize_.width() : image_.width(); }
    int Height() const { return metafileSize_.isValid() ? metafileSize_.height() : image_.height(); }
    // Stretched into rc; nothing for an empty graphic or bytes that do not play.
    void Draw(TCanvas& canvas, const TRect& rc) const;
    std::unique_ptr<TPlanGraphic> Clone() const;

private:
    QString className_;
    QByteArray bytes_;
    QImage image_;
    QSize metafileSize_;  // valid for a metafile that plays
};

// Graphic sub-record: name length byte, class name, int32 size and the graphic's bytes; a
// zero length byte alone for no graphic.
void WriteGraphic(QIODevice& out, const TPlanGraphic* graphic);
// False for a damaged record (unknown class, name over 63 bytes, absurd size, short data);
// graphic bytes their class cannot read throw platform::UserError with the class's message.
bool ReadGraphic(QIODevice& in, std::unique_ptr<TPlanGraphic>& graphic);

}  // namespace layoutpad
