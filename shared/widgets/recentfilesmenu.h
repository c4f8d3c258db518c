#pragma once
// The recent-files popup menu shared by the three main windows: the files a program opened or
// saved before the current one, kept in an ini file of the program between runs.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <functional>

class TQOpenFilePopupMenu;

// One entry of the menu. Its caption is "&<position> <file name>", so the digits act as
// keyboard accelerators; an "&" inside the file name is shown as it stands.
class TQOpenFileMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TQOpenFileMenuItem(TQOpenFilePopupMenu* menu);

    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& name);
    // Numbers the caption by the item's position; does nothing while the item is not listed.
    void UpdateCaption();

private:
    QString fileName_;
};

class TQOpenFilePopupMenu : public QMenu {
    Q_OBJECT
public:
    // The list never holds more than this many items, whatever MaxNumber says.
    static constexpr int kMaxItems = 5;
    // Keys 0 to 4 are written at exit.
    static constexpr int kStoredKeys = 5;

    explicit TQOpenFilePopupMenu(QWidget* parent = nullptr);
    // Writes the list back to the ini file.
    ~TQOpenFilePopupMenu() override;

    // The host's current file: never listed; the previous current file becomes item 0.
    const QString& CurFileName() const { return curFileName_; }
    void SetCurFileName(const QString& name);
    // Assigning the ini file loads the list from it (with the section, key prefix and
    // MaxNumber that are set at that moment).
    const QString& IniFileName() const { return iniFileName_; }
    void SetIniFileName(const QString& name);
    const QString& IniTopName() const { return iniTopName_; }
    void SetIniTopName(const QString& name) { iniTopName_ = name; }
    const QString& IniSubName() const { return iniSubName_; }
    void SetIniSubName(const QString& name) { iniSubName_ = name; }
    int MaxNumber() const { return maxNumber_; }
    void SetMaxNumber(int n) { maxNumber_ = n; }

    // The listed items, most recent first.
    QList<TQOpenFileMenuItem*> Items() const;
    int Count() const { return static_cast<int>(Items().size()); }

    // Fired after the user chose an item; CurFileName is the chosen file by then.
    std::function<void(TQOpenFilePopupMenu* sender)> OnClickItem;

    // An item's click: makes its file current, then tells the host.
    virtual void DoClickItem(TQOpenFileMenuItem* item);

private:
    friend class TQOpenFileMenuItem;
    void clickItem(TQOpenFileMenuItem* item);  // an item's trigger: DoClickItem, the item kept
    void appendItem(const QString& fileName);
    void removeItem(TQOpenFileMenuItem* item);
    void updateCaptions();
    void writeList();

    QString curFileName_;
    QString iniFileName_;
    QString iniPath_;  // the ini file name resolved against the program folder
    QString iniTopName_ = QStringLiteral("OpenFile");
    QString iniSubName_ = QStringLiteral("File");
    int maxNumber_ = 5;
    // The item whose click is being handled: it must outlive the click even when the click
    // takes it out of the list.
    QPointer<TQOpenFileMenuItem> clicking_;
};
