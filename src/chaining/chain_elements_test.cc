#include "chaining/chain_elements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kopa {
namespace {

TEST(InsideTolerance, TheWindowIsAStrictSquare) {
    const float tolerance = 0.01f;
    EXPECT_FALSE(InsideTolerance(10, 10, tolerance, 10 + tolerance, 10));
    EXPECT_FALSE(InsideTolerance(10, 10, tolerance, 10, 10 - tolerance));
    EXPECT_TRUE(InsideTolerance(10, 10, tolerance, 10 + 0.9f * tolerance, 10 - 0.9f * tolerance));
    // The bounds are not rounded to float: a float just inside the double bound joins.
    const float justInside = std::nextafter(10.0f + tolerance, 0.0f);
    EXPECT_TRUE(InsideTolerance(10, 10, tolerance, justInside, 10));
}

}  // namespace
}  // namespace kopa
