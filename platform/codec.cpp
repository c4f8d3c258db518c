#include "codec.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <QList>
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

// Private-use stand-ins that code page 936 gives to byte pairs of its user-defined and
// compatibility areas. iconv's GB18030 reads those pairs as the standard characters that have
// since replaced the stand-ins (A6 D9 as U+FE10) and has no form for the stand-ins at all;
// they are written as their pair, which every GBK reader takes for the same character.
struct PrivateUsePair {
    char16_t unit;
    uint16_t code;
};
constexpr PrivateUsePair kPrivateUsePairs[] = {
    {0xE78D, 0xA6D9}, {0xE78E, 0xA6DA}, {0xE78F, 0xA6DB}, {0xE790, 0xA6DC}, {0xE791, 0xA6DD},
    {0xE792, 0xA6DE}, {0xE793, 0xA6DF}, {0xE794, 0xA6EC}, {0xE795, 0xA6ED}, {0xE796, 0xA6F3},
    {0xE816, 0xFE51}, {0xE817, 0xFE52}, {0xE818, 0xFE53}, {0xE81E, 0xFE59}, {0xE826, 0xFE61},
    {0xE82B, 0xFE66}, {0xE82C, 0xFE67}, {0xE831, 0xFE6C}, {0xE832, 0xFE6D}, {0xE83B, 0xFE76},
    {0xE843, 0xFE7E}, {0xE854, 0xFE90}, {0xE855, 0xFE91}, {0xE864, 0xFEA0},
};
uint16_t privateUsePair(char16_t unit) {
    for (const PrivateUsePair& p : kPrivateUsePairs)
        if (p.unit == unit) return p.code;
    return 0;
}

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
    // Where iconv writes these stand-ins itself, the loop above took its bytes already.
    for (const PrivateUsePair& p : kPrivateUsePairs)
        if (!t->toGbk[p.unit]) t->toGbk[p.unit] = p.code;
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
        // The euro sign is the single byte 0x80 in code page 936 (GB18030 would write A2 E3).
        const QList<QStringView> parts = text.split(QChar(kEuro));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) out.push_back(static_cast<char>(0x80));
            const QStringView part = parts[i];
            if (part.isEmpty()) continue;
            c.run(reinterpret_cast<const char*>(part.utf16()), static_cast<size_t>(part.size()) * 2,
                  out, [](const char* at, size_t left, std::vector<char>& o) -> size_t {
                      // A lone surrogate has no encoded form: write "?" rather than stop. The
                      // private-use stand-ins iconv refuses get their pair.
                      char16_t unit = 0;
                      if (left >= 2) std::memcpy(&unit, at, 2);
                      if (const uint16_t code = privateUsePair(unit)) {
                          o.push_back(static_cast<char>(code >> 8));
                          o.push_back(static_cast<char>(code & 0xFF));
                      } else {
                          o.push_back('?');
                      }
                      return left >= 2 ? 2 : left;
                  });
        }
    });
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString decodeWithIconv(const char* data, qsizetype size) {
    if (size <= 0) return {};
    std::vector<char> out;
    withConverter(false, [&](Converter& c) {
        c.run(data, static_cast<size_t>(size), out, [](const char* at, size_t, std::vector<char>& o) -> size_t {
            // 0x80 is the euro sign of code page 936; any other byte that starts no valid
            // sequence becomes U+FFFD and the rest still decodes.
            const bool euro = static_cast<unsigned char>(*at) == 0x80;
            o.push_back(static_cast<char>(euro ? 0xAC : 0xFD));
            o.push_back(static_cast<char>(euro ? 0x20 : 0xFF));
            return 1;
        });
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
    if (uint8_t(lead) != 0xA6 && uint8_t(lead) != 0xFE) return false;
    const uint16_t code = uint16_t(uint8_t(lead) << 8 | uint8_t(trail));
    for (const PrivateUsePair& p : kPrivateUsePairs)
        if (p.code == code) return true;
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
    return true;
}

}  // namespace gbk
