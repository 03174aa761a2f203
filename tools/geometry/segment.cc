#include "geometry/segment.h"

#include <cmath>
#include <utility>

#include "geometry/plane_vector.h"

namespace kopa::tools {

Segment LineSegment(Point start, Point end) {
    return {Segment::Kind::Line, start, end, {}, 0, false};
}

Segment ArcSegment(Point centre, double radius, Point start, Point end, bool clockwise) {
    return {Segment::Kind::Arc, start, end, centre, radius, clockwise};
}

Segment Reversed(const Segment& segment) {
    Segment reversed = segment;
    std::swap(reversed.start, reversed.end);
    reversed.clockwise = !segment.clockwise;
    if (segment.kind == Segment::Kind::Line) reversed.clockwise = false;
    return reversed;
}

ArcDegrees CounterClockwiseDegrees(const Segment& arc) {
    const Point first = arc.clockwise ? arc.end : arc.start;
    const Point last = arc.clockwise ? arc.start : arc.end;
    return {DirectionDegrees(arc.centre, first), DirectionDegrees(arc.centre, last)};
}

double SweepRadians(const Segment& arc, EqualEnds equalEnds) {
    const Point u = Difference(arc.start, arc.centre);
    const Point v = Difference(arc.end, arc.centre);
    double angle = std::atan2(Cross(u, v), Dot(u, v));
    if (arc.clockwise) angle = -angle;
    if (angle < 0) angle += 2 * kPi;
    if (angle > 0 && angle < 2 * kPi) return angle;
    return equalEnds == EqualEnds::FullTurn ? 2 * kPi : 0;
}

double Length(const Segment& segment, EqualEnds equalEnds) {
    if (segment.kind == Segment::Kind::Line) return Distance(segment.start, segment.end);
    return segment.radius * SweepRadians(segment, equalEnds);
}

}  // namespace kopa::tools
