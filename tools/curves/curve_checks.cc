/*
 * Tells whether a spline or an ellipse can be fitted, returning the first fault found or None; the
 * fit asks before it builds the curve. The order of the tests matters, since later ones index by
 * sizes that earlier ones have settled.
 */
#include "curves/curve_checks.h"

#include <algorithm>
#include <cstddef>

#include "curves/parametric_curve.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

CurveFault NurbsFault(const Spline& spline) {
    const std::size_t count = spline.controlPoints.size();
    auto computable = [](auto v) { return Computable(v); };
    if (!std::all_of(spline.controlPoints.begin(), spline.controlPoints.end(), computable) ||
        !std::all_of(spline.knots.begin(), spline.knots.end(), computable)) {
        return CurveFault::NotFinite;
    }
    // Tested before the cast below, which would turn a negative degree into a huge size.
    if (spline.degree < 1 || spline.degree > kMaxSplineDegree) return CurveFault::Degree;
    const std::size_t degree = static_cast<std::size_t>(spline.degree);
    if (count < degree + 1) return CurveFault::TooFewPoints;
    // The size test comes first because the last one indexes the knots. Four points of degree 3
    // need 8 knots, and the curve runs from knots[3] to knots[4], which must differ.
    if (spline.knots.size() != count + degree + 1 ||
        !std::is_sorted(spline.knots.begin(), spline.knots.end()) ||
        !(spline.knots[degree] < spline.knots[count])) {
        return CurveFault::Knots;
    }
    // A knot inside the curve repeated beyond its degree would tear the curve apart.
    for (std::size_t i = degree + 1; i + degree + 1 < spline.knots.size(); ++i) {
        // The knots are sorted, so equal values degree places apart mean degree + 1 copies: four
        // for a cubic, while three still pass.
        if (spline.knots[i] > spline.knots[degree] && spline.knots[i] < spline.knots[count] &&
            spline.knots[i] == spline.knots[i + degree]) {
            return CurveFault::Knots;
        }
    }
    if (!std::all_of(spline.weights.begin(), spline.weights.end(), computable)) {
        return CurveFault::NotFinite;
    }
    // An empty list of weights is accepted.
    if (!spline.weights.empty() && spline.weights.size() != count) return CurveFault::WeightCount;
    // A weight of zero puts the curve at infinity there; a tiny one is as good as zero.
    constexpr double kSmallestWeight = 1e-100;
    if (!std::all_of(spline.weights.begin(), spline.weights.end(),
                     [&](double w) { return w >= kSmallestWeight; })) {
        return CurveFault::WeightNotPositive;
    }
    return CurveFault::None;
}

CurveFault EllipseFault(const Ellipse& ellipse) {
    // The minor axis length is tested as a product too, since two finite factors can overflow.
    if (!Computable(ellipse.centre) || !Computable(ellipse.majorAxis) ||
        !Computable(ellipse.ratio) || !Computable(ellipse.ratio * Length(ellipse.majorAxis)) ||
        !Computable(ellipse.startParameter) || !Computable(ellipse.endParameter)) {
        return CurveFault::NotFinite;
    }
    if (!(ellipse.ratio > 0) || Length(ellipse.majorAxis) == 0) return CurveFault::Degenerate;
    return CurveFault::None;
}

}  // namespace kopa::tools
