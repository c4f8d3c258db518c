#pragma once
// Builds one bid document in a word-processor document: page setup, optional cover, contents,
// chapters numbered in Chinese numerals, every section in tree order, variables replaced,
// header and page numbers. Drives the document only through its automation members, in the
// order the bid-document format relies on; no error is caught except an unreadable section.
#include "qmrtreedoc.h"
#include "wordproc.h"

#include <QString>
#include <functional>
#include <vector>

namespace tenderkit {

// What the generator reads of the open document: its nodes in absolute (pre-order) position,
// each with its level, text and link to a section of the model, and the model itself.
class BidSource {
public:
    virtual ~BidSource() = default;
    // The tree has a title root standing for no section.
    virtual bool HasTitleRoot() const = 0;
    virtual int NodeCount() const = 0;
    virtual int Level(int node) const = 0;
    virtual QString Text(int node) const = 0;
    // The ID of the node's section in the model, or -1 when the node carries none.
    virtual int SectionID(int node) const = 0;
    virtual const TQMRBiaoShu& Model() const = 0;
};

// "第 %s 章" with the number in Chinese numerals.
QString ChapterNumeral(int n);

struct UnreadableSection {
    QString title;
    QString reason;
};

// The one message after a run that lists every unreadable section.
QString UnreadableSectionsMessage(const std::vector<UnreadableSection>& sections);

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
    static void ApplyFont(wp::Font font, const TQmrWordFont& settings);
    bool WriteSectionToTemp(int node, const QString& fileName);
    QString NewTempFileName();
    void ReplaceVariables(wp::Document& doc);
    void InsertTableOfContents(wp::Document& doc, const wp::Range& position);
    void SetHeaderFooter(wp::Document& doc);

    bool HasCover() const { return hasCover_; }
    // Sections that could not be read, in document order; each has a marked paragraph.
    const std::vector<UnreadableSection>& Unreadable() const { return unreadable_; }

private:
    // The node's section when it has contents.
    const TDocFileItem* SectionOf(int node) const;
    void MarkUnreadable(wp::Document& doc, int node, const QString& reason);

    const BidSource& source_;
    const TBiaoShuInfo& settings_;
    QString folder_;
    QString title_;
    bool hasCover_ = false;
    std::vector<UnreadableSection> unreadable_;
};

}  // namespace tenderkit
