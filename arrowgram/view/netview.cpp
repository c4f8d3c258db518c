/*
 * Builds the network control's picture from the network document and paints it. It converts
 * between stored day counts and date text, reads the time scale, work calendar and ruler style
 * from the network's properties, and flattens nodes and works into an index-based TNetDrawing.
 * PaintNetworkScreen fills the background, draws the rulers, then draws works and nodes through
 * TNetworkPainter. It keeps one drawing per thread and rebuilds it only when the network's content
 * stamp differs, otherwise refreshing only the style. DrawOneWork and DrawOneNode build a fresh
 * drawing on each call, and RenderNetwork limits a full paint to the dirty part of a backing
 * image.
 */
#include "netview.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QTime>

#include "canvas.h"

// The fractional part (time of day) is floored away before adding days, so a negative value such
// as -0.5 lands on 29 December 1899, not on day 0.
QDate DateOfStoredDay(double days) {
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
}

// The time is the fraction times 86400 seconds, rounded; a fraction of 0.3541666 gives 30600 s,
// shown as " 08:30:00". It is appended only strictly inside the day, so a fraction that rounds to
// 86400 shows the floored date alone, not the next day.
QString DateTimeText(double storedDays) {
    const double day = std::floor(storedDays);
    QString text = DateOfStoredDay(day).toString(QStringLiteral("yyyy-MM-dd"));
    const int seconds = int(std::lround((storedDays - day) * 86400.0));
    if (seconds > 0 && seconds < 86400)
        text += QTime(0, 0).addSecs(seconds).toString(QStringLiteral(" hh:mm:ss"));
    return text;
}

// The first space-separated word is the date and the rest is the time; runs of spaces are skipped.
// storedDays is written only when both parts parse, so on false the caller's value is untouched.
// For example, "2003/12/22 8:30" fails "yyyy-M-d", matches "yyyy/M/d", and adds 30600000 /
// 86400000 ≈ 0.354.
bool ParseDateTimeText(const QString& text, double& storedDays) {
    const QString t = text.trimmed();
    const QString datePart = t.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString timePart = t.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
    QDate d;
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
        d = QDate::fromString(datePart, QString::fromLatin1(format));
        if (d.isValid()) break;
    }
    // A text that is not a date in any of the three separator styles fails here, before the time
    // is looked at.
    if (!d.isValid()) return false;
    double fraction = 0;
    if (!timePart.isEmpty()) {
        QTime tm = QTime::fromString(timePart, QStringLiteral("H:m:s"));
        if (!tm.isValid()) tm = QTime::fromString(timePart, QStringLiteral("H:m"));
        // A time that is present but unreadable rejects the whole text even though its date was
        // valid.
        if (!tm.isValid()) return false;
        fraction = tm.msecsSinceStartOfDay() / 86400000.0;
    }
    // Counting days from 30 December 1899 inverts DateOfStoredDay for whole days.
    storedDays = double(QDate(1899, 12, 30).daysTo(d)) + fraction;
    return true;
}

TTimeScale TimeScaleOf(const TQMRNetworkAddDraw& net) {
    TTimeScale s;
    s.SetStartJinDu(net.StartJinDu());
    s.SetTopLineID(net.TopLineID());
    s.SetTopLinePosition(net.TopLinePosition());
    s.SetSmallWidth(net.SmallWidth());
    s.SetSmallDate(net.SmallDate());
    s.SetSmallLineSpace(net.SmallLineSpace());
    s.SetOffsetTable(net.OffsetTable);
    // Zones are rebuilt only after the offset table and cell sizes are set, since they are derived
    // from them.
    s.UpdateZones();
    return s;
}

TWorkCalendar CalendarOf(const TQMRNetworkAddDraw& net) {
    return TWorkCalendar(DateOfStoredDay(net.StartDate()), net.RecessDate());
}

TRulerStyle RulerStyleOf(const TQMRNetwork& net) {
    TRulerStyle st;
    // Clamped to at least 2, so ProgressRuler's half interval is at least 1 and its modulo by the
    // interval never divides by zero.
    st.scheduleInterval = std::max(2, net.ScheduleInterval());
    st.scheduleHeight = net.ScheduleHeight();
    st.lineColor = net.RulerLineColor();
    st.font.Assign(net.Font());
    return st;
}

QDate GetEndDate(const TQMRNetworkAddDraw& net) {
    return CalendarOf(net).EndDate(net.GetProjectDuration());
}

namespace {

// How many items ahead of the one being read the loops ask the memory system for.
constexpr int kPrefetchAhead = 8;

template <typename T>
void prefetchObject(const T* p) {
    const char* c = reinterpret_cast<const char*>(p);
    for (size_t at = 0; at < sizeof(T); at += 64) __builtin_prefetch(c + at);
}

// The collections' fonts are written without a change notice (file reading): the style is
// taken afresh for every paint.
void fillStyle(const TQMRNetworkAddNodeWork& net, TNetDrawStyle& st) {
    const TNodes& nodes = net.Nodes();
    const TWorks& works = net.Works();
    st.radii = nodes.Radii();
    st.nodeFont.Assign(nodes.Font());
    st.arrowHeight = works.ArrowHeight();
    st.arrowWidth = works.ArrowWidth();
    st.lineOffset = works.LineOffset();
    st.capInterval = works.CapInterval();
    st.lineWidth = works.LineWidth();
    st.lineColor = works.LineColor();
    st.keyLineWidth = works.KeyLineWidth();
    st.keyLineColor = works.KeyLineColor();
    st.workFont.Assign(works.Font());
}

}  // namespace

TNetDrawing DrawingOf(const TQMRNetworkAddNodeWork& net) {
    TNetDrawing d;
    FillDrawing(net, d);
    return d;
}

// Nodes keep their document order as indices. Works refer to them by index, with -1 when an end
// node is not found, so the painter never looks identities up.
void FillDrawing(const TQMRNetworkAddNodeWork& net, TNetDrawing& d) {
    const TNodes& nodes = net.Nodes();
    const TWorks& works = net.Works();
    // Node index by identity: a table when the identities are about as many as the nodes
    // (new nodes take the largest + 1), else a hash map.
    int minId = 0, maxId = 0;
    for (int i = 0; i < nodes.Count(); ++i) {
        const int id = nodes.GetItem(i)->NewID();
        minId = std::min(minId, id);
        maxId = std::max(maxId, id);
    }
    const bool dense = minId >= 0 && size_t(maxId) <= 4 * size_t(nodes.Count()) + 1024;
    std::vector<int> table;
    std::unordered_map<int, int> indexOf;
    // Sized maxId + 1 so every identity found above is a valid slot; -1 marks an identity with no
    // node.
    if (dense) table.assign(size_t(maxId) + 1, -1);
    else indexOf.reserve(size_t(nodes.Count()));
    d.nodes.clear();
    d.nodes.reserve(size_t(nodes.Count()));
    for (int i = 0; i < nodes.Count(); ++i) {
        if (i + kPrefetchAhead < nodes.Count()) prefetchObject(nodes.GetItem(i + kPrefetchAhead));
        const TNodeItem* n = nodes.GetItem(i);
        // The first node with an identity wins, as FindNode.
        const int id = n->NewID();
        // emplace leaves an existing entry alone, so duplicates keep their first index, just as
        // the table branch does.
        if (!dense) indexOf.emplace(id, i);
        else if (table[size_t(id)] < 0) table[size_t(id)] = i;
        TNetDrawNode dn;
        dn.lane = n->NodeY();
        // When the time arrays are shorter than the node list, the remaining nodes show times of
        // 0.
        dn.early = i < int(net.EarlyTimes.size()) ? net.EarlyTimes[size_t(i)] : 0.0f;
        dn.late = i < int(net.LateTimes.size()) ? net.LateTimes[size_t(i)] : 0.0f;
        dn.number = n->Number();
        dn.selected = n->Selected();
        d.nodes.push_back(dn);
    }
    // Identities outside 0..maxId or absent from the map give -1, the "no node" mark the works
    // carry.
    auto find = [&](int id) {
        if (dense) return id >= 0 && id <= maxId ? table[size_t(id)] : -1;
        auto it = indexOf.find(id);
        return it == indexOf.end() ? -1 : it->second;
    };
    // resize, not clear, keeps the previous pass's captions in place, so the pointer comparison
    // below can find them unchanged.
    d.works.resize(size_t(works.Count()));
    const int workCount = works.Count();
    for (int i = 0; i < workCount; ++i) {
        // The works lie apart on the heap; reading them is bound by memory latency.
        if (i + kPrefetchAhead < workCount) prefetchObject(works.GetItem(i + kPrefetchAhead));
        const TWorkItem* w = works.GetItem(i);
        TNetDrawWork& dw = d.works[size_t(i)];
        dw.prior = find(w->PriorNode());
        dw.next = find(w->NextNode());
        dw.duration = w->ContinueTime();
        dw.overlap = w->ParallelTime();
        dw.lag = w->Diapause();
        dw.offset = w->Offset();
        dw.horizontalLine = w->HorizontalLine();
        dw.selected = w->Selected();
        // IsKeyWork is asked only when both end nodes resolved, so a work with a dangling end is
        // never drawn as key.
        dw.key = dw.prior >= 0 && dw.next >= 0 && net.IsKeyWork(w);
        // A name shared with the previous picture is the same text: copying it anew would
        // only count its references up and down, a cache miss apiece, after every edit.
        const QString& caption = w->Caption();
        if (caption.constData() != dw.caption.constData() || caption.size() != dw.caption.size())
            dw.caption = caption;
        // A null font means the work follows the collection's font. Otherwise the pointer refers
        // to the work's own font, so the drawing must not be used after that work item is gone.
        dw.font = w->ParentFont() ? nullptr : &w->Font();
    }
    fillStyle(net, d.style);
}

// Leaves the network's font set on the canvas. With a text height of 12 the ruler is 18 pixels
// tall; a 50-pixel label with 16-pixel cells gives a left blank of 64. The cell is clamped to 1 so
// a zero width cannot divide by zero.
TNetMetrics MeasureNetwork(TCanvas& canvas, const TQMRNetworkAddDraw& net) {
    canvas.Font().Assign(net.Font());
    TNetMetrics m;
    m.labelWidth = canvas.TextWidth("工程进度");
    const int h = canvas.TextHeight("工程进度");
    m.rulerHeight = h + h / 2;
    const int cell = std::max(1, net.SmallWidth());
    m.leftLankWidth = (m.labelWidth + cell - 1) / cell * cell;
    return m;
}

void PaintNetworkScreen(TCanvas& canvas, const TQMRNetwork& net, const TRect& visible,
                        int controlWidth, bool ownCanvas) {
    const TTimeScale scale = TimeScaleOf(net);
    const TNetMetrics m = MeasureNetwork(canvas, net);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(net.Color());
    canvas.Pen().SetMode(pmCopy);
    // Only the visible rectangle is cleared; the caller's clip rectangle bounds what the rulers
    // and network touch afterwards.
    canvas.FillRect(visible);
    DrawScreenRulers(canvas, scale, CalendarOf(net), RulerStyleOf(net), net.TopStyle(),
                     controlWidth, m.leftLankWidth);
    // The brush is set again after the rulers, so works and nodes start from the background brush
    // whatever the ruler drawing left.
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(net.Color());
    // Kept between paints and taken anew only after the network changed.
    static thread_local TNetDrawing drawing;
    static thread_local TQMRNetworkAddNodeWork::TContentStamp drawn;
    if (!(drawn == net.ContentStamp())) {
        FillDrawing(net, drawing);
        drawn = net.ContentStamp();
    } else {
        fillStyle(net, drawing.style);
    }
    TNetworkPainter painter(drawing, scale);
    // Works go first so that nodes are painted over the ends of their works.
    painter.DrawWorks(canvas, m.origin(), ownCanvas, &visible);
    painter.DrawNodes(canvas, m.origin(), ownCanvas, &visible);
}

void DrawOneWork(TCanvas& canvas, const TQMRNetwork& net, int workIndex) {
    const TTimeScale scale = TimeScaleOf(net);
    const TNetMetrics m = MeasureNetwork(canvas, net);
    // A whole drawing is built even for one work, because its end nodes are found by index; an
    // out-of-range index then draws nothing.
    const TNetDrawing drawing = DrawingOf(net);
    if (workIndex < 0 || workIndex >= int(drawing.works.size())) return;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(net.Color());
    TNetworkPainter(drawing, scale).DrawWork(canvas, workIndex, m.origin(), true);
}

void DrawOneNode(TCanvas& canvas, const TQMRNetwork& net, int nodeIndex) {
    const TTimeScale scale = TimeScaleOf(net);
    const TNetMetrics m = MeasureNetwork(canvas, net);
    const TNetDrawing drawing = DrawingOf(net);
    if (nodeIndex < 0 || nodeIndex >= int(drawing.nodes.size())) return;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(net.Color());
    // The node is drawn with a 1-pixel solid pen whatever the canvas last used.
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(psSolid);
    TNetworkPainter(drawing, scale).DrawNode(canvas, nodeIndex, m.origin(), true);
}

void RenderNetwork(TBackingImage& backing, const TQMRNetwork& net, TRect dirty) {
    const QSize size = backing.Size();
    const TRect all{0, 0, size.width(), size.height()};
    // An empty dirty rectangle means the whole image; any other is clipped to the image, and if
    // nothing remains no canvas is opened.
    const TRect area = dirty.IsEmpty() ? all : dirty.Intersected(all);
    if (area.IsEmpty()) return;
    std::unique_ptr<TCanvas> canvas = backing.OpenCanvas();
    canvas->SetClipRect(area);
    // The image width serves as the control width, so the rulers span the full image even when
    // only a strip is redrawn.
    PaintNetworkScreen(*canvas, net, area, size.width(), true);
}
