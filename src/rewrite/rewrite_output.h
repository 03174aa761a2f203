// Lathe codes and axis letters (-G) and other block delimiters (-D), applied while the
// finished program is copied from the intermediate file into the output file.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_text_reader.h"
#include "platform/text_sink.h"

namespace kopa {

struct RewriteRules {
    bool lathe = false;
    bool delimiter = false;
    std::string delimiterText;
};

// Rewrites one piece of at most 399 characters. arcPairToggle carries from line to line:
// it flips at every "J" and decides whether an I/J pair becomes I/K or U/W.
std::string RewriteLine(std::string_view line, const RewriteRules& rules, bool& arcPairToggle);

// Copies the reopened intermediate file into the output file with the substitutions.
void RewriteOutput(platform::DosTextReader& intermediate, platform::TextSink& output,
                   const RewriteRules& rules);

}  // namespace kopa
