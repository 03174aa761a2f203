// Points along a move, lines and arcs alike, with Z in proportion to the distance travelled
// (a helical arc climbs evenly).
#pragma once

#include "nc_read/nc_program.h"

namespace kopa::tools {

struct PathPoint {
    Point at;
    double z = 0;
};

// `fraction` from 0 (the move's start) to 1 (its end) of the move's length in the plane.
PathPoint PointAlongMove(const NcMove& move, double fraction);

struct NearestOnMove {
    double distance = 0;  // in the plane
    double fraction = 0;  // of the move's length, where it comes nearest
};

// Where the move comes nearest to `target` in the plane.
NearestOnMove NearestPointOfMove(const NcMove& move, Point target);

// The XY bounds of the move, an arc's extreme points included.
void AddMoveToBounds(const NcMove& move, Bounds& bounds);

}  // namespace kopa::tools
