/*
 * Holds a bid document's sections as a flat collection of items, and reads and writes whole
 * documents as component streams. Each TDocFileItem keeps its raw bytes and drops a leading
 * container header when comparing or writing them. Changes to an item or to the list reach
 * TDocFiles::Update, which marks the owning TQMRTreeDoc modified unless it is loading.
 * ReadBiaoShuBytes parses with the shared class registry, then checks every ParentIndex and the
 * nesting depth in one pass, and turns any failure into a single refusal.
 */
#include "qmrtreedoc.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <vector>

#include "app.h"
#include "component_stream.h"
#include "filer.h"
#include "modelclasses.h"
#include "savefile.h"

using streams::Properties;

namespace {

// The stream header the OLE container put in front of the document bytes: "BDOC", the display
// aspect and the data size.
constexpr qsizetype kContainerHeader = 12;

// The buffer must be strictly larger than the header, so 12 bytes starting with BDOC are kept
// whole; with 13 bytes, one byte of payload remains after stripping.
bool hasContainerHeader(const QByteArray& data) {
    return data.size() > kContainerHeader && data.startsWith("BDOC");
}

QByteArrayView writtenView(const QByteArray& data) {
    QByteArrayView v(data);
    return hasContainerHeader(data) ? v.sliced(kContainerHeader) : v;
}

// File-name part of a name that may use either separator.
QString fileNamePart(const QString& name) {
    // With no separator both searches return -1, so cut + 1 is 0 and the whole name is kept; for
    // C:\x/y.doc the later '/' wins and y.doc is returned.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

}  // namespace

// ---- TDocFileItem --------------------------------------------------------------------------------

TDocFileItem::TDocFileItem(streams::TCollection* collection) : TCollectionItem(collection) {}

TQMRTreeDoc* TDocFileItem::document() const {
    const auto* files = dynamic_cast<const TDocFiles*>(Collection());
    return files ? files->GetOwner() : nullptr;
}

void TDocFileItem::SetCaption(const QString& v) {
    // An unchanged value returns early, so no change is reported and the document is not marked
    // modified.
    if (v == caption_) return;
    caption_ = v;
    Changed(true);
}

void TDocFileItem::SetParentIndex(int v) {
    if (v == parentIndex_) return;
    parentIndex_ = v;
    Changed(true);
}

QByteArray TDocFileItem::WrittenData() const {
    return hasContainerHeader(data_) ? data_.sliced(kContainerHeader) : data_;
}

bool TDocFileItem::SameData(const TDocFileItem& other) const {
    // Two empty items match whatever their classes. Otherwise both must hold bytes, be of the same
    // class and agree once any container header is dropped, so a headered copy and a bare copy of
    // the same payload compare equal.
    if (IsEmpty() && other.IsEmpty()) return true;
    if (IsEmpty() || other.IsEmpty() || &classInfo() != &other.classInfo()) return false;
    return writtenView(data_) == writtenView(other.data_);
}

void TDocFileItem::LoadDataFromBytes(const QByteArray& bytes) { data_ = bytes; }

void TDocFileItem::LoadDataFromStream(QIODevice& stream) {
    // Sequential devices cannot seek, so they give only what is left from their current position.
    if (!stream.isSequential()) stream.seek(0);
    data_ = stream.readAll();
}

void TDocFileItem::LoadDataFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::UserError(QStringLiteral("不能打开文件“%1”。\n%2").arg(fileName, file.errorString()));
    LoadDataFromStream(file);
    // readAll gives no failure signal of its own, so the device's error state is checked
    // afterwards.
    if (file.error() != QFileDevice::NoError)
        throw platform::UserError(QStringLiteral("不能读取文件“%1”。\n%2").arg(fileName, file.errorString()));
}

void TDocFileItem::SaveDataToStream(QIODevice& stream) const {
    if (IsEmpty()) return;
    const QByteArrayView bytes = writtenView(data_);
    errno = 0;
    // Only a full-length write counts; a short or failed write falls through to the error path.
    if (stream.write(bytes.data(), bytes.size()) == bytes.size()) return;
    const int error = errno;
    const auto* file = qobject_cast<const QFileDevice*>(&stream);
    const QString reason = platform::writeFailureReason(error, file ? stream.errorString() : QString());
    // A named file is reported by its path; any other device, or a file with no name, is reported
    // by the section's caption.
    if (file && !file->fileName().isEmpty())
        throw platform::UserError(QStringLiteral("不能写入文件“%1”。\n%2").arg(file->fileName(), reason));
    throw platform::UserError(QStringLiteral("不能写入节点“%1”的资源文件。\n%2").arg(caption_, reason));
}

void TDocFileItem::SaveDataToFile(const QString& fileName) const {
    const QString reason = platform::saveBytes(fileName, WrittenData());
    if (!reason.isEmpty()) throw platform::UserError(QStringLiteral("不能写入文件“%1”。\n%2").arg(fileName, reason));
}

void TDocFileItem::SetSourceFile(const QString& fileName) {
    if (!fileName.isEmpty()) {
        // FileStyle is the last three characters of the name part, so plan.doc gives doc; a name
        // shorter than three characters is kept whole.
        sourceFile_ = fileNamePart(fileName);
        FileStyle = sourceFile_.right(3);
        const TQMRTreeDoc* doc = document();
        // While the document is loading, or when the file does not exist, the old bytes stay; a
        // read failure throws before Changed is reached.
        if (!(doc && doc->IsLoading()) && QFileInfo::exists(fileName)) LoadDataFromFile(fileName);
    } else {
        sourceFile_.clear();
        FileStyle.clear();
        data_ = QByteArray();
    }
    Changed(true);
}

void TDocFileItem::Assign(const streams::TPersistent& source) {
    const auto* s = dynamic_cast<const TDocFileItem*>(&source);
    if (!s) return;
    caption_ = s->caption_;
    parentIndex_ = s->parentIndex_;
    FileStyle = s->FileStyle;
    data_ = s->data_;  // shared until either side changes
}

void TDocFileItem::DefineProperties(streams::TFiler& filer) {
    TCollectionItem::DefineProperties(filer);
    // Empty items write no Data entry. The reader copies the bytes in, and the writer appends them
    // without any container header.
    filer.DefineBinaryProperty(
        "Data", [this](QByteArrayView bytes) { data_ = bytes.toByteArray(); },
        [this](QByteArray& out) { out.append(writtenView(data_)); }, !IsEmpty());
}

void TDocFileItem::DeclareProperties(Properties<TDocFileItem>& p) {
    p.add("Caption", &TDocFileItem::Caption, &TDocFileItem::SetCaption);
    p.add("ParentIndex", &TDocFileItem::ParentIndex, &TDocFileItem::SetParentIndex);
    p.add("FileStyle", &TDocFileItem::FileStyle);
}

// ---- TDocFiles -----------------------------------------------------------------------------------

TDocFiles::TDocFiles(TQMRTreeDoc* owner) : TCollectionOf<TDocFileItem>(owner), owner_(owner) {}

void TDocFiles::Update(streams::TCollectionItem* item) {
    // The base handling runs first. Loading is excluded so that reading a file leaves the document
    // unmodified.
    TCollectionOf<TDocFileItem>::Update(item);
    if (owner_ && !owner_->IsLoading()) owner_->SetModified(true);
}

// ---- documents -----------------------------------------------------------------------------------

TQMRTreeDoc::TQMRTreeDoc(streams::TComponent* owner) : TComponent(owner) {}

void TQMRTreeDoc::Assign(const streams::TPersistent& source) {
    const auto* s = dynamic_cast<const TQMRTreeDoc*>(&source);
    if (!s) return TComponent::Assign(source);
    docFiles_.Assign(s->docFiles_);
}

void TQMRTreeDoc::DeclareProperties(Properties<TQMRTreeDoc>& p) { p.add("DocFiles", &TQMRTreeDoc::docFiles_); }

TQMRBiaoShu::TQMRBiaoShu(streams::TComponent* owner) : TQMRTreeDoc(owner) {
    // Routes settings changes into the document's modified flag.
    info_.OnInfoChanged = [this](TBiaoShuInfo* sender) { InfoChanged(sender); };
}

void TQMRBiaoShu::InfoChanged(TBiaoShuInfo*) { SetModified(true); }

void TQMRBiaoShu::Assign(const streams::TPersistent& source) {
    TQMRTreeDoc::Assign(source);
    if (const auto* s = dynamic_cast<const TQMRBiaoShu*>(&source)) info_.Assign(s->info_);
}

void TQMRBiaoShu::DeclareProperties(Properties<TQMRBiaoShu>& p) {
    // Written only when StoresSettings returns true for the object being written.
    p.add("BiaoShuInfo", &TQMRBiaoShu::info_).stored(&TQMRBiaoShu::StoresSettings);
}

// ---- files ---------------------------------------------------------------------------------------

namespace {

[[noreturn]] void refuse(const QString& fileName, const QString& detail) {
    throw platform::UserError(QStringLiteral("文件“%1”不是有效的标书或模板文件，不能打开。\n%2").arg(fileName, detail));
}

}  // namespace

std::unique_ptr<TQMRBiaoShu> ReadBiaoShuBytes(const QByteArray& bytes, const QString& fileName) {
    std::unique_ptr<TQMRBiaoShu> doc;
    try {
        // Any reader error is reworded as a refusal naming this file, with the reader's text as
        // detail.
        doc = streams::ReadComponentAs<TQMRBiaoShu>(bytes, TenderkitClasses());
    } catch (const platform::UserError& e) {
        refuse(fileName, e.message());
    }
    // Parents precede their children, so the tree can be built in one pass.
    const TDocFiles& files = doc->DocFiles();
    std::vector<int> depth(size_t(files.Count()));
    for (int i = 0; i < files.Count(); ++i) {
        const int parent = files.Items(i)->ParentIndex();
        // Positions are 1-based, so item i may name 0 or any earlier position 1..i; for the third
        // item (i = 2), parents 0, 1 and 2 pass and 3 is refused.
        if (parent < 0 || parent > i)
            refuse(fileName, QStringLiteral("第 %1 节的上级节序号 %2 无效。").arg(i + 1).arg(parent));
        // A top-level section has depth 1; any other section is one deeper than its parent. Parent
        // p is item p - 1, whose depth is already known. A chain of parents 0, 1, 2 gives depths
        // 1, 2, 3.
        depth[size_t(i)] = parent == 0 ? 1 : depth[size_t(parent - 1)] + 1;
        if (depth[size_t(i)] > kMaxSectionDepth)
            refuse(fileName, QStringLiteral("第 %1 节的层次超过 %2 级。").arg(i + 1).arg(kMaxSectionDepth));
    }
    return doc;
}

std::unique_ptr<TQMRBiaoShu> ReadBiaoShuFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::UserError(QStringLiteral("不能打开文件“%1”。\n%2").arg(fileName, file.errorString()));
    // Parsing straight from the file's pages spares a second copy of every section.
    if (uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
        // The array borrows the mapped pages without copying them; ReadBiaoShuBytes returns while
        // file, and so the mapping, is still open.
        const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size());
        return ReadBiaoShuBytes(view, fileName);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::UserError(QStringLiteral("不能读取文件“%1”。\n%2").arg(fileName, file.errorString()));
    return ReadBiaoShuBytes(bytes, fileName);
}

QByteArray WriteBiaoShuBytes(const TQMRBiaoShu& document) { return streams::WriteComponent(document); }

void WriteBiaoShuFile(const TQMRBiaoShu& document, const QString& fileName) {
    WriteComponentFile(document, fileName);
}
