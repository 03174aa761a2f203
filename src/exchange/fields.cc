/*
 * Cuts exchange records into fields, finds three-character markers and reads hexadecimal numbers,
 * with no state kept between calls, so the caller carries the position along.
 */
#include "exchange/fields.h"

namespace kopa {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == ','; }
bool IsLineEnd(char c) { return c == '\n'; }
}  // namespace

FieldResult NextField(std::string_view line, int position) {
    FieldResult result;
    // A negative position counts as 0; cast directly it would become a huge index.
    std::size_t i = position < 0 ? 0 : static_cast<std::size_t>(position);
    while (i < line.size() && IsSeparator(line[i])) ++i;
    while (i < line.size() && !IsLineEnd(line[i])) {
        if (IsSeparator(line[i])) {
            result.stop = static_cast<int>(i);
            return result;
        }
        result.field.push_back(line[i]);
        ++i;
    }
    result.stop = -1;
    return result;
}

int FindMarker(std::string_view line, char a, char b, char c) {
    for (std::size_t i = 0; i < 400 && i + 2 < line.size(); ++i) {
        if (line[i] == a && line[i + 1] == b && line[i + 2] == c) return static_cast<int>(i) + 3;
    }
    // 0 cannot be mistaken for a hit, since a marker found at the very start gives 3.
    return 0;
}

int HexadecimalWholeNumber(std::string_view field) {
    int value = 0;
    for (char c : field) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * 16 + digit;
        // Checked after each digit, so value never exceeds 32767 * 16 + 15 = 524287 and cannot
        // overflow.
        if (value > 32767) return 32767;
    }
    return value;
}

}  // namespace kopa
