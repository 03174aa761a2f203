/*
 * Runs short NC programs through ReadNcProgram and CheckPlunges, with the stock top at Z0, and
 * compares the results word for word. The first test goes through a table of programs, each
 * appended to the same start, and turns the problems found into text of line and message. The
 * second holds the check to an exact cell count and to its refusal of a map that is too large.
 */
#include "nc_read/plunge_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kopa::tools {
namespace {

constexpr double kTool = 6;

struct PlungeCase {
    const char* name;
    const char* program;  // after a start at Z5 over (0, 0); millimetres
    double maxPlunge;
    std::vector<std::string> reported;  // "line: depth"
};

// Has to match the checker's message to the letter; a case that allows more than 0 and expects a
// report must pass `allowed` too.
std::string Report(int line, const char* depth, const char* at, const char* allowed = "0.000") {
    return std::to_string(line) + ": a feed move goes down " + depth +
           " mm into uncut material at " + at + ", more than the " + allowed +
           " mm --max-plunge allows (a descent steeper than 45\xC2\xB0 counts)";
}

// What a feed move may do on its way down, each against a depth worked out by hand.
TEST(PlungeCheck, ReportsDescentsIntoUncutMaterial) {
    // In the slot cases the ramp leaves the floor at X30 only 1.57 mm deep (3 * 30 / 57.243); the
    // way back at Z-3 levels it, so Z-4 there meets 1 mm. In the stepped case the sum runs 1, 2, 3
    // against 1.5 and is not cleared by a report, hence two of them.
    const PlungeCase cases[] = {
        {"a straight plunge", "G01 Z-3 F100\nG01 X20\n", 0, {Report(4, "3.000", "(0.000, 0.000)")}},
        {"a plunge within --max-plunge", "G01 Z-1 F100\nG01 X20\n", 1, {}},
        {"a plunge through air to the stock top", "G01 Z0 F100\nG01 X20\n", 0, {}},
        {"a ramp at 3 degrees", "G01 Z0 F100\nG01 X57.243 Z-3\nG01 X0\n", 0, {}},
        {"a ramp at 45 degrees", "G01 Z0 F100\nG01 X3 Z-3\nG01 X0\n", 0, {}},
        // 3 mm down over 1.732 mm: the descent beyond 45 degrees is 3 - 1.732.
        {"a ramp at 60 degrees",
         "G01 Z0 F100\nG01 X1.732 Z-3\n",
         0,
         {Report(5, "1.268", "(1.732, 0.000)")}},
        {"a helix",
         "G00 X10\nG01 Z0 F100\nG03 X10 Y0 I-10 J0 Z-1\nG03 X10 Y0 I-10 J0 Z-2\n",
         0,
         {}},
        {"a plunge into a slot already cut to its depth",
         "G01 Z0 F100\nG01 X57.243 Z-3\nG01 X0\nG00 Z5\nG00 X30\nG01 Z-3\n",
         0,
         {}},
        {"a plunge below the floor of a cut slot",
         "G01 Z0 F100\nG01 X57.243 Z-3\nG01 X0\nG00 Z5\nG00 X30\nG01 Z-4\n",
         0,
         {Report(9, "1.000", "(30.000, 0.000)")}},
        {"a plunge beside a cut slot: half the disc is uncut",
         "G01 Z0 F100\nG01 X57.243 Z-3\nG01 X0\nG00 Z5\nG00 X30 Y3\nG01 Z-3\n",
         0,
         {Report(9, "3.000", "(30.000, 3.000)")}},
        {"a plunge in steps adds up",
         "G01 Z-1 F100\nG01 Z-2\nG01 Z-3\nG01 X20\n",
         1.5,
         {Report(5, "2.000", "(0.000, 0.000)", "1.500"),
          Report(6, "3.000", "(0.000, 0.000)", "1.500")}},
        {"steps down with travel between them", "G01 Z-1 F100\nG01 X20\nG01 Z-2\n", 1.5, {}},
        {"drilling cycles go straight down",
         "G99 G81 X0 Y0 Z-3 R1 F100\nG83 X20 Z-5 R1 Q1\nG80\n",
         0,
         {}},
        {"a drilled hole holds no material", "G81 X0 Y0 Z-3 R1 F100\nG80\nG01 Z-3\n", 0, {}},
        {"a rapid move down is left to the rapid check", "G00 Z-3\nG01 X20 F100\n", 0, {}},
    };
    for (const PlungeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NcProgram program = ReadNcProgram(
            std::string("G21 G90\nG00 Z5\nG00 X0 Y0\n") + c.program, NumberForm::Decimal);
        // A program that fails to read ends the whole test, so the cases after it do not run.
        ASSERT_TRUE(program.problems.empty()) << program.problems[0].message;
        const PlungeCheckResult result = CheckPlunges(program, {kTool, 0, c.maxPlunge});
        EXPECT_FALSE(result.refused);
        std::vector<std::string> reported;
        for (const NcProblem& plunge : result.problems) {
            reported.push_back(std::to_string(plunge.lineNumber) + ": " + plunge.message);
        }
        EXPECT_EQ(reported, c.reported);
    }
}

// Cells of a tenth of the tool over the stock the tool reaches below its top, and no more.
TEST(PlungeCheck, KeepsItsMapBounded) {
    // 16 / 0.6 is 26.7 and 6 / 0.6 is 10: the expected 27 and 11 are the whole cells that fit,
    // plus one.
    const NcProgram small = ReadNcProgram(
        "G00 X0 Y0 Z5\nG01 Z-1 F100\nG01 X10\nG00 Z5\nG00 X900 Y900\n", NumberForm::Decimal);
    // (10 + 6) x 6 mm in cells of 0.6 mm, the rapid far away above the stock not counted.
    EXPECT_EQ(CheckPlunges(small, {kTool, 0, 0}).mapCells, 27 * 11);

    // With a 1 mm tool each side is 2001 / 0.1 = 20010 cells plus one, and 20011 squared is
    // 400440121.
    const NcProgram large =
        ReadNcProgram("G00 X0 Y0 Z5\nG01 Z-1 F100\nG01 X2000 Y2000\n", NumberForm::Decimal);
    const PlungeCheckResult refused = CheckPlunges(large, {1, 0, 0});
    EXPECT_TRUE(refused.refused);
    ASSERT_EQ(refused.problems.size(), 1u);
    EXPECT_EQ(refused.problems[0].lineNumber, 2);
    EXPECT_EQ(refused.problems[0].message,
              "the plunges are not checked: the stock of 2001.000 x 2001.000 mm in cells of "
              "0.100 mm (a tenth of the tool) would take 400440121 cells, more than the 16000000 "
              "the check keeps");
}

}  // namespace
}  // namespace kopa::tools
