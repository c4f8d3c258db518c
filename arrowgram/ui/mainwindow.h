#pragma once
// The arrowgram main window: one open network on the client panel, the file commands with the
// save question, the draw-state and spacing commands, scroll bars, status bar and caption.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "recentfilesmenu.h"

class QAction;
class QActionGroup;
class QLabel;
class QScrollBar;
class QFrame;
class TFrmHint;
class TFrmGlide;
class QDialog;
class TNetworkControl;
class TQMRNetwork;

namespace arrowgram {

extern const char* const kApplicationTitle;

class TFrmMain;
class Tfrm_MapPreview;
class Tfrm_PreviewForm;

// The recent-files menu of the main window: a chosen file is read before anything changes,
// so a refused file leaves the list as it was.
class TNetOpenFileMenu : public TQOpenFilePopupMenu {
public:
    TNetOpenFileMenu(TFrmMain* host, QWidget* parent);
    void DoClickItem(TQOpenFileMenuItem* item) override;

private:
    TFrmMain* host_;
};

class TFrmMain : public QMainWindow {
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Opens a file, or a new network for an empty name; false when it did not go ahead
    // (the save question was cancelled, the save did not take place, the file was refused).
    bool OpenNetWork(const QString& fileName);
    bool Save();    // ActSave; false when no save took place
    bool SaveAs();  // ActSaveAs
    void Open();    // ActOpen
    void New();     // ActNew
    void Help();    // ActHelp
    void UpdateActions();  // enabling and checking of the commands
    void UpdateCaption();
    void UpdateScrollBars();
    // The second panel: the end date and total duration, or the rubber work's duration.
    void UpdateStatus();

    TNetworkControl* Network() const { return network_; }
    const QString& CurrentFileName() const { return currentFileName_; }
    const QString& DataFolder() const { return dataFolder_; }
    TQOpenFilePopupMenu* RecentFiles() const { return recent_; }
    TFrmHint* HintForm() const { return hint_; }
    Tfrm_PreviewForm* ThumbnailForm() const { return thumbnail_; }
    // While the thumbnail window is visible: the network page recorded at 100 percent, shown.
    void RefreshThumbnail();
    void ShowThumbnail(bool show);  // the "显示略图" item
    void NetWorkMap();              // ActNetWorkMap
    QScrollBar* HorzScrollBar() const { return hScroll_; }
    QScrollBar* VertScrollBar() const { return vScroll_; }
    QString StatusText(int panel) const;
    QAction* ActionByName(const QString& objectName) const;

    // File dialogs; tests replace them. Each returns the chosen file or an empty string.
    std::function<QString(const QString& title, const QString& folder)> OpenDialog;
    std::function<QString(const QString& title, const QString& folder, const QString& name)> SaveDialog;
    // Runs on the output preview before it renders and shows (tests answer its dialogs here).
    std::function<void(Tfrm_MapPreview&)> PreparePreview;

    // Runs the flow-line dialog modally; tests replace it.
    std::function<int(QDialog&)> RunGlideDialog;
    TFrmGlide* GlideForm() const { return glide_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TNetOpenFileMenu;
    QAction* makeAction(const char* name, const QString& caption, const QString& hint,
                        const QIcon& icon = QIcon());
    void buildActions();
    void buildMenus();
    void buildToolBar();
    // The save question; false when the caller must stop.
    bool askSaveChanges();
    std::unique_ptr<TQMRNetwork> readNetwork(const QString& fileName);
    void installNetwork(const QString& fileName, std::unique_ptr<TQMRNetwork> net);
    bool writeTo(const QString& fileName);
    QString dialogFolder() const;
    void drawStateChanged();
    void netMouseMove();
    void networkChangedByWork();
    void copyWorks();   // ActCopy
    void pasteWorks();  // ActPase
    void changeSpacing(QAction* action);

    TNetworkControl* network_ = nullptr;
    QString currentFileName_;
    QString exeFolder_, dataFolder_, baseTitle_;
    std::unique_ptr<TQMRNetwork> pending_;  // read for a recent-files click, not yet shown

    QFrame* panel1_ = nullptr;
    QLabel* panelCaption_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    QLabel* status0_ = nullptr;
    QLabel* status1_ = nullptr;
    bool updatingBars_ = false;
    TNetOpenFileMenu* recent_ = nullptr;
    TFrmHint* hint_ = nullptr;
    TFrmGlide* glide_ = nullptr;  // created at start and kept: the grid keeps its entries
    Tfrm_PreviewForm* thumbnail_ = nullptr;
    QActionGroup* stateGroup_ = nullptr;

    QAction *actNew_, *actOpen_, *actSave_, *actSaveAs_, *actExit_;
    QAction *actAddSimple_, *actEdit_, *actSeaech_, *actDecompose_, *actGlide_, *actDelete_;
    QAction *actXiaoY_, *actDaY_, *actXiaoX_, *actDaX_, *actCopy_, *actPase_;
    QAction *actNetWorkMap_, *actMapEdit_, *actHelp_;
    QAction *defaultsItem_, *thumbnailItem_, *aboutItem_;
};

}  // namespace arrowgram
