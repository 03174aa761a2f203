// kopa-host end to end on what a drawing means beyond its figures: the unit it is drawn in,
// and what the CAD program hides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

class HostDrawing : public HostFixture {};

// A 4 × 2 plate in whatever units its header gives.
DxfBuilder Plate(std::optional<int> insertUnits, std::optional<int> measurement = std::nullopt) {
    DxfBuilder drawing;
    if (insertUnits) drawing.Variable("$INSUNITS", 70, std::to_string(*insertUnits));
    if (measurement) drawing.Variable("$MEASUREMENT", 70, std::to_string(*measurement));
    drawing.LwPolyline({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, true, kPen1);
    return drawing;
}

TEST_F(HostDrawing, ScalesTheDrawingToMillimetresByItsUnits) {
    const std::string noUnits = "kopa-host: the drawing names no units ($INSUNITS)";
    struct Case {
        const char* name;
        std::optional<int> insertUnits;
        std::optional<int> measurement;
        std::vector<std::string> options;
        const char* cutting;  // mm, as kopa-host reports the program
        std::string report;   // the line on the units; empty: none
    };
    const Case cases[] = {
        {"inches",
         1,
         {},
         {},
         "304.800",
         "kopa-host: the drawing is in inches ($INSUNITS 1): scaled by 25.4 to millimetres"},
        {"feet",
         2,
         {},
         {},
         "3657.600",
         "kopa-host: the drawing is in feet ($INSUNITS 2): scaled by 304.8 to millimetres"},
        {"millimetres", 4, {}, {}, "12.000", ""},
        {"centimetres",
         5,
         {},
         {},
         "120.000",
         "kopa-host: the drawing is in centimetres ($INSUNITS 5): scaled by 10 to millimetres"},
        {"metres",
         6,
         {},
         {},
         "12000.000",
         "kopa-host: the drawing is in metres ($INSUNITS 6): scaled by 1000 to millimetres"},
        {"decimetres",
         14,
         {},
         {},
         "1200.000",
         "kopa-host: the drawing is in decimetres ($INSUNITS 14): scaled by 100 to millimetres"},
        {"no units", {}, {}, {}, "12.000", noUnits + ": taken as millimetres"},
        {"unitless",
         0,
         {},
         {},
         "12.000",
         "kopa-host: the drawing names no units ($INSUNITS 0, unitless): taken as millimetres"},
        {"a code no CAD program writes",
         99,
         {},
         {},
         "12.000",
         "kopa-host: the drawing names units no CAD program writes ($INSUNITS 99): taken as "
         "millimetres"},
        {"no units but imperial measurement",
         {},
         0,
         {},
         "12.000",
         noUnits + ": taken as millimetres, though $MEASUREMENT 0 says it measures in inches and "
                   "feet: give --units inch if it is drawn in inches"},
        {"no units, metric measurement", {}, 1, {}, "12.000", noUnits + ": taken as millimetres"},
        {"--units inch over millimetres",
         4,
         {},
         {"--units", "inch"},
         "304.800",
         "kopa-host: the drawing taken in inches (--units inch): scaled by 25.4 to millimetres"},
        {"--units mm over inches",
         1,
         {},
         {"--units", "mm"},
         "12.000",
         "kopa-host: the drawing taken in millimetres (--units mm)"},
        {"--units cm",
         {},
         {},
         {"--units", "cm"},
         "120.000",
         "kopa-host: the drawing taken in centimetres (--units cm): scaled by 10 to millimetres"},
        {"--units m",
         {},
         {},
         {"--units", "m"},
         "12000.000",
         "kopa-host: the drawing taken in metres (--units m): scaled by 1000 to millimetres"},
        {"--units foot",
         {},
         {},
         {"--units", "foot"},
         "3657.600",
         "kopa-host: the drawing taken in feet (--units foot): scaled by 304.8 to millimetres"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--", "part.nc"});
        const ProcessResult run = Host(Plate(c.insertUnits, c.measurement), arguments);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("kopa-host: part.nc: rapid moves 0.000 mm, cutting moves " +
                               std::string(c.cutting) + " mm\n"),
                  std::string::npos)
            << run.out;
        if (c.report.empty()) {
            EXPECT_EQ(run.out.find("units"), std::string::npos) << run.out;
        } else {
            // The first line of the run's report.
            EXPECT_EQ(run.out.rfind(c.report + "\n", 0), 0u) << run.out;
        }
        EXPECT_EQ(run.err, "");
    }
    const ProcessResult unknown = Host(Plate(1), {"--units", "yard"});
    EXPECT_EQ(unknown.status, 64);
    EXPECT_EQ(unknown.err.rfind("kopa-host: --units takes mm, cm, m, inch or foot\n\nusage:", 0),
              0u)
        << unknown.err;
}

// Points on the command line and depth notes are in the drawing's units, as the CAD program
// shows them; lengths of the cut stay millimetres.
TEST_F(HostDrawing, TakesPointsAndDepthNotesInTheDrawingsUnits) {
    DxfBuilder drawing = Plate(1);
    drawing.Text(4, 2, 0.1, "0,-0.1", {"DEPTH", 7, ""});
    const ProcessResult run = Host(drawing, {"--origin", "1,1", "--start", "4,2", "--depth-snap",
                                             "0.01", "--", "-Z", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string program = Program("part.nc");
    // The start at the corner (4, 2) inches, from the origin at (1, 1) inches; the last pass
    // at 0.1 inch deep.
    EXPECT_EQ(program.rfind("G00X76200Y25400\r\n", 0), 0u) << program;
    EXPECT_NE(program.find("G01Z-2540 F100\r\n"), std::string::npos) << program;
    EXPECT_EQ(program.find("Z-3000"), std::string::npos) << program;
    ViewChecked("part.nc");
}

// CAD programs put the conversion of a block's units into the scale of its inserts: the insert
// is taken at its own scale, and the units of the block are said.
TEST_F(HostDrawing, SaysWhereABlockIsDrawnInOtherUnits) {
    DxfBuilder drawing;
    drawing.Variable("$INSUNITS", 70, "4")
        .BlockRecord("Bolt", 1)  // names compare in any case
        .BlockRecord("NUT", 4)
        .BeginBlock("BOLT")
        .Line(0, 0, 1, 0, kPen1)
        .EndBlock()
        .BeginBlock("NUT")
        .Line(0, 1, 1, 1, kPen1)
        .EndBlock()
        .Insert("BOLT", 0, 0, 25.4, 25.4, 0, kPen1)
        .Insert("NUT", 0, 0, 1, 1, 0, kPen1);
    const ProcessResult run = Host(drawing, {"--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: the block BOLT is drawn in inches (its BLOCK_RECORD), the drawing in "
              "millimetres: its inserts are taken at their own scale, which holds the conversion "
              "where the CAD program made it\n");
    EXPECT_NE(run.out.find("cutting moves 26.400 mm\n"), std::string::npos) << run.out;
}

std::string Millimetres(double length) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", length);
    return text;
}

// A 40 × 20 plate, one edge on a locked layer, with what its designer hid: two construction
// diagonals on a layer that is off, a ring on a frozen layer, and an invisible line.
DxfBuilder PlateWithHiddenFigures() {
    DxfBuilder drawing;
    drawing.Layer("CONSTRUCTION", -1, "CONTINUOUS")
        .Layer("RING", 1, "CONTINUOUS", 1)
        .Layer("LOCKED", 1, "CONTINUOUS", 4)
        .Line(0, 0, 40, 0, kPen1)
        .Line(40, 0, 40, 20, kPen1)
        .Line(40, 20, 0, 20, kPen1)
        .Line(0, 20, 0, 0, {"LOCKED", 1, ""})
        .Line(0, 0, 40, 20, {"CONSTRUCTION", 1, ""})
        .Line(0, 20, 40, 0, {"CONSTRUCTION", 1, ""})
        .Circle(20, 10, 30, {"RING", 1, ""})
        .Entity("LINE",
                {{8, "0"}, {62, "1"}, {60, "1"}, {10, "60"}, {20, "0"}, {11, "70"}, {21, "0"}});
    return drawing;
}

TEST_F(HostDrawing, LeavesOutWhatTheDrawingHides) {
    const ProcessResult run = Host(PlateWithHiddenFigures(), {"--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: left out as hidden in the drawing: 1 invisible entity on layer 0, 2 "
              "entities on layer CONSTRUCTION (off), 1 entity on layer RING (frozen) "
              "(--take-hidden takes them)\n");
    EXPECT_NE(run.out.find("cutting moves 120.000 mm\n"), std::string::npos) << run.out;

    const ProcessResult taken = Host(PlateWithHiddenFigures(), {"--take-hidden", "--", "part.nc"});
    ASSERT_EQ(taken.status, 0) << taken.out << taken.err;
    EXPECT_EQ(taken.err, "");
    const double all = 120 + 2 * std::hypot(40, 20) + 2 * M_PI * 30 + 10;
    EXPECT_NE(taken.out.find("cutting moves " + Millimetres(all) + " mm\n"), std::string::npos)
        << taken.out;

    const ProcessResult listed = Host(PlateWithHiddenFigures(), {"--list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "kopa-host: the drawing names no units ($INSUNITS): taken as millimetres\n"
              "layers:\n"
              "  LAYER         FIGURES       LENGTH  TEXTS\n"
              "  0                   3   100.000 mm      0\n"
              "  CONSTRUCTION        0     0.000 mm      0  off\n"
              "  LOCKED              1    20.000 mm      0  locked\n"
              "  RING                0     0.000 mm      0  frozen\n"
              "colours:\n"
              "  COLOUR  PEN   FIGURES       LENGTH  TEXTS\n"
              "  1       1           4   120.000 mm      0\n"
              "left out as hidden in the drawing: 1 invisible entity on layer 0, 2 entities on "
              "layer CONSTRUCTION (off), 1 entity on layer RING (frozen) (--take-hidden takes "
              "them)\n"
              "handed over: 4 figures (120.000 mm) and 0 texts; kopa-host writes 1 contour, 4 "
              "elements of the 32766 kopa takes\n");

    const ProcessResult selected =
        Host(PlateWithHiddenFigures(), {"--layers", "CONSTRUCTION", "--", "part.nc"});
    EXPECT_EQ(selected.status, 64);
    EXPECT_EQ(selected.err,
              "kopa-host: nothing of the drawing lies on layer CONSTRUCTION (its layers: 0, "
              "LOCKED); what lies on it is hidden in the drawing, --take-hidden takes it\n");

    // Nothing left to cut once everything is hidden.
    DxfBuilder allHidden;
    allHidden.Layer("CONSTRUCTION", -1, "CONTINUOUS").Line(0, 0, 40, 20, {"CONSTRUCTION", 1, ""});
    const ProcessResult nothing = Host(allHidden, {"--", "part.nc"});
    EXPECT_EQ(nothing.status, 66);
    EXPECT_EQ(nothing.err,
              "kopa-host: left out as hidden in the drawing: 1 entity on layer CONSTRUCTION (off) "
              "(--take-hidden takes them)\n"
              "kopa-host: nothing to cut: every figure is hidden in the drawing (--take-hidden "
              "takes them)\n");
}

// Inside blocks the CAD programs' rule: an insert on a frozen layer hides its whole block, one
// on a layer that is off only the block's entities of layer 0, which take the insert's layer.
TEST_F(HostDrawing, HidesTheEntitiesOfBlocksAsCadProgramsDo) {
    DxfBuilder drawing;
    drawing.Layer("OFF", -1, "CONTINUOUS")
        .Layer("FROZEN", 1, "CONTINUOUS", 1)
        .BeginBlock("MARK")
        .Line(0, 0, 5, 0, {"0", 1, ""})
        .Line(0, 10, 5, 10, {"KEEP", 1, ""})
        .EndBlock()
        .LwPolyline({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true, kPen1)
        .Insert("MARK", 100, 0, 1, 1, 0, {"OFF", 1, ""})
        .Insert("MARK", 200, 0, 1, 1, 0, {"FROZEN", 1, ""});
    const ProcessResult run = Host(drawing, {"--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: left out as hidden in the drawing: 1 entity on layer FROZEN (frozen), 1 "
              "entity on layer OFF (off) (--take-hidden takes them)\n");
    // The plate and the line of layer KEEP from the insert on the layer that is off.
    EXPECT_NE(run.out.find("cutting moves 125.000 mm\n"), std::string::npos) << run.out;

    const ProcessResult taken = Host(drawing, {"--take-hidden", "--", "part.nc"});
    ASSERT_EQ(taken.status, 0) << taken.out << taken.err;
    EXPECT_NE(taken.out.find("cutting moves 140.000 mm\n"), std::string::npos) << taken.out;
}

// Drawings nest blocks a few levels deep, some twenty: a chain of seventeen, each level moved
// by 1 mm, is cut whole, where its only line used to be left out of an empty program.
TEST_F(HostDrawing, CutsBlocksNestedSeventeenLevelsDeep) {
    constexpr int kLevels = 17;
    DxfBuilder drawing;
    for (int level = 1; level <= kLevels; ++level) {
        drawing.BeginBlock(ChainBlockName(level));
        if (level == kLevels) drawing.Line(0, 0, 10, 0, kPen1);
        if (level < kLevels) drawing.Insert(ChainBlockName(level + 1), 1, 0, 1, 1, 0, kPen1);
        drawing.EndBlock();
    }
    drawing.Insert("L1", 0, 0, 1, 1, 0, kPen1);
    const ProcessResult run = Host(drawing, {"--start", "16,0", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // The line lands 16 mm along, where the path starts.
    EXPECT_EQ(Program("part.nc"),
              "G00X16000Y0\r\n"
              "S1000M03\r\n"
              "G90G01X26000Y0F300\r\n"
              "M05\r\n"
              "M30\r\n");
}

}  // namespace
}  // namespace kopa::tools::testing
