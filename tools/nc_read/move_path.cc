#include "nc_read/move_path.h"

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
    const double angle =
        (DirectionDegrees(move.centre, move.from) + (clockwise ? -sweep : sweep) * fraction) *
        kRadiansPerDegree;
    // Start and end may lie a rounding apart from one circle: the radius goes over evenly.
    const double startRadius = Distance(move.from, move.centre);
    const double radius = startRadius + (Distance(move.to, move.centre) - startRadius) * fraction;
    point.at = {move.centre.x + radius * std::cos(angle), move.centre.y + radius * std::sin(angle)};
    return point;
}

void AddMoveToBounds(const NcMove& move, Bounds& bounds) {
    bounds.Add(move.from);
    bounds.Add(move.to);
    if (!IsArc(move.kind)) return;
    const bool clockwise = move.kind == MoveKind::ArcClockwise;
    const double sweep = ArcSweepDegrees(move.centre, move.from, move.to, clockwise);
    // A clockwise arc covers what the counter-clockwise one from its end covers.
    const Point start = clockwise ? move.to : move.from;
    bounds.AddArc(move.centre,
                  std::max(Distance(move.from, move.centre), Distance(move.to, move.centre)),
                  DirectionDegrees(move.centre, start), sweep);
}

}  // namespace kopa::tools
