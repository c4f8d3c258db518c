// The plainest schedule of a network, the baseline the engine's recomputation is timed
// against: nodes by identity, works into one flat adjacency, a topological order by Kahn's
// method, one forward pass for the early times and one backward pass for the late ones; with
// sortNodes, the nodes then stably sorted by early time as the engine orders them. Returns a
// number made of the results, so the work can't be left out.
#pragma once

#include <algorithm>
#include <vector>

#include "network.h"

inline float plainSchedule(const TQMRNetwork& net, bool sortNodes) {
    const int n = net.Nodes().Count(), m = net.Works().Count();
    int maxId = 0;
    for (int i = 0; i < n; ++i) maxId = std::max(maxId, net.Nodes()[i]->NewID());
    std::vector<int> indexOf(static_cast<size_t>(maxId) + 1, -1);
    for (int i = 0; i < n; ++i) indexOf[static_cast<size_t>(net.Nodes()[i]->NewID())] = i;
    std::vector<int> from(static_cast<size_t>(m)), to(static_cast<size_t>(m));
    std::vector<double> length(static_cast<size_t>(m));
    std::vector<int> outStart(static_cast<size_t>(n) + 1, 0), indegree(static_cast<size_t>(n), 0);
    for (int k = 0; k < m; ++k) {
        const TWorkItem* w = net.Works()[k];
        const size_t uk = static_cast<size_t>(k);
        from[uk] = indexOf[static_cast<size_t>(w->PriorNode())];
        to[uk] = indexOf[static_cast<size_t>(w->NextNode())];
        length[uk] = double(w->ContinueTime()) - w->ParallelTime() + double(w->Diapause());
        ++outStart[static_cast<size_t>(from[uk]) + 1];
        ++indegree[static_cast<size_t>(to[uk])];
    }
    for (int i = 0; i < n; ++i) outStart[static_cast<size_t>(i) + 1] += outStart[static_cast<size_t>(i)];
    std::vector<int> out(static_cast<size_t>(m));
    {
        std::vector<int> fill(outStart.begin(), outStart.end() - 1);
        for (int k = 0; k < m; ++k) out[static_cast<size_t>(fill[static_cast<size_t>(from[static_cast<size_t>(k)])]++)] = k;
    }
    std::vector<int> order;
    order.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (indegree[static_cast<size_t>(i)] == 0) order.push_back(i);
    for (size_t h = 0; h < order.size(); ++h)
        for (int e = outStart[static_cast<size_t>(order[h])]; e < outStart[static_cast<size_t>(order[h]) + 1]; ++e)
            if (--indegree[static_cast<size_t>(to[static_cast<size_t>(out[static_cast<size_t>(e)])])] == 0)
                order.push_back(to[static_cast<size_t>(out[static_cast<size_t>(e)])]);
    std::vector<float> early(static_cast<size_t>(n), 0.0f);
    for (int x : order)
        for (int e = outStart[static_cast<size_t>(x)]; e < outStart[static_cast<size_t>(x) + 1]; ++e) {
            const size_t k = static_cast<size_t>(out[static_cast<size_t>(e)]);
            const float v = static_cast<float>(double(early[static_cast<size_t>(x)]) + length[k]);
            float& target = early[static_cast<size_t>(to[k])];
            if (v > target) target = v;
        }
    float total = 0;
    for (float t : early) total = std::max(total, t);
    std::vector<float> late(static_cast<size_t>(n), total);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (int e = outStart[static_cast<size_t>(*it)]; e < outStart[static_cast<size_t>(*it) + 1]; ++e) {
            const size_t k = static_cast<size_t>(out[static_cast<size_t>(e)]);
            const float v = static_cast<float>(double(late[static_cast<size_t>(to[k])]) - length[k]);
            float& target = late[static_cast<size_t>(*it)];
            if (v < target) target = v;
        }
    if (!sortNodes) return total + late[0];
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return early[static_cast<size_t>(a)] < early[static_cast<size_t>(b)]; });
    return total + late[static_cast<size_t>(order.front())];
}
