#include "codec.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace gbk {
namespace {

// iconv is not thread-safe per handle, and opening one costs far more than converting a
// caption, so each thread keeps one descriptor per direction and resets it before each use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv does not support GB18030");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

    // Converts as much as possible; an invalid input sequence is handed to onInvalid,
    // which returns how many input bytes to skip and appends a replacement itself.
    template <typename OnInvalid>
    void run(const char* in, size_t inLen, std::vector<char>& out, OnInvalid onInvalid) {
        reset();
        char* src = const_cast<char*>(in);
        size_t left = inLen;
        size_t used = out.size();
        out.resize(used + inLen * 4 + 16);
        while (left > 0) {
            char* dst = out.data() + used;
            size_t room = out.size() - used;
            const size_t r = iconv(cd_, &src, &left, &dst, &room);
            used = dst - out.data();
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (truncated sequence at the end)
            reset();
            out.resize(used);
            const size_t skip = onInvalid(src, left, out);
            src += skip;
            left -= skip;
            used = out.size();
            out.resize(used + left * 4 + 16);
        }
        out.resize(used);
    }

    // One complete conversion without replacements: false on any invalid or cut sequence.
    bool exact(const char* in, size_t inLen, char* out, size_t outRoom, size_t* outLen) {
        reset();
        char* src = const_cast<char*>(in);
        char* dst = out;
        size_t left = inLen;
        size_t room = outRoom;
        if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return false;
        *outLen = outRoom - room;
        return true;
    }

private:
    iconv_t cd_;
};

// Plain pointers, so they stay readable until the thread is gone; the closer runs at the
// thread's end and leaves any later call (a destructor at exit) a converter of its own.
struct ThreadConverters {
    Converter* encoder = nullptr;
    Converter* decoder = nullptr;
    bool closed = false;
};
thread_local ThreadConverters threadConverters;

struct Closer {
    ~Closer() {
        delete threadConverters.encoder;
        delete threadConverters.decoder;
        threadConverters = {nullptr, nullptr, true};
    }
};

template <typename Use>
void withConverter(bool toGbk, Use use) {
    const char* to = toGbk ? "GB18030" : "UTF-16LE";
    const char* from = toGbk ? "UTF-16LE" : "GB18030";
    if (threadConverters.closed) {
        Converter once(to, from);
        return use(once);
    }
    Converter*& slot = toGbk ? threadConverters.encoder : threadConverters.decoder;
    if (!slot) {
        thread_local Closer closer;
        slot = new Converter(to, from);
    }
    use(*slot);
}

constexpr char16_t kEuro = 0x20AC;  // the single byte 0x80 in code page 936

// Private-use stand-ins that code page 936 gives to byte pairs where GB18030 now has a
// standard character (A8 BC: U+E7C7 there, U+1E3F here; A6 D9: U+E78D there, U+FE10 here).
// iconv writes the stand-ins in four bytes or not at all; they are written as code page 936
// does, as their pair, which reads back as the standard character. Runs of consecutive units
// on consecutive codes.
struct StandInRun {
    char16_t unit;
    uint16_t code;
    uint16_t count;
};
constexpr StandInRun kStandIns[] = {
    {0xE76C, 0xA2E3, 1}, {0xE78D, 0xA6D9, 7},  {0xE794, 0xA6EC, 2},  {0xE796, 0xA6F3, 1},
    {0xE7C7, 0xA8BC, 1}, {0xE7C8, 0xA8BF, 1},  {0xE7E7, 0xA989, 13}, {0xE815, 0xFE50, 47},
    {0xE844, 0xFE80, 33},
};
uint16_t standInPair(char16_t unit) {
    if (unit < 0xE76C || unit > 0xE864) return 0;
    for (const StandInRun& r : kStandIns)
        if (unit >= r.unit && unit < r.unit + r.count) return uint16_t(r.code + (unit - r.unit));
    return 0;
}
// The one pair that code page 936 and GB18030 read differently without a standard character
// taking a stand-in's place: A2 E3 is U+E76C there and the euro sign here, whose byte in code
// page 936 is 0x80. It reads as code page 936 reads it, so that it is written back as it was.
constexpr uint16_t kStandInEuroPair = 0xA2E3;
constexpr char16_t kStandInEuroUnit = 0xE76C;

// Every two-byte character and ASCII, as iconv converts them one by one. A code unit or byte
// pair iconv does not convert exactly so (four-byte forms, surrogates, invalid bytes) has no
// entry, and a string holding one goes through iconv whole.
struct Tables {
    bool usable = false;
    bool euroByteInvalid = false;          // iconv refuses the lone byte 0x80
    std::array<uint16_t, 65536> toGbk{};   // code unit -> lead << 8 | trail
    std::array<char16_t, 65536> fromGbk{}; // lead << 8 | trail -> code unit
};

std::unique_ptr<Tables> buildTables() {
    auto t = std::make_unique<Tables>();
    Converter enc("GB18030", "UTF-16LE");
    Converter dec("UTF-16LE", "GB18030");
    char16_t unit[4];
    char bytes[8];
    size_t n = 0;
    for (int c = 0; c < 0x80; ++c) {  // ASCII must be itself both ways
        const char b = char(c);
        const char16_t u = char16_t(c);
        if (!dec.exact(&b, 1, reinterpret_cast<char*>(unit), sizeof unit, &n) || n != 2 || unit[0] != u)
            return t;
        if (!enc.exact(reinterpret_cast<const char*>(&u), 2, bytes, sizeof bytes, &n) || n != 1 || bytes[0] != b)
            return t;
    }
    const char euro = char(0x80);
    t->euroByteInvalid = !dec.exact(&euro, 1, reinterpret_cast<char*>(unit), sizeof unit, &n);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            if (!dec.exact(pair, 2, reinterpret_cast<char*>(unit), sizeof unit, &n) || n != 2) continue;
            const char16_t u = unit[0];
            if (u == 0) continue;  // 0 marks "no entry"
            const uint16_t code = uint16_t(lead << 8 | trail);
            t->fromGbk[code] = u;
            if (u >= 0x80 && u != kEuro && enc.exact(reinterpret_cast<const char*>(&u), 2, bytes, sizeof bytes, &n) && n == 2 &&
                bytes[0] == pair[0] && bytes[1] == pair[1])
                t->toGbk[u] = code;
        }
    }
    for (const StandInRun& r : kStandIns)
        for (uint16_t i = 0; i < r.count; ++i) t->toGbk[r.unit + i] = uint16_t(r.code + i);
    t->fromGbk[kStandInEuroPair] = kStandInEuroUnit;
    t->usable = true;
    return t;
}

const Tables& tables() {
    // Never freed, so that text converted by destructors at exit still finds it.
    static const Tables* const t = buildTables().release();
    return *t;
}

// Table path: writes into out (room for two bytes per unit) and returns the length, or -1 when
// some unit needs iconv.
qsizetype encodeFast(const char16_t* u, qsizetype n, char* out) {
    const Tables& t = tables();
    if (!t.usable) return -1;
    char* d = out;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c == kEuro) {
            *d++ = char(0x80);
        } else if (const uint16_t code = t.toGbk[c]) {
            *d++ = char(code >> 8);
            *d++ = char(code & 0xFF);
        } else {
            return -1;
        }
    }
    return d - out;
}

// Table path: writes into out (room for one unit per byte) and returns the units written, or
// -1 when some byte needs iconv.
qsizetype decodeFast(const uint8_t* p, qsizetype n, char16_t* out) {
    const Tables& t = tables();
    if (!t.usable) return -1;
    char16_t* d = out;
    for (qsizetype i = 0; i < n; ++i) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            *d++ = b;
        } else if (b == 0x80 && t.euroByteInvalid) {
            *d++ = kEuro;
        } else if (i + 1 < n && t.fromGbk[uint16_t(b << 8 | p[i + 1])]) {
            *d++ = t.fromGbk[uint16_t(b << 8 | p[i + 1])];
            ++i;
        } else {
            return -1;
        }
    }
    return d - out;
}

}  // namespace

QByteArray encodeWithIconv(QStringView text) {
    if (text.isEmpty()) return {};
    std::vector<char> out;
    withConverter(true, [&](Converter& c) {
        auto convert = [&](QStringView part) {
            if (part.isEmpty()) return;
            c.run(reinterpret_cast<const char*>(part.utf16()), static_cast<size_t>(part.size()) * 2,
                  out, [](const char*, size_t left, std::vector<char>& o) -> size_t {
                      // A lone surrogate has no encoded form: write "?" rather than stop.
                      o.push_back('?');
                      return left >= 2 ? 2 : left;
                  });
        };
        // The euro sign is the single byte 0x80 in code page 936 (GB18030 would write A2 E3),
        // and a stand-in is its code page 936 pair: both go around iconv.
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            const uint16_t code = u == kEuro ? 0x80 : standInPair(u);
            if (!code) continue;
            convert(text.sliced(from, i - from));
            if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
            from = i + 1;
        }
        convert(text.sliced(from));
    });
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

namespace {
// How many bytes iconv takes as the sequence at p[i]: a pair or four-byte form it converts,
// else the one byte it refuses.
qsizetype sequenceLength(Converter& c, const uint8_t* p, qsizetype n, qsizetype i) {
    if (p[i] < 0x81 || p[i] == 0xFF || i + 1 >= n) return 1;
    char units[8];
    size_t written = 0;
    const bool four = p[i + 1] >= 0x30 && p[i + 1] <= 0x39;
    const qsizetype len = four ? 4 : 2;
    if (i + len > n) return 1;
    return c.exact(reinterpret_cast<const char*>(p + i), size_t(len), units, sizeof units, &written) ? len : 1;
}
}  // namespace

QString decodeWithIconv(const char* data, qsizetype size) {
    if (size <= 0) return {};
    std::vector<char> out;
    withConverter(false, [&](Converter& c) {
        auto convert = [&](const char* at, qsizetype n) {
            if (n <= 0) return;
            c.run(at, static_cast<size_t>(n), out, [](const char* bad, size_t, std::vector<char>& o) -> size_t {
                // 0x80 is the euro sign of code page 936; any other byte that starts no valid
                // sequence becomes U+FFFD and the rest still decodes.
                const bool euro = static_cast<unsigned char>(*bad) == 0x80;
                o.push_back(static_cast<char>(euro ? 0xAC : 0xFD));
                o.push_back(static_cast<char>(euro ? 0x20 : 0xFF));
                return 1;
            });
        };
        // A2 E3 reads as code page 936 reads it; found where a sequence begins.
        const QByteArrayView bytes(data, size);
        if (!bytes.contains(QByteArrayView("\xA2\xE3"))) return convert(data, size);
        const auto* p = reinterpret_cast<const uint8_t*>(data);
        qsizetype from = 0;
        for (qsizetype i = 0; i < size;) {
            const qsizetype len = sequenceLength(c, p, size, i);
            if (len == 2 && uint16_t(p[i] << 8 | p[i + 1]) == kStandInEuroPair) {
                convert(data + from, i - from);
                out.push_back(static_cast<char>(kStandInEuroUnit & 0xFF));
                out.push_back(static_cast<char>(kStandInEuroUnit >> 8));
                from = i + 2;
            }
            i += len;
        }
        convert(data + from, size - from);
    });
    return QString(reinterpret_cast<const QChar*>(out.data()),
                   static_cast<qsizetype>(out.size() / 2));
}

void appendEncoded(QStringView text, QByteArray& out) {
    if (text.isEmpty()) return;
    // Sized for the table path, where every unit but ASCII and the euro sign takes two bytes.
    qsizetype size = text.size();
    for (const QChar c : text) size += c.unicode() >= 0x80 && c.unicode() != kEuro;
    const qsizetype at = out.size();
    out.resize(at + size);
    if (encodeFast(text.utf16(), text.size(), out.data() + at) == size) return;
    out.resize(at);
    out += encodeWithIconv(text);
}

QByteArray encode(const QString& text) {
    QByteArray out;
    appendEncoded(text, out);
    return out;
}

QString decode(const char* data, qsizetype size) {
    if (size <= 0) return {};
    // Sized for the table path, where every byte above 0x80 leads a pair.
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    qsizetype units = 0;
    for (qsizetype i = 0; i < size; ++i, ++units) i += p[i] > 0x80;
    QString out(units, Qt::Uninitialized);
    if (decodeFast(p, size, reinterpret_cast<char16_t*>(out.data())) == units) return out;
    return decodeWithIconv(data, size);
}

QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

qsizetype byteLength(const QString& text) { return encode(text).size(); }

bool isStandInPair(char lead, char trail) {
    const uint16_t code = uint16_t(uint8_t(lead) << 8 | uint8_t(trail));
    for (const StandInRun& r : kStandIns)
        if (code >= r.code && code < r.code + r.count) return true;
    return false;
}

bool isPureGbk(const QString& text) {
    const QByteArray b = encode(text);
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c <= 0x80) continue;
        // A second byte of 0x30..0x39 marks GB18030's four-byte form: no GBK equivalent.
        const auto d = i + 1 < b.size() ? static_cast<unsigned char>(b[i + 1]) : 0;
        if (d >= 0x30 && d <= 0x39) return false;
        ++i;
    }
    // A stand-in's pair reads back as the standard character, a lone surrogate as "?".
    return decode(b) == text;
}

}  // namespace gbk
