// The geometry the contour jobs share: points on pieces, nearest points, directions and
// bounds, as the converter's window sees them.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "contours/contour_order.h"

namespace kopa::tools {

inline constexpr double kRadiansPerDegree = kPi / 180.0;

// The direction of v, or nothing for no length.
Point Unit(Point v);
Point Along(Point centre, double radius, double degrees);
// The point of the arc `sweep` degrees on from its start, the way it runs.
Point ArcPointAfter(const Piece& arc, double sweep);
// The converter compares single-precision coordinates: a pair that misses the window by no
// more than a few float steps may still meet there.
bool MightMeet(Point a, Point b, double tolerance);
std::pair<Piece, Piece> SplitAt(const Piece& piece, Point at);
Point Midpoint(const Piece& piece);

struct NearestPoint {
    Point at;
    double distance = 0;
};
NearestPoint NearestOnPiece(const Piece& piece, Point p);

struct NearestOnContour {
    std::size_t piece = 0;
    NearestPoint point;
};
NearestOnContour NearestOn(const Contour& contour, Point p);

// The direction in which the piece leaves one of its ends.
Point Leaving(const Piece& piece, bool atFrom);
Bounds PieceBounds(const Piece& piece);
Bounds ContourBounds(const Contour& contour);
bool Encloses(const Bounds& outer, const Bounds& inner, double tolerance);
// An arc that closes on itself: its ends may meet as one.
bool IsLoop(const Piece& piece);
double ContourLength(const Contour& contour);
// The pieces in the other order, each run the other way.
void Reverse(std::vector<Piece>& pieces);

}  // namespace kopa::tools
