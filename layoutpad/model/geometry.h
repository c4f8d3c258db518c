#pragma once
// Plan geometry helpers shared by every shape: angles in tenths of a degree clockwise on the
// screen, rotations about a pivot with the platform's rounding.
#include "canvas.h"
#include "types.h"

namespace layoutpad {

// Direction from C to P in tenths of a degree, 0..3600, clockwise on the screen from +x;
// Old is returned when P = C.
int PointAngle(TPoint C, TPoint P, int Old = 0);
// Direction of A->B in radians, 0 <= r < 2*pi, counter-clockwise (y up); 0 when A = B.
float SegmentAngle(TPoint A, TPoint B);
float SegmentLength(TPoint A, TPoint B);
void SwapInt(int& a, int& b);

// P rotated about C by A radians, clockwise on the screen for positive A.
TPoint RotateAbout(TPoint P, TPoint C, float A);
// RotateAbout for many points by one angle: the sine and cosine are taken once.
class TRotation {
public:
    explicit TRotation(float A);
    TPoint About(TPoint P, TPoint C) const;

private:
    double c_, s_;
};
// The device transform that shows geometry rotated by A radians about C.
TXForm RotateTransform(TPoint C, float A);
// Tenths of a degree to radians, held as the Single the shapes compute with.
inline float TenthsToRadians(int tenths) { return static_cast<float>(tenths * 3.14159265358979323846 / 1800); }

}  // namespace layoutpad
