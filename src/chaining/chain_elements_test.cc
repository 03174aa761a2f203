#include "chaining/chain_elements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kopa {
namespace {

// 0.5 and 0.25 put the bounds around 10 on floats, so a point exactly one tolerance away is
// a float that lies on the bound; 0.01 is no float sum with 10, its bounds lie between floats.
TEST(InsideTolerance, TheWindowIsAStrictSquare) {
    const float centre = 10;
    for (const float tolerance : {0.5f, 0.25f, 0.01f}) {
        SCOPED_TRACE(testing::Message() << "tolerance " << tolerance);
        struct Bound {
            const char* name;
            float dx, dy;  // the way out of the window, one axis at a time
        };
        for (const Bound& bound : {Bound{"right", 1, 0}, Bound{"left", -1, 0}, Bound{"top", 0, 1},
                                   Bound{"bottom", 0, -1}}) {
            SCOPED_TRACE(bound.name);
            const float onX = centre + bound.dx * tolerance;
            const float onY = centre + bound.dy * tolerance;
            EXPECT_FALSE(InsideTolerance(centre, centre, tolerance, onX, onY));
            // The bounds are not rounded to float: a float just inside the double bound joins.
            const float insideX = bound.dx == 0 ? centre : std::nextafter(onX, centre);
            const float insideY = bound.dy == 0 ? centre : std::nextafter(onY, centre);
            EXPECT_TRUE(InsideTolerance(centre, centre, tolerance, insideX, insideY));
        }
        EXPECT_TRUE(InsideTolerance(centre, centre, tolerance, centre + 0.9f * tolerance,
                                    centre - 0.9f * tolerance));
    }
}

}  // namespace
}  // namespace kopa
