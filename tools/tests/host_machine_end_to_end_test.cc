// kopa-host with machine profiles: each shipped profile converts drawings and the examples
// into programs its controller reads (LinuxCNC's own interpreter reads the RS274 ones back),
// the switches a dialect cannot take are refused, and the drawing does not choose the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "kopa_host/host/host_options.h"
#include "machines/machine_dialect.h"
#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

namespace fs = std::filesystem;

const DxfStyle kColour7{"0", 7, ""};
const DxfStyle kColour9{"0", 9, ""};
const DxfStyle kDepthNote{"DEPTH", 7, ""};

DxfBuilder& Square(DxfBuilder& drawing, double x, double y, const DxfStyle& style) {
    return drawing.Line(x, y, x + 10, y, style)
        .Line(x + 10, y, x + 10, y + 10, style)
        .Line(x + 10, y + 10, x, y + 10, style)
        .Line(x, y + 10, x, y, style);
}

// Two squares in colour 7, which every profile cuts with pen 1, each with a depth note.
DxfBuilder TwoSquares() {
    DxfBuilder drawing;
    Square(drawing, 0, 0, kColour7);
    Square(drawing, 20, 0, kColour7);
    drawing.Text(0, 0, 2.5, "0,-2", kDepthNote).Text(20, 0, 2.5, "0,-2", kDepthNote);
    return drawing;
}

std::string SourceFile(const std::string& path) {
    std::ifstream file(std::string(KOPA_SOURCE_FOLDER) + "/" + path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class HostMachine : public HostFixture {
  protected:
    // LinuxCNC's interpreter on a program: its canonical calls, or a failure with its error.
    // Its tool table holds the profiles' tools 1 to 8, in the folder of the run, and its home
    // is that folder too: it keeps the table it reads in a file of its home, which runs of
    // other tests at the same time would write over.
    std::string CanonicalCalls(const std::string& program) {
        std::string tools;
        for (int tool = 1; tool <= 8; ++tool) {
            tools.append("T").append(std::to_string(tool)).append(" P");
            tools.append(std::to_string(tool)).append(" D6 Z0 ;\n");
        }
        folder_.Write("tools.tbl", tools);
        const ProcessResult read =
            RunProcess(KOPA_RS274, {"-t", "tools.tbl", "-g", program}, folder_.Path(), "C.UTF-8",
                       {{"HOME", folder_.Path()}});
        EXPECT_EQ(read.status, 0) << program << ":\n" << read.out << read.err;
        return read.out;
    }

    // The spindle, the beam or the torch is on before the first feed move, and the program
    // end comes after the last.
    void ExpectSpindleOnAndEndLast(const std::string& calls, const std::string& program) {
        const std::size_t on = calls.find("START_SPINDLE_");
        const std::size_t firstFeed = std::min(calls.find("STRAIGHT_FEED"), calls.find("ARC_FEED"));
        const std::size_t lastFeed = std::max(
            calls.rfind("STRAIGHT_FEED") == std::string::npos ? 0 : calls.rfind("STRAIGHT_FEED"),
            calls.rfind("ARC_FEED") == std::string::npos ? 0 : calls.rfind("ARC_FEED"));
        ASSERT_NE(firstFeed, std::string::npos) << program;
        EXPECT_LT(on, firstFeed) << program;
        EXPECT_GT(calls.rfind("PROGRAM_END"), lastFeed) << program;
    }

    static bool Rs274Available() { return std::string(KOPA_RS274).size() > 0; }

    template <std::size_t count>
    void ExpectCases(const HostCase (&cases)[count]) {
        for (const HostCase& c : cases) {
            SCOPED_TRACE(c.name);
            const ProcessResult run = Host(*c.drawing, c.arguments);
            EXPECT_EQ(run.status, c.status) << run.out << run.err;
            EXPECT_EQ(run.err, c.err);
        }
    }
};

struct ProfileCase {
    const char* machine;
    const char* header;  // the program's first lines, up to the first move
    bool depthPasses;
    bool toolChange;
    const char* start;  // pen 1's start text
    const char* end;    // the program's last lines
    bool rs274;
};

TEST_F(HostMachine, EveryProfileWritesAProgramItsControllerReads) {
    const ProfileCase cases[] = {
        {"grbl", "G21 G17 G90 G94 G91.1\r\nG00 Z10.\r\nG00X0.Y0.\r\n", true, false,
         "S10000 M03 G04 P2", "M05\r\nM30\r\n", true},
        {"linuxcnc", "G21 G17 G90 G94 G91.1 G40 G49 G80\r\nG00 Z10.\r\nG00X0.Y0.\r\n", true, true,
         "T1 M06 G43 H1 S10000 M03 G04 P2", "M05\r\nM30\r\n", true},
        {"mach3", "G21 G17 G90 G94 G91.1 G40 G49 G80\r\nG00 Z10.\r\nG00X0.Y0.\r\n", true, true,
         "T1 M06 G43 H1 S10000 M03", "M05\r\nM30\r\n", true},
        {"fanuc", "%\r\nO0001\r\nG21 G17 G90 G94 G40 G49 G80\r\nG00 Z10.\r\nG00X0Y0\r\n", true,
         true, "T1 M06 G43 H1 S10000 M03", "M05\r\nM30\r\n%\r\n", false},
        {"laser", "G21 G17 G90 G94 G91.1\r\nG00X0.Y0.\r\n", false, false, "M04 S1000",
         "M05\r\nM30\r\n", true},
        {"plasma", "G21 G17 G90 G94 G91.1 G40\r\nG00X0.Y0.\r\n", false, false, "M03 G04 P0.5",
         "M05\r\nM30\r\n", true},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.machine);
        std::vector<std::string> arguments = {"--machine", c.machine, "--"};
        if (c.depthPasses) arguments.push_back("-Z");
        arguments.push_back("part.nc");
        const ProcessResult run = Host(TwoSquares(), arguments);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        const std::string program = Program("part.nc");
        EXPECT_TRUE(program.starts_with(c.header)) << program;
        EXPECT_TRUE(program.ends_with(c.end)) << program;
        EXPECT_EQ(program.find("M06") != std::string::npos, c.toolChange) << program;
        EXPECT_EQ(program.find("G43") != std::string::npos, c.toolChange) << program;
        if (c.rs274) {
            EXPECT_EQ(program.find('%'), std::string::npos) << program;
        }
        // The spindle, beam or torch goes off before the rapid move between the squares and
        // on again after it, but where the controller switches the beam off itself.
        const bool framed = std::string(c.machine) != "laser";
        EXPECT_EQ(Count(program, std::string(c.start) + "\r\n"), framed ? 2 : 1) << program;
        EXPECT_EQ(Count(program, "M05\r\n"), framed ? 2 : 1) << program;
        if (c.rs274 && Rs274Available()) {
            ExpectSpindleOnAndEndLast(CanonicalCalls("part.nc"), program);
        }
        ViewChecked("part.nc");
    }
}

// The examples, the DXF bracket through kopa-host and the milling and depth exchange files
// through kopa itself with each profile's file and switches, read back by LinuxCNC's
// interpreter.
TEST_F(HostMachine, TheExamplesThroughEveryProfileAreReadBack) {
    if (!Rs274Available()) GTEST_SKIP() << "rs274 (linuxcnc-uspace) is not installed";
    folder_.Write("bracket.dxf", SourceFile("examples/dxf/bracket.dxf"));
    for (const char* machine : {"grbl", "linuxcnc", "mach3", "laser", "plasma"}) {
        SCOPED_TRACE(machine);
        std::vector<std::string> arguments = {"bracket.dxf", "--machine", machine, "--layers",
                                              "CUT,HOLES"};
        if (TraitsOf(*DialectNamed(machine)).hasZ) {
            arguments.insert(arguments.end(), {"--depth", "3"});
        }
        arguments.insert(arguments.end(), {"--", "bracket.nc"});
        const ProcessResult run = RunProcess(KOPA_HOST_BINARY, arguments, folder_.Path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        ExpectSpindleOnAndEndLast(CanonicalCalls("bracket.nc"), Program("bracket.nc"));

        const std::string profile = std::string(machine) + ".cfg";
        folder_.Write(profile, SourceFile("dist/machines/" + profile));
        folder_.Write("jwc_temp.txt", SourceFile("examples/milling/jwc_temp.txt"));
        const ProcessResult milling =
            RunProcess(KOPA_CONVERTER_BINARY, {"-J", "-C" + profile, "milling.nc"}, folder_.Path());
        ASSERT_EQ(milling.status, 0) << milling.out;
        ExpectSpindleOnAndEndLast(CanonicalCalls("milling.nc"), Program("milling.nc"));
        // The depth example's passes, on the machines with Z.
        if (std::string(machine) == "laser" || std::string(machine) == "plasma") continue;
        folder_.Write("jwc_temp.txt", SourceFile("examples/depth/jwc_temp.txt"));
        const ProcessResult depth = RunProcess(
            KOPA_CONVERTER_BINARY, {"-J", "-Z", "-C" + profile, "depth.nc"}, folder_.Path());
        ASSERT_EQ(depth.status, 0) << depth.out;
        ExpectSpindleOnAndEndLast(CanonicalCalls("depth.nc"), Program("depth.nc"));
    }
}

// A machine with Z cuts only what has a depth: without one the program would never go down,
// and its rapid moves would cross the stock at the height of the cut. The laser and the torch
// have no Z.
TEST_F(HostMachine, AMachineWithZCutsNothingWithoutADepth) {
    DxfBuilder unnoted;
    Square(unnoted, 0, 0, kColour7);
    Square(unnoted, 20, 0, kColour7);
    Square(unnoted, 40, 0, kColour7);
    const DxfBuilder noted = TwoSquares();
    const HostCase cases[] = {
        {"no depth",
         &unnoted,
         {"--machine", "grbl", "--", "part.nc"},
         79,
         "kopa-host: contours 1, 2 and 3 have no depth note, and grbl cuts in Z: add --depth D, "
         "the depth of the cut below the top of the stock in millimetres (or draw a depth note "
         "on every contour)\n"},
        {"a depth", &unnoted, {"--machine", "mach3", "--depth", "2", "--", "part.nc"}, 0, ""},
        {"drawn notes", &noted, {"--machine", "linuxcnc", "--", "-Z", "part.nc"}, 0, ""},
        {"no Z", &unnoted, {"--machine", "laser", "--", "part.nc"}, 0, ""},
    };
    ExpectCases(cases);
}

TEST_F(HostMachine, ADialectRefusesTheSwitchesItCannotTake) {
    const DxfBuilder drawing = TwoSquares();
    folder_.Write("mine.cfg", SourceFile("dist/machines/grbl.cfg"));
    const std::string takesNo = "kopa-host: the grbl dialect takes no ";
    const HostCase cases[] = {
        {"semicolon delimiters",
         &drawing,
         {"--machine", "grbl", "--", "-D1", "part.nc"},
         64,
         takesNo + "-D: \";\" starts a comment there, so the rest of the program would be lost\n"},
        {"incremental words",
         &drawing,
         {"--machine", "linuxcnc", "--", "-I", "part.nc"},
         64,
         "kopa-host: the linuxcnc dialect takes no -I: its texts set G90 and move to absolute "
         "heights, which G91 would turn into moves by those distances\n"},
        {"lathe words",
         &drawing,
         {"--machine", "mach3", "--", "-G", "part.nc"},
         64,
         "kopa-host: the mach3 dialect takes no -G: the lathe words G600 to G603, with X as a "
         "diameter, are no words of a milling controller\n"},
        {"sequence numbers in 2D",
         &drawing,
         {"--machine", "plasma", "--", "-N", "part.nc"},
         64,
         "kopa-host: the plasma dialect takes no -N on a 2D run: kopa writes the first motion "
         "line of a 2D program with two N words (N0014 G90N0016 G00X...) and numbers the lines "
         "of the program start, which the controller refuses\n"},
        {"depth passes without Z",
         &drawing,
         {"--machine", "laser", "--", "-Z", "part.nc"},
         64,
         "kopa-host: the laser dialect takes no -Z: the machine has no Z to cut in depth "
         "passes\n"},
        {"the dialect of a -C file",
         &drawing,
         {"--", "-Cmine.cfg", "-D2", "part.nc"},
         64,
         takesNo + "-D: \";\" starts a comment there, so the rest of the program would be lost\n"},
        {"semicolons end a Fanuc block",
         &drawing,
         {"--machine", "fanuc", "--", "-D2", "part.nc"},
         0,
         ""},
        {"sequence numbers in depth passes",
         &drawing,
         {"--machine", "grbl", "--", "-Z", "-N", "part.nc"},
         0,
         ""},
    };
    ExpectCases(cases);
}

TEST_F(HostMachine, MachineUsageErrors) {
    folder_.Write("plain.cfg", MachiningInformationFile());
    folder_.Write("haas.cfg", "KOPA\r\n' kopa-host: dialect=haas switches=-J\r\n" +
                                  MachiningInformationFile().substr(6));
    const DxfBuilder drawing = TwoSquares();
    const std::string usage = std::string("\n").append(HostUsage());
    const HostCase cases[] = {
        {"a second machining information file",
         &drawing,
         {"--machine", "grbl", "--", "-Cother.cfg", "part.nc"},
         64,
         "kopa-host: --machine names the machining information file, and -Cother.cfg a second "
         "one: give one of them\n" +
             usage},
        {"no such machine",
         &drawing,
         {"--machine", "cnc3000"},
         64,
         "kopa-host: --machine cnc3000: no such profile file, and no machine of that name (grbl, "
         "linuxcnc, mach3, fanuc, laser or plasma; --list-machines shows them)\n"},
        {"a file that names no machine",
         &drawing,
         {"--machine", "plain.cfg"},
         64,
         "kopa-host: --machine plain.cfg: plain.cfg names no machine: a profile's first comment "
         "lines hold ' kopa-host: dialect=NAME switches=SWITCHES\n"},
        {"an unknown dialect",
         &drawing,
         {"--machine", "haas.cfg"},
         78,
         "kopa-host: haas.cfg: the profile line names the dialect \"haas\", which is none of "
         "grbl, linuxcnc, mach3, fanuc, laser or plasma\n"},
    };
    ExpectCases(cases);
}

TEST_F(HostMachine, ListMachinesNamesEveryProfileAndItsFile) {
    const ProcessResult run = RunProcess(KOPA_HOST_BINARY, {"--list-machines"}, folder_.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string folder = fs::path(KOPA_HOST_BINARY).parent_path().string() + "/machines/";
    EXPECT_EQ(
        run.out,
        "grbl      Grbl 1.1 routers: millimetres, no tool changer, no canned cycles\n"
        "          " +
            folder +
            "grbl.cfg\n"
            "linuxcnc  LinuxCNC: RS274 in millimetres, tool changes, canned cycles\n"
            "          " +
            folder +
            "linuxcnc.cfg\n"
            "mach3     Mach3, Mach4 and UCCNC: RS274 in millimetres, canned cycles\n"
            "          " +
            folder +
            "mach3.cfg\n"
            "fanuc     Fanuc and Fanuc-like controls: a word without a decimal point counts "
            "thousandths\n"
            "          " +
            folder +
            "fanuc.cfg\n"
            "laser     Grbl 1.1 in laser mode ($32=1 required): the beam is off during every "
            "G00\n"
            "          " +
            folder +
            "laser.cfg\n"
            "plasma    plasma torch: on with M03 and a pierce dwell, off with M05 around every "
            "rapid\n"
            "          " +
            folder + "plasma.cfg\n");
}

// A drawing does not choose the machine: its _CFG= text is not handed over.
TEST_F(HostMachine, TheDrawingsMachiningInformationTextIsIgnored) {
    DxfBuilder drawing;
    Square(drawing, 0, 0, kColour7).Text(0, 20, 2.5, "_CFG=other.cfg", kColour7);
    const ProcessResult run = Host(drawing, {"--machine", "plasma", "--keep-exchange"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: the drawing's text \"_CFG=other.cfg\" is ignored: with --machine the "
              "profile is the machining information file, and a drawing does not choose the "
              "machine\n");
    EXPECT_EQ(folder_.Read("jwc_temp.txt").find("_CFG"), std::string::npos);
    // Under --keep-exchange the converter's copy of the profile lies in the folder.
    EXPECT_TRUE(folder_.Read("kopa-host.cfg").starts_with("KOPA machining information"));
    EXPECT_TRUE(Program("part.nc").starts_with("G21 G17 G90 G94 G91.1 G40\r\n"));
}

// Under -N every text gets an N word before its first line, an empty one too: the travel pen's
// texts are then comment lines, and no line carries two N words of the texts.
TEST_F(HostMachine, NumberedRapidMovesCarryOneNWordALine) {
    const ProcessResult run = Host(TwoSquares(), {"--machine", "fanuc", "--", "-N", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string program = Program("part.nc");
    // The path starts on the first square: one rapid move, framed by two comment lines.
    EXPECT_EQ(Count(program, " (rapid move)\r\n"), 2) << program;
    EXPECT_FALSE(std::regex_search(program, std::regex("N[0-9]+ N[0-9]+"))) << program;
}

TEST_F(HostMachine, PenNineIsCutLastOrRefused) {
    folder_.Write("kopa.cfg", MachiningInformationFile() +
                                  "##91##\r\n{\r\nS9000M03\r\n}\r\n##93##\r\n{\r\n F90\r\n}\r\n");
    DxfBuilder drawing;
    Square(drawing, 0, 0, kColour9);
    Square(drawing, 20, 0, kPen1);
    const ProcessResult nearest = Host(drawing, {"--", "part.nc"});
    ASSERT_EQ(nearest.status, 0) << nearest.out << nearest.err;
    const std::string program = Program("part.nc");
    EXPECT_LT(program.find("S1000M03"), program.find("S9000M03")) << program;

    const ProcessResult drawn = Host(drawing, {"--order", "drawing", "--", "part.nc"});
    EXPECT_EQ(drawn.status, 78);
    EXPECT_EQ(drawn.err,
              "kopa-host: the path leaves pen 9 for pen 1: pen 9 has no end text of its own, its "
              "end text is section 98, the program end, so kopa would end the program there; pen "
              "9 can only be the last pen, with one contour where the rapid moves need a pen of "
              "their own (kopa-host cuts it last unless --order drawing): give its colour another "
              "pen with --colour-pen\n");
}

}  // namespace
}  // namespace kopa::tools::testing
