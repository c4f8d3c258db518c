#pragma once
// The settings of a bid document (and of the program-wide defaults): document variables,
// chapter and body fonts, page setup, overview data and the generation options. Every change
// anywhere in the tree is reported once through the owning TBiaoShuInfo's OnInfoChanged.
//
// These classes are the stored classes themselves: their property tables below are the
// file's layout, in stream order, with the declared defaults that decide what is left out.
#include <QDate>
#include <QString>
#include <functional>
#include <memory>

#include "metadata.h"

class TBiaoShuInfo;

// ---- dates ---------------------------------------------------------------------------------
// TDate: days since 30 December 1899 as a double. Today has no time part.
double DateToTDate(const QDate& date);
QDate TDateToDate(double date);
// Today from the injectable clock (the local date unless a test installed another source).
double Today();
using DateSource = std::function<QDate()>;
// Installs a date source and returns the previous one; an empty one restores the local clock.
DateSource SetDateSource(DateSource source);

// ---- document variables ----------------------------------------------------------------------
class TSysVarItem : public streams::TCollectionItem {
    STREAMS_CLASS(TSysVarItem, streams::TCollectionItem)
public:
    explicit TSysVarItem(streams::TCollection* collection);

    const QString& Note() const { return note_; }
    const QString& ParameterName() const { return parameterName_; }
    const QString& ParameterValue() const { return parameterValue_; }
    void SetNote(const QString& v);
    void SetParameterName(const QString& v);
    void SetParameterValue(const QString& v);

    void Assign(const streams::TPersistent& source) override;

    static void DeclareProperties(streams::Properties<TSysVarItem>& p);

private:
    QString note_;
    QString parameterName_ = QStringLiteral("{}");
    QString parameterValue_;
};

class TSysVars : public streams::TCollectionOf<TSysVarItem> {
public:
    explicit TSysVars(TBiaoShuInfo* owner);
    TBiaoShuInfo* GetOwner() const { return owner_; }

protected:
    // Every update of the list (items added, deleted, assigned, edited) is one change.
    void Update(streams::TCollectionItem* item) override;

private:
    TBiaoShuInfo* owner_;
};

// ---- word-processor font -----------------------------------------------------------------------
// Values go to the word processor's font object unchanged; the integers are its codes.
class TQmrWordFont : public streams::TPersistent {
    STREAMS_CLASS(TQmrWordFont, streams::TPersistent)
public:
    explicit TQmrWordFont(TBiaoShuInfo* owner = nullptr) : owner_(owner) {}

    int Bold() const { return bold_; }
    int Italic() const { return italic_; }
    int StrikeThrough() const { return strikeThrough_; }
    int DoubleStrikeThrough() const { return doubleStrikeThrough_; }
    int ColorIndex() const { return colorIndex_; }
    int Underline() const { return underline_; }
    float Size() const { return size_; }
    const QString& Name() const { return name_; }
    int Shadow() const { return shadow_; }
    int Outline() const { return outline_; }
    int Emboss() const { return emboss_; }
    int Engrave() const { return engrave_; }
    void SetBold(int v);
    void SetItalic(int v);
    void SetStrikeThrough(int v);
    void SetDoubleStrikeThrough(int v);
    void SetColorIndex(int v);
    void SetUnderline(int v);
    void SetSize(double v);  // kept in single precision
    void SetName(const QString& v);
    void SetShadow(int v);
    void SetOutline(int v);
    void SetEmboss(int v);
    void SetEngrave(int v);

    void Assign(const streams::TPersistent& source) override;
    bool operator==(const TQmrWordFont& o) const;

    static void DeclareProperties(streams::Properties<TQmrWordFont>& p);

private:
    void setInt(int& field, int v);
    TBiaoShuInfo* owner_;
    int bold_ = 0;
    int italic_ = 0;
    int strikeThrough_ = 0;
    int doubleStrikeThrough_ = 0;
    int colorIndex_ = 1;
    int underline_ = 0;
    float size_ = 8.0f;
    QString name_ = QStringLiteral("宋体");
    int shadow_ = 0;
    int outline_ = 0;
    int emboss_ = 0;
    int engrave_ = 0;
};

// ---- page setup ----------------------------------------------------------------------------------
// Lengths in points, single precision.
class TQmrPageSetup : public streams::TPersistent {
    STREAMS_CLASS(TQmrPageSetup, streams::TPersistent)
public:
    explicit TQmrPageSetup(TBiaoShuInfo* owner = nullptr) : owner_(owner) {}

    float TopMargin() const { return top_; }
    float BottomMargin() const { return bottom_; }
    float LeftMargin() const { return left_; }
    float RightMargin() const { return right_; }
    float PageWidth() const { return width_; }
    float PageHeight() const { return height_; }
    int Orientation() const { return orientation_; }  // 0 portrait, 1 landscape
    int PaperSize() const { return paperSize_; }      // 7 A4, 41 custom
    void SetTopMargin(double v);
    void SetBottomMargin(double v);
    void SetLeftMargin(double v);
    void SetRightMargin(double v);
    void SetPageWidth(double v);
    void SetPageHeight(double v);
    void SetOrientation(int v);
    void SetPaperSize(int v);

    void Assign(const streams::TPersistent& source) override;
    bool operator==(const TQmrPageSetup& o) const;

    static void DeclareProperties(streams::Properties<TQmrPageSetup>& p);

private:
    void setFloat(float& field, double v);
    TBiaoShuInfo* owner_;
    float top_ = 72, bottom_ = 72, left_ = 90, right_ = 90, width_ = 595, height_ = 842;
    int orientation_ = 0;
    int paperSize_ = 7;
};

// ---- overview data -------------------------------------------------------------------------------
class TBasicInfo : public streams::TPersistent {
    STREAMS_CLASS(TBasicInfo, streams::TPersistent)
public:
    explicit TBasicInfo(TBiaoShuInfo* owner = nullptr);

    int FileType() const { return fileType_; }  // 0 "标书文件", 1 "资审文件"
    const QString& ProjectName() const { return projectName_; }
    const QString& CompileMen() const { return compileMen_; }
    const QString& SavePath() const { return savePath_; }
    const QString& CompileUnit() const { return compileUnit_; }
    double CreateDate() const { return createDate_; }
    double EditDate() const { return editDate_; }
    // Stored as entered because the file format keeps it so; it is a prompt on opening, not
    // encryption. Never log or show it.
    const QString& PassWord() const { return passWord_; }
    const QString& Remark() const { return remark_; }
    void SetFileType(int v);
    void SetProjectName(const QString& v);
    void SetCompileMen(const QString& v);
    void SetSavePath(const QString& v);
    void SetCompileUnit(const QString& v);
    void SetCreateDate(double v);
    void SetEditDate(double v);
    void SetPassWord(const QString& v);
    void SetRemark(const QString& v);

    void Assign(const streams::TPersistent& source) override;
    bool operator==(const TBasicInfo& o) const;

    static void DeclareProperties(streams::Properties<TBasicInfo>& p);

private:
    void setString(QString& field, const QString& v);
    void setDate(double& field, double v);
    TBiaoShuInfo* owner_;
    int fileType_ = 0;
    QString projectName_, compileMen_, savePath_, compileUnit_;
    double createDate_, editDate_;
    QString passWord_, remark_;
};

// ---- the settings ----------------------------------------------------------------------------------
using TInfoChangedEvent = std::function<void(TBiaoShuInfo* sender)>;

class TBiaoShuInfo : public streams::TPersistent {
    STREAMS_CLASS(TBiaoShuInfo, streams::TPersistent)
public:
    TBiaoShuInfo();

    // The five sub-objects are never replaced; the setters copy into them.
    TSysVars& BiaoShuInfos() { return vars_; }
    const TSysVars& BiaoShuInfos() const { return vars_; }
    TQmrWordFont& ChapterFont() { return chapterFont_; }
    const TQmrWordFont& ChapterFont() const { return chapterFont_; }
    TQmrWordFont& DocumentFont() { return documentFont_; }
    const TQmrWordFont& DocumentFont() const { return documentFont_; }
    TQmrPageSetup& PageSetup() { return pageSetup_; }
    const TQmrPageSetup& PageSetup() const { return pageSetup_; }
    TBasicInfo& BasicInfo() { return basicInfo_; }
    const TBasicInfo& BasicInfo() const { return basicInfo_; }
    void SetBiaoShuInfos(const TSysVars& v) { vars_.Assign(v); }
    void SetChapterFont(const TQmrWordFont& v) { chapterFont_.Assign(v); }
    void SetDocumentFont(const TQmrWordFont& v) { documentFont_.Assign(v); }
    void SetPageSetup(const TQmrPageSetup& v) { pageSetup_.Assign(v); }
    void SetBasicInfo(const TBasicInfo& v) { basicInfo_.Assign(v); }

    int ChapterAlignment() const { return chapterAlignment_; }  // 0 left, 1 centred, 2 right, 3 distributed
    bool AutoCreateChapter() const { return autoCreateChapter_; }
    bool SetDocFont() const { return setDocFont_; }
    bool AutoReplace() const { return autoReplace_; }
    void SetChapterAlignment(int v);
    void SetAutoCreateChapter(bool v);
    void SetSetDocFont(bool v);
    void SetAutoReplace(bool v);

    TInfoChangedEvent OnInfoChanged;

    // Copies everything; raises exactly one OnInfoChanged (from the variable list).
    void Assign(const streams::TPersistent& source) override;
    // Deep equality of every stored value.
    bool operator==(const TBiaoShuInfo& o) const;

    // Appends a variable unless one has exactly this name (letter case counts); then shows
    // "文档基本参数中的参数名有重名！" and returns nullptr.
    TSysVarItem* AddVariable(const QString& name, const QString& note, const QString& value);

    // Reports a change of any part of the settings.
    virtual void Changed();

    static void DeclareProperties(streams::Properties<TBiaoShuInfo>& p);

private:
    TSysVars vars_{this};
    TQmrWordFont chapterFont_{this};
    TQmrWordFont documentFont_{this};
    TQmrPageSetup pageSetup_{this};
    TBasicInfo basicInfo_{this};
    int chapterAlignment_ = 1;
    bool autoCreateChapter_ = true;
    bool setDocFont_ = false;
    bool autoReplace_ = true;
};

// The root component of the defaults file.
class TBiaoShuInfoCom : public streams::TComponent {
    STREAMS_CLASS(TBiaoShuInfoCom, streams::TComponent)
public:
    TBiaoShuInfoCom() = default;
    TBiaoShuInfo& BiaoShuInfo() { return info_; }
    const TBiaoShuInfo& BiaoShuInfo() const { return info_; }
    void SetBiaoShuInfo(const TBiaoShuInfo& v) { info_.Assign(v); }

    static void DeclareProperties(streams::Properties<TBiaoShuInfoCom>& p);

private:
    TBiaoShuInfo info_;
};

// ---- the older form of the defaults ------------------------------------------------------------
// Registered so that its class name is known; nothing creates, reads or writes it. Its classes
// carry the same stored names as the current ones, so they live in their own namespace.
namespace biaoshuini {

class TBiaoShuIniItem : public streams::TCollectionItem {
    STREAMS_CLASS(TBiaoShuIniItem, streams::TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    QString Note;
    QString ParameterName = QStringLiteral("{}");
    QString ParameterValue;
    static void DeclareProperties(streams::Properties<TBiaoShuIniItem>& p);
};

class TQmrWordFont : public streams::TPersistent {
    STREAMS_CLASS(TQmrWordFont, streams::TPersistent)
public:
    int Bold = 0, Italic = 0, StrikeThrough = 0, DoubleStrikeThrough = 0, ColorIndex = 1, Underline = 0;
    float Size = 8.0f;
    QString Name = QStringLiteral("宋体");
    int Shadow = 0, Outline = 0, Emboss = 0, Engrave = 0;
    static void DeclareProperties(streams::Properties<TQmrWordFont>& p);
};

class TQmrPageSetup : public streams::TPersistent {
    STREAMS_CLASS(TQmrPageSetup, streams::TPersistent)
public:
    float TopMargin = 72, BottomMargin = 72, LeftMargin = 90, RightMargin = 90;
    float PageWidth = 595, PageHeight = 842;
    int Orientation = 0, PaperSize = 7;
    static void DeclareProperties(streams::Properties<TQmrPageSetup>& p);
};

class TBiaoShuIni : public streams::TComponent {
    STREAMS_CLASS(TBiaoShuIni, streams::TComponent)
public:
    streams::TCollectionOf<TBiaoShuIniItem> BiaoShuInis{this};
    TQmrWordFont ChapterFont, DocumentFont;
    TQmrPageSetup PageSetup;
    int ChapterAlignment = 1;
    bool AutoCreateChapter = true;
    bool SetDocFont = false;
    bool AutoReplace = true;
    static void DeclareProperties(streams::Properties<TBiaoShuIni>& p);
};

}  // namespace biaoshuini

using biaoshuini::TBiaoShuIni;

// ---- the defaults file "BshIni.Dll" ---------------------------------------------------------------
// Its path: the program folder followed by "BshIni.Dll".
QString DefaultsFileName();
// Reads the defaults. A missing file gives initial values. A file that cannot be read, or whose
// root is not a TBiaoShuInfoCom, is reported once through the prompt service (the reader's
// message as detail) and also gives initial values; the file itself is left alone.
std::unique_ptr<TBiaoShuInfoCom> LoadDefaults(const QString& fileName = DefaultsFileName());
// Writes the defaults through a temporary file; throws platform::UserError when it fails,
// leaving the old file in place.
void SaveDefaults(const TBiaoShuInfoCom& defaults, const QString& fileName = DefaultsFileName());
