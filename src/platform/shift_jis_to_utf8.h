// The console's Shift-JIS shown on a terminal that expects UTF-8 (not on Windows, whose
// console shows code page 932 itself).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kopa::platform {

// The character set of the locale the environment selects for character types, as the C
// library names it ("UTF-8", "ANSI_X3.4-1968"); of a locale the C library does not have, the
// part of its name after the dot ("utf8" of "en_US.utf8"), empty when it has none. kopa and
// kopa-host both decide by it what a terminal shows.
std::string LocaleCharacterSet();
// An encoding's name as names are compared: the case of the letters, '-' and '_' do not
// count ("utf_8" is "UTF8").
std::string EncodingNameKey(std::string_view name);
// "UTF-8" in any of its spellings.
bool IsUtf8Name(std::string_view characterSet);
// True when LocaleCharacterSet() is UTF-8.
bool LocaleCharacterSetIsUtf8();

// What a converter writes for bytes that form no character of the source encoding, or a
// character the target cannot hold, and how many bytes one replacement stands for.
struct Unconvertible {
    enum class Span {
        kByte,               // each byte replaced alone
        kShiftJisCharacter,  // a lead byte with a second byte in range replaced as one
        kUtf8Character,      // a byte with the continuation bytes after it replaced as one
    };
    std::string_view replacement;
    Span span = Span::kByte;
};

// Converts a stream of text that arrives in pieces through iconv: a character split between
// two pieces waits for the piece that completes it.
class TextConverter {
  public:
    // nullptr when the C library cannot convert between the two encodings.
    static std::unique_ptr<TextConverter> Open(const char* from, const char* to,
                                               const Unconvertible& unconvertible);
    ~TextConverter();
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    // The converted text of what has arrived; the beginning of a character at the end of the
    // piece waits for the bytes that complete it.
    std::string Convert(std::string_view piece);
    // What still waits when the stream ends, replaced.
    std::string Finish();
    // The replacements written so far.
    std::size_t Replaced() const { return replaced_; }

  private:
    TextConverter(void* converter, const Unconvertible& unconvertible)
        : converter_(converter), unconvertible_(unconvertible) {}
    std::string ConvertPending(bool atEnd);

    void* converter_;  // an iconv_t
    Unconvertible unconvertible_;
    std::string pending_;  // the beginning of a character whose rest has not come yet
    std::size_t replaced_ = 0;
};

// The console's code page 932 in UTF-8. A byte sequence that is no character there is shown as
// U+FFFD: a lead byte with a second byte in range as one, any other byte alone. nullptr when
// the C library cannot convert from code page 932.
std::unique_ptr<TextConverter> OpenShiftJisToUtf8();

}  // namespace kopa::platform
