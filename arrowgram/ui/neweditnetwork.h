#pragma once
// "查看、编辑...": the project, one work, one node and the drawing properties of a network.
// The project and drawing pages apply together on OK; the work and node pages change the
// work or node at once, field by field, when a field loses the focus, so Cancel keeps them.
#include <QDialog>

#include "drawingpages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TNetworkControl;
class TQMRNetwork;
class TWorkItem;
class TNodeItem;

namespace arrowgram {

class TFrmNewEditNetWork : public QDialog {
public:
    explicit TFrmNewEditNetWork(TQMRNetwork& net, QWidget* parent = nullptr);

    void Fill(TWorkItem* work, TNodeItem* node);  // the opening steps up to the page shown
    void Apply();                                  // the project and drawing pages, in order

    QTabWidget* PageControl1() const { return tabs_; }
    QTabWidget* PageControl2() const { return tabs2_; }
    TDrawingControls& Controls() { return c_; }
    int ShownWork() const { return shownWork_; }
    int ShownNode() const { return shownNode_; }

    // Handlers of the work and node pages (also run by the focus leaving their fields).
    void cmbWorkCaptionClick();
    void cmbWorkCaptionExit();
    void edtWorkContinueTimeExit();
    void edtWorkDiapauseExit();
    void edtWorkParaulleTimeExit();
    void edtWorkLaborExit();
    void edtWorkWorkForceExit();
    void ckbHorizontalLineExit();
    void cmbNodeIndexClick();
    void cmbNodeIndexExit();
    void edtNodeNodeYExit();
    void edtNodeOffsetExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildProjectPage();
    void buildWorkPage();
    void buildNodePage();
    void showWork();
    void showNode();
    void fillNodeList();
    TWorkItem* work() const;
    TNodeItem* node() const;
    void okClicked();

    TQMRNetwork& net_;
    int shownWork_ = -1;
    int shownNode_ = -1;
    int lastPage_ = 0;
    QTabWidget* tabs_;
    QTabWidget* tabs2_;
    TDrawingControls c_;
    // Project page.
    QLineEdit *edtCaption, *edtStartDate, *edtWorkLimit;
    QLabel *sttEndDate, *sttComputeWorkLimit;
    QCheckBox *chkSunday, *chkSaturday, *chkNational, *chkNewyear, *chkLabor;
    // Work page.
    QComboBox* cmbWorkCaption;
    QLineEdit *edtWorkContinueTime, *edtWorkDiapause, *edtWorkParaulleTime, *edtWorkLabor,
        *edtWorkWorkForce;
    QCheckBox *ckbHorizontalLine, *chkKeyWork;
    QLabel *sttPriorWorkCount, *sttNextWorkCount, *sttPriorNode, *sttNextNode, *sttEarlyStartTime,
        *sttLastStartTime, *sttEarlyFinishTime, *sttLastFinishTime, *sttTotalTime, *sttFreeTime,
        *sttWorkCount;
    // Node page.
    QComboBox* cmbNodeIndex;
    QLineEdit *edtNodeNodeY, *edtNodeOffset;
    QLabel *sttStartWorkCount, *sttSFinishWorkCount, *sttNodeCount, *sttNodesCount, *sttEarlyTime,
        *sttLastTime;
};

// Shows the dialog on the control's network, opening on the work page for a work, the node
// page for a node, else the project page. Returns the modal result; after OK or Cancel the
// control repaints. Applying OK may stop at a text that is not a number (platform::UserError).
int EditNetWork(TNetworkControl& control, TWorkItem* work, TNodeItem* node, QWidget* parent = nullptr);

}  // namespace arrowgram
