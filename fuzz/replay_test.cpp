// Every corpus file through every target, so an input that once showed a fault stays harmless.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fuzz.h"

extern "C" {
// Each target's entry point, taking the input bytes and their count; the test calls them all
// directly.
int fuzz_gbk(const uint8_t*, size_t);
int fuzz_ini(const uint8_t*, size_t);
int fuzz_streams(const uint8_t*, size_t);
int fuzz_network(const uint8_t*, size_t);
int fuzz_plan(const uint8_t*, size_t);
int fuzz_rtf(const uint8_t*, size_t);
int fuzz_text(const uint8_t*, size_t);
int fuzz_biaoshu(const uint8_t*, size_t);
int fuzz_legends(const uint8_t*, size_t);
int fuzz_metafile(const uint8_t*, size_t);
}

namespace {
// A target's corpus subdirectory name and the entry point it runs.
struct Target {
    const char* name;
    int (*run)(const uint8_t*, size_t);
};
const Target kTargets[] = {
    {"gbk", fuzz_gbk},   {"ini", fuzz_ini}, {"streams", fuzz_streams}, {"network", fuzz_network},
    {"plan", fuzz_plan}, {"rtf", fuzz_rtf}, {"text", fuzz_text},       {"biaoshu", fuzz_biaoshu},
    {"legends", fuzz_legends}, {"metafile", fuzz_metafile},
};

// Any target's inputs are fair input for every other reader too.
QStringList allCorpusFiles() {
    QStringList files;
    for (const Target& t : kTargets) {
        // Seeds live in FUZZ_CORPUS_DIR/<target name>; only files are taken, sorted by name, so
        // every run replays them in the same order.
        const QDir dir(QStringLiteral(FUZZ_CORPUS_DIR "/") + QLatin1String(t.name));
        for (const QString& f : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(f);
    }
    return files;
}
}  // namespace

TEST(FuzzCorpus, EveryTargetHasSeedsAndEveryFilePassesEveryTarget) {
    fuzz::init();
    // A failed check then throws fuzz::Failure instead of aborting, so one bad input is reported
    // and the remaining inputs and targets still run.
    fuzz::throwOnFailure = true;
    const QStringList files = allCorpusFiles();
    for (const Target& t : kTargets)
        EXPECT_FALSE(QDir(QStringLiteral(FUZZ_CORPUS_DIR "/") + QLatin1String(t.name)).isEmpty()) << t.name;
    for (const QString& name : files) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        for (const Target& t : kTargets) {
            try {
                // The return value is not checked; only a thrown Failure fails the test, reported
                // with the target, the file and the check's line.
                t.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            } catch (const fuzz::Failure& e) {
                ADD_FAILURE() << t.name << " on " << name.toStdString() << ": line " << e.line << ": " << e.what;
            }
        }
    }
}
