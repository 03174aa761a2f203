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

// An arc's ends as directions from its centre, in degrees from 0 up to 360, the arc running
// counter-clockwise from the first to the second (a clockwise arc read from its end back to
// its start): the way DXF and the host's exchange file give an arc.
struct ArcDegrees {
    double start = 0;
    double end = 0;
};
ArcDegrees CounterClockwiseDegrees(const Segment& arc);

// How an arc whose ends lie in one direction from its centre is read. The converter takes
// it for a full circle, and so do the drawing and the contours; a fitted curve never holds a
// full turn, so there it turns through nothing and is a piece of no length.
enum class EqualEnds { FullTurn, NoTurn };

// The angle an arc turns through from its start to its end, in its own direction, in radians:
// above 0 up to 2π, or 0 for equal ends that turn through nothing. From the ends' cross and
// dot products, not from their two directions, whose difference loses the small sweeps'
// last digits.
double SweepRadians(const Segment& arc, EqualEnds equalEnds);

// Its length: along the line, or along the arc's circle.
double Length(const Segment& segment, EqualEnds equalEnds);

// The points where the lines or circles the two segments lie on cross, or touch within the
// tolerance (then one point); none for parallel lines and concentric circles.
std::vector<Point> CarrierCrossings(const Segment& a, const Segment& b, double tolerance);

}  // namespace kopa::tools
