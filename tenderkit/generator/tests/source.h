#pragma once
// An in-memory document for the generator: nodes in pre-order, each linked to a section of a
// real model the way the tree view links them.
#include "bidgenerator.h"

#include <QByteArray>
#include <vector>

namespace tenderkit::testing {

struct Node {
    int level;
    QString text;
    QByteArray bytes;  // empty: the section has no contents
};

class MemorySource : public BidSource {
public:
    // With a title root, node 0 stands for no section.
    MemorySource(std::vector<Node> nodes, bool titleRoot = false)
        : nodes_(std::move(nodes)), titleRoot_(titleRoot) {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (titleRoot_ && i == 0) {
                ids_.push_back(-1);
                continue;
            }
            TDocFileItem* item = model.DocFiles().Add();
            item->SetCaption(nodes_[i].text);
            item->LoadDataFromBytes(nodes_[i].bytes);
            ids_.push_back(item->ID());
        }
    }
    TQMRBiaoShu model;
    TBiaoShuInfo& settings() { return model.BiaoShuInfo(); }

    bool HasTitleRoot() const override { return titleRoot_; }
    int NodeCount() const override { return int(nodes_.size()); }
    int Level(int node) const override { return nodes_.at(size_t(node)).level; }
    QString Text(int node) const override { return nodes_.at(size_t(node)).text; }
    int SectionID(int node) const override { return ids_.at(size_t(node)); }
    const TQMRBiaoShu& Model() const override { return model; }

private:
    std::vector<Node> nodes_;
    std::vector<int> ids_;
    bool titleRoot_;
};

}  // namespace tenderkit::testing
