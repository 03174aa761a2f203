// Holding tabs: where they go on a contour, and the moves over them on every pass below
// their top.
#include "kopa_host/route/tabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/dos_text_reader.h"

namespace kopa::tools {
namespace {

// A closed path through the corners, each line or, with a bulge's centre, an arc.
struct Corner {
    Point at;
    std::optional<Point> centreToNext;  // an arc to the next corner, counter-clockwise
};

// A corner the path leaves in a line, or in an arc about `centre`.
Corner Line(double x, double y) { return {{x, y}, std::nullopt}; }
Corner Arc(double x, double y, Point centre) { return {{x, y}, centre}; }

std::vector<Segment> ClosedPath(const std::vector<Corner>& corners) {
    std::vector<Segment> path;
    for (std::size_t index = 0; index < corners.size(); ++index) {
        const Point start = corners[index].at;
        const Point end = corners[(index + 1) % corners.size()].at;
        const std::optional<Point> centre = corners[index].centreToNext;
        path.push_back(centre ? ArcSegment(*centre, Distance(*centre, start), start, end, false)
                              : LineSegment(start, end));
    }
    return path;
}

struct Stretch {
    double begin = 0;
    double end = 0;
};

TEST(PlaceTabs, SpacesTabsEvenlyOffCornersSmallArcsAndTheEntry) {
    struct Case {
        const char* name;
        std::vector<Corner> corners;
        int count;
        double width;
        double toolDiameter;
        // Where no part of a tab's stretch may lie: corners, small arcs (along the path).
        std::vector<Stretch> forbidden;
        int placed;
        bool even;  // spaced evenly, within 1 % of the contour's length over the count
    };
    // A slot of two straight sides 60 long and half circles of radius 5 at its ends.
    const std::vector<Corner> slot = {Line(0, 0), Arc(60, 0, Point{60, 5}), Line(60, 10),
                                      Arc(0, 10, Point{0, 5})};
    const double halfTurn = kPi * 5;
    const Case cases[] = {
        {"four on a square, the middles of its sides",
         {Line(0, 0), Line(100, 0), Line(100, 100), Line(0, 100)},
         4,
         5,
         6,
         {{100, 100}, {200, 200}, {300, 300}},
         4,
         true},
        // Evenly spaced three would put one on a corner: the whole set turns along the path.
        {"three on a square",
         {Line(0, 0), Line(100, 0), Line(100, 100), Line(0, 100)},
         3,
         5,
         6,
         {{100, 100}, {200, 200}, {300, 300}},
         3,
         true},
        {"a circle of two half arcs: arcs of radius above two diameters take tabs",
         {Arc(30, 0, Point{0, 0}), Arc(-30, 0, Point{0, 0})},
         3,
         4,
         6,
         {},
         3,
         true},
        {"a slot with small arcs at its ends",
         slot,
         2,
         5,
         6,
         {{60, 60 + halfTurn}, {120 + halfTurn, 120 + 2 * halfTurn}},
         2,
         true},
        // With a smaller cutter four fit evenly on the two sides.
        {"four on the slot's sides",
         slot,
         4,
         5,
         3,
         {{60, 60 + halfTurn}, {120 + halfTurn, 120 + 2 * halfTurn}},
         4,
         true},
        // A zigzag of sides shorter than a tab's stretch has no room for one.
        {"no room between corners",
         {Line(0, 0), Line(6, 6), Line(12, 0), Line(18, 6), Line(24, 0), Line(24, -8), Line(18, -2),
          Line(12, -8), Line(6, -2), Line(0, -8)},
         1,
         5,
         6,
         {},
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Segment> path = ClosedPath(c.corners);
        double total = 0;
        for (const Segment& element : path) total += Length(element, EqualEnds::FullTurn);
        const TabPlacement placement = PlaceTabs(path, c.count, c.width, c.toolDiameter);
        ASSERT_EQ(static_cast<int>(placement.centres.size()), c.placed);
        EXPECT_EQ(placement.leftOut, c.count - c.placed);
        EXPECT_FALSE(placement.tooShort);
        const double half = (c.width + c.toolDiameter) / 2;
        for (std::size_t tab = 0; tab < placement.centres.size(); ++tab) {
            const double centre = placement.centres[tab];
            EXPECT_GE(centre - half, c.toolDiameter - 1e-9) << "clear of the entry";
            EXPECT_LE(centre + half, total - c.toolDiameter + 1e-9) << "clear of the entry";
            for (const Stretch& place : c.forbidden) {
                EXPECT_TRUE(centre + half <= place.begin + 1e-9 ||
                            centre - half >= place.end - 1e-9)
                    << "tab at " << centre << " over " << place.begin;
            }
            if (c.even && tab > 0) {
                const double spacing = total / c.count;
                EXPECT_NEAR(centre - placement.centres[tab - 1], spacing, spacing * 0.01);
            }
            if (tab > 0) {
                EXPECT_GE(centre - placement.centres[tab - 1], 2 * half);
            }
        }
    }
}

TEST(PlaceTabs, LeavesAllOutOfAContourShorterThanItsTabsAtTwiceTheirStretch) {
    // 40 around, two tabs of 5 with a 6 cutter need 2 * 2 * 11.
    const TabPlacement placement =
        PlaceTabs(ClosedPath({Line(0, 0), Line(10, 0), Line(10, 10), Line(0, 10)}), 2, 5, 6);
    EXPECT_TRUE(placement.tooShort);
    EXPECT_EQ(placement.leftOut, 2);
    EXPECT_TRUE(placement.centres.empty());
}

constexpr const char* kMachiningInfo =
    "KOPA\n##1##\n{\n0.01\n}\n##4##\n{\n%\n}\n##5##\n{\n10\n}\n##6##\n{\n2\n}\n"
    "##11##\n{\nM03\n}\n##13##\n{\n F300\n}\n##14##\n{\n F100\n}\n##15##\n{\n F500\n}\n"
    "##16##\n{\n-1\n}\n##18##\n{\nM05\n}\n##23##\n{\n\n}\n##33##\n{\n\n}\n##43##\n{\n\n}\n"
    "##53##\n{\n\n}\n##63##\n{\n\n}\n##98##\n{\nM30\n}\n";

struct MemoryText final : platform::TextSink {
    bool Write(std::string_view text) override {
        bytes.append(text);
        return true;
    }
    std::string bytes;
};

std::string Written(const RouteProgram& program, NumberForm form) {
    platform::CapturingConsole console;
    MachiningInfo info(console);
    TakeMachiningInfo(info, platform::DosTextReader::OfBytes(kMachiningInfo), true);
    MemoryText sink;
    NcSettings settings;
    settings.numberForm = form;
    NcWriter nc(sink, console, settings);
    WriteRouteProgram(program, info, nc, sink);
    return sink.bytes;
}

// A part of pen 1, 0 down to -3 in passes of 1: an outline 100 by 40 clockwise from (0, 0)
// with a half circle of radius 20 for its right side, and a square hole inside it.
RouteProgram Part() {
    RouteContour hole;
    hole.pen = 1;
    hole.startHeight = 0;
    hole.depth = -3;
    hole.returnX = 20;
    hole.returnY = 10;
    for (const Point corner : {Point{50, 10}, Point{50, 30}, Point{20, 30}, Point{20, 10}}) {
        RouteMove line;
        line.x = corner.x;
        line.y = corner.y;
        hole.moves.push_back(line);
    }
    RouteContour outline = hole;
    outline.returnX = 0;
    outline.returnY = 0;
    outline.moves.clear();
    RouteMove up;
    up.y = 40;
    RouteMove top;
    top.x = 80;
    top.y = 40;
    RouteMove side;
    side.motion = MotionType::ArcCw;
    side.x = 80;
    side.y = 0;
    side.i = 0;
    side.j = -20;
    RouteMove bottom;
    outline.moves = {up, top, side, bottom};
    RouteProgram program;
    program.steps = {RouteRapid{20, 10}, RoutePenChange{1}, hole, RouteRapid{0, 0}, outline};
    program.endPen = 1;
    return program;
}

TEST(AddTabs, RaisesTheToolOverEachTabOnEveryPassBelowItsTop) {
    RouteProgram program = Part();
    TabSettings settings;
    settings.count = 3;
    settings.width = 4;
    settings.height = 1.5;
    const TabsAdded added = AddTabs(
        program, settings, [](std::int16_t) { return 6.0; }, NumberForm::DecimalPoint);
    EXPECT_EQ(added.tabs, 3);
    EXPECT_EQ(added.contours, 1);
    EXPECT_TRUE(added.leftOut.empty());
    // 40 + 80 + 20 pi + 80 around: three tabs a third of it apart, on the top side, the arc
    // and the bottom, their stretches 4 + 6 long.
    const std::string written = Written(program, NumberForm::DecimalPoint);
    const std::string expected =
        "%\nX0.Y0.\nG00X20.Y10.\nM03\nG00Z2.\nG01Z-1. F100\nG01X50.Y10.Z-1. F300\n"
        "G01X50.Y30.Z-1. F300\nG01X20.Y30.Z-1. F300\nG01X20.Y10.Z-1. F300\nG01Z2. F500\n"
        "G00Z10.\nG00X20.Y10.\nG00Z2.\nG01Z-2. F100\nG01X50.Y10.Z-2. F300\n"
        "G01X50.Y30.Z-2. F300\nG01X20.Y30.Z-2. F300\nG01X20.Y10.Z-2. F300\nG01Z2. F500\n"
        "G00Z10.\nG00X20.Y10.\nG00Z2.\nG01Z-3. F100\nG01X50.Y10.Z-3. F300\n"
        "G01X50.Y30.Z-3. F300\nG01X20.Y30.Z-3. F300\nG01X20.Y10.Z-3. F300\nG01Z2. F500\n"
        "G00Z10.\nG00Z10.\nG00X0.Y0.\n";
    ASSERT_EQ(written.substr(0, expected.size()), expected) << "the hole has no tabs";
    // The second pass and the third, below the top, rise over each tab and go back down after
    // it; the first, above it, cuts as without tabs. The arc keeps its centre in every piece.
    EXPECT_EQ(written.substr(expected.size()),
              "(TAB X5. Y40. W4. TOP-1.5)\n(TAB X91.791 Y36.154 W4. TOP-1.5)\n"
              "(TAB X42.611 Y0. W4. TOP-1.5)\nG00Z2.\nG01Z-1. F100\nG01X0.Y40.Z-1. F300\n"
              "G01X10.Y40.Z-1. F300\nG01X80.Y40.Z-1. F300\nG02X87.428Y38.569I0.J-20. F300\n"
              "G02X95.422Y32.735I-7.428J-18.569 F300\nG02X80.Y0.I-15.422J-12.735 F300\n"
              "G01X47.611Y0.Z-1. F300\nG01X37.611Y0.Z-1. F300\nG01X0.Y0.Z-1. F300\n"
              "G01Z2. F500\nG00Z10.\nG00X0.Y0.\nG00Z2.\nG01Z-2. F100\nG01X0.Y40.Z-2. F300\n"
              "G01Z-1.5 F300\nG01X10.Y40.Z-1.5 F300\nG01Z-2. F100\nG01X80.Y40.Z-2. F300\n"
              "G02X87.428Y38.569I0.J-20. F300\nG01Z-1.5 F300\n"
              "G02X95.422Y32.735Z-1.5I-7.428J-18.569 F300\nG01Z-2. F100\n"
              "G02X80.Y0.I-15.422J-12.735 F300\nG01X47.611Y0.Z-2. F300\nG01Z-1.5 F300\n"
              "G01X37.611Y0.Z-1.5 F300\nG01Z-2. F100\nG01X0.Y0.Z-2. F300\nG01Z2. F500\n"
              "G00Z10.\nG00X0.Y0.\nG00Z2.\nG01Z-3. F100\nG01X0.Y40.Z-3. F300\nG01Z-1.5 F300\n"
              "G01X10.Y40.Z-1.5 F300\nG01Z-3. F100\nG01X80.Y40.Z-3. F300\n"
              "G02X87.428Y38.569I0.J-20. F300\nG01Z-1.5 F300\n"
              "G02X95.422Y32.735Z-1.5I-7.428J-18.569 F300\nG01Z-3. F100\n"
              "G02X80.Y0.I-15.422J-12.735 F300\nG01X47.611Y0.Z-3. F300\nG01Z-1.5 F300\n"
              "G01X37.611Y0.Z-1.5 F300\nG01Z-3. F100\nG01X0.Y0.Z-3. F300\nG01Z2. F500\n"
              "G00Z10.\nG00Z10.\nM05\nM30\n");
}

TEST(AddTabs, PutsTabsOnOutlinesAndOnHolesOnlyWhenAskedAndReportsThoseLeftOut) {
    struct Case {
        const char* name;
        bool onHoles;
        int count;
        int tabs;
        int contours;
        // The hole (contour 1), 100 around, left out as too short for its tabs of 10.
        int holeTabsLeftOut;
    };
    const Case cases[] = {
        {"outlines only", false, 2, 2, 1, 0},
        {"holes too", true, 2, 4, 2, 0},
        {"the hole too short for six", true, 6, 6, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteProgram program = Part();
        TabSettings settings;
        settings.count = c.count;
        settings.width = 4;
        settings.onHoles = c.onHoles;
        const TabsAdded added = AddTabs(
            program, settings, [](std::int16_t) { return 6.0; }, NumberForm::Thousandths);
        EXPECT_EQ(added.tabs, c.tabs);
        EXPECT_EQ(added.contours, c.contours);
        if (c.holeTabsLeftOut == 0) {
            EXPECT_TRUE(added.leftOut.empty());
            continue;
        }
        ASSERT_EQ(added.leftOut.size(), 1u);
        EXPECT_EQ(added.leftOut[0].contour, 1);
        EXPECT_EQ(added.leftOut[0].tabs, c.holeTabsLeftOut);
        EXPECT_TRUE(added.leftOut[0].tooShort);
        EXPECT_DOUBLE_EQ(added.leftOut[0].contourLength, 100);
        EXPECT_DOUBLE_EQ(added.leftOut[0].stretch, 10);
        // Without a height given, a third of the 3 deep cut: the top 1 above the depth.
        EXPECT_EQ(std::get<RouteContour>(program.steps[4]).comments.at(0).substr(0, 5), "(TAB ");
        EXPECT_NE(std::get<RouteContour>(program.steps[4]).comments.at(0).find(" TOP-2000)"),
                  std::string::npos);
    }
}

// A square 50 by 50 entered at the middle of its bottom by a lead-in, cut on past the entry
// by an overcut of 20 and left by a lead-out: the tabs on the loop alone, clear of the
// overcut, the leads and the overcut as they were.
TEST(AddTabs, PutsTabsOnTheLoopBetweenTheLeadsClearOfTheOvercut) {
    RouteContour contour;
    contour.pen = 1;
    contour.startHeight = 0;
    contour.depth = -3;
    contour.returnX = 25;
    contour.returnY = -5;
    for (const Point end : {Point{25, 0}, Point{50, 0}, Point{50, 50}, Point{0, 50}, Point{0, 0},
                            Point{25, 0}, Point{45, 0}, Point{45, -5}}) {
        RouteMove line;
        line.x = end.x;
        line.y = end.y;
        contour.moves.push_back(line);
    }
    RouteProgram program;
    program.steps = {RouteRapid{25, -5}, RoutePenChange{1}, contour};
    TabSettings settings;
    settings.count = 4;
    settings.width = 4;
    const TabsAdded added = AddTabs(
        program, settings, [](std::int16_t) { return 4.0; }, NumberForm::DecimalPoint);
    EXPECT_EQ(added.tabs, 4);
    const RouteContour& tabbed = std::get<RouteContour>(program.steps[2]);
    // Evenly 50 apart from the entry at (25, 0), the first one stretch's half and one tool
    // diameter beyond the overcut and the lead-out, then turned off the corners.
    EXPECT_EQ(tabbed.comments,
              (std::vector<std::string>{"(TAB X50. Y4. W4. TOP-2.)", "(TAB X46. Y50. W4. TOP-2.)",
                                        "(TAB X0. Y46. W4. TOP-2.)", "(TAB X4. Y0. W4. TOP-2.)"}));
    const std::vector<RouteMove>& moves = tabbed.moves;
    ASSERT_GE(moves.size(), 3u);
    EXPECT_EQ(moves.front().y, 0);
    EXPECT_FALSE(moves.front().tabTop) << "the lead-in";
    EXPECT_EQ(moves[moves.size() - 2].x, 45);
    EXPECT_FALSE(moves[moves.size() - 2].tabTop) << "the overcut";
    EXPECT_FALSE(moves.back().tabTop) << "the lead-out";
}

// Tabs drawn on the tab layer on Part(): each mark on the closed contour nearest it within
// its reach, the hole's too, a tab at the point of the path nearest the mark (where a line
// crosses it); marks far from every contour and marks on a contour's entry left out.
TEST(AddTabs, PutsTabsWhereTheTabLayerMarksThem) {
    struct Case {
        const char* name;
        std::vector<DrawnTabMark> marks;
        bool besideWall;
        std::vector<std::string> holeComments;
        std::vector<std::string> outlineComments;
        int unmatched;
        int onEntry;
    };
    const Case cases[] = {
        {"a point on the outline's top",
         {{{30, 40}, {}}},
         false,
         {},
         {"(TAB X30. Y40. W4. TOP-2.)"},
         0,
         0},
        {"a point within the reach of the top",
         {{{30, 40.4}, {}}},
         false,
         {},
         {"(TAB X30. Y40. W4. TOP-2.)"},
         0,
         0},
        {"a point beyond the reach", {{{30, 40.6}, {}}}, false, {}, {}, 1, 0},
        {"a point on the half circle, and one inside the part on no contour",
         {{{100, 20}, {}}, {{65, 20}, {}}},
         false,
         {},
         {"(TAB X100. Y20. W4. TOP-2.)"},
         1,
         0},
        {"a line across the hole's left side: on the hole, outlines only or not",
         {{{15, 21}, Point{25, 19}}},
         false,
         {"(TAB X20. Y20. W4. TOP-2.)"},
         {},
         0,
         0},
        {"a line across the arc",
         {{{90, 20}, Point{110, 20}}},
         false,
         {},
         {"(TAB X100. Y20. W4. TOP-2.)"},
         0,
         0},
        {"a point by the entry", {{{0, 3}, {}}}, false, {}, {}, 0, 1},
        // Beside the wall the wall lies half a diameter inside the path, and the drawn point on it.
        {"a point on the wall, the tool beside it",
         {{{30, 37}, {}}},
         true,
         {},
         {"(TAB X30. Y37. W4. TOP-2.)"},
         0,
         0},
        {"two points on the bottom, in the order of the cut",
         {{{20, 0}, {}}, {{60, 0}, {}}},
         false,
         {},
         {"(TAB X60. Y0. W4. TOP-2.)", "(TAB X20. Y0. W4. TOP-2.)"},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteProgram program = Part();
        TabSettings settings;
        settings.width = 4;
        settings.height = 1;
        settings.layer = "TABS";
        settings.besideWall = c.besideWall;
        const TabsAdded added = AddTabs(
            program, settings, [](std::int16_t) { return 6.0; }, NumberForm::DecimalPoint, c.marks);
        EXPECT_EQ(std::get<RouteContour>(program.steps[2]).comments, c.holeComments);
        EXPECT_EQ(std::get<RouteContour>(program.steps[4]).comments, c.outlineComments);
        EXPECT_EQ(added.marked, static_cast<int>(c.holeComments.size() + c.outlineComments.size()));
        EXPECT_EQ(added.tabs, added.marked);
        EXPECT_EQ(static_cast<int>(added.unmatched.size()), c.unmatched);
        EXPECT_EQ(static_cast<int>(added.onEntry.size()), c.onEntry);
    }
}

// Marks and a count together: the marked outline takes its mark, the hole (with
// --tabs-on-holes) the count.
TEST(AddTabs, GivesTheCountToTheContoursWithoutMarks) {
    RouteProgram program = Part();
    TabSettings settings;
    settings.count = 2;
    settings.width = 4;
    settings.onHoles = true;
    const TabsAdded added = AddTabs(program, settings, [](std::int16_t) { return 6.0; },
                                    NumberForm::DecimalPoint, {{{30, 40}, {}}});
    EXPECT_EQ(std::get<RouteContour>(program.steps[2]).comments.size(), 2u);
    EXPECT_EQ(std::get<RouteContour>(program.steps[4]).comments,
              (std::vector<std::string>{"(TAB X30. Y40. W4. TOP-2.)"}));
    EXPECT_EQ(added.tabs, 3);
    EXPECT_EQ(added.marked, 1);
    EXPECT_EQ(added.contours, 2);
}

// A tab as high as its contour's cut, or higher, would stand the whole depth: the contour
// gets none and is reported; one a little lower is kept.
TEST(AddTabs, LeavesNoTabsOnAContourTheyWouldHoldTheWholeDepth) {
    struct Case {
        double height;
        int tabs;
        int tooHigh;
    };
    for (const Case& c : {Case{3, 0, 1}, Case{4, 0, 1}, Case{2.999, 2, 0}}) {
        SCOPED_TRACE(c.height);
        RouteProgram program = Part();
        const RouteProgram before = program;
        TabSettings settings;
        settings.count = 2;
        settings.width = 4;
        settings.height = c.height;
        const TabsAdded added = AddTabs(
            program, settings, [](std::int16_t) { return 6.0; }, NumberForm::DecimalPoint);
        EXPECT_EQ(added.tabs, c.tabs);
        ASSERT_EQ(static_cast<int>(added.tooHigh.size()), c.tooHigh);
        if (c.tooHigh == 0) continue;
        EXPECT_EQ(added.tooHigh[0].contour, 2);
        EXPECT_DOUBLE_EQ(added.tooHigh[0].height, c.height);
        EXPECT_DOUBLE_EQ(added.tooHigh[0].cutDepth, 3);
        EXPECT_EQ(Written(program, NumberForm::DecimalPoint),
                  Written(before, NumberForm::DecimalPoint));
    }
}

}  // namespace
}  // namespace kopa::tools
