// What the curve fit takes as given: the checks that tell a curve it cannot follow, and the
// cubic a spline of fit points stands for.
#pragma once

#include <vector>

#include "curves/curve_fit.h"

namespace kopa::tools {

// Why a spline of control points cannot be evaluated, or None.
CurveFault NurbsFault(const Spline& spline);
// Why an ellipse cannot be fitted, or None.
CurveFault EllipseFault(const Ellipse& ellipse);

// The cubic through the fit points (repeats left out, at least two), with knots at their
// chord lengths, as CAD programs draw it.
Spline SplineThroughFitPoints(const Spline& spline, const std::vector<Point>& points);

}  // namespace kopa::tools
