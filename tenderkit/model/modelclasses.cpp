#include "modelclasses.h"

#include <QSaveFile>

#include "app.h"
#include "biaoshuinfo.h"
#include "component_stream.h"
#include "qmrtreedoc.h"

void RegisterTenderkitClasses(streams::ClassRegistry& classes) {
    classes.RegisterClass<TBiaoShuInfo>();
    classes.RegisterClass<TBiaoShuInfoCom>();
    classes.RegisterClass<TQMRTreeDoc>();
    classes.RegisterClass<TQMRBiaoShu>();
    classes.RegisterClass<TBiaoShuIni>();
}

const streams::ClassRegistry& TenderkitClasses() {
    static const streams::ClassRegistry registry = [] {
        streams::ClassRegistry r;
        RegisterTenderkitClasses(r);
        return r;
    }();
    return registry;
}

void WriteComponentFile(const streams::TComponent& root, const QString& fileName) {
    QSaveFile file(fileName);
    const auto fail = [&](const QString& detail) {
        file.cancelWriting();
        throw platform::UserError(QStringLiteral("不能写入文件“%1”。\n%2").arg(fileName, detail));
    };
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    try {
        streams::WriteComponent(file, root);
    } catch (const platform::UserError& e) {
        fail(e.message() + QLatin1Char(' ') + file.errorString());
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) fail(file.errorString());
    if (!file.commit()) fail(file.errorString());
}
