// kopa-host's holding tabs from a DXF drawing: the program's tab lines and its moves over
// them, the tabs left out and reported, and what the tab options refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kopa_host/host/host_options.h"
#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

// The fixture's file with pen 1's tool 6 mm across.
std::string WithToolDiameter() { return MachiningInformationFile() + "##12##\r\n{\r\n6\r\n}\r\n"; }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class HostTabs : public HostFixture {};

// A plate 60 by 40 with a round hole, 3 deep in passes of 1.5 with a tool of 6: four tabs on
// the outline, 4 wide and 1 high, none on the hole; the second pass, below their top, rises
// over each.
TEST_F(HostTabs, HoldsTheToolAtTheTabsTopOnEveryPassBelowIt) {
    folder_.Write("kopa.cfg", WithToolDiameter());
    DxfBuilder plate;
    plate.LwPolyline({{0, 0}, {60, 0}, {60, 40}, {0, 40}}, true, kPen1);
    plate.Circle(20, 20, 8, kPen1);
    const ProcessResult run = Host(plate, {"--depth", "3", "--tabs", "4", "--tab-width", "4",
                                           "--tab-height", "1", "--", "-J", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(Program("part.nc"));
    std::vector<std::string> tabLines;
    int rises = 0;
    int atTop = 0;
    int descents = 0;
    std::string before;
    for (const std::string& line : lines) {
        if (line.rfind("(TAB", 0) == 0) tabLines.push_back(line);
        if (line == "G01Z-2.F300") ++rises;
        const bool overTab =
            line.find("Z-2.F300") != std::string::npos && line.rfind("G01Z", 0) != 0;
        if (overTab) ++atTop;
        // Back down at the plunge feed, after the tab.
        if (line == "G01Z-3. F100" && before.find("Z-2.F300") != std::string::npos) ++descents;
        before = line;
    }
    // The tool 3 off the wall, outside; the tabs on the wall, 200 around, spaced 50 apart
    // along it, each stretch of 4 + 6 on the path clear of its rolled corners.
    EXPECT_EQ(tabLines,
              (std::vector<std::string>{"(TAB X5. Y40. W4. TOP-2.)", "(TAB X55. Y40. W4. TOP-2.)",
                                        "(TAB X55. Y0. W4. TOP-2.)", "(TAB X5. Y0. W4. TOP-2.)"}))
        << Program("part.nc");
    EXPECT_EQ(rises, 4);
    EXPECT_EQ(atTop, 4);
    EXPECT_EQ(descents, 4);
    ViewChecked("part.nc");
}

// --tab-ramp alone: after every tab the tool ramps back down along the cut instead of going
// straight down, and only the passes' starts plunge; the tabs are held all the same.
TEST_F(HostTabs, RampsBackDownAfterEveryTabWithTabRamp) {
    folder_.Write("kopa.cfg", WithToolDiameter());
    DxfBuilder plate;
    plate.LwPolyline({{0, 0}, {60, 0}, {60, 40}, {0, 40}}, true, kPen1);
    const std::vector<std::string> tabs = {"--depth",     "3", "--tabs",       "4",
                                           "--tab-width", "4", "--tab-height", "1"};
    std::vector<std::string> plunged = tabs;
    plunged.insert(plunged.end(), {"--", "-J", "part.nc"});
    std::vector<std::string> ramped = tabs;
    ramped.insert(ramped.end(), {"--tab-ramp", "--", "-J", "part.nc"});
    // Two passes, to -1.5 and to -3, the second below the tabs' top of -2: its start and the
    // four descents after the tabs plunge without --tab-ramp, and only the passes' starts with.
    const ProcessResult straight = Host(plate, plunged);
    ASSERT_EQ(straight.status, 0) << straight.err;
    EXPECT_NE(straight.out.find("kopa-host: part.nc: vertical plunges 6\n"), std::string::npos)
        << straight.out;
    const ProcessResult run = Host(plate, ramped);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("kopa-host: part.nc: vertical plunges 2\n"), std::string::npos)
        << run.out;
    int straightDescents = 0;
    std::string before;
    for (const std::string& line : Lines(Program("part.nc"))) {
        if (line == "G01Z-3. F100" && before.find("Z-2.F300") != std::string::npos) {
            ++straightDescents;
        }
        before = line;
    }
    EXPECT_EQ(straightDescents, 0) << Program("part.nc");
    // The passes' starts go down one step: allowed here, the tabs are what is checked.
    const ProcessResult view = RunProcess(
        KOPA_VIEW_BINARY,
        {"part.nc", "--check", "--no-height-check", "--tool-diameter", "6", "--max-plunge", "1.5"},
        folder_.Path());
    EXPECT_EQ(view.status, 0) << view.out << view.err;
    EXPECT_NE(view.out.find("tabs checked: 4 tabs"), std::string::npos) << view.out;

    std::vector<std::string> alone = {"--depth", "3", "--tab-ramp", "--", "part.nc"};
    const ProcessResult refused = Host(plate, alone);
    EXPECT_EQ(refused.status, 64);
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
              "kopa-host: --tab-ramp ramps the descents after holding tabs: give --tabs, "
              "--tab-spacing or --tab-layer");
}

TEST_F(HostTabs, ReportsTheTabsLeftOutAndRefusesWhatTheyCannotTake) {
    DxfBuilder square;
    square.LwPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, kPen1);
    const std::string usage = "\n\n" + HostUsage();
    struct Case {
        HostCase host;
        bool toolDiameter;  // section 12 given
        bool written;
    };
    const Case cases[] = {
        {{"a contour too short for its tabs",
          &square,
          {"--depth", "2", "--tabs", "2"},
          0,
          "kopa-host: contour 1: its 40.000 mm are shorter than 2 tabs at twice 11.000 mm each "
          "(the "
          "tab's width and the tool's diameter): left out\n"},
         true,
         true},
        {{"no tool diameter",
          &square,
          {"--depth", "2", "--tab-spacing", "30"},
          78,
          "kopa-host: --tab-spacing needs the tool's diameter: give --tool-diameter, or pen "
          "1's in millimetres in section 12 of kopa.cfg\n"},
         false,
         false},
        {{"another converter program",
          &square,
          {"--tabs", "2", "--kopa", "kopa", "--depth", "1"},
          64,
          "kopa-host: --tabs is cut by kopa-host's own route, and --kopa kopa cannot take it: "
          "choose one" +
              usage},
         true,
         false},
        {{"a count and a spacing",
          &square,
          {"--tabs", "2", "--tab-spacing", "10", "--depth", "1"},
          64,
          "kopa-host: --tabs gives the number of tabs, --tab-spacing their distance: choose "
          "one" +
              usage},
         true,
         false},
        {{"a width without tabs",
          &square,
          {"--tab-width", "3", "--depth", "1"},
          64,
          "kopa-host: --tab-width shapes the holding tabs: give --tabs, --tab-spacing or "
          "--tab-layer" +
              usage},
         true,
         false},
        {{"no tabs",
          &square,
          {"--tabs", "0", "--depth", "1"},
          64,
          "kopa-host: --tabs needs a number of tabs from 1 to 99" + usage},
         true,
         false},
        {{"no depth passes",
          &square,
          {"--tabs", "2"},
          64,
          "kopa-host: --tabs writes depth passes: give --depth, or kopa's -Z after --\n"},
         true,
         false},
        {{"incremental words",
          &square,
          {"--tab-spacing", "20", "--depth", "1", "--", "-I", "part.nc"},
          64,
          "kopa-host: --tab-spacing, like kopa's -Z, takes none of -I, -G and -D\n"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.name);
        folder_.Write("kopa.cfg", c.toolDiameter ? WithToolDiameter() : MachiningInformationFile());
        const ProcessResult run = Host(*c.host.drawing, c.host.arguments);
        EXPECT_EQ(run.status, c.host.status);
        EXPECT_EQ(run.err, c.host.err);
        EXPECT_EQ(folder_.Exists("part.nc"), c.written);
        std::filesystem::remove(std::filesystem::path(folder_.Path()) / "part.nc");
    }
}

// A point on a layer, as CAD programs write a POINT.
void Point(DxfBuilder& drawing, const std::string& layer, double x, double y) {
    drawing.Entity("POINT",
                   {{8, layer}, {10, std::to_string(x)}, {20, std::to_string(y)}, {30, "0"}});
}

// A square 40 by 40 with its tabs drawn on layer TABS: a POINT on its top, a short line across
// its right side, and a POINT on no contour; a POINT on layer 0 is left out as before.
TEST_F(HostTabs, TakesTheTabsTheTabLayerMarksAndSaysWhichMatchNoContour) {
    folder_.Write("kopa.cfg", WithToolDiameter());
    DxfBuilder square;
    square.LwPolyline({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, true, kPen1);
    Point(square, "TABS", 20, 40);
    square.Line(38, 20, 42, 20, {"TABS", 1, ""});
    Point(square, "TABS", 100, 100);
    Point(square, "0", 5, 5);
    const ProcessResult run = Host(square, {"--depth", "3", "--tab-layer", "tabs", "--tab-width",
                                            "4", "--tab-height", "1", "--", "-J", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: left out of the path: 1 POINT (cut are LINE, ARC, CIRCLE, ELLIPSE, "
              "SPLINE, LWPOLYLINE, POLYLINE, INSERT)\n"
              "kopa-host: tab layer tabs: the point (100.000, 100.000) marks no closed contour: "
              "no tab there\n");
    std::vector<std::string> tabLines;
    for (const std::string& line : Lines(Program("part.nc"))) {
        if (line.rfind("(TAB", 0) == 0) tabLines.push_back(line);
    }
    EXPECT_EQ(tabLines, (std::vector<std::string>{"(TAB X20. Y40. W4. TOP-2.)",
                                                  "(TAB X40. Y20. W4. TOP-2.)"}))
        << Program("part.nc");
    ViewChecked("part.nc");
}

// Tabs as high as the cut would leave the part standing in the stock: refused with --depth,
// reported for a contour whose drawn depth note is not as deep.
TEST_F(HostTabs, RefusesTabsAsHighAsTheCut) {
    folder_.Write("kopa.cfg", WithToolDiameter());
    DxfBuilder square;
    square.LwPolyline({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, true, kPen1);
    const ProcessResult refused =
        Host(square, {"--depth", "2", "--tabs", "2", "--tab-height", "2", "--", "-J", "part.nc"});
    EXPECT_EQ(refused.status, 64);
    EXPECT_EQ(refused.err,
              "kopa-host: --tab-height 2 reaches the depth 2 of the cut: the tabs would stand its "
              "whole height and the part never be cut free; give a height below the depth\n\n" +
                  HostUsage());
    EXPECT_FALSE(folder_.Exists("part.nc"));
    DxfBuilder noted = square;
    noted.Text(20, 0, 2.5, "0,-1", {"DEPTH", 7, ""});
    const ProcessResult reported =
        Host(noted, {"--tabs", "2", "--tab-height", "1.5", "--", "-Z", "-J", "part.nc"});
    ASSERT_EQ(reported.status, 0) << reported.err;
    EXPECT_EQ(reported.err,
              "kopa-host: contour 1: tabs 1.500 mm high reach its cut 1.000 mm deep and would "
              "leave the part uncut: no tabs on it\n");
    EXPECT_EQ(Program("part.nc").find("(TAB"), std::string::npos);
}

}  // namespace
}  // namespace kopa::tools::testing
