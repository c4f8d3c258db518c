#pragma once
// Builds one bid document in a word-processor document: page setup, optional cover, contents,
// chapters numbered in Chinese numerals, every section in tree order, variables replaced,
// header and page numbers. Drives the document only through its automation members, in the
// order the bid-document format relies on; no error is caught except an unreadable section.
#include "wordproc.h"

#include <QString>
#include <functional>
#include <vector>

namespace tenderkit {

// The font values the settings hand to the word processor.
struct WordFontSettings {
    int Bold = 0;
    int Italic = 0;
    int StrikeThrough = 0;
    int DoubleStrikeThrough = 0;
    int ColorIndex = 1;
    int Underline = 0;
    float Size = 8.0f;
    QString Name = QStringLiteral("宋体");
    int Shadow = 0;
    int Outline = 0;
    int Emboss = 0;
    int Engrave = 0;
};

struct PageSetupSettings {
    float TopMargin = 72, BottomMargin = 72, LeftMargin = 90, RightMargin = 90;
    float PageWidth = 595, PageHeight = 842;
    int Orientation = 0;
    int PaperSize = 7;
};

struct GeneratorSettings {
    struct Variable {
        QString ParameterName;
        QString ParameterValue;
    };
    std::vector<Variable> Variables;
    WordFontSettings ChapterFont;
    WordFontSettings DocumentFont;
    PageSetupSettings PageSetup;
    int ChapterAlignment = 1;
    bool AutoCreateChapter = true;
    bool SetDocFont = false;
    bool AutoReplace = true;
};

// What the generator reads of the open document: its nodes in absolute (pre-order) position,
// each with its level, text and section, and the document's settings.
class BidSource {
public:
    virtual ~BidSource() = default;
    // The tree has a title root standing for no section.
    virtual bool HasTitleRoot() const = 0;
    virtual int NodeCount() const = 0;
    virtual int Level(int node) const = 0;
    virtual QString Text(int node) const = 0;
    // Writes the node's section bytes to the file; false when it has none.
    virtual bool WriteSection(int node, const QString& fileName) const = 0;
    virtual const GeneratorSettings& Settings() const = 0;
};

// "第 %s 章" with the number in Chinese numerals.
QString ChapterNumeral(int n);

struct UnreadableSection {
    QString title;
    QString reason;
};

class BidGenerator {
public:
    // Temporary files go to `tempFolder`; `title` becomes the page header.
    BidGenerator(const BidSource& source, QString tempFolder, QString title);

    // Called with the position reached after each node.
    std::function<void(int)> Progress;

    // The whole run; afterwards the document counts as saved.
    void Generate(wp::Document& doc);

    bool BuildBody(wp::Document& doc, wp::Range& contents);
    void ApplyPageSetup(wp::Document& doc);
    void PrepareDocumentEnd(bool addBreak, wp::Document& doc);
    static bool EndsWithBlankParagraphs(wp::Document& doc);
    wp::Paragraph InsertChapterHeading(wp::Document& doc, const QString& text);
    static void SetOutlineStyle(wp::Paragraph* paragraph, int level);
    static void ApplyFont(wp::Font font, const WordFontSettings& settings);
    bool WriteSectionToTemp(int node, const QString& fileName);
    QString NewTempFileName();
    void ReplaceVariables(wp::Document& doc);
    void InsertTableOfContents(wp::Document& doc, const wp::Range& position);
    void SetHeaderFooter(wp::Document& doc);

    bool HasCover() const { return hasCover_; }
    // Sections that could not be read, in document order; each has a marked paragraph.
    const std::vector<UnreadableSection>& Unreadable() const { return unreadable_; }
    // One message listing them, or empty.
    QString UnreadableMessage() const;

private:
    void MarkUnreadable(wp::Document& doc, int node, const QString& reason);

    const BidSource& source_;
    const GeneratorSettings& settings_;
    QString folder_;
    QString title_;
    bool hasCover_ = false;
    std::vector<UnreadableSection> unreadable_;
};

}  // namespace tenderkit
