#include "curves/biarc_fitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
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
// A stretch fitted by biarcs turns through at most a quarter turn before it is split.
constexpr double kMaxStretchTurn = kPi / 2;

double Magnitude(Point p) { return std::fmax(std::fabs(p.x), std::fabs(p.y)); }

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
            travelled += Distance(previous, next);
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
    Segment TangentArc(Point from, Point tangent, Point to, bool reaching) const {
        const Point anchor = reaching ? to : from;
        const Point chord = Difference(reaching ? from : to, anchor);
        const Point normal = LeftNormal(tangent);
        const double across = 2 * Dot(normal, chord);
        const double chordLength = Length(chord);
        if (!(std::fabs(across) > 1e-12 * chordLength)) return LineSegment(from, to);
        const double signedRadius = Dot(chord, chord) / across;
        const double radius = std::fabs(signedRadius);
        if (radius > kMaxArcRadius || chordLength < kMinArcChord) return LineSegment(from, to);
        return ArcSegment(Sum(anchor, Scaled(normal, signedRadius)), radius, from, to,
                          signedRadius < 0);
    }

    // Two arcs tangent to the curve at both nodes and to each other. The joints of all such
    // biarcs lie on one circle through both nodes; the one taken is the point of it nearest
    // to the curve's middle, so that the biarc passes close by the curve there.
    std::vector<Segment> Biarc(const Node& a, const Node& b) const {
        const Point v = Difference(b.p, a.p);
        const double vv = Dot(v, v);
        if (std::sqrt(vv) <= kZeroLength) return {LineSegment(a.p, b.p)};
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
        const Segment first = TangentArc(a.p, a.tangent, joint, false);
        const Segment second = TangentArc(joint, b.tangent, b.p, true);
        if (first.kind == Segment::Kind::Line && second.kind == Segment::Kind::Line) {
            return {LineSegment(a.p, b.p)};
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
        const double radius = Distance(centre, a.p);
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
    double Deviation(const Node& a, const Node& b, const std::vector<Segment>& pieces,
                     double limit) const {
        auto toPieces = [&](Point p) {
            double nearest = kInfinity;
            for (const Segment& piece : pieces) {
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
        for (const Segment& piece : pieces) {
            for (double fraction : kPieceSamples) {
                const Point q = PointAlong(piece, fraction);
                std::size_t nearest = 0;
                for (std::size_t i = 1; i <= samples; ++i) {
                    if (Distance(points[i], q) < Distance(points[nearest], q)) nearest = i;
                }
                const double low = parameter(nearest == 0 ? 0 : nearest - 1);
                const double high = parameter(std::min(nearest + 1, samples));
                const double distance = DistanceToCurve(q, parameter(nearest), low, high);
                largest = std::fmax(largest, std::fmin(distance, Distance(points[nearest], q)));
            }
        }
        return largest;
    }

    struct Trial {
        Node end;
        std::vector<Segment> pieces;
        double deviation;
    };

    Trial Try(const Node& from, const Node& end) {
        ++trials_;
        std::vector<Segment> pieces = Biarc(from, end);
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
            nearest = std::fmin(nearest, Distance(point, q));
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
                const bool getsSomewhere = Distance(from.p, trial.end.p) > kZeroLength;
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
            const std::vector<Segment> chord{LineSegment(from.p, trial.end.p)};
            const double chordDeviation = Deviation(from, trial.end, chord, kInfinity);
            if (chordDeviation < trial.deviation) {
                trial.pieces = chord;
                trial.deviation = chordDeviation;
            }
        }
        deviation_ = std::fmax(deviation_, trial.deviation);
        ++accepted_;
        for (const Segment& piece : trial.pieces) Append(piece);
    }

    // Pieces join end to start exactly; a zero-length one is left out and the next one
    // starts where the path has got to.
    void Append(Segment piece) {
        if (!pieces_.empty()) piece.start = pieces_.back().end;
        if (Length(piece, EqualEnds::NoTurn) <= kZeroLength) return;
        pieces_.push_back(piece);
    }

    // Neighbours that are one line or one arc (up to a half turn) become one piece.
    static std::vector<Segment> MergeNeighbours(const std::vector<Segment>& pieces) {
        std::vector<Segment> merged;
        for (const Segment& piece : pieces) {
            if (merged.empty() || merged.back().kind != piece.kind) {
                merged.push_back(piece);
                continue;
            }
            Segment& last = merged.back();
            Segment joined = last;
            joined.end = piece.end;
            bool same = false;
            if (piece.kind == Segment::Kind::Line) {
                same =
                    DistanceToPiece(last.end, joined) <= kZeroLength &&
                    Dot(Difference(last.end, last.start), Difference(piece.end, piece.start)) > 0;
            } else {
                same = last.clockwise == piece.clockwise &&
                       Distance(last.centre, piece.centre) <= kZeroLength &&
                       std::fabs(last.radius - piece.radius) <= kZeroLength &&
                       SweepRadians(last, EqualEnds::NoTurn) +
                               SweepRadians(piece, EqualEnds::NoTurn) <=
                           kPi + 1e-9;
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
    std::vector<Segment> pieces_;
    // Scratch room for the curve's points and their distances in Deviation.
    mutable std::vector<Point> samplePoints_;
    mutable std::vector<double> sampleDistances_;
    double deviation_ = 0;
    std::size_t accepted_ = 0;  // trials taken, zero-length ones among them
    std::size_t trials_ = 0;    // biarcs measured against the curve
    double stretchLength_ = 0;  // of the parameter, in the stretch being fitted
    double typicalSpeed_ = 0;   // distance by parameter, in the stretch being fitted
};

}  // namespace

double AngleBetween(Point a, Point b) { return std::atan2(std::fabs(Cross(a, b)), Dot(a, b)); }

FittedCurve FitBiarcs(const Curve& curve, double tolerance, Point start,
                      const std::vector<Stretch>& stretches) {
    BiarcFitter fitter(curve, tolerance);
    for (const Stretch& stretch : stretches) {
        const Point* last = fitter.LastPoint();
        fitter.FitStretch(stretch.from, stretch.to, last ? *last : start, stretch.end,
                          stretch.splits, stretch.samples);
    }
    return fitter.Finish();
}

}  // namespace kopa::tools
