#pragma once
// The text of a PDF that Qt's PDF printer wrote, put right after the job. Qt builds each font's
// glyph-to-text table by taking, for every glyph, the lowest code point the font maps to it; the
// CJK fonts draw a radical and its ideograph with one glyph, so common ideographs ("一", "页")
// would extract, search and copy as radicals (U+2F00..U+2FDF, U+2E80..U+2EFF), and the blank as
// a tab. A glyph the font's cmap doesn't reach gets no entry at all: the digits the CJK fonts
// draw among Latin letters ("GB 50300-2013" would read "GB"). The mend maps those entries to the
// ideograph the same font draws with that glyph, a Latin ligature's entry ("ﬁ") to its letters,
// a tab to the blank, and adds the missing ones, found by the glyph's outline in the installed
// font.
#include <QByteArray>

class QPrinter;

namespace platform {

// The PDF with its tables mended, as an incremental update appended to the original bytes
// (after the newest update of a file mended before); the bytes unchanged when nothing needs it.
QByteArray MendPdfText(const QByteArray& pdf);

// After painting on `printer` has ended: mends the PDF file it wrote, when it wrote one. False
// when the file could not be read or written again.
bool MendPrintedPdf(const QPrinter& printer);

}  // namespace platform
