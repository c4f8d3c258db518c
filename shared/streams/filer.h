#pragma once
// Value-level reading and writing of component streams, and the define-properties hook.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace streams {

class TReader;
class TWriter;

// Value tags of the stream.
enum ValueTag : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
    vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19
};

// What a class's DefineProperties sees: the writer asks for entries to write, the reader
// offers the one entry it has just met.
class TFiler {
public:
    virtual ~TFiler() = default;
    virtual void DefineProperty(const char* name, const std::function<void(TReader&)>& read,
                                const std::function<void(TWriter&)>& write, bool hasData) = 0;
    // Binary entries: the reader hands over exactly the stored bytes; the writer appends them.
    virtual void DefineBinaryProperty(const char* name, const std::function<void(QByteArrayView)>& read,
                                      const std::function<void(QByteArray&)>& write, bool hasData) = 0;
};

class TWriter {
public:
    explicit TWriter(QByteArray& out) : out_(out) {}
    void WriteValue(ValueTag tag) { WriteByte(tag); }
    void WriteInteger(int64_t value);  // smallest tag; beyond 32 bits tag 19
    void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
    void WriteFloat(double value);     // tag 5, 80-bit
    void WriteString(const QString& text);        // GBK bytes, tag 6 or 12
    void WriteStringBytes(QByteArrayView bytes);
    void WriteWideString(const QString& text);    // tag 18, UTF-16LE
    void WriteIdent(QByteArrayView ident);        // False/True/Null/nil become their tags
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    void WriteBinary(QByteArrayView bytes);
    void WriteShortString(QByteArrayView bytes);  // cut to 255 bytes
    void WriteByte(uint8_t b) {
        room(1);
        out_.append(char(b));
    }
    void WriteRaw(const void* data, qsizetype size) {
        room(size);
        out_.append(static_cast<const char*>(data), size);
    }
    // With a sink, the buffered bytes go to it whenever a block is full and at Flush.
    void SetSink(std::function<void(const QByteArray&)> sink) { sink_ = std::move(sink); }
    // Hands the buffered bytes to the sink, or without one joins the pieces set aside so that
    // the buffer holds the whole stream.
    void Flush();

private:
    static constexpr qsizetype kBlock = 64 * 1024;
    // Without a sink, a buffer past this size is set aside and a fresh piece begun, and the
    // pieces are joined once at Flush: growing one buffer by doubling would copy it each time
    // and, past the allocator's mapping threshold, fault every copy in afresh.
    static constexpr qsizetype kPiece = 1024 * 1024;
    void room(qsizetype n) {
        if (sink_ && out_.size() + n > kBlock) Flush();
        if (out_.capacity() - out_.size() < n) grow(n);
    }
    void grow(qsizetype n);
    QByteArray& out_;
    std::vector<QByteArray> pieces_;
    std::function<void(const QByteArray&)> sink_;
};

class TReader {
public:
    TReader(const char* data, qsizetype size) : begin_(data), p_(data), end_(data + size) {}
    qsizetype Position() const { return p_ - begin_; }
    qsizetype Remaining() const { return end_ - p_; }

    ValueTag NextValue() const;  // peeks; "Stream read error" at the end
    ValueTag ReadValue();
    int64_t ReadInteger();       // tags 2, 3, 4; else "Invalid property value"
    int64_t ReadInt64();         // tag 19 or an integer tag
    bool ReadBoolean();
    double ReadFloat();          // tag 5 or an integer tag
    float ReadSingleFloat();     // as ReadFloat, rounded once straight to single
    QString ReadString();        // tags 6, 12, 18
    QByteArray ReadStringBytes();
    QByteArray ReadIdent();      // tag 7, or tags 0, 8, 9, 13 as "Null", "False", "True", "nil"
    void ReadListBegin();
    bool EndOfList() const { return NextValue() == vaNull; }
    void ReadListEnd();
    void SkipValue();            // any value, nested lists and collections included
    QByteArray ReadShortString();
    QByteArrayView ReadShortStringView();  // valid while the stream's bytes are
    uint8_t ReadByte();
    int32_t ReadInt32Raw();
    const char* ReadBytes(qsizetype count);  // checked against what remains

    // Nesting guard shared by every recursive step of one read.
    class Nest {
    public:
        explicit Nest(TReader& r);
        ~Nest() { --r_.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        TReader& r_;
    };

private:
    void need(qsizetype n) const;
    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_ = 0;
};

// Nesting of lists, collections, object paths and child records allowed in one stream.
constexpr int kMaxStreamNesting = 64;

}  // namespace streams
