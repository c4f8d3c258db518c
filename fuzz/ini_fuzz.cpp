// Ini files: every value read is what a write of it keeps, and a write touches nothing else.
#include "fuzz.h"

#include <QStringList>
#include <vector>

#include "ini.h"

namespace {
struct Entry {
    QString section, key, value;
    bool operator==(const Entry&) const = default;
};
std::vector<Entry> contents(const TIniFile& ini) {
    std::vector<Entry> all;
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section))
            all.push_back({section, key, ini.ReadString(section, key, QString())});
    return all;
}
}  // namespace

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzz::init();
    TIniFile ini(fuzz::scratchFile(fuzz::bytes(data, size), ".ini"));
    const std::vector<Entry> before = contents(ini);
    if (before.empty()) return 0;
    // Rewriting the first value as read leaves every value as it was.
    const Entry& first = before.front();
    FUZZ_CHECK(ini.WriteString(first.section, first.key, first.value));
    FUZZ_CHECK(contents(ini) == before);
    // A new key in an existing section reads back and leaves the rest alone.
    FUZZ_CHECK(ini.WriteString(first.section, QStringLiteral("FuzzAdded"), QStringLiteral("值 1")));
    FUZZ_CHECK(ini.ReadString(first.section, QStringLiteral("FuzzAdded"), QString()) == QStringLiteral("值 1"));
    const auto added = [](const Entry& e) { return e.key.compare(QStringLiteral("FuzzAdded"), Qt::CaseInsensitive) == 0; };
    std::vector<Entry> was = before, now = contents(ini);
    std::erase_if(was, added);
    std::erase_if(now, added);
    FUZZ_CHECK(now == was);
    return 0;
}
