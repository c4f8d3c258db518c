#pragma once
// Readers and writers of the engine's file formats: RTF and plain text.
#include "textops.h"
#include "wordproc.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace wp {

// What a whole-document read yields besides the body.
struct FileContent {
    Fragment body;
    std::optional<PageSetupData> page;
    QString header;
    bool pageNumbers = false;
    bool firstPageNumber = true;
    int pageNumberAlignment = wdAlignPageNumberCenter;
};

enum class FileKind { Rtf, Text, CompoundFile, Zip };

// Sniffs the bytes (never the name): skips "BDOC" headers, then RTF, compound file, zip, text.
// `offset` receives where the content starts.
FileKind sniff(const QByteArray& bytes, qsizetype* offset);

// Whether a compound file may start the converter program. Fuzzing reads millions of inputs
// and skips it: such input is then refused as if no converter were installed.
enum class Conversion { Run, Skip };

// Reads a file's bytes into content; a compound file goes through the installed converter, a
// zip archive is refused with a message naming the file.
FileContent readContent(const QByteArray& bytes, const QString& fileName,
                        Conversion conversion = Conversion::Run);
// The same for a whole document being opened: a text file's last line break ends its last
// paragraph instead of starting an empty one.
FileContent readDocumentContent(const QByteArray& bytes, const QString& fileName,
                                Conversion conversion = Conversion::Run);
QByteArray readFileBytes(const QString& fileName);

// Plain text: UTF-8 when marked or valid, UTF-16 when marked, else GBK; CR, LF or CRLF end
// a paragraph.
QString decodeText(const QByteArray& bytes);
// The same for a file opened or inserted as a document: none when the bytes are no text (a
// NUL, or bytes that neither the marked encoding nor UTF-8 nor GBK reads).
std::optional<QString> decodeDocumentText(const QByteArray& bytes);
Fragment readText(const QByteArray& bytes);
Fragment readText(const QString& text);
QByteArray writeText(const QTextDocument* doc);

// RTF. The reader throws WordError (naming the file) on input it refuses.
FileContent readRtf(const QByteArray& bytes, const QString& fileName);
QByteArray writeRtf(const Document& doc);
// The same bytes in parts, to be written one after another.
std::vector<QByteArray> writeRtfParts(const Document& doc);

}  // namespace wp
