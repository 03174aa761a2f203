#include <cmath>
#include <optional>
#include <vector>

#include "curves/curve_checks.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

// The cubic through the fit points, with knots at their chord lengths, as CAD programs
// draw it: C2 everywhere, its end tangents given or estimated by Akima's five-point rule.
// It is written as one Bézier curve per gap between fit points.
Spline SplineThroughFitPoints(const Spline& spline, const std::vector<Point>& points) {
    const std::size_t n = points.size();
    std::vector<Point> delta(n - 1);
    std::vector<double> gap(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        delta[k] = Difference(points[k + 1], points[k]);
        gap[k] = Length(delta[k]);
    }
    auto unit = [](Point v) {
        const double length = Length(v);
        return length > 0 ? Scaled(v, 1 / length) : Point{0, 0};
    };
    auto blend = [&](Point q0, Point q1, Point q2, Point q3) {
        const double before = std::fabs(Cross(q0, q1));
        const double after = std::fabs(Cross(q2, q3));
        const double alpha = before + after > 0 ? before / (before + after) : 0.5;
        return unit(Sum(Scaled(q1, 1 - alpha), Scaled(q2, alpha)));
    };
    auto given = [&](const std::optional<Point>& tangent) {
        return tangent && Computable(*tangent) ? unit(*tangent) : Point{0, 0};
    };
    Point startTangent = given(spline.startTangent);
    Point endTangent = given(spline.endTangent);
    if (Length(startTangent) == 0) {
        startTangent = unit(delta[0]);
        if (n >= 3) {
            // Past each end the chords go on as their differences extrapolate.
            const Point q0 = Difference(Scaled(delta[0], 2), delta[1]);
            const Point before = Difference(Scaled(q0, 2), delta[0]);
            startTangent = blend(before, q0, delta[0], delta[1]);
        }
    }
    if (Length(endTangent) == 0) {
        endTangent = unit(delta[n - 2]);
        if (n >= 3) {
            const Point a = delta[n - 3], b = delta[n - 2];
            const Point c = Difference(Scaled(b, 2), a);
            const Point d = Difference(Scaled(c, 2), b);
            endTangent = blend(a, b, c, d);
        }
    }
    // Tangents by chord length at every fit point: the tridiagonal system of a C2 cubic.
    std::vector<Point> tangent(n);
    tangent[0] = startTangent;
    tangent[n - 1] = endTangent;
    if (n >= 3) {
        // Row k: gap[k]·D(k−1) + 2(gap[k−1] + gap[k])·D(k) + gap[k−1]·D(k+1) = right; the end
        // tangents are known and move to the right-hand side. Thomas's algorithm: the rows
        // are diagonally dominant.
        std::vector<double> diagonal(n);
        std::vector<Point> right(n);
        for (std::size_t k = 1; k + 1 < n; ++k) {
            const double h0 = gap[k - 1], h1 = gap[k];
            diagonal[k] = 2 * (h0 + h1);
            right[k] = Scaled(Sum(Scaled(delta[k - 1], h1 / h0), Scaled(delta[k], h0 / h1)), 3);
            if (k == 1) right[k] = Difference(right[k], Scaled(startTangent, h1));
            if (k + 2 == n) right[k] = Difference(right[k], Scaled(endTangent, h0));
            if (k > 1) {
                const double factor = h1 / diagonal[k - 1];
                diagonal[k] -= factor * gap[k - 2];
                right[k] = Difference(right[k], Scaled(right[k - 1], factor));
            }
        }
        for (std::size_t k = n - 2; k >= 1; --k) {
            const Point known = k + 2 < n ? Scaled(tangent[k + 1], gap[k - 1]) : Point{0, 0};
            tangent[k] = Scaled(Difference(right[k], known), 1 / diagonal[k]);
        }
    }
    Spline cubic;
    cubic.degree = 3;
    double along = 0;
    cubic.knots = {0, 0, 0, 0};
    cubic.controlPoints.push_back(points[0]);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        cubic.controlPoints.push_back(Sum(points[k], Scaled(tangent[k], gap[k] / 3)));
        cubic.controlPoints.push_back(
            Difference(points[k + 1], Scaled(tangent[k + 1], gap[k] / 3)));
        cubic.controlPoints.push_back(points[k + 1]);
        along += gap[k];
        cubic.knots.insert(cubic.knots.end(), k + 2 < n ? 3 : 4, along);
    }
    return cubic;
}

}  // namespace kopa::tools
