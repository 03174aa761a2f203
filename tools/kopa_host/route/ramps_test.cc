// Ramps and helices checked against lengths, heights and circles worked out by hand, and the
// writer's blocks of a ramped contour.
#include "kopa_host/route/ramps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/dos_text_reader.h"

namespace kopa::tools {
namespace {

// The heights are single precision, and the ramp lengths made of them.
constexpr double kExact = 1e-5;

RouteMove Line(double x, double y) {
    RouteMove move;
    move.x = x;
    move.y = y;
    return move;
}

RouteMove Arc(MotionType motion, double x, double y, float i, float j) {
    RouteMove move = Line(x, y);
    move.motion = motion;
    move.i = i;
    move.j = j;
    return move;
}

// A square of 20 from (0, 0), counter-clockwise.
std::vector<RouteMove> Square() { return {Line(20, 0), Line(20, 20), Line(0, 20), Line(0, 0)}; }

// A full circle of radius `radius` about (0, 0) from (radius, 0), counter-clockwise.
std::vector<RouteMove> Circle(double radius) {
    return {Arc(MotionType::ArcCcw, radius, 0, static_cast<float>(-radius), 0)};
}

struct Expected {
    MotionType motion;
    double x, y;
    std::optional<float> z;
    bool plunge;
};

void ExpectMoves(const std::vector<RouteMove>& moves, const std::vector<Expected>& expected) {
    ASSERT_EQ(moves.size(), expected.size());
    for (std::size_t index = 0; index < moves.size(); ++index) {
        SCOPED_TRACE("move " + std::to_string(index));
        EXPECT_EQ(moves[index].motion, expected[index].motion);
        EXPECT_NEAR(moves[index].x, expected[index].x, kExact);
        EXPECT_NEAR(moves[index].y, expected[index].y, kExact);
        ASSERT_EQ(moves[index].z.has_value(), expected[index].z.has_value());
        if (moves[index].z) {
            EXPECT_NEAR(*moves[index].z, *expected[index].z, kExact);
        }
        EXPECT_EQ(moves[index].plunge, expected[index].plunge);
    }
}

constexpr MotionType kLine = MotionType::CuttingLine;
constexpr MotionType kCcw = MotionType::ArcCcw;

TEST(RampSlope, ByAngleOrByTheLengthOfOneStep) {
    struct Case {
        const char* name;
        RampRule rule;
        float step;
        double rampLengthOfOneStep;
    };
    RampRule steep;
    steep.angleDegrees = 45;
    RampRule threeDegrees;
    threeDegrees.angleDegrees = 3;
    RampRule tenPerStep;
    tenPerStep.lengthPerStep = 10;
    const Case cases[] = {
        {"45 degrees", steep, -1, 1},
        {"3 degrees", threeDegrees, -1, 1 / std::tan(3 * kPi / 180)},
        {"3 degrees, a deeper step", threeDegrees, -2, 2 / std::tan(3 * kPi / 180)},
        {"the default angle", RampRule{}, -1, 1 / std::tan(kDefaultRampDegrees * kPi / 180)},
        {"a length per step, whatever the step", tenPerStep, -2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(std::fabs(c.step) / RampSlope(c.rule, c.step), c.rampLengthOfOneStep, 1e-9);
    }
}

TEST(RampedEntry, ForwardOnALongClosedContourAndItsStretchCutAgain) {
    // A descent of 1 at a slope of 0.1: ten millimetres of ramp along the first side.
    const PassEntry entry = RampedEntry({0, 0}, Square(), true, {0, -1}, 0.1, 0);
    EXPECT_EQ(entry.plungeTo, 0.0f);
    ExpectMoves(entry.moves, {{kLine, 10, 0, -1.0f, true},
                              {kLine, 20, 0, std::nullopt, false},
                              {kLine, 20, 20, std::nullopt, false},
                              {kLine, 0, 20, std::nullopt, false},
                              {kLine, 0, 0, std::nullopt, false},
                              {kLine, 10, 0, std::nullopt, false}});
}

TEST(RampedEntry, OverSeveralElementsAndAfterTheAllowedPlunge) {
    // From -0.4 (a plunge of 0.4 allowed) down to -1 over 30 mm: the first side and half the
    // second, the height falling evenly with the length.
    const PassEntry entry = RampedEntry({0, 0}, Square(), true, {0, -1}, 0.02, 0.4);
    EXPECT_FLOAT_EQ(entry.plungeTo, -0.4f);
    ExpectMoves(entry.moves, {{kLine, 20, 0, -0.8f, true},
                              {kLine, 20, 10, -1.0f, true},
                              {kLine, 20, 20, std::nullopt, false},
                              {kLine, 0, 20, std::nullopt, false},
                              {kLine, 0, 0, std::nullopt, false},
                              {kLine, 20, 0, std::nullopt, false},
                              {kLine, 20, 10, std::nullopt, false}});
}

TEST(RampedEntry, BackAndForthWhereTheContourIsShortOrOpen) {
    struct Case {
        const char* name;
        std::vector<RouteMove> path;
        bool closed;
        std::vector<Expected> moves;
    };
    const Case cases[] = {
        // Ten millimetres of ramp on a line of 4: four legs of 4, a quarter of the descent each.
        {"a short open line",
         {Line(4, 0)},
         false,
         {{kLine, 4, 0, -0.25f, true},
          {kLine, 0, 0, -0.5f, true},
          {kLine, 4, 0, -0.75f, true},
          {kLine, 0, 0, -1.0f, true},
          {kLine, 4, 0, std::nullopt, false}}},
        // A long open line: there and back over half the ramp's length each.
        {"a long open line",
         {Line(30, 0)},
         false,
         {{kLine, 5, 0, -0.5f, true},
          {kLine, 0, 0, -1.0f, true},
          {kLine, 30, 0, std::nullopt, false}}},
        // A closed square of 1 (4 round) is shorter than the ramp: round it and back, twice,
        // the height falling with the length.
        {"a short closed contour",
         {Line(1, 0), Line(1, 1), Line(0, 1), Line(0, 0)},
         true,
         {{kLine, 1, 0, -0.0625f, true},      {kLine, 1, 1, -0.125f, true},
          {kLine, 0, 1, -0.1875f, true},      {kLine, 0, 0, -0.25f, true},
          {kLine, 0, 1, -0.3125f, true},      {kLine, 1, 1, -0.375f, true},
          {kLine, 1, 0, -0.4375f, true},      {kLine, 0, 0, -0.5f, true},
          {kLine, 1, 0, -0.5625f, true},      {kLine, 1, 1, -0.625f, true},
          {kLine, 0, 1, -0.6875f, true},      {kLine, 0, 0, -0.75f, true},
          {kLine, 0, 1, -0.8125f, true},      {kLine, 1, 1, -0.875f, true},
          {kLine, 1, 0, -0.9375f, true},      {kLine, 0, 0, -1.0f, true},
          {kLine, 1, 0, std::nullopt, false}, {kLine, 1, 1, std::nullopt, false},
          {kLine, 0, 1, std::nullopt, false}, {kLine, 0, 0, std::nullopt, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassEntry entry = RampedEntry({0, 0}, c.path, c.closed, {0, -1}, 0.1, 0);
        EXPECT_EQ(entry.plungeTo, 0.0f);
        ExpectMoves(entry.moves, c.moves);
    }
}

TEST(RampedEntry, BackAndForthBeforeATabWithinTheRampsLength) {
    // A tab from 5 to 15 along the first side, as a pass below its top cuts it.
    RouteMove rise;
    rise.vertical = true;
    rise.z = -0.5f;
    RouteMove overTab = Line(15, 0);
    overTab.z = -0.5f;
    RouteMove descent;
    descent.vertical = true;
    const std::vector<RouteMove> path = {Line(5, 0),  rise,         overTab,     descent,
                                         Line(20, 0), Line(20, 20), Line(0, 20), Line(0, 0)};
    const PassEntry entry = RampedEntry({0, 0}, path, true, {0, -1}, 0.1, 0);
    ASSERT_EQ(entry.moves.size(), 2 + path.size());
    ExpectMoves({entry.moves.begin(), entry.moves.begin() + 2},
                {{kLine, 5, 0, -0.5f, true}, {kLine, 0, 0, -1.0f, true}});
}

TEST(RampedEntry, OnAnArcTheRampIsAHelicalArc) {
    // Ten millimetres along a circle of radius 10: one radian, then the rest of the circle
    // level, then the ramped radian again at the depth; every piece an arc about (0, 0).
    const PassEntry entry = RampedEntry({10, 0}, Circle(10), true, {0, -1}, 0.1, 0);
    const double x = 10 * std::cos(1.0);
    const double y = 10 * std::sin(1.0);
    ExpectMoves(entry.moves, {{kCcw, x, y, -1.0f, true},
                              {kCcw, 10, 0, std::nullopt, false},
                              {kCcw, x, y, std::nullopt, false}});
    const Point starts[] = {{10, 0}, {x, y}, {10, 0}};
    for (std::size_t index = 0; index < entry.moves.size(); ++index) {
        SCOPED_TRACE("arc " + std::to_string(index));
        EXPECT_NEAR(starts[index].x + entry.moves[index].i, 0, 1e-5);
        EXPECT_NEAR(starts[index].y + entry.moves[index].j, 0, 1e-5);
    }
}

TEST(RampedEntry, APassWithinTheAllowedPlungeGoesStraightDown) {
    const PassEntry entry = RampedEntry({0, 0}, Square(), true, {0, -1}, 0.1, 1.5);
    EXPECT_EQ(entry.plungeTo, -1.0f);
    ExpectMoves(entry.moves, {{kLine, 20, 0, std::nullopt, false},
                              {kLine, 20, 20, std::nullopt, false},
                              {kLine, 0, 20, std::nullopt, false},
                              {kLine, 0, 0, std::nullopt, false}});
}

TEST(RampDown, FromATabTopAlongThePathThatFollows) {
    // What a descent after a tab calls: from -0.5 to -2 over 15 mm of the square's sides.
    const RampSplit split = RampDown({0, 0}, Square(), -0.5f, -2.0f, 15);
    ExpectMoves(split.ramp, {{kLine, 15, 0, -2.0f, true}});
    ExpectMoves(split.rest, {{kLine, 20, 0, std::nullopt, false},
                             {kLine, 20, 20, std::nullopt, false},
                             {kLine, 0, 20, std::nullopt, false},
                             {kLine, 0, 0, std::nullopt, false}});
}

TEST(RampDown, AMoveInZAloneWhereTheRampEndsStaysInTheRest) {
    RouteMove rise;
    rise.vertical = true;
    rise.z = -1.0f;
    const RampSplit split = RampDown({0, 0}, {Line(10, 0), rise, Line(20, 0)}, 0, -2, 10);
    ExpectMoves(split.ramp, {{kLine, 10, 0, -2.0f, true}});
    ASSERT_EQ(split.rest.size(), 2u);
    EXPECT_TRUE(split.rest[0].vertical);
    EXPECT_FALSE(split.rest[1].vertical);
}

TEST(RampDescents, EveryDescentAfterATabRampsBeyondTheAllowedPlunge) {
    // Over a tab at -0.5 to (10, 0), then down to the pass's depth of -2 in Z alone.
    RouteMove overTab = Line(10, 0);
    overTab.z = -0.5f;
    RouteMove down;
    down.vertical = true;
    const std::vector<RouteMove> pass = {overTab, down, Line(30, 0), Line(30, 10)};
    struct Case {
        const char* name;
        double maxPlunge;
        std::vector<Expected> moves;
    };
    const Case cases[] = {
        // 1.5 at a slope of 0.1: fifteen millimetres of ramp after the tab.
        {"no plunge",
         0,
         {{kLine, 10, 0, -0.5f, false},
          {kLine, 25, 0, -2.0f, true},
          {kLine, 30, 0, std::nullopt, false},
          {kLine, 30, 10, std::nullopt, false}}},
        // Half a millimetre straight down, the rest ramped over ten.
        {"a plunge of 0.5",
         0.5,
         {{kLine, 10, 0, -0.5f, false},
          {kLine, 0, 0, -1.0f, false},
          {kLine, 20, 0, -2.0f, true},
          {kLine, 30, 0, std::nullopt, false},
          {kLine, 30, 10, std::nullopt, false}}},
        {"a plunge deep enough",
         2,
         {{kLine, 10, 0, -0.5f, false},
          {kLine, 0, 0, std::nullopt, false},
          {kLine, 30, 0, std::nullopt, false},
          {kLine, 30, 10, std::nullopt, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RouteMove> moves = RampDescents({0, 0}, pass, 0, -2, 0.1, c.maxPlunge);
        ExpectMoves(moves, c.moves);
        // What goes straight down stays a move in Z alone.
        EXPECT_EQ(moves[1].vertical, c.maxPlunge > 0);
    }
}

TEST(FitHelix, InTheWasteOrNowhere) {
    struct Case {
        const char* name;
        Point start;
        std::vector<RouteMove> path;
        bool wasteInside;
        std::vector<std::vector<Segment>> otherWalls;
        std::optional<HelixCircle> helix;
    };
    const std::vector<Segment> lineBelow = {LineSegment({-10, -2}, {10, -2})};
    const Case cases[] = {
        // Inside a hole of radius 10 from its rightmost point: the tool's diameter fits.
        {"a hole", {10, 0}, Circle(10), true, {}, HelixCircle{{7, 0}, 3, false}},
        // A hole of radius 2 takes only the smallest, the tool's radius, touching at (2, 0).
        {"a small hole", {2, 0}, Circle(2), true, {}, HelixCircle{{0.5, 0}, 1.5, false}},
        {"a hole too small", {1, 0}, Circle(1), true, {}, std::nullopt},
        // Outside a counter-clockwise outline: on its right, below the first side, clockwise.
        {"an outline", {0, 0}, Square(), false, {}, HelixCircle{{0, -3}, 3, true}},
        {"an outline with a wall beside it", {0, 0}, Square(), false, {lineBelow}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<Segment>> walls = c.otherWalls;
        walls.push_back(SegmentsOf(c.start, c.path));
        const std::optional<HelixCircle> helix = FitHelix(c.start, c.path, c.wasteInside, 6, walls);
        ASSERT_EQ(helix.has_value(), c.helix.has_value());
        if (!helix) continue;
        EXPECT_NEAR(helix->centre.x, c.helix->centre.x, kExact);
        EXPECT_NEAR(helix->centre.y, c.helix->centre.y, kExact);
        EXPECT_NEAR(helix->radius, c.helix->radius, kExact);
        EXPECT_EQ(helix->clockwise, c.helix->clockwise);
    }
}

TEST(HelixEntry, WholeTurnsDownThenOnceRoundAtTheDepth) {
    struct Case {
        const char* name;
        double slope;
        std::vector<Expected> helix;
    };
    const Case cases[] = {
        // Ten millimetres of descent length on a turn of 6π: one turn is enough.
        {"one turn",
         0.1,
         {{kCcw, 4, 0, -0.5f, true},
          {kCcw, 10, 0, -1.0f, true},
          {kCcw, 4, 0, std::nullopt, false},
          {kCcw, 10, 0, std::nullopt, false}}},
        // Twenty-five millimetres: two turns.
        {"two turns",
         0.04,
         {{kCcw, 4, 0, -0.25f, true},
          {kCcw, 10, 0, -0.5f, true},
          {kCcw, 4, 0, -0.75f, true},
          {kCcw, 10, 0, -1.0f, true},
          {kCcw, 4, 0, std::nullopt, false},
          {kCcw, 10, 0, std::nullopt, false}}},
    };
    const HelixCircle circle{{7, 0}, 3, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassEntry entry = HelixEntry(circle, {10, 0}, Circle(10), {0, -1}, c.slope, 0);
        EXPECT_EQ(entry.plungeTo, 0.0f);
        std::vector<Expected> expected = c.helix;
        expected.push_back({kCcw, 10, 0, std::nullopt, false});  // the hole itself
        ExpectMoves(entry.moves, expected);
        for (std::size_t index = 0; index + 1 < entry.moves.size(); ++index) {
            // Each half turn's centre from its start is (7, 0).
            const double startX = index % 2 == 0 ? 10 : 4;
            EXPECT_NEAR(startX + entry.moves[index].i, 7, kExact);
            EXPECT_NEAR(entry.moves[index].j, 0, kExact);
        }
    }
}

// The program of a ramped square, written: the plunge only to the top of the material, the
// ramp at the plunge's feed, the stretch cut again, and no vertical plunge counted.
constexpr const char* kMachiningInfo =
    "KOPA\n##1##\n{\n0.01\n}\n##4##\n{\n%\n}\n##5##\n{\n10\n}\n##6##\n{\n2\n}\n"
    "##11##\n{\nM03\n}\n##13##\n{\n F300\n}\n##14##\n{\n F100\n}\n##15##\n{\n F500\n}\n"
    "##16##\n{\n-2\n}\n##18##\n{\nM05\n}\n##23##\n{\n\n}\n##33##\n{\n\n}\n##43##\n{\n\n}\n"
    "##53##\n{\n\n}\n##63##\n{\n\n}\n##98##\n{\nM30\n}\n";

struct MemoryText final : platform::TextSink {
    bool Write(std::string_view text) override {
        bytes.append(text);
        return true;
    }
    std::string bytes;
};

TEST(AddSafeEntries, EveryPassRampsFromTheFloorThePassBeforeLeft) {
    RouteContour contour;
    contour.pen = 1;
    contour.startHeight = 0;
    contour.depth = -3;  // a pass of 2, then one of 1
    contour.moves = {Line(10, 0), Line(10, 10), Line(0, 10), Line(0, 0)};
    RouteProgram program;
    program.steps = {RouteRapid{0, 0}, RoutePenChange{1}, contour};
    program.endPen = 1;
    platform::CapturingConsole console;
    MachiningInfo info(console);
    TakeMachiningInfo(info, platform::DosTextReader::OfBytes(kMachiningInfo), true);
    RampRule rule;
    rule.angleDegrees = 45;
    EXPECT_TRUE(AddSafeEntries(program, rule, info, {}).empty());
    MemoryText sink;
    NcSettings settings;
    settings.numberForm = NumberForm::DecimalPoint;
    NcWriter nc(sink, console, settings);
    const RouteCounts counts = WriteRouteProgram(program, info, nc, sink);
    EXPECT_EQ(sink.bytes,
              "%\nX0.Y0.\nG00X0.Y0.\nM03\n"
              "G00Z2.\nG01Z0. F100\nG01X2.Y0.Z-2. F100\nG01X10.Y0.Z-2. F300\n"
              "G01X10.Y10.Z-2. F300\nG01X0.Y10.Z-2. F300\nG01X0.Y0.Z-2. F300\n"
              "G01X2.Y0.Z-2. F300\nG01Z2. F500\nG00Z10.\n"
              "G00X0.Y0.\nG00Z2.\nG01Z-2. F100\nG01X1.Y0.Z-3. F100\nG01X10.Y0.Z-3. F300\n"
              "G01X10.Y10.Z-3. F300\nG01X0.Y10.Z-3. F300\nG01X0.Y0.Z-3. F300\n"
              "G01X1.Y0.Z-3. F300\nG01Z2. F500\nG00Z10.\nM05\nM30\n");
    EXPECT_EQ(counts.verticalPlunges, 0);
}

}  // namespace
}  // namespace kopa::tools
