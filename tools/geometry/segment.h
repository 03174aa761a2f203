// The one thing a path is made of: a straight line, or a circular arc, between two points.
#pragma once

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

// An arc's ends as directions from its centre, in degrees from 0 up to 360, the arc running
// counter-clockwise from the first to the second (a clockwise arc read from its end back to
// its start): the way DXF and the host's exchange file give an arc.
struct ArcDegrees {
    double start = 0;
    double end = 0;
};
ArcDegrees CounterClockwiseDegrees(const Segment& arc);

// The angle an arc turns through from its start to its end, in its own direction. Two
// readings of equal ends: a fitted curve never holds a full turn, so there they turn
// through nothing (radians, 0 up to 2π); the converter reads an arc whose ends meet as a
// full circle, and so do the contours (degrees, above 0 up to 360).
double SweepRadians(const Segment& arc);
double SweepDegrees(const Segment& arc);

// Its length with equal arc ends turning through nothing.
double Length(const Segment& segment);

}  // namespace kopa::tools
