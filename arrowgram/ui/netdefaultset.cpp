#include "netdefaultset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app.h"
#include "ini.h"
#include "netdefaults.h"
#include "dialogservices.h"

namespace arrowgram {

namespace {
const QString kSection = QString::fromLatin1(kRunInfoSection);

// Writes go to the file at once; a failed write is reported rather than lost silently.
void must(bool written) {
    if (!written)
        throw platform::UserError(QStringLiteral("不能写入缺省设置文件“%1”。").arg(NetRunInfoFileName()));
}
}  // namespace

Tfrm_NetdefaultSet::Tfrm_NetdefaultSet(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_NetdefaultSet");
    setWindowTitle(QStringLiteral("网络图缺省设置"));
    auto* v = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("PageControl1");
    BuildDrawingPages(tabs_, c_, false);
    tabs_->setCurrentIndex(1);  // "工作控制"
    v->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    connect(ok, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(buttons);
}

void Tfrm_NetdefaultSet::okClicked() {
    if (CheckScales(this, tabs_, c_)) accept();
}

void Tfrm_NetdefaultSet::LoadSettings(const TIniFile& ini) {
    const TNetDefaults d = ReadNetDefaults(ini, kDialogNodeFontColor);
    auto num = [](QLineEdit* e, int v) { e->setText(QString::number(v)); };
    c_.sttCaptionFont->SetSampleFont(d.captionFont);
    num(c_.edtSmallLineSpace, d.smallLineSpace);
    num(c_.edtLankLineWidth, d.lankLineWidth);
    num(c_.edtLeftLank, d.leftLank);
    num(c_.edtRightLank, d.rightLank);
    num(c_.edtTopLank, d.topLank);
    num(c_.edtBottomLank, d.bottomLank);
    c_.cmbNodeFontName->setEditText(d.nodeFont.Name());
    num(c_.edtNodeFontSize, d.nodeFont.Size());
    c_.sttNodeFontColor->SetColor(d.nodeFont.Color());
    c_.chbNodeFontBold->setChecked(d.nodeFont.Style() & fsBold);
    c_.chbNodeFontItalic->setChecked(d.nodeFont.Style() & fsItalic);
    c_.chbNodeFontUnderLine->setChecked(d.nodeFont.Style() & fsUnderline);
    c_.chbNodeFontStrikeOut->setChecked(d.nodeFont.Style() & fsStrikeOut);
    num(c_.edtNodeRadii, d.nodeRadii);
    c_.sttWorkFont->SetSampleFont(d.workFont);
    num(c_.edtArrowHeight, d.arrowHeight);
    num(c_.edtArrowWidth, d.arrowWidth);
    num(c_.edtCapInterval, d.capInterval);
    num(c_.edtLineOffset, d.lineOffset);
    num(c_.edtIntersectionRadii, d.intersectionRadii);
    num(c_.edtLineWidth, d.lineWidth);
    num(c_.edtKeyLineWidth, d.keyLineWidth);
    c_.sttLineColor->SetColor(d.lineColor);
    c_.sttKeyLineColor->SetColor(d.keyLineColor);
    c_.sttRulerFont->SetSampleFont(d.rulerFont);
    c_.sttRulerColor->SetColor(d.rulerColor);
    num(c_.edtSmallWidth, d.smallWidth);
    num(c_.edtSmallDate, d.smallDate);
    num(c_.edtScheduleInterval, d.scheduleInterval);
    num(c_.edtScheduleHeight, d.scheduleHeight);
    for (int i = 0; i < 7; ++i) {
        c_.ckbt[i]->setChecked(d.topStyle & (1u << i));
        c_.ckbb[i]->setChecked(d.bottomStyle & (1u << i));
    }
    c_.sttDutyFont->SetSampleFont(d.dutyFont);
    c_.sttNetFont->SetSampleFont(d.netFont);
    c_.chkShowDuty->setChecked(d.showDuty);
    num(c_.edtDutyWidth, d.dutyWidth);
    num(c_.edtDutyHeight, d.dutyHeight);
}

void Tfrm_NetdefaultSet::SaveSettings(TIniFile& ini) {
    auto integer = [&](const char* key, const QLineEdit* e) { must(ini.WriteInteger(kSection, key, EditInteger(e))); };
    auto colour = [&](const char* key, const TColorSwatch* s) { must(ini.WriteInteger(kSection, key, s->Color())); };
    auto boolean = [&](const QString& key, const QCheckBox* b) { must(ini.WriteBool(kSection, key, b->isChecked())); };
    must(WriteIniFont(ini, "Caption", c_.sttCaptionFont->SampleFont()));
    integer("SmallLineSpace", c_.edtSmallLineSpace);
    integer("LankLineWidth", c_.edtLankLineWidth);
    integer("LeftLank", c_.edtLeftLank);
    integer("RightLank", c_.edtRightLank);
    integer("TopLank", c_.edtTopLank);
    integer("BottomLank", c_.edtBottomLank);
    must(ini.WriteString(kSection, "NodeFontName", c_.cmbNodeFontName->currentText()));
    integer("NodeFontSize", c_.edtNodeFontSize);
    colour("NodeFontColor", c_.sttNodeFontColor);
    boolean("NodeFontBold", c_.chbNodeFontBold);
    boolean("NodeFontItalic", c_.chbNodeFontItalic);
    boolean("NodeFontUnderLine", c_.chbNodeFontUnderLine);
    boolean("NodeFontStrikeOut", c_.chbNodeFontStrikeOut);
    integer("NodeRadii", c_.edtNodeRadii);
    must(WriteIniFont(ini, "Work", c_.sttWorkFont->SampleFont()));
    integer("ArrowHeight", c_.edtArrowHeight);
    integer("ArrowWidth", c_.edtArrowWidth);
    integer("CapInterval", c_.edtCapInterval);
    integer("LineOffset", c_.edtLineOffset);
    integer("IntersectionRadii", c_.edtIntersectionRadii);
    integer("LineWidth", c_.edtLineWidth);
    integer("KeyLineWidth", c_.edtKeyLineWidth);
    colour("LineColor", c_.sttLineColor);
    colour("KeyLineColor", c_.sttKeyLineColor);
    must(WriteIniFont(ini, "Ruler", c_.sttRulerFont->SampleFont()));
    colour("RulerColor", c_.sttRulerColor);
    integer("SmallWidth", c_.edtSmallWidth);
    integer("SmallDate", c_.edtSmallDate);
    integer("ScheduleInterval", c_.edtScheduleInterval);
    integer("ScheduleHeight", c_.edtScheduleHeight);
    for (int i = 0; i < 7; ++i) boolean(TopStyleKey(TTableTopStyle(i)), c_.ckbt[i]);
    for (int i = 0; i < 7; ++i) boolean(BottomStyleKey(TTableTopStyle(i)), c_.ckbb[i]);
    must(WriteIniFont(ini, "Duty", c_.sttDutyFont->SampleFont()));
    must(WriteIniFont(ini, "Net", c_.sttNetFont->SampleFont()));
    boolean("ShowDuty", c_.chkShowDuty);
    integer("DutyWidth", c_.edtDutyWidth);
    integer("DutyHeight", c_.edtDutyHeight);
}

void EditDefaultSettings(QWidget* parent) {
    Tfrm_NetdefaultSet dialog(parent);
    TIniFile ini(NetRunInfoFileName());
    dialog.LoadSettings(ini);
    if (dialogServices().Run(dialog) == QDialog::Accepted) dialog.SaveSettings(ini);
}

}  // namespace arrowgram
