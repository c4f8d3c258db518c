/*
 * Reads and writes profile files by loading the whole file into sections on every call and, after
 * a change, writing all of it back. load splits the text into sections of lines; each line keeps
 * its raw text and, for key=value lines, the trimmed key and value. save rebuilds the text from
 * these, so comments and other lines survive while key lines lose their spacing. Entry 0 holds the
 * lines before the first header, and the lookups never match it by name.
 */
#include "ini.h"

#include <QFile>

#include "codec.h"
#include "savefile.h"

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {}

std::vector<TIniFile::Section> TIniFile::load() const {
    std::vector<Section> out;
    // Entry 0 is always present, so a missing or unreadable file loads as one empty unnamed
    // section.
    out.push_back({});  // lines before the first section header
    QFile f(fileName_);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QString text = gbk::decode(f.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(QLatin1Char('\r'))) raw.chop(1);
        // Text ending in a newline splits into a final empty piece, dropped here so that a save
        // adds no blank line.
        if (i == lines.size() - 1 && raw.isEmpty()) break;  // text after the last newline
        const QString t = raw.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            // The name is the trimmed text between '[' and the first ']'; anything after the ']'
            // is lost on save.
            out.push_back({t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed(), {}});
            continue;
        }
        Line l;
        l.raw = raw;
        const qsizetype eq = raw.indexOf(QLatin1Char('='));
        // An '=' in the first column, or a line starting with ';', leaves the key empty, so the
        // line is kept only as raw text.
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            l.key = raw.left(eq).trimmed();
            l.value = raw.mid(eq + 1).trimmed();
        }
        out.back().lines.push_back(std::move(l));
    }
    return out;
}

bool TIniFile::save(const std::vector<Section>& sections) const {
    QString text;
    for (size_t s = 0; s < sections.size(); ++s) {
        const Section& sec = sections[s];
        // Entry 0 gets no header line, and every line ends with CR LF.
        if (s > 0) text += QLatin1Char('[') + sec.name + QStringLiteral("]\r\n");
        for (const Line& l : sec.lines)
            text += (l.key.isEmpty() ? l.raw : l.key + QLatin1Char('=') + l.value) +
                    QStringLiteral("\r\n");
    }
    // Success is an empty result from saveBytes.
    return platform::saveBytes(fileName_, gbk::encode(text)).isEmpty();
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& def) const {
    const auto secs = load();
    for (size_t s = 1; s < secs.size(); ++s) {
        if (!sameName(secs[s].name, section)) continue;
        // The first matching key of the first matching section wins, so duplicates further on are
        // never read.
        for (const Line& l : secs[s].lines)
            if (!l.key.isEmpty() && sameName(l.key, key)) return l.value;
    }
    return def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const QString v = ReadString(section, key, QString());
    if (v.isEmpty()) return def;
    bool ok = false;
    // The platform accepts "$" and "0x" hexadecimal as well as decimal.
    int r = 0;
    // $1F and 0x1F both give 31; a value that does not parse, such as 0x alone, returns def.
    if (v.startsWith(QLatin1Char('$')))
        r = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        r = v.mid(2).toInt(&ok, 16);
    else
        r = v.toInt(&ok, 10);
    return ok ? r : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any nonzero number reads as true, and a value that does not parse gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    auto secs = load();
    // The key is changed where reading finds it, in whichever of several sections of the
    // same name holds it; a new key goes to the first of them.
    Section* target = nullptr;
    for (size_t s = 1; s < secs.size(); ++s) {
        if (!sameName(secs[s].name, section)) continue;
        if (!target) target = &secs[s];
        for (Line& l : secs[s].lines) {
            if (!l.key.isEmpty() && sameName(l.key, key)) {
                l.value = value.trimmed();
                return save(secs);
            }
        }
    }
    if (!target) {
        // A missing section is appended at the end of the file.
        secs.push_back({section, {}});
        target = &secs.back();
    }
    // A new key goes after the section's last key, before trailing blank lines.
    auto pos = target->lines.end();
    // Blank lines at the end stay after the new key: for lines a=1, blank, blank the key is
    // inserted at position 1, while a comment line counts as not blank.
    while (pos != target->lines.begin() && std::prev(pos)->key.isEmpty() &&
           std::prev(pos)->raw.trimmed().isEmpty())
        --pos;
    target->lines.insert(pos, Line{key, value.trimmed(), {}});
    return save(secs);
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const {
    const auto secs = load();
    for (size_t s = 1; s < secs.size(); ++s)
        if (sameName(secs[s].name, section)) return true;
    return false;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    // Key names are compared ignoring case, after one load through ReadSection.
    return ReadSection(section).contains(key, Qt::CaseInsensitive);
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    const auto secs = load();
    for (size_t s = 1; s < secs.size(); ++s)
        if (sameName(secs[s].name, section))
            for (const Line& l : secs[s].lines)
                if (!l.key.isEmpty()) keys << l.key;
    return keys;
}

QStringList TIniFile::ReadSections() const {
    QStringList names;
    const auto secs = load();
    // A section name that has several headers is listed once for each header.
    for (size_t s = 1; s < secs.size(); ++s) names << secs[s].name;
    return names;
}

bool TIniFile::EraseSection(const QString& section) {
    auto secs = load();
    const auto before = secs.size();
    // Entry 0 has an empty name and is kept, while every section of the given name goes with all
    // its lines; when nothing is removed, the call returns true without writing.
    std::erase_if(secs, [&](const Section& s) { return !s.name.isEmpty() && sameName(s.name, section); });
    return secs.size() == before || save(secs);
}

bool TIniFile::DeleteKey(const QString& section, const QString& key) {
    auto secs = load();
    bool changed = false;
    for (size_t s = 1; s < secs.size(); ++s)
        if (sameName(secs[s].name, section))
            changed |= std::erase_if(secs[s].lines, [&](const Line& l) {
                           return !l.key.isEmpty() && sameName(l.key, key);
                       }) > 0;
    // Every matching key in every section of that name is removed, and the file is written only
    // when at least one line went.
    return !changed || save(secs);
}
