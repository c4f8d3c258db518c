#pragma once
// Networks that the drawing tests share: a seven-work foundation job and a flow line.
#include <QDate>
#include <QString>
#include <utility>
#include <vector>

#include "calendar.h"
#include "network.h"

namespace netfixtures {

struct WorkSpec {
    int from, to;
    double d;
    const char* caption;
    double lag = 0, overlap = 0;
    bool horizontalLine = true;
};

// Builds the network inside one update bracket per collection, so it is scheduled once, and
// lays out its offsets as an edit would.
inline void build(TQMRNetwork& net, const std::vector<std::pair<int, double>>& nodes,
           const std::vector<WorkSpec>& works) {
    net.Nodes().BeginUpdate();
    net.Works().BeginUpdate();
    net.Nodes().GetItem(0)->SetNodeY(nodes[0].first);
    for (size_t i = 1; i < nodes.size(); ++i) net.AddNode(nodes[i].first, nodes[i].second);
    for (const WorkSpec& s : works) {
        TWorkItem* w = net.Works().Add();
        w->SetPriorNode(s.from);
        w->SetNextNode(s.to);
        w->SetContinueTime(s.d);
        w->SetCaption(QString::fromUtf8(s.caption));
        w->SetDiapause(s.lag);
        w->SetParallelTime(s.overlap);
        w->SetHorizontalLine(s.horizontalLine);
    }
    net.Works().EndUpdate();
    net.Nodes().EndUpdate();
    net.Recompute();
    net.UpdateOffsetZones();
}

inline void onPaper(TQMRNetwork& net) {
    net.SetColor(clWhite);
    net.SetStartDate(QDate(1899, 12, 30).daysTo(QDate(2003, 12, 22)));
    net.SetRecessDate(recessBit(rdSunday));
}

// Seven works of a foundation job: key chain 挖土-基础-回填土, a lag, an overlap, a dummy,
// free float, a node offset of two days and a line that crosses another.
inline void sevenWorks(TQMRNetwork& net) {
    onPaper(net);
    build(net, {{101, 0}, {101, 0}, {103, 0}, {101, 2}, {107, 0}, {101, 0}},
          {
              {1, 2, 4, "挖土"},
              {1, 3, 3, "支模板"},
              {3, 4, 2, "钢筋", 1, 0, false},
              {2, 5, 4.5, "预埋件", 0, 1},
              {2, 4, 6, "基础"},
              {5, 6, 0, ""},
              {4, 6, 5, "回填土"},
          });
}

// A flow line: each section's processes in a row on its own lane, each crew moving down to
// the next section when it is free (dummies).
inline void flowLine(TQMRNetwork& net, int sections, const std::vector<QString>& processes) {
    onPaper(net);
    const int p = int(processes.size());
    std::vector<std::pair<int, double>> nodes;
    auto id = [p](int g, int j) { return 1 + g * (p + 1) + j; };
    for (int g = 0; g < sections; ++g)
        for (int j = 0; j <= p; ++j) nodes.push_back({101 + 2 * g, 0});
    std::vector<QByteArray> names;
    for (const QString& s : processes) names.push_back(s.toUtf8());
    std::vector<WorkSpec> works;
    for (int g = 0; g < sections; ++g)
        for (int j = 0; j < p; ++j) {
            works.push_back({id(g, j), id(g, j + 1), double(2 + (j * 5 + g * 3) % 4),
                             names[size_t(j)].constData()});
            if (g > 0) works.push_back({id(g - 1, j + 1), id(g, j), 0, ""});
        }
    build(net, nodes, works);
}

}  // namespace netfixtures
