#pragma once
// A headless plan at 254 pixels per inch and 1 : 1, where a pixel is one map unit so geometry
// reads directly; shared by the shape test files.
#include <gtest/gtest.h>

#include <QBuffer>

#include "planemapmodel.h"
#include "rounding.h"

namespace layoutpad::testfixture {

class UnitScalePlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setScreenPixelsPerInch(254);
        map = std::make_unique<TPlaneMapModel>();
        map->SetMapScale(1);
    }
    void TearDown() override {
        map.reset();
        platform::setScreenPixelsPerInch(96);
    }
    static QByteArray saved(const TQmrMapCom* m) {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        m->SaveToStream(buf);
        return b;
    }
    // Reads a record (MapID first) into a new shape of its kind; nullptr when refused.
    std::unique_ptr<TQmrMapCom> load(QByteArray rec) {
        QBuffer buf(&rec);
        buf.open(QIODevice::ReadOnly);
        int32_t id = 0;
        buf.read(reinterpret_cast<char*>(&id), 4);
        auto m = map->CreateMapCom(id);
        if (!m || !m->LoadFromStream(buf)) return nullptr;
        return m;
    }
    std::unique_ptr<TPlaneMapModel> map;
};

}  // namespace layoutpad::testfixture
