/*
 * Runs a table of texts through ParseDecimalNumber and checks each result against the number, or
 * the refusal, listed beside it.
 */
#include "common/command_line.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

struct NumberCase {
    const char* text;
    // Empty when the text must be refused.
    std::optional<double> value;
};

TEST(ParseDecimalNumber, TakesFiniteDecimalNumbersOnly) {
    // The largest float is about 3.4028e38, so 3.4e38 passes and 3.5e38 fails though a double
    // holds both; 1e400 and 1e-400 are outside even a double's range.
    const NumberCase cases[] = {
        {"0", 0.0},
        {"-2.5", -2.5},
        {"+7", 7.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"-1.5E-2", -0.015},
        {"3.4e38", 3.4e38},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"nan", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"1e400", std::nullopt},
        {"3.5e38", std::nullopt},  // beyond the float range
        {"-1e39", std::nullopt},
        {"1e-400", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        // Equality is exact: -0.015 rounded through a float would fail. The quotes make blanks and
        // the empty text visible in a failure message.
        EXPECT_EQ(ParseDecimalNumber(c.text), c.value) << "\"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace kopa::tools
