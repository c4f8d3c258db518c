#include "converter.h"

#include "app.h"
#include "wordproc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace wp {

namespace {
int g_timeLimit = 60000;

WordError failed(const QString& fileName, const QString& reason) {
    return WordError(QStringLiteral("转换文件“%1”失败：%2").arg(fileName, reason));
}
}  // namespace

int conversionTimeLimit() { return g_timeLimit; }
void setConversionTimeLimit(int milliseconds) { g_timeLimit = milliseconds; }

QString findConverter() {
    const QString path = platform::findProgramFile(QStringLiteral("soffice"));
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

QByteArray convertToRtf(const QByteArray& bytes, const QString& fileName) {
    const QString program = findConverter();
    if (program.isEmpty())
        throw WordError(QStringLiteral("文件“%1”是 Word 二进制格式的文档，需要安装 LibreOffice"
                                       "（soffice）才能读取。")
                            .arg(fileName));

    // Everything the converter sees or writes lives in a private folder that goes with it.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tenderkit-convert-XXXXXX"));
    if (!dir.isValid()) throw failed(fileName, QStringLiteral("无法建立临时文件夹。"));
    const QString input = dir.filePath(QStringLiteral("section.doc"));
    const QString outDir = dir.filePath(QStringLiteral("out"));
    {
        QFile copy(input);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            copy.write(bytes) != bytes.size() || !copy.flush())
            throw failed(fileName, QStringLiteral("无法写入临时文件。"));
    }
    if (!QDir().mkpath(outDir)) throw failed(fileName, QStringLiteral("无法建立临时文件夹。"));

    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--invisible"),
                          QStringLiteral("--nologo"), QStringLiteral("--norestore"),
                          QStringLiteral("--nolockcheck"),
                          QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                          QStringLiteral("--convert-to"), QStringLiteral("rtf"),
                          QStringLiteral("--outdir"), outDir, input});
    process.setWorkingDirectory(dir.path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so a timed-out converter goes with everything it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(10000))
        throw failed(fileName, QStringLiteral("无法启动转换程序“%1”：%2").arg(program, process.errorString()));
    if (!process.waitForFinished(g_timeLimit)) {
        const qint64 pid = process.processId();
        if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        throw WordError(QStringLiteral("转换文件“%1”超过 %2 秒仍未完成，已终止。")
                            .arg(fileName)
                            .arg(g_timeLimit / 1000.0));
    }
    const QString output = QString::fromLocal8Bit(process.readAll().left(400)).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw failed(fileName, output.isEmpty()
                                   ? QStringLiteral("转换程序以代码 %1 结束。").arg(process.exitCode())
                                   : output);

    QFile rtf(QDir(outDir).filePath(QStringLiteral("section.rtf")));
    if (!rtf.open(QIODevice::ReadOnly)) throw failed(fileName, QStringLiteral("转换程序没有生成 RTF 文件。"));
    const QByteArray result = rtf.readAll();
    if (!result.startsWith("{\\rtf")) throw failed(fileName, QStringLiteral("转换结果不是 RTF 文件。"));
    return result;
}

}  // namespace wp
