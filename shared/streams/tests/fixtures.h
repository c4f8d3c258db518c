/*
 * Supplies the tests with a hex-to-bytes helper, a chainable builder for hand-made streams, and
 * small stored classes that use each kind of property declaration: defaults, identifier maps,
 * enumerations, sets, stored predicates, read-only and method properties, binary entries, nested
 * persistents, collections and child components. Each class lists its properties in a static
 * DeclareProperties, in the order given there. Some classes override reading hooks (BeforeRead,
 * Update, Loaded, DiscardsChild, GetChildren) so tests can observe when those hooks run.
 * sampleClasses registers five of the root classes for reading streams back.
 */
#pragma once
// Small stored classes for the tests and helpers to spell streams as hex.
#include <QByteArray>
#include <QString>

#include "component_stream.h"
#include "picture.h"
#include "metadata.h"

namespace fixtures {

// "54 50 46 30" -> bytes; spaces and line breaks are ignored.
inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "").replace('\n', "")); }

// Builds a crafted stream piece by piece.
struct StreamBuilder {
    QByteArray b;
    StreamBuilder& raw(const QByteArray& x) { b += x; return *this; }
    StreamBuilder& byte(int v) { b += char(uint8_t(v)); return *this; }
    // The length goes through byte(), so only its low eight bits are written; a string of 256
    // bytes would be stored with length 0.
    StreamBuilder& str(const QByteArray& s) { return byte(int(s.size())).raw(s); }  // short string
    // Appends the "TPF0" signature, then the class name and the object name as short strings; the
    // name is empty unless given.
    StreamBuilder& header(const QByteArray& cls, const QByteArray& name = {}) { return raw("TPF0").str(cls).str(name); }
    // Appends a byte 2 followed by v as a single byte.
    StreamBuilder& int8(int v) { return byte(2).byte(v); }
};

// As the legend library declares its classes.
class TLegendItem : public streams::TCollectionItem {
    STREAMS_CLASS(TLegendItem, streams::TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    QString MapHint = QStringLiteral("新图例");
    QString ShowPanel;
    bool Visible = true;
    // A TPicture member, so its binary entry appears in the stream as "Picture.Data".
    streams::TPicture Picture;
    static void DeclareProperties(streams::Properties<TLegendItem>& p) {
        p.add("MapHint", &TLegendItem::MapHint);
        p.add("ShowPanel", &TLegendItem::ShowPanel);
        p.add("Visible", &TLegendItem::Visible);
        p.add("Picture", &TLegendItem::Picture);
    }
};

class TLegendFiles : public streams::TComponent {
    STREAMS_CLASS(TLegendFiles, streams::TComponent)
public:
    int HasPaper = 0;
    streams::TStrings Pages;
    // The collection is constructed with this object as its owner.
    streams::TCollectionOf<TLegendItem> Legends{this};
    static void DeclareProperties(streams::Properties<TLegendFiles>& p) {
        p.add("HasPaper", &TLegendFiles::HasPaper);
        p.add("Pages", &TLegendFiles::Pages);
        p.add("Legends", &TLegendFiles::Legends);
    }
};

}  // namespace fixtures

namespace fixtures {

enum TAlign { alNone, alTop, alLeft };
constexpr uint32_t kAllDays = 0x1F;

class TSampleItem : public streams::TCollectionItem {
    STREAMS_CLASS(TSampleItem, streams::TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    int Value = 7;
    QString Text;
    float X = 0;
    QByteArray Data;  // stored as the binary entry "Data"
    int beforeReads = 0;
    // Runs before the item's properties are read. beforeReads counts the calls, and the -1 shows
    // whether the stream supplied a Value.
    void BeforeRead() override {
        ++beforeReads;
        Value = -1;  // what an absent Value reads as
    }
    void DefineProperties(streams::TFiler& filer) override {
        // Reading stores the whole entry as Data. The entry is written only when Data is
        // non-empty.
        filer.DefineBinaryProperty(
            "Data", [this](QByteArrayView b) { Data = b.toByteArray(); },
            [this](QByteArray& out) { out += Data; }, !Data.isEmpty());
    }
    static void DeclareProperties(streams::Properties<TSampleItem>& p) {
        p.add("Value", &TSampleItem::Value).def(7);
        p.add("Text", &TSampleItem::Text);
        p.add("X", &TSampleItem::X);
    }
};

class TInner : public streams::TPersistent {
    STREAMS_CLASS(TInner, streams::TPersistent)
public:
    QString Text;
    TFont Font;
    static void DeclareProperties(streams::Properties<TInner>& p) {
        p.add("Text", &TInner::Text);
        p.add("Font", &TInner::Font);
    }
};

class TSub : public streams::TPersistent {
    STREAMS_CLASS(TSub, streams::TPersistent)
public:
    int Depth = 0;
    TInner Inner;
    streams::TStrings Lines;
    streams::TCollectionOf<TSampleItem> Items{this};
    static void DeclareProperties(streams::Properties<TSub>& p) {
        p.add("Depth", &TSub::Depth).def(0);
        p.add("Inner", &TSub::Inner);
        p.add("Lines", &TSub::Lines);
        p.add("Items", &TSub::Items);
    }
};

class TSample : public streams::TComponent {
    STREAMS_CLASS(TSample, streams::TComponent)
public:
    int Count = 0;
    int Small = 5;
    TColor Color = clWindow;
    int Cursor = 0;
    int Charset = 1;
    int64_t Big = 0;
    float Ratio = 0;
    double When = 0;
    QString Caption;
    bool Flag = false;
    bool Enabled = true;
    TAlign Align = alNone;
    uint32_t Days = 0;
    uint8_t Style = 3;
    char Letter = 'a';
    TFont Font;
    TSub Sub;
    streams::TCollectionOf<TSampleItem> Items{this};
    bool StoreSecret = false;
    int Secret = 0;
    uint8_t Narrow = 0;
    int Computed() const { return 42; }
    bool IsSecretStored() const { return StoreSecret; }

    static void DeclareProperties(streams::Properties<TSample>& p) {
        p.add("Count", &TSample::Count);
        p.add("Small", &TSample::Small).def(5);
        // The default matches the initializer, and colorIdents lets the value be written and read
        // as an identifier.
        p.add("Color", &TSample::Color).def(clWindow).map(streams::colorIdents());
        p.add("Cursor", &TSample::Cursor).def(0).map(streams::cursorIdents());
        p.add("Charset", &TSample::Charset).def(1).map(streams::charsetIdents());
        p.add("Big", &TSample::Big);
        p.add("Ratio", &TSample::Ratio);
        p.add("When", &TSample::When);
        p.add("Caption", &TSample::Caption);
        p.add("Flag", &TSample::Flag);
        p.add("Enabled", &TSample::Enabled).def(true);
        p.enumeration("Align", &TSample::Align, {"alNone", "alTop", "alLeft"}).def(alNone);
        p.set("Days", &TSample::Days, {"rdSunday", "rdSaturday", "rdNational", "rdNewyear", "rdLabor"});
        // The default of 3 sets the first two names, fsBold and fsItalic, which matches Style's
        // initializer.
        p.set("Style", &TSample::Style, {"fsBold", "fsItalic", "fsUnderline"}).def(3);
        p.add("Letter", &TSample::Letter).def('a');
        p.add("Font", &TSample::Font);
        p.add("Sub", &TSample::Sub);
        p.add("Items", &TSample::Items);
        p.readOnly("Computed", &TSample::Computed);
        // Written only while IsSecretStored returns true, that is, while StoreSecret is set.
        p.add("Secret", &TSample::Secret).stored(&TSample::IsSecretStored);
        // Declares a method property named "OnChanged" with no member behind it.
        p.method("OnChanged");
        p.add("Narrow", &TSample::Narrow).def(0);
    }
};

// Only the defaults: writes nothing of its own.
class TQuiet : public streams::TComponent {
    STREAMS_CLASS(TQuiet, streams::TComponent)
public:
    int Level = 3;
    static void DeclareProperties(streams::Properties<TQuiet>& p) { p.add("Level", &TQuiet::Level).def(3); }
};

// A descendant that redeclares an inherited property with another default.
class TLoudSample : public TSample {
    STREAMS_CLASS(TLoudSample, TSample)
public:
    int Extra = 0;
    // Setting Small to 9 here matches the redeclared def(9), so the inherited property starts at
    // its new default.
    TLoudSample() { Small = 9; }
    static void DeclareProperties(streams::Properties<TLoudSample>& p) {
        p.add("Extra", &TLoudSample::Extra);
        p.add("Small", &TLoudSample::Small).def(9);
    }
};

// A collection that counts its change notices, in a root whose constructor adds an item.
class TCountingItems : public streams::TCollectionOf<TSampleItem> {
public:
    using TCollectionOf::TCollectionOf;
    // The counter is only bumped while this points somewhere; it stays null until an owner
    // attaches one.
    int* updates = nullptr;

protected:
    void Update(streams::TCollectionItem*) override {
        if (updates) ++*updates;
    }
};

class TSeeded : public streams::TComponent {
    STREAMS_CLASS(TSeeded, streams::TComponent)
public:
    // updates is attached after the seed item is added, so any change notice from that first Add
    // is not counted.
    TSeeded() {
        Items.Add()->Text = "seed";
        Items.updates = &updates;
    }
    int updates = 0;
    TCountingItems Items{this};
    static void DeclareProperties(streams::Properties<TSeeded>& p) { p.add("Items", &TSeeded::Items); }
};

// A root that reads and drops its "TLankPanel" child records.
class TDiscarding : public streams::TComponent {
    STREAMS_CLASS(TDiscarding, streams::TComponent)
public:
    // Only child records of class "TLankPanel" are discarded; every other class is read normally.
    bool DiscardsChild(QByteArrayView className) const override { return className == "TLankPanel"; }
};

// A root that writes its owned components as child records and refers to one of them.
class TLinked : public streams::TComponent {
    STREAMS_CLASS(TLinked, streams::TComponent)
public:
    using TComponent::TComponent;
    TComponent* Link() const { return link_; }
    void SetLink(TComponent* c) { link_ = c; }
    // After the base Loaded, appends this component's name to sharedLog when one is set, so the
    // log shows the order of the calls.
    void Loaded() override {
        TComponent::Loaded();
        if (sharedLog()) sharedLog()->push_back(Name());
    }
    void GetChildren(std::vector<const TComponent*>& children) const override {
        // Reports every owned component, so each is written as a child record.
        for (const TComponent* c : Components()) children.push_back(c);
    }
    static void DeclareProperties(streams::Properties<TLinked>& p) {
        p.add("Link", &TLinked::Link, &TLinked::SetLink);
        p.method("OnLinked");
    }
    // Where Loaded notes the names, in call order.
    static std::vector<QString>*& sharedLog() {
        // A function-local static pointer returned by reference. Tests point it at a vector and
        // reset it afterwards; while it is null, Loaded logs nothing.
        static std::vector<QString>* log = nullptr;
        return log;
    }

private:
    TComponent* link_ = nullptr;
};

inline streams::ClassRegistry sampleClasses() {
    // TSampleItem, TInner, TSub, TSeeded and TDiscarding are not registered here; the first three
    // are reached only as members or collection items.
    streams::ClassRegistry r;
    r.RegisterClass<TSample>();
    r.RegisterClass<TQuiet>();
    r.RegisterClass<TLoudSample>();
    r.RegisterClass<TLegendFiles>();
    r.RegisterClass<TLinked>();
    return r;
}

}  // namespace fixtures
