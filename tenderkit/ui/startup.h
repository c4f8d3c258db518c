#pragma once
// Start-up of tenderkit: one running copy per program folder, the splash window, the windows
// that live for the whole run.
#include <QString>
#include <memory>

class QApplication;
class QLockFile;

namespace tenderkit {

extern const QString kAlreadyRunningMessage;

// The lock file of the program folder.
QString InstanceLockFileName();
// Takes the lock (also from a copy that ended without giving it back); when another running
// copy holds it, shows the message and returns nothing.
std::unique_ptr<QLockFile> AcquireInstanceLock();

// The whole program: title, the single-copy check, splash, windows, message loop.
int RunTenderkit(QApplication& app);

}  // namespace tenderkit
