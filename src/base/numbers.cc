/*
 * Reads decimal text into doubles and narrows doubles to 32-bit floats. ConvertDecimal finds the
 * end of the number itself and hands just that slice to strtod, while NarrowToFloat settles NaN
 * and out-of-range values before it casts. The two share no state.
 */
#include "base/numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kopa {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

double ConvertDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass, while "-", "." and
    // empty text give 0 here.
    if (digits == 0) return 0.0;
    std::size_t end = i;
    // An exponent joins the number once a digit follows it: "2e+3" gives 2000, but "2e+" leaves
    // the end after the 2 and gives 2.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            end = j;
        }
    }
    // strtod sees only the decimal prefix, so its own extensions (inf, nan, hex) never apply.
    const std::string number(text.substr(start, end - start));
    return std::strtod(number.c_str(), nullptr);
}

float NarrowToFloat(double value) {
    // Values from half an ulp above FLT_MAX on round to infinity.
    constexpr double kOverflowBound = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value >= kOverflowBound) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflowBound) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace kopa
