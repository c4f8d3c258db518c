#include "codec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <QList>
#include <QStringView>
#include <vector>

namespace gbk {
namespace {

// iconv is not thread-safe per handle; the suite runs on one GUI thread, but tests may not,
// so each call opens its own descriptor.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv does not support GB18030");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible; an invalid input sequence is handed to onInvalid,
    // which returns how many input bytes to skip and appends a replacement itself.
    template <typename OnInvalid>
    void run(const char* in, size_t inLen, std::vector<char>& out, OnInvalid onInvalid) {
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
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            out.resize(used);
            const size_t skip = onInvalid(src, left, out);
            src += skip;
            left -= skip;
            used = out.size();
            out.resize(used + left * 4 + 16);
        }
        out.resize(used);
    }

private:
    iconv_t cd_;
};

}  // namespace

QByteArray encode(const QString& text) {
    if (text.isEmpty()) return {};
    std::vector<char> out;
    Converter c("GB18030", "UTF-16LE");
    // The euro sign is the single byte 0x80 in code page 936 (GB18030 would write A2 E3).
    const QList<QStringView> parts = QStringView(text).split(QChar(0x20AC));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back(static_cast<char>(0x80));
        const QStringView part = parts[i];
        if (part.isEmpty()) continue;
        c.run(reinterpret_cast<const char*>(part.utf16()), static_cast<size_t>(part.size()) * 2,
              out, [](const char*, size_t left, std::vector<char>& o) -> size_t {
                  // A lone surrogate has no encoded form: write "?" rather than stop.
                  o.push_back('?');
                  return left >= 2 ? 2 : left;
              });
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString decode(const char* data, qsizetype size) {
    if (size <= 0) return {};
    std::vector<char> out;
    Converter c("UTF-16LE", "GB18030");
    c.run(data, static_cast<size_t>(size), out,
          [](const char* at, size_t, std::vector<char>& o) -> size_t {
              // 0x80 is the euro sign of code page 936; any other byte that starts no valid
              // sequence becomes U+FFFD and the rest still decodes.
              const bool euro = static_cast<unsigned char>(*at) == 0x80;
              o.push_back(static_cast<char>(euro ? 0xAC : 0xFD));
              o.push_back(static_cast<char>(euro ? 0x20 : 0xFF));
              return 1;
          });
    return QString(reinterpret_cast<const QChar*>(out.data()),
                   static_cast<qsizetype>(out.size() / 2));
}

QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

qsizetype byteLength(const QString& text) { return encode(text).size(); }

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
