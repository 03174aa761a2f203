// kopa-view with --machine: a program read and checked as one controller reads it, and the
// heights of the rapid moves against the stock.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {
namespace {

// The run takes place in the scratch folder, so the tests name files without a path and the
// reports they compare show the bare name, as in "part.nc:1:".
ProcessResult View(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    return RunProcess(KOPA_VIEW_BINARY, arguments, folder.Path());
}

// The lengths kopa-view prints first, without the machining time after them.
std::string Lengths(const ProcessResult& result) {
    // Output without a machining time comes back whole, since find then gives npos and substr
    // takes everything.
    return result.out.substr(0, result.out.find("machining time: "));
}

// A check that fails with exactly the report `err`.
void ExpectProblems(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                    const std::string& err) {
    // The whole error output is compared, with its closing count of problems, so one report too
    // many fails the test just as a missing one does. Standard output is not looked at here.
    const ProcessResult result = View(folder, arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, err);
}

// The refusal of a command line, without the usage that follows it.
std::string Refusal(const ProcessResult& result) {
    // A blank line parts the refusal from the usage, so the cut falls at the first pair of line
    // ends.
    return result.err.substr(0, result.err.find("\n\n"));
}

// A program as kopa writes it for its own host: thousandths, no G21.
const char* const kThousandthsProgram =
    "G00Z5000\r\n"
    "G00X12500Y0\r\n"
    "G01Z-1000F100\r\n"
    "G01X20000Y0\r\n"
    "G00Z5000\r\n";

// Status 2 stands for a refused command line and 1 for a failed check. The table therefore expects
// 2 throughout, while the last run expects 1: there the option is accepted beside linuxcnc and the
// program itself fails.
TEST(KopaViewMachine, RefusesWhatTheMachineDecidesAndNamesThatAreNoMachine) {
    ScratchFolder folder;
    // The program has to exist, because kopa-view also ends with 2 when it cannot find one.
    folder.Write("part.nc", kThousandthsProgram);
    // The dialect stands in a comment, but without the "kopa-host:" mark before it, so the profile
    // counts as having no such line.
    folder.Write("no-line.cfg", "KOPA machining information\r\n' dialect=grbl\r\n");
    // Here the mark is right and only the name is unknown, which leads to a different refusal from
    // the one for no-line.cfg.
    folder.Write("odd.cfg", "KOPA machining information\r\n' kopa-host: dialect=haas\r\n");
    const struct {
        std::vector<std::string> arguments;
        const char* refusal;
    } cases[] = {
        {{"--machine", "nonesuch"},
         "kopa-view: --machine needs grbl, linuxcnc, mach3, fanuc, laser or plasma, or a machine "
         "profile file: nonesuch is neither"},
        {{"--machine", "no-line.cfg"},
         "kopa-view: the machine profile no-line.cfg has no line \"' kopa-host: dialect=NAME\""},
        {{"--machine", "odd.cfg"},
         "kopa-view: the machine profile odd.cfg names the dialect haas, which is none of grbl, "
         "linuxcnc, mach3, fanuc, laser or plasma"},
        {{"--machine", "grbl", "--decimal"},
         "kopa-view: --thousandths and --decimal do not go with --machine grbl: its controller "
         "decides what a word without a decimal point counts"},
        {{"--thousandths", "--machine", "fanuc"},
         "kopa-view: --thousandths and --decimal do not go with --machine fanuc: its controller "
         "decides what a word without a decimal point counts"},
        {{"--machine", "linuxcnc", "--max-digits", "8"},
         "kopa-view: --max-digits does not go with --machine linuxcnc: its controller decides how "
         "many digits it reads"},
        {{"--machine", "laser", "--arc-tolerance", "0.01"},
         "kopa-view: --arc-tolerance does not go with --machine laser: Grbl's own arc rule is "
         "checked"},
        {{"--machine", "mach3", "--no-height-check"},
         "kopa-view: --no-height-check does not go with --machine mach3: its dialect says whether "
         "it has Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        std::vector<std::string> arguments = {"part.nc", "--check"};
        // The options of the case come after "part.nc --check", so the cases differ in nothing but
        // those options.
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = View(folder, arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(Refusal(result), c.refusal);
        // Nothing is measured before the refusal: no lengths appear on standard output.
        EXPECT_EQ(result.out, "");
    }
    // LinuxCNC's arc rule is not modelled: kopa-view's own tolerance stands in for it.
    EXPECT_EQ(
        View(folder, {"part.nc", "--check", "--machine", "linuxcnc", "--arc-tolerance", "0.01"})
            .status,
        1);
}

// One program is read in two ways. For LinuxCNC X12500 is 12500 mm, for the Fanuc control 12.5 mm,
// so the cut from X12500 to X20000 measures 7500 mm or 7.5 mm. The expected lengths leave out the
// first move in X/Y, which has no known start, and the moves in Z.
TEST(KopaViewMachine, ShowsAThousandthsProgramAtTheSizeTheControllerCuts) {
    ScratchFolder folder;
    folder.Write("part.nc", kThousandthsProgram);
    // A user's copy of a profile names its dialect in a comment line the converter skips.
    folder.Write("my-router.cfg",
                 "KOPA machining information for my router\r\n"
                 "' Grbl 1.1, millimetres\r\n"
                 "' kopa-host: dialect=linuxcnc switches=-J\r\n"
                 "##1##\r\n{\r\n0.01\r\n}\r\n");
    // X20000 in the fourth line lies farther out still, but the report names only the first move
    // beyond the limit.
    const char* const expectedErr =
        "part.nc:1: no G21 before the first move: LinuxCNC reads the words in whatever unit it "
        "was left in\n"
        "    G00Z5000\n"
        "part.nc:2: the move goes 12500.0000 mm from the origin, farther than any machine travels "
        "(4000.0000 mm): LinuxCNC reads a word without a decimal point as millimetres, not "
        "thousandths\n"
        "    G00X12500Y0\n"
        "kopa-view: part.nc: 2 problems\n";
    // The built-in name and the profile must give the same report. The profile also mentions Grbl
    // in a comment, which must not count: its "kopa-host:" line alone names the dialect.
    for (const char* machine : {"linuxcnc", "my-router.cfg"}) {
        SCOPED_TRACE(machine);
        const ProcessResult linuxcnc = View(folder, {"part.nc", "--check", "--machine", machine});
        EXPECT_EQ(linuxcnc.status, 1);
        EXPECT_EQ(Lengths(linuxcnc), "rapid moves:   0.000 mm\ncutting moves: 7500.000 mm\n");
        EXPECT_EQ(linuxcnc.err, expectedErr);
    }
    // With thousandths the distances are plausible, so the missing G21 is the only problem left.
    const ProcessResult fanuc = View(folder, {"part.nc", "--check", "--machine", "fanuc"});
    EXPECT_EQ(fanuc.status, 1);
    EXPECT_EQ(Lengths(fanuc), "rapid moves:   0.000 mm\ncutting moves: 7.500 mm\n");
    EXPECT_EQ(fanuc.err,
              "part.nc:1: no G21 before the first move: the Fanuc control reads the words in "
              "whatever unit it was left in\n"
              "    G00Z5000\n"
              "kopa-view: part.nc: 1 problem\n");
    // G21 in front removes that last problem. It adds a block but no move, hence 6 blocks and 5
    // moves, and the lengths stay as they were.
    folder.Write("metric.nc", std::string("G21\r\n") + kThousandthsProgram);
    const ProcessResult metric = View(folder, {"metric.nc", "--check", "--machine", "fanuc"});
    EXPECT_EQ(metric.status, 0) << metric.err;
    EXPECT_EQ(Lengths(metric), "rapid moves:   0.000 mm\ncutting moves: 7.500 mm\n");
    // The lengths and the machining time come first in the output, so the comparison starts at the
    // verdict.
    EXPECT_EQ(metric.out.substr(metric.out.rfind("check passed")),
              "check passed: 6 blocks, 5 moves, 0 arcs\n");
}

TEST(KopaViewMachine, ChecksTheRapidMovesAgainstTheStockTopGiven) {
    ScratchFolder folder;
    // The tool travels at Z1. That passes when no stock top is given, but with the top at 2 each
    // of the three rapid moves is reported: the first and last for ending below it, the second for
    // crossing in X/Y below it. The cut to Z-1 is no problem.
    folder.Write("part.nc", "G21\r\nG00Z1.\r\nG00X10.Y0\r\nG01Z-1.F100\r\nG00Z1.\r\n");
    EXPECT_EQ(View(folder, {"part.nc", "--check", "--machine", "grbl"}).status, 0);
    ExpectProblems(folder, {"part.nc", "--check", "--machine", "grbl", "--stock-top", "2"},
                   "part.nc:2: a rapid move that ends at Z1.0000, below the stock top Z2.0000: the "
                   "tool goes into the stock at rapid speed\n"
                   "    G00Z1.\n"
                   "part.nc:3: a rapid move in X/Y with the tool at Z1.0000, below the stock top "
                   "Z2.0000\n"
                   "    G00X10.Y0\n"
                   "part.nc:5: a rapid move that ends at Z1.0000, below the stock top Z2.0000: the "
                   "tool goes into the stock at rapid speed\n"
                   "    G00Z1.\n"
                   "kopa-view: part.nc: 3 problems\n");
    // A laser has no Z: neither the heights nor their absence count.
    folder.Write("laser.nc", "G21\r\nG00X10.Y0\r\nG01X20.F100\r\nG00X0Y0\r\n");
    EXPECT_EQ(View(folder, {"laser.nc", "--check", "--machine", "laser"}).status, 0);
    // The same program on a machine with Z is reported once, at its first rapid move, although its
    // last line is a rapid move too.
    ExpectProblems(
        folder, {"laser.nc", "--check", "--machine", "grbl"},
        "laser.nc:2: the program has no Z word: every rapid move travels at whatever height "
        "the tool was left at, through the stock if it stands in it\n"
        "    G00X10.Y0\n"
        "kopa-view: laser.nc: 1 problem\n");
    // A stock top that is no number is refused as a command line, with 2, before any check could
    // end with 1.
    EXPECT_EQ(View(folder, {"laser.nc", "--check", "--stock-top", "high"}).status, 2);
}

// Under -N kopa writes a second N word on the first motion line of a 2D program.
TEST(KopaViewMachine, NamesEachControllersRefusalOfASecondSequenceNumber) {
    ScratchFolder folder;
    // G21 and the move to Z5 keep the reports about units and heights away, so that the second N
    // word is the only problem in the exact comparison.
    folder.Write("numbered.nc", "N0002 G21\r\nN0004 G00Z5.\r\nN0006 G90N0008 G00X10.Y0\r\n");
    ExpectProblems(folder, {"numbered.nc", "--check", "--machine", "grbl"},
                   "numbered.nc:3: Grbl refuses the block (error 25): the word N0008 repeats the N "
                   "word of its block\n"
                   "    N0006 G90N0008 G00X10.Y0\n"
                   "kopa-view: numbered.nc: 1 problem\n");
    // The same block fails for another reason: Grbl objects to the repeated N word, LinuxCNC to
    // its place after G90.
    ExpectProblems(
        folder, {"numbered.nc", "--check", "--machine", "linuxcnc"},
        "numbered.nc:3: the sequence number N0008 stands after other words of its block, "
        "where RS274 controllers refuse it (LinuxCNC: bad character used; Grbl: error 25); "
        "kopa writes such a block on the first motion line of a 2D program under -N (N0014 "
        "G90N0016 G00X...)\n"
        "    N0006 G90N0008 G00X10.Y0\n"
        "kopa-view: numbered.nc: 1 problem\n");
}

// LinuxCNC's own interpreter judges the arcs: kopa-view's radius tolerance, which stands in
// for LinuxCNC's rule, must flag every arc the interpreter refuses.
TEST(KopaViewMachine, FlagsEveryArcLinuxCncsInterpreterRefuses) {
    const std::string interpreter = "/usr/bin/rs274";
    if (access(interpreter.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "LinuxCNC's interpreter (Debian package linuxcnc-uspace) is missing";
    }
    ScratchFolder folder;
    // Each arc starts at the first radius on the X axis and ends at the second on the Y axis, so
    // the difference between the two is the error being judged.
    const struct {
        const char* radius;
        const char* endRadius;
    } arcs[] = {
        {"1.", "1.001"},    {"1.", "1.002"},     {"1.", "1.01"},     {"1.", "1.1"},
        {"10.", "10.0015"}, {"10.", "10.003"},   {"10.", "10.01"},   {"10.", "10.05"},
        {"10.", "10.5"},    {"100.", "100.002"}, {"100.", "100.01"}, {"100.", "100.05"},
        {"100.", "100.2"},  {"500.", "500.1"},   {"500.", "500.6"},  {"0.5", "0.52"},
    };
    // Without these counts the test would also pass if the interpreter refused no arc at all,
    // since the loop then expects nothing.
    int refusedByBoth = 0;
    int takenByBoth = 0;
    for (const auto& arc : arcs) {
        SCOPED_TRACE(std::string("radius ") + arc.radius + " to " + arc.endRadius);
        // For "10." and "10.01" the arc runs from X10. Y0 to X0 Y10.01 with I-10., which puts the
        // centre at the origin: radius 10 at the start, 10.01 at the end.
        folder.Write("arc.ngc", std::string("G21 G90 G17\nG00 Z5.\nG00 X") + arc.radius +
                                    " Y0\nG01 Z-1. F100\nG03 X0 Y" + arc.endRadius + " I-" +
                                    arc.radius + " J0\nG00 Z5.\nM2\n");
        // Its home is the folder of the run: it keeps a tool table file there that runs of other
        // tests at the same time would write over.
        const ProcessResult linuxcnc = RunProcess(interpreter, {"-g", "arc.ngc"}, folder.Path(),
                                                  "C.UTF-8", {{"HOME", folder.Path()}});
        const ProcessResult view = View(folder, {"arc.ngc", "--check", "--machine", "linuxcnc"});
        const bool refused = linuxcnc.status != 0;
        // The rule holds in one direction only. An arc that LinuxCNC takes and kopa-view flags is
        // allowed and enters neither count, because the tolerance may be stricter than the
        // interpreter.
        if (refused) {
            EXPECT_EQ(view.status, 1) << "LinuxCNC refuses:\n" << linuxcnc.out << linuxcnc.err;
            ++refusedByBoth;
        } else if (view.status == 0) {
            ++takenByBoth;
        }
    }
    // The table spans both sides of LinuxCNC's rule.
    EXPECT_GT(refusedByBoth, 0);
    EXPECT_GT(takenByBoth, 0);
}

}  // namespace
}  // namespace kopa::tools::testing
