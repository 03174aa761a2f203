// kopa-view as a user runs it: programs written by hand, checked, measured and drawn.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {
namespace {

// The tests pass bare names such as part.nc, which have to resolve inside the scratch folder, so
// its path goes along with the arguments.
ProcessResult View(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    return RunProcess(KOPA_VIEW_BINARY, arguments, folder.Path());
}

// A rapid move, a line, a quarter arc each way, as kopa writes them with -N.
const char* const kGoodProgram =
    "N0002 G00X10000Y0\r\n"
    "N0004 S1000M03\r\n"
    "N0006 G90N0008 G01X20000Y0F300\r\n"
    "N0010 G03X30000Y10000I0J10000F300\r\n"
    "N0012 G02X40000Y20000I10000J0F300\r\n"
    "N0014 G00X10000Y20000\r\n"
    "N0016 M30\r\n";

TEST(KopaView, ChecksMeasuresAndDrawsAGoodProgram) {
    ScratchFolder folder;
    folder.Write("part.nc", kGoodProgram);
    std::vector<std::string> arguments = {"part.nc", "--check", "--svg", "part.svg"};
    // KOPA_WITH_PNG is read as an ordinary value, so it has to be defined in both kinds of build,
    // as zero or non-zero.
    if (KOPA_WITH_PNG) arguments.insert(arguments.end(), {"--png", "part.png"});
    const ProcessResult result = View(folder, arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Coordinates are in thousandths of a millimetre. The 30 mm is the last move alone, from X40
    // to X10 at Y20; the opening move to X10 adds nothing. Cutting is a 10 mm line plus two
    // quarter circles of radius 10 mm, 15.708 mm each, which gives 41.416. The five moves include
    // the arcs and both rapids, and the line holding N0006 and N0008 counts as one block.
    EXPECT_EQ(result.out,
              "rapid moves:   30.000 mm\n"
              "cutting moves: 41.416 mm\n"
              "check passed: 7 blocks, 5 moves, 2 arcs\n");
    const std::string svg = folder.Read("part.svg");
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);  // the rapid move
    EXPECT_NE(svg.find(" A "), std::string::npos);               // arcs drawn as arcs
    EXPECT_NE(svg.find(">start<"), std::string::npos);
    EXPECT_NE(svg.find("rapid moves 30.000 mm, cutting moves 41.416 mm"), std::string::npos);
    if (KOPA_WITH_PNG) {
        // These eight bytes are the fixed signature that starts a PNG file; it contains CR LF, so
        // it matches only because Read opens the file in binary.
        EXPECT_EQ(folder.Read("part.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

TEST(KopaView, FailsTheCheckOfAHandMadeProgramWithABadArc) {
    ScratchFolder folder;
    // The end point lies 0.5 mm off the circle around the centre that I/J give.
    folder.Write("bad.nc", "G00X10000Y0\r\nG90G01X20000Y0F300\r\nG03X30000Y10500I0J10000F300\r\n");
    // The arc starts at (20, 0) around the centre (20, 10), so its radius there is 10. The end
    // (30, 10.5) is 10 across and 0.5 up from the centre, so its radius is sqrt(100.25) = 10.0125.
    // That gap of 0.0125 mm fails the default tolerance but fits within the 0.02 used below.
    const ProcessResult checked = View(folder, {"bad.nc", "--check"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find("bad.nc:3: the arc's start and end do not lie on one circle: "
                               "radius 10.0000 mm at the start (20.0000, 0.0000), 10.0125 mm"),
              std::string::npos)
        << checked.err;
    // The block is echoed after four spaces and ends in a bare newline, without the CR it has in
    // the file.
    EXPECT_NE(checked.err.find("\n    G03X30000Y10500I0J10000F300\n"), std::string::npos);
    EXPECT_NE(checked.err.find("kopa-view: bad.nc: 1 problem\n"), std::string::npos);
    // Without --check it is only drawn and measured.
    EXPECT_EQ(View(folder, {"bad.nc"}).status, 0);
    // A tolerance that takes the gap passes it.
    EXPECT_EQ(View(folder, {"bad.nc", "--check", "--arc-tolerance", "0.02"}).status, 0);
}

TEST(KopaView, FailsTheCheckOfWordsItDoesNotUnderstand) {
    ScratchFolder folder;
    folder.Write("odd.nc", "G00X0Y0\r\nG01X1000Q7\r\n");
    const ProcessResult checked = View(folder, {"odd.nc", "--check"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find("odd.nc:2: the word Q7 is not understood"), std::string::npos);
}

TEST(KopaView, CommandLine) {
    ScratchFolder folder;
    const ProcessResult help = View(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
    // the rest of the text free to change.
    EXPECT_EQ(help.out.rfind("usage: kopa-view PROGRAM", 0), 0u);
    const ProcessResult version = View(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kopa-view ", 0), 0u);
    // Status 2 marks a command line or input that cannot be used, as against 1 for a program that
    // fails its check. The first element spells out its type because the loop's list type is
    // deduced from it; the bare braces after it then convert.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{},
                                                  {"a.nc", "b.nc"},
                                                  {"a.nc", "--svg"},
                                                  {"a.nc", "--arc-tolerance", "x"},
                                                  {"a.nc", "--colour"},
                                                  {"missing.nc"}}) {
        // back() on an empty vector is undefined, so the case without arguments gets an empty
        // label instead.
        EXPECT_EQ(View(folder, wrong).status, 2) << (wrong.empty() ? "" : wrong.back());
    }
}

}  // namespace
}  // namespace kopa::tools::testing
