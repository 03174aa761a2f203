/*
 * Copies a program piece by piece while replacing motion codes, axis letters and line ends.
 * RewriteLine goes through the characters without regard to their meaning, so letters inside a
 * comment change too. RewriteOutput owns the toggle for the whole copy, so a J in one piece
 * affects the pieces after it.
 */
#include "rewrite/rewrite_output.h"

#include <utility>

namespace kopa {

std::string RewriteLine(std::string_view line, const RewriteRules& rules, bool& arcPairToggle) {
    std::string out;
    out.reserve(line.size() + 16);
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A piece without a newline, such as the front part of a long line, gets no delimiter.
        if (rules.delimiter && c == '\n') {
            out += rules.delimiterText;
            break;
        }
        if (rules.lathe) {
            // Clockwise and counter-clockwise change places on the lathe.
            static constexpr std::pair<std::string_view, std::string_view> kLatheCodes[] = {
                {"G00", "G600"}, {"G01", "G601"}, {"G02", "G603"}, {"G03", "G602"}};
            const std::string_view code = line.substr(i, 3);
            bool replaced = false;
            for (const auto& [milling, lathe] : kLatheCodes) {
                if (code == milling) {
                    out += lathe;
                    i += 3;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
            if (c == 'Y') {
                out += 'Z';
                ++i;
                continue;
            }
            if (c == 'I' && arcPairToggle) {
                out += 'U';
                ++i;
                continue;
            }
            if (c == 'J') {
                out += arcPairToggle ? 'W' : 'K';
                arcPairToggle = !arcPairToggle;
                ++i;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

void RewriteOutput(platform::DosTextReader& intermediate, platform::TextSink& output,
                   const RewriteRules& rules) {
    bool arcPairToggle = false;
    std::string line;
    while (intermediate.ReadLine(line)) output.Write(RewriteLine(line, rules, arcPairToggle));
}

}  // namespace kopa
