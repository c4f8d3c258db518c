#pragma once
// Files the word-processor tests hand to the engine: bytes written into a temporary folder,
// and RTF opened from bytes and read back through our own writer.
#include "app.h"
#include "fileformats.h"
#include "rtftext.h"
#include "wordproc.h"

#include <QFile>
#include <QFont>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace wptest {

// Writes the bytes as the file `name` in the folder and returns its path.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A folder of numbered files for tests that open many documents from bytes.
class RtfFiles : public ::testing::Test {
protected:
    QString file(const QByteArray& bytes, const QString& ext = QStringLiteral(".rtf")) {
        return writeFile(dir_, QStringLiteral("t%1").arg(++count_) + ext, bytes);
    }
    std::unique_ptr<wp::Document> open(const QByteArray& rtf) {
        auto doc = std::make_unique<wp::Document>();
        doc->Open(file(rtf));
        return doc;
    }
    // Our RTF of the document opened again; written once more it gives the same bytes.
    std::unique_ptr<wp::Document> reopen(wp::Document& doc) {
        const QByteArray bytes = wp::writeRtf(doc);
        auto back = open(bytes);
        EXPECT_EQ(wp::writeRtf(*back), bytes);
        return back;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

// The programs' font names (宋体, SimSun ...) as they start, for one test; taken away after it.
class ProgramFonts {
public:
    ProgramFonts() : before_(QFont::substitutions()) { platform::installFontSubstitutions(); }
    ~ProgramFonts() {
        for (const QString& name : QFont::substitutions())
            if (!before_.contains(name)) QFont::removeSubstitutions(name);
    }

private:
    QStringList before_;
};

}  // namespace wptest
