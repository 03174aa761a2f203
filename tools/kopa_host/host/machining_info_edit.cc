#include "kopa_host/host/machining_info_edit.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "machining_info/machining_info_file.h"
#include "machining_info/sections.h"

namespace kopa::tools {

namespace {

constexpr const char* kLineEnd = "\r\n";  // the file is a DOS text file

// A line of a section's text: from its first byte to past its line end, or to the "}" that
// closes the text within it.
struct TextLine {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct SectionPlace {
    std::size_t begin = 0;        // the first byte after the "{" line
    std::size_t close = 0;        // the "}" that closes the text
    std::vector<TextLine> lines;  // comment lines left out, as the converter leaves them
};

// The section the converter fetches for the code, by its own reading: the first header whose
// first four characters match, the next "{" line, then lines up to a "}", comment lines
// passed by everywhere.
std::optional<SectionPlace> FindSection(std::string_view bytes, int code) {
    std::string key = "##";
    key.append(std::to_string(code)).append("##");
    key.resize(4);
    enum class State { Searching, HeaderFound, InText } state = State::Searching;
    SectionPlace place;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t lineEnd = bytes.find('\n', at);
        const std::size_t next = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
        const std::string_view line = bytes.substr(at, next - at);
        const std::size_t begin = at;
        at = next;
        if (line.starts_with('\'')) continue;
        if (line.substr(0, 4) == key) {
            state = State::HeaderFound;
            place.lines.clear();
            continue;
        }
        if (line.starts_with('{') && state == State::HeaderFound) {
            state = State::InText;
            place.begin = next;
            continue;
        }
        if (state != State::InText) continue;
        const std::size_t brace = line.find('}');
        if (brace == std::string_view::npos) {
            place.lines.push_back({begin, next});
            continue;
        }
        if (brace > 0) place.lines.push_back({begin, begin + brace});
        place.close = begin + brace;
        return place;
    }
    return std::nullopt;
}

// Shortest decimal form without an exponent, which the converter's number reading takes.
std::string PlainNumber(double value) {
    char digits[400];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return std::string(digits, written.ptr);
}

// A word added to a text: its letters, then the number.
std::string WordText(const char* letters, double value) {
    std::string word = letters;
    word.append(PlainNumber(value));
    return word;
}

// The section's text replaced; comment lines inside it stay.
std::string WithText(std::string_view bytes, const SectionPlace& place, const std::string& text) {
    std::string edited(bytes.substr(0, place.begin));
    for (std::size_t at = place.begin; at < place.close;) {
        const std::size_t lineEnd = bytes.find('\n', at);
        const std::size_t next = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
        if (bytes[at] == '\'') edited += bytes.substr(at, next - at);
        at = next;
    }
    edited += text;
    edited += bytes.substr(place.close);
    return edited;
}

std::string WithNumberSection(std::string_view bytes, int code, double value) {
    const std::string text = PlainNumber(value) + kLineEnd;
    if (const std::optional<SectionPlace> place = FindSection(bytes, code)) {
        return WithText(bytes, *place, text);
    }
    std::string edited(bytes);
    if (!edited.empty() && !edited.ends_with('\n')) edited += kLineEnd;
    edited.append("##").append(std::to_string(code)).append("##").append(kLineEnd);
    edited.append("{").append(kLineEnd).append(text).append("}").append(kLineEnd);
    return edited;
}

// A letter and its number in a text: blanks may stand between them, and a comment in
// parentheses holds no words.
struct WordPlace {
    char letter = 0;  // upper case
    std::size_t letterAt = 0;
    std::size_t numberBegin = 0;
    std::size_t numberEnd = 0;
    double value = 0;
};

std::vector<WordPlace> WordsOf(std::string_view bytes, TextLine line) {
    std::vector<WordPlace> words;
    int comment = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        const char c = bytes[i];
        if (c == '(') ++comment;
        if (c == ')' && comment > 0) --comment;
        if (comment > 0 || !std::isalpha(static_cast<unsigned char>(c))) continue;
        std::size_t number = i + 1;
        while (number < line.end && bytes[number] == ' ') ++number;
        std::size_t end = number;
        if (end < line.end && (bytes[end] == '-' || bytes[end] == '+')) ++end;
        bool digit = false;
        while (end < line.end &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == '.')) {
            digit = digit || bytes[end] != '.';
            ++end;
        }
        if (!digit) continue;
        const std::string numberText(bytes.substr(number, end - number));
        words.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(c))), i, number,
                         end, std::strtod(numberText.c_str(), nullptr)});
        i = end - 1;
    }
    return words;
}

std::optional<WordPlace> FirstWord(std::string_view bytes, const SectionPlace& place, char letter) {
    for (const TextLine& line : place.lines) {
        for (const WordPlace& word : WordsOf(bytes, line)) {
            if (word.letter == letter) return word;
        }
    }
    return std::nullopt;
}

std::string Inserted(std::string_view bytes, std::size_t at, const std::string& text) {
    std::string edited(bytes);
    edited.insert(at, text);
    return edited;
}

std::string WithNumberOfWord(std::string_view bytes, const WordPlace& word,
                             const std::string& number) {
    std::string edited(bytes);
    edited.replace(word.numberBegin, word.numberEnd - word.numberBegin, number);
    return edited;
}

// Where a word added to a text that ends its block goes: before the line end, which must
// stay the block's.
std::size_t BeforeLineEnd(std::string_view bytes, const SectionPlace& place) {
    if (place.lines.empty()) return place.close;
    std::size_t end = place.lines.back().end;
    if (end > 0 && bytes[end - 1] == '\n') --end;
    if (end > 0 && bytes[end - 1] == '\r') --end;
    return end;
}

// The F of a tail or plunge text.
std::string WithFeed(std::string_view bytes, int code, double feed) {
    const std::optional<SectionPlace> place = FindSection(bytes, code);
    if (!place) return std::string(bytes);
    if (const std::optional<WordPlace> word = FirstWord(bytes, *place, 'F')) {
        return WithNumberOfWord(bytes, *word, PlainNumber(feed));
    }
    return Inserted(bytes, BeforeLineEnd(bytes, *place), WordText(" F", feed));
}

// The S of a start text; where it has none, it goes before the spindle start (M03 or M04)
// on that line, so that every line of the text stays one block.
std::string WithSpindle(std::string_view bytes, int code, double spindle) {
    const std::optional<SectionPlace> place = FindSection(bytes, code);
    if (!place) return std::string(bytes);
    const std::string word = WordText("S", spindle);
    if (const std::optional<WordPlace> speed = FirstWord(bytes, *place, 'S')) {
        return WithNumberOfWord(bytes, *speed, PlainNumber(spindle));
    }
    for (const TextLine& line : place->lines) {
        for (const WordPlace& m : WordsOf(bytes, line)) {
            if (m.letter == 'M' && (m.value == 3 || m.value == 4)) {
                return Inserted(bytes, m.letterAt, word);
            }
        }
    }
    if (place->lines.empty()) return Inserted(bytes, place->close, word + kLineEnd);
    return Inserted(bytes, place->lines.front().begin, word);
}

// A rapid move in Z alone: the safe height the program goes to before its first move.
bool IsSafeHeightMove(const std::vector<WordPlace>& words) {
    bool rapid = false;
    bool z = false;
    for (const WordPlace& word : words) {
        if (word.letter == 'G' && word.value == 0) rapid = true;
        if (word.letter == 'Z') z = true;
        if (word.letter == 'X' || word.letter == 'Y') return false;
    }
    return rapid && z;
}

std::string WithSafeHeightMove(std::string_view bytes, const MachiningInfoEdit& edit) {
    const std::optional<SectionPlace> place = FindSection(bytes, sections::kProgramStart);
    if (!place) return std::string(bytes);
    const std::optional<double> given = edit.values.safeHeight;
    const std::optional<double> height =
        given ? given : SectionNumberIn(bytes, sections::kRapidHeight);
    if (!height) return std::string(bytes);
    const std::string zWord = kopa::Word('Z', static_cast<float>(*height), edit.wordForm);
    for (const TextLine& line : place->lines) {
        const std::vector<WordPlace> words = WordsOf(bytes, line);
        if (!IsSafeHeightMove(words)) continue;
        if (!given) return std::string(bytes);
        for (const WordPlace& word : words) {
            if (word.letter == 'Z') return WithNumberOfWord(bytes, word, zWord.substr(1));
        }
    }
    if (!edit.depthPasses) return std::string(bytes);
    // A last line without its line end is continued by the converter's first move: the
    // safe height goes before it.
    const bool continued =
        !place->lines.empty() && !bytes.substr(0, place->lines.back().end).ends_with('\n');
    std::string move = "G00";
    move.append(zWord).append(kLineEnd);
    return Inserted(bytes, continued ? place->lines.back().begin : place->close, move);
}

}  // namespace

std::optional<double> SectionNumberIn(std::string_view bytes, int code) {
    const std::optional<SectionPlace> place = FindSection(bytes, code);
    if (!place) return std::nullopt;
    std::string text;
    for (const TextLine& line : place->lines)
        text += bytes.substr(line.begin, line.end - line.begin);
    return kopa::SectionNumber(text);
}

std::string EditMachiningInfo(std::string_view bytes, const MachiningInfoEdit& edit) {
    using sections::PenSection;
    using sections::PenText;
    const MachiningValues& values = edit.values;
    std::string edited(bytes);
    if (values.safeHeight) {
        edited = WithNumberSection(edited, sections::kRapidHeight, *values.safeHeight);
    }
    edited = WithSafeHeightMove(edited, edit);
    for (const int pen : edit.pens) {
        if (values.depthStep) {
            edited =
                WithNumberSection(edited, PenSection(pen, PenText::DepthStep), -*values.depthStep);
        }
        if (values.feed) edited = WithFeed(edited, PenSection(pen, PenText::Tail), *values.feed);
        if (values.plungeFeed) {
            edited = WithFeed(edited, PenSection(pen, PenText::Plunge), *values.plungeFeed);
        }
        if (values.spindle) {
            edited = WithSpindle(edited, PenSection(pen, PenText::Start), *values.spindle);
        }
    }
    return edited;
}

}  // namespace kopa::tools
