#pragma once
// The generated-document window: the word processor's editor holding the bid document the
// generator wrote, shown maximised and modally, with its File menu to save and print it.
#include "bidgenerator.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenuBar;
class QTreeWidgetItem;
class TQMRDocTreeView;

namespace wp {
class WordContainer;
class Document;
}  // namespace wp

namespace tenderkit {

class Tfrm_CreateBiaoShu : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_CreateBiaoShu(QWidget* parent = nullptr);
    // Sweeps our temporary files from the program folder.
    ~Tfrm_CreateBiaoShu() override;

    wp::WordContainer* OleCont_Word;
    QMenuBar* MainMenu1;
    QAction* mnuSave;
    QAction* mnuSaveAs;
    QAction* mnuPrint;
    QAction* mnuPrinterSetup;
    QAction* mnuExit;

    static const QString kSaveFilter;

    // The generated document (the container's, running).
    wp::Document* Document() const;
    const QString& FileName() const { return fileName_; }
    bool HasCover() const { return hasCover_; }

    // One generator run into the document; remembers the file name. Errors go to the caller.
    // Returns the sections that could not be read.
    std::vector<UnreadableSection> Generate(const BidSource& source, const QString& fileName);
    // Caption, in-place editing, maximised, modal; the result is Rejected when it closes.
    int ShowModal();

    // Empty name: Save As. Returns whether the document was written. Errors go to the caller.
    bool SaveDocument(const QString& fileName);
    bool SaveDocumentAs();
    void PrintDocument();
    void PrinterSetup();
    static void DeleteTempFiles(const QString& folder);

    // The file chosen in the save dialog and the filter (0 Doc, 1 Rtf, 2 Txt) it was chosen
    // under; nothing when cancelled. Tests replace it.
    struct SaveChoice {
        QString fileName;
        int filterIndex = 0;
    };
    std::function<std::optional<SaveChoice>(QWidget* parent, const QString& preset)> SaveDialog;
    // A typed name without an extension takes the chosen filter's.
    static QString WithFilterExtension(const QString& fileName, int filterIndex);

public slots:
    void reject() override;

private:
    bool askToSave();

    QString fileName_;
    bool hasCover_ = false;
};

// Builds the bid document with the progress window up and the busy cursor, then lists the
// unreadable sections and shows the window modally. The cursor and the progress window are
// restored in every case; an error goes to the caller and shows no window. True when the
// window closes with OK (it has no command that does).
bool GenerateBidDocument(Tfrm_CreateBiaoShu& window, const BidSource& source, const QString& fileName);
// The same on the open document's tree: its nodes in pre-order and its model.
bool GenerateBidDocument(Tfrm_CreateBiaoShu& window, TQMRDocTreeView& tree, const QString& fileName);

// The generator's view of a document tree, taken when the run starts.
class TreeViewSource : public BidSource {
public:
    explicit TreeViewSource(TQMRDocTreeView& tree);
    bool HasTitleRoot() const override;
    int NodeCount() const override { return int(nodes_.size()); }
    int Level(int node) const override;
    QString Text(int node) const override;
    int SectionID(int node) const override;
    const TQMRBiaoShu& Model() const override;

private:
    TQMRDocTreeView& tree_;
    std::vector<QTreeWidgetItem*> nodes_;
};

}  // namespace tenderkit
