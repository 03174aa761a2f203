/*
 * Turns a byte stream into another encoding through iconv, and finds out which character set the
 * environment's locale uses. Convert and Finish both go through ConvertPending, which converts
 * what it can of pending_ and leaves there only a character that is still incomplete. Convert is
 * called for the pieces in order and Finish once after the last, or an incomplete end would never
 * be shown.
 */
#include "platform/shift_jis_to_utf8.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>

namespace kopa::platform {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The bytes 0xA1 to 0xDF between the two ranges are half-width katakana, which take one byte.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsSecondByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

iconv_t AsIconv(void* converter) { return static_cast<iconv_t>(converter); }

// The name the C library takes the character types' locale from: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty.
std::string LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

}  // namespace

std::string LocaleCharacterSet() {
    // An empty name selects the locale from the environment, and the process's own locale stays as
    // it is.
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale != static_cast<locale_t>(0)) {
        // Copied into a string before freelocale, since the returned pointer may not outlive the
        // locale.
        const std::string characterSet = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return characterSet;
    }
    // Not installed (a container has few locales): the name still says what the terminal
    // expects, as "ja_JP.UTF-8" or "en_US.utf8@euro" does.
    const std::string name = LocaleName();
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return "";
    // In "en_US.utf8@euro" the dot is at 5 and the '@' at 10, so 10 - 5 - 1 = 4 characters are
    // taken: "utf8".
    const std::size_t modifier = name.find('@', dot);
    return name.substr(dot + 1,
                       modifier == std::string::npos ? std::string::npos : modifier - dot - 1);
}

std::string EncodingNameKey(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (c == '-' || c == '_') continue;
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return key;
}

bool IsUtf8Name(std::string_view characterSet) { return EncodingNameKey(characterSet) == "UTF8"; }

bool LocaleCharacterSetIsUtf8() { return IsUtf8Name(LocaleCharacterSet()); }

std::unique_ptr<TextConverter> TextConverter::Open(const char* from, const char* to,
                                                   const Unconvertible& unconvertible) {
    // iconv_open takes the target encoding first, the reverse of Open's order.
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return std::unique_ptr<TextConverter>(new TextConverter(converter, unconvertible));
}

TextConverter::~TextConverter() { iconv_close(AsIconv(converter_)); }

std::string TextConverter::Convert(std::string_view piece) {
    pending_.append(piece);
    return ConvertPending(false);
}

std::string TextConverter::Finish() {
    std::string out = ConvertPending(true);
    pending_.clear();
    return out;
}

std::string TextConverter::ConvertPending(bool atEnd) {
    std::string out;
    // iconv moves this pointer through pending_ itself, so pending_ must not change until the loop
    // is done.
    char* in = pending_.data();
    std::size_t inLeft = pending_.size();
    while (inLeft > 0) {
        char buffer[4096];
        char* outPointer = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(AsIconv(converter_), &in, &inLeft, &outPointer, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPointer - buffer));
        // E2BIG only means that the 4096 bytes are full: they are in out by now, and the next
        // round goes on where iconv stopped.
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (errno == EINVAL && !atEnd) break;  // the rest of this character comes later
        // Puts the converter back into its initial state before it goes on behind the bad bytes.
        iconv(AsIconv(converter_), nullptr, nullptr, nullptr, nullptr);
        const auto first = static_cast<unsigned char>(in[0]);
        std::size_t skipped = 1;
        // 0x85 0x40 is skipped as a pair. For 0x82 followed by a blank only 0x82 is skipped, as
        // 0x20 is no second byte, and the blank is converted in the next round.
        if (unconvertible_.span == Unconvertible::Span::kShiftJisCharacter && inLeft >= 2 &&
            IsLeadByte(first) && IsSecondByte(static_cast<unsigned char>(in[1]))) {
            skipped = 2;
        } else if (unconvertible_.span == Unconvertible::Span::kUtf8Character) {
            while (skipped < inLeft && (static_cast<unsigned char>(in[skipped]) & 0xC0) == 0x80) {
                ++skipped;
            }
        }
        out += unconvertible_.replacement;
        // Counts replacements, not bytes: a skipped pair adds one.
        ++replaced_;
        in += skipped;
        inLeft -= skipped;
    }
    // Drops what was consumed: with "a\x82" pending, inLeft is 1, so one byte goes and 0x82 waits.
    pending_.erase(0, pending_.size() - inLeft);
    return out;
}

std::unique_ptr<TextConverter> OpenShiftJisToUtf8() {
    // Unconvertible holds only a view of the replacement, so its text must outlive the converter,
    // as this constant does.
    return TextConverter::Open("CP932", "UTF-8",
                               {kReplacementCharacter, Unconvertible::Span::kShiftJisCharacter});
}

}  // namespace kopa::platform
