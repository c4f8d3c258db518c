#pragma once
// The stored classes of tenderkit's model and the safe way to write a component file.
#include <QString>

#include "metadata.h"

namespace streams {
class TComponent;
}

// Registers TBiaoShuInfo, TBiaoShuInfoCom, TQMRTreeDoc, TQMRBiaoShu, TBiaoShuIni and TBSystemSet (and their
// ancestors). Hosts with further stored classes register them into the same registry.
void RegisterTenderkitClasses(streams::ClassRegistry& classes);
// A registry holding just the model's classes, for the model's own readers.
const streams::ClassRegistry& TenderkitClasses();

// Writes the root as a component stream through a temporary file in the same folder; the old
// file is replaced only when every byte is written. Throws platform::UserError with a Chinese
// message (the system's text as detail) and leaves the old file alone on failure.
void WriteComponentFile(const streams::TComponent& root, const QString& fileName);
