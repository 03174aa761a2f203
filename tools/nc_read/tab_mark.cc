/*
 * Recognises the comments that mark tabs and reads their four numbers, in whatever order they
 * stand. ReadTabComment skips the leading word without checking it, so IsTabComment has to accept
 * the text first. The values stay as written, each with a note of whether it had a decimal point.
 */
#include "nc_read/tab_mark.h"

#include <cctype>
#include <cstdlib>

namespace kopa::tools {

namespace {

constexpr std::string_view kTabWord = "TAB";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// The size test comes first so that the character after the word exists; "TABLE X1." fails on its
// L.
bool IsTabComment(std::string_view inside) {
    return inside.size() > kTabWord.size() && inside.substr(0, kTabWord.size()) == kTabWord &&
           IsBlank(inside[kTabWord.size()]);
}

// Returns nothing on success; after an error `numbers` may be partly filled.
std::optional<std::string> ReadTabComment(std::string_view inside, TabCommentNumbers& numbers) {
    const std::string quoted = "the tab mark (" + std::string(inside) + ")";
    struct Field {
        std::string_view name;
        TabNumber* number;
        bool seen = false;
    } fields[] = {
        {"X", &numbers.x}, {"Y", &numbers.y}, {"W", &numbers.width}, {"TOP", &numbers.top}};
    std::size_t i = kTabWord.size();
    while (i < inside.size()) {
        if (IsBlank(inside[i])) {
            ++i;
            continue;
        }
        // Capitals alone make a name, so "x1." gives an empty one and the message quotes the
        // single character instead.
        std::size_t end = i;
        while (end < inside.size() && inside[end] >= 'A' && inside[end] <= 'Z') ++end;
        const std::string_view name = inside.substr(i, end - i);
        Field* field = nullptr;
        for (Field& candidate : fields) {
            if (candidate.name == name) field = &candidate;
        }
        if (!field) {
            return quoted + " has " +
                   (name.empty() ? std::string(inside.substr(i, 1)) : std::string(name)) +
                   " where X, Y, W or TOP stands";
        }
        if (field->seen) return quoted + " gives " + std::string(name) + " twice";
        std::string number;
        if (end < inside.size() && (inside[end] == '+' || inside[end] == '-')) {
            number += inside[end++];
        }
        // A second point ends the number: "X1.2.3" reads 1.2, then fails on the point that
        // follows.
        bool point = false;
        bool digits = false;
        while (end < inside.size() && (IsDigit(inside[end]) || (inside[end] == '.' && !point))) {
            if (inside[end] == '.')
                point = true;
            else
                digits = true;
            number += inside[end++];
        }
        // Catches "X", "X-" and "X.", which strtod would turn into 0.
        if (!digits) return quoted + " has no number after " + std::string(name);
        field->number->value = std::strtod(number.c_str(), nullptr);
        field->number->hasDecimalPoint = point;
        field->seen = true;
        // No blank is needed before the next name: "X1.Y2." reads like "X1. Y2."
        i = end;
    }
    for (const Field& field : fields) {
        if (!field.seen) return quoted + " has no " + std::string(field.name);
    }
    if (numbers.width.value <= 0) return quoted + " has a width of 0 or less";
    return std::nullopt;
}

}  // namespace kopa::tools
