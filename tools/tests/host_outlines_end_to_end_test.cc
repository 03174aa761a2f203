// kopa-host end to end on drawings made of crossing lines, cut by their outlines: each
// figure's outer boundary and the holes inside it, the lines inside it left out and said.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

class HostOutlines : public HostFixture {};

// A flange 60 × 10 with a stem 20 × 40 on it, the stem's sides drawn from the bottom line
// through the flange's top, as a draughtsman draws it.
DxfBuilder TFlange() {
    DxfBuilder drawing;
    drawing.Line(0, 0, 60, 0, kPen1)
        .Line(60, 0, 60, 10, kPen1)
        .Line(60, 10, 0, 10, kPen1)
        .Line(0, 10, 0, 0, kPen1)
        .Line(20, 0, 20, 50, kPen1)
        .Line(40, 0, 40, 50, kPen1)
        .Line(20, 50, 40, 50, kPen1);
    return drawing;
}

constexpr double kTFlangePerimeter = 60 + 10 + 20 + 40 + 20 + 40 + 20 + 10;

// What its outline leaves out: the flange's top under the stem and the stem's sides in it.
constexpr const char* kTFlangeLeftOut =
    "kopa-host: left out of the outlines: 3 lines (40.000 mm) inside their figures or sticking "
    "out of them: from (40.000, 10.000) to (20.000, 10.000), from (20.000, 0.000) to (20.000, "
    "10.000), from (40.000, 0.000) to (40.000, 10.000)\n";

TEST_F(HostOutlines, CutsATFlangeOfCrossingLinesByItsOutline) {
    // As drawn, the stem's sides end on the bottom line: open paths, cut as drawn.
    const ProcessResult drawn = Host(TFlange(), {"--", "part.nc"});
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    EXPECT_NE(drawn.out.find("kopa-host: 2 contours, joined by"), std::string::npos) << drawn.out;

    const ProcessResult run = Host(TFlange(), {"--outlines", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, kTFlangeLeftOut);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
              "kopa-host: cut by the outlines of the figures: 1 outline and 0 holes\n");
    EXPECT_EQ(run.out.find("contours, joined by"), std::string::npos) << run.out;
    EXPECT_NEAR(CutLength("part.nc"), kTFlangePerimeter, 0.002);
    // One move for each side of the outline: the bottom line stays one line.
    const std::string program = Program("part.nc");
    std::size_t cuts = 0;
    for (std::size_t at = program.find("G01"); at != std::string::npos;
         at = program.find("G01", at + 1)) {
        ++cuts;
    }
    EXPECT_EQ(cuts, 8u);
}

// A tool cut beside the line goes round closed contours: without --outlines the T-flange,
// which the chaining leaves open at its T's, is cut by its outline at the tool's radius, and
// said; without a tool, or with the tool on the line, it is cut as drawn, as before.
TEST_F(HostOutlines, CutsAFigureTheChainingLeavesOpenByItsOutlineWhereTheToolGoesRound) {
    const ProcessResult drawn = Host(TFlange(), {"--", "drawn.nc"});
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    EXPECT_EQ(Program("drawn.nc"),
              "G00X0Y0\r\nS1000M03\r\nG90G01X0Y10000F300\r\nG01X60000Y10000F300\r\n"
              "G01X60000Y0F300\r\nG01X0Y0F300\r\nG00X20000Y0F300\r\nG01X20000Y50000F300\r\n"
              "G01X40000Y50000F300\r\nG01X40000Y0F300\r\nM05\r\nM30\r\n");
    const ProcessResult on =
        Host(TFlange(), {"--tool-diameter", "3", "--side", "on", "--", "on.nc"});
    ASSERT_EQ(on.status, 0) << on.out << on.err;
    EXPECT_EQ(Program("on.nc"), Program("drawn.nc"));

    const ProcessResult run = Host(TFlange(), {"--tool-diameter", "3", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, kTFlangeLeftOut);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
              "kopa-host: 1 figure of lines that cross, touch or meet in T's, cut by 1 outline "
              "for the tool to go round\n");
    EXPECT_EQ(run.out.find("contours, joined by"), std::string::npos) << run.out;
    // Outside, clockwise: the six convex corners rolled round at the radius, the sides of
    // the stem trimmed by it where they meet the flange.
    const double radius = 1.5;
    EXPECT_NEAR(CutLength("part.nc"), kTFlangePerimeter + 6 * kPi / 2 * radius - 4 * radius, 0.002);
    const std::string program = Program("part.nc");
    auto count = [&](const std::string& word) {
        std::size_t found = 0;
        for (std::size_t at = program.find(word); at != std::string::npos;
             at = program.find(word, at + 1)) {
            ++found;
        }
        return found;
    };
    EXPECT_EQ(count("G01"), 8U);
    EXPECT_EQ(count("G02"), 6U);
    EXPECT_EQ(count("G03"), 0U);
}

// A plate with a centre line across it, and a bolt hole with its centre cross: the hole
// touches nothing of the plate, so it is a hole of it; the lines are left out.
TEST_F(HostOutlines, CutsAHoleThatTouchesNothingOfItsPlateBeforeThePlate) {
    DxfBuilder drawing;
    drawing.LwPolyline({{0, 0}, {80, 0}, {80, 40}, {0, 40}}, true, kPen1)
        .Line(-5, 30, 85, 30, kPen1)
        .Circle(60, 15, 5, kPen1)
        .Line(60, 8, 60, 22, kPen1);
    const ProcessResult run = Host(drawing, {"--outlines", "--svg", "part.svg", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
              "kopa-host: cut by the outlines of the figures: 1 outline and 1 hole\n");
    EXPECT_NE(run.out.find("kopa-host: 2 contours, joined by"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("kopa-host: left out of the outlines: 6 lines (104.000 mm) "),
              std::string::npos)
        << run.err;
    EXPECT_NEAR(CutLength("part.nc"), 2 * (80 + 40) + 2 * kPi * 5, 0.002);
    // The hole first: its arcs come before the plate's lines.
    const std::string program = Program("part.nc");
    EXPECT_LT(std::min(program.find("G02"), program.find("G03")), program.find("G01"));
    const std::string svg = folder_.Read("part.svg");
    for (const char* shown : {"outline found", "left out of the outlines", "stroke=\"#93c5fd\"",
                              "stroke=\"#a16207\""}) {
        EXPECT_NE(svg.find(shown), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace kopa::tools::testing
