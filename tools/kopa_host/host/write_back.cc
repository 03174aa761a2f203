/*
 * Parses the exchange file's bytes after a converter run and words the result for the user.
 * ReadWriteBack sorts lines by the mark they open with, decoding their Shift-JIS text to UTF-8,
 * and passes over lines of other kinds. DescribeWriteBack lists the result by kind rather than in
 * file order, adding an explanation where a message holds an error number or a note holds two
 * values. Those explanations search for UTF-8 byte sequences, so they rely on the decoding having
 * been done first.
 */
#include "kopa_host/host/write_back.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "exchange/exchange_records.h"
#include "text/text_encoding.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// A field that is not a number counts as 0 instead of being dropped, so the fields after it keep
// their positions.
std::vector<double> NumbersOf(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream fields(text);
    std::string field;
    while (fields >> field) numbers.push_back(std::strtod(field.c_str(), nullptr));
    return numbers;
}

std::string Utf8(const std::string& shiftJis) {
    return ConvertText(shiftJis, kShiftJisEncoding, "UTF-8").text;
}

// The numbers that follow each '=' in a note, as the converter formats them.
std::vector<double> ValuesAfterEquals(const std::string& text) {
    std::vector<double> values;
    for (std::size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1)) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str() + at + 1, &end);
        // strtod leaves `end` where it began when no number follows the sign, so "a=12.5 b=" gives
        // 12.5 alone and not a false 0.
        if (end != text.c_str() + at + 1) values.push_back(value);
    }
    return values;
}

// Expects UTF-8. An empty result means the message names no error, and the caller then adds no
// brackets.
std::string ExplainMessage(const std::string& message) {
    // "エラー N": the converter's error number.
    const std::string word = "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC";
    const std::size_t at = message.find(word);
    if (at == std::string::npos) return "";
    // atoi skips the space after the word, so "エラー 30" gives 30; it stops at the first character
    // that is no digit.
    const int code = std::atoi(message.c_str() + at + word.size());
    switch (code) {
        case 1:
            return "error 1: the path breaks off; look at the joins at the marked circles";
        case 30:
            return "error 30: a contour has no depth note where one is looked up (its last end "
                   "point, or the centre of its last arc); see the marked circle";
        default:
            return "error " + std::to_string(code);
    }
}

}  // namespace

WriteBack ReadWriteBack(const std::string& bytes) {
    WriteBack writeBack;
    std::istringstream lines(bytes);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        // getline removes only the LF. A CR left on the first line would keep it from equalling
        // kFirstRecord.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first line decides this; the same text further down means nothing. Reading goes
        // on either way.
        if (first && line == kFirstRecord) writeBack.untouched = true;
        first = false;
        if (line.starts_with(std::string(kArcRecord) + " ")) {
            const std::vector<double> numbers = NumbersOf(line.substr(3));
            // A record with fewer than three numbers is dropped, and of a longer one only the
            // centre and radius are used.
            if (numbers.size() >= 3)
                writeBack.circles.push_back({{numbers[0], numbers[1]}, numbers[2]});
        } else if (line.rfind("h#", 0) == 0) {
            // One space after the mark belongs to the record and not to the text: "h# abc" and
            // "h#abc" both give "abc".
            const std::size_t start = line.size() > 2 && line[2] == ' ' ? 3 : 2;
            writeBack.messages.push_back(Utf8(line.substr(start)));
        } else if (line.rfind("he", 0) == 0) {
            writeBack.errors.push_back(
                Utf8(line.substr(line.size() > 2 && line[2] == ' ' ? 3 : 2)));
        } else if (line.starts_with(std::string(kTextRecord) + " ")) {
            const std::size_t quote = line.find('"');
            if (quote == std::string::npos) continue;
            // The numbers stand before the first quote, and everything after it up to the line's
            // end is the text, later quotes included.
            const std::vector<double> numbers = NumbersOf(line.substr(3, quote - 3));
            WriteBackText note;
            // A note short of coordinates is still kept for its text.
            if (numbers.size() >= 2) note.at = {numbers[0], numbers[1]};
            note.utf8 = Utf8(line.substr(quote + 1));
            writeBack.notes.push_back(note);
        }
    }
    return writeBack;
}

std::vector<std::string> DescribeWriteBack(const WriteBack& writeBack, Point origin) {
    std::vector<std::string> lines;
    // Nothing else in the file comes from the converter in this case, so circles or notes found in
    // it are not reported.
    if (writeBack.untouched) {
        lines.push_back("the converter stopped before it wrote anything back into jwc_temp.txt");
        return lines;
    }
    // Each place is given twice: a centre at X 30 with the origin at X 10 reads X 30 in the
    // drawing and X 20 from the origin.
    for (const WriteBackCircle& circle : writeBack.circles) {
        lines.push_back("circle marking where the path breaks off: X " +
                        Millimetres(circle.centre.x) + " Y " + Millimetres(circle.centre.y) +
                        " in the drawing (X " + Millimetres(circle.centre.x - origin.x) + " Y " +
                        Millimetres(circle.centre.y - origin.y) + " from the origin)");
    }
    for (const std::string& message : writeBack.messages) {
        std::string line = "message: " + message;
        if (const std::string explained = ExplainMessage(message); !explained.empty()) {
            line += " (" + explained + ")";
        }
        lines.push_back(line);
    }
    for (const std::string& error : writeBack.errors) lines.push_back("error: " + error);
    for (const WriteBackText& note : writeBack.notes) {
        std::string line = "note: " + note.utf8;
        // Both explanations below need exactly two values; a note with any other number of them is
        // listed as it stands.
        const std::vector<double> values = ValuesAfterEquals(note.utf8);
        // "周長" (perimeter) and "開始点座標" (start point) open the converter's two notes.
        if (note.utf8.find("\xE5\x91\xA8\xE9\x95\xB7") != std::string::npos && values.size() == 2) {
            line += " (rapid moves " + Millimetres(values[0], 1) + " mm, cutting moves " +
                    Millimetres(values[1], 1) + " mm)";
        } else if (note.utf8.find("\xE9\x96\x8B\xE5\xA7\x8B\xE7\x82\xB9") != std::string::npos &&
                   values.size() == 2) {
            line += " (start point X " + Millimetres(values[0]) + " Y " + Millimetres(values[1]) +
                    " from the origin)";
        }
        lines.push_back(line);
    }
    // Keeps the result from ever being empty.
    if (lines.empty()) lines.push_back("nothing written back");
    return lines;
}

}  // namespace kopa::tools
