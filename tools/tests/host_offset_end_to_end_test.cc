// kopa-host end to end with a tool diameter: the program's path, read back by kopa-view's
// reader, runs at the tool's radius from the drawn walls everywhere (never nearer: no gouge),
// outside the outline and inside the holes, each the way climb milling cuts, at the depth of
// the note drawn on its contour; what the tool cannot cut is said.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/plane_vector.h"
#include "geometry/segment.h"
#include "nc_read/nc_program.h"
#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

// The program's numbers are thousandths, its arc centres rounded as well.
constexpr double kProgramRounding = 0.002;
constexpr double kSampleSpacing = 0.1;  // mm along the cutting moves

// A plate 100 × 60, its top right corner rounded with a radius of 8, a round hole, a
// square hole and a small round hole.
DxfBuilder Plate() {
    const double quarterBulge = std::tan(kPi / 8);
    DxfBuilder drawing;
    drawing.LwPolyline({{0, 0}, {100, 0}, {100, 52, quarterBulge}, {92, 60}, {0, 60}}, true, kPen1)
        .Circle(80, 30, 5, kPen1)
        .LwPolyline({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, true, kPen1)
        .Circle(50, 45, 4, kPen1);
    return drawing;
}

// The same walls, drawn here by hand.
std::vector<Segment> PlateWalls() {
    auto circle = [](Point c, double r) {
        return std::vector<Segment>{ArcSegment(c, r, {c.x + r, c.y}, {c.x - r, c.y}, false),
                                    ArcSegment(c, r, {c.x - r, c.y}, {c.x + r, c.y}, false)};
    };
    std::vector<Segment> walls = {LineSegment({0, 0}, {100, 0}),
                                  LineSegment({100, 0}, {100, 52}),
                                  ArcSegment({92, 52}, 8, {100, 52}, {92, 60}, false),
                                  LineSegment({92, 60}, {0, 60}),
                                  LineSegment({0, 60}, {0, 0}),
                                  LineSegment({10, 10}, {20, 10}),
                                  LineSegment({20, 10}, {20, 20}),
                                  LineSegment({20, 20}, {10, 20}),
                                  LineSegment({10, 20}, {10, 10})};
    for (const auto& hole : {circle({80, 30}, 5), circle({50, 45}, 4)}) {
        walls.insert(walls.end(), hole.begin(), hole.end());
    }
    return walls;
}

double DistanceToWalls(const std::vector<Segment>& walls, Point p) {
    double nearest = HUGE_VAL;
    for (const Segment& wall : walls) {
        if (wall.kind == Segment::Kind::Line) {
            const Point run = Difference(wall.end, wall.start);
            const double share =
                std::clamp(Dot(Difference(p, wall.start), run) / Dot(run, run), 0.0, 1.0);
            nearest = std::min(nearest, Distance(p, Sum(wall.start, Scaled(run, share))));
            continue;
        }
        // Within the arc's sweep the radial distance, else the nearer end.
        const double toEnds = std::min(Distance(p, wall.start), Distance(p, wall.end));
        const double swept = ArcSweepDegrees(wall.centre, wall.start, p, wall.clockwise);
        const double radial = std::fabs(Distance(p, wall.centre) - wall.radius);
        const double sweep = ArcSweepDegrees(wall.centre, wall.start, wall.end, wall.clockwise);
        nearest = std::min(nearest, swept <= sweep ? radial : toEnds);
    }
    return nearest;
}

// The cut contours of a program: the points along each run of cutting moves between
// rapid moves, and the deepest Z of the run.
struct CutRun {
    std::vector<Point> points;
    double deepest = 0;

    double SignedArea() const {
        double area = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            area += Cross(points[i], points[(i + 1) % points.size()]) / 2;
        }
        return area;
    }
    Point Centre() const {
        Bounds bounds;
        for (const Point p : points) bounds.Add(p);
        return {std::round((bounds.minX + bounds.maxX) * 5) / 10,
                std::round((bounds.minY + bounds.maxY) * 5) / 10};
    }
};

std::vector<CutRun> CutRuns(const std::string& text) {
    std::vector<CutRun> runs(1);
    for (const NcMove& move : ReadNcProgram(text, NumberForm::Thousandths).moves) {
        if (move.kind == MoveKind::Rapid) {
            if (Distance(move.from, move.to) > 0 && !runs.back().points.empty())
                runs.emplace_back();
            continue;
        }
        if (Distance(move.from, move.to) == 0 && !IsArc(move.kind)) continue;  // a plunge
        if (!std::isnan(move.zTo)) runs.back().deepest = std::min(runs.back().deepest, move.zTo);
        const bool clockwise = move.kind == MoveKind::ArcClockwise;
        const double radius = Distance(move.centre, move.from);
        const double sweep =
            IsArc(move.kind) ? ArcSweepDegrees(move.centre, move.from, move.to, clockwise) : 0;
        const double length =
            IsArc(move.kind) ? radius * sweep * kPi / 180 : Distance(move.from, move.to);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / kSampleSpacing)));
        const double start = DirectionDegrees(move.centre, move.from);
        for (int k = 1; k <= steps; ++k) {
            const double share = static_cast<double>(k) / steps;
            if (!IsArc(move.kind)) {
                runs.back().points.push_back(
                    Sum(move.from, Scaled(Difference(move.to, move.from), share)));
                continue;
            }
            const double degrees = (start + (clockwise ? -sweep : sweep) * share) * kPi / 180;
            runs.back().points.push_back({move.centre.x + radius * std::cos(degrees),
                                          move.centre.y + radius * std::sin(degrees)});
        }
    }
    if (runs.back().points.empty()) runs.pop_back();
    return runs;
}

class HostOffset : public HostFixture {};

TEST_F(HostOffset, CutsAtTheToolsRadiusFromEveryWallOutsideTheOutlineAndInsideTheHoles) {
    // The plate grown by d: its sharp corners rounded by d, its round one by 8 + d.
    auto grown = [](double d) {
        const double corner = 1 - kPi / 4;  // of a square, what a quarter circle leaves
        return (100 + 2 * d) * (60 + 2 * d) - (8 + d) * (8 + d) * corner - 3 * d * d * corner;
    };
    const struct {
        const char* name;
        std::vector<std::string> options;
        double distance;       // of every point of the cut from the nearest wall
        double outlineArea;    // of the outline's path, as cut: negative clockwise
        double roundHoleArea;  // of the round hole's path
    } cases[] = {
        {"climb", {"--tool-diameter", "6"}, 3, -grown(3), kPi * 2 * 2},
        {"conventional",
         {"--tool-diameter", "6", "--direction", "conventional"},
         3,
         grown(3),
         -kPi * 2 * 2},
        {"an allowance of 0.5 mm",
         {"--tool-diameter", "6", "--allowance", "0.5"},
         3.5,
         -grown(3.5),
         kPi * 1.5 * 1.5},
    };
    const std::vector<Segment> walls = PlateWalls();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--", "part.nc"});
        const ProcessResult run = Host(Plate(), arguments);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        ViewChecked("part.nc");
        const std::vector<CutRun> runs = CutRuns(Program("part.nc"));
        ASSERT_EQ(runs.size(), 4u);
        for (const CutRun& cut : runs) {
            for (const Point p : cut.points) {
                ASSERT_NEAR(DistanceToWalls(walls, p), c.distance, kProgramRounding)
                    << "(" << p.x << ", " << p.y << ")";
            }
            const Point centre = cut.Centre();
            if (centre.x == 50 && centre.y == 30) {
                EXPECT_NEAR(cut.SignedArea(), c.outlineArea, 0.05);
            } else if (centre.x == 80 && centre.y == 30) {
                EXPECT_NEAR(cut.SignedArea(), c.roundHoleArea, 0.05);
            } else {
                EXPECT_EQ(cut.SignedArea() > 0, c.roundHoleArea > 0);
            }
        }
    }
}

// A note drawn on a contour gives the depth of the path that replaces it.
TEST_F(HostOffset, CutsEachToolPathToTheDepthOfTheNoteDrawnOnItsContour) {
    const DxfStyle depth{"DEPTH", 7, ""};
    DxfBuilder drawing = Plate();
    // Each on the drawn wall, where the tool's path does not pass.
    drawing.Text(0, 30, 2.5, "0,-2", depth)
        .Text(85, 30, 2.5, "0,-3", depth)
        .Text(20, 15, 2.5, "0,-4", depth)
        .Text(50, 49, 2.5, "0,-5", depth);
    const ProcessResult run = Host(drawing, {"--tool-diameter", "6", "--", "-Z", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    std::string depths;
    for (const CutRun& cut : CutRuns(Program("part.nc"))) {
        char text[64];
        std::snprintf(text, sizeof text, "(%g, %g) %g", cut.Centre().x, cut.Centre().y,
                      cut.deepest);
        if (!depths.empty()) depths += " | ";
        depths += text;
    }
    EXPECT_EQ(depths, "(15, 15) -4 | (50, 45) -5 | (80, 30) -3 | (50, 30) -2");
    ViewChecked("part.nc");
}

// What the tool cannot cut is said with its place, and the rest is cut.
TEST_F(HostOffset, SaysWhereTheToolCannotGo) {
    DxfBuilder slotted = Plate();
    // A slot 5 mm wide in the plate, and a notch 4 mm wide in a second part's edge.
    slotted.LwPolyline({{30, 25}, {40, 25}, {40, 30}, {30, 30}}, true, kPen1)
        .LwPolyline(
            {{120, 0}, {130, 0}, {130, 5}, {134, 5}, {134, 0}, {150, 0}, {150, 20}, {120, 20}},
            true, kPen1);
    const ProcessResult run = Host(slotted, {"--tool-diameter", "9", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: the hole 8.000 × 8.000 mm at (46.000, 41.000) is smaller than the tool "
              "of 9.000 mm: not cut\n"
              "kopa-host: the hole 10.000 × 5.000 mm at (30.000, 25.000) is smaller than the "
              "tool of 9.000 mm: not cut\n"
              "kopa-host: the tool of 9.000 mm cannot reach the wall of the contour 30.000 × "
              "20.000 mm at (120.000, 0.000) from (130.000, 0.000) on: a slot or gap narrower "
              "than the tool, left uncut\n");
    EXPECT_EQ(CutRuns(Program("part.nc")).size(), 4u);
    ViewChecked("part.nc");
}

// A pen's section n2 gives its tool; --tool-diameter stands over it for every pen.
TEST_F(HostOffset, TakesThePensToolFromSectionTwoOfItsMachiningInformation) {
    folder_.Write("kopa.cfg", MachiningInformationFile() + "##12##\r\n{\r\n6\r\n}\r\n");
    const ProcessResult fromPen = Host(Plate(), {"--", "pen.nc"});
    ASSERT_EQ(fromPen.status, 0) << fromPen.out << fromPen.err;
    const ProcessResult given = Host(Plate(), {"--tool-diameter", "6", "--", "given.nc"});
    ASSERT_EQ(given.status, 0) << given.out << given.err;
    EXPECT_EQ(Program("pen.nc"), Program("given.nc"));
    const ProcessResult over = Host(Plate(), {"--tool-diameter", "4", "--", "over.nc"});
    ASSERT_EQ(over.status, 0) << over.out << over.err;
    const std::vector<Segment> walls = PlateWalls();
    for (const CutRun& cut : CutRuns(Program("over.nc"))) {
        for (const Point p : cut.points) {
            ASSERT_NEAR(DistanceToWalls(walls, p), 2, kProgramRounding);
        }
    }
}

}  // namespace
}  // namespace kopa::tools::testing
