#pragma once
// The one explicit application context: program folder, prompt service and start-up of the
// Qt application. Tests replace the folder and the prompt service; nothing reads the
// environment or the current folder.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QWidget;

namespace platform {

// ---- Program folder and stored names -------------------------------------------------------
// Folder of the running executable, with a trailing "/". Tests inject another.
QString programFolder();
void setProgramFolder(const QString& folder);
// A stored name is absolute when it begins with "/" or has ":\" at its second character;
// any other name gets the program folder in front. "\" and "/" both separate.
bool isAbsoluteStoredName(const QString& name);
QString resolveStoredName(const QString& name);
// Looks a helper file or program up in the program folder, then on PATH (never the current
// folder). Returns an empty string when it is not found.
QString findProgramFile(const QString& name);

// ---- Message boxes -------------------------------------------------------------------------
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// Button sets and answers carry the platform's values (MB_* and ID*). MB_NOOK (No, then OK)
// has no Windows value; the class library's message dialogs offer any set, and the legend
// dialog's delete questions ask with this one.
enum : unsigned { MB_OK = 0, MB_OKCANCEL = 1, MB_YESNOCANCEL = 3, MB_YESNO = 4, MB_NOOK = 7,
                  MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                  MB_ICONINFORMATION = 0x40 };
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct Prompt {
    QString text;
    QString caption;
    unsigned flags = MB_OK;
};

// Answers message boxes. The default shows a real modal box with Chinese standard buttons, at
// least as wide as its caption; closing the box answers No, or Cancel where the box has one.
class PromptService {
public:
    virtual ~PromptService() = default;
    virtual int ask(const Prompt& prompt, QWidget* parent) = 0;
};

// For tests: records every prompt and answers from a queue (IDOK/IDNO/IDCANCEL when empty,
// like closing the box).
class ScriptedPrompts : public PromptService {
public:
    std::vector<Prompt> asked;
    std::vector<int> answers;
    int ask(const Prompt& prompt, QWidget* parent) override;
};

PromptService& prompts();
// Installs a service and returns the previous one (nullptr restores the real boxes).
std::unique_ptr<PromptService> setPromptService(std::unique_ptr<PromptService> service);

// Application title used as the caption of message boxes.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The platform's Application.MessageBox: caption defaults to the application title.
int MessageBox(const QString& text, unsigned flags, QWidget* parent = nullptr,
               const QString& caption = QString());
// ShowMessage: an information box with OK, captioned with the application title.
void ShowMessage(const QString& text, QWidget* parent = nullptr);
// A warning box with OK, the dialogs' input-error message.
void ShowWarning(const QString& text, QWidget* parent = nullptr);

// An error carrying its user-facing message; shown in a message box by the default handler.
class UserError : public std::exception {
public:
    explicit UserError(QString message);
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};
// The silent abort: ends an operation without a message (a cancelled Save As).
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
// Runs an operation the way the platform's default exception handler does: a UserError or
// other exception is shown in a box captioned with the application title, Abort is silent.
// Returns false when the operation threw.
bool runGuarded(const std::function<void()>& operation, QWidget* parent = nullptr);

// ---- Application start-up ------------------------------------------------------------------
// Sets the title, puts Qt's own widgets and dialogs in Chinese (see chineselocale.h), maps the Windows font names the programs
// use ("宋体", "黑体" ...) to installed CJK fonts, and sets the program folder from the
// executable's path.
void initApplication(QApplication& app, const QString& title);
// The font-name part of start-up on its own, for tests that draw text without the programs.
void installFontSubstitutions();

}  // namespace platform
