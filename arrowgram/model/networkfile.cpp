/*
 * Converts a network between the editing model (TQMRNetwork with its node and work collections)
 * and the stream format, using the nwm mirror classes as the stored shape. Saving copies every
 * stored property into an nwm::TQMRNetwork and hands it to streams::WriteComponent. Loading reads
 * a mirror through the class registry, runs check on it, and only then builds a fresh model. That
 * model is filled through its setters with SetLoading(true), so no change notice, repaint or zone
 * rebuild runs, and it comes back unmodified. The file wrappers add disk I/O and report every
 * failure as platform::UserError.
 */
#include "networkfile.h"

#include <QFile>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "component_stream.h"
#include "metadata.h"
#include "savefile.h"

// The stored classes. Their constructors give every property the value for which the writer
// leaves it out, so that a property the file lacks reads as that value.
namespace nwm {

using streams::Properties;

// The stored shape of a node: plain fields the stream reader fills by name, with no checks of
// their own; check validates them after the read.
class TNodeItem : public streams::TCollectionItem {
    STREAMS_CLASS(TNodeItem, streams::TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    // A stored node without NewID reads as 0, which check refuses because identities must be at
    // least 1.
    int NewID = 0;
    int NodeY = 0;
    float Offset = 0;
    int Number = 0;
    bool AutoNumber = true;
    static void DeclareProperties(Properties<TNodeItem>& p) {
        p.add("NewID", &TNodeItem::NewID);
        p.add("NodeY", &TNodeItem::NodeY);
        p.add("Offset", &TNodeItem::Offset);
        p.add("Number", &TNodeItem::Number);
        p.add("AutoNumber", &TNodeItem::AutoNumber);
    }
};

class TWorkItem : public streams::TCollectionItem {
    STREAMS_CLASS(TWorkItem, streams::TCollectionItem)
public:
    // The work font starts with this colour, so a stored font that omits its colour keeps it.
    explicit TWorkItem(streams::TCollection* c) : TCollectionItem(c) { Font.SetColor(0x008000); }
    QString Caption;
    int PriorNode = 0;
    int NextNode = 0;
    float ContinueTime = 0;
    float Labor = 0;
    int Workforce = 0;
    float ParallelTime = 0;
    float Diapause = 0;
    QString WorkPoints;
    int Offset = 0;
    bool HorizontalLine = true;
    TFont Font;
    bool ParentFont = true;
    static void DeclareProperties(Properties<TWorkItem>& p) {
        p.add("Caption", &TWorkItem::Caption);
        // A work without PriorNode or NextNode reads as 0, which names no node, so check refuses
        // the file.
        p.add("PriorNode", &TWorkItem::PriorNode).def(0);
        p.add("NextNode", &TWorkItem::NextNode).def(0);
        p.add("ContinueTime", &TWorkItem::ContinueTime);
        p.add("Labor", &TWorkItem::Labor);
        p.add("Workforce", &TWorkItem::Workforce).def(0);
        p.add("ParallelTime", &TWorkItem::ParallelTime);
        p.add("Diapause", &TWorkItem::Diapause);
        p.add("WorkPoints", &TWorkItem::WorkPoints);
        p.add("Offset", &TWorkItem::Offset);
        p.add("HorizontalLine", &TWorkItem::HorizontalLine);
        p.add("Font", &TWorkItem::Font);
        p.add("ParentFont", &TWorkItem::ParentFont).def(1);
    }
};

// The stored shape of the whole network; its Nodes and Works collections take this component as
// their owner.
class TQMRNetwork : public streams::TComponent {
    STREAMS_CLASS(TQMRNetwork, streams::TComponent)
public:
    TQMRNetwork() {
        Font.SetColor(0xFF0000);
        CapFont.SetSize(18);
    }
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Cursor = 0;
    QString Hint;
    int HelpContext = 0;
    streams::TCollectionOf<TNodeItem> Nodes{this};
    streams::TCollectionOf<TWorkItem> Works{this};
    QString Caption;
    int Color = clWindow;
    TFont Font;
    double StartDate = 0;
    int StartJinDu = 0;
    int TopLineID = 100;
    int TopLinePosition = 30;
    int RulerLineColor = 0x008000;
    int SmallWidth = 20;
    int SmallDate = 2;
    int SmallLineSpace = 40;
    // A file without RecessDate reads with all five recess bits set.
    uint32_t RecessDate = kAllRecessDates;
    float WorkLimit = 0;
    TFont CapFont;
    uint32_t TopStyle = 0;
    uint32_t BottomStyle = 0;
    int ScheduleInterval = 10;
    bool AutoSize = true;
    // These read as 0 when absent; the model setters raise them to their floors, so a missing
    // LeftLank opens as 2.
    int LeftLank = 0, RightLank = 0, TopLank = 0, BottomLank = 0, LankLineWidth = 0, ScheduleHeight = 0;
    bool ShowDuty = true;
    int DutyWidth = 0, DutyHeight = 0;
    TFont DutyFont, NetFont;
    streams::TStrings NetText;
    QString DutyName, DutyEngineer, DutyPlot, DutyAuditing, DutyCollate;

    // The handle panels of the editing control are never stored; old files may hold them.
    bool DiscardsChild(QByteArrayView className) const override {
        // The comparison ignores case, so any capitalisation of the panel class name is discarded.
        return QByteArray(className.data(), className.size()).compare("TLankPanel", Qt::CaseInsensitive) == 0;
    }

    static void DeclareProperties(Properties<TQMRNetwork>& p) {
        // Listed in the same order as the TTableTopStyle enumerators, matching the bit layout of
        // TTableTopStyles.
        static const std::initializer_list<const char*> topStyles = {
            "tsSchedule", "tsYear", "tsMoon", "tsPeriod", "tsWorkWeek", "tsWeek", "tsDay"};
        // Tag comes from TComponent.
        p.add("Left", &TQMRNetwork::Left);
        p.add("Top", &TQMRNetwork::Top);
        p.add("Width", &TQMRNetwork::Width);
        p.add("Height", &TQMRNetwork::Height);
        p.add("Cursor", &TQMRNetwork::Cursor).def(0).map(streams::cursorIdents());
        p.add("Hint", &TQMRNetwork::Hint);
        p.add("HelpContext", &TQMRNetwork::HelpContext).def(0);
        p.add("Nodes", &TQMRNetwork::Nodes);
        p.add("Works", &TQMRNetwork::Works);
        p.add("Caption", &TQMRNetwork::Caption);
        p.add("Color", &TQMRNetwork::Color).def(clWindow).map(streams::colorIdents());
        p.add("Font", &TQMRNetwork::Font);
        p.add("StartDate", &TQMRNetwork::StartDate);
        p.add("StartJinDu", &TQMRNetwork::StartJinDu).def(0);
        p.add("TopLineID", &TQMRNetwork::TopLineID).def(100);
        p.add("TopLinePosition", &TQMRNetwork::TopLinePosition).def(30);
        p.add("RulerLineColor", &TQMRNetwork::RulerLineColor).def(0x008000).map(streams::colorIdents());
        p.add("SmallWidth", &TQMRNetwork::SmallWidth).def(20);
        p.add("SmallDate", &TQMRNetwork::SmallDate).def(2);
        p.add("SmallLineSpace", &TQMRNetwork::SmallLineSpace).def(40);
        // The names follow the order of TRecessDate, matching the bit layout of TRecessDates.
        p.set("RecessDate", &TQMRNetwork::RecessDate,
              {"rdSunday", "rdSaturday", "rdNational", "rdNewyear", "rdLabor"})
            .def(kAllRecessDates);
        p.add("WorkLimit", &TQMRNetwork::WorkLimit);
        p.add("CapFont", &TQMRNetwork::CapFont);
        p.set("TopStyle", &TQMRNetwork::TopStyle, topStyles);
        p.set("BottomStyle", &TQMRNetwork::BottomStyle, topStyles);
        p.add("ScheduleInterval", &TQMRNetwork::ScheduleInterval).def(10);
        p.add("AutoSize", &TQMRNetwork::AutoSize);
        p.add("LeftLank", &TQMRNetwork::LeftLank);
        p.add("RightLank", &TQMRNetwork::RightLank);
        p.add("TopLank", &TQMRNetwork::TopLank);
        p.add("BottomLank", &TQMRNetwork::BottomLank);
        p.add("LankLineWidth", &TQMRNetwork::LankLineWidth);
        p.add("ScheduleHeight", &TQMRNetwork::ScheduleHeight);
        p.add("ShowDuty", &TQMRNetwork::ShowDuty);
        p.add("DutyWidth", &TQMRNetwork::DutyWidth);
        p.add("DutyHeight", &TQMRNetwork::DutyHeight);
        p.add("DutyFont", &TQMRNetwork::DutyFont);
        p.add("NetFont", &TQMRNetwork::NetFont);
        p.add("NetText", &TQMRNetwork::NetText);
        p.add("DutyName", &TQMRNetwork::DutyName);
        p.add("DutyEngineer", &TQMRNetwork::DutyEngineer);
        p.add("DutyPlot", &TQMRNetwork::DutyPlot);
        p.add("DutyAuditing", &TQMRNetwork::DutyAuditing);
        p.add("DutyCollate", &TQMRNetwork::DutyCollate);
        // Published but never stored: a stream naming one of these is refused as read-only,
        // and an event may hold nil.
        const auto none = [](const TQMRNetwork&) { return 0; };
        p.method("OnNetChanged");
        p.method("OnMouseMove");
        p.readOnly("EndDate", [](const TQMRNetwork&) { return 0.0; });
        for (const char* name : {"SmallMove", "RulerHeight", "LeftLankWidth", "BitMapWidth",
                                 "BitMapHeight", "BitMapHeight1", "hBitMapWidth", "hBitMapWidth1",
                                 "hBitMapHeight"})
            p.readOnly(name, none);
        p.method("OnWorkChanged");
        p.method("OnDrawStateChanged");
    }
};

// Built once, on the first call, as a function-local static. Only TQMRNetwork is registered, by
// RegisterClass.
const streams::ClassRegistry& classes() {
    static const streams::ClassRegistry registry = [] {
        streams::ClassRegistry r;
        r.RegisterClass<TQMRNetwork>();
        return r;
    }();
    return registry;
}

}  // namespace nwm

namespace {

// Times beyond this many days (some 2700 years) are no schedule.
constexpr double kMaxDays = kMaxNetworkDays;
// Lanes, identities and scales far beyond any drawing; products of them stay within 32 bits.
constexpr int kMaxLane = kMaxNetworkLane;
constexpr int kMaxScale = 10000;

// Every refusal throws before any model object is built, so a rejected file leaves nothing
// half-loaded.
[[noreturn]] void refuse(const QString& why) {
    throw platform::UserError(QStringLiteral("网络图文件的数据有误，不能打开：%1").arg(why));
}

// Rejects NaN, the infinities and any magnitude above kMaxDays; for example, 1e7 days is refused
// while -5 is accepted.
bool sane(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxDays; }
bool within(int v, int limit) { return v >= -limit && v <= limit; }

// Refuses what the engine and the drawing cannot rely on: works naming missing nodes, loops,
// scales of zero, times that are not numbers.
void check(const nwm::TQMRNetwork& s) {
    std::unordered_set<int> ids;
    if (s.Nodes.Count() == 0) {
        ids.insert(1);  // the constructor's start node stays
    }
    for (int i = 0; i < s.Nodes.Count(); ++i) {
        const nwm::TNodeItem* n = s.Nodes.Items(i);
        // insert().second is false on a repeat, so two nodes that both carry NewID 3 refuse the
        // file at the second one.
        if (n->NewID < 1 || n->NewID > kMaxNodeNewID || !ids.insert(n->NewID).second)
            refuse(QStringLiteral("节点标识 %1 无效或重复。").arg(n->NewID));
        if (!sane(n->Offset) || !within(n->NodeY, kMaxLane))
            refuse(QStringLiteral("节点 %1 的偏移或行号超出范围。").arg(n->NewID));
    }
    std::unordered_map<int, std::vector<int>> out;
    std::unordered_map<int, int> indegree;
    for (int i = 0; i < s.Works.Count(); ++i) {
        const nwm::TWorkItem* w = s.Works.Items(i);
        // Works name their nodes by NewID. When no nodes are stored, ids holds only 1, matching
        // the loader, which then keeps the start node.
        if (!ids.count(w->PriorNode) || !ids.count(w->NextNode))
            refuse(QStringLiteral("工作“%1”的节点不存在。").arg(w->Caption));
        if (w->PriorNode == w->NextNode)
            refuse(QStringLiteral("工作“%1”的开始节点与结束节点相同。").arg(w->Caption));
        // Only ContinueTime must be non-negative. ParallelTime and Diapause may be negative within
        // kMaxDays, Labor need only be finite, and Workforce is not checked.
        if (!sane(w->ContinueTime) || w->ContinueTime < 0 || !sane(w->ParallelTime) ||
            !sane(w->Diapause) || !std::isfinite(w->Labor) || !within(w->Offset, kMaxLane))
            refuse(QStringLiteral("工作“%1”的时间超出范围。").arg(w->Caption));
        // Parallel works between the same two nodes push the same edge twice and raise the
        // indegree twice, so the decrements below still balance.
        out[w->PriorNode].push_back(w->NextNode);
        ++indegree[w->NextNode];
    }
    // Kahn's order: nodes left over lie on a loop.
    std::vector<int> ready;
    // The search starts from nodes that no work enters.
    for (int id : ids)
        if (!indegree.count(id)) ready.push_back(id);
    // done counts the nodes taken from ready. With works 1→2, 2→3 and 3→2, node 2 starts at
    // indegree 2 and drops only to 1 after node 1, so done ends at 1 of 3 and the file is refused.
    size_t done = 0;
    while (!ready.empty()) {
        // Taking from the back makes this depth-first, but only the count matters, not the
        // visiting order.
        const int id = ready.back();
        ready.pop_back();
        ++done;
        auto it = out.find(id);
        if (it == out.end()) continue;
        for (int next : it->second)
            if (--indegree[next] == 0) ready.push_back(next);
    }
    if (done != ids.size()) refuse(QStringLiteral("工作之间形成了循环。"));
    // The time scale divides by these three values, so anything below 1 is refused here rather
    // than at draw time.
    if (s.SmallWidth < 1 || s.SmallDate < 1 || s.SmallLineSpace < 1)
        refuse(QStringLiteral("时间刻度或行距为零。"));
    if (s.SmallWidth > kMaxScale || s.SmallDate > kMaxScale || s.SmallLineSpace > kMaxScale ||
        !within(s.TopLineID, kMaxLane) || !within(s.StartJinDu, static_cast<int>(kMaxDays)))
        refuse(QStringLiteral("时间刻度或行号超出范围。"));
    if (!sane(s.WorkLimit)) refuse(QStringLiteral("工期限制超出范围。"));
    // Dates the calendar can show: years 100 to 9999.
    if (!std::isfinite(s.StartDate) || s.StartDate < -657434.0 || s.StartDate > 2958465.0)
        refuse(QStringLiteral("开始日期超出范围。"));
}

}  // namespace

// Writes the stored properties only. Engine times, selection and the Modified flag are not part of
// the stream.
QByteArray SaveNetworkToBytes(const TQMRNetwork& net) {
    nwm::TQMRNetwork s;
    s.SetTag(net.Tag);
    s.Left = net.Left;
    s.Top = net.Top;
    s.Width = net.Width;
    s.Height = net.Height;
    s.Cursor = net.Cursor;
    s.Hint = net.Hint;
    s.HelpContext = net.HelpContext;
    // Nodes and works go out in collection order, so a reload rebuilds the same order.
    for (int i = 0; i < net.Nodes().Count(); ++i) {
        const TNodeItem* n = net.Nodes()[i];
        nwm::TNodeItem* d = s.Nodes.Add();
        d->NewID = n->NewID();
        d->NodeY = n->NodeY();
        d->Offset = n->Offset();
        d->Number = n->Number();
        d->AutoNumber = n->AutoNumber();
    }
    for (int i = 0; i < net.Works().Count(); ++i) {
        const TWorkItem* w = net.Works()[i];
        nwm::TWorkItem* d = s.Works.Add();
        d->Caption = w->Caption();
        d->PriorNode = w->PriorNode();
        d->NextNode = w->NextNode();
        d->ContinueTime = w->ContinueTime();
        d->Labor = w->Labor();
        d->Workforce = w->Workforce();
        d->ParallelTime = w->ParallelTime();
        d->Diapause = w->Diapause();
        d->WorkPoints = w->WorkPoints();
        d->Offset = w->Offset();
        d->HorizontalLine = w->HorizontalLine();
        d->Font.Assign(w->Font());
        d->ParentFont = w->ParentFont();
    }
    s.Caption = net.Caption();
    s.Color = net.Color();
    s.Font.Assign(net.Font());
    s.StartDate = net.StartDate();
    s.StartJinDu = net.StartJinDu();
    s.TopLineID = net.TopLineID();
    s.TopLinePosition = net.TopLinePosition();
    s.RulerLineColor = net.RulerLineColor();
    s.SmallWidth = net.SmallWidth();
    s.SmallDate = net.SmallDate();
    s.SmallLineSpace = net.SmallLineSpace();
    s.RecessDate = net.RecessDate();
    s.WorkLimit = net.WorkLimit();
    s.CapFont.Assign(net.CapFont());
    s.TopStyle = net.TopStyle();
    s.BottomStyle = net.BottomStyle();
    s.ScheduleInterval = net.ScheduleInterval();
    s.AutoSize = net.AutoSize();
    s.LeftLank = net.LeftLank();
    s.RightLank = net.RightLank();
    s.TopLank = net.TopLank();
    s.BottomLank = net.BottomLank();
    s.LankLineWidth = net.LankLineWidth();
    s.ScheduleHeight = net.ScheduleHeight();
    s.ShowDuty = net.ShowDuty();
    s.DutyWidth = net.DutyWidth();
    s.DutyHeight = net.DutyHeight();
    s.DutyFont.Assign(net.DutyFont());
    s.NetFont.Assign(net.NetFont());
    s.NetText.SetLines(net.NetText());
    s.DutyName = net.DutyName();
    s.DutyEngineer = net.DutyEngineer();
    s.DutyPlot = net.DutyPlot();
    s.DutyAuditing = net.DutyAuditing();
    s.DutyCollate = net.DutyCollate();
    return streams::WriteComponent(s);
}

// The stream is parsed and checked completely before the model is created. Any refusal from check
// propagates as platform::UserError.
std::unique_ptr<TQMRNetwork> LoadNetworkFromBytes(QByteArrayView bytes) {
    const std::unique_ptr<nwm::TQMRNetwork> stored =
        streams::ReadComponentAs<nwm::TQMRNetwork>(bytes, nwm::classes());
    const nwm::TQMRNetwork& s = *stored;
    check(s);

    auto net = std::make_unique<TQMRNetwork>();
    // While loading is on, the setters only store: no notices, repaints or zone rebuilds run, and
    // SetNumber accepts a number that is not above the previous node's.
    net->SetLoading(true);
    net->Tag = s.Tag();
    net->Left = s.Left;
    net->Top = s.Top;
    net->Width = s.Width;
    net->Height = s.Height;
    net->Cursor = s.Cursor;
    net->Hint = s.Hint;
    net->HelpContext = s.HelpContext;
    // An empty stored list keeps the constructor's start node.
    if (s.Nodes.Count() > 0) {
        // The constructor's start node is removed only when the file supplies its own nodes.
        net->Nodes().Clear();
        for (int i = 0; i < s.Nodes.Count(); ++i) {
            const nwm::TNodeItem* d = s.Nodes.Items(i);
            TNodeItem* n = net->Nodes().Add();
            // SetNewID would refuse an ID outside 1 .. kMaxNodeNewID, but check has already
            // enforced that range.
            n->SetNewID(d->NewID);
            n->SetNodeY(d->NodeY);
            // SetOffset rounds to half days with ties to even: 2.25 becomes 2.0, and 2.75 becomes
            // 3.0.
            n->SetOffset(d->Offset);
            n->SetNumber(d->Number);
            n->SetAutoNumber(d->AutoNumber);
        }
    }
    for (int i = 0; i < s.Works.Count(); ++i) {
        const nwm::TWorkItem* d = s.Works.Items(i);
        TWorkItem* w = net->Works().Add();
        w->SetCaption(d->Caption);
        // The link setters refuse a self-link or a loop, which check already excluded, so these
        // calls do not throw for a checked file.
        w->SetPriorNode(d->PriorNode);
        w->SetNextNode(d->NextNode);
        // Stored as written: the flow-line generator keeps unrounded rhythms, and a save and
        // reopen must not round them.
        w->StoreContinueTime(d->ContinueTime);
        w->SetLabor(d->Labor);
        w->SetWorkforce(d->Workforce);
        w->SetParallelTime(d->ParallelTime);
        w->SetDiapause(d->Diapause);
        w->SetWorkPoints(d->WorkPoints);
        w->SetOffset(d->Offset);
        w->SetHorizontalLine(d->HorizontalLine);
        w->SetFont(d->Font);
        w->SetParentFont(d->ParentFont);
    }
    net->SetCaption(s.Caption);
    net->SetColor(s.Color);
    net->SetFont(s.Font);
    net->SetStartDate(s.StartDate);
    // Its stretch-zone rebuild is skipped because loading is on; the same holds for SetSmallWidth.
    net->SetStartJinDu(s.StartJinDu);
    net->SetTopLineID(s.TopLineID);
    net->SetTopLinePosition(s.TopLinePosition);
    net->SetRulerLineColor(s.RulerLineColor);
    // A width below 1 would be left unchanged, but check already requires at least 1.
    net->SetSmallWidth(s.SmallWidth);
    net->SetSmallDate(s.SmallDate);
    net->SetSmallLineSpace(s.SmallLineSpace);
    net->SetRecessDate(s.RecessDate);
    net->SetWorkLimit(s.WorkLimit);
    net->SetCapFont(s.CapFont);
    net->SetTopStyle(s.TopStyle);
    net->SetBottomStyle(s.BottomStyle);
    // The page setters apply floors: a stored ScheduleInterval of 0 opens as 2, and a TopLank of 3
    // opens as 5.
    net->SetScheduleInterval(s.ScheduleInterval);
    net->SetAutoSize(s.AutoSize);
    net->SetLeftLank(s.LeftLank);
    net->SetRightLank(s.RightLank);
    net->SetTopLank(s.TopLank);
    net->SetBottomLank(s.BottomLank);
    net->SetLankLineWidth(s.LankLineWidth);
    net->SetScheduleHeight(s.ScheduleHeight);
    net->SetShowDuty(s.ShowDuty);
    net->SetDutyWidth(s.DutyWidth);
    net->SetDutyHeight(s.DutyHeight);
    net->SetDutyFont(s.DutyFont);
    net->SetNetFont(s.NetFont);
    net->SetNetText(s.NetText.Lines());
    net->SetDutyName(s.DutyName);
    net->SetDutyEngineer(s.DutyEngineer);
    net->SetDutyPlot(s.DutyPlot);
    net->SetDutyAuditing(s.DutyAuditing);
    net->SetDutyCollate(s.DutyCollate);
    // Loading is turned off only after every property is in place, and Modified is cleared so a
    // freshly opened network reads as unchanged.
    net->SetLoading(false);
    net->Modified = false;
    return net;
}

void SaveNetworkFile(const TQMRNetwork& net, const QString& fileName) {
    const QByteArray bytes = SaveNetworkToBytes(net);
    // saveBytes returns an empty string on success; otherwise it returns the reason, which is
    // passed into the error message.
    const QString reason = platform::saveBytes(fileName, bytes);
    if (!reason.isEmpty())
        throw platform::UserError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}

std::unique_ptr<TQMRNetwork> LoadNetworkFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::UserError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // The whole file is read into memory and goes through the same parse-and-check path as
    // LoadNetworkFromBytes.
    return LoadNetworkFromBytes(file.readAll());
}
