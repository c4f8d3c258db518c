// Qt's own widgets and dialogs in Chinese, as the programs start them: the system locale is
// prepared before the application exists, so this test brings its own main.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "chineselocale.h"
#include "printer.h"

namespace {

const char* const kVariables[] = {"LC_ALL", "LC_TIME", "LC_MESSAGES", "LC_NUMERIC", "LANG"};
std::vector<std::optional<QByteArray>> g_machineEnv;  // before start-up (nullopt: unset)
std::string g_machineLocale;  // the C library's locale from the machine's settings

std::vector<std::optional<QByteArray>> environment() {
    std::vector<std::optional<QByteArray>> v;
    for (const char* name : kVariables)
        v.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    return v;
}

QString u(const char* s) { return QString::fromUtf8(s); }

void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

TEST(ChineseLocale, QtDatesAndNamesAreChineseAndTheMachinesSettingsStay) {
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    const QDateTime t(QDate(2026, 12, 17), QTime(9, 5));
    EXPECT_EQ(QLocale::system().toString(t, QLocale::ShortFormat), u("2026/12/17 09:05"));
    EXPECT_EQ(QLocale::system().formattedDataSize(0), u("0 字节"));
    // Programs started from here, and the C library, keep the machine's settings.
    EXPECT_EQ(environment(), g_machineEnv);
    EXPECT_EQ(std::string(setlocale(LC_ALL, nullptr)), g_machineLocale);
}

TEST(ChineseLocale, FileDialogsListFilesInChinese) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("施工图")));
    QFile f(dir.filePath("a.nwm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    QFileSystemModel model;
    model.setRootPath(dir.path());
    const QModelIndex folder = model.index(dir.filePath(u("施工图")));
    const QModelIndex file = model.index(dir.filePath("a.nwm"));
    EXPECT_EQ(model.data(folder.siblingAtColumn(2)).toString(), u("文件夹"));
    EXPECT_EQ(model.data(file.siblingAtColumn(1)).toString(), u("0 字节"));
    EXPECT_EQ(model.data(file.siblingAtColumn(3)).toString(),
              QLocale(QLocale::Chinese, QLocale::China)
                  .toString(QFileInfo(f).lastModified(), QLocale::ShortFormat));

    QFileDialog dlg(nullptr, u("打开网络图文件"), dir.path(), u("网络图文件(*.nwm)"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setViewMode(QFileDialog::Detail);
    dlg.resize(720, 420);
    dlg.show();
    settle();
    auto* look = dlg.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_TRUE(look);
    EXPECT_EQ(look->text(), u("查找范围："));
    if (auto* tree = dlg.findChild<QTreeView*>()) tree->resizeColumnToContents(3);
    dlg.grab().save(QStringLiteral(SUITE_BUILD_DIR "/qt_file_dialog.png"));
}

// Not a check: Qt's colour and font dialogs, to look at.
TEST(ChineseLocale, ColourAndFontDialogsScreenshots) {
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog, true);
    colours.show();
    settle();
    colours.grab().save(QStringLiteral(SUITE_BUILD_DIR "/qt_colour_dialog.png"));
    QFontDialog fonts;
    fonts.setOption(QFontDialog::DontUseNativeDialog, true);
    fonts.show();
    settle();
    fonts.grab().save(QStringLiteral(SUITE_BUILD_DIR "/qt_font_dialog.png"));
}

// The printer setup only chooses the printer and its paper: its button confirms, it does not
// read "打印" as the print command's does.
TEST(ChineseLocale, PrinterSetupConfirmsAndPrintPrints) {
    const auto okText = [](bool setup) {
        QString text;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            if (auto* box = dlg->findChild<QDialogButtonBox*>())
                if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) text = ok->text();
            dlg->reject();
        });
        platform::TPrinter printer;
        if (setup) printer.ExecSetupDialog(nullptr);
        else printer.ExecPrintDialog(nullptr);
        return text;
    };
    EXPECT_EQ(okText(true), u("确定"));
    EXPECT_EQ(okText(false), u("打印(&P)"));
}

}  // namespace

int main(int argc, char** argv) {
    g_machineEnv = environment();
    g_machineLocale = setlocale(LC_ALL, "");
    setlocale(LC_ALL, "C");
    platform::prepareChineseSystemLocale();
    QApplication app(argc, argv);
    platform::initApplication(app, u("雁禾工序排程与管理系统 V3.0"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
