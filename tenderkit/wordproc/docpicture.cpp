/*
 * Turns picture bytes carried with RTF control words into something drawable: PNG, JPEG,
 * device-independent and device-dependent bitmaps, and enhanced or Windows metafiles.
 * PictureForm::parse reads the control words, and pictureKind settles the kind, with magic bytes
 * taking precedence over the marking. bitmap and metafileBytes then route the bytes to a decoder
 * or to the metafile player. renderPicture and drawPicture produce the pixels, and a frame is
 * drawn wherever the bytes cannot be drawn. Pictures reach drawing either as format properties or
 * as document resources named by a hash of bytes and form, and PictureObject keeps rendered images
 * per name and device size.
 */
#include "docpicture.h"

#include "textops.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextImageFormat>
#include <algorithm>
#include <cmath>
#include <optional>

#include "canvas.h"
#include "emf_play.h"

namespace wp {

namespace {

// Pictures decoded for drawing stay within these; larger ones are framed, never allocated.
constexpr qint64 kMaxBitmapPixels = 40LL * 1000 * 1000;
// A metafile is played into an image no larger than this, whatever the printer's resolution.
constexpr qint64 kMaxRenderPixels = 16LL * 1000 * 1000;
// Caps only the metafile path in drawPicture; bitmaps are handed to the device whole at any
// resolution.
constexpr int kMaxPrintDpi = 300;

uint32_t le32(const QByteArray& b, qsizetype at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uchar(b.at(at + i))) << (8 * i);
    return v;
}
uint16_t le16(const QByteArray& b, qsizetype at) {
    return uint16_t(uchar(b.at(at)) | (uchar(b.at(at + 1)) << 8));
}
// Writes the low byte first and keeps only 16 bits, so a negative coordinate such as -1 is written
// as FF FF.
void put16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void put32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// These are the first four bytes of a placeable Windows metafile header; isPlaceable checks for
// them and placeableWmf writes them.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// A record type of 1 at offset 0 plus the " EMF" signature at offset 40 mark an enhanced metafile
// header; 88 bytes is the smallest size accepted.
bool isEmf(const QByteArray& b) { return b.size() >= 88 && le32(b, 0) == 1 && b.mid(40, 4) == " EMF"; }
bool isPlaceable(const QByteArray& b) { return b.size() >= 22 && le32(b, 0) == kPlaceableKey; }

// A Windows metafile as RTF holds it has no placeable header; the player wants one. Its box
// is the window the metafile sets for itself, else the picture's extent.
QByteArray placeableWmf(const QByteArray& b, const PictureForm& form) {
    if (isPlaceable(b)) return b;
    // A plain metafile header has type 1 or 2 and a header length of 9 sixteen-bit words, i.e. 18
    // bytes, which is where the record walk starts.
    if (b.size() < 18 || (le16(b, 0) != 1 && le16(b, 0) != 2) || le16(b, 2) != 9) return {};
    int orgX = 0, orgY = 0, extX = 0, extY = 0;
    bool haveExt = false;
    qsizetype at = 18;
    // Each record holds its size in 16-bit words at offset 0 and its function at offset 4; the
    // walk stops at a record shorter than 6 bytes, one running past the end, or function 0.
    while (at + 6 <= b.size()) {
        const qint64 size = qint64(le32(b, at)) * 2;
        const uint16_t fn = le16(b, at + 4);
        if (size < 6 || size > b.size() - at || fn == 0) break;
        if ((fn == 0x020B || fn == 0x020C) && size >= 10) {  // SetWindowOrg, SetWindowExt: y, x
            const int y = int16_t(le16(b, at + 6)), x = int16_t(le16(b, at + 8));
            if (fn == 0x020B) {
                orgX = x;
                orgY = y;
            } else if (!haveExt) {
                extX = x;
                extY = y;
                haveExt = true;
            }
        }
        at += qsizetype(size);
    }
    // With no usable window, the picture's picw/pich become the box, capped at 32767 so they fit a
    // signed 16-bit field.
    if (!haveExt || extX == 0 || extY == 0) {
        if (form.picw <= 0 || form.pich <= 0) return {};
        orgX = orgY = 0;
        extX = std::min(form.picw, 32767);
        extY = std::min(form.pich, 32767);
    }
    if (extX == 0 || extY == 0 || extX < -32767 || extY < -32767) return {};
    // Clamped to the signed 16-bit range; a box that collapses after clamping is refused. For
    // example, origin (0,0) with extent (2000,-1000) gives the box left 0, top -1000, right 2000,
    // bottom 0.
    const int l = std::clamp(orgX, -32768, 32767), t = std::clamp(orgY, -32768, 32767);
    const int r = std::clamp(orgX + extX, -32768, 32767), bt = std::clamp(orgY + extY, -32768, 32767);
    if (l == r || t == bt) return {};
    // Layout: key, handle 0, left, top, right, bottom, 1440 units per inch, four reserved zero
    // bytes, then a checksum that XORs the ten preceding 16-bit words (h is 20 bytes when the loop
    // runs).
    QByteArray h;
    put32(h, kPlaceableKey);
    put16(h, 0);
    put16(h, std::min(l, r));
    put16(h, std::min(t, bt));
    put16(h, std::max(l, r));
    put16(h, std::max(t, bt));
    put16(h, 1440);
    put32(h, 0);
    int sum = 0;
    for (qsizetype i = 0; i < h.size(); i += 2) sum ^= le16(h, i);
    put16(h, sum);
    return h + b;
}

// Bitmap bytes in a file format Qt reads, or empty. A device-independent bitmap gets the file
// header it lacks.
QByteArray bmpFile(const QByteArray& dib) {
    if (dib.size() < 12) return {};
    // hs is the info header's length; 12 means the old core header, with 16-bit width and height
    // and 3-byte palette entries, and anything else must be at least 40.
    const uint32_t hs = le32(dib, 0);
    if (hs < 12 || hs > uint32_t(dib.size())) return {};
    qint64 w, h;
    int bpp;
    uint32_t colours = 0, masks = 0;
    int entry = 4;
    if (hs == 12) {
        w = le16(dib, 4);
        h = le16(dib, 6);
        bpp = le16(dib, 10);
        entry = 3;
    } else {
        if (hs < 40) return {};
        w = int32_t(le32(dib, 4));
        h = int32_t(le32(dib, 8));
        bpp = le16(dib, 14);
        const uint32_t compression = le32(dib, 16);
        colours = le32(dib, 32);
        // With a 40-byte header, bit-field compression (3 or 6) is followed by 12 or 16 bytes of
        // masks, and the pixel offset has to skip them.
        if (hs == 40 && compression == 3) masks = 12;
        if (hs == 40 && compression == 6) masks = 16;
    }
    // A negative height marks rows stored top-down, so only its magnitude counts toward the pixel
    // limit.
    if (w <= 0 || h == 0 || w * std::abs(h) > kMaxBitmapPixels) return {};
    // A colour count of zero at 8 bits per pixel or less means a full palette, e.g. 256 entries
    // for 8 bpp.
    if (colours == 0 && bpp <= 8) colours = 1u << bpp;
    if (colours > 256) return {};
    // Pixels start after the 14-byte file header, the info header, the masks and the palette;
    // 40-byte header, 8 bpp, no count: 14+40+256*4 = 1078.
    const uint32_t offset = 14 + hs + masks + colours * uint32_t(entry);
    QByteArray file("BM");
    put32(file, uint32_t(14 + dib.size()));
    put32(file, 0);
    put32(file, offset);
    return file + dib;
}

// Reads the picture (only its header with `headerOnly`, giving an image of no pixels).
std::optional<QImage> decode(const QByteArray& bytes, const char* format, bool headerOnly = false) {
    QByteArray data = bytes;
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    // The format is forced by the caller's kind rather than guessed from the bytes.
    reader.setDecideFormatFromContent(false);
    // size() reads only the header, so an oversized picture is refused before any pixel memory is
    // allocated.
    const QSize size = reader.size();
    if (!reader.canRead() || (size.isValid() && qint64(size.width()) * size.height() > kMaxBitmapPixels))
        return std::nullopt;
    // A header-only success returns an engaged optional holding a null image, so callers test
    // has_value, not isNull.
    if (headerOnly) return size.isEmpty() ? std::nullopt : std::optional<QImage>(QImage());
    QImage img = reader.read();
    return img.isNull() ? std::nullopt : std::optional<QImage>(std::move(img));
}

// A device-dependent bitmap: rows of raw pixels, top row first. Monochrome and true-colour
// ones are drawn; others need the palette of a device long gone.
QImage ddb(const QByteArray& bits, const PictureForm& form) {
    const qint64 w = form.picw, h = form.pich, stride = form.widthBytes;
    const int bpp = form.bitsPixel;
    if (w <= 0 || h <= 0 || w * h > kMaxBitmapPixels || form.planes > 1) return {};
    if (bpp != 1 && bpp != 24 && bpp != 32) return {};
    // Each row needs stride bytes holding at least w*bpp bits, and all h rows must fit; w=100,
    // bpp=1 needs stride 13 or more, and h=50 with stride 14 needs 700 bytes.
    if (stride < (w * bpp + 7) / 8 || stride * h > bits.size()) return {};
    QImage img(int(w), int(h), bpp == 1 ? QImage::Format_Mono : QImage::Format_RGB32);
    if (img.isNull()) return {};
    // A 0 bit is black and a 1 bit is white.
    if (bpp == 1) img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (qint64 y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const uchar*>(bits.constData() + y * stride);
        uchar* dst = img.scanLine(int(y));
        if (bpp == 1) {
            std::copy(src, src + (w + 7) / 8, dst);
            continue;
        }
        auto* line = reinterpret_cast<QRgb*>(dst);
        const int step = bpp / 8;
        // True-colour rows store blue, green, red; with 32 bits the step of 4 skips the fourth
        // byte.
        for (qint64 x = 0; x < w; ++x)
            line[x] = qRgb(src[x * step + 2], src[x * step + 1], src[x * step]);
    }
    return img;
}

// The bitmap the picture is, at its own size; null for metafiles and undrawable bytes.
QImage bitmap(const QByteArray& bytes, PictureKind kind, const PictureForm& form) {
    // Metafiles and unrecognised kinds fall to the default and give a null image.
    switch (kind) {
    case PictureKind::Png: return decode(bytes, "png").value_or(QImage());
    case PictureKind::Jpeg: return decode(bytes, "jpeg").value_or(QImage());
    case PictureKind::Dib: {
        const QByteArray file = bmpFile(bytes);
        return file.isEmpty() ? QImage() : decode(file, "bmp").value_or(QImage());
    }
    case PictureKind::Ddb: return ddb(bytes, form);
    default: return {};
    }
}

// An empty result is what callers read as "not a drawable metafile", so bitmaps take their own
// path.
QByteArray metafileBytes(const QByteArray& bytes, PictureKind kind, const PictureForm& form) {
    if (kind == PictureKind::Emf) return isEmf(bytes) ? bytes : QByteArray();
    if (kind == PictureKind::Wmf) return placeableWmf(bytes, form);
    return {};
}

void drawFrame(QPainter& painter, const QRectF& target) {
    painter.save();
    painter.setPen(QPen(QColor(128, 128, 128), 0));
    painter.setBrush(Qt::NoBrush);
    // Its line is drawn inside the target, so no clip at the target's edges takes it.
    const QTransform t = painter.deviceTransform();
    // Half a device pixel in logical units keeps the cosmetic one-pixel pen inside the target; at
    // a scale of 2 the inset is 0.25.
    const double px = t.m11() > 0 && t.m22() > 0 ? 0.5 / std::min(t.m11(), t.m22()) : 0.0;
    painter.drawRect(target.adjusted(px, px, -px, -px));
    painter.restore();
}

// Rounds up to at least one pixel and scales both sides down by the same factor past the limit;
// 8000x4000 (32M) gives f≈0.7071 and 5656x2828.
QSize renderSize(QSizeF wanted) {
    double w = std::max(1.0, std::ceil(wanted.width())), h = std::max(1.0, std::ceil(wanted.height()));
    if (w * h > double(kMaxRenderPixels)) {
        const double f = std::sqrt(double(kMaxRenderPixels) / (w * h));
        w = std::max(1.0, std::floor(w * f));
        h = std::max(1.0, std::floor(h * f));
    }
    return QSize(int(std::min(w, 65535.0)), int(std::min(h, 65535.0)));
}

}  // namespace

// Bitmaps are checked from their header alone; device-dependent bitmaps and unknown kinds fall to
// the default and report false.
bool pictureReadable(const QByteArray& bytes, const PictureForm& form) {
    const PictureKind kind = pictureKind(bytes, form);
    switch (kind) {
    case PictureKind::Png: return decode(bytes, "png", true).has_value();
    case PictureKind::Jpeg: return decode(bytes, "jpeg", true).has_value();
    case PictureKind::Dib: {
        const QByteArray file = bmpFile(bytes);
        return !file.isEmpty() && decode(file, "bmp", true).has_value();
    }
    case PictureKind::Emf:
    case PictureKind::Wmf: {
        const QByteArray meta = metafileBytes(bytes, kind, form);
        return !meta.isEmpty() && !MetafileNaturalSize(meta).isEmpty();
    }
    default: return false;
    }
}

// Saves the decoded image as a BMP file and drops its 14-byte file header, leaving a
// device-independent bitmap; size is written only when given.
QByteArray deviceBitmapAsDib(const QByteArray& bits, const PictureForm& form, QSize* size) {
    const QImage img = ddb(bits, form);
    if (img.isNull()) return {};
    QByteArray file;
    QBuffer buf(&file);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "BMP") || file.size() <= 14) return {};
    if (size) *size = img.size();
    return file.mid(14);
}

PictureForm PictureForm::parse(const QByteArray& words) {
    PictureForm f;
    // Matches a control word with an optional signed number; a word without a number stores -1,
    // which words() then leaves out.
    static const QRegularExpression word(QStringLiteral("\\\\([a-z]+)(-?[0-9]+)?"));
    for (auto it = word.globalMatch(QString::fromLatin1(words)); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        const int value = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt();
        if (name == QLatin1String("picw")) f.picw = value;
        else if (name == QLatin1String("pich")) f.pich = value;
        else if (name == QLatin1String("wbmbitspixel")) f.bitsPixel = value;
        else if (name == QLatin1String("wbmplanes")) f.planes = value;
        else if (name == QLatin1String("wbmwidthbytes")) f.widthBytes = value;
        else if (f.type.isEmpty()) {
            // The first word that is not a size word becomes the type, number included, e.g.
            // "wmetafile8" from \wmetafile8; a type that is not recognised leaves kind unchanged.
            f.type = m.captured(0).mid(1).toLatin1();
            if (name == QLatin1String("pngblip")) f.kind = PictureKind::Png;
            else if (name == QLatin1String("jpegblip")) f.kind = PictureKind::Jpeg;
            else if (name == QLatin1String("emfblip")) f.kind = PictureKind::Emf;
            else if (name == QLatin1String("wmetafile")) f.kind = PictureKind::Wmf;
            else if (name == QLatin1String("dibitmap")) f.kind = PictureKind::Dib;
            else if (name == QLatin1String("wbitmap")) f.kind = PictureKind::Ddb;
        }
    }
    return f;
}

// Writes the type first, then each size word whose value is not negative, so parse(words()) gives
// the same form back.
QByteArray PictureForm::words() const {
    QByteArray out;
    if (!type.isEmpty()) out += '\\' + type;
    auto number = [&](const char* name, int v) {
        if (v >= 0) out += QByteArray("\\") + name + QByteArray::number(v);
    };
    number("picw", picw);
    number("pich", pich);
    number("wbmbitspixel", bitsPixel);
    number("wbmplanes", planes);
    number("wbmwidthbytes", widthBytes);
    return out;
}

// With a marked kind, PNG or JPEG magic overrides the marking; unmarked bytes are sniffed, and a
// Windows metafile is then found only if it has a placeable header.
PictureKind pictureKind(const QByteArray& bytes, const PictureForm& form) {
    if (form.kind != PictureKind::Other) {
        // Word marks some PNG and JPEG pictures with another word; their bytes tell.
        if (bytes.startsWith("\x89PNG")) return PictureKind::Png;
        if (bytes.startsWith("\xFF\xD8")) return PictureKind::Jpeg;
        return form.kind;
    }
    if (bytes.startsWith("\x89PNG")) return PictureKind::Png;
    if (bytes.startsWith("\xFF\xD8")) return PictureKind::Jpeg;
    if (isEmf(bytes)) return PictureKind::Emf;
    if (isPlaceable(bytes)) return PictureKind::Wmf;
    return PictureKind::Other;
}

QSizeF naturalPictureSize(const QByteArray& bytes, const PictureForm& form) {
    const PictureKind kind = pictureKind(bytes, form);
    const QByteArray meta = metafileBytes(bytes, kind, form);
    // Every kind is scaled by 72/96, so 96 units come out as 72; device-dependent bitmaps take
    // picw/pich without decoding.
    if (!meta.isEmpty()) return QSizeF(MetafileNaturalSize(meta)) * (72.0 / 96.0);
    if (kind == PictureKind::Ddb) return QSizeF(std::max(form.picw, 0), std::max(form.pich, 0)) * (72.0 / 96.0);
    const QImage img = bitmap(bytes, kind, form);
    return QSizeF(img.size()) * (72.0 / 96.0);
}

QImage renderPicture(const QByteArray& bytes, const PictureForm& form, QSize pixels) {
    if (pixels.isEmpty()) return {};
    const PictureKind kind = pictureKind(bytes, form);
    const QByteArray meta = metafileBytes(bytes, kind, form);
    if (!meta.isEmpty()) {
        QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) return {};
        img.fill(Qt::transparent);
        bool played;
        {
            // The canvas lives in its own scope, so it is gone before the image is returned.
            TCanvas canvas(&img);
            played = PlayMetafile(canvas, meta, TRect(0, 0, pixels.width(), pixels.height()));
        }
        return played ? img : QImage();
    }
    const QImage img = bitmap(bytes, kind, form);
    if (img.isNull()) return {};
    // The bitmap is stretched to exactly the requested pixels, ignoring its aspect ratio.
    return img.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

PictureData pictureData(const QTextDocument* doc, const QTextImageFormat& format) {
    PictureData d;
    // Format properties take precedence; without a document, only they are read. formGiven tells
    // an empty form apart from none.
    if (format.hasProperty(kImageData) || !doc) {
        d.bytes = format.property(kImageData).toByteArray();
        d.form = format.property(kPictureForm).toByteArray();
        d.formGiven = format.hasProperty(kPictureForm);
        return d;
    }
    const QString name = format.name();
    d.bytes = doc->resource(QTextDocument::ImageResource, QUrl(name)).toByteArray();
    const QVariant form = doc->resource(QTextDocument::ImageResource, QUrl(pictureFormResourceName(name)));
    d.form = form.toByteArray();
    d.formGiven = form.isValid();
    return d;
}

QString pictureResourceName(const QByteArray& bytes, const QByteArray& form, bool formGiven) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(bytes);
    // The form is hashed after a separator, and only when given, so the same bytes with and
    // without a form get different names.
    if (formGiven) {
        hash.addData(QByteArrayView("\0form", 5));
        hash.addData(form);
    }
    return QStringLiteral("wpimg:") + QString::fromLatin1(hash.result().toHex());
}

QString pictureFormResourceName(const QString& name) { return name + QStringLiteral(":form"); }

void drawPicture(QPainter& painter, const QRectF& target, const QTextImageFormat& format,
                 const QTextDocument* doc) {
    if (target.isEmpty()) return;
    const PictureData data = pictureData(doc, format);
    const QByteArray& bytes = data.bytes;
    const PictureForm form = PictureForm::parse(data.form);
    const PictureKind kind = pictureKind(bytes, form);
    if (kind != PictureKind::Emf && kind != PictureKind::Wmf) {
        // Bitmaps go to the device whole: a printer gets every pixel the picture has.
        const QImage img = bitmap(bytes, kind, form);
        if (img.isNull()) drawFrame(painter, target);
        else painter.drawImage(target, img);
        return;
    }
    // Metafiles are played at the resolution they land on, but no finer than an office
    // printer's: their one-pixel pens and hatches are device pixels, too fine to see at 1200 dpi.
    QSizeF pixels = painter.deviceTransform().mapRect(target).size();
    // At 1200 dpi, for instance, the pixel size is multiplied by 300/1200 = 0.25 before rendering.
    const int dpi = painter.device() ? painter.device()->logicalDpiX() : 0;
    if (dpi > kMaxPrintDpi) pixels *= double(kMaxPrintDpi) / dpi;
    const QImage img = renderPicture(bytes, form, renderSize(pixels));
    if (img.isNull()) drawFrame(painter, target);
    else painter.drawImage(target, img);
}

QSizeF PictureObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    const QTextImageFormat f = format.toImageFormat();
    // The format's width and height, in points, become pixels at dpi_; 72 points at 96 dpi gives
    // 96.
    return QSizeF(f.width(), f.height()) * (dpi_ / 72.0);
}

void PictureObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                               const QTextFormat& format) {
    const QTextImageFormat f = format.toImageFormat();
    const QSize pixels = renderSize(painter->deviceTransform().mapRect(rect).size());
    // Key is the resource name plus device size, so each zoom or device resolution keeps its own
    // render.
    const QString key = f.name() + QLatin1Char('@') + QString::number(pixels.width()) +
                        QLatin1Char('x') + QString::number(pixels.height());
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        // Once 64 entries are held, the whole cache is emptied rather than one entry; null renders
        // are kept too and drawn as frames without retrying.
        if (cache_.size() >= 64) cache_.clear();
        const PictureData data = pictureData(doc, f);
        it = cache_.insert(key, renderPicture(data.bytes, PictureForm::parse(data.form), pixels));
    }
    if (it->isNull()) drawFrame(*painter, rect);
    else painter->drawImage(rect, *it);
}

}  // namespace wp
