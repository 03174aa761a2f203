/*
 * Turns the raw bytes of DXF texts into UTF-8 and resolves the codes written inside them.
 * DecodeDxfText has to come first: the other two functions look for single ASCII characters, which
 * in UTF-8 are never part of a longer character, as they can be in some code pages. It also
 * resolves \U+XXXX, which MTextLines would otherwise skip as a formatting code. TextSpecialCodes
 * replaces the %% codes and MTextLines splits a text at its breaks and strips its formatting;
 * neither calls the other, and no state is kept between calls.
 */
#include "kopa_host/dxf/dxf_text.h"

#include <cctype>
#include <exception>
#include <optional>
#include <string_view>

#include "text/text_encoding.h"

namespace kopa::tools {

namespace {

// Writes one to three bytes, enough for codes up to 0xFFFF, the largest that four hexadecimal
// digits give. 0xB0 becomes C2 B0 and 0x2205 becomes E2 88 85.
std::string Utf8Of(unsigned long code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The code of four hexadecimal digits, or nothing.
std::optional<unsigned long> HexadecimalCode(std::string_view digits) {
    // An escape cut off by the end of the text arrives here with fewer digits.
    if (digits.size() != 4) return std::nullopt;
    unsigned long code = 0;
    for (char digit : digits) {
        // tolower is undefined for negative values, which a plain char above 0x7F can have.
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
        unsigned long value = 0;
        if (lower >= '0' && lower <= '9') {
            value = static_cast<unsigned long>(lower - '0');
        } else if (lower >= 'a' && lower <= 'f') {
            value = static_cast<unsigned long>(lower - 'a' + 10);
        } else {
            return std::nullopt;
        }
        code = code * 16 + value;
    }
    return code;
}

// \U+XXXX stands for the character with that code. Half of a surrogate pair has none and
// stays as written.
std::string UnicodeEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\\U+") == 0) {
            const std::optional<unsigned long> code =
                HexadecimalCode(std::string_view(text).substr(i + 3, 4));
            // A refused escape falls through to the plain copy below, which takes its backslash;
            // the rest follows character by character.
            if (code && (*code < 0xD800 || *code > 0xDFFF)) {
                out += Utf8Of(*code);
                // The escape has seven characters; the loop's own step passes the last.
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::string DecodeDxfText(const std::string& raw, const std::string& version,
                          const std::string& codePage) {
    std::string utf8;
    // Compared as text, which follows the age of the format because these names have equal length:
    // AC1015 sorts before AC1021. An empty version counts as older.
    const bool unicodeFile = version >= "AC1021";
    // Plain ASCII is valid UTF-8 and passes unchanged, whatever the code page says.
    if (unicodeFile || IsValidUtf8(raw)) {
        utf8 = raw;
    } else {
        std::string encoding = "CP1252";
        // ANSI_1251 gives CP1251; a name without the prefix leaves CP1252.
        if (codePage.rfind("ANSI_", 0) == 0) encoding = "CP" + codePage.substr(5);
        try {
            utf8 = ConvertText(raw, encoding.c_str(), "UTF-8").text;
        } catch (const std::exception&) {
            // An exception from this second attempt goes on to the caller.
            utf8 = ConvertText(raw, "CP1252", "UTF-8").text;
        }
    }
    // Comes after the conversion, because the escapes insert UTF-8 bytes that a code page
    // conversion would encode a second time.
    return UnicodeEscapes(utf8);
}

std::string TextSpecialCodes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two percent signs at the very end have no code after them and stay as written.
        if (text.compare(i, 2, "%%") == 0 && i + 2 < text.size()) {
            const char code =
                static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
            // Still null after the switch means an unknown code: one percent sign is copied and
            // the scan moves on by one character. With a known code all three characters are
            // consumed, so 45%%d becomes 45°.
            const char* replacement = nullptr;
            switch (code) {
                case 'd':
                    replacement = "\xC2\xB0";
                    break;
                case 'p':
                    replacement = "\xC2\xB1";
                    break;
                case 'c':
                    replacement = "\xCF\x86";
                    break;
                case '%':
                    replacement = "%";
                    break;
                case 'u':
                case 'o':
                    replacement = "";
                    break;
                default:
                    break;
            }
            if (replacement != nullptr) {
                out += replacement;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> MTextLines(const std::string& text) {
    // There is at least one line from the start, so back() is valid and an empty text gives one
    // empty line.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Bare braces only group formatting; escaped ones are taken together with their backslash
        // below and kept.
        if (c == '{' || c == '}') continue;
        // A backslash that ends the text has no code and is kept as a character.
        if (c != '\\' || i + 1 >= text.size()) {
            lines.back() += c;
            continue;
        }
        const char code = text[++i];
        // Case matters: P breaks the line, while p goes to the default branch and is skipped up to
        // its semicolon.
        switch (code) {
            case 'P':
            case 'N':  // a column break: the next column reads as the next line
            case 'X':
                lines.emplace_back();
                break;
            case '~':
                lines.back() += ' ';
                break;
            case '\\':
            case '{':
            case '}':
                lines.back() += code;
                break;
            // These switches take no semicolon. In the default branch they would swallow the text
            // up to the next one.
            case 'L':
            case 'l':
            case 'O':
            case 'o':
            case 'K':
            case 'k':
                break;
            case 'S': {  // stacked text a^b or a/b, up to ';'
                // \S1^2; becomes 1/2. Without a semicolon the rest of the text is taken as
                // stacked.
                const std::size_t end = text.find(';', i);
                std::string stacked =
                    text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
                for (char& s : stacked) {
                    if (s == '^' || s == '#') s = '/';
                }
                lines.back() += stacked;
                i = end == std::string::npos ? text.size() : end;
                break;
            }
            default: {  // \A1; \C3; \fArial|b0; \H2.5x; and the like, up to ';'
                const std::size_t end = text.find(';', i);
                // Stops on the semicolon, which the loop's step then passes: \H2.5x;Text leaves
                // Text. Without one, the rest of the text is skipped.
                i = end == std::string::npos ? text.size() : end;
                break;
            }
        }
    }
    return lines;
}

}  // namespace kopa::tools
