#include "offset/offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "geometry/plane_vector.h"
#include "offset/offset_oracle.h"

namespace kopa::tools {
namespace {

constexpr double kExact = 1e-9;  // hand-worked answers, in mm

std::vector<Segment> Polygon(const std::vector<Point>& corners) {
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        segments.push_back(LineSegment(corners[i], corners[(i + 1) % corners.size()]));
    }
    return segments;
}

// A polygon with each corner rounded by its radius (0: sharp), concave corners too.
std::vector<Segment> RoundedPolygon(const std::vector<Point>& corners,
                                    const std::vector<double>& radii) {
    const std::size_t count = corners.size();
    std::vector<Point> arrive(count);
    std::vector<Point> leave(count);
    std::vector<Segment> fillets(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Point before = corners[(i + count - 1) % count];
        const Point at = corners[i];
        const Point after = corners[(i + 1) % count];
        const Point u = Scaled(Difference(at, before), 1 / Distance(at, before));
        const Point w = Scaled(Difference(after, at), 1 / Distance(after, at));
        const double turn = std::atan2(Cross(u, w), Dot(u, w));
        const double radius = radii[i];
        const double reach = radius * std::tan(std::fabs(turn) / 2);
        arrive[i] = Difference(at, Scaled(u, reach));
        leave[i] = Sum(at, Scaled(w, reach));
        const Point inward = turn > 0 ? LeftNormal(u) : Scaled(LeftNormal(u), -1);
        fillets[i] = ArcSegment(Sum(arrive[i], Scaled(inward, radius)), radius, arrive[i], leave[i],
                                turn < 0);
    }
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < count; ++i) {
        if (radii[i] > 0) segments.push_back(fillets[i]);
        segments.push_back(LineSegment(leave[i], arrive[(i + 1) % count]));
    }
    return segments;
}

// Two rooms 20 × 20 joined by a corridor 4 mm wide: a tool of 6 mm cannot pass it inside.
std::vector<Segment> TwoRoomsAndACorridor() {
    return Polygon({{0, 0},
                    {20, 0},
                    {20, 8},
                    {30, 8},
                    {30, 0},
                    {50, 0},
                    {50, 20},
                    {30, 20},
                    {30, 12},
                    {20, 12},
                    {20, 20},
                    {0, 20}});
}

std::vector<Segment> Circle(Point centre, double radius, bool clockwise = false) {
    const Point east{centre.x + radius, centre.y};
    const Point west{centre.x - radius, centre.y};
    return {ArcSegment(centre, radius, east, west, clockwise),
            ArcSegment(centre, radius, west, east, clockwise)};
}

// A slot from (x0, y) to (x1, y) of the width, counter-clockwise.
std::vector<Segment> Slot(double x0, double x1, double y, double width) {
    const double r = width / 2;
    return {LineSegment({x0, y - r}, {x1, y - r}),
            ArcSegment({x1, y}, r, {x1, y - r}, {x1, y + r}, false),
            LineSegment({x1, y + r}, {x0, y + r}),
            ArcSegment({x0, y}, r, {x0, y + r}, {x0, y - r}, false)};
}

// The tool-centre paths of the figure, each contour offset to the waste, its neighbours in
// the nesting kept clear of.
struct FigureOffset {
    std::vector<std::vector<Segment>> paths;
    std::vector<OffsetResult> results;
};

OffsetSide WasteSide(const FigureContour& contour) {
    std::vector<Point> points = Flattened(contour.segments, 0.01);
    const bool counterClockwise = SignedAreaOf(points) > 0;
    // Material inside: the waste is outside, right of a counter-clockwise run.
    return counterClockwise == contour.material ? OffsetSide::Right : OffsetSide::Left;
}

FigureOffset OffsetFigure(const std::vector<FigureContour>& figure, double distance) {
    FigureOffset offset;
    for (std::size_t i = 0; i < figure.size(); ++i) {
        std::vector<std::vector<Segment>> obstacles;
        for (std::size_t j = 0; j < figure.size(); ++j) {
            if (j != i) obstacles.push_back(figure[j].segments);
        }
        OffsetResult result =
            OffsetContour(figure[i].segments, true, WasteSide(figure[i]), distance, obstacles);
        for (const OffsetPath& path : result.paths) {
            offset.paths.emplace_back(path.pieces.begin(), path.pieces.end());
        }
        offset.results.push_back(std::move(result));
    }
    return offset;
}

struct OracleCase {
    std::string name;
    std::vector<FigureContour> figure;
    double distance;
    std::size_t paths;         // our tool paths of the whole figure
    std::size_t clipperPaths;  // Clipper's, which joins the paths of contours that meet
};

std::vector<OracleCase> OracleCases() {
    const auto filletedRectangle =
        RoundedPolygon({{0, 0}, {40, 0}, {40, 25}, {0, 25}}, {5, 1, 8, 0});
    const auto concaveWithArcs =
        RoundedPolygon({{0, 0}, {50, 0}, {50, 30}, {30, 30}, {30, 12}, {20, 12}, {20, 30}, {0, 30}},
                       {0, 4, 0, 2, 4, 4, 2, 0});
    const auto neck = TwoRoomsAndACorridor();
    std::vector<OracleCase> cases;
    cases.push_back({"filleted rectangle, outside", {{filletedRectangle, true}}, 3, 1, 1});
    cases.push_back({"filleted rectangle, inside", {{filletedRectangle, false}}, 3, 1, 1});
    cases.push_back({"circle, outside", {{Circle({5, 5}, 10), true}}, 2.5, 1, 1});
    cases.push_back({"circle, inside, clockwise", {{Circle({5, 5}, 10, true), false}}, 2.5, 1, 1});
    cases.push_back({"slot, inside", {{Slot(0, 30, 0, 10), false}}, 3, 1, 1});
    cases.push_back({"slot, outside", {{Slot(0, 30, 0, 10), true}}, 3, 1, 1});
    cases.push_back({"concave polygon with arcs, outside", {{concaveWithArcs, true}}, 3, 1, 1});
    cases.push_back({"concave polygon with arcs, inside", {{concaveWithArcs, false}}, 3, 1, 1});
    cases.push_back({"narrow neck, inside", {{neck, false}}, 3, 2, 2});
    cases.push_back({"narrow neck, outside", {{neck, true}}, 3, 1, 1});
    cases.push_back(
        {"nested three deep",
         {{RoundedPolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {10, 10, 10, 10}), true},
          {Circle({50, 50}, 40, true), false},
          {RoundedPolygon({{25, 25}, {75, 25}, {75, 75}, {25, 75}}, {5, 5, 5, 5}), true},
          {Circle({50, 50}, 12), false}},
         3,
         4,
         4});
    cases.push_back({"hole smaller than the tool",
                     {{Polygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}}), true},
                      {Circle({15, 15}, 2.5, true), false}},
                     3,
                     1,
                     1});
    // The tool wider than the gap between an outline and a circle drawn as 2000 short lines:
    // the raw offset round the outline crosses the circle's level curves thousands of times.
    std::vector<Point> fineCircle;
    for (int k = 0; k < 2000; ++k) {
        const double angle = 2 * kPi * k / 2000;
        fineCircle.push_back({60 + 10 * std::cos(angle), 10 + 10 * std::sin(angle)});
    }
    cases.push_back(
        {"outline beside a circle of short lines, a tool wider than the gap",
         {{Polygon({{0, 0}, {40, 0}, {40, 20}, {0, 20}}), true}, {Polygon(fineCircle), true}},
         12,
         2,
         1});
    cases.push_back({"island close to its hole's wall",
                     {{Circle({0, 0}, 30), false},
                      {Polygon({{-10, -10}, {27, -10}, {27, 10}, {-10, 10}}), true}},
                     2,
                     2,
                     1});
    // An island's sharp corner 3 mm from its hole's wall, drawn twice: a wall of no length
    // where the path round the hole must keep clear of the corner.
    cases.push_back(
        {"island with a corner drawn twice, close to its hole's wall",
         {{Circle({0, 0}, 30), false}, {Polygon({{-10, -10}, {27, 0}, {27, 0}, {-10, 10}}), true}},
         2,
         2,
         1});
    return cases;
}

TEST(Offset, AgreesWithClipperAndNeverGouges) {
    for (const OracleCase& c : OracleCases()) {
        SCOPED_TRACE(c.name);
        const FigureOffset ours = OffsetFigure(c.figure, c.distance);
        std::vector<Segment> ourSegments;
        for (const auto& path : ours.paths)
            ourSegments.insert(ourSegments.end(), path.begin(), path.end());
        const ClipperLib::Paths theirs = ClipperOffsetOf(c.figure, c.distance);
        EXPECT_EQ(ours.paths.size(), c.paths);
        EXPECT_EQ(theirs.size(), c.clipperPaths);
        const double hausdorff = HausdorffDistance(ourSegments, ClipperSegments(theirs));
        EXPECT_LT(hausdorff, kOracleAgreement);
        for (const FigureContour& contour : c.figure) {
            for (const Point p : Sampled(contour.segments, 0.05)) {
                ASSERT_GE(DistanceToSegments(ourSegments, p), c.distance - kGougeSlack)
                    << "gouge at (" << p.x << ", " << p.y << ")";
            }
        }
        for (std::size_t i = 0; i < ours.results.size(); ++i) {
            const OffsetCounts& n = ours.results[i].counts;
            EXPECT_LE(n.moves, n.Bound()) << "contour " << i;
            std::cout << "[ offset ] " << c.name << ", contour " << i + 1 << ": L " << n.lines
                      << " A " << n.arcs << " J " << n.rolledCorners << " X " << n.selfIntersections
                      << " moves " << n.moves << " bound " << n.Bound() << ", Hausdorff to Clipper "
                      << hausdorff << " mm\n";
            // No line where the contour had an arc.
            for (const OffsetPath& path : ours.results[i].paths) {
                for (const OffsetPiece& piece : path.pieces) {
                    if (piece.corner) continue;
                    EXPECT_EQ(piece.kind,
                              c.figure[i].segments[static_cast<std::size_t>(piece.source)].kind);
                }
            }
        }
    }
}

// Contours far finer than the tool: their raw offsets cross themselves once for every pair of
// stretches within the tool's reach, hundreds of thousands of times, and next to none of it is
// the tool's path. The path is still the exact one, and the crossings looked at about as many
// as the contour's segments.
TEST(Offset, ContoursFarFinerThanTheTool) {
    // A bar 200 mm long whose top edge is 1000 teeth 0.2 mm apart and 1 mm high, cut outside
    // with a tool of 20 mm: its path rolls round the tips.
    constexpr int kTeeth = 1000;
    std::vector<Point> comb = {{0, 0}, {200, 0}};
    for (int k = 0; k < kTeeth; ++k) {
        comb.push_back({200 - 0.2 * k, 20});
        comb.push_back({200 - 0.2 * k - 0.1, 21});
    }
    comb.push_back({0, 20});
    const FigureContour bar{Polygon(comb), true};
    const OffsetResult outside = OffsetContour(bar.segments, true, WasteSide(bar), 10);
    ASSERT_EQ(outside.paths.size(), 1u);
    EXPECT_TRUE(outside.paths[0].closed);
    EXPECT_LT(outside.counts.selfIntersections, bar.segments.size());
    EXPECT_LE(outside.counts.moves, outside.counts.Bound());
    std::cout << "[ offset ] comb of " << kTeeth << " teeth: X " << outside.counts.selfIntersections
              << " moves " << outside.counts.moves << " bound " << outside.counts.Bound() << "\n";
    const std::vector<Segment> path(outside.paths[0].pieces.begin(), outside.paths[0].pieces.end());
    EXPECT_LT(HausdorffDistance(path, ClipperSegments(ClipperOffsetOf({bar}, 10))),
              kOracleAgreement);
    const NearestSegments nearPath(path, 1.0);
    for (const Point p : Sampled(bar.segments, 0.05)) {
        ASSERT_GE(nearPath.DistanceTo(p), 10 - kGougeSlack)
            << "gouge at (" << p.x << ", " << p.y << ")";
    }

    // The same bar as a hole, too narrow for a tool of 30 mm.
    const OffsetResult inside =
        OffsetContour(bar.segments, true, WasteSide({bar.segments, false}), 15);
    EXPECT_TRUE(inside.paths.empty());
    EXPECT_LT(inside.counts.selfIntersections, bar.segments.size());
}

void ExpectSegment(const Segment& got, const Segment& expected) {
    EXPECT_EQ(got.kind, expected.kind);
    EXPECT_NEAR(got.start.x, expected.start.x, kExact);
    EXPECT_NEAR(got.start.y, expected.start.y, kExact);
    EXPECT_NEAR(got.end.x, expected.end.x, kExact);
    EXPECT_NEAR(got.end.y, expected.end.y, kExact);
    if (expected.kind == Segment::Kind::Arc) {
        EXPECT_NEAR(got.centre.x, expected.centre.x, kExact);
        EXPECT_NEAR(got.centre.y, expected.centre.y, kExact);
        EXPECT_NEAR(got.radius, expected.radius, kExact);
        EXPECT_EQ(got.clockwise, expected.clockwise);
    }
}

// Paths worked out by hand; each path's pieces from where the offset of the contour's first
// segment begins.
TEST(Offset, ExactPathsWorkedByHand) {
    struct Case {
        std::string name;
        std::vector<Segment> contour;
        bool closed;
        OffsetSide side;
        double distance;
        std::vector<std::vector<Segment>> expected;
    };
    const auto rectangle = Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    const std::vector<Case> cases = {
        {"rectangle outside: the corners rolled round",
         rectangle,
         true,
         OffsetSide::Right,
         2,
         {{LineSegment({0, -2}, {20, -2}), ArcSegment({20, 0}, 2, {20, -2}, {22, 0}, false),
           LineSegment({22, 0}, {22, 10}), ArcSegment({20, 10}, 2, {22, 10}, {20, 12}, false),
           LineSegment({20, 12}, {0, 12}), ArcSegment({0, 10}, 2, {0, 12}, {-2, 10}, false),
           LineSegment({-2, 10}, {-2, 0}), ArcSegment({0, 0}, 2, {-2, 0}, {0, -2}, false)}}},
        {"rectangle inside: the corners trimmed",
         rectangle,
         true,
         OffsetSide::Left,
         2,
         {{LineSegment({2, 2}, {18, 2}), LineSegment({18, 2}, {18, 8}),
           LineSegment({18, 8}, {2, 8}), LineSegment({2, 8}, {2, 2})}}},
        {"circle outside: concentric",
         Circle({0, 0}, 10),
         true,
         OffsetSide::Right,
         3,
         {{ArcSegment({0, 0}, 13, {13, 0}, {-13, 0}, false),
           ArcSegment({0, 0}, 13, {-13, 0}, {13, 0}, false)}}},
        {"circle inside",
         Circle({0, 0}, 10),
         true,
         OffsetSide::Left,
         3,
         {{ArcSegment({0, 0}, 7, {7, 0}, {-7, 0}, false),
           ArcSegment({0, 0}, 7, {-7, 0}, {7, 0}, false)}}},
        {"hole smaller than the tool", Circle({0, 0}, 2), true, OffsetSide::Left, 3, {}},
        {"hole as wide as the tool: a point, not a path",
         Circle({0, 0}, 3),
         true,
         OffsetSide::Left,
         3,
         {}},
        {"slot narrower than the tool", Slot(0, 20, 0, 5), true, OffsetSide::Left, 3, {}},
        {"open line to its left",
         {LineSegment({0, 0}, {10, 0})},
         false,
         OffsetSide::Left,
         1,
         {{LineSegment({0, 1}, {10, 1})}}},
        {"open corner, outer side rolled",
         {LineSegment({0, 0}, {10, 0}), LineSegment({10, 0}, {10, 10})},
         false,
         OffsetSide::Right,
         1,
         {{LineSegment({0, -1}, {10, -1}), ArcSegment({10, 0}, 1, {10, -1}, {11, 0}, false),
           LineSegment({11, 0}, {11, 10})}}},
        {"open corner, inner side trimmed",
         {LineSegment({0, 0}, {10, 0}), LineSegment({10, 0}, {10, 10})},
         false,
         OffsetSide::Left,
         1,
         {{LineSegment({0, 1}, {9, 1}), LineSegment({9, 1}, {9, 10})}}},
        {"tangent line and arc: no corner",
         {LineSegment({0, 0}, {10, 0}), ArcSegment({10, 5}, 5, {10, 0}, {15, 5}, false)},
         false,
         OffsetSide::Right,
         1,
         {{LineSegment({0, -1}, {10, -1}), ArcSegment({10, 5}, 6, {10, -1}, {16, 5}, false)}}},
        {"fillet wider than the tool keeps its arc, concentric",
         RoundedPolygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {5, 5, 5, 5}),
         true,
         OffsetSide::Left,
         2,
         {{ArcSegment({5, 5}, 3, {5, 2}, {2, 5}, true)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OffsetResult result = OffsetContour(c.contour, c.closed, c.side, c.distance);
        ASSERT_EQ(result.paths.size(), c.expected.size());
        for (std::size_t p = 0; p < c.expected.size(); ++p) {
            const OffsetPath& path = result.paths[p];
            EXPECT_EQ(path.closed, c.closed);
            if (c.name.rfind("fillet", 0) == 0) {
                // The first rounded corner's offset, wherever the path begins.
                bool found = false;
                for (const OffsetPiece& piece : path.pieces) {
                    if (piece.kind == Segment::Kind::Arc &&
                        Distance(piece.centre, {5, 5}) < kExact) {
                        ExpectSegment(piece, ::kopa::tools::Reversed(c.expected[p][0]));
                        found = true;
                    }
                }
                EXPECT_TRUE(found);
                EXPECT_EQ(path.pieces.size(), 8u);
                continue;
            }
            ASSERT_EQ(path.pieces.size(), c.expected[p].size());
            // Closed paths may begin at another piece: find the expected first one.
            std::size_t first = 0;
            while (c.closed && first < path.pieces.size() &&
                   Distance(path.pieces[first].start, c.expected[p][0].start) > kExact) {
                ++first;
            }
            ASSERT_LT(first, path.pieces.size());
            for (std::size_t k = 0; k < c.expected[p].size(); ++k) {
                ExpectSegment(path.pieces[(first + k) % path.pieces.size()], c.expected[p][k]);
            }
        }
    }
}

// Where the tool cannot go it is said, with the place.
TEST(Offset, SaysWhereTheToolCannotGo) {
    // An outline with a notch 4 mm wide and 5 deep in its bottom edge, cut outside with a tool
    // of 6 mm: the notch is out of reach, its sides (touched only at their mouths) and floor.
    const auto notched =
        Polygon({{0, 0}, {10, 0}, {10, 5}, {14, 5}, {14, 0}, {30, 0}, {30, 20}, {0, 20}});
    const OffsetResult outside = OffsetContour(notched, true, OffsetSide::Right, 3);
    ASSERT_EQ(outside.paths.size(), 1u);
    ASSERT_EQ(outside.unreached.size(), 1u);
    EXPECT_NEAR(outside.unreached[0].from.x, 10, kExact);
    EXPECT_NEAR(outside.unreached[0].from.y, 0, kExact);
    EXPECT_NEAR(outside.unreached[0].to.x, 14, kExact);
    EXPECT_NEAR(outside.unreached[0].to.y, 0, kExact);

    // A wide notch is reached: its corners left round are no fault.
    const auto wide =
        Polygon({{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 0}, {30, 0}, {30, 20}, {0, 20}});
    EXPECT_TRUE(OffsetContour(wide, true, OffsetSide::Right, 3).unreached.empty());
    // Nor is a fillet smaller than the tool, which it leaves round too.
    const auto filleted = RoundedPolygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {1, 1, 1, 1});
    EXPECT_TRUE(OffsetContour(filleted, true, OffsetSide::Left, 3).unreached.empty());

    // A hole with a neck the tool cannot pass: two paths, split at the neck's mouths, where
    // the rolled corners of the neck's two walls cross (3 mm from both corners, 2 mm apart).
    const auto neck = TwoRoomsAndACorridor();
    const OffsetResult inside = OffsetContour(neck, true, OffsetSide::Left, 3);
    ASSERT_EQ(inside.paths.size(), 2u);
    EXPECT_TRUE(inside.paths[0].closed && inside.paths[1].closed);
    ASSERT_EQ(inside.splits.size(), 2u);
    for (const Point at : inside.splits) {
        EXPECT_NEAR(at.y, 10, kExact);
        const double mouth = 20 - std::sqrt(5.0);
        EXPECT_TRUE(std::fabs(at.x - mouth) < kExact || std::fabs(at.x - (50 - mouth)) < kExact);
    }
    ASSERT_EQ(inside.unreached.size(), 2u);  // the neck's two walls
    EXPECT_NEAR(inside.unreached[0].from.x, 20, kExact);
    EXPECT_NEAR(inside.unreached[0].to.x, 30, kExact);

    // An island 3 mm from its hole's wall, a tool of 4 mm: the paths round the hole and the
    // island open where they would pass between, and each says so.
    const auto hole = Circle({0, 0}, 30);
    const auto island = Polygon({{-10, -10}, {27, -10}, {27, 10}, {-10, 10}});
    const OffsetResult inHole = OffsetContour(hole, true, OffsetSide::Left, 2, {island});
    ASSERT_EQ(inHole.paths.size(), 1u);
    EXPECT_FALSE(inHole.paths[0].closed);
    const double meet = std::sqrt(28.0 * 28.0 - 12.0 * 12.0);
    ASSERT_EQ(inHole.splits.size(), 2u);
    EXPECT_NEAR(inHole.splits[0].x, meet, kExact);
    EXPECT_NEAR(std::fabs(inHole.splits[0].y), 12, kExact);
}

}  // namespace
}  // namespace kopa::tools
