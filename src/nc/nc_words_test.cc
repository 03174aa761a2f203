/*
 * Pins down the text of a single NC word with tables of values and expected strings: first the
 * decimal number alone, then letter and number together in both number forms. The tables
 * concentrate on rounding, kept signs and dropped zeros.
 */
#include "nc/nc_words.h"

#include <gtest/gtest.h>

#include <string>

namespace kopa {
namespace {

TEST(FormatDecimal, ThreeDecimalsWithoutTrailingZerosAndWithThePoint) {
    struct Case {
        float value;
        const char* text;
    };
    // 0.0625 is exact in binary, so its third decimal is a true tie and goes to the even 2;
    // 0.0005f lies slightly above the tie and goes up.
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

TEST(Word, EveryLetterInBothNumberForms) {
    struct Case {
        char letter;
        float value;
        const char* thousandths;
        const char* decimalPoint;
    };
    // J 0.0625 is 62.5 thousandths and becomes 62, the even neighbour; F is not scaled by 1000, so
    // 62.5 becomes F62 by the same rule.
    const Case cases[] = {
        {'X', 12.5f, "X12500", "X12.5"},   {'Y', -3.0f, "Y-3000", "Y-3."},
        {'Z', -1.25f, "Z-1250", "Z-1.25"}, {'I', 0.0f, "I0", "I0."},
        {'J', 0.0625f, "J62", "J0.062"},   {'X', -0.0001f, "X-0", "X-0."},
        {'R', 2.0f, "R2000", "R2."},       {'Q', 0.75f, "Q750", "Q0.75"},
        {'P', 0.5f, "P500", "P0.5"},       {'F', 300.0f, "F300", "F300."},
        {'F', 62.5f, "F62", "F62.5"},      {'F', 1500.4f, "F1500", "F1500.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + " " + std::to_string(c.value));
        EXPECT_EQ(Word(c.letter, c.value, NumberForm::Thousandths), c.thousandths);
        EXPECT_EQ(Word(c.letter, c.value, NumberForm::DecimalPoint), c.decimalPoint);
    }
}

}  // namespace
}  // namespace kopa
