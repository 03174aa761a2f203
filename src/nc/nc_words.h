// The words of the NC program as text: a letter and a number in one of its two forms.
#pragma once

#include <cstdint>
#include <string>

namespace kopa {

// -J writes numbers with a decimal point; otherwise they are whole thousandths.
enum class NumberForm : std::uint8_t { Thousandths, DecimalPoint };

// -M writes a line M00 (M01, M02, M03) before and after every rapid block; the value is the
// number of the code.
enum class MCode : std::uint8_t { M00 = 0, M01 = 1, M02 = 2, M03 = 3, None = 4 };

// Three decimals, trailing zeros of the decimals dropped, the point always kept:
// 1 gives "1.", 1.5 "1.5", 0.0625 "0.062", -0.0001 "-0.".
std::string FormatDecimal(float value);

// The one form of every word of a value, whichever part of the program writes it: "X12500" or,
// with the decimal point, "X12.5". Lengths (X, Y, Z, I, J, K, U, W, R, Q) and the dwell P, in
// seconds, are whole thousandths without the point, as a control without a decimal point
// reads them (P500 dwells half a second); the feed F counts in whole millimetres a minute
// there (F300), the unit such a control reads it in.
std::string Word(char letter, float value, NumberForm form);

// The N word of a sequence number: at least four digits, zero-padded, then a blank.
std::string NWordOf(std::int32_t number);

}  // namespace kopa
