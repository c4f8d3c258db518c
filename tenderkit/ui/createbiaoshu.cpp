/*
 * Hosts the generated bid document in an embedded word-processor container and lets the user save
 * or print it before the window closes. GenerateBidDocument drives a run. It raises the progress
 * window and busy cursor through RunGuard, calls Generate to fill the container's document from a
 * BidSource, reports any unreadable sections, and then shows the window modally with ShowModal.
 * The File menu commands run through platform::runGuarded. Saving goes through SaveDocument,
 * SaveDocumentAs and the replaceable SaveDialog, which share fileName_. Closing goes through
 * reject, which asks about unsaved edits first. TreeViewSource feeds the generator a pre-order
 * snapshot of a document tree.
 */
#include "createbiaoshu.h"

#include "app.h"
#include "doctreeview.h"
#include "pleasewait.h"
#include "printer.h"
#include "tempfiles.h"
#include "wordeditor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace tenderkit {

namespace {
// Indexed by the save dialog's filter position: 0 Doc, 1 Rtf, 2 Txt, in the same order as
// kSaveFilter's pairs.
const char* const kExtensions[] = {"Doc", "Rtf", "Txt"};

// Returns the chosen path together with the position of the filter it was chosen under, or nullopt
// when the dialog is cancelled or returns no file.
std::optional<Tfrm_CreateBiaoShu::SaveChoice> defaultSaveDialog(QWidget* parent, const QString& preset) {
    QFileDialog dlg(parent, QStringLiteral("另存为"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // kSaveFilter holds description|pattern pairs, so splitting it gives six pieces. Only the
    // even-indexed pieces, the descriptions that carry their pattern in brackets, become the
    // dialog's name filters. The loop stops at the last complete pair.
    const QStringList filters = Tfrm_CreateBiaoShu::kSaveFilter.split(QLatin1Char('|'));
    QStringList names;
    for (int i = 0; i + 1 < filters.size(); i += 2) names << filters[i];
    dlg.setNameFilters(names);
    // The extension is ours to add, from the filter chosen.
    dlg.setDefaultSuffix(QString());
    // Starts the dialog on the document's current name when it has one.
    if (!preset.isEmpty()) dlg.selectFile(preset);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    // indexOf returns -1 when the selected filter is not in the list, and the clamp turns that
    // into 0, the Doc filter.
    return Tfrm_CreateBiaoShu::SaveChoice{dlg.selectedFiles().front(),
                                          int(std::max<qsizetype>(0, names.indexOf(dlg.selectedNameFilter())))};
}

// Restores the cursor and closes the progress window however the run ends.
struct RunGuard {
    // Opens the progress window with the given maximum step count before switching to the busy
    // cursor.
    RunGuard(int maximum) {
        ShowProgress(maximum);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Runs during stack unwinding too, so an exception thrown by the generator still restores the
    // cursor and closes the progress window.
    ~RunGuard() {
        QApplication::restoreOverrideCursor();
        ClosePleaseWait();
    }
};
}  // namespace

// Uses the pipe-separated description/pattern layout that defaultSaveDialog splits into Qt name
// filters.
const QString Tfrm_CreateBiaoShu::kSaveFilter =
    QStringLiteral("Word文件(*.Doc)|*.Doc|RTF文件(*.Rtf)|*.Rtf|文本文件(*.Txt)|*.Txt");

// The flags give a title bar with maximise and close buttons but no minimise button.
Tfrm_CreateBiaoShu::Tfrm_CreateBiaoShu(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frm_CreateBiaoShu"));
    setWindowTitle(platform::applicationTitle());
    resize(1000, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(this);
    layout->setMenuBar(MainMenu1);
    QMenu* file = MainMenu1->addMenu(QStringLiteral("文件(&F)"));
    mnuSave = file->addAction(QStringLiteral("保存(&S)"));
    mnuSaveAs = file->addAction(QStringLiteral("另存为(&A)..."));
    file->addSeparator();
    mnuPrint = file->addAction(QStringLiteral("打印(&P)"));
    mnuPrinterSetup = file->addAction(QStringLiteral("打印设置(&r)..."));
    file->addSeparator();
    mnuExit = file->addAction(QStringLiteral("退出(&x)"));
    mnuSave->setShortcut(QKeySequence::Save);
    mnuPrint->setShortcut(QKeySequence::Print);

    // The container is created and its object made before any menu command can reach Document().
    OleCont_Word = new wp::WordContainer(this);
    layout->addWidget(OleCont_Word);
    OleCont_Word->CreateObject();

    // Tests may overwrite this member after construction. SaveDocumentAs always calls through it.
    SaveDialog = defaultSaveDialog;
    // Qt's PDF printer is always there; a test's printer may say otherwise.
    const bool printer = platform::printer().Installed();
    mnuPrint->setEnabled(printer);
    mnuPrinterSetup->setEnabled(printer);
    // Each command runs inside runGuarded with this window as parent, so an error thrown by the
    // save or print code is handled there instead of escaping the slot.
    connect(mnuSave, &QAction::triggered, this,
            [this] { platform::runGuarded([this] { SaveDocument(fileName_); }, this); });
    connect(mnuSaveAs, &QAction::triggered, this,
            [this] { platform::runGuarded([this] { SaveDocumentAs(); }, this); });
    connect(mnuPrint, &QAction::triggered, this,
            [this] { platform::runGuarded([this] { PrintDocument(); }, this); });
    connect(mnuPrinterSetup, &QAction::triggered, this,
            [this] { platform::runGuarded([this] { PrinterSetup(); }, this); });
    // QDialog's close handling calls reject while the window is visible, so Exit and the title-bar
    // close both pass through askToSave.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
}

// Temporary files are swept only when the window is destroyed, not when it merely closes.
Tfrm_CreateBiaoShu::~Tfrm_CreateBiaoShu() { DeleteTempFiles(platform::programFolder()); }

wp::Document* Tfrm_CreateBiaoShu::Document() const { return OleCont_Word->OleObject(); }

std::vector<UnreadableSection> Tfrm_CreateBiaoShu::Generate(const BidSource& source,
                                                             const QString& fileName) {
    // The name is stored before generation starts, so it stays set even if the run throws.
    fileName_ = fileName;
    OleCont_Word->Run();
    BidGenerator generator(source, platform::programFolder(), platform::applicationTitle());
    // Progress steps go to the same progress window that RunGuard opened with the source's node
    // count as maximum.
    generator.Progress = SetProgress;
    // The flag belongs to this run even when it fails half-way.
    struct CoverFlag {
        bool& flag;
        const BidGenerator& g;
        // The destructor runs on normal return and on an exception alike, so hasCover_ always
        // reflects this run's generator.
        ~CoverFlag() { flag = g.HasCover(); }
    } cover{hasCover_, generator};
    generator.Generate(*OleCont_Word->OleObject());
    return generator.Unreadable();
}

int Tfrm_CreateBiaoShu::ShowModal() {
    setWindowTitle(platform::applicationTitle());
    // Starts in-place editing before the window is maximised and entered modally.
    OleCont_Word->DoVerb(wp::WordContainer::ovPrimary);
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

QString Tfrm_CreateBiaoShu::WithFilterExtension(const QString& fileName, int filterIndex) {
    // Names that are empty or already have a suffix pass through untouched. For example, "bid.txt"
    // stays as it is even when the Rtf filter was chosen.
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
    // An out-of-range filter index falls back to Doc.
    const int i = filterIndex >= 0 && filterIndex < 3 ? filterIndex : 0;
    QString name = fileName;
    // A trailing dot is reused, so "bid." with filter 1 becomes "bid.Rtf" rather than "bid..Rtf".
    // Plain "bid" with filter 2 becomes "bid.Txt".
    if (!name.endsWith(QLatin1Char('.'))) name += QLatin1Char('.');
    return name + QLatin1String(kExtensions[i]);
}

bool Tfrm_CreateBiaoShu::SaveDocument(const QString& fileName) {
    // An unnamed document, such as one generated with an empty file name, turns Save into Save As.
    if (fileName.isEmpty()) return SaveDocumentAs();
    // Writes under the given name; failures propagate as exceptions, so a true return means the
    // write completed.
    Document()->SaveAs(fileName);
    return true;
}

bool Tfrm_CreateBiaoShu::SaveDocumentAs() {
    // The dialog opens on the current name, and a cancelled dialog or blank name reports that
    // nothing was written.
    const std::optional<SaveChoice> choice = SaveDialog(this, fileName_);
    if (!choice || choice->fileName.isEmpty()) return false;
    const QString name = WithFilterExtension(choice->fileName, choice->filterIndex);
    // The name is never empty here, so this call writes directly instead of returning to Save As.
    SaveDocument(name);
    // Only a written file becomes the document's name.
    fileName_ = name;
    return true;
}

void Tfrm_CreateBiaoShu::PrintDocument() {
    // The document prints only after the printer's job dialog is confirmed.
    if (!platform::printer().AskForJob(this)) return;
    Document()->PrintOut();
}

void Tfrm_CreateBiaoShu::PrinterSetup() { platform::printer().ExecSetupDialog(this); }

void Tfrm_CreateBiaoShu::DeleteTempFiles(const QString& folder) { tenderkit::DeleteTempFiles(folder); }

bool Tfrm_CreateBiaoShu::askToSave() {
    // No prompt when the container holds no object or the document reports itself saved.
    if (OleCont_Word->State() == wp::WordContainer::osEmpty || Document()->Saved()) return true;
    switch (platform::MessageBox(QStringLiteral("当前标书的内容已经改变，要保存吗？"),
                                 platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this)) {
    case platform::IDYES: {
        // A cancelled or failed save keeps the window open.
        bool saved = false;
        platform::runGuarded([&] { saved = SaveDocument(fileName_); }, this);
        return saved;
    }
    case platform::IDNO:
        return true;
    // Cancel, or any other answer, keeps the window open.
    default:
        return false;
    }
}

void Tfrm_CreateBiaoShu::reject() {
    // The dialog closes only when askToSave allows it. This covers Escape, Exit and the title-bar
    // close alike.
    if (askToSave()) QDialog::reject();
}

// RunGuard lives only inside the inner block, so the progress window and cursor are restored
// before the warning box and the modal window appear.
bool GenerateBidDocument(Tfrm_CreateBiaoShu& window, const BidSource& source, const QString& fileName) {
    std::vector<UnreadableSection> unreadable;
    {
        const RunGuard guard(source.NodeCount());
        unreadable = window.Generate(source, fileName);
    }
    if (!unreadable.empty())
        platform::MessageBox(UnreadableSectionsMessage(unreadable), platform::MB_OK | platform::MB_ICONWARNING,
                             &window);
    // Rejected is the result on every close, since the window has no command that accepts it.
    return window.ShowModal() == QDialog::Accepted;
}

bool GenerateBidDocument(Tfrm_CreateBiaoShu& window, TQMRDocTreeView& tree, const QString& fileName) {
    const TreeViewSource source(tree);
    return GenerateBidDocument(window, source, fileName);
}

TreeViewSource::TreeViewSource(TQMRDocTreeView& tree) : tree_(tree) {
    // The node list is fixed when the source is built: tree edits made later are not seen. Index i
    // is the i-th item in Qt's pre-order walk.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) nodes_.push_back(*it);
}

bool TreeViewSource::HasTitleRoot() const { return tree_.IsFirst(); }

// Counts ancestors: a top-level item is level 0, and a child of a top-level item is level 1. The
// at call throws std::out_of_range for an index outside the snapshot.
int TreeViewSource::Level(int node) const {
    int level = 0;
    for (const QTreeWidgetItem* p = nodes_.at(size_t(node))->parent(); p; p = p->parent()) ++level;
    return level;
}

// Only column 0 is read.
QString TreeViewSource::Text(int node) const { return nodes_.at(size_t(node))->text(0); }

int TreeViewSource::SectionID(int node) const {
    // A node with no ID reports -1.
    return TQMRDocTreeView::NodeId(nodes_.at(size_t(node))).value_or(-1);
}

const TQMRBiaoShu& TreeViewSource::Model() const { return tree_.QMRTreeDoc(); }

}  // namespace tenderkit
