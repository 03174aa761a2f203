// kopa-view on what a careful machinist checks in a program: the moves of its drilling
// cycles, feed moves that plunge into uncut material, and the holding tabs its comments mark,
// on programs written by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {
namespace {

// The tests name their files bare, as in "part.nc", and the messages they compare repeat the bare
// name. This works because the scratch folder's path goes into RunProcess along with the
// arguments.
ProcessResult View(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    return RunProcess(KOPA_VIEW_BINARY, arguments, folder.Path());
}

TEST(KopaViewMachining, ListsTheMovesOfDrillingCyclesAndRingsTheirHoles) {
    ScratchFolder folder;
    // G81 drills at its own block and again at X20. on the next one, where Y5. and the cycle's Z
    // and R still hold, until G80 ends it. G98 brings the tool back to Z5., its height before the
    // cycle, and not just to R1.
    folder.Write("holes.nc",
                 "G21 G90\nG00 Z5.\nG00 X0 Y0\nG98 G81 X10. Y5. Z-2. R1. F100\nX20.\nG80\nM2\n");
    const ProcessResult run =
        View(folder, {"holes.nc", "--decimal", "--list-moves", "--svg", "holes.svg"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Four moves a hole: across at Z5, rapid down to R, feed to Z-2, rapid back up. The lengths
    // leave out vertical travel: 11.180 mm from (0, 0) to (10, 5) and 10 mm on to (20, 5) make
    // 21.180, and the drilling adds nothing to the cutting moves. The time does count it: twice 3
    // mm at 100 mm/min takes 3.6 s.
    EXPECT_EQ(run.out,
              "2 rapid 0.0000 0.0000 5.0000\n"
              "3 rapid 0.0000 0.0000 5.0000\n"
              "4 rapid 10.0000 5.0000 5.0000 cycle\n"
              "4 rapid 10.0000 5.0000 1.0000 cycle\n"
              "4 feed 10.0000 5.0000 -2.0000 cycle\n"
              "4 rapid 10.0000 5.0000 5.0000 cycle\n"
              "5 rapid 20.0000 5.0000 5.0000 cycle\n"
              "5 rapid 20.0000 5.0000 1.0000 cycle\n"
              "5 feed 20.0000 5.0000 -2.0000 cycle\n"
              "5 rapid 20.0000 5.0000 5.0000 cycle\n"
              "rapid moves:   21.180 mm\n"
              "cutting moves: 0.000 mm\n"
              "machining time: 5.5 s (rapid moves 1.9 s, cutting moves 3.6 s)\n");
    const std::string svg = folder.Read("holes.svg");
    EXPECT_NE(svg.find(">2 holes drilled<"), std::string::npos);
    EXPECT_NE(svg.find(">drilled hole (G73, G81 to G83)<"), std::string::npos);
}

// The path runs 3 mm outside the part, the cutter's radius. Over the tab the tool stays at Z-2
// from X15 to X25, which is 20 plus and minus half of W + D = 4 + 6. The first pass, at Z-1, never
// gets below the tab's top, so two passes are checked. The expected messages quote line numbers of
// this text: a line added or dropped here shifts them.
const char* const kTabbedPart =
    "G21 G90\n"
    "(TAB X20. Y0. W4. TOP-2.)\n"
    "G00 Z5.\n"
    "G00 X-3. Y-3.\n"
    "G01 Z-1. F100\n"
    "G01 X43. Y-3.\n"
    "G01 X43. Y33.\n"
    "G01 X-3. Y33.\n"
    "G01 X-3. Y-3.\n"
    "G01 Z-2.5\n"
    "G01 X15. Y-3.\n"
    "G01 Z-2.\n"
    "G01 X25. Y-3.\n"
    "G01 Z-2.5\n"
    "G01 X43. Y-3.\n"
    "G01 X43. Y33.\n"
    "G01 X-3. Y33.\n"
    "G01 X-3. Y-3.\n"
    "G01 Z-4.\n"
    "G01 X15. Y-3.\n"
    "G01 Z-2.\n"
    "G01 X25. Y-3.\n"
    "G01 Z-4.\n"
    "G01 X43. Y-3.\n"
    "G01 X43. Y33.\n"
    "G01 X-3. Y33.\n"
    "G01 X-3. Y-3.\n"
    "G00 Z5.\n"
    "M2\n";

struct CheckRun {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;  // after the program's name, --decimal and --check
    // 0 when the check passes, 1 when it finds problems in the program.
    int status;
    std::string out;  // after the lengths and the machining time
    std::string err;
};

// Changes the first match only, and gives the text back as it came when there is none. An edit
// must therefore quote enough neighbouring lines to reach the pass it means: "G01 Z-4." ahead of
// "G01 X15. Y-3." picks the third pass, as the second reaches X15. from Z-2.5.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A tabbed part cut in three passes (Z-1, Z-2.5, Z-4) round a 40 x 30 mm part with a 6 mm
// cutter, one tab 4 mm wide at (20, 0) with its top at Z-2, and a slot plunged and ramped.
// The passes go down 1.5 mm straight, at their start and after the tab: --max-plunge 1.5.
TEST(KopaViewMachining, ChecksPlungesAndTabsOfHandWrittenPrograms) {
    const std::string good = kTabbedPart;
    // The third pass rises over W alone, not W + D.
    const std::string dips =
        Replaced(Replaced(good, "G01 Z-4.\nG01 X15. Y-3.", "G01 Z-4.\nG01 X18. Y-3."),
                 "G01 Z-2.\nG01 X25. Y-3.\nG01 Z-4.", "G01 Z-2.\nG01 X22. Y-3.\nG01 Z-4.");
    // The second pass rises to Z-1 over the tab.
    const std::string lifts =
        Replaced(good, "G01 X15. Y-3.\nG01 Z-2.\n", "G01 X15. Y-3.\nG01 Z-1.\n");
    // The first feed goes from Z5. to Z-3. but counts as 3 mm, since the material starts at Z0.
    // The last one drops 3 mm over 57.243 mm of X, which is 3 degrees, and so is no plunge.
    const std::string slot =
        "G21 G90\nG00 Z5.\nG00 X0 Y0\nG01 Z-3. F100\nG01 X20.\nG00 Z5.\nG00 X40.\nG01 Z0\n"
        "G01 X97.243 Z-3.\nG00 Z5.\nM2\n";
    const std::string plunge =
        "part.nc:4: a feed move goes down 3.000 mm into uncut material at (0.000, 0.000), more "
        "than the 0.000 mm --max-plunge allows (a descent steeper than 45\xC2\xB0 counts)\n"
        "    G01 Z-3. F100\n";
    const CheckRun runs[] = {
        {"a straight plunge, then a ramp at 3 degrees",
         slot,
         {"--tool-diameter", "6"},
         1,
         "",
         plunge + "kopa-view: part.nc: 1 problem\n"},
        {"the plunge within --max-plunge",
         slot,
         {"--tool-diameter", "6", "--max-plunge", "3"},
         0,
         "check passed: 11 blocks, 9 moves, 0 arcs\n",
         ""},
        {"good tabs",
         good,
         {"--tool-diameter", "6", "--max-plunge", "1.5"},
         0,
         "tabs checked: 1 tab, 2 passes below their tops\n"
         "check passed: 29 blocks, 26 moves, 0 arcs\n",
         ""},
        {"tabs unchecked without the tool",
         good,
         {},
         0,
         "tabs not checked: 1 tab marked; the check needs --tool-diameter\n"
         "check passed: 29 blocks, 26 moves, 0 arcs\n",
         ""},
        {"dips on one pass",
         dips,
         {"--tool-diameter", "6", "--max-plunge", "1.5"},
         1,
         "tabs checked: 1 tab, 2 passes below their tops\n",
         // Going back down inside the stretch plunges into the tab as well.
         "part.nc:23: a feed move goes down 2.000 mm into uncut material at (22.000, -3.000), "
         "more than the 1.500 mm --max-plunge allows (a descent steeper than 45\xC2\xB0 counts)\n"
         "    G01 Z-4.\n"
         "part.nc:20: the tab at (20.000, 0.000) (W4.000, top Z-2.000) on pass 3 (Z-4.000): the "
         "tool centre goes down to Z-4.000 over the 10.000 mm of its path over the tab (W + D), "
         "below the tab's top: it cuts the tab\n"
         "    G01 X18. Y-3.\n"
         "kopa-view: part.nc: 2 problems\n"},
        {"lifts too high on one pass",
         lifts,
         {"--tool-diameter", "6", "--max-plunge", "1.5"},
         1,
         "tabs checked: 1 tab, 2 passes below their tops\n",
         "part.nc:13: the tab at (20.000, 0.000) (W4.000, top Z-2.000) on pass 2 (Z-2.500): the "
         "tool centre rises to Z-1.000 over the 10.000 mm of its path over the tab (W + D), "
         "above the tab's top: it leaves the wall uncut\n"
         "    G01 X25. Y-3.\n"
         "kopa-view: part.nc: 1 problem\n"},
    };
    for (const CheckRun& run : runs) {
        SCOPED_TRACE(run.name);
        // A folder for each case, so that no part.nc of an earlier one can be read by mistake.
        ScratchFolder folder;
        folder.Write("part.nc", run.program);
        std::vector<std::string> arguments = {"part.nc", "--decimal", "--check"};
        arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
        const ProcessResult result = View(folder, arguments);
        EXPECT_EQ(result.status, run.status);
        EXPECT_EQ(result.err, run.err);
        // The lengths and the machining time come first.
        const std::size_t time = result.out.find("machining time: ");
        // This has to stop the test: with no time found, the search for the line's end fails too,
        // npos + 1 wraps round to 0, and the whole output would be compared as if it were the
        // tail.
        ASSERT_NE(time, std::string::npos) << result.out;
        EXPECT_EQ(result.out.substr(result.out.find('\n', time) + 1), run.out);
    }
}

TEST(KopaViewMachining, RefusesPlungeOptionsWithoutWhatTheyNeed) {
    ScratchFolder folder;
    folder.Write("part.nc", "G21 G90\nG00 Z5.\nG00 X0 Y0\n");
    // The first two cases lack the option that theirs depends on; the others give a value out of
    // range. The bounds differ: 0 is refused as a diameter, while a plunge limit may be 0.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--tool-diameter", "6"}, "--tool-diameter needs --check"},
        {{"--check", "--max-plunge", "1"}, "--max-plunge needs --tool-diameter"},
        {{"--check", "--tool-diameter", "0"},
         "--tool-diameter needs a length in millimetres, a decimal number, more than 0"},
        {{"--check", "--tool-diameter", "inf"},
         "--tool-diameter needs a length in millimetres, a decimal number, more than 0"},
        {{"--check", "--tool-diameter", "6", "--max-plunge", "-0.5"},
         "--max-plunge needs a length in millimetres, a decimal number, 0 or more"},
    };
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(message);
        std::vector<std::string> arguments = {"part.nc"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProcessResult run = View(folder, arguments);
        // 2 stands for a wrong command line, apart from the 1 of a program with problems.
        EXPECT_EQ(run.status, 2);
        // Compares only what comes before the usage, so the usage text can change without touching
        // these cases.
        EXPECT_EQ(run.err.substr(0, run.err.find("\n\nusage: ")), "kopa-view: " + message);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace kopa::tools::testing
