// Which contours of the route are drilled holes, how deep, by which drill, in which order,
// and the blocks that drill them with and without canned cycles.
#include "kopa_host/route/drilled_holes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/stop.h"
#include "platform/dos_text_reader.h"

namespace kopa::tools {
namespace {

// Counter-clockwise arcs about a centre, from the first angle through each next one (degrees),
// as the host hands circles over: two half arcs, or three from the entry its tour chose.
RouteContour ArcsAbout(double x, double y, double radius, const std::vector<double>& degrees,
                       std::int16_t pen = 1) {
    // The angle comes in degrees and the point goes out in double, so narrowing to float happens
    // only where a contour's field is filled. About (5, 5) with radius 2, 225 degrees gives about
    // (3.586, 3.586).
    auto at = [&](double angle) {
        const double radians = angle * std::numbers::pi / 180;
        return std::pair{x + radius * std::cos(radians), y + radius * std::sin(radians)};
    };
    RouteContour contour;
    contour.pen = pen;
    contour.startHeight = 0;
    // DrillHoles works out the bottom from this depth: with a 3 mm drill and the default
    // breakthrough it is -3 - 0.9 - 0.5 = -4.4, the figure the tests below expect.
    contour.depth = -3;
    // Not const, because the loop moves this point on to each arc's end. The first angle also
    // becomes the contour's return point, from which CircleOfContour starts.
    auto [fromX, fromY] = at(degrees.front());
    contour.returnX = static_cast<float>(fromX);
    contour.returnY = static_cast<float>(fromY);
    // Each arc needs two neighbouring angles, so n angles give n - 1 arcs. {225, 360, 540, 585}
    // gives sweeps of 135, 180 and 45 degrees, together one full turn.
    for (std::size_t index = 1; index < degrees.size(); ++index) {
        const auto [toX, toY] = at(degrees[index]);
        RouteMove arc;
        arc.motion = MotionType::ArcCcw;
        arc.x = toX;
        arc.y = toY;
        // The centre is given relative to the arc's own start, so i and j must be taken before
        // fromX and fromY move on. For Circle(5, 5, 2) i is -2 on the first half and 2 on the
        // second.
        arc.i = static_cast<float>(x - fromX);
        arc.j = static_cast<float>(y - fromY);
        contour.moves.push_back(arc);
        fromX = toX;
        fromY = toY;
    }
    return contour;
}

// The circle begins and ends at its rightmost point, (x + radius, y). The programs below therefore
// put a rapid to that point before it, such as 36.5, 35 for Circle(35, 35, 1.5).
RouteContour Circle(double x, double y, double radius, std::int16_t pen = 1) {
    return ArcsAbout(x, y, radius, {0, 180, 360}, pen);
}

// Only the ends of the lines are set. The motion and the return point keep their defaults, and the
// last line ends at (0, 0).
RouteContour Square(std::int16_t pen = 1) {
    RouteContour contour;
    contour.pen = pen;
    contour.startHeight = 0;
    contour.depth = -3;
    for (const auto& [x, y] : {std::pair{40.0, 0.0}, {40.0, 40.0}, {0.0, 40.0}, {0.0, 0.0}}) {
        RouteMove line;
        line.x = x;
        line.y = y;
        contour.moves.push_back(line);
    }
    return contour;
}

TEST(DrilledHolesTest, OnlyAContourRunningOnceRoundOneCentreIsACircle) {
    // Each of these three starts as a good circle and has one thing spoilt in its last arc. Here
    // that arc starts at (3, 5), so i = 1.5 puts its centre at x = 4.5, half a millimetre off and
    // far beyond kSamePoint.
    RouteContour twoCentres = Circle(5, 5, 2);
    twoCentres.moves.back().i = 1.5f;
    RouteContour bothWays = Circle(5, 5, 2);
    // Refused because its motion differs from the first move's, before any centre or sweep is
    // compared.
    bothWays.moves.back().motion = MotionType::ArcCw;
    RouteContour helical = Circle(5, 5, 2);
    // Any Z end, whatever its value, makes IsArc false, though the arcs still fit the circle in X
    // and Y.
    helical.moves.back().z = -1;
    struct Case {
        const char* what;
        RouteContour contour;
        std::optional<double> diameter;
    };
    // The full arc from 90 to 450 degrees ends where it starts, so its sweep is set to one whole
    // turn. Two turns also come back to the start and are refused only by the sum, 4 pi instead of
    // 2 pi. The three quarters and the lone half arc fail earlier, as they end away from the
    // start.
    const Case cases[] = {
        {"two half arcs", Circle(5, 5, 2), 4},
        {"one full arc", ArcsAbout(5, 5, 2, {90, 450}), 4},
        {"three arcs from the entry at 225 degrees", ArcsAbout(5, 5, 2, {225, 360, 540, 585}), 4},
        {"two turns", ArcsAbout(5, 5, 2, {0, 180, 360, 540, 720}), std::nullopt},
        {"three quarters", ArcsAbout(5, 5, 2, {0, 180, 270}), std::nullopt},
        {"arcs about two centres", twoCentres, std::nullopt},
        {"arcs turning both ways", bothWays, std::nullopt},
        {"a half arc alone", ArcsAbout(5, 5, 2, {0, 180}), std::nullopt},
        {"an arc with a Z end", helical, std::nullopt},
        {"four lines", Square(), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<RouteCircle> circle = CircleOfContour(c.contour);
        // An ASSERT, so that the test ends here on a mismatch: past the next line both optionals
        // must hold a value to be dereferenced.
        ASSERT_EQ(circle.has_value(), c.diameter.has_value()) << c.what;
        if (!circle) continue;
        // The arcs' centre offsets and the return point are floats, so 1e-6 leaves room for their
        // rounding.
        EXPECT_NEAR(circle->x, 5, 1e-6) << c.what;
        EXPECT_NEAR(circle->y, 5, 1e-6) << c.what;
        EXPECT_NEAR(circle->diameter, *c.diameter, 1e-6) << c.what;
    }
}

// The plan's contours, before the offset and the leads: the same rule as on the route.
TEST(DrilledHolesTest, APlannedContourIsACircleWhenItsArcsRunOnceRoundOneCentre) {
    // The angles are in radians here, unlike those of ArcsAbout. Equal angles give equal ends,
    // which DiameterOfCircle counts as a full turn. The cast assigns only the Segment part, so the
    // Piece's own members keep their defaults.
    auto arc = [](Point centre, double radius, double from, double to) {
        const Point start{centre.x + radius * std::cos(from), centre.y + radius * std::sin(from)};
        const Point end{centre.x + radius * std::cos(to), centre.y + radius * std::sin(to)};
        Piece piece;
        static_cast<Segment&>(piece) = ArcSegment(centre, radius, start, end, false);
        return piece;
    };
    auto contour = [](std::vector<Piece> pieces, bool closed) {
        Contour made;
        made.pieces = std::move(pieces);
        made.closed = closed;
        return made;
    };
    const double pi = std::numbers::pi;
    const Point centre{5, 5};
    Piece line;
    // Its kind alone rules it out, so where the line runs makes no difference to the result.
    static_cast<Segment&>(line) = LineSegment({7, 5}, {3, 5});
    struct Case {
        const char* what;
        Contour contour;
        std::optional<double> diameter;
    };
    // The full arc goes from angle 1 to angle 1 and has diameter 2 * 1.5 = 3. The second centre
    // lies 0.5 off the first. The open contour is refused before its pieces are looked at.
    const Case cases[] = {
        {"two half arcs", contour({arc(centre, 2, 0, pi), arc(centre, 2, pi, 2 * pi)}, true), 4},
        {"one full arc", contour({arc(centre, 1.5, 1, 1)}, true), 3},
        {"a half arc and a line", contour({arc(centre, 2, 0, pi), line}, true), std::nullopt},
        {"two centres", contour({arc(centre, 2, 0, pi), arc({5.5, 5}, 2, pi, 2 * pi)}, true),
         std::nullopt},
        {"open", contour({arc(centre, 2, 0, pi)}, false), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> diameter = DiameterOfCircle(c.contour);
        ASSERT_EQ(diameter.has_value(), c.diameter.has_value()) << c.what;
        if (!diameter) continue;
        EXPECT_NEAR(*diameter, *c.diameter, 1e-9) << c.what;
    }
}

TEST(DrilledHolesTest, TheNearestDrillWithinTheToleranceDrillsTheCircle) {
    // The two 3.3 mm drills differ only in their pen, which shows which one was picked: a later
    // drill must be strictly nearer to replace the best so far.
    const std::vector<Drill> drills = {{3.0, 2}, {3.3, 3}, {3.3, 4}, {6.0, 5}};
    struct Case {
        double diameter;
        double tolerance;
        std::int16_t pen;  // 0: milled
    };
    // 3.04 is 0.04 from the 3 mm drill and fits, while 3.06 is 0.06 from it and 0.24 from 3.3, so
    // nothing fits. 5.951 is 0.049 below 6 and just fits.
    const Case cases[] = {
        {3.0, kDefaultDrillTolerance, 2},   {3.04, kDefaultDrillTolerance, 2},
        {3.06, kDefaultDrillTolerance, 0},  {3.2, 0.2, 3},  // nearer 3.3 than 3.0
        {3.3, kDefaultDrillTolerance, 3},                   // the first given of two equal drills
        {5.951, kDefaultDrillTolerance, 5}, {8.0, kDefaultDrillTolerance, 0},
    };
    for (const Case& c : cases) {
        const std::optional<Drill> drill = DrillFor(c.diameter, drills, c.tolerance);
        // No drill in the table has pen 0, so 0 can stand for no drill found.
        EXPECT_EQ(drill ? drill->pen : 0, c.pen) << c.diameter << " within " << c.tolerance;
    }
}

TEST(DrilledHolesTest, AHoleGoesBelowTheDepthByThePointAndTheBreakthrough) {
    struct Case {
        float depth;
        double diameter;
        double breakthrough;
        float bottom;
    };
    // The point takes 0.3 of the diameter: 10 mm gives -3 - 3 - 0.5 = -6.5, 2 mm without
    // breakthrough gives -1.5 - 0.6 = -2.1, and 5 mm gives 2 - 1.5 - 1 = -0.5.
    const Case cases[] = {
        {-3, 3, kDefaultBreakthrough, -4.4f},  // 0.9 of point, 0.5 through
        {-3, 10, kDefaultBreakthrough, -6.5f},
        {-1.5f, 2, 0, -2.1f},
        {2, 5, 1, -0.5f},  // a stock whose top lies above 0
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(HoleBottom(c.depth, c.diameter, c.breakthrough), c.bottom, 1e-5)
            << c.depth << " with " << c.diameter;
    }
}

// A plate with four holes of 3 mm and one of 5 mm, drawn in pen 1 with its outline, and a
// milled circle of 20 mm.
RouteProgram Plate() {
    RouteProgram program;
    // One pen change covers everything, so pen 1 has both holes and milled contours and must keep
    // its steps. The 3 mm circles stand in an order that differs from the short tour, which makes
    // the reordering visible.
    program.steps = {RouteRapid{0, 0},     RoutePenChange{1},   Square(),
                     RouteRapid{36.5, 35}, Circle(35, 35, 1.5), RouteRapid{26.5, 5},
                     Circle(25, 5, 2.5),   RouteRapid{6.5, 5},  Circle(5, 5, 1.5),
                     RouteRapid{6.5, 35},  Circle(5, 35, 1.5),  RouteRapid{30, 20},
                     Circle(20, 20, 10),   RouteRapid{36.5, 5}, Circle(35, 5, 1.5)};
    program.endPen = 1;
    return program;
}

HoleOptions TwoDrills(bool cannedCycles) {
    HoleOptions options;
    // The plate's 20 mm circle is near neither diameter and stays a contour. Tolerance,
    // breakthrough and peck keep their defaults.
    options.drills = {{3, 2}, {5, 3}};
    options.cannedCycles = cannedCycles;
    return options;
}

TEST(DrilledHolesTest, HolesAreDrilledFirstByDrillEachInAShortTour) {
    RouteProgram program = Plate();
    // Groups come in the order in which their first circle stands in the steps: the 3 mm circle at
    // (35, 35) comes before the 5 mm one.
    const std::vector<DrilledGroup> groups = DrillHoles(program, TwoDrills(true));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(DescribeGroup(groups[0]), "3.000 mm \xC3\x97 4 \xE2\x86\x92 pen 2");
    EXPECT_EQ(DescribeGroup(groups[1]), "5.000 mm \xC3\x97 1 \xE2\x86\x92 pen 3");
    const std::vector<RouteStep>& steps = program.steps;
    // The first rapid, two pairs of pen change and drilling, then pen 1, the square, a rapid, the
    // 20 mm circle and a last rapid. Each drilled circle left a rapid to its start, and of each
    // run of rapids only the last is kept.
    ASSERT_EQ(steps.size(), 10u);
    // Drilling goes in before the first pen change, so the opening rapid stays at index 0.
    EXPECT_EQ(std::get<RoutePenChange>(steps[1]).pen, 2);
    const RouteDrilling& small = std::get<RouteDrilling>(steps[2]);
    EXPECT_TRUE(small.cannedCycle);
    ASSERT_EQ(small.holes.size(), 4u);
    // From the start point: the nearest hole first, then round the plate, not as drawn.
    const std::pair<float, float> tour[] = {{5, 5}, {5, 35}, {35, 35}, {35, 5}};
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(small.holes[index].x, tour[index].first) << index;
        EXPECT_EQ(small.holes[index].y, tour[index].second) << index;
        EXPECT_NEAR(small.holes[index].bottom, -4.4f, 1e-5);
        EXPECT_EQ(small.holes[index].top, 0);
    }
    EXPECT_EQ(std::get<RoutePenChange>(steps[3]).pen, 3);
    EXPECT_EQ(std::get<RouteDrilling>(steps[4]).holes.size(), 1u);
    // Then the outline and the milled circle, the rapids to the drilled ones gone.
    EXPECT_EQ(std::get<RoutePenChange>(steps[5]).pen, 1);
    EXPECT_EQ(std::get<RouteContour>(steps[6]).moves.size(), 4u);
    EXPECT_EQ(std::get<RouteRapid>(steps[7]).x, 30);
    EXPECT_TRUE(CircleOfContour(std::get<RouteContour>(steps[8])));
    // This rapid survives because no other step follows it: only a rapid directly before another
    // rapid is dropped.
    EXPECT_EQ(std::get<RouteRapid>(steps[9]).x, 36.5f);
    // DrillHoles sets the end pen again from the last pen change left; the changes are now 2, 3,
    // 1.
    EXPECT_EQ(program.endPen, 1);
}

TEST(DrilledHolesTest, APathThatBrokeOffKeepsItsEndPen) {
    RouteProgram program = Plate();
    program.broken = true;
    // Pen 5 occurs nowhere in the plate's steps, so a recomputed end pen, which would be 1, could
    // not pass unnoticed.
    program.endPen = 5;
    EXPECT_TRUE(DrillHoles(program, TwoDrills(true)).empty());
    EXPECT_EQ(program.endPen, 5);
}

TEST(DrilledHolesTest, APenLeftWithoutContoursLosesItsPenChange) {
    RouteProgram program;
    program.steps = {RouteRapid{0, 0},     RoutePenChange{2}, RouteRapid{6.5, 5},
                     Circle(5, 5, 1.5, 2), RoutePenChange{1}, Square()};
    program.endPen = 1;
    HoleOptions options = TwoDrills(false);
    // Pen 4 is used by no contour here, so a change to it can only come from the drilling.
    options.drills = {{3, 4}};
    DrillHoles(program, options);
    // Pen 2 had only the hole, so its change and its rapids go. What remains is the opening rapid,
    // pen 4 with its drilling, and pen 1 with the square.
    ASSERT_EQ(program.steps.size(), 5u);
    EXPECT_EQ(std::get<RoutePenChange>(program.steps[1]).pen, 4);
    EXPECT_EQ(std::get<RoutePenChange>(program.steps[3]).pen, 1);
    // Only holes: the drill's end text closes the program.
    RouteProgram onlyHoles;
    // With pen 1's steps gone no pen change is left to insert before, so the drilling is added at
    // the end, after the opening rapid.
    onlyHoles.steps = {RouteRapid{0, 0}, RoutePenChange{1}, RouteRapid{6.5, 5}, Circle(5, 5, 1.5)};
    onlyHoles.endPen = 1;
    DrillHoles(onlyHoles, options);
    ASSERT_EQ(onlyHoles.steps.size(), 3u);
    EXPECT_EQ(onlyHoles.endPen, 4);
}

// Texts such as T2M06, F80, M09 and M30 in the expected blocks come from here, so a change here
// must be carried into those strings.
constexpr const char* kMachiningInfo =
    "KOPA\n##1##\n{\n0.01\n}\n##4##\n{\n%\n}\n##5##\n{\n10\n}\n##6##\n{\n2\n}\n"
    "##11##\n{\nM03\n}\n##13##\n{\n F300\n}\n##14##\n{\n F100\n}\n##15##\n{\n F500\n}\n"
    "##16##\n{\n-3\n}\n##18##\n{\nM05\n}\n"
    "##21##\n{\nT2M06\n}\n##23##\n{\n F200\n}\n##24##\n{\n F80\n}\n##25##\n{\n F200\n}\n"
    "##26##\n{\n-3\n}\n##28##\n{\nM09\n}\n##33##\n{\n\n}\n##43##\n{\n\n}\n##53##\n{\n\n}\n"
    "##63##\n{\n\n}\n##98##\n{\nM30\n}\n";

struct MemoryText final : platform::TextSink {
    bool Write(std::string_view text) override {
        bytes.append(text);
        return true;
    }
    std::string bytes;
};

std::string Written(const RouteProgram& program) {
    platform::CapturingConsole console;
    MachiningInfo info(console);
    TakeMachiningInfo(info, platform::DosTextReader::OfBytes(kMachiningInfo), true);
    MemoryText sink;
    NcSettings settings;
    settings.numberForm = NumberForm::DecimalPoint;
    NcWriter nc(sink, console, settings);
    try {
        WriteRouteProgram(program, info, nc, sink);
    } catch (const RunStop&) {
        // A stopped run returns what was written so far with the console's text, so the failed
        // comparison shows the reason.
        return sink.bytes + "stopped: " + console.Bytes();
    }
    return sink.bytes;
}

// Two holes of 3 mm, the second from a stock 1 mm higher, and nothing milled.
RouteProgram TwoHoles(const HoleOptions& options) {
    // Top 1 and depth -2 give this hole a bottom of -2 - 0.9 - 0.5 = -3.4 and an approach height
    // of 3, against -4.4 and 2 for the first.
    RouteContour higher = Circle(20, 0, 1.5);
    higher.startHeight = 1;
    higher.depth = -2;
    RouteProgram program;
    program.steps = {RouteRapid{0, 0},  RoutePenChange{1},   RouteRapid{1.5, 0},
                     Circle(0, 0, 1.5), RouteRapid{21.5, 0}, higher};
    program.endPen = 1;
    DrillHoles(program, options);
    return program;
}

TEST(DrilledHolesTest, DrillingBlocksWithAndWithoutCannedCycles) {
    HoleOptions options = TwoDrills(true);
    const std::string start = "%\nX0.Y0.\nG00X0.Y0.\nT2M06\n";
    // The holes differ in top and bottom, so the second block gives its own Z and R. The cycle
    // word and the feed are not repeated, and G80 ends the cycle after the last hole.
    EXPECT_EQ(Written(TwoHoles(options)),
              start + "G98G81X0.Y0.Z-4.4R2. F80\nX20.Y0.Z-3.4R3.\nG80\nM09\nM30\n");
    options.peck = 1.5;
    EXPECT_EQ(Written(TwoHoles(options)),
              start + "G98G83X0.Y0.Z-4.4R2.Q1.5 F80\nX20.Y0.Z-3.4R3.\nG80\nM09\nM30\n");
    options.cannedCycles = false;
    // The peck must be cleared as well, or the plain moves would come out as pecks, as in the last
    // case below.
    options.peck.reset();
    EXPECT_EQ(Written(TwoHoles(options)), start +
                                              "G00X0.Y0.\nG00Z2.\nG01Z-4.4 F80\nG00Z10.\n"
                                              "G00X20.Y0.\nG00Z3.\nG01Z-3.4 F80\nG00Z10.\n"
                                              "M09\nM30\n");
    // Pecks without cycles: down by Q from the approach, up to it, rapid back to just above
    // where it stopped.
    options.peck = 1.5;
    // The first peck goes from 2 down 1.5 to 0.5. The rapid back stops 0.254 above that, at 0.754,
    // yet the next peck is counted from 0.5 and ends at -1. The last is cut short at the bottom,
    // from -4 to -4.4.
    EXPECT_EQ(Written(TwoHoles(options)),
              start +
                  "G00X0.Y0.\nG00Z2.\nG01Z0.5 F80\nG00Z2.\nG00Z0.754\nG01Z-1. F80\nG00Z2.\n"
                  "G00Z-0.746\nG01Z-2.5 F80\nG00Z2.\nG00Z-2.246\nG01Z-4. F80\nG00Z2.\n"
                  "G00Z-3.746\nG01Z-4.4 F80\nG00Z10.\n"
                  "G00X20.Y0.\nG00Z3.\nG01Z1.5 F80\nG00Z3.\nG00Z1.754\nG01Z0. F80\nG00Z3.\n"
                  "G00Z0.254\nG01Z-1.5 F80\nG00Z3.\nG00Z-1.246\nG01Z-3. F80\nG00Z3.\n"
                  "G00Z-2.746\nG01Z-3.4 F80\nG00Z10.\nM09\nM30\n");
}

// A circle of 10 mm, 4 mm deep with pen 1's step of 3 mm: two turns down, none deeper than
// the step, and a level turn at the depth, back where the circle began.
TEST(DrilledHolesTest, ABoredCircleIsOneHelixDownAndOneLevelTurn) {
    RouteContour circle = Circle(0, 0, 5);
    // Two turns share the 4 mm, 2 mm each, so every half arc goes down by 1: Z-1, Z-2, Z-3, Z-4.
    // The two half arcs after that stay at Z-4.
    circle.depth = -4;
    RouteProgram program;
    program.steps = {RouteRapid{0, 0}, RoutePenChange{1}, RouteRapid{5, 0}, circle, Square()};
    program.endPen = 1;
    // The bore replaces the circle in its own place, so the number and order of steps stay the
    // same and the square is still at index 4.
    EXPECT_EQ(BoreCircles(program), 1);
    const std::string bore =
        "%\nX0.Y0.\nG00X0.Y0.\nM03\nG00X5.Y0.\nG00Z2.\nG01Z0. F100\n"
        "G03X-5.Y0.Z-1.I-5.J0. F300\nG03X5.Y0.Z-2.I5.J0. F300\nG03X-5.Y0.Z-3.I-5.J0. F300\n"
        "G03X5.Y0.Z-4.I5.J0. F300\nG03X-5.Y0.Z-4.I-5.J0. F300\nG03X5.Y0.Z-4.I5.J0. F300\n"
        "G01Z2. F500\nG00Z10.\n";
    // Only the beginning is compared, because the square's milling blocks follow the bore.
    EXPECT_EQ(Written(program).substr(0, bore.size()), bore);
    // The square is milled as before.
    EXPECT_TRUE(std::holds_alternative<RouteContour>(program.steps[4]));
}

}  // namespace
}  // namespace kopa::tools
