#include "outlines/outlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "contours/piece_geometry.h"

namespace kopa::tools {
namespace {

// The lines of a closed polygon through the points.
std::vector<Segment> Polygon(const std::vector<Point>& points) {
    std::vector<Segment> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
        lines.push_back(LineSegment(points[i], points[(i + 1) % points.size()]));
    }
    return lines;
}

std::vector<Segment> Rectangle(double x0, double y0, double x1, double y1) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

Segment Circle(Point centre, double radius) {
    const Point start{centre.x + radius, centre.y};
    return ArcSegment(centre, radius, start, start, false);
}

std::vector<Segment> Joined(std::vector<std::vector<Segment>> parts) {
    std::vector<Segment> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

double CircleArea(double radius) { return kPi * radius * radius; }

// The area two circles of one radius share, their centres `apart`.
double LensArea(double radius, double apart) {
    return 2 * radius * radius * std::acos(apart / (2 * radius)) -
           apart / 2 * std::sqrt(4 * radius * radius - apart * apart);
}

struct OutlineCase {
    std::string name;
    std::vector<Segment> segments;
    // The contours' signed areas worked out by hand, largest first: outlines positive, holes
    // negative.
    std::vector<double> areas;
    std::vector<int> depths;  // in the same order
    double leftOutLength = 0;
    std::size_t openCount = 0;
    std::size_t pieceCount = 0;  // of all contours together
    std::size_t arcCount = 0;    // of them arcs
};

std::vector<OutlineCase> Cases() {
    const double r = 10;
    return {
        // A flange 60 × 10 with a stem 20 × 50 drawn through it, as a draughtsman draws it:
        // the stem's sides from the bottom line, crossing the flange's top.
        {"T-flange drawn as crossing lines",
         Joined({Rectangle(0, 0, 60, 10),
                 {LineSegment({20, 0}, {20, 50}), LineSegment({40, 0}, {40, 50}),
                  LineSegment({20, 50}, {40, 50})}}),
         {60 * 10 + 20 * 40},
         {0},
         10 + 10 + 20,
         0,
         8,
         0},
        {"rectangle with a centre line",
         Joined({Rectangle(0, 0, 40, 20), {LineSegment({0, 10}, {40, 10})}}),
         {800},
         {0},
         40,
         0,
         4,
         0},
        {"rectangle with a centre line running past it",
         Joined({Rectangle(0, 0, 40, 20), {LineSegment({-5, 10}, {45, 10})}}),
         {800},
         {0},
         50,
         0,
         4,
         0},
        {"circle crossing a rectangle's side",
         Joined({Rectangle(0, 0, 20, 20), {Circle({20, 10}, 5)}}),
         {400 + CircleArea(5) / 2},
         {0},
         10 + kPi * 5,
         0,
         6,
         1},
        {"two circles crossing",
         {Circle({0, 0}, r), Circle({r, 0}, r)},
         {2 * CircleArea(r) - LensArea(r, r)},
         {0},
         2 * r * 2 * kPi / 3,
         0,
         2,
         2},
        {"a slot: two lines drawn past two half circles",
         {LineSegment({-5, 0}, {45, 0}), LineSegment({-5, 10}, {45, 10}),
          ArcSegment({0, 5}, 5, {0, 0}, {0, 10}, true),
          ArcSegment({40, 5}, 5, {40, 0}, {40, 10}, false)},
         {400 + CircleArea(5)},
         {0},
         20,
         0,
         4,
         2},
        {"a line tangent to a circle",
         {Circle({0, 5}, 5), LineSegment({-10, 0}, {10, 0})},
         {CircleArea(5)},
         {0},
         20,
         0,
         2,
         2},
        {"two squares sharing a side, each drawn whole",
         Joined({Rectangle(0, 0, 10, 10), Rectangle(10, 0, 20, 10)}),
         {200},
         {0},
         10,
         0,
         6,
         0},
        {"a square against part of another's side",
         Joined({Rectangle(0, 0, 20, 20), Rectangle(20, 5, 30, 15)}),
         {500},
         {0},
         10,
         0,
         8,
         0},
        {"two squares touching at a corner",
         Joined({Rectangle(0, 0, 10, 10), Rectangle(10, 10, 20, 20)}),
         {100, 100},
         {0, 0},
         0,
         0,
         8,
         0},
        {"two squares joined by a line",
         Joined(
             {Rectangle(0, 0, 10, 10), Rectangle(20, 0, 30, 10), {LineSegment({10, 5}, {20, 5})}}),
         {100, 100},
         {0, 0},
         10,
         0,
         8,
         0},
        {"a plate with a hole not touching it, an island in the hole",
         Joined({Rectangle(0, 0, 50, 30), {Circle({25, 15}, 8)}, Rectangle(23, 13, 27, 17)}),
         {1500, 16, -CircleArea(8)},
         {0, 2, 1},
         0,
         0,
         4 + 2 + 4,
         2},
        {"a hole drawn as crossing lines inside a plate",
         Joined({Rectangle(0, 0, 50, 30),
                 {LineSegment({10, 12}, {40, 12}), LineSegment({10, 18}, {40, 18}),
                  LineSegment({12, 10}, {12, 20}), LineSegment({38, 10}, {38, 20})}}),
         {1500, -26 * 6},
         {0, 1},
         8 * 2,
         0,
         8,
         0},
        {"open figures enclose nothing",
         {LineSegment({0, 0}, {10, 0}), LineSegment({10, 0}, {10, 10}),
          LineSegment({20, 0}, {30, 5}), LineSegment({25, -5}, {25, 10})},
         {},
         {},
         0,
         4,
         0,
         0},
    };
}

TEST(FindOutlines, FindsEachFigureOuterBoundaryHolesAndWhatIsLeftOut) {
    for (const OutlineCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        const FigureOutlines found = FindOutlines(test.segments);
        std::vector<std::pair<double, int>> areas;
        std::size_t pieces = 0;
        std::size_t arcs = 0;
        for (const Contour& contour : found.contours) {
            areas.emplace_back(SignedArea(contour), contour.depth);
            pieces += contour.pieces.size();
            arcs += static_cast<std::size_t>(
                std::count_if(contour.pieces.begin(), contour.pieces.end(),
                              [](const Piece& p) { return p.kind == Piece::Kind::Arc; }));
        }
        std::sort(areas.begin(), areas.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        ASSERT_EQ(areas.size(), test.areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i) {
            EXPECT_NEAR(areas[i].first, test.areas[i], 1e-6) << "contour " << i;
            EXPECT_EQ(areas[i].second, test.depths[i]) << "contour " << i;
        }
        double leftOut = 0;
        for (const Piece& piece : found.leftOut) leftOut += Length(piece, EqualEnds::FullTurn);
        EXPECT_NEAR(leftOut, test.leftOutLength, 1e-6);
        EXPECT_EQ(found.open.size(), test.openCount);
        EXPECT_EQ(pieces, test.pieceCount);
        EXPECT_EQ(arcs, test.arcCount);
    }
}

// Every contour is a closed path, each piece starting where the one before it ends, on the
// segment it was cut from; a hole's parent is an outline, an island's a hole.
TEST(FindOutlines, ContoursAreClosedPathsOnTheirSegments) {
    for (const OutlineCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        const FigureOutlines found = FindOutlines(test.segments);
        for (const Contour& contour : found.contours) {
            ASSERT_FALSE(contour.pieces.empty());
            EXPECT_TRUE(contour.closed);
            for (std::size_t i = 0; i < contour.pieces.size(); ++i) {
                const Piece& piece = contour.pieces[i];
                const Piece& after = contour.pieces[(i + 1) % contour.pieces.size()];
                EXPECT_LE(Distance(piece.end, after.start), 1e-9) << "piece " << i;
                const Segment& source = test.segments[static_cast<std::size_t>(piece.source)];
                EXPECT_EQ(piece.kind, source.kind) << "piece " << i;
                const Piece whole{source, false, piece.source};
                EXPECT_LE(NearestOnPiece(whole, Midpoint(piece)).distance, 1e-9) << "piece " << i;
            }
            if (contour.depth > 0) {
                ASSERT_GE(contour.parent, 0);
                EXPECT_EQ(found.contours[static_cast<std::size_t>(contour.parent)].depth,
                          contour.depth - 1);
            } else {
                EXPECT_EQ(contour.parent, -1);
            }
        }
    }
}

// An end drawn a little short of the line it stops on, within the tolerance, still meets it
// there; a little more than the tolerance short and the figure stays open.
TEST(FindOutlines, AnEndMeetsALineWithinTheTolerance) {
    struct Gap {
        double gap;
        std::size_t contours;
        std::size_t open;
    };
    const double tolerance = 0.01;
    for (const Gap gap : {Gap{0, 1, 0}, Gap{0.009, 1, 0}, Gap{0.011, 0, 4}}) {
        SCOPED_TRACE(gap.gap);
        // Three sides of a square, the fourth drawn past them, `gap` apart from their ends.
        const std::vector<Segment> segments = {
            LineSegment({0, 0}, {10, 0}), LineSegment({10, 0}, {10, 10}),
            LineSegment({10, 10}, {0, 10}), LineSegment({-gap.gap, -5}, {-gap.gap, 15})};
        const FigureOutlines found = FindOutlines(segments, tolerance);
        ASSERT_EQ(found.contours.size(), gap.contours);
        if (gap.contours > 0) {
            EXPECT_NEAR(SignedArea(found.contours[0]), 100, 0.2);
        }
        EXPECT_EQ(found.open.size(), gap.open);
    }
}

// Coordinates far beyond any drawing's (a fuzzed DXF's 4.4e26) share the outermost cells of the
// points' grid: the square is still found, the far line stays open.
TEST(FindOutlines, TakesCoordinatesBeyondTheGridsReach) {
    std::vector<Segment> segments = Rectangle(0, 0, 10, 10);
    segments.push_back(LineSegment({4.4e26, 0}, {4.4e26, -5e26}));
    const FigureOutlines found = FindOutlines(segments, 0.001);
    ASSERT_EQ(found.contours.size(), 1u);
    EXPECT_NEAR(std::fabs(SignedArea(found.contours[0])), 100, 1e-9);
    EXPECT_EQ(found.open.size(), 1u);
}

// Segments that cross, touch or are drawn twice share their figure's number; a square apart
// has its own, and a segment of no length none.
TEST(FindOutlines, NumbersEachSegmentByItsConnectedFigure) {
    std::vector<Segment> segments = Rectangle(0, 0, 10, 10);
    segments.push_back(LineSegment({5, -3}, {5, 13}));  // across the first square
    segments.push_back(LineSegment({0, 0}, {10, 0}));   // its bottom drawn twice
    segments.push_back(LineSegment({30, 0}, {30, 0}));  // of no length
    const std::vector<Segment> apart = Rectangle(20, 20, 25, 25);
    segments.insert(segments.end(), apart.begin(), apart.end());
    const std::vector<int> figure = FindOutlines(segments, 0.01).figureOfSegment;
    ASSERT_EQ(figure.size(), segments.size());
    for (const std::size_t i : {1U, 2U, 3U, 4U, 5U}) EXPECT_EQ(figure[i], figure[0]) << i;
    EXPECT_EQ(figure[6], -1);
    EXPECT_GE(figure[7], 0);
    EXPECT_NE(figure[7], figure[0]);
    for (const std::size_t i : {8U, 9U, 10U}) EXPECT_EQ(figure[i], figure[7]) << i;
}

// A figure of open lines only, the call for a figure that must be cut on a closed contour:
// the T-flange's one boundary; an L of two lines has none.
TEST(OuterBoundaries, GivesAFigureOfCrossingLinesItsBoundary) {
    const OutlineCase flange = Cases().front();
    const std::vector<Contour> boundaries = OuterBoundaries(flange.segments);
    ASSERT_EQ(boundaries.size(), 1U);
    EXPECT_NEAR(SignedArea(boundaries[0]), 1400, 1e-6);
    EXPECT_TRUE(
        OuterBoundaries({LineSegment({0, 0}, {10, 0}), LineSegment({10, 0}, {10, 10})}).empty());
}

}  // namespace
}  // namespace kopa::tools
