/*
 * Converts text between encodings through iconv, whole or in pieces. ConvertText and
 * OpenStreamConverter both get their converter from OpenConverter, which turns a failed open into
 * an exception, so neither handles null; CanConvert asks StreamConverter::Open itself. A converter
 * is fed with Convert, ended with Finish and only then asked for its count of replacements. The
 * UTF-8 check and the Shift-JIS cut read the bytes themselves.
 */
#include "text/text_encoding.h"

#include <stdexcept>

namespace kopa::tools {

namespace {

// Each byte that does not convert becomes '?'; from UTF-8, a whole character does.
const platform::Unconvertible kQuestionMarkPerByte{"?", platform::Unconvertible::Span::kByte};
const platform::Unconvertible kQuestionMarkPerUtf8Character{
    "?", platform::Unconvertible::Span::kUtf8Character};

std::unique_ptr<StreamConverter> OpenConverter(const char* from, const char* to,
                                               const platform::Unconvertible& unconvertible) {
    std::unique_ptr<StreamConverter> converter = StreamConverter::Open(from, to, unconvertible);
    if (!converter) {
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    return converter;
}

}  // namespace

ConversionResult ConvertText(std::string_view text, const char* from, const char* to) {
    const std::string source = from;
    // From UTF-8, a three-byte character that ASCII lacks becomes one '?' and counts once, not
    // three times. The source must be spelled in one of these two ways to get this.
    const std::unique_ptr<StreamConverter> converter =
        OpenConverter(from, to,
                      source == "UTF-8" || source == "utf-8" ? kQuestionMarkPerUtf8Character
                                                             : kQuestionMarkPerByte);
    ConversionResult result;
    result.text = converter->Convert(text);
    // Convert keeps back an unfinished character at the end; without Finish it would be neither
    // written nor counted.
    result.text += converter->Finish();
    result.replacedCharacters = converter->Replaced();
    return result;
}

std::unique_ptr<StreamConverter> OpenStreamConverter(const char* from, const char* to) {
    return OpenConverter(from, to, kQuestionMarkPerByte);
}

bool CanConvert(const char* from, const char* to) {
    return StreamConverter::Open(from, to, kQuestionMarkPerByte) != nullptr;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (lead < 0x80)
            length = 1;
        else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4)
            length = 4;
        else
            return false;
        // A text that ends inside a character is not valid, and the loop below may not read past
        // the end.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// Walks from the start because a second byte can look like a lead byte: in 83 89 both are in the
// lead range. With characters of 1, 2, 2 and 2 bytes and a limit of 6, it stops at 5, as the next
// end would be 7.
std::size_t ShiftJisCut(std::string_view shiftJis, std::size_t limit) {
    std::size_t i = 0;
    while (i < shiftJis.size()) {
        const auto lead = static_cast<unsigned char>(shiftJis[i]);
        const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        const std::size_t next = i + (doubleByte ? 2 : 1);
        if (next > limit || next > shiftJis.size()) break;
        i = next;
    }
    return i;
}

bool IsShiftJisName(std::string_view encoding) {
    // The key drops case and separators, so names are listed here in that form: "WINDOWS-31J" as
    // WINDOWS31J.
    const std::string key = platform::EncodingNameKey(encoding);
    return key == "SHIFTJIS" || key == "SJIS" || key == "CP932" || key == "WINDOWS31J" ||
           key == "MSKANJI";
}

}  // namespace kopa::tools
