#include "curves/curve_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Degrees above this are not drawn by any CAD program; the limit bounds the work per point.
constexpr int kMaxSplineDegree = 25;
// A curve needing more biarcs than this is far beyond the converter's 1000 elements; the
// fit stops refining and reports the deviation it reached.
constexpr std::size_t kMaxBiarcs = 10000;
// The longest biarc from a point is looked for by halving the step at most this often, and
// refined this many times once one fits.
constexpr int kMaxHalvings = 40;
constexpr int kGrowSteps = 6;
// Points of the curve compared with each trial biarc, and of each trial piece with the curve.
constexpr std::size_t kCurveSamples = 20;
constexpr std::size_t kSamplesPerSpan = 4;
constexpr std::array<double, 3> kPieceSamples = {0.25, 0.5, 0.75};
constexpr int kGoldenSteps = 24;
constexpr int kProjectionSteps = 8;
// A double's relative step, and how many steps at a curve's coordinates the fit works to at
// the finest: below that the rounding of the curve's points is all a trial measures, and the
// halvings creep on by steps of nothing until kMaxBiarcs. Its deviation then says how far off
// the pieces are.
constexpr double kDoubleStep = std::numeric_limits<double>::epsilon();
constexpr double kResolutionSteps = 8;
// Two sides of a knot whose tangents differ by less than this are one smooth curve.
constexpr double kCornerRadians = 1e-7;
// A stretch fitted by biarcs turns through at most a quarter turn before it is split.
constexpr double kMaxStretchTurn = kPi / 2;

double AngleBetween(Point a, Point b) { return std::atan2(std::fabs(Cross(a, b)), Dot(a, b)); }
double Magnitude(Point p) { return std::fmax(std::fabs(p.x), std::fabs(p.y)); }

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

// The largest value of f on [low, high], f being single-peaked there.
template <typename F>
double GoldenMaximum(F f, double low, double high) {
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = low, b = high;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = f(c), fd = f(d);
    for (int i = 0; i < kGoldenSteps; ++i) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = f(d);
        }
    }
    return std::fmax(fc, fd);
}

// Fits biarcs to stretches of a curve, one after the other, into one run of pieces.
class BiarcFitter {
  public:
    BiarcFitter(const Curve& curve, double tolerance)
        : curve_(curve), tolerance_(tolerance), fitTolerance_(tolerance) {}

    // [a, b] is smooth inside; `start` is where the pieces so far end (or the curve's start).
    // `splits` are parameters inside where the curve is best cut; `samples` tells how
    // finely to look for the places where it turns.
    void FitStretch(double a, double b, Point start, std::optional<Point> end,
                    const std::vector<double>& splits, int samples) {
        stretchLength_ = b - a;
        // How fast the curve moves with its parameter, on the whole: a derivative far
        // below it is a vanishing one.
        double travelled = 0;
        Point previous = curve_.At(a, false);
        double farthest = Magnitude(previous);
        for (int i = 1; i <= 16; ++i) {
            const Point next = curve_.At(a + (b - a) * i / 16, i == 16);
            travelled += Separation(previous, next);
            farthest = std::fmax(farthest, Magnitude(next));
            previous = next;
        }
        typicalSpeed_ = travelled / (b - a);
        fitTolerance_ = std::fmax(tolerance_, kResolutionSteps * kDoubleStep * farthest);
        std::vector<double> cuts{a};
        for (double split : splits) {
            if (split > a && split < b) cuts.push_back(split);
        }
        cuts.push_back(b);
        std::vector<double> params{a};
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            AddTurningCuts(cuts[i], cuts[i + 1], samples, params);
            params.push_back(cuts[i + 1]);
        }
        Node from{a, start, TangentAt(a, false)};
        for (std::size_t i = 1; i < params.size(); ++i) {
            const bool last = i + 1 == params.size();
            Node to{params[i], last && end ? *end : curve_.At(params[i], last),
                    TangentAt(params[i], last)};
            Fit(from, to);
            from = to;
        }
        if (pieces_.empty() || !end) return;
        pieces_.back().end = *end;
    }

    const Point* LastPoint() const { return pieces_.empty() ? nullptr : &pieces_.back().end; }

    FittedCurve Finish() {
        FittedCurve fitted;
        fitted.pieces = MergeNeighbours(pieces_);
        fitted.deviation = deviation_;
        fitted.trials = trials_;
        return fitted;
    }

  private:
    struct Node {
        double t;
        Point p;
        Point tangent;  // unit
    };

    // Where the curve heads at t, on the side that `fromLeft` picks; a vanishing derivative
    // (a repeated control point, a cusp) falls back to a short chord.
    Point TangentAt(double t, bool fromLeft) const {
        const Point d = curve_.Derivative(t, fromLeft);
        const double length = Length(d);
        if (std::isfinite(length) && length > 1e-6 * typicalSpeed_) return Scaled(d, 1 / length);
        const double step = stretchLength_ * 1e-7;
        const Point chord = fromLeft ? Difference(curve_.At(t, true), curve_.At(t - step, true))
                                     : Difference(curve_.At(t + step, false), curve_.At(t, false));
        const double chordLength = Length(chord);
        return chordLength > 0 ? Scaled(chord, 1 / chordLength) : Point{1, 0};
    }

    void AddTurningCuts(double a, double b, int samples, std::vector<double>& params) const {
        double turned = 0;
        Point previous = TangentAt(a, false);
        for (int i = 1; i < samples; ++i) {
            const double t = a + (b - a) * i / samples;
            const Point tangent = TangentAt(t, false);
            turned += AngleBetween(previous, tangent);
            previous = tangent;
            if (turned > kMaxStretchTurn) {
                params.push_back(t);
                turned = 0;
            }
        }
    }

    // The piece that leaves `from` heading `tangent` and reaches `to`; `reaching` turns it
    // round: the piece arrives at `to` heading `tangent`.
    CurvePiece TangentArc(Point from, Point tangent, Point to, bool reaching) const {
        const Point anchor = reaching ? to : from;
        const Point chord = Difference(reaching ? from : to, anchor);
        const Point normal = LeftNormal(tangent);
        const double across = 2 * Dot(normal, chord);
        const double chordLength = Length(chord);
        if (!(std::fabs(across) > 1e-12 * chordLength)) return LinePiece(from, to);
        const double signedRadius = Dot(chord, chord) / across;
        const double radius = std::fabs(signedRadius);
        if (radius > kMaxArcRadius || chordLength < kMinArcChord) return LinePiece(from, to);
        return ArcPiece(Sum(anchor, Scaled(normal, signedRadius)), radius, from, to,
                        signedRadius < 0);
    }

    // Two arcs tangent to the curve at both nodes and to each other. The joints of all such
    // biarcs lie on one circle through both nodes; the one taken is the point of it nearest
    // to the curve's middle, so that the biarc passes close by the curve there.
    std::vector<CurvePiece> Biarc(const Node& a, const Node& b) const {
        const Point v = Difference(b.p, a.p);
        const double vv = Dot(v, v);
        if (std::sqrt(vv) <= kZeroLength) return {LinePiece(a.p, b.p)};
        const double vt = Dot(v, Sum(a.tangent, b.tangent));
        const double parallel = 2 * (1 - Dot(a.tangent, b.tangent));
        // The joint of equally long tangent legs d, d solving parallel·d² + 2·vt·d − vv = 0
        // (in a form without cancellation that holds for parallel tangents too).
        const double denominator = vt + std::sqrt(vt * vt + parallel * vv);
        Point joint = Scaled(Sum(a.p, b.p), 0.5);
        if (denominator > 1e-12 * std::sqrt(vv)) {
            const double leg = vv / denominator;
            joint = Scaled(Sum(Sum(a.p, b.p), Scaled(Difference(a.tangent, b.tangent), leg)), 0.5);
            joint = NearestJoint(a, b, joint);
        }
        const CurvePiece first = TangentArc(a.p, a.tangent, joint, false);
        const CurvePiece second = TangentArc(joint, b.tangent, b.p, true);
        if (first.kind == CurvePiece::Kind::Line && second.kind == CurvePiece::Kind::Line) {
            return {LinePiece(a.p, b.p)};
        }
        return {first, second};
    }

    // The point of the joint circle (through a, b and `joint`) nearest to the curve's
    // middle, on the same side of the chord as `joint`: the other side's joints make loops.
    Point NearestJoint(const Node& a, const Node& b, Point joint) const {
        const Point u = Difference(b.p, a.p);
        const Point w = Difference(joint, a.p);
        const double twiceArea = Cross(u, w);
        if (!(std::fabs(twiceArea) > 1e-9 * Dot(u, u))) return joint;
        // The circumcentre of a, b and the joint, from a.
        const double uu = Dot(u, u), ww = Dot(w, w);
        const Point centre{a.p.x + (w.y * uu - u.y * ww) / (2 * twiceArea),
                           a.p.y + (u.x * ww - w.x * uu) / (2 * twiceArea)};
        const double radius = Separation(centre, a.p);
        const Point middle = curve_.At((a.t + b.t) / 2, false);
        const Point toMiddle = Difference(middle, centre);
        const double reach = Length(toMiddle);
        if (!(reach > 0)) return joint;
        const Point nearest = Sum(centre, Scaled(toMiddle, radius / reach));
        const bool sameSide = (Cross(u, Difference(nearest, a.p)) > 0) == (twiceArea > 0);
        return sameSide && std::isfinite(nearest.x) && std::isfinite(nearest.y) ? nearest : joint;
    }

    // The largest distance between the curve from a to b and the pieces, both ways: from
    // points of the curve to the nearest piece, and from points of each piece (its midpoint
    // among them) to the nearest point of the curve. Stops early above `limit`.
    double Deviation(const Node& a, const Node& b, const std::vector<CurvePiece>& pieces,
                     double limit) const {
        auto toPieces = [&](Point p) {
            double nearest = kInfinity;
            for (const CurvePiece& piece : pieces) {
                nearest = std::fmin(nearest, DistanceToPiece(p, piece));
            }
            return nearest;
        };
        const std::size_t samples =
            std::max<std::size_t>(kCurveSamples, kSamplesPerSpan * curve_.Spans(a.t, b.t));
        auto parameter = [&](std::size_t i) {
            return a.t + (b.t - a.t) * static_cast<double>(i) / static_cast<double>(samples);
        };
        std::vector<Point>& points = samplePoints_;
        std::vector<double>& distances = sampleDistances_;
        points.resize(samples + 1);
        distances.resize(samples + 1);
        double largest = 0;
        for (std::size_t i = 0; i <= samples; ++i) {
            points[i] = i == 0 ? a.p : i == samples ? b.p : curve_.At(parameter(i), false);
            distances[i] = toPieces(points[i]);
            if (!(distances[i] <= limit))
                return std::isnan(distances[i]) ? kInfinity : distances[i];
            largest = std::fmax(largest, distances[i]);
        }
        for (std::size_t i = 1; i < samples; ++i) {
            if (distances[i] < distances[i - 1] || distances[i] < distances[i + 1]) continue;
            if (distances[i] < limit / 4) continue;
            largest = std::fmax(
                largest, GoldenMaximum([&](double t) { return toPieces(curve_.At(t, false)); },
                                       parameter(i - 1), parameter(i + 1)));
        }
        for (const CurvePiece& piece : pieces) {
            for (double fraction : kPieceSamples) {
                const Point q = PointAlong(piece, fraction);
                std::size_t nearest = 0;
                for (std::size_t i = 1; i <= samples; ++i) {
                    if (Separation(points[i], q) < Separation(points[nearest], q)) nearest = i;
                }
                const double low = parameter(nearest == 0 ? 0 : nearest - 1);
                const double high = parameter(std::min(nearest + 1, samples));
                const double distance = DistanceToCurve(q, parameter(nearest), low, high);
                largest = std::fmax(largest, std::fmin(distance, Separation(points[nearest], q)));
            }
        }
        return largest;
    }

    struct Trial {
        Node end;
        std::vector<CurvePiece> pieces;
        double deviation;
    };

    Trial Try(const Node& from, const Node& end) {
        ++trials_;
        std::vector<CurvePiece> pieces = Biarc(from, end);
        const double deviation = Deviation(from, end, pieces, fitTolerance_);
        return {end, std::move(pieces), deviation};
    }

    // From `from` to `to`, each time the longest biarc that keeps within the tolerance: its
    // end is found by halving the parameter step until one fits, then growing it back
    // towards the first end that did not.
    // The distance from q to the curve between low and high, starting from the curve's
    // point at t: steps to the foot of the perpendicular on the tangent, which come close
    // fast where the curve passes near q.
    double DistanceToCurve(Point q, double t, double low, double high) const {
        double nearest = kInfinity;
        for (int i = 0; i < kProjectionSteps; ++i) {
            Point point, derivative;
            curve_.Evaluate(t, false, point, derivative);
            nearest = std::fmin(nearest, Separation(point, q));
            const double speed = Dot(derivative, derivative);
            if (!(speed > 0)) break;
            const double next =
                std::clamp(t + Dot(Difference(q, point), derivative) / speed, low, high);
            if (next == t) break;
            t = next;
        }
        return nearest;
    }

    void Fit(Node from, const Node& to) {
        while (true) {
            Trial whole = Try(from, to);
            if (whole.deviation <= fitTolerance_ || accepted_ >= kMaxBiarcs) {
                Accept(from, whole);
                return;
            }
            std::optional<Trial> best;
            double fits = from.t, fails = to.t;
            int grown = 0;
            for (int step = 0; step < kMaxHalvings && grown < kGrowSteps; ++step) {
                const double t = (fits + fails) / 2;
                Trial trial = Try(from, {t, curve_.At(t, false), TangentAt(t, false)});
                // A step whose ends the numbers round to one point fits trivially and gets
                // nowhere: taken, it would creep on by steps that give no piece until
                // kMaxBiarcs, each after all the halvings.
                const bool getsSomewhere = Separation(from.p, trial.end.p) > kZeroLength;
                if (trial.deviation <= fitTolerance_ && getsSomewhere) {
                    fits = t;
                    best = std::move(trial);
                } else {
                    fails = t;
                }
                if (best) ++grown;
            }
            if (!best) {
                // Nothing fits even a trillionth of the way, or only steps too short for the
                // numbers to tell their ends apart: they cannot hold the curve this finely
                // (its coordinates dwarf the tolerance). The rest stands as one trial, and
                // the deviation says how far off it is.
                Accept(from, whole);
                return;
            }
            Accept(from, *best);
            from = best->end;
        }
    }

    void Accept(const Node& from, Trial& trial) {
        if (trial.deviation > fitTolerance_) {
            // No biarc follows the curve here: the chord, if it comes closer.
            const std::vector<CurvePiece> chord{LinePiece(from.p, trial.end.p)};
            const double chordDeviation = Deviation(from, trial.end, chord, kInfinity);
            if (chordDeviation < trial.deviation) {
                trial.pieces = chord;
                trial.deviation = chordDeviation;
            }
        }
        deviation_ = std::fmax(deviation_, trial.deviation);
        ++accepted_;
        for (const CurvePiece& piece : trial.pieces) Append(piece);
    }

    // Pieces join end to start exactly; a zero-length one is left out and the next one
    // starts where the path has got to.
    void Append(CurvePiece piece) {
        if (!pieces_.empty()) piece.start = pieces_.back().end;
        if (PieceLength(piece) <= kZeroLength) return;
        pieces_.push_back(piece);
    }

    // Neighbours that are one line or one arc (up to a half turn) become one piece.
    static std::vector<CurvePiece> MergeNeighbours(const std::vector<CurvePiece>& pieces) {
        std::vector<CurvePiece> merged;
        for (const CurvePiece& piece : pieces) {
            if (merged.empty() || merged.back().kind != piece.kind) {
                merged.push_back(piece);
                continue;
            }
            CurvePiece& last = merged.back();
            CurvePiece joined = last;
            joined.end = piece.end;
            bool same = false;
            if (piece.kind == CurvePiece::Kind::Line) {
                same =
                    DistanceToPiece(last.end, joined) <= kZeroLength &&
                    Dot(Difference(last.end, last.start), Difference(piece.end, piece.start)) > 0;
            } else {
                same = last.clockwise == piece.clockwise &&
                       Separation(last.centre, piece.centre) <= kZeroLength &&
                       std::fabs(last.radius - piece.radius) <= kZeroLength &&
                       SweepRadians(last) + SweepRadians(piece) <= kPi + 1e-9;
            }
            if (same) {
                last = joined;
            } else {
                merged.push_back(piece);
            }
        }
        return merged;
    }

    const Curve& curve_;
    double tolerance_;
    // The tolerance the stretch being fitted is held to: the caller's, or where the curve's
    // coordinates are too large for it, what their doubles can tell apart.
    double fitTolerance_;
    std::vector<CurvePiece> pieces_;
    // Scratch room for the curve's points and their distances in Deviation.
    mutable std::vector<Point> samplePoints_;
    mutable std::vector<double> sampleDistances_;
    double deviation_ = 0;
    std::size_t accepted_ = 0;  // trials taken, zero-length ones among them
    std::size_t trials_ = 0;    // biarcs measured against the curve
    double stretchLength_ = 0;  // of the parameter, in the stretch being fitted
    double typicalSpeed_ = 0;   // distance by parameter, in the stretch being fitted
};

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

CurveFault NurbsFault(const Spline& spline) {
    const std::size_t count = spline.controlPoints.size();
    auto computable = [](auto v) { return Computable(v); };
    if (!std::all_of(spline.controlPoints.begin(), spline.controlPoints.end(), computable) ||
        !std::all_of(spline.knots.begin(), spline.knots.end(), computable)) {
        return CurveFault::NotFinite;
    }
    if (spline.degree < 1 || spline.degree > kMaxSplineDegree) return CurveFault::Degree;
    const std::size_t degree = static_cast<std::size_t>(spline.degree);
    if (count < degree + 1) return CurveFault::TooFewPoints;
    if (spline.knots.size() != count + degree + 1 ||
        !std::is_sorted(spline.knots.begin(), spline.knots.end()) ||
        !(spline.knots[degree] < spline.knots[count])) {
        return CurveFault::Knots;
    }
    // A knot inside the curve repeated beyond its degree would tear the curve apart.
    for (std::size_t i = degree + 1; i + degree + 1 < spline.knots.size(); ++i) {
        if (spline.knots[i] > spline.knots[degree] && spline.knots[i] < spline.knots[count] &&
            spline.knots[i] == spline.knots[i + degree]) {
            return CurveFault::Knots;
        }
    }
    if (!std::all_of(spline.weights.begin(), spline.weights.end(), computable)) {
        return CurveFault::NotFinite;
    }
    if (!spline.weights.empty() && spline.weights.size() != count) return CurveFault::WeightCount;
    // A weight of zero puts the curve at infinity there; a tiny one is as good as zero.
    constexpr double kSmallestWeight = 1e-100;
    if (!std::all_of(spline.weights.begin(), spline.weights.end(),
                     [&](double w) { return w >= kSmallestWeight; })) {
        return CurveFault::WeightNotPositive;
    }
    return CurveFault::None;
}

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

    BiarcFitter fitter(curve, tolerance);
    const Point start = curve.At(a, false);
    Point end = curve.At(b, true);
    if (Separation(start, end) <= kZeroLength) end = start;
    double from = a;
    for (const auto& [to, inside] : stretches) {
        const Point* last = fitter.LastPoint();
        const Point stretchStart = last ? *last : start;
        std::optional<Point> stretchEnd;
        if (to == b) stretchEnd = end;
        fitter.FitStretch(from, to, stretchStart, stretchEnd, {}, std::max(16, 4 * inside));
        from = to;
    }
    return fitter.Finish();
}

}  // namespace

FittedCurve FitEllipse(const Ellipse& ellipse, double tolerance) {
    FittedCurve fitted;
    if (!Computable(ellipse.centre) || !Computable(ellipse.majorAxis) ||
        !Computable(ellipse.ratio) || !Computable(ellipse.ratio * Length(ellipse.majorAxis)) ||
        !Computable(ellipse.startParameter) || !Computable(ellipse.endParameter)) {
        fitted.fault = CurveFault::NotFinite;
        return fitted;
    }
    if (!(ellipse.ratio > 0) || Length(ellipse.majorAxis) == 0) {
        fitted.fault = CurveFault::Degenerate;
        return fitted;
    }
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
    BiarcFitter fitter(curve, tolerance);
    fitter.FitStretch(start, start + sweep, first,
                      full ? std::optional<Point>(first) : curve.At(start + sweep, true), vertices,
                      16);
    return fitter.Finish();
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
        if (points.empty() || Separation(points.back(), p) > kZeroLength) points.push_back(p);
    }
    if (spline.fitPoints.size() < 2) {
        fitted.fault = CurveFault::TooFewPoints;
        return fitted;
    }
    if (points.size() < 2) return fitted;
    return FitNurbs(SplineThroughFitPoints(spline, points), tolerance);
}

}  // namespace kopa::tools
