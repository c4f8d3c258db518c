#pragma once
// The section model of a bid document: a flat list of sections, each naming its parent by
// 1-based position and holding the bytes of one word-processor file, plus the settings.
// Stored as ".DBK" (with settings) and ".DMK" (a template, without them).
//
// Section bytes are QByteArrays: copies of a document (loading, the save copy) share them
// until one side changes, so a copy costs no more than its list.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

#include "biaoshuinfo.h"
#include "metadata.h"

class TQMRTreeDoc;

// Deepest nesting of sections a document may have; deeper files are refused and the tree's
// edits never make one.
constexpr int kMaxSectionDepth = 1000;

class TDocFileItem : public streams::TCollectionItem {
    STREAMS_CLASS(TDocFileItem, streams::TCollectionItem)
public:
    explicit TDocFileItem(streams::TCollection* collection);

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& v);
    // 1-based position of the parent section, 0 at the top level. Exact after a load and in a
    // saved file; between saves only provisional.
    int ParentIndex() const { return parentIndex_; }
    void SetParentIndex(int v);
    // The last three characters of the file last taken in; stored, not consulted.
    QString FileStyle;
    // File-name part of the file last taken in (not stored).
    const QString& SourceFile() const { return sourceFile_; }

    // The section's bytes as held, and as they are written (without a container header).
    const QByteArray& Data() const { return data_; }
    QByteArray WrittenData() const;
    bool IsEmpty() const { return data_.isEmpty(); }
    bool SameData(const TDocFileItem& other) const;
    // Takes the whole content of the device, from its start.
    void LoadDataFromStream(QIODevice& stream);
    void LoadDataFromBytes(const QByteArray& bytes);
    void LoadDataFromFile(const QString& fileName);  // throws platform::UserError
    void SaveDataToStream(QIODevice& stream) const;  // throws on a short write
    void SaveDataToFile(const QString& fileName) const;
    // Takes a file into the section (a missing file keeps the old bytes), or with an empty
    // name clears it. Either way the list reports a change.
    void SetSourceFile(const QString& fileName);

    void Assign(const streams::TPersistent& source) override;
    void DefineProperties(streams::TFiler& filer) override;

    static void DeclareProperties(streams::Properties<TDocFileItem>& p);

private:
    TQMRTreeDoc* document() const;
    QString caption_;
    int parentIndex_ = 0;
    QString sourceFile_;
    QByteArray data_;
};

class TDocFiles : public streams::TCollectionOf<TDocFileItem> {
public:
    explicit TDocFiles(TQMRTreeDoc* owner);
    TQMRTreeDoc* GetOwner() const { return owner_; }

protected:
    // Any change of the list or an item marks the document modified, except while it is read.
    void Update(streams::TCollectionItem* item) override;

private:
    TQMRTreeDoc* owner_;
};

class TQMRTreeDoc : public streams::TComponent {
    STREAMS_CLASS(TQMRTreeDoc, streams::TComponent)
public:
    explicit TQMRTreeDoc(streams::TComponent* owner = nullptr);

    TDocFiles& DocFiles() { return docFiles_; }
    const TDocFiles& DocFiles() const { return docFiles_; }
    bool Modified() const { return modified_; }
    void SetModified(bool v) { modified_ = v; }

    // Copies the sections (new items, new IDs, shared bytes).
    void Assign(const streams::TPersistent& source) override;

    static void DeclareProperties(streams::Properties<TQMRTreeDoc>& p);

private:
    TDocFiles docFiles_{this};
    bool modified_ = false;
};

class TQMRBiaoShu : public TQMRTreeDoc {
    STREAMS_CLASS(TQMRBiaoShu, TQMRTreeDoc)
public:
    explicit TQMRBiaoShu(streams::TComponent* owner = nullptr);

    TBiaoShuInfo& BiaoShuInfo() { return info_; }
    const TBiaoShuInfo& BiaoShuInfo() const { return info_; }

    // A template is written without its settings.
    bool StoresSettings() const { return storesSettings_; }
    void SetStoresSettings(bool v) { storesSettings_ = v; }

    // From a TQMRBiaoShu: sections and settings; from another TQMRTreeDoc: the sections.
    void Assign(const streams::TPersistent& source) override;

    static void DeclareProperties(streams::Properties<TQMRBiaoShu>& p);

private:
    void InfoChanged(TBiaoShuInfo* sender);
    TBiaoShuInfo info_;
    bool storesSettings_ = true;
};

// ---- document and template files --------------------------------------------------------------
// Reads a ".DBK" or ".DMK" file into a new document. Refuses, with a Chinese message naming the
// file and the reader's text as detail, a file that cannot be read, is no component stream, has
// a root other than TQMRBiaoShu, a section length that does not fit, a ParentIndex that is
// neither 0 nor the position of an earlier section, or sections nested deeper than
// kMaxSectionDepth.
std::unique_ptr<TQMRBiaoShu> ReadBiaoShuFile(const QString& fileName);
std::unique_ptr<TQMRBiaoShu> ReadBiaoShuBytes(const QByteArray& bytes, const QString& fileName = QString());
// Writes the document as it stands (settings left out when it does not store them) through a
// temporary file. Throws platform::UserError and leaves the old file alone on failure.
void WriteBiaoShuFile(const TQMRBiaoShu& document, const QString& fileName);
QByteArray WriteBiaoShuBytes(const TQMRBiaoShu& document);
