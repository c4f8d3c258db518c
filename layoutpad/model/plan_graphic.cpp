#include "plan_graphic.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include "app.h"
#include "canvas.h"
#include "emf_play.h"
#include "codec.h"

namespace layoutpad {

namespace {
constexpr int kMaxNameLength = 63;
// No plan holds a picture anywhere near this; a larger size is a damaged record.
constexpr qint64 kMaxGraphicBytes = 256LL * 1024 * 1024;

const char* imageFormat(const QString& cls) {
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
    if (!IsKnownClass(className))
        throw platform::UserError(QStringLiteral("Unknown picture file extension"));
    auto g = std::make_unique<TPlanGraphic>();
    g->className_ = className;
    g->bytes_ = std::move(bytes);
    if (const char* fmt = imageFormat(className); fmt && !g->bytes_.isEmpty()) {
        QBuffer buf(&g->bytes_);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, fmt);
        reader.setDecideFormatFromContent(false);
        if (!reader.read(&g->image_) || g->image_.isNull())
            throw platform::UserError(invalidMessage(className));
    }
    if (className == QLatin1String("TMetafile")) {
        const QSize natural = MetafileNaturalSize(g->bytes_);
        if (!natural.isEmpty()) g->metafileSize_ = natural;
    }
    return g;
}

std::unique_ptr<TPlanGraphic> TPlanGraphic::FromFile(const QString& fileName) {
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
    if (f.size() > kMaxGraphicBytes) throw platform::UserError(invalidMessage(cls));
    auto g = FromBytes(cls, f.readAll());
    // A stored metafile that does not play is kept as it is; a chosen file must be one.
    if (cls == QLatin1String("TMetafile") && !g->metafileSize_.isValid())
        throw platform::UserError(QStringLiteral("Metafile is not valid"));
    return g;
}

void TPlanGraphic::Draw(TCanvas& canvas, const TRect& rc) const {
    if (metafileSize_.isValid()) PlayMetafile(canvas, bytes_, rc);
    else if (!image_.isNull()) canvas.StretchDraw(rc, image_);
}

std::unique_ptr<TPlanGraphic> TPlanGraphic::Clone() const {
    return std::make_unique<TPlanGraphic>(*this);
}

void WriteGraphic(QIODevice& out, const TPlanGraphic* g) {
    if (!g) {
        out.write("\0", 1);
        return;
    }
    const QByteArray name = gbk::encode(g->ClassName());
    const char n = static_cast<char>(name.size());
    out.write(&n, 1);
    out.write(name);
    char size[4];
    qToLittleEndian<qint32>(static_cast<qint32>(g->Bytes().size()), size);
    out.write(size, 4);
    out.write(g->Bytes());
}

bool ReadGraphic(QIODevice& in, std::unique_ptr<TPlanGraphic>& graphic) {
    graphic.reset();
    char n8;
    if (in.read(&n8, 1) != 1) return false;
    const int n = static_cast<unsigned char>(n8);
    if (n == 0) return true;
    if (n > kMaxNameLength) return false;
    const QByteArray rawName = in.read(n);
    if (rawName.size() != n) return false;
    const QString name = gbk::decode(rawName);
    if (!TPlanGraphic::IsKnownClass(name)) return false;
    char sz[4];
    if (in.read(sz, 4) != 4) return false;
    const qint32 size = qFromLittleEndian<qint32>(sz);
    if (size < 0 || size > kMaxGraphicBytes) return false;
    if (!in.isSequential() && size > in.size() - in.pos()) return false;
    const QByteArray bytes = in.read(size);
    if (bytes.size() != size) return false;
    graphic = TPlanGraphic::FromBytes(name, bytes);
    return true;
}

}  // namespace layoutpad
