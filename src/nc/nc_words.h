// The words of the NC program (N, X/Y, Z, I/J) and texts written with N words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_text_file.h"

namespace kopa {

struct Run;

// Three decimals, trailing zeros of the decimals dropped, the point always kept:
// 1 gives "1.", 1.5 "1.5", 0.0625 "0.062", -0.0001 "-0.".
std::string FormatDecimal(float value);

// The N word of a sequence number: at least four digits, zero-padded, then a blank.
std::string NWordOf(std::int32_t number);
// The N word when numbering is on (the sequence number then grows by 2), else nothing.
std::string NWord(Run& run);
// The Z word of a depth, in the number form of the run.
std::string ZWord(Run& run, double z);

// The N word (when numbering is on) and then the text, unchanged, into the NC stream.
void WriteNumbered(Run& run, std::string_view text);

// Every line of the text through WriteNumbered; a last line without its line end stays
// open, so the next output continues it.
void WriteTextLines(Run& run, std::string_view text);

// The X and Y words, absolute or (under -I) measured from the last absolute point written.
void WriteXY(Run& run, platform::DosTextWriter& target, double x, double y);
void WriteZ(Run& run, platform::DosTextWriter& target, double z);
// Never incremental.
void WriteIJ(Run& run, platform::DosTextWriter& target, double i, double j);

}  // namespace kopa
