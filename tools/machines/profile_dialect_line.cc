/*
 * Reads a profile's settings out of its comment lines. FindProfileDialect walks the lines after
 * the signature and hands each to ProfileDialectLine, which checks the two marks and then takes
 * words off the front with NextWord until none is left. The views point into the caller's text;
 * the settings returned hold copies.
 */
#include "machines/profile_dialect_line.h"

namespace kopa::tools {

namespace {

constexpr std::string_view kCommentMark = "'";
constexpr std::string_view kOwnerMark = "kopa-host:";
constexpr std::string_view kDialectKey = "dialect=";
constexpr std::string_view kSwitchesKey = "switches=";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// The next blank-separated word, taken off the front of text.
std::string_view NextWord(std::string_view& text) {
    text = SkipBlanks(text);
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    // An empty word means that only blanks were left, which is what ends the loop in
    // ProfileDialectLine.
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

}  // namespace

std::optional<ProfileDialect> ProfileDialectLine(std::string_view line) {
    // substr from 0 clips to the line's length, so an empty or shorter line fails the comparison
    // instead of throwing.
    if (line.substr(0, kCommentMark.size()) != kCommentMark) return std::nullopt;
    std::string_view rest = SkipBlanks(line.substr(kCommentMark.size()));
    if (rest.substr(0, kOwnerMark.size()) != kOwnerMark) return std::nullopt;
    rest.remove_prefix(kOwnerMark.size());
    ProfileDialect settings;
    // True while bare words count as switches: "switches= -J later=1 -Z" keeps -J and drops -Z.
    bool inSwitches = false;
    for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
        if (word.substr(0, kDialectKey.size()) == kDialectKey) {
            settings.dialectName = std::string(word.substr(kDialectKey.size()));
            inSwitches = false;
        } else if (word.substr(0, kSwitchesKey.size()) == kSwitchesKey) {
            word.remove_prefix(kSwitchesKey.size());
            if (!word.empty()) settings.switches.emplace_back(word);
            inSwitches = true;
        } else if (word.find('=') != std::string_view::npos) {
            // A key of a later version: its value is not a switch.
            inSwitches = false;
        } else if (inSwitches) {
            settings.switches.emplace_back(word);
        }
    }
    return settings;
}

std::optional<ProfileDialect> FindProfileDialect(std::string_view fileText) {
    // Among the comment lines between the signature and the first section: what follows is
    // the program's texts.
    std::size_t lineStart = fileText.find('\n');
    // lineStart rests on a line end here, so the signature line is skipped and a text with nothing
    // after its last line end stops the loop.
    while (lineStart != std::string_view::npos && lineStart + 1 < fileText.size()) {
        ++lineStart;
        std::size_t lineEnd = fileText.find('\n', lineStart);
        const std::string_view line =
            fileText.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                         : lineEnd - lineStart);
        // The first line without the mark, even a blank one, ends the search.
        if (line.substr(0, kCommentMark.size()) != kCommentMark) return std::nullopt;
        if (auto settings = ProfileDialectLine(line)) return settings;
        lineStart = lineEnd;
    }
    return std::nullopt;
}

}  // namespace kopa::tools
