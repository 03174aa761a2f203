// The switches of one run, and the file names the run uses, which drawing notes may change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nc/nc_words.h"

namespace kopa {

// -C takes at most this many characters of its argument.
inline constexpr std::size_t kConfigSwitchNameLimit = 28;

// Where the name of the machining information file comes from: kopa.cfg, -C, or a "_CFG" note
// of the drawing, which wins over -C.
enum class ConfigSource : std::uint8_t { Default, Switch, DrawingNote };

// What ends a block: the line end, or under -D1 ";" and under -D2 ";" and the line end.
enum class BlockDelimiter : std::uint8_t { LineEnd, Semicolon, SemicolonAndLineEnd };

constexpr std::string_view DelimiterText(BlockDelimiter delimiter) {
    switch (delimiter) {
        case BlockDelimiter::Semicolon:
            return ";";
        case BlockDelimiter::SemicolonAndLineEnd:
            return ";\n";
        default:
            return "\n";
    }
}

struct RunOptions {
    bool numbered = false;     // -N
    bool forceJoin = false;    // -S; -S0 and -S2 leave it off
    bool incremental = false;  // -I
    MCode mCode = MCode::None;
    bool decimalPoint = false;  // -J
    bool lathe = false;         // -G
    bool testMode = false;      // -T
    BlockDelimiter delimiter = BlockDelimiter::LineEnd;
    ConfigSource configSource = ConfigSource::Default;
    std::string configFileName;
    std::string outputFileName;  // empty: the last argument names the output file
    bool depthMode = false;      // -Z
    bool noNotes = false;        // -K
    bool noBreakMark = false;    // -E
};

}  // namespace kopa
