/*
 * Writes a component tree to a binary stream that opens with the four-byte signature and reads it
 * back. ComponentWriter writes each record as class name, component name, stored properties, a
 * zero, then child records and another zero; ComponentReader walks the same layout, creating each
 * class through the ClassRegistry and inserting every child, at any depth, into the root. Both
 * implement TFiler, so an object's DefineProperties sees the same callbacks on both sides: the
 * writer runs each write callback, while the reader runs only the read callback whose name matches
 * the property being read. References to components are read as identifiers and resolved only
 * after all children exist, and then Loaded runs on the root and on each child in read order.
 */
#include "component_stream.h"

#include <cstring>

#include "codec.h"

namespace streams {
namespace {

// A name longer than a short string holds is cut at a whole character, so that what is
// written reads back as itself (a cut inside a two- or four-byte form would read as another).
QByteArray shortName(const QString& name) {
    QString s = name.left(255);  // every character takes at least one byte
    // A cut at 255 units may leave the first half of a surrogate pair, which on its own can't
    // encode.
    if (!s.isEmpty() && s.back().isHighSurrogate()) s.chop(1);
    QByteArray b = gbk::encode(s);
    // Chops one character at a time, a whole surrogate pair at once, until the GBK form fits: 200
    // two-byte characters give 400 bytes, and the loop stops at 127 characters, 254 bytes.
    while (b.size() > 255) {
        s.chop(s.size() >= 2 && s.back().isLowSurrogate() ? 2 : 1);
        b = gbk::encode(s);
    }
    return b;
}

// Every stream starts with these bytes; readRoot rejects any other start as an invalid format.
const char kSignature[4] = {'T', 'P', 'F', '0'};

// A name quoted from the file in a message: its bytes are GBK like every text of the file.
QString quoted(QByteArrayView b) { return gbk::decode(b.data(), b.size()); }

[[noreturn]] void fail(const QString& message) { throw EReadError(message); }
[[noreturn]] void invalidValue() { fail(QStringLiteral("Invalid property value")); }

// The index of a name is the TFontPitch value: writeFont indexes this list by the pitch, and
// readFontProperty casts the index back.
const std::vector<QByteArray>& pitchNames() {
    static const std::vector<QByteArray> names{"fpDefault", "fpVariable", "fpFixed"};
    return names;
}
// Name i stands for bit i of a font style mask.
const std::vector<QByteArray>& fontStyleNames() {
    static const std::vector<QByteArray> names{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    return names;
}

// Case-insensitive linear search; -1 when the name isn't listed.
int indexOfName(const std::vector<QByteArray>& names, QByteArrayView name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (name.compare(names[i], Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// ---- writing ----------------------------------------------------------------------------------

class ComponentWriter final : public TFiler {
public:
    explicit ComponentWriter(QByteArray& out) : w_(out) {}

    // root_ lets referenceName write "Owner" for a reference to the root itself.
    void writeRoot(const TComponent& root) {
        root_ = &root;
        w_.WriteRaw(kSignature, 4);
        writeComponent(root);
    }

    // Written in blocks to a device instead of one buffer.
    void setSink(std::function<void(const QByteArray&)> sink) { w_.SetSink(std::move(sink)); }
    void flush() { w_.Flush(); }

    // Writer side of TFiler: the read callback is ignored, and nothing is written when there is no
    // data or no write callback.
    void DefineProperty(const char* name, const std::function<void(TReader&)>&,
                        const std::function<void(TWriter&)>& write, bool hasData) override {
        if (!hasData || !write) return;
        writeName(name);
        write(w_);
    }

    void DefineBinaryProperty(const char* name, const std::function<void(QByteArrayView)>&,
                              const std::function<void(QByteArray&)>& write, bool hasData) override {
        if (!hasData || !write) return;
        writeName(name);
        scratch_.resize(0);  // keeps its capacity from entry to entry
        write(scratch_);
        w_.WriteBinary(scratch_);
    }

private:
    // readRoot and readChildren expect exactly this layout; the first zero ends the properties and
    // the second the children.
    void writeComponent(const TComponent& c) {
        w_.WriteShortString(c.ClassName());
        w_.WriteShortString(shortName(c.Name()));
        writeProperties(c);
        w_.WriteByte(0);
        std::vector<const TComponent*> children;
        c.GetChildren(children);
        for (const TComponent* child : children) writeComponent(*child);
        w_.WriteByte(0);
    }

    void writeProperties(const TPersistent& obj) {
        // depth_ counts nested collection items and sub-objects; a tree deeper than
        // kMaxStreamNesting stops the write with an error.
        if (++depth_ > kMaxStreamNesting) throw EStreamError(QStringLiteral("Stream write error"));
        for (const PropInfo* p : obj.classInfo().properties()) {
            // Only properties that can be read, written back and are stored for this object are
            // written.
            if (!p->writable || !p->readable() || !p->isStored(obj)) continue;
            writeProperty(obj, *p);
        }
        // Defined properties are written after the published ones; DefineProperties isn't const,
        // hence the cast.
        const_cast<TPersistent&>(obj).DefineProperties(*this);
        --depth_;
    }

    // prefix_ holds the dotted path of the enclosing sub-objects, so a Height inside a property
    // Font is written as "Font.Height".
    void writeName(QByteArrayView name) {
        if (prefix_.isEmpty()) {
            w_.WriteShortString(name);
        } else {
            w_.WriteShortString(prefix_ + name.toByteArray());
        }
    }

    // A value the property's identifier map names is written as that identifier, any other as an
    // integer.
    void writeOrdinal(const PropInfo& p, int64_t v) {
        if (p.idents)
            if (const auto ident = p.idents->nameOf(v)) return w_.WriteIdent(*ident);
        w_.WriteInteger(v);
    }

    // Writes the names of the set bits, at most the first 32, and ends the list with an empty
    // name, which readSet stops at.
    void writeSet(uint32_t mask, const std::vector<QByteArray>& names) {
        w_.WriteValue(vaSet);
        for (size_t i = 0; i < names.size() && i < 32; ++i)
            if (mask & (1u << i)) w_.WriteShortString(names[i]);
        w_.WriteByte(0);
    }

    // Each scalar kind leaves out a value equal to the declared default, or zero or an empty
    // string for Float, String and Int64, matching what readValue treats as unchanged.
    void writeProperty(const TPersistent& obj, const PropInfo& p) {
        switch (p.kind) {
            case PropKind::Integer: {
                const int64_t v = p.getOrd(obj);
                if (p.defaultValue && *p.defaultValue == v) return;
                writeName(p.name);
                return writeOrdinal(p, v);
            }
            case PropKind::Char: {
                const int64_t v = p.getOrd(obj);
                if (p.defaultValue && *p.defaultValue == v) return;
                writeName(p.name);
                // A Char is written as a one-byte string; the reader accepts only a string of
                // exactly one byte.
                const char c = char(v);
                return w_.WriteStringBytes(QByteArrayView(&c, 1));
            }
            case PropKind::Enumeration: {
                const int64_t v = p.getOrd(obj);
                if (p.defaultValue && *p.defaultValue == v) return;
                writeName(p.name);
                if (v >= 0 && v < int64_t(p.valueNames.size())) return w_.WriteIdent(p.valueNames[size_t(v)]);
                return w_.WriteInteger(v);
            }
            case PropKind::Set: {
                const int64_t v = p.getOrd(obj);
                if (p.defaultValue && *p.defaultValue == v) return;
                writeName(p.name);
                return writeSet(uint32_t(v), p.valueNames);
            }
            case PropKind::Float: {
                const double v = p.getFloat(obj);
                if (v == 0) return;
                writeName(p.name);
                return w_.WriteFloat(v);
            }
            case PropKind::String: {
                const QString v = p.getString(obj);
                if (v.isEmpty()) return;
                writeName(p.name);
                // Wide strings are stored 8-bit like any other; UTF-16 only where GBK can't hold them.
                return p.wide && !gbk::isPureGbk(v) ? w_.WriteWideString(v) : w_.WriteString(v);
            }
            case PropKind::Int64: {
                const int64_t v = p.getOrd(obj);
                if (v == 0) return;
                writeName(p.name);
                return w_.WriteInteger(v);
            }
            case PropKind::Font:
                // A font has no default check: all its fixed fields are written every time.
                return writeFont(p.name, *p.getFont(obj));
            case PropKind::Class:
                return writeObject(p, p.getObject(obj));
            case PropKind::Method:
                return;  // no stored root publishes handlers of its own events
        }
    }

    // Charset, Color, Height and Style are always written, Name only when set and Pitch only when
    // not the default; charset and colour go out as identifiers where their maps name them.
    void writeFont(const QByteArray& name, const TFont& f) {
        const QByteArray saved = prefix_;
        prefix_ += name + '.';
        writeName("Charset");
        if (const auto ident = charsetIdents().nameOf(f.Charset())) w_.WriteIdent(*ident);
        else w_.WriteInteger(f.Charset());
        writeName("Color");
        if (const auto ident = colorIdents().nameOf(f.Color())) w_.WriteIdent(*ident);
        else w_.WriteInteger(f.Color());
        writeName("Height");
        w_.WriteInteger(f.Height());
        if (!f.Name().isEmpty()) {
            writeName("Name");
            w_.WriteString(f.Name());
        }
        if (f.Pitch() != fpDefault) {
            writeName("Pitch");
            w_.WriteIdent(pitchNames()[f.Pitch()]);
        }
        writeName("Style");
        writeSet(f.Style(), fontStyleNames());
        prefix_ = saved;
    }

    // A null object writes nothing; a collection writes its items as lists, a component writes a
    // reference, and any other object writes its own properties under "<name>.".
    void writeObject(const PropInfo& p, const TPersistent* value) {
        if (!value) return;
        if (const auto* coll = dynamic_cast<const TCollection*>(value)) {
            writeName(p.name);
            // Item paths start again at the item.
            const QByteArray saved = std::exchange(prefix_, QByteArray());
            // Each item's properties sit between a list begin and end; the final list end closes
            // the collection.
            w_.WriteValue(vaCollection);
            for (int i = 0; i < coll->Count(); ++i) {
                w_.WriteListBegin();
                writeProperties(*coll->Item(i));
                w_.WriteListEnd();
            }
            w_.WriteListEnd();
            prefix_ = saved;
            return;
        }
        if (const auto* comp = dynamic_cast<const TComponent*>(value)) {
            const QByteArray ref = referenceName(*comp);
            // A component that can't be named from the root is left out rather than written as an
            // empty reference.
            if (ref.isEmpty()) return;
            writeName(p.name);
            return w_.WriteIdent(ref);
        }
        const QByteArray saved = prefix_;
        prefix_ += p.name + '.';
        writeProperties(*value);
        prefix_ = saved;
    }

    // "Owner" for the root, the bare name for a component the root owns, "OwnerName.Name" one
    // level further down, and nothing otherwise; resolveReferences walks the same dotted form from
    // the root.
    QByteArray referenceName(const TComponent& c) const {
        if (&c == root_) return "Owner";
        const QByteArray own = gbk::encode(c.Name());
        if (own.isEmpty()) return {};
        if (c.Owner() == root_) return own;
        if (c.Owner() && !c.Owner()->Name().isEmpty()) return gbk::encode(c.Owner()->Name()) + '.' + own;
        return {};
    }

    TWriter w_;
    QByteArray scratch_;
    QByteArray prefix_;
    const TComponent* root_ = nullptr;
    int depth_ = 0;
};

// ---- reading ----------------------------------------------------------------------------------

class ComponentReader final : public TFiler {
public:
    // classes_ maps a stored class name to the ClassInfo that creates it.
    ComponentReader(QByteArrayView bytes, const ClassRegistry& classes)
        : r_(bytes.data(), bytes.size()), classes_(classes) {}

    // References are resolved before any Loaded call, so Loaded already sees them; the root's
    // class is checked against expected before anything is created.
    std::unique_ptr<TComponent> readRoot(const ClassInfo* expected) {
        const char* sig = r_.ReadBytes(4);
        if (std::memcmp(sig, kSignature, 4) != 0) fail(QStringLiteral("Invalid stream format"));
        readPrefix();
        const QByteArray className = r_.ReadShortString();
        const QByteArray name = r_.ReadShortString();
        const ClassInfo& cls = classes_.GetClass(className);
        if (expected && !cls.inheritsFrom(*expected)) fail(QStringLiteral("Invalid stream format"));
        if (!cls.create) fail(QStringLiteral("Class %1 not found").arg(quoted(className)));
        std::unique_ptr<TComponent> root = cls.create();
        root_ = root.get();
        root->SetLoading(true);
        root->SetName(gbk::decode(name));
        root->BeforeRead();
        readProperties(*root);
        readChildren();
        resolveReferences();
        root->Loaded();
        for (TComponent* c : readOrder_) c->Loaded();
        return root;
    }

    // Bytes consumed so far; after readRoot, the end of the record.
    qsizetype position() const { return r_.Position(); }

    // Reader side of TFiler: while readProperty has set pending_, only the first callback whose
    // name matches it, ignoring case, reads the value and sets handled_.
    void DefineProperty(const char* name, const std::function<void(TReader&)>& read,
                        const std::function<void(TWriter&)>&, bool) override {
        if (handled_ || !read || pending_.compare(name, Qt::CaseInsensitive) != 0) return;
        handled_ = true;
        read(r_);
    }

    void DefineBinaryProperty(const char* name, const std::function<void(QByteArrayView)>& read,
                              const std::function<void(QByteArray&)>&, bool) override {
        if (handled_ || !read || pending_.compare(name, Qt::CaseInsensitive) != 0) return;
        handled_ = true;
        // A binary value is the vaBinary tag, a raw 32-bit length and that many bytes; the view
        // passed to the callback points into the input.
        if (r_.ReadValue() != vaBinary) invalidValue();
        const int32_t n = r_.ReadInt32Raw();
        const char* p = r_.ReadBytes(n);
        read(QByteArrayView(p, n));
    }

private:
    // A component reference read as an identifier, kept until every child exists, since it may
    // name a component that appears later in the stream.
    struct Fixup {
        TPersistent* object;
        const PropInfo* prop;
        QByteArray ident;
    };

    void readPrefix() {
        const uint8_t b = uint8_t(r_.NextValue());
        // A byte of 0xF0 or more is a flag byte rather than the start of a class name; a class
        // name starts below it.
        if (b < 0xF0) return;
        r_.ReadByte();
        if (b & 0x02) r_.ReadInteger();  // child position: the system's files never use it
    }

    void readProperties(TPersistent& obj) {
        TReader::Nest nest(r_);
        while (!r_.EndOfList()) readProperty(obj);
        r_.ReadListEnd();
    }

    static QString objectName(const TPersistent& obj) {
        if (const auto* c = dynamic_cast<const TComponent*>(&obj); c && !c->Name().isEmpty()) return c->Name();
        return quoted(obj.ClassName());
    }

    // The path is walked part by part through Class properties; a Font property followed by one
    // last part goes to readFontProperty, and any other last part is looked up in the target's
    // properties or offered through DefineProperties. A failure is rethrown as "Error reading
    // Button1.Caption: ...", naming the object reached and the last part.
    void readProperty(TPersistent& obj) {
        const QByteArrayView path = r_.ReadShortStringView();
        TPersistent* target = &obj;
        QString targetName;
        QByteArrayView last = path;
        try {
            qsizetype start = 0;
            for (qsizetype dot = path.indexOf('.'); dot >= 0; dot = path.indexOf('.', start)) {
                const QByteArrayView part = path.sliced(start, dot - start);
                start = dot + 1;
                last = path.sliced(start);
                const PropInfo* p = target->classInfo().findProperty(part);
                // Only a single part after the font, as in "Font.Height", is a font field.
                if (p && p->kind == PropKind::Font && last.indexOf('.') < 0) {
                    targetName = QStringLiteral("TFont");
                    return readFontProperty(*p->getFont(*target), last);
                }
                if (!p || p->kind != PropKind::Class) fail(QStringLiteral("Invalid property path"));
                TPersistent* next = p->getObject(*target);
                if (!next) fail(QStringLiteral("Invalid property path"));
                target = next;
            }
            if (const PropInfo* p = target->classInfo().findProperty(last)) return readValue(*target, *p);
            // Cleared again afterwards, so DefineProperty calls outside readProperty read nothing.
            pending_ = last;
            handled_ = false;
            target->DefineProperties(*this);
            const bool handled = handled_;
            pending_ = {};
            handled_ = false;
            if (!handled) fail(QStringLiteral("Property does not exist"));
        } catch (const platform::UserError& e) {
            // Font errors name "TFont"; others name the component, or its class when it has no
            // name.
            if (targetName.isEmpty()) targetName = objectName(*target);
            fail(QStringLiteral("Error reading %1%2%3: %4").arg(targetName, QStringLiteral("."), quoted(last), e.message()));
        }
    }

    // An identifier must be one the property's map knows; any other value must carry an integer
    // tag.
    int64_t readOrdinal(const PropInfo& p) {
        const ValueTag t = r_.NextValue();
        if (t == vaIdent) {
            const QByteArray ident = r_.ReadIdent();
            if (p.idents)
                if (const auto v = p.idents->valueOf(ident)) return *v;
            invalidValue();
        }
        if (t != vaInt8 && t != vaInt16 && t != vaInt32) invalidValue();
        return r_.ReadInteger();
    }

    uint32_t readSet(const std::vector<QByteArray>& names) {
        if (r_.ReadValue() != vaSet) invalidValue();
        uint32_t mask = 0;
        for (QByteArray name = r_.ReadShortString(); !name.isEmpty(); name = r_.ReadShortString()) {
            const int i = indexOfName(names, name);
            if (i < 0) invalidValue();
            // Names past index 31 are accepted but set no bit.
            if (i <= 31) mask |= 1u << i;
        }
        return mask;
    }

    int64_t readEnumeration(const std::vector<QByteArray>& names) {
        const ValueTag t = r_.NextValue();
        if (t != vaIdent && t != vaNull && t != vaFalse && t != vaTrue && t != vaNil) invalidValue();
        // Returns the index of the name in the list, ignoring case; an unknown name fails.
        const int i = indexOfName(names, r_.ReadIdent());
        if (i < 0) invalidValue();
        return i;
    }

    void readValue(TPersistent& obj, const PropInfo& p) {
        // A stored value for a property that can't be written is an error, not skipped.
        if (!p.writable) fail(QStringLiteral("Property is read-only"));
        // A value the writer leaves out (the declared default; by type a 0 or an empty string)
        // reads as what the new object already holds: what is shown is then what the next save
        // writes, even where the constructor gives another value.
        const auto setOrd = [&](int64_t v) {
            if (!p.defaultValue || *p.defaultValue != v) p.setOrd(obj, v);
        };
        switch (p.kind) {
            case PropKind::Integer: return setOrd(readOrdinal(p));
            case PropKind::Char: {
                if (r_.NextValue() != vaString) invalidValue();
                const QByteArray s = r_.ReadStringBytes();
                if (s.size() != 1) invalidValue();
                return setOrd(uint8_t(s[0]));
            }
            case PropKind::Enumeration: return setOrd(readEnumeration(p.valueNames));
            case PropKind::Set: return setOrd(readSet(p.valueNames));
            case PropKind::Float: {
                // A Single property is stored as a four-byte float, any other as the full form.
                const double v = p.floatType == FloatType::Single ? double(r_.ReadSingleFloat()) : r_.ReadFloat();
                if (v != 0) p.setFloat(obj, v);
                return;
            }
            case PropKind::String: {
                const QString v = r_.ReadString();
                if (!v.isEmpty()) p.setString(obj, v);
                return;
            }
            case PropKind::Int64: {
                const int64_t v = r_.ReadInt64();
                if (v != 0) p.setOrd(obj, v);
                return;
            }
            // A font is only reached through dotted paths, so a bare value for it is invalid.
            case PropKind::Font: invalidValue();
            case PropKind::Method:
                if (r_.ReadValue() != vaNil) invalidValue();  // no root publishes methods
                return;
            case PropKind::Class: {
                // nil clears the object through setObject where there is one, a collection is read
                // into the object the property already holds, and an identifier is kept as a
                // fixup.
                const ValueTag t = r_.NextValue();
                if (t == vaNil) {
                    r_.ReadValue();
                    if (p.setObject) p.setObject(obj, nullptr);
                    return;
                }
                if (t == vaCollection) {
                    auto* coll = dynamic_cast<TCollection*>(p.getObject(obj));
                    if (!coll) invalidValue();
                    return readCollection(*coll);
                }
                if (t == vaIdent && p.setObject) {
                    fixups_.push_back({&obj, &p, r_.ReadIdent()});
                    return;
                }
                invalidValue();
            }
        }
    }

    void readCollection(TCollection& coll) {
        // Consumes the vaCollection tag that readValue only peeked at.
        r_.ReadValue();
        TReader::Nest nest(r_);
        coll.BeginUpdate();
        struct EndUpdate {
            TCollection& c;
            ~EndUpdate() { c.EndUpdate(); }
        } guard{coll};
        // An empty stored collection keeps the items the collection already holds.
        if (!r_.EndOfList()) coll.Clear();
        while (!r_.EndOfList()) {
            const ValueTag t = r_.NextValue();
            // An item may be preceded by an integer, which is read and dropped.
            if (t == vaInt8 || t == vaInt16 || t == vaInt32) r_.ReadInteger();
            r_.ReadListBegin();
            TCollectionItem* item = coll.Add();
            item->BeforeRead();
            readProperties(*item);
        }
        r_.ReadListEnd();
    }

    void readFontProperty(TFont& f, QByteArrayView name) {
        // The position of a name in this list selects the case below; Size is accepted although
        // writeFont never writes it.
        static const std::vector<QByteArray> names{"Charset", "Color", "Height", "Name", "Pitch", "Style", "Size"};
        switch (indexOfName(names, name)) {
            case 0: {
                int64_t v;
                if (r_.NextValue() == vaIdent) {
                    const auto found = charsetIdents().valueOf(r_.ReadIdent());
                    if (!found) invalidValue();
                    v = *found;
                } else {
                    v = r_.ReadInteger();
                }
                // A charset must fit in a byte, 0 to 255.
                if (v < 0 || v > 255) invalidValue();
                return f.SetCharset(uint8_t(v));
            }
            case 1: {
                if (r_.NextValue() == vaIdent) {
                    const auto found = colorIdents().valueOf(r_.ReadIdent());
                    if (!found) invalidValue();
                    return f.SetColor(TColor(*found));
                }
                return f.SetColor(TColor(r_.ReadInteger()));
            }
            case 2: return f.SetHeight(int(r_.ReadInteger()));
            case 3: {
                // An empty name is never written, so it reads as the name the font already has:
                // what is shown is then what the next save writes.
                const QString n = r_.ReadString();
                if (!n.isEmpty()) f.SetName(n);
                return;
            }
            case 4: return f.SetPitch(TFontPitch(readEnumeration(pitchNames())));
            case 5: return f.SetStyle(TFontStyles(readSet(fontStyleNames())));
            case 6: return f.SetSize(int(r_.ReadInteger()));
            default: fail(QStringLiteral("Property does not exist"));
        }
    }

    // Children of children recurse through readChildren but are still inserted into the root, so
    // every name must be unique across the whole tree; a duplicate fails.
    void readChildren() {
        TReader::Nest nest(r_);
        while (!r_.EndOfList()) {
            readPrefix();
            const QByteArray className = r_.ReadShortString();
            const QByteArray name = r_.ReadShortString();
            if (root_->DiscardsChild(className)) {
                // A class the root discards is skipped with its whole subtree, before the registry
                // is asked, so it needs no registered class.
                skipRecordBody();
                continue;
            }
            const ClassInfo& cls = classes_.GetClass(className);
            if (!cls.create) fail(QStringLiteral("Class %1 not found").arg(quoted(className)));
            const QString childName = gbk::decode(name);
            if (root_->FindComponent(childName))
                fail(QStringLiteral("A component named %1 already exists").arg(childName));
            std::unique_ptr<TComponent> created = cls.create();
            TComponent* child = created.get();
            // The root owns the child before its properties are read, so a failure part way still
            // leaves it owned.
            root_->InsertComponent(std::move(created));
            child->SetLoading(true);
            child->SetName(childName);
            readOrder_.push_back(child);
            child->BeforeRead();
            readProperties(*child);
            readChildren();
        }
        r_.ReadListEnd();
    }

    // Skips name-value pairs up to the first list end, then every child record, recursively, up to
    // the second.
    void skipRecordBody() {
        TReader::Nest nest(r_);
        while (!r_.EndOfList()) {
            r_.ReadShortString();
            r_.SkipValue();
        }
        r_.ReadListEnd();
        while (!r_.EndOfList()) {
            readPrefix();
            r_.ReadShortString();
            r_.ReadShortString();
            skipRecordBody();
        }
        r_.ReadListEnd();
    }

    // "Owner", in any case, names the root; any other identifier is looked up part by part from
    // the root, and a reference that finds nothing leaves the property as it was.
    void resolveReferences() {
        for (const Fixup& f : fixups_) {
            TComponent* target = nullptr;
            const QString ident = gbk::decode(f.ident);
            if (ident.compare(QStringLiteral("Owner"), Qt::CaseInsensitive) == 0) {
                target = root_;
            } else {
                target = root_;
                for (const QString& part : ident.split(QLatin1Char('.'))) {
                    target = target ? target->FindComponent(part) : nullptr;
                }
            }
            if (target) f.prop->setObject(*f.object, target);
        }
    }

    TReader r_;
    const ClassRegistry& classes_;
    TComponent* root_ = nullptr;
    std::vector<TComponent*> readOrder_;
    std::vector<Fixup> fixups_;
    QByteArrayView pending_;
    bool handled_ = false;
};

// Reads the rest of the device into memory; on a device that can seek, the position is left just
// after the record, and on a sequential one all the rest is consumed.
std::unique_ptr<TComponent> readFromDevice(QIODevice& stream, const ClassRegistry& classes,
                                           const ClassInfo* expected) {
    const qint64 start = stream.pos();
    const QByteArray bytes = stream.readAll();
    ComponentReader reader(bytes, classes);
    auto root = reader.readRoot(expected);
    // Leave the stream just after the record so that other data may follow it.
    if (!stream.isSequential()) stream.seek(start + reader.position());
    return root;
}

}  // namespace

// The whole stream is built in one buffer and returned.
QByteArray WriteComponent(const TComponent& root) {
    QByteArray out;
    ComponentWriter writer(out);
    writer.writeRoot(root);
    writer.flush();
    return out;
}

// Blocks go to the device through the sink; a short write throws EStreamError, and the final flush
// sends what remains.
void WriteComponent(QIODevice& stream, const TComponent& root) {
    QByteArray block;
    ComponentWriter writer(block);
    writer.setSink([&stream](const QByteArray& bytes) {
        if (stream.write(bytes) != bytes.size()) throw EStreamError(QStringLiteral("Stream write error"));
    });
    writer.writeRoot(root);
    writer.flush();
}

// The root must be a TComponent; consumed, when given, receives the bytes the record took.
std::unique_ptr<TComponent> ReadComponent(QByteArrayView bytes, const ClassRegistry& classes, qsizetype* consumed) {
    return ReadComponentOf(bytes, classes, TComponent::StaticClassInfo(), consumed);
}

// No class check on the root.
std::unique_ptr<TComponent> ReadComponent(QIODevice& stream, const ClassRegistry& classes) {
    return readFromDevice(stream, classes, nullptr);
}

std::unique_ptr<TComponent> ReadComponentOf(QByteArrayView bytes, const ClassRegistry& classes,
                                            const ClassInfo& expected, qsizetype* consumed) {
    ComponentReader reader(bytes, classes);
    auto root = reader.readRoot(&expected);
    if (consumed) *consumed = reader.position();
    return root;
}

std::unique_ptr<TComponent> ReadComponentOf(QIODevice& stream, const ClassRegistry& classes,
                                            const ClassInfo& expected) {
    return readFromDevice(stream, classes, &expected);
}

}  // namespace streams
