/*
 * Maps days and lanes to pixels, and turns the node offset table into display time, shifted time
 * and pixel zones of inserted blank days; every setter reports whether its field changed.
 */
#include "timescale.h"

#include "rounding.h"

namespace {
template <typename T>
bool assign(T& field, T v) {
    if (field == v) return false;
    field = v;
    return true;
}
}  // namespace

bool TTimeScale::SetStartJinDu(int v) { return assign(startJinDu_, v); }
bool TTimeScale::SetTopLineID(int v) { return assign(topLineID_, v); }
bool TTimeScale::SetTopLinePosition(int v) { return assign(topLinePosition_, v); }
// A refused scale returns false and leaves the field as it was, so divisors stay at least 1.
bool TTimeScale::SetSmallWidth(int v) { return ValidScale(v) && assign(smallWidth_, v); }
bool TTimeScale::SetSmallDate(int v) { return ValidScale(v) && assign(smallDate_, v); }
bool TTimeScale::SetSmallLineSpace(int v) { return ValidScale(v) && assign(smallLineSpace_, v); }

float TTimeScale::DisplayTime(float t) const {
    long double s = 0;
    for (const TOffsetEntry& e : table_) {
        const long double T = e.Time, O = e.Offset;
        if (T <= t) {
            // A node at or before t adds its whole positive offset, or three quarters of a
            // negative one: -4 gives -3.
            s += O > 0 ? O : O - O / 4;
        } else if (O <= 0 && T + O < t) {
            const long double d = t - (T + O);
            s += -d + d / 4;
            break;
        }
    }
    return static_cast<float>(t + s);
}

float TTimeScale::ShiftedTime(float t) const {
    long double s = 0;
    for (const TOffsetEntry& e : table_) {
        if (e.Time > t) break;
        s += e.Offset;
    }
    return static_cast<float>(t + s);
}

int TTimeScale::TimeToX(double displayTime) const {
    return static_cast<int>(
        Trunc((displayTime - startJinDu_) / smallDate_ * smallWidth_));
}

int TTimeScale::LaneToY(int lane) const {
    return (lane - topLineID_) * smallLineSpace_ + topLinePosition_;
}

void TTimeScale::UpdateZones() {
    zones_.clear();
    for (const TOffsetEntry& e : table_) {
        if (e.Offset < 0) continue;
        // Taken just before the node so the zone starts where its blank days begin.
        const int x0 = TimeToX(DisplayTime(static_cast<float>(double(e.Time) - 0.0001)));
        // Zone width is the offset in days times smallWidth / smallDate: offset 2 at 20 pixels per
        // 2 days gives 20.
        zones_.push_back({x0, x0 + static_cast<int>(Trunc(double(smallWidth_) * e.Offset / smallDate_))});
    }
}

int TTimeScale::SmallMove() {
    // 21 pixels per 2 days gives 11, which becomes 12 here.
    int k = smallWidth_ / smallDate_ + (smallWidth_ % smallDate_ ? 1 : 0);
    if (k % 2) ++k;
    smallWidth_ = smallDate_ * k;
    return k;
}
