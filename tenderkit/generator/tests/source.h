#pragma once
// An in-memory document for the generator: nodes in pre-order with their section bytes.
#include "bidgenerator.h"

#include <QByteArray>
#include <QFile>
#include <vector>

namespace tenderkit::testing {

struct Node {
    int level;
    QString text;
    QByteArray bytes;  // empty: the section has no contents
};

class MemorySource : public BidSource {
public:
    bool titleRoot = false;
    std::vector<Node> nodes;
    GeneratorSettings settings;

    bool HasTitleRoot() const override { return titleRoot; }
    int NodeCount() const override { return int(nodes.size()); }
    int Level(int node) const override { return nodes.at(size_t(node)).level; }
    QString Text(int node) const override { return nodes.at(size_t(node)).text; }
    bool WriteSection(int node, const QString& fileName) const override {
        const QByteArray& bytes = nodes.at(size_t(node)).bytes;
        if (bytes.isEmpty()) return false;
        QFile f(fileName);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    const GeneratorSettings& Settings() const override { return settings; }
};

}  // namespace tenderkit::testing
