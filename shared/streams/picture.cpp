/*
 * Keeps each picture's graphic as the exact bytes it was read or loaded from, so writing it back
 * reproduces them, and decodes those bytes only when an image is asked for. TPicture owns at most
 * one TGraphic; its binary "Data" entry is the class name as a one-byte-length string followed by
 * the graphic's own data. On reading, TGraphic::Create turns the name back into a class whose
 * ReadData parses the rest. Bitmaps, icons and JPEG images decode through Qt's image reader and
 * cache the result; metafiles are measured by MetafileNaturalSize and drawn by PlayMetafile.
 */
#include "picture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "canvas.h"
#include "emf_play.h"
#include "filer.h"

namespace streams {
namespace {

[[noreturn]] void readError() { throw EReadError(QStringLiteral("Stream read error")); }

// Reads a little-endian 32-bit value at offset at, so bytes 0C 00 00 00 give 12. With fewer than
// four bytes left it throws EReadError instead of reading past the view.
int32_t int32At(QByteArrayView b, qsizetype at) {
    if (at + 4 > b.size()) readError();
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return int32_t(v);
}

// Prefixes file with its size plus extra as a little-endian 32-bit value. TMetafile passes 4 so
// the size counts its own field, turning 88 bytes of bits into 92; the other classes pass 0.
QByteArray withSize(const QByteArray& file, int extra) {
    QByteArray out;
    const uint32_t n = uint32_t(file.size() + extra);
    for (int i = 0; i < 4; ++i) out.append(char(n >> (8 * i)));
    return out + file;
}

// A graphic whose data is a 4-byte size and that many bytes.
qsizetype readSized(QByteArrayView bytes, QByteArray& data) {
    const int32_t n = int32At(bytes, 0);
    // Comparing n with size minus 4 keeps 4 + n from overflowing for a huge n. A size field of
    // FFFFFF00 reads as 16777215 and throws here unless that many bytes follow.
    if (n < 0 || n > bytes.size() - 4) readError();
    data = bytes.first(4 + n).toByteArray();
    return 4 + n;
}

}  // namespace

// ---- graphics ----------------------------------------------------------------------------------

QImage TGraphic::Image() const { return {}; }

void TGraphic::Draw(TCanvas& canvas, const TRect& rc) const {
    const QImage img = Image();
    if (!img.isNull()) canvas.StretchDraw(rc, img);
}

QImage TGraphic::decode(QByteArrayView file, const char* format) const {
    // Only the first call decodes. decoded_ is set before reading, so its result, null included,
    // is returned on every later call without looking at file.
    if (decoded_) return image_;
    decoded_ = true;
    QByteArray copy = file.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // An image whose header announces more than kPictureAllocationLimitMB megabytes fails to read
    // and stays null instead of being allocated.
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    image_ = reader.read();  // a damaged or oversized picture stays null
    return image_;
}

std::unique_ptr<TGraphic> TGraphic::Clone() const {
    // Builds a fresh object of the same class and copies only data_, so the copy decodes on its
    // own first Image() call.
    auto copy = Create(ClassName());
    if (copy) copy->data_ = data_;
    return copy;
}

std::unique_ptr<TGraphic> TGraphic::Create(QByteArrayView className) {
    if (className == "TBitmap") return std::make_unique<TBitmap>();
    if (className == "TMetafile") return std::make_unique<TMetafile>();
    if (className == "TIcon") return std::make_unique<TIcon>();
    if (className == "TJPEGImage") return std::make_unique<TJPEGImage>();
    return nullptr;
}

QImage TBitmap::Image() const { return data_.size() > 4 ? decode(QByteArrayView(data_).sliced(4), "bmp") : QImage(); }
qsizetype TBitmap::ReadData(QByteArrayView bytes) { return readSized(bytes, data_); }
std::unique_ptr<TBitmap> TBitmap::FromFile(const QByteArray& bmpFile) {
    auto g = std::make_unique<TBitmap>();
    g->data_ = withSize(bmpFile, 0);
    return g;
}

// The length test comes first, so a metafile shorter than a header answers false instead of
// int32At throwing. All offsets sit 4 past the size field.
bool TMetafile::Enhanced() const {
    // EMR_HEADER record type 1, and " EMF" at offset 40 of the header.
    return data_.size() >= 4 + 44 && int32At(data_, 4) == 1 && data_.mid(4 + 40, 4) == " EMF";
}

void TMetafile::SetBits(const QByteArray& metafile) { data_ = withSize(metafile, 4); }

int TMetafile::Width() const {
    return data_.size() > 4 ? MetafileNaturalSize(QByteArrayView(data_).sliced(4)).width() : 0;
}

int TMetafile::Height() const {
    return data_.size() > 4 ? MetafileNaturalSize(QByteArrayView(data_).sliced(4)).height() : 0;
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rc) const {
    if (data_.size() > 4) PlayMetafile(canvas, QByteArrayView(data_).sliced(4), rc);
}

qsizetype TMetafile::ReadData(QByteArrayView bytes) {
    const int32_t n = int32At(bytes, 0);
    // n counts its own four bytes, so any n of 4 or less, negative included, holds no bits. Only
    // the size field is kept, which Empty() reports as empty, and 4 bytes are consumed.
    if (n <= 4) {  // an empty metafile
        data_ = bytes.first(4).toByteArray();
        return 4;
    }
    if (n > bytes.size()) readError();
    data_ = bytes.first(n).toByteArray();
    return n;
}

std::unique_ptr<TMetafile> TMetafile::FromFile(const QByteArray& metafile) {
    auto g = std::make_unique<TMetafile>();
    g->data_ = withSize(metafile, 4);
    return g;
}

QImage TIcon::Image() const { return decode(data_, "ico"); }
qsizetype TIcon::ReadData(QByteArrayView bytes) {
    // Takes everything that remains, so an icon has to be the last thing in the bytes it is given.
    data_ = bytes.toByteArray();
    return bytes.size();
}
std::unique_ptr<TIcon> TIcon::FromFile(const QByteArray& icoFile) {
    auto g = std::make_unique<TIcon>();
    g->data_ = icoFile;
    return g;
}

QImage TJPEGImage::Image() const { return data_.size() > 4 ? decode(QByteArrayView(data_).sliced(4), "jpeg") : QImage(); }
qsizetype TJPEGImage::ReadData(QByteArrayView bytes) { return readSized(bytes, data_); }
std::unique_ptr<TJPEGImage> TJPEGImage::FromFile(const QByteArray& jpegFile) {
    auto g = std::make_unique<TJPEGImage>();
    g->data_ = withSize(jpegFile, 0);
    return g;
}

// ---- TPicture ----------------------------------------------------------------------------------

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
    // Clearing an already empty picture sends no OnChange; every other call replaces the graphic
    // and notifies.
    if (!graphic && !graphic_) return;
    graphic_ = std::move(graphic);
    if (OnChange) OnChange();
}

void TPicture::LoadFromFile(const QString& fileName) {
    // The extension is compared lower-cased, so "p.JPG" loads as a JPEG. An unlisted extension
    // throws before the file is opened, and the message shows the suffix as written.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext != "bmp" && ext != "ico" && ext != "emf" && ext != "wmf" && ext != "jpg" && ext != "jpeg")
        throw EStreamError(QStringLiteral("Unknown picture file extension (.%1)").arg(QFileInfo(fileName).suffix()));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (ext == "bmp") SetGraphic(TBitmap::FromFile(bytes));
    else if (ext == "ico") SetGraphic(TIcon::FromFile(bytes));
    else if (ext == "emf" || ext == "wmf") SetGraphic(TMetafile::FromFile(bytes));
    else SetGraphic(TJPEGImage::FromFile(bytes));
}

void TPicture::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TPicture*>(&source);
    if (!src) return TPersistent::Assign(source);
    SetGraphic(src->graphic_ ? src->graphic_->Clone() : nullptr);
}

QByteArray TPicture::SaveData() const {
    QByteArray out;
    if (!graphic_) return out;
    const QByteArray name = graphic_->ClassName();
    // The name's length goes in one byte, then the name, then Data() unchanged: for example 07,
    // "TBitmap", the size field and the BMP bytes.
    out.append(char(name.size()));
    out += name;
    out += graphic_->Data();
    return out;
}

void TPicture::LoadData(QByteArrayView bytes) {
    if (bytes.isEmpty()) readError();
    const qsizetype nameLen = uint8_t(bytes[0]);
    if (1 + nameLen > bytes.size()) readError();
    // Class names are at most 63 characters; anything longer names no graphic class.
    auto graphic = nameLen <= 63 ? TGraphic::Create(bytes.sliced(1, nameLen)) : nullptr;
    // The count that ReadData returns is not used here, so nothing after the graphic's data is
    // examined. Any EReadError from ReadData propagates to the caller.
    if (graphic) graphic->ReadData(bytes.sliced(1 + nameLen));
    SetGraphic(std::move(graphic));  // an unknown class leaves the picture empty
}

void TPicture::DefineProperties(TFiler& filer) {
    // The last argument writes the entry only while a graphic is held, so an empty picture leaves
    // no "Data" in the stream.
    filer.DefineBinaryProperty(
        "Data", [this](QByteArrayView b) { LoadData(b); }, [this](QByteArray& out) { out += SaveData(); },
        graphic_ != nullptr);
}

}  // namespace streams
