/*
 * Builds, reverses, measures and intersects segments. An arc holds its ends as well as its centre
 * and radius: angles are derived from the ends and the centre, lengths and crossings from the
 * stored radius, so whoever makes an arc must keep these in agreement. CarrierCrossings ignores
 * where the segments end; a caller that wants crossings within them has to test the points itself.
 */
#include "geometry/segment.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// Two lines whose directions differ by less than this (the sine of the angle between them)
// are parallel: they meet only where an end of one lies on the other.
constexpr double kParallelSine = 1e-12;

}  // namespace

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
    // A clockwise arc from 90 to 0 degrees comes out as 0 to 90.
    const Point first = arc.clockwise ? arc.end : arc.start;
    const Point last = arc.clockwise ? arc.start : arc.end;
    return {DirectionDegrees(arc.centre, first), DirectionDegrees(arc.centre, last)};
}

double SweepRadians(const Segment& arc, EqualEnds equalEnds) {
    const Point u = Difference(arc.start, arc.centre);
    const Point v = Difference(arc.end, arc.centre);
    // atan2 gives the signed angle from u to v, counter-clockwise positive. From (1, 0) to (0, 1)
    // around the origin that is π/2; for a clockwise arc it becomes -π/2 and, with a turn added,
    // 3π/2.
    double angle = std::atan2(Cross(u, v), Dot(u, v));
    if (arc.clockwise) angle = -angle;
    if (angle < 0) angle += 2 * kPi;
    // What is left is 0, or a tiny negative angle that rounded to 2π: the ends cannot be told
    // apart, and the caller's reading decides.
    if (angle > 0 && angle < 2 * kPi) return angle;
    return equalEnds == EqualEnds::FullTurn ? 2 * kPi : 0;
}

double Length(const Segment& segment, EqualEnds equalEnds) {
    if (segment.kind == Segment::Kind::Line) return Distance(segment.start, segment.end);
    return segment.radius * SweepRadians(segment, equalEnds);
}

std::vector<Point> CarrierCrossings(const Segment& a, const Segment& b, double tolerance) {
    std::vector<Point> points;
    const bool aLine = a.kind == Segment::Kind::Line;
    const bool bLine = b.kind == Segment::Kind::Line;
    if (aLine && bLine) {
        const Point d1 = Difference(a.end, a.start);
        const Point d2 = Difference(b.end, b.start);
        const double denominator = Cross(d1, d2);
        // The cross product is the sine times both lengths, so the limit is scaled by them. A line
        // of no length gives 0 on both sides and also leaves here.
        if (std::fabs(denominator) <= kParallelSine * Length(d1) * Length(d2)) return points;
        // t counts in lengths of d1: 0 at a.start, 1 at a.end, other values beyond or before them.
        const double t = Cross(Difference(b.start, a.start), d2) / denominator;
        points.push_back(Sum(a.start, Scaled(d1, t)));
        return points;
    }
    if (aLine || bLine) {
        const Segment& line = aLine ? a : b;
        const Segment& arc = aLine ? b : a;
        const Point run = Difference(line.end, line.start);
        const double length = Length(run);
        // Written this way round so that a NaN length leaves too.
        if (!(length > 0)) return points;
        const Point direction = Scaled(run, 1 / length);
        // The point of the line nearest the centre; the crossings lie `half` to either side of it.
        // Radius 5 and height 3 give half 4.
        const Point foot =
            Sum(line.start, Scaled(direction, Dot(Difference(arc.centre, line.start), direction)));
        const double height = Distance(foot, arc.centre);
        if (height > arc.radius + tolerance) return points;
        // fmax keeps the root real when the line misses the circle by no more than the tolerance.
        const double half = std::sqrt(std::fmax(0.0, arc.radius * arc.radius - height * height));
        if (half <= tolerance / 2) {
            points.push_back(foot);
        } else {
            points.push_back(Sum(foot, Scaled(direction, half)));
            points.push_back(Difference(foot, Scaled(direction, half)));
        }
        return points;
    }
    const double apart = Distance(a.centre, b.centre);
    // In turn: one common centre, circles too far apart, and one circle inside the other.
    if (!(apart > 0) || apart > a.radius + b.radius + tolerance ||
        apart < std::fabs(a.radius - b.radius) - tolerance) {
        return points;
    }
    const Point towards = Scaled(Difference(b.centre, a.centre), 1 / apart);
    // Distance from a's centre to the line through both crossings, negative when that line lies on
    // the side away from b. Radii of 5 with centres 6 apart give base 3 and half 4.
    const double base = (apart * apart + a.radius * a.radius - b.radius * b.radius) / (2 * apart);
    const double half = std::sqrt(std::fmax(0.0, a.radius * a.radius - base * base));
    const Point foot = Sum(a.centre, Scaled(towards, base));
    if (half <= tolerance / 2) {
        points.push_back(foot);
    } else {
        points.push_back(Sum(foot, Scaled(LeftNormal(towards), half)));
        points.push_back(Difference(foot, Scaled(LeftNormal(towards), half)));
    }
    return points;
}

}  // namespace kopa::tools
