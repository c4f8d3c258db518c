/*
 * Checks the network file reader and writer against byte fixtures built by hand with small
 * helpers, so the expected stream never comes from the writer under test. smallNetwork builds one
 * shared model. Tests save it with SaveNetworkToBytes and read it back with LoadNetworkFromBytes.
 * messageOf turns a refused load into its UserError text, so tables of damaged streams can be
 * checked by a fragment of the message. The tests cover exact field order and left-out defaults,
 * round trips, absent properties, dropped panel child records, refusals, whole-file writes and the
 * limits on node identities.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app.h"
#include "networkfile.h"

namespace {

// Byte builders for stream fixtures, independent of the stream writer.
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }
// Writes one length byte and then the bytes, so s must be shorter than 256 bytes or the stored
// length wraps.
QByteArray shortStr(const QByteArray& s) { return char(s.size()) + s; }
QByteArray name(const char* n) { return shortStr(n); }
// Each value builder writes a one-byte type tag before its payload; i8 carries a single signed
// byte, so v must lie in -128..127, as with the -12 and 101 used below.
QByteArray i8(int v) { return QByteArray("\x02", 1) + char(v); }
QByteArray ident(const char* s) { return QByteArray("\x07", 1) + shortStr(s); }
// The string is given as hex of bytes that are already encoded, so the fixture fixes the exact
// encoding the reader must decode.
QByteArray str(const char* gbkHex) { return QByteArray("\x06", 1) + shortStr(hex(gbkHex)); }
// The ten payload bytes are copied as given with no conversion, so a wrong digit silently changes
// the stored number.
QByteArray ext(const char* tenBytes) { return QByteArray("\x05", 1) + hex(tenBytes); }
// Writes the tag, one short string per member and then a zero byte; set({}) is therefore only the
// tag and the terminator.
QByteArray set(std::initializer_list<const char*> members) {
    QByteArray b("\x0B", 1);
    for (const char* m : members) b += shortStr(m);
    return b + QByteArray(1, '\0');
}
const QByteArray kTrue("\x09", 1), kEnd(1, '\0');
const char* kSongTi = "CBCECCE5";  // "宋体" in GBK

// Emits the five sub-properties of a font in the order Charset, Color, Height, Name, Style, each
// prefixed with prop and a dot; Name is always the same face and Style always empty, so only
// colour and height vary between calls.
QByteArray font(const char* prop, const char* color, int height) {
    const QByteArray p(prop);
    return name((p + ".Charset").constData()) + ident("DEFAULT_CHARSET") + name((p + ".Color").constData()) +
           ident(color) + name((p + ".Height").constData()) + i8(height) + name((p + ".Name").constData()) +
           str(kSongTi) + name((p + ".Style").constData()) + set({});
}

// Returns the UserError message of a refused load, or the word loaded when nothing is thrown; any
// other exception type propagates and fails the test.
std::string messageOf(const QByteArray& bytes) {
    try {
        LoadNetworkFromBytes(bytes);
    } catch (const platform::UserError& e) {
        return e.message().toStdString();
    }
    return "loaded";
}

// Start node, a second node (lane 103, offset 1.5) and one work between them.
std::unique_ptr<TQMRNetwork> smallNetwork() {
    // The constructor already holds the start node with identity 1 at lane 101, so AddNode gives
    // identity 2, which the work's NextNode below refers to.
    auto net = std::make_unique<TQMRNetwork>();
    net->SetStartDate(45000);
    net->AddNode(103, 1.5);
    TWorkItem* w = net->Works().Add();
    w->SetCaption(QStringLiteral("挖土"));
    w->SetPriorNode(1);
    w->SetNextNode(2);
    w->SetContinueTime(5);
    w->SetDiapause(0.5);
    return net;
}

}  // namespace

// The expected stream is spelled out property by property: the root class with an empty name,
// geometry, the Nodes and Works collections, fonts, dates and layout values; any property at its
// left-out value must be absent.
TEST(NetworkFile, a_small_network_is_stored_field_by_field) {
    const QByteArray expected =
        QByteArray("TPF0") + shortStr("TQMRNetwork") + kEnd  // class, empty name
        + name("Left") + i8(0) + name("Top") + i8(0) + name("Width") + i8(0) + name("Height") + i8(0)
        // Nodes: NewID, NodeY, Offset (left out when 0), Number, AutoNumber
        + name("Nodes") + hex("0E") + hex("01") + name("NewID") + i8(1) + name("NodeY") + i8(101) +
        name("Number") + i8(1) + name("AutoNumber") + kTrue + kEnd  //
        + hex("01") + name("NewID") + i8(2) + name("NodeY") + i8(103) + name("Offset") +
        ext("0000 0000 0000 00C0 FF3F") /* 1.5 */ + name("Number") + i8(2) + name("AutoNumber") + kTrue +
        kEnd + kEnd
        // Works: zeros, empty texts and ParentFont True are left out
        + name("Works") + hex("0E") + hex("01") + name("Caption") + str("CDDACDC1") /* 挖土 */ +
        name("PriorNode") + i8(1) + name("NextNode") + i8(2) + name("ContinueTime") +
        ext("0000 0000 0000 00A0 0140") /* 5 */ + name("Diapause") + ext("0000 0000 0000 0080 FE3F") /* 0.5 */ +
        name("Offset") + i8(0) + name("HorizontalLine") + kTrue + font("Font", "clGreen", -12) + kEnd + kEnd
        // Caption empty and Color clWindow (a new network's): left out
        + font("Font", "clBlue", -12) + name("StartDate") +
        ext("0000 0000 0000 C8AF 0E40") /* 45000 */
        // StartJinDu 0 and TopLineID 100 left out; TopLinePosition 40 is not 30
        + name("TopLinePosition") + i8(40)
        // ruler colour, cell width, days per cell, lane spacing at their left-out values
        + name("RecessDate") + set({}) + name("WorkLimit") + ext("0000 0000 0000 00C8 0540") /* 100 */ +
        font("CapFont", "clWindowText", -24) + name("TopStyle") + set({"tsSchedule", "tsMoon", "tsDay"}) +
        name("BottomStyle") + set({"tsSchedule", "tsMoon", "tsDay"})  // ScheduleInterval 10 left out
        + name("AutoSize") + kTrue + name("LeftLank") + i8(20) + name("RightLank") + i8(20) +
        name("TopLank") + i8(20) + name("BottomLank") + i8(20) + name("LankLineWidth") + i8(4) +
        name("ScheduleHeight") + i8(16) + name("ShowDuty") + kTrue + name("DutyWidth") + hex("03 C800") +
        name("DutyHeight") + i8(16) + font("DutyFont", "clWindowText", -12) + font("NetFont", "clWindowText", -12)
        // NetText and the duty names are empty
        + kEnd   // end of properties
        + kEnd;  // no child records
    // Both sides are compared as spaced hex text, so a failure shows where the bytes first differ.
    const QByteArray written = SaveNetworkToBytes(*smallNetwork());
    EXPECT_EQ(written.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(NetworkFile, save_load_save_gives_the_same_bytes_and_values) {
    auto net = smallNetwork();
    // Each setting here moves a value away from its left-out one, so the save must write it and
    // the load must restore it.
    net->SetRecessDate(kAllRecessDates);
    net->SetWorkLimit(0);
    net->SetColor(0x123456);
    net->SetCaption(QStringLiteral("某工程施工进度计划"));
    net->SetTopLinePosition(30);
    net->SetNetText({QStringLiteral("说明一"), QStringLiteral("说明二")});
    net->SetDutyName(QStringLiteral("张三"));
    // Cursor and Tag are public fields, yet the checks below show they travel through the file as
    // well.
    net->Cursor = -22;
    net->Tag = 70000;
    TWorkItem* blank = net->Works().Add();
    blank->SetPriorNode(2);
    net->AddNode(101, 0);
    blank->SetNextNode(3);
    blank->SetCaption(QString());
    blank->SetParallelTime(0.3);
    blank->SetParentFont(false);
    TFont bold;
    bold.SetStyle(fsBold);
    bold.SetColor(0x00ABCDEF);
    blank->SetFont(bold);
    blank->SetWorkPoints("2,1/3,0/");
    net->Works().SetLineColor(clRed);  // collection styles are not part of the file
    net->Nodes()[2]->SetAutoNumber(false);

    const QByteArray first = SaveNetworkToBytes(*net);
    // The second save must equal the first byte for byte, so every value read back lands where the
    // writer finds it again.
    auto back = LoadNetworkFromBytes(first);
    EXPECT_EQ(SaveNetworkToBytes(*back), first);
    // A freshly loaded network counts as unmodified.
    EXPECT_FALSE(back->Modified);
    EXPECT_EQ(back->RecessDate(), kAllRecessDates);
    EXPECT_EQ(back->WorkLimit(), 0.0f);
    EXPECT_EQ(back->Color(), 0x123456);
    EXPECT_EQ(back->TopLinePosition(), 30);
    EXPECT_EQ(back->Cursor, -22);
    EXPECT_EQ(back->Tag, 70000);
    EXPECT_EQ(back->NetText(), net->NetText());
    EXPECT_EQ(back->Works().LineColor(), 0xFF0000);
    ASSERT_EQ(back->Works().Count(), 2);
    const TWorkItem* w = back->Works()[1];
    EXPECT_EQ(w->Caption(), QString());
    // The exact comparison with 0.3f shows the value comes back as the same float, with no drift
    // from its stored form.
    EXPECT_EQ(w->ParallelTime(), 0.3f);
    EXPECT_FALSE(w->ParentFont());
    EXPECT_EQ(w->Font().Style(), fsBold);
    EXPECT_EQ(w->Font().Color(), 0x00ABCDEF);
    EXPECT_EQ(w->WorkPoints(), "2,1/3,0/");
    EXPECT_FALSE(back->Nodes()[2]->AutoNumber());
    EXPECT_EQ(back->Nodes().FindNode(2)->Offset(), 1.5f);
}

TEST(NetworkFile, absent_properties_read_as_their_left_out_values) {
    // Only two nodes and a work with its links: everything else is absent.
    const QByteArray bytes =
        QByteArray("TPF0") + shortStr("TQMRNetwork") + kEnd + name("Nodes") + hex("0E") + hex("01") +
        name("NewID") + i8(1) + name("NodeY") + i8(101) + name("Number") + i8(1) + kEnd + hex("01") +
        name("NewID") + i8(4) + name("NodeY") + i8(102) + name("Number") + i8(2) + kEnd + kEnd +
        name("Works") + hex("0E") + hex("01") + name("PriorNode") + i8(1) + name("NextNode") + i8(4) +
        name("ContinueTime") + i8(3) + kEnd + kEnd + kEnd + kEnd;
    auto net = LoadNetworkFromBytes(bytes);
    EXPECT_EQ(net->TopLinePosition(), 30);
    EXPECT_EQ(net->RecessDate(), kAllRecessDates);
    EXPECT_EQ(net->Color(), clWindow);
    EXPECT_EQ(net->WorkLimit(), 0.0f);
    EXPECT_EQ(net->StartDate(), 0.0);
    const TWorkItem* w = net->Works()[0];
    EXPECT_EQ(w->Caption(), QString());  // not the constructor's "工作0"
    EXPECT_TRUE(w->ParentFont());
    EXPECT_EQ(w->ContinueTime(), 3.0f);
    EXPECT_FALSE(net->Modified);
    EXPECT_TRUE(net->EarlyTimes.empty());  // the opener computes the times
    // The next identity follows the highest stored one: the stored NewIDs 1 and 4 give 5.
    EXPECT_EQ(net->AddNode(101, 0)->NewID(), 5);

    // An empty stored node list keeps the constructor's start node.
    auto empty = LoadNetworkFromBytes(QByteArray("TPF0") + shortStr("TQMRNetwork") + kEnd + name("Nodes") +
                                      hex("0E00") + kEnd + kEnd);
    ASSERT_EQ(empty->Nodes().Count(), 1);
    EXPECT_EQ(empty->Nodes()[0]->NodeY(), 101);
}

TEST(NetworkFile, handle_panel_records_are_read_and_dropped) {
    const QByteArray plain = SaveNetworkToBytes(*smallNetwork());
    const QByteArray panel = shortStr("TLankPanel") + shortStr("LankPanel1") + name("Left") + i8(5) +
                             name("Cursor") + ident("crSizeAll") + kEnd + kEnd;
    // The final terminator byte is dropped, three panel records are appended after the root's
    // properties and the terminator is added back; the re-save must equal the plain bytes, so the
    // panels leave no trace in the model.
    QByteArray withPanels = plain.left(plain.size() - 1) + panel + panel + panel + kEnd;
    auto net = LoadNetworkFromBytes(withPanels);
    EXPECT_EQ(SaveNetworkToBytes(*net), plain);
}

// Every refused file leaves the caller with no network and a message.
TEST(NetworkFile, damaged_and_unsound_files_are_refused) {
    auto net = smallNetwork();
    net->AddNode(101, 0);
    TWorkItem* w = net->Works().Add();
    w->SetPriorNode(2);
    w->SetNextNode(3);
    w->SetContinueTime(1);
    // The cell-width cases below need SmallWidth 30 present in the stream, which the check in
    // patched confirms.
    net->SetSmallWidth(30);
    const QByteArray good = SaveNetworkToBytes(*net);
    ASSERT_EQ(messageOf(good), "loaded");
    // Replaces the last occurrence of from in a copy of good; a pattern that appears more than
    // once therefore targets the final one, and a pattern absent from good fails the check.
    auto patched = [&good](const QByteArray& from, const QByteArray& to) {
        QByteArray b = good;
        const qsizetype at = b.lastIndexOf(from);
        EXPECT_GE(at, 0);
        return b.replace(at, from.size(), to);
    };
    // Only the second work ends at node 3, so rewiring it tests the links: 1 closes a loop with
    // the first work's 1 to 2, 2 makes both ends the same node, and 9 names no node.
    const QByteArray nextOf3 = name("NextNode") + i8(3);
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;  // a part of it
    };
    // Stream-level refusals carry English messages and model checks carry Chinese ones, so each
    // fragment also shows which layer refused the file.
    const Case cases[] = {
        {"signature", QByteArray("TPF1") + good.mid(4), "Invalid stream format"},
        {"cut short", good.left(good.size() - 40), "Stream read error"},
        {"other class", QByteArray("TPF0") + shortStr("TGlideTemplet") + kEnd + kEnd + kEnd, "Class TGlideTemplet not found"},
        {"unknown property", patched(name("AutoSize"), name("AutoSizX")), "Property does not exist"},
        {"loop", patched(nextOf3, name("NextNode") + i8(1)), "循环"},
        {"self loop", patched(nextOf3, name("NextNode") + i8(2)), "相同"},
        {"missing node", patched(nextOf3, name("NextNode") + i8(9)), "节点不存在"},
        {"zero cell width", patched(name("SmallWidth") + i8(30), name("SmallWidth") + i8(0)), "为零"},
        {"negative duration", patched(hex("0000 0000 0000 00A0 0140"), hex("0000 0000 0000 00A0 01C0")), "超出范围"},
        {"not a number", patched(hex("0000 0000 0000 0080 FE3F"), hex("0000 0000 0000 00C0 FF7F")), "超出范围"},
        {"duplicate node", patched(name("NewID") + i8(3), name("NewID") + i8(2)), "重复"},
        {"absurd identity", patched(name("NewID") + i8(3), name("NewID") + hex("04 FFFFFF7F")), "无效"},
        {"absurd lane", patched(name("NodeY") + i8(103), name("NodeY") + hex("04 00000080")), "超出范围"},
        {"absurd cell width", patched(name("SmallWidth") + i8(30), name("SmallWidth") + hex("04 00000001")), "超出范围"},
    };
    // A case passes only if the load throws UserError and the message contains the fragment; on
    // failure the case name and the full message are printed.
    for (const Case& c : cases) {
        const std::string m = messageOf(c.bytes);
        EXPECT_NE(m, "loaded") << c.what;
        EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
    }
}

TEST(NetworkFile, an_unrounded_duration_reads_back_as_written) {
    auto net = smallNetwork();
    // The reload must give exactly 2.3f and the re-save the same bytes, so the stored form keeps
    // this value through a round trip.
    net->Works().GetItem(0)->StoreContinueTime(2.3);
    const QByteArray bytes = SaveNetworkToBytes(*net);
    const auto back = LoadNetworkFromBytes(bytes);
    EXPECT_EQ(back->Works().GetItem(0)->ContinueTime(), 2.3f);
    EXPECT_EQ(SaveNetworkToBytes(*back), bytes);
}

TEST(NetworkFile, files_are_written_whole_or_not_at_all) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("网络图.nwm"));
    auto net = smallNetwork();
    SaveNetworkFile(*net, file);
    auto back = LoadNetworkFile(file);
    EXPECT_EQ(SaveNetworkToBytes(*back), SaveNetworkToBytes(*net));
    // A save into a folder that does not exist and a load of a missing file both surface as
    // UserError rather than as another exception.
    EXPECT_THROW(SaveNetworkFile(*net, dir.filePath("missing/folder/a.nwm")), platform::UserError);
    EXPECT_THROW(LoadNetworkFile(dir.filePath("none.nwm")), platform::UserError);
}

// What the model accepts as a node identity the reader reads back; beyond that the setter and
// a new node are refused before anything changes.
TEST(NetworkFile, node_identities_end_where_the_reader_ends) {
    auto net = smallNetwork();
    TNodeItem* second = net->Nodes().FindNode(2);
    net->Works()[0]->SetNextNode(kMaxNodeNewID);
    second->SetNewID(kMaxNodeNewID);
    auto back = LoadNetworkFromBytes(SaveNetworkToBytes(*net));
    ASSERT_EQ(back->Nodes().Count(), 2);
    EXPECT_NE(back->Nodes().FindNode(kMaxNodeNewID), nullptr);
    // Values above kMaxNodeNewID, zero and negatives are refused, and each refusal leaves the
    // identity unchanged.
    for (int bad : {kMaxNodeNewID + 1, 0, -1}) {
        EXPECT_THROW(second->SetNewID(bad), platform::UserError) << bad;
        EXPECT_EQ(second->NewID(), kMaxNodeNewID);
    }
    // While kMaxNodeNewID is in use no node can be added, because the next identity would pass the
    // limit.
    EXPECT_FALSE(net->Nodes().CanAddNode());
    EXPECT_THROW(net->AddNode(101, 0), platform::UserError);
    EXPECT_EQ(net->Nodes().Count(), 2);
    // Freeing the top identity frees the room again.
    second->SetNewID(7);
    EXPECT_TRUE(net->Nodes().CanAddNode());
    // After SetNewID(7) the highest identity is 7, so the new node gets 8.
    EXPECT_EQ(net->AddNode(101, 0)->NewID(), 8);
}

// The root's read-only and event properties are known to its stored class: a value for a
// read-only one is refused as such, an event may hold nil, nothing else.
TEST(NetworkFile, read_only_and_event_properties_of_the_root) {
    // Wraps the given properties in a root record with an empty name and no child records.
    auto root = [](const QByteArray& props) {
        return QByteArray("TPF0") + shortStr("TQMRNetwork") + kEnd + props + kEnd + kEnd;
    };
    const QByteArray nil("\x0D", 1);
    struct Case { const char* what; QByteArray bytes; const char* message; };
    const Case cases[] = {
        {"EndDate", root(name("EndDate") + ext("0000 0000 0000 00E0 0E40")), "Property is read-only"},
        {"SmallMove", root(name("SmallMove") + i8(4)), "Property is read-only"},
        {"hBitMapHeight", root(name("hBitMapHeight") + i8(4)), "Property is read-only"},
        {"event nil", root(name("OnNetChanged") + nil + name("OnDrawStateChanged") + nil), "loaded"},
        {"event handler", root(name("OnMouseMove") + ident("NetMouseMove")), "Invalid property value"},
        {"unknown", root(name("EndDatum") + i8(4)), "Property does not exist"},
    };
    // For the event case the fragment is the word loaded, which messageOf returns when nothing is
    // thrown.
    for (const Case& c : cases) {
        const std::string m = messageOf(c.bytes);
        EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
    }
}
