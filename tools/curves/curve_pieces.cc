/*
 * Geometry on single lines and arcs, and the steps that turn a bulge or a full circle into such
 * pieces and then spot pieces a drawing holds twice. BulgeSegment checks its input, works out the
 * circle from chord and bulge, and answers with one arc, one line or a run of lines, putting
 * faults in the result instead of throwing. Joints are exact because neighbouring pieces are given
 * the same point value, not one computed twice. FindRedundantPieces depends on that exactness,
 * since it compares coordinates without a tolerance. No state is kept between calls.
 */
#include "curves/curve_pieces.h"

#include <algorithm>
#include <cmath>

#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// More lines than this for one bulge would be a circle of kilometres: the drawing is wrong,
// and the deviation reported says so.
constexpr int kMaxBulgeLines = 10000;

}  // namespace

Point PointAlong(const Segment& piece, double fraction) {
    // The ends are returned as stored: going through atan2 and cos would round them, and a piece
    // joined there would no longer meet exactly.
    if (fraction <= 0) return piece.start;
    if (fraction >= 1) return piece.end;
    if (piece.kind == Segment::Kind::Line) {
        return {piece.start.x + (piece.end.x - piece.start.x) * fraction,
                piece.start.y + (piece.end.y - piece.start.y) * fraction};
    }
    const Point u = Difference(piece.start, piece.centre);
    // The sweep is a positive size, so the direction supplies the sign. Half of the quarter arc
    // from (10,0) to (0,10) round the origin gives 0 + 0.5 · 90° = 45°, the point (7.07, 7.07).
    const double angle = std::atan2(u.y, u.x) + (piece.clockwise ? -1.0 : 1.0) * fraction *
                                                    SweepRadians(piece, EqualEnds::NoTurn);
    return {piece.centre.x + piece.radius * std::cos(angle),
            piece.centre.y + piece.radius * std::sin(angle)};
}

double DistanceToPiece(Point p, const Segment& piece) {
    if (piece.kind == Segment::Kind::Line) {
        const Point along = Difference(piece.end, piece.start);
        const double lengthSquared = along.x * along.x + along.y * along.y;
        // Stays 0 for a line whose ends coincide, which avoids dividing by zero and measures to
        // the start. Otherwise the clamp holds the foot on the line: for (13,4) and the line
        // (0,0)–(10,0), 130/100 becomes 1 and the distance is 5.
        double t = 0;
        if (lengthSquared > 0) {
            const Point offset = Difference(p, piece.start);
            t = std::clamp((offset.x * along.x + offset.y * along.y) / lengthSquared, 0.0, 1.0);
        }
        return Distance(p, {piece.start.x + along.x * t, piece.start.y + along.y * t});
    }
    // Whether p lies in the arc's wedge, by the sides it lies on: no angles needed.
    const double way = piece.clockwise ? -1 : 1;
    const Point u = Difference(piece.start, piece.centre);
    const Point v = Difference(piece.end, piece.centre);
    const Point w = Difference(p, piece.centre);
    auto ahead = [&](Point a, Point b) { return way * Cross(a, b); };
    // A zero cross product means the ends lie on one ray or on opposite ones, and the dot product
    // tells which. An exact half turn therefore goes to the second test, which rules out the open
    // wedge from end back to start; that wedge is never wider than a half turn, so two side tests
    // settle it.
    const bool belowHalfTurn = ahead(u, v) > 0 || (ahead(u, v) == 0 && Dot(u, v) > 0);
    const bool within = belowHalfTurn ? ahead(u, w) >= 0 && ahead(w, v) >= 0
                                      : !(ahead(v, w) > 0 && ahead(w, u) > 0);
    if (within) return std::fabs(Length(w) - piece.radius);
    return std::fmin(Distance(p, piece.start), Distance(p, piece.end));
}

// The texts are string literals, so the pointer stays valid and must not be freed. A value outside
// the enumerators falls through to the empty text at the end.
const char* CurveFaultText(CurveFault fault) {
    switch (fault) {
        case CurveFault::None:
            return "";
        case CurveFault::NotFinite:
            return "a number of it is not finite, or beyond 1e100";
        case CurveFault::Degenerate:
            return "it has no extent";
        case CurveFault::Degree:
            return "its degree is out of range";
        case CurveFault::TooFewPoints:
            return "it has too few points";
        case CurveFault::Knots:
            return "its knots do not fit its control points";
        case CurveFault::WeightCount:
            return "it has weights, but not one for each of its control points";
        case CurveFault::WeightNotPositive:
            return "a weight of it is zero, below zero or too near zero to give a curve";
        case CurveFault::TooFar:
            return "it reaches more than 1e9 mm from the origin, farther than a curve is fitted";
    }
    return "";
}

std::array<Segment, 2> HalfCircles(Point centre, double radius, double startDegrees) {
    const double radians = startDegrees * kPi / 180.0;
    const Point offset{radius * std::cos(radians), radius * std::sin(radians)};
    const Point first{centre.x + offset.x, centre.y + offset.y};
    // Mirrored from the same offset, not computed at 180° more: for radius 5 from 0° this gives
    // (-5, 0), where the sine of pi would leave about 6e-16 in y.
    const Point opposite{centre.x - offset.x, centre.y - offset.y};
    return {ArcSegment(centre, radius, first, opposite, false),
            ArcSegment(centre, radius, opposite, first, false)};
}

FittedCurve BulgeSegment(Point from, Point to, double bulge, double tolerance) {
    FittedCurve fitted;
    // Comes first because comparisons with NaN are false, so the length and bow tests below would
    // let it through.
    if (!Computable(from) || !Computable(to) || !Computable(bulge)) {
        fitted.fault = CurveFault::NotFinite;
        return fitted;
    }
    const Point chord = Difference(to, from);
    const double chordLength = Length(chord);
    // Returns no pieces with the fault still None, so an empty result alone does not mean failure.
    if (chordLength <= kZeroLength) return fitted;
    // The bow's height is |b|·c/2: a chord of 10 with bulge 0.001 bows 0.005, above a tenth of the
    // default tolerance, and goes on as a curve. With a tolerance above zero, a bulge of 0 ends in
    // this branch and never reaches the division below.
    const double sagitta = std::fabs(bulge) * chordLength / 2.0;
    if (sagitta < tolerance / 10.0 || (chordLength < kMinArcChord && sagitta <= tolerance)) {
        fitted.pieces.push_back(LineSegment(from, to));
        fitted.deviation = sagitta;
        return fitted;
    }
    // Written as c/4 · (1/b ± b) so that a bulge near the float range does not overflow.
    const double inverse = 1.0 / bulge;
    const double radius = chordLength / 4.0 * (std::fabs(inverse) + std::fabs(bulge));
    // Signed distance from the chord's middle to the centre, positive to the left of travel. Bulge
    // 1 gives 0, the centre on the chord; a positive bulge above 1 puts it on the right, as the
    // arc then exceeds a half turn.
    const double centreOffset = chordLength / 4.0 * (inverse - bulge);
    if (!std::isfinite(radius) || !std::isfinite(centreOffset)) {
        fitted.fault = CurveFault::NotFinite;
        return fitted;
    }
    const Point left{-chord.y / chordLength, chord.x / chordLength};
    // From the centre to `from`, formed from the chord so that a far centre loses nothing.
    const Point toStart{-chord.x / 2.0 - left.x * centreOffset,
                        -chord.y / 2.0 - left.y * centreOffset};
    const Point centre{from.x - toStart.x, from.y - toStart.y};
    const bool clockwise = bulge < 0;
    if (radius <= kMaxArcRadius) {
        fitted.pieces.push_back(ArcSegment(centre, radius, from, to, clockwise));
        return fitted;
    }
    // Chords of the arc: each bows off it by 2r·sin²(φ/4), φ being the angle it spans.
    const double sweep = 4.0 * std::atan(std::fabs(bulge));
    // The bow formula solved for the angle at which it equals the tolerance. Chord 100 with bulge
    // 0.001 has radius 25000 and sweep 0.004; the widest angle is 0.00179, the quotient 2.24,
    // hence three lines.
    const double widest = 4.0 * std::asin(std::sqrt(tolerance / (2.0 * radius)));
    // Clamped while still a double, because converting a value beyond the range of int is
    // undefined. At the upper limit the lines no longer keep the tolerance.
    const int lines = static_cast<int>(
        std::clamp(std::ceil(sweep / widest), 1.0, static_cast<double>(kMaxBulgeLines)));
    const double step = (clockwise ? -sweep : sweep) / lines;
    Point previous = from;
    for (int i = 1; i <= lines; ++i) {
        // The last line takes `to` itself, so rounding in the rotation cannot open a gap to
        // whatever follows.
        Point next = to;
        if (i < lines) {
            // centre + rotated(toStart) = from + (rotation − 1)·toStart, without the centre.
            const double angle = step * i;
            // This is cos(angle) − 1, written so that small angles keep their digits: at 0.00133
            // it is about −8.9e-7, and subtracting 1 from a cosine would cancel most of them.
            const double versine = -2.0 * std::pow(std::sin(angle / 2.0), 2);
            const double sine = std::sin(angle);
            next = {from.x + toStart.x * versine - toStart.y * sine,
                    from.y + toStart.x * sine + toStart.y * versine};
        }
        fitted.pieces.push_back(LineSegment(previous, next));
        previous = next;
    }
    // The lines all span the same angle, so one bow is the largest: the three-line example gives
    // 0.0056, a ninth of the whole bow of 0.05.
    fitted.deviation = 2.0 * radius * std::pow(std::sin(sweep / lines / 4.0), 2);
    return fitted;
}

std::vector<PieceRedundancy> FindRedundantPieces(const std::vector<Segment>& pieces) {
    std::vector<PieceRedundancy> found(pieces.size());
    // The same figure, whichever way it runs: lines from their lesser end, arcs
    // counter-clockwise.
    using Key = std::array<double, 8>;
    std::vector<Key> keys(pieces.size());
    std::vector<std::size_t> compared;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Segment& piece = pieces[i];
        Segment same = piece;
        // Once clockwise arcs are reversed, the order of the ends alone separates an arc from the
        // rest of its circle, so the key needs no direction.
        if (piece.kind == Segment::Kind::Arc && piece.clockwise) same = Reversed(piece);
        if (piece.kind == Segment::Kind::Line &&
            std::pair(piece.end.x, piece.end.y) < std::pair(piece.start.x, piece.start.y)) {
            same = Reversed(piece);
        }
        const bool arc = piece.kind == Segment::Kind::Arc;
        keys[i] = {arc ? 1.0 : 0.0,
                   same.start.x,
                   same.start.y,
                   same.end.x,
                   same.end.y,
                   arc ? same.centre.x : 0.0,
                   arc ? same.centre.y : 0.0,
                   arc ? same.radius : 0.0};
        // NaN has no order: such a piece is never taken for a repeat.
        if (!std::all_of(keys[i].begin(), keys[i].end(), [](double v) { return !std::isnan(v); })) {
            continue;
        }
        // NoTurn gives an arc with equal ends no length, so it is dropped here and not read as a
        // full circle.
        if (Length(piece, EqualEnds::NoTurn) <= kZeroLength) {
            found[i].kind = PieceRedundancy::Kind::ZeroLength;
            continue;
        }
        compared.push_back(i);
    }
    // NaN keys had to be kept out, as they would break the ordering the sort requires. Stability
    // leaves equal keys in index order, so each run begins with its earliest piece.
    std::stable_sort(compared.begin(), compared.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t k = 1; k < compared.size(); ++k) {
        // A duplicate passes on the piece it repeats, so a whole run names its first member: if
        // pieces 0, 1 and 8 are equal, 8 follows 1 but is reported as repeating 0.
        const std::size_t first = found[compared[k - 1]].kind == PieceRedundancy::Kind::Duplicate
                                      ? found[compared[k - 1]].sameAs
                                      : compared[k - 1];
        if (keys[compared[k]] == keys[first]) {
            found[compared[k]] = {PieceRedundancy::Kind::Duplicate, first};
        }
    }
    return found;
}

}  // namespace kopa::tools
