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

struct RunOptions {
    // The next N number to write, 0 for no N words. Wider than 16 bits so that long
    // programs keep counting past N32766 instead of wrapping.
    std::int32_t sequenceNumber = 0;
    std::int16_t forceJoin = 0;  // only 1 joins forcibly; 2 behaves as 0
    std::int16_t incremental = 0;
    std::int16_t mCode = kNoMCode;
    std::int16_t decimalPoint = 0;
    std::int16_t lathe = 0;
    std::int16_t testMode = 0;
    std::int16_t delimiterMode = 0;
    std::string_view delimiter = "\n";  // one of three literals
    std::int16_t configSource = 0;      // 0 default name, 1 from -C, 2 from a drawing note
    std::string configFileName;
    std::string outputFileName;  // empty: the last argument names the output file
    std::int16_t depthMode = 0;
    std::int16_t noNotes = 0;
    std::int16_t noBreakMark = 0;
};

}  // namespace kopa
