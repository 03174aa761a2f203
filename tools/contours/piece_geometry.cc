/*
 * Measures and reshapes single pieces and whole contours: meeting tests, nearest points,
 * directions, bounds and lengths. The contour functions build on the piece functions, and arcs are
 * worked out from their centre, radius and sweep. Sweeps are asked for with EqualEnds::FullTurn,
 * so an arc whose ends coincide counts as a whole circle and not as nothing.
 */
#include "contours/piece_geometry.h"

#include <algorithm>
#include <cmath>

#include "geometry/plane_vector.h"

namespace kopa::tools {

Piece Reversed(const Piece& piece) {
    Piece reversed = piece;
    static_cast<Segment&>(reversed) = Reversed(static_cast<const Segment&>(piece));
    return reversed;
}

// The window is a square with open edges, not a circle: with a tolerance of 1, (0, 0) and (0.9,
// 0.9) meet although they lie about 1.27 apart, and (0, 0) and (1, 0) do not.
bool MeetWithin(Point a, Point b, double tolerance) {
    // As the converter sees them: single-precision coordinates and tolerance, the window's
    // bounds formed in double precision and not rounded back.
    const double t = static_cast<float>(tolerance);
    const double ax = static_cast<float>(a.x);
    const double ay = static_cast<float>(a.y);
    const double bx = static_cast<float>(b.x);
    const double by = static_cast<float>(b.y);
    return ax - t < bx && bx < ax + t && ay - t < by && by < ay + t;
}

Point Unit(Point v) {
    const double length = std::hypot(v.x, v.y);
    return length > 0 ? Point{v.x / length, v.y / length} : Point{};
}

Point Along(Point centre, double radius, double degrees) {
    const double radians = degrees * kRadiansPerDegree;
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

Point ArcPointAfter(const Piece& arc, double sweep) {
    const double start = DirectionDegrees(arc.centre, arc.start);
    return Along(arc.centre, arc.radius, arc.clockwise ? start - sweep : start + sweep);
}

bool MightMeet(Point a, Point b, double tolerance) {
    // The margin grows with the coordinates, as the spacing of floats does: at 1024 it adds 1024 /
    // 2^21, about 0.0005. The floor of 1.0 keeps some margin near the origin.
    const double largest =
        std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), 1.0});
    return MeetWithin(a, b, tolerance + std::ldexp(largest, -21));
}

std::pair<Piece, Piece> SplitAt(const Piece& piece, Point at) {
    Piece first = piece;
    Piece second = piece;
    first.end = at;
    second.start = at;
    return {first, second};
}

Point Midpoint(const Piece& piece) {
    if (piece.kind == Piece::Kind::Arc) {
        return ArcPointAfter(piece,
                             SweepRadians(piece, EqualEnds::FullTurn) / kRadiansPerDegree / 2);
    }
    return {(piece.start.x + piece.end.x) / 2, (piece.start.y + piece.end.y) / 2};
}

NearestPoint NearestOnPiece(const Piece& piece, Point p) {
    if (piece.kind == Piece::Kind::Line) {
        const Point run = Difference(piece.end, piece.start);
        const double lengthSquared = Dot(run, run);
        // For a line from (0, 0) to (10, 0) and p at (13, 4) the raw share is 1.3, clamped to 1,
        // so the answer is the end itself, 5 away. A line without length answers with its start.
        const double share =
            lengthSquared > 0
                ? std::clamp(Dot(Difference(p, piece.start), run) / lengthSquared, 0.0, 1.0)
                : 0.0;
        const Point at = share == 0.0 ? piece.start
                         : share == 1.0
                             ? piece.end
                             : Point{piece.start.x + share * run.x, piece.start.y + share * run.y};
        return {at, Distance(at, p)};
    }
    NearestPoint best{piece.start, Distance(piece.start, p)};
    if (const double toEnd = Distance(piece.end, p); toEnd < best.distance) {
        best = {piece.end, toEnd};
    }
    // The circle's point towards p counts only if the arc passes it, which holds when the sweep
    // from the start to p is less than the whole sweep. At the centre p has no direction, so an
    // end serves instead.
    if (Distance(p, piece.centre) > 0 &&
        SweepRadians(ArcSegment(piece.centre, piece.radius, piece.start, p, piece.clockwise),
                     EqualEnds::FullTurn) < SweepRadians(piece, EqualEnds::FullTurn)) {
        const Point at = Along(piece.centre, piece.radius, DirectionDegrees(piece.centre, p));
        if (const double radial = Distance(at, p); radial < best.distance) best = {at, radial};
    }
    return best;
}

NearestOnContour NearestOn(const Contour& contour, Point p) {
    // A contour without pieces keeps the infinite distance, and of equally near pieces the first
    // one stays.
    NearestOnContour best;
    best.point.distance = HUGE_VAL;
    for (std::size_t i = 0; i < contour.pieces.size(); ++i) {
        const NearestPoint candidate = NearestOnPiece(contour.pieces[i], p);
        if (candidate.distance < best.point.distance) best = {i, candidate};
    }
    return best;
}

Point Leaving(const Piece& piece, bool atFrom) {
    if (piece.kind == Piece::Kind::Line) {
        return Unit(atFrom ? Difference(piece.end, piece.start)
                           : Difference(piece.start, piece.end));
    }
    // The tangent is the radius turned a quarter: with the centre at the origin and a start at (1,
    // 0), a counter-clockwise arc leaves along (0, 1). At the far end the travel is negated,
    // because leaving from there runs backwards.
    const Point radial = Difference(atFrom ? piece.start : piece.end, piece.centre);
    const Point travel = piece.clockwise ? Point{radial.y, -radial.x} : Point{-radial.y, radial.x};
    return Unit(atFrom ? travel : Point{-travel.x, -travel.y});
}

Bounds PieceBounds(const Piece& piece) {
    Bounds bounds;
    bounds.Add(piece.start);
    bounds.Add(piece.end);
    if (piece.kind == Piece::Kind::Arc) {
        // A clockwise arc covers the same points as a counter-clockwise one from its end, so the
        // box is taken from there.
        const Point counterClockwiseStart = piece.clockwise ? piece.end : piece.start;
        bounds.AddArc(piece.centre, piece.radius,
                      DirectionDegrees(piece.centre, counterClockwiseStart),
                      SweepRadians(piece, EqualEnds::FullTurn) / kRadiansPerDegree);
    }
    return bounds;
}

Bounds ContourBounds(const Contour& contour) {
    Bounds bounds;
    for (const Piece& piece : contour.pieces) {
        const Bounds more = PieceBounds(piece);
        bounds.Add({more.minX, more.minY});
        bounds.Add({more.maxX, more.maxY});
    }
    return bounds;
}

bool Encloses(const Bounds& outer, const Bounds& inner, double tolerance) {
    return outer.minX - tolerance <= inner.minX && inner.maxX <= outer.maxX + tolerance &&
           outer.minY - tolerance <= inner.minY && inner.maxY <= outer.maxY + tolerance;
}

// More than half a turn is enough; the ends need not coincide.
bool IsLoop(const Piece& piece) {
    return piece.kind == Piece::Kind::Arc && SweepRadians(piece, EqualEnds::FullTurn) > kPi;
}

double ContourLength(const Contour& contour) {
    double length = 0;
    for (const Piece& piece : contour.pieces) length += Length(piece, EqualEnds::FullTurn);
    return length;
}

void Reverse(std::vector<Piece>& pieces) {
    // Both steps are needed: turning the order alone would leave each piece running against the
    // new order.
    std::reverse(pieces.begin(), pieces.end());
    for (Piece& piece : pieces) piece = Reversed(piece);
}

}  // namespace kopa::tools
