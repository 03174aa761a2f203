/*
 * Checks the pieces against values worked out by hand or by a second formula, so that an error in
 * the code under test is not repeated in the expectation. Joints and end points are compared bit
 * for bit, while lengths, angles and centres get a tolerance. The cases sit on both sides of the
 * limits at which an arc turns into a line or into several.
 */
#include "curves/curve_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kopa::tools {
namespace {

// Exact on purpose: pieces must share their end points, and a near match would hide a gap.
bool Same(Point a, Point b) { return a.x == b.x && a.y == b.y; }

TEST(HalfCircles, MeetExactlyAndRunCounterClockwise) {
    // 0° and 90° lie on the axes, where a swapped sine and cosine shows clearly; 33° makes both
    // parts of the offset count.
    for (double startDegrees : {0.0, 90.0, 33.0}) {
        SCOPED_TRACE(startDegrees);
        const Point centre{12.5, -3};
        const auto halves = HalfCircles(centre, 40, startDegrees);
        EXPECT_TRUE(Same(halves[0].end, halves[1].start));
        EXPECT_TRUE(Same(halves[1].end, halves[0].start));
        for (const Segment& half : halves) {
            EXPECT_EQ(half.kind, Segment::Kind::Arc);
            EXPECT_FALSE(half.clockwise);
            EXPECT_NEAR(SweepRadians(half, EqualEnds::NoTurn), kPi, 1e-12);
            EXPECT_NEAR(Distance(half.start, centre), 40, 1e-12);
        }
        const double radians = startDegrees * kPi / 180;
        EXPECT_NEAR(halves[0].start.x, centre.x + 40 * std::cos(radians), 1e-12);
        EXPECT_NEAR(halves[0].start.y, centre.y + 40 * std::sin(radians), 1e-12);
        // Counter-clockwise from the start: a quarter turn on lies to the left.
        const Point quarter = PointAlong(halves[0], 0.5);
        // Turning (cos, sin) a quarter counter-clockwise gives (−sin, cos). From 90° the half
        // starts at (12.5, 37) and its middle is (−27.5, −3); a clockwise half would pass through
        // (52.5, −3).
        EXPECT_NEAR(quarter.x, centre.x - 40 * std::sin(radians), 1e-9);
        EXPECT_NEAR(quarter.y, centre.y + 40 * std::cos(radians), 1e-9);
    }
    // Leaves out the angle to cover its default. Exact comparison holds here because the cosine of
    // 0 is 1 and its sine is 0.
    const auto axis = HalfCircles({0, 0}, 5);
    EXPECT_TRUE(Same(axis[0].start, Point{5, 0}));
    EXPECT_TRUE(Same(axis[0].end, Point{-5, 0}));
}

TEST(Segment, MeasuresDistanceLengthAndPoints) {
    const Segment line = LineSegment({0, 0}, {10, 0});
    // A quarter arc counter-clockwise from (10,0) to (0,10) round the origin, and the same
    // arc run clockwise.
    const Segment arc = ArcSegment({0, 0}, 10, {10, 0}, {0, 10}, false);
    const Segment back = Reversed(arc);
    // Distances follow from simple triangles: (13,4) is 3 and 4 from the line's end, hence 5, and
    // (3,4) lies 5 from the centre, hence 5 inside radius 10. (10,−5) is outside the arc's wedge,
    // so the nearer end (10,0) counts and not the circle. The reversed arc must give the same
    // answers, which tests the sign used for clockwise travel.
    struct Case {
        const char* name;
        Segment piece;
        Point p;
        double distance;
    } cases[] = {
        {"beside a line", line, {4, 3}, 3},
        {"beyond a line's end", line, {13, 4}, 5},
        {"outside an arc", arc, {9, 9}, std::sqrt(162.0) - 10},
        {"inside an arc", arc, {3, 4}, 5},
        {"at the centre", arc, {0, 0}, 10},
        {"past an arc's end", arc, {10, -5}, 5},
        {"past a clockwise arc's end", back, {10, -5}, 5},
        {"within the clockwise arc", back, {14, 14}, std::sqrt(392.0) - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(DistanceToPiece(c.p, c.piece), c.distance, 1e-12);
    }
    EXPECT_NEAR(SweepRadians(arc, EqualEnds::NoTurn), kPi / 2, 1e-15);
    EXPECT_NEAR(SweepRadians(back, EqualEnds::NoTurn), kPi / 2, 1e-15);
    // Swapping the ends while keeping the direction selects the other part of the circle, 270° in
    // place of 90°.
    EXPECT_NEAR(SweepRadians(ArcSegment({0, 0}, 10, {0, 10}, {10, 0}, false), EqualEnds::NoTurn),
                1.5 * kPi, 1e-15);
    // With equal ends the geometry cannot tell no turn from a full one; the second argument
    // decides between 0 and 2 pi.
    EXPECT_EQ(SweepRadians(ArcSegment({0, 0}, 10, {0, 10}, {0, 10}, false), EqualEnds::NoTurn), 0);
    EXPECT_EQ(SweepRadians(ArcSegment({0, 0}, 10, {0, 10}, {0, 10}, true), EqualEnds::FullTurn),
              2 * kPi);
    EXPECT_NEAR(Length(arc, EqualEnds::NoTurn), 5 * kPi, 1e-12);
    // The reversed arc starts at 90° and a third of its sweep takes off 30°, so the point lies at
    // 60°: (5, 8.66).
    EXPECT_NEAR(PointAlong(back, 1.0 / 3).x, 10 * std::cos(kPi / 3), 1e-12);
    EXPECT_NEAR(PointAlong(back, 1.0 / 3).y, 10 * std::sin(kPi / 3), 1e-12);
    EXPECT_TRUE(Same(PointAlong(arc, 1), arc.end));
}

// The arc a bulge stands for, found another way: the circle through both ends whose chord
// subtends four times the bulge's arctangent.
struct TrueArc {
    Point centre;
    double radius;
};
// Keeps the sign of the angle in the offset, so the centre changes sides by itself. For a chord of
// 10 and bulge −tan(3 pi/8) the angle is −270°, the radius 7.07 and the centre 5 to the left. The
// ends must differ and the bulge must not be 0, or it divides by zero.
TrueArc ArcOfBulge(Point from, Point to, double bulge) {
    const double angle = 4 * std::atan(bulge);
    const double chord = Distance(from, to);
    const double radius = chord / (2 * std::sin(std::fabs(angle) / 2));
    const Point left{-(to.y - from.y) / chord, (to.x - from.x) / chord};
    const double offset = chord / 2 / std::tan(angle / 2);
    return {{(from.x + to.x) / 2 + left.x * offset, (from.y + to.y) / 2 + left.y * offset}, radius};
}

// Piece counts come from sweep over widest angle: chord 2000 with bulge 0.008 has radius 62504,
// sweep 0.032 and widest angle 0.00113, a quotient of 28.3, so 29 lines. The bow of exactly a
// tenth of the tolerance may round to either side of that limit, yet is one line both ways, since
// its radius of 12.5 m is too large for an arc and a single chord is close enough.
TEST(BulgeSegment, FollowsTheArcAsLinesWhenItIsTooFlat) {
    struct Case {
        const char* name;
        double chord;
        double bulge;
        Segment::Kind kind;
        std::size_t pieces;
    } cases[] = {
        {"a bow of 0.5 µm is straight", 10, 1e-7, Segment::Kind::Line, 1},
        {"a bow of 5 µm, radius 2.5 m, is an arc", 10, 1e-3, Segment::Kind::Arc, 1},
        {"a bow of a tenth of the tolerance, radius 12.5 m", 10, 2e-4, Segment::Kind::Line, 1},
        {"a bow of 50 µm, radius 25 m, takes three lines", 100, 1e-3, Segment::Kind::Line, 3},
        {"radius 62.5 m over 2 m takes 29 lines", 2000, 8e-3, Segment::Kind::Line, 29},
        {"a half circle", 10, 1, Segment::Kind::Arc, 1},
        {"a half circle 4 µm across, ends too close for an arc", 0.004, 1, Segment::Kind::Line, 1},
        {"a half circle clockwise", 10, -1, Segment::Kind::Arc, 1},
        {"three quarters of a circle, clockwise", 10, -std::tan(3 * kPi / 8), Segment::Kind::Arc,
         1},
    };
    const Point from{100, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A slanted chord gives both coordinates a share, so a mix-up of x and y in the left
        // normal cannot pass.
        const double direction = 0.3;
        const Point to{from.x + c.chord * std::cos(direction),
                       from.y + c.chord * std::sin(direction)};
        const FittedCurve fitted = BulgeSegment(from, to, c.bulge);
        ASSERT_EQ(fitted.fault, CurveFault::None);
        // Has to stop the test on a mismatch: front() and back() below are undefined for an empty
        // vector.
        ASSERT_EQ(fitted.pieces.size(), c.pieces);
        EXPECT_TRUE(Same(fitted.pieces.front().start, from));
        EXPECT_TRUE(Same(fitted.pieces.back().end, to));
        const TrueArc truth = ArcOfBulge(from, to, c.bulge);
        double deviation = 0;
        for (std::size_t i = 0; i < fitted.pieces.size(); ++i) {
            const Segment& piece = fitted.pieces[i];
            EXPECT_EQ(piece.kind, c.kind);
            if (i > 0) {
                EXPECT_TRUE(Same(fitted.pieces[i - 1].end, piece.start));
            }
            // Scaled by the radius, because rounding grows with it: at 62.5 m this allows about
            // 6e-5 mm.
            EXPECT_NEAR(Distance(piece.end, truth.centre), truth.radius, 1e-9 * truth.radius);
            if (piece.kind == Segment::Kind::Arc) {
                EXPECT_EQ(piece.clockwise, c.bulge < 0);
                EXPECT_NEAR(piece.radius, truth.radius, 1e-12 * truth.radius);
                EXPECT_NEAR(Distance(piece.centre, truth.centre), 0, 1e-12 * truth.radius);
                EXPECT_NEAR(SweepRadians(piece, EqualEnds::NoTurn),
                            4 * std::atan(std::fabs(c.bulge)), 1e-12);
            } else {
                const Point middle = PointAlong(piece, 0.5);
                // A chord lies farthest from its arc at its middle, so this measures the bow
                // independently. For arcs the value stays 0, which is also what the fit must
                // report.
                deviation = std::fmax(deviation, truth.radius - Distance(middle, truth.centre));
            }
        }
        EXPECT_LE(deviation, kDefaultCurveTolerance);
        EXPECT_NEAR(fitted.deviation, deviation, 1e-9);
    }
}

TEST(BulgeSegment, LeavesNothingOfAZeroChordAndRefusesWhatIsNotANumber) {
    EXPECT_TRUE(BulgeSegment({1, 1}, {1, 1}, 0.5).pieces.empty());
    EXPECT_EQ(BulgeSegment({1, 1}, {1, 1}, 0.5).fault, CurveFault::None);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BulgeSegment({0, 0}, {1, 0}, nan).fault, CurveFault::NotFinite);
    // Bulge 0 would lead straight to the line branch, so this shows that the points are checked
    // before it.
    EXPECT_EQ(BulgeSegment({0, nan}, {1, 0}, 0).fault, CurveFault::NotFinite);
    // A circle of thousands of kilometres: the lines stop, the deviation tells.
    for (auto [chord, bulge] : {std::pair{10.0, 1e9}, {1e80, 1e-3}}) {
        const FittedCurve absurd = BulgeSegment({0, 0}, {chord, 0}, bulge);
        EXPECT_EQ(absurd.pieces.size(), 10000u);
        EXPECT_GT(absurd.deviation, kDefaultCurveTolerance);
    }
}

TEST(FindRedundantPieces, FindsRepeatsEitherWayRoundAndZeroLengthPieces) {
    const Segment arc = ArcSegment({0, 0}, 10, {10, 0}, {0, 10}, false);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Segment> pieces{
        LineSegment({0, 0}, {10, 0}),                     // 0
        LineSegment({10, 0}, {0, 0}),                     // 1: 0 reversed
        arc,                                              // 2
        Reversed(arc),                                    // 3: 2 run clockwise
        ArcSegment({0, 0}, 10, {10, 0}, {0, 10}, true),   // 4: the other three quarters
        LineSegment({5, 5}, {5, 5}),                      // 5: zero length
        ArcSegment({0, 0}, 10, {0, 10}, {0, 10}, false),  // 6: no sweep
        LineSegment({0, 0}, {10, 1e-12}),                 // 7: not exactly 0
        LineSegment({0, 0}, {10, 0}),                     // 8: 0 again
        LineSegment({nan, 0}, {1, 1}),                    // 9
        LineSegment({nan, 0}, {1, 1}),                    // 10: NaN equals nothing
        LineSegment({0, 0}, {0, 1e-10}),                  // 11: shorter than the file can tell
    };
    using Kind = PieceRedundancy::Kind;
    // The second number means something for duplicates only; elsewhere 0 just fills the place.
    // Piece 8 must name 0, the first of its run, and not 1, which is itself a repeat. Piece 4 has
    // the same ends, centre and radius as 2 but covers the other part of the circle, so it stays.
    const std::vector<std::pair<Kind, std::size_t>> expected{
        {Kind::Kept, 0},      {Kind::Duplicate, 0},  {Kind::Kept, 0},       {Kind::Duplicate, 2},
        {Kind::Kept, 0},      {Kind::ZeroLength, 0}, {Kind::ZeroLength, 0}, {Kind::Kept, 0},
        {Kind::Duplicate, 0}, {Kind::Kept, 0},       {Kind::Kept, 0},       {Kind::ZeroLength, 0},
    };
    const std::vector<PieceRedundancy> found = FindRedundantPieces(pieces);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].kind, expected[i].first);
        // Other kinds make no promise about sameAs, so it is not compared for them.
        if (found[i].kind == Kind::Duplicate) {
            EXPECT_EQ(found[i].sameAs, expected[i].second);
        }
    }
}

}  // namespace
}  // namespace kopa::tools
