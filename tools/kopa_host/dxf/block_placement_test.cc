/*
 * Checks the placing of blocks against results worked out by hand and, for ellipses, against
 * points computed from the curve's definition. The table-driven tests run a list of named cases
 * through one function, with the case's name in the trace of a failure. ExpectPoint compares
 * coordinates within 1e-9, and EllipsePoint gives the ellipse tests a measure that does not call
 * PlaceEllipse.
 */
#include "kopa_host/dxf/block_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kopa::tools {
namespace {

void ExpectPoint(Point got, Point expected) {
    EXPECT_NEAR(got.x, expected.x, 1e-9);
    EXPECT_NEAR(got.y, expected.y, 1e-9);
}

// Lines must survive an uneven stretch, while arcs and circles must give nothing under one. The
// mirrored and turned arcs are compared end by end, so an arc running from the wrong end fails
// even though it covers the same points.
TEST(PlaceShape, MovesTurnsScalesAndMirrorsFiguresButRefusesEllipses) {
    struct Case {
        const char* name;
        Shape shape;
        Transform transform;
        std::optional<Shape> expected;
    };
    const Case cases[] = {
        {"a line moved", LineShape({0, 0}, {1, 1}), Translation(5, -2),
         LineShape({5, -2}, {6, -1})},
        {"a line stretched unevenly stays a line", LineShape({1, 1}, {2, 0}), Scaling(2, 1),
         LineShape({2, 1}, {4, 0})},
        {"an arc turned", ArcShape({1, 0}, 2, 0, 90), Rotation(90), ArcShape({0, 1}, 2, 90, 180)},
        {"an arc scaled evenly", ArcShape({1, 1}, 2, 30, 60), Scaling(3, 3),
         ArcShape({3, 3}, 6, 30, 60)},
        // Mirrored, the arc would run clockwise: it is handed over from its other end.
        {"an arc mirrored in x", ArcShape({0, 0}, 2, 0, 90), Scaling(-1, 1),
         ArcShape({0, 0}, 2, 90, 180)},
        {"an arc mirrored in y", ArcShape({0, 0}, 2, 10, 80), Scaling(1, -1),
         ArcShape({0, 0}, 2, 280, 350)},
        {"an arc turned through 0 degrees", ArcShape({0, 0}, 1, 300, 30), Rotation(45),
         ArcShape({0, 0}, 1, 345, 75)},
        {"a circle scaled evenly", CircleShape({1, 2}, 1), Scaling(2, 2).Then(Translation(1, 1)),
         CircleShape({3, 5}, 2)},
        {"a circle stretched unevenly", CircleShape({0, 0}, 1), Scaling(2, 1), std::nullopt},
        {"an arc turned, then stretched", ArcShape({0, 0}, 1, 0, 90),
         Rotation(30).Then(Scaling(1, 2)), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Shape> placed = PlaceShape(c.shape, c.transform);
        // This has to stop the test on a mismatch, because the lines below read both optionals.
        // When both are empty, the refusal was expected and the case is done.
        ASSERT_EQ(placed.has_value(), c.expected.has_value());
        if (!placed) continue;
        const Segment& got = placed->segment;
        const Segment& expected = c.expected->segment;
        EXPECT_EQ(placed->wholeCircle, c.expected->wholeCircle);
        EXPECT_EQ(got.kind, expected.kind);
        EXPECT_EQ(got.clockwise, expected.clockwise);
        ExpectPoint(got.start, expected.start);
        ExpectPoint(got.end, expected.end);
        // A line has no centre or radius to compare.
        if (got.kind == Segment::Kind::Line) continue;
        ExpectPoint(got.centre, expected.centre);
        EXPECT_NEAR(got.radius, expected.radius, 1e-9);
    }
}

// The height follows the upward direction alone: a stretch by 4 along the run leaves 2 as it is,
// while a stretch by 2 upwards gives 4. Mirrored in x, the run points to the left, hence 180
// degrees.
TEST(PlaceText, TurnsTheAngleAndStretchesTheHeightAlongTheTextsUpwardDirection) {
    struct Case {
        const char* name;
        double angleDegrees;
        Transform transform;
        Point at;
        double expectedAngle;
        double expectedHeight;
    };
    const Case cases[] = {
        {"turned", 0, Rotation(90), {0, 1}, 90, 2},
        {"scaled evenly", 30, Scaling(3, 3), {3, 0}, 30, 6},
        {"stretched along its run only", 0, Scaling(4, 1), {4, 0}, 0, 2},
        {"stretched upwards", 0, Scaling(1, 2), {1, 0}, 0, 4},
        {"a vertical text stretched along x", 90, Scaling(2, 1), {2, 0}, 90, 4},
        {"mirrored", 0, Scaling(-1, 1), {-1, 0}, 180, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingText text;
        // Both points start at (1, 0), so the single expected point of a case serves for both of
        // them.
        text.at = {1, 0};
        text.anchor = {1, 0};
        text.height = 2;
        text.angleDegrees = c.angleDegrees;
        text.utf8 = "A";
        const DrawingText placed = PlaceText(text, c.transform);
        ExpectPoint(placed.at, c.at);
        ExpectPoint(placed.anchor, c.at);
        EXPECT_NEAR(placed.angleDegrees, c.expectedAngle, 1e-9);
        EXPECT_NEAR(placed.height, c.expectedHeight, 1e-9);
        EXPECT_EQ(placed.utf8, "A");
    }
}

// In the turned array the block point (1, 0) turns to (0, 1). A column step of 5 becomes (0, 5)
// and a row step of 3 becomes (-3, 0), which gives (0, 1) and (0, 6) for the first row, then (-3,
// 1) and (-3, 6).
TEST(InsertTransforms, PutTheBasePointOnEveryCellOfTheArray) {
    struct Case {
        const char* name;
        Insertion insertion;
        Point basePoint;
        Point blockPoint;
        std::vector<Point> expected;  // where the block point lands, cell by cell
    };
    Insertion scaledAndTurned;
    scaledAndTurned.at = {10, 0};
    scaledAndTurned.scaleX = 2;
    scaledAndTurned.scaleY = 2;
    scaledAndTurned.angleDegrees = 90;
    Insertion zeroScale;
    zeroScale.at = {1, 1};
    // Taken literally, a scale of 0 would put the whole block on (1, 1); the expected (3, 4) is
    // (2, 3) merely moved.
    zeroScale.scaleX = 0;
    zeroScale.scaleY = 0;
    Insertion turnedArray;
    turnedArray.angleDegrees = 90;
    turnedArray.columns = 2;
    turnedArray.rows = 2;
    turnedArray.columnSpacing = 5;
    turnedArray.rowSpacing = 3;
    Insertion noCells;
    noCells.columns = 0;
    noCells.rows = -3;
    noCells.columnSpacing = 5;
    const Case cases[] = {
        {"scaled and turned about the base point", scaledAndTurned, {1, 1}, {2, 1}, {{10, 2}}},
        {"a scale of 0 counts as 1", zeroScale, {0, 0}, {2, 3}, {{3, 4}}},
        {"the spacing runs along the turned axes, row by row",
         turnedArray,
         {0, 0},
         {1, 0},
         {{0, 1}, {0, 6}, {-3, 1}, {-3, 6}}},
        {"fewer than one column or row is one", noCells, {0, 0}, {1, 2}, {{1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Transform> cells = InsertTransforms(c.insertion, c.basePoint);
        // The sizes must agree before the loop below indexes the expected points by cell.
        ASSERT_EQ(cells.size(), c.expected.size());
        EXPECT_EQ(CellCount(c.insertion), cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            ExpectPoint(cells[i].Apply(c.blockPoint), c.expected[i]);
        }
    }
}

}  // namespace
// The point of the ellipse at parameter t, written out from the ellipse's definition.
Point EllipsePoint(const Ellipse& e, double t) {
    const double turn = e.mirrored ? -1 : 1;
    const Point minor{-turn * e.majorAxis.y * e.ratio, turn * e.majorAxis.x * e.ratio};
    return {e.centre.x + std::cos(t) * e.majorAxis.x + std::sin(t) * minor.x,
            e.centre.y + std::cos(t) * e.majorAxis.y + std::sin(t) * minor.y};
}

TEST(PlaceEllipse, KeepsEveryPointOnItsParameterUnderAnyMap) {
    Ellipse ellipse;
    ellipse.centre = {3, -1};
    ellipse.majorAxis = {4, 3};
    ellipse.ratio = 0.4;
    ellipse.startParameter = 0.5;
    ellipse.endParameter = 2.5;
    Ellipse fromBelow = ellipse;
    fromBelow.mirrored = true;
    const struct {
        const char* name;
        // A reference suffices, as both ellipses are declared before the table and outlive it.
        const Ellipse& ellipse;
        Transform transform;
    } cases[] = {
        {"moved", ellipse, Translation(5, 7)},
        {"turned and scaled evenly", ellipse, Rotation(40).Then(Scaling(2, 2))},
        {"mirrored", ellipse, Scaling(-1, 1)},
        {"stretched unevenly", ellipse, Scaling(3, 0.5)},
        {"turned, then stretched", ellipse, Rotation(25).Then(Scaling(1, 4))},
        {"sheared", ellipse, Transform{1, 1.5, 0, 0, 1, 0}},
        {"seen from below, stretched and mirrored", fromBelow, Scaling(-2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ellipse placed = PlaceEllipse(c.ellipse, c.transform);
        // A ratio of at most 1 shows that the longer axis was chosen as the major one; the small
        // allowance is for rounding.
        EXPECT_LE(placed.ratio, 1 + 1e-12);
        EXPECT_NEAR(placed.endParameter - placed.startParameter,
                    c.ellipse.endParameter - c.ellipse.startParameter, 1e-12);
        // The range of 12 radians is more than a full turn and reaches beyond the arc's own 0.5 to
        // 2.5, so the whole curve is compared and not just the arc.
        for (double t = -3; t <= 9; t += 0.25) {
            // The shift is read from the result, so either direction of the major axis passes as
            // long as the points match.
            const double shift = placed.startParameter - c.ellipse.startParameter;
            ExpectPoint(EllipsePoint(placed, t + shift),
                        c.transform.Apply(EllipsePoint(c.ellipse, t)));
        }
    }
}

// Turning by 30 degrees and then doubling x makes an ellipse with its major axis along x. The
// parameters therefore move on by 30 degrees: the arc from 300 to 405 degrees becomes 330 to 435,
// still a sweep of 105.
TEST(StretchedArc, IsTheEllipseTheArcBecomes) {
    const Transform stretch = Rotation(30).Then(Scaling(2, 1));
    for (const std::optional<ArcDegrees> arc :
         {std::optional<ArcDegrees>({300, 45}), std::optional<ArcDegrees>()}) {
        const Ellipse placed = StretchedArc({1, 2}, 3, arc, stretch);
        const double start = arc ? 300 : 0;
        const double sweep = arc ? 105 : 360;
        EXPECT_NEAR(placed.endParameter - placed.startParameter, sweep * kPi / 180, 1e-12);
        // Steps of 15 degrees hit the last point exactly for both 105 and 360, so both ends of the
        // curve are compared.
        for (double degrees = 0; degrees <= sweep; degrees += 15) {
            const double radians = (start + degrees) * kPi / 180;
            ExpectPoint(EllipsePoint(placed, placed.startParameter + degrees * kPi / 180),
                        stretch.Apply({1 + 3 * std::cos(radians), 2 + 3 * std::sin(radians)}));
        }
    }
}

// The move by 10 tells points from directions: the control point (1, 0) lands on (10, 1), but the
// tangent (1, 0) must become (0, 1) without the move.
TEST(PlaceSpline, MovesItsPointsAndTurnsItsTangents) {
    Spline spline;
    spline.controlPoints = {{0, 0}, {1, 0}};
    spline.fitPoints = {{2, 0}};
    spline.startTangent = Point{1, 0};
    spline.weights = {1, 2};
    const Spline placed = PlaceSpline(spline, Rotation(90).Then(Translation(10, 0)));
    ExpectPoint(placed.controlPoints[0], {10, 0});
    ExpectPoint(placed.controlPoints[1], {10, 1});
    ExpectPoint(placed.fitPoints[0], {10, 2});
    ExpectPoint(*placed.startTangent, {0, 1});
    // An absent tangent must not turn into a zero vector, and the weights must come through
    // unchanged.
    EXPECT_FALSE(placed.endTangent);
    EXPECT_EQ(placed.weights, spline.weights);
}

}  // namespace kopa::tools
