// Plane geometry shared by the companion programs: points and counter-clockwise arcs.
#pragma once

#include <cmath>

namespace kopa::tools {

inline constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x = 0;
    double y = 0;
};

inline double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Direction of `p` seen from `centre`, in degrees from 0 up to (not including) 360.
double DirectionDegrees(Point centre, Point p);

// Sweep of an arc around `centre` from `from` to `to`, in degrees, 0 < sweep <= 360:
// counter-clockwise, or clockwise when `clockwise`. Equal directions are a full turn.
double ArcSweepDegrees(Point centre, Point from, Point to, bool clockwise);

struct Bounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;

    void Add(Point p);
    // The points the arc passes through, its extreme points included.
    void AddArc(Point centre, double radius, double startDegrees, double sweepDegrees);
    double Width() const { return empty ? 0 : maxX - minX; }
    double Height() const { return empty ? 0 : maxY - minY; }
};

}  // namespace kopa::tools
