#include "nc_read/machining_time.h"

#include <gtest/gtest.h>

#include <string>

namespace kopa::tools {
namespace {

// The times worked out by hand, at an acceleration a of 500 mm/s² and a deviation of 0.01 mm.
// A move from rest to rest at speed v over length L takes 2·v/a to speed up and slow down,
// over v²/a of its length, and (L − v²/a)/v on at v; one too short for v reaches
// √(a·L) and takes 2·√(a·L)/a.
TEST(EstimateMachiningTime, WorksOutEachMoveAsTheMachineSpeedsUpAndSlowsDown) {
    const struct {
        const char* name;
        const char* program;  // millimetre words
        double rapid;         // seconds
        double cutting;
    } cases[] = {
        // v = 100 mm/s: 2·100/500 = 0.4 s over 20 mm, 80 mm at 100 mm/s 0.8 s.
        {"a line speeding up, on at its feed, slowing down", "G01X100Y0F6000\n", 0, 1.2},
        // √(500·10) = 70.7107 mm/s, below the feed: 2·70.7107/500.
        {"a line too short to reach its feed", "G01X10Y0F6000\n", 0, 0.2828427},
        // The corner: cos θ = −(u1·u2) = 0, sin(θ/2) = √0.5 = 0.7071068, v² = a·δ·0.7071068 /
        // (1 − 0.7071068) = 12.071068, v = 3.4743442 mm/s. Each line: 0.2 s up to 100 mm/s
        // over 10 mm, (100 − 3.4743442)/500 = 0.1930513 s down over (10000 − 12.071068)/1000
        // = 9.9879289 mm, 80.0120711 mm at 100 mm/s 0.8001207 s; 1.1931720 s each.
        {"a 90 degree corner", "G01X100Y0F6000\nG01X100Y100\n", 0, 2.3863440},
        // Straight on, no limit at the junction: as one line of 100 mm.
        {"a straight continuation", "G01X50Y0F6000\nG01X100Y0\n", 0, 1.2},
        // Turned back on itself: a stop, two lines of 1.2 s.
        {"a reversal", "G01X100Y0F6000\nG01X0Y0\n", 0, 2.4},
        // A half circle of radius 50: 50·π = 157.0796 mm; its chords allow
        // √(500·0.01·(50 − 0.002)/0.002) = 353.6 mm/s, above the feed. 0.4 s over 20 mm,
        // 137.0796 mm at 100 mm/s 1.370796 s.
        {"an arc", "G02X100Y0I50J0F6000\n", 0, 1.770796},
        // Two half circles of radius 2, 4·π = 12.566371 mm, whose chords allow
        // √(500·0.01·1.998/0.002) = 70.675314 mm/s, below the feed; tangent at their joint,
        // so straight on there. 2·70.675314/500 = 0.2827013 s over 4995/500 = 9.99 mm,
        // 2.576371 mm at 70.675314 mm/s 0.0364537 s.
        {"a small circle slowed by its chords", "G02X4Y0I2J0F6000\nG02X0Y0I-2J0\n", 0, 0.3191549},
        // The rapid rate of 12000 mm/min, 200 mm/s: 2·200/500 = 0.8 s over 80 mm, 20 mm at
        // 200 mm/s 0.1 s; a feed above it is held to it too.
        {"a rapid move at the rapid rate", "G00X100Y0\n", 0.9, 0},
        {"a feed above the rapid rate", "G01X100Y0F15000\n", 0, 0.9},
        // A plunge and a cut: the corner between down and along is 90 degrees, as above.
        // The plunge at 10 mm/s over 5 mm, into the cut at 3.4743442 mm/s: up 0.02 s over
        // 0.1 mm, down (10 − 3.4743442)/500 = 0.0130513 s over (100 − 12.071068)/1000 =
        // 0.0879289 mm, 4.8120711 mm at 10 mm/s 0.4812071 s: 0.5142584 s. The cut as a leg
        // of the corner: 1.1931720 s.
        {"a plunge into a cut", "G01Z-5F600\nG01X100Y0F6000\n", 0, 1.7074304},
        // No feed in force: nothing to count, the machine standing before and after.
        {"a cutting move without a feed", "G01X100Y0\nG00X200Y0\n", 0.9, 0},
    };
    MachineMotion machine;
    machine.rapidRate = 12000;
    machine.acceleration = 500;
    machine.junctionDeviation = 0.01;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = std::string("G00X0Y0Z0\n") + c.program;
        const MachiningTime time =
            EstimateMachiningTime(ReadNcProgram(program, NumberForm::Decimal).moves, machine);
        EXPECT_NEAR(time.rapid, c.rapid, 1e-6);
        EXPECT_NEAR(time.cutting, c.cutting, 1e-6);
    }
}

TEST(MachiningTimeText, ShowsSecondsMinutesAndHours) {
    const struct {
        MachiningTime time;
        const char* text;
    } cases[] = {
        {{0.04, 0.26, 0}, "0.3 s (rapid moves 0.0 s, cutting moves 0.3 s)"},
        {{10.26, 114.9, 0}, "2 min 05 s (rapid moves 10.3 s, cutting moves 1 min 55 s)"},
        {{59.5, 3665.2, 1},
         "1 h 02 min 05 s (rapid moves 59.5 s, cutting moves 1 h 01 min 05 s), not counting 1 "
         "cutting move without a feed"},
        {{0, 1, 3},
         "1.0 s (rapid moves 0.0 s, cutting moves 1.0 s), not counting 3 cutting moves "
         "without a feed"},
    };
    for (const auto& c : cases) EXPECT_EQ(MachiningTimeText(c.time), c.text);
}

}  // namespace
}  // namespace kopa::tools
