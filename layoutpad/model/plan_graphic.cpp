/*
 * Builds graphics from a file, from a record's bytes, or as an unknown class, reading only a
 * raster picture's header at load time. Drawing plays metafiles directly. For raster classes,
 * drawing decodes through Part only the part of the picture that is visible, at the resolution at
 * which it lands on the device. Part keeps each graphic's last decoded part in a process-wide,
 * mutex-guarded, least-recently-used list whose total is capped at kKeptBudgetBytes; the
 * destructor takes a graphic off that list. WriteGraphic and ReadGraphic move the graphic
 * sub-record, keeping an unknown class's name bytes exactly as read.
 */
#include "plan_graphic.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintDevice>
#include <QtEndian>
#include <cmath>
#include <list>
#include <mutex>

#include "app.h"
#include "canvas.h"
#include "emf_play.h"
#include "codec.h"

namespace layoutpad {

namespace {
// ReadGraphic refuses a longer class name as a damaged record.
constexpr int kMaxNameLength = 63;
// No plan holds a picture anywhere near this; a larger size is a damaged record.
constexpr qint64 kMaxGraphicBytes = 256LL * 1024 * 1024;

const char* imageFormat(const QString& cls) {
    // Gives the Qt reader format for each raster class; TMetafile and unknown names get null,
    // which keeps them off the raster decode paths.
    if (cls == QLatin1String("TBitmap")) return "BMP";
    if (cls == QLatin1String("TIcon")) return "ICO";
    if (cls == QLatin1String("TJPEGImage")) return "JPEG";
    return nullptr;
}

QString invalidMessage(const QString& cls) {
    if (cls == QLatin1String("TBitmap")) return QStringLiteral("Bitmap image is not valid");
    if (cls == QLatin1String("TIcon")) return QStringLiteral("Icon image is not valid");
    return QStringLiteral("JPEG image is not valid");
}

}  // namespace

bool TPlanGraphic::IsKnownClass(const QString& c) {
    return c == QLatin1String("TMetafile") || c == QLatin1String("TIcon") ||
           c == QLatin1String("TBitmap") || c == QLatin1String("TJPEGImage");
}

std::unique_ptr<TPlanGraphic> TPlanGraphic::FromBytes(const QString& className, QByteArray bytes) {
    // FromFile only passes known names, and ReadGraphic sends other names to Unknown.
    if (!IsKnownClass(className))
        throw platform::UserError(QStringLiteral("Unknown picture file extension"));
    auto g = std::make_unique<TPlanGraphic>();
    g->className_ = className;
    g->bytes_ = std::move(bytes);
    if (const char* fmt = imageFormat(className); fmt && !g->bytes_.isEmpty()) {
        // Only the header is read here: a plan of large pictures opens without holding them
        // decoded, and each is decoded when drawn at the size it is drawn.
        QBuffer buf(&g->bytes_);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, fmt);
        // The class name alone picks the decoder, so bytes stored as one class are never read as
        // another.
        reader.setDecideFormatFromContent(false);
        QSize size = reader.canRead() ? reader.size() : QSize();
        // A reader that can read but reports no size in the header gets one full decode; only the
        // decoded image's size is kept.
        if (reader.canRead() && !size.isValid()) {
            const QImage whole = reader.read();  // a format that names no size in its header
            size = whole.size();
        }
        // A reader that cannot read leaves size invalid, which also counts as empty, so unreadable
        // bytes and a zero-sized header both throw.
        if (size.isEmpty()) throw platform::UserError(invalidMessage(className));
        g->size_ = size;
    }
    if (className == QLatin1String("TMetafile")) {
        // A metafile with no natural size keeps metafileSize_ invalid. Draw then takes the raster
        // path, finds size_ empty and draws nothing, while the bytes are still saved.
        const QSize natural = MetafileNaturalSize(g->bytes_);
        if (!natural.isEmpty()) g->metafileSize_ = natural;
    }
    return g;
}

std::unique_ptr<TPlanGraphic> TPlanGraphic::Unknown(QByteArray storedName, QByteArray bytes) {
    auto g = std::make_unique<TPlanGraphic>();
    // The raw name bytes are kept beside the decoded name so that WriteGraphic writes back exactly
    // what was read.
    g->className_ = gbk::decode(storedName);
    g->storedName_ = std::move(storedName);
    g->bytes_ = std::move(bytes);
    return g;
}

QByteArray TPlanGraphic::StoredName() const {
    return storedName_.isEmpty() ? gbk::encode(className_) : storedName_;
}

TPlanGraphic::TPlanGraphic(const TPlanGraphic& other)
    : className_(other.className_), storedName_(other.storedName_), bytes_(other.bytes_),
      size_(other.size_), metafileSize_(other.metafileSize_) {}

std::unique_ptr<TPlanGraphic> TPlanGraphic::FromFile(const QString& fileName) {
    // The extension is compared lowercased, so a .JPG file maps to TJPEGImage.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    QString cls;
    if (ext == QLatin1String("bmp"))
        cls = QStringLiteral("TBitmap");
    else if (ext == QLatin1String("ico"))
        cls = QStringLiteral("TIcon");
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        cls = QStringLiteral("TJPEGImage");
    else if (ext == QLatin1String("wmf") || ext == QLatin1String("emf"))
        cls = QStringLiteral("TMetafile");
    else
        throw platform::UserError(QStringLiteral("Unknown picture file extension (.%1)").arg(ext));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::UserError(QStringLiteral("Cannot open file \"%1\". %2")
                                      .arg(QDir::toNativeSeparators(fileName), f.errorString()));
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (f.size() > kMaxGraphicBytes) throw platform::UserError(invalidMessage(cls));
    auto g = FromBytes(cls, f.readAll());
    // A stored metafile that does not play is kept as it is; a chosen file must be one.
    if (cls == QLatin1String("TMetafile") && !g->metafileSize_.isValid())
        throw platform::UserError(QStringLiteral("Metafile is not valid"));
    return g;
}

void TPlanGraphic::Draw(TCanvas& canvas, const TRect& box) const {
    if (metafileSize_.isValid()) {
        PlayMetafile(canvas, bytes_, box);
        return;
    }
    // Decodes only what lands on the device, and no more finely than the device shows it: a
    // large picture costs the memory of the pixels it covers, not of its own size.
    const QSize natural = size_;
    if (natural.isEmpty() || box.IsEmpty()) return;
    const QTransform t = canvas.DeviceTransform();
    const QRectF boxF(box.Left, box.Top, box.Width(), box.Height());
    const QRectF onDevice = t.mapRect(boxF);
    const QRectF device(0, 0, canvas.Device()->width(), canvas.Device()->height());
    // The whole picture is decoded when the box lies fully on the device and shows at least one
    // device pixel per picture pixel. It is also decoded under a rotating transform, because
    // mapRect then gives only a bounding rectangle.
    const bool whole = device.contains(onDevice) && onDevice.width() >= natural.width() &&
                       onDevice.height() >= natural.height();
    if (whole || t.isRotating()) return canvas.StretchDraw(box, Image());
    const QRectF shown = onDevice.intersected(device);
    if (shown.isEmpty()) return;
    // The picture's pixels under the shown part, widened to whole pixels.
    const double sx = natural.width() / onDevice.width(), sy = natural.height() / onDevice.height();
    const QRect source = QRect(QPoint(int(std::floor((shown.left() - onDevice.left()) * sx)),
                                      int(std::floor((shown.top() - onDevice.top()) * sy))),
                               QPoint(int(std::ceil((shown.right() - onDevice.left()) * sx)) - 1,
                                      int(std::ceil((shown.bottom() - onDevice.top()) * sy)) - 1)) &
                         QRect(QPoint(), natural);
    if (source.isEmpty()) return;
    // The decode size is at least 1x1 and never larger than the source, so an enlarged part is
    // decoded at its own size and scaled by the canvas. In the example it is min(1600, 800) by
    // min(1200, 600), giving 800x600.
    const QSize size(std::max(1, std::min(source.width(), int(std::ceil(source.width() / sx)))),
                     std::max(1, std::min(source.height(), int(std::ceil(source.height() / sy)))));
    // ux and uy convert picture pixels to box units, which places the decoded part where it sits
    // inside the full box.
    const double ux = boxF.width() / natural.width(), uy = boxF.height() / natural.height();
    canvas.StretchDraw(QRectF(boxF.left() + source.left() * ux, boxF.top() + source.top() * uy,
                              source.width() * ux, source.height() * uy),
                       Part(source, size));
}

namespace {
// Decoded parts kept across paints, newest last; the oldest go once the total passes the budget.
constexpr qsizetype kKeptBudgetBytes = 128LL * 1024 * 1024;
// order lists graphics that have a kept part, least recently used first, and bytes totals their
// kept images. lock guards both of these and every graphic's kept fields.
struct KeptParts {
    std::mutex lock;
    std::list<const TPlanGraphic*> order;
    qsizetype bytes = 0;
};
KeptParts& keptParts() {
    static KeptParts kept;
    return kept;
}
}  // namespace

TPlanGraphic::~TPlanGraphic() {
    // An evicted or never-used graphic is not listed, so it skips the lock. A failed decode leaves
    // kept_ null but keptSize_ set while still listed, which is why both are checked.
    if (keptSize_.isEmpty() && kept_.isNull()) return;
    KeptParts& k = keptParts();
    std::lock_guard guard(k.lock);
    k.order.remove(this);
    k.bytes -= kept_.sizeInBytes();
}

QImage TPlanGraphic::Part(const QRect& source, const QSize& size) const {
    const char* fmt = imageFormat(className_);
    if (!fmt || bytes_.isEmpty() || source.isEmpty() || size.isEmpty()) return {};
    KeptParts& k = keptParts();
    {
        std::lock_guard guard(k.lock);
        // A hit moves this graphic to the back of order, as the most recently used.
        if (source == keptSource_ && size == keptSize_) {
            k.order.remove(this);
            k.order.push_back(this);
            return kept_;
        }
    }
    // QBuffer needs a non-const array; under Qt's implicit sharing this copy shares bytes_'s data.
    QByteArray bytes = bytes_;  // shared, not copied
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, fmt);
    reader.setDecideFormatFromContent(false);
    const QRect whole(QPoint(), size_);
    // The clip applies to the source pixels and the scaling to the clipped result.
    if (source != whole) reader.setClipRect(source & whole);
    if (size != source.size()) reader.setScaledSize(size);
    // The decode runs outside the lock, so other graphics are not held up while it runs.
    const QImage image = reader.read();  // damaged data past a sound header draws nothing

    std::lock_guard guard(k.lock);
    // This graphic's old part leaves both the list and the total before the new one is counted, so
    // it is never listed twice.
    k.order.remove(this);
    k.bytes -= kept_.sizeInBytes();
    kept_ = image;
    keptSource_ = source;
    keptSize_ = size;
    k.bytes += kept_.sizeInBytes();
    k.order.push_back(this);
    // Eviction stops when the oldest remaining entry is this graphic, so a part just decoded is
    // kept even when it alone exceeds the budget.
    while (k.bytes > kKeptBudgetBytes && k.order.front() != this) {
        const TPlanGraphic* oldest = k.order.front();
        k.order.pop_front();
        k.bytes -= oldest->kept_.sizeInBytes();
        // Clearing the evicted graphic's fields under the lock makes its next Part decode again
        // and lets its destructor skip the list.
        oldest->kept_ = QImage();
        oldest->keptSource_ = QRect();
        oldest->keptSize_ = QSize();
    }
    return image;
}

std::unique_ptr<TPlanGraphic> TPlanGraphic::Clone() const {
    return std::make_unique<TPlanGraphic>(*this);
}

void WriteGraphic(QIODevice& out, const TPlanGraphic* g) {
    if (!g) {
        // A single zero length byte stands for no graphic, and ReadGraphic reads it back that way.
        out.write("\0", 1);
        return;
    }
    const QByteArray name = g->StoredName();
    // The name length is one byte; ReadGraphic accepts at most 63.
    const char n = static_cast<char>(name.size());
    out.write(&n, 1);
    out.write(name);
    char size[4];
    qToLittleEndian<qint32>(static_cast<qint32>(g->Bytes().size()), size);
    out.write(size, 4);
    out.write(g->Bytes());
}

bool ReadGraphic(QIODevice& in, std::unique_ptr<TPlanGraphic>& graphic) {
    // The output is reset first, so every false return leaves no graphic.
    graphic.reset();
    char n8;
    if (in.read(&n8, 1) != 1) return false;
    const int n = static_cast<unsigned char>(n8);
    if (n == 0) return true;
    if (n > kMaxNameLength) return false;
    const QByteArray rawName = in.read(n);
    if (rawName.size() != n) return false;
    const QString name = gbk::decode(rawName);
    char sz[4];
    if (in.read(sz, 4) != 4) return false;
    const qint32 size = qFromLittleEndian<qint32>(sz);
    if (size < 0 || size > kMaxGraphicBytes) return false;
    // On a seekable device, a size past the remaining data is refused before read allocates it; a
    // sequential device relies on the short-read check that follows.
    if (!in.isSequential() && size > in.size() - in.pos()) return false;
    const QByteArray bytes = in.read(size);
    if (bytes.size() != size) return false;
    // FromBytes may throw platform::UserError for unreadable picture bytes; names that are not
    // known keep their raw bytes through Unknown.
    graphic = TPlanGraphic::IsKnownClass(name) ? TPlanGraphic::FromBytes(name, bytes)
                                               : TPlanGraphic::Unknown(rawName, bytes);
    return true;
}

}  // namespace layoutpad
