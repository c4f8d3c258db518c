/*
 * Provides the runtime side of stored-object metadata: identifier lookup tables, per-class
 * property lists, a class registry keyed by upper-cased name, and the base behaviour of
 * components, collections and string lists. ClassInfo::setOwnProperties lays a class's own
 * PropInfo entries over its parent's flattened list, so properties() and findProperty see
 * inherited entries first. TComponent keeps an owner tree of raw pointers that its destructor
 * tears down. TCollection owns its items and sends every structural change through Changed, which
 * BeginUpdate/EndUpdate hold back until the outermost EndUpdate.
 */
#include "metadata.h"

#include <algorithm>

#include "codec.h"
#include "colors.h"
#include "filer.h"

namespace streams {

// ---- identifier maps ---------------------------------------------------------------------------

std::optional<QByteArray> IdentMap::nameOf(int64_t value) const {
    // Linear scan where the first entry with the value wins: cursorIdents lists -22 as both
    // crSizeAll and crSize, so nameOf(-22) yields "crSizeAll".
    for (const IdentEntry& e : entries)
        if (e.value == value) return QByteArray(e.name);
    return std::nullopt;
}

// Case-insensitive linear scan, so "CRSIZE" and "crSizeAll" both come back as -22.
std::optional<int64_t> IdentMap::valueOf(QByteArrayView name) const {
    for (const IdentEntry& e : entries)
        if (name.compare(QByteArrayView(e.name), Qt::CaseInsensitive) == 0) return e.value;
    return std::nullopt;
}

const IdentMap& colorIdents() {
    // Built once, on the first call, from colorNames(); a function-local static is initialised
    // only once even across threads.
    static const IdentMap map = [] {
        IdentMap m;
        for (const ColorName& c : colorNames()) m.entries.push_back({c.name, c.value});
        return m;
    }();
    return map;
}

const IdentMap& charsetIdents() {
    static const IdentMap map{{
        {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
        {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130},
        {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},
        {"TURKISH_CHARSET", 162}, {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178},
        {"BALTIC_CHARSET", 186}, {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},
        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
    }};
    return map;
}

const IdentMap& cursorIdents() {
    static const IdentMap map{{
        {"crDefault", 0}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSizeNESW", -6},
        {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
        {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14},
        {"crVSplit", -15}, {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18},
        {"crAppStart", -19}, {"crHelp", -20}, {"crHandPoint", -21}, {"crSizeAll", -22},
        {"crSize", -22},
    }};
    return map;
}

// ---- metadata ------------------------------------------------------------------------------------

bool PropInfo::readable() const {
    return getOrd || getFloat || getString || getObject || getFont;
}

bool PropInfo::isStored(const TPersistent& obj) const {
    // neverStored outranks storedIf, so a property declared stored(false) is never written,
    // whatever its condition says.
    if (neverStored) return false;
    return !storedIf || storedIf(obj);
}

ClassInfo::ClassInfo(QByteArray name, const ClassInfo* parent) : name_(std::move(name)), parent_(parent) {}

void ClassInfo::setOwnProperties(std::vector<PropInfo> props) {
    own_ = std::move(props);
    // Starts from the parent's flattened list of pointers, so the parent's list must be complete
    // first; the pointers added below point into own_, which must not change afterwards.
    if (parent_) all_ = parent_->all_;
    for (const PropInfo& p : own_) {
        auto same = std::find_if(all_.begin(), all_.end(), [&](const PropInfo* q) {
            return QByteArrayView(q->name).compare(p.name, Qt::CaseInsensitive) == 0;
        });
        // For example, a subclass redeclaring "Tag" replaces the pointer at Tag's inherited slot,
        // so the stream order stays Name, Tag, then the new properties.
        if (same != all_.end()) *same = &p;  // a redeclared property keeps its inherited place
        else all_.push_back(&p);
    }
}

bool ClassInfo::inheritsFrom(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->parent_)
        if (c == &other) return true;
    return false;
}

const PropInfo* ClassInfo::findProperty(QByteArrayView name) const {
    // The exact-case pass runs first, so an exact spelling wins over an entry that differs only in
    // case.
    for (const PropInfo* p : all_)
        if (p->name == name) return p;
    for (const PropInfo* p : all_)
        if (name.compare(p->name, Qt::CaseInsensitive) == 0) return p;
    return nullptr;
}

// ---- registry ------------------------------------------------------------------------------------

void ClassRegistry::RegisterClass(const ClassInfo& cls) {
    const ClassInfo& root = TPersistent::StaticClassInfo();
    // Walks the parent chain up to, but not including, TPersistent, registering each ancestor
    // under its upper-cased name.
    for (const ClassInfo* c = &cls; c && c != &root; c = c->parent()) {
        const QByteArray key = c->name().toUpper();
        const auto found = byName_.constFind(key);
        if (found != byName_.constEnd()) {
            // Finding this same ClassInfo means it and its ancestors were registered by an earlier
            // call, so the walk stops.
            if (*found == c) return;
            // Ancestors registered earlier in this walk stay in the map when this throws.
            throw EStreamError(QStringLiteral("A class named %1 already exists").arg(QString::fromLatin1(c->name())));
        }
        byName_.insert(key, c);
    }
}

const ClassInfo* ClassRegistry::FindClass(QByteArrayView name) const {
    // Upper-cases the key as RegisterClass does, making the lookup case-insensitive; an absent
    // name yields nullptr.
    return byName_.value(name.toByteArray().toUpper(), nullptr);
}

const ClassInfo& ClassRegistry::GetClass(QByteArrayView name) const {
    const ClassInfo* c = FindClass(name);
    if (!c) throw EReadError(QStringLiteral("Class %1 not found").arg(gbk::decode(name.data(), name.size())));
    return *c;
}

// ---- TPersistent ---------------------------------------------------------------------------------

const ClassInfo& TPersistent::StaticClassInfo() {
    static const ClassInfo info("TPersistent", nullptr);
    return info;
}

void TPersistent::Assign(const TPersistent& source) {
    // The base always refuses; subclasses accept their own type and fall back to this for any
    // other.
    throw EStreamError(QStringLiteral("Cannot assign a %1 to a %2")
                           .arg(QString::fromLatin1(source.ClassName()), QString::fromLatin1(ClassName())));
}

void TPersistent::DefineProperties(TFiler&) {}

// ---- TComponent ----------------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    // A child enters its owner's list as it is constructed, so Components() keeps creation order.
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    while (!components_.empty()) delete components_.back();  // each removes itself
    if (owner_) owner_->removeComponent(this);
}

void TComponent::removeComponent(TComponent* c) {
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
}

void TComponent::SetName(const QString& name) {
    if (name == name_) return;
    // Empty names skip the uniqueness check; FindComponent never matches an empty name.
    if (owner_ && !name.isEmpty()) {
        const TComponent* other = owner_->FindComponent(name);
        // A case-only rename such as "net" to "Net" finds this component itself and is allowed.
        if (other && other != this)
            throw EReadError(QStringLiteral("A component named %1 already exists").arg(name));
    }
    name_ = name;
}

TComponent* TComponent::FindComponent(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (TComponent* c : components_)
        if (c->name_.compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
    // Ownership moves into the raw pointer list; the destructor frees it later.
    TComponent* c = component.release();
    // Detaching from the previous owner first keeps the component in one list only.
    if (c->owner_) c->owner_->removeComponent(c);
    c->owner_ = this;
    components_.push_back(c);
}

void TComponent::Loaded() { loading_ = false; }

void TComponent::GetChildren(std::vector<const TComponent*>&) const {}

bool TComponent::DiscardsChild(QByteArrayView) const { return false; }

void TComponent::DefineProperties(TFiler& filer) {
    // The design-time position: read when present, written only for design-time objects,
    // which this system never has.
    filer.DefineProperty("Left", [this](TReader& r) { designLeft_ = int(r.ReadInteger()); }, {}, false);
    filer.DefineProperty("Top", [this](TReader& r) { designTop_ = int(r.ReadInteger()); }, {}, false);
}

void TComponent::DeclareProperties(Properties<TComponent>& p) {
    p.add("Name", &TComponent::Name, &TComponent::SetName).stored(false);
    p.add("Tag", &TComponent::Tag, &TComponent::SetTag).def(0);
}

// ---- collections ---------------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection)
    : collection_(collection), id_(collection ? collection->nextId_++ : 0) {}

int TCollectionItem::Index() const {
    // Returns -1 when detached, and also while the item's constructor runs, since the collection
    // inserts it only afterwards.
    if (!collection_) return -1;
    const auto& items = collection_->items_;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this) return int(i);
    return -1;
}

void TCollectionItem::SetIndex(int index) {
    const int cur = Index();
    if (cur < 0 || index == cur) return;
    auto& items = collection_->items_;
    // With 3 items, SetIndex(10) on item 0 clamps to 2; after the erase two items remain, so the
    // insert at 2 puts it at the end.
    index = std::clamp(index, 0, int(items.size()) - 1);
    auto moved = std::move(items[size_t(cur)]);
    items.erase(items.begin() + cur);
    items.insert(items.begin() + index, std::move(moved));
    collection_->Changed();
}

void TCollectionItem::Changed(bool allItems) {
    // nullptr tells Update that the whole collection changed.
    if (collection_) collection_->itemChanged(allItems ? nullptr : this);
}

TCollection::TCollection(ItemFactory factory, TPersistent* owner) : factory_(std::move(factory)), owner_(owner) {}

TCollection::~TCollection() = default;

static void listIndexError(int index) {
    throw EStreamError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TCollectionItem* TCollection::Item(int index) const {
    if (index < 0 || index >= Count()) listIndexError(index);
    return items_[size_t(index)].get();
}

// The factory receives this collection, so the item's constructor sees it and takes nextId_; IDs
// only grow and are never reused.
std::unique_ptr<TCollectionItem> TCollection::newItem() { return factory_(this); }

TCollectionItem* TCollection::Add() { return Insert(Count()); }

TCollectionItem* TCollection::Insert(int index) {
    // index == Count() is accepted and appends.
    if (index < 0 || index > Count()) listIndexError(index);
    auto item = newItem();
    TCollectionItem* raw = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    Changed();
    return raw;
}

void TCollection::Delete(int index) {
    if (index < 0 || index >= Count()) listIndexError(index);
    items_.erase(items_.begin() + index);
    Changed();
}

void TCollection::Clear() {
    if (items_.empty()) return;
    // Bracketing the clear gives a single whole-collection notice, sent once the outermost
    // EndUpdate runs.
    BeginUpdate();
    items_.clear();
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (const auto& i : items_)
        if (i->id_ == id) return i.get();
    return nullptr;
}

void TCollection::Reorder(const std::vector<TCollectionItem*>& order) {
    const auto refuse = [](size_t i) { throw EStreamError(QStringLiteral("List index out of bounds (%1)").arg(i)); };
    // A size mismatch is reported with the order's size as the index.
    if (order.size() != items_.size()) refuse(order.size());
    QHash<const TCollectionItem*, size_t> at;
    at.reserve(qsizetype(items_.size()));
    // Maps each current item pointer to its position, so each lookup below takes constant time.
    for (size_t i = 0; i < items_.size(); ++i) at.insert(items_[i].get(), i);
    std::vector<size_t> from(order.size());
    std::vector<bool> taken(items_.size(), false);
    for (size_t i = 0; i < order.size(); ++i) {
        const auto found = at.constFind(order[i]);
        // A foreign pointer or a repeat fails at its position: with order [a, a, b], the second a
        // fails at 1. With equal sizes and no repeats, order is a permutation.
        if (found == at.constEnd() || taken[*found]) refuse(i);
        taken[*found] = true;
        from[i] = *found;
    }
    std::vector<std::unique_ptr<TCollectionItem>> sorted;
    sorted.reserve(items_.size());
    // Items move only after every check has passed, so a refused order leaves items_ untouched.
    for (size_t i : from) sorted.push_back(std::move(items_[i]));
    items_ = std::move(sorted);
    Changed();
}

void TCollection::EndUpdate() {
    // Only the outermost EndUpdate notifies; an EndUpdate at zero does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TCollection*>(&source);
    // Anything that is not a collection goes to the base, which throws.
    if (!src) return TPersistent::Assign(source);
    BeginUpdate();
    items_.clear();
    for (const auto& i : src->items_) {
        // Copies come from this collection's factory, so they take fresh IDs here, not the
        // source's IDs.
        auto copy = newItem();
        copy->Assign(*i);
        items_.push_back(std::move(copy));
    }
    EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::itemChanged(TCollectionItem* item) {
    // Item notices arriving during an update are dropped; the closing EndUpdate sends one
    // whole-collection notice instead.
    if (updateCount_ == 0) Update(item);
}

// ---- TStrings ------------------------------------------------------------------------------------

void TStrings::changed() {
    if (OnChange) OnChange();
}

void TStrings::SetLines(const QStringList& lines) {
    // Identical lines give no change notice.
    if (lines == lines_) return;
    lines_ = lines;
    changed();
}

void TStrings::Add(const QString& line) {
    lines_.append(line);
    changed();
}

void TStrings::Insert(int index, const QString& line) {
    if (index < 0 || index > Count()) listIndexError(index);
    lines_.insert(index, line);
    changed();
}

void TStrings::Delete(int index) {
    if (index < 0 || index >= Count()) listIndexError(index);
    lines_.removeAt(index);
    changed();
}

void TStrings::Clear() {
    // Clearing an empty list sends no notice.
    if (lines_.isEmpty()) return;
    lines_.clear();
    changed();
}

int TStrings::IndexOf(const QString& line) const {
    for (int i = 0; i < Count(); ++i)
        if (lines_[i].compare(line, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TStrings::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TStrings*>(&source);
    if (!src) return TPersistent::Assign(source);
    // Going through SetLines fires OnChange only when the lines differ.
    SetLines(src->lines_);
}

void TStrings::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        "Strings",
        [this](TReader& r) {
            QStringList lines;
            // Reads a list of strings up to its end marker into a local list, so SetLines raises a
            // single change notice.
            r.ReadListBegin();
            while (!r.EndOfList()) lines.append(r.ReadString());
            r.ReadListEnd();
            SetLines(lines);
        },
        [this](TWriter& w) {
            w.WriteListBegin();
            for (const QString& s : lines_) w.WriteString(s);
            w.WriteListEnd();
        },
        !lines_.isEmpty());
}

}  // namespace streams
