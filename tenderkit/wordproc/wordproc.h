#pragma once
// The word-processor engine of tenderkit. Its C++ interface is the automation member set the
// bid-document code drives (Document, Range, Paragraph, Font, PageSetup, headers and footers,
// contents table, Find, Saved, SaveAs, UndoClear, PrintOut, Selection); the engine itself is
// built on QTextDocument. Errors are WordError exceptions carrying the user-facing message.
//
// Positions are character offsets in which every paragraph mark counts 1. Reading text maps a
// paragraph mark to "\r", a section break to "\f" and a line break to "\v".
#include "app.h"

#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QTextDocument;
class QTextCursor;

namespace wp {

class WordError : public platform::UserError {
public:
    using platform::UserError::UserError;
};

// Codes the callers pass.
enum : int { wdSectionBreakNextPage = 2 };
enum : int { wdFirstCharacterColumnNumber = 9, wdFirstCharacterLineNumber = 10 };
enum : int { wdAlignParagraphLeft = 0, wdAlignParagraphCenter = 1, wdAlignParagraphRight = 2,
             wdAlignParagraphJustify = 3 };
enum : int { wdPaperA4 = 7, wdPaperCustom = 41 };
enum : int { wdOrientPortrait = 0, wdOrientLandscape = 1 };
enum : int { wdReplaceNone = 0, wdReplaceOne = 1, wdReplaceAll = 2 };
enum : int { wdStyleNormal = -1, wdStyleHeading1 = -2 };
enum : int { wdAlignPageNumberCenter = 1 };

class Document;
class Font;
class Find;
class Paragraph;
class Paragraphs;
struct RangeState;

// A live stretch of a document: it moves with edits made anywhere. Copies share one state, so
// a paragraph's range edited through one handle is seen through all of them.
class Range {
public:
    Range() = default;
    bool isNull() const { return !d_; }

    QString Text() const;
    void SetText(const QString& text);
    int Start() const;
    int End() const;
    void SetStart(int position);
    void SetEnd(int position);
    void SetRange(int start, int end);

    // Appends the text and extends the range over it ("\r" starts a paragraph).
    void InsertAfter(const QString& text);
    // 2: a next-page section break at the range's start.
    void InsertBreak(int type);
    // Replaces the range with the file's contents; the range then spans them.
    void InsertFile(const QString& fileName);
    // Deletes the range (or the next character when collapsed); the final mark stays.
    void Delete();
    // 10: line of the first character on its page; 9: its column.
    int Information(int type) const;

    wp::Font Font() const;
    wp::Find Find() const;
    wp::Paragraphs Paragraphs() const;

    Document* document() const;

private:
    friend class Document;
    friend class Paragraph;
    friend class Paragraphs;
    friend class Font;
    friend class Find;
    friend class ParagraphFormat;
    friend class HeaderFooter;
    explicit Range(std::shared_ptr<RangeState> state) : d_(std::move(state)) {}
    RangeState& state() const;
    std::shared_ptr<RangeState> d_;
};

// Character formatting of a range; setters merge into its characters and paragraph marks.
class Font {
public:
    explicit Font(Range range) : range_(std::move(range)) {}
    QString Name() const;
    void SetName(const QString& name);
    double Size() const;
    void SetSize(double points);
    int Bold() const;
    void SetBold(int value);
    int Italic() const;
    void SetItalic(int value);
    int StrikeThrough() const;
    void SetStrikeThrough(int value);
    int DoubleStrikeThrough() const;
    void SetDoubleStrikeThrough(int value);
    // 0 automatic, 1..16 the word processor's colour index table.
    int ColorIndex() const;
    void SetColorIndex(int index);
    // 0 none, 1 single, other codes as the word processor numbers them.
    int Underline() const;
    void SetUnderline(int code);
    int Emboss() const;
    void SetEmboss(int value);
    int Engrave() const;
    void SetEngrave(int value);

private:
    Range range_;
};

class ParagraphFormat {
public:
    explicit ParagraphFormat(Range range) : range_(std::move(range)) {}
    int Alignment() const;
    void SetAlignment(int code);

private:
    Range range_;
};

class Paragraph {
public:
    explicit Paragraph(wp::Range range) : range_(std::move(range)) {}
    // The same live range on every call.
    wp::Range Range() const { return range_; }
    ParagraphFormat Format() const { return ParagraphFormat(range_); }
    // -1 normal, -2 - n heading n + 1.
    int Style() const;
    void SetStyle(int style);

private:
    wp::Range range_;
};

class Paragraphs {
public:
    int Count() const;
    Paragraph Item(int index) const;  // 1-based
    Paragraph First() const { return Item(1); }
    Paragraph Last() const { return Item(Count()); }

private:
    friend class Range;
    friend class Document;
    Paragraphs(Document* doc, int start, int end) : doc_(doc), start_(start), end_(end) {}
    Document* doc_;
    int start_;
    int end_;
};

class Find {
public:
    explicit Find(Range range) : range_(std::move(range)) {}
    // Wrap and format are not taken (the callers omit them). Texts are literal.
    bool Execute(const QString& findText, bool matchCase, bool matchWholeWord,
                 bool matchWildcards, bool matchSoundsLike, bool matchAllWordForms,
                 bool forward, const QString& replaceWith, int replace);

private:
    Range range_;
};

class PageSetup {
public:
    explicit PageSetup(Document* doc) : doc_(doc) {}
    int PaperSize() const;
    void SetPaperSize(int code);
    double TopMargin() const;
    void SetTopMargin(double points);
    double BottomMargin() const;
    void SetBottomMargin(double points);
    double LeftMargin() const;
    void SetLeftMargin(double points);
    double RightMargin() const;
    void SetRightMargin(double points);
    double PageWidth() const;
    void SetPageWidth(double points);
    double PageHeight() const;
    void SetPageHeight(double points);
    int Orientation() const;
    void SetOrientation(int code);

private:
    Document* doc_;
};

class PageNumbers {
public:
    explicit PageNumbers(Document* doc) : doc_(doc) {}
    void Add(int alignment = wdAlignPageNumberCenter, bool firstPage = true);

private:
    Document* doc_;
};

class HeaderFooter {
public:
    HeaderFooter(Document* doc, bool header) : doc_(doc), header_(header) {}
    wp::Range Range() const;
    wp::PageNumbers PageNumbers() const { return wp::PageNumbers(doc_); }

private:
    Document* doc_;
    bool header_;
};

class HeadersFooters {
public:
    HeadersFooters(Document* doc, bool header) : doc_(doc), header_(header) {}
    HeaderFooter Item(int index) const;  // 1: primary

private:
    Document* doc_;
    bool header_;
};

class Section {
public:
    explicit Section(Document* doc) : doc_(doc) {}
    HeadersFooters Headers() const { return HeadersFooters(doc_, true); }
    HeadersFooters Footers() const { return HeadersFooters(doc_, false); }

private:
    Document* doc_;
};

class Sections {
public:
    explicit Sections(Document* doc) : doc_(doc) {}
    int Count() const;
    Section Item(int index) const;

private:
    Document* doc_;
};

class TableOfFigures {
public:
    explicit TableOfFigures(Document* doc) : doc_(doc) {}
    // Paginates and writes each heading's page into its entry.
    void UpdatePageNumbers();

private:
    Document* doc_;
};

class TablesOfFigures {
public:
    explicit TablesOfFigures(Document* doc) : doc_(doc) {}
    // Contents from the heading levels upper..lower, one entry per heading at the range.
    TableOfFigures Add(const wp::Range& range, const QString& caption, bool includeLabel,
                       bool useHeadingStyles, int upperHeadingLevel, int lowerHeadingLevel,
                       bool useFields);

private:
    Document* doc_;
};

class Selection {
public:
    explicit Selection(Document* doc) : doc_(doc) {}
    void InsertFile(const QString& fileName);

private:
    Document* doc_;
};

class Window {
public:
    explicit Window(Document* doc) : doc_(doc) {}
    wp::Selection Selection() const { return wp::Selection(doc_); }

private:
    Document* doc_;
};

struct PageSetupData {
    int paperSize = wdPaperA4;
    double width = 595.3;   // points, as oriented
    double height = 841.9;
    double top = 72, bottom = 72, left = 90, right = 90;
    int orientation = wdOrientPortrait;
    // From the page's top edge to the header, and from its bottom edge to the footer; below
    // 0 they follow the margins.
    double headerDistance = -1, footerDistance = -1;
    double headerY() const;
    double footerY() const;
    // Where the body starts, with or without a header.
    double bodyTop(bool header) const;
    bool operator==(const PageSetupData&) const = default;
};

class Paginator;

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    wp::Range Range();                   // the whole text
    wp::Range Range(int start, int end);
    wp::Paragraphs Paragraphs();
    wp::Sections Sections() { return wp::Sections(this); }
    wp::PageSetup PageSetup() { return wp::PageSetup(this); }
    wp::TablesOfFigures TablesOfFigures() { return wp::TablesOfFigures(this); }
    wp::Window ActiveWindow() { return wp::Window(this); }

    bool Saved() const;
    void SetSaved(bool saved);
    // ".txt": GBK text; any other name: RTF. Sets Saved.
    void SaveAs(const QString& fileName);
    void UndoClear();
    // Prints on the program's printer (Qt's PDF printer when there is no other); an error when
    // it can't print.
    void PrintOut();
    void PrintOut(QPrinter& printer);

    // Replaces the whole document (text, page setup, header, page numbers) with a file's.
    // A failed read changes nothing.
    void Open(const QString& fileName);

    // ---- Engine side ----
    // Whether edits are recorded for undo; switched off, the recorded steps are dropped.
    void setUndoRecording(bool on);
    // The text; a deferred edit block (below) is closed first.
    QTextDocument* textDocument() const;
    // An InsertFile that brings tables into a document without a view leaves Qt's edit block
    // open while the calls after it read and edit only beyond its tables, so Qt rebuilds its
    // frame tree once rather than after every section; the rest closes the block first.
    void settle() const;
    // Whether a call may read or edit from `position` on inside the open block; when it may
    // not, the block is closed.
    bool holds(int position) const;
    // An edit made inside the block: the paginator hears of it now.
    void heldChange(int position) const;
    // The text, the block left as it is: for the calls that may run inside it.
    QTextDocument* heldDocument() const { return text_.get(); }
    QTextDocument* headerDocument() const;
    const PageSetupData& pageSetup() const { return page_; }
    void setPageSetup(const PageSetupData& data);
    bool pageNumbers() const { return pageNumbers_; }
    bool firstPageNumber() const { return firstPageNumber_; }
    int pageNumberAlignment() const { return pageNumberAlignment_; }
    void setPageNumbers(bool on, bool firstPage, int alignment = wdAlignPageNumberCenter);
    QString headerText() const;
    Paginator& paginator();
    // The editor view supplies its cursor as the selection; without one it is the start.
    void setSelectionSource(std::function<QTextCursor()> source);
    QTextCursor selectionCursor() const;
    // Whole-document bytes in the format the file name picks.
    QByteArray toBytes(const QString& fileName) const;
    void markChanged();

private:
    std::unique_ptr<QTextDocument> text_;
    std::unique_ptr<QTextDocument> header_;
    std::unique_ptr<QTextDocument> footer_;
    std::unique_ptr<Paginator> paginator_;
    std::function<QTextCursor()> selection_;
    PageSetupData page_;
    bool pageNumbers_ = false;
    bool firstPageNumber_ = true;
    int pageNumberAlignment_ = wdAlignPageNumberCenter;
    void hold() const;
    void heldInsert(int start, int end) const;  // an InsertFile's, with its tables
    mutable std::unique_ptr<QTextCursor> held_;     // holds the open edit block
    mutable std::unique_ptr<QTextCursor> heldEnd_;  // just after the block's last table
    friend class HeaderFooter;
    friend class Range;
};

}  // namespace wp
