#include "text/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "text/wording.h"

namespace kopa::tools {

namespace {

iconv_t OpenConverter(const char* from, const char* to) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    return converter;
}

// Converts as much of `input` as forms whole characters. With `atEnd`, an incomplete
// character at the end is replaced too; otherwise it stays in `input` for the next call.
std::string ConvertAvailable(iconv_t converter, std::string& input, bool atEnd,
                             std::size_t& replaced, bool utf8Source) {
    std::string out;
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char buffer[4096];
        char* outPointer = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPointer - buffer));
        if (result != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno == EINVAL && !atEnd) break;  // the rest of this character comes later
        // EILSEQ, or an incomplete character at the very end: one byte becomes '?'.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        out += '?';
        ++replaced;
        ++in;
        --inLeft;
        // A UTF-8 character that the target cannot hold becomes a single '?'.
        while (utf8Source && inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
            ++in;
            --inLeft;
        }
    }
    input.erase(0, input.size() - inLeft);
    return out;
}

}  // namespace

ConversionResult ConvertText(std::string_view text, const char* from, const char* to) {
    iconv_t converter = OpenConverter(from, to);
    ConversionResult result;
    std::string input(text);
    const std::string source = from;
    result.text = ConvertAvailable(converter, input, true, result.replacedCharacters,
                                   source == "UTF-8" || source == "utf-8");
    iconv_close(converter);
    return result;
}

bool CanConvert(const char* from, const char* to) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(converter);
    return true;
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
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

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
    std::string name;
    for (char c : encoding) {
        if (c != '-' && c != '_') name += c;
    }
    const std::string upper = UpperCase(name);
    return upper == "SHIFTJIS" || upper == "SJIS" || upper == "CP932" || upper == "WINDOWS31J" ||
           upper == "MSKANJI";
}

StreamConverter::StreamConverter(const char* from, const char* to)
    : converter_(OpenConverter(from, to)) {}

StreamConverter::~StreamConverter() { iconv_close(static_cast<iconv_t>(converter_)); }

std::string StreamConverter::Convert(std::string_view piece) {
    pending_.append(piece);
    std::size_t replaced = 0;
    return ConvertAvailable(static_cast<iconv_t>(converter_), pending_, false, replaced, false);
}

std::string StreamConverter::Finish() {
    std::size_t replaced = 0;
    return ConvertAvailable(static_cast<iconv_t>(converter_), pending_, true, replaced, false);
}

}  // namespace kopa::tools
