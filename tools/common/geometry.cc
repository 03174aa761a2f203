/*
 * Turns points into directions and arc sweeps in degrees, and grows a bounding box over points and
 * arcs.
 */
#include "common/geometry.h"

namespace kopa::tools {

double DirectionDegrees(Point centre, Point p) {
    double degrees = std::atan2(p.y - centre.y, p.x - centre.x) * 180.0 / kPi;
    if (degrees < 0) degrees += 360.0;
    // Adding 360 to a tiny negative angle such as -1e-20 rounds to 360 itself, which must become
    // 0.
    if (degrees >= 360.0) degrees -= 360.0;
    return degrees;
}

double ArcSweepDegrees(Point centre, Point from, Point to, bool clockwise) {
    const double start = DirectionDegrees(centre, from);
    const double end = DirectionDegrees(centre, to);
    double sweep = clockwise ? start - end : end - start;
    // From 350 to 10 degrees counter-clockwise the difference is -340, hence a sweep of 20.
    if (sweep <= 0) sweep += 360.0;
    return sweep;
}

void Bounds::Add(Point p) {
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
    auto at = [&](double degrees) {
        const double radians = degrees * kPi / 180.0;
        return Point{centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
    };
    Add(at(startDegrees));
    Add(at(startDegrees + sweepDegrees));
    const double low = std::fmin(startDegrees, startDegrees + sweepDegrees);
    const double high = std::fmax(startDegrees, startDegrees + sweepDegrees);
    // Extremes lie at multiples of 90 degrees: from 45 with a sweep of 90, only 90 falls within 45
    // to 135.
    for (double quadrant = std::ceil(low / 90.0) * 90.0; quadrant <= high; quadrant += 90.0) {
        Add(at(quadrant));
    }
}

}  // namespace kopa::tools
