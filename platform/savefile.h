#pragma once
// Saving that never loses the old file: bytes go to a temporary file beside the target, which
// replaces it only when every byte has reached the disk. QSaveFile alone is not enough: it
// buffers small writes, so a full disk shows up only in the flush inside commit(), and commit()
// still reports success.
#include <QByteArray>
#include <QString>
#include <vector>

class QSaveFile;

namespace platform {

// Flushes, checks the device's error state, then commits; on any failure the temporary file is
// dropped and the old file stays. Returns an empty string on success, else the reason (Chinese).
QString commitSaveFile(QSaveFile& file);

// Writes the bytes to fileName as above. Returns an empty string on success, else the reason.
QString saveBytes(const QString& fileName, const QByteArray& bytes);
// The same for bytes made in parts, written one after another, each let go once written.
QString saveParts(const QString& fileName, std::vector<QByteArray>& parts);

// A save killed between writing and renaming leaves "name.XXXXXX" beside the file. Removes
// such leftovers of fileName once they are an hour old (a younger one may belong to a save
// still running); the first successful commit of each file in a run does this.
void removeStaleSaveLeftovers(const QString& fileName);

// The reason a write failed, in Chinese, from the system's error number of the failing call
// (the device's own text when the number says nothing more specific).
QString writeFailureReason(int errorNumber, const QString& deviceText);

}  // namespace platform
