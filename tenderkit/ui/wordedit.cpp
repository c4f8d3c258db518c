/*
 * A section editor that shows one section of the document tree at a time in the word processor's
 * container. OpenSection copies the section's bytes through a temporary file into the document,
 * and SaveSection writes the document back through another temporary file. A section the engine
 * cannot read gets a notice instead of the document, and its bytes are kept for export. The flags
 * locked_, unreadable_, converted_ and current_ decide every Can… query, and StateChanged tells
 * the host to refresh command enabling.
 */
#include "wordedit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QStackedLayout>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>

#include "app.h"
#include "messages.h"
#include "fileformats.h"
#include "qmrtreedoc.h"
#include "tempfiles.h"
#include "wordeditor.h"
#include "wordproc.h"

namespace tenderkit {

namespace {

const QString kSaveQuestion = QStringLiteral("该节点下的资源文件已经改变，要保存吗?");
const QString kClearQuestion = QStringLiteral("真的要删除当前资源文件吗？请确认！");
const QString kConvertQuestion = QStringLiteral(
    "该节点的资源文件是旧的Word二进制格式。保存修改后，该节点将从此以RTF格式保存，不再保留原来的格式。\n要保存修改吗?");

QStringList nameFilters() {
    // The filter alternates descriptions and patterns. The even entries, e.g. "Word文件(*.Doc)",
    // already carry their pattern and become the three name filters.
    const QStringList parts = TFrm_WordEdit::kFileFilter.split(QLatin1Char('|'));
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2) names << parts[i];
    return names;
}

QString defaultOpenDialog(QWidget* parent) {
    QFileDialog dlg(parent, QStringLiteral("插入资源文件"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(nameFilters());
    dlg.setDefaultSuffix(QStringLiteral("Doc"));
    dlg.setOption(QFileDialog::ReadOnly, false);
    // An empty string means cancelled; every caller treats it as "do nothing".
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().front();
}

QString defaultSaveDialog(QWidget* parent) {
    QFileDialog dlg(parent, QStringLiteral("资源文件另存为"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(nameFilters());
    dlg.setDefaultSuffix(QStringLiteral("Doc"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().front();
}

// Blanks and control characters only (paragraph marks, breaks, tabs).
bool onlyBlanks(const QString& text) {
    for (const QChar c : text)
        if (!(c.isSpace() || c.category() == QChar::Other_Control || c.unicode() <= 0x20)) return false;
    return true;
}

}  // namespace

const QString TFrm_WordEdit::kFileFilter =
    QStringLiteral("Word文件(*.Doc)|*.Doc|RTF文件(*.Rtf)|*.Rtf|文本文件(*.Txt)|*.Txt");

TFrm_WordEdit::TFrm_WordEdit(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frm_WordEdit"));
    setWindowTitle(QStringLiteral("资源文件编辑"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    Ole_Word = new wp::WordContainer(this);
    Ole_Word->setObjectName(QStringLiteral("Ole_Word"));
    stack_->addWidget(Ole_Word);
    UnreadableNotice = new QLabel(this);
    UnreadableNotice->setObjectName(QStringLiteral("UnreadableNotice"));
    UnreadableNotice->setAlignment(Qt::AlignCenter);
    UnreadableNotice->setWordWrap(true);
    UnreadableNotice->setMargin(24);
    UnreadableNotice->setAutoFillBackground(true);
    stack_->addWidget(UnreadableNotice);
    // The container's document must exist before the constructor connects to it through
    // Document().
    Ole_Word->CreateObject();
    OpenDialog1 = defaultOpenDialog;
    SaveDialog1 = defaultSaveDialog;

    QTextDocument* text = Document()->textDocument();
    // Both the saved/unsaved switch and any edit re-emit StateChanged, so save commands follow
    // typing and undo.
    connect(text, &QTextDocument::modificationChanged, this, &TFrm_WordEdit::StateChanged);
    connect(text, &QTextDocument::contentsChanged, this, &TFrm_WordEdit::StateChanged);
}

TFrm_WordEdit::~TFrm_WordEdit() = default;

wp::Document* TFrm_WordEdit::Document() const { return Ole_Word->OleObject(); }

QString TFrm_WordEdit::NewTempFileName(const QString& suffix) {
    // Only the default ".tmp" suffix goes to the shared helper; any other suffix is created here.
    if (suffix == QLatin1String(".tmp")) return tenderkit::NewTempFileName(platform::programFolder());
    // Created exclusively, so a name planted by someone else is never written through.
    QTemporaryFile file(platform::programFolder() + QStringLiteral("TempWordXXXXXXXX") + suffix);
    // The created file outlives this object; only its name is returned.
    file.setAutoRemove(false);
    if (!file.open())
        throw platform::UserError(QStringLiteral("不能在程序文件夹中创建临时文件。\n") + file.errorString());
    return file.fileName();
}

bool TFrm_WordEdit::ActivateEditor() {
    // A hidden editor or an empty container cannot be activated, and CanEditSection is then false.
    if (!isVisible() || Ole_Word->State() == wp::WordContainer::osEmpty) return false;
    if (Ole_Word->State() != wp::WordContainer::osUIActive) {
        // Activating is a side effect of queries: it must not move the focus.
        QWidget* focus = QApplication::focusWidget();
        Ole_Word->DoVerb(wp::WordContainer::ovPrimary);
        if (focus && focus != QApplication::focusWidget()) focus->setFocus();
        else if (!focus) Ole_Word->editor()->textEdit()->clearFocus();
    }
    // Without a section nothing could keep what is typed.
    Ole_Word->editor()->textEdit()->setReadOnly(locked_ || unreadable_ || !current_);
    return true;
}

bool TFrm_WordEdit::IsDocumentEmpty() const {
    // False unless the editor is visible and active, so storeInto writes a file whenever emptiness
    // cannot be checked.
    if (!isVisible() || Ole_Word->State() != wp::WordContainer::osUIActive) return false;
    const QTextDocument* text = Document()->textDocument();
    // A picture, a table or a frame is content even without text.
    if (!text->rootFrame()->childFrames().isEmpty()) return false;
    const QString raw = text->toRawText();
    // Inline objects appear in the raw text as the object replacement character.
    if (raw.contains(QChar::ObjectReplacementCharacter)) return false;
    return onlyBlanks(raw);
}

// locked_ and unreadable_ are tested first, so a locked or unreadable section never triggers
// activation.
bool TFrm_WordEdit::CanEditSection() { return !locked_ && !unreadable_ && ActivateEditor() && current_; }

bool TFrm_WordEdit::CanExportSection() {
    // An unreadable section can still be exported byte for byte without activating the editor.
    if (unreadable_) return !locked_ && current_ != nullptr;
    return CanEditSection();
}

bool TFrm_WordEdit::IsSectionModified() {
    // The document counts as modified when its Saved flag is false, which emptyDocument and
    // OpenSection set to true after loading.
    return CanEditSection() && Ole_Word->State() != wp::WordContainer::osEmpty && !Document()->Saved();
}

// Leaves the document empty, with no undo history and marked saved, so emptying alone never makes
// a section modified.
void TFrm_WordEdit::emptyDocument() {
    wp::Document* doc = Document();
    try {
        doc->Range().SetText(QString());
    } catch (const wp::WordError&) {
        doc->Range().SetText(QString());
    }
    doc->Range().SetText(QString());
    doc->UndoClear();
    doc->SetSaved(true);
}

void TFrm_WordEdit::showNotice(const QString& reason) {
    // unreadable_ turns off editing, and ActivateEditor makes the text read-only.
    unreadable_ = true;
    UnreadableNotice->setText(QStringLiteral("本节点的资源文件不能在这里显示和编辑，它将原样保留。\n"
                                             "可以用“另存为文件”把它原样导出。\n\n") +
                              platform::ChineseMessage(reason));
    stack_->setCurrentWidget(UnreadableNotice);
}

void TFrm_WordEdit::hideNotice() {
    unreadable_ = false;
    UnreadableNotice->clear();
    stack_->setCurrentWidget(Ole_Word);
}

void TFrm_WordEdit::OpenSection(TDocFileItem* item) {
    // current_ is set before activation, so the read-only decision in ActivateEditor sees the new
    // section.
    locked_ = false;
    current_ = item;
    converted_ = false;
    hideNotice();
    // The guard's destructor emits StateChanged on every way out, including the early returns and
    // thrown errors.
    struct Notify {
        TFrm_WordEdit* self;
        ~Notify() { emit self->StateChanged(); }
    } notify{this};
    // The section is recorded but not loaded while the editor is hidden or empty.
    if (!ActivateEditor()) return;
    emptyDocument();
    if (!item || item->IsEmpty()) return;

    qsizetype offset = 0;
    const wp::FileKind kind = wp::sniff(item->WrittenData(), &offset);
    // The engine inserts from a file, so the section's bytes pass through a temporary copy first.
    const TempFile temp(NewTempFileName());
    item->SaveDataToFile(temp.name());
    try {
        Document()->Range().InsertFile(temp.name());
    } catch (const wp::WordError& e) {
        // Kept byte for byte: nothing shows and nothing is stored into it. The message names
        // the temporary copy, which is gone by now: the user knows the section by its caption.
        emptyDocument();
        const QString section = QStringLiteral("节点“%1”的资源文件").arg(item->Caption());
        showNotice(QString(e.message())
                       .replace(QStringLiteral("文件“%1”").arg(temp.name()), section)
                       .replace(temp.name(), section));
        ActivateEditor();
        return;
    }
    // Set only after a successful insert; a section that came from the compound format gets the
    // conversion question when saved.
    converted_ = kind == wp::FileKind::CompoundFile;
    Document()->UndoClear();
    // Freshly loaded content counts as unmodified.
    Document()->SetSaved(true);
}

void TFrm_WordEdit::storeInto(TDocFileItem* item) {
    // An empty document clears the section's source instead of storing an empty file.
    if (IsDocumentEmpty()) {
        item->SetSourceFile(QString());
        // The section holds what the document holds now, as after a save to a file.
        Document()->SetSaved(true);
        return;
    }
    // Ends in "Doc", which becomes the section's FileStyle.
    const TempFile temp(NewTempFileName(QStringLiteral(".Doc")));
    Document()->SaveAs(temp.name());
    item->SetSourceFile(temp.name());
}

// Returns false only for Cancel or any other answer that is neither Yes nor No. No and "nothing to
// save" both return true. A converted current section asks the conversion question even when ask
// is false, e.g. from SaveCurrentSection. Whatever item is passed receives the editor's current
// document.
bool TFrm_WordEdit::SaveSection(TDocFileItem* item, bool ask) {
    if (!item) return true;
    if (!IsSectionModified()) return true;
    if (converted_ && item == current_) {
        // The old format can't be written back: the user decides before it is replaced.
        switch (platform::MessageBox(kConvertQuestion, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this)) {
        case platform::IDYES: break;
        case platform::IDNO: return true;
        default: return false;
        }
    } else if (ask) {
        switch (platform::MessageBox(kSaveQuestion, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this)) {
        case platform::IDYES: break;
        case platform::IDNO: return true;
        default: return false;
        }
    }
    storeInto(item);
    // The section is now stored in the new format, so no conversion question follows.
    if (item == current_) converted_ = false;
    emit StateChanged();
    return true;
}

bool TFrm_WordEdit::SaveCurrentSection() { return SaveSection(current_, false); }

void TFrm_WordEdit::ClearSection(bool ask) {
    // Nothing is asked when the document is already empty.
    if (!CanEditSection() || IsDocumentEmpty()) return;
    if (ask && platform::MessageBox(kClearQuestion, platform::MB_YESNO | platform::MB_ICONQUESTION, this) !=
                   platform::IDYES)
        return;
    // Clearing leaves the document modified; the section changes only when it is saved.
    Document()->Range().SetText(QString());
}

void TFrm_WordEdit::InsertSectionFile() {
    if (!CanEditSection()) return;
    const QString name = OpenDialog1(this);
    if (name.isEmpty()) return;
    // Inserted at the current selection of the active window.
    Document()->ActiveWindow().Selection().InsertFile(name);
}

void TFrm_WordEdit::ExportSection() {
    if (!CanExportSection()) return;
    const QString name = SaveDialog1(this);
    if (name.isEmpty()) return;
    // An unreadable section is exported as its stored bytes.
    if (unreadable_) {
        current_->SaveDataToFile(name);
        return;
    }
    // A copy: the section stays as modified as it was.
    const bool saved = Document()->Saved();
    Document()->SaveAs(name);
    // The earlier Saved flag is put back, so an export never counts as storing the section.
    Document()->SetSaved(saved);
}

void TFrm_WordEdit::ReleaseSection(TDocFileItem* item) {
    // Releasing any section other than the current one does nothing.
    if (!item || item != current_) return;
    current_ = nullptr;
    converted_ = false;
    hideNotice();
    // No question is asked; unsaved changes are dropped.
    if (Ole_Word->State() != wp::WordContainer::osEmpty) emptyDocument();
    emit StateChanged();
}

void TFrm_WordEdit::closeEvent(QCloseEvent* event) {
    // The container is closed before the widget's own close handling.
    Ole_Word->Close();
    QWidget::closeEvent(event);
}

}  // namespace tenderkit
