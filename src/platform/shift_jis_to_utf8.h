// The console's Shift-JIS shown on a terminal that expects UTF-8 (not on Windows, whose
// console shows code page 932 itself).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kopa::platform {

// The character set of the locale the environment selects for character types, as the C
// library names it ("UTF-8", "ANSI_X3.4-1968"); of a locale the C library does not have, the
// part of its name after the dot ("utf8" of "en_US.utf8"), empty when it has none. kopa and
// kopa-host both decide by it what a terminal shows.
std::string LocaleCharacterSet();
// "UTF-8" in any of its spellings: the case of the letters, '-' and '_' do not count.
bool IsUtf8Name(std::string_view characterSet);
// True when LocaleCharacterSet() is UTF-8.
bool LocaleCharacterSetIsUtf8();

// Converts a stream of code page 932 text that arrives in pieces. A byte sequence that is no
// character there is shown as U+FFFD: a lead byte with a second byte in range as one, any
// other byte alone.
class ShiftJisToUtf8 {
  public:
    // nullptr when the C library cannot convert from code page 932.
    static std::unique_ptr<ShiftJisToUtf8> Open();
    ~ShiftJisToUtf8();
    ShiftJisToUtf8(const ShiftJisToUtf8&) = delete;
    ShiftJisToUtf8& operator=(const ShiftJisToUtf8&) = delete;

    // The UTF-8 text of what has arrived; a lead byte at the end of the piece waits for the
    // byte that completes it.
    std::string Convert(std::string_view piece);
    // What still waits when the stream ends.
    std::string Finish();

  private:
    explicit ShiftJisToUtf8(void* converter) : converter_(converter) {}

    void* converter_;      // an iconv_t
    std::string pending_;  // a lead byte whose second byte has not come yet
};

}  // namespace kopa::platform
