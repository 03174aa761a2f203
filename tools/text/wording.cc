/*
 * Builds the pieces of text that messages share: lengths, points, counted nouns, lists and
 * capitals. PointText formats through Millimetres and Counted picks its word through NounFor, so a
 * change in either helper reaches both forms.
 */
#include "text/wording.h"

#include <cstdio>

namespace kopa::tools {

std::string Millimetres(double value, int decimals) {
    char text[64];
    // Never writes past the buffer: a number longer than 63 characters is cut. A small negative
    // value keeps its sign, as in "-0.000".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Appended, not joined with +, which GCC 12 takes for an overlapping copy in release builds.
std::string PointText(double x, double y, int decimals) {
    std::string text = "(";
    text.append(Millimetres(x, decimals)).append(", ").append(Millimetres(y, decimals));
    return text.append(")");
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
    std::string text = std::to_string(count);
    return text.append(" ").append(NounFor(count, one, many));
}

std::string_view NounFor(std::size_t count, std::string_view one, std::string_view many) {
    // The view points into the caller's text, which must outlive it. 0 takes the plural.
    return count == 1 ? one : many;
}

std::string JoinedWithCommas(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out.append(out.empty() ? "" : ", ").append(item);
    return out;
}

std::string JoinedInWords(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Of three items, the second gets ", " before it and the third " and "; of two, the second
        // gets " and ".
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

std::string UpperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace kopa::tools
