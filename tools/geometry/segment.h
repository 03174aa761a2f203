// The one thing a path is made of: a straight line, or a circular arc, between two points.
#pragma once

#include <vector>

#include "geometry/geometry.h"

namespace kopa::tools {

struct Segment {
    enum class Kind { Line, Arc } kind = Kind::Line;
    Point start;
    Point end;
    Point centre;            // arcs
    double radius = 0;       // arcs
    bool clockwise = false;  // arcs: the way the arc runs from start to end
};

Segment LineSegment(Point start, Point end);
Segment ArcSegment(Point centre, double radius, Point start, Point end, bool clockwise);

// The same segment run the other way.
Segment Reversed(const Segment& segment);

// The angle an arc turns through from its start to its end, in its own direction. Two
// readings of equal ends: a fitted curve never holds a full turn, so there they turn
// through nothing (radians, 0 up to 2π); the converter reads an arc whose ends meet as a
// full circle, and so do the contours (degrees, above 0 up to 360).
double SweepRadians(const Segment& arc);
double SweepDegrees(const Segment& arc);

// Its length with equal arc ends turning through nothing.
double Length(const Segment& segment);

// The points where the lines or circles the two segments lie on cross, or touch within the
// tolerance (then one point); none for parallel lines and concentric circles.
std::vector<Point> CarrierCrossings(const Segment& a, const Segment& b, double tolerance);

}  // namespace kopa::tools
