/*
 * Turns directions into points and back, gathers bounding boxes and composes affine maps. Angles
 * pass between the functions in degrees and become radians only for the trigonometry.
 * DirectionDegrees keeps its result below 360, so ArcSweepDegrees needs to add one turn at most.
 */
#include "geometry/geometry.h"

namespace kopa::tools {

Point PointOnCircle(Point centre, double radius, double degrees) {
    const double radians = degrees * kPi / 180.0;
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

double DirectionDegrees(Point centre, Point p) {
    double degrees = std::atan2(p.y - centre.y, p.x - centre.x) * 180.0 / kPi;
    if (degrees < 0) degrees += 360.0;
    // A direction just below 0, such as -1e-20, rounds to exactly 360 when the turn is added.
    if (degrees >= 360.0) degrees -= 360.0;
    return degrees;
}

double ArcSweepDegrees(Point centre, Point from, Point to, bool clockwise) {
    const double start = DirectionDegrees(centre, from);
    const double end = DirectionDegrees(centre, to);
    double sweep = clockwise ? start - end : end - start;
    // Clockwise from 10 to 350 degrees gives -340, hence 20; equal directions give 0, hence 360.
    if (sweep <= 0) sweep += 360.0;
    return sweep;
}

void Bounds::Add(Point p) {
    // The first point sets all four limits; otherwise the initial zeros would stretch the box to
    // the origin.
    if (empty) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        empty = false;
        return;
    }
    minX = std::fmin(minX, p.x);
    maxX = std::fmax(maxX, p.x);
    minY = std::fmin(minY, p.y);
    maxY = std::fmax(maxY, p.y);
}

void Bounds::AddArc(Point centre, double radius, double startDegrees, double sweepDegrees) {
    auto at = [&](double degrees) { return PointOnCircle(centre, radius, degrees); };
    Add(at(startDegrees));
    Add(at(startDegrees + sweepDegrees));
    const double low = std::fmin(startDegrees, startDegrees + sweepDegrees);
    const double high = std::fmax(startDegrees, startDegrees + sweepDegrees);
    // Between its ends an arc can be extreme only at multiples of 90 degrees: from 80 to 190 it
    // adds 90 and 180. A negative sweep works too, through low and high.
    for (double quadrant = std::ceil(low / 90.0) * 90.0; quadrant <= high; quadrant += 90.0) {
        Add(at(quadrant));
    }
}

Transform Transform::Then(const Transform& outer) const {
    // The matrix product with `outer` on the left: Translation(1, 0).Then(Scaling(2, 2)) takes (0,
    // 0) to (2, 0).
    return {outer.a * a + outer.b * d,           outer.a * b + outer.b * e,
            outer.a * c + outer.b * f + outer.c, outer.d * a + outer.e * d,
            outer.d * b + outer.e * e,           outer.d * c + outer.e * f + outer.f};
}

std::optional<double> Transform::UniformScale() const {
    const double sx = std::hypot(a, d);
    const double sy = std::hypot(b, e);
    // The images of the axes must be perpendicular and equally long, within tolerances relative to
    // their lengths. A mirroring map passes, and its factor is positive.
    const bool square = std::fabs(a * b + d * e) <= 1e-9 * sx * sy;
    if (!square || std::fabs(sx - sy) > 1e-9 * std::fmax(sx, sy)) return std::nullopt;
    return sx;
}

Transform Translation(double x, double y) { return {1, 0, x, 0, 1, y}; }

Transform Rotation(double degrees) {
    const double r = degrees * kPi / 180.0;
    return {std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0};
}

Transform Scaling(double sx, double sy) { return {sx, 0, 0, 0, sy, 0}; }

}  // namespace kopa::tools
