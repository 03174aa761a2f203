// Biarcs fitted to a curve, stretch after stretch, into one run of pieces within the
// tolerance both ways.
#pragma once

#include <optional>
#include <vector>

#include "curves/parametric_curve.h"

namespace kopa::tools {

// Parameters [from, to] of a curve, smooth inside. `end` is where the stretch must end
// (the curve's own end point), `splits` parameters inside where it is best cut, `samples`
// how finely to look for the places where it turns.
struct Stretch {
    double from = 0;
    double to = 0;
    std::optional<Point> end;
    std::vector<double> splits;
    int samples = 16;
};

// The stretches in their order, the first starting at `start`, each next one where the
// pieces so far end.
FittedCurve FitBiarcs(const Curve& curve, double tolerance, Point start,
                      const std::vector<Stretch>& stretches);

// The angle between two directions, 0 to π.
double AngleBetween(Point a, Point b);

}  // namespace kopa::tools
