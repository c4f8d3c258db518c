#pragma once
// Pictures in the document: PNG and JPEG, enhanced and Windows metafiles, device-independent
// and simple device-dependent bitmaps. A picture keeps its bytes (kImageData) and the RTF
// words that say what they are (kPictureForm, e.g. "\wmetafile8\picw2540\pich1270"), so it is
// written back in its own form; its shown size is the image format's width and height in
// points. Metafiles play through the platform's player; a picture that can't be drawn is an
// empty frame of its size.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTextObjectInterface>

class QPainter;
class QRectF;
class QTextDocument;
class QTextImageFormat;

namespace wp {

enum class PictureKind { Png, Jpeg, Emf, Wmf, Dib, Ddb, Other };

// The control words of a picture form, parsed; absent numbers are -1.
struct PictureForm {
    PictureKind kind = PictureKind::Other;
    QByteArray type;  // the word naming the kind with its number ("wmetafile8"), may be empty
    int picw = -1, pich = -1;
    int bitsPixel = -1, planes = -1, widthBytes = -1;
    static PictureForm parse(const QByteArray& words);
    QByteArray words() const;
};

// The kind of the bytes and form: the form's word, else the bytes' own signature.
PictureKind pictureKind(const QByteArray& bytes, const PictureForm& form);

// Size in points the picture has of its own (metafile frame, bitmap pixels at 96 per inch);
// empty when the bytes say none.
QSizeF naturalPictureSize(const QByteArray& bytes, const PictureForm& form);

// Whether the bytes are a picture of their kind, by their headers (nothing is decoded): what
// other word processors are given to read. They refuse a whole file for one picture they
// can't read.
bool pictureReadable(const QByteArray& bytes, const PictureForm& form);

// A monochrome or true-colour device bitmap as a device-independent one, which other word
// processors read; empty for any other.
QByteArray deviceBitmapAsDib(const QByteArray& bits, const PictureForm& form, QSize* size);

// The picture as an image of `pixels` (transparent where it draws nothing); null when it
// can't be drawn.
QImage renderPicture(const QByteArray& bytes, const PictureForm& form, QSize pixels);

// A picture's bytes and form words, from its format or, for one that lost them on the way
// through the clipboard (Qt keeps only its name and size), from the document's resources.
struct PictureData {
    QByteArray bytes;
    QByteArray form;
    bool formGiven = false;  // false: a picture the engine placed without a form
};
PictureData pictureData(const QTextDocument* doc, const QTextImageFormat& format);
// The resource names under which a picture's bytes and form words are kept.
QString pictureResourceName(const QByteArray& bytes, const QByteArray& form, bool formGiven);
QString pictureFormResourceName(const QString& name);

// Draws the picture stretched into target; one that can't be drawn is an empty frame.
void drawPicture(QPainter& painter, const QRectF& target, const QTextImageFormat& format,
                 const QTextDocument* doc = nullptr);

// Qt's text layout draws pictures through this in the editor view: sizes in points shown at
// the view's resolution, metafiles played, undrawable pictures framed.
class PictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    PictureObject(double dotsPerInch, QObject* parent) : QObject(parent), dpi_(dotsPerInch) {}
    QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                    const QTextFormat& format) override;

private:
    double dpi_;
    // Rendered pictures by name and size: a repaint does not play a metafile again.
    QHash<QString, QImage> cache_;
};

}  // namespace wp
