/*
 * Works out where a move runs between its ends: the point at a fraction, the place nearest to a
 * target, and the bounds. Lines are interpolated; arcs are handled by their angle about the
 * centre, with the sweep taken in the move's own direction. The nearest-point search settles on a
 * fraction and measures from the point PointAlongMove gives for it, so both follow the same path.
 */
#include "nc_read/move_path.h"

#include <algorithm>
#include <cmath>

namespace kopa::tools {

namespace {

constexpr double kRadiansPerDegree = kPi / 180.0;

}  // namespace

PathPoint PointAlongMove(const NcMove& move, double fraction) {
    PathPoint point;
    point.z = move.zFrom + (move.zTo - move.zFrom) * fraction;
    if (!IsArc(move.kind)) {
        point.at = {move.from.x + (move.to.x - move.from.x) * fraction,
                    move.from.y + (move.to.y - move.from.y) * fraction};
        return point;
    }
    const bool clockwise = move.kind == MoveKind::ArcClockwise;
    const double sweep = ArcSweepDegrees(move.centre, move.from, move.to, clockwise);
    // A clockwise arc runs through falling angles: from 90 degrees with a sweep of 90, half way is
    // 90 - 45 = 45 degrees.
    const double angle =
        (DirectionDegrees(move.centre, move.from) + (clockwise ? -sweep : sweep) * fraction) *
        kRadiansPerDegree;
    // Start and end may lie a rounding apart from one circle: the radius goes over evenly.
    const double startRadius = Distance(move.from, move.centre);
    const double radius = startRadius + (Distance(move.to, move.centre) - startRadius) * fraction;
    point.at = {move.centre.x + radius * std::cos(angle), move.centre.y + radius * std::sin(angle)};
    return point;
}

NearestOnMove NearestPointOfMove(const NcMove& move, Point target) {
    NearestOnMove nearest;
    if (!IsArc(move.kind)) {
        const double dx = move.to.x - move.from.x;
        const double dy = move.to.y - move.from.y;
        const double squared = dx * dx + dy * dy;
        // A move without length in the plane, such as a plunge, would divide by zero; its fraction
        // stays 0.
        if (squared > 0) {
            // The target projected onto the line, held to its ends: from (0, 0) to (10, 0), a
            // target at (12, 3) gives 120 / 100 = 1.2, so 1.
            nearest.fraction = std::clamp(
                ((target.x - move.from.x) * dx + (target.y - move.from.y) * dy) / squared, 0.0,
                1.0);
        }
        nearest.distance = Distance(PointAlongMove(move, nearest.fraction).at, target);
        return nearest;
    }
    const bool clockwise = move.kind == MoveKind::ArcClockwise;
    const double sweep = ArcSweepDegrees(move.centre, move.from, move.to, clockwise);
    // The arc comes nearest in the direction of the target, where it reaches that far round;
    // otherwise at one of its ends.
    const double towards = ArcSweepDegrees(move.centre, move.from, target, clockwise);
    nearest.fraction = towards < sweep ? towards / sweep : 1.0;
    nearest.distance = Distance(PointAlongMove(move, nearest.fraction).at, target);
    // A target outside the sweep has been measured against the end alone, so the start is compared
    // too.
    const double fromStart = Distance(move.from, target);
    if (fromStart < nearest.distance) nearest = {fromStart, 0.0};
    return nearest;
}

void AddMoveToBounds(const NcMove& move, Bounds& bounds) {
    bounds.Add(move.from);
    bounds.Add(move.to);
    if (!IsArc(move.kind)) return;
    const bool clockwise = move.kind == MoveKind::ArcClockwise;
    const double sweep = ArcSweepDegrees(move.centre, move.from, move.to, clockwise);
    // A clockwise arc covers what the counter-clockwise one from its end covers.
    const Point start = clockwise ? move.to : move.from;
    // The larger radius keeps the box around an arc whose radius changes between its ends.
    bounds.AddArc(move.centre,
                  std::max(Distance(move.from, move.centre), Distance(move.to, move.centre)),
                  DirectionDegrees(move.centre, start), sweep);
}

}  // namespace kopa::tools
