// The tool-centre path of a contour: its lines and arcs moved sideways by the tool's radius
// (plus any allowance), kept as lines and concentric arcs, corners that point towards the tool
// rolled round, crossings trimmed, and the loops the tool cannot follow removed.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/segment.h"

namespace kopa::tools {

// The side of the contour the tool runs on, seen along the way the contour runs.
enum class OffsetSide { Left, Right };

struct OffsetPiece : Segment {
    int source = -1;      // the contour's segment it was moved from, or whose end it rolls round
    bool corner = false;  // rolled round the end of segment `source`
};

struct OffsetPath {
    std::vector<OffsetPiece> pieces;  // each running the way the contour runs
    bool closed = false;
};

// The measure of the work against the bound L + A + J + 2X.
struct OffsetCounts {
    std::size_t lines = 0;              // L, the contour's
    std::size_t arcs = 0;               // A, the contour's
    std::size_t rolledCorners = 0;      // J, the corners rolled round on the paths
    std::size_t selfIntersections = 0;  // X, where the raw offset crossed itself
    std::size_t moves = 0;              // the paths' pieces

    std::size_t Bound() const { return lines + arcs + rolledCorners + 2 * selfIntersections; }
};

// A stretch of the contour's wall that the tool does not reach: a slot or gap narrower than
// the tool. Inner corners the tool leaves round are not among them.
struct UnreachedWall {
    Point from;
    Point to;
};

struct OffsetResult {
    std::vector<OffsetPath> paths;  // none: the tool does not fit; more than one: it splits
    std::vector<UnreachedWall> unreached;
    std::vector<Point> splits;  // where the paths came apart, the raw offset's crossings
    OffsetCounts counts;
};

// The path of the tool's centre `distance` (above 0) to `side` of the contour. A closed
// contour's last segment ends where its first begins. `obstacles` are other walls of the
// same part the path must keep `distance` from too (the islands in a hole).
OffsetResult OffsetContour(const std::vector<Segment>& contour, bool closed, OffsetSide side,
                           double distance,
                           const std::vector<std::vector<Segment>>& obstacles = {});

// Whether the closed contour crosses or touches itself anywhere but where its segments meet:
// then it has no inside and outside.
bool CrossesItself(const std::vector<Segment>& contour);

// The distance of the point from the nearest point of the segments.
double DistanceToSegments(const std::vector<Segment>& segments, Point p);

}  // namespace kopa::tools
