#include "startup.h"

#include <QApplication>
#include <QLockFile>

#include "app.h"
#include "createbiaoshu.h"
#include "flashform.h"
#include "mainwindow.h"
#include "wordedit.h"

namespace tenderkit {

const QString kAlreadyRunningMessage = QStringLiteral(
    "系统检测到Word或本系统正在运行，如果是Word正在运行，为保证本系统的稳定，请先关闭Word，如果需要可以等系统运行后再打开Word！");

QString InstanceLockFileName() { return platform::programFolder() + QStringLiteral("tenderkit.lock"); }

std::unique_ptr<QLockFile> AcquireInstanceLock() {
    auto lock = std::make_unique<QLockFile>(InstanceLockFileName());
    // Only a lock whose process is gone counts as stale, never one that is merely old.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) return lock;
    if (lock->error() == QLockFile::LockFailedError) {
        platform::ShowMessage(kAlreadyRunningMessage);
        return nullptr;
    }
    // The folder can't hold a lock (read-only, say): the program still runs.
    return lock;
}

int RunTenderkit(QApplication& app) {
    platform::initApplication(app, QString::fromUtf8(kApplicationTitle));
    const std::unique_ptr<QLockFile> lock = AcquireInstanceLock();
    if (!lock) return 0;

    auto* splash = new TFrm_FlashForm;
    splash->ShowAndPaint();
    TFrm_WordEdit wordEdit;
    Tfrm_CreateBiaoShu createBiaoShu;
    TFrm_Main main(&wordEdit, &createBiaoShu);
    splash->close();
    main.showMaximized();
    return app.exec();
}

}  // namespace tenderkit
