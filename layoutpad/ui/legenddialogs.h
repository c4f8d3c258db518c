#pragma once
// The two legend dialogs: one symbol (its page, name, visibility and picture) and the whole
// library (pages, symbols, their order and pages). Both change only the library object in
// memory; the caller writes the file when they return true.
#include <QDialog>
#include <QListWidget>
#include <QStringList>
#include <QTreeWidget>
#include <vector>

#include "picture.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace layoutpad {

class TLegendFiles;
class TLegendItem;

// The platform's input box: the text on OK, nothing on Cancel. Shown through the dialog
// services, so tests answer it.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* parent);

class Tfrm_AddLegend : public QDialog {
    Q_OBJECT
public:
    Tfrm_AddLegend(const QStringList& pages, const TLegendItem& item, QWidget* parent = nullptr);
    void WriteBack(TLegendItem& item) const;

    QComboBox* cmb_Pages;
    QLineEdit* edt_MapHint;
    QCheckBox* chk_Visible;
    QWidget* pnl_Picture;
    QPushButton* btn_LoadPicture;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;
    streams::TPicture Picture;  // the working copy

    void LoadPicture();
    // OK refuses to close while a page, a name or the picture is missing.
    void accept() override;
};

// Edits one symbol; on OK writes back page, picture, name (as typed) and visibility.
bool ExecAddLegend(const QStringList& pages, TLegendItem& item, QWidget* parent = nullptr);

// The pages list: takes symbol rows dropped from the symbol list.
class TLegendPagesList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    std::function<bool(int row)> CanDrop;
    std::function<void(int row)> Dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

// The symbol list: its rows drag as symbol rows.
class TLegendSymbolList : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    void startDrag(Qt::DropActions actions) override;
};

// The mime type of a dragged symbol row.
extern const char* const kLegendRowMime;

class Tfrm_EditLegends : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_EditLegends(TLegendFiles& library, QWidget* parent = nullptr);

    TLegendPagesList* ltb_Pages;
    TLegendSymbolList* ltb_Legends;
    QPushButton* btn_Add;
    QPushButton* btn_Delete;
    QPushButton* btn_Edit;  // "重命名..." for pages, "编辑..." for symbols
    QPushButton* btn_Up;
    QPushButton* btn_Down;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;
    // Image i is symbol i's picture over a white 16 x 16 square.
    std::vector<QImage> Images;

    // Which list the buttons act on: the one clicked last (the pages list at first).
    bool PagesActive() const { return pagesActive_; }
    // As the user clicking an entry of either list.
    void ClickPage(int index);
    void ClickSymbol(int row);
    // The symbol index a row stands for.
    int SymbolOfRow(int row) const;
    // Dragging the selected row over / onto a pages-list entry.
    bool CanDropOnPage(int index) const;
    void DropOnPage(int index);

    static QString AllPages();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showSymbols();
    void updateButtons();
    void add();
    void remove();
    void edit();
    void move(int step);
    void setImage(int index, bool insert);
    void selectRow(int row);
    TLegendFiles& lib_;
    bool pagesActive_ = true;
    bool filling_ = false;  // the dialog itself moves a list's selection
};

bool ExecEditLegends(TLegendFiles& library, QWidget* parent = nullptr);

}  // namespace layoutpad
