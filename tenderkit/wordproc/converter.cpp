#include "converter.h"

#include "app.h"
#include "fileformats.h"
#include "wordproc.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <deque>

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

struct ConversionOutcome {
    enum Kind { Converted, Failed, TimedOut } kind = Failed;
    QByteArray rtf;
    QString reason;
};

namespace {
using Outcome = ConversionOutcome;

// Results of a batch run, looked up by the bytes' digest while the batch lives.
QHash<QByteArray, Outcome>* g_prepared = nullptr;

QByteArray digest(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Converts every input in one run of the converter. The run is killed, with everything it
// started, when no file comes out for the time limit.
std::vector<Outcome> convertAll(const QString& program, const std::vector<QByteArray>& inputs) {
    std::vector<Outcome> results(inputs.size());
    const auto failAll = [&](const QString& reason) {
        for (Outcome& r : results) r.reason = reason;
        return results;
    };
    // Everything the converter sees or writes lives in a private folder that goes with it.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tenderkit-convert-XXXXXX"));
    const QString outDir = dir.filePath(QStringLiteral("out"));
    if (!dir.isValid() || !QDir().mkpath(outDir)) return failAll(QStringLiteral("无法建立临时文件夹。"));
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--invisible"),
                        QStringLiteral("--nologo"), QStringLiteral("--norestore"),
                        QStringLiteral("--nolockcheck"),
                        // Its import filter alone: left to guess, the converter takes any bytes
                        // for text and the garbage would pass for a document.
                        QStringLiteral("--infilter=MS Word 97"),
                        QStringLiteral("-env:UserInstallation=") +
                            QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--convert-to"), QStringLiteral("rtf"),
                        QStringLiteral("--outdir"), outDir};
    for (size_t i = 0; i < inputs.size(); ++i) {
        const QString input = dir.filePath(QStringLiteral("section%1.doc").arg(i));
        QFile copy(input);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            copy.write(inputs[i]) != inputs[i].size() || !copy.flush())
            return failAll(QStringLiteral("无法写入临时文件。"));
        args << input;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(dir.path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so a timed-out converter goes with everything it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(10000))
        return failAll(QStringLiteral("无法启动转换程序“%1”：%2").arg(program, process.errorString()));
    const QDir out(outDir);
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    qsizetype done = 0;
    bool timedOut = false;
    QByteArray output;
    while (!process.waitForFinished(std::min(200, g_timeLimit))) {
        if (output.size() < 4096) output += process.readAll();
        const qsizetype now = out.entryList(QDir::Files).size();
        if (now != done) {
            done = now;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() >= g_timeLimit) {
            const qint64 pid = process.processId();
            if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
            process.kill();
            process.waitForFinished(5000);
            timedOut = true;
            break;
        }
    }
    output += process.readAll();
    const QString said = QString::fromLocal8Bit(output.left(400)).trimmed();
    const bool exitedWell = !timedOut && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        Outcome& r = results[i];
        QFile rtf(out.filePath(QStringLiteral("section%1.rtf").arg(i)));
        if (rtf.open(QIODevice::ReadOnly)) {
            r.rtf = rtf.readAll();
            if (r.rtf.startsWith("{\\rtf")) {
                r.kind = Outcome::Converted;
                continue;
            }
            r.rtf.clear();
            if (!timedOut) {
                r.reason = QStringLiteral("转换结果不是 RTF 文件。");
                continue;
            }
        }
        if (timedOut) r.kind = Outcome::TimedOut;
        else if (!exitedWell)
            r.reason = said.isEmpty() ? QStringLiteral("转换程序以代码 %1 结束。").arg(process.exitCode()) : said;
        else r.reason = QStringLiteral("转换程序没有生成 RTF 文件，文件可能不是 Word 文档。");
    }
    return results;
}

QByteArray take(const Outcome& r, const QString& fileName) {
    switch (r.kind) {
    case Outcome::Converted: return r.rtf;
    case Outcome::TimedOut:
        throw WordError(QStringLiteral("转换文件“%1”超过 %2 秒仍未完成，已终止。")
                            .arg(fileName)
                            .arg(g_timeLimit / 1000.0));
    case Outcome::Failed: break;
    }
    throw failed(fileName, r.reason);
}

// Conversions kept while the program runs, by the bytes and the converter that made them (an
// updated converter converts again). Failures are not kept: the next try may succeed. The
// oldest go first past a bound, so a long session does not hold every result ever made.
class KeptConversions {
public:
    const QByteArray* find(const QByteArray& key) const {
        const auto it = rtf_.constFind(key);
        return it == rtf_.constEnd() ? nullptr : &*it;
    }
    void insert(const QByteArray& key, const QByteArray& rtf) {
        if (rtf_.contains(key) || rtf.size() > kBound) return;
        while (bytes_ + rtf.size() > kBound && !order_.empty()) {
            bytes_ -= rtf_.take(order_.front()).size();
            order_.pop_front();
        }
        rtf_.insert(key, rtf);
        order_.push_back(key);
        bytes_ += rtf.size();
    }

private:
    static constexpr qsizetype kBound = qsizetype(256) << 20;
    QHash<QByteArray, QByteArray> rtf_;
    std::deque<QByteArray> order_;
    qsizetype bytes_ = 0;
};
KeptConversions g_kept;

QByteArray keptKey(const QString& program, const QByteArray& contentDigest) {
    const QFileInfo info(program);
    return contentDigest + program.toUtf8() + '\0' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '/' + QByteArray::number(info.size());
}

// The busy cursor while a converter runs, when there is a screen to show it on.
struct BusyCursor {
    const bool shown = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    BusyCursor() {
        if (shown) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor() {
        if (shown) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

quint32 le32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// Whether the bytes after the signature are a compound file's header whose sector sizes are
// the format's and whose allocation table and directory lie within the file. Garbage behind
// the signature would otherwise keep the converter busy until its time limit.
bool soundCompoundFile(const QByteArray& b) {
    if (b.size() < 512 || le16(b, 0x1C) != 0xFFFE) return false;
    const quint16 major = le16(b, 0x1A), sectorShift = le16(b, 0x1E), miniShift = le16(b, 0x20);
    if (!((major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12)) || miniShift != 6)
        return false;
    const qint64 sectorSize = qint64(1) << sectorShift;
    // Sector n starts after the header sector; only whole sectors count.
    const qint64 sectors = b.size() / sectorSize - 1;
    const auto within = [&](quint32 sector) { return sector < 0xFFFFFFFA && qint64(sector) < sectors; };
    const quint32 fatSectors = le32(b, 0x2C);
    if (fatSectors == 0 || fatSectors > quint64(sectors)) return false;
    for (quint32 i = 0; i < std::min<quint32>(fatSectors, 109); ++i)
        if (!within(le32(b, 0x4C + qsizetype(i) * 4))) return false;
    // More of the table than the header lists is found through the first extra list sector.
    if (fatSectors > 109 && (le32(b, 0x48) == 0 || !within(le32(b, 0x44)))) return false;
    return within(le32(b, 0x30));
}

WordError notADocument(const QString& fileName) {
    return WordError(QStringLiteral("文件“%1”不是有效的 Word 文档：它的复合文件头已损坏。").arg(fileName));
}

WordError notInstalled(const QString& fileName) {
    return WordError(QStringLiteral("文件“%1”是 Word 二进制格式的文档，需要安装 LibreOffice"
                                    "（soffice）才能读取。")
                         .arg(fileName));
}

}  // namespace

QByteArray convertToRtf(const QByteArray& bytes, const QString& fileName) {
    if (!soundCompoundFile(bytes)) throw notADocument(fileName);
    if (g_prepared) {
        const auto it = g_prepared->constFind(digest(bytes));
        if (it != g_prepared->constEnd()) return take(*it, fileName);
    }
    const QString program = findConverter();
    if (program.isEmpty()) throw notInstalled(fileName);
    const QByteArray key = keptKey(program, digest(bytes));
    if (const QByteArray* kept = g_kept.find(key)) return *kept;
    const BusyCursor busy;
    const Outcome outcome = convertAll(program, {bytes}).front();
    if (outcome.kind == Outcome::Converted) g_kept.insert(key, outcome.rtf);
    return take(outcome, fileName);
}

ConversionBatch::ConversionBatch(const std::vector<QByteArray>& files)
    : results_(std::make_unique<QHash<QByteArray, Outcome>>()), previous_(g_prepared) {
    std::vector<QByteArray> inputs;
    std::vector<QByteArray> keys;
    for (const QByteArray& bytes : files) {
        qsizetype at = 0;
        if (sniff(bytes, &at) != FileKind::CompoundFile) continue;
        const QByteArray content = at ? bytes.mid(at) : bytes;
        if (!soundCompoundFile(content)) continue;  // refused when read, never converted
        const QByteArray key = digest(content);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(key);
        inputs.push_back(content);
    }
    const QString program = inputs.empty() ? QString() : findConverter();
    if (!program.isEmpty()) {
        const BusyCursor busy;
        std::vector<Outcome> outcomes = convertAll(program, inputs);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (outcomes[i].kind == Outcome::Converted) g_kept.insert(keptKey(program, keys[i]), outcomes[i].rtf);
            results_->insert(keys[i], std::move(outcomes[i]));
        }
    }
    g_prepared = results_.get();
}

ConversionBatch::~ConversionBatch() { g_prepared = previous_; }

}  // namespace wp
