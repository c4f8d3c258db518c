/*
 * Implements the bid-document settings tree. Setters store a value only when it differs, then
 * report one change: directly to the owning TBiaoShuInfo, or, for document variables, through the
 * variable list's Update, so that changes surface as OnInfoChanged. The plain field copies inside
 * Assign notify nothing. operator== compares stored values only. Each DeclareProperties gives the
 * stream layout, with defaults that match the member initializers. TDate helpers convert between
 * QDate and day counts, with an injectable clock used for new creation dates. The defaults file is
 * read into a TBiaoShuInfoCom, falling back to initial values, and is written through
 * WriteComponentFile.
 */
#include "biaoshuinfo.h"

#include <QFile>
#include <QSaveFile>

#include "app.h"
#include "component_stream.h"
#include "modelclasses.h"

using streams::Properties;

// ---- dates ---------------------------------------------------------------------------------

namespace {
// Day zero of the TDate scale, so 1900-01-01 is 2.0 and this date itself is 0.0.
const QDate kDateZero(1899, 12, 30);

DateSource& dateSource() {
    // Function-local static, created on first use. An empty function means Today falls back to the
    // local clock.
    static DateSource source;
    return source;
}
}  // namespace

// Counts whole days from day zero. Dates before it give negative values; for example, 1899-12-29
// gives -1.
double DateToTDate(const QDate& date) { return double(kDateZero.daysTo(date)); }

QDate TDateToDate(double date) { return kDateZero.addDays(qint64(date)); }

double Today() {
    const DateSource& source = dateSource();
    // Only the date is used, so the result is always a whole number.
    return DateToTDate(source ? source() : QDate::currentDate());
}

// std::exchange installs the new source and hands back the old one, so a caller can restore the
// previous clock by passing that value back in.
DateSource SetDateSource(DateSource source) { return std::exchange(dateSource(), std::move(source)); }

// ---- TSysVarItem ---------------------------------------------------------------------------------

TSysVarItem::TSysVarItem(streams::TCollection* collection) : TCollectionItem(collection) {}

// Each setter returns early on an equal value, so rewriting the same text raises nothing. A real
// change goes through the item's Changed rather than to the settings, since the item holds no
// owner pointer.
void TSysVarItem::SetNote(const QString& v) {
    if (v == note_) return;
    note_ = v;
    Changed(true);
}

void TSysVarItem::SetParameterName(const QString& v) {
    if (v == parameterName_) return;
    parameterName_ = v;
    Changed(true);
}

void TSysVarItem::SetParameterValue(const QString& v) {
    if (v == parameterValue_) return;
    parameterValue_ = v;
    Changed(true);
}

// Copies the fields directly, bypassing the setters, so the assignment raises no per-field change.
// A source of another type goes to the base Assign.
void TSysVarItem::Assign(const streams::TPersistent& source) {
    const auto* src = dynamic_cast<const TSysVarItem*>(&source);
    if (!src) return TCollectionItem::Assign(source);
    note_ = src->note_;
    parameterName_ = src->parameterName_;
    parameterValue_ = src->parameterValue_;
}

// No defaults are declared, so all three values are always written, in this order.
void TSysVarItem::DeclareProperties(Properties<TSysVarItem>& p) {
    p.add("Note", &TSysVarItem::Note, &TSysVarItem::SetNote);
    p.add("ParameterName", &TSysVarItem::ParameterName, &TSysVarItem::SetParameterName);
    p.add("ParameterValue", &TSysVarItem::ParameterValue, &TSysVarItem::SetParameterValue);
}

// ---- TSysVars ------------------------------------------------------------------------------------

TSysVars::TSysVars(TBiaoShuInfo* owner) : TCollectionOf<TSysVarItem>(owner), owner_(owner) {}

// Runs the base collection update first, then reports one change to the owning settings. With a
// null owner_, only the base update happens.
void TSysVars::Update(streams::TCollectionItem* item) {
    TCollectionOf<TSysVarItem>::Update(item);
    if (owner_) owner_->Changed();
}

// ---- TQmrWordFont --------------------------------------------------------------------------------

void TQmrWordFont::setInt(int& field, int v) {
    // Shared by every integer font setter. An equal value returns early. Otherwise the value is
    // stored and the owner is notified; a free-standing font with a null owner only stores it.
    if (field == v) return;
    field = v;
    if (owner_) owner_->Changed();
}

void TQmrWordFont::SetBold(int v) { setInt(bold_, v); }
void TQmrWordFont::SetItalic(int v) { setInt(italic_, v); }
void TQmrWordFont::SetStrikeThrough(int v) { setInt(strikeThrough_, v); }
void TQmrWordFont::SetDoubleStrikeThrough(int v) { setInt(doubleStrikeThrough_, v); }
void TQmrWordFont::SetColorIndex(int v) { setInt(colorIndex_, v); }
void TQmrWordFont::SetUnderline(int v) { setInt(underline_, v); }
void TQmrWordFont::SetShadow(int v) { setInt(shadow_, v); }
void TQmrWordFont::SetOutline(int v) { setInt(outline_, v); }
void TQmrWordFont::SetEmboss(int v) { setInt(emboss_, v); }
void TQmrWordFont::SetEngrave(int v) { setInt(engrave_, v); }

// The double is narrowed to float before comparing, so the test matches what is stored. With the
// initial size of 8, passing 8.0000001 narrows to 8.0f and changes nothing.
void TQmrWordFont::SetSize(double v) {
    const float f = float(v);
    if (f == size_) return;
    size_ = f;
    if (owner_) owner_->Changed();
}

void TQmrWordFont::SetName(const QString& v) {
    if (v == name_) return;
    name_ = v;
    if (owner_) owner_->Changed();
}

// Plain field copies with no notifications. The owner pointer is kept, so the font stays attached
// to its own settings.
void TQmrWordFont::Assign(const streams::TPersistent& source) {
    const auto* s = dynamic_cast<const TQmrWordFont*>(&source);
    if (!s) return TPersistent::Assign(source);
    bold_ = s->bold_;
    italic_ = s->italic_;
    strikeThrough_ = s->strikeThrough_;
    doubleStrikeThrough_ = s->doubleStrikeThrough_;
    colorIndex_ = s->colorIndex_;
    underline_ = s->underline_;
    size_ = s->size_;
    name_ = s->name_;
    shadow_ = s->shadow_;
    outline_ = s->outline_;
    emboss_ = s->emboss_;
    engrave_ = s->engrave_;
}

// owner_ is not compared, so fonts belonging to different settings objects are equal when their
// values are.
bool TQmrWordFont::operator==(const TQmrWordFont& o) const {
    return bold_ == o.bold_ && italic_ == o.italic_ && strikeThrough_ == o.strikeThrough_ &&
           doubleStrikeThrough_ == o.doubleStrikeThrough_ && colorIndex_ == o.colorIndex_ &&
           underline_ == o.underline_ && size_ == o.size_ && name_ == o.name_ && shadow_ == o.shadow_ &&
           outline_ == o.outline_ && emboss_ == o.emboss_ && engrave_ == o.engrave_;
}

// Each def value equals the member's initial value, so an omitted property reads back as what a
// new font already holds. Changing one without the other would make omitted values load
// differently. Size has no default and is always written.
void TQmrWordFont::DeclareProperties(Properties<TQmrWordFont>& p) {
    using F = TQmrWordFont;
    p.add("Bold", &F::Bold, &F::SetBold).def(0);
    p.add("Italic", &F::Italic, &F::SetItalic).def(0);
    p.add("StrikeThrough", &F::StrikeThrough, &F::SetStrikeThrough).def(0);
    p.add("DoubleStrikeThrough", &F::DoubleStrikeThrough, &F::SetDoubleStrikeThrough).def(0);
    p.add("ColorIndex", &F::ColorIndex, &F::SetColorIndex).def(1);
    p.add("Underline", &F::Underline, &F::SetUnderline).def(0);
    p.add("Size", &F::Size, &F::SetSize);
    p.add("Name", &F::Name, &F::SetName).wide();
    p.add("Shadow", &F::Shadow, &F::SetShadow).def(0);
    p.add("Outline", &F::Outline, &F::SetOutline).def(0);
    p.add("Emboss", &F::Emboss, &F::SetEmboss).def(0);
    p.add("Engrave", &F::Engrave, &F::SetEngrave).def(0);
}

// ---- TQmrPageSetup -------------------------------------------------------------------------------

void TQmrPageSetup::setFloat(float& field, double v) {
    // Narrowed to float before comparing, as with the font size. With a margin of 72, passing
    // 72.00000001 is stored as 72 and reports nothing.
    const float f = float(v);
    if (f == field) return;
    field = f;
    if (owner_) owner_->Changed();
}

void TQmrPageSetup::SetTopMargin(double v) { setFloat(top_, v); }
void TQmrPageSetup::SetBottomMargin(double v) { setFloat(bottom_, v); }
void TQmrPageSetup::SetLeftMargin(double v) { setFloat(left_, v); }
void TQmrPageSetup::SetRightMargin(double v) { setFloat(right_, v); }
void TQmrPageSetup::SetPageWidth(double v) { setFloat(width_, v); }
void TQmrPageSetup::SetPageHeight(double v) { setFloat(height_, v); }

void TQmrPageSetup::SetOrientation(int v) {
    if (v == orientation_) return;
    orientation_ = v;
    if (owner_) owner_->Changed();
}

void TQmrPageSetup::SetPaperSize(int v) {
    if (v == paperSize_) return;
    paperSize_ = v;
    if (owner_) owner_->Changed();
}

// Copies silently, like the font's Assign. The owner pointer is left as it was.
void TQmrPageSetup::Assign(const streams::TPersistent& source) {
    const auto* s = dynamic_cast<const TQmrPageSetup*>(&source);
    if (!s) return TPersistent::Assign(source);
    top_ = s->top_;
    bottom_ = s->bottom_;
    left_ = s->left_;
    right_ = s->right_;
    width_ = s->width_;
    height_ = s->height_;
    orientation_ = s->orientation_;
    paperSize_ = s->paperSize_;
}

bool TQmrPageSetup::operator==(const TQmrPageSetup& o) const {
    return top_ == o.top_ && bottom_ == o.bottom_ && left_ == o.left_ && right_ == o.right_ &&
           width_ == o.width_ && height_ == o.height_ && orientation_ == o.orientation_ &&
           paperSize_ == o.paperSize_;
}

// Margins and page dimensions have no default and are always written. Only orientation and paper
// size can be omitted, and their defaults match the initializers.
void TQmrPageSetup::DeclareProperties(Properties<TQmrPageSetup>& p) {
    using P = TQmrPageSetup;
    p.add("TopMargin", &P::TopMargin, &P::SetTopMargin);
    p.add("BottomMargin", &P::BottomMargin, &P::SetBottomMargin);
    p.add("LeftMargin", &P::LeftMargin, &P::SetLeftMargin);
    p.add("RightMargin", &P::RightMargin, &P::SetRightMargin);
    p.add("PageWidth", &P::PageWidth, &P::SetPageWidth);
    p.add("PageHeight", &P::PageHeight, &P::SetPageHeight);
    p.add("Orientation", &P::Orientation, &P::SetOrientation).def(0);
    p.add("PaperSize", &P::PaperSize, &P::SetPaperSize).def(7);
}

// ---- TBasicInfo ----------------------------------------------------------------------------------

TBasicInfo::TBasicInfo(TBiaoShuInfo* owner) : owner_(owner), createDate_(Today()), editDate_(createDate_) {}

// The comparison is exact, so text that differs only in letter case still counts as a change.
void TBasicInfo::setString(QString& field, const QString& v) {
    if (v == field) return;
    field = v;
    if (owner_) owner_->Changed();
}

// Dates compare as exact doubles, so 45000.0 and 45000.5 differ even though both fall on the same
// day.
void TBasicInfo::setDate(double& field, double v) {
    if (v == field) return;
    field = v;
    if (owner_) owner_->Changed();
}

void TBasicInfo::SetFileType(int v) {
    if (v == fileType_) return;
    fileType_ = v;
    if (owner_) owner_->Changed();
}

void TBasicInfo::SetProjectName(const QString& v) { setString(projectName_, v); }
void TBasicInfo::SetCompileMen(const QString& v) { setString(compileMen_, v); }
void TBasicInfo::SetSavePath(const QString& v) { setString(savePath_, v); }
void TBasicInfo::SetCompileUnit(const QString& v) { setString(compileUnit_, v); }
void TBasicInfo::SetCreateDate(double v) { setDate(createDate_, v); }
void TBasicInfo::SetEditDate(double v) { setDate(editDate_, v); }
void TBasicInfo::SetPassWord(const QString& v) { setString(passWord_, v); }
void TBasicInfo::SetRemark(const QString& v) { setString(remark_, v); }

// Copies the dates as well, so the copy keeps the source's creation and edit dates instead of
// today's.
void TBasicInfo::Assign(const streams::TPersistent& source) {
    const auto* s = dynamic_cast<const TBasicInfo*>(&source);
    if (!s) return TPersistent::Assign(source);
    fileType_ = s->fileType_;
    projectName_ = s->projectName_;
    compileMen_ = s->compileMen_;
    savePath_ = s->savePath_;
    compileUnit_ = s->compileUnit_;
    createDate_ = s->createDate_;
    editDate_ = s->editDate_;
    passWord_ = s->passWord_;
    remark_ = s->remark_;
}

// The password is compared too, so overviews differing only in it are unequal.
bool TBasicInfo::operator==(const TBasicInfo& o) const {
    return fileType_ == o.fileType_ && projectName_ == o.projectName_ && compileMen_ == o.compileMen_ &&
           savePath_ == o.savePath_ && compileUnit_ == o.compileUnit_ && createDate_ == o.createDate_ &&
           editDate_ == o.editDate_ && passWord_ == o.passWord_ && remark_ == o.remark_;
}

// No property here declares a default, so every overview field, empty strings included, is always
// written.
void TBasicInfo::DeclareProperties(Properties<TBasicInfo>& p) {
    using B = TBasicInfo;
    p.add("FileType", &B::FileType, &B::SetFileType);
    p.add("ProjectName", &B::ProjectName, &B::SetProjectName);
    p.add("CompileMen", &B::CompileMen, &B::SetCompileMen);
    p.add("SavePath", &B::SavePath, &B::SetSavePath);
    p.add("CompileUnit", &B::CompileUnit, &B::SetCompileUnit);
    p.add("CreateDate", &B::CreateDate, &B::SetCreateDate);
    p.add("EditDate", &B::EditDate, &B::SetEditDate);
    p.add("PassWord", &B::PassWord, &B::SetPassWord);
    p.add("Remark", &B::Remark, &B::SetRemark);
}

// ---- TBiaoShuInfo --------------------------------------------------------------------------------

TBiaoShuInfo::TBiaoShuInfo() = default;

// Changes from every part of the tree end here. When no handler is attached they are dropped, not
// queued.
void TBiaoShuInfo::Changed() {
    if (OnInfoChanged) OnInfoChanged(this);
}

void TBiaoShuInfo::SetChapterAlignment(int v) {
    if (v == chapterAlignment_) return;
    chapterAlignment_ = v;
    Changed();
}

void TBiaoShuInfo::SetAutoCreateChapter(bool v) {
    if (v == autoCreateChapter_) return;
    autoCreateChapter_ = v;
    Changed();
}

void TBiaoShuInfo::SetSetDocFont(bool v) {
    if (v == setDocFont_) return;
    setDocFont_ = v;
    Changed();
}

void TBiaoShuInfo::SetAutoReplace(bool v) {
    if (v == autoReplace_) return;
    autoReplace_ = v;
    Changed();
}

// vars_ is copied first, and per the header it raises the single change, so a handler running then
// still sees the old fonts, page setup, overview and flags. Sub-objects are assigned into, never
// replaced, so their owner pointers stay on this object.
void TBiaoShuInfo::Assign(const streams::TPersistent& source) {
    const auto* s = dynamic_cast<const TBiaoShuInfo*>(&source);
    if (!s) return TPersistent::Assign(source);
    vars_.Assign(s->vars_);
    chapterFont_.Assign(s->chapterFont_);
    documentFont_.Assign(s->documentFont_);
    pageSetup_.Assign(s->pageSetup_);
    basicInfo_.Assign(s->basicInfo_);
    chapterAlignment_ = s->chapterAlignment_;
    autoCreateChapter_ = s->autoCreateChapter_;
    setDocFont_ = s->setDocFont_;
    autoReplace_ = s->autoReplace_;
}

bool TBiaoShuInfo::operator==(const TBiaoShuInfo& o) const {
    // The counts are checked first, so Items(i) on the other list stays in range. Variables then
    // compare position by position, so the same entries in another order are unequal.
    if (vars_.Count() != o.vars_.Count()) return false;
    for (int i = 0; i < vars_.Count(); ++i) {
        const TSysVarItem* a = vars_.Items(i);
        const TSysVarItem* b = o.vars_.Items(i);
        if (a->Note() != b->Note() || a->ParameterName() != b->ParameterName() ||
            a->ParameterValue() != b->ParameterValue())
            return false;
    }
    // OnInfoChanged takes no part in equality.
    return chapterFont_ == o.chapterFont_ && documentFont_ == o.documentFont_ && pageSetup_ == o.pageSetup_ &&
           basicInfo_ == o.basicInfo_ && chapterAlignment_ == o.chapterAlignment_ &&
           autoCreateChapter_ == o.autoCreateChapter_ && setDocFont_ == o.setDocFont_ &&
           autoReplace_ == o.autoReplace_;
}

TSysVarItem* TBiaoShuInfo::AddVariable(const QString& name, const QString& note, const QString& value) {
    // Linear scan over every variable, using exact QString comparison.
    for (int i = 0; i < vars_.Count(); ++i) {
        if (vars_.Items(i)->ParameterName() == name) {
            platform::MessageBox(QStringLiteral("文档基本参数中的参数名有重名！"), platform::MB_OK | platform::MB_ICONERROR);
            return nullptr;
        }
    }
    // The item is appended before its values are set, and each setter that changes a value reports
    // it, so one call can raise several changes. An empty note, or a name equal to the item
    // default "{}", reports nothing for that field.
    TSysVarItem* item = vars_.Add();
    item->SetParameterName(name);
    item->SetNote(note);
    item->SetParameterValue(value);
    return item;
}

void TBiaoShuInfo::DeclareProperties(Properties<TBiaoShuInfo>& p) {
    using I = TBiaoShuInfo;
    // Sub-objects are registered by member, so reading fills the existing objects instead of
    // replacing them, which keeps their owner pointers.
    p.add("BiaoShuInfos", &I::vars_);
    p.add("ChapterFont", &I::chapterFont_);
    p.add("DocumentFont", &I::documentFont_);
    p.add("PageSetup", &I::pageSetup_);
    p.add("BasicInfo", &I::basicInfo_);
    // These defaults equal the member initializers, so omitted flags load with a new object's
    // values.
    p.add("ChapterAlignment", &I::ChapterAlignment, &I::SetChapterAlignment).def(1);
    p.add("AutoCreateChapter", &I::AutoCreateChapter, &I::SetAutoCreateChapter).def(true);
    p.add("SetDocFont", &I::SetDocFont, &I::SetSetDocFont).def(false);
    p.add("AutoReplace", &I::AutoReplace, &I::SetAutoReplace).def(true);
    // OnInfoChanged is declared by name alone, with no getter, setter or default.
    p.method("OnInfoChanged");
}

void TBiaoShuInfoCom::DeclareProperties(Properties<TBiaoShuInfoCom>& p) {
    // This is the only property, so the defaults file's root holds just the settings.
    p.add("BiaoShuInfo", &TBiaoShuInfoCom::info_);
}

// ---- the older form ------------------------------------------------------------------------------

namespace biaoshuini {

// Registered by field with no setters, so these classes hold values without any change reporting.
void TBiaoShuIniItem::DeclareProperties(Properties<TBiaoShuIniItem>& p) {
    p.add("Note", &TBiaoShuIniItem::Note);
    p.add("ParameterName", &TBiaoShuIniItem::ParameterName);
    p.add("ParameterValue", &TBiaoShuIniItem::ParameterValue);
}

void TQmrWordFont::DeclareProperties(Properties<TQmrWordFont>& p) {
    using F = TQmrWordFont;
    p.add("Bold", &F::Bold).def(0);
    p.add("Italic", &F::Italic).def(0);
    p.add("StrikeThrough", &F::StrikeThrough).def(0);
    p.add("DoubleStrikeThrough", &F::DoubleStrikeThrough).def(0);
    p.add("ColorIndex", &F::ColorIndex).def(1);
    p.add("Underline", &F::Underline).def(0);
    p.add("Size", &F::Size);
    p.add("Name", &F::Name).wide();
    p.add("Shadow", &F::Shadow).def(0);
    p.add("Outline", &F::Outline).def(0);
    p.add("Emboss", &F::Emboss).def(0);
    p.add("Engrave", &F::Engrave).def(0);
}

void TQmrPageSetup::DeclareProperties(Properties<TQmrPageSetup>& p) {
    using P = TQmrPageSetup;
    p.add("TopMargin", &P::TopMargin);
    p.add("BottomMargin", &P::BottomMargin);
    p.add("LeftMargin", &P::LeftMargin);
    p.add("RightMargin", &P::RightMargin);
    p.add("PageWidth", &P::PageWidth);
    p.add("PageHeight", &P::PageHeight);
    p.add("Orientation", &P::Orientation).def(0);
    p.add("PaperSize", &P::PaperSize).def(7);
}

// Uses the same stored names and defaults as TBiaoShuInfo's table, except that the list is called
// BiaoShuInis and there is no BasicInfo.
void TBiaoShuIni::DeclareProperties(Properties<TBiaoShuIni>& p) {
    p.add("BiaoShuInis", &TBiaoShuIni::BiaoShuInis);
    p.add("ChapterFont", &TBiaoShuIni::ChapterFont);
    p.add("DocumentFont", &TBiaoShuIni::DocumentFont);
    p.add("PageSetup", &TBiaoShuIni::PageSetup);
    p.add("ChapterAlignment", &TBiaoShuIni::ChapterAlignment).def(1);
    p.add("AutoCreateChapter", &TBiaoShuIni::AutoCreateChapter).def(true);
    p.add("SetDocFont", &TBiaoShuIni::SetDocFont).def(false);
    p.add("AutoReplace", &TBiaoShuIni::AutoReplace).def(true);
}

}  // namespace biaoshuini

// ---- defaults file -------------------------------------------------------------------------------

QString DefaultsFileName() { return platform::programFolder() + QStringLiteral("BshIni.Dll"); }

std::unique_ptr<TBiaoShuInfoCom> LoadDefaults(const QString& fileName) {
    QFile file(fileName);
    // A missing file is not an error; unlike an unreadable one, it silently yields initial values.
    if (!file.exists()) return std::make_unique<TBiaoShuInfoCom>();
    try {
        // An open failure is turned into a UserError so it takes the same path as a read failure.
        if (!file.open(QIODevice::ReadOnly))
            throw platform::UserError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
        return streams::ReadComponentAs<TBiaoShuInfoCom>(file.readAll(), TenderkitClasses());
    } catch (const platform::UserError& e) {
        platform::MessageBox(QStringLiteral("标书缺省设置文件“%1”不能读取，将使用初始设置。\n%2").arg(fileName, e.message()),
                             platform::MB_OK | platform::MB_ICONWARNING);
    }
    // Reached after the warning, and gives a fresh object holding initial values.
    return std::make_unique<TBiaoShuInfoCom>();
}

void SaveDefaults(const TBiaoShuInfoCom& defaults, const QString& fileName) {
    // Writing is left entirely to WriteComponentFile; the defaults object is only read.
    WriteComponentFile(defaults, fileName);
}
