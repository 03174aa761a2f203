#include "curves/curve_fit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "curves/biarc_fitter.h"
#include "curves/curve_checks.h"
#include "curves/parametric_curve.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// Two sides of a knot whose tangents differ by less than this are one smooth curve.
constexpr double kCornerRadians = 1e-7;

FittedCurve FitNurbs(const Spline& spline, double tolerance) {
    const NurbsCurve curve(spline);
    const std::vector<double>& knots = curve.Knots();
    const double a = curve.DomainStart();
    const double b = curve.DomainEnd();
    // Stretches end where the curve may bend: at knots repeated up to the degree whose two
    // sides head different ways. Each knot span is looked at four times for turning.
    std::vector<std::pair<double, int>> stretches;  // end, knot spans inside
    int spans = 0;
    for (std::size_t i = static_cast<std::size_t>(curve.Degree());
         i + 1 < knots.size() && knots[i] < b; ++i) {
        if (knots[i + 1] == knots[i]) continue;
        ++spans;
        const double knot = knots[i + 1];
        if (knot >= b) break;
        const auto first = std::lower_bound(knots.begin(), knots.end(), knot);
        const auto last = std::upper_bound(knots.begin(), knots.end(), knot);
        if (last - first < curve.Degree()) continue;
        const Point left = curve.Derivative(knot, true);
        const Point right = curve.Derivative(knot, false);
        if (Length(left) > 0 && Length(right) > 0 && AngleBetween(left, right) < kCornerRadians) {
            continue;
        }
        stretches.push_back({knot, spans});
        spans = 0;
    }
    stretches.push_back({b, spans});

    const Point start = curve.At(a, false);
    Point end = curve.At(b, true);
    if (Distance(start, end) <= kZeroLength) end = start;
    std::vector<Stretch> toFit;
    double from = a;
    for (const auto& [to, inside] : stretches) {
        Stretch stretch{from, to, std::nullopt, {}, std::max(16, 4 * inside)};
        if (to == b) stretch.end = end;
        toFit.push_back(std::move(stretch));
        from = to;
    }
    return FitBiarcs(curve, tolerance, start, toFit);
}

}  // namespace

FittedCurve FitEllipse(const Ellipse& ellipse, double tolerance) {
    FittedCurve fitted;
    fitted.fault = EllipseFault(ellipse);
    if (fitted.fault != CurveFault::None) return fitted;
    // Equal parameters are no arc at all; parameters a whole number of turns apart are
    // the whole ellipse.
    if (std::fabs(ellipse.endParameter - ellipse.startParameter) <= 1e-12) return fitted;
    const double start = std::fmod(ellipse.startParameter, 2 * kPi);
    double sweep = std::fmod(ellipse.endParameter - ellipse.startParameter, 2 * kPi);
    if (sweep < 0) sweep += 2 * kPi;
    const bool full = sweep <= 1e-12 || sweep >= 2 * kPi - 1e-12;
    if (full) sweep = 2 * kPi;
    const EllipseCurve curve(ellipse);
    // The ends of the axes: between them the curvature only rises or only falls, the shape
    // a biarc follows best.
    std::vector<double> vertices;
    for (double t = std::ceil(start / (kPi / 2)) * (kPi / 2); t < start + sweep; t += kPi / 2) {
        vertices.push_back(t);
    }
    const Point first = curve.At(start, false);
    const Stretch whole{start, start + sweep,
                        full ? std::optional<Point>(first) : curve.At(start + sweep, true),
                        vertices, 16};
    return FitBiarcs(curve, tolerance, first, {whole});
}

FittedCurve FitSpline(const Spline& spline, double tolerance) {
    FittedCurve fitted;
    if (!spline.controlPoints.empty()) {
        fitted.fault = NurbsFault(spline);
        return fitted.fault == CurveFault::None ? FitNurbs(spline, tolerance) : fitted;
    }
    if (!std::all_of(spline.fitPoints.begin(), spline.fitPoints.end(),
                     [](Point p) { return Computable(p); })) {
        fitted.fault = CurveFault::NotFinite;
        return fitted;
    }
    std::vector<Point> points;
    for (Point p : spline.fitPoints) {
        if (points.empty() || Distance(points.back(), p) > kZeroLength) points.push_back(p);
    }
    if (spline.fitPoints.size() < 2) {
        fitted.fault = CurveFault::TooFewPoints;
        return fitted;
    }
    if (points.size() < 2) return fitted;
    return FitNurbs(SplineThroughFitPoints(spline, points), tolerance);
}

}  // namespace kopa::tools
