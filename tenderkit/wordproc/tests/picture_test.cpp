// Pictures in RTF as other word processors write them: kept with their bytes and size, drawn
// on the page and in the editor, and written back in their own form.
#include "canvas.h"
#include "emf_record.h"
#include "fileformats.h"
#include "paginator.h"
#include "docpicture.h"
#include "testfiles.h"
#include "textops.h"
#include "wordeditor.h"
#include "wordproc.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A 32 x 16 pixel enhanced metafile filled red.
const QByteArray kEmf = QByteArray::fromHex(
    "01000000" "58000000"                           // header record, 88 bytes
    "00000000" "00000000" "1f000000" "0f000000"     // bounds (0, 0, 31, 15) pixels
    "00000000" "00000000" "4f030000" "a7010000"     // frame (0, 0, 847, 423) 0.01 mm
    "20454d46" "00000100" "b4000000" "06000000"     // " EMF", version, 180 bytes, 6 records
    "0200" "0000" "00000000" "00000000" "00000000"  // 2 handles, no description, no palette
    "80070000" "a0050000" "fc010000" "7d010000"     // reference 1920 x 1440 px, 508 x 381 mm
    "27000000" "18000000" "01000000"                // create brush 1:
    "00000000" "ff000000" "00000000"                //   solid, red
    "25000000" "0c000000" "01000000"                // select brush 1
    "25000000" "0c000000" "08000080"                // select the null pen
    "2b000000" "18000000" "00000000" "00000000" "21000000" "11000000"  // rectangle filling 32 x 16
    "0e000000" "14000000" "00000000" "10000000" "14000000");           // end of file

// A Windows metafile as RTF holds it (no placeable header): a 200 x 100 window filled blue.
const QByteArray kWmf = QByteArray::fromHex(
    "0100" "0900" "0003" "2c000000" "0100" "07000000" "0000"  // header: 44 words, 1 object
    "04000000" "0301" "0800"                  // set map mode: anisotropic
    "05000000" "0b02" "0000" "0000"           // set window origin (0, 0)
    "05000000" "0c02" "6400" "c800"           // set window extent 200 x 100 (y, x)
    "07000000" "fc02" "0000" "0000ff00" "0000"  // create brush: solid, blue
    "04000000" "2d01" "0000"                  // select object 0
    "07000000" "1b04" "6500" "c900" "0000" "0000"  // rectangle (0, 0, 201, 101)
    "03000000" "0000");                       // end of file

// A 2 x 2 device-independent bitmap: top row red, green; bottom row blue, white.
const QByteArray kDib = QByteArray::fromHex(
    "28000000" "02000000" "02000000" "0100" "1800"  // info header: 2 x 2, 24 bits
    "00000000" "10000000" "00000000" "00000000" "00000000" "00000000"
    "ff0000" "ffffff" "0000"                        // bottom row: blue, white, padding
    "0000ff" "00ff00" "0000");                      // top row: red, green, padding

// A 16 x 4 monochrome device bitmap: the left half white on the top two rows, the right half
// white on the bottom two.
const QByteArray kDdb = QByteArray::fromHex("ff00" "ff00" "00ff" "00ff");

using wptest::writeFile;

std::vector<QTextImageFormat> picturesOf(const QTextDocument* doc) {
    std::vector<QTextImageFormat> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int k = 0; k < it.fragment().length(); ++k)
                    out.push_back(it.fragment().charFormat().toImageFormat());
    return out;
}

QImage drawn(const QTextImageFormat& f, QSize size, const QTextDocument* doc = nullptr) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    wp::drawPicture(p, QRectF(0, 0, size.width(), size.height()), f, doc);
    return img;
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

struct Ink {
    QPointF at;  // relative to the picture
    QColor colour;
};

struct PictureCase {
    const char* name;
    QByteArray rtf;      // the picture's group as the other program writes it
    QByteArray bytes;    // what must be kept
    const char* form;    // the words it is written back with, before its goal
    double width, height;  // points
    std::vector<Ink> ink;
    const char* written = nullptr;   // how it is written when not in its own form
    const char* backForm = nullptr;  // its form read back then
};

QByteArray hex(const QByteArray& b) { return b.toHex(); }

// A red PNG of 60 x 30 pixels shown 60 x 30 points, as an RTF picture.
QByteArray redPict() {
    QImage red(60, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    return "{\\pict\\picw60\\pich30\\picwgoal1200\\pichgoal600\\pngblip " + hex(png) + "}";
}

std::vector<PictureCase> pictureCases() {
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255),
        black(0, 0, 0);
    std::vector<PictureCase> v;
    // Word: the drawing as EMF, a Windows metafile for older readers beside it.
    v.push_back({"word emf",
                 "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}"
                 "{\\sp{\\sn fLine}{\\sv 0}}}\\picscalex100\\picscaley100\\piccropl0\\piccropr0"
                 "\\piccropt0\\piccropb0\\picw847\\pich423\\picwgoal1200\\pichgoal600\\emfblip"
                 "\\bliptag-1283437311{\\*\\blipuid b3806c01e8bbd1d4fc3e6e3c08d1f0d1}" +
                     hex(kEmf) + "}}{\\nonshppict{\\pict\\picscalex100\\picscaley100\\picw847"
                 "\\pich423\\picwgoal1200\\pichgoal600\\wmetafile8\\bliptag1 " + hex(kWmf) + "}}",
                 kEmf, "\\emfblip\\picw847\\pich423", 60, 30,
                 {{{0.5, 0.5}, red}, {{0.05, 0.9}, red}}});
    // LibreOffice: the goal of the metafile's pixels, scaled up to the size shown.
    v.push_back({"libreoffice emf",
                 "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzDescription}{\\sv }}{\\sp{\\sn wzName}"
                 "{\\sv }}}\\picscalex498\\picscaley500\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
                 "\\picw32\\pich16\\picwgoal481\\pichgoal240\\emfblip\n" + hex(kEmf) + "}}"
                 "{\\nonshppict{\\pict\\picw32\\pich16\\picwgoal481\\pichgoal240\\wmetafile8\n" +
                     hex(kWmf) + "}}",
                 kEmf, "\\emfblip\\picw32\\pich16", 119.769, 60,
                 {{{0.5, 0.5}, red}, {{0.95, 0.95}, red}}});
    // Floating pictures come in their shape's place. Word adds the picture again as the
    // shape's result, for older readers.
    v.push_back({"word floating emf",
                 "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2400\\shpbottom1200\\shpbxcolumn"
                 "\\shpbypara\\shpwr3\\shpz0\\shplid1026{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv "
                 "{\\pict\\picscalex100\\picscaley100\\picw847\\pich423\\picwgoal1200\\pichgoal600\\emfblip"
                 "\\bliptag255{\\*\\blipuid 0123}" + hex(kEmf) + "}}}{\\sp{\\sn pictureGray}{\\sv 0}}}"
                 "{\\shprslt\\par\\pard\\ql\\itap0 {\\pict\\picw847\\pich423\\picwgoal1200\\pichgoal600"
                 "\\wmetafile8 " + hex(kWmf) + "}\\par}}",
                 kEmf, "\\emfblip\\picw847\\pich423", 60, 30, {{{0.5, 0.5}, red}}});
    v.push_back({"libreoffice floating emf",
                 "{\\shp{\\*\\shpinst\\shpwr2\\shpwrk3\\shpbypara\\shpbyignore\\shptop0\\shpbottom1134"
                 "\\shpbxcolumn\\shpbxignore\\shpleft3685\\shpright5953{\\sp{\\sn shapeType}{\\sv 75}}"
                 "{\\sp{\\sn wzDescription}{\\sv }}{\\sp{\\sn wzName}{\\sv }}{\\sp{\\sn pib}{\\sv {\\pict"
                 "\\picscalex378\\picscaley378\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picw32\\pich16"
                 "\\picwgoal600\\pichgoal300\\emfblip\n" + hex(kEmf) + "}}}}}",
                 kEmf, "\\emfblip\\picw32\\pich16", 113.4, 56.7, {{{0.5, 0.5}, red}}});
    // LibreOffice: a Windows metafile scaled to half its goal.
    v.push_back({"libreoffice wmf",
                 "{\\*\\shppict{\\pict\\picscalex50\\picscaley50\\piccropl0\\piccropr0\\piccropt0"
                 "\\piccropb0\\picw7056\\pich3528\\picwgoal4000\\pichgoal2000\\wmetafile8\n" +
                     hex(kWmf) + "}}",
                 kWmf, "\\wmetafile8\\picw7056\\pich3528", 100, 50,
                 {{{0.5, 0.5}, blue}, {{0.9, 0.2}, blue}}});
    v.push_back({"device-independent bitmap",
                 "{\\pict\\picw2\\pich2\\picwgoal600\\pichgoal600\\dibitmap0 " + hex(kDib) + "}",
                 kDib, "\\dibitmap0\\picw2\\pich2", 30, 30,
                 {{{0.25, 0.25}, red}, {{0.75, 0.25}, green}, {{0.25, 0.75}, blue}, {{0.75, 0.75}, white}}});
    // No goal: the extent in pixels gives the size.
    v.push_back({"monochrome device bitmap",
                 "{\\pict\\wbitmap0\\picw16\\pich4\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 " +
                     hex(kDdb) + "}",
                 kDdb, "\\wbitmap0\\picw16\\pich4\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2", 12, 3,
                 {{{0.2, 0.1}, white}, {{0.8, 0.1}, black}, {{0.2, 0.9}, black}, {{0.8, 0.9}, white}},
                 "{\\pict\\dibitmap0\\picw16\\pich4\\picwgoal", "\\dibitmap0\\picw16\\pich4"});
    // Bytes nothing here draws: kept in an empty frame of their size.
    v.push_back({"macintosh picture",
                 "{\\pict\\macpict\\picw40\\pich20\\picwgoal400\\pichgoal200 00110102ff}",
                 QByteArray::fromHex("00110102ff"), "\\macpict\\picw40\\pich20", 20, 10,
                 {{{0.5, 0.5}, white}, {{0.0, 0.5}, QColor(128, 128, 128)}},
                 "{\\*\\keptpict{\\pict\\macpict\\picw40\\pich20\\picwgoal"});
    v.push_back({"damaged metafile",
                 "{\\pict\\emfblip\\picw706\\pich706\\picwgoal400\\pichgoal400 0100000058000000}",
                 QByteArray::fromHex("0100000058000000"), "\\emfblip\\picw706\\pich706", 20, 20,
                 {{{0.5, 0.5}, white}, {{0.5, 0.0}, QColor(128, 128, 128)}},
                 "{\\*\\keptpict{\\pict\\emfblip\\picw706\\pich706\\picwgoal"});
    return v;
}

}  // namespace

TEST(Pictures, EachFormIsKeptDrawnAndWrittenBackInItsOwnForm) {
    QTemporaryDir dir;
    for (const PictureCase& c : pictureCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 "
                               "\\'cb\\'ce\\'cc\\'e5;}}\\pard\\plain \\'cd\\'bc " + c.rtf + "\\par}";
        wp::Document doc;
        doc.Range().InsertFile(writeFile(dir, QStringLiteral("in.rtf"), rtf));
        EXPECT_EQ(doc.Range().Text(), QStringLiteral("图 /\r"));

        // Written and read again, the picture is the same. Other word processors read no
        // device bitmaps, and refuse a whole file for a picture they can't read.
        const QByteArray out = wp::writeRtf(doc);
        const QByteArray written = c.written ? QByteArray(c.written) : "{\\pict" + QByteArray(c.form) + "\\picwgoal";
        EXPECT_TRUE(out.contains(written)) << out.right(300).constData();
        wp::Document back;
        back.Open(writeFile(dir, QStringLiteral("out.rtf"), out));
        for (const wp::Document* d : {&doc, &back}) {
            const auto pics = picturesOf(d->textDocument());
            ASSERT_EQ(pics.size(), 1u);
            const QTextImageFormat& f = pics.front();
            // Within the twip the goal is written in.
            EXPECT_NEAR(f.width(), c.width, 0.025);
            EXPECT_NEAR(f.height(), c.height, 0.025);
            const bool changed = d == &back && c.backForm;
            if (!changed) {
                EXPECT_EQ(f.property(wp::kImageData).toByteArray(), c.bytes);
            }
            EXPECT_EQ(f.property(wp::kPictureForm).toByteArray(), QByteArray(changed ? c.backForm : c.form));

            const QImage img = drawn(f, QSize(80, 40));
            for (const Ink& ink : c.ink) {
                const QPoint p(std::min(79, int(ink.at.x() * 80)), std::min(39, int(ink.at.y() * 40)));
                EXPECT_TRUE(near(img.pixelColor(p), ink.colour))
                    << p.x() << "," << p.y() << " is " << img.pixelColor(p).name().toStdString();
            }
        }
    }
}

TEST(Pictures, HostileSizesAndCountsDrawAnEmptyFrame) {
    // Sizes and counts that claim more than the bytes hold, or more than anyone draws.
    const QByteArray bigDib = QByteArray::fromHex("28000000" "40420f00" "40420f00" "0100" "1800") +
                              QByteArray(30, '\0');
    struct Case {
        const char* name;
        QByteArray form;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"bitmap of a million squared", "\\dibitmap0", bigDib},
        {"bitmap header longer than its bytes", "\\dibitmap0", QByteArray::fromHex("ff000000")},
        {"device rows past the bytes", "\\wbitmap0\\picw16\\pich400\\wbmbitspixel1\\wbmwidthbytes2", kDdb},
        {"device row shorter than its pixels", "\\wbitmap0\\picw64\\pich2\\wbmbitspixel24\\wbmwidthbytes2", kDdb},
        {"device bitmap of a lost palette", "\\wbitmap0\\picw2\\pich2\\wbmbitspixel8\\wbmwidthbytes2", kDdb},
        {"metafile without a window or extent", "\\wmetafile8", kWmf.left(18)},
        {"metafile header only", "\\wmetafile8\\picw100\\pich100", QByteArray::fromHex("0100090000")},
        {"png that is not one", "\\pngblip", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextImageFormat f;
        f.setWidth(40);
        f.setHeight(20);
        f.setProperty(wp::kImageData, c.bytes);
        f.setProperty(wp::kPictureForm, c.form);
        const QImage img = drawn(f, QSize(40, 20));
        EXPECT_EQ(img.pixelColor(0, 10), QColor(128, 128, 128));
        EXPECT_EQ(img.pixelColor(20, 10), QColor(Qt::white));
    }
}

TEST(Pictures, AnEmfDrawingComesOutOnThePageAndInTheEditor) {
    // A section holding a drawing goes into a generated document through InsertFile.
    QTemporaryDir dir;
    const QByteArray section = "{\\rtf1\\ansi{\\*\\shppict{\\pict\\picw847\\pich423\\picwgoal2400"
                               "\\pichgoal1200\\emfblip " + hex(kEmf) + "}}\\par}";
    wp::Document bid;
    bid.Range().InsertAfter(QStringLiteral("第一章\r"));
    wp::Range at = bid.Range(bid.Range().End() - 1, bid.Range().End() - 1);
    at.InsertFile(writeFile(dir, QStringLiteral("section.rtf"), section));
    bid.SaveAs(dir.filePath(QStringLiteral("bid.rtf")));
    QFile saved(dir.filePath(QStringLiteral("bid.rtf")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\\emfblip\\picw847\\pich423\\picwgoal2400\\pichgoal1200"));

    // The printed page: the body at 2 dots per point holds a red drawing of 120 x 60 points.
    wp::Paginator& pages = bid.paginator();
    QImage page(int(pages.bodyWidth() * 2), int(pages.bodyHeight() * 2), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.scale(2, 2);
        pages.paintPage(&p, 0);
    }
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == qRgb(255, 0, 0)) ++red;
    EXPECT_NEAR(red, 240 * 120, 240 * 4);

    // The editor shows it at the screen's resolution.
    wp::WordContainer box;
    box.resize(700, 400);
    box.CreateObject();
    box.DoVerb();
    box.OleObject()->Range().InsertFile(dir.filePath(QStringLiteral("bid.rtf")));
    const QImage shot = box.editor()->textEdit()->viewport()->grab().toImage();
    int shown = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (near(shot.pixelColor(x, y), QColor(255, 0, 0))) ++shown;
    const double dpi = box.editor()->textEdit()->logicalDpiX();
    EXPECT_NEAR(shown, 120 * 60 * dpi / 72 * dpi / 72, 120 * dpi / 72 * 4);
}

TEST(Pictures, ProportionalSpacingAddsAShareOfTheTextsHeightBelowAPicture) {
    // Text, two pictures of 60 x 30 points and text, each a paragraph at 1.15 lines spaced 10
    // points after: a picture's line is its height and 15 % of the text's, the picture at its top.
    QTemporaryDir dir;
    const QByteArray pict = "{\\pict\\picw847\\pich423\\picwgoal1200\\pichgoal600\\emfblip " + hex(kEmf) + "}";
    const QByteArray para = "\\pard\\sl276\\slmult1\\sa200\\f0\\fs22 ";
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}" + para + "Text before.\\par" +
                           para + pict + "\\par" + para + pict + "\\par" + para + "Text after.\\par}";
    wp::Document doc;
    doc.Range().InsertFile(writeFile(dir, QStringLiteral("spaced.rtf"), rtf));
    ASSERT_EQ(doc.Range().Text(), QStringLiteral("Text before.\r/\r/\rText after.\r"));
    wp::Paginator& pages = doc.paginator();
    const double first = pages.locate(13).y, second = pages.locate(15).y, after = pages.locate(17).y;
    const double text = (first - 10) / 1.15;  // the first line's text height
    EXPECT_NEAR(second - first, 30 + 0.15 * text + 10, 0.5);
    EXPECT_NEAR(after - second, 30 + 0.15 * text + 10, 0.5);

    // Each picture is drawn at the top of its line.
    constexpr int dots = 4;
    QImage page(int(pages.bodyWidth() * dots), int(pages.bodyHeight() * dots), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.scale(dots, dots);
        pages.paintPage(&p, 0);
    }
    std::vector<int> tops;
    bool inside = false;
    for (int y = 0; y < page.height(); ++y) {
        bool red = false;
        for (int x = 0; x < page.width() && !red; ++x) red = page.pixel(x, y) == qRgb(255, 0, 0);
        if (red && !inside) tops.push_back(y);
        inside = red;
    }
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NEAR(tops[0] / double(dots), first, 0.5);
    EXPECT_NEAR(tops[1] / double(dots), second, 0.5);
}

// DejaVu Sans marked (OS/2 USE_TYPO_METRICS) to lay its lines with its typographic metrics,
// ascender 0.76, descender 0.24 and line gap 0.2 em, where its own lines are 1.164 em; renamed
// "TypoVu Sans". No Chinese face installed here carries the mark. Empty when there is no
// DejaVu Sans.
QString typographicFamily() {
    static const QString family = [] {
        QProcess match;
        match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("DejaVu Sans")});
        match.waitForFinished(10000);
        QFile file(QString::fromLocal8Bit(match.readAllStandardOutput()));
        if (!file.fileName().endsWith(QLatin1String("DejaVuSans.ttf")) || !file.open(QIODevice::ReadOnly)) return QString();
        QByteArray font = file.readAll();
        const int tables = qFromBigEndian<quint16>(font.constData() + 4);
        for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
            const char* entry = font.constData() + 12 + 16 * i;
            if (QByteArray(entry, 4) != "OS/2") continue;
            const qsizetype selection = qFromBigEndian<quint32>(entry + 8) + 63;  // low byte of fsSelection
            if (selection < font.size()) font[selection] = char(font[selection] | 0x80);
        }
        auto utf16 = [](const char* s) {
            QByteArray out;
            for (; *s; ++s) out.append('\0').append(*s);
            return out;
        };
        for (const char* name : {"DejaVu Sans", "DejaVuSans"}) {
            QByteArray renamed(name);
            renamed.replace("DejaVu", "TypoVu");
            font.replace(QByteArray(name), renamed);
            font.replace(utf16(name), utf16(renamed.constData()));
        }
        const int id = QFontDatabase::addApplicationFontFromData(font);
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

TEST(Pictures, LinesOfAFontAskingForItsTypographicMetricsAreAsTallAsLibreOfficeMakesThem) {
    // A line of text at 11 points and 1.15 lines, 10 points after, then a picture of 60 x 30
    // points, then a line of text. LibreOffice 7.4 printed these (the marked font installed for
    // it): the baselines of the two lines and the picture's top below the body's top. The plain
    // font keeps Qt's lines.
    struct Case {
        const char* family;
        double baseline, pictureTop, afterBaseline;
    } cases[] = {{"TypoVu Sans", 10.6, 25.1, 77.8}, {"DejaVu Sans", 10.2, 24.65, 77.0}};
    const QByteArray para = "\\pard\\sl276\\slmult1\\sa200\\f0\\fs22 ";
    const QByteArray pict = redPict();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        if (c.family == QLatin1String("TypoVu Sans") && typographicFamily() != QLatin1String(c.family))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        QTemporaryDir dir;
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss " + QByteArray(c.family) + ";}}" + para +
                               "TEXT BEFORE THE PICTURE\\par" + para + pict + "\\par" + para + "TEXT AFTER\\par}";
        wp::Document doc;
        doc.Range().InsertFile(writeFile(dir, QStringLiteral("typo.rtf"), rtf));
        wp::Paginator& pages = doc.paginator();
        EXPECT_NEAR(pages.locate(24).y, c.pictureTop, 0.5);
        // The last line is the first one's font and size: its baseline as far down its box.
        EXPECT_NEAR(pages.locate(26).y + c.baseline, c.afterBaseline, 0.5);

        constexpr int dots = 4;
        QImage page(int(pages.bodyWidth() * dots), int(pages.bodyHeight() * dots), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            p.scale(dots, dots);
            pages.paintPage(&p, 0);
        }
        // The capitals stand on the baseline; the picture starts at its line's top.
        int inkEnd = -1, redTop = -1;
        for (int y = 0; y < page.height() && redTop < 0; ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb px = page.pixel(x, y);
                if (px == qRgb(255, 0, 0)) {
                    redTop = y;
                    break;
                }
                if (qGray(px) < 128) inkEnd = y + 1;
            }
        EXPECT_NEAR(inkEnd / double(dots), c.baseline, 0.5);
        EXPECT_NEAR(redTop / double(dots), c.pictureTop, 0.5);
    }
}

TEST(Pictures, APictureAfterALineOfSongtiSitsWhereLibreOfficePutsIt) {
    // Chinese text in 宋体 at 11 points and 1.15 lines, 10 points after, then a picture of
    // 60 x 30 points. LibreOffice 7.4 printed this file with the same Noto CJK stand-in for
    // 宋体: the picture's top 28.1 points below the body's top.
    const wptest::ProgramFonts fonts;
    const QByteArray para = "\\pard\\plain\\sl276\\slmult1\\sa200\\f0\\fs22 ";
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}" + para +
                           "\\'cd\\'bc\\'c7\\'b0\\'ce\\'c4\\'d7\\'d6\\par" + para +
                           redPict() + "\\par" + para +
                           "\\'cd\\'bc\\'ba\\'f3\\'ce\\'c4\\'d7\\'d6\\par}";
    QTemporaryDir dir;
    wp::Document doc;
    doc.Range().InsertFile(writeFile(dir, QStringLiteral("songti.rtf"), rtf));
    ASSERT_EQ(doc.Range().Text(), QStringLiteral("图前文字\r/\r图后文字\r"));
    EXPECT_NEAR(doc.paginator().locate(5).y, 28.1, 1.0);
}

TEST(Pictures, APictureCopiedAndPastedInTheEditorIsTheSamePicture) {
    QTemporaryDir dir;
    wp::WordContainer box;
    box.resize(700, 400);
    box.CreateObject();
    box.DoVerb();
    wp::Document* doc = box.OleObject();
    doc->Range().InsertFile(writeFile(dir, QStringLiteral("in.rtf"),
        "{\\rtf1\\ansi{\\pict\\wmetafile8\\picw7056\\pich3528\\picwgoal2000\\pichgoal1000 " + hex(kWmf) + "}\\par}"));
    QTextEdit* edit = box.editor()->textEdit();
    QTextCursor c(doc->textDocument());
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    edit->copy();
    c.setPosition(1);
    edit->setTextCursor(c);
    edit->paste();
    const auto pics = picturesOf(doc->textDocument());
    ASSERT_EQ(pics.size(), 2u);
    const QByteArray out = wp::writeRtf(*doc);
    EXPECT_EQ(out.count("{\\pict\\wmetafile8\\picw7056\\pich3528\\picwgoal2000\\pichgoal1000"), 2) << out.constData();
    // Qt's clipboard keeps only the picture's name and size; the rest is found by the name.
    const QImage img = drawn(pics.back(), QSize(40, 20), doc->textDocument());
    EXPECT_TRUE(near(img.pixelColor(20, 10), QColor(0, 0, 255)));
}

TEST(Pictures, APictureTakesItsWidthOnItsLine) {
    // After Chinese text as after Latin the text goes on past the picture; alone on a centred
    // line a wide picture is in the middle; in an indented paragraph it starts at the indent.
    for (const QByteArray& before : {QByteArray("A "), QByteArray("\\'cd\\'bc "), QByteArray("\\qc "),
                                     QByteArray("\\li1000 ")}) {
        SCOPED_TRACE(before.constData());
        const bool centred = before.startsWith("\\qc");
        const int width = centred ? 300 : 60;
        QTemporaryDir dir;
        wp::Document doc;
        doc.Range().InsertFile(writeFile(dir, QStringLiteral("in.rtf"),
            "{\\rtf1\\ansi\\ansicpg936 " + before + "{\\pict\\emfblip\\picwgoal" +
                QByteArray::number(width * 20) + "\\pichgoal600 " +
                hex(kEmf) + (centred ? "}\\par}" : "}WWWW\\par}")));
        wp::Paginator& pages = doc.paginator();
        QImage page(int(pages.bodyWidth()), int(pages.bodyHeight()), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            pages.paintPage(&p, 0);
        }
        int redLeft = page.width(), redRight = -1, redTop = page.height(), inkRight = -1, red = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c == QColor(255, 0, 0)) {
                    ++red;
                    redLeft = std::min(redLeft, x);
                    redRight = std::max(redRight, x);
                    redTop = std::min(redTop, y);
                } else if (c.lightness() < 128) {
                    inkRight = std::max(inkRight, x);
                }
            }
        EXPECT_EQ(redRight - redLeft, width - 1);
        EXPECT_EQ(red, width * 30);  // whole: its top is the line's, not above the body
        if (centred) EXPECT_NEAR(redLeft, (page.width() - width) / 2.0, 1.5);
        else EXPECT_GT(inkRight, redRight + 20);  // four letters of the body font past the picture
        if (before.startsWith("\\li")) {
            EXPECT_NEAR(redLeft, 50, 1.5);
        }
    }
}

TEST(Pictures, MetafilesPrintNoFinerThanAnOfficePrinter) {
    // A one-pixel line of a drawing an inch wide, printed at 1200 dots per inch, is as wide
    // as at 300: a device pixel of a 1200 dpi printer is too thin to see.
    TEmfRecorder rec(QSize(96, 96));
    {
        TCanvas canvas(rec);
        canvas.MoveTo(48, 0);
        canvas.LineTo(48, 96);
    }
    QTextImageFormat f;
    f.setWidth(72);
    f.setHeight(72);
    f.setProperty(wp::kImageData, rec.Finish());
    f.setProperty(wp::kPictureForm, QByteArray("\\emfblip"));
    QImage page(1200, 1200, QImage::Format_RGB32);
    page.setDotsPerMeterX(47244);
    page.setDotsPerMeterY(47244);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        wp::drawPicture(p, QRectF(0, 0, 1200, 1200), f);
    }
    int ink = 0;
    for (int x = 0; x < page.width(); ++x)
        if (page.pixelColor(x, 600).lightness() < 128) ++ink;
    EXPECT_GE(ink, 3);
    EXPECT_LE(ink, 6);
}

TEST(Pictures, APictureInADocumentFilledBeforeTheEditorShowsItSitsOnItsOwnLine) {
    // Generation fills the document before any editor shows it: the editor's first layout must
    // size the picture as it draws it, or the picture overlaps the text above it.
    QTemporaryDir dir;
    const QByteArray section = "{\\rtf1\\ansi{\\*\\shppict{\\pict\\picw847\\pich423\\picwgoal2400"
                               "\\pichgoal1200\\emfblip " + hex(kEmf) + "}}\\par}";
    wp::WordContainer box;
    box.resize(700, 400);
    box.CreateObject();
    wp::Document& bid = *box.OleObject();
    QString text;
    for (int i = 0; i < 40; ++i) text += QStringLiteral("第一章第一节\r");
    bid.Range().InsertAfter(text);
    bid.Range(bid.Range().End() - 1, bid.Range().End() - 1)
        .InsertFile(writeFile(dir, QStringLiteral("section.rtf"), section));
    bid.Range(bid.Range().End() - 1, bid.Range().End() - 1).InsertAfter(text);
    box.DoVerb();
    box.show();
    QTextEdit* edit = box.editor()->textEdit();
    QTextDocument* doc = edit->document();
    const QTextBlock picture = doc->findBlockByNumber(40);
    edit->setTextCursor(QTextCursor(picture));
    edit->ensureCursorVisible();
    QCoreApplication::processEvents();

    const QImage shot = edit->viewport()->grab().toImage();
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (near(shot.pixelColor(x, y), QColor(255, 0, 0))) {
                if (top < 0) top = y;
                bottom = y;
            }
    const QRectF line = doc->documentLayout()->blockBoundingRect(picture)
                            .translated(0, -edit->verticalScrollBar()->value());
    const double dpi = edit->logicalDpiX();
    EXPECT_NEAR(top, line.top(), 1);
    EXPECT_NEAR(bottom - top + 1, 60 * dpi / 72, 2);
    EXPECT_GE(line.height(), 60 * dpi / 72);
}
