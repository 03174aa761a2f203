// The small rules of the companions' English texts, each kept once so that two messages never
// spell the same thing two ways.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kopa::tools {

// The decimals a length is shown with unless a message asks for other ones: a thousandth of a
// millimetre, the step of the converter's words.
inline constexpr int kMillimetreDecimals = 3;

// A length as "12.500", rounded to the decimals given.
std::string Millimetres(double value, int decimals = kMillimetreDecimals);
// A point as "(12.500, -3.000)".
std::string PointText(double x, double y, int decimals = kMillimetreDecimals);

// "1 figure", "2 figures", "0 figures".
std::string Counted(std::size_t count, std::string_view one, std::string_view many);
// The word alone, for a count already written elsewhere in the text.
std::string_view NounFor(std::size_t count, std::string_view one, std::string_view many);

// "a, b, c".
std::string JoinedWithCommas(const std::vector<std::string>& items);
// "a, b and c": the last two joined by "and".
std::string JoinedInWords(const std::vector<std::string>& items);

// ASCII letters only: layer names and encoding names compare this way, whatever the locale.
std::string UpperCase(std::string text);

}  // namespace kopa::tools
