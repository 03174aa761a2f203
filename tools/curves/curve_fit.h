// Ellipses and splines as arcs the converter can cut: a biarc fit that keeps within a
// tolerance of the true curve, with lines only where an arc cannot follow it.
#pragma once

#include <optional>
#include <vector>

#include "curves/curve_pieces.h"
#include "geometry/geometry.h"

namespace kopa::tools {

// An ellipse or elliptical arc as a DXF drawing gives it: the point at parameter t is
// centre + cos t · majorAxis + sin t · minorAxis, the minor axis being the major one turned a
// quarter counter-clockwise and scaled by `ratio`. The arc runs from the start parameter
// to the end parameter with t rising, past 2π when the end is the smaller (radians).
struct Ellipse {
    Point centre;
    Point majorAxis;  // from the centre to an end of the major axis
    double ratio = 1;
    double startParameter = 0;
    double endParameter = 2 * kPi;
    // Extrusion (0, 0, −1): the minor axis is turned clockwise, and the ellipse runs
    // clockwise seen from above.
    bool mirrored = false;
};

// A spline as a DXF drawing gives it: a NURBS curve of `degree` over its knots, or, when it
// has no control points, the cubic through its fit points. Its flags (closed, periodic,
// rational) add nothing: the knots, control points and weights say it all.
struct Spline {
    int degree = 3;
    std::vector<double> knots;  // control points + degree + 1 of them
    std::vector<Point> controlPoints;
    std::vector<double> weights;  // one per control point, or none for a weight of 1 each
    std::vector<Point> fitPoints;
    std::optional<Point> startTangent;  // of the fit points, where the drawing gives them
    std::optional<Point> endTangent;
};

// Arcs, and lines where an arc cannot stand (a radius above kMaxArcRadius, ends closer
// than kMinArcChord), within `tolerance` of the curve both ways: no point of the curve
// farther from the pieces, no point of the pieces farther from the curve. The pieces are
// tangent to each other where the curve is smooth (a line meets its neighbours at the few
// ten-thousandths of a radian the arc it stands for would turn). A full ellipse, or a
// spline that closes, ends exactly where it starts. A curve that stays on one point gives
// no pieces and no fault: it is zero-length.
FittedCurve FitEllipse(const Ellipse& ellipse, double tolerance = kDefaultCurveTolerance);
FittedCurve FitSpline(const Spline& spline, double tolerance = kDefaultCurveTolerance);

}  // namespace kopa::tools
