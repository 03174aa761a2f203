#include "nc/nc_words.h"

#include <charconv>
#include <cmath>

#include "driver/errors.h"
#include "exchange/numbers.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

namespace {

bool DecimalForm(const Run& run) { return run.options.decimalPoint != 0; }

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

// Integer-form words are thousandths: a float times 1000.0 is exact in double.
std::string IntegerWord(char letter, float value) {
    std::string word(1, letter);
    AppendWholeNumber(word, value * 1000.0);
    return word;
}

std::string DecimalWord(char letter, float value) {
    std::string word(1, letter);
    word += FormatDecimal(value);
    return word;
}

void WriteIntegerWords(Run& run, platform::DosTextWriter& target, const std::string& words) {
    if (!target.Write(words)) FailWithError(run, kErrorFile);
}

// The 32-bit value of a word. Every value read is finite, but a difference, a sum or a doubled
// lathe X of two huge ones can overflow; "Xinf" is no word a control can take, so the run stops
// as for a drawing value that does not fit.
float WordValue(Run& run, double value) {
    const float word = NarrowToFloat(value);
    if (!std::isfinite(word)) FailWithError(run, kErrorInputFormat);
    return word;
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

std::string NWord(Run& run) {
    if (run.options.sequenceNumber == 0) return std::string();
    std::string word = NWordOf(run.options.sequenceNumber);
    run.options.sequenceNumber += 2;
    return word;
}

void WriteNumbered(Run& run, std::string_view text) {
    platform::DosTextWriter& stream = NcStream(run);
    if (run.options.sequenceNumber != 0) stream.Write(NWord(run));
    stream.Write(text);
}

void WriteTextLines(Run& run, std::string_view text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            WriteNumbered(run, text.substr(start));  // the open last line, possibly empty
            return;
        }
        WriteNumbered(run, text.substr(start, newline + 1 - start));
        start = newline + 1;
        if (start == text.size()) return;
    }
}

void WriteXY(Run& run, platform::DosTextWriter& target, double x, double y) {
    const float absoluteX = WordValue(run, x);
    const float absoluteY = WordValue(run, y);
    float wordX = absoluteX;
    float wordY = absoluteY;
    if (run.options.incremental != 0) {
        wordX = WordValue(run, absoluteX - run.state.lastAbsolute.x);
        wordY = WordValue(run, absoluteY - run.state.lastAbsolute.y);
    }
    if (DecimalForm(run)) {
        target.Write(DecimalWord('X', wordX));
        target.Write(DecimalWord('Y', wordY));
    } else {
        WriteIntegerWords(run, target, IntegerWord('X', wordX) + IntegerWord('Y', wordY));
    }
    if (run.options.incremental != 0) {
        run.state.lastAbsolute.x = absoluteX;
        run.state.lastAbsolute.y = absoluteY;
    }
}

std::string ZWord(Run& run, double z) {
    const float word = WordValue(run, z);
    return DecimalForm(run) ? DecimalWord('Z', word) : IntegerWord('Z', word);
}

void WriteZ(Run& run, platform::DosTextWriter& target, double z) {
    if (DecimalForm(run)) {
        target.Write(ZWord(run, z));
    } else {
        WriteIntegerWords(run, target, ZWord(run, z));
    }
}

void WriteIJ(Run& run, platform::DosTextWriter& target, double i, double j) {
    const float wordI = WordValue(run, i);
    const float wordJ = WordValue(run, j);
    if (DecimalForm(run)) {
        target.Write(DecimalWord('I', wordI));
        target.Write(DecimalWord('J', wordJ));
    } else {
        WriteIntegerWords(run, target, IntegerWord('I', wordI) + IntegerWord('J', wordJ));
    }
}

}  // namespace kopa
