/*
 * Implements the scriptable word-processor objects (ranges, paragraphs, fonts, find and replace,
 * page setup, headers, the contents table and the document) on top of a body, header and footer
 * QTextDocument. Each Range owns a RangeState holding two cursors that Qt moves as text changes.
 * Edit methods either close the document's deferred edit block before changing text, or run inside
 * it and report their change to the paginator through heldChange or heldInsert. Document opens
 * that block with hold() and closes it in settle(), muting the paginator meanwhile because it has
 * already heard of each edit. Anything that reads the whole text or writes a file goes through
 * textDocument() or settle() first.
 */
#include "fileformats.h"
#include "paginator.h"
#include "savefile.h"
#include "textops.h"
#include "wordproc.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>


namespace wp {

// ---- Live range state ------------------------------------------------------------------------

struct RangeState {
    // The document whose deferred edit block and paginator this range consults.
    Document* owner = nullptr;
    // Body, header or footer; only the body can be the held document, so header and footer ranges
    // never settle or join a block.
    QTextDocument* doc = nullptr;
    // Start cursor; it moves past text inserted at its position unless the range is collapsed.
    QTextCursor a;
    // End cursor; it keeps its position on insert, so text inserted at the end falls after the
    // range.
    QTextCursor b;
    bool toEnd = false;  // the end is the document's end (after the final mark)

    // characterCount counts the final paragraph mark, so positions run from 0 to count, and count
    // itself is reachable only through toEnd.
    int count() const { return doc->characterCount(); }
    // With toEnd the end cursor is ignored and the end follows the document's length as text is
    // appended.
    int end() const { return toEnd ? count() : b.position(); }
    // Pins the start cursor back to the end if edits left it past it, so later reads of start and
    // end agree.
    int start() {
        const int e = end();
        if (a.position() > e) a.setPosition(e);
        return std::min(a.position(), e);
    }
    // Clamps both positions to 0..count and swaps them if reversed; cursors cannot rest on count,
    // so an end of count is kept as toEnd. Example with count 10: set(3, 10) gives toEnd true with
    // b at 9, while set(10, 10) gives toEnd false with both cursors at 9.
    void set(int s, int e) {
        const int n = count();
        s = std::clamp(s, 0, n);
        e = std::clamp(e, 0, n);
        if (e < s) std::swap(s, e);
        toEnd = e == n && s < e;
        a.setPosition(std::min(s, n - 1));
        b.setPosition(std::min(e, n - 1));
        // Text inserted at either edge by others lands outside the range; a collapsed
        // range stays where it is.
        const bool collapsed = a.position() == b.position() && !toEnd;
        // Example: for range [5,8) text inserted at 5 pushes the start cursor past it, and text
        // inserted at 8 leaves the end cursor at 8.
        a.setKeepPositionOnInsert(collapsed);
        b.setKeepPositionOnInsert(true);
    }
    // Whether a call reading or editing from `from` on may run inside the owner's open edit
    // block; when it may not, the block is closed.
    bool held(int from) const { return doc == owner->heldDocument() && owner->holds(from); }
    // Only the body can hold an open block, so a header or footer range never closes it.
    void settle() const {
        if (doc == owner->heldDocument()) owner->settle();
    }
};

namespace {
// Builds a range's state on the heap behind a shared pointer, with both cursors on doc, then
// normalises the positions through set().
std::shared_ptr<RangeState> makeState(Document* owner, QTextDocument* doc, int s, int e) {
    auto st = std::make_shared<RangeState>();
    st->owner = owner;
    st->doc = doc;
    st->a = QTextCursor(doc);
    st->b = QTextCursor(doc);
    st->set(s, e);
    return st;
}

// Error thrown for a collection index out of range or a member these objects do not support.
WordError memberMissing() { return WordError(QStringLiteral("集合所要求的成员不存在。")); }
}  // namespace

// Every Range member reaches its state here; a Range without state throws instead of dereferencing
// null.
RangeState& Range::state() const {
    if (!d_) throw WordError(QStringLiteral("对象不存在。"));
    return *d_;
}

Document* Range::document() const { return state().owner; }

// held() is called only for its effect: when start lies before the held block's end, the block is
// closed so textOf reads settled content.
QString Range::Text() const {
    RangeState& s = state();
    s.held(s.start());
    return textOf(s.doc, s.start(), s.end());
}

// Always settles, since a removal may reach into the block's tables. When the whole document is
// replaced, resetBlock is applied to the one empty block left before the new text goes in. The
// range then covers exactly the inserted text.
void Range::SetText(const QString& text) {
    RangeState& s = state();
    s.settle();
    const int start = s.start();
    const bool whole = start == 0 && s.end() == s.count();
    removeRange(s.doc, start, s.end());
    if (whole) resetBlock(s.doc, 0);
    const int end = insertText(s.doc, start, text);
    s.set(start, end);
}

int Range::Start() const { return state().start(); }
int Range::End() const { return state().end(); }

// A start past the end pulls the end along: [2,5) with SetStart(8) becomes [8,8).
void Range::SetStart(int position) {
    RangeState& s = state();
    const int e = s.end();
    s.set(position, std::max(position, e));
}

// An end before the start pulls the start back: [4,9) with SetEnd(2) becomes [2,2).
void Range::SetEnd(int position) {
    RangeState& s = state();
    const int st = s.start();
    s.set(std::min(st, position), position);
}

void Range::SetRange(int start, int end) { state().set(start, end); }

// The range grows to take in the inserted text, and keeps toEnd. Example with count 20 and range
// [0,20) toEnd: the text goes in at 19, before the final mark, and the range becomes [0, new
// count).
void Range::InsertAfter(const QString& text) {
    RangeState& s = state();
    const int start = s.start();
    const bool toEnd = s.toEnd;
    // Nothing follows the final mark: text appended to it goes before it.
    const int at = std::min(s.end(), s.count() - 1);
    // Decided before inserting: held() may close the block, and the edit must either run inside
    // the open block or after it has closed.
    const bool held = s.held(at);
    const int after = insertText(s.doc, at, text);
    if (held) s.owner->heldChange(at);
    s.set(start, toEnd ? s.count() : after);
}

// Only next-page section breaks, written as a form-feed character at the start; nothing is
// replaced, and the range collapses after the break: a start of 7 gives [8,8).
void Range::InsertBreak(int type) {
    if (type != wdSectionBreakNextPage)
        throw WordError(QStringLiteral("不支持这种分隔符。"));
    RangeState& s = state();
    const int at = s.start();
    const bool held = s.held(at);
    insertText(s.doc, at, QStringLiteral("\f"));
    if (held) s.owner->heldChange(at);
    s.set(at + 1, at + 1);
}

// Three cases. Text to remove settles the block. An insertion that removes nothing, into a body
// with no open block before start, carrying a table while the paginator is headless, opens a new
// block. Otherwise it joins a block only if one is still open. held() runs only when the first
// condition fails.
void Range::InsertFile(const QString& fileName) {
    RangeState& s = state();
    const FileContent content = readContent(readFileBytes(fileName), fileName);
    const int start = s.start();
    // Only an insertion that removes nothing runs inside the open block, or opens one.
    bool held = false;
    if (std::min(s.end(), s.count() - 1) > start) {
        s.settle();
    } else if (!s.held(start) && s.doc == s.owner->heldDocument() &&
               std::any_of(content.body.paras.begin(), content.body.paras.end(),
                           [](const Para& p) { return p.table != nullptr; }) &&
               s.owner->paginator_->headless()) {
        s.owner->hold();
        held = true;
    } else {
        held = s.doc == s.owner->heldDocument() && s.owner->held_;
    }
    removeRange(s.doc, start, s.end());
    const int end = insertFragment(s.doc, start, content.body);
    // heldInsert may also move the held end past the tables just inserted.
    if (held) s.owner->heldInsert(start, end);
    s.set(start, end);
}

// A collapsed range deletes the one character after it, as the Delete key does: [5,5) removes
// 5..6. The range then collapses at its start.
void Range::Delete() {
    RangeState& s = state();
    s.settle();
    const int start = s.start();
    int end = s.end();
    if (end == start) end = start + 1;
    removeRange(s.doc, start, end);
    s.set(start, start);
}

// Only the two first-character types are answered; header and footer ranges answer 1, because the
// paginator lays out only the body.
int Range::Information(int type) const {
    RangeState& s = state();
    if (type != wdFirstCharacterLineNumber && type != wdFirstCharacterColumnNumber)
        throw WordError(QStringLiteral("不支持这种信息类型。"));
    if (s.doc != s.owner->heldDocument()) return 1;
    const Paginator::Location at = s.owner->paginator().locate(s.start());
    return type == wdFirstCharacterLineNumber ? at.line : at.column;
}

Font Range::Font() const { return wp::Font(*this); }
Find Range::Find() const { return wp::Find(*this); }

// Paragraphs are counted on the held document, so they exist only for body ranges.
Paragraphs Range::Paragraphs() const {
    RangeState& s = state();
    if (s.doc != s.owner->heldDocument()) throw memberMissing();
    return wp::Paragraphs(s.owner, s.start(), s.end());
}

// ---- Paragraphs ------------------------------------------------------------------------------

namespace {
// The last paragraph is the one holding end - 1, so a range ending exactly where a paragraph
// starts does not take it in. With a first paragraph at 0..5 (mark at 5), [0,6) spans that
// paragraph only. Positions beyond the text fall back to the last block.
std::pair<QTextBlock, QTextBlock> blocksOf(QTextDocument* doc, int start, int end) {
    const QTextBlock first = doc->findBlock(start);
    QTextBlock last = end > start ? doc->findBlock(end - 1) : first;
    if (!last.isValid()) last = doc->lastBlock();
    return {first.isValid() ? first : doc->lastBlock(), last};
}
}  // namespace

int Paragraphs::Count() const {
    const auto [first, last] = blocksOf(doc_->heldDocument(), start_, end_);
    return last.blockNumber() - first.blockNumber() + 1;
}

// One-based; the paragraph's range runs from the block's start through its mark (position +
// length).
Paragraph Paragraphs::Item(int index) const {
    const auto [first, last] = blocksOf(doc_->heldDocument(), start_, end_);
    if (index < 1 || first.blockNumber() + index - 1 > last.blockNumber()) throw memberMissing();
    const QTextBlock b = doc_->heldDocument()->findBlockByNumber(first.blockNumber() + index - 1);
    return Paragraph(doc_->Range(b.position(), b.position() + b.length()));
}

// Reads only the first paragraph; heading level n maps to wdStyleHeading1 - (n - 1), and level 0
// maps to normal.
int Paragraph::Style() const {
    RangeState& s = range_.state();
    const int level = s.doc->findBlock(s.start()).blockFormat().headingLevel();
    return level > 0 ? wdStyleHeading1 - (level - 1) : wdStyleNormal;
}

// Accepts wdStyleHeading1 down to wdStyleHeading1 - 8 (levels 1 to 9) and wdStyleNormal (level 0).
// Clearing kTocLevel turns a contents entry into an ordinary paragraph. Blocks already at that
// level and not entries are skipped, so they are not rewritten.
void Paragraph::SetStyle(int style) {
    int level = 0;
    if (style <= wdStyleHeading1 && style >= wdStyleHeading1 - 8) level = wdStyleHeading1 - style + 1;
    else if (style != wdStyleNormal) throw memberMissing();
    RangeState& s = range_.state();
    const bool held = s.held(s.start());
    const auto [first, last] = blocksOf(s.doc, s.start(), s.end());
    QTextCursor c(s.doc);
    // The changes to all the paragraphs form one undo step.
    c.beginEditBlock();
    for (QTextBlock b = first; b.isValid() && b.blockNumber() <= last.blockNumber(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (f.headingLevel() == level && !f.hasProperty(kTocLevel)) continue;
        f.setHeadingLevel(level);
        f.clearProperty(kTocLevel);
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
    c.endEditBlock();
    if (held) s.owner->heldChange(s.start());
}

// Flags are tested in this order; left, absolute-left or no alignment all read as left.
int ParagraphFormat::Alignment() const {
    RangeState& s = range_.state();
    const Qt::Alignment a = s.doc->findBlock(s.start()).blockFormat().alignment();
    if (a & Qt::AlignHCenter) return wdAlignParagraphCenter;
    if (a & Qt::AlignRight) return wdAlignParagraphRight;
    if (a & Qt::AlignJustify) return wdAlignParagraphJustify;
    return wdAlignParagraphLeft;
}

// mergeBlockFormat with only the alignment set keeps the rest of each block's format; blocks
// already at that alignment are skipped.
void ParagraphFormat::SetAlignment(int code) {
    Qt::Alignment a;
    switch (code) {
    case wdAlignParagraphLeft: a = Qt::AlignLeft; break;
    case wdAlignParagraphCenter: a = Qt::AlignHCenter; break;
    case wdAlignParagraphRight: a = Qt::AlignRight; break;
    case wdAlignParagraphJustify: a = Qt::AlignJustify; break;
    default: throw WordError(QStringLiteral("对齐方式的值超出范围。"));
    }
    RangeState& s = range_.state();
    const bool held = s.held(s.start());
    const auto [first, last] = blocksOf(s.doc, s.start(), s.end());
    QTextCursor c(s.doc);
    c.beginEditBlock();
    for (QTextBlock b = first; b.isValid() && b.blockNumber() <= last.blockNumber(); b = b.next()) {
        if (b.blockFormat().alignment() == a) continue;
        QTextBlockFormat f;
        f.setAlignment(a);
        c.setPosition(b.position());
        c.mergeBlockFormat(f);
    }
    c.endEditBlock();
    if (held) s.owner->heldChange(s.start());
}

// ---- Font ------------------------------------------------------------------------------------

namespace {
// QTextCursor::charFormat gives the character before the cursor, so the cursor goes to pos + 1 to
// read the character at pos. At a paragraph mark or in an empty paragraph the block's char format
// is used instead, which is what typed text would take.
QTextCharFormat formatAt(RangeState& s) {
    const int pos = s.start();
    const QTextBlock b = s.doc->findBlock(pos);
    if (!b.isValid() || pos >= b.position() + b.length() - 1) return b.charFormat();
    QTextCursor c(s.doc);
    c.setPosition(pos + 1);
    return c.charFormat();
}

// Character formatting stops before the document's final mark (count - 1), where a selection
// cannot reach.
void mergeFormat(RangeState& s, const QTextCharFormat& f) {
    const int start = s.start();
    const int end = s.end();
    const bool held = s.held(start);
    QTextCursor c(s.doc);
    c.beginEditBlock();
    const int textEnd = std::min(end, s.count() - 1);
    if (textEnd > start) {
        c.setPosition(start);
        c.setPosition(textEnd, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    // Marks inside the range take the format too, so text typed into them keeps it.
    for (QTextBlock b = s.doc->findBlock(start); b.isValid(); b = b.next()) {
        const int mark = b.position() + b.length() - 1;
        if (mark >= end) break;
        if (mark < start) continue;
        QTextCursor m(s.doc);
        m.setPosition(b.position());
        m.mergeBlockCharFormat(f);
    }
    c.endEditBlock();
    if (held) s.owner->heldChange(start);
}

// Any nonzero value sets the flag; the getters read it back as -1 for true and 0 for false.
QTextCharFormat flagFormat(int property, int value) {
    QTextCharFormat f;
    f.setProperty(property, value != 0);
    return f;
}
}  // namespace

// The first family of the first character, or the default font name when none is set.
QString Font::Name() const {
    const QTextCharFormat f = formatAt(range_.state());
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? defaultFontName() : families.first();
}

void Font::SetName(const QString& name) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    mergeFormat(range_.state(), f);
}

double Font::Size() const {
    const QTextCharFormat f = formatAt(range_.state());
    return f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : kDefaultFontSize;
}

// Accepts 1 to 1638 points; a NaN fails the check because every comparison with it is false.
void Font::SetSize(double points) {
    if (!(points >= 1 && points <= 1638)) throw WordError(QStringLiteral("字号的值超出范围。"));
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(range_.state(), f);
}

// Any weight at or above bold reads as bold.
int Font::Bold() const { return formatAt(range_.state()).fontWeight() >= QFont::Bold ? -1 : 0; }
void Font::SetBold(int value) {
    QTextCharFormat f;
    f.setFontWeight(value ? QFont::Bold : QFont::Normal);
    mergeFormat(range_.state(), f);
}

int Font::Italic() const { return formatAt(range_.state()).fontItalic() ? -1 : 0; }
void Font::SetItalic(int value) {
    QTextCharFormat f;
    f.setFontItalic(value != 0);
    mergeFormat(range_.state(), f);
}

int Font::StrikeThrough() const { return formatAt(range_.state()).fontStrikeOut() ? -1 : 0; }
void Font::SetStrikeThrough(int value) {
    QTextCharFormat f;
    f.setFontStrikeOut(value != 0);
    mergeFormat(range_.state(), f);
}

int Font::DoubleStrikeThrough() const {
    return formatAt(range_.state()).boolProperty(kDoubleStrike) ? -1 : 0;
}
void Font::SetDoubleStrikeThrough(int value) { mergeFormat(range_.state(), flagFormat(kDoubleStrike, value)); }

// No foreground set reads as 0, the automatic colour; otherwise indexForColor maps the colour.
int Font::ColorIndex() const {
    const QTextCharFormat f = formatAt(range_.state());
    return f.hasProperty(QTextFormat::ForegroundBrush) ? indexForColor(f.foreground().color()) : 0;
}

// Index 0 removes colour, 1 to 16 set one. Removal cannot be merged, because a merge cannot take a
// property out, so each coloured fragment is cut to the range and rewritten whole with its
// foreground cleared. Only fragments that have a colour are touched. This path settles the block
// rather than joining it.
void Font::SetColorIndex(int index) {
    if (index < 0 || index > 16) throw WordError(QStringLiteral("颜色索引的值超出范围。"));
    RangeState& s = range_.state();
    if (index == 0) {
        s.settle();
        // Automatic: drop the colour from every character and mark of the range.
        QTextCursor c(s.doc);
        c.beginEditBlock();
        const int start = s.start();
        const int end = s.end();
        for (QTextBlock b = s.doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int fs = std::max(start, frag.position());
                const int fe = std::min(end, frag.position() + frag.length());
                if (fs >= fe || !frag.charFormat().hasProperty(QTextFormat::ForegroundBrush)) continue;
                QTextCharFormat f = frag.charFormat();
                f.clearForeground();
                c.setPosition(fs);
                c.setPosition(fe, QTextCursor::KeepAnchor);
                c.setCharFormat(f);
            }
            const int mark = b.position() + b.length() - 1;
            if (mark >= start && mark < end) {
                QTextCharFormat f = b.charFormat();
                f.clearForeground();
                c.setPosition(b.position());
                c.setBlockCharFormat(f);
            }
        }
        c.endEditBlock();
        return;
    }
    QTextCharFormat f;
    f.setForeground(colorForIndex(index));
    mergeFormat(s, f);
}

// Underline from a source that stored no code reads as 1.
int Font::Underline() const {
    const QTextCharFormat f = formatAt(range_.state());
    if (!f.fontUnderline()) return 0;
    return f.hasProperty(kUnderlineCode) ? f.intProperty(kUnderlineCode) : 1;
}

// The code is stored as given so it reads back unchanged; only 4, 7 and 11 get their own Qt style,
// and any other nonzero code draws a single line.
void Font::SetUnderline(int code) {
    QTextCharFormat f;
    f.setFontUnderline(code != 0);
    f.setProperty(kUnderlineCode, code);
    switch (code) {
    case 4: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
    case 7: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
    case 11: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
    default: f.setUnderlineStyle(code ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    }
    mergeFormat(range_.state(), f);
}

int Font::Emboss() const { return formatAt(range_.state()).boolProperty(kEmboss) ? -1 : 0; }
void Font::SetEmboss(int value) { mergeFormat(range_.state(), flagFormat(kEmboss, value)); }
int Font::Engrave() const { return formatAt(range_.state()).boolProperty(kEngrave) ? -1 : 0; }
void Font::SetEngrave(int value) { mergeFormat(range_.state(), flagFormat(kEngrave, value)); }

// ---- Find ------------------------------------------------------------------------------------

namespace {
// Only ASCII letters, digits and underscore count; every other character, non-ASCII letters
// included, is a word boundary.
bool isWordChar(QChar c) {
    const ushort u = c.unicode();
    return u < 128 && (std::isalnum(u) || u == '_');
}
}  // namespace

// The unnamed flags are ignored. wdReplaceNone selects the first match; wdReplaceAll replaces
// every match; any other value replaces only the first. A replacement leaves the range where it
// was; no match returns false and leaves it as well.
bool Find::Execute(const QString& findText, bool matchCase, bool matchWholeWord, bool,
                   bool, bool, bool, const QString& replaceWith, int replace) {
    if (findText.isEmpty()) return false;
    RangeState& s = range_.state();
    s.settle();
    const int start = s.start();
    const int end = s.end();
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Every position reads as one character, so the range's text is a stretch of the whole.
    const QString all = textOf(s.doc, 0, s.count());
    // Since indexes in the whole text are document positions, a match found at index at lies at
    // start + at.
    const QStringView text = QStringView(all).mid(start, end - start);
    std::vector<int> hits;
    for (qsizetype at = text.indexOf(findText, 0, cs); at >= 0;
         at = text.indexOf(findText, at + 1, cs)) {
        const int pos = start + int(at);
        const int after = pos + int(findText.size());
        // Whole-word neighbours are read from the whole text, so characters just outside the range
        // count too.
        if (matchWholeWord &&
            ((pos > 0 && isWordChar(all.at(pos - 1))) ||
             (after < all.size() && isWordChar(all.at(after)))))
            continue;
        // A match never takes in a table cell's edge.
        bool edge = false;
        for (int i = pos; i < after && !edge; ++i) {
            const QChar c = s.doc->characterAt(i);
            edge = c == QChar(0xFDD0) || c == QChar(0xFDD1);
        }
        if (edge) continue;
        hits.push_back(pos);
        at += findText.size() - 1;  // matches don't overlap
        if (replace != wdReplaceAll) break;
    }
    if (hits.empty()) return false;
    if (replace == wdReplaceNone) {
        s.set(hits.front(), hits.front() + int(findText.size()));
        return true;
    }
    // Qt reports the block's edits as one stretch from the first to the last; the paginator
    // hears of each instead, so the paragraphs between them (a table's other cells) keep their
    // lines.
    Paginator* pages = s.doc == s.owner->heldDocument() ? &s.owner->paginator() : nullptr;
    QTextCursor block(s.doc);
    block.beginEditBlock();
    // From the last match back, so the earlier positions stay valid.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        const int pos = *it;
        // The replacement takes the format of the first matched character, so it looks like the
        // text it replaces.
        QTextCursor c(s.doc);
        c.setPosition(pos + 1);
        const QTextCharFormat format = c.charFormat();
        removeRange(s.doc, pos, pos + int(findText.size()));
        const int end = insertText(s.doc, pos, replaceWith, format);
        if (pages) pages->changed(pos, end - pos);
    }
    // Muted so the single combined change Qt reports at the end of the block does not reach the
    // paginator again.
    if (pages) pages->setMuted(true);
    block.endEditBlock();
    if (pages) pages->setMuted(false);
    return true;
}

// ---- Page setup ------------------------------------------------------------------------------

namespace {
struct PaperEntry {
    int code;
    double widthCm;
    double heightCm;
};
// The paper sizes the settings offer, in centimetres as the word processor lists them.
const PaperEntry kPapers[] = {
    {2, 21.59, 27.94}, {4, 21.59, 35.56}, {22, 13.97, 21.59}, {5, 18.41, 26.67},
    {7, 21.0, 29.7},   {9, 14.8, 21.0},   {10, 25.7, 36.4},   {11, 18.2, 25.7},
    {18, 21.59, 33.02}, {20, 21.59, 27.94}, {24, 9.84, 22.54}, {25, 10.48, 24.13},
    {26, 11.43, 26.35}, {27, 12.06, 27.94}, {28, 12.7, 29.21}, {37, 11.0, 22.0},
    {34, 16.2, 22.9},  {35, 11.4, 16.2},  {36, 11.4, 22.9},   {30, 17.6, 25.0},
    {31, 17.6, 12.5},  {6, 29.7, 42.0},   {8, 21.0, 29.7},    {3, 21.59, 27.94},
};
// 72 points per inch and 2.54 cm per inch: 21.0 cm is about 595.3 pt.
double cmToPt(double cm) { return cm * 72.0 / 2.54; }
// Linear lookup; the first entry with the code wins, and an unknown code gives null.
const PaperEntry* paperOf(int code) {
    for (const PaperEntry& p : kPapers)
        if (p.code == code) return &p;
    return nullptr;
}
// Allows 0 to 1584 points (22 inches); NaN fails the check.
double checkedLength(double points) {
    if (!(points >= 0 && points <= 1584)) throw WordError(QStringLiteral("数值超出范围。"));
    return points;
}
}  // namespace

int PageSetup::PaperSize() const { return doc_->pageSetup().paperSize; }

// A known code takes the listed size, swapped in landscape: code 7, 21.0 x 29.7 cm, gives about
// 595.3 x 841.9 pt, or 841.9 x 595.3 pt in landscape.
void PageSetup::SetPaperSize(int code) {
    PageSetupData d = doc_->pageSetup();
    if (const PaperEntry* p = paperOf(code)) {
        d.paperSize = code;
        double w = cmToPt(p->widthCm), h = cmToPt(p->heightCm);
        if (d.orientation == wdOrientLandscape) std::swap(w, h);
        d.width = w;
        d.height = h;
    } else {
        // An unknown code reads back as custom; the page keeps its size.
        d.paperSize = wdPaperCustom;
    }
    doc_->setPageSetup(d);
}

double PageSetup::TopMargin() const { return doc_->pageSetup().top; }
void PageSetup::SetTopMargin(double v) { auto d = doc_->pageSetup(); d.top = checkedLength(v); doc_->setPageSetup(d); }
double PageSetup::BottomMargin() const { return doc_->pageSetup().bottom; }
void PageSetup::SetBottomMargin(double v) { auto d = doc_->pageSetup(); d.bottom = checkedLength(v); doc_->setPageSetup(d); }
double PageSetup::LeftMargin() const { return doc_->pageSetup().left; }
void PageSetup::SetLeftMargin(double v) { auto d = doc_->pageSetup(); d.left = checkedLength(v); doc_->setPageSetup(d); }
double PageSetup::RightMargin() const { return doc_->pageSetup().right; }
void PageSetup::SetRightMargin(double v) { auto d = doc_->pageSetup(); d.right = checkedLength(v); doc_->setPageSetup(d); }
double PageSetup::PageWidth() const { return doc_->pageSetup().width; }
double PageSetup::PageHeight() const { return doc_->pageSetup().height; }

// Allows 72 to 1584 points; any explicit width makes the paper custom.
void PageSetup::SetPageWidth(double v) {
    if (!(v >= 72 && v <= 1584)) throw WordError(QStringLiteral("数值超出范围。"));
    auto d = doc_->pageSetup();
    d.width = v;
    d.paperSize = wdPaperCustom;
    doc_->setPageSetup(d);
}

void PageSetup::SetPageHeight(double v) {
    if (!(v >= 72 && v <= 1584)) throw WordError(QStringLiteral("数值超出范围。"));
    auto d = doc_->pageSetup();
    d.height = v;
    d.paperSize = wdPaperCustom;
    doc_->setPageSetup(d);
}

int PageSetup::Orientation() const { return doc_->pageSetup().orientation; }

// Only a real change swaps width and height; setting the current orientation again returns before
// swapping.
void PageSetup::SetOrientation(int code) {
    if (code != wdOrientPortrait && code != wdOrientLandscape)
        throw WordError(QStringLiteral("数值超出范围。"));
    auto d = doc_->pageSetup();
    if (d.orientation == code) return;
    d.orientation = code;
    std::swap(d.width, d.height);
    doc_->setPageSetup(d);
}

// ---- Headers, footers, sections ---------------------------------------------------------------

void PageNumbers::Add(int alignment, bool firstPage) { doc_->setPageNumbers(true, firstPage, alignment); }

// Covers the whole header or footer. Its state's doc is never the held body, so its edits never
// settle or join the body's block.
wp::Range HeaderFooter::Range() const {
    QTextDocument* d = header_ ? doc_->header_.get() : doc_->footer_.get();
    return wp::Range(makeState(doc_, d, 0, d->characterCount()));
}

// Indexes 1 to 3 are accepted and all give the same header or footer.
HeaderFooter HeadersFooters::Item(int index) const {
    if (index < 1 || index > 3) throw memberMissing();
    return HeaderFooter(doc_, header_);
}

// Section breaks on the last block are not counted, so a break format there adds no section.
// textDocument() settles the block first.
int Sections::Count() const {
    int n = 1;
    for (QTextBlock b = doc_->textDocument()->begin(); b.isValid() && b.next().isValid(); b = b.next())
        if (isSectionBreak(b.blockFormat())) ++n;
    return n;
}

// Each valid index gives the same Section.
Section Sections::Item(int index) const {
    if (index < 1 || index > Count()) throw memberMissing();
    return Section(doc_);
}

// ---- Contents table --------------------------------------------------------------------------

namespace {
// Tabs become spaces because an entry's last tab is where UpdatePageNumbers finds its number;
// pictures' replacement characters are dropped.
QString entryText(const QTextBlock& b) {
    QString t = b.text();
    t.replace(QChar::LineSeparator, QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    t.remove(QChar::ObjectReplacementCharacter);
    return t.trimmed();
}

bool isEntry(const QTextBlock& b) { return b.blockFormat().hasProperty(kTocLevel); }
}  // namespace

// Levels are clamped to 1..9, and the unnamed arguments are ignored. Paragraphs that are already
// entries are skipped, so a second contents table does not list the first. Each entry is inserted
// at the range's start as text and a tab, with the page number left for UpdatePageNumbers.
TableOfFigures TablesOfFigures::Add(const wp::Range& range, const QString&, bool, bool,
                                    int upper, int lower, bool) {
    QTextDocument* doc = doc_->textDocument();
    if (upper < 1) upper = 1;
    if (lower > 9) lower = 9;
    struct Entry {
        QString text;
        int level;
    };
    std::vector<Entry> entries;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level >= upper && level <= lower && !isEntry(b)) entries.push_back({entryText(b), level});
    }
    // The right tab stop sits at the text width: page width minus both margins.
    const double textWidth = doc_->pageSetup().width - doc_->pageSetup().left - doc_->pageSetup().right;
    QTextCursor c(doc);
    c.beginEditBlock();
    c.setPosition(range.Start());
    for (const Entry& e : entries) {
        QTextCharFormat cf;
        cf.setFontFamilies(QStringList{defaultFontName()});
        cf.setFontPointSize(kDefaultFontSize);
        c.insertText(e.text + QStringLiteral("\t"), cf);
        // After the split the entry is the block before the cursor, so its formats are set through
        // a second cursor placed there.
        splitBlock(c, false);
        QTextBlockFormat bf;
        bf.setProperty(kTocLevel, e.level);
        // Indents each level below the first by twice the default font size in points.
        bf.setLeftMargin((e.level - 1) * 2 * kDefaultFontSize);
        bf.setTabPositions({QTextOption::Tab(textWidth, QTextOption::RightTab)});
        QTextCursor prev(doc);
        prev.setPosition(c.block().previous().position());
        prev.setBlockFormat(bf);
        prev.setBlockCharFormat(cf);
    }
    c.endEditBlock();
    return TableOfFigures(doc_);
}

// Up to three passes: writing numbers can reflow lines and move headings, so it stops at the first
// pass that changes nothing. paginator() is fetched each pass so layout reflects the last pass's
// edits.
void TableOfFigures::UpdatePageNumbers() {
    QTextDocument* doc = doc_->textDocument();
    // Numbers can change a line's length; a second pass settles what the first moved.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<int> headingPages;
        std::vector<QTextBlock> entries;
        Paginator& pages = doc_->paginator();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (isEntry(b)) entries.push_back(b);
            else if (b.blockFormat().headingLevel() > 0)
                headingPages.push_back(pages.pageOfBlock(b.blockNumber()) + 1);
        }
        // Headings the contents don't list (levels outside its range) are skipped by level.
        std::vector<int> listed;
        {
            // h walks the headings in the same order as the first loop, so headingPages[h] is this
            // heading's one-based page.
            size_t h = 0;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                if (isEntry(b) || b.blockFormat().headingLevel() == 0) continue;
                const int level = b.blockFormat().headingLevel();
                // Only headings of level 3 or less are paired with entries, in document order.
                if (level <= 3) listed.push_back(headingPages[h]);
                ++h;
            }
        }
        bool changed = false;
        QTextCursor c(doc);
        c.beginEditBlock();
        // Entries and listed headings are matched by index; surplus ones on either side are left
        // alone.
        for (size_t i = 0; i < entries.size() && i < listed.size(); ++i) {
            const QTextBlock b = entries[i];
            const QString t = b.text();
            const qsizetype tab = t.lastIndexOf(QLatin1Char('\t'));
            const QString number = QString::number(listed[i]);
            // Only the text after the entry's last tab is the number; an entry without a tab, or
            // whose number is already right, is skipped.
            if (tab < 0 || t.mid(tab + 1) == number) continue;
            const int from = b.position() + int(tab) + 1;
            const int to = b.position() + int(t.size());
            // The new number takes the format insertionFormat gives at that position, so it keeps
            // the entry's look.
            const QTextCharFormat f = insertionFormat(doc, from);
            removeRange(doc, from, to);
            insertText(doc, from, number, f);
            changed = true;
        }
        c.endEditBlock();
        if (!changed) break;
    }
}

// ---- Selection -------------------------------------------------------------------------------

void Selection::InsertFile(const QString& fileName) {
    // Without a selection source, or with a cursor on another document, this is an empty range at
    // position 0.
    const QTextCursor cursor = doc_->selectionCursor();
    wp::Range r = doc_->Range(cursor.selectionStart(), cursor.selectionEnd());
    r.InsertFile(fileName);
}

// ---- Document --------------------------------------------------------------------------------

Document::Document()
    : text_(std::make_unique<QTextDocument>()),
      header_(std::make_unique<QTextDocument>()),
      footer_(std::make_unique<QTextDocument>()) {
    // Zero document margins make the paginator's body sizes the text area itself; only the body
    // records undo steps.
    QFont base(defaultFontName());
    base.setPointSizeF(kDefaultFontSize);
    for (QTextDocument* d : {text_.get(), header_.get(), footer_.get()}) {
        d->setDefaultFont(base);
        d->setDocumentMargin(0);
        d->setUndoRedoEnabled(d == text_.get());
    }
    // Header edits mark the body modified, since the modified flag of the body is what Saved
    // reads.
    QObject::connect(header_.get(), &QTextDocument::contentsChanged, text_.get(),
                     [this] { text_->setModified(true); });
    // setPageSetup gives the paginator its body size; the modified flag it may set is cleared at
    // once.
    paginator_ = std::make_unique<Paginator>(text_.get());
    setPageSetup(page_);
    text_->setModified(false);
}

// The open edit block ends before the documents are destroyed.
Document::~Document() { settle(); }

// Settles so callers always see a closed block.
QTextDocument* Document::textDocument() const {
    settle();
    return text_.get();
}

// ---- Deferred edit block ---------------------------------------------------------------------

// Qt walks every fragment of a document to rebuild its frame tree when an edit block that
// inserted a table ends; a bid built section by section would pay that once per section, a
// cost that grows with the square of its length.

void Document::hold() const {
    // The held end starts at 0 and keeps its position on insert; heldInsert moves it forward past
    // tables added inside the block.
    held_ = std::make_unique<QTextCursor>(text_.get());
    held_->beginEditBlock();
    heldEnd_ = std::make_unique<QTextCursor>(text_.get());
    heldEnd_->setKeepPositionOnInsert(true);
}

// held_ is emptied before the block ends, so anything run as it ends sees no open block.
void Document::settle() const {
    if (!held_) return;
    const std::unique_ptr<QTextCursor> block = std::move(held_);
    heldEnd_.reset();
    // The paginator heard of each change as it was made.
    paginator_->setMuted(true);
    block->endEditBlock();
    paginator_->setMuted(false);
}

// A position at or after the held end may run inside the block; an earlier one closes it first.
bool Document::holds(int position) const {
    if (!held_) return false;
    // Beyond the block's tables Qt's stale frame tree answers as the rebuilt one would.
    if (position >= heldEnd_->position()) return true;
    settle();
    return false;
}

// Reports everything from position to the document's end as changed.
void Document::heldChange(int position) const {
    // Up to the end: such edits run after the block's tables, where a bid being built only
    // appends, so little follows them.
    paginator_->changed(position, text_->characterCount() - position);
}

// Walks back from the insertion's end to the last paragraph that directly follows a cell-edge
// character (0xFDD1, as Find treats it), and moves the held end there if that is further on.
void Document::heldInsert(int start, int end) const {
    for (QTextBlock b = text_->findBlock(end); b.isValid() && b.position() > start; b = b.previous()) {
        if (text_->characterAt(b.position() - 1) != QChar(0xFDD1)) continue;
        if (b.position() > heldEnd_->position()) heldEnd_->setPosition(b.position());
        break;
    }
    heldChange(start);
}
QTextDocument* Document::headerDocument() const { return header_.get(); }

// The whole body, from 0 to count, so the range is toEnd and follows appended text.
wp::Range Document::Range() { return wp::Range(makeState(this, text_.get(), 0, text_->characterCount())); }

wp::Range Document::Range(int start, int end) {
    return wp::Range(makeState(this, text_.get(), start, end));
}

wp::Paragraphs Document::Paragraphs() { return wp::Paragraphs(this, 0, text_->characterCount()); }

// Saved mirrors the body's modified flag; textDocument() settles first.
bool Document::Saved() const { return !textDocument()->isModified(); }
void Document::SetSaved(bool saved) { textDocument()->setModified(!saved); }
void Document::markChanged() { textDocument()->setModified(true); }
void Document::UndoClear() {
    // Switched off and on, undo drops its steps and Qt also frees the removed text they kept
    // (clearing the stacks alone keeps it: a document emptied and filled again only grows).
    QTextDocument* d = textDocument();
    const bool on = d->isUndoRedoEnabled();
    d->setUndoRedoEnabled(false);
    d->setUndoRedoEnabled(on);
}

void Document::setUndoRecording(bool on) { textDocument()->setUndoRedoEnabled(on); }

// The paginator() call pushes the new body size even when nothing changed; only a real change
// marks the document modified.
void Document::setPageSetup(const PageSetupData& data) {
    const bool changed = !(data == page_);
    page_ = data;
    paginator();
    if (changed) markChanged();
}

// Setting the same values again leaves the modified flag alone.
void Document::setPageNumbers(bool on, bool firstPage, int alignment) {
    if (pageNumbers_ == on && firstPageNumber_ == firstPage && pageNumberAlignment_ == alignment) return;
    pageNumbers_ = on;
    firstPageNumber_ = firstPage;
    pageNumberAlignment_ = alignment;
    markChanged();
}

// The final mark is left out, and carriage returns become spaces, so a header of only whitespace
// counts as empty.
QString Document::headerText() const {
    QString t = textOf(header_.get(), 0, header_->characterCount() - 1);
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t.trimmed();
}

// Recomputes the body box on each call from page size, margins and whether the header has text:
// width 595.3 pt with 90 pt side margins gives a 415.3 pt body.
Paginator& Document::paginator() {
    const double top = page_.bodyTop(!headerText().isEmpty());
    paginator_->setBody(page_.width - page_.left - page_.right, page_.height - top - page_.bottom);
    return *paginator_;
}

void Document::setSelectionSource(std::function<QTextCursor()> source) { selection_ = std::move(source); }

QTextCursor Document::selectionCursor() const {
    if (selection_) {
        QTextCursor c = selection_();
        if (c.document() == text_.get()) return c;
    }
    return QTextCursor(text_.get());
}

// A .txt suffix, in any case, writes plain text; any other name writes RTF.
QByteArray Document::toBytes(const QString& fileName) const {
    settle();
    if (QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return writeText(text_.get());
    return writeRtf(*this);
}

// Non-text files are written as RTF parts through saveParts. An empty reason means success, and
// only then is the document marked saved.
void Document::SaveAs(const QString& fileName) {
    QString reason;
    if (QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
        reason = platform::saveBytes(fileName, toBytes(fileName));
    } else {
        settle();
        std::vector<QByteArray> parts = writeRtfParts(*this);
        reason = platform::saveParts(fileName, parts);
    }
    if (!reason.isEmpty())
        throw WordError(QStringLiteral("无法保存文件“%1”：%2。").arg(fileName, reason));
    SetSaved(true);
}

// The file is read and parsed before the block is settled and any text is touched. The load runs
// with undo off and the stacks are cleared after it. Page setup changes only if the file gave one;
// the header becomes plain text, while the footer is left as it was.
void Document::Open(const QString& fileName) {
    const FileContent content = readDocumentContent(readFileBytes(fileName), fileName);
    settle();
    // Nothing of a replaced document is undone: no undo record of the load is kept.
    text_->setUndoRedoEnabled(false);
    removeRange(text_.get(), 0, text_->characterCount());
    resetBlock(text_.get(), 0);
    insertFragment(text_.get(), 0, content.body);
    text_->setUndoRedoEnabled(true);
    if (content.page) setPageSetup(*content.page);
    header_->setPlainText(content.header);
    // Set directly rather than through setPageNumbers; SetSaved(true) clears the modified flag at
    // the end either way.
    pageNumbers_ = content.pageNumbers;
    firstPageNumber_ = content.firstPageNumber;
    pageNumberAlignment_ = content.pageNumberAlignment;
    text_->clearUndoRedoStacks();
    SetSaved(true);
}

}  // namespace wp
