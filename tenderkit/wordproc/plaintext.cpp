#include "codec.h"
#include "converter.h"
#include "fileformats.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace wp {

namespace {
bool startsWith(const QByteArray& bytes, qsizetype at, const char* magic, qsizetype n) {
    return bytes.size() - at >= n && memcmp(bytes.constData() + at, magic, size_t(n)) == 0;
}
}  // namespace

FileKind sniff(const QByteArray& bytes, qsizetype* offset) {
    qsizetype at = 0;
    // Section bytes may carry the container's 12-byte header; skip every one of them.
    while (startsWith(bytes, at, "BDOC", 4)) at += std::min<qsizetype>(12, bytes.size() - at);
    if (offset) *offset = at;
    if (startsWith(bytes, at, "{\\rtf", 5)) return FileKind::Rtf;
    if (startsWith(bytes, at, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return FileKind::CompoundFile;
    if (startsWith(bytes, at, "PK\x03\x04", 4) || startsWith(bytes, at, "PK\x05\x06", 4) ||
        startsWith(bytes, at, "PK\x07\x08", 4))
        return FileKind::Zip;
    return FileKind::Text;
}

QByteArray readFileBytes(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw WordError(QStringLiteral("无法打开文件“%1”：%2").arg(fileName, f.errorString()));
    return f.readAll();
}

FileContent readContent(const QByteArray& bytes, const QString& fileName, Conversion conversion) {
    qsizetype at = 0;
    switch (sniff(bytes, &at)) {
    case FileKind::Rtf:
        return readRtf(at ? bytes.mid(at) : bytes, fileName);
    case FileKind::CompoundFile:
        if (conversion == Conversion::Skip)
            throw WordError(QStringLiteral("文件“%1”是 Word 二进制格式的文档，本次读取不经转换程序。").arg(fileName));
        return readRtf(convertToRtf(at ? bytes.mid(at) : bytes, fileName), fileName);
    case FileKind::Zip:
        throw WordError(QStringLiteral("文件“%1”是压缩格式（如 docx）的文档，本程序不能读取。"
                                       "请将它另存为 RTF 格式后再使用。")
                            .arg(fileName));
    case FileKind::Text:
        break;
    }
    const std::optional<QString> text = decodeDocumentText(at ? bytes.mid(at) : bytes);
    if (!text)
        throw WordError(QStringLiteral("文件“%1”不是文本，也不是本程序能读取的文档格式"
                                       "（其中有不能作为文字读取的字节）。")
                            .arg(fileName));
    FileContent content;
    content.body = readText(*text);
    return content;
}

FileContent readDocumentContent(const QByteArray& bytes, const QString& fileName, Conversion conversion) {
    FileContent content = readContent(bytes, fileName, conversion);
    // A text file's last line break ends its last paragraph, whose mark the document's own
    // final mark stands for: saving and opening again then gives the same text.
    auto& paras = content.body.paras;
    if (content.body.plain && paras.size() > 1 &&
        std::all_of(paras.back().runs.begin(), paras.back().runs.end(),
                    [](const Run& r) { return r.text.isEmpty(); }))
        paras.pop_back();
    return content;
}

QString decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return gbk::decode(bytes);
}

std::optional<QString> decodeDocumentText(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Its NUL bytes are halves of characters; a NUL character is still no text.
        text = decodeText(bytes);
    } else {
        if (bytes.contains('\0')) return std::nullopt;
        const bool marked = bytes.startsWith("\xEF\xBB\xBF");
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8(marked ? bytes.mid(3) : bytes);
        if (utf8.hasError()) {
            if (marked) return std::nullopt;
            // Bytes that start no GBK sequence decode as U+FFFD; so does the one four-byte
            // sequence that stands for it, which is text.
            text = gbk::decode(bytes);
            if (text.count(QChar::ReplacementCharacter) > bytes.count("\x84\x31\xA4\x37"))
                return std::nullopt;
        }
    }
    if (text.contains(QChar(0))) return std::nullopt;
    return text;
}

Fragment readText(const QByteArray& bytes) { return readText(decodeText(bytes)); }

Fragment readText(const QString& text) {
    Fragment f;
    f.plain = true;
    Para p;
    QString buf;
    auto endPara = [&](bool sectionBreak) {
        p.runs.push_back(Run{buf, {}});
        p.sectionBreak = sectionBreak;
        f.paras.push_back(std::move(p));
        p = Para();
        buf.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSurrogate()) {
            // A pair stays; a lone half (damaged UTF-16) can't be written back: replaced.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                buf += c;
                buf += text.at(++i);
            } else {
                buf += QChar::ReplacementCharacter;
            }
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            endPara(false);
        } else if (c == QLatin1Char('\n')) {
            endPara(false);
        } else if (c == QLatin1Char('\f')) {
            endPara(true);
        } else if (c == QLatin1Char('\v')) {
            buf += QChar::LineSeparator;
        } else if (c == QChar::ObjectReplacementCharacter || c == QChar::ParagraphSeparator ||
                   (c.unicode() < 0x20 && c != QLatin1Char('\t'))) {
            // Control characters have no place in a paragraph.
        } else {
            buf += c;
        }
    }
    // The text after the last mark has none of its own: it joins the insertion point.
    p.runs.push_back(Run{buf, {}});
    f.paras.push_back(std::move(p));
    return f;
}

QByteArray writeText(const QTextDocument* doc) {
    QString out;
    CellMarks cells;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QString t = b.text();
        t.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        t.remove(QChar::ObjectReplacementCharacter);
        // Cells merged down from above still take their column.
        if (b.position() > 0 && doc->characterAt(b.position() - 1) == QChar(0xFDD0))
            out += QString(coveredBefore(b), QLatin1Char('\t'));
        out += t;
        // A table's cells are separated by tabs, its rows end like paragraphs.
        out += cells.kind(b) == 1 ? QStringLiteral("\t") : QStringLiteral("\r\n");
    }
    // GBK when every character has a GBK form and the bytes open again as the same text (a
    // few GBK texts are valid UTF-8 too, and an unmarked file is read as UTF-8 first; one
    // that begins like an RTF or other document would not open as text at all); otherwise
    // UTF-8 marked as such, since no standard decoder takes GB18030's four-byte forms beside
    // the euro sign's single byte.
    const QByteArray gbkBytes = gbk::encode(out);
    qsizetype at = 0;
    if (gbk::isPureGbk(out) && sniff(gbkBytes, &at) == FileKind::Text && at == 0 &&
        decodeText(gbkBytes) == out)
        return gbkBytes;
    return QByteArrayLiteral("\xEF\xBB\xBF") + out.toUtf8();
}

}  // namespace wp
