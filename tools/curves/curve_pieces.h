// The pieces a curve becomes for the converter: straight lines and circular arcs whose end
// points are shared exactly from one piece to the next, the rules that keep an arc cuttable,
// and the pieces a drawing should not hand over twice.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/segment.h"

namespace kopa::tools {

// How far the written path may lie from the true curve, in millimetres, unless the user says.
inline constexpr double kDefaultCurveTolerance = 0.01;

// The converter keeps arc centres and end points as 32-bit floats: near a centre this far
// away a float's step reaches a thousandth of a millimetre, so flatter arcs become lines.
inline constexpr double kMaxArcRadius = 10000.0;

// An arc whose ends are closer than this is written as a line: the NC program's thousandths
// of a millimetre could hardly tell its ends apart, and a controller would take it for a
// full circle.
inline constexpr double kMinArcChord = 0.005;

// A piece shorter than this is zero-length: the exchange file's nine decimals cannot tell
// its ends apart.
inline constexpr double kZeroLength = 1e-9;

// The point reached after `fraction` (0 to 1) of the piece's length.
Point PointAlong(const Segment& piece, double fraction);
// The shortest distance from `p` to any point of the piece.
double DistanceToPiece(Point p, const Segment& piece);

// Why a curve could not become pieces; kopa-host reports it and leaves the curve out.
enum class CurveFault {
    None,
    NotFinite,          // a coordinate, parameter, weight or bulge is NaN, infinite or beyond 1e100
    Degenerate,         // an ellipse without an axis length
    Degree,             // a spline's degree is below 1 or unreasonably high
    TooFewPoints,       // fewer control points than the degree needs, or fewer than two fit points
    Knots,              // the knots do not match the control points, decrease, or repeat one
                        // inside the curve beyond the degree (which would tear it apart)
    WeightCount,        // weights given, but not one per control point
    WeightNotPositive,  // a weight of zero or below, or below 1e-100: no curve there
    TooFar,             // it reaches farther from the origin than a curve is fitted
};
const char* CurveFaultText(CurveFault fault);

// The pieces that stand for one curve, in its direction, each starting exactly where the one
// before ends, and the largest distance measured between them and the true curve.
struct FittedCurve {
    std::vector<Segment> pieces;
    double deviation = 0;
    CurveFault fault = CurveFault::None;  // when set, there are no pieces
    // The fit's work: how many trial biarcs it measured against the curve.
    std::size_t trials = 0;
};

// A full circle (radius above 0) as two counter-clockwise half arcs, the first starting at
// `startDegrees`. The converter takes an arc of less than a full turn only.
std::array<Segment, 2> HalfCircles(Point centre, double radius, double startDegrees = 0);

// A polyline segment from `from` to `to` with `bulge` (the tangent of a quarter of its
// angle, negative turning clockwise). A bow (sagitta) below a tenth of the tolerance is a
// straight line, and so is a short one whose ends are closer than kMinArcChord while its bow
// keeps within the tolerance; an arc of a radius above kMaxArcRadius becomes as many
// straight lines as keep within the tolerance. A segment whose ends coincide gives no piece.
FittedCurve BulgeSegment(Point from, Point to, double bulge,
                         double tolerance = kDefaultCurveTolerance);

// Pieces to leave out of a drawing: zero-length ones, and exact repeats of an earlier piece
// (the same line or arc, in either direction).
struct PieceRedundancy {
    enum class Kind { Kept, ZeroLength, Duplicate } kind = Kind::Kept;
    std::size_t sameAs = 0;  // duplicates: the index of the earlier piece they repeat
};
std::vector<PieceRedundancy> FindRedundantPieces(const std::vector<Segment>& pieces);

}  // namespace kopa::tools
