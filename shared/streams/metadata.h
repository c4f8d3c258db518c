#pragma once
// Published-property metadata, the base classes of stored objects and the class registry.
//
// A stored class declares its published properties in one table, in the order the file has
// them; inherited properties come first and a redeclared name keeps its inherited place.
//
//   class TWorkItem : public streams::TCollectionItem {
//       STREAMS_CLASS(TWorkItem, streams::TCollectionItem)
//   public:
//       explicit TWorkItem(streams::TCollection* c) : TCollectionItem(c) {}  // ID known here
//       QString Caption;
//       float ContinueTime() const { return time_; }
//       void SetContinueTime(float v);
//       int Workforce = 0;
//       bool ParentFont = true;
//       TFont Font;
//       streams::TPicture Picture;                               // picture.h
//       void BeforeRead() override { ParentFont = true; }       // value of an absent entry
//       static void DeclareProperties(streams::Properties<TWorkItem>& p) {
//           p.add("Caption", &TWorkItem::Caption);                // strings: left out when empty
//           p.add("ContinueTime", &TWorkItem::ContinueTime, &TWorkItem::SetContinueTime);
//           p.add("Workforce", &TWorkItem::Workforce).def(0);     // left out when 0
//           p.add("Font", &TWorkItem::Font);                      // Font.Charset ... Font.Style
//           p.add("ParentFont", &TWorkItem::ParentFont).def(true);
//           p.add("Picture", &TWorkItem::Picture);                // Picture.Data when it holds one
//       }
//   };
//   class TNet : public streams::TComponent {                     // Name (never stored), Tag (default 0)
//       STREAMS_CLASS(TNet, streams::TComponent)
//   public:
//       streams::TCollectionOf<TWorkItem> Works{this};           // always written, tag 14
//       uint32_t RecessDate = 0;
//       TColor Color = clWindow;
//       bool DiscardsChild(QByteArrayView cls) const override { return cls == "TLankPanel"; }
//       static void DeclareProperties(streams::Properties<TNet>& p) {
//           p.add("Works", &TNet::Works);
//           p.set("RecessDate", &TNet::RecessDate, {"rdSunday", "rdSaturday"}).def(0x3);
//           p.add("Color", &TNet::Color).def(clWindow).map(streams::colorIdents());
//       }
//   };
//   streams::ClassRegistry classes;  classes.RegisterClass<TNet>();
//   QByteArray bytes = streams::WriteComponent(net);
//   std::unique_ptr<TNet> back = streams::ReadComponentAs<TNet>(bytes, classes);
//
// `add` takes a field, or a getter and a setter (methods or fields; nullptr for a read-only
// property), and picks the kind from the value type: bool (enumeration False/True), integers
// and C++ enums written as integers, int64_t, char, float (single), double (double, date),
// QString, TFont, owned TPersistent objects (collections, TStrings, TPicture, nested objects
// whose entries follow under "Name.") and TComponent pointers (references by name).
// Enumerations and sets take their value names: `p.enumeration(...)`, `p.set(...)` (bit n =
// member n). Modifiers: `.def(v)` declared default, `.stored(&C::IsXStored)` or
// `.stored(false)`, `.map(colorIdents())` identifier map, `.wide()` wide string. `p.method("OnX")` declares an event.
// Extra entries ("Data" and the like) come from overriding DefineProperties (filer.h).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "app.h"
#include "graphics.h"

namespace streams {

class TPersistent;
class TComponent;
class TFiler;
class TReader;
class TWriter;
template <class C> class Properties;

// Read failures carry the reader's message; they reach the user as it stands.
class EReadError : public platform::UserError {
public:
    using UserError::UserError;
};
// Write failures of the stream ("Stream write error") and assignment errors.
class EStreamError : public platform::UserError {
public:
    using UserError::UserError;
};

// ---- identifier maps ---------------------------------------------------------------------------
struct IdentEntry {
    const char* name;
    int64_t value;
};
struct IdentMap {
    std::vector<IdentEntry> entries;
    std::optional<QByteArray> nameOf(int64_t value) const;  // first match wins
    std::optional<int64_t> valueOf(QByteArrayView name) const;  // ignoring case
};
const IdentMap& colorIdents();    // the platform's 42 colour names
const IdentMap& charsetIdents();  // Windows character-set names
const IdentMap& cursorIdents();   // cursor names; -22 is written "crSizeAll"

// ---- property metadata -----------------------------------------------------------------------
enum class PropKind { Integer, Char, Enumeration, Set, Float, String, Int64, Class, Font, Method };
enum class FloatType { Single, Double };

struct PropInfo {
    QByteArray name;
    PropKind kind = PropKind::Integer;
    FloatType floatType = FloatType::Double;
    const IdentMap* idents = nullptr;
    std::vector<QByteArray> valueNames;     // enumeration and set members by ordinal
    std::optional<int64_t> defaultValue;    // ordinal kinds only
    bool neverStored = false;
    bool wide = false;  // strings: may hold text without a GBK form, then written as UTF-16 (tag 18)
    std::function<bool(const TPersistent&)> storedIf;

    // Accessors; an empty read or write function means the property lacks that accessor.
    std::function<int64_t(const TPersistent&)> getOrd;
    std::function<void(TPersistent&, int64_t)> setOrd;
    std::function<double(const TPersistent&)> getFloat;
    std::function<void(TPersistent&, double)> setFloat;
    std::function<QString(const TPersistent&)> getString;
    std::function<void(TPersistent&, const QString&)> setString;
    // Class properties: the object the property holds (nullptr for nil).
    std::function<TPersistent*(const TPersistent&)> getObject;
    std::function<void(TPersistent&, TPersistent*)> setObject;
    std::function<TFont*(const TPersistent&)> getFont;
    bool writable = false;  // a write accessor exists (for objects held by value: always)

    bool readable() const;
    bool isStored(const TPersistent& obj) const;
};

class ClassInfo {
public:
    ClassInfo(QByteArray name, const ClassInfo* parent);
    const QByteArray& name() const { return name_; }
    const ClassInfo* parent() const { return parent_; }
    bool inheritsFrom(const ClassInfo& other) const;  // true for the class itself
    // All published properties, inherited first, in stream order.
    const std::vector<const PropInfo*>& properties() const { return all_; }
    const PropInfo* findProperty(QByteArrayView name) const;  // ignoring case
    // Creates an instance with no owner; empty for classes a stream cannot create.
    std::function<std::unique_ptr<TComponent>()> create;

    // Used by the declaration machinery.
    void setOwnProperties(std::vector<PropInfo> props);

private:
    QByteArray name_;
    const ClassInfo* parent_;
    std::vector<PropInfo> own_;
    std::vector<const PropInfo*> all_;
};

// The classes a reader may create by name (the program registers its stored classes at start).
class ClassRegistry {
public:
    // Registers the class and its ancestors up to TPersistent; a different class under a
    // registered name fails with "A class named %s already exists".
    void RegisterClass(const ClassInfo& cls);
    template <class C> void RegisterClass() { RegisterClass(C::StaticClassInfo()); }
    const ClassInfo* FindClass(QByteArrayView name) const;  // ignoring case, nullptr if absent
    const ClassInfo& GetClass(QByteArrayView name) const;   // "Class %s not found"

private:
    QHash<QByteArray, const ClassInfo*> byName_;
};

template <class C, class Base>
ClassInfo makeClassInfo(const char* name);

// ---- stored objects ------------------------------------------------------------------------------
#define STREAMS_CLASS(Cls, Base)                                                             \
public:                                                                                      \
    static const ::streams::ClassInfo& StaticClassInfo() {                                   \
        static const ::streams::ClassInfo info = ::streams::makeClassInfo<Cls, Base>(#Cls);  \
        return info;                                                                         \
    }                                                                                        \
    const ::streams::ClassInfo& classInfo() const override { return StaticClassInfo(); }    \
                                                                                             \
private:

class TPersistent {
public:
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;
    virtual ~TPersistent() = default;

    static const ClassInfo& StaticClassInfo();
    virtual const ClassInfo& classInfo() const { return StaticClassInfo(); }
    QByteArray ClassName() const { return classInfo().name(); }

    // Copies from another object; the base refuses with "Cannot assign a %s to a %s".
    virtual void Assign(const TPersistent& source);
    // Extra named entries after the published properties ("Strings", "Data"...).
    virtual void DefineProperties(TFiler& filer);
    // Called by the reader on every object it reads (the root, child records, collection
    // items) after creating it and before its properties: absent properties keep what this sets.
    virtual void BeforeRead() {}
};

// The name and tag every component has; the name is never stored as a property.
class TComponent : public TPersistent {
    STREAMS_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;

    const QString& Name() const { return name_; }
    // "A component named %s already exists" when the owner holds another of that name.
    void SetName(const QString& name);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    TComponent* Owner() const { return owner_; }
    // Owned components, in creation order; the owner frees them.
    const std::vector<TComponent*>& Components() const { return components_; }
    TComponent* FindComponent(const QString& name) const;  // ignoring case
    void InsertComponent(std::unique_ptr<TComponent> component);

    bool IsLoading() const { return loading_; }
    void SetLoading(bool loading) { loading_ = loading; }
    // Called once the whole tree is read; clears the loading state.
    virtual void Loaded();

    // Child records written after the properties; none unless a class says so.
    virtual void GetChildren(std::vector<const TComponent*>& children) const;
    // Child records of this class are read and dropped instead of being created.
    virtual bool DiscardsChild(QByteArrayView className) const;

    void DefineProperties(TFiler& filer) override;

    static void DeclareProperties(Properties<TComponent>& p);

private:
    void removeComponent(TComponent* c);
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    QString name_;
    int tag_ = 0;
    bool loading_ = false;
    int designLeft_ = 0;  // design-time position; run-time objects never store it
    int designTop_ = 0;
};

class TCollection;

class TCollectionItem : public TPersistent {
    STREAMS_CLASS(TCollectionItem, TPersistent)
public:
    // The item knows its collection and ID while its constructor runs; the collection adds
    // it to its list afterwards.
    explicit TCollectionItem(TCollection* collection);
    TCollection* Collection() const { return collection_; }
    int ID() const { return id_; }
    int Index() const;
    void SetIndex(int index);

protected:
    // Reports a change of this item (allItems: of the whole collection).
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* collection_;
    int id_;
};

class TCollection : public TPersistent {
    STREAMS_CLASS(TCollection, TPersistent)
public:
    using ItemFactory = std::function<std::unique_ptr<TCollectionItem>(TCollection*)>;
    TCollection(ItemFactory factory, TPersistent* owner = nullptr);
    ~TCollection() override;

    int Count() const { return int(items_.size()); }
    TCollectionItem* Item(int index) const;  // "List index out of bounds (%d)"
    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    TCollectionItem* FindItemID(int id) const;
    TPersistent* GetOwner() const { return owner_; }
    // Puts the items in the given order, which must hold each item exactly once; one change
    // notice. Linear where moving items one by one with SetIndex would be quadratic.
    void Reorder(const std::vector<TCollectionItem*>& order);

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // Clears, then appends a copy of each source item (by the items' Assign).
    void Assign(const TPersistent& source) override;

protected:
    // Change notification: item is nullptr for a change of the whole collection.
    virtual void Update(TCollectionItem* item);
    void Changed();

private:
    friend class TCollectionItem;
    void itemChanged(TCollectionItem* item);
    std::unique_ptr<TCollectionItem> newItem();
    ItemFactory factory_;
    TPersistent* owner_;
    std::vector<std::unique_ptr<TCollectionItem>> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
};

// A collection of one item class with typed access.
template <class T>
class TCollectionOf : public TCollection {
public:
    explicit TCollectionOf(TPersistent* owner = nullptr)
        : TCollection([](TCollection* c) { return std::make_unique<T>(c); }, owner) {}
    T* Add() { return static_cast<T*>(TCollection::Add()); }
    T* Insert(int index) { return static_cast<T*>(TCollection::Insert(index)); }
    T* Items(int index) const { return static_cast<T*>(TCollection::Item(index)); }
    T* FindItemID(int id) const { return static_cast<T*>(TCollection::FindItemID(id)); }
};

// A list of lines, stored as its "Strings" entry when not empty.
class TStrings : public TPersistent {
    STREAMS_CLASS(TStrings, TPersistent)
public:
    TStrings() = default;
    int Count() const { return int(lines_.size()); }
    const QString& operator[](int index) const { return lines_[index]; }
    const QStringList& Lines() const { return lines_; }
    void SetLines(const QStringList& lines);
    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString& line) const;  // ignoring case, -1 if absent
    void Assign(const TPersistent& source) override;
    void DefineProperties(TFiler& filer) override;
    std::function<void()> OnChange;

private:
    void changed();
    QStringList lines_;
};

// ---- declaration machinery ---------------------------------------------------------------------
namespace detail {
template <class T> struct IsUniquePtr : std::false_type {};
template <class T> struct IsUniquePtr<std::unique_ptr<T>> : std::true_type {};

template <class T> constexpr bool isObjectValue =
    std::is_base_of_v<TPersistent, std::remove_cvref_t<T>> ||
    (std::is_pointer_v<std::remove_cvref_t<T>> &&
     std::is_base_of_v<TPersistent, std::remove_pointer_t<std::remove_cvref_t<T>>>) ||
    IsUniquePtr<std::remove_cvref_t<T>>::value;

template <class T>
TPersistent* objectOf(T&& v) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_pointer_v<V>) return const_cast<std::remove_const_t<std::remove_pointer_t<V>>*>(v);
    else if constexpr (IsUniquePtr<V>::value) return v.get();
    else return const_cast<V*>(&v);
}

template <class C, class G>
decltype(auto) get(const C& obj, G getter) {
    return std::invoke(getter, obj);
}
template <class C, class S, class V>
void set(C& obj, S setter, V&& value) {
    if constexpr (std::is_member_function_pointer_v<S>) std::invoke(setter, obj, std::forward<V>(value));
    else obj.*setter = std::forward<V>(value);
}
}  // namespace detail

template <class C>
class PropertyDecl {
public:
    explicit PropertyDecl(PropInfo& info) : info_(info) {}
    // Declared default: an ordinal value equal to it is not written.
    PropertyDecl& def(int64_t value) { info_.defaultValue = value; return *this; }
    PropertyDecl& stored(bool always) { info_.neverStored = !always; return *this; }
    PropertyDecl& stored(bool (C::*condition)() const) {
        info_.storedIf = [condition](const TPersistent& o) { return (static_cast<const C&>(o).*condition)(); };
        return *this;
    }
    // Integer values found in the map are written as identifiers.
    PropertyDecl& map(const IdentMap& idents) { info_.idents = &idents; return *this; }
    // A wide string property: 8-bit (GBK) bytes when every character has a GBK form, else UTF-16.
    PropertyDecl& wide() { info_.wide = true; return *this; }

private:
    PropInfo& info_;
};

template <class C>
class Properties {
public:
    // A field (read and written directly).
    template <class T, class B>
        requires std::is_base_of_v<B, C>
    PropertyDecl<C> add(const char* name, T B::*field) {
        return add(name, field, field);
    }
    // A getter and a setter: member functions or fields; setter nullptr = read-only.
    template <class G, class S>
    PropertyDecl<C> add(const char* name, G getter, S setter) {
        using R = std::remove_cvref_t<std::invoke_result_t<G, const C&>>;
        PropInfo& p = push(name);
        constexpr bool hasSetter = !std::is_null_pointer_v<S>;
        if constexpr (std::is_same_v<R, bool>) {
            p.kind = PropKind::Enumeration;
            p.valueNames = {"False", "True"};
            p.getOrd = [getter](const TPersistent& o) -> int64_t { return detail::get(cast(o), getter) ? 1 : 0; };
            if constexpr (hasSetter)
                p.setOrd = [setter](TPersistent& o, int64_t v) { detail::set(cast(o), setter, v != 0); };
        } else if constexpr (std::is_same_v<R, char>) {
            p.kind = PropKind::Char;
            p.getOrd = [getter](const TPersistent& o) -> int64_t { return uint8_t(detail::get(cast(o), getter)); };
            if constexpr (hasSetter)
                p.setOrd = [setter](TPersistent& o, int64_t v) { detail::set(cast(o), setter, char(v)); };
        } else if constexpr (std::is_integral_v<R> || std::is_enum_v<R>) {
            p.kind = sizeof(R) == 8 ? PropKind::Int64 : PropKind::Integer;
            p.getOrd = [getter](const TPersistent& o) -> int64_t { return int64_t(detail::get(cast(o), getter)); };
            if constexpr (hasSetter)
                p.setOrd = [setter](TPersistent& o, int64_t v) {
                    // A stored value that the field cannot hold is refused, not cut.
                    if constexpr (std::is_integral_v<R> && sizeof(R) < 4)
                        if (v < int64_t(std::numeric_limits<R>::min()) || v > int64_t(std::numeric_limits<R>::max()))
                            throw EReadError(QStringLiteral("Invalid property value"));
                    detail::set(cast(o), setter, R(v));
                };
        } else if constexpr (std::is_floating_point_v<R>) {
            p.kind = PropKind::Float;
            p.floatType = std::is_same_v<R, float> ? FloatType::Single : FloatType::Double;
            p.getFloat = [getter](const TPersistent& o) -> double { return double(detail::get(cast(o), getter)); };
            if constexpr (hasSetter)
                p.setFloat = [setter](TPersistent& o, double v) { detail::set(cast(o), setter, R(v)); };
        } else if constexpr (std::is_same_v<R, QString>) {
            p.kind = PropKind::String;
            p.getString = [getter](const TPersistent& o) -> QString { return detail::get(cast(o), getter); };
            if constexpr (hasSetter)
                p.setString = [setter](TPersistent& o, const QString& v) { detail::set(cast(o), setter, v); };
        } else if constexpr (std::is_same_v<R, TFont> || std::is_same_v<R, TFont*>) {
            static_assert(std::is_reference_v<std::invoke_result_t<G, const C&>> || std::is_pointer_v<R>,
                          "a font getter must return the held font");
            p.kind = PropKind::Font;
            p.getFont = [getter](const TPersistent& o) -> TFont* {
                decltype(auto) f = detail::get(cast(o), getter);
                if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(f)>>) return const_cast<TFont*>(f);
                else return const_cast<TFont*>(&f);
            };
            p.writable = hasSetter;
        } else if constexpr (detail::isObjectValue<R>) {
            static_assert(std::is_reference_v<std::invoke_result_t<G, const C&>> || std::is_pointer_v<R> ||
                              detail::IsUniquePtr<R>::value,
                          "an object getter must return the held object");
            p.kind = PropKind::Class;
            p.getObject = [getter](const TPersistent& o) -> TPersistent* {
                return detail::objectOf(detail::get(cast(o), getter));
            };
            if constexpr (std::is_pointer_v<R> && std::is_member_function_pointer_v<S>) {
                // A setter taking a pointer may be given nil by the stream.
                p.setObject = [setter](TPersistent& o, TPersistent* v) {
                    using Arg = std::remove_pointer_t<R>;
                    std::invoke(setter, cast(o), dynamic_cast<Arg*>(v));
                };
            }
            p.writable = hasSetter;
        } else {
            static_assert(sizeof(R) == 0, "unsupported property type");
        }
        if (p.setOrd || p.setFloat || p.setString) p.writable = true;
        return PropertyDecl<C>(p);
    }
    template <class G>
    PropertyDecl<C> readOnly(const char* name, G getter) { return add(name, getter, nullptr); }

    // Enumerations: the value's name is written; `names` lists the names by ordinal.
    template <class G, class S>
    PropertyDecl<C> enumeration(const char* name, G getter, S setter, std::initializer_list<const char*> names) {
        using R = std::remove_cvref_t<std::invoke_result_t<G, const C&>>;
        PropInfo& p = push(name);
        p.kind = PropKind::Enumeration;
        for (const char* n : names) p.valueNames.push_back(n);
        p.getOrd = [getter](const TPersistent& o) -> int64_t { return int64_t(detail::get(cast(o), getter)); };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.setOrd = [setter](TPersistent& o, int64_t v) { detail::set(cast(o), setter, R(v)); };
            p.writable = true;
        }
        return PropertyDecl<C>(p);
    }
    template <class T, class B>
        requires std::is_base_of_v<B, C>
    PropertyDecl<C> enumeration(const char* name, T B::*field, std::initializer_list<const char*> names) {
        return enumeration(name, field, field, names);
    }
    // Sets of an enumeration, held as a bit mask (bit n = member n; members above 31 do not exist).
    template <class G, class S>
    PropertyDecl<C> set(const char* name, G getter, S setter, std::initializer_list<const char*> names) {
        using R = std::remove_cvref_t<std::invoke_result_t<G, const C&>>;
        PropInfo& p = push(name);
        p.kind = PropKind::Set;
        for (const char* n : names) p.valueNames.push_back(n);
        p.getOrd = [getter](const TPersistent& o) -> int64_t { return int64_t(uint32_t(detail::get(cast(o), getter))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.setOrd = [setter](TPersistent& o, int64_t v) { detail::set(cast(o), setter, R(v)); };
            p.writable = true;
        }
        return PropertyDecl<C>(p);
    }
    template <class T, class B>
        requires std::is_base_of_v<B, C>
    PropertyDecl<C> set(const char* name, T B::*field, std::initializer_list<const char*> names) {
        return set(name, field, field, names);
    }
    // An event: never written (no stored root publishes its handlers); reads only nil.
    PropertyDecl<C> method(const char* name) {
        PropInfo& p = push(name);
        p.kind = PropKind::Method;
        p.writable = true;
        return PropertyDecl<C>(p);
    }

    std::vector<PropInfo> take() { return std::move(props_); }

private:
    static const C& cast(const TPersistent& o) { return static_cast<const C&>(o); }
    static C& cast(TPersistent& o) { return static_cast<C&>(o); }
    PropInfo& push(const char* name) {
        props_.emplace_back();
        props_.back().name = name;
        return props_.back();
    }
    std::vector<PropInfo> props_;
};

template <class C, class Base>
ClassInfo makeClassInfo(const char* name) {
    ClassInfo info(name, &Base::StaticClassInfo());
    if constexpr (requires { static_cast<void (*)(Properties<C>&)>(&C::DeclareProperties); }) {
        Properties<C> p;
        C::DeclareProperties(p);
        info.setOwnProperties(p.take());
    } else {
        info.setOwnProperties({});
    }
    if constexpr (std::is_base_of_v<TComponent, C> && std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
        info.create = [] { return std::unique_ptr<TComponent>(new C()); };
    return info;
}

}  // namespace streams
