/*
 * Runs the network view-and-edit dialog over one TQMRNetwork, with four tabs: project, work, node
 * and drawing settings. Fill copies the network into the controls and picks the shown work, node
 * and tab. Work and node fields are written into the chosen item immediately when they lose focus,
 * through the event filter and guarded handlers that report refused input. Everything else is
 * written only by Apply, after OK has passed CheckScales. EditNetWork drives that order: Fill, run
 * through dialogServices, Apply on Accepted, then invalidate the control.
 */
#include "neweditnetwork.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app.h"
#include "netcontrol.h"
#include "dialogservices.h"
#include "netpaint.h"
#include "netview.h"
#include "network.h"
#include "rounding.h"

namespace arrowgram {

namespace {

QString realText(float v) { return ShortestRealText(v); }

// Fields compare in single precision, so tabbing through never changes a value.
bool sameSingle(double typed, float stored) { return ToSingle(typed) == stored; }

// A text ParseDateTimeText refuses becomes a UserError quoting it. The guard around the caller
// shows the message, and nothing after it is applied.
double dateOf(const QString& text) {
    double d = 0;
    if (!ParseDateTimeText(text, d))
        throw platform::UserError(
            QStringLiteral("“%1”不是有效的日期和时间。").arg(text));
    return d;
}

QLineEdit* edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A read-only value shown as a sunken panel at least 80 px wide.
QLabel* value(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(80);
    return l;
}

QCheckBox* check(const char* name, const QString& text, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// In the same order as the five rest-day check boxes in Fill and Apply; each entry is the bit
// position of that day in RecessDate.
const TRecessDate kRestDays[] = {rdSunday, rdSaturday, rdNational, rdNewyear, rdLabor};

}  // namespace

// Tabs are added in a fixed order: 0 project, 1 work, 2 node, 3 drawing. Fill, showEvent,
// okClicked and the tab guard all depend on those indices.
TFrmNewEditNetWork::TFrmNewEditNetWork(TQMRNetwork& net, QWidget* parent) : QDialog(parent), net_(net) {
    setObjectName("FrmNewEditNetWork");
    setWindowTitle(QStringLiteral("查看、编辑..."));
    auto* v = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("PageControl1");
    v->addWidget(tabs_);
    buildProjectPage();
    buildWorkPage();
    buildNodePage();
    auto* drawing = new QWidget(tabs_);
    drawing->setObjectName("tsDrawing");
    auto* dv = new QVBoxLayout(drawing);
    tabs2_ = new QTabWidget(drawing);
    tabs2_->setObjectName("PageControl2");
    BuildDrawingPages(tabs2_, c_, true);
    sttNodesCount = value("sttNodesCount", tabs2_->widget(0));
    if (auto* form = new QFormLayout; form) {
        form->addRow(QStringLiteral("节点总数:"), sttNodesCount);
        // Puts the node-count row into the first drawing page at position 2 of its layout, which
        // must be a QVBoxLayout for this cast.
        static_cast<QVBoxLayout*>(tabs2_->widget(0)->layout())->insertLayout(2, form);
    }
    tabs2_->setCurrentIndex(5);  // "网络图说明"
    dv->addWidget(tabs2_);
    tabs_->addTab(drawing, QStringLiteral("图形控制"));
    // Without works the work page is refused, however it is asked for.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // The tab is switched back to the page shown before, so lastPage_ records only pages that
        // were allowed.
        if (index == 1 && net_.Works().Count() == 0) tabs_->setCurrentIndex(lastPage_);
        else lastPage_ = index;
    });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    // OK goes through okClicked rather than straight to accept, so CheckScales can refuse it.
    connect(ok, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(buttons);
}

void TFrmNewEditNetWork::buildProjectPage() {
    auto* p = new QWidget(tabs_);
    auto* f = new QFormLayout(p);
    edtCaption = edit("edtCaption", p);
    f->addRow(QStringLiteral("网络图名称:"), edtCaption);
    edtStartDate = edit("edtStartDate", p);
    f->addRow(QStringLiteral("开工日期:"), edtStartDate);
    sttEndDate = value("sttEndDate", p);
    f->addRow(QStringLiteral("结束日期:"), sttEndDate);
    edtWorkLimit = edit("edtWorkLimit", p);
    f->addRow(QStringLiteral("计划工期:"), edtWorkLimit);
    sttComputeWorkLimit = value("sttComputeWorkLimit", p);
    f->addRow(QStringLiteral("设计工期:"), sttComputeWorkLimit);
    auto* g = new QGroupBox(QStringLiteral("休息日设置"), p);
    auto* h = new QHBoxLayout(g);
    chkSunday = check("chkSunday", QStringLiteral("星期日"), g);
    chkSaturday = check("chkSaturday", QStringLiteral("星期六"), g);
    chkNational = check("chkNational", QStringLiteral("国庆节"), g);
    chkNewyear = check("chkNewyear", QStringLiteral("元旦"), g);
    chkLabor = check("chkLabor", QStringLiteral("劳动节"), g);
    for (QCheckBox* b : {chkSunday, chkSaturday, chkNational, chkNewyear, chkLabor}) h->addWidget(b);
    f->addRow(g);
    tabs_->addTab(p, QStringLiteral("工程概况"));
}

void TFrmNewEditNetWork::buildWorkPage() {
    auto* p = new QWidget(tabs_);
    auto* grid = new QGridLayout(p);
    auto* left = new QFormLayout;
    cmbWorkCaption = new QComboBox(p);
    cmbWorkCaption->setObjectName("cmbWorkCaption");
    cmbWorkCaption->setEditable(true);
    cmbWorkCaption->setInsertPolicy(QComboBox::NoInsert);
    left->addRow(QStringLiteral("工作名称:"), cmbWorkCaption);
    edtWorkContinueTime = edit("edtWorkContinueTime", p);
    left->addRow(QStringLiteral("持续时间:"), edtWorkContinueTime);
    edtWorkDiapause = edit("edtWorkDiapause", p);
    left->addRow(QStringLiteral("间歇时间:"), edtWorkDiapause);
    edtWorkParaulleTime = edit("edtWorkParaulleTime", p);
    left->addRow(QStringLiteral("搭接时间:"), edtWorkParaulleTime);
    edtWorkLabor = edit("edtWorkLabor", p);
    // Shown but disabled; their exit handlers are still registered below.
    edtWorkLabor->setEnabled(false);
    left->addRow(QStringLiteral("劳动量:"), edtWorkLabor);
    edtWorkWorkForce = edit("edtWorkWorkForce", p);
    edtWorkWorkForce->setEnabled(false);
    left->addRow(QStringLiteral("工人人数:"), edtWorkWorkForce);
    ckbHorizontalLine = check("ckbHorizontalLine", QStringLiteral("横向显示工作线"), p);
    left->addRow(ckbHorizontalLine);
    sttPriorWorkCount = value("sttPriorWorkCount", p);
    left->addRow(QStringLiteral("紧前工作总数:"), sttPriorWorkCount);
    sttNextWorkCount = value("sttNextWorkCount", p);
    left->addRow(QStringLiteral("紧后工作总数:"), sttNextWorkCount);
    sttPriorNode = value("sttPriorNode", p);
    left->addRow(QStringLiteral("开始节点序号:"), sttPriorNode);
    sttNextNode = value("sttNextNode", p);
    left->addRow(QStringLiteral("结束节点序号:"), sttNextNode);
    grid->addLayout(left, 0, 0);
    auto* g = new QGroupBox(QStringLiteral("工作时间参数"), p);
    auto* times = new QFormLayout(g);
    sttEarlyStartTime = value("sttEarlyStartTime", g);
    times->addRow(QStringLiteral("最早开始时间:"), sttEarlyStartTime);
    sttLastStartTime = value("sttLastStartTime", g);
    times->addRow(QStringLiteral("最迟开始时间:"), sttLastStartTime);
    sttEarlyFinishTime = value("sttEarlyFinishTime", g);
    times->addRow(QStringLiteral("最早完成时间:"), sttEarlyFinishTime);
    sttLastFinishTime = value("sttLastFinishTime", g);
    times->addRow(QStringLiteral("最迟完成时间:"), sttLastFinishTime);
    sttTotalTime = value("sttTotalTime", g);
    times->addRow(QStringLiteral("总时差:"), sttTotalTime);
    sttFreeTime = value("sttFreeTime", g);
    times->addRow(QStringLiteral("自由时差:"), sttFreeTime);
    chkKeyWork = check("chkKeyWork", QStringLiteral("关键工作"), g);
    chkKeyWork->setEnabled(false);
    times->addRow(chkKeyWork);
    auto* right = new QVBoxLayout;
    right->addWidget(g);
    auto* count = new QFormLayout;
    sttWorkCount = value("sttWorkCount", p);
    count->addRow(QStringLiteral("工作总数:"), sttWorkCount);
    right->addLayout(count);
    right->addStretch();
    grid->addLayout(right, 0, 1);
    tabs_->addTab(p, QStringLiteral("工作"));

    // Watched for focus-out and, for the caption combo, Enter; see eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbWorkCaption, edtWorkContinueTime, edtWorkDiapause,
                                                      edtWorkParaulleTime, edtWorkLabor, edtWorkWorkForce,
                                                      ckbHorizontalLine})
        w->installEventFilter(this);
    // Choosing a work from the list shows it; the guard turns a thrown error into a message.
    connect(cmbWorkCaption, qOverload<int>(&QComboBox::activated), this, [this](int) {
        platform::runGuarded([this] { cmbWorkCaptionClick(); }, this);
    });
}

void TFrmNewEditNetWork::buildNodePage() {
    auto* p = new QWidget(tabs_);
    auto* f = new QFormLayout(p);
    cmbNodeIndex = new QComboBox(p);
    cmbNodeIndex->setObjectName("cmbNodeIndex");
    cmbNodeIndex->setEditable(true);
    cmbNodeIndex->setInsertPolicy(QComboBox::NoInsert);
    f->addRow(QStringLiteral("节点编号:"), cmbNodeIndex);
    edtNodeNodeY = edit("edtNodeNodeY", p);
    f->addRow(QStringLiteral("节点Y坐标:"), edtNodeNodeY);
    edtNodeOffset = edit("edtNodeOffset", p);
    f->addRow(QStringLiteral("节点偏移量:"), edtNodeOffset);
    sttStartWorkCount = value("sttStartWorkCount", p);
    f->addRow(QStringLiteral("节点的开始工作数:"), sttStartWorkCount);
    sttSFinishWorkCount = value("sttSFinishWorkCount", p);
    f->addRow(QStringLiteral("节点的结束工作数:"), sttSFinishWorkCount);
    sttNodeCount = value("sttNodeCount", p);
    f->addRow(QStringLiteral("节点总数:"), sttNodeCount);
    sttEarlyTime = value("sttEarlyTime", p);
    f->addRow(QStringLiteral("节点最早时间:"), sttEarlyTime);
    sttLastTime = value("sttLastTime", p);
    f->addRow(QStringLiteral("节点最迟时间:"), sttLastTime);
    tabs_->addTab(p, QStringLiteral("节点"));
    for (QWidget* w : std::initializer_list<QWidget*>{cmbNodeIndex, edtNodeNodeY, edtNodeOffset})
        w->installEventFilter(this);
    connect(cmbNodeIndex, qOverload<int>(&QComboBox::activated), this, [this](int) {
        platform::runGuarded([this] { cmbNodeIndexClick(); }, this);
    });
}

// FocusIn on the node combo records which node is shown, so its exit can rename that node.
// FocusOut on any watched field runs that field's exit handler under the guard, so a refused value
// shows a message instead of escaping the event loop.
bool TFrmNewEditNetWork::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == cmbNodeIndex) {
        shownNode_ = cmbNodeIndex->currentIndex();  // entering records the shown node
    } else if (event->type() == QEvent::FocusOut) {
        // The item keeps its value when the text is not a number; the message says why.
        const std::pair<QObject*, void (TFrmNewEditNetWork::*)()> exits[] = {
            {cmbWorkCaption, &TFrmNewEditNetWork::cmbWorkCaptionExit},
            {edtWorkContinueTime, &TFrmNewEditNetWork::edtWorkContinueTimeExit},
            {edtWorkDiapause, &TFrmNewEditNetWork::edtWorkDiapauseExit},
            {edtWorkParaulleTime, &TFrmNewEditNetWork::edtWorkParaulleTimeExit},
            {edtWorkLabor, &TFrmNewEditNetWork::edtWorkLaborExit},
            {edtWorkWorkForce, &TFrmNewEditNetWork::edtWorkWorkForceExit},
            {ckbHorizontalLine, &TFrmNewEditNetWork::ckbHorizontalLineExit},
            {cmbNodeIndex, &TFrmNewEditNetWork::cmbNodeIndexExit},
            {edtNodeNodeY, &TFrmNewEditNetWork::edtNodeNodeYExit},
            {edtNodeOffset, &TFrmNewEditNetWork::edtNodeOffsetExit},
        };
        for (const auto& [w, handler] : exits)
            if (w == watched) platform::runGuarded([this, h = handler] { (this->*h)(); }, this);
    } else if (event->type() == QEvent::KeyPress && watched == cmbWorkCaption) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            platform::runGuarded([this] { cmbWorkCaptionExit(); }, this);
            // Returning true keeps the key from reaching the dialog's default button.
            return true;  // swallowed: Enter renames, it does not press OK
        }
    }
    // Every other event, including the focus events handled above, still goes to the base filter.
    return QDialog::eventFilter(watched, event);
}

// Null when no work is shown (-1) or the index is past the list.
TWorkItem* TFrmNewEditNetWork::work() const {
    return shownWork_ >= 0 && shownWork_ < net_.Works().Count() ? net_.Works()[shownWork_] : nullptr;
}

TNodeItem* TFrmNewEditNetWork::node() const {
    return shownNode_ >= 0 && shownNode_ < net_.Nodes().Count() ? net_.Nodes()[shownNode_] : nullptr;
}

// Items are added in node order, so a combo index equals the node's position. The text shows the
// node's Number, not its position.
void TFrmNewEditNetWork::fillNodeList() {
    cmbNodeIndex->clear();
    for (int i = 0; i < net_.Nodes().Count(); ++i) cmbNodeIndex->addItem(QString::number(net_.Nodes()[i]->Number()));
}

void TFrmNewEditNetWork::Fill(TWorkItem* w, TNodeItem* n) {
    // Project page.
    edtCaption->setText(net_.Caption());
    edtStartDate->setText(DateTimeText(net_.StartDate()));
    // Written as a serial day count from 1899-12-30: an end date of 1900-01-01 gives 2.
    sttEndDate->setText(DateTimeText(double(QDate(1899, 12, 30).daysTo(GetEndDate(net_)))));
    edtWorkLimit->setText(realText(net_.WorkLimit()));
    sttComputeWorkLimit->setText(realText(net_.GetProjectDuration()));
    QCheckBox* rest[] = {chkSunday, chkSaturday, chkNational, chkNewyear, chkLabor};
    // Each box is checked when the bit at its kRestDays position is set in RecessDate.
    for (int i = 0; i < 5; ++i) rest[i]->setChecked(net_.RecessDate() & (1u << kRestDays[i]));
    // Node font, radius, node count, work drawing controls, work count.
    const TFont& nf = net_.Nodes().Font();
    c_.cmbNodeFontName->setEditText(nf.Name());
    c_.edtNodeFontSize->setText(QString::number(nf.Size()));
    c_.sttNodeFontColor->SetColor(nf.Color());
    c_.chbNodeFontBold->setChecked(nf.Style() & fsBold);
    c_.chbNodeFontItalic->setChecked(nf.Style() & fsItalic);
    c_.chbNodeFontUnderLine->setChecked(nf.Style() & fsUnderline);
    c_.chbNodeFontStrikeOut->setChecked(nf.Style() & fsStrikeOut);
    c_.edtNodeRadii->setText(QString::number(net_.Nodes().Radii()));
    sttNodesCount->setText(QString::number(net_.Nodes().Count()));
    const TWorks& ws = net_.Works();
    c_.sttWorkFont->SetSampleFont(ws.Font());
    auto num = [](QLineEdit* e, int v) { e->setText(QString::number(v)); };
    num(c_.edtArrowHeight, ws.ArrowHeight());
    num(c_.edtArrowWidth, ws.ArrowWidth());
    num(c_.edtCapInterval, ws.CapInterval());
    num(c_.edtLineOffset, ws.LineOffset());
    num(c_.edtIntersectionRadii, ws.IntersectionRadii());
    num(c_.edtLineWidth, ws.LineWidth());
    num(c_.edtKeyLineWidth, ws.KeyLineWidth());
    c_.sttLineColor->SetColor(ws.LineColor());
    c_.sttKeyLineColor->SetColor(ws.KeyLineColor());
    sttWorkCount->setText(QString::number(ws.Count()));
    // Node list and the chosen node.
    fillNodeList();
    // With no nodes this is -1, so the combo is blank and cmbNodeIndexClick returns early.
    int nodeIndex = n ? n->Index() : (net_.Nodes().Count() > 0 ? 0 : -1);
    cmbNodeIndex->setCurrentIndex(nodeIndex);
    cmbNodeIndexClick();
    // Work list and the chosen work; without works the work page can't be reached at all.
    tabs_->setTabEnabled(1, ws.Count() > 0);
    if (ws.Count() > 0) {
        for (int i = 0; i < ws.Count(); ++i) cmbWorkCaption->addItem(ws[i]->Caption());
        // w->Index() works as the combo index because the items were added in work order.
        cmbWorkCaption->setCurrentIndex(w ? w->Index() : 0);
        cmbWorkCaptionClick();
    }
    // Ruler, title, margins, duty and notes.
    c_.sttRulerColor->SetColor(net_.RulerLineColor());
    c_.sttRulerFont->SetSampleFont(net_.Font());
    num(c_.edtSmallWidth, net_.SmallWidth());
    num(c_.edtSmallDate, net_.SmallDate());
    num(c_.edtScheduleInterval, net_.ScheduleInterval());
    num(c_.edtScheduleHeight, net_.ScheduleHeight());
    // Bits 0 to 6 of TopStyle and BottomStyle, one check box each.
    for (int i = 0; i < 7; ++i) {
        c_.ckbt[i]->setChecked(net_.TopStyle() & (1u << i));
        c_.ckbb[i]->setChecked(net_.BottomStyle() & (1u << i));
    }
    c_.sttCaptionFont->SetSampleFont(net_.CapFont());
    num(c_.edtSmallLineSpace, net_.SmallLineSpace());
    num(c_.edtLankLineWidth, net_.LankLineWidth());
    num(c_.edtLeftLank, net_.LeftLank());
    num(c_.edtRightLank, net_.RightLank());
    num(c_.edtTopLank, net_.TopLank());
    num(c_.edtBottomLank, net_.BottomLank());
    c_.chkShowDuty->setChecked(net_.ShowDuty());
    num(c_.edtDutyWidth, net_.DutyWidth());
    num(c_.edtDutyHeight, net_.DutyHeight());
    c_.edtDutyName->setText(net_.DutyName());
    c_.edtDutyEngineer->setText(net_.DutyEngineer());
    c_.edtDutyPlot->setText(net_.DutyPlot());
    c_.edtDutyAuditing->setText(net_.DutyAuditing());
    c_.edtDutyCollate->setText(net_.DutyCollate());
    c_.sttDutyFont->SetSampleFont(net_.DutyFont());
    c_.sttNetFont->SetSampleFont(net_.NetFont());
    c_.memNetText->setPlainText(net_.NetText().join('\n'));
    // Shows the work page only when a work was given and works exist, otherwise the node page when
    // a node was given, otherwise the project page.
    tabs_->setCurrentIndex(w && ws.Count() > 0 ? 1 : n ? 2 : 0);
}

void TFrmNewEditNetWork::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Puts focus in the first field of whichever tab Fill chose.
    switch (tabs_->currentIndex()) {
    case 1: cmbWorkCaption->setFocus(); break;
    case 2: edtNodeOffset->setFocus(); break;
    default: edtCaption->setFocus(); break;
    }
}

void TFrmNewEditNetWork::cmbWorkCaptionClick() {
    // Nothing is chosen (-1) when the combo text matches no item.
    if (cmbWorkCaption->currentIndex() < 0) return;
    shownWork_ = cmbWorkCaption->currentIndex();
    showWork();
}

void TFrmNewEditNetWork::showWork() {
    const TWorkItem* w = work();
    if (!w) return;
    edtWorkContinueTime->setText(realText(w->ContinueTime()));
    edtWorkDiapause->setText(realText(w->Diapause()));
    edtWorkParaulleTime->setText(realText(w->ParallelTime()));
    edtWorkLabor->setText(realText(w->Labor()));
    edtWorkWorkForce->setText(QString::number(w->Workforce()));
    ckbHorizontalLine->setChecked(w->HorizontalLine());
    // Counts the works that end at this work's start node and the works that start at its end
    // node.
    sttPriorWorkCount->setText(QString::number(net_.CountWorksEndingAt(w->PriorNode())));
    sttNextWorkCount->setText(QString::number(net_.CountWorksStartingAt(w->NextNode())));
    const TNodeItem* prior = net_.Nodes().FindNode(w->PriorNode());
    const TNodeItem* next = net_.Nodes().FindNode(w->NextNode());
    // Shows the node's 1-based position in the list; the text is empty when the node is not found.
    sttPriorNode->setText(prior ? QString::number(prior->Index() + 1) : QString());
    sttNextNode->setText(next ? QString::number(next->Index() + 1) : QString());
    // The computed times are shown only when both end nodes exist; otherwise the labels are blank
    // and the key-work box is cleared.
    const bool linked = prior && next;
    auto time = [&](QLabel* l, float (TQMRNetworkAddNodeWork::*f)(const TWorkItem*) const) {
        l->setText(linked ? realText((net_.*f)(w)) : QString());
    };
    time(sttEarlyStartTime, &TQMRNetworkAddNodeWork::GetEarlyStartTime);
    time(sttLastStartTime, &TQMRNetworkAddNodeWork::GetLastStartTime);
    time(sttEarlyFinishTime, &TQMRNetworkAddNodeWork::GetEarlyFinishTime);
    time(sttLastFinishTime, &TQMRNetworkAddNodeWork::GetLastFinishTime);
    time(sttTotalTime, &TQMRNetworkAddNodeWork::GetTotalTime);
    time(sttFreeTime, &TQMRNetworkAddNodeWork::GetFreeTime);
    chkKeyWork->setChecked(linked && net_.IsKeyWork(w));
}

void TFrmNewEditNetWork::cmbWorkCaptionExit() {
    TWorkItem* w = work();
    // Unchanged text does nothing, so tabbing through never renames a work.
    if (!w || cmbWorkCaption->currentText() == cmbWorkCaption->itemText(shownWork_)) return;
    w->SetCaption(cmbWorkCaption->currentText());
    // The item shows the caption the work actually kept after SetCaption.
    cmbWorkCaption->setItemText(shownWork_, w->Caption());
}

namespace {
// A number the network file cannot hold is refused where it is typed: the reader would refuse
// the whole file saved with it.
double checkRange(double v, double least, double most, const QLineEdit* e) {
    // The bounds appear in the message as whole numbers. For example, "-2.5" typed for a duration
    // with least 0 is refused and leaves the work unchanged.
    if (v < least || v > most)
        throw platform::UserError(QStringLiteral("“%1”超出范围，应在 %2 到 %3 之间。")
                                      .arg(e->text().trimmed(), QString::number(least, 'f', 0),
                                           QString::number(most, 'f', 0)));
    return v;
}

// A real field of the shown work: set through the setter only when the single-precision
// number differs.
template <class Get, class Set>
void applyReal(TWorkItem* w, const QLineEdit* e, Get get, Set set, double least, double most) {
    if (!w) return;
    const double v = checkRange(TextToReal(e->text()), least, most, e);
    // The setter runs only when the value differs as a float: "3.1" typed over a stored 3.1f calls
    // nothing.
    if (!sameSingle(v, (w->*get)())) (w->*set)(v);
}
}  // namespace

// Durations cannot be negative; gaps and overlaps may be, within the same bound either way.
void TFrmNewEditNetWork::edtWorkContinueTimeExit() {
    applyReal(work(), edtWorkContinueTime, &TWorkItem::ContinueTime, &TWorkItem::SetContinueTime, 0,
              kMaxNetworkDays);
}
void TFrmNewEditNetWork::edtWorkDiapauseExit() {
    applyReal(work(), edtWorkDiapause, &TWorkItem::Diapause, &TWorkItem::SetDiapause, -kMaxNetworkDays,
              kMaxNetworkDays);
}
void TFrmNewEditNetWork::edtWorkParaulleTimeExit() {
    applyReal(work(), edtWorkParaulleTime, &TWorkItem::ParallelTime, &TWorkItem::SetParallelTime,
              -kMaxNetworkDays, kMaxNetworkDays);
}
void TFrmNewEditNetWork::edtWorkLaborExit() {
    TWorkItem* w = work();
    if (!w) return;
    // Kept in single precision: a number beyond it would be stored as infinite.
    const double v = TextToReal(edtWorkLabor->text());
    // Checked after conversion to single precision, because labour has no range of its own.
    if (!std::isfinite(ToSingle(v)))
        throw platform::UserError(QStringLiteral("“%1”超出范围。").arg(edtWorkLabor->text().trimmed()));
    if (!sameSingle(v, w->Labor())) w->SetLabor(v);
}
void TFrmNewEditNetWork::edtWorkWorkForceExit() {
    TWorkItem* w = work();
    if (!w) return;
    // Whole number only; the setter runs only on a change.
    const int v = EditInteger(edtWorkWorkForce);
    if (v != w->Workforce()) w->SetWorkforce(v);
}
void TFrmNewEditNetWork::ckbHorizontalLineExit() {
    TWorkItem* w = work();
    if (w && ckbHorizontalLine->isChecked() != w->HorizontalLine()) w->SetHorizontalLine(ckbHorizontalLine->isChecked());
}

void TFrmNewEditNetWork::cmbNodeIndexClick() {
    // Nothing is chosen (-1) when the combo text matches no item.
    if (cmbNodeIndex->currentIndex() < 0) return;
    shownNode_ = cmbNodeIndex->currentIndex();
    showNode();
}

// Work counts use the node's NewID, and the times come from the network.
void TFrmNewEditNetWork::showNode() {
    const TNodeItem* n = node();
    if (!n) return;
    edtNodeNodeY->setText(QString::number(n->NodeY()));
    edtNodeOffset->setText(realText(n->Offset()));
    sttStartWorkCount->setText(QString::number(net_.CountWorksStartingAt(n->NewID())));
    sttSFinishWorkCount->setText(QString::number(net_.CountWorksEndingAt(n->NewID())));
    sttNodeCount->setText(QString::number(net_.Nodes().Count()));
    sttEarlyTime->setText(realText(net_.GetNodeEarlyTime(n)));
    sttLastTime->setText(realText(net_.GetNodeLastTime(n)));
}

void TFrmNewEditNetWork::cmbNodeIndexExit() {
    TNodeItem* n = node();
    // Unchanged text does nothing; otherwise the text is taken as the node's new number.
    if (!n || cmbNodeIndex->currentText() == cmbNodeIndex->itemText(shownNode_)) return;
    const int number = TextToInteger(cmbNodeIndex->currentText());
    const int keep = shownNode_;
    n->SetNumber(number);  // refuses a number not above the previous node's, with its message
    // The list is rebuilt because the item text is the node number. Rebuilding clears the
    // selection, so the same position is chosen again and recorded as shown.
    fillNodeList();
    cmbNodeIndex->setCurrentIndex(keep);
    shownNode_ = keep;
}

void TFrmNewEditNetWork::edtNodeNodeYExit() {
    TNodeItem* n = node();
    if (!n) return;
    // Node Y is a whole lane index, limited to plus or minus kMaxNetworkLane.
    const int v = int(checkRange(EditInteger(edtNodeNodeY), -kMaxNetworkLane, kMaxNetworkLane, edtNodeNodeY));
    if (v != n->NodeY()) n->SetNodeY(v);
}

void TFrmNewEditNetWork::edtNodeOffsetExit() {
    TNodeItem* n = node();
    if (!n) return;
    const double v = checkRange(TextToReal(edtNodeOffset->text()), -kMaxNetworkDays, kMaxNetworkDays, edtNodeOffset);
    if (sameSingle(v, n->Offset())) return;
    n->SetOffset(v);
    // Offset zones are recomputed only when the offset actually changed.
    net_.UpdateOffsetZones();
}

// On refusal the focused field is captured before switching to the drawing tab (index 3) and then
// focused again, so the user lands on the field CheckScales stopped at.
void TFrmNewEditNetWork::okClicked() {
    if (CheckScales(this, tabs2_, c_)) {
        accept();
    } else if (QWidget* f = focusWidget()) {
        // The refused field sits on the drawing page.
        tabs_->setCurrentIndex(3);
        f->setFocus();
    }
}

// Writes the project and drawing fields into the network in order. A field that throws, such as a
// bad date or a non-integer from EditInteger, stops there, and the fields before it stay applied.
// Modified is set first so even such a partial write counts as a change.
void TFrmNewEditNetWork::Apply() {
    // Whatever gets applied below was confirmed: the document counts as changed.
    net_.Modified = true;
    net_.SetCaption(edtCaption->text());
    net_.SetStartDate(dateOf(edtStartDate->text()));
    net_.SetWorkLimit(TextToReal(edtWorkLimit->text()));
    QCheckBox* rest[] = {chkSunday, chkSaturday, chkNational, chkNewyear, chkLabor};
    // RecessDate is read again on each pass, so each box sets or clears only its own bit and bits
    // of other days are kept.
    for (int i = 0; i < 5; ++i) {
        const TRecessDates bit = 1u << kRestDays[i];
        net_.SetRecessDate(rest[i]->isChecked() ? net_.RecessDate() | bit : net_.RecessDate() & ~bit);
    }
    TFont& nf = net_.Nodes().Font();
    nf.SetName(c_.cmbNodeFontName->currentText());
    nf.SetSize(EditInteger(c_.edtNodeFontSize));
    nf.SetColor(c_.sttNodeFontColor->Color());
    const std::pair<QCheckBox*, TFontStyle> styles[] = {{c_.chbNodeFontBold, fsBold},
                                                        {c_.chbNodeFontItalic, fsItalic},
                                                        {c_.chbNodeFontUnderLine, fsUnderline},
                                                        {c_.chbNodeFontStrikeOut, fsStrikeOut}};
    // The style is updated one flag at a time, so style bits other than these four are kept.
    for (const auto& [box, bit] : styles)
        nf.SetStyle(box->isChecked() ? TFontStyles(nf.Style() | bit) : TFontStyles(nf.Style() & ~bit));
    net_.Nodes().SetRadii(EditInteger(c_.edtNodeRadii));
    TWorks& ws = net_.Works();
    ws.SetFont(c_.sttWorkFont->SampleFont());
    ws.SetArrowHeight(EditInteger(c_.edtArrowHeight));
    ws.SetArrowWidth(EditInteger(c_.edtArrowWidth));
    ws.SetCapInterval(EditInteger(c_.edtCapInterval));
    ws.SetLineOffset(EditInteger(c_.edtLineOffset));
    ws.SetIntersectionRadii(EditInteger(c_.edtIntersectionRadii));
    ws.SetLineWidth(EditInteger(c_.edtLineWidth));
    ws.SetKeyLineWidth(EditInteger(c_.edtKeyLineWidth));
    ws.SetLineColor(c_.sttLineColor->Color());
    ws.SetKeyLineColor(c_.sttKeyLineColor->Color());
    net_.SetRulerLineColor(c_.sttRulerColor->Color());
    net_.SetFont(c_.sttRulerFont->SampleFont());
    net_.SetSmallWidth(EditInteger(c_.edtSmallWidth));
    net_.SetSmallDate(EditInteger(c_.edtSmallDate));
    net_.SetScheduleInterval(EditInteger(c_.edtScheduleInterval));
    net_.SetScheduleHeight(EditInteger(c_.edtScheduleHeight));
    // Only bits 0 to 6 are touched; any higher bits of the two styles are kept.
    for (int i = 0; i < 7; ++i)
        net_.SetTopStyle(c_.ckbt[i]->isChecked() ? net_.TopStyle() | (1u << i) : net_.TopStyle() & ~(1u << i));
    for (int i = 0; i < 7; ++i)
        net_.SetBottomStyle(c_.ckbb[i]->isChecked() ? net_.BottomStyle() | (1u << i)
                                                     : net_.BottomStyle() & ~(1u << i));
    // Copied into the network's existing font objects rather than replacing them.
    net_.CapFont().Assign(c_.sttCaptionFont->SampleFont());
    net_.SetSmallLineSpace(EditInteger(c_.edtSmallLineSpace));
    net_.SetLankLineWidth(EditInteger(c_.edtLankLineWidth));
    net_.SetLeftLank(EditInteger(c_.edtLeftLank));
    net_.SetRightLank(EditInteger(c_.edtRightLank));
    net_.SetTopLank(EditInteger(c_.edtTopLank));
    net_.SetBottomLank(EditInteger(c_.edtBottomLank));
    net_.SetShowDuty(c_.chkShowDuty->isChecked());
    net_.SetDutyWidth(EditInteger(c_.edtDutyWidth));
    net_.SetDutyHeight(EditInteger(c_.edtDutyHeight));
    net_.SetDutyName(c_.edtDutyName->text());
    net_.SetDutyEngineer(c_.edtDutyEngineer->text());
    net_.SetDutyPlot(c_.edtDutyPlot->text());
    net_.SetDutyAuditing(c_.edtDutyAuditing->text());
    net_.SetDutyCollate(c_.edtDutyCollate->text());
    net_.DutyFont().Assign(c_.sttDutyFont->SampleFont());
    net_.NetFont().Assign(c_.sttNetFont->SampleFont());
    const QString notes = c_.memNetText->toPlainText();
    // Empty text gives an empty list; splitting "" would give one empty line. "a\nb" gives two
    // lines.
    net_.SetNetText(notes.isEmpty() ? QStringList() : notes.split('\n'));
}

// Fill must run before the dialog is shown. Apply runs only on Accepted, and its errors propagate
// to the caller. The control is invalidated on either result because the work and node exit
// handlers have already changed items while the dialog was open. Returns the dialog result.
int EditNetWork(TNetworkControl& control, TWorkItem* work, TNodeItem* node, QWidget* parent) {
    TFrmNewEditNetWork dialog(control.Network(), parent);
    dialog.Fill(work, node);
    const int result = dialogServices().Run(dialog);
    if (result == QDialog::Accepted) dialog.Apply();
    control.Invalidate();
    return result;
}

}  // namespace arrowgram
