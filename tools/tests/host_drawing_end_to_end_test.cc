// kopa-host end to end on what a drawing means beyond its figures: the unit it is drawn in.
#include <gtest/gtest.h>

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
        .BlockRecord("BOLT", 1)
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

}  // namespace
}  // namespace kopa::tools::testing
