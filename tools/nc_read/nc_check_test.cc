#include "nc_read/nc_check.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

// The arcs' checks, on programs without Z words, as for a machine without Z.
std::vector<NcProblem> Check(const char* text, double tolerance = kDefaultArcTolerance) {
    CheckSettings settings;
    settings.arcTolerance = tolerance;
    settings.checkHeights = false;
    return CheckNcProgram(ReadNcProgram(text, NumberForm::Thousandths), settings);
}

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
    EXPECT_TRUE(Check("G00X10000Y0\nG03X0Y10003I-10000J0\n", 0.005).empty());
}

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
        ASSERT_EQ(zero.size(), 1u);
        EXPECT_EQ(zero[0].message, c.message);
    }

    const std::vector<NcProblem> lathe =
        Check("G600X20000Z0\nG602X0Z10000I0K0U0W0\n");  // U/W name the origin
    ASSERT_EQ(lathe.size(), 1u);
    EXPECT_EQ(lathe[0].message,
              "the arc's start words U/W name (0.0000, 0.0000), but the tool stands at "
              "(10.0000, 0.0000)");
}

TEST(NcCheck, LengthsLeaveOutThePositioningMoveAndCountFullCircles) {
    const PathLengths lengths = MeasurePath(
        ReadNcProgram("G00X10000Y0\nG01X20000Y0\nG02X20000Y0I-5000J0\nG00X20000Y30000\n",
                      NumberForm::Thousandths));
    EXPECT_DOUBLE_EQ(lengths.rapid, 30);
    EXPECT_NEAR(lengths.cutting, 10 + 2 * kPi * 5, 1e-9);
}

}  // namespace
}  // namespace kopa::tools
