/*
 * Builds the tabbed pages of the drawing-settings dialog into a TDrawingControls record and checks
 * its scale fields before they are used. BuildDrawingPages creates each page with small helpers
 * that name every widget and store its pointer in the record, so callers later read and write
 * values through those fields. forNetwork adds the duty-name edits and a separate notes page;
 * otherwise the notes font sits on the duty page. TFontSample and TColorSwatch hold a chosen font
 * or colour and show it, and their row buttons open the common dialogs through dialogServices.
 * TextToInteger and TextToReal turn edit text into numbers or throw UserError, and CheckScales
 * uses them to refuse bad scale values and move focus to the offending field.
 */
#include "drawingpages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app.h"
#include "canvas.h"
#include "dialogservices.h"

namespace arrowgram {

// Applies the default font_ to the label, so its font and text colour match the stored value
// before any SetSampleFont call from outside.
TFontSample::TFontSample(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(160, 36);
    SetSampleFont(font_);
}

// Copies f into font_, then shows it: the face through toQFont and the text colour through a style
// sheet, because the colour is not part of the QFont.
void TFontSample::SetSampleFont(const TFont& f) {
    font_.Assign(f);
    setFont(toQFont(font_));
    setStyleSheet(QStringLiteral("color: %1").arg(toQColor(font_.Color()).name()));
}

TColorSwatch::TColorSwatch(QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setMinimumSize(60, 20);
    setAutoFillBackground(true);
    // Starts at colour 0, so color_ and the painted background agree before the first outside
    // SetColor call.
    SetColor(0);
}

// The colour is shown by filling the background through the Window palette role, which the label
// paints because autoFillBackground is set.
void TColorSwatch::SetColor(TColor c) {
    color_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(c));
    setPalette(p);
}

namespace {

// Edits are capped at 90 pixels wide, and the object name lets the widget be found by name.
QLineEdit* edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(90);
    return e;
}

QCheckBox* check(const char* name, const QString& text, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A sample or swatch with its button; the common dialog's result counts only when confirmed.
QWidget* fontRow(TFontSample*& sample, const char* sampleName, const char* buttonName,
                 const QString& caption, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    sample = new TFontSample(QStringLiteral("中文 AaBb"), row);
    sample->setObjectName(QString::fromLatin1(sampleName));
    QPushButton* b = button(buttonName, caption, row);
    // The lambda captures a copy of the sample pointer rather than the reference parameter, so it
    // stays valid after fontRow returns; because row is the connection's context, the connection
    // ends when row is destroyed.
    TFontSample* s = sample;
    QObject::connect(b, &QPushButton::clicked, row, [s, row] {
        // The dialog edits a copy, so a cancelled dialog leaves the sample unchanged.
        TFont f;
        f.Assign(s->SampleFont());
        if (dialogServices().ChooseFont(f, row->window())) s->SetSampleFont(f);
    });
    h->addWidget(sample, 1);
    h->addWidget(b);
    return row;
}

QWidget* colorRow(TColorSwatch*& swatch, const char* swatchName, const char* buttonName,
                  const QString& caption, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    swatch = new TColorSwatch(row);
    swatch->setObjectName(QString::fromLatin1(swatchName));
    QPushButton* b = button(buttonName, caption, row);
    TColorSwatch* s = swatch;
    QObject::connect(b, &QPushButton::clicked, row, [s, row] {
        TColor c = s->Color();
        if (dialogServices().ChooseColor(c, row->window())) s->SetColor(c);
    });
    h->addWidget(swatch, 1);
    h->addWidget(b);
    return row;
}

// Both arrays list the seven rows in the same order, matching the seven check boxes rowBoxes fills
// by index.
const char* const kRowNames[] = {"Schedule", "Year", "Moon", "Period", "WorkWeek", "Week", "Day"};
const char* const kRowCaptions[] = {"进度标尺", "年标尺", "月标尺", "旬标尺", "周标尺", "星期标尺", "日标尺"};

// Fills boxes with seven check boxes named prefix plus row name, so ckbt and Year give ckbtYear,
// laid out four per row: index 5 goes to row 1, column 1.
QGroupBox* rowBoxes(QCheckBox* (&boxes)[7], const char* prefix, const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(g);
    for (int i = 0; i < 7; ++i) {
        boxes[i] = check((QByteArray(prefix) + kRowNames[i]).constData(),
                         QString::fromUtf8(kRowCaptions[i]), g);
        grid->addWidget(boxes[i], i / 4, i % 4);
    }
    return g;
}

// The page is parented to tabs and added as the next tab, so the tab order follows the order of
// the calls.
QWidget* page(QTabWidget* tabs, const QString& caption, const char* name) {
    auto* w = new QWidget(tabs);
    w->setObjectName(QString::fromLatin1(name));
    tabs->addTab(w, caption);
    return w;
}

}  // namespace

void BuildDrawingPages(QTabWidget* tabs, TDrawingControls& c, bool forNetwork) {
    // Six tabs: the dialog widens to show them all rather than hide some behind scroll arrows.
    tabs->setUsesScrollButtons(false);
    // "节点控制"
    {
        QWidget* p = page(tabs, QStringLiteral("节点控制"), "tsNode");
        auto* v = new QVBoxLayout(p);
        auto* g = new QGroupBox(QStringLiteral("节点字体"), p);
        auto* f = new QFormLayout(g);
        c.cmbNodeFontName = new QComboBox(g);
        c.cmbNodeFontName->setObjectName("cmbNodeFontName");
        c.cmbNodeFontName->setEditable(true);
        // The face list is editable, so a font name not in the list can still be typed.
        c.cmbNodeFontName->addItems({"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312", "隶书"});
        f->addRow(QStringLiteral("字体名称:"), c.cmbNodeFontName);
        c.edtNodeFontSize = edit("edtNodeFontSize", g);
        f->addRow(QStringLiteral("字体大小:"), c.edtNodeFontSize);
        f->addRow(QStringLiteral("字体颜色:"),
                  colorRow(c.sttNodeFontColor, "sttNodeFontColor", "BtnNodeFontColor",
                           QStringLiteral("字体颜色..."), g));
        auto* styles = new QHBoxLayout;
        c.chbNodeFontBold = check("chbNodeFontBold", QStringLiteral("加粗"), g);
        c.chbNodeFontItalic = check("chbNodeFontItalic", QStringLiteral("斜体"), g);
        c.chbNodeFontUnderLine = check("chbNodeFontUnderLine", QStringLiteral("下划线"), g);
        c.chbNodeFontStrikeOut = check("chbNodeFontStrikeOut", QStringLiteral("删除线"), g);
        for (QCheckBox* b : {c.chbNodeFontBold, c.chbNodeFontItalic, c.chbNodeFontUnderLine,
                             c.chbNodeFontStrikeOut})
            styles->addWidget(b);
        f->addRow(styles);
        v->addWidget(g);
        auto* r = new QFormLayout;
        c.edtNodeRadii = edit("edtNodeRadii", p);
        r->addRow(QStringLiteral("节点半径:"), c.edtNodeRadii);
        v->addLayout(r);
        v->addStretch();
    }
    // "工作控制"
    {
        QWidget* p = page(tabs, QStringLiteral("工作控制"), "tsWork");
        auto* f = new QFormLayout(p);
        f->addRow(fontRow(c.sttWorkFont, "sttWorkFont", "btnWorkFont", QStringLiteral("工作名称字体..."), p));
        // Each entry pairs the record field to fill with its object name and its label; the loop
        // writes each new edit through that pointer.
        const std::pair<QLineEdit**, std::pair<const char*, const char*>> edits[] = {
            {&c.edtArrowHeight, {"edtArrowHeight", "箭头高度:"}},
            {&c.edtArrowWidth, {"edtArrowWidth", "箭头宽度:"}},
            {&c.edtCapInterval, {"edtCapInterval", "工作名称距工作线的距离:"}},
            {&c.edtLineOffset, {"edtLineOffset", "工作线进出节点线的偏移:"}},
            {&c.edtIntersectionRadii, {"edtIntersectionRadii", "交点半径:"}},
            {&c.edtLineWidth, {"edtLineWidth", "工作线的宽度:"}},
            {&c.edtKeyLineWidth, {"edtKeyLineWidth", "关键工作线的宽度:"}},
        };
        for (const auto& [field, names] : edits) {
            *field = edit(names.first, p);
            f->addRow(QString::fromUtf8(names.second), *field);
        }
        f->addRow(colorRow(c.sttLineColor, "sttLineColor", "btnLineColor", QStringLiteral("工作线的颜色..."), p));
        f->addRow(colorRow(c.sttKeyLineColor, "sttKeyLineColor", "btnKeyLineColor",
                           QStringLiteral("关键工作线的颜色..."), p));
    }
    // "标尺控制"
    {
        QWidget* p = page(tabs, QStringLiteral("标尺控制"), "tsRuler");
        auto* v = new QVBoxLayout(p);
        auto* g = new QGroupBox(QStringLiteral("标尺"), p);
        auto* gl = new QVBoxLayout(g);
        gl->addWidget(colorRow(c.sttRulerColor, "sttRulerColor", "btnColor", QStringLiteral("颜色..."), g));
        gl->addWidget(fontRow(c.sttRulerFont, "sttRulerFont", "Button5", QStringLiteral("字体..."), g));
        v->addWidget(g);
        auto* f = new QFormLayout;
        c.edtSmallWidth = edit("edtSmallWidth", p);
        f->addRow(QStringLiteral("单位标尺宽度:"), c.edtSmallWidth);
        c.edtSmallDate = edit("edtSmallDate", p);
        f->addRow(QStringLiteral("单位标尺表示天数:"), c.edtSmallDate);
        c.edtScheduleInterval = edit("edtScheduleInterval", p);
        f->addRow(QStringLiteral("进度标尺间隔:"), c.edtScheduleInterval);
        c.edtScheduleHeight = edit("edtScheduleHeight", p);
        f->addRow(QStringLiteral("标尺高度:"), c.edtScheduleHeight);
        v->addLayout(f);
        v->addWidget(rowBoxes(c.ckbt, "ckbt", QStringLiteral("表头标尺类型"), p));
        v->addWidget(rowBoxes(c.ckbb, "ckbb", QStringLiteral("表底标尺类型"), p));
        v->addStretch();
    }
    // "概况"
    {
        // The two uses differ only in the spacing of the tab caption; the object name is the same.
        QWidget* p = page(tabs, forNetwork ? QStringLiteral("概况") : QStringLiteral("概  况"), "tsGeneral");
        auto* v = new QVBoxLayout(p);
        v->addWidget(fontRow(c.sttCaptionFont, "sttCaptionFont", "Button1", QStringLiteral("图名字体..."), p));
        auto* f = new QFormLayout;
        c.edtSmallLineSpace = edit("edtSmallLineSpace", p);
        f->addRow(QStringLiteral("垂直方向线距:"), c.edtSmallLineSpace);
        c.edtLankLineWidth = edit("edtLankLineWidth", p);
        f->addRow(QStringLiteral("边界线宽度:"), c.edtLankLineWidth);
        v->addLayout(f);
        auto* g = new QGroupBox(QStringLiteral("边界宽度"), p);
        auto* grid = new QGridLayout(g);
        const std::pair<QLineEdit**, std::pair<const char*, const char*>> margins[] = {
            {&c.edtLeftLank, {"edtLeftLank", "左边界:"}},
            {&c.edtRightLank, {"edtRightLank", "右边界:"}},
            {&c.edtTopLank, {"edtTopLank", "上边界:"}},
            {&c.edtBottomLank, {"edtBottomLank", "下边界:"}},
        };
        // i places the four margin edits in a two-by-two grid of label and field pairs: i=3 puts
        // the label at row 1, column 2 and the field at column 3.
        int i = 0;
        for (const auto& [field, names] : margins) {
            *field = edit(names.first, g);
            grid->addWidget(new QLabel(QString::fromUtf8(names.second), g), i / 2, (i % 2) * 2);
            grid->addWidget(*field, i / 2, (i % 2) * 2 + 1);
            ++i;
        }
        // The unit note spans all four columns below the two rows of margins.
        grid->addWidget(new QLabel(QStringLiteral("单位：mm"), g), 2, 0, 1, 4);
        v->addWidget(g);
        v->addStretch();
    }
    // "责任栏" (and, in the defaults, the notes' font on the same page)
    {
        QWidget* p = page(tabs, forNetwork ? QStringLiteral("责任栏") : QStringLiteral("责任栏和说明"), "tsDuty");
        auto* f = new QFormLayout(p);
        c.chkShowDuty = check("chkShowDuty", QStringLiteral("显示责任栏"), p);
        f->addRow(c.chkShowDuty);
        c.edtDutyWidth = edit("edtDutyWidth", p);
        f->addRow(QStringLiteral("责任栏宽度:"), c.edtDutyWidth);
        c.edtDutyHeight = edit("edtDutyHeight", p);
        f->addRow(QStringLiteral("责任栏高度:"), c.edtDutyHeight);
        // The duty-name edits are created only for a network; without one this function never sets
        // those record fields.
        if (forNetwork) {
            const std::pair<QLineEdit**, std::pair<const char*, const char*>> names[] = {
                {&c.edtDutyName, {"edtDutyName", "单位名称:"}},
                {&c.edtDutyEngineer, {"edtDutyEngineer", "总工程师:"}},
                {&c.edtDutyPlot, {"edtDutyPlot", "绘图人:"}},
                {&c.edtDutyAuditing, {"edtDutyAuditing", "审核人:"}},
                {&c.edtDutyCollate, {"edtDutyCollate", "校对人:"}},
            };
            for (const auto& [field, n] : names) {
                *field = new QLineEdit(p);
                (*field)->setObjectName(QString::fromLatin1(n.first));
                f->addRow(QString::fromUtf8(n.second), *field);
            }
        }
        f->addRow(fontRow(c.sttDutyFont, "sttDutyFont", "btnDutyFont", QStringLiteral("责任栏字体..."), p));
        // Without a network the notes font lives on this page; with one it is placed on the notes
        // page below, so sttNetFont is set exactly once either way.
        if (!forNetwork)
            f->addRow(fontRow(c.sttNetFont, "sttNetFont", "btnNetFont", QStringLiteral("网络图说明字体..."), p));
    }
    if (forNetwork) {
        QWidget* p = page(tabs, QStringLiteral("网络图说明"), "tsNetText");
        auto* v = new QVBoxLayout(p);
        v->addWidget(fontRow(c.sttNetFont, "sttNetFont", "btnNetFont", QStringLiteral("网络图说明字体..."), p));
        v->addWidget(new QLabel(QStringLiteral("说          明"), p));
        c.memNetText = new QPlainTextEdit(p);
        c.memNetText->setObjectName("memNetText");
        v->addWidget(c.memNetText, 1);
    }
}

// Trims the text, then reads hexadecimal after a leading $ or 0x (in any case) and decimal
// otherwise: "$1F" and "0x1f" both give 31, and "12" gives 12. Text that QString::toInt refuses,
// including values beyond int, throws with the untrimmed text in the message.
int TextToInteger(const QString& text) {
    bool ok = false;
    const QString t = text.trimmed();
    int v = 0;
    if (t.startsWith(QLatin1Char('$'))) v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) v = t.mid(2).toInt(&ok, 16);
    else v = t.toInt(&ok, 10);
    if (!ok)
        throw platform::UserError(QStringLiteral("“%1”不是有效的整数。").arg(text));
    return v;
}

int EditInteger(const QLineEdit* e) { return TextToInteger(e->text()); }

// Refuses unparseable text and also any result that is not finite, so the caller always gets a
// usable number.
double TextToReal(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw platform::UserError(
            QStringLiteral("“%1”不是有效的实数。").arg(text));
    return v;
}

// Returns false after warning about, and focusing, the first field that breaks a rule. A field
// whose text is not an integer is skipped here rather than refused.
bool CheckScales(QWidget* dialog, QTabWidget* tabs, const TDrawingControls& c) {
    auto value = [](const QLineEdit* e, int& v) {
        try {
            v = EditInteger(e);
            return true;
        } catch (const platform::UserError&) {
            return false;
        }
    };
    auto refuse = [&](QLineEdit* e, const QString& message) {
        platform::ShowWarning(message, dialog);
        // Walks up from the edit to the ancestor that is a tab page and shows that page, so the
        // bad field is visible when it takes focus; an edit outside the tabs only gets focus.
        for (QWidget* w = e->parentWidget(); w; w = w->parentWidget()) {
            const int i = tabs->indexOf(w);
            if (i >= 0) {
                tabs->setCurrentIndex(i);
                break;
            }
        }
        e->setFocus();
        return false;
    };
    int width = 0, days = 0, space = 0;
    const bool hasDays = value(c.edtSmallDate, days);
    // Days are checked first because the width rule below depends on them.
    if (hasDays && days < 1) return refuse(c.edtSmallDate, QStringLiteral("单位标尺表示天数至少为1，请重新输入！"));
    if (value(c.edtSmallWidth, width)) {
        // For example, 3 days per cell needs a width of at least 6 pixels. If the days text did
        // not parse, only the at-least-1 rule applies to the width.
        if (width < 1) return refuse(c.edtSmallWidth, QStringLiteral("单位标尺宽度至少为1，请重新输入！"));
        // Dragging snaps to half days: a half day must be at least one pixel.
        if (hasDays && width < 2 * days)
            return refuse(c.edtSmallWidth,
                          QStringLiteral("单位标尺宽度太小，至少应为单位标尺表示天数的2倍，请重新输入！"));
    }
    // Line spacing is checked last and independently of the scale values.
    if (value(c.edtSmallLineSpace, space) && space < 1)
        return refuse(c.edtSmallLineSpace, QStringLiteral("垂直方向线距至少为1，请重新输入！"));
    return true;
}

}  // namespace arrowgram
