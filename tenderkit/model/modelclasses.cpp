/*
 * Collects the model's stored classes into a registry and writes a component tree to disk.
 * TenderkitClasses fills one registry through RegisterTenderkitClasses and hands it out
 * afterwards; WriteComponentFile streams a root through a QSaveFile, so a failure at open, write
 * or commit ends in one platform::UserError naming the file.
 */
#include "modelclasses.h"

#include <QSaveFile>
#include <cerrno>

#include "app.h"
#include "biaoshuinfo.h"
#include "component_stream.h"
#include "qmrtreedoc.h"
#include "savefile.h"
#include "systemset.h"

void RegisterTenderkitClasses(streams::ClassRegistry& classes) {
    classes.RegisterClass<TBiaoShuInfo>();
    classes.RegisterClass<TBiaoShuInfoCom>();
    classes.RegisterClass<TQMRTreeDoc>();
    classes.RegisterClass<TQMRBiaoShu>();
    classes.RegisterClass<TBiaoShuIni>();
    classes.RegisterClass<TBSystemSet>();
}

const streams::ClassRegistry& TenderkitClasses() {
    // Built once, on the first call; every later call returns the same registry.
    static const streams::ClassRegistry registry = [] {
        streams::ClassRegistry r;
        RegisterTenderkitClasses(r);
        return r;
    }();
    return registry;
}

void WriteComponentFile(const streams::TComponent& root, const QString& fileName) {
    QSaveFile file(fileName);
    const auto fail = [&](const QString& reason) {
        throw platform::UserError(QStringLiteral("不能写入文件“%1”。\n%2").arg(fileName, reason));
    };
    // errno is cleared before each step so the reason reflects that step, not a value left over
    // from earlier code.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) fail(platform::writeFailureReason(errno, file.errorString()));
    try {
        errno = 0;
        streams::WriteComponent(file, root);
    } catch (const platform::UserError&) {
        const QString reason = platform::writeFailureReason(errno, file.errorString());
        file.cancelWriting();
        file.commit();  // drops the temporary file; the old file stays
        fail(reason);
    }
    const QString reason = platform::commitSaveFile(file);
    if (!reason.isEmpty()) fail(reason);
}
