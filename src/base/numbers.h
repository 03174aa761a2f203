// Decimal number conversion shared by the exchange file, the machining information file and
// the intermediate file, and the narrowing of computed doubles to stored 32-bit floats.
#pragma once

#include <string_view>

namespace kopa {

// Skips leading white space and converts the longest prefix that forms a decimal number
// (optional sign, digits, optional point and fraction, optional exponent). Texts such as
// "inf", "nan" or "0x10" convert only as far as they form such a number; no number gives 0.
double ConvertDecimal(std::string_view text);

// The 32-bit float nearest to the value; values beyond the float range become infinite
// (a plain conversion would be undefined there).
float NarrowToFloat(double value);

}  // namespace kopa
