#pragma once
// Reads the original word processor's binary format (an OLE compound file) through an installed
// office suite: LibreOffice's soffice, found in the program folder or on the search path, run
// headless on a copy in a temporary folder of ours. The caller's bytes never change.
#include <QByteArray>
#include <QString>

namespace wp {

// The converter program, or empty when none is installed.
QString findConverter();

// RTF bytes of the given compound-file bytes. Throws WordError naming `fileName` when no
// converter is installed, the conversion fails or it runs past the time limit.
QByteArray convertToRtf(const QByteArray& bytes, const QString& fileName);

// Time limit of one conversion, 60 s unless a test shortens it.
int conversionTimeLimit();
void setConversionTimeLimit(int milliseconds);

}  // namespace wp
