#include "nc_read/tab_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kopa::tools {
namespace {

constexpr double kTool = 6;

// One pass round a 40 x 30 mm part, the tool centre 3 mm outside its walls. Along the bottom
// wall it rises over the tab from `rise` to `fall` at the height `over` (nothing: no rise).
struct Pass {
    double depth;
    double rise = 0;
    double fall = 0;
    std::optional<double> over;
    bool rapidOver = false;  // over the tab in rapid moves, as a full retract does
};

Pass Straight(double depth) { return {depth, 0, 0, std::nullopt}; }

std::string Number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

std::string Program(const std::string& marks, const std::vector<Pass>& passes) {
    std::string program = "G21 G90\n" + marks + "G00 Z5.\nG00 X-3. Y-3.\nF100\n";
    for (const Pass& pass : passes) {
        const std::string motion = pass.rapidOver ? "G00 " : "G01 ";
        auto block = [&](const std::string& code, char letter, double value) {
            program += code;
            program += letter;
            program += Number(value);
            program += '\n';
        };
        block("G01 ", 'Z', pass.depth);
        if (pass.over) {
            block("G01 ", 'X', pass.rise);
            block(motion, 'Z', *pass.over);
            block(motion, 'X', pass.fall);
            block("G01 ", 'Z', pass.depth);
        }
        program += "G01 X43.\nG01 Y33.\nG01 X-3.\nG01 Y-3.\n";
    }
    return program + "G00 Z5.\nM2\n";
}

struct TabCase {
    const char* name;
    std::string program;
    std::vector<std::string> reported;  // "line: message"
    std::size_t passesBelowTop;
};

// The tab at (20, 0) is 4 mm wide with its top at Z-2: the stretch over it runs from X15 to
// X25 (W + D = 10 mm), on the passes below Z-2.
const std::string kMark = "(TAB X20. Y0. W4. TOP-2.)\n";
const std::string kTabName = "the tab at (20.000, 0.000) (W4.000, top Z-2.000)";

TEST(TabCheck, HoldsTheToolAtTheTopOfEachTabOnEveryPassBelowIt) {
    const std::string stretch = " over the 10.000 mm of its path over the tab (W + D)";
    const TabCase cases[] = {
        {"good: the passes below the top rise over W + D",
         Program(kMark, {Straight(-1), {-2.5, 15, 25, -2}, {-4, 15, 25, -2}}),
         {},
         2},
        {"no tab needed on a pass above its top",
         Program(kMark, {Straight(-1), Straight(-2)}),
         {},
         0},
        {"dips on one pass: the rise covers W alone",
         Program(kMark, {Straight(-1), {-2.5, 15, 25, -2}, {-4, 18, 22, -2}}),
         {"21: " + kTabName + " on pass 3 (Z-4.000): the tool centre goes down to Z-4.000" +
          stretch + ", below the tab's top: it cuts the tab"},
         2},
        {"lifts too high on one pass",
         Program(kMark, {{-2.5, 15, 25, -1}, {-4, 15, 25, -2}}),
         {"9: " + kTabName + " on pass 1 (Z-2.500): the tool centre rises to Z-1.000" + stretch +
          ", above the tab's top: it leaves the wall uncut"},
         2},
        {"a full retract over the tab",
         Program(kMark, {{-3, 15, 25, 5, true}, {-4, 15, 25, -2}}),
         {"9: " + kTabName + " on pass 1 (Z-3.000): the tool centre rises to Z5.000" + stretch +
          ", above the tab's top: it leaves the wall uncut"},
         2},
        {"never passed: the mark lies off the contour",
         Program("(TAB X20. Y10. W4. TOP-2.)\n", {Straight(-3)}),
         {"2: the tab at (20.000, 10.000) (W4.000, top Z-2.000) is never passed by the tool "
          "within 3.000 mm of it"},
         0},
        {"marks in thousandths",
         Program("(TAB X20000 Y0 W4000 TOP-2000)\n", {{-3, 15, 25, -2}}),
         {},
         1},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NcProgram program = ReadNcProgram(c.program, NumberForm::Thousandths);
        ASSERT_TRUE(program.problems.empty()) << program.problems[0].message;
        ASSERT_EQ(program.tabs.size(), 1u);
        const TabCheckResult result = CheckTabs(program, kTool);
        std::vector<std::string> reported;
        for (const NcProblem& problem : result.problems) {
            reported.push_back(std::to_string(problem.lineNumber) + ": " + problem.message);
        }
        EXPECT_EQ(reported, c.reported) << c.program;
        EXPECT_EQ(result.passesBelowTop, c.passesBelowTop);
    }
}

// A tab on a round wall: the stretch is measured along the arc. The part is a disc of radius
// 20 round the origin, the tool centre on radius 23; the tab at the top of the disc, 6 mm wide,
// so the stretch of 12 mm spans 12 / 23 radians of the tool's circle.
TEST(TabCheck, MeasuresTheStretchAlongArcs) {
    const double half = 6.0 / 23.0;  // radians either side of the top
    const double top = kPi / 2;
    // A counter-clockwise arc round the origin to the angle given, from where the tool stands
    // at the angle before.
    auto arcTo = [&](double from, double to) {
        std::string block = "G03 X";
        block += Number(23 * std::cos(to));
        block += " Y";
        block += Number(23 * std::sin(to));
        block += " I";
        block += Number(-23 * std::cos(from));
        block += " J";
        block += Number(-23 * std::sin(from));
        block += "\n";
        return block;
    };
    auto program = [&](double riseMargin) {
        const double rise = top - half - riseMargin;
        const double fall = top + half + riseMargin;
        std::string text = "G21 G90\n(TAB X0. Y20. W6. TOP-2.)\nG00 Z5.\nG00 X23. Y0.\nF100\n";
        text += "G01 Z-3.\n";
        text += arcTo(0, rise);
        text += "G01 Z-2.\n";
        text += arcTo(rise, fall);
        text += "G01 Z-3.\n";
        text += arcTo(fall, 2 * kPi);
        text += "G00 Z5.\n";
        return text;
    };
    const NcProgram good = ReadNcProgram(program(0), NumberForm::Decimal);
    ASSERT_TRUE(good.problems.empty()) << good.problems[0].message;
    EXPECT_TRUE(CheckTabs(good, kTool).problems.empty());
    // Rising 0.1 rad (2.3 mm) late leaves the tool low at the start of the stretch.
    const NcProgram late = ReadNcProgram(program(-0.1), NumberForm::Decimal);
    const TabCheckResult result = CheckTabs(late, kTool);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].lineNumber, 7);
}

struct MarkCase {
    const char* comment;
    const char* problem;  // nothing: read
};

TEST(TabCheck, ReadsTheMarksOfTheTabs) {
    const MarkCase cases[] = {
        {"(TAB X1. Y2. W3. TOP-0.5)", nullptr},
        {"(TAB TOP-0.5 W3. Y2. X1.)", nullptr},
        {"(TABLE X1.)", nullptr},  // another comment
        {"(TAB X1. Y2. W3.)", "the tab mark (TAB X1. Y2. W3.) has no TOP"},
        {"(TAB X1. Y2. W3. TOP-1 Z5)",
         "the tab mark (TAB X1. Y2. W3. TOP-1 Z5) has Z where X, "
         "Y, W or TOP stands"},
        {"(TAB X1. X2. Y2. W3. TOP-1)", "the tab mark (TAB X1. X2. Y2. W3. TOP-1) gives X twice"},
        {"(TAB X Y2. W3. TOP-1)", "the tab mark (TAB X Y2. W3. TOP-1) has no number after X"},
        {"(TAB X1. Y2. W0 TOP-1)", "the tab mark (TAB X1. Y2. W0 TOP-1) has a width of 0 or less"},
        {"(TAB x1. Y2. W3. TOP-1)",
         "the tab mark (TAB x1. Y2. W3. TOP-1) has x where X, Y, W or "
         "TOP stands"},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.comment);
        const NcProgram program =
            ReadNcProgram(std::string("G00 X0 Y0\n") + c.comment + "\n", NumberForm::Thousandths);
        if (!c.problem) {
            EXPECT_TRUE(program.problems.empty());
            continue;
        }
        ASSERT_EQ(program.problems.size(), 1u);
        EXPECT_EQ(program.problems[0].message, c.problem);
        EXPECT_EQ(program.problems[0].lineNumber, 2);
    }
    const NcProgram read =
        ReadNcProgram("G00 X0 Y0\nN0004 (TAB X1. Y2000 W3. TOP-500)\n", NumberForm::Thousandths);
    ASSERT_EQ(read.tabs.size(), 1u);
    EXPECT_DOUBLE_EQ(read.tabs[0].at.x, 1);
    EXPECT_DOUBLE_EQ(read.tabs[0].at.y, 2);
    EXPECT_DOUBLE_EQ(read.tabs[0].width, 3);
    EXPECT_DOUBLE_EQ(read.tabs[0].top, -0.5);
    EXPECT_EQ(read.tabs[0].firstMove, 1u);
}

}  // namespace
}  // namespace kopa::tools
