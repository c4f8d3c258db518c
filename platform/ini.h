#pragma once
// Windows profile (ini) files in GBK: section and key names match ignoring case, values are
// trimmed, nothing is escaped, and a write keeps every other section and key. Each write
// goes to disk at once (through a temporary file), as the platform's profile calls do.
#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(QString fileName);
    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // Returns false when the file could not be written (the old file is then untouched).
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const;  // key names in file order
    QStringList ReadSections() const;
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

private:
    struct Line {
        QString key;  // empty for lines that are not key=value (kept verbatim in raw)
        QString value;
        QString raw;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };
    std::vector<Section> load() const;
    bool save(const std::vector<Section>& sections) const;
    QString fileName_;
};
