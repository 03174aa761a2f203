// kopa-view end to end, on checking as a controller does and on never writing a picture over
// the program it reads.
#include <gtest/gtest.h>

#include <map>

#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {
namespace {

// Being in the unnamed namespace, it does not clash at link time with the View another test file
// defines in kopa::tools::testing.
ProcessResult View(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    return RunProcess(KOPA_VIEW_BINARY, arguments, folder.Path());
}

TEST(KopaViewSafety, RefusesAPictureOverTheProgramOrTheOtherPicture) {
    ScratchFolder folder;
    folder.Write("part.nc", "G00X0Y0\r\nG01X1000Y0\r\n");
    // "./PART.NC" has to count as part.nc, so comparing the names letter by letter is not enough.
    // In the last case neither picture exists yet: the clash must be found before the SVG is
    // written, or the folder would gain a p.svg.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"part.nc", "--svg", "part.nc"},
         "the SVG picture part.nc is the same file as the program part.nc"},
        {{"part.nc", "--check", "--no-height-check", "--png", "./PART.NC"},
         "the PNG picture ./PART.NC is the same file as the program part.nc"},
        {{"part.nc", "--svg", "p.svg", "--png", "p.svg"},
         "the PNG picture p.svg is the same file as the SVG picture p.svg"},
    };
    for (const auto& [arguments, refusal] : cases) {
        // Taken anew for each case and compared after the run, which shows a changed program as
        // well as an added file.
        const std::map<std::string, std::string> before = folder.Files();
        const ProcessResult run = View(folder, arguments);
        EXPECT_EQ(run.status, 77) << refusal;
        EXPECT_EQ(run.err, "kopa-view: " + refusal + "; nothing was written\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(folder.Files(), before);
    }
}

TEST(KopaViewSafety, ChecksWordsAsAControllerReadsThem) {
    ScratchFolder folder;
    // Blanks between letters and numbers, as a controller takes them.
    folder.Write("blanks.nc", "G00 X 0 Y 0\r\nG01 X 10000 Y - 0 F 300\r\n");
    // Without --decimal, a number with no point counts thousandths of a millimetre: X 10000 is 10
    // mm, which F 300 covers in 2.0 s. "Y - 0" has a blank after its sign too.
    const ProcessResult blanks = View(folder, {"blanks.nc", "--check", "--no-height-check"});
    EXPECT_EQ(blanks.status, 0) << blanks.err;
    EXPECT_EQ(blanks.out,
              "rapid moves:   0.000 mm\ncutting moves: 10.000 mm\n"
              "machining time: 2.0 s (rapid moves 0.0 s, cutting moves 2.0 s)\n"
              "check passed: 2 blocks, 2 moves, 0 arcs\n");

    // A line to 1e20 mm, and a half circle of 25 km radius.
    folder.Write("far.nc",
                 "G00X0Y0\r\nG01X100000000000000000000000Y0\r\nG00X0Y0\r\n"
                 "G02X50000000000Y0I25000000000J0\r\n");
    const ProcessResult far = View(folder, {"far.nc", "--check", "--no-height-check"});
    EXPECT_EQ(far.status, 1);
    EXPECT_EQ(far.err,
              "far.nc:2: the word X100000000000000000000000 has 24 digits, more than the 8 a "
              "controller takes\n"
              "    G01X100000000000000000000000Y0\n"
              "far.nc:4: the word X50000000000 has 11 digits, more than the 8 a controller takes\n"
              "    G02X50000000000Y0I25000000000J0\n"
              "far.nc:4: the word I25000000000 has 11 digits, more than the 8 a controller takes\n"
              "    G02X50000000000Y0I25000000000J0\n"
              "kopa-view: far.nc: 3 problems\n");
    // Drawn and measured without --check; passed with a controller that takes more digits.
    EXPECT_EQ(View(folder, {"far.nc"}).status, 0);
    // The limit is the last length allowed: the longest word has 24 digits, so 24 passes and 23
    // does not.
    EXPECT_EQ(View(folder, {"far.nc", "--check", "--no-height-check", "--max-digits", "24"}).status,
              0);
    EXPECT_EQ(View(folder, {"far.nc", "--check", "--no-height-check", "--max-digits", "23"}).status,
              1);
}

TEST(KopaViewSafety, TakesOnlyFiniteNumbersOnItsCommandLine) {
    ScratchFolder folder;
    folder.Write("a.nc", "G00X0Y0\r\n");
    // Only the first list names its type; the compiler deduces the element type from it and builds
    // the others to match. "0x1p-3" is 0.125 in C's hexadecimal notation, a finite number, and
    // must be refused all the same.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--arc-tolerance", "inf"},
          {"--arc-tolerance", "nan"},
          {"--arc-tolerance", "0x1p-3"},
          {"--arc-tolerance", "-0.1"},
          {"--max-digits", "0"},
          {"--max-digits", "101"},
          {"--max-digits", "8.5"},
          {"--max-digits", "-8"}}) {
        std::vector<std::string> arguments = {"a.nc", "--check", "--no-height-check"};
        arguments.insert(arguments.end(), wrong.begin(), wrong.end());
        EXPECT_EQ(View(folder, arguments).status, 2) << wrong[0] << " " << wrong[1];
    }
    // The same command line with a good value must pass, or the refusals above could come from
    // something else in it. An exponent is accepted.
    EXPECT_EQ(
        View(folder, {"a.nc", "--check", "--no-height-check", "--arc-tolerance", "2e-3"}).status,
        0);
}

}  // namespace
}  // namespace kopa::tools::testing
