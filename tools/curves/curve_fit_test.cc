/*
 * Checks ellipse and spline fits against curves computed here by separate formulas, so that a
 * mistake in the fit is not repeated in its yardstick. A test builds an Ellipse or Spline, fits
 * it, wraps the same curve as a function over [0, 1] in TrueCurve and hands both to ExpectFollows,
 * which measures the gap from pieces to curve and from curve to pieces. Where a whole curve cannot
 * be compared this way, tests fall back on path lengths, known points, piece counts or the
 * reported fault. The helpers share no mutable state, so tests can run in any order, but
 * ExpectFollows needs the function to run the same way as the fit, because it compares starts and
 * ends.
 */
#include "curves/curve_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace kopa::tools {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Exact on purpose: neighbouring pieces must share the very same doubles at a joint, so even a
// difference in the last digit counts as a gap. NaN is equal to nothing, so a NaN coordinate fails
// too.
bool Same(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// A zero vector gives NaN here. That carries through Turn into the comparison, which is then
// false, so a line piece without length fails a smoothness check instead of passing it.
Point Unit(Point v) {
    const double length = std::hypot(v.x, v.y);
    return {v.x / length, v.y / length};
}

// The way a piece heads at its start or its end.
Point Heading(const Segment& piece, bool atEnd) {
    // A line heads the same way at both ends, so atEnd matters for arcs only.
    if (piece.kind == Segment::Kind::Line) {
        return Unit({piece.end.x - piece.start.x, piece.end.y - piece.start.y});
    }
    const Point at = atEnd ? piece.end : piece.start;
    // An arc heads at right angles to its radius: the radial turned a quarter to the left when it
    // runs counter-clockwise, to the right when clockwise. At (1, 0) round the origin the radial
    // is (1, 0), which gives (0, 1) counter-clockwise and (0, -1) clockwise.
    const Point radial = Unit({at.x - piece.centre.x, at.y - piece.centre.y});
    return piece.clockwise ? Point{radial.y, -radial.x} : Point{-radial.y, radial.x};
}

// The unsigned angle between two headings, from 0 to π, taken from their cross and dot products.
// An arc cosine of the dot product would lose tiny angles to rounding, and some callers test for
// turns as small as 1e-9.
double Turn(Point a, Point b) {
    return std::fabs(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y));
}

// The true curve, known to the test by its own formula over [0, 1] and sampled densely;
// the distance of a point to it is refined between the nearest samples.
class TrueCurve {
  public:
    // `coarseStep`: how sparsely the nearest sample is looked for first; 1 for curves that
    // come back near themselves.
    explicit TrueCurve(std::function<Point(double)> at, int samples = 20000,
                       std::size_t coarseStep = 10)
        : at_(std::move(at)), samples_(samples), coarseStep_(coarseStep) {
        // Both ends are sampled, so there are samples_ + 1 points and index i stands for the
        // parameter i / samples_. DistanceTo relies on that to turn an index back into a
        // parameter.
        for (int i = 0; i <= samples_; ++i)
            points_.push_back(at_(static_cast<double>(i) / samples_));
    }

    Point At(double t) const { return at_(t); }
    const std::vector<Point>& Points() const { return points_; }

    // Narrows in four steps: coarse samples, every sample round the best of those, a finer scan,
    // then a ternary search. The result is the distance to some real point of the curve, so a
    // search that misses the nearest point errs upwards, making a fit look worse and never better
    // than it is.
    double DistanceTo(Point q) const {
        // The samples nearer than their neighbours, among every coarseStep-th; the few
        // nearest of them are refined, so that a curve passing q twice is measured at the
        // pass that comes closest.
        const std::size_t last = points_.size() - 1;
        auto from = [&](std::size_t i) { return Distance(points_[i], q); };
        std::vector<std::pair<double, std::size_t>> minima;
        // With 20000 samples and a step of 10 this looks at 2001 points. The first and last of
        // them have one neighbour to beat instead of two, so a nearest point at an end of the
        // curve is found as well. Equal neighbours both count, so a flat stretch is not lost.
        for (std::size_t i = 0; i <= last; i += coarseStep_) {
            const double here = from(i);
            if ((i < coarseStep_ || here <= from(i - coarseStep_)) &&
                (i + coarseStep_ > last || here <= from(i + coarseStep_))) {
                minima.push_back({here, i});
            }
        }
        std::sort(minima.begin(), minima.end());
        // The smaller of the two sizes is needed because resize would otherwise pad a short list
        // with pairs of distance 0 and index 0, sending the search to the start of the curve.
        minima.resize(std::min<std::size_t>(minima.size(), 3));
        double nearest = std::numeric_limits<double>::infinity();
        for (auto [distance, coarse] : minima) {
            std::size_t best = coarse;
            // The nearest sample may lie anywhere between the coarse neighbours, so the whole
            // stretch on both sides is searched, clamped to the ends of the curve.
            for (std::size_t i = coarse < coarseStep_ ? 0 : coarse - coarseStep_;
                 i <= std::min(coarse + coarseStep_, last); ++i) {
                if (from(i) < from(best)) best = i;
            }
            // Finer round the sample, where the curve may pass twice (at a sharp bend),
            // then a ternary search round the finer sample.
            const double low = static_cast<double>(best < 2 ? 0 : best - 2) / samples_;
            // The window reaches two samples to each side, cut off at the ends. With 20000 samples
            // and best at 100 it runs from 98 / 20000 = 0.0049 to 102 / 20000 = 0.0051.
            const double high = static_cast<double>(std::min(best + 2, last)) / samples_;
            double closest = low;
            // Twenty-five trials, a sixth of a sample apart when the window is whole, choose which
            // of two nearby passes the ternary search will close in on.
            for (int i = 0; i <= 24; ++i) {
                const double t = low + (high - low) * i / 24;
                if (Distance(at_(t), q) < Distance(at_(closest), q)) closest = t;
            }
            // One scan step to each side of the best trial, still within the window. A ternary
            // search finds the true minimum only where the distance falls and then rises, hence
            // the narrow bracket.
            double a = std::max(low, closest - (high - low) / 24);
            double b = std::min(high, closest + (high - low) / 24);
            // Each round keeps two thirds of the bracket, so 40 rounds shrink it by (2/3)^40, to
            // about 1e-7 of its width.
            for (int i = 0; i < 40; ++i) {
                const double third = a + (b - a) / 3, twoThirds = b - (b - a) / 3;
                if (Distance(at_(third), q) < Distance(at_(twoThirds), q)) {
                    b = twoThirds;
                } else {
                    a = third;
                }
            }
            // The scan's own best is compared as well: should the bracket still hold two dips and
            // the search settle in the worse one, the result is no farther than what the scan had
            // found.
            nearest = std::fmin(
                nearest, std::fmin(Distance(at_((a + b) / 2), q), Distance(at_(closest), q)));
        }
        return nearest;
    }

  private:
    std::function<Point(double)> at_;
    int samples_;
    std::size_t coarseStep_;
    std::vector<Point> points_;
};

// Checks what every fit promises and returns the deviation measured here, both ways.
double ExpectFollows(const FittedCurve& fitted, const TrueCurve& curve, double tolerance,
                     bool smooth, int samplesPerPiece = 64) {
    EXPECT_EQ(fitted.fault, CurveFault::None);
    // EXPECT_EQ lets the test carry on, so an empty result has to leave here, before front() and
    // back() are called on it.
    if (fitted.pieces.empty()) {
        ADD_FAILURE() << "no pieces";
        return 0;
    }
    const std::vector<Segment>& pieces = fitted.pieces;
    // The ends are compared in order, start with start, so a fit that runs the curve backwards
    // fails here unless the curve is closed.
    EXPECT_LE(Distance(pieces.front().start, curve.At(0)), 1e-9);
    EXPECT_LE(Distance(pieces.back().end, curve.At(1)), 1e-9);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        const Segment& piece = pieces[i];
        if (i > 0) {
            EXPECT_TRUE(Same(pieces[i - 1].end, piece.start));
            if (smooth) {
                // A line stands where an arc would be flatter than the converter can hold:
                // it meets its neighbours at the angle such an arc turns through, a few
                // ten-thousandths of a radian.
                const bool line =
                    piece.kind == Segment::Kind::Line || pieces[i - 1].kind == Segment::Kind::Line;
                EXPECT_LE(Turn(Heading(pieces[i - 1], true), Heading(piece, false)),
                          line ? 1e-3 : 1e-6);
            }
        }
        if (piece.kind == Segment::Kind::Arc) {
            EXPECT_LE(piece.radius, kMaxArcRadius);
            // The allowance grows with the radius, since rounding in the centre does too: 1e-9 mm
            // at a radius of 1, 2.5e-6 mm at 2500. Checking both ends shows that the stored
            // centre, radius and end points describe one and the same arc.
            EXPECT_NEAR(Distance(piece.start, piece.centre), piece.radius, 1e-9 * piece.radius);
            EXPECT_NEAR(Distance(piece.end, piece.centre), piece.radius, 1e-9 * piece.radius);
        }
    }
    double measured = 0;
    // From the pieces to the curve: this catches an arc that bulges away or a piece that strays
    // where the curve never goes. Both ends of a piece are among the points, so 64 steps give 65
    // of them.
    for (const Segment& piece : pieces) {
        for (int i = 0; i <= samplesPerPiece; ++i) {
            measured = std::fmax(measured, curve.DistanceTo(PointAlong(
                                               piece, static_cast<double>(i) / samplesPerPiece)));
        }
    }
    // From the curve to the pieces: this catches a stretch of curve the pieces leave out, which
    // the loop above cannot see, as what remains may lie exactly on the curve.
    for (Point p : curve.Points()) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const Segment& piece : pieces) nearest = std::fmin(nearest, DistanceToPiece(p, piece));
        measured = std::fmax(measured, nearest);
    }
    // The measured and the reported deviation are each held to the tolerance, and then to one
    // another. The last comparison leaves 1 % and 1e-7 for the error of measuring: a reported
    // 0.005 admits a measured 0.0050501.
    EXPECT_LE(measured, tolerance);
    EXPECT_LE(fitted.deviation, tolerance);
    // The figure the fit reports is what is there, not an estimate below it.
    EXPECT_LE(measured, fitted.deviation * 1.01 + 1e-7);
    return measured;
}

double PathLength(const FittedCurve& fitted) {
    double length = 0;
    for (const Segment& piece : fitted.pieces) length += Length(piece, EqualEnds::NoTurn);
    return length;
}

// The perimeter of an ellipse by the Gauss–Kummer series in h = ((a − b)/(a + b))², exact
// to the last digits (Ramanujan's approximation is its first terms).
double EllipsePerimeter(double a, double b) {
    // Zero for a circle, which leaves the sum at 1 and the result at 2π times the radius. For half
    // axes of 100 and 50 it is (50 / 150)² = 1/9.
    const double h = std::pow((a - b) / (a + b), 2);
    double sum = 0, coefficient = 1, power = 1;
    for (int n = 0; n < 200; ++n) {
        sum += coefficient * coefficient * power;
        // Steps from one binomial coefficient of 1/2 to the next: 1, 1/2, -1/8, 1/16. Squared,
        // they make the series 1 + h/4 + h²/64 + h³/256 and so on. At a ratio of 0.1, h is about
        // 0.67, and its 200th power is far below a double's precision.
        coefficient *= (0.5 - n) / (n + 1);
        power *= h;
    }
    return kPi * (a + b) * sum;
}

// Written out apart from the fit, as the yardstick for it. With a major axis of (100, 0) and a
// ratio of 0.5, t = π/2 lies at (0, 50) from the centre, or at (0, -50) when mirrored.
Point EllipsePoint(const Ellipse& e, double t) {
    const double sign = e.mirrored ? -1 : 1;
    const Point minor{-e.majorAxis.y * e.ratio * sign, e.majorAxis.x * e.ratio * sign};
    return {e.centre.x + std::cos(t) * e.majorAxis.x + std::sin(t) * minor.x,
            e.centre.y + std::cos(t) * e.majorAxis.y + std::sin(t) * minor.y};
}

// Off the origin and turned by 30 degrees, so that a mix-up of x and y or a forgotten centre
// shows. The parameters keep their defaults, a full counter-clockwise turn; tests that want an arc
// set them afterwards.
Ellipse TiltedEllipse(double major, double ratio) {
    Ellipse e;
    e.centre = {10, 20};
    e.majorAxis = {major * std::cos(kPi / 6), major * std::sin(kPi / 6)};
    e.ratio = ratio;
    return e;
}

TEST(FitEllipse, HasTheEllipsesPerimeterWithinTheTolerance) {
    // The piece limits guard economy, since a fit of countless tiny arcs would meet any tolerance.
    // A ratio of 1 is a circle, which two arcs must cover.
    struct Case {
        double ratio;
        double tolerance;
        std::size_t mostPieces;
    } cases[] = {
        {0.5, 0.01, 56}, {0.5, 1e-3, 100}, {0.5, 1e-5, 480}, {0.1, 0.01, 56}, {1, 0.01, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio) + ", tolerance " +
                     std::to_string(c.tolerance));
        const Ellipse ellipse = TiltedEllipse(100, c.ratio);
        const FittedCurve fitted = FitEllipse(ellipse, c.tolerance);
        const TrueCurve curve([&](double u) { return EllipsePoint(ellipse, 2 * kPi * u); });
        ExpectFollows(fitted, curve, c.tolerance, true);
        EXPECT_TRUE(Same(fitted.pieces.back().end, fitted.pieces.front().start));
        EXPECT_LE(fitted.pieces.size(), c.mostPieces);
        // A convex path between the curve's inner and outer offsets is no shorter than the
        // inner one and no longer than the outer one: 2π·tolerance either way.
        EXPECT_NEAR(PathLength(fitted), EllipsePerimeter(100, 100 * c.ratio),
                    2 * kPi * c.tolerance);
        // The ellipse is flattest at the ends of its minor axis, where its radius is a²/b: 200 mm
        // at a ratio of 0.5 and 1000 mm at 0.1. Arcs can follow that, so no line is accepted.
        for (const Segment& piece : fitted.pieces) {
            EXPECT_EQ(piece.kind, Segment::Kind::Arc);
            EXPECT_FALSE(piece.clockwise);
        }
    }
}

TEST(FitEllipse, TakesEveryWayOfWritingAFullTurn) {
    const double perimeter = EllipsePerimeter(100, 50);
    // From 2 to 2 + 4π is two turns, and from 1 to 1 - 2π the parameter falls by one. Each must
    // still give the ellipse once, with a perimeter of about 484.42, so a doubled or empty path
    // fails the length check.
    for (auto [start, end] :
         {std::pair{0.0, 2 * kPi}, {-kPi, kPi}, {2.0, 2 + 4 * kPi}, {1.0, 1 - 2 * kPi}}) {
        SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(end));
        Ellipse ellipse = TiltedEllipse(100, 0.5);
        ellipse.startParameter = start;
        ellipse.endParameter = end;
        const FittedCurve fitted = FitEllipse(ellipse);
        // Stops the test here if there are no pieces, as the next line reads the first and the
        // last of them.
        ASSERT_FALSE(fitted.pieces.empty());
        EXPECT_TRUE(Same(fitted.pieces.back().end, fitted.pieces.front().start));
        EXPECT_NEAR(PathLength(fitted), perimeter, 2 * kPi * kDefaultCurveTolerance);
    }
    // Equal parameters are no arc: nothing to cut, and no fault.
    Ellipse none = TiltedEllipse(100, 0.5);
    // The parameters must be exactly equal to mean nothing at all; ends a whole turn apart, as
    // above, mean the full ellipse.
    none.startParameter = none.endParameter = 1;
    EXPECT_TRUE(FitEllipse(none).pieces.empty());
    EXPECT_EQ(FitEllipse(none).fault, CurveFault::None);
}

// Integrates the speed of the ellipse from t0 to t1 by Simpson's rule.
double EllipseArcLength(const Ellipse& e, double t0, double t1) {
    // Simpson's rule needs an even number of steps.
    const int steps = 20000;
    double sum = 0;
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + (t1 - t0) * i / steps;
        // The speed is the distance between two points 2e-6 apart in the parameter, divided by
        // that step. Near t0 and t1 this reaches slightly past the arc, which does no harm because
        // EllipsePoint takes any parameter.
        const Point a = EllipsePoint(e, t - 1e-6), b = EllipsePoint(e, t + 1e-6);
        const double speed = Distance(a, b) / 2e-6;
        // The weights run 1, 4, 2, 4, ..., 2, 4, 1; together with the step width divided by 3
        // below they make up the rule.
        sum += speed * (i == 0 || i == steps ? 1 : i % 2 ? 4 : 2);
    }
    return sum * (t1 - t0) / steps / 3;
}

TEST(FitEllipse, RunsOnThroughZeroWhenTheEndParameterIsTheSmaller) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as drawn");
        Ellipse ellipse = TiltedEllipse(100, 0.5);
        ellipse.mirrored = mirrored;
        ellipse.startParameter = 5.5;
        ellipse.endParameter = 0.5;
        const FittedCurve fitted = FitEllipse(ellipse);
        // The end is the smaller parameter, so a turn is added to it: the arc runs from 5.5 to
        // about 6.783, a sweep of some 1.283 radians. A fit that ran from 0.5 up to 5.5 instead
        // would cover the rest of the ellipse.
        const double sweep = 2 * kPi - 5.5 + 0.5;
        const TrueCurve curve([&](double u) { return EllipsePoint(ellipse, 5.5 + sweep * u); });
        ExpectFollows(fitted, curve, kDefaultCurveTolerance, true);
        EXPECT_NEAR(PathLength(fitted), EllipseArcLength(ellipse, 5.5, 2 * kPi + 0.5), 0.01);
        // Round the end of the major axis at t = 0, never near the other end.
        const Point far = EllipsePoint(ellipse, kPi);
        // The two ends of the major axis are 200 mm apart, and the nearest point of the right arc,
        // at t = 5.5, is still about 174 mm from the far one. Pieces that went the long way round
        // would come well within 150 mm. Mirroring changes the direction of the arcs and nothing
        // else tested here.
        for (const Segment& piece : fitted.pieces) {
            EXPECT_GT(Distance(PointAlong(piece, 0.5), far), 150);
            EXPECT_EQ(piece.clockwise, mirrored);
        }
        EXPECT_LE(fitted.pieces.size(), 14u);
    }
}

// Two kinds of refusal are kept apart: an axis of zero length is Degenerate, while NaN and numbers
// too large to work with are NotFinite.
TEST(FitEllipse, RefusesAnEllipseWithoutExtentOrWithoutNumbers) {
    Ellipse flat = TiltedEllipse(100, 0);
    EXPECT_EQ(FitEllipse(flat).fault, CurveFault::Degenerate);
    Ellipse point = TiltedEllipse(0, 0.5);
    EXPECT_EQ(FitEllipse(point).fault, CurveFault::Degenerate);
    Ellipse broken = TiltedEllipse(100, 0.5);
    broken.endParameter = kNaN;
    EXPECT_EQ(FitEllipse(broken).fault, CurveFault::NotFinite);
    EXPECT_TRUE(FitEllipse(broken).pieces.empty());
    // Numbers whose squares would overflow.
    Ellipse huge = TiltedEllipse(1e200, 0.5);
    EXPECT_EQ(FitEllipse(huge).fault, CurveFault::NotFinite);
    // Axis and ratio are 1e60 each, but the minor axis they make is 1e120, so the limit on size
    // has to hold for the product and not just for the numbers as given.
    Ellipse stretched = TiltedEllipse(1e60, 1e60);
    EXPECT_EQ(FitEllipse(stretched).fault, CurveFault::NotFinite);
}

// Ellipses whose coordinates dwarf the tolerance, or whose minor axis is a sliver of the
// major one, as a drawing stretched unevenly and over and over gives them: the fit does work
// in proportion to the pieces it gives, where it used to creep on by steps its numbers could
// not tell apart (tens of thousands of trials for a handful of pieces).
TEST(FitEllipse, WorksInProportionToItsPiecesWhereItsNumbersCannotHoldTheCurve) {
    struct Case {
        const char* name;
        Point centre;
        Point majorAxis;
        double ratio;
        double startParameter;
        double endParameter;
    } cases[] = {
        {"a stretched arc of the fuzz-found drawing",
         {0, 0},
         {2.00646e-11, 1.68666e19},
         1.94278e-14,
         -kPi / 2,
         3 * kPi / 2},
        {"another of it", {0, 0}, {5.01615e-12, 2.89208e15}, 2.83256e-11, -kPi / 2, 3 * kPi / 2},
        {"a quarter of it far from the origin",
         {655360, 3.37332e19},
         {2.00646e-11, 3.37332e19},
         9.71406e-15,
         kPi,
         4.86947},
        {"an axis of 1 mm beside one of 1e18 mm", {0, 0}, {1e18, 0}, 1e-18, 0, 2 * kPi},
        {"10 mm across, 1e16 mm from the origin", {1e16, 0}, {10, 0}, 0.5, 0, 2 * kPi},
        {"a sliver of 1e-7 mm", {10, 20}, {100, 0}, 1e-9, 0, 2 * kPi},
        {"1e20 mm long: more biarcs than the fit gives", {0, 0}, {1e20, 0}, 1e-3, 0, 2 * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ellipse ellipse;
        ellipse.centre = c.centre;
        ellipse.majorAxis = c.majorAxis;
        ellipse.ratio = c.ratio;
        ellipse.startParameter = c.startParameter;
        ellipse.endParameter = c.endParameter;
        // ExpectFollows is not used here, because the tolerance cannot be promised: at 1e16
        // neighbouring doubles are 2 mm apart, so an ellipse with a half axis of 10 mm has only a
        // handful of distinct x values. What must still hold is that the fit ends without a fault
        // and joins its pieces exactly.
        const FittedCurve fitted = FitEllipse(ellipse);
        EXPECT_EQ(fitted.fault, CurveFault::None);
        ASSERT_FALSE(fitted.pieces.empty());
        for (std::size_t i = 1; i < fitted.pieces.size(); ++i) {
            EXPECT_TRUE(Same(fitted.pieces[i - 1].end, fitted.pieces[i].start));
        }
        // The bound is per piece, so a long curve may take more work as long as it yields more
        // pieces: 10 pieces allow 800 trials.
        EXPECT_LE(fitted.trials, 80 * fitted.pieces.size()) << fitted.pieces.size() << " pieces";
    }
}

// A circle as CAD programs write it as a spline: nine control points round a square,
// the corners weighted √2/2, double knots at the quarters.
Spline CircleSpline(Point centre, double radius) {
    Spline spline;
    spline.degree = 2;
    // Twelve knots, as nine control points of degree 2 need (9 + 2 + 1). Each inner knot is there
    // twice, as often as the degree, so the curve touches the square at every quarter and each
    // quarter is a span of its own.
    spline.knots = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
    const double corners[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                                  {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    for (int i = 0; i < 9; ++i) {
        spline.controlPoints.push_back(
            {centre.x + radius * corners[i][0], centre.y + radius * corners[i][1]});
        // Odd indices are the corners of the square. For the unit circle the middle of the first
        // quarter comes to (0.25 + 0.5·√0.5) / (0.5 + 0.5·√0.5) = 0.7071 in x and y, which lies on
        // the circle; with equal weights it would be 0.75, outside it.
        spline.weights.push_back(i % 2 ? std::sqrt(0.5) : 1);
    }
    return spline;
}

TEST(FitSpline, GivesBackTheCircleOfARationalSpline) {
    for (const auto& circle :
         {std::pair{Point{0, 0}, 1.0}, {Point{12.5, -3}, 40.0}, {Point{-800, 300}, 2500.0}}) {
        const Point centre = circle.first;
        const double radius = circle.second;
        SCOPED_TRACE(radius);
        const FittedCurve fitted = FitSpline(CircleSpline(centre, radius));
        // The circle is sampled by angle, while the spline moves along it at an uneven pace. That
        // does not matter, since ExpectFollows compares distances and never points at equal
        // parameters, apart from the two ends.
        const TrueCurve curve([&](double u) {
            return Point{centre.x + radius * std::cos(2 * kPi * u),
                         centre.y + radius * std::sin(2 * kPi * u)};
        });
        // The fit ran at the default tolerance but is held to a billionth of the radius: the
        // circle itself must come back, not a biarc approximation that happens to be close enough.
        ExpectFollows(fitted, curve, 1e-9 * radius, true);
        EXPECT_TRUE(Same(fitted.pieces.back().end, fitted.pieces.front().start));
        EXPECT_LE(fitted.pieces.size(), 3u);
        for (const Segment& piece : fitted.pieces) {
            EXPECT_EQ(piece.kind, Segment::Kind::Arc);
            EXPECT_FALSE(piece.clockwise);
            EXPECT_NEAR(Distance(piece.centre, centre), 0, 1e-9 * radius);
            EXPECT_NEAR(piece.radius, radius, 1e-9 * radius);
        }
    }
}

// A B-spline point by the Cox–de Boor recursion of its basis functions, degree by degree.
Point BasisSplinePoint(const Spline& s, double t) {
    const std::vector<double>& k = s.knots;
    const std::size_t n = s.controlPoints.size();
    // One array serves every degree. Entry i is overwritten from the old entries i and i + 1, so
    // the inner loop has to run upwards; downwards it would read values already raised to the new
    // degree.
    std::vector<double> basis(k.size() - 1);
    for (std::size_t i = 0; i + 1 < k.size(); ++i) {
        // At the very end the last non-empty span holds the point.
        const bool end = t == k[n] && k[i] < k[i + 1] && k[i + 1] == k[n];
        // Spans are half-open, so a parameter on an inner knot belongs to the span after it and is
        // not counted twice. The end of the domain would then belong to none: with knots 0 0 0 0 1
        // 2 3 3 3 3 and t = 3, it is the span from 2 to 3 that gets the 1.
        basis[i] = (k[i] <= t && t < k[i + 1]) || end ? 1 : 0;
    }
    for (std::size_t p = 1; p <= static_cast<std::size_t>(s.degree); ++p) {
        for (std::size_t i = 0; i + p + 1 < k.size(); ++i) {
            double value = 0;
            // Repeated knots make spans of no width, whose term counts as zero. Without this check
            // and the next one the division would be 0 / 0 and the NaN would spread to the point.
            if (k[i + p] > k[i]) value += (t - k[i]) / (k[i + p] - k[i]) * basis[i];
            if (k[i + p + 1] > k[i + 1]) {
                value += (k[i + p + 1] - t) / (k[i + p + 1] - k[i + 1]) * basis[i + 1];
            }
            basis[i] = value;
        }
    }
    Point p{0, 0};
    double weight = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = basis[i] * (s.weights.empty() ? 1 : s.weights[i]);
        p.x += w * s.controlPoints[i].x;
        p.y += w * s.controlPoints[i].y;
        weight += w;
    }
    // Dividing by the summed weights is what makes the curve rational. Without weights the basis
    // functions add up to 1 within the domain, and the division changes nothing but rounding.
    return {p.x / weight, p.y / weight};
}

// A knot inside repeated beyond the degree: such a spline is refused, not fitted.
bool NurbsKnotsTear(const Spline& s) {
    const std::size_t n = s.controlPoints.size();
    for (std::size_t i = s.degree + 1; i < n; ++i) {
        // With degree 1 and knots 0 0 1 1 2 2, the inner knot 1 is there twice, more than the
        // degree, so the curve jumps from one control point to the next. Repeats at either end of
        // the domain do not count, because nothing lies beyond them to be torn from.
        const std::size_t repeats =
            static_cast<std::size_t>(std::count(s.knots.begin(), s.knots.end(), s.knots[i]));
        if (s.knots[i] > s.knots[s.degree] && s.knots[i] < s.knots[n] &&
            repeats > static_cast<std::size_t>(s.degree)) {
            return true;
        }
    }
    return false;
}

TrueCurve SplineCurve(const Spline& s, int samples = 6000, std::size_t coarseStep = 10) {
    // The curve exists only between these two knots, which are mapped to 0 and 1. The function
    // keeps its own copy of the spline, so a test may change the spline afterwards without
    // changing the curve it measures against.
    const double a = s.knots[s.degree], b = s.knots[s.controlPoints.size()];
    return TrueCurve([s, a, b](double u) { return BasisSplinePoint(s, a + (b - a) * u); }, samples,
                     coarseStep);
}

TEST(FitSpline, FollowsACubicThroughItsInflections) {
    Spline s;
    s.degree = 3;
    s.controlPoints = {{0, 0}, {30, 60}, {60, -40}, {90, 50}, {120, -20}, {150, 30}};
    s.knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    const TrueCurve curve = SplineCurve(s);
    for (auto [tolerance, mostPieces] : {std::pair{0.01, 60u}, {0.001, 120u}}) {
        SCOPED_TRACE(tolerance);
        const FittedCurve fitted = FitSpline(s, tolerance);
        ExpectFollows(fitted, curve, tolerance, true);
        EXPECT_LE(fitted.pieces.size(), mostPieces);
    }
    // The same curve with weights: a rational one.
    s.weights = {1, 2, 0.5, 1, 3, 1};
    // A new SplineCurve is needed here, as the one above still holds the spline without weights.
    ExpectFollows(FitSpline(s), SplineCurve(s), kDefaultCurveTolerance, true);
}

TEST(FitSpline, KeepsTheCornersOfASpline) {
    // Degree 1 is the control polygon; a repeated knot of a quadratic passes through a
    // control point with a corner.
    Spline polygon;
    polygon.degree = 1;
    polygon.controlPoints = {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}};
    polygon.knots = {0, 0, 1, 2, 3, 4, 4};
    const FittedCurve lines = FitSpline(polygon);
    ExpectFollows(lines, SplineCurve(polygon), kDefaultCurveTolerance, false);
    // Four spans but three lines: (0, 0), (10, 0) and (20, 0) lie in one direction, so the first
    // two spans have to be merged, while the two real corners stay exactly on their control
    // points.
    ASSERT_EQ(lines.pieces.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lines.pieces[i].kind, Segment::Kind::Line);
    EXPECT_TRUE(Same(lines.pieces[0].end, Point{20, 0}));
    EXPECT_TRUE(Same(lines.pieces[1].end, Point{20, 10}));

    Spline bent;
    bent.degree = 2;
    bent.controlPoints = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}};
    bent.knots = {0, 0, 0, 1, 1, 2, 2, 2};
    const FittedCurve fitted = FitSpline(bent);
    ExpectFollows(fitted, SplineCurve(bent), kDefaultCurveTolerance, false);
    // The knot 1 is there twice in a spline of degree 2, so the curve passes through (20, 0). It
    // arrives heading (1, -1) from (10, 10) and leaves heading (1, 1) towards (30, 10), a right
    // angle. Every other joint must be smooth, so exactly one corner is counted.
    int corners = 0;
    for (std::size_t i = 1; i < fitted.pieces.size(); ++i) {
        const double turn =
            Turn(Heading(fitted.pieces[i - 1], true), Heading(fitted.pieces[i], false));
        if (turn > 1e-6) {
            ++corners;
            EXPECT_NEAR(turn, kPi / 2, 1e-9);
            EXPECT_NEAR(Distance(fitted.pieces[i].start, {20, 0}), 0, 1e-12);
        }
    }
    EXPECT_EQ(corners, 1);
}

TEST(FitSpline, DrawsFitPointsAsCadProgramsDo) {
    // Points of the same curves as an independent DXF library draws them.
    const std::vector<Point> fitPoints{{0, 0}, {10, 5}, {15, 0}, {30, -8}, {40, 0}, {42, 3}};
    struct Case {
        const char* name;
        std::optional<Point> startTangent, endTangent;
        std::vector<Point> onCurve;
    } cases[] = {
        {"tangents estimated",
         std::nullopt,
         std::nullopt,
         {{2.185906941094, 1.740987651447},
          {9.312207927056, 5.127885283313},
          {14.873341001659, 0.150945519695},
          {21.667968310226, -5.641093513584},
          {28.711745979555, -8.073205614187},
          {34.021771813103, -5.733582755470},
          {41.224955093092, 1.099218374716}}},
        {"tangents given",
         Point{0, 3},
         Point{1, 1},
         {{0.910419465734, 2.350511756511},
          {9.135217393175, 5.207418788640},
          {14.889390887868, 0.147285359550},
          {21.046349527366, -5.684103182438},
          {28.407370618484, -8.136357339930},
          {35.407883037908, -5.368911423568},
          {40.520857648202, 0.904796738888}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spline s;
        s.fitPoints = fitPoints;
        s.startTangent = c.startTangent;
        s.endTangent = c.endTangent;
        const double tolerance = 1e-6;
        const FittedCurve fitted = FitSpline(s, tolerance);
        ASSERT_EQ(fitted.fault, CurveFault::None);
        EXPECT_TRUE(Same(fitted.pieces.front().start, fitPoints.front()));
        EXPECT_TRUE(Same(fitted.pieces.back().end, fitPoints.back()));
        // Measures one way only, from a known point to the nearest piece, since these cases have
        // points on the curve but no formula for the whole of it.
        auto distance = [&](Point p) {
            double nearest = std::numeric_limits<double>::infinity();
            for (const Segment& piece : fitted.pieces) {
                nearest = std::fmin(nearest, DistanceToPiece(p, piece));
            }
            return nearest;
        };
        for (Point p : fitPoints) EXPECT_LE(distance(p), tolerance);
        for (Point p : c.onCurve) EXPECT_LE(distance(p), 2 * tolerance);
        // The table gives both tangents or neither, so this one check covers the end tangent too.
        // Unit drops their lengths: the test compares where the curve heads, and (0, 3) stands for
        // straight up.
        if (c.startTangent) {
            EXPECT_LE(Turn(Heading(fitted.pieces.front(), false), Unit(*c.startTangent)), 1e-9);
            EXPECT_LE(Turn(Heading(fitted.pieces.back(), true), Unit(*c.endTangent)), 1e-9);
        }
        for (std::size_t i = 1; i < fitted.pieces.size(); ++i) {
            EXPECT_TRUE(Same(fitted.pieces[i - 1].end, fitted.pieces[i].start));
            EXPECT_LE(Turn(Heading(fitted.pieces[i - 1], true), Heading(fitted.pieces[i], false)),
                      1e-6);
        }
    }
}

TEST(FitSpline, WritesStraightAndNearlyStraightCurvesAsLines) {
    struct Case {
        const char* name;
        std::vector<Point> controlPoints;
        std::size_t mostPieces;
    } cases[] = {
        {"straight", {{0, 0}, {100, 50}, {200, 100}, {300, 150}}, 1},
        {"a bow of 37 µm over 300 mm", {{0, 0}, {100, 0.05}, {200, 0.05}, {300, 0}}, 4},
        {"a bow of 1.5 mm over 3 m", {{0, 0}, {1000, 2}, {2000, 2}, {3000, 0}}, 20},
    };
    // The cubic's bow is three quarters of its control points' height: 0.05 gives 0.0375 mm and 2
    // gives 1.5 mm. At the middle their radii are about 300 m and 750 m, flatter than the arcs
    // allowed, so even the bowed curves must come out as lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spline s;
        s.controlPoints = c.controlPoints;
        s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
        const FittedCurve fitted = FitSpline(s);
        ExpectFollows(fitted, SplineCurve(s), kDefaultCurveTolerance, false);
        EXPECT_LE(fitted.pieces.size(), c.mostPieces);
        for (const Segment& piece : fitted.pieces) {
            EXPECT_EQ(piece.kind, Segment::Kind::Line);
        }
    }
}

// Splines of every degree with repeated knots, weights, loops and cusps, as drawings bring
// them: each within the tolerance, its pieces joined exactly.
TEST(FitSpline, KeepsItsPromisesOnSplinesOfEveryShape) {
    // The fixed seed repeats the same splines on each run with a given standard library, so a
    // failing round number can be looked up again. The distribution's values may differ between
    // libraries.
    std::mt19937 random(20240611);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Spline s;
        // Degrees 1 to 5, with from one more control point than the degree, the fewest that make a
        // curve, up to seven beyond that.
        s.degree = 1 + static_cast<int>(random() % 5);
        const int count = s.degree + 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i)
            s.controlPoints.push_back({uniform(-100, 100), uniform(-100, 100)});
        if (round % 2) {
            for (int i = 0; i < count; ++i) s.weights.push_back(uniform(0.2, 5));
        }
        // Degree + 1 equal knots at each end make the curve start and end on control points. With
        // degree 3 and 6 control points that is 4 + 2 + 4 = 10 knots, the number the spline needs.
        s.knots.assign(static_cast<std::size_t>(s.degree + 1), 0.0);
        double knot = 0;
        for (int i = 0; i < count - s.degree - 1; ++i) {
            // Now and then a knot repeated: a point where the curve may bend.
            if (random() % 4) knot += uniform(0.1, 2);
            s.knots.push_back(knot);
        }
        // Always raised before the end knots, so the domain has some width even if every inner
        // knot stayed at 0.
        knot += uniform(0.1, 2);
        s.knots.insert(s.knots.end(), static_cast<std::size_t>(s.degree + 1), knot);
        // Repeats come by chance and may exceed the degree; FitSpline refuses such a spline, so
        // there is no curve to compare.
        if (NurbsKnotsTear(s)) continue;
        const double tolerance = round % 3 ? 0.01 : 0.001;
        const FittedCurve fitted = FitSpline(s, tolerance);
        // A coarse step of 1 looks at every sample, because loops and cusps bring the curve back
        // near itself and a sparse search could follow the wrong pass. Fewer samples and 12 steps
        // per piece keep the 60 rounds affordable. Smoothness is not asked for, as repeated knots
        // may bend the curve.
        ExpectFollows(fitted, SplineCurve(s, 3000, 1), tolerance, false, 12);
        EXPECT_LE(fitted.pieces.size(), 400u);
    }
}

TEST(FitSpline, SaysHowFarOffItIsWhereItsNumbersCannotHoldTheCurve) {
    // A stretch of 79 mm after one of 1e74 mm: a double's step there is 1e58.
    Spline s;
    s.fitPoints = {{1.7e-312, 1.1e74}, {1.7e-77, 79}, {0, 0}, {0, 0}};
    const FittedCurve fitted = FitSpline(s);
    EXPECT_EQ(fitted.fault, CurveFault::None);
    EXPECT_FALSE(fitted.pieces.empty());
    // No tolerance can be kept at this size, so the fit is held to honesty instead: the deviation
    // it reports must show the huge error and not claim the tolerance it was asked for.
    EXPECT_GT(fitted.deviation, 1e50);
}

TEST(FitSpline, FindsABumpAmongManyKnotSpans) {
    // A straight spline of 400 spans with one control point raised by 50 µm: a bump of 33 µm
    // over four spans, which turns the curve too little to draw attention.
    Spline s;
    // 403 control points of degree 3 need 407 knots: three zeros, 0 to 400, and three more of 400.
    // At a simple knot a control point counts for two thirds, so the 0.05 mm shows as a bump of
    // 0.033 mm. A fit that tried too few spans would see a straight line.
    for (int i = 0; i < 403; ++i) s.controlPoints.push_back({i * 0.5, i == 211 ? 0.05 : 0.0});
    s.knots = {0, 0, 0};
    for (int i = 0; i <= 400; ++i) s.knots.push_back(i);
    s.knots.insert(s.knots.end(), 3, 400.0);
    const FittedCurve fitted = FitSpline(s);
    // 20000 samples put 50 into each of the 400 spans, enough to trace a bump only four spans
    // long.
    ExpectFollows(fitted, SplineCurve(s, 20000), kDefaultCurveTolerance, false, 16);
}

TEST(FitSpline, TakesFitPointsOnALineAsOneLine) {
    // The second set repeats (1, 2), which leaves a stretch of no length between two fit points.
    // It must neither divide by zero nor split the line, which still runs from the very first
    // point to the very last.
    for (const std::vector<Point>& points :
         {std::vector<Point>{{1, 1}, {4, 5}}, {{0, 0}, {1, 2}, {1, 2}, {3, 6}, {10, 20}}}) {
        Spline s;
        s.fitPoints = points;
        const FittedCurve fitted = FitSpline(s);
        ASSERT_EQ(fitted.pieces.size(), 1u);
        EXPECT_EQ(fitted.pieces[0].kind, Segment::Kind::Line);
        EXPECT_TRUE(Same(fitted.pieces[0].start, points.front()));
        EXPECT_TRUE(Same(fitted.pieces[0].end, points.back()));
    }
}

TEST(FitSpline, RefusesWhatIsNoSpline) {
    Spline good;
    good.controlPoints = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    good.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    // The unspoiled spline must pass first; otherwise a fault reported below might come from the
    // base and not from the change under test.
    ASSERT_EQ(FitSpline(good).fault, CurveFault::None);
    // Each case names the fault expected after one change to a good spline. Some changes break two
    // rules and so fix which is reported: degree 4 leaves both a control point and a knot missing,
    // and the missing point must win.
    struct Case {
        const char* name;
        std::function<void(Spline&)> spoil;
        CurveFault fault;
    } cases[] = {
        {"degree 0", [](Spline& s) { s.degree = 0; }, CurveFault::Degree},
        {"degree 26", [](Spline& s) { s.degree = 26; }, CurveFault::Degree},
        {"too few control points", [](Spline& s) { s.degree = 4; }, CurveFault::TooFewPoints},
        {"a knot short", [](Spline& s) { s.knots.pop_back(); }, CurveFault::Knots},
        {"falling knots", [](Spline& s) { s.knots = {0, 0, 0, 1, 0, 1, 1, 1}; }, CurveFault::Knots},
        {"no domain", [](Spline& s) { s.knots = {0, 0, 0, 0, 0, 0, 0, 0}; }, CurveFault::Knots},
        {"a weight short",
         [](Spline& s) {
             s.weights = {1, 1, 1};
         },
         CurveFault::WeightCount},
        {"a zero weight",
         [](Spline& s) {
             s.weights = {1, 0, 1, 1};
         },
         CurveFault::WeightNotPositive},
        {"a negative weight",
         [](Spline& s) {
             s.weights = {1, 1, -2, 1};
         },
         CurveFault::WeightNotPositive},
        {"a weight short, and a zero one",
         [](Spline& s) {
             // Wrong in two ways; the count must be reported before the values are judged.
             s.weights = {1, 0, 1};
         },
         CurveFault::WeightCount},
        {"a NaN weight",
         [](Spline& s) {
             s.weights = {1, kNaN, 1, 1};
         },
         CurveFault::NotFinite},
        {"a NaN point", [](Spline& s) { s.controlPoints[2].y = kNaN; }, CurveFault::NotFinite},
        {"a point beyond 1e100", [](Spline& s) { s.controlPoints[1].x = 1e200; },
         CurveFault::NotFinite},
        {"a vanishing weight",
         [](Spline& s) {
             // Above zero, yet refused like a zero: a weight this small beside weights of 1 counts
             // as none.
             s.weights = {1, 1e-200, 1, 1};
         },
         CurveFault::WeightNotPositive},
        {"an infinite knot",
         [](Spline& s) { s.knots.back() = std::numeric_limits<double>::infinity(); },
         CurveFault::NotFinite},
        {"a torn curve",
         [](Spline& s) {
             // The number of knots is right for four points of degree 1 (4 + 1 + 1 = 6), so it is
             // the doubled inner knot that must be caught: there the curve would leap from (10,
             // 10) to (20, 0).
             s.degree = 1;
             s.knots = {0, 0, 1, 1, 2, 2};
         },
         CurveFault::Knots},
        {"one fit point",
         [](Spline& s) {
             // Fit points are used only when there are no control points, so these have to go
             // first. The knots left behind must not be what is complained about.
             s.controlPoints.clear();
             s.fitPoints = {{1, 1}};
         },
         CurveFault::TooFewPoints},
        {"a NaN fit point",
         [](Spline& s) {
             s.controlPoints.clear();
             s.fitPoints = {{1, 1}, {kNaN, 2}};
         },
         CurveFault::NotFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that changes do not pile up.
        Spline s = good;
        c.spoil(s);
        const FittedCurve fitted = FitSpline(s);
        EXPECT_EQ(fitted.fault, c.fault);
        EXPECT_TRUE(fitted.pieces.empty());
    }
    // A spline that stays on one point is no fault, only zero-length.
    Spline point = good;
    // Its knots and point count are in order, so it gets past the checks above; there is just
    // nothing to cut, and empty pieces alone must not be read as a refusal.
    point.controlPoints.assign(4, Point{5, 5});
    EXPECT_EQ(FitSpline(point).fault, CurveFault::None);
    EXPECT_TRUE(FitSpline(point).pieces.empty());
}

}  // namespace
}  // namespace kopa::tools
