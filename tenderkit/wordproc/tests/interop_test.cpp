// RTF in the forms other word processors write it (LibreOffice, Word), read, written and read
// again: what the model holds must survive our own writer, and our writer must write it in the
// form the reader takes.
#include "fileformats.h"
#include "paginator.h"
#include "testfiles.h"
#include "textops.h"
#include "wordproc.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using wp::Document;

namespace {
const QByteArray kHead =
    "{\\rtf1\\ansi\\deff0\\adeflang1025{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
    "{\\f1\\fnil\\fprq2\\fcharset134 \\'ba\\'da\\'cc\\'e5;}{\\f2\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n";

class Interop : public wptest::RtfFiles {};
using wptest::writeFile;

QTextCharFormat formatAt(Document& doc, int position) {
    QTextCursor c(doc.textDocument());
    c.setPosition(position + 1);
    return c.charFormat();
}

// Vertical position as the model holds it: 1 super, -1 sub, 0 neither; and the raise.
std::pair<int, int> script(const QTextCharFormat& f) {
    const int pos = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                    : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? -1 : 0;
    return {pos, f.intProperty(wp::kRaise)};
}
}  // namespace

TEST_F(Interop, SuperscriptsAndSubscriptsAreKept) {
    struct Case {
        const char* body;   // the last digit "2" is the character looked at
        int position;
        int raise;
    } const cases[] = {
        {"1200m{\\super 2}", 1, 0},                                    // Word
        {"H{\\sub 2}O", -1, 0},
        {"1200m{\\loch{\\*\\updnprop8000}\\up8\\loch 2}", 1, 8},        // LibreOffice
        {"H{\\loch{\\*\\updnprop8000}\\dn2\\loch 2}O", -1, 2},
        {"x{\\up 2}", 1, 6},                                           // default distance
        {"{\\super a\\nosupersub 2}", 0, 0},
        {"{\\up6 a\\up0 2}", 0, 0},
    };
    for (const Case& c : cases) {
        auto doc = open(kHead + "\\pard\\plain " + c.body + "\\par}");
        const int at = int(doc->Range().Text().lastIndexOf(QLatin1Char('2')));
        ASSERT_GE(at, 0) << c.body;
        EXPECT_EQ(script(formatAt(*doc, at)), std::make_pair(c.position, c.raise)) << c.body;
        auto back = reopen(*doc);
        EXPECT_EQ(back->Range().Text(), doc->Range().Text()) << c.body;
        EXPECT_EQ(script(formatAt(*back, at)), std::make_pair(c.position, c.raise)) << c.body;
    }
}

TEST_F(Interop, EastAsianPropertiesApplyToChineseText) {
    // LibreOffice: the Chinese run's font, size and bold come as associated properties after
    // \dbch; the Latin text keeps the main ones. Word's \rtlch properties are for right-to-left
    // scripts and must not touch either.
    const QByteArray rtf = kHead +
        "\\pard\\plain\\f0\\fs24 {\\dbch\\af1\\afs32\\ab \\u31532\\'3f\\u19968\\'3f\\u31456\\'3f}"
        "{\\loch\\f0 Ab}{\\rtlch\\af2\\afs40\\ab \\ltrch\\dbch\\af2 \\u27491\\'3f}\\par}";
    auto doc = open(rtf);
    ASSERT_EQ(doc->Range().Text(), QStringLiteral("第一章Ab正\r"));
    auto check = [](Document& d) {
        wp::Font chinese = d.Range(0, 3).Font();
        EXPECT_EQ(chinese.Name(), QStringLiteral("黑体"));
        EXPECT_DOUBLE_EQ(chinese.Size(), 16);
        EXPECT_NE(chinese.Bold(), 0);
        wp::Font latin = d.Range(3, 5).Font();
        EXPECT_EQ(latin.Name(), QStringLiteral("Times New Roman"));
        EXPECT_DOUBLE_EQ(latin.Size(), 12);
        EXPECT_EQ(latin.Bold(), 0);
        wp::Font last = d.Range(5, 6).Font();
        EXPECT_EQ(last.Name(), QStringLiteral("宋体"));
        EXPECT_DOUBLE_EQ(last.Size(), 12);
        EXPECT_EQ(last.Bold(), 0);
    };
    check(*doc);
    auto back = reopen(*doc);
    check(*back);
}

TEST_F(Interop, FontNamesDecodeInTheirOwnCharacterSets) {
    // A Western code page and default font: each name still decodes in its own set.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f2\\fnil\\fcharset136 \\'b2\\'d3\\'a9\\'fa\\'c5\\'e9;}"
        "{\\f3\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}"
        "{\\f4\\fswiss\\fcharset0 Caf\\'e9\\'80;}"
        "{\\f5\\fnil\\fprq2\\fcharset0 \\u40657\\'3f\\u20307\\'3f;}"
        "{\\f6\\fbidi \\fnil\\fcharset134\\fprq2{\\*\\panose 02010600030101010101}\\'bf\\'ac\\'cc\\'e5{\\*\\falt Kai};}}\n"
        "\\pard\\plain {\\f1 a}{\\f2 b}{\\f3 c}{\\f4 d}{\\f5 e}{\\f6 f}\\par}";
    auto doc = open(rtf);
    const QStringList expected = {QStringLiteral("宋体"), QStringLiteral("細明體"),
                                  QStringLiteral("ＭＳ 明朝"), QStringLiteral("Café€"),
                                  QStringLiteral("黑体"), QStringLiteral("楷体")};
    auto back = reopen(*doc);
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(doc->Range(i, i + 1).Font().Name(), expected[i]) << i;
        EXPECT_EQ(back->Range(i, i + 1).Font().Name(), expected[i]) << i;
    }
}

TEST_F(Interop, LineSpacingIsKeptAndLaidOut) {
    struct Case {
        const char* controls;
        QTextBlockFormat::LineHeightTypes type;
        double value;
    } const cases[] = {
        {"\\sl360\\slmult1", QTextBlockFormat::ProportionalHeight, 150},
        {"\\sl480\\slmult1", QTextBlockFormat::ProportionalHeight, 200},
        {"\\sl-400\\slmult0", QTextBlockFormat::FixedHeight, 20},
        {"\\sl300\\slmult0", QTextBlockFormat::MinimumHeight, 15},
        {"\\sl300", QTextBlockFormat::MinimumHeight, 15},
    };
    for (const Case& c : cases) {
        auto doc = open(kHead + "\\pard\\plain" + c.controls + " text\\par}");
        auto back = reopen(*doc);
        for (Document* d : {doc.get(), back.get()}) {
            const QTextBlockFormat f = d->textDocument()->begin().blockFormat();
            EXPECT_EQ(f.lineHeightType(), c.type) << c.controls;
            EXPECT_DOUBLE_EQ(f.lineHeight(), c.value) << c.controls;
        }
    }

    // The paginator's line pitch: 1.5 and double spacing are 1.5 and 2 times single.
    auto pitch = [&](const char* controls) {
        const QByteArray text = QByteArray("\\u23383?").repeated(400);
        auto doc = open(kHead + "\\pard\\plain" + controls + "\\f2\\fs21 " + text + "\\par}");
        wp::Paginator& pages = doc->paginator();
        const wp::Paginator::Location first = pages.locate(0);
        int at = 0;
        while (pages.locate(at).line == first.line) ++at;
        return pages.locate(at).y - first.y;
    };
    const double single = pitch("");
    ASSERT_GT(single, 8);
    EXPECT_NEAR(pitch("\\sl360\\slmult1"), 1.5 * single, 0.01);
    EXPECT_NEAR(pitch("\\sl480\\slmult1"), 2 * single, 0.01);
    EXPECT_NEAR(pitch("\\sl-480\\slmult0"), 24, 0.01);
}

TEST_F(Interop, PageBreaksAndContinuousSections) {
    const QByteArray rtf = kHead +
        "\\pard\\plain one\\par"
        "\\pard\\plain\\pagebb two\\par"
        "\\pard\\plain three\\page four\\par"
        "\\pard\\plain five\\par \\sect\\sectd\\sbknone six\\par"  // LibreOffice's "\\par\\sect"
        "\\pard\\plain\\pagebb\\sect\\sectd\\sbkpage seven\\par}";
    auto doc = open(rtf);
    auto back = reopen(*doc);
    for (Document* d : {doc.get(), back.get()}) {
        EXPECT_EQ(d->Range().Text(), QStringLiteral("one\rtwo\rthree\rfour\rfive\fsix\r\fseven\r"));
        EXPECT_EQ(d->Sections().Count(), 3);
        wp::Paginator& pages = d->paginator();
        const int expected[] = {0, 1, 1, 2, 2, 2, 3, 4};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(pages.pageOfBlock(i), expected[i]) << i;
    }
    const QByteArray written = wp::writeRtf(*doc);
    EXPECT_FALSE(written.contains("\\page "));
    EXPECT_TRUE(written.contains("\\pagebb"));
    EXPECT_TRUE(written.contains("\\sect\\sectd\\sbknone"));
    EXPECT_TRUE(written.contains("\\sect\\sectd\\sbkpage"));
}

TEST_F(Interop, HeaderAndFooterDistances) {
    // Written from the margins (small margins keep the header inside them) and read back.
    Document doc;
    doc.PageSetup().SetTopMargin(40);
    doc.PageSetup().SetBottomMargin(36);
    const QByteArray bytes = wp::writeRtf(doc);
    EXPECT_TRUE(bytes.contains("\\headery200\\footery120")) << bytes.left(2000).constData();
    Document standard;
    EXPECT_TRUE(wp::writeRtf(standard).contains("\\headery840\\footery840"));

    auto other = open(kHead + "\\margt1134\\headery567\\footery425 text\\par}");
    EXPECT_DOUBLE_EQ(other->pageSetup().headerY(), 28.35);
    EXPECT_DOUBLE_EQ(other->pageSetup().footerY(), 21.25);
    EXPECT_TRUE(wp::writeRtf(*other).contains("\\headery567\\footery425"));
}

TEST_F(Interop, HeaderAndNumbersComeFromTheFirstSectionThatHasThem) {
    const QByteArray footer = "{\\footer\\pard\\plain\\qr{\\field{\\*\\fldinst  PAGE }{\\fldrslt 1}}\\par}";
    struct Case {
        QByteArray sections;
        QString header;
        bool numbers;
        bool firstPage;
        int alignment;
    } const cases[] = {
        // A bare cover, then chapters with running head and numbers: the cover stays bare.
        {"\\sectd{\\header\\pard\\plain\\par}cover\\sect\\sectd\\sbkpage{\\header\\pard\\plain "
         "\\'b1\\'ea\\'ca\\'e9\\par}" + footer + "chapter\\par",
         QStringLiteral("标书"), true, false, 2},
        // The first section has them and says its first page is different.
        {"\\sectd\\titlepg{\\header\\pard\\plain head\\par}" + footer + "a\\sect\\sectd b\\par",
         QStringLiteral("head"), true, false, 2},
        // The first section has them on every page; a later \titlepg does not count.
        {"\\sectd{\\header\\pard\\plain head\\par}" + footer +
         "a\\sect\\sectd\\titlepg{\\header\\pard\\plain other\\par}b\\par",
         QStringLiteral("head"), true, true, 2},
        // Word's \chpgn in a later section's footer.
        {"a\\sect\\sectd{\\footer\\pard\\plain\\qc\\chpgn\\par}b\\par", QString(), true, false, 1},
    };
    for (const Case& c : cases) {
        auto doc = open(kHead + c.sections + "}");
        auto back = reopen(*doc);
        for (Document* d : {doc.get(), back.get()}) {
            EXPECT_EQ(d->headerText(), c.header) << c.sections.constData();
            EXPECT_EQ(d->pageNumbers(), c.numbers) << c.sections.constData();
            EXPECT_EQ(d->firstPageNumber(), c.firstPage) << c.sections.constData();
            EXPECT_EQ(d->pageNumberAlignment(), c.alignment) << c.sections.constData();
        }
    }
}

TEST_F(Interop, ContentsEntriesAndNestedTablesFlattenCleanly) {
    // LibreOffice's contents: "Contents n" styles, the last entry's \par outside the field.
    const QByteArray toc = kHead +
        "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 Heading 1;}{\\s20\\sbasedon0 Contents 1;}"
        "{\\s21\\sbasedon0 Contents 2;}}"
        "{\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt \\pard\\plain\\s20\\f1 One\\tab 1\\par"
        "\\pard\\plain\\s21\\f1 Two\\tab 2}}\\par"
        "\\pard\\plain\\s1 One\\par"
        "\\pard\\plain {after}\\qc\\par}";  // set after the text, still the paragraph's
    auto doc = open(toc);
    auto back = reopen(*doc);
    for (Document* d : {doc.get(), back.get()}) {
        ASSERT_EQ(d->Range().Text(), QStringLiteral("One\t1\rTwo\t2\rOne\rafter\r"));
        EXPECT_EQ(d->Paragraphs().Item(4).Format().Alignment(), wp::wdAlignParagraphCenter);
        const QTextBlock first = d->textDocument()->begin();
        EXPECT_EQ(first.blockFormat().intProperty(wp::kTocLevel), 1);
        EXPECT_EQ(first.next().blockFormat().intProperty(wp::kTocLevel), 2);
        EXPECT_FALSE(first.next().next().blockFormat().hasProperty(wp::kTocLevel));
        EXPECT_EQ(d->Paragraphs().Item(3).Style(), wp::wdStyleHeading1);
    }

    // LibreOffice's nested table: a row of [A + nested table (n1 | n2)] [C]. The outer table
    // stays a table; the nested one's row reads as one paragraph of the outer cell.
    const QByteArray nested = kHead +
        "\\trowd\\cellx973\\cellx1304\\pard\\plain\\intbl A\\par"
        "\\pard\\plain\\intbl\\itap2 n1\\nestcell\\pard\\plain\\intbl\\itap2 n2\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx421\\cellx872\\nestrow}{\\nonesttables\\par}"
        "\\pard\\plain\\intbl \\cell\\trowd\\cellx973\\cellx1304\\pard\\plain\\intbl C\\cell\\cell\\row"
        "\\pard\\plain after\\par}";
    EXPECT_EQ(open(nested)->Range().Text(), QStringLiteral("\rA\rn1\tn2\aC\aafter\r"));
}

TEST_F(Interop, ReadersLetInNothingTheWritersDrop) {
    // Control characters from \u or \'hh; a picture whose bytes are not what its word says
    // stays in its place (framed) and goes back as it came, where other readers skip it.
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    const QByteArray rtf = kHead +
        "\\pard\\plain a\\u12?b\\'0cc\\u13?d\\u8233?e\\uc0\\u65532 f\\u9 g"
        "{\\pict\\pngblip\\picw2\\pich2 474946383961}"
        "{\\pict\\jpegblip\\picw2\\pich2 " + png.toHex() + "}\\par}";
    auto doc = open(rtf);
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("abcdef\tg//\r"));
    auto back = reopen(*doc);
    EXPECT_EQ(back->Range().Text(), doc->Range().Text());
    EXPECT_TRUE(wp::writeRtf(*back).contains("{\\*\\keptpict{\\pict\\pngblip\\picw2\\pich2\\picwgoal30\\pichgoal30\n474946383961\n}}"));

    // UTF-16 text with a lone surrogate: replaced on the way in, so the save keeps it.
    QByteArray utf16("\xFF\xFE", 2);
    for (char16_t u : {char16_t(u'x'), char16_t(0xD800), char16_t(u'y'), char16_t(0xD83D),
                       char16_t(0xDE00), char16_t(0xDC00)}) {
        utf16 += char(u & 0xFF);
        utf16 += char(u >> 8);
    }
    const QString text = writeFile(dir_, QStringLiteral("u16.txt"), utf16);
    Document plain;
    plain.Open(text);
    const QString expected = QStringLiteral("x\uFFFDy") + QString::fromUcs4(U"\U0001F600") +
                             QStringLiteral("\uFFFD\r");
    EXPECT_EQ(plain.Range().Text(), expected);
    const QString saved = dir_.filePath(QStringLiteral("saved.txt"));
    plain.SaveAs(saved);
    Document again;
    again.Open(saved);
    EXPECT_EQ(again.Range().Text(), expected);  // the last line break ends the last paragraph
    const QString savedAgain = dir_.filePath(QStringLiteral("saved2.txt"));
    again.SaveAs(savedAgain);
    QFile a(saved), b(savedAgain);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), a.readAll());
}

TEST_F(Interop, EachRunKeepsItsOwnFormatOnReopen) {
    // "a" plain, "b" bold and red, the paragraph mark bold and red too.
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("ab"));
    doc.Range(1, 3).Font().SetBold(1);
    doc.Range(1, 3).Font().SetColorIndex(6);
    auto back = reopen(doc);
    EXPECT_EQ(back->Range(0, 1).Font().Bold(), 0);
    EXPECT_EQ(back->Range(0, 1).Font().ColorIndex(), 0);
    EXPECT_NE(back->Range(1, 2).Font().Bold(), 0);
    EXPECT_EQ(back->Range(1, 2).Font().ColorIndex(), 6);
    EXPECT_NE(back->Range(2, 3).Font().Bold(), 0);
}

TEST(PlainText, SavesGbkWhenEveryCharacterHasAGbkFormElseUtf8) {
    QTemporaryDir dir;
    struct Case {
        QString text;
        QByteArray bytes;
    } const cases[] = {
        {QStringLiteral("面积€1"), QByteArray("\xC3\xE6\xBB\xFD\x80" "1\r\n")},
        {QStringLiteral("面积m²"), QByteArray("\xEF\xBB\xBF\xE9\x9D\xA2\xE7\xA7\xAF" "m\xC2\xB2\r\n")},
        // In GBK "一" is D2 BB, which an unmarked file would read back as UTF-8 "һ".
        {QStringLiteral("ab\r一"), QByteArray("\xEF\xBB\xBF" "ab\r\n\xE4\xB8\x80\r\n")},
        // Plain text that begins as an RTF file does.
        {QStringLiteral("{\\rtf1"), QByteArray("\xEF\xBB\xBF" "{\\rtf1\r\n")},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.Range().InsertAfter(c.text);
        const QString name = dir.filePath(QStringLiteral("t.txt"));
        doc.SaveAs(name);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);
        Document back;
        back.Open(name);
        EXPECT_EQ(back.Range().Text(), c.text + QStringLiteral("\r"));  // what was saved, no more
    }
}

TEST(SaveFailure, AShortWriteKeepsTheOldFileAndSaysWhy) {
    // A file-size limit stands in for a full disk: the write is buffered, so the failure
    // shows only when the file is flushed.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("section.rtf"));
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    Document doc;
    doc.Range().InsertAfter(QString(3000, QChar(0x5B57)));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        doc.SaveAs(name);
    } catch (const wp::WordError& e) {
        message = e.message();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法保存文件“%1”：文件超过了允许的大小").arg(name)))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("Unknown error")));
    QFile kept(name);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_FALSE(doc.Saved());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("section.rtf")});
}

TEST(SaveFailure, ALongDocumentIsWrittenInPartsAsOneWholeOrNotAtAll) {
    // Some 3 MB of RTF: saved, the file holds exactly the writer's bytes; a limit reached after
    // the first megabyte has gone out keeps the old file all the same.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("bid.rtf"));
    Document doc;
    QString text;
    for (int i = 0; i < 2500; ++i) text += QString(150, QChar(0x5B57 + i % 40)) + QStringLiteral("\r");
    doc.Range().InsertAfter(text);
    doc.Range(0, 10).Font().SetBold(1);
    const QByteArray bytes = wp::writeRtf(doc);
    ASSERT_GT(bytes.size(), 3 << 20);
    for (const rlim_t limit : {rlim_t(0), rlim_t(1536) << 10}) {
        doc.SetSaved(false);
        QFile::remove(name);
        {
            QFile old(name);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        if (limit > 0) small.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            doc.SaveAs(name);
        } catch (const wp::WordError&) {
            failed = true;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(failed, limit > 0) << limit;
        EXPECT_EQ(doc.Saved(), limit == 0) << limit;
        EXPECT_TRUE(file.readAll() == (limit > 0 ? QByteArray("old") : bytes)) << limit;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bid.rtf")});
    }
}
