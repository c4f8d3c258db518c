/*
 * Loads and saves the legend library file and turns a stored symbol into what the plan needs: a
 * plan graphic for placing, and a small image for the palette. The factory installed on the map
 * reads the whole library again on each placement, so it sees the file as it is at that moment,
 * not as it was when the palette was built.
 */
#include "legends.h"

#include <QFile>

#include "app.h"
#include "canvas.h"
#include "component_stream.h"
#include "pictext.h"
#include "plan_graphic.h"
#include "planemapmodel.h"
#include "savefile.h"

namespace layoutpad {

void TLegendFiles::DeletePage(const QString& name) {
    const int at = Pages.IndexOf(name);
    if (at < 0) return;
    Pages.Delete(at);
    // Walks backwards, so a deletion does not shift the items not yet visited.
    for (int i = Legends.Count() - 1; i >= 0; --i)
        if (Legends.Items(i)->ShowPanel == name) Legends.Delete(i);
}

void TLegendFiles::RenamePage(const QString& oldName, const QString& newName) {
    for (int i = 0; i < Legends.Count(); ++i)
        if (Legends.Items(i)->ShowPanel == oldName) Legends.Items(i)->ShowPanel = newName;
}

const streams::ClassRegistry& legendClasses() {
    // Built once, on the first call.
    static const streams::ClassRegistry classes = [] {
        streams::ClassRegistry r;
        r.RegisterClass<TLegendFiles>();
        return r;
    }();
    return classes;
}

QString LegendLibraryFileName() { return platform::programFolder() + QStringLiteral("Legends.dll"); }

std::unique_ptr<TLegendFiles> ReadLegendLibrary(const QString& fileName) {
    QFile f(fileName);
    if (!f.exists()) return std::make_unique<TLegendFiles>();
    if (!f.open(QIODevice::ReadOnly))
        throw platform::UserError(
            QStringLiteral("无法打开图库文件 %1。\n%2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    try {
        // Reader errors are thrown again with the file name in front.
        return streams::ReadComponentAs<TLegendFiles>(bytes, legendClasses());
    } catch (const platform::UserError& e) {
        throw platform::UserError(
            QStringLiteral("图库文件 %1 已损坏，无法读取。\n%2").arg(fileName, e.message()));
    }
}

std::unique_ptr<TLegendFiles> ReadLegendLibrary() { return ReadLegendLibrary(LegendLibraryFileName()); }

QString WriteLegendLibrary(const TLegendFiles& library, const QString& fileName) {
    return platform::saveBytes(fileName, streams::WriteComponent(library));
}

std::unique_ptr<TPlanGraphic> LegendPlanGraphic(const streams::TPicture& picture) {
    const streams::TGraphic* g = picture.Graphic();
    if (!g) return nullptr;
    // The plan keeps a graphic's file image; the stream puts a size in front of some.
    const QByteArray cls = g->ClassName();
    QByteArray file = g->Data();
    // Graphics of any other class are passed on with their bytes unchanged.
    if (cls == "TBitmap" || cls == "TJPEGImage" || cls == "TMetafile") file = file.mid(4);
    return TPlanGraphic::FromBytes(QString::fromLatin1(cls), file);
}

QImage LegendThumbnail(const streams::TPicture& picture, int size) {
    QImage out(size, size, QImage::Format_RGB32);
    // Filled white first, so anything the graphic leaves undrawn stays white.
    out.fill(Qt::white);
    const streams::TGraphic* g = picture.Graphic();
    if (!g) return out;
    TCanvas canvas(&out);
    g->Draw(canvas, TRect(0, 0, size, size));
    return out;
}

void InstallLegendFactory(TPlaneMapModel& map, std::function<void()> symbolGone) {
    map.LegendFactory = [symbolGone](TPlaneMapModel* m, int mapID,
                                     std::span<const TPoint> points) -> std::unique_ptr<TQmrMapCom> {
        try {
            const auto library = ReadLegendLibrary();
            // Tool code 1000 is symbol 0, and code 1003 needs at least four symbols in the
            // library.
            const int index = mapID - 1000;
            if (index < 0 || index >= library->Legends.Count()) {
                platform::MessageBox(
                    QStringLiteral("图库中已没有这个图例（可能已被删除），图例页将按图库重新生成。"),
                    platform::MB_OK | platform::MB_ICONWARNING);
                if (symbolGone) symbolGone();
                // Null is the no-shape result, both here and after a read error; the message has
                // already been shown.
                return nullptr;
            }
            const auto symbol = LegendPlanGraphic(library->Legends.Items(index)->Picture);
            return std::make_unique<TQmrPicture>(m, points, symbol.get());
        } catch (const platform::UserError& e) {
            platform::MessageBox(e.message(), platform::MB_OK | platform::MB_ICONERROR);
            return nullptr;
        }
    };
}

}  // namespace layoutpad
