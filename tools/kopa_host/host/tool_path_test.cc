#include "kopa_host/host/tool_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "contours/piece_geometry.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {
namespace {

PathShape Cut(Point from, Point to, int pen = 1) { return {LineShape(from, to), pen}; }

std::string Text(Point p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", p.x, p.y);
    return text;
}

DepthNote Note(Point at, double depth) {
    DepthNote note;
    note.at = at;
    note.depth = depth;
    note.utf8 = "0," + std::to_string(static_cast<int>(depth));
    return note;
}

// Under -Z kopa ends a contour where a rapid move or another pen follows, and looks for each
// one's note at the end of its last move: a note on the drawing's contour is written there
// for each of them.
TEST(PlanToolPath, WritesANoteWhereKopaLooksForItAtTheEndOfEveryRunOfCuts) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}),
                      Cut({10, 0}, {20, 0}, 2),
                      {LineShape({20, 0}, {30, 0}), 2, PathRole::Rapid},
                      Cut({30, 0}, {40, 0}, 2),
                      {ArcShape({50, 0}, 10, 180, 270), 2}};
    drawing.depthNotes = {Note({5, 0}, -3)};
    const ToolPath path = PlanToolPath(drawing, {});
    std::string places;
    for (const DepthNote& note : path.depthNotes) places += Text(note.at) + " ";
    // The first pen's run, the second pen's up to the rapid move, and the last run, which
    // ends with an arc: its note stands on the centre.
    EXPECT_EQ(places, "(10, 0) (20, 0) (50, 0) ");
    EXPECT_TRUE(path.warnings.empty());
    EXPECT_EQ(path.contours.size(), 1u);
    EXPECT_EQ(path.ElementCount(), 5u + 3u);
}

TEST(PlanToolPath, SaysWhichNotesItCannotGiveAContour) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}), Cut({10, 0}, {10, 10}), Cut({20, 0}, {30, 0})};
    drawing.depthNotes = {Note({10, 0}, -1), Note({10, 5}, -2), Note({50, 50}, -3)};
    const ToolPath path = PlanToolPath(drawing, {});
    ASSERT_EQ(path.warnings.size(), 2u);
    EXPECT_EQ(path.warnings[0],
              "the depth note \"0,-2\" at (10.000, 5.000) is the second on contour 1: kopa "
              "takes the first");
    EXPECT_EQ(path.warnings[1],
              "the depth note \"0,-3\" at (50.000, 50.000) stands on no contour of the path and "
              "on no arc's centre");
    // Where it stands, for all it may be worth.
    EXPECT_EQ(Text(path.depthNotes.back().at), "(50, 50)");
}

// --depth gives every contour that cuts a note, closed or open, unless one is drawn on it;
// a run of rapid lines alone is no contour to cut.
TEST(PlanToolPath, GivesEveryCutContourWithoutADrawnNoteTheDepthOfTheCommandLine) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}),   Cut({10, 0}, {10, 10}),
                      Cut({10, 10}, {0, 10}), Cut({0, 10}, {0, 0}),
                      Cut({20, 0}, {30, 0}),  {LineShape({40, 0}, {50, 0}), 1, PathRole::Rapid}};
    drawing.depthNotes = {Note({5, 0}, -3)};
    ToolPathOptions options;
    options.unnotedDepth = DepthNote{{}, 1, -4, "1,-4"};
    const ToolPath path = PlanToolPath(drawing, options);
    std::string notes;
    for (const DepthNote& note : path.depthNotes) {
        notes += Text(note.at) + " " + Text({note.startHeight, note.depth}) + " ";
    }
    // The drawn note first, where its square ends; then the line's, where its cut ends.
    EXPECT_EQ(notes, "(0, 0) (0, -3) (30, 0) (1, -4) ");
    EXPECT_TRUE(path.warnings.empty());
}

TEST(PlanToolPath, KeepsFullCirclesOutOfThePathAndTheCount) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}), {CircleShape({5, 5}, 2), 1}};
    const ToolPath path = PlanToolPath(drawing, {});
    ASSERT_EQ(path.shapes.size(), 2u);
    EXPECT_TRUE(path.shapes.back().shape.wholeCircle);
    EXPECT_EQ(path.ElementCount(), 1u);
    EXPECT_EQ(path.rapidLines, 0u);
}

// An arc whose angles are equal, or a whole turn apart, is a full circle to kopa: cut as two
// halves, never taken for an arc of no length.
TEST(PlanToolPath, CutsAnArcOfAWholeTurnAsTwoHalves) {
    for (const double end : {30.0, 390.0}) {
        Drawing drawing;
        drawing.shapes = {{ArcShape({0, 0}, 5, 30, end), 1}};
        const ToolPath path = PlanToolPath(drawing, {});
        EXPECT_EQ(path.zeroLength, 0u);
        double sweep = 0;
        for (const PathShape& shape : path.shapes) {
            if (shape.role == PathRole::Rapid) continue;
            EXPECT_EQ(shape.shape.segment.kind, Segment::Kind::Arc);
            const ArcDegrees degrees = CounterClockwiseDegrees(shape.shape.segment);
            sweep += std::fmod(degrees.end - degrees.start + 360, 360);
        }
        EXPECT_NEAR(sweep, 360, 1e-9);
    }
}

// A plate 40 × 30 with a hole of 10 mm: with a tool of 6 mm the outline's path runs 3 mm
// outside it and the hole's 3 mm inside, each the way climb milling with M03 cuts: the wall
// on the tool's right, so outside clockwise and inside counter-clockwise, whatever the
// nesting; conventional the reverse; on the line the nesting rule of today.
TEST(PlanToolPath, CutsOutlinesOutsideAndHolesInsideTheWayTheSideAsks) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {40, 0}),
                      Cut({40, 0}, {40, 30}),
                      Cut({40, 30}, {0, 30}),
                      Cut({0, 30}, {0, 0}),
                      {CircleShape({20, 15}, 5), 1}};
    drawing.shapes.back().shape = ArcShape({20, 15}, 5, 0, 360);
    struct Case {
        const char* name;
        ToolSide side;
        CutDirection direction;
        double allowance;
        // The extents of the hole's and the outline's paths, and whether each runs clockwise.
        Bounds hole;
        bool holeClockwise;
        Bounds outline;
        bool outlineClockwise;
    };
    const Case cases[] = {
        {"auto, climb",
         ToolSide::Auto,
         CutDirection::Climb,
         0,
         {18, 13, 22, 17, false},
         false,
         {-3, -3, 43, 33, false},
         true},
        {"auto, conventional",
         ToolSide::Auto,
         CutDirection::Conventional,
         0,
         {18, 13, 22, 17, false},
         true,
         {-3, -3, 43, 33, false},
         false},
        {"allowance: the part larger, the hole smaller",
         ToolSide::Auto,
         CutDirection::Climb,
         0.5,
         {18.5, 13.5, 21.5, 16.5, false},
         false,
         {-3.5, -3.5, 43.5, 33.5, false},
         true},
        {"everything outside: the hole's path outside it, still clockwise",
         ToolSide::Outside,
         CutDirection::Climb,
         0,
         {12, 7, 28, 23, false},
         true,
         {-3, -3, 43, 33, false},
         true},
        {"everything inside",
         ToolSide::Inside,
         CutDirection::Climb,
         0,
         {18, 13, 22, 17, false},
         false,
         {3, 3, 37, 27, false},
         false},
        {"on the line: the nesting rule",
         ToolSide::On,
         CutDirection::Climb,
         0,
         {15, 10, 25, 20, false},
         false,
         {0, 0, 40, 30, false},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolPathOptions options;
        options.toolSide.toolDiameter = 6;
        options.toolSide.side = c.side;
        options.toolSide.allowance = c.allowance;
        options.direction = c.direction;
        const ToolPath path = PlanToolPath(drawing, options);
        EXPECT_TRUE(path.warnings.empty());
        ASSERT_EQ(path.contours.size(), 2u);
        // The hole first, then the outline; each one's pieces after its rapid line.
        std::vector<std::vector<Piece>> contours(1);
        for (std::size_t i = 1; i < path.shapes.size(); ++i) {
            if (path.shapes[i].role == PathRole::Rapid) {
                contours.emplace_back();
                continue;
            }
            Piece piece;
            static_cast<Segment&>(piece) = path.shapes[i].shape.segment;
            if (path.shapes[i].shape.segment.kind == Segment::Kind::Arc) {
                // The host's arcs run counter-clockwise: which way the path runs is in its ends.
                const Point a = contours.back().empty() ? path.contours[contours.size() - 1].entry
                                                        : contours.back().back().end;
                if (Distance(a, piece.start) > 1e-6) piece = Reversed(piece);
            }
            contours.back().push_back(piece);
        }
        ASSERT_EQ(contours.size(), 2u);
        const Bounds expected[] = {c.hole, c.outline};
        const bool clockwise[] = {c.holeClockwise, c.outlineClockwise};
        for (std::size_t k = 0; k < 2; ++k) {
            Contour contour;
            contour.closed = true;
            contour.pieces = contours[k];
            const Bounds got = ContourBounds(contour);
            EXPECT_NEAR(got.minX, expected[k].minX, 1e-6) << k;
            EXPECT_NEAR(got.minY, expected[k].minY, 1e-6) << k;
            EXPECT_NEAR(got.maxX, expected[k].maxX, 1e-6) << k;
            EXPECT_NEAR(got.maxY, expected[k].maxY, 1e-6) << k;
            EXPECT_EQ(SignedArea(contour) < 0, clockwise[k]) << k;
        }
    }
}

// The note drawn on a contour is written where kopa looks for it on the path that replaces
// the contour; a hole the tool does not fit is said, and its note with it.
TEST(PlanToolPath, PutsTheDrawnNotesOnTheToolsPathAndSaysWhatItCannotCut) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {40, 0}),
                      Cut({40, 0}, {40, 30}),
                      Cut({40, 30}, {0, 30}),
                      Cut({0, 30}, {0, 0}),
                      {ArcShape({10, 10}, 2, 0, 360), 1}};
    drawing.depthNotes = {Note({40, 10}, -3), Note({12, 10}, -2)};
    ToolPathOptions options;
    options.toolSide.toolDiameter = 6;
    const ToolPath path = PlanToolPath(drawing, options);
    ASSERT_EQ(path.warnings.size(), 1u);
    EXPECT_EQ(path.warnings[0],
              "the hole 4.000 × 4.000 mm at (8.000, 8.000) is smaller than the tool of 6.000 mm: "
              "not cut");
    ASSERT_EQ(path.contours.size(), 1u);
    // Where kopa looks: the end of the path's last move, or its centre when it is an arc;
    // the hole's note has no path to go to.
    ASSERT_EQ(path.depthNotes.size(), 1u);
    const Shape& last = path.shapes.back().shape;
    const Point expected =
        last.segment.kind == Segment::Kind::Arc ? last.segment.centre : last.segment.end;
    EXPECT_EQ(Text(path.depthNotes[0].at), Text(expected));
    EXPECT_EQ(path.depthNotes[0].depth, -3);
}

// Without a tool every contour is cut on its line, and options that need one say so.
// A tool beside the line goes round closed contours: the figures whose lines cross, touch or
// meet in T's are cut by their outlines, those of one closed contour clear of itself and
// those that enclose nothing as drawn, and nothing changes without a tool, on the line, or
// for a pen without one.
TEST(PlanToolPath, CutsTheFiguresOfCrossingLinesByTheirOutlinesWhereTheToolGoesRound) {
    auto square = [](double x, double y, double size, int pen = 1) {
        return std::vector<PathShape>{
            Cut({x, y}, {x + size, y}, pen), Cut({x + size, y}, {x + size, y + size}, pen),
            Cut({x + size, y + size}, {x, y + size}, pen), Cut({x, y + size}, {x, y}, pen)};
    };
    auto joined = [](std::vector<std::vector<PathShape>> parts) {
        std::vector<PathShape> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<PathShape> shapes;
        ToolSide side;
        bool penOneOnly;  // the tool from pen 1's section n2 instead of --tool-diameter
        std::size_t figures;
        std::size_t outlines;
    };
    const std::vector<Case> cases = {
        {"a square", square(0, 0, 20), ToolSide::Auto, false, 0, 0},
        {"a square with a square apart", joined({square(0, 0, 20), square(30, 0, 5)}),
         ToolSide::Auto, false, 0, 0},
        {"two squares that cross", joined({square(0, 0, 20), square(10, 10, 20)}), ToolSide::Auto,
         false, 1, 1},
        {"a square with a line across", joined({square(0, 0, 20), {Cut({-5, 10}, {25, 10})}}),
         ToolSide::Outside, false, 1, 1},
        {"a square with a stem in a T", joined({square(0, 0, 20), {Cut({10, 20}, {10, 30})}}),
         ToolSide::Auto, false, 1, 1},
        {"a bow tie",
         {Cut({0, 0}, {20, 20}), Cut({20, 20}, {20, 0}), Cut({20, 0}, {0, 20}),
          Cut({0, 20}, {0, 0})},
         ToolSide::Inside,
         false,
         1,
         2},
        {"an open cross",
         {Cut({0, 10}, {20, 10}), Cut({10, 0}, {10, 20})},
         ToolSide::Auto,
         false,
         0,
         0},
        {"on the line", joined({square(0, 0, 20), square(10, 10, 20)}), ToolSide::On, false, 0, 0},
        {"a pen without a tool", joined({square(0, 0, 20, 2), square(10, 10, 20, 2)}),
         ToolSide::Auto, true, 0, 0},
        {"the pen with the tool",
         joined(
             {square(0, 0, 20, 2), square(10, 10, 20, 2), square(50, 0, 20), square(60, 10, 20)}),
         ToolSide::Auto, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing;
        drawing.shapes = c.shapes;
        ToolPathOptions options;
        options.toolSide.side = c.side;
        if (c.penOneOnly) {
            options.toolSide.penToolDiameters = {{1, 2.0}};
        } else {
            options.toolSide.toolDiameter = 2;
        }
        const ToolPath path = PlanToolPath(drawing, options);
        EXPECT_EQ(path.figuresOutlined, c.figures);
        EXPECT_EQ(path.outlineCount, c.outlines);
        EXPECT_EQ(path.outlinePieces.empty(), c.outlines == 0);
        // Without a tool nothing is outlined.
        const ToolPath drawn = PlanToolPath(drawing, {});
        EXPECT_EQ(drawn.figuresOutlined, 0U);
        EXPECT_TRUE(drawn.outlinePieces.empty());
    }
}

TEST(PlanToolPath, SaysThatTheSideNeedsATool) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}), Cut({10, 0}, {10, 10}), Cut({10, 10}, {0, 0})};
    ToolPathOptions options;
    options.toolSide.side = ToolSide::Inside;
    const ToolPath path = PlanToolPath(drawing, options);
    ASSERT_EQ(path.warnings.size(), 1u);
    EXPECT_EQ(path.warnings[0],
              "no tool diameter given (--tool-diameter, or a pen's section n2): --side and "
              "--allowance do nothing, the contours are cut on their line");
    EXPECT_EQ(Text(path.shapes[0].shape.segment.start), "(0, 0)");
}

// An island 3 mm from its hole's wall, a tool of 4 mm: the paths round the hole and round the
// island open where they would pass between, each piece cut the way climb milling cuts it,
// the wall on the tool's right, and said.
TEST(PlanToolPath, CutsThePiecesOfAPathThatComesApartWithTheWallOnTheToolsRight) {
    Drawing drawing;
    drawing.shapes = {{ArcShape({0, 0}, 40, 0, 360), 1}, {ArcShape({0, 0}, 30, 0, 360), 1},
                      Cut({-10, -10}, {27, -10}),        Cut({27, -10}, {27, 10}),
                      Cut({27, 10}, {-10, 10}),          Cut({-10, 10}, {-10, -10})};
    ToolPathOptions options;
    options.toolSide.toolDiameter = 4;
    const ToolPath path = PlanToolPath(drawing, options);
    ASSERT_EQ(path.warnings.size(), 3u);
    EXPECT_EQ(path.warnings[0],
              "the path of the tool of 4.000 mm round the hole 60.000 × 60.000 mm at (-30.000, "
              "-30.000) opens where walls are closer than the tool, at (25.298, 12.000) and "
              "(25.298, -12.000): cut as an open path");
    EXPECT_EQ(path.warnings[1],
              "the tool of 4.000 mm cannot reach the wall of the contour 37.000 × 20.000 mm at "
              "(-10.000, -10.000) from (27.000, -10.000) on: a slot or gap narrower than the "
              "tool, left uncut");
    EXPECT_EQ(path.warnings[2],
              "the path of the tool of 4.000 mm round the contour 37.000 × 20.000 mm at "
              "(-10.000, -10.000) opens where walls are closer than the tool, at (25.298, "
              "12.000) and (25.298, -12.000): cut as an open path");
    // Every cutting move but the outline's: the wall 2 mm to the right of the tool.
    const std::vector<Segment> walls = {
        ArcShape({0, 0}, 30, 0, 180).segment, ArcShape({0, 0}, 30, 180, 360).segment,
        LineSegment({-10, -10}, {27, -10}),   LineSegment({27, -10}, {27, 10}),
        LineSegment({27, 10}, {-10, 10}),     LineSegment({-10, 10}, {-10, -10})};
    std::size_t looked = 0;
    Point tool = options.start;
    for (const PathShape& shape : path.shapes) {
        Segment move = shape.shape.segment;
        if (Distance(move.start, tool) > Distance(move.end, tool)) move = Reversed(move);
        tool = move.end;
        if (shape.role == PathRole::Rapid ||
            (move.kind == Segment::Kind::Arc && move.radius > 41)) {
            continue;
        }
        // Halfway along the move, a step to its right.
        Point along = Difference(move.end, move.start);
        Point middle = Sum(move.start, Scaled(along, 0.5));
        if (move.kind == Segment::Kind::Arc) {
            const Point u = Unit(Difference(Sum(move.start, move.end), Scaled(move.centre, 2)));
            middle = Sum(move.centre, Scaled(u, move.radius));
            if (ArcSweepDegrees(move.centre, move.start, move.end, move.clockwise) > 180)
                middle = Difference(Scaled(move.centre, 2), middle);
            const Point radial = Difference(middle, move.centre);
            along = move.clockwise ? Point{radial.y, -radial.x} : LeftNormal(radial);
        }
        const Point right = Scaled(Unit(Point{along.y, -along.x}), 2);
        const Point probe = Sum(middle, right);
        double nearest = HUGE_VAL;
        for (const Segment& wall : walls) {
            Piece piece;
            static_cast<Segment&>(piece) = wall;
            nearest = std::min(nearest, NearestOnPiece(piece, probe).distance);
        }
        EXPECT_LT(nearest, 1e-6) << Text(middle);
        ++looked;
    }
    EXPECT_GT(looked, 4u);
}

}  // namespace
}  // namespace kopa::tools
