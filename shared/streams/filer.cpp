/*
 * Encodes and decodes the tagged values of a component stream, each a one-byte tag followed by a
 * little-endian payload. TWriter appends into the caller's QByteArray. With a sink it hands over
 * 64 KiB blocks. Without one it sets aside 1 MiB pieces, so the caller's buffer holds only the
 * latest piece until Flush joins them. TReader moves a cursor over a fixed byte range and checks
 * every read against what remains. A failure throws EReadError: "Stream read error" when bytes run
 * out, "Invalid property value" on an unexpected tag. SkipValue and Nest share the depth counter
 * that bounds recursion.
 */
#include "filer.h"

#include <cstring>
#include <sys/mman.h>

#include "codec.h"
#include "extended.h"
#include "metadata.h"

namespace streams {
namespace {

const char* const kReadError = "Stream read error";
const char* const kInvalidValue = "Invalid property value";

// Every reader error goes through here, so no read returns a value after a failure.
[[noreturn]] void fail(const char* message) { throw EReadError(QString::fromLatin1(message)); }

template <class T>
void appendLE(TWriter& w, T v) {
    char b[sizeof(T)];
    // Converting through uint64_t keeps the two's-complement low bytes of a negative value, and
    // the output is lowest byte first on any host; for example int16_t(-2) gives FE FF.
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = char(uint64_t(v) >> (8 * i));
    w.WriteRaw(b, sizeof(T));
}

template <class T>
T loadLE(const char* p) {
    uint64_t v = 0;
    // Truncating back to T restores the sign: FE FF read as int16_t is 0xFFFE, which is -2.
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(uint8_t(p[i])) << (8 * i);
    return T(v);
}

// Most stored text is ASCII; only the rest goes through the codec.
QByteArray encodeText(const QString& text) {
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char* d = out.data();
    // Copies each code unit as one byte; the first unit at or above 0x80 drops this partial copy
    // and encodes the whole text with the codec.
    for (qsizetype i = 0; i < n; ++i) {
        if (u[i] >= 0x80) return gbk::encode(text);
        d[i] = char(u[i]);
    }
    return out;
}

QString decodeText(const char* p, qsizetype n) {
    // Bytes all below 0x80 mean the same in Latin-1 and ASCII; any higher byte sends the whole
    // range to the GBK decoder.
    for (qsizetype i = 0; i < n; ++i)
        if (uint8_t(p[i]) >= 0x80) return gbk::decode(p, n);
    return QString::fromLatin1(p, n);
}

}  // namespace

// ---- TWriter ----------------------------------------------------------------------------------

// Large pieces are set aside (the caller's buffer object then starts afresh); small ones grow
// geometrically, since appending alone may reallocate to the exact size.
void TWriter::grow(qsizetype n) {
    // Only without a sink: a buffer that has reached kPiece moves into pieces_ and is replaced by
    // a fresh one with room for at least the request plus 4096 bytes, so a 10-byte write reserves
    // 1 MiB + 4096.
    if (!sink_ && out_.size() >= kPiece) {
        pieces_.push_back(std::move(out_));
        out_ = QByteArray();
        out_.reserve(std::max(kPiece, n) + 4096);
        return;
    }
    // Otherwise capacity at least doubles, or grows further if the request alone needs more.
    out_.reserve(std::max(out_.capacity() * 2, out_.size() + n + 4096));
}

void TWriter::Flush() {
    if (sink_) {
        if (!out_.isEmpty()) sink_(out_);
        // resize(0) keeps the capacity, so the next block reuses the same allocation.
        out_.resize(0);
        return;
    }
    // With nothing set aside, the caller's buffer already holds the whole stream.
    if (pieces_.empty()) return;
    qsizetype total = out_.size();
    for (const QByteArray& p : pieces_) total += p.size();
    QByteArray whole;
    whole.reserve(total);
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    // A buffer this large is freshly mapped: bringing it in at once and by large pages is far
    // cheaper than a fault for each small page as it is filled. Hints only (older systems
    // refuse them); the bytes are the same either way.
    if (total >= 8 * kPiece) {
        const auto page = uintptr_t(4096);
        // madvise needs a page-aligned start, so the range is rounded inward to whole 4096-byte
        // pages at both ends.
        const auto from = (uintptr_t(whole.data()) + page - 1) & ~(page - 1);
        const auto to = (uintptr_t(whole.data()) + uintptr_t(total)) & ~(page - 1);
        if (to > from) {
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
            madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
        }
    }
#endif
    // The pieces were set aside in write order, and the current buffer holds the newest bytes, so
    // it goes last.
    for (const QByteArray& p : pieces_) whole.append(p);
    whole.append(out_);
    pieces_.clear();
    out_ = std::move(whole);
}

void TWriter::WriteInteger(int64_t v) {
    // Picks the shortest form that holds the value: 127 becomes 02 7F, 200 becomes 03 C8 00, and
    // anything beyond 32 bits takes the 8-byte tag.
    if (v >= -128 && v <= 127) {
        WriteValue(vaInt8);
        WriteByte(uint8_t(int8_t(v)));
    } else if (v >= -32768 && v <= 32767) {
        WriteValue(vaInt16);
        appendLE(*this, int16_t(v));
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        WriteValue(vaInt32);
        appendLE(*this, int32_t(v));
    } else {
        WriteValue(vaInt64);
        appendLE(*this, v);
    }
}

void TWriter::WriteFloat(double value) {
    WriteValue(vaExtended);
    const Extended80 e = toExtended(value);
    // The 10 bytes are the 8-byte significand, lowest byte first, then the sign and exponent.
    WriteRaw(e.data(), 10);
}

void TWriter::WriteString(const QString& text) {
    const qsizetype n = text.size();
    if (n < 256) {  // short ASCII text goes straight into the buffer
        const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
        qsizetype i = 0;
        while (i < n && u[i] < 0x80) ++i;
        if (i == n) {
            // room runs before the tag is appended, so a sink flush can never split the tag from
            // its length and text.
            room(2 + n);
            out_.append(char(vaString));
            out_.append(char(uint8_t(n)));
            const qsizetype at = out_.size();
            out_.resize(at + n);
            char* d = out_.data() + at;
            for (qsizetype k = 0; k < n; ++k) d[k] = char(u[k]);
            return;
        }
        // The length byte is written as a placeholder and patched once the encoded size is known;
        // 100 two-byte characters give 200 bytes, which still fits the short form.
        if (n < 128) {  // likely short once encoded too: encoded in place, its length set after
            room(2 + 2 * n);
            const qsizetype at = out_.size();
            out_.append(char(vaString));
            out_.append('\0');
            gbk::appendEncoded(text, out_);
            const qsizetype len = out_.size() - at - 2;
            if (len < 256) {
                out_[at + 1] = char(uint8_t(len));
                return;
            }
            // Truncating at the tag removes the tag and the placeholder, so the fallback below
            // writes the whole value again with the long tag.
            out_.truncate(at);  // four-byte forms made it long: it takes the long tag
        }
    }
    WriteStringBytes(encodeText(text));
}

void TWriter::WriteStringBytes(QByteArrayView bytes) {
    // For example, 300 bytes are written as 0C 2C 01 00 00 followed by the bytes.
    if (bytes.size() < 256) {
        WriteValue(vaString);
        WriteByte(uint8_t(bytes.size()));
    } else {
        WriteValue(vaLString);
        appendLE(*this, int32_t(bytes.size()));
    }
    WriteRaw(bytes.data(), bytes.size());
}

void TWriter::WriteWideString(const QString& text) {
    WriteValue(vaWString);
    // The count is in UTF-16 code units, and each unit takes two bytes.
    appendLE(*this, int32_t(text.size()));
    room(text.size() * 2);
    for (const QChar c : text) appendLE(*this, uint16_t(c.unicode()));
}

void TWriter::WriteIdent(QByteArrayView ident) {
    // The match ignores case, so "TRUE" is written as vaTrue and reads back as "True".
    if (ident.compare("False", Qt::CaseInsensitive) == 0) WriteValue(vaFalse);
    else if (ident.compare("True", Qt::CaseInsensitive) == 0) WriteValue(vaTrue);
    else if (ident.compare("Null", Qt::CaseInsensitive) == 0) WriteValue(vaNull);
    else if (ident.compare("nil", Qt::CaseInsensitive) == 0) WriteValue(vaNil);
    else {
        WriteValue(vaIdent);
        WriteShortString(ident);
    }
}

void TWriter::WriteBinary(QByteArrayView bytes) {
    WriteValue(vaBinary);
    appendLE(*this, int32_t(bytes.size()));
    WriteRaw(bytes.data(), bytes.size());
}

void TWriter::WriteShortString(QByteArrayView bytes) {
    // Longer input is cut to 255 bytes without any error.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 255);
    WriteByte(uint8_t(n));
    WriteRaw(bytes.data(), n);
}

// ---- TReader ----------------------------------------------------------------------------------

void TReader::need(qsizetype n) const {
    // A negative n, such as a stored 32-bit length of -1, fails here; comparing the remaining
    // count avoids forming a pointer past end_.
    if (n < 0 || end_ - p_ < n) fail(kReadError);
}

const char* TReader::ReadBytes(qsizetype count) {
    need(count);
    const char* p = p_;
    p_ += count;
    return p;
}

uint8_t TReader::ReadByte() { return uint8_t(*ReadBytes(1)); }
int32_t TReader::ReadInt32Raw() { return loadLE<int32_t>(ReadBytes(4)); }

ValueTag TReader::NextValue() const {
    need(1);
    return ValueTag(uint8_t(*p_));
}

ValueTag TReader::ReadValue() { return ValueTag(ReadByte()); }

QByteArrayView TReader::ReadShortStringView() {
    const uint8_t n = ReadByte();
    return QByteArrayView(ReadBytes(n), n);
}

QByteArray TReader::ReadShortString() {
    const uint8_t n = ReadByte();
    const char* p = ReadBytes(n);
    return QByteArray(p, n);
}

int64_t TReader::ReadInteger() {
    switch (NextValue()) {
        // NextValue only peeks, so ++p_ steps over the tag; on any other tag the cursor stays on
        // it when the read fails.
        case vaInt8: ++p_; return int8_t(*ReadBytes(1));
        case vaInt16: ++p_; return loadLE<int16_t>(ReadBytes(2));
        case vaInt32: ++p_; return loadLE<int32_t>(ReadBytes(4));
        default: fail(kInvalidValue);
    }
}

int64_t TReader::ReadInt64() {
    // Accepts the 8-byte tag here and otherwise falls back to the shorter integer tags.
    if (NextValue() == vaInt64) {
        ++p_;
        return loadLE<int64_t>(ReadBytes(8));
    }
    return ReadInteger();
}

bool TReader::ReadBoolean() {
    const ValueTag t = ReadValue();
    if (t == vaTrue) return true;
    if (t == vaFalse) return false;
    fail(kInvalidValue);
}

static Extended80 extendedAt(const char* p) {
    Extended80 e;
    std::memcpy(e.data(), p, 10);
    return e;
}

double TReader::ReadFloat() {
    if (NextValue() == vaExtended) {
        ++p_;
        return extendedToDouble(extendedAt(ReadBytes(10)));
    }
    // An integer tag is read and converted; any other tag fails inside ReadInteger.
    return double(ReadInteger());
}

float TReader::ReadSingleFloat() {
    if (NextValue() == vaExtended) {
        ++p_;
        return extendedToSingle(extendedAt(ReadBytes(10)));
    }
    return float(ReadInteger());
}

QByteArray TReader::ReadStringBytes() {
    switch (NextValue()) {
        case vaString: {
            ++p_;
            const uint8_t n = ReadByte();
            return QByteArray(ReadBytes(n), n);
        }
        case vaLString: {
            ++p_;
            const int32_t n = ReadInt32Raw();
            return QByteArray(ReadBytes(n), n);
        }
        case vaWString: {
            ++p_;
            const int32_t n = ReadInt32Raw();
            // The count is checked before the QString is allocated, so a stored count can never
            // ask for more memory than the stream could fill.
            if (n < 0 || n > Remaining() / 2) fail(kReadError);
            const char* p = ReadBytes(qsizetype(n) * 2);
            QString s(n, Qt::Uninitialized);
            for (int32_t i = 0; i < n; ++i) s[i] = QChar(loadLE<uint16_t>(p + 2 * i));
            // Wide text is converted to GBK, so callers get one byte encoding whichever of the
            // three tags was stored.
            return gbk::encode(s);
        }
        default: fail(kInvalidValue);
    }
}

QString TReader::ReadString() {
    // Wide text is returned as it is, without a round trip through GBK.
    if (NextValue() == vaWString) {
        ++p_;
        const int32_t n = ReadInt32Raw();
        if (n < 0 || n > Remaining() / 2) fail(kReadError);
        const char* p = ReadBytes(qsizetype(n) * 2);
        QString s(n, Qt::Uninitialized);
        for (int32_t i = 0; i < n; ++i) s[i] = QChar(loadLE<uint16_t>(p + 2 * i));
        return s;
    }
    if (NextValue() == vaString) {  // the common case, without a temporary
        ++p_;
        const uint8_t n = ReadByte();
        return decodeText(ReadBytes(n), n);
    }
    // Any remaining case, including tag 12, goes through ReadStringBytes, which either decodes it
    // or fails.
    const QByteArray b = ReadStringBytes();
    return decodeText(b.constData(), b.size());
}

QByteArray TReader::ReadIdent() {
    switch (ReadValue()) {
        case vaIdent: return ReadShortString();
        case vaFalse: return "False";
        case vaTrue: return "True";
        case vaNull: return "Null";
        case vaNil: return "nil";
        default: fail(kInvalidValue);
    }
}

void TReader::ReadListBegin() {
    if (ReadValue() != vaList) fail(kInvalidValue);
}

void TReader::ReadListEnd() {
    if (ReadValue() != vaNull) fail(kInvalidValue);
}

TReader::Nest::Nest(TReader& r) : r_(r) {
    // A throwing constructor never runs the destructor, so the increment is undone here before
    // failing.
    if (++r_.depth_ > kMaxStreamNesting) {
        --r_.depth_;
        fail("Invalid stream format");
    }
}

void TReader::SkipValue() {
    const ValueTag t = ReadValue();
    switch (t) {
        case vaNull: case vaFalse: case vaTrue: case vaNil: return;
        case vaList: {
            Nest nest(*this);
            while (!EndOfList()) SkipValue();
            ReadListEnd();
            return;
        }
        case vaInt8: ReadBytes(1); return;
        case vaInt16: ReadBytes(2); return;
        case vaInt32: case vaSingle: ReadBytes(4); return;
        case vaExtended: ReadBytes(10); return;
        case vaCurrency: case vaDate: case vaInt64: ReadBytes(8); return;
        case vaString: case vaIdent: ReadBytes(ReadByte()); return;
        case vaBinary: case vaLString: ReadBytes(ReadInt32Raw()); return;
        case vaWString: {
            const int32_t n = ReadInt32Raw();
            if (n < 0 || n > Remaining() / 2) fail(kReadError);
            ReadBytes(qsizetype(n) * 2);
            return;
        }
        case vaSet:
            // A set is a run of short strings ended by a zero length byte.
            for (uint8_t n = ReadByte(); n != 0; n = ReadByte()) ReadBytes(n);
            return;
        case vaCollection: {
            Nest nest(*this);
            while (!EndOfList()) {
                const ValueTag n = NextValue();
                // A collection item may start with an integer, which is skipped before the item's
                // list of name and value pairs.
                if (n == vaInt8 || n == vaInt16 || n == vaInt32) ReadInteger();
                ReadListBegin();
                while (!EndOfList()) {  // property entries: name, value
                    ReadShortString();
                    SkipValue();
                }
                ReadListEnd();
            }
            ReadListEnd();
            return;
        }
    }
    // Every handled tag returns above, so only unknown tag bytes reach this failure.
    fail(kInvalidValue);
}

}  // namespace streams
