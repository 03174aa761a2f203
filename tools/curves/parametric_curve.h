// The curves the fit follows, each evaluated with its derivative at a parameter.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

#include "curves/curve_fit.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

// Degrees above this are not drawn by any CAD program; the limit bounds the work per point.
constexpr int kMaxSplineDegree = 25;

// A parametric curve, smooth between the places its owner splits it at. At a parameter
// where it may bend, `fromLeft` picks the side of the stretch that ends there.
class Curve {
  public:
    virtual ~Curve() = default;
    virtual void Evaluate(double t, bool fromLeft, Point& point, Point& derivative) const = 0;
    // How many pieces of different formulas (knot spans) make up the curve from a to b: the
    // fit looks at each of them, so that a bump within one is not passed over.
    virtual std::size_t Spans(double, double) const { return 1; }

    Point At(double t, bool fromLeft) const {
        Point point, derivative;
        Evaluate(t, fromLeft, point, derivative);
        return point;
    }
    Point Derivative(double t, bool fromLeft) const {
        Point point, derivative;
        Evaluate(t, fromLeft, point, derivative);
        return derivative;
    }
};

class EllipseCurve : public Curve {
  public:
    explicit EllipseCurve(const Ellipse& ellipse)
        : centre_(ellipse.centre),
          major_(ellipse.majorAxis),
          minor_(Scaled(ellipse.mirrored ? Scaled(LeftNormal(ellipse.majorAxis), -1)
                                         : LeftNormal(ellipse.majorAxis),
                        ellipse.ratio)) {}

    void Evaluate(double t, bool, Point& point, Point& derivative) const override {
        const double c = std::cos(t), s = std::sin(t);
        point = Sum(centre_, Sum(Scaled(major_, c), Scaled(minor_, s)));
        derivative = Sum(Scaled(major_, -s), Scaled(minor_, c));
    }

  private:
    Point centre_;
    Point major_;
    Point minor_;
};

// A NURBS curve evaluated by de Boor's algorithm in homogeneous coordinates.
class NurbsCurve : public Curve {
  public:
    explicit NurbsCurve(const Spline& spline) : degree_(spline.degree), knots_(spline.knots) {
        for (std::size_t i = 0; i < spline.controlPoints.size(); ++i) {
            const double w = spline.weights.empty() ? 1.0 : spline.weights[i];
            control_.push_back({spline.controlPoints[i].x * w, spline.controlPoints[i].y * w, w});
        }
        std::unique_copy(knots_.begin(), knots_.end(), std::back_inserter(breaks_));
    }

    std::size_t Spans(double a, double b) const override {
        const auto first = std::upper_bound(breaks_.begin(), breaks_.end(), a);
        const auto last = std::lower_bound(breaks_.begin(), breaks_.end(), b);
        return last > first ? static_cast<std::size_t>(last - first) + 1 : 1;
    }

    double DomainStart() const { return knots_[degree_]; }
    double DomainEnd() const { return knots_[control_.size()]; }
    const std::vector<double>& Knots() const { return knots_; }
    int Degree() const { return degree_; }

    void Evaluate(double t, bool fromLeft, Point& point, Point& derivative) const override {
        const std::size_t p = static_cast<std::size_t>(degree_);
        const std::size_t k = Span(t, fromLeft);
        std::array<Homogeneous, kMaxSplineDegree + 1> d;
        for (std::size_t j = 0; j <= p; ++j) d[j] = control_[j + k - p];
        // The last two points before the final step give the derivative.
        Homogeneous before{}, after{};
        for (std::size_t r = 1; r <= p; ++r) {
            if (r == p) {
                before = d[p - 1];
                after = d[p];
            }
            for (std::size_t j = p; j >= r; --j) {
                const double low = knots_[j + k - p];
                const double alpha = (t - low) / (knots_[j + 1 + k - r] - low);
                d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x,
                        (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                        (1 - alpha) * d[j - 1].w + alpha * d[j].w};
            }
        }
        const double scale = static_cast<double>(p) / (knots_[k + 1] - knots_[k]);
        const Homogeneous h = d[p];
        const Homogeneous dh{(after.x - before.x) * scale, (after.y - before.y) * scale,
                             (after.w - before.w) * scale};
        point = {h.x / h.w, h.y / h.w};
        derivative = {(dh.x - dh.w * point.x) / h.w, (dh.y - dh.w * point.y) / h.w};
    }

  private:
    struct Homogeneous {
        double x, y, w;
    };

    // The knot span [k, k+1) holding t (or (k, k+1] from the left), never an empty one.
    std::size_t Span(double t, bool fromLeft) const {
        const std::size_t first = static_cast<std::size_t>(degree_);
        const std::size_t last = control_.size() - 1;
        const auto bound = fromLeft ? std::lower_bound(knots_.begin(), knots_.end(), t)
                                    : std::upper_bound(knots_.begin(), knots_.end(), t);
        std::ptrdiff_t k = (bound - knots_.begin()) - 1;
        std::size_t span = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
            k, static_cast<std::ptrdiff_t>(first), static_cast<std::ptrdiff_t>(last)));
        while (span > first && !(knots_[span] < knots_[span + 1])) --span;
        while (span < last && !(knots_[span] < knots_[span + 1])) ++span;
        return span;
    }

    int degree_;
    std::vector<double> knots_;
    std::vector<double> breaks_;  // the knots without repeats
    std::vector<Homogeneous> control_;
};

}  // namespace kopa::tools
