// kopa-host end to end on the path it writes: every curve of a drawing as lines and arcs
// within the curve tolerance of the true curve, the contours in the order and direction a
// machinist would cut them, joined by rapid lines into a path kopa follows without a break,
// depth notes found after the reordering, and the drawing's likely faults reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "nc_read/nc_program.h"
#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

// Drives kopa-host over small drawings built in code and measures what comes out instead of
// comparing whole files. Two readers turn the output into geometry: ReadWrittenPath takes the
// exchange file apart into lines and arcs, which the distance functions hold against a true curve,
// and CutContours splits a finished program into contours with centre, signed area and depth.
// Lengths come from the text that ViewChecked returns. The runs within a test share one folder and
// mostly the name part.nc, so a result has to be read before the next run replaces it.
constexpr double kCurveTolerance = 0.01;

// A figure as jwc_temp.txt holds it: a line, or an arc counter-clockwise by its angles.
struct WrittenPiece {
    bool arc = false;
    // Taken from the last lt record before the figure, so it says whether the piece joins contours
    // or cuts one.
    bool rapid = false;
    int pen = 0;
    Point from;
    Point to;
    // The centre, radius and angles have a meaning for arcs alone; a line leaves them at zero and
    // is described by from and to.
    Point centre;
    double radius = 0;
    double startDegrees = 0;
    // Counter-clockwise and above zero for angles within one turn. A path that runs an arc
    // clockwise still finds it stored this way, with from at the end where the path leaves it.
    double sweepDegrees = 0;

    // Gives the point at a fraction of the way from from (0) to to (1). For an arc it works from
    // the centre and angles and does not look at from and to, which lets ReadWrittenPath use it to
    // fill in those two.
    Point At(double fraction) const {
        if (!arc) return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
        const double radians = (startDegrees + sweepDegrees * fraction) * kPi / 180.0;
        return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
    }
};

struct WrittenPath {
    std::vector<WrittenPiece> pieces;
    // Full circles are counted here and get no entry in pieces, so a test that walks the pieces
    // does not see them.
    int fullCircles = 0;
};

// Reads the records in order. Pen and line type are state: an lc or lt record sets them for the
// figures after it, until the next such record. Records with another beginning are passed over.
WrittenPath ReadWrittenPath(const std::string& exchange) {
    WrittenPath path;
    std::istringstream lines(exchange);
    std::string line;
    int pen = 0;
    bool rapid = false;
    while (std::getline(lines, line)) {
        // getline splits at the line feed and leaves the carriage return of a CR LF ending on the
        // line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skips the three characters of a keyword such as "ci ". The length test matters because
        // substr throws when the start lies beyond the end of a shorter line.
        std::istringstream fields(line.size() > 3 ? line.substr(3) : "");
        std::vector<double> numbers;
        for (double number; fields >> number;) numbers.push_back(number);
        if (line.starts_with("lc")) {
            // Reads one digit, so "lc2" gives pen 2.
            pen = line[2] - '0';
        } else if (line.starts_with("lt")) {
            // Line type 1 is a cut; each other type counts as a rapid move.
            rapid = line[2] != '1';
        } else if (line.starts_with(" ")) {
            // A line record has no keyword, so numbers, which was read from the fourth character
            // on, may have lost part of its first coordinate. The whole line is read afresh.
            std::istringstream all(line);
            WrittenPiece piece;
            all >> piece.from.x >> piece.from.y >> piece.to.x >> piece.to.y;
            piece.rapid = rapid;
            piece.pen = pen;
            path.pieces.push_back(piece);
        } else if (line.starts_with("ci ") && numbers.size() == 3) {
            ++path.fullCircles;
        } else if (line.starts_with("ci ")) {
            WrittenPiece piece;
            piece.arc = true;
            piece.rapid = rapid;
            piece.pen = pen;
            piece.centre = {numbers[0], numbers[1]};
            piece.radius = numbers[2];
            piece.startDegrees = numbers[3];
            // An end angle not above the start has passed through zero, so a turn is added: from
            // 350 to 10 degrees the sweep is 10 - 350 + 360 = 20. Equal angles give 360.
            piece.sweepDegrees = numbers[4] - numbers[3] + (numbers[4] > numbers[3] ? 0 : 360);
            // At needs the centre, radius and angles, so the ends are computed after those are
            // set.
            piece.from = piece.At(0);
            piece.to = piece.At(1);
            path.pieces.push_back(piece);
        }
    }
    return path;
}

// Projects p on the line through a and b and clamps the foot to the segment. For p (5, 3) and the
// segment (0, 0) to (4, 0), t is 20 / 16 = 1.25, clamped to 1, and the distance is taken to (4,
// 0). A segment of no length would divide by zero, so t is 0 there and the distance is that to a.
double DistanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    const double t =
        lengthSquared > 0
            ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0)
            : 0.0;
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

// With fewer than two points there is no segment and the result stays HUGE_VAL, which fails a
// comparison with a tolerance.
double DistanceToPolyline(Point p, const std::vector<Point>& polyline) {
    double nearest = HUGE_VAL;
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        nearest = std::min(nearest, DistanceToSegment(p, polyline[i - 1], polyline[i]));
    }
    return nearest;
}

// Within the arc's sweep the nearest point lies on the ray from the centre through p, so the
// distance is the difference of the radii. Outside the sweep it is the nearer end.
double DistanceToPiece(Point p, const WrittenPiece& piece) {
    if (!piece.arc) return DistanceToSegment(p, piece.from, piece.to);
    const double direction = DirectionDegrees(piece.centre, p);
    // How far p lies into the arc, in degrees from its start. The added 720 keeps the fmod from
    // going negative: with a start of 350 and a direction of 10, 380 leaves 20.
    const double into = std::fmod(direction - piece.startDegrees + 720.0, 360.0);
    if (into <= piece.sweepDegrees) return std::fabs(Distance(p, piece.centre) - piece.radius);
    return std::min(Distance(p, piece.from), Distance(p, piece.to));
}

// Takes the number after the 14 characters of "cutting moves:"; stod skips the spaces before it
// and stops at the unit. Without that text the result is -1, which is no possible length.
double CuttingLength(const std::string& viewOut) {
    const std::size_t at = viewOut.find("cutting moves:");
    return at == std::string::npos ? -1 : std::stod(viewOut.substr(at + 14));
}

// One drawing beside the exact curve it stands for. The curve is compared with the path as a set
// of points, so its parameter need not run at the converter's speed or in its direction.
struct CurveCase {
    const char* name;
    DxfBuilder drawing;
    std::function<Point(double)> curve;  // the true curve over 0 to 1
    // The most cutting pieces allowed. Without this limit a converter could meet the tolerance
    // with a great many tiny lines and still pass.
    std::size_t mostPieces;
    // Set where the path must hold no arc at all.
    bool linesOnly = false;
    double curveTolerance = kCurveTolerance;
};

// Centre + cos t · major + sin t · minor, where both axes are whole half-axis vectors. The sign of
// minor decides the sense: turned counter-clockwise from major, the point runs counter-clockwise.
Point OnEllipse(Point centre, Point major, Point minor, double t) {
    return {centre.x + std::cos(t) * major.x + std::sin(t) * minor.x,
            centre.y + std::cos(t) * major.y + std::sin(t) * minor.y};
}

// A flat bulge: the arc from (0, 0) to (300, 0) turning counter-clockwise through 4·atan(b).
Point OnFlatBulge(double t) {
    // A bulge is the tangent of a quarter of the arc's angle. Here that gives a sweep of about
    // 0.02 radians, a radius of 150 / sin(0.01), about 15000 mm, and a bow of 0.005 · 150 = 0.75
    // mm. The centre lies above the chord, so the arc dips below it.
    const double sweep = 4 * std::atan(0.005);
    const double radius = 150 / std::sin(sweep / 2);
    const Point centre{150, std::sqrt(radius * radius - 150 * 150)};
    const double start = std::atan2(-centre.y, -centre.x);
    return {centre.x + radius * std::cos(start + sweep * t),
            centre.y + radius * std::sin(start + sweep * t)};
}

// Sums the four control points by their Bernstein weights. At t = 0.5 the weights are 1/8, 3/8,
// 3/8 and 1/8 and the point is (20, 5). The Bezier spline and the spline-fit polyline below use
// the same four points, so both are held against this curve.
Point OnBezier(double t) {
    const Point p[4] = {{0, 0}, {10, 20}, {30, -10}, {40, 10}};
    const double u = 1 - t;
    const double b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    Point at;
    for (int i = 0; i < 4; ++i) {
        at.x += b[i] * p[i].x;
        at.y += b[i] * p[i].y;
    }
    return at;
}

std::vector<CurveCase> CurveCases() {
    const double r = 8;
    // The cosine of 45 degrees, the weight a corner of the frame needs for a quadratic rational
    // span to be an exact quarter circle.
    const double w = std::sqrt(0.5);
    // A square frame round the centre (60, 60): points on the circle alternate with corners of the
    // square, and the first point is repeated at the end to close it.
    const std::vector<DxfVertex> circleFrame = {{68, 60}, {68, 68}, {60, 68}, {52, 68}, {52, 60},
                                                {52, 52}, {60, 52}, {68, 52}, {68, 60}};
    std::vector<CurveCase> cases;
    cases.push_back({"a full circle", DxfBuilder().Circle(20, 20, 5, kPen1),
                     [](double t) {
                         return OnEllipse({20, 20}, {5, 0}, {0, 5}, 2 * kPi * t);
                     },
                     3});
    cases.push_back({"an ellipse", DxfBuilder().Ellipse(50, 20, 20, 0, 0.5, 0, 2 * kPi, kPen1),
                     [](double t) {
                         return OnEllipse({50, 20}, {20, 0}, {0, 10}, 2 * kPi * t);
                     },
                     40});
    // The same ellipse at a tenth of the tolerance, with twice the pieces allowed. The tolerance
    // belongs to the case, so the run and the measurement both follow it.
    cases.push_back({"an ellipse within a finer tolerance",
                     DxfBuilder().Ellipse(50, 20, 20, 0, 0.5, 0, 2 * kPi, kPen1),
                     [](double t) {
                         return OnEllipse({50, 20}, {20, 0}, {0, 10}, 2 * kPi * t);
                     },
                     80, false, 0.001});
    // The arc runs through parameter zero, so its end is 0.7 + 2π and it covers about 1.48
    // radians. The minor half-axis is the major one turned a quarter counter-clockwise and scaled
    // by 0.4: (0, 12) becomes (-4.8, 0).
    cases.push_back(
        {"an elliptical arc whose start parameter lies above its end",
         DxfBuilder().Ellipse(0, 0, 0, 12, 0.4, 5.5, 0.7, kPen1),
         [](double t) {
             return OnEllipse({0, 0}, {0, 12}, {-4.8, 0}, 5.5 + (0.7 + 2 * kPi - 5.5) * t);
         },
         20});
    // The extrusion direction (0, 0, -1) turns the minor axis over. Its half-axis is (0, -5) and
    // not (0, 5), so the quarter runs from (40, 30) to (30, 25).
    cases.push_back({"an elliptical arc seen from below, which runs clockwise",
                     DxfBuilder().Entity("ELLIPSE", {{62, "1"},
                                                     {10, "30"},
                                                     {20, "30"},
                                                     {30, "0"},
                                                     {11, "10"},
                                                     {21, "0"},
                                                     {31, "0"},
                                                     {210, "0"},
                                                     {220, "0"},
                                                     {230, "-1"},
                                                     {40, "0.5"},
                                                     {41, "0"},
                                                     {42, "1.5707963267948966"}}),
                     [](double t) {
                         return OnEllipse({30, 30}, {10, 0}, {0, -5}, kPi / 2 * t);
                     },
                     12});
    // The knots make four spans, each a quarter circle. Five pieces are too few for straight lines
    // to stay within 0.01 mm of a radius of 8 mm, so this passes with arcs recognised in the
    // spline.
    cases.push_back({"a circle drawn as a rational spline",
                     DxfBuilder().Spline(2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4}, circleFrame,
                                         {1, w, 1, w, 1, w, 1, w, 1}, kPen1),
                     [r](double t) {
                         return OnEllipse({60, 60}, {r, 0}, {0, r}, 2 * kPi * t);
                     },
                     5});
    cases.push_back({"a cubic Bezier spline",
                     DxfBuilder().Spline(3, {0, 0, 0, 0, 1, 1, 1, 1},
                                         {{0, 0}, {10, 20}, {30, -10}, {40, 10}}, {}, kPen1),
                     OnBezier, 24});
    // The vertices spline fitting added (flag 8) only approximate the curve, here badly.
    cases.push_back({"a spline-fit polyline, the spline of its frame",
                     DxfBuilder().Polyline({{0, 100, 0, 8},
                                            {40, 100, 0, 8},
                                            {0, 0, 0, 16},
                                            {10, 20, 0, 16},
                                            {30, -10, 0, 16},
                                            {40, 10, 0, 16}},
                                           false, kPen1, 4, 6),
                     OnBezier, 24});
    // Scales of 2 and 1 turn the radius of 5 into half-axes of 10 and 5, and the insert's 30
    // degrees turn both. The scaling comes before the turning, so the long axis points along 30
    // degrees.
    cases.push_back({"a circle in a block stretched into an ellipse",
                     DxfBuilder()
                         .BeginBlock("HOLE")
                         .Circle(0, 0, 5, {"0", 0, ""})
                         .EndBlock()
                         .Insert("HOLE", 50, 50, 2, 1, 30, kPen1),
                     [](double t) {
                         const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
                         return OnEllipse({50, 50}, {10 * c, 10 * s}, {-5 * s, 5 * c}, 2 * kPi * t);
                     },
                     30});
    // The lower half of a circle, from a bulge of 1, stretched to twice its width.
    cases.push_back({"a polyline arc in a block stretched unevenly",
                     DxfBuilder()
                         .BeginBlock("SLOT")
                         .LwPolyline({{-5, 0, 1}, {5, 0}}, false, {"0", 0, ""})
                         .EndBlock()
                         .Insert("SLOT", 50, 50, 2, 1, 0, kPen1),
                     [](double t) {
                         return OnEllipse({50, 50}, {10, 0}, {0, 5}, kPi + kPi * t);
                     },
                     16});
    cases.push_back({"a bulge too flat for the converter's floats (radius 15 m)",
                     DxfBuilder().LwPolyline({{0, 0, 0.005}, {300, 0}}, false, kPen1), OnFlatBulge,
                     12, true});
    return cases;
}

class HostPath : public HostFixture {};

// Each case runs twice: once as far as the exchange file, where the geometry is measured, and once
// through kopa, where the length of the finished program is compared with that of the curve.
TEST_F(HostPath, CutsEveryCurveWithinTheCurveTolerance) {
    for (CurveCase& c : CurveCases()) {
        SCOPED_TRACE(c.name);
        std::vector<Point> curve;
        double length = 0;
        // Samples the curve at 20001 points. They serve as the polyline the path is measured
        // against, and the sum of their steps as the curve's length.
        for (int i = 0; i <= 20000; ++i) {
            curve.push_back(c.curve(i / 20000.0));
            if (i > 0) length += Distance(curve[i - 1], curve[i]);
        }
        char tolerance[32];
        std::snprintf(tolerance, sizeof tolerance, "%g", c.curveTolerance);
        const ProcessResult written =
            Host(c.drawing, {"--curve-tolerance", tolerance, "--exchange-only"});
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.err, "");
        std::vector<WrittenPiece> pieces;
        for (const WrittenPiece& piece : ReadWrittenPath(folder_.Read("jwc_temp.txt")).pieces) {
            // Rapid pieces lead to the curve and do not lie on it, so they would spoil both the
            // distances and the count.
            if (!piece.rapid) pieces.push_back(piece);
        }
        ASSERT_FALSE(pieces.empty());
        EXPECT_LE(pieces.size(), c.mostPieces);
        // Both ways: no point of the path farther from the curve than the tolerance, and no
        // point of the curve farther from the path.
        double farthest = 0;
        for (const WrittenPiece& piece : pieces) {
            if (c.linesOnly) {
                EXPECT_FALSE(piece.arc);
            }
            // Seventeen points for each piece, ends and middle included; the middle is where a
            // chord strays farthest from an arc.
            for (int k = 0; k <= 16; ++k) {
                farthest = std::max(farthest, DistanceToPolyline(piece.At(k / 16.0), curve));
            }
        }
        // Every seventh sample, 2858 points, keeps this loop over all pieces short. This direction
        // finds a part of the curve that was left uncut, which the loop above cannot notice.
        for (std::size_t i = 0; i < curve.size(); i += 7) {
            double nearest = HUGE_VAL;
            for (const WrittenPiece& piece : pieces) {
                nearest = std::min(nearest, DistanceToPiece(curve[i], piece));
            }
            farthest = std::max(farthest, nearest);
        }
        EXPECT_LE(farthest, c.curveTolerance + 1e-7);
        // One piece starts where the one before it ends, whichever way the path runs them:
        // within the nine decimals of the exchange file's numbers.
        constexpr double kSamePoint = 1e-8;
        // With a single piece the index wraps to that piece itself. Its to then matches at
        // distance zero, it counts as forward, and the loop below does not run.
        const WrittenPiece& second = pieces[1 % pieces.size()];
        // Arcs are stored counter-clockwise even where the path runs clockwise, so the first piece
        // may lie backwards. The path leaves it at whichever end touches the second piece.
        const bool firstForward = std::min(Distance(pieces[0].to, second.from),
                                           Distance(pieces[0].to, second.to)) < kSamePoint;
        Point end = firstForward ? pieces[0].to : pieces[0].from;
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            // Enters each piece at the end nearer to where the last one stopped and leaves by the
            // other, so a gap shows as a distance above kSamePoint.
            const bool forward = Distance(pieces[i].from, end) <= Distance(pieces[i].to, end);
            EXPECT_LE(Distance(forward ? pieces[i].from : pieces[i].to, end), kSamePoint) << i;
            end = forward ? pieces[i].to : pieces[i].from;
        }

        const ProcessResult run =
            Host(c.drawing, {"--curve-tolerance", tolerance, "--", "part.nc"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NEAR(CuttingLength(ViewChecked("part.nc")), length, length * 0.001);
    }
}

struct BulgeCase {
    const char* name;
    // The bow is the bulge times half the chord. On 10 mm, 1e-4 gives 0.0005 mm, below a tenth of
    // 0.01 mm and so a line; 1e-3 gives 0.005 mm and stays an arc.
    double bulge;
    int arcs;
};

// On a chord of 10 mm a bow below a tenth of the tolerance is a straight line, and one just
// above the old limit of 1e-9 no longer makes the path break off.
TEST_F(HostPath, WritesABulgeWhoseBowStaysWithinATenthOfTheToleranceAsALine) {
    const BulgeCase cases[] = {
        {"just above 1e-9", 1.5e-9, 0},
        {"1e-7", 1e-7, 0},
        {"1e-4, a bow of 0.0005 mm", 1e-4, 0},
        {"1e-3, a bow of 0.005 mm and a radius of 2.5 m", 1e-3, 1},
        {"a half circle", 1, 1},
    };
    for (const BulgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DxfBuilder drawing;
        // The second segment has no bulge, so whatever arc is counted comes from the first.
        drawing.LwPolyline({{0, 0, c.bulge}, {10, 0}, {10, 5}}, false, kPen1);
        const ProcessResult run = Host(drawing, {"--", "part.nc"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const NcProgram program = ReadNcProgram(Program("part.nc"), NumberForm::Thousandths);
        const auto arcs = std::count_if(program.moves.begin(), program.moves.end(),
                                        [](const NcMove& move) { return IsArc(move.kind); });
        EXPECT_EQ(arcs, c.arcs);
        ViewChecked("part.nc");
    }
}

// The start at (40, 20) is the line's own end, which makes the program without the circle short
// enough to compare whole. With the circle the length is 10 for the line and 2π · 5 for the
// circle.
TEST_F(HostPath, CutsFullCirclesUnlessTheyAreSkipped) {
    DxfBuilder drawing;
    drawing.Circle(20, 20, 5, kPen1).Line(40, 20, 50, 20, kPen1);
    const ProcessResult cut = Host(drawing, {"--start", "40,20", "--", "part.nc"});
    ASSERT_EQ(cut.status, 0) << cut.out << cut.err;
    EXPECT_NEAR(CuttingLength(ViewChecked("part.nc")), 10 + 10 * kPi, 0.002);

    const ProcessResult skipped =
        Host(drawing, {"--start", "40,20", "--circles", "skip", "--", "part.nc"});
    ASSERT_EQ(skipped.status, 0) << skipped.out << skipped.err;
    EXPECT_EQ(Program("part.nc"),
              "G00X40000Y20000\r\n"
              "S1000M03\r\n"
              "G90G01X50000Y20000F300\r\n"
              "M05\r\n"
              "M30\r\n");
    // The host's full-circle record stays in the exchange file, for its picture.
    EXPECT_EQ(ReadWrittenPath(folder_.Read("jwc_temp.txt")).fullCircles, 0);
    // A run of kopa with the circles skipped leaves no full-circle record in the file, while
    // --exchange-only leaves one. The count above must therefore be read before this run writes
    // the file again.
    Host(drawing, {"--circles", "skip", "--exchange-only"});
    EXPECT_EQ(ReadWrittenPath(folder_.Read("jwc_temp.txt")).fullCircles, 1);
}

// A plate drawn outline first, with a round hole, a square hole and a small round hole.
DxfBuilder Plate(const DxfStyle& holes = kPen1) {
    DxfBuilder drawing;
    drawing.LwPolyline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, true, kPen1)
        .Circle(80, 30, 5, holes)
        .LwPolyline({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, true, holes)
        .Circle(50, 45, 4, holes);
    return drawing;
}

// The contours of a program in the order it cuts them, each named by the centre of its
// extent, and the signed area each encloses as cut (positive counter-clockwise).
struct CutContour {
    Point centre;
    double area = 0;
    // The lowest Z among the contour's moves, or 0 if none goes below zero.
    double deepest = 0;
    int pen = 0;
};

// Collects the end points of cutting moves until a rapid move that travels, then closes the
// contour off. The starting point is not stored: a closed contour comes back to it with its last
// move, so its extent and area are complete.
std::vector<CutContour> CutContours(const std::string& text) {
    const NcProgram program = ReadNcProgram(text, NumberForm::Thousandths);
    std::vector<CutContour> contours;
    std::vector<Point> points;
    double deepest = 0;
    auto finish = [&] {
        // Several rapid moves in a row, or one before the first cut, leave no points and must not
        // produce an empty contour.
        if (points.empty()) return;
        Bounds bounds;
        CutContour contour;
        for (std::size_t i = 0; i < points.size(); ++i) {
            bounds.Add(points[i]);
            const Point next = points[(i + 1) % points.size()];
            // The shoelace sum, with the modulo joining the last point to the first. The square
            // hole gives 100 counter-clockwise and -100 clockwise.
            contour.area += (points[i].x * next.y - next.x * points[i].y) / 2;
        }
        contour.centre = {(bounds.minX + bounds.maxX) / 2, (bounds.minY + bounds.maxY) / 2};
        contour.deepest = deepest;
        contours.push_back(contour);
        points.clear();
        deepest = 0;
    };
    for (const NcMove& move : program.moves) {
        if (move.kind == MoveKind::Rapid) {
            // A rapid move that stays at its place, such as a lift of the tool, does not end the
            // contour.
            if (Distance(move.from, move.to) > 0) finish();
            continue;
        }
        // An arc with equal ends is a whole circle and has to be kept, hence the test for arcs.
        if (Distance(move.from, move.to) == 0 && !IsArc(move.kind)) continue;  // a plunge
        // Comes after the plunges are skipped, so the depth is the one at which the tool travels.
        // A zTo that is not a number gives no depth.
        if (!std::isnan(move.zTo)) deepest = std::min(deepest, move.zTo);
        // Arcs by points along them, so that the area counts their bulge.
        const int steps = IsArc(move.kind) ? 32 : 1;
        const double sweep =
            ArcSweepDegrees(move.centre, move.from, move.to, move.kind == MoveKind::ArcClockwise);
        const double start = DirectionDegrees(move.centre, move.from);
        const double radius = Distance(move.centre, move.from);
        for (int k = 1; k <= steps; ++k) {
            if (!IsArc(move.kind)) {
                points.push_back(move.to);
                continue;
            }
            // Clockwise arcs count the angle down. The sweep is a double and is multiplied by k
            // before the division, so k / steps is not cut off to a whole number.
            const double degrees =
                start + (move.kind == MoveKind::ArcClockwise ? -sweep : sweep) * k / steps;
            points.push_back({move.centre.x + radius * std::cos(degrees * kPi / 180),
                              move.centre.y + radius * std::sin(degrees * kPi / 180)});
        }
    }
    // A program need not end with a rapid move, so the last contour is closed here; if one did end
    // it, this does nothing.
    finish();
    return contours;
}

// To a tenth: the extents of arcs are measured from points along them.
double Rounded(double value) { return std::round(value * 10) / 10; }

// %g drops trailing zeros, which keeps the expected texts short. A circle of radius 5 cut as one
// arc has points 11.25 degrees apart, so an extent falls short by at most 0.024 mm and the centre
// by half that, which the rounding takes away.
std::string CentreText(const CutContour& contour) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", Rounded(contour.centre.x),
                  Rounded(contour.centre.y));
    return text;
}

// Joins the centres in cutting order, so one comparison checks the order, the number of contours
// and that none is cut twice.
std::string Centres(const std::vector<CutContour>& contours) {
    std::string text;
    for (const CutContour& contour : contours) {
        if (!text.empty()) text += ' ';
        text += CentreText(contour);
    }
    return text;
}

TEST_F(HostPath, CutsTheHolesBeforeTheOutlineInAShortTour) {
    const ProcessResult nearest = Host(Plate(), {"--", "part.nc"});
    ASSERT_EQ(nearest.status, 0) << nearest.out << nearest.err;
    EXPECT_NE(nearest.out.find("kopa-host: 4 contours, joined by 4 rapid moves of "),
              std::string::npos)
        << nearest.out;
    EXPECT_EQ(Centres(CutContours(Program("part.nc"))), "(15, 15) (50, 45) (80, 30) (50, 30)");
    const double nearestLength = CuttingLength(ViewChecked("part.nc"));
    // Kept now, because the next run writes part.nc again.
    const std::string nearestView = ViewChecked("part.nc");

    const ProcessResult drawn = Host(Plate(), {"--order", "drawing", "--", "part.nc"});
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    EXPECT_EQ(Centres(CutContours(Program("part.nc"))), "(50, 30) (80, 30) (15, 15) (50, 45)");
    const std::string drawnView = ViewChecked("part.nc");
    // Another order may change the rapid moves but not the length that is cut.
    EXPECT_NEAR(CuttingLength(drawnView), nearestLength, 0.01);
    // The view begins with "rapid moves:", 12 characters and then spaces, so the number can be
    // read from position 13 on.
    auto rapid = [](const std::string& view) { return std::stod(view.substr(13)); };
    EXPECT_LT(rapid(nearestView), rapid(drawnView));
}

// The sign of the area shows the direction. The plate is drawn counter-clockwise throughout, so
// keeping the drawing's direction gives 1 for outline and holes alike, while the two milling modes
// turn them against each other.
TEST_F(HostPath, DirectsClosedContoursForClimbOrConventionalMilling) {
    const struct {
        const char* direction;
        int outline;  // the sign of the area as cut: 1 counter-clockwise
        int holes;
    } cases[] = {{"climb", -1, 1}, {"conventional", 1, -1}, {"drawing", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        const ProcessResult run = Host(Plate(), {"--direction", c.direction, "--", "part.nc"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        for (const CutContour& contour : CutContours(Program("part.nc"))) {
            // Both coordinates are needed: the round hole shares the 30 and the small hole the 50.
            // Exact comparison works because the outline's extent comes from its corners and not
            // from points on arcs.
            const bool outline = contour.centre.x == 50 && contour.centre.y == 30;
            EXPECT_EQ(contour.area > 0 ? 1 : -1, outline ? c.outline : c.holes)
                << contour.centre.x << ", " << contour.centre.y;
        }
    }
    // Climb milling is the default.
    Host(Plate(), {"--", "climb.nc"});
    Host(Plate(), {"--direction", "climb", "--", "part.nc"});
    EXPECT_EQ(Program("climb.nc"), Program("part.nc"));
}

// Each note has its own depth, so a note that went to the wrong contour after the reordering would
// show in the text of centres and depths.
TEST_F(HostPath, CutsEachContourToTheDepthOfTheNoteOnIt) {
    const DxfStyle depth{"DEPTH", 7, ""};
    DxfBuilder drawing = Plate();
    drawing
        .Text(50, 60, 2.5, "0,-2", depth)   // on the middle of the outline's top side
        .Text(80, 30, 2.5, "0,-3", depth)   // on the round hole's centre
        .Text(15, 10, 2.5, "0,-4", depth)   // on the square hole's lower side
        .Text(46, 45, 2.5, "0,-5", depth);  // on the small hole
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{"-Z"}, {"-Z", "-N"}, {"-Z", "-J"}}) {
        SCOPED_TRACE(switches.size() > 1 ? switches[1] : "-Z");
        std::vector<std::string> arguments = {"--"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        arguments.push_back("part.nc");
        const ProcessResult run = Host(drawing, arguments);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        // The depths are compared for -Z alone. With -N or -J added, the run has to succeed
        // without a message and its program has to pass ViewChecked.
        if (switches.size() == 1) {
            std::string depths;
            for (const CutContour& contour : CutContours(Program("part.nc"))) {
                char deepest[32];
                std::snprintf(deepest, sizeof deepest, " %g", contour.deepest);
                if (!depths.empty()) depths += " | ";
                depths += CentreText(contour);
                depths += deepest;
            }
            EXPECT_EQ(depths, "(15, 15) -4 | (50, 45) -5 | (80, 30) -3 | (50, 30) -2");
        }
        ViewChecked("part.nc");
    }

    // The point (30, 30) lies inside the plate, but on none of its contours and on no centre, so
    // the note is reported with its text and place.
    DxfBuilder lost = Plate();
    lost.Text(30, 30, 2.5, "0,-2", depth);
    const ProcessResult run = Host(lost, {"--exchange-only"});
    EXPECT_EQ(run.err,
              "kopa-host: the depth note \"0,-2\" at (30.000, 30.000) stands on no contour of the "
              "path and on no arc's centre\n");
}

// Asks of each switch that the run succeeds and the program passes ViewChecked; what the switch
// changes in the program is not compared.
TEST_F(HostPath, WorksUnderEverySwitchOnADrawingOfManyContours) {
    for (const std::vector<std::string>& switches : {std::vector<std::string>{"-N"},
                                                     {"-J"},
                                                     {"-I"},
                                                     {"-M3"},
                                                     {"-G"},
                                                     {"-D1"},
                                                     {"-D2", "-N"}}) {
        SCOPED_TRACE(switches[0]);
        std::vector<std::string> arguments = {"--"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        arguments.push_back("part.nc");
        const ProcessResult run = Host(Plate(), arguments);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        ViewChecked("part.nc");
    }
}

// Grouping by pen gives way to cutting holes first: pen 1 has the separate square and the outline,
// and the holes of pen 2 must come between them.
TEST_F(HostPath, CutsEachPensContoursTogetherAndTheOutlineAfterItsHoles) {
    DxfBuilder drawing = Plate(kPen2);
    drawing.LwPolyline({{120, 0}, {140, 0}, {140, 20}, {120, 20}}, true, kPen1)
        .Circle(130, 40, 3, kPen2);
    const ProcessResult run = Host(drawing, {"--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string program = Program("part.nc");
    // Pen 1's separate square, then every hole of pen 2, then pen 1's outline round them.
    EXPECT_EQ(Centres(CutContours(program)),
              "(130, 10) (130, 40) (80, 30) (50, 45) (15, 15) (50, 30)");
    // One T02 shows that the contours of pen 2 are cut in a single group, without going back to
    // that tool later.
    std::size_t toolChanges = 0;
    for (std::size_t at = program.find("T02"); at != std::string::npos;
         at = program.find("T02", at + 1)) {
        ++toolChanges;
    }
    EXPECT_EQ(toolChanges, 1u);
    ViewChecked("part.nc");
}

// The gaps of 0.05 and 0.04 mm are above the tolerance of 0.01 mm, so the ends stay apart, yet
// close enough to be reported. Status 1 comes from the host: kopa itself ends with 0 and the
// program is complete, which is why it is still checked.
TEST_F(HostPath, ReportsEndsThatAlmostMeetAndEndsWithStatusOne) {
    const struct {
        const char* name;
        DxfBuilder drawing;
        const char* report;
    } cases[] = {
        {"a loop that does not close",
         DxfBuilder()
             .Line(0, 0, 50, 0, kPen1)
             .Line(50, 0, 50, 30, kPen1)
             .Line(50, 30, 0, 30, kPen1)
             .Line(0, 30, 0, 0.05, kPen1),
         "kopa-host: a likely fault of the drawing: the free ends at (0.000, 0.000) and "
         "(0.000, 0.050) miss each other by 0.050 mm, a little more than kopa's tolerance of "
         "0.01 mm\n"},
        {"a line that stops short of another",
         DxfBuilder().Line(0, 0, 50, 0, kPen1).Line(25, 20, 25, 0.04, kPen1),
         "kopa-host: a likely fault of the drawing: the free end at (25.000, 0.040) misses the "
         "element at (25.000, 0.000) by 0.040 mm, a little more than kopa's tolerance of 0.01 "
         "mm\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = Host(c.drawing, {"--svg", "part.svg", "--", "part.nc"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(c.report) +
                               "kopa-host: the program is complete, but mind the likely faults "
                               "of the drawing above: exit status 1\n");
        EXPECT_NE(run.out.find("kopa-host: kopa ended with exit status 0"), std::string::npos);
        ViewChecked("part.nc");
        const std::string svg = folder_.Read("part.svg");
        EXPECT_NE(svg.find("stroke=\"#db2777\""), std::string::npos);
        EXPECT_NE(svg.find("ends that almost meet"), std::string::npos);
    }
}

// Part drawings draw lines that end on others: a T is information, ringed in the picture,
// and the run ends with status 0.
TEST_F(HostPath, ReportsLinesThatMeetInATAsInformation) {
    // Three ends stop in the middle of a side: the rib's two outer ends and the stem's top. The
    // three ends at (25, 15) meet one another, and the post starts at a corner where sides end, so
    // none of these counts as a T.
    DxfBuilder drawing;
    // A square with a rib across it that ends on both sides, a stem on the rib's middle
    // where the rib's two halves meet, and a post from the square's corner.
    drawing.Line(0, 0, 50, 0, kPen1)
        .Line(50, 0, 50, 30, kPen1)
        .Line(50, 30, 0, 30, kPen1)
        .Line(0, 30, 0, 0, kPen1)
        .Line(0, 15, 25, 15, kPen1)
        .Line(25, 15, 50, 15, kPen1)
        .Line(25, 15, 25, 30, kPen1)
        .Line(50, 30, 60, 25, kPen1);
    const ProcessResult run = Host(drawing, {"--svg", "part.svg", "--", "part.nc"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("kopa-host: 3 free ends stop on another element, not at one of its "
                           "ends (lines that meet in a T), at (0.000, 15.000), (25.000, 30.000) "
                           "and (50.000, 15.000): no fault, the elements are cut as drawn\n"
                           "kopa-host: 3 open contours end where lines meet in a T, and are cut "
                           "as open paths: contours 1, 2 and 3\n"),
              std::string::npos)
        << run.out;
    ViewChecked("part.nc");
    const std::string svg = folder_.Read("part.svg");
    EXPECT_NE(svg.find("stroke=\"#2563eb\""), std::string::npos);
    EXPECT_NE(svg.find("lines that meet in a T (no fault)"), std::string::npos);
    EXPECT_EQ(svg.find("ends that almost meet"), std::string::npos);

    // A comb of six teeth on its back: the first few places and contours, and how many more.
    DxfBuilder comb;
    // The back reaches 5 mm past the outer teeth, so that each tooth stops inside it and not at
    // its end. Six places are listed as three and 3 more, six contours as five and 1 more.
    comb.Line(-5, 0, 55, 0, kPen1);
    for (int tooth = 0; tooth < 6; ++tooth) comb.Line(tooth * 10, 0, tooth * 10, 10, kPen1);
    const ProcessResult combed = Host(comb, {"--", "part.nc"});
    EXPECT_EQ(combed.status, 0) << combed.out << combed.err;
    EXPECT_NE(combed.out.find("kopa-host: 6 free ends stop on another element, not at one of "
                              "its ends (lines that meet in a T), at (0.000, 0.000), (10.000, "
                              "0.000), (20.000, 0.000) and 3 more: no fault, the elements are "
                              "cut as drawn\n"
                              "kopa-host: 6 open contours end where lines meet in a T, and are "
                              "cut as open paths: contours 1, 2, 3, 4, 5 and 1 more\n"),
              std::string::npos)
        << combed.out;
}

// A repeat is found with its ends swapped, as the second line is, and with another pen, as the
// second arc is. The length left out is 10 + 5π = 25.708 mm; the line of no length is counted
// apart and adds nothing.
TEST_F(HostPath, LeavesOutRepeatedAndZeroLengthElementsUnlessAsked) {
    DxfBuilder drawing;
    drawing.Line(0, 0, 10, 0, kPen1)
        .Line(10, 0, 0, 0, kPen1)
        .Line(50, 50, 50, 50, kPen1)
        .Arc(20, 0, 10, 0, 90, kPen1)
        .Arc(20, 0, 10, 0, 90, kPen2);
    const ProcessResult run = Host(drawing, {"--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: left out 2 repeated elements (25.708 mm) and 1 element of no length "
              "(--keep-duplicates keeps them)\n");
    EXPECT_NEAR(CuttingLength(ViewChecked("part.nc")), 10 + 5 * kPi, 0.002);

    const ProcessResult kept = Host(drawing, {"--keep-duplicates", "--", "part.nc"});
    ASSERT_EQ(kept.status, 0) << kept.out << kept.err;
    EXPECT_EQ(kept.err, "");
    // With the repeats kept, both lines and both arcs are cut, exactly twice the length above.
    EXPECT_NEAR(CuttingLength(ViewChecked("part.nc")), 20 + 10 * kPi, 0.002);
}

TEST_F(HostPath, DrawsEachContoursNumberAndDirectionAtItsEntry) {
    const ProcessResult run = Host(Plate(), {"--svg", "part.svg", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string svg = folder_.Read("part.svg");
    // Counts the filled shapes in the arrows' colour, one for each of the plate's four contours.
    std::size_t arrows = 0;
    for (std::size_t at = svg.find("Z\" fill=\"#059669\""); at != std::string::npos;
         at = svg.find("Z\" fill=\"#059669\"", at + 1)) {
        ++arrows;
    }
    EXPECT_EQ(arrows, 4u);
    for (const char* number : {">1</text>", ">2</text>", ">3</text>", ">4</text>"}) {
        EXPECT_NE(svg.find(number), std::string::npos) << number;
    }
    EXPECT_NE(svg.find("contour number and direction at its entry"), std::string::npos);
}

// Ends join as kopa joins them, with the tolerance of the machining information file kopa
// reads: here the one the -C switch names.
TEST_F(HostPath, JoinsEndsWithinTheToleranceOfTheMachiningInformationFile) {
    std::string coarse = MachiningInformationFile();
    // The 16 characters are the text searched for, line ends included. If the file's text were
    // different, find would return npos and replace would throw, so the test cannot go on with an
    // unchanged tolerance.
    coarse.replace(coarse.find("##1##\r\n{\r\n0.01\r\n"), 16, "##1##\r\n{\r\n0.1\r\n");
    folder_.Write("coarse.cfg", coarse);
    DxfBuilder drawing;
    // The gap of 0.05 mm lies between the two tolerances: 0.1 joins the lines and 0.01 leaves them
    // apart.
    drawing.Line(0, 0, 10, 0, kPen1).Line(10.05, 0, 20, 0, kPen1);
    const ProcessResult joined = Host(drawing, {"--", "-Ccoarse.cfg", "part.nc"});
    ASSERT_EQ(joined.status, 0) << joined.out << joined.err;
    EXPECT_EQ(joined.err, "");
    // A single contour gets no line about contours being joined, so the absence of the word shows
    // that the two lines became one.
    EXPECT_EQ(joined.out.find("contours"), std::string::npos) << joined.out;
    EXPECT_EQ(ViewChecked("part.nc").substr(0, 24), "rapid moves:   0.000 mm\n");

    // Without the -C switch the same drawing gives two contours with a rapid move across the gap,
    // and status 1 because the ends almost meet.
    const ProcessResult apart = Host(drawing, {"--", "part.nc"});
    EXPECT_EQ(apart.status, 1);
    EXPECT_NE(apart.out.find("kopa-host: 2 contours, joined by 1 rapid move of 0.050 mm in all\n"),
              std::string::npos)
        << apart.out;
}

}  // namespace
}  // namespace kopa::tools::testing
