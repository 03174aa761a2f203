#include "nc/nc_words.h"

#include <charconv>
#include <cmath>

#include "platform/format.h"

namespace kopa {

namespace {

constexpr char kFeedLetter = 'F';

// The text "%.0f" gives: the nearest whole number, an exact half to the even neighbour, and
// the minus sign of a negative value that rounds to 0. Whole numbers below 2^53 are exact in a
// double, so rounding in the default mode and printing the integer gives the same digits
// without the cost of the general formatter; larger values go through it.
void AppendWholeNumber(std::string& text, double value) {
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (!(std::fabs(value) < kExactIntegers)) {
        text += platform::FormatText("%.0f", value);
        return;
    }
    const double rounded = std::nearbyint(value);
    if (rounded == 0.0 && std::signbit(value)) {
        text += "-0";
        return;
    }
    char digits[24];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<long long>(rounded));
    text.append(digits, result.ptr);
}

}  // namespace

std::string FormatDecimal(float value) {
    std::string text = platform::FormatText("%.3f", static_cast<double>(value));
    const std::size_t size = text.size();
    if (size >= 3 && text.compare(size - 3, 3, "000") == 0) {
        text.resize(size - 3);
    } else if (size >= 2 && text.compare(size - 2, 2, "00") == 0) {
        text.resize(size - 2);
    } else if (size >= 1 && text[size - 1] == '0') {
        text.resize(size - 1);
    }
    return text;
}

std::string Word(char letter, float value, NumberForm form) {
    std::string word(1, letter);
    if (form == NumberForm::DecimalPoint) {
        word += FormatDecimal(value);
    } else if (letter == kFeedLetter) {
        AppendWholeNumber(word, value);
    } else {
        // Thousandths: a float times 1000.0 is exact in double.
        AppendWholeNumber(word, value * 1000.0);
    }
    return word;
}

std::string NWordOf(std::int32_t number) {
    if (number < 0) return platform::FormatText("N%04d ", number);
    // "N%04d ": N0002 ... N9998, N10000; the depth passes write millions of them.
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    std::string word(1, 'N');
    if (count < 4) word.append(4 - count, '0');
    word.append(digits, count);
    word += ' ';
    return word;
}

}  // namespace kopa
