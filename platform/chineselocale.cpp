#include "chineselocale.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <optional>
#include <vector>

namespace platform {
namespace {

// The variables Qt's system locale reads while the application starts. Dates (the file
// dialogs' column) and names of units come from time and messages; every other category keeps
// the machine's value, LC_ALL's included.
const char* const kChinese[] = {"LC_TIME", "LC_MESSAGES"};
const char* const kOthers[] = {"LC_NUMERIC", "LC_MONETARY", "LC_MEASUREMENT", "LC_COLLATE"};
const char* const kAll = "LC_ALL";
struct Saved {
    const char* name;
    std::optional<QByteArray> value;  // nullopt: unset
};
std::optional<std::vector<Saved>> g_saved;  // the machine's values during start-up

void save(const char* name) {
    g_saved->push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
}

// Texts of Qt's file dialogs that its Chinese translation leaves in English.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        struct Text {
            const char *context, *source, *chinese;
        };
        static const Text texts[] = {
            {"QAbstractFileIconProvider", "Folder", "文件夹"},
            {"QAbstractFileIconProvider", "File Folder", "文件夹"},
            {"QAbstractFileIconProvider", "Drive", "驱动器"},
            {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
            {"QAbstractFileIconProvider", "Alias", "快捷方式"},
            {"QAbstractFileIconProvider", "Unknown", "未知"},
        };
        for (const Text& t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.chinese);
        return QString();
    }
};

}  // namespace

void prepareChineseSystemLocale() {
    if (g_saved) return;
    g_saved.emplace();
    save(kAll);
    for (const char* name : kChinese) save(name);
    for (const char* name : kOthers) save(name);
    // LC_ALL would override the rest: its value goes to the categories that keep it.
    if (qEnvironmentVariableIsSet(kAll)) {
        const QByteArray all = qgetenv(kAll);
        qunsetenv(kAll);
        for (const char* name : kOthers) qputenv(name, all);
    }
    for (const char* name : kChinese) qputenv(name, "zh_CN.UTF-8");
}

void installChineseLocale(QApplication& app) {
    if (g_saved) {
        for (const Saved& v : *g_saved) {
            if (v.value) qputenv(v.name, *v.value);
            else qunsetenv(v.name);
        }
        g_saved.reset();
        // The C library took its locale from the start-up values, which the machine may not
        // have installed (its whole locale then falls back to "C"): take the machine's again.
        setlocale(LC_ALL, "");
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Installed first, so Qt's own translations, installed after, are asked before it.
    app.installTranslator(new MissingQtTexts(&app));
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}

}  // namespace platform
