/*
 * Builds a bid document inside a word-processor document from a tree of sections. Generate pauses
 * undo recording and calls BuildBody. BuildBody clears the document, walks the nodes and gives
 * each top-level node a numbered chapter heading, and inserts each non-empty section's stored data
 * through a temporary file. It also records in contents the point where the table of contents goes
 * and sets hasCover_. Only then are variables replaced, the table of contents inserted at that
 * point, and the header and footer set, with hasCover_ deciding whether the first page shows a
 * number. A section the word processor cannot read is marked in red in the text and collected in
 * unreadable_.
 */
#include "bidgenerator.h"

#include "converter.h"
#include "tempfiles.h"

#include <QFile>

namespace tenderkit {

namespace {
// A paragraph whose range text is only this mark is an empty paragraph.
const QString kCR = QStringLiteral("\r");
constexpr int kRed = 6;  // colour index of the marked paragraphs
}  // namespace

// Chinese chapter numerals, built place by place from ten thousands down. For example, 105 gives
// 一百零五, 110 gives 一百一十, 1010 gives 一千零一十, and 15 gives 十五.
QString ChapterNumeral(int n) {
    static const char* const digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    static const struct {
        int place;
        const char* unit;
    } places[] = {{10000, "万"}, {1000, "千"}, {100, "百"}, {10, "十"}, {1, ""}};
    QString text;
    // Only the teens lose the leading 一. 15 becomes 十 plus the digit 五, while 115 still reads
    // 一百一十五.
    if (n >= 10 && n <= 19) {
        text = QStringLiteral("十");
        n %= 10;
    }
    bool nothingWritten = true;
    bool zeroPending = false;
    for (const auto& p : places) {
        const int d = n / p.place;
        if (d >= 1 && d <= 9) {
            text += QString::fromUtf8(digits[d]) + QString::fromUtf8(p.unit);
            nothingWritten = false;
            zeroPending = false;
        } else if (d == 0 && !nothingWritten && !zeroPending) {
            text += QStringLiteral("零");
            zeroPending = true;
        }
        n %= p.place;
    }
    // A trailing 零 is dropped: 100 first builds 一百零, which becomes 一百.
    if (zeroPending) text.chop(1);
    return QStringLiteral("第 %1 章").arg(text);
}

BidGenerator::BidGenerator(const BidSource& source, QString tempFolder, QString title)
    : source_(source), settings_(source.Model().BiaoShuInfo()), folder_(std::move(tempFolder)),
      title_(std::move(title)) {}

// UndoPause turns recording back on however the run ends, including by exception. SetSaved is
// reached only when no exception escapes.
void BidGenerator::Generate(wp::Document& doc) {
    // A generated document, like an opened one, starts with nothing to undo: the run's steps
    // (every table cell's among them) are not recorded, also when it fails half-way.
    struct UndoPause {
        wp::Document& doc;
        ~UndoPause() { doc.setUndoRecording(true); }
    } pause{doc};
    doc.setUndoRecording(false);
    wp::Range contents = doc.Range(0, 0);
    if (BuildBody(doc, contents)) {
        ReplaceVariables(doc);
        InsertTableOfContents(doc, contents);
        SetHeaderFooter(doc);
    }
    doc.SetSaved(true);
}

// A top-level node is one at the level of start. A first top-level node titled 封面 is a cover: it
// gets no heading or number, and its sections go before the table of contents. Every other
// top-level node opens a chapter, and the chapters are numbered from 1 in order.
bool BidGenerator::BuildBody(wp::Document& doc, wp::Range& contents) {
    doc.Range().SetText(QString());
    // The window's document is generated into again and again: what the last run put there
    // can't come back, and its undo steps would keep all of it.
    doc.UndoClear();
    ApplyPageSetup(doc);
    // With a title root, the nodes below it at level 1 are the chapters.
    const int start = source_.HasTitleRoot() ? 1 : 0;
    int counter = 0;
    contents = doc.Range(0, 0);
    bool coverPending = false;
    hasCover_ = false;
    unreadable_.clear();
    const int count = source_.NodeCount();
    // Binary-format sections are converted together, so the office suite starts once a run.
    std::vector<QByteArray> files;
    // Only nodes with a non-empty section are collected, in node order, before the first
    // insertion.
    for (int pos = start; pos < count; ++pos)
        if (const TDocFileItem* item = SectionOf(pos)) files.push_back(item->WrittenData());
    const wp::ConversionBatch conversions(files);
    for (int pos = start; pos < count; ++pos) {
        // Goes as soon as the section is in, found empty, or the run fails.
        const TempFile temp(NewTempFileName());
        if (source_.Level(pos) == start) {
            if (pos == start && source_.Text(pos) == QStringLiteral("封面")) {
                hasCover_ = true;
                coverPending = true;
            } else {
                // There is no break before the first chapter. After a cover, each cover section
                // has already ended with a page break.
                if (!coverPending) PrepareDocumentEnd(pos != start, doc);
                ++counter;
                InsertChapterHeading(doc, ChapterNumeral(counter) + QLatin1Char(' ') + source_.Text(pos));
                coverPending = false;
            }
        }
        // This is false for a node without a non-empty section, and then nothing of it goes into
        // the document.
        if (WriteSectionToTemp(pos, temp.name())) {
            // A file whose last paragraph has no mark of its own leaves that text in the last
            // paragraph; the next section must not replace it.
            if (doc.Paragraphs().Last().Range().Text() != kCR) doc.Paragraphs().Last().Range().InsertAfter(kCR);
            wp::Paragraph last = doc.Paragraphs().Last();
            bool inserted = true;
            try {
                // The file goes into the empty last paragraph that was ensured just above.
                last.Range().InsertFile(temp.name());
            } catch (const wp::WordError& e) {
                // The file's own name means nothing to the reader; the section's title does.
                QString reason = e.message();
                // Strips the quoted temporary path from the message, leaving the rest of the
                // reason.
                reason.remove(QStringLiteral("“%1”").arg(temp.name()));
                MarkUnreadable(doc, pos, reason);
                inserted = false;
            }
            // The document font is applied only when the file actually went in.
            if (inserted && settings_.SetDocFont()) ApplyFont(last.Range().Font(), settings_.DocumentFont());
            // While the cover is pending, each of its sections ends with a page break, and
            // contents collapses to the document end. The table of contents therefore lands after
            // the last cover section.
            if (coverPending) {
                PrepareDocumentEnd(true, doc);
                contents.SetEnd(doc.Range().End());
                contents.SetStart(doc.Range().End());
            }
        }
        // Reports the count of nodes handled so far, including the first start nodes that are
        // skipped.
        if (Progress) Progress(pos + 1);
    }
    return true;
}

// Appends the note as its own paragraph and makes only the note's characters red and bold, leaving
// the paragraph mark alone.
void BidGenerator::MarkUnreadable(wp::Document& doc, int node, const QString& reason) {
    const QString title = source_.Text(node);
    unreadable_.push_back({title, reason});
    const QString mark = QStringLiteral("【无法读取的节“%1”：%2】").arg(title, reason);
    wp::Range last = doc.Paragraphs().Last().Range();
    if (last.Text() != kCR) last.InsertAfter(kCR);
    // The start of the empty last paragraph, where the note will begin.
    const int at = doc.Paragraphs().Last().Range().Start();
    doc.Paragraphs().Last().Range().InsertAfter(mark + kCR);
    wp::Font font = doc.Range(at, at + int(mark.size())).Font();
    font.SetColorIndex(kRed);
    font.SetBold(1);
}

// Empty when no section failed, so the caller can skip the message altogether.
QString UnreadableSectionsMessage(const std::vector<UnreadableSection>& sections) {
    if (sections.empty()) return QString();
    QString text = QStringLiteral("以下各节的内容无法读取，已在生成的标书中用红字标出：");
    for (const UnreadableSection& s : sections)
        text += QStringLiteral("\n“%1”：%2").arg(s.title, s.reason);
    return text;
}

void BidGenerator::ApplyPageSetup(wp::Document& doc) {
    const TQmrPageSetup& ps = settings_.PageSetup();
    wp::PageSetup page = doc.PageSetup();
    page.SetPaperSize(ps.PaperSize());
    page.SetTopMargin(ps.TopMargin());
    page.SetBottomMargin(ps.BottomMargin());
    page.SetLeftMargin(ps.LeftMargin());
    page.SetRightMargin(ps.RightMargin());
    // Width and height are sent only when the resulting paper size is custom.
    if (page.PaperSize() == wp::wdPaperCustom) {
        page.SetPageWidth(ps.PageWidth());
        page.SetPageHeight(ps.PageHeight());
    }
    page.SetOrientation(ps.Orientation());
}

// Paragraphs are numbered from 1, so Item(n) is the last one. True when both of the last two
// paragraphs are empty; the one before the last may also hold only "\r\n".
bool BidGenerator::EndsWithBlankParagraphs(wp::Document& doc) {
    wp::Paragraphs ps = doc.Paragraphs();
    const int n = ps.Count();
    if (n < 2) return false;
    const QString before = ps.Item(n - 1).Range().Text();
    return ps.Item(n).Range().Text() == kCR &&
           (before == kCR || before == QStringLiteral("\r\n"));
}

void BidGenerator::PrepareDocumentEnd(bool addBreak, wp::Document& doc) {
    // Deletes the paragraph before the last until the document no longer ends in two empty
    // paragraphs.
    while (EndsWithBlankParagraphs(doc)) {
        wp::Paragraphs ps = doc.Paragraphs();
        ps.Item(ps.Count() - 1).Range().Delete();
    }
    if (doc.Paragraphs().Last().Range().Text() != kCR) doc.Paragraphs().Last().Range().InsertAfter(kCR);
    if (addBreak) {
        wp::Range last = doc.Paragraphs().Last().Range();
        const bool atPageTop = last.Text() == kCR &&
                               last.Information(wp::wdFirstCharacterLineNumber) == 1 &&
                               last.Information(wp::wdFirstCharacterColumnNumber) == 1;
        if (!atPageTop) last.InsertBreak(wp::wdSectionBreakNextPage);
    }
}

wp::Paragraph BidGenerator::InsertChapterHeading(wp::Document& doc, const QString& text) {
    wp::Paragraph last = doc.Paragraphs().Last();
    // Font and alignment are set on the empty last paragraph before the text goes in, so the text
    // takes them on.
    ApplyFont(last.Range().Font(), settings_.ChapterFont());
    last.Format().SetAlignment(settings_.ChapterAlignment());
    last.Range().InsertAfter(text);
    wp::Paragraph heading = doc.Paragraphs().Last();
    SetOutlineStyle(&heading, 0);
    // The new mark starts the next paragraph, so the following content does not join the heading.
    doc.Paragraphs().Last().Range().InsertAfter(kCR);
    return heading;
}

void BidGenerator::SetOutlineStyle(wp::Paragraph* paragraph, int level) {
    if (!paragraph) return;
    // The heading style constants are consecutive, running down from Heading 1. Level 0 gives
    // Heading 1 and level 8 Heading 9; any other level, such as the -1 used for the contents
    // title, gives Normal.
    paragraph->SetStyle(level >= 0 && level <= 8 ? wp::wdStyleHeading1 - level : wp::wdStyleNormal);
}

void BidGenerator::ApplyFont(wp::Font font, const TQmrWordFont& f) {
    // Shadow and Outline are not sent: the word processor's own defaults stand.
    font.SetName(f.Name());
    font.SetSize(f.Size());
    font.SetBold(f.Bold());
    font.SetItalic(f.Italic());
    font.SetStrikeThrough(f.StrikeThrough());
    font.SetDoubleStrikeThrough(f.DoubleStrikeThrough());
    // A colour index of 0 leaves the range's colour as it was.
    if (f.ColorIndex() != 0) font.SetColorIndex(f.ColorIndex());
    font.SetUnderline(f.Underline());
    font.SetEmboss(f.Emboss());
    font.SetEngrave(f.Engrave());
}

// Returns nullptr for a negative ID, an ID with no item, or an empty item. Both the conversion
// batch and WriteSectionToTemp therefore skip the same nodes.
const TDocFileItem* BidGenerator::SectionOf(int node) const {
    const int id = source_.SectionID(node);
    if (id < 0) return nullptr;
    const TDocFileItem* item = source_.Model().DocFiles().FindItemID(id);
    return item && !item->IsEmpty() ? item : nullptr;
}

// A failure to open or flush throws, which ends the whole run. Generate's UndoPause still restores
// undo recording.
bool BidGenerator::WriteSectionToTemp(int node, const QString& fileName) {
    const TDocFileItem* item = SectionOf(node);
    if (!item) return false;
    // Into the file created for it, without the safe-save's sync to disk: the file lives only
    // until its section is inserted.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::UserError(QStringLiteral("不能写入文件“%1”。\n%2").arg(fileName, file.errorString()));
    item->SaveDataToStream(file);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw platform::UserError(QStringLiteral("不能写入文件“%1”。\n%2").arg(fileName, file.errorString()));
    return true;
}

QString BidGenerator::NewTempFileName() { return tenderkit::NewTempFileName(folder_); }

void BidGenerator::ReplaceVariables(wp::Document& doc) {
    // With replacement off, the variable names stay in the text as written.
    if (!settings_.AutoReplace()) return;
    const TSysVars& vars = settings_.BiaoShuInfos();
    for (int i = 0; i < vars.Count(); ++i) {
        const TSysVarItem* v = vars.Items(i);
        doc.Range().Find().Execute(v->ParameterName(), false, true, false, false, false, true,
                                   v->ParameterValue(), wp::wdReplaceAll);
    }
}

void BidGenerator::InsertTableOfContents(wp::Document& doc, const wp::Range& position) {
    const int start = position.Start();
    const int end = position.End();
    // After the break is inserted, the range is set back to the recorded bounds, so the title and
    // the table follow from the original point.
    wp::Range range = doc.Range(start, end);
    range.InsertBreak(wp::wdSectionBreakNextPage);
    range.SetStart(start);
    range.SetEnd(end);
    wp::Paragraph heading = range.Paragraphs().Last();
    // A level of -1 gives the Normal style, so the contents title is not itself a heading.
    SetOutlineStyle(&heading, -1);
    heading.Format().SetAlignment(wp::wdAlignParagraphCenter);
    range.InsertAfter(QStringLiteral("目  录") + kCR);
    // The range collapses to just after the title, where the table is added. Its page numbers are
    // refreshed once all pages exist.
    range.SetStart(range.End());
    doc.TablesOfFigures()
        .Add(range, QStringLiteral("目  录"), true, true, 1, 3, false)
        .UpdatePageNumbers();
}

void BidGenerator::SetHeaderFooter(wp::Document& doc) {
    wp::Section first = doc.Sections().Item(1);
    first.Headers().Item(1).Range().SetText(title_);
    // The page number is centred. When there is a cover, the second argument is false, so the
    // cover page shows no number.
    first.Footers().Item(1).PageNumbers().Add(wp::wdAlignPageNumberCenter, !hasCover_);
}

}  // namespace tenderkit
