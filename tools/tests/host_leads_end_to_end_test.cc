// kopa-host end to end with leads, overcut and entry points: the closed contours entered and
// left through the waste, every depth pass through the lead-in, and what had no room said.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

class HostLeads : public HostFixture {
  protected:
    // The ends of the program's rapid moves in the XY plane, in millimetres.
    std::vector<Point> RapidEnds(const std::string& program) {
        static const std::regex rapid("G00X(-?[0-9]+)Y(-?[0-9]+)");
        const std::string text = Program(program);
        std::vector<Point> ends;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), rapid);
             it != std::sregex_iterator(); ++it) {
            ends.push_back({std::stod((*it)[1]) / 1000, std::stod((*it)[2]) / 1000});
        }
        return ends;
    }
};

// A plate 40 × 30 with a round hole of radius 5 in its middle.
DxfBuilder Plate() {
    DxfBuilder drawing;
    drawing.LwPolyline({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, true, kPen1).Circle(20, 15, 5, kPen1);
    return drawing;
}

constexpr double kPlateCut = 2 * (40 + 30) + 2 * kPi * 5;
constexpr double kLengthTolerance = 0.002;

bool InsidePlate(Point p) { return p.x > 0 && p.x < 40 && p.y > 0 && p.y < 30; }

TEST_F(HostLeads, EntersAndLeavesTheOutlineAndTheHoleThroughTheWaste) {
    for (const char* direction : {"climb", "conventional", "drawing"}) {
        SCOPED_TRACE(direction);
        const ProcessResult run =
            Host(Plate(), {"--lead-in", "3", "--lead-out", "3", "--overcut", "2", "--direction",
                           direction, "--start", "60,40", "--", "part.nc"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        // Two quarter circles of radius 3 and 2 mm of overcut on each contour.
        EXPECT_NEAR(CutLength("part.nc"), kPlateCut + 2 * (2 * (kPi / 2 * 3) + 2),
                    kLengthTolerance);
        // The start point, then each contour's lead-in: the hole's inside it, the plate's
        // outside.
        const std::vector<Point> rapids = RapidEnds("part.nc");
        ASSERT_EQ(rapids.size(), 3u);
        EXPECT_LT(Distance(rapids[1], {20, 15}), 5 - 1);
        EXPECT_FALSE(InsidePlate(rapids[2]));
        EXPECT_GT(Distance(rapids[2], {0, 0}) + Distance(rapids[2], {40, 30}), 50 + 1);
    }
}

// As drawn, with a side asked for, the waste is on the side the tool is put, not where the
// nesting puts it: inside, the plate is entered from inside it and the hole from inside it;
// outside, the plate from outside and the hole from outside it, in the plate.
TEST_F(HostLeads, EntersAsDrawnFromTheSideTheToolIsPutOn) {
    struct Case {
        const char* side;
        bool plateFromInside;
        bool holeFromInside;
    };
    const double radius = 1;  // of the tool
    const Case cases[] = {{"inside", true, true}, {"outside", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const ProcessResult run = Host(
            Plate(), {"--tool-diameter", "2", "--side", c.side, "--direction", "drawing",
                      "--lead-in", "1", "--lead-out", "1", "--start", "60,40", "--", "part.nc"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        // The start point, then the lead-ins: the hole's first, near its centre.
        const std::vector<Point> rapids = RapidEnds("part.nc");
        ASSERT_EQ(rapids.size(), 3u);
        const double fromCentre = Distance(rapids[1], {20, 15});
        EXPECT_EQ(fromCentre < 5 + (c.holeFromInside ? -radius : radius), c.holeFromInside)
            << fromCentre;
        const Point plate = rapids[2];
        const bool insideOffset =
            plate.x > radius && plate.x < 40 - radius && plate.y > radius && plate.y < 30 - radius;
        const bool outsideOffset = plate.x < -radius || plate.x > 40 + radius ||
                                   plate.y < -radius || plate.y > 30 + radius;
        EXPECT_EQ(insideOffset, c.plateFromInside) << plate.x << ", " << plate.y;
        EXPECT_EQ(outsideOffset, !c.plateFromInside) << plate.x << ", " << plate.y;
        ViewChecked("part.nc");
    }
}

TEST_F(HostLeads, EntersWhereTheEntryPointRuleSays) {
    struct Case {
        const char* rule;
        const char* rapid;   // to the plate's lead-in
        const char* leadIn;  // into its entry
    };
    // After the hole the tool stands at (22, 18): the corner nearest to it is (40, 30), the
    // longest line nearest to it the top one.
    const Case cases[] = {
        {"corner", "G00X43000Y33000", "G03X40000Y30000I0J-3000"},
        {"edge", "G00X17000Y33000", "G03X20000Y30000I3000J0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const ProcessResult run =
            Host(Plate(), {"--lead-in", "3", "--lead-out", "3", "--entry-point", c.rule, "--start",
                           "60,40", "--", "part.nc"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const std::string program = Program("part.nc");
        const std::size_t rapid = program.find(c.rapid);
        ASSERT_NE(rapid, std::string::npos) << program;
        EXPECT_EQ(program.find(c.leadIn, rapid), program.find('\n', rapid) + 1) << program;
        EXPECT_NEAR(CutLength("part.nc"), kPlateCut + 4 * (kPi / 2 * 3), kLengthTolerance);
    }
}

TEST_F(HostLeads, MakesTheLeadSmallerOrNoneWhereAHoleHasNoRoomAndSaysWhere) {
    DxfBuilder drawing = Plate();
    drawing.Circle(8, 8, 1, kPen1).Circle(32, 22, 0.2, kPen1).Line(50, 0, 60, 10, kPen1);
    const ProcessResult run = Host(drawing, {"--lead-in", "3", "--lead-out", "3", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: contour 1: no room for the lead-in of 3.000 mm at (7.293, 7.293): one "
              "of 0.750 mm is cut\n"
              "kopa-host: contour 1: no room for the lead-out of 3.000 mm at (7.293, 7.293): one "
              "of 0.750 mm is cut\n"
              "kopa-host: contour 3: no room for the lead-in of 3.000 mm at (31.828, 21.898): it "
              "is entered without one\n"
              "kopa-host: contour 3: no room for the lead-out of 3.000 mm at (31.828, 21.898): it "
              "is left without one\n");
    EXPECT_NE(run.out.find("kopa-host: no leads or overcut on open contours, which have no side "
                           "of waste: contour 4\n"),
              std::string::npos)
        << run.out;
    const double holes = 2 * kPi * (1 + 0.2);
    const double leads = 2 * (kPi / 2 * 0.75) + 4 * (kPi / 2 * 3);
    EXPECT_NEAR(CutLength("part.nc"), kPlateCut + holes + std::hypot(10, 10) + leads,
                kLengthTolerance);
}

// A square with a dashed side (a rapid move in the contour) and an open line get no leads,
// and are named; the plate is led as asked.
TEST_F(HostLeads, NamesTheContoursCutWithoutLeads) {
    DxfBuilder drawing = Plate();
    drawing.LineType("DASHED", true)
        .Line(50, 0, 70, 0, kPen1)
        .Line(70, 0, 70, 20, {"0", 1, "DASHED"})
        .Line(70, 20, 50, 20, kPen1)
        .Line(50, 20, 50, 0, kPen1)
        .Line(80, 0, 90, 10, kPen1);
    const ProcessResult run =
        Host(drawing, {"--overcut", "1", "--start", "100,0", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, run.out.find("kopa-host: 4 contours")),
              "kopa-host: no leads or overcut on open contours, which have no side of waste: "
              "contour 1\n"
              "kopa-host: no leads or overcut on closed contours with rapid moves or another pen "
              "in them: contour 2\n");
    ViewChecked("part.nc");
}

// Under -Z every pass plunges at the lead-in's start, off the part, and the depth note drawn
// on the hole still gives the hole its depth: the note is written where kopa looks for it, at
// the end of the lead-out.
TEST_F(HostLeads, EntersEveryDepthPassThroughTheLeadIn) {
    DxfBuilder drawing = Plate();
    drawing.Text(20, 15, 2.5, "0,-1.5", {"DEPTH", 7, ""});
    const ProcessResult run = Host(drawing, {"--lead-in", "3", "--lead-out", "3", "--overcut", "1",
                                             "--depth", "2", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ViewChecked("part.nc");
    // Each pass: back to the lead's start, down to the approach, the plunge.
    static const std::regex pass("G00X(-?[0-9]+)Y(-?[0-9]+)\r\nG00Z[0-9]+\r\nG01Z(-[0-9]+)");
    const std::string program = Program("part.nc");
    std::vector<std::string> depths;
    for (auto it = std::sregex_iterator(program.begin(), program.end(), pass);
         it != std::sregex_iterator(); ++it) {
        const Point plunge{std::stod((*it)[1]) / 1000, std::stod((*it)[2]) / 1000};
        const bool inHole = Distance(plunge, {20, 15}) < 5;
        EXPECT_TRUE(inHole || !InsidePlate(plunge)) << (*it)[0];
        depths.push_back(std::string(inHole ? "hole " : "plate ") + (*it)[3].str());
    }
    // The test machining information file steps 1.5 mm a pass: the hole to its note's depth
    // in one, the plate to --depth in two.
    const std::vector<std::string> expected = {"hole -1500", "plate -1500", "plate -2000"};
    EXPECT_EQ(depths, expected) << program;
}

}  // namespace
}  // namespace kopa::tools::testing
