// The console's Shift-JIS shown on a terminal that expects UTF-8 (not on Windows, whose
// console shows code page 932 itself).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kopa::platform {

// True when the locale the environment selects for character types has the character set
// UTF-8. A locale the C library does not have counts as the C locale.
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
