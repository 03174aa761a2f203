// Conversions between the converter's Shift-JIS and the encodings around it, through iconv.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/shift_jis_to_utf8.h"

namespace kopa::tools {

// The code page the host and the converter use: Shift-JIS as Windows extends it.
inline constexpr const char* kShiftJisEncoding = "CP932";

struct ConversionResult {
    std::string text;
    // Characters that have no form in the target encoding and were written as '?'.
    std::size_t replacedCharacters = 0;
};

// Converts a whole text. Bytes that are not valid in `from`, and characters that `to`
// cannot hold, become '?' and are counted. Throws std::runtime_error when iconv knows
// neither encoding.
ConversionResult ConvertText(std::string_view text, const char* from, const char* to);

// Whether iconv converts text from `from` to `to`.
bool CanConvert(const char* from, const char* to);

bool IsValidUtf8(std::string_view text);

// The length of the longest beginning of a Shift-JIS text, `limit` bytes at most, that ends
// between two characters: a cut there never leaves half a double-byte character.
std::size_t ShiftJisCut(std::string_view shiftJis, std::size_t limit);

bool IsShiftJisName(std::string_view encoding);

// Converts a byte stream that arrives in pieces: a character split between two pieces is
// kept back until the rest of it arrives; each byte that does not convert becomes '?'.
using StreamConverter = platform::TextConverter;
// Throws std::runtime_error when iconv knows neither encoding.
std::unique_ptr<StreamConverter> OpenStreamConverter(const char* from, const char* to);

}  // namespace kopa::tools
