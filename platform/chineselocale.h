#pragma once
// Qt's own widgets and dialogs (file, colour and font dialogs, date fields) in Chinese, whatever
// the machine's locale: Qt's Chinese translations, the few texts they lack, and the Chinese
// locale for dates and names of file types.
class QApplication;

namespace platform {

// Call before the QApplication is made: Qt reads the system locale once while it starts, and
// the file dialogs date their files in it. The environment is put back by installChineseLocale,
// so programs started from here inherit the machine's own.
void prepareChineseSystemLocale();

// Loads Qt's Chinese translations and ours for what they lack, and makes Chinese the default
// locale. Part of initApplication.
void installChineseLocale(QApplication& app);

}  // namespace platform
