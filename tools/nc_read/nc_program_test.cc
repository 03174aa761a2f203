/*
 * Feeds short NC programs to ReadNcProgram and checks the moves and lists of problems that come
 * back. Programs stand as strings in tables, one row a case, and a loop reads each row with its
 * own call. Where the end position matters only the last move is looked at, since it carries the
 * sum of the blocks before it. Problems and too wide words are compared by their full text, so new
 * wording in the reader has to be matched here. The last test passes a dialect's traits instead of
 * a number form, which brings in inches and refused blocks.
 */
#include "nc_read/nc_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "nc_read/canned_cycle.h"
#include "nc_read/nc_check.h"

namespace kopa::tools {
namespace {

struct EndPointCase {
    const char* name;
    const char* program;
    NumberForm form;
    // Expected end in millimetres, in the coordinates of NcMove: for a lathe program x is the
    // radius, so X30000 is a diameter of 30 mm and gives 15.
    double x, y;
};

// Where the tool stands after the last move, for the number forms and coordinate modes.
TEST(NcProgram, EndPoints) {
    // The incremental row shows how modes add up: the first block is absolute and puts the tool at
    // 10, 0; after G91 the next two add 5, 5 and 5, 0, which ends at 20, 5. The last block has no
    // G word and relies on G01 and G91 both staying in force.
    const EndPointCase cases[] = {
        {"thousandths", "G00X10000Y-2500\n", NumberForm::Thousandths, 10, -2.5},
        {"decimal point among thousandths", "G00X10.Y-2.5\n", NumberForm::Thousandths, 10, -2.5},
        {"decimal form", "G00X10Y-2.5\n", NumberForm::Decimal, 10, -2.5},
        {"minus zero", "G00X-0Y-0.\n", NumberForm::Thousandths, 0, 0},
        {"incremental after the first block", "G00X10000Y0\nG91G01X5000Y5000\nX5000Y0\n",
         NumberForm::Thousandths, 20, 5},
        {"modal motion continues", "G00X0Y0\nG01X1000\nY2000\n", NumberForm::Thousandths, 1, 2},
        {"N words, also a second one in the line",
         "N0002 G00X10000Y0\nN0004 G90N0006 G01X20000Y0F300\n", NumberForm::Thousandths, 20, 0},
        {"semicolons end blocks", "G00X0Y0;G01X1000Y0;G01X1000Y3000;", NumberForm::Thousandths, 1,
         3},
        {"spaces and comments", "G00 X1000 (approach) Y2000\n", NumberForm::Thousandths, 1, 2},
        {"blanks between a letter, its sign and its number", "G00 X 1000 Y - 2000\tZ\t5\n",
         NumberForm::Thousandths, 1, -2},
        {"dwell does not move", "G00X1000Y0\nG04X5000\n", NumberForm::Thousandths, 1, 0},
        {"the machine profiles' header and tool change",
         "G21 G17 G90 G94 G91.1 G40 G49 G80\nT1 M06 G43 H1 S10000 M03 G04 P2\nG00X1.Y2.\n",
         NumberForm::Thousandths, 1, 2},
        {"lathe: X is a diameter, Z runs along y", "G600X20000Z5000\nG601X30000Z-1000\n",
         NumberForm::Thousandths, 15, -1},
    };
    for (const EndPointCase& c : cases) {
        const NcProgram program = ReadNcProgram(c.program, c.form);
        // Has to stop the test, not just note a failure: back() on an empty vector is undefined.
        ASSERT_FALSE(program.moves.empty()) << c.name;
        // The text after << is evaluated only when the expectation fails, so problems[0] is not
        // touched while the list is empty.
        EXPECT_TRUE(program.problems.empty()) << c.name << ": " << program.problems[0].message;
        EXPECT_NEAR(program.moves.back().to.x, c.x, 1e-9) << c.name;
        EXPECT_NEAR(program.moves.back().to.y, c.y, 1e-9) << c.name;
    }
}

TEST(NcProgram, ArcsTakeTheirCentreFromTheStartOrTheLatheOrigin) {
    // A milling arc's I/J run from its start point; a lathe arc's I/K from the origin, I as
    // a diameter, and G602 is the counter-clockwise one.
    const NcProgram milling =
        ReadNcProgram("G00X10000Y0\nG03X0Y10000I-10000J0\n", NumberForm::Thousandths);
    // The rapid counts as the first move, so the arc is at index 1.
    ASSERT_EQ(milling.moves.size(), 2u);
    EXPECT_EQ(milling.moves[1].kind, MoveKind::ArcCounterClockwise);
    EXPECT_NEAR(milling.moves[1].centre.x, 0, 1e-12);
    EXPECT_NEAR(milling.moves[1].centre.y, 0, 1e-12);
    // A quarter circle of radius 10, about 15.708 mm; the short way round shows that the direction
    // was kept.
    EXPECT_NEAR(MoveLength(milling.moves[1]), 10 * kPi / 2, 1e-9);

    const NcProgram lathe =
        ReadNcProgram("G600X20000Z0\nG602X0Z10000I0K0U20000W0\nG603X20000Z0I0K0U0W10000\n",
                      NumberForm::Thousandths);
    ASSERT_TRUE(lathe.lathe);
    ASSERT_EQ(lathe.moves.size(), 3u);
    // With X as x and Z along y, the arc runs from 10, 0 to 0, 10 about the origin, which is
    // counter-clockwise; the G603 goes back the same way, clockwise.
    EXPECT_EQ(lathe.moves[1].kind, MoveKind::ArcCounterClockwise);
    EXPECT_EQ(lathe.moves[2].kind, MoveKind::ArcClockwise);
    EXPECT_NEAR(Distance(lathe.moves[1].from, lathe.moves[1].centre), 10, 1e-12);
    ASSERT_TRUE(lathe.moves[1].declaredStart.has_value());
    // U is a diameter like X: U20000 is 20 mm across, so the start point named is at x 10, where
    // the tool stands.
    EXPECT_NEAR(lathe.moves[1].declaredStart->x, 10, 1e-12);
}

TEST(NcProgram, DepthWordsFollowTheMoves) {
    const NcProgram program =
        ReadNcProgram("G00X0Y0\nG00Z2000\nG01Z-1500 F100\nG01X20000Y0Z-1500 F300\nG00Z10000\n",
                      NumberForm::Thousandths);
    // Blocks with only a Z word are moves too, so each of the five blocks gives one.
    ASSERT_EQ(program.moves.size(), 5u);
    // The first block has no Z word, so the height is still unknown there. NaN is unequal even to
    // itself, hence isnan and not a comparison.
    EXPECT_TRUE(std::isnan(program.moves[0].zTo));
    EXPECT_DOUBLE_EQ(program.moves[2].zTo, -1.5);
    // The block repeats the Z already reached, so the move starts and ends at -1.5 and is level.
    EXPECT_DOUBLE_EQ(program.moves[3].zFrom, -1.5);
    EXPECT_DOUBLE_EQ(program.moves[4].zTo, 10);
    const PathLengths lengths = MeasurePath(program);
    // Only the G01 from x 0 to x 20 adds length; the plunge from 2 to -1.5 is a cutting move of
    // length 0 in the plane.
    EXPECT_DOUBLE_EQ(lengths.cutting, 20);  // Z moves do not count
    EXPECT_DOUBLE_EQ(lengths.rapid, 0);     // nor the positioning move
}

struct ProblemCase {
    const char* program;
    // The whole message, compared character for character.
    const char* message;
};

// Each program, read in thousandths, has the one problem its case names.
void ExpectOneProblemEach(std::span<const ProblemCase> cases) {
    for (const ProblemCase& c : cases) {
        const NcProgram program = ReadNcProgram(c.program, NumberForm::Thousandths);
        // A failed ASSERT leaves this helper only, so the remaining rows go unchecked while the
        // calling test carries on. The exact count also shows that one mistake does not set off a
        // string of further problems.
        ASSERT_EQ(program.problems.size(), 1u) << c.program;
        EXPECT_EQ(program.problems[0].message, c.message) << c.program;
    }
}

TEST(NcProgram, ReportsWhatItDoesNotUnderstand) {
    // Numbers in messages are the values as read, not the program's text: G01 is reported as G1,
    // and the code too large for an int appears in exponent form. The row with g01x5 has two
    // lower-case letters but expects one problem, for the first.
    const ProblemCase cases[] = {
        {"G00X0Y0\nQ5\n", "the word Q5 is not understood"},
        {"G00X0Y0\ng01x5\n", "the character 'g' at column 1 is not the letter of a word"},
        {"G20\n", "G20 switches to inches, which is not drawn"},
        {"G00X0Y0\nG33X5\n", "the G code G33 is not understood"},
        {"G90.1\nG00X0Y0\n", "the G code G90.1 is not understood"},
        // Codes beyond any controller's, far beyond an int.
        {"G00X0Y0\nG92413800000000000000\n", "the G code G9.24138e+19 is not understood"},
        {"G00X0Y0\nG-5\n", "the G code G-5 is not understood"},
        {"G00X0Y0\nG01X\n", "the word X has no number"},
        {"G00X0Y0\nG01X - Y5\n", "the word X- has no number"},
        {"G00X0Y0\nG01X1X2\n", "the letter X stands twice in the block"},
        {"X1000Y0\n", "a move without a motion code (G00 to G03) in force"},
        {"G00X0Y0\nG02X1000Y0\n", "an arc without its centre words I and J"},
        {"G03X1000Y0I500J0\n", "an arc from an unknown position: no move has placed the tool yet"},
        {"G00X0Y0\nG01X1000Y0I5\n", "arc words in a straight move"},
        {"G00X0Y0 (open\n", "a comment opened with ( is not closed"},
        {"G600X0Z0\nG601X1000Y0\n", "the letter Y is not understood in a lathe program"},
        {"G600X0Z0\nG01X1000Z0\n", "G1 in a lathe program (G600 to G603)"},
    };
    ExpectOneProblemEach(cases);
}

// The words of a drilling cycle are read only while one is in force; LinuxCNC refuses the
// same blocks (the table of tools/tests/view_cycles_linuxcnc_test.py asks it).
TEST(NcProgram, ReportsDrillingCyclesThatCannotRun) {
    // In the peck row Z-2000. and Q0.001 have decimal points and so are millimetres, while R1000
    // is 1 mm: 2001 mm in pecks of 0.001 mm makes 2,001,000, just over the million allowed. In the
    // G80 row the cycle is cancelled and the G01 before it does not come back, so X2000 has no
    // motion code.
    const ProblemCase cases[] = {
        {"G00X0Y0Z5000\nG01X1000R2000\n", "the word R2000 is not understood"},
        {"G00X0Y0Z5000\nG81X1000R1000Z-1000\nG80\nX2000\n",
         "a move without a motion code (G00 to G03) in force"},
        {"G00X0Y0Z5000\nG81X1000Z-1000\n",
         "G81 starts without its R word, the level its holes start from"},
        {"G00X0Y0Z5000\nG82X1000R1000P1\n",
         "G82 starts without its Z word, the depth of its holes"},
        {"G00X0Y0Z5000\nG73X1000R1000Z-1000\n", "G73 starts without its Q word, the peck depth"},
        {"G00X0Y0Z5000\nG83X1000R1000Z-1000Q0\n", "G83 with a Q word of 0 or less: it never ends"},
        {"G00X0Y0Z5000\nG83X1000R1000Z-2000.Q0.001\n",
         "G83 with pecks of 0.001 mm makes more than a million pecks: no drill pecks so finely"},
        {"G00X0Y0Z5000\nG81X1000R1000Z2000\n", "G81 with its bottom Z above its R level"},
        {"G00X0Y0Z5000\nG81X1000R1000Z-1000L0\n",
         "the L word of a drilling cycle is not a count from 1 to 10000"},
        {"G00X0Y0\nG91G81X1000R-1000Z-1000\n",
         "G81 in incremental mode before any Z word: its R level is not known"},
        {"G00X0Y0Z5000\nG81X1000R1000Z-1000I5\n", "arc words in a drilling cycle"},
    };
    ExpectOneProblemEach(cases);
}

// R and Q are lengths, in thousandths where the program's words are; the moves are marked as
// the cycle's.
TEST(NcProgram, DrillingCyclesReadInTheProgramsNumberForm) {
    // R is 1, the peck 2 and the bottom -3, so the first peck ends at 1 - 2 = -1 and the second
    // reaches the bottom exactly. G99 makes the last retract stop at R and not at the initial
    // level of 5.
    const NcProgram program = ReadNcProgram("G00X0Y0Z5000\nG99G83X10000Y0Z-3000R1000Q2000F100\n",
                                            NumberForm::Thousandths);
    ASSERT_TRUE(program.problems.empty()) << program.problems[0].message;
    std::vector<double> levels;
    for (const NcMove& move : program.moves) {
        if (!move.cannedCycle) continue;
        // The moves of the cycle all carry the line of the one block that called it, counted from
        // 1.
        EXPECT_EQ(move.lineNumber, 2);
        levels.push_back(move.zTo);
    }
    // XY at the initial level, R, the first peck, R, back to just above it, the bottom, R.
    const std::vector<double> expected = {5, 1, -1, 1, -1 + kPeckClearance, -3, 1};
    // Stops the test on a wrong count, since the loop below indexes both vectors by the expected
    // size.
    ASSERT_EQ(levels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1e-12);
}

struct DigitsCase {
    const char* program;
    int maxDigits;
    // The messages expected, in the order the words stand in the program; empty when no word is
    // too wide.
    std::vector<std::string> wideWords;
};

// The digits of the number count; its sign, its point and its leading zeros do not.
TEST(NcProgram, NotesWordsWithMoreDigitsThanTheControllerTakes) {
    const std::string over8 = " digits, more than the 8 a controller takes";
    // Zeros behind the point that come before the first other digit are leading zeros too, so
    // X0.000000001 has one digit. Trailing zeros do count, which gives X1.000000000 ten. A blank
    // after the letter is dropped from the word as reported.
    const DigitsCase cases[] = {
        {"G00X12345678Y-12345678\n", 8, {}},
        {"G00X-00012345.678Y0\n", 8, {}},
        {"N000000002 G00X0.000000001Y0\n", 8, {}},
        {"G00X123456789Y0\n", 8, {"the word X123456789 has 9" + over8}},
        {"G00X1.000000000Y0\n", 8, {"the word X1.000000000 has 10" + over8}},
        {"G00X 100000000000000000000000 Y0\n",
         8,
         {"the word X100000000000000000000000 has 24" + over8}},
        {"G00X0Y0\nG02X50000000000Y0I25000000000J0\n",
         8,
         {"the word X50000000000 has 11" + over8, "the word I25000000000 has 11" + over8}},
        {"G00X123456Y0\n",
         5,
         {"the word X123456 has 6 digits, more than the 5 a controller takes"}},
    };
    for (const DigitsCase& c : cases) {
        const NcProgram program = ReadNcProgram(c.program, NumberForm::Thousandths, c.maxDigits);
        // A word that is too wide must not land among the problems, since its path can still be
        // drawn.
        EXPECT_TRUE(program.problems.empty()) << c.program;
        std::vector<std::string> wideWords;
        for (const NcProblem& problem : program.wideWords) wideWords.push_back(problem.message);
        EXPECT_EQ(wideWords, c.wideWords) << c.program;
    }
}

// The words as the controller of each dialect reads them.
TEST(NcProgram, EndPointsAsEachControllerReadsTheWords) {
    // In the second inch row X10000 is 10000 ten-thousandths, one inch or 25.4 mm. The G21 that
    // follows changes how later words are read, not the position already reached, so y stays at
    // 50.8 while Z5. is 5 mm. A z of NaN means that no executed block gave a height.
    const struct {
        const char* name;
        MachineDialect dialect;
        const char* program;
        double x, y, z;
    } cases[] = {
        {"Fanuc: a word without a point counts thousandths", MachineDialect::Fanuc,
         "G21G00X12500Y2.5Z1\n", 12.5, 2.5, 0.001},
        {"Grbl: every word counts millimetres", MachineDialect::Grbl, "G21G00X12500Y2.5Z1\n", 12500,
         2.5, 1},
        {"LinuxCNC: inches after G20, in the block that gives it", MachineDialect::LinuxCnc,
         "G00X1Y1\nG20G00X1Y2.Z-0.5\n", 25.4, 50.8, -12.7},
        {"Fanuc: inches after G20, ten-thousandths without a point", MachineDialect::Fanuc,
         "G20\nG00X10000Y2.\nG21\nG00Z5.\n", 25.4, 50.8, 5},
        {"arc centres relative to the start with G91.1", MachineDialect::Mach3,
         "G91.1G00X10.Y0\nG03X0Y10.I-10.J0\n", 0, 10, std::nan("")},
        {"a block the controller refuses is not executed", MachineDialect::Grbl,
         "G00X1.Y1.\nG00X2.Y2.H1\n", 1, 1, std::nan("")},
    };
    for (const auto& c : cases) {
        // Adds the row's name to each failure in this pass of the loop, so the expectations need
        // not repeat it.
        SCOPED_TRACE(c.name);
        const NcProgram program = ReadNcProgram(c.program, TraitsOf(c.dialect));
        ASSERT_FALSE(program.moves.empty());
        const NcMove& last = program.moves.back();
        EXPECT_NEAR(last.to.x, c.x, 1e-9);
        EXPECT_NEAR(last.to.y, c.y, 1e-9);
        // NaN needs its own branch: EXPECT_NEAR fails whenever either value is NaN, even if both
        // are.
        if (std::isnan(c.z)) {
            EXPECT_TRUE(std::isnan(last.zTo));
        } else {
            EXPECT_NEAR(last.zTo, c.z, 1e-9);
        }
        // Also holds for the row with the refused block: the refusal is kept apart from the
        // problems, and the position of 1, 1 shows that the block did not move the tool.
        EXPECT_TRUE(program.problems.empty()) << program.problems.front().message;
    }
    // Without a controller, G20 stays what kopa never writes.
    EXPECT_EQ(ReadNcProgram("G20\n", NumberForm::Decimal).problems.size(), 1u);
}

}  // namespace
}  // namespace kopa::tools
