#include "app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include "chineselocale.h"
#include "messages.h"

namespace platform {
namespace {
QString g_programFolder;
QString g_title;
std::unique_ptr<PromptService> g_prompts;

class DialogPrompts : public PromptService {
public:
    int ask(const Prompt& p, QWidget* parent) override {
        QMessageBox box(parent);
        box.setWindowTitle(p.caption);
        box.setText(p.text);
        switch (p.flags & 0xF0) {
            case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
            case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
            case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
            case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
            default: break;
        }
        struct B { int id; const char* label; QMessageBox::ButtonRole role; };
        std::vector<B> buttons;
        // Closing the box answers `closed`: No, Cancel or OK.
        int closed = IDOK;
        switch (p.flags & 0x0F) {
            case MB_OKCANCEL: buttons = {{IDOK, "确定", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}}; closed = IDCANCEL; break;
            case MB_YESNOCANCEL: buttons = {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}}; closed = IDCANCEL; break;
            case MB_YESNO: buttons = {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole}}; closed = IDNO; break;
            // One role for both keeps them in this order whatever the desktop's button layout.
            case MB_NOOK: buttons = {{IDNO, "否(&N)", QMessageBox::ActionRole}, {IDOK, "确定", QMessageBox::ActionRole}}; closed = IDNO; break;
            default: buttons = {{IDOK, "确定", QMessageBox::AcceptRole}}; break;
        }
        std::vector<std::pair<QAbstractButton*, int>> ids;
        for (const B& b : buttons) {
            ids.emplace_back(box.addButton(QString::fromUtf8(b.label), b.role), b.id);
            if (b.id == closed) box.setEscapeButton(ids.back().first);
        }
        box.setDefaultButton(static_cast<QPushButton*>(ids.front().first));
        fitCaption(box);
        box.exec();
        for (const auto& [button, id] : ids)
            if (box.clickedButton() == button) return id;
        return closed;
    }

private:
    // A short text would give a box narrower than its caption, which the window frame then
    // cuts. The message box sizes itself, so the width goes in as a spacer of its layout.
    static void fitCaption(QMessageBox& box) {
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        if (!grid || box.windowTitle().isEmpty()) return;
        QFont bold = box.font();
        bold.setBold(true);
        // The frame's icon and its three buttons take about this much beside the caption.
        constexpr int kFrameButtons = 160;
        const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kFrameButtons;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
};
}  // namespace

QString programFolder() {
    if (g_programFolder.isEmpty()) {
        QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QDir::currentPath();
        g_programFolder = QDir(dir).absolutePath() + QLatin1Char('/');
    }
    return g_programFolder;
}

void setProgramFolder(const QString& folder) {
    g_programFolder = folder;
    if (!g_programFolder.isEmpty() && !g_programFolder.endsWith(QLatin1Char('/')))
        g_programFolder += QLatin1Char('/');
}

bool isAbsoluteStoredName(const QString& name) {
    return name.startsWith(QLatin1Char('/')) || name.mid(1, 2) == QLatin1String(":\\") ||
           name.mid(1, 2) == QLatin1String(":/");
}

QString resolveStoredName(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (isAbsoluteStoredName(name)) return n;
    return programFolder() + n;
}

QString findProgramFile(const QString& name) {
    const QString local = programFolder() + name;
    if (QFileInfo::exists(local)) return local;
    // Only absolute entries: "." or an empty entry would mean the current folder.
    QStringList paths;
    for (const QString& p : qEnvironmentVariable("PATH").split(QDir::listSeparator()))
        if (QDir::isAbsolutePath(p)) paths << p;
    return paths.isEmpty() ? QString() : QStandardPaths::findExecutable(name, paths);
}

int ScriptedPrompts::ask(const Prompt& prompt, QWidget*) {
    asked.push_back(prompt);
    if (!answers.empty()) {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    switch (prompt.flags & 0x0F) {
        case MB_YESNO:
        case MB_NOOK: return IDNO;
        case MB_YESNOCANCEL:
        case MB_OKCANCEL: return IDCANCEL;
        default: return IDOK;
    }
}

PromptService& prompts() {
    if (!g_prompts) g_prompts = std::make_unique<DialogPrompts>();
    return *g_prompts;
}

std::unique_ptr<PromptService> setPromptService(std::unique_ptr<PromptService> service) {
    auto old = std::move(g_prompts);
    g_prompts = std::move(service);
    return old;
}

QString applicationTitle() { return g_title; }
void setApplicationTitle(const QString& title) { g_title = title; }

int MessageBox(const QString& text, unsigned flags, QWidget* parent, const QString& caption) {
    // The engine's English details reach the user in Chinese.
    return prompts().ask({ChineseMessage(text), caption.isNull() ? g_title : caption, flags}, parent);
}

void ShowMessage(const QString& text, QWidget* parent) { MessageBox(text, MB_OK, parent); }

void ShowWarning(const QString& text, QWidget* parent) {
    MessageBox(text, MB_OK | MB_ICONWARNING, parent);
}

UserError::UserError(QString message)
    : message_(std::move(message)), what_(message_.toStdString()) {}

bool runGuarded(const std::function<void()>& operation, QWidget* parent) {
    try {
        operation();
        return true;
    } catch (const Abort&) {
    } catch (const UserError& e) {
        MessageBox(e.message(), MB_OK | MB_ICONERROR, parent);
    } catch (const std::exception& e) {
        MessageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONERROR, parent);
    }
    return false;
}

void installFontSubstitutions() {
    // Documents name Chinese fonts in Chinese or in English (Word writes "SimSun"); each draws
    // in an installed Simplified-Chinese face of its kind, never in whatever face the system
    // would pick for an unknown name (a Japanese sans).
    const QStringList serif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList sans{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                           QStringLiteral("WenQuanYi Zen Hei")};
    // Song, Fangsong, Kai and Li are serif faces; Hei, YaHei, Dengxian and Yuan are sans.
    static const char* const serifNames[] = {
        "宋体", "SimSun", "新宋体", "NSimSun", "宋体_GB2312", "华文宋体", "STSong", "华文中宋",
        "STZhongsong", "仿宋", "FangSong", "仿宋_GB2312", "FangSong_GB2312", "华文仿宋", "STFangsong",
        "楷体", "KaiTi", "楷体_GB2312", "KaiTi_GB2312", "华文楷体", "STKaiti", "隶书", "LiSu"};
    static const char* const sansNames[] = {
        "黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "华文黑体", "STHeiti", "华文细黑", "STXihei",
        "等线", "DengXian", "幼圆", "YouYuan", "MS Sans Serif"};
    for (const char* name : serifNames) QFont::insertSubstitutions(QString::fromUtf8(name), serif);
    for (const char* name : sansNames) QFont::insertSubstitutions(QString::fromUtf8(name), sans);
}

void initApplication(QApplication& app, const QString& title) {
    // The title goes to the message boxes only. A display name (or an application name it
    // falls back to) would be appended by the window system to every window and dialog title.
    setApplicationTitle(title);
    setProgramFolder(QCoreApplication::applicationDirPath());
    installChineseLocale(app);
    installFontSubstitutions();
    QFont ui(QStringLiteral("Noto Sans CJK SC"));
    ui.setPixelSize(12);
    app.setFont(ui);
}

}  // namespace platform
