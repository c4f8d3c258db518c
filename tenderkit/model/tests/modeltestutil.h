#pragma once
// Helpers shared by the model tests: a fixed today, scripted prompts and byte spelling.
#include <QByteArray>
#include <QDate>
#include <memory>

#include "app.h"
#include "biaoshuinfo.h"

namespace modeltest {

// 2023-03-15, day 45000 of the platform's date.
inline const QDate kToday(2023, 3, 15);

class FixedToday {
public:
    explicit FixedToday(QDate d = kToday) : previous_(SetDateSource([d] { return d; })) {}
    ~FixedToday() { SetDateSource(std::move(previous_)); }

private:
    DateSource previous_;
};

class ScopedPrompts {
public:
    ScopedPrompts() {
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        previous_ = platform::setPromptService(std::move(p));
    }
    ~ScopedPrompts() { platform::setPromptService(std::move(previous_)); }
    platform::ScriptedPrompts* prompts;

private:
    std::unique_ptr<platform::PromptService> previous_;
};

// Spells a stream: names as short strings, values as hex.
struct Bytes {
    QByteArray b;
    Bytes& hex(const char* text) {
        b += QByteArray::fromHex(QByteArray(text).replace(' ', ""));
        return *this;
    }
    Bytes& str(const QByteArray& s) {
        b += char(uint8_t(s.size()));
        b += s;
        return *this;
    }
    Bytes& raw(const QByteArray& s) {
        b += s;
        return *this;
    }
};

// Extended (80-bit) encodings of the values the fixtures use.
inline constexpr const char* kExt8 = "05 0000000000000080 0240";
inline constexpr const char* kExt72 = "05 0000000000000090 0540";
inline constexpr const char* kExt90 = "05 00000000000000B4 0540";
inline constexpr const char* kExt595 = "05 000000000000C094 0840";
inline constexpr const char* kExt842 = "05 00000000000080D2 0840";
inline constexpr const char* kExt45000 = "05 000000000000C8AF 0E40";

// The entries of freshly constructed settings on day 45000, as a root holding them writes them.
inline Bytes& initialSettings(Bytes& s) {
    const QByteArray p = "BiaoShuInfo.";
    s.str(p + "BiaoShuInfos").hex("0E 00");  // an empty collection is always written
    for (const char* font : {"ChapterFont.", "DocumentFont."}) {
        s.str(p + font + "Size").hex(kExt8);
        s.str(p + font + "Name").hex("06 04 CBCE CCE5");  // 宋体 as GBK bytes
    }
    s.str(p + "PageSetup.TopMargin").hex(kExt72);
    s.str(p + "PageSetup.BottomMargin").hex(kExt72);
    s.str(p + "PageSetup.LeftMargin").hex(kExt90);
    s.str(p + "PageSetup.RightMargin").hex(kExt90);
    s.str(p + "PageSetup.PageWidth").hex(kExt595);
    s.str(p + "PageSetup.PageHeight").hex(kExt842);
    s.str(p + "BasicInfo.FileType").hex("02 00");  // no declared default: always written
    s.str(p + "BasicInfo.CreateDate").hex(kExt45000);
    s.str(p + "BasicInfo.EditDate").hex(kExt45000);
    return s;
}

}  // namespace modeltest
