#pragma once
// The time scale of a network drawing: ruler cells of SmallDate days and SmallWidth pixels,
// lanes SmallLineSpace pixels apart, and the node offsets that insert blank days (positive)
// or squeeze the days before a node (negative). Rulers, editing, pages and hints all map
// times and lanes through this one object.
#include <vector>

#include "network.h"  // TOffsetEntry


struct TStretchZone {
    int x0 = 0;
    int x1 = 0;
};

class TTimeScale {
public:
    int StartJinDu() const { return startJinDu_; }
    int TopLineID() const { return topLineID_; }
    int TopLinePosition() const { return topLinePosition_; }
    int SmallWidth() const { return smallWidth_; }
    int SmallDate() const { return smallDate_; }
    int SmallLineSpace() const { return smallLineSpace_; }

    // Setters return whether the value changed. Scales below 1 are refused (no division by
    // zero, no inverted axis).
    bool SetStartJinDu(int v);
    bool SetTopLineID(int v);
    bool SetTopLinePosition(int v);
    bool SetSmallWidth(int v);
    bool SetSmallDate(int v);
    bool SetSmallLineSpace(int v);
    static bool ValidScale(int v) { return v >= 1; }

    // The (T, O) pairs in node order, T ascending. Zones are not rebuilt by this.
    void SetOffsetTable(std::vector<TOffsetEntry> table) { table_ = std::move(table); }
    const std::vector<TOffsetEntry>& OffsetTable() const { return table_; }

    // Time after the node offsets: stretched at positive offsets, squeezed to a quarter
    // before negative ones.
    float DisplayTime(float t) const;
    // The bar chart's simpler shift: plus every offset at or before t.
    float ShiftedTime(float t) const;
    int TimeToX(double displayTime) const;
    int LaneToY(int lane) const;
    // x of a time after the offsets; the usual way to place a node or a work's finish.
    int XOfTime(float t) const { return TimeToX(DisplayTime(t)); }

    // Pixel intervals of the blank days that positive offsets insert; work lines are dotted
    // inside them.
    void UpdateZones();
    const std::vector<TStretchZone>& StretchZones() const { return zones_; }

    // Even pixels per day: raises SmallWidth to a multiple of SmallDate with an even factor
    // and returns the factor.
    int SmallMove();

private:
    int startJinDu_ = 0;
    int topLineID_ = 100;
    int topLinePosition_ = 40;
    int smallWidth_ = 20;
    int smallDate_ = 2;
    int smallLineSpace_ = 40;
    std::vector<TOffsetEntry> table_;
    std::vector<TStretchZone> zones_;
};
