/*
 * Pins down what CheckNcProgram reports and what MeasurePath counts, by running short programs
 * written as string literals through ReadNcProgram. The reports are compared by line number and
 * full wording, so a changed message, an extra report or another order fails a test. The earlier
 * tests read with a bare NumberForm and no controller; those that go through CheckedAs read with a
 * dialect's traits, which adds the refusals of that controller. Both ways of reading share the
 * same checking call, so a program has to be read completely before it is checked.
 */
#include "nc_read/nc_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/wording.h"

namespace kopa::tools {
namespace {

// The arcs' checks, on programs without Z words, as for a machine without Z.
std::vector<NcProblem> Check(const char* text, double tolerance = kDefaultArcTolerance) {
    // No dialect is passed to the reader below, so the tolerance set here decides the arcs, not a
    // controller's own rule. The height checks are off because these programs make rapid moves
    // without any Z word, which would add reports of their own to the lists that the tests count.
    CheckSettings settings;
    settings.arcTolerance = tolerance;
    settings.checkHeights = false;
    return CheckNcProgram(ReadNcProgram(text, NumberForm::Thousandths), settings);
}

// Words without a decimal point count thousandths, so Y10002 is 10.002 mm. The centre is the start
// (10, 0) plus I-10, which is the origin, so each end point's radius is simply its Y value. The
// first arc is off by exactly 0.002 mm and passes, which makes the limit inclusive.
TEST(NcCheck, ArcRadiiMayDifferByTheToleranceAndNoMore) {
    // Start radius 10, end radius 10.002 and 10.003.
    EXPECT_TRUE(Check("G00X10000Y0\nG03X0Y10002I-10000J0\n").empty());
    const std::vector<NcProblem> problems = Check("G00X10000Y0\nG03X0Y10003I-10000J0\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].lineNumber, 2);
    EXPECT_EQ(problems[0].message,
              "the arc's start and end do not lie on one circle: radius 10.0000 mm at the start "
              "(10.0000, 0.0000), 10.0030 mm at the end (0.0000, 10.0030), a difference of "
              "0.0030 mm, more than the arc tolerance of 0.0020 mm. A path joined across gaps "
              "within a chaining tolerance t can legitimately need up to \xE2\x88\x9A"
              "2 \xC3\x97 t plus the rounding of the words; if the machining information allows "
              "such gaps, give a larger --arc-tolerance");
    // The same arc passes once the caller allows 0.005 mm, so the setting reaches the check and is
    // not replaced by the default.
    EXPECT_TRUE(Check("G00X10000Y0\nG03X0Y10003I-10000J0\n", 0.005).empty());
}

// In the second program the start radius is 10 mm and the end radius 0, which also differs by far
// more than the tolerance. Exactly one report is expected, so a zero radius has to replace the
// report about different circles and not join it.
TEST(NcCheck, FindsZeroRadiusArcsAndLatheStartsElsewhere) {
    const struct {
        const char* program;
        const char* message;
    } zeroRadius[] = {
        {"G00X10000Y0\nG02X10000Y0I0J0\n",
         "an arc of zero radius: its centre (10.0000, 0.0000) lies on its start point"},
        {"G00X10000Y0\nG02X0Y0I-10000J0\n",
         "an arc of zero radius: its centre (0.0000, 0.0000) lies on its end point"},
    };
    for (const auto& c : zeroRadius) {
        SCOPED_TRACE(c.program);
        const std::vector<NcProblem> zero = Check(c.program);
        // ASSERT stops the test here when the count is wrong, so that zero[0] is not read from an
        // empty vector.
        ASSERT_EQ(zero.size(), 1u);
        EXPECT_EQ(zero[0].message, c.message);
    }

    // Lathe X words are diameters, so X20000 puts the tool at x = 10 mm. The arc itself is sound:
    // around the centre (0, 0) the start (10, 0) and the end (0, 10) both have radius 10. Only the
    // start named by U0W0 disagrees with the tool's position, which leaves a single report.
    const std::vector<NcProblem> lathe =
        Check("G600X20000Z0\nG602X0Z10000I0K0U0W0\n");  // U/W name the origin
    ASSERT_EQ(lathe.size(), 1u);
    EXPECT_EQ(lathe[0].message,
              "the arc's start words U/W name (0.0000, 0.0000), but the tool stands at "
              "(10.0000, 0.0000)");
}

// The first G00 places the tool and is not counted. The cut from x = 10 to x = 20 gives 10 mm; the
// arc ends where it starts, with its centre 5 mm to the left, and has to count as a whole turn of
// radius 5, not as length 0; the last rapid rises 30 mm in Y.
TEST(NcCheck, LengthsLeaveOutThePositioningMoveAndCountFullCircles) {
    const PathLengths lengths = MeasurePath(
        ReadNcProgram("G00X10000Y0\nG01X20000Y0\nG02X20000Y0I-5000J0\nG00X20000Y30000\n",
                      NumberForm::Thousandths));
    EXPECT_DOUBLE_EQ(lengths.rapid, 30);
    EXPECT_NEAR(lengths.cutting, 10 + 2 * kPi * 5, 1e-9);
}

struct CheckCase {
    const char* program;
    // Each problem as "line: message".
    std::vector<std::string> problems;
};

// Flattens the reports to strings so that one EXPECT_EQ compares their number, order, lines and
// wording at once, and a failure prints readable text.
std::vector<std::string> LinesAndMessages(const std::vector<NcProblem>& problems) {
    std::vector<std::string> found;
    for (const NcProblem& problem : problems) {
        found.push_back(std::to_string(problem.lineNumber) + ": " + problem.message);
    }
    return found;
}

// The default settings put the stock top at Z0 and check heights. Each program is judged move by
// move with the height the tool has at that moment, so the same G00X move is fine after Z5. and
// reported after Z-1. An empty list means the program must pass without a single report.
TEST(NcCheck, RapidMovesStayAboveTheStockTopAndNeverGoIntoIt) {
    const CheckCase cases[] = {
        {"G00Z5.\nG00X10.Y0\nG01Z-1.F100\nG01X20.\nG00Z5.\nG00X0Y0\n", {}},
        // At the top itself is above the stock.
        {"G00Z0\nG00X10.\nG00Z-0.\n", {}},
        {"G00Z5.\nG00X10.Y0\nG01Z-1.F100\nG00X20.\n",
         {"4: a rapid move in X/Y with the tool at Z-1.0000, below the stock top Z0.0000"}},
        {"G00X10.Y0\nG00Z5.\nG00X0\n",
         {"1: a rapid move in X/Y before any Z word has set the tool's height"}},
        // The height is not known while the block moves in X/Y.
        {"G00X10.Y0Z5.\n", {"1: a rapid move in X/Y before any Z word has set the tool's height"}},
        {"G00Z5.\nG00X10.Y0\nG00Z-0.5\nG01Z-1.F100\n",
         {"3: a rapid move that ends at Z-0.5000, below the stock top Z0.0000: the tool goes into "
          "the stock at rapid speed"}},
        {"G00Z5.\nG00X10.Y0Z-0.5\n",
         {"2: a rapid move that ends at Z-0.5000, below the stock top Z0.0000: the tool goes into "
          "the stock at rapid speed"}},
        // Reported once, at the first rapid move in X/Y, however many there are.
        {"G01X5.F100\nG00X10.Y0\nG01X20.\nG00X0Y0\nG00X5.\n",
         {"2: the program has no Z word: every rapid move travels at whatever height the tool was "
          "left at, through the stock if it stands in it"}},
        // A lathe's Z runs along the part.
        {"G600X20000Z0\nG600X20000Z-5000\n", {}},
        // A drilling cycle's pecks come back down at rapid into their own hole only.
        {"G00Z5.\nG00X0Y0\nG99G83X10.Z-3.R1.Q1.F100\nX20.\nG80\n", {}},
        {"G00Z5.\nG00X0Y0\nG99G81X10.Z-3.R-0.5F100\nG80\n",
         {"3: a rapid move that ends at Z-0.5000, below the stock top Z0.0000: the tool goes into "
          "the stock at rapid speed"}},
    };
    // SCOPED_TRACE adds the program's text to a failure, since the table's cases share the same
    // line of test code.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(LinesAndMessages(CheckNcProgram(ReadNcProgram(c.program, NumberForm::Thousandths),
                                                  CheckSettings{})),
                  c.problems);
    }

    // With the stock top raised to 2 mm, a tool at Z1 is inside the stock although its height is
    // above zero. This shows that the comparison uses the setting and not a fixed zero.
    CheckSettings raised;
    raised.stockTop = 2;
    EXPECT_EQ(LinesAndMessages(CheckNcProgram(
                  ReadNcProgram("G01Z1.F100\nG00X10.\n", NumberForm::Thousandths), raised)),
              std::vector<std::string>{
                  "2: a rapid move in X/Y with the tool at Z1.0000, below the stock top Z2.0000"});
    // The program would break two height rules, a rapid in X/Y before any Z word and a rapid down
    // to Z-1. With the height checks off neither may be reported.
    CheckSettings withoutHeights;
    withoutHeights.checkHeights = false;
    EXPECT_TRUE(
        CheckNcProgram(ReadNcProgram("G00X10.\nG00Z-1.\n", NumberForm::Thousandths), withoutHeights)
            .empty());
}

// Reads with the traits of a dialect, so number form, digit limit and refusals come from the
// controller. The settings stay at their defaults, heights included, which is why the programs
// below start with G21 and a safe Z unless the test is about their absence.
std::vector<std::string> CheckedAs(MachineDialect dialect, const std::string& program) {
    return LinesAndMessages(
        CheckNcProgram(ReadNcProgram(program, TraitsOf(dialect)), CheckSettings{}));
}

// A quarter arc from (r, 0) around the origin to (0, r + difference), in millimetres.
std::string QuarterArc(const char* radius, const char* endRadius) {
    return std::string("G21\nG00Z5.\nG00X") + radius + "Y0\nG01Z-1.F100\nG03X0Y" + endRadius +
           "I-" + radius + "J0\n";
}

// An end radius passes if it is off by no more than 0.005 mm, or by no more than 0.1 % of the
// radius as long as that stays within 0.5 mm. At radius 10 the share is 0.01 mm, so 0.0099 passes
// and 0.0101 does not. At radius 1000 the share would be 1 mm, but the cap already refuses 0.51.
TEST(NcCheck, GrblRefusesArcsWhoseEndLiesOffTheirCircleByItsOwnRule) {
    const char* const offByMoreThanBoth = "more than both 0.005 mm and 0.1 % of the radius";
    const struct {
        const char* radius;
        const char* endRadius;
        const char* fault;  // nothing where Grbl takes the arc
    } cases[] = {
        // Within 0.005 mm, whatever the radius.
        {"1.", "1.0049", nullptr},
        {"10.", "10.0049", nullptr},
        // Beyond 0.005 mm but within 0.1 % of the radius.
        {"10.", "10.0099", nullptr},
        {"1000.", "1000.49", nullptr},
        // Beyond both.
        {"1.", "1.0051", offByMoreThanBoth},
        {"10.", "10.0101", offByMoreThanBoth},
        // Beyond 0.5 mm, however large the radius.
        {"1000.", "1000.51", "more than 0.500 mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endRadius);
        const std::vector<std::string> problems =
            CheckedAs(MachineDialect::Grbl, QuarterArc(c.radius, c.endRadius));
        if (c.fault == nullptr) {
            EXPECT_EQ(problems, std::vector<std::string>{});
        } else {
            ASSERT_EQ(problems.size(), 1u);
            // The message is compared in two parts, up to the difference and from the reason on.
            // The difference between them is left out, so this table does not have to state it for
            // each case; the G20 case further down compares a whole message.
            EXPECT_EQ(problems[0].substr(0, problems[0].find(", a difference")),
                      std::string("5: Grbl refuses the block (error 33): the arc's end does not "
                                  "lie on its circle: radius ") +
                          Millimetres(std::stod(c.radius), 4) + " mm at the start (" +
                          Millimetres(std::stod(c.radius), 4) + ", 0.0000), " +
                          Millimetres(std::stod(c.endRadius), 4) + " mm at the end (0.0000, " +
                          Millimetres(std::stod(c.endRadius), 4) + ")");
            EXPECT_EQ(problems[0].substr(problems[0].size() - std::strlen(c.fault)), c.fault);
        }
    }
    // Under G20 the rule holds in millimetres: 0.0011 inch is 0.02794 mm, more than 0.1 % of
    // 25.4 mm; 0.0002 inch (0.00508 mm) is within it.
    EXPECT_EQ(CheckedAs(MachineDialect::Grbl,
                        "G20\nG00Z0.2\nG00X1.Y0\nG01Z-0.04F10\nG03X0Y1.0002I-1.J0\n"),
              std::vector<std::string>{});
    EXPECT_EQ(CheckedAs(MachineDialect::Grbl,
                        "G20\nG00Z0.2\nG00X1.Y0\nG01Z-0.04F10\nG03X0Y1.0011I-1.J0\n"),
              std::vector<std::string>{
                  "5: Grbl refuses the block (error 33): the arc's end does not lie on its "
                  "circle: radius 25.4000 mm at the start (25.4000, 0.0000), 25.4279 mm at the end "
                  "(0.0000, 25.4279), a difference of 0.0279 mm, more than both 0.005 mm and "
                  "0.1 % of the radius"});
}

TEST(NcCheck, FindsWhatEachControllerRefusesOrMisreads) {
    const std::string header = "G21\nG00Z5.\n";
    // 80 characters once blanks and the comment are left out, and one more.
    std::string longest = "G01 X1. Y1. F100. (not counted)";
    // The words before the loop have 3 + 3 + 3 + 5 = 14 characters without blanks and the comment.
    // Twenty-two times G90 adds 66 and makes 80. Repeating G90 is harmless here, because G words
    // may share a block where other letters may not.
    for (int i = 0; i < 22; ++i) longest += " G90";
    // Takes the G90 words behind the comment and puts F100.5 in place of F100., one character
    // more, for a total of 81.
    const std::string tooLong = "G01X1.Y1.F100.5" + longest.substr(longest.find(')') + 1);
    const struct {
        MachineDialect dialect;
        std::string body;  // the third line on
        std::vector<std::string> problems;
    } cases[] = {
        {MachineDialect::Grbl, longest, {}},
        {MachineDialect::Grbl,
         tooLong,
         {"3: Grbl refuses the block (error 11): 81 characters without blanks and comments, more "
          "than the 80 of its line buffer"}},
        {MachineDialect::Fanuc, tooLong, {}},
        {MachineDialect::Grbl,
         "O1000",
         {"3: Grbl refuses the block (error 20): it does not know the program number O1000: it "
          "takes no O words"}},
        {MachineDialect::Fanuc, "O1000", {}},
        {MachineDialect::Grbl,
         "T1M06",
         {"3: Grbl refuses the block (error 20): it does not know M06, a tool change: it has no "
          "tool changer"}},
        {MachineDialect::Mach3, "T1M06", {}},
        {MachineDialect::Grbl,
         "G43H1",
         {"3: Grbl refuses the block (error 20): it does not know G43, a tool length offset from "
          "the tool table: it has none"}},
        {MachineDialect::Grbl,
         "G00X1.Y1.H1",
         {"3: Grbl refuses the block (error 20): it does not know the word H1, an offset from the "
          "tool table: it has none"}},
        {MachineDialect::LinuxCnc, "G43H1", {}},
        {MachineDialect::Grbl,
         "G42D1",
         {"3: Grbl refuses the block (error 20): it does not know G42, cutter compensation: it "
          "cuts the path as written"}},
        {MachineDialect::Plasma,
         "G41D1",
         {"3: the plasma control refuses the block: it does not know G41, cutter compensation: it "
          "cuts the path as written"}},
        {MachineDialect::Grbl,
         "G81X1.Y1.Z-1.F100.",
         {"3: Grbl refuses the block (error 20): it does not know G81, a canned cycle: it has "
          "none"}},
        {MachineDialect::Grbl, "G40G80G91.1G00X1.", {}},
        {MachineDialect::Grbl,
         "N14G90N16G00X1.",
         {"3: Grbl refuses the block (error 25): the word N16 repeats the N word of its block"}},
        {MachineDialect::Grbl,
         "G01X1.F100F200",
         {"3: Grbl refuses the block (error 25): the word F200 repeats the F word of its block"}},
        {MachineDialect::LinuxCnc,
         "G01X1.F100F200",
         {"3: LinuxCNC refuses the block: the word F200 repeats the F word of its block"}},
        // Grbl takes an N word anywhere in its block.
        {MachineDialect::Grbl, "G00N16X1.", {}},
        {MachineDialect::Grbl, "N9999999G00X1.", {}},
        {MachineDialect::Grbl,
         "N10000000G00X1.",
         {"3: Grbl refuses the block (error 27): the line number N10000000 is above its largest, "
          "9999999"}},
        {MachineDialect::Fanuc,
         "N100000G00X1.",
         {"3: the Fanuc control refuses the block: the line number N100000 is above its largest, "
          "99999"}},
        {MachineDialect::Grbl,
         "G00X1.23456789",
         {"3: the word X1.23456789 has 9 digits, more than the 8 Grbl reads"}},
        {MachineDialect::LinuxCnc, "G00X1.23456789", {}},
        // The block delimiter of kopa's -D1 starts a comment in RS274; -D2's at the line end
        // leaves nothing out.
        {MachineDialect::LinuxCnc,
         "G00X1.;G01X2.F100",
         {"3: LinuxCNC reads everything after the ; at column 7 as a comment: it never executes "
          "those words"}},
        {MachineDialect::LinuxCnc, "G00X1.;", {}},
        {MachineDialect::Fanuc, "G00X1.;G01X2.F100", {}},
    };
    for (const auto& c : cases) {
        // The brackets build a std::string first, so the join also holds where the name is a plain
        // C string.
        SCOPED_TRACE(TraitsOf(c.dialect).name + (": " + c.body));
        EXPECT_EQ(CheckedAs(c.dialect, header + c.body + "\n"), c.problems);
    }
}

TEST(NcCheck, FindsProgramsInAnotherUnitThanTheController) {
    const std::string thousandths = "G00Z5000\nG00X12500Y0\nG01Z-1000F100\nG01X20000Y0\n";
    EXPECT_EQ(CheckedAs(MachineDialect::Fanuc, "G21\n" + thousandths), std::vector<std::string>{});
    EXPECT_EQ(
        CheckedAs(MachineDialect::LinuxCnc, thousandths),
        (std::vector<std::string>{
            "1: no G21 before the first move: LinuxCNC reads the words in whatever unit it "
            "was left in",
            "2: the move goes 12500.0000 mm from the origin, farther than any machine travels "
            "(4000.0000 mm): LinuxCNC reads a word without a decimal point as millimetres, "
            "not thousandths"}));
    // Just 0.1 mm beyond the limit, and with a decimal point. The message therefore ends without
    // the remark on words lacking a point, which would not explain this distance.
    EXPECT_EQ(CheckedAs(MachineDialect::Fanuc, "G21\nG00Z5.\nG00X4000.1\n"),
              std::vector<std::string>{
                  "3: the move goes 4000.1000 mm from the origin, farther than any machine travels "
                  "(4000.0000 mm)"});
    // A laser has no Z: no Z word is sound.
    EXPECT_EQ(CheckedAs(MachineDialect::Laser, "G21\nG00X10.Y0\nG01X20.F100\nG00X0Y0\n"),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace kopa::tools
