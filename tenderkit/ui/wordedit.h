#pragma once
// The section editor: the word processor's editor docked into the main window, holding the
// section selected in the document tree. Opening copies the section's bytes into the editor's
// document; storing writes the document back into the section as RTF.
#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;
class TDocFileItem;

namespace wp {
class Document;
class WordContainer;
}  // namespace wp

namespace tenderkit {

class TFrm_WordEdit : public QWidget {
    Q_OBJECT
public:
    static const QString kFileFilter;  // "Word文件(*.Doc)|*.Doc|RTF文件(*.Rtf)|*.Rtf|文本文件(*.Txt)|*.Txt"

    explicit TFrm_WordEdit(QWidget* parent = nullptr);
    ~TFrm_WordEdit() override;

    wp::WordContainer* Ole_Word = nullptr;
    // Shown instead of the document while the section can't be read.
    QLabel* UnreadableNotice = nullptr;

    wp::Document* Document() const;
    bool Locked() const { return locked_; }
    TDocFileItem* CurrentItem() const { return current_; }
    // The open section is in a format the engine can't read; its bytes stay as they are.
    bool SectionUnreadable() const { return unreadable_; }
    // The open section came through the converter from the old binary format.
    bool SectionConverted() const { return converted_; }

    bool ActivateEditor();
    bool IsDocumentEmpty() const;
    bool IsSectionModified();
    bool CanEditSection();
    // Export also works for a section kept byte for byte.
    bool CanExportSection();

    void OpenSection(TDocFileItem* item);
    // False: the user cancelled and the caller must not go on.
    bool SaveSection(TDocFileItem* item, bool ask);
    bool SaveCurrentSection();
    void ClearSection(bool ask);
    void InsertSectionFile();
    void ExportSection();
    // Ends the editor's use of a section that is about to be freed: it stops being current and
    // the document is emptied unasked.
    void ReleaseSection(TDocFileItem* item);

    // Dialogs; tests replace them. Each returns the chosen file or an empty string.
    std::function<QString(QWidget* parent)> OpenDialog1;
    std::function<QString(QWidget* parent)> SaveDialog1;

    // A unique, newly created file in the program folder: "TempWord", a unique part, `suffix`.
    static QString NewTempFileName(const QString& suffix = QStringLiteral(".tmp"));

signals:
    // The document's state changed in a way that can change the commands' enabling.
    void StateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void emptyDocument();
    void showNotice(const QString& reason);
    void hideNotice();
    void storeInto(TDocFileItem* item);

    QStackedLayout* stack_ = nullptr;
    bool locked_ = true;
    TDocFileItem* current_ = nullptr;
    bool unreadable_ = false;
    bool converted_ = false;
};

}  // namespace tenderkit
