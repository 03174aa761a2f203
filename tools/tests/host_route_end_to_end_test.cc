// kopa-host's own route against kopa's -Z: the same drawing through both, the programs
// compared byte for byte, on the test drawings with --depth and on generated drawings; and
// what the route refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "kopa_host/host/host_options.h"
#include "support/file_bytes.h"
#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

namespace fs = std::filesystem;

class HostRoute : public HostFixture {
  protected:
    // The drawing through kopa's -Z and through the route: the same status, the same program.
    void ExpectSameProgram(const std::string& drawing, const std::vector<std::string>& options,
                           const std::vector<std::string>& switches) {
        folder_.Write("part.dxf", drawing);
        std::vector<std::string> arguments = {"part.dxf"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("--");
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        std::vector<std::string> own = arguments;
        own.insert(own.begin() + 1, {"--route", "own"});
        arguments.push_back("kopa.nc");
        own.push_back("own.nc");
        const ProcessResult kopa = RunProcess(KOPA_HOST_BINARY, arguments, folder_.Path());
        const ProcessResult route = RunProcess(KOPA_HOST_BINARY, own, folder_.Path());
        EXPECT_EQ(route.status, kopa.status) << kopa.err << route.err;
        EXPECT_EQ(folder_.Exists("own.nc"), folder_.Exists("kopa.nc"));
        if (folder_.Exists("kopa.nc")) {
            EXPECT_EQ(Program("own.nc"), Program("kopa.nc"));
        }
        fs::remove(fs::path(folder_.Path()) / "kopa.nc");
        fs::remove(fs::path(folder_.Path()) / "own.nc");
    }
};

const std::vector<std::vector<std::string>> kSwitchSets = {{}, {"-N"}, {"-J"}, {"-N", "-J"}};

// Closed outlines of lines and bulges, circles inside them, open lines, two pens: in every
// number form and with N words.
TEST_F(HostRoute, WritesWhatKopasDepthPassesWriteOnGeneratedDrawings) {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> coordinate(-80.0, 80.0);
    std::uniform_real_distribution<double> bulge(-0.8, 0.8);
    std::uniform_int_distribution<int> corners(3, 7);
    for (int drawingNumber = 0; drawingNumber < 24; ++drawingNumber) {
        SCOPED_TRACE("drawing " + std::to_string(drawingNumber));
        DxfBuilder drawing;
        const double x = coordinate(random);
        const double y = coordinate(random);
        std::vector<DxfVertex> outline;
        const int count = corners(random);
        for (int corner = 0; corner < count; ++corner) {
            const double angle = 2 * kPi * corner / count;
            const double radius = 30 + 10 * std::fabs(bulge(random));
            outline.push_back({x + radius * std::cos(angle), y + radius * std::sin(angle),
                               drawingNumber % 2 == 0 ? bulge(random) * 0.3 : 0.0});
        }
        drawing.LwPolyline(outline, true, kPen1);
        drawing.Circle(x + 3, y - 2, 4 + std::fabs(bulge(random)), kPen1);
        drawing.Line(x + 50, y, x + 60 + coordinate(random) / 10, y + 12, kPen2);
        const std::vector<std::string>& switches = kSwitchSets[drawingNumber % kSwitchSets.size()];
        const std::string depth = std::to_string(1 + drawingNumber % 5) + ".3";
        ExpectSameProgram(drawing.Build(),
                          {"--depth", depth, "--top", "0.5", "--origin", "-90,-90"}, switches);
    }
}

// The drawings of the tests and, where Debian's package is there, a CAD program's import tests.
TEST_F(HostRoute, WritesWhatKopasDepthPassesWriteOnTheTestDrawings) {
    std::vector<fs::path> drawings;
    for (const char* folder : {KOPA_TEST_DRAWINGS, "/usr/share/openscad/testdata/dxf"}) {
        if (!fs::exists(folder)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".dxf") drawings.push_back(entry.path());
        }
    }
    for (const fs::path& path : drawings) {
        SCOPED_TRACE(path.string());
        ExpectSameProgram(kopa::testing::ReadFile(path),
                          {"--depth", "2", "--colour-pen", "7=1", "--colour-pen", "256=1"}, {"-N"});
    }
}

// A profile puts every rapid move on a travel pen of empty texts, given to kopa in its copy
// of the file; the route takes the same copy.
TEST_F(HostRoute, WritesWhatKopasDepthPassesWriteForTheMachineProfiles) {
    DxfBuilder plate;
    plate.LwPolyline({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, true, kPen1);
    plate.Circle(5, 5, 1.5, kPen1);
    plate.Circle(20, 15, 5, kPen1);
    for (const char* machine : {"grbl", "linuxcnc", "mach3", "fanuc"}) {
        SCOPED_TRACE(machine);
        ExpectSameProgram(plate.Build(), {"--machine", machine, "--depth", "3"}, {});
        ExpectSameProgram(plate.Build(), {"--machine", machine, "--depth", "3"}, {"-N"});
    }
}

TEST_F(HostRoute, RefusesWhatTheRouteCannotTake) {
    DxfBuilder square;
    square.LwPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, kPen1);
    const HostCase cases[] = {
        {"another converter program",
         &square,
         {"--route", "own", "--kopa", "kopa", "--depth", "1"},
         64,
         "kopa-host: --route own writes the program in kopa-host, and --kopa kopa cannot take "
         "it: choose one\n\n" +
             HostUsage()},
        {"no depth passes",
         &square,
         {"--route", "own"},
         64,
         "kopa-host: --route own writes depth passes: give --depth, or kopa's -Z after --\n"},
        {"incremental words",
         &square,
         {"--route", "own", "--depth", "1", "--", "-I", "part.nc"},
         64,
         "kopa-host: --route own, like kopa's -Z, takes none of -I, -G and -D\n"},
        {"block delimiters",
         &square,
         {"--route", "own", "--depth", "1", "--", "-D1", "part.nc"},
         64,
         "kopa-host: --route own, like kopa's -Z, takes none of -I, -G and -D\n"},
        // Drilled holes take the route.
        {"drilled holes by another converter program",
         &square,
         {"--drill", "3=2", "--kopa", "kopa", "--depth", "1"},
         64,
         "kopa-host: --drill-holes and its options write the program in kopa-host, and --kopa "
         "kopa cannot take them: choose one\n\n" +
             HostUsage()},
        {"drilled holes without depth passes",
         &square,
         {"--peck", "1"},
         64,
         "kopa-host: --drill-holes writes depth passes: give --depth, or kopa's -Z after --\n"},
        {"drilled holes in incremental words",
         &square,
         {"--drill-holes", "--depth", "1", "--", "-I", "part.nc"},
         64,
         "kopa-host: --drill-holes, like kopa's -Z, takes none of -I, -G and -D\n"},
        {"a drill pen without its texts",
         &square,
         {"--drill", "3=3", "--depth", "1"},
         78,
         "kopa-host: the drill pen 3 lacks sections 31, 34, 35, 36 and 38 of kopa.cfg: a drill "
         "needs the start, tail, end, plunge, retract and step texts of a pen that cuts\n"},
        {"a drill on pen 9",
         &square,
         {"--drill", "3=9", "--depth", "1"},
         64,
         "kopa-host: --drill needs D=PEN, a diameter above 0 in millimetres and a pen from 1 to "
         "8\n\n" +
             HostUsage()},
        // The safe entries take the route themselves, and name themselves in its refusals.
        {"a ramp with incremental words",
         &square,
         {"--ramp", "3", "--depth", "1", "--", "-I", "part.nc"},
         64,
         "kopa-host: --ramp, like kopa's -Z, takes none of -I, -G and -D\n"},
        {"a helix without depth passes",
         &square,
         {"--helix"},
         64,
         "kopa-host: --helix writes depth passes: give --depth, or kopa's -Z after --\n"},
        {"a ramp and another converter program",
         &square,
         {"--ramp-length", "10", "--kopa", "kopa", "--depth", "1"},
         64,
         "kopa-host: --ramp, --ramp-length and --helix write the program in kopa-host, and --kopa "
         "kopa cannot take them: choose one\n\n" +
             HostUsage()},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = Host(*c.drawing, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(folder_.Exists("part.nc"));
    }
}

// Where a helix gives way to the ramp along the contour, the run says which contour and why;
// every run of depth passes says how many vertical plunges its program has.
TEST_F(HostRoute, SaysWhereAHelixGivesWayAndCountsThePlunges) {
    DxfBuilder square;
    square.LwPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, kPen1);
    DxfBuilder crowded = square;
    crowded.Line(-10, -1, 20, -1, kPen1);  // a wall a millimetre below the square all along
    crowded.Line(-10, 11, 20, 11, kPen1);  // and one above it
    crowded.Line(-1, -10, -1, 20, kPen1);  // and on both sides
    crowded.Line(11, -10, 11, 20, kPen1);
    struct Case {
        const char* name;
        const DxfBuilder* drawing;
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"kopa's passes, one plunge each",
         &square,
         {"--depth", "2", "--", "part.nc"},
         {"kopa-host: part.nc: vertical plunges 2"}},
        {"no tool diameter",
         &square,
         {"--helix", "--depth", "2", "--", "part.nc"},
         {"kopa-host: contour 1 (an outline from X0 Y0): pen 1 gives no tool diameter for its "
          "helix (section 12 or --tool-diameter): it ramps along the contour",
          "kopa-host: part.nc: vertical plunges 0"}},
        {"no room",
         &crowded,
         {"--helix", "--tool-diameter", "6", "--depth", "2", "--", "part.nc"},
         // The tool's centre runs 3 outside the square, the walls 2 beyond it.
         {"kopa-host: contour 1 (an outline from X0 Y-3): no helix of 3 to 6 mm fits in the "
          "waste beside it: it ramps along the contour",
          "kopa-host: part.nc: vertical plunges 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = Host(*c.drawing, c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string& line : c.lines) {
            EXPECT_NE(run.out.find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                           << run.out;
        }
    }
}

}  // namespace
}  // namespace kopa::tools::testing
