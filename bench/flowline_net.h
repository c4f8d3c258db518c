#pragma once
// The benches' flow-line network: sections in rows, each a chain of the processes; a dummy moves
// each crew down to the next section when it is free.
#include <QString>

#include "network.h"

inline void buildFlowLine(TQMRNetwork& net, int sections, int processes, int durationScale = 1) {
    net.Nodes().BeginUpdate();
    net.Works().BeginUpdate();
    auto id = [processes](int g, int j) { return 1 + g * (processes + 1) + j; };
    for (int g = 0; g < sections; ++g)
        for (int j = 0; j <= processes; ++j) {
            if (g == 0 && j == 0) net.Nodes().GetItem(0)->SetNodeY(101);
            else net.AddNode(101 + 2 * g, 0);
        }
    for (int g = 0; g < sections; ++g)
        for (int j = 0; j < processes; ++j) {
            TWorkItem* w = net.Works().Add();
            w->SetPriorNode(id(g, j));
            w->SetNextNode(id(g, j + 1));
            w->SetContinueTime(durationScale * (2 + (j * 5 + g * 3) % 4));
            w->SetCaption(QStringLiteral("工序%1").arg(j + 1));
            if (g > 0) {
                TWorkItem* d = net.Works().Add();
                d->SetPriorNode(id(g - 1, j + 1));
                d->SetNextNode(id(g, j));
            }
        }
    net.Works().EndUpdate();
    net.Nodes().EndUpdate();
    net.Recompute();
    net.UpdateOffsetZones();
}
