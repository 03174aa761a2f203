// kopa-view as a user runs it: programs written by hand, checked, measured and drawn.
#include <gtest/gtest.h>

#include "support/machining_info.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {
namespace {

// The tests pass bare names such as part.nc, which have to resolve inside the scratch folder, so
// its path goes along with the arguments.
ProcessResult View(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    return RunProcess(KOPA_VIEW_BINARY, arguments, folder.Path());
}

// A rapid move, a line, a quarter arc each way, as kopa writes them with -N, but with one N
// word to the block, as controllers take it.
const char* const kGoodProgram =
    "N0002 G00X10000Y0\r\n"
    "N0004 S1000M03\r\n"
    "N0006 G90G01X20000Y0F300\r\n"
    "N0010 G03X30000Y10000I0J10000F300\r\n"
    "N0012 G02X40000Y20000I10000J0F300\r\n"
    "N0014 G00X10000Y20000\r\n"
    "N0016 M30\r\n";

TEST(KopaView, ChecksMeasuresAndDrawsAGoodProgram) {
    ScratchFolder folder;
    folder.Write("part.nc", kGoodProgram);
    std::vector<std::string> arguments = {"part.nc", "--check", "--no-height-check", "--svg",
                                          "part.svg"};
    if (KOPA_WITH_PNG) arguments.insert(arguments.end(), {"--png", "part.png"});
    const ProcessResult result = View(folder, arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "rapid moves:   30.000 mm\n"
              "cutting moves: 41.416 mm\n"
              "machining time: 9.1 s (rapid moves 0.8 s, cutting moves 8.3 s)\n"
              "check passed: 7 blocks, 5 moves, 2 arcs\n");
    const std::string svg = folder.Read("part.svg");
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);  // the rapid move
    EXPECT_NE(svg.find(" A "), std::string::npos);               // arcs drawn as arcs
    EXPECT_NE(svg.find(">start<"), std::string::npos);
    EXPECT_NE(svg.find("rapid moves 30.000 mm, cutting moves 41.416 mm"), std::string::npos);
    if (KOPA_WITH_PNG) {
        EXPECT_EQ(folder.Read("part.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

TEST(KopaView, FailsTheCheckOfAHandMadeProgramWithABadArc) {
    ScratchFolder folder;
    // The end point lies 0.5 mm off the circle around the centre that I/J give.
    folder.Write("bad.nc", "G00X10000Y0\r\nG90G01X20000Y0F300\r\nG03X30000Y10500I0J10000F300\r\n");
    const ProcessResult checked = View(folder, {"bad.nc", "--check", "--no-height-check"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find("bad.nc:3: the arc's start and end do not lie on one circle: "
                               "radius 10.0000 mm at the start (20.0000, 0.0000), 10.0125 mm"),
              std::string::npos)
        << checked.err;
    EXPECT_NE(checked.err.find("\n    G03X30000Y10500I0J10000F300\n"), std::string::npos);
    EXPECT_NE(checked.err.find("kopa-view: bad.nc: 1 problem\n"), std::string::npos);
    // Without --check it is only drawn and measured.
    EXPECT_EQ(View(folder, {"bad.nc"}).status, 0);
    // A tolerance that takes the gap passes it.
    EXPECT_EQ(
        View(folder, {"bad.nc", "--check", "--no-height-check", "--arc-tolerance", "0.02"}).status,
        0);
}

TEST(KopaView, FailsTheCheckOfWordsItDoesNotUnderstand) {
    ScratchFolder folder;
    folder.Write("odd.nc", "G00X0Y0\r\nG01X1000Q7\r\n");
    const ProcessResult checked = View(folder, {"odd.nc", "--check", "--no-height-check"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find("odd.nc:2: the word Q7 is not understood"), std::string::npos);
}

// What the path allows but a controller refuses, in programs kopa writes and in hand-made
// ones.
TEST(KopaView, FailsTheCheckOfBlocksAControllerRefuses) {
    ScratchFolder folder;
    folder.Write("kopa.cfg", MachiningInformationFile());
    folder.Write("jwc_temp.txt",
                 "hq\r\nhp1-   0 0\r\nhp2ln   0 0\r\nhp3   0 -10\r\nlc1\r\nlt1\r\n"
                 " 0 0 10 0\r\n 10 0 10 10\r\n");
    ASSERT_EQ(RunProcess(KOPA_CONVERTER_BINARY, {"-N", "numbered.nc"}, folder.Path()).status, 0);
    folder.Write("feed.nc", "G00X0Y0\r\nG01X10000F0\r\nG00X0\r\nG02X0Y0I5000J0\r\n");
    folder.Write("feed-in-block.nc", "G00X0Y0F0\r\nG01X10000F300\r\nG01Y10000\r\n");
    const char* const kSequenceAfterWords =
        ": the sequence number N0008 stands after other words of its block, where RS274 "
        "controllers refuse it (LinuxCNC: bad character used; Grbl: error 25); kopa writes "
        "such a block on the first motion line of a 2D program under -N (N0014 G90N0016 "
        "G00X...)\n";
    const char* const kFeedZero =
        ": a cutting move at feed 0 (F0 in force): a controller does not cut at feed 0 "
        "(LinuxCNC refuses the block)\n";
    const struct {
        const char* program;
        int status;
        std::string err;
    } cases[] = {
        {"numbered.nc", 1,
         std::string("numbered.nc:3") + kSequenceAfterWords +
             "    N0006 G90N0008 G01X10000Y0F300\n"
             "kopa-view: numbered.nc: 1 problem\n"},
        {"feed.nc", 1,
         std::string("feed.nc:2") + kFeedZero + "    G01X10000F0\n" + "feed.nc:4" + kFeedZero +
             "    G02X0Y0I5000J0\n" + "kopa-view: feed.nc: 2 problems\n"},
        // The F word of the block counts, wherever it stands; a rapid move needs no feed.
        {"feed-in-block.nc", 0, ""},
    };
    for (const auto& c : cases) {
        const ProcessResult checked = View(folder, {c.program, "--check", "--no-height-check"});
        EXPECT_EQ(checked.status, c.status) << c.program;
        EXPECT_EQ(checked.err, c.err) << c.program;
    }
}

// The machine's own rates: a rapid move out and a cut straight back, a stop between them.
// At 12000 mm/min and 500 mm/s² the rapid move of 100 mm takes 0.8 s to speed up to 200 mm/s
// and slow down, over 80 mm, and 0.1 s for the 20 mm between; the cut at 100 mm/s 0.4 s over
// 20 mm and 0.8 s for the 80 mm between. The default machine is slower.
TEST(KopaView, EstimatesTheMachiningTimeForTheMachineGiven) {
    ScratchFolder folder;
    folder.Write("part.nc", "G00X0Y0\r\nG00X100000Y0\r\nG01X0Y0F6000\r\n");
    const ProcessResult given = View(folder, {"part.nc", "--rapid-rate", "12000", "--acceleration",
                                              "500", "--junction-deviation", "0.05"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(given.out,
              "rapid moves:   100.000 mm\n"
              "cutting moves: 100.000 mm\n"
              "machining time: 2.1 s (rapid moves 0.9 s, cutting moves 1.2 s)\n");
    // 3000 mm/min and 250 mm/s²: 50 mm/s reached over 5 mm, 0.4 s up and down, 1.8 s for
    // 90 mm, each way.
    const ProcessResult defaults = View(folder, {"part.nc"});
    EXPECT_EQ(defaults.out,
              "rapid moves:   100.000 mm\n"
              "cutting moves: 100.000 mm\n"
              "machining time: 4.4 s (rapid moves 2.2 s, cutting moves 2.2 s)\n");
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

// Each refusal of the command line in its exact text, with the usage after it; the first
// fault of the command line is the one told.
TEST(KopaView, RefusesCommandLinesWithTheirTexts) {
    ScratchFolder folder;
    const std::string usage = View(folder, {"--help"}).out;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no program named"},
        {{"a.nc", "b.nc"}, "only one program at a time (a.nc and b.nc)"},
        {{"a.nc", "--svg"}, "--svg needs a file name"},
        {{"a.nc", "--png"}, "--png needs a file name"},
        {{"a.nc", "--arc-tolerance", "-1"},
         "--arc-tolerance needs a length in millimetres, a decimal number, 0 or more"},
        {{"a.nc", "--arc-tolerance", "0x1"},
         "--arc-tolerance needs a length in millimetres, a decimal number, 0 or more"},
        {{"a.nc", "--max-digits", "0"}, "--max-digits needs a whole number from 1 to 100"},
        {{"a.nc", "--rapid-rate", "0"},
         "--rapid-rate needs a speed in millimetres a minute, a decimal number above 0"},
        {{"a.nc", "--acceleration", "-5"},
         "--acceleration needs an acceleration in millimetres a second squared, a decimal "
         "number above 0"},
        {{"a.nc", "--junction-deviation", "x"},
         "--junction-deviation needs a length in millimetres, a decimal number above 0"},
        {{"a.nc", "--colour"}, "unknown option --colour"},
        {{"a.nc", "--check=1"}, "unknown option --check=1"},
        {{"a.nc", "--"}, "unknown option --"},
        {{"-x", "a.nc", "--svg"}, "unknown option -x"},
        {{"a.nc", "--svg", "a.svg", "b.nc"}, "only one program at a time (a.nc and b.nc)"},
    };
    for (const auto& [arguments, refusal] : cases) {
        const ProcessResult run = View(folder, arguments);
        EXPECT_EQ(run.status, 2) << refusal;
        EXPECT_EQ(run.err, "kopa-view: " + refusal + "\n\n" + usage);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace kopa::tools::testing
