// Field reading of exchange records: runs of characters other than blank and comma.
#pragma once

#include <string>
#include <string_view>

namespace kopa {

struct FieldResult {
    std::string field;
    // Position of the blank or comma that ended the field, or -1 when the line end (line
    // feed or end of text) was reached; a caller asking for the next field at -1 + 1 thus
    // starts again at the beginning of the line.
    int stop = -1;
};

FieldResult NextField(std::string_view line, int position);

// Position just after the first occurrence of the three characters a, b, c within the
// first 400 positions of the line, or 0 when they are absent.
int FindMarker(std::string_view line, char a, char b, char c);

// The field of an "lg" record as a hexadecimal whole number, as far as it forms one;
// 0 when it does not begin with a hexadecimal digit. Saturates at 32767.
int HexadecimalWholeNumber(std::string_view field);

}  // namespace kopa
