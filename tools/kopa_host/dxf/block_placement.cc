/*
 * Builds one affine map per array cell from an insertion and carries figures, curves and texts
 * through such maps. InsertTransforms makes the maps; the placing functions take one each and
 * return a new value, leaving their argument as it was. PlaceShape gives up on arcs and circles
 * under an uneven map, and StretchedArc covers that case by way of PlaceEllipse. Positions go
 * through the whole map, while axes and tangents go through Linear, because a move must not change
 * a direction.
 */
#include "kopa_host/dxf/block_placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kopa::tools {

std::size_t CellCount(const Insertion& insertion) {
    // Both counts are widened before they are multiplied, so that 100000 by 100000 cells do not
    // overflow an int.
    return static_cast<std::size_t>(std::max(insertion.columns, 1)) *
           static_cast<std::size_t>(std::max(insertion.rows, 1));
}

std::vector<Transform> InsertTransforms(const Insertion& insertion, Point basePoint) {
    const double sx = insertion.scaleX == 0 ? 1 : insertion.scaleX;
    const double sy = insertion.scaleY == 0 ? 1 : insertion.scaleY;
    const int columns = std::max(insertion.columns, 1);
    const int rows = std::max(insertion.rows, 1);
    const Transform turn = Rotation(insertion.angleDegrees);
    std::vector<Transform> cells;
    cells.reserve(CellCount(insertion));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // The step is turned but not scaled: at 90 degrees a column spacing of 5 moves the
            // next column by (0, 5), whatever scaleX is.
            const Point step =
                turn.Apply({column * insertion.columnSpacing, row * insertion.rowSpacing});
            // The base point goes to the origin first, since scaling and turning act about the
            // origin. With base point (1, 1), scale 2, 90 degrees and insertion point (10, 0), the
            // block point (2, 1) goes to (1, 0), (2, 0), (0, 2) and finally (10, 2).
            cells.push_back(
                Translation(-basePoint.x, -basePoint.y)
                    .Then(Scaling(sx, sy))
                    .Then(turn)
                    .Then(Translation(insertion.at.x + step.x, insertion.at.y + step.y)));
        }
    }
    return cells;
}

Shape ShapeOfArc(const WrittenArc& arc) {
    return ArcShape(arc.centre, arc.radius, arc.degrees.start, arc.degrees.end);
}

std::optional<Shape> PlaceShape(const Shape& shape, const Transform& transform) {
    const Segment& segment = shape.segment;
    if (segment.kind == Segment::Kind::Line) {
        return LineShape(transform.Apply(segment.start), transform.Apply(segment.end));
    }
    const auto scale = transform.UniformScale();
    if (!scale) return std::nullopt;
    const Point centre = transform.Apply(segment.centre);
    const double radius = segment.radius * *scale;
    // A whole circle starts and ends on one point, so it is built anew from centre and radius and
    // starts at 0 degrees again even after a turn.
    if (shape.wholeCircle) return CircleShape(centre, radius);
    Segment placed = ArcSegment(centre, radius, transform.Apply(segment.start),
                                transform.Apply(segment.end), false);
    // A negative determinant means the map mirrors, which reverses the running direction. Under a
    // mirroring in x the ends of an arc from 0 to 90 degrees land at 180 and 90; swapped, they
    // give the counter-clockwise arc from 90 to 180.
    if (transform.Determinant() < 0) std::swap(placed.start, placed.end);
    return ShapeOfPiece(placed);
}

namespace {

// The map without its move: how it turns, mirrors and stretches directions.
Point Linear(const Transform& transform, Point v) {
    return {transform.a * v.x + transform.b * v.y, transform.d * v.x + transform.e * v.y};
}

}  // namespace

Ellipse PlaceEllipse(const Ellipse& ellipse, const Transform& transform) {
    const Point major = ellipse.majorAxis;
    const Point minor{-major.y * ellipse.ratio, major.x * ellipse.ratio};
    // The images of the axes are conjugate half-diameters: c + cos t·a + sin t·b.
    const Point a = Linear(transform, major);
    const Point b = Linear(transform, ellipse.mirrored ? Point{-minor.x, -minor.y} : minor);
    // Turning the parameter by phi makes them perpendicular, the larger one first.
    const double aa = a.x * a.x + a.y * a.y;
    const double bb = b.x * b.x + b.y * b.y;
    const double ab = a.x * b.x + a.y * b.y;
    // For a unit circle stretched by 2 in y, a is (1, 0) and b is (0, 2), so phi is half of
    // atan2(0, -3), 90 degrees. The axis becomes (0, 2), the other one (-1, 0), and the ratio 0.5.
    const double phi = std::atan2(2 * ab, aa - bb) / 2;
    const double c = std::cos(phi), s = std::sin(phi);
    const Point axis{c * a.x + s * b.x, c * a.y + s * b.y};
    const Point other{-s * a.x + c * b.x, -s * a.y + c * b.y};
    Ellipse placed;
    placed.centre = transform.Apply(ellipse.centre);
    placed.majorAxis = axis;
    const double axisLength = std::hypot(axis.x, axis.y);
    // A map that shrinks the ellipse to a point leaves an axis of length 0; the ratio is then 0
    // instead of a division by zero.
    placed.ratio = axisLength > 0 ? std::hypot(other.x, other.y) / axisLength : 0;
    placed.mirrored = axis.x * other.y - axis.y * other.x < 0;
    // The new major axis lies where the old parameter was phi, so a point once at t is now at t -
    // phi. Both ends shift alike, which keeps the sweep.
    placed.startParameter = ellipse.startParameter - phi;
    placed.endParameter = ellipse.endParameter - phi;
    return placed;
}

Ellipse StretchedArc(Point centre, double radius, std::optional<ArcDegrees> arc,
                     const Transform& transform) {
    Ellipse circle;
    circle.centre = centre;
    circle.majorAxis = {radius, 0};
    // The major axis lies along x, so a direction on the circle is also its parameter. An arc from
    // 300 to 45 degrees gets the parameters of 300 to 405; equal directions give a full turn.
    if (arc) {
        circle.startParameter = arc->start * kPi / 180.0;
        circle.endParameter = arc->end * kPi / 180.0;
        // The arc runs counter-clockwise from start to end, past 360 degrees if it must.
        if (circle.endParameter <= circle.startParameter) circle.endParameter += 2 * kPi;
    }
    return PlaceEllipse(circle, transform);
}

Spline PlaceSpline(const Spline& spline, const Transform& transform) {
    Spline placed = spline;
    for (Point& p : placed.controlPoints) p = transform.Apply(p);
    for (Point& p : placed.fitPoints) p = transform.Apply(p);
    // A missing tangent stays missing. Weights and the other copied values need no change, as an
    // affine map of the control points moves the whole curve with them.
    if (placed.startTangent) placed.startTangent = Linear(transform, *placed.startTangent);
    if (placed.endTangent) placed.endTangent = Linear(transform, *placed.endTangent);
    return placed;
}

DrawingText PlaceText(const DrawingText& text, const Transform& transform) {
    DrawingText placed = text;
    placed.at = transform.Apply(text.at);
    placed.anchor = transform.Apply(text.anchor);
    const double radians = text.angleDegrees * kPi / 180.0;
    // Subtracting the image of the origin removes the move from run and up. For a vertical text of
    // height 2 under a stretch by 2 along x, up goes from (-1, 0) to (-2, 0), so the height
    // becomes 4.
    const Point origin = transform.Apply({0, 0});
    const Point run = transform.Apply({std::cos(radians), std::sin(radians)});
    const Point up = transform.Apply({-std::sin(radians), std::cos(radians)});
    placed.angleDegrees = std::atan2(run.y - origin.y, run.x - origin.x) * 180.0 / kPi;
    placed.height = text.height * Distance(up, origin);
    return placed;
}

}  // namespace kopa::tools
