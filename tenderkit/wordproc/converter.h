#pragma once
// Reads the original word processor's binary format (an OLE compound file) through an installed
// office suite: LibreOffice's soffice, found in the program folder or on the search path, run
// headless on a copy in a temporary folder of ours. The caller's bytes never change.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace wp {

// The converter program, or empty when none is installed.
QString findConverter();

// RTF bytes of the given compound-file bytes. Throws WordError naming `fileName` when no
// converter is installed, the conversion fails or it runs past the time limit.
QByteArray convertToRtf(const QByteArray& bytes, const QString& fileName);

struct ConversionOutcome;

// Converts every binary-format file among the given files' bytes in one converter run (the
// office suite starts once), and while it lives reading any of them takes that result instead
// of starting the converter again. Batches nest.
class ConversionBatch {
public:
    explicit ConversionBatch(const std::vector<QByteArray>& files);
    ~ConversionBatch();
    ConversionBatch(const ConversionBatch&) = delete;
    ConversionBatch& operator=(const ConversionBatch&) = delete;

private:
    std::unique_ptr<QHash<QByteArray, ConversionOutcome>> results_;
    QHash<QByteArray, ConversionOutcome>* previous_;
};

// Time limit of one conversion, 60 s unless a test shortens it.
int conversionTimeLimit();
void setConversionTimeLimit(int milliseconds);

}  // namespace wp
