#pragma once
// The legend library: named pictures grouped in pages. It lives in "Legends.dll" in the
// program folder, a component stream of one TLegendFiles; a symbol's index in Legends is its
// identity (palette buttons carry index + 1000).
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "metadata.h"
#include "picture.h"

namespace layoutpad {

class TPlaneMapModel;
class TPlanGraphic;

class TLegendItem : public streams::TCollectionItem {
    STREAMS_CLASS(TLegendItem, streams::TCollectionItem)
public:
    explicit TLegendItem(streams::TCollection* c) : TCollectionItem(c) {}
    QString MapHint = QStringLiteral("新图例");
    QString ShowPanel;  // empty: kept, but shown on no page
    bool Visible = true;
    streams::TPicture Picture;
    // Copies the graphic (bitmap, icon, metafile or JPEG picture).
    void SetPicture(const streams::TPicture& p) { Picture.Assign(p); }

    static void DeclareProperties(streams::Properties<TLegendItem>& p) {
        p.add("MapHint", &TLegendItem::MapHint);
        p.add("ShowPanel", &TLegendItem::ShowPanel);
        p.add("Visible", &TLegendItem::Visible);  // no declared default: always stored
        p.add("Picture", &TLegendItem::Picture);
    }
};

class TLegends : public streams::TCollectionOf<TLegendItem> {
public:
    using TCollectionOf::TCollectionOf;
};

class TLegendFiles : public streams::TComponent {
    STREAMS_CLASS(TLegendFiles, streams::TComponent)
public:
    explicit TLegendFiles(streams::TComponent* owner = nullptr) : TComponent(owner) {}
    int HasPaper = 0;       // carried and stored only
    streams::TStrings Pages;  // page names in palette order
    TLegends Legends{this};

    void DeleteLegend(int index) { Legends.Delete(index); }
    // Removes a listed page and every symbol on it; an unlisted name changes nothing.
    void DeletePage(const QString& name);
    // Moves the symbols of one page to another name; Pages is the caller's to rename.
    void RenamePage(const QString& oldName, const QString& newName);

    static void DeclareProperties(streams::Properties<TLegendFiles>& p) {
        p.add("HasPaper", &TLegendFiles::HasPaper);
        p.add("Pages", &TLegendFiles::Pages);
        p.add("Legends", &TLegendFiles::Legends);
    }
};

// The classes a library file may hold.
const streams::ClassRegistry& legendClasses();

// "Legends.dll" in the program folder.
QString LegendLibraryFileName();
// A missing file is an empty library; a damaged one throws the stream reader's message
// (streams::EReadError, a platform::UserError).
std::unique_ptr<TLegendFiles> ReadLegendLibrary(const QString& fileName);
std::unique_ptr<TLegendFiles> ReadLegendLibrary();
// The whole library through a temporary file that replaces the old one only when complete.
// Returns an empty string on success, else the reason.
QString WriteLegendLibrary(const TLegendFiles& library, const QString& fileName);

// The symbol as a plan graphic (what a placed picture shape holds); null without a graphic.
// Bytes the graphic's class cannot decode throw platform::UserError.
std::unique_ptr<TPlanGraphic> LegendPlanGraphic(const streams::TPicture& picture);
// The picture stretched over a size x size white square (null picture: the white square).
QImage LegendThumbnail(const streams::TPicture& picture, int size = 16);

// Installs the canvas's legend path: a tool code of 1000 or more reads the library again and
// places symbol (code - 1000) as a picture shape of its natural size. A symbol gone from the
// library makes no shape: the user is told and symbolGone runs (the palette is out of date).
// A damaged library shows the reader's message and makes none.
void InstallLegendFactory(TPlaneMapModel& map, std::function<void()> symbolGone = {});

}  // namespace layoutpad
