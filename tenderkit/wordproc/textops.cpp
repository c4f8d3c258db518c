#include "textops.h"

#include "docpicture.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace wp {

QString defaultFontName() { return QStringLiteral("宋体"); }

namespace {
const QRgb kIndexColors[17] = {
    0,        0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0xFFFF00, 0xFFFFFF,
    0x000080, 0x008080, 0x008000, 0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0};
}

QColor colorForIndex(int index) {
    if (index < 1 || index > 16) return {};
    return QColor(kIndexColors[index]);
}

int indexForColor(const QColor& color) {
    if (!color.isValid()) return 0;
    for (int i = 1; i <= 16; ++i)
        if ((color.rgb() & 0xFFFFFF) == kIndexColors[i]) return i;
    return 0;
}

bool isSectionBreak(const QTextBlockFormat& format) {
    return format.boolProperty(kSectionBreak);
}

bool isPageSectionBreak(const QTextBlockFormat& format) {
    return isSectionBreak(format) && !format.boolProperty(kContinuousSection);
}

void copyBreak(QTextBlockFormat& to, const QTextBlockFormat& from) {
    to.clearProperty(kSectionBreak);
    to.clearProperty(kContinuousSection);
    if (!isSectionBreak(from)) return;
    to.setProperty(kSectionBreak, true);
    if (from.boolProperty(kContinuousSection)) to.setProperty(kContinuousSection, true);
}

void setScript(QTextCharFormat& format, int position, int raise) {
    format.setVerticalAlignment(position > 0   ? QTextCharFormat::AlignSuperScript
                                : position < 0 ? QTextCharFormat::AlignSubScript
                                               : QTextCharFormat::AlignNormal);
    if (position != 0 && raise > 0) format.setProperty(kRaise, raise);
    else format.clearProperty(kRaise);
}

int documentLength(const QTextDocument* doc) { return doc->characterCount(); }

QString textOf(const QTextDocument* doc, int start, int end) {
    const int count = doc->characterCount();
    start = std::clamp(start, 0, count);
    end = std::clamp(end, start, count);
    QString out;
    out.reserve(end - start);
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        const int bpos = b.position();
        const QString text = b.text();
        const int from = std::max(start, bpos) - bpos;
        const int to = std::min(end, bpos + int(text.size())) - bpos;
        for (int i = from; i < to; ++i) {
            const QChar c = text.at(i);
            if (c == QChar::LineSeparator) out += QLatin1Char('\v');
            else if (c == QChar::ObjectReplacementCharacter) out += QLatin1Char('/');
            else out += c;
        }
        const int mark = bpos + b.length() - 1;
        if (mark >= start && mark < end)
            out += (b.next().isValid() && isSectionBreak(b.blockFormat())) ? QLatin1Char('\f')
                                                                           : QLatin1Char('\r');
    }
    return out;
}

QTextCharFormat insertionFormat(const QTextDocument* doc, int pos) {
    const QTextBlock b = doc->findBlock(pos);
    if (!b.isValid()) return {};
    if (b.length() <= 1) return b.charFormat();
    QTextCursor c(const_cast<QTextDocument*>(doc));
    if (pos > b.position()) {
        c.setPosition(pos);
    } else {
        c.setPosition(pos + 1);  // charFormat() reports the character before the cursor
    }
    QTextCharFormat f = c.charFormat();
    if (f.isImageFormat()) {
        // Text typed next to a picture does not become a picture.
        QTextCharFormat plain;
        plain.merge(f);
        plain.setObjectType(QTextFormat::NoObject);
        plain.clearProperty(QTextFormat::ImageName);
        plain.clearProperty(QTextFormat::ImageWidth);
        plain.clearProperty(QTextFormat::ImageHeight);
        plain.clearProperty(kImageData);
        plain.clearProperty(kPictureForm);
        return plain;
    }
    return f;
}

void splitBlock(QTextCursor& cursor, bool sectionBreak) {
    const QTextBlock b = cursor.block();
    const QTextBlockFormat original = b.blockFormat();
    const QTextCharFormat mark = b.charFormat();
    const bool atEnd = cursor.position() == b.position() + b.length() - 1;
    QTextBlockFormat last = original;
    QTextCharFormat lastMark = mark;
    if (atEnd && (original.headingLevel() > 0 || original.hasProperty(kTocLevel))) {
        // A paragraph started after a heading (or a contents entry) is normal again.
        QTextBlockFormat normal;
        copyBreak(normal, original);
        last = normal;
        lastMark = QTextCharFormat();
    }
    // A page break before the paragraph stays with its first part.
    last.clearProperty(QTextFormat::PageBreakPolicy);
    const int firstPos = b.position();
    cursor.insertBlock(last, lastMark);
    // The new mark ends the first part; the original mark (and its break) stays with the last.
    QTextBlockFormat first = original;
    first.clearProperty(kSectionBreak);
    first.clearProperty(kContinuousSection);
    if (sectionBreak) first.setProperty(kSectionBreak, true);
    if (first != original) {
        QTextCursor f(cursor.document());
        f.setPosition(firstPos);
        f.setBlockFormat(first);
    }
}

int insertText(QTextDocument* doc, int pos, const QString& text, const QTextCharFormat& format) {
    QTextCursor c(doc);
    c.setPosition(std::clamp(pos, 0, doc->characterCount() - 1));
    c.beginEditBlock();
    QString buf;
    auto flush = [&] {
        if (!buf.isEmpty()) c.insertText(buf, format);
        buf.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QChar::ParagraphSeparator ||
            ch == QLatin1Char('\f')) {
            flush();
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            splitBlock(c, ch == QLatin1Char('\f'));
        } else if (ch == QLatin1Char('\v')) {
            buf += QChar::LineSeparator;
        } else if (ch == QChar::ObjectReplacementCharacter) {
            // Only the engine places pictures.
        } else {
            buf += ch;
        }
    }
    flush();
    c.endEditBlock();
    return c.position();
}

int insertText(QTextDocument* doc, int pos, const QString& text) {
    return insertText(doc, pos, text, insertionFormat(doc, pos));
}

void removeRange(QTextDocument* doc, int start, int end) {
    const int last = doc->characterCount() - 1;  // the final mark
    start = std::clamp(start, 0, last);
    end = std::clamp(end, start, last);
    if (start >= end) return;
    const QTextBlock first = doc->findBlock(start);
    const QTextBlock survivor = doc->findBlock(end);
    QTextCursor c(doc);
    c.beginEditBlock();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    if (first != survivor) {
        const QTextBlockFormat bf = survivor.blockFormat();
        const QTextCharFormat mf = survivor.charFormat();
        c.removeSelectedText();
        c.setBlockFormat(bf);
        c.setBlockCharFormat(mf);
    } else {
        c.removeSelectedText();
    }
    c.endEditBlock();
}

void resetBlock(QTextDocument* doc, int blockPosition) {
    QTextCursor c(doc);
    c.setPosition(blockPosition);
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(QTextCharFormat());
}

namespace {
void insertRun(QTextCursor& c, QTextDocument* doc, const Run& run) {
    if (run.format.isImageFormat()) {
        QTextImageFormat img = run.format.toImageFormat();
        const QByteArray data = img.property(kImageData).toByteArray();
        const QByteArray form = img.property(kPictureForm).toByteArray();
        const bool formGiven = img.hasProperty(kPictureForm);
        const QString name = pictureResourceName(data, form, formGiven);
        if (!doc->resource(QTextDocument::ImageResource, QUrl(name)).isValid()) {
            doc->addResource(QTextDocument::ImageResource, QUrl(name), data);
            if (formGiven)
                doc->addResource(QTextDocument::ImageResource, QUrl(pictureFormResourceName(name)), form);
        }
        img.setName(name);
        c.insertText(QString(QChar::ObjectReplacementCharacter), img);
        return;
    }
    c.insertText(run.text, run.format);
}
}  // namespace

int insertFragment(QTextDocument* doc, int pos, const Fragment& fragment) {
    if (fragment.paras.empty()) return pos;
    QTextCursor c(doc);
    c.setPosition(std::clamp(pos, 0, doc->characterCount() - 1));
    c.beginEditBlock();
    if (fragment.plain) {
        const QTextCharFormat format = insertionFormat(doc, c.position());
        for (size_t i = 0; i < fragment.paras.size(); ++i) {
            const Para& p = fragment.paras[i];
            for (const Run& r : p.runs) c.insertText(r.text, format);
            if (i + 1 < fragment.paras.size()) splitBlock(c, p.sectionBreak);
        }
        c.endEditBlock();
        return c.position();
    }
    const QTextBlock target = c.block();
    const QTextBlockFormat targetFormat = target.blockFormat();
    const QTextCharFormat targetMark = target.charFormat();
    const bool restEmpty = c.position() == target.position() + target.length() - 1;
    QTextBlockFormat restFormat = targetFormat;  // the target's page break stays in front
    restFormat.clearProperty(QTextFormat::PageBreakPolicy);
    for (size_t i = 0; i < fragment.paras.size(); ++i) {
        const Para& p = fragment.paras[i];
        for (const Run& r : p.runs) insertRun(c, doc, r);
        if (i + 1 < fragment.paras.size()) {
            // The inserted mark carries the file's paragraph; the target's mark moves on.
            c.insertBlock(restFormat, targetMark);
            QTextCursor prev(doc);
            prev.setPosition(c.block().previous().position());
            QTextBlockFormat bf = p.format;
            bf.clearProperty(kSectionBreak);
            bf.clearProperty(kContinuousSection);
            if (p.sectionBreak) {
                bf.setProperty(kSectionBreak, true);
                if (p.format.boolProperty(kContinuousSection)) bf.setProperty(kContinuousSection, true);
            }
            prev.setBlockFormat(bf);
            prev.setBlockCharFormat(p.markFormat);
        } else if (restEmpty) {
            QTextBlockFormat bf = p.format;
            copyBreak(bf, targetFormat);
            c.setBlockFormat(bf);
            c.setBlockCharFormat(p.markFormat);
        }
    }
    c.endEditBlock();
    return c.position();
}

}  // namespace wp
