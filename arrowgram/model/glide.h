#pragma once
// The copy buffer of a network: a group of works with their nodes, copied from the network and
// pasted back after a node or in place of a work. Held as values; every paste works on a copy
// of the buffer, so the buffer keeps what was copied.
#include <QString>
#include <vector>

#include "graphics.h"

// A copied work (everything but its bend points).
struct TGWorkItem {
    QString Caption;
    int PriorNode = 0;
    int NextNode = 0;
    float ContinueTime = 0;
    float Labor = 0;
    int Workforce = 0;
    float ParallelTime = 0;
    float Diapause = 0;
    int Offset = 0;
    bool HorizontalLine = false;
    TFont Font;
    bool ParentFont = false;
};

// A copied node. New is the network node it stands for during a paste, -1 in the buffer.
struct TGNodeItem {
    int New = -1;
    int NewID = 0;
    int NodeY = 0;
    float Offset = 0;
    int Number = 0;
};

class TGlideTemplet {
public:
    std::vector<TGWorkItem> GWorks;
    std::vector<TGNodeItem> GNodes;

    bool IsEndNode(int id) const;         // some work ends at id
    TGNodeItem* FindGNode(int id);        // the node with that NewID, or null
    const TGNodeItem* FindGNode(int id) const;
    // Exactly one start node: the works' start nodes that no work ends at are all one node.
    bool HasSingleStart() const;
    int SingleStart() const;  // that node's NewID; 0 without a single start
};
