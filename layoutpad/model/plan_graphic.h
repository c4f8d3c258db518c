#pragma once
// The graphic of a picture shape: the bytes it was loaded from, kept and written back
// unchanged under one of the four stored class names, decoded only as far as it is drawn.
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
    TPlanGraphic() = default;
    TPlanGraphic(const TPlanGraphic& other);  // the bytes; nothing decoded
    TPlanGraphic& operator=(const TPlanGraphic&) = delete;
    ~TPlanGraphic();

    // Checks bytes of a known class (their header must read as a picture of some size);
    // bytes that are not such a picture throw platform::UserError. Empty bytes give an empty
    // graphic of that class. Nothing is decoded until the picture is drawn.
    static std::unique_ptr<TPlanGraphic> FromBytes(const QString& className, QByteArray bytes);
    // A graphic of a class this program does not know: its stored name and bytes are kept
    // and written back as they were, and it draws nothing.
    static std::unique_ptr<TPlanGraphic> Unknown(QByteArray storedName, QByteArray bytes);
    // Picks the class by the file's extension (bmp, ico, jpg/jpeg, wmf/emf).
    static std::unique_ptr<TPlanGraphic> FromFile(const QString& fileName);
    static bool IsKnownClass(const QString& className);

    QString ClassName() const { return className_; }
    // The class name as the record stores it.
    QByteArray StoredName() const;
    const QByteArray& Bytes() const { return bytes_; }
    // The whole picture at its own size; null for metafiles and empty graphics.
    QImage Image() const { return Part(QRect(QPoint(), size_), size_); }
    // The rectangle `source` of the picture (in its own pixels) decoded at `size` pixels. The
    // last part asked for is kept for the next paint, within a budget shared by all graphics.
    QImage Part(const QRect& source, const QSize& size) const;
    bool Empty() const { return bytes_.isEmpty(); }
    // The natural size in pixels (a metafile's at 96 pixels per inch).
    QSize Size() const { return metafileSize_.isValid() ? metafileSize_ : size_; }
    int Width() const { return Size().width(); }
    int Height() const { return Size().height(); }
    // Stretched into rc; nothing for an empty graphic or bytes that do not play. A picture
    // is decoded only where it lands on the device, and no finer than the device shows it.
    void Draw(TCanvas& canvas, const TRect& rc) const;
    std::unique_ptr<TPlanGraphic> Clone() const;

private:
    QString className_;
    QByteArray storedName_;  // the name's bytes, for a class that is not known
    QByteArray bytes_;
    QSize size_{0, 0};  // from the picture's header
    QSize metafileSize_;  // valid for a metafile that plays
    mutable QImage kept_;
    mutable QRect keptSource_;
    mutable QSize keptSize_;
};

// Graphic sub-record: name length byte, class name, int32 size and the graphic's bytes; a
// zero length byte alone for no graphic.
void WriteGraphic(QIODevice& out, const TPlanGraphic* graphic);
// False for a damaged record (name over 63 bytes, absurd size, short data); a class it does
// not know gives a graphic that keeps its bytes and draws nothing. Graphic bytes a known class
// cannot read throw platform::UserError with the class's message.
bool ReadGraphic(QIODevice& in, std::unique_ptr<TPlanGraphic>& graphic);

}  // namespace layoutpad
