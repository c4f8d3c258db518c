#pragma once
// A bid of generated sections for the generator benches: one chapter per five sections, each
// section's RTF made from its number, and the variables {项目} and {单位}.
#include "bidgenerator.h"

#include <QByteArray>
#include <QString>
#include <vector>

class BenchBid : public tenderkit::BidSource {
public:
    BenchBid(int sections, QByteArray (*sectionBytes)(int)) {
        for (int i = 0; i < sections; ++i) {
            TDocFileItem* item = model_.DocFiles().Add();
            item->SetCaption(i % 5 == 0 ? QStringLiteral("施工方案%1").arg(i / 5 + 1) : QStringLiteral("第%1节").arg(i));
            item->LoadDataFromBytes(sectionBytes(i));
            ids_.push_back(item->ID());
        }
        TBiaoShuInfo& info = model_.BiaoShuInfo();
        info.AddVariable(QStringLiteral("{项目}"), QString(), QStringLiteral("雁禾大厦"));
        info.AddVariable(QStringLiteral("{单位}"), QString(), QStringLiteral("雁禾建设集团"));
        info.ChapterFont().SetSize(16);
        info.ChapterFont().SetBold(1);
    }
    // For a bench that adds variables or sets the chapter font.
    TBiaoShuInfo& Info() { return model_.BiaoShuInfo(); }

    bool HasTitleRoot() const override { return false; }
    int NodeCount() const override { return int(ids_.size()); }
    int Level(int node) const override { return node % 5 == 0 ? 0 : 1; }
    QString Text(int node) const override { return model_.DocFiles().FindItemID(ids_[size_t(node)])->Caption(); }
    int SectionID(int node) const override { return ids_[size_t(node)]; }
    const TQMRBiaoShu& Model() const override { return model_; }

private:
    TQMRBiaoShu model_;
    std::vector<int> ids_;
};
