#include "fuzz.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app.h"

namespace fuzz {

bool throwOnFailure = false;

void fail(const char* what, const char* file, int line) {
    if (throwOnFailure) throw Failure{what, line};
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

namespace {
// Answers every box as closing it would, and keeps nothing: runs go on for millions of inputs.
class SilentPrompts : public platform::PromptService {
public:
    int ask(const platform::Prompt& prompt, QWidget*) override {
        switch (prompt.flags & 0xF) {
        case platform::MB_OK: return platform::IDOK;
        case platform::MB_YESNO: return platform::IDNO;
        default: return platform::IDCANCEL;
        }
    }
};
}  // namespace

void init() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        platform::installFontSubstitutions();
    }
    platform::setPromptService(std::make_unique<SilentPrompts>());
}

QString scratchFile(const QByteArray& bytes, const char* suffix) {
    // In memory where the system offers it: file-based targets then run at memory speed
    // (a save's commit syncs the file to disk).
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
    const QString name = dir.filePath(QStringLiteral("input") + QLatin1String(suffix));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("scratch file not written", __FILE__, __LINE__);
    return name;
}

}  // namespace fuzz
