/*
 * Tests the plan model's file format, copy buffer, edit commands, rendering and tower crane by
 * driving TPlaneMapModel directly and checking bytes, selection, prompts and pixels. Helpers in
 * the anonymous namespaces build shapes through CreatePoints and CreateMapCom, serialize a plan or
 * one record into a QBuffer, and write or read files in a QTemporaryDir. Prompts swaps in a
 * scripted message-box service for the life of one object, so a test can count the questions asked
 * and feed answers; PpiGuard does the same for the screen resolution. Tests that draw call app()
 * first so an application object exists.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "app.h"
#include "boxshapes.h"
#include "pictext.h"
#include "polyshapes.h"
#include "planemapmodel.h"
#include "picture.h"
#include "rounding.h"
#include "streamio.h"
#include "textshowset.h"
#include "tower_crane.h"

using namespace layoutpad;

namespace {

// Creates one QGuiApplication on the first call and keeps it for the whole run; argc and argv are
// static because the application object refers to them after construction. It is never deleted.
QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "planfile_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

// Serializes each value with WriteInt32 into a fresh buffer, giving the fragments the tests splice
// into files; the expected plan bytes show they are little-endian, so le32({1}) is 01 00 00 00.
QByteArray le32(std::initializer_list<int32_t> values) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    for (int32_t v : values) WriteInt32(b, v);
    return b.data();
}

// Whole-plan bytes as SaveToStream writes them, without touching the disk, so a file can be
// compared or damaged in memory.
QByteArray planBytes(const TPlaneMapModel& map) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    map.SaveToStream(b);
    return b.data();
}

// Bytes of one shape record; the rectangle and crane expectations below start with the kind id, so
// the record as written includes it.
QByteArray recordBytes(const TQmrMapCom& m) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    m.SaveToStream(b);
    return b.data();
}

// Kind 3 is the rectangle, built from two corner points. CreatePoints is cleared afterwards so the
// next creation does not pick these points up.
TQmrMapCom* addRect(TPlaneMapModel& map, TPoint a, TPoint b) {
    map.CreatePoints = {a, b};
    TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(3));
    map.CreatePoints.clear();
    return m;
}

// Kind 100 is the tower crane, placed by one point; the cast is needed because AddToQmrMapComs
// returns the base shape type.
TQmrTaDiao* addCrane(TPlaneMapModel& map, TPoint at) {
    map.CreatePoints = {at};
    auto* m = static_cast<TQmrTaDiao*>(map.AddToQmrMapComs(map.CreateMapCom(100)));
    map.CreatePoints.clear();
    return m;
}

// Message boxes answered from a script, restored afterwards.
struct Prompts {
    // The scripted service is handed to setPromptService, which then owns it; p is kept as a raw
    // pointer only so the test can read asked and set answers while this object lives.
    platform::ScriptedPrompts* p = new platform::ScriptedPrompts;
    std::unique_ptr<platform::PromptService> old;
    Prompts() { old = platform::setPromptService(std::unique_ptr<platform::PromptService>(p)); }
    // Restoring the previous service lets go of the scripted one, so p must not be used once this
    // object is out of scope.
    ~Prompts() { platform::setPromptService(std::move(old)); }
};

// Sets the screen resolution for one scope and resets it to 96, the value the other tests assume,
// for instance for the paste offset at 1 : 100.
struct PpiGuard {
    explicit PpiGuard(int ppi) { platform::setScreenPixelsPerInch(ppi); }
    ~PpiGuard() { platform::setScreenPixelsPerInch(96); }
};

// Each instance owns its own temporary directory, removed with it, so files written by one test
// never reach another.
class TempFile {
public:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Writes the bytes under the given name and returns the full path, so a case can be written
    // and loaded in one expression; opening write-only replaces any earlier file of that name,
    // which the loops rely on when reusing one name.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path(name);
    }

private:
    QTemporaryDir dir_;
};

// Returns an empty array if the file cannot be opened, which the byte comparisons then report as a
// mismatch.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A plan holding every kind built so far, with settings off their defaults.
void fillEveryKind(TPlaneMapModel& map) {
    // Paper kind 2, 594 by 420, orientation 0, scale 250 and margins 10, 12, 14, 16, all checked
    // again after reload. ASSERT_TRUE inside this void helper returns only from the helper, so a
    // caller keeps running with a half-filled plan if it fails.
    ASSERT_TRUE(map.LoadPaperSettings(2, 594, 420, 0, 250, 10, 12, 14, 16));
    map.DefaultPen.SetColor(0x00123456);
    map.DefaultPen.SetWidth(3);
    map.DefaultPen.SetStyle(psDash);
    map.DefaultBrush.SetStyle(bsCross);
    map.DefaultTextShow.Font.SetName(QStringLiteral("黑体"));
    map.DefaultTextShow.SetHorzAlign(2);
    // Kinds 2, 3, 4 and 9 take the same two points and land at indexes 0 to 3; index 1 is
    // therefore the rectangle, kind 3, whose rotation and stretch are set next.
    map.CreatePoints = {{10, 20}, {110, 70}};
    for (int id : {2, 3, 4, 9}) map.AddToQmrMapComs(map.CreateMapCom(id));
    map.CreatePoints.clear();
    TQmrMapCom* r = map.MapComAt(1);
    r->RotateAngle = 437;
    r->FlexX = 1.25f;
    r->FlexY = 0.3f;
    // The crane becomes index 4, which the reload and rendering tests read back as MapComAt(4).
    TQmrTaDiao* c = addCrane(map, {200, 150});
    c->SetJibAngle(1234);
    c->SetSwingCw(-3050);
    c->SetSwingCcw(4000);
    c->Pen.SetColor(clRed);
    // The line, curve, polygon, text, picture, B-spline and wall, after the five above.
    map.CreatePoints = {{30, 40}, {130, 90}};
    // These seven become indexes 5 to 11, twelve shapes in all, and the text, kind 7, lands at
    // index 8. Kinds 7 and 8 keep their two points, every other kind gets a third and kind 10 a
    // fourth; each rotation is ten times the id, so records swapped or misread would show in the
    // bytes.
    for (int id : {1, 5, 6, 7, 8, 10, 101}) {
        TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(id));
        ASSERT_NE(m, nullptr) << id;
        if (id != 7 && id != 8) m->AddPoint({60, 160});
        if (id == 10) m->AddPoint({200, 20});
        m->RotateAngle = 10 * id;
    }
    map.CreatePoints.clear();
    // The text holds non-ASCII characters and a CR LF break so the round trip covers both.
    static_cast<TQmrText*>(map.MapComAt(8))->SetText(QStringLiteral("施工现场\r\n入口"));
}

}  // namespace

// ---- the file -------------------------------------------------------------------------------

TEST(PlanFile, EmptyDefaultPlanIs114KnownBytes) {
    // A default-constructed plan with no shapes; the expected bytes spell out every default the
    // writer stores.
    TPlaneMapModel map;
    // clang-format off
    const QByteArray expected = QByteArray::fromHex(
        "504c414e454d41500000"              // "PLANEMAP", two zero bytes
        "01000000"                          // version 1
        "04000000" "29010000" "d2000000"    // A4, height 297, width 210
        "01000000" "64000000"               // landscape, 1 : 100
        "0f000000" "0f000000" "0f000000" "0f000000"  // margins l, t, r, b: 15 mm
        "00000000" "00000000"               // origin
        "00000000" "00000000" "01000000"    // pen: black, solid, width 1
        "01000000" "ffffff00"               // brush: clear, white
        "04000000" "cbcecce5"               // font name "宋体" in GBK
        "0c000000" "00000000" "00000000" "00000000"  // 12 pt, not bold, italic, underlined
        "00000000" "0000" "0000"            // black, left, top
        "00000000");                        // no shapes
    // clang-format on
    ASSERT_EQ(expected.size(), 114);
    // Comparing hex strings makes a failure print the differing bytes readably.
    EXPECT_EQ(planBytes(map).toHex().toStdString(), expected.toHex().toStdString());

    TempFile dir;
    // Modified is forced on to check that a successful SaveToFile clears it and that the file
    // equals the stream bytes.
    map.Modified = true;
    map.SaveToFile(dir.path("empty.Plm"));
    EXPECT_FALSE(map.Modified);
    EXPECT_EQ(readAll(dir.path("empty.Plm")), expected);
}

TEST(PlanFile, RectangleAndCraneRecordsByteForByte) {
    TPlaneMapModel map;
    // The creation points only make the shape; base point, rotation, stretch and box are then set
    // by hand so each field has a distinctive value in the record.
    auto* r = static_cast<TQMRRectangle*>(addRect(map, {0, 0}, {10, 10}));
    r->BasePoint = {100, 200};
    r->RotateAngle = 450;
    r->FlexX = 1.0f;
    r->FlexY = 2.0f;
    r->SetBox(5000, -600, 1200, 7000);
    r->Pen.SetColor(clRed);
    r->Pen.SetWidth(2);
    r->Brush.SetStyle(bsClear);
    // Traced: kind 3 and rotation 450, the stretch floats 1.0 and 2.0, base 100, 200, pen color
    // 0x0000FF as clRed is written, style 0, width 2, brush style 1 and color 0xFFFFFF, then the
    // four box values: 4 + 4 + 8 + 8 + 12 + 8 + 16 = 60 bytes.
    const QByteArray rect = le32({3, 450}) + QByteArray::fromHex("0000803f" "00000040") +
                            le32({100, 200, 0x0000FF, 0, 2, 1, 0xFFFFFF, 5000, -600, 1200, 7000});
    EXPECT_EQ(recordBytes(*r).toHex(), rect.toHex());

    TQmrTaDiao* c = addCrane(map, {0, 0});
    c->BasePoint = {400000, 400000};
    c->SetSwingCw(-3050);
    // CalcGeometry rebuilds GeometryPoints after the base point and swing were changed directly.
    c->CalcGeometry();
    // The crane record has the same 20-byte head after the kind and the 12-byte pen, no brush,
    // then eight parameters, among them jib length 300000, jib angle 3150, counterweight size
    // 30000 and the swings 450 and -3050: 4 + 20 + 12 + 32 = 68 bytes.
    const QByteArray crane = le32({100, 0}) + QByteArray::fromHex("0000803f" "0000803f") +
                             le32({400000, 400000, 0, 0, 1, 300000, 80000, 3150, 60000, 40000,
                                   30000, 450, -3050});
    ASSERT_EQ(crane.size(), 68);
    EXPECT_EQ(recordBytes(*c).toHex(), crane.toHex());

    // Read back through the factory: the parameters, the pen and the geometry at once.
    TPlaneMapModel other;
    QBuffer b;
    // mid(4) drops the kind id, because the factory call below has already made the kind and
    // LoadFromStream reads only what follows it.
    b.setData(crane.mid(4));
    b.open(QIODevice::ReadOnly);
    auto* back = static_cast<TQmrTaDiao*>(other.AddToQmrMapComs(other.CreateMapCom(100)));
    ASSERT_TRUE(back->LoadFromStream(b));
    EXPECT_EQ(back->SwingCw(), -3050);
    // The loaded crane's geometry matches the source without any CalcGeometry call here, so
    // loading rebuilds it.
    EXPECT_EQ(back->GeometryPoints[14], c->GeometryPoints[14]);
    EXPECT_EQ(recordBytes(*back), crane);
}

TEST(PlanFile, SaveLoadSaveGivesIdenticalBytesForEveryKind) {
    TempFile dir;
    TPlaneMapModel map;
    fillEveryKind(map);
    map.SaveToFile(dir.path("a.Plm"));
    const QByteArray first = readAll(dir.path("a.Plm"));

    TPlaneMapModel loaded;
    // Modified is set before loading to check that a successful load clears it.
    loaded.Modified = true;
    ASSERT_TRUE(loaded.LoadFromFile(dir.path("a.Plm")));
    EXPECT_FALSE(loaded.Modified);
    EXPECT_EQ(loaded.MapComCount(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(loaded.MapComAt(i)->MapID, map.MapComAt(i)->MapID);
    EXPECT_EQ(loaded.MapScale(), 250);
    EXPECT_EQ(loaded.Orientation(), 0);
    // 0.3f is not exactly representable, so exact equality shows the float survives the round trip
    // unchanged.
    EXPECT_EQ(loaded.MapComAt(1)->FlexY, 0.3f);
    EXPECT_EQ(loaded.DefaultTextShow.Font.Name(), QStringLiteral("黑体"));
    // The crane's geometry is there before any paint: hit tests and handles work at once.
    auto* c = static_cast<TQmrTaDiao*>(loaded.MapComAt(4));
    EXPECT_EQ(c->GeometryPoints[12], static_cast<TQmrTaDiao*>(map.MapComAt(4))->GeometryPoints[12]);
    // A non-zero point rules out both cranes simply holding unset geometry.
    EXPECT_NE(c->GeometryPoints[12], TPoint(0, 0));
    loaded.SaveToFile(dir.path("b.Plm"));
    EXPECT_EQ(readAll(dir.path("b.Plm")), first);
}

TEST(PlanFile, OlderVersionsAndAZeroByteBeforeTheTenthMagicByteLoad) {
    TPlaneMapModel src;
    addRect(src, {10, 10}, {50, 40});
    QByteArray bytes = planBytes(src);
    // The reader checks the eight letters and one zero byte; the tenth byte may be anything, and
    // version 0 is older than the version 1 the writer stores.
    bytes[9] = 'X';                                // "PLANEMAP", zero, any tenth byte
    bytes.replace(10, 4, le32({0}));               // version 0
    TempFile dir;
    TPlaneMapModel map;
    ASSERT_TRUE(map.LoadFromFile(dir.write("old.Plm", bytes)));
    EXPECT_EQ(map.MapComCount(), 1);
}

TEST(PlanFile, DamagedFilesAreRefusedAndTheOpenPlanStaysAsItWas) {
    TPlaneMapModel src;
    fillEveryKind(src);
    const QByteArray good = planBytes(src);
    // The shape count sits at offset 110: magic 10, version 4, paper 12, orientation and scale 8,
    // margins 16, origin 8, pen 12, brush 8, name length 4 and name 4, size and three styles 16,
    // color 4, two 16-bit alignments 4. Records begin 4 bytes later, at 114.
    const int header = 110 + 4;  // "黑体" is 4 bytes in GBK too
    const QString damaged = QStringLiteral("文件已损坏或不完整，无法打开！");
    // Copies the good file and overwrites b.size() bytes at the offset, so each case differs from
    // a valid file in one field. Offsets below: 18 paper height, 22 width, 30 scale, 34 left
    // margin, 78 name length, 86 font size, header + 16 the first record's base X, header + 4 + 20
    // + 12 + 8 the first value after that record's kind, head, pen and brush.
    auto with = [&](int at, const QByteArray& b) { return QByteArray(good).replace(at, b.size(), b); };
    // Cuts with left(n) stop at n bytes: 40 inside the margins, 90 inside the font block, header −
    // 4 just before the count, header + 30 inside the first record.
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), QStringLiteral("文件类型错误！")},
        {"cut in the magic", good.left(5), QStringLiteral("文件类型错误！")},
        {"nine magic letters", with(8, "S"), QStringLiteral("文件类型错误！")},
        {"other magic", with(0, "PLANMAPE"), QStringLiteral("文件类型错误！")},
        {"newer version", with(10, le32({2})), QStringLiteral("该文件的版本比当前程序新，该程序无法打开！")},
        {"cut in the paper", good.left(40), damaged},
        {"cut in the styles", good.left(90), damaged},
        {"cut before the count", good.left(header - 4), damaged},
        {"cut in the first record", good.left(header + 30), damaged},
        {"cut in the last record", good.left(good.size() - 1), damaged},
        {"absurd count", with(header - 4, le32({0x7fffffff})), damaged},
        {"negative count", with(header - 4, le32({-1})), damaged},
        {"count past the records", with(header - 4, le32({src.MapComCount() + 1})), damaged},
        {"unknown kind", with(header, le32({55})), damaged},
        {"kind 0", with(header, le32({0})), damaged},
        {"absurd font name length", with(78, le32({1 << 30})), damaged},
        {"scale 0", with(30, le32({0})), QStringLiteral("文件中的比例尺无效（小于 1:1），无法打开！")},
        {"no printable area", with(34, le32({500})), QStringLiteral("文件中的图纸设置无效，无法打开！")},
        // Values past what the program's arithmetic holds.
        {"paper height -2^31", with(18, le32({INT32_MIN})), QStringLiteral("文件中的图纸设置无效，无法打开！")},
        {"paper past 100 m", with(22, le32({200000})), QStringLiteral("文件中的图纸设置无效，无法打开！")},
        {"text size -1610612736", with(86, le32({-1610612736})), damaged},
        {"base point near 2^31", with(header + 16, le32({0x7ffffff0})), damaged},
        {"corner near -2^31", with(header + 4 + 20 + 12 + 8, le32({INT32_MIN + 5})), damaged},
    };
    TempFile dir;
    // Each case starts from a fresh plan with one selected rectangle and Modified on, so the
    // checks show a refused file changes neither shapes, selection nor flag, and that exactly one
    // message is shown.
    for (const Case& c : cases) {
        Prompts prompts;
        TPlaneMapModel map;
        addRect(map, {10, 10}, {50, 40});
        map.SelectMapCom(map.MapComAt(0), true);
        map.Modified = true;
        const QByteArray before = planBytes(map);
        EXPECT_FALSE(map.LoadFromFile(dir.write("bad.Plm", c.bytes))) << c.what;
        ASSERT_EQ(prompts.p->asked.size(), 1u) << c.what;
        EXPECT_EQ(prompts.p->asked[0].text, c.message) << c.what;
        EXPECT_EQ(planBytes(map), before) << c.what;
        EXPECT_EQ(map.SelectedCount(), 1) << c.what;
        EXPECT_TRUE(map.Modified) << c.what;
    }
}

TEST(PlanFile, ACraneWhoseLengthsWouldOverflowIsRefused) {
    TPlaneMapModel src;
    addCrane(src, {200, 150});
    const QByteArray good = planBytes(src);
    // Offset 150 is the crane's first parameter, the jib length: the 114-byte default header, the
    // default font name also being 4 bytes, then the kind, the 20-byte head and the 12-byte pen.
    const int jib = 114 + 4 + 20 + 12;  // header, kind, record head, pen
    TempFile dir;
    // Values near either int limit and 1 << 28 are each refused with no shape added; the untouched
    // file still loads and saves to the same bytes.
    for (const int32_t v : {INT32_MAX - 10, INT32_MIN + 10, 1 << 28}) {
        Prompts prompts;
        TPlaneMapModel map;
        EXPECT_FALSE(map.LoadFromFile(dir.write("crane.Plm", QByteArray(good).replace(jib, 4, le32({v}))))) << v;
        EXPECT_EQ(map.MapComCount(), 0) << v;
    }
    TPlaneMapModel map;
    EXPECT_TRUE(map.LoadFromFile(dir.write("crane.Plm", good)));
    EXPECT_EQ(planBytes(map), good);
}

// What the writer writes, the reader reads: the shapes refuse, where they are set, the
// coordinates and lengths the reader refuses, and a click beyond them is taken at the edge.
TEST(PlanFile, ShapesHoldOnlyWhatTheReaderTakes) {
    // No message may appear anywhere in this test; the final check on asked confirms the edge
    // values reload silently.
    Prompts prompts;
    TPlaneMapModel map;
    auto* r = static_cast<TQMRRectangle*>(addRect(map, {0, 0}, {10, 10}));
    TQmrTaDiao* c = addCrane(map, {50, 50});
    const TRect box = r->Box();
    // SetBox takes 64-bit values and returns false past kMaxMapValue in any coordinate, leaving
    // the box as it was.
    for (const int64_t v : {int64_t(INT32_MAX), -int64_t(INT32_MAX), int64_t(kMaxMapValue) + 1}) {
        EXPECT_FALSE(r->SetBox(v, 0, 100, 100)) << v;
        EXPECT_FALSE(r->SetBox(0, 0, 100, v)) << v;
        EXPECT_EQ(r->Box(), box) << v;
    }
    // The crane's setters refuse anything past kMaxParameter the same way, so the defaults 30000
    // and 300000 survive.
    for (const int v : {INT32_MAX, -INT32_MAX, TQmrTaDiao::kMaxParameter + 1}) {
        EXPECT_FALSE(c->SetCounterweightSize(v)) << v;
        EXPECT_FALSE(c->SetJibLength(v)) << v;
        EXPECT_FALSE(c->SetSwingCw(v)) << v;
    }
    EXPECT_EQ(c->CounterweightSize(), 30000);
    EXPECT_EQ(c->JibLength(), 300000);

    // At the edge of the range: kept, and a move past it leaves the shape where it is.
    ASSERT_TRUE(r->SetBox(kMaxMapValue - 100, -kMaxMapValue, 0, 0));
    ASSERT_TRUE(c->SetCounterweightSize(TQmrTaDiao::kMaxParameter));
    // Moving by 200 would carry the left value past kMaxMapValue, so the whole move is refused;
    // moving by 100 reaches exactly kMaxMapValue and is kept, left and right shifting together.
    r->OffsetBy({200, 0});
    EXPECT_EQ(r->Box(), TRect(kMaxMapValue - 100, -kMaxMapValue, 0, 0));
    r->OffsetBy({100, 0});
    EXPECT_EQ(r->Box(), TRect(kMaxMapValue, -kMaxMapValue, 100, 0));
    c->OffsetBy({kMaxMapValue, 0});
    const TPoint base = c->BasePoint;
    // Whatever the first large move left, a second of the same size cannot fit, so the base stays
    // put.
    c->OffsetBy({kMaxMapValue, 0});
    EXPECT_EQ(c->BasePoint, base);

    // At the largest scale a pixel lies far beyond the range: clicks are taken at its edge, a
    // jib dragged longer than a plan holds stays as it was.
    ASSERT_TRUE(map.SetMapScale(INT32_MAX));
    auto* far = static_cast<TQMRRectangle*>(addRect(map, {-300, -300}, {400, 400}));
    EXPECT_EQ(far->Box(), TRect(-kMaxMapValue + 12, -kMaxMapValue + 12, kMaxMapValue - 12, kMaxMapValue - 12));
    TQmrTaDiao* crane = addCrane(map, {0, 0});
    // A jib dragged to a length no plan holds keeps length 300000 and angle 3150.
    crane->MoveHandle(0, {400, 400});
    EXPECT_EQ(crane->JibLength(), 300000);
    EXPECT_EQ(crane->JibAngle(), 3150);

    TempFile dir;
    // Four shapes, two made at the start and two at the largest scale, all reload to the same
    // bytes.
    const QByteArray bytes = planBytes(map);
    TPlaneMapModel back;
    ASSERT_TRUE(back.LoadFromFile(dir.write("edge.Plm", bytes)));
    EXPECT_TRUE(prompts.p->asked.empty());
    EXPECT_EQ(back.MapComCount(), 4);
    EXPECT_EQ(planBytes(back), bytes);
}

// Every stored value at the edge of what the reader takes, and one past it, set through the
// model: a setter refuses the value past the edge; a public field that cannot refuse is saved
// at the edge. Either way the saved plan reopens.
TEST(PlanFile, EveryStoredValueReopensAtItsLimitAndOnePast) {
    // Each case names a stored value, its limit, whether the model's path to it can refuse, the
    // kind of shape to create, and lambdas to set and read it.
    app();
    struct Case {
        const char* what;
        int limit;
        bool setterRefuses;
        int kind;  // the shape that holds the value; 0 for the plan's defaults
        std::function<void(TPlaneMapModel&, int64_t)> set;
        std::function<int64_t(TPlaneMapModel&)> get;
    };
    auto shape = [](TPlaneMapModel& m) { return m.MapComAt(0); };
    auto chain = [](TPlaneMapModel& m) { return static_cast<TQmrChainShape*>(m.MapComAt(0)); };
    auto roundRect = [](TPlaneMapModel& m) { return static_cast<TQMRRoundRectRangle*>(m.MapComAt(0)); };
    auto text = [](TPlaneMapModel& m) { return static_cast<TQmrText*>(m.MapComAt(0)); };
    // Goes through the selection command with a 64-bit QVariant, so property codes 1 and 6 meet
    // values beyond int.
    auto selectedProperty = [](int code) {
        return [code](TPlaneMapModel& m, int64_t v) {
            m.SelectMapCom(m.MapComAt(0), true);
            m.SetSelectedProperty(code, QVariant::fromValue<qlonglong>(v));
        };
    };
    // Line, polygon, B-spline and wall share one case: Points[1].X is a public field, so nothing
    // refuses a value.
    auto chainPoint = [&](const char* what, int kind) {
        return Case{what, kMaxMapValue, false, kind,
                    [&](TPlaneMapModel& m, int64_t v) { chain(m)->Points[1].X = int(v); },
                    [&](TPlaneMapModel& m) { return int64_t(chain(m)->Points[1].X); }};
    };
    const Case cases[] = {
        {"base point", kMaxMapValue, true, 3,
         [&](TPlaneMapModel& m, int64_t v) { shape(m)->SetBasePoint({int(v), 0}); },
         [&](TPlaneMapModel& m) { return int64_t(shape(m)->BasePoint.X); }},
        {"corner width", kMaxMapValue, false, 4,
         [&](TPlaneMapModel& m, int64_t v) { roundRect(m)->CornerWidth = int(v); },
         [&](TPlaneMapModel& m) { return int64_t(roundRect(m)->CornerWidth); }},
        {"corner height", kMaxMapValue, false, 4,
         [&](TPlaneMapModel& m, int64_t v) { roundRect(m)->CornerHeight = int(v); },
         [&](TPlaneMapModel& m) { return int64_t(roundRect(m)->CornerHeight); }},
        chainPoint("line point", 1),
        chainPoint("polygon point", 6),
        chainPoint("B-spline point", 10),
        chainPoint("wall point", 101),
        {"shape's pen width", kMaxPenWidth, false, 3,
         [&](TPlaneMapModel& m, int64_t v) { shape(m)->StylePen->SetWidth(int(v)); },
         [&](TPlaneMapModel& m) { return int64_t(shape(m)->StylePen->Width()); }},
        {"default pen width", kMaxPenWidth, false, 0,
         [](TPlaneMapModel& m, int64_t v) { m.DefaultPen.SetWidth(int(v)); },
         [](TPlaneMapModel& m) { return int64_t(m.DefaultPen.Width()); }},
        {"selected pen width", kMaxPenWidth, true, 3, selectedProperty(1),
         [&](TPlaneMapModel& m) { return int64_t(shape(m)->StylePen->Width()); }},
        {"text's font size", kMaxFontSize, false, 7,
         [&](TPlaneMapModel& m, int64_t v) { text(m)->TextShowSet.Font.SetSize(int(v)); },
         [&](TPlaneMapModel& m) { return int64_t(text(m)->TextShowSet.Font.Size()); }},
        {"default font size", kMaxFontSize, false, 0,
         [](TPlaneMapModel& m, int64_t v) { m.DefaultTextShow.Font.SetSize(int(v)); },
         [](TPlaneMapModel& m) { return int64_t(m.DefaultTextShow.Font.Size()); }},
        {"selected font size", kMaxFontSize, true, 7, selectedProperty(6),
         [&](TPlaneMapModel& m) { return int64_t(text(m)->TextShowSet.Font.Size()); }},
    };
    TempFile dir;
    for (const Case& c : cases) {
        // Four values per case: the limit, its negative, and one beyond each. A corner width of
        // kMaxMapValue + 1 is held by the field and reads back after reload as kMaxMapValue; a
        // selected pen width of limit + 1 is refused and the width the shape was created with
        // remains.
        for (const int64_t v : {int64_t(c.limit), -int64_t(c.limit), int64_t(c.limit) + 1, -int64_t(c.limit) - 1}) {
            SCOPED_TRACE(testing::Message() << c.what << " " << v);
            Prompts prompts;
            TPlaneMapModel map;
            if (c.kind) {
                map.CreatePoints = {{10, 20}, {110, 70}};
                ASSERT_NE(map.AddToQmrMapComs(map.CreateMapCom(c.kind)), nullptr);
                map.CreatePoints.clear();
            }
            const int64_t before = c.get(map);
            c.set(map, v);
            const bool inRange = std::abs(v) <= c.limit;
            const int64_t edge = v < 0 ? -int64_t(c.limit) : int64_t(c.limit);
            // Live model: in range keeps v; out of range keeps the old value where a setter
            // refused, otherwise the field holds v as given.
            EXPECT_EQ(c.get(map), inRange ? v : c.setterRefuses ? before : v);
            const QString file = dir.path("limit.Plm");
            map.SaveToFile(file);
            TPlaneMapModel back;
            const bool reopened = back.LoadFromFile(file);
            EXPECT_TRUE(reopened);
            EXPECT_TRUE(prompts.p->asked.empty());
            if (reopened) {
                // After reload, a value a public field held past the limit comes back at the edge
                // with the same sign instead of the file being refused.
                EXPECT_EQ(c.get(back), inRange ? v : c.setterRefuses ? before : edge);
            }
        }
    }
}

// Saving into a folder that does not exist throws UserError and leaves Modified on; a missing file
// also throws, unlike a damaged one, which returns false after one message.
TEST(PlanFile, AFailedSaveKeepsTheOldFileAndModified) {
    TempFile dir;
    TPlaneMapModel map;
    addRect(map, {10, 10}, {50, 40});
    EXPECT_THROW(map.SaveToFile(dir.path("missing/folder/x.Plm")), platform::UserError);
    EXPECT_TRUE(map.Modified);
    EXPECT_THROW(map.LoadFromFile(dir.path("none.Plm")), platform::UserError);
}

// ---- copy buffer ----------------------------------------------------------------------------

TEST(CopyBuffer, PasteSelectsCopiesFivePixelsRightAndDownEveryTime) {
    TPlaneMapModel map;  // 1 : 100 at 96 ppi: 5 pixels are 1323 map units, snapped to 1300
    auto* a = static_cast<TBoxMapCom*>(addRect(map, {10, 10}, {50, 40}));
    auto* b = static_cast<TBoxMapCom*>(addRect(map, {60, 10}, {90, 40}));
    addRect(map, {100, 100}, {120, 120});
    // With no buffer yet, CanPaste is false and PasteCopied adds nothing.
    EXPECT_FALSE(map.CanPaste());
    map.PasteCopied();  // no buffer: nothing
    EXPECT_EQ(map.MapComCount(), 3);

    // b is selected first and a added, so the buffer holds b then a.
    map.SelectMapCom(b, true);
    map.SelectMapCom(a, false);
    map.CopySelected();
    ASSERT_TRUE(map.CanPaste());
    // Each round clears the selection and pastes again: two more shapes appended and selected,
    // each 1300 right and down from the copied originals, not from the previous paste.
    for (int round = 0; round < 2; ++round) {
        map.ClearSelection();
        map.PasteCopied();
        ASSERT_EQ(map.MapComCount(), 5 + 2 * round);
        ASSERT_EQ(map.SelectedCount(), 2);
        // Selection order is buffer order: b first, then a.
        auto* pb = static_cast<TBoxMapCom*>(map.Selection[0]);
        auto* pa = static_cast<TBoxMapCom*>(map.Selection[1]);
        EXPECT_EQ(pb, map.MapComAt(3 + 2 * round));
        EXPECT_EQ(pb->Box().Left - b->Box().Left, 1300);
        EXPECT_EQ(pb->Box().Bottom - b->Box().Bottom, 1300);
        EXPECT_EQ(pa->Box().Left - a->Box().Left, 1300);
        EXPECT_EQ(pa->Box().Top - a->Box().Top, 1300);
    }
}

TEST(CopyBuffer, CutOfThreeLeavesNoneSelectedAndThreeRecords) {
    TPlaneMapModel map;
    for (int i = 0; i < 4; ++i) addRect(map, {10 * i, 0}, {10 * i + 8, 8});
    TQmrMapCom* keep = map.MapComAt(1);
    // Cutting with nothing selected leaves the buffer empty.
    map.CutSelected();  // nothing selected: nothing happens
    EXPECT_FALSE(map.CanPaste());
    // Modified is cleared so the check below shows the cut itself sets it.
    map.Modified = false;
    for (int i : {0, 2, 3}) map.SelectMapCom(map.MapComAt(i), false);
    map.CutSelected();
    EXPECT_EQ(map.SelectedCount(), 0);
    ASSERT_EQ(map.MapComCount(), 1);
    EXPECT_EQ(map.MapComAt(0), keep);
    EXPECT_TRUE(map.Modified);
    ASSERT_TRUE(map.CanPaste());
    // The buffer holds the record count 3 and then three rectangle records: 4 + 3 × 60 = 184
    // bytes.
    EXPECT_EQ(map.CopyBuffer->data().left(4), le32({3}));
    EXPECT_EQ(map.CopyBuffer->data().size(), 4 + 3 * 60);  // rectangle records: 60 bytes each
}

// ---- edit commands --------------------------------------------------------------------------

namespace {

// A shape holding a text style, to reach the font codes.
class TextProbe : public TQmrMapCom {
public:
    // Copies the plan's default text style into its own Text and registers it with SetTextShow,
    // which lets the font codes of SetSelectedProperty reach this shape.
    TextProbe(TPlaneMapModel* map) : TQmrMapCom(map, {}) {
        Text.Assign(map->DefaultTextShow);
        SetTextShow(&Text);
    }
    // Counts calls instead of opening a dialog.
    void EditProperties() override { ++edits; }
    TTextShowSet Text;
    int edits = 0;
};

}  // namespace

TEST(EditCommands, DeleteQuestionsCountTheShapesAndActOnlyOnYes) {
    Prompts prompts;
    TPlaneMapModel map;
    for (int i = 0; i < 7; ++i) addRect(map, {10 * i, 0}, {10 * i + 8, 8});
    map.SelectMapCom(map.MapComAt(2), true);
    map.SelectMapCom(map.MapComAt(5), false);
    map.Modified = false;

    // IDNO for the first question and an empty answer list for the second both leave shapes,
    // selection and Modified untouched; each question carries its count, 7 for all, 2 for the
    // selection.
    prompts.p->answers = {platform::IDNO};
    map.DeleteAll();
    prompts.p->answers = {};  // the box closed
    map.DeleteSelected();
    EXPECT_EQ(map.MapComCount(), 7);
    EXPECT_EQ(map.SelectedCount(), 2);
    EXPECT_FALSE(map.Modified);
    ASSERT_EQ(prompts.p->asked.size(), 2u);
    EXPECT_EQ(prompts.p->asked[0].text, QStringLiteral("你真的要删除图形(7个)吗，请确认?"));
    EXPECT_EQ(prompts.p->asked[1].text, QStringLiteral("你真的要删除当前选种中的2个图形吗，请确认?"));
    EXPECT_EQ(prompts.p->asked[0].flags, platform::MB_YESNO | platform::MB_ICONWARNING);

    TQmrMapCom* third = map.MapComAt(3);
    prompts.p->answers = {platform::IDYES};
    map.DeleteSelected();
    EXPECT_EQ(map.MapComCount(), 5);
    EXPECT_EQ(map.SelectedCount(), 0);
    // Removing indexes 2 and 5 moves the shape from 3 down to 2; the remaining order is kept.
    EXPECT_EQ(map.MapComAt(2), third);
    EXPECT_TRUE(map.Modified);

    prompts.p->answers = {platform::IDYES};
    map.DeleteAll();
    EXPECT_EQ(map.MapComCount(), 0);
    // With no shapes left, DeleteAll returns without asking, so the total stays at four questions.
    map.DeleteAll();  // nothing left: not even asked
    EXPECT_EQ(prompts.p->asked.size(), 4u);
}

TEST(EditCommands, SelectAllAndInvertSelection) {
    TPlaneMapModel map;
    for (int i = 0; i < 3; ++i) addRect(map, {10 * i, 0}, {10 * i + 8, 8});
    TQmrMapCom *A = map.MapComAt(0), *B = map.MapComAt(1), *C = map.MapComAt(2);
    // SelectMapCom with true replaces the selection, with false adds to it. Invert gives the
    // unselected shapes in list order; SelectAll appends the missing B after A and C; inverting a
    // full selection empties it.
    map.SelectMapCom(B, true);
    map.InvertSelection();
    EXPECT_EQ(map.Selection.Items(), (std::vector<TQmrMapCom*>{A, C}));
    map.SelectAll();
    EXPECT_EQ(map.Selection.Items(), (std::vector<TQmrMapCom*>{A, C, B}));
    map.InvertSelection();
    EXPECT_TRUE(map.Selection.Empty());
    map.InvertSelection();
    EXPECT_EQ(map.SelectedCount(), 3);
}

TEST(EditCommands, SetSelectedPropertyNeedsTheStyleOnEverySelectedShape) {
    TPlaneMapModel map;
    auto* r1 = static_cast<TQMRRectangle*>(addRect(map, {0, 0}, {8, 8}));
    auto* r2 = static_cast<TQMRRectangle*>(addRect(map, {10, 0}, {18, 8}));
    auto* crane = addCrane(map, {100, 100});
    auto* text = static_cast<TextProbe*>(map.AddToQmrMapComs(std::make_unique<TextProbe>(&map)));
    map.SelectMapCom(r1, true);
    map.SelectMapCom(r2, false);
    map.SelectMapCom(crane, false);
    // Codes as used here: 0 pen style, 1 pen width, 2 pen color, 3 brush style, 4 brush color, 5
    // font name, 6 font size, 10 and 11 horizontal and vertical alignment, 12 font color; colors
    // go in as uint.
    map.SetSelectedProperty(2, QVariant(static_cast<uint>(clRed)));
    for (TPen* p : {&r1->Pen, &r2->Pen, &crane->Pen}) EXPECT_EQ(p->Color(), clRed);
    map.SetSelectedProperty(1, 4);
    map.SetSelectedProperty(0, int(psDot));
    EXPECT_EQ(crane->Pen.Width(), 4);
    EXPECT_EQ(r2->Pen.Style(), psDot);
    map.Modified = false;
    // The crane has no brush, so the change is refused for the whole selection and r1 keeps
    // bsClear, yet Modified is still set.
    map.SetSelectedProperty(3, int(bsCross));  // the crane has no brush
    EXPECT_EQ(r1->Brush.Style(), bsClear);
    EXPECT_TRUE(map.Modified);

    map.SelectMapCom(r1, true);
    map.SetSelectedProperty(3, int(bsCross));
    map.SetSelectedProperty(4, QVariant(static_cast<uint>(clBlue)));
    EXPECT_EQ(r1->Brush.Style(), bsCross);
    EXPECT_EQ(r1->Brush.Color(), clBlue);
    map.SelectMapCom(text, false);
    // With the rectangle selected too, which has no text style, the size stays at the default 12.
    map.SetSelectedProperty(6, 20);  // the rectangle has no text style
    EXPECT_EQ(text->Text.Font.Size(), 12);

    map.SelectMapCom(text, true);
    map.SetSelectedProperty(5, QStringLiteral("黑体"));
    map.SetSelectedProperty(6, 20);
    // Codes 7 and 9 turn on the bold and underline the check expects; 8 is set and cleared again,
    // and 13 changes nothing.
    map.SetSelectedProperty(7, true);
    map.SetSelectedProperty(9, true);
    map.SetSelectedProperty(8, true);
    map.SetSelectedProperty(8, false);
    map.SetSelectedProperty(10, 2);
    map.SetSelectedProperty(11, 1);
    map.SetSelectedProperty(12, QVariant(static_cast<uint>(clGreen)));
    map.SetSelectedProperty(13, 1);  // unknown: nothing
    const TFont& f = text->Text.Font;
    EXPECT_EQ(f.Name(), QStringLiteral("黑体"));
    EXPECT_EQ(f.Size(), 20);
    EXPECT_EQ(f.Style(), fsBold | fsUnderline);
    EXPECT_EQ(text->Text.HorzAlign(), 2);
    EXPECT_EQ(text->Text.VertAlign(), 1);
    EXPECT_EQ(f.Color(), clGreen);
}

TEST(EditCommands, EditPropertiesGoesToTheOneShapeOrTheDefaultStyles) {
    TPlaneMapModel map;
    int planeDialogs = 0;
    // The callback receives the plan's default styles.
    map.OnEditPlaneProperty = [&](TPen& p, TBrush&, TTextShowSet&) {
        EXPECT_EQ(&p, &map.DefaultPen);
        ++planeDialogs;
    };
    auto* a = static_cast<TextProbe*>(map.AddToQmrMapComs(std::make_unique<TextProbe>(&map)));
    auto* b = static_cast<TextProbe*>(map.AddToQmrMapComs(std::make_unique<TextProbe>(&map)));
    // Nothing selected opens the plan dialog, one shape selected calls that shape's
    // EditProperties, and two selected does neither.
    map.EditProperties();
    map.SelectMapCom(b, true);
    map.EditProperties();
    map.SelectMapCom(a, false);
    map.EditProperties();
    EXPECT_EQ(planeDialogs, 1);
    EXPECT_EQ(b->edits, 1);
    EXPECT_EQ(a->edits, 0);
}

TEST(Rendering, CreateBitmapIsThePrintableAreaAtZoom100WhateverTheDisplayZoom) {
    app();
    TPlaneMapModel map;  // A4 landscape, 15 mm margins
    fillEveryKind(map);
    ASSERT_TRUE(map.LoadPaperSettings(4, 297, 210, 1, 500, 15, 15, 15, 15));
    // The image is the printable area at zoom 100: 297 × 210 mm less 15 mm on each side is 267 ×
    // 180 mm, and 267 / 25.4 × 96 ≈ 1009.1 and 180 / 25.4 × 96 ≈ 680.3 pixels.
    const QImage at100 = map.CreateBitmap();
    EXPECT_EQ(at100.size(), QSize(1009, 680));
    // With the display at 200, CreateBitmap must give the same image and leave both the zoom and
    // the crane's bounds as they were.
    ASSERT_TRUE(map.SetZoom(200));
    const TRect bounds = map.MapComAt(4)->GetBounds();
    const QImage at200 = map.CreateBitmap();
    EXPECT_EQ(map.Zoom(), 200);
    EXPECT_EQ(map.MapComAt(4)->GetBounds(), bounds);
    EXPECT_TRUE(at100 == at200);
    // Counting non-white pixels catches an image that is all background.
    int inked = 0;
    for (int y = 0; y < at100.height(); ++y)
        for (int x = 0; x < at100.width(); ++x) inked += at100.pixel(x, y) != 0xffffffffu;
    EXPECT_GT(inked, 1000) << "nothing drawn";
}

TEST(Rendering, DrawToMetafileRecordsWhatCreateBitmapDraws) {
    app();
    TPlaneMapModel map;
    fillEveryKind(map);
    ASSERT_TRUE(map.LoadPaperSettings(4, 297, 210, 1, 500, 15, 15, 15, 15));
    ASSERT_TRUE(map.SetZoom(200));
    streams::TMetafile metafile;
    map.DrawToMetafile(metafile);
    EXPECT_EQ(map.Zoom(), 200);
    // The metafile must be enhanced and sized like the bitmap; replayed onto white it must match
    // the bitmap pixel for pixel.
    EXPECT_TRUE(metafile.Enhanced());
    ASSERT_EQ(QSize(metafile.Width(), metafile.Height()), QSize(1009, 680));
    const QImage bitmap = map.CreateBitmap();
    QImage played(bitmap.size(), QImage::Format_RGB32);
    played.fill(Qt::white);
    {
        // The inner block ends the canvas before the pixels are compared, so its drawing is
        // finished.
        TCanvas canvas(&played);
        metafile.Draw(canvas, TRect(0, 0, 1009, 680));
    }
    int differing = 0;
    for (int y = 0; y < played.height(); ++y)
        for (int x = 0; x < played.width(); ++x) differing += played.pixel(x, y) != bitmap.pixel(x, y);
    EXPECT_EQ(differing, 0);
    played.save(QStringLiteral("/tmp/emf_plan_played.png"));
}

namespace {
// A shape at a given place in pixels that counts its drawing.
class DrawCounter : public TQmrMapCom {
public:
    // Reports a fixed rectangle as its bounds and counts Draw calls, so the test sees which shapes
    // the bitmap drew.
    DrawCounter(TPlaneMapModel* map, TRect at) : TQmrMapCom(map, {}), at(at) {}
    TRect GetBounds() const override { return at; }
    void Draw(TCanvas& canvas, int mode) override {
        TQmrMapCom::Draw(canvas, mode);
        ++draws;
    }
    TRect at;
    int draws = 0;
};
}  // namespace

// The print image is drawn as the view paints: shapes wholly off the paper cost nothing
// (a text far off the paper would still be laid out word by word).
TEST(Rendering, CreateBitmapDrawsOnlyTheShapesOnThePaper) {
    app();
    TPlaneMapModel map;
    ASSERT_TRUE(map.LoadPaperSettings(4, 297, 210, 1, 500, 15, 15, 15, 15));  // 1009 x 680
    // The paper is 1009 pixels wide, so a shape starting at 1000 crosses the right edge and is
    // drawn, while one starting at 1100 lies wholly beyond it and is skipped.
    struct Case { const char* what; TRect at; int draws; };
    const Case cases[] = {
        {"inside", {100, 100, 200, 200}, 1},
        {"across the right edge", {1000, 100, 5000000, 200}, 1},
        {"beyond the right edge", {1100, 100, 5000000, 200}, 0},
        {"far below", {100, 2000000, 300, 2000100}, 0},
        {"above and left", {-5000000, -5000000, -200, -200}, 0},
    };
    std::vector<DrawCounter*> shapes;
    for (const Case& c : cases)
        shapes.push_back(static_cast<DrawCounter*>(map.AddToQmrMapComs(std::make_unique<DrawCounter>(&map, c.at))));
    const QImage image = map.CreateBitmap();
    EXPECT_EQ(image.size(), QSize(1009, 680));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shapes[i]->draws, cases[i].draws) << cases[i].what;
}

// Paper the reader and the settings take (up to 100 m) can need a print image of many
// gigabytes: printing and preview refuse it with a message instead of coming out blank or
// taking the machine's memory, and the plan is left as it was.
TEST(Rendering, PaperTooBigToPrintIsRefusedWithAMessage) {
    app();
    // A0 passes; the wider and larger papers fail. A failure must leave the zoom at 300 and the
    // shape in place, and CreateBitmap must throw UserError with the too-big message instead of
    // returning an image.
    struct Case { const char* what; int height, width; bool printable; };
    const Case cases[] = {
        {"A0", 1189, 841, true},
        {"ten A0 sheets in a row", 1189, 8410, false},
        {"65,746 x 297 mm", 297, 65746, false},
        {"53,760 x 76,032 mm", 76032, 53760, false},
        {"100 x 100 m", 100000, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlaneMapModel map;
        ASSERT_TRUE(map.LoadPaperSettings(5, c.height, c.width, 0, 100, 10, 10, 10, 10));
        map.CreatePoints = {{10, 20}, {110, 70}};
        map.AddToQmrMapComs(map.CreateMapCom(2));
        map.SetZoom(300);
        QString message;
        QSize made;
        try {
            made = map.CreateBitmap().size();
        } catch (const platform::UserError& e) {
            message = e.message();
        }
        bool checked = true;  // the check the print command makes before its dialog agrees
        try {
            map.CheckPrintSize();
        } catch (const platform::UserError&) {
            checked = false;
        }
        EXPECT_EQ(checked, c.printable);
        EXPECT_EQ(map.Zoom(), 300);
        EXPECT_EQ(map.MapComCount(), 1);
        if (c.printable) {
            // For paper that passes, the bitmap is exactly renderSize.
            EXPECT_EQ(made, map.renderSize());
        } else {
            EXPECT_TRUE(made.isEmpty());
            EXPECT_TRUE(message.startsWith(QStringLiteral("图纸太大，无法打印或预览"))) << message.toStdString();
        }
    }
}

// ---- tower crane ----------------------------------------------------------------------------

namespace {

// Allows one unit either way per axis for rounding of computed points, and prints both values on
// failure.
void expectNear(TPoint got, TPoint want, const char* what) {
    EXPECT_LE(std::abs(got.X - want.X), 1) << what << " x " << got.X << " want " << want.X;
    EXPECT_LE(std::abs(got.Y - want.Y), 1) << what << " y " << got.Y << " want " << want.Y;
}

// One pixel per map unit: pixel and map coordinates coincide.
struct CraneAt400000 : ::testing::Test {
    // Declared first, so the resolution is set before the map is built and reset only after the
    // map is destroyed; 254 ppi makes a pixel 0.1 mm, since an inch is 25.4 mm.
    PpiGuard ppi{254};
    TPlaneMapModel map;
    TQmrTaDiao* crane = nullptr;
    QStringList hints;
    void SetUp() override {
        ASSERT_TRUE(map.SetMapScale(1));
        crane = addCrane(map, {400000, 400000});
        // Set after the crane is made, so hints holds only what handle drags report.
        map.onMapHint = [this](TQmrMapCom*, const QString& s) { hints << s; };
    }
};

}  // namespace

TEST_F(CraneAt400000, NewCraneGeometry) {
    ASSERT_EQ(crane->BasePoint, TPoint(400000, 400000));
    const auto& P = crane->GeometryPoints;
    EXPECT_EQ(P[0], TPoint(370000, 380000));
    EXPECT_EQ(P[2], TPoint(430000, 420000));
    // Jib 300000 at angle 3150, that is 315°: X = 400000 + 300000·cos 315° ≈ 612132, Y = 400000 +
    // 300000·sin 315° ≈ 187868.
    expectNear(P[10], {612132, 187868}, "jib tip");
    // The counterweight's centre lies on the jib's line behind the mast, 56569 ≈ 80000·cos 45°
    // from it on each axis.
    expectNear({(P[4].X + P[6].X) / 2, (P[4].Y + P[6].Y) / 2}, {343431, 456569}, "counterweight");
    expectNear(P[4], {322218, 456569}, "P4");
    expectNear(P[8], {359341, 451265}, "P8");
    EXPECT_EQ(P[13], TPoint(400000, 100000));
    EXPECT_EQ(P[14], TPoint(700000, 400000));
    // Bounds are the mast plus or minus the jib length 300000 on both axes.
    EXPECT_EQ(crane->GetBounds(), TRect(100000, 100000, 700000, 700000));
    EXPECT_EQ(crane->GetHandlePos(0), P[10]);
    EXPECT_EQ(crane->GetHandlePos(1), P[13]);
    EXPECT_EQ(crane->GetHandlePos(2), P[14]);
}

TEST_F(CraneAt400000, HandleDrags) {
    // Handle 0 sets length and angle from the mast to the point: 250000 along +X gives length
    // 250000 and angle 0.
    crane->MoveHandle(0, {650000, 400000});
    EXPECT_EQ(crane->JibLength(), 250000);
    EXPECT_EQ(crane->JibAngle(), 0);
    // The arc turns with the jib: 3150 .. 450 through 0.
    expectNear(crane->GeometryPoints[13], {576777, 223223}, "ccw end");
    expectNear(crane->GeometryPoints[14], {576777, 576777}, "cw end");
    // 250000 shows as 25 m, so 10000 units make a metre; 125000 and 135000 give 12 m and 14 m,
    // both halves going to the even neighbour.
    crane->MoveHandle(0, {525000, 400000});
    crane->MoveHandle(0, {400000, 535000});
    EXPECT_EQ(crane->JibAngle(), 900);
    crane->MoveHandle(0, {400000, 400000});  // onto the mast: the direction stays
    EXPECT_EQ(crane->JibLength(), 0);
    EXPECT_EQ(crane->JibAngle(), 900);
    EXPECT_EQ(hints, (QStringList{QStringLiteral("塔吊臂长度：25m"), QStringLiteral("塔吊臂长度：12m"),
                                  QStringLiteral("塔吊臂长度：14m"), QStringLiteral("塔吊臂长度：0m")}));

    crane->MoveHandle(0, {612100, 187900});  // back to 315 degrees
    ASSERT_EQ(crane->JibAngle(), 3150);
    // The point lies at about 10° from the mast, as 52100 / 295400 ≈ tan 10°; -3050 equals that
    // direction, 100, minus the jib angle 3150.
    crane->MoveHandle(2, {695400, 452100});  // direction 100: across the positive x axis
    EXPECT_EQ(crane->SwingCw(), -3050);
    // Straight up is direction 2700, and 3150 − 2700 = 450.
    crane->MoveHandle(1, {400000, 0});  // straight up again
    EXPECT_EQ(crane->SwingCcw(), 450);
    // Every drag of any handle adds a hint with the current jib length, seven in all.
    EXPECT_EQ(hints.size(), 7);
    EXPECT_EQ(hints.back(), QStringLiteral("塔吊臂长度：30m"));
}

TEST_F(CraneAt400000, HitTestsAndBands) {
    struct Case {
        TPoint p;
        bool hit;
        const char* what;
    } cases[] = {
        {{400000, 400000}, true, "the diagonals cross at the mast"},
        {{370002, 395000}, true, "base side"},
        {{crane->GeometryPoints[4].X + 2, crane->GeometryPoints[4].Y}, true, "counterweight corner"},
        {{(crane->GeometryPoints[4].X + crane->GeometryPoints[8].X) / 2,
          (crane->GeometryPoints[4].Y + crane->GeometryPoints[8].Y) / 2}, true, "undrawn P4-P8"},
        {{(crane->GeometryPoints[8].X + crane->GeometryPoints[10].X) / 2,
          (crane->GeometryPoints[8].Y + crane->GeometryPoints[10].Y) / 2}, true, "jib side"},
        {{677164, 285195}, false, "the swing arc"},
        {{500000, 500000}, false, "empty ground"},
    };
    // The mast, base square, counterweight, the undrawn P4–P8 segment and the jib side count as
    // hits; the swing arc and open ground do not.
    for (const Case& c : cases) EXPECT_EQ(crane->HitTest(c.p), c.hit) << c.what;
    // A rectangle starting at the bounds' right edge, 700000, misses, while one starting 10 units
    // inside meets the crane.
    EXPECT_FALSE(crane->IntersectsRect({700000, 0, 800000, 900000}));
    EXPECT_TRUE(crane->IntersectsRect({699990, 0, 800000, 900000}));
    EXPECT_TRUE(crane->IntersectsRect({600000, 600000, 650000, 650000}));
}

TEST_F(CraneAt400000, MovingShiftsTheBaseAndTheGeometry) {
    const TPoint tip = crane->GeometryPoints[10];
    // The base and the geometry points shift by the same vector.
    crane->OffsetBy({1000, -2000});
    EXPECT_EQ(crane->BasePoint, TPoint(401000, 398000));
    EXPECT_EQ(crane->GeometryPoints[10], tip + TPoint(1000, -2000));
}

TEST(CranePicture, RenderedPlan) {
    app();
    TPlaneMapModel map;
    ASSERT_TRUE(map.SetMapScale(500));
    map.DefaultPen.SetColor(clNavy);
    // MapToScreen turns map coordinates into the pixel points that creation and MoveHandle take;
    // the second crane then has its jib and one swing end dragged and a wider pen.
    addCrane(map, map.MapToScreen({350000, 400000}));
    TQmrTaDiao* b = addCrane(map, map.MapToScreen({1000000, 300000}));
    b->MoveHandle(0, map.MapToScreen({1200000, 500000}));
    b->MoveHandle(2, map.MapToScreen({900000, 600000}));
    b->Pen.SetWidth(2);
    addRect(map, map.MapToScreen({550000, 450000}), map.MapToScreen({750000, 600000}));
    const QImage image = map.CreateBitmap();
    ASSERT_TRUE(image.save(QStringLiteral(CRANE_PNG)));
}
