#pragma once
// The embeddable editor view (Qt's text editor on the engine's document with a small
// formatting tool bar) and the container the bid-document windows hold it in.
#include "wordproc.h"

#include <QHash>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QFontComboBox;
class QTextCharFormat;
class QTextEdit;
class QTextTable;
class QKeyEvent;
class QToolBar;
class QAction;
class QMenu;

namespace wp {

class WordEditor : public QWidget {
    Q_OBJECT
public:
    explicit WordEditor(Document* doc, QWidget* parent = nullptr);
    ~WordEditor() override;
    QTextEdit* textEdit() const { return edit_; }
    QToolBar* toolBar() const { return bar_; }
    Document* document() const { return doc_; }

    // Formatting as the tool bar applies it to the selection (or the typing position).
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    void setAlignment(int code);
    void setColor(const QColor& color);

    // Table commands at the cursor, as the tool bar's table menu gives them.
    QMenu* tableMenu() const { return tableMenu_; }
    // A table of bordered empty cells over the body's width; the cursor goes to its first cell.
    bool insertTable(int rows, int columns);
    void insertRow(bool below);
    void insertColumn(bool right);
    void deleteRow();
    void deleteColumn();
    void deleteTable();
    // Enables the commands that can act at the cursor.
    void updateTableActions();
    // Asks for the size of a new table; false when cancelled. Tests replace it.
    std::function<bool(QWidget* parent, int* rows, int* columns)> askTableSize;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void merge(const QTextCharFormat& format);
    void showFormat();
    // The bar formats only what can be edited.
    void updateFormatActions();
    void addTableCommands();
    void relayoutChangedTables();
    // A row at `at` formatted like the row `beside`, as one step to undo.
    void addRow(QTextTable* t, int at, int beside);
    // False where the key is not the table's (outside tables, read-only).
    bool tabKey(QKeyEvent* key);

    Document* doc_;
    QTextEdit* edit_;
    QToolBar* bar_;
    QFontComboBox* fontBox_;
    QComboBox* sizeBox_;
    QAction* bold_;
    QAction* italic_;
    QAction* underline_;
    QAction* align_[4];
    QMenu* tableMenu_ = nullptr;
    QAction* tableInsert_ = nullptr;
    QAction* rowAbove_ = nullptr;
    QAction* rowBelow_ = nullptr;
    QAction* columnLeft_ = nullptr;
    QAction* columnRight_ = nullptr;
    QAction* rowDelete_ = nullptr;
    QAction* columnDelete_ = nullptr;
    QAction* tableDelete_ = nullptr;
    bool updating_ = false;
    // Each table's grid (columns, rows) as the view last laid it out.
    QHash<const QTextTable*, QSize> grids_;
    bool relayingOut_ = false;
};

// Holds one embedded document. States as the callers read them: 0 empty, 1 loaded,
// 2 running, 5 active in place.
class WordContainer : public QWidget {
    Q_OBJECT
public:
    enum : int { osEmpty = 0, osLoaded = 1, osRunning = 2, osUIActive = 5 };
    enum : int { ovPrimary = 0 };

    explicit WordContainer(QWidget* parent = nullptr);
    ~WordContainer() override;

    // An embedded empty document.
    void CreateObject();
    // Starts the server: the document becomes available for automation.
    void Run();
    int State() const { return state_; }
    // The document; an error when the container is empty.
    Document* OleObject() const;
    // The primary verb activates the document for editing in place.
    void DoVerb(int verb = ovPrimary);
    // Ends in-place editing; the document stays loaded.
    void Close();
    void DestroyObject();
    WordEditor* editor() const { return editor_; }

private:
    std::unique_ptr<Document> doc_;
    WordEditor* editor_ = nullptr;
    int state_ = osEmpty;
};

}  // namespace wp
