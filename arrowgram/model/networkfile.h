#pragma once
// The network file (".nwm"): one TQMRNetwork component stream.
//
// The stored form is declared with the component-stream classes in networkfile.cpp, one table
// per stored class in file order; the network document is copied into it for writing and
// built from it after reading. The file differs from a generic component read in two ways:
// a property the file lacks takes the value for which the writer leaves it out (not the
// constructor's), and handle-panel child records are read and dropped.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

#include "network.h"

// Stream bytes of a network: signature, the root record, no child records.
QByteArray SaveNetworkToBytes(const TQMRNetwork& net);
// A new network read from stream bytes, not modified and with no change notice run. Throws
// platform::UserError with the reader's message for a damaged stream, and with its own for a
// network that cannot be sound (a work naming a missing node, a loop, absurd values).
std::unique_ptr<TQMRNetwork> LoadNetworkFromBytes(QByteArrayView bytes);

// Whole files. Saving writes a temporary file and replaces the old one only when complete.
void SaveNetworkFile(const TQMRNetwork& net, const QString& fileName);
std::unique_ptr<TQMRNetwork> LoadNetworkFile(const QString& fileName);
