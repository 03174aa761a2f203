/*
 * Checks FormatDecimal against fixed texts, including negative zero and the largest float.
 */
#include "nc/nc_words.h"

#include <gtest/gtest.h>

namespace kopa {
namespace {

TEST(FormatDecimal, ThreeDecimalsWithoutTrailingZerosAndWithThePoint) {
    struct Case {
        float value;
        const char* text;
    };
    // 0.0625 is an exact tie and goes to the even 0.062; the float nearest 0.0005 lies slightly
    // above it, so it rounds up to 0.001.
    const Case cases[] = {
        {1.0f, "1."},
        {0.0f, "0."},
        {1.5f, "1.5"},
        {1.25f, "1.25"},
        {1.234f, "1.234"},
        {100.0f, "100."},
        {-2.5f, "-2.5"},
        {0.0625f, "0.062"},
        {-0.0001f, "-0."},
        {0.0005f, "0.001"},
        {0.9999f, "1."},
        {-3.0f, "-3."},
        {3.4028235e38f, "340282346638528859811704183484516925440."},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDecimal(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace kopa
