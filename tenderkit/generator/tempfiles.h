#pragma once
// The generator's and the section editor's temporary files: "TempWord….tmp" in the program
// folder. Each is created exclusively, so a name another process planted is never written
// through; the sweep at program end removes only files of that form.
#include <QString>

namespace tenderkit {

// Creates a new empty file "TempWord" + eight hex digits + ".tmp" in the folder (ending in a
// separator) and returns its name. Throws platform::UserError when none can be created.
QString NewTempFileName(const QString& folder);

// Whether a bare file name has the form NewTempFileName gives.
bool IsOwnTempFileName(const QString& name);

// Deletes every file of ours in the folder, from this run or an earlier one; files that can't
// be deleted and every other ".tmp" stay. Reports nothing.
void DeleteTempFiles(const QString& folder);

// Removes one temporary file when it goes out of scope, also when an error unwinds.
class TempFile {
public:
    explicit TempFile(QString name) : name_(std::move(name)) {}
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const QString& name() const { return name_; }

private:
    QString name_;
};

}  // namespace tenderkit
