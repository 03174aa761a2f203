// Depth mode: every recorded contour expanded into passes at stepped depths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"

namespace kopa {

// The pen tail, plunge and retract texts of depth mode are 50-byte buffers.
inline constexpr std::size_t kPassTextLimit = 49;
inline constexpr int kMostPasses = 32767;

// The texts every pass of a pen's contour repeats, and the depth of one pass.
struct PassTexts {
    std::string tail;
    std::string plunge;
    std::string retract;
    float step = 0.0f;
};

// Sections n3 to n6 of the pen; a text longer than its buffer, or a step that is no number,
// stops with error 20.
PassTexts FetchPassTexts(MachiningInfo& info, int pen);

struct PassCount {
    int passCount = 0;       // full passes of the step
    float remainder = 0.0f;  // the depth of a last, shorter pass; 0: none
};

// The passes from the start height down to the depth. A step not below 0 stops with error
// 20, a depth not below the start height with 31, more passes than 16 bits count with 16.
PassCount CountPasses(platform::Console& console, float step, float startHeight, float zDepth);

// The depth pass `pass` (from 1) cuts at, from the depth of the pass before it: a step for
// each full pass, then the remainder.
float DepthOfPass(float step, int passCount, float remainder, int pass, float depthBefore);

// The last motion line of a contour made into a rapid line to the same end point, for the
// contour that follows it directly after a pen change. Stops with error 99 when the text is
// not a motion line.
std::string ToRapidLine(platform::Console& console, std::string_view text);

struct PassExpansion {
    // What the expansion works with.
    NcWriter& nc;  // writes into the output file
    MachiningInfo& info;
    platform::Console& console;

    // Its own record: the pen of the contour being expanded (at the end, of the last one), the
    // heights of the contour from its marker lines, and the intermediate file while it is read.
    std::int16_t currentPen = 0;
    float startHeight = 0.0f;
    float zDepth = 0.0f;
    platform::DosTextReader* intermediateInput = nullptr;
};

// Reads the intermediate file from its start and writes the program body into the output
// file. A contour is kept in memory from its first line to its depth line and its blocks are
// put together once; every pass returns to the contour's start in the file and writes them
// with its own depth. Memory grows with the longest contour (at most the 1000 elements of the
// table), never with the passes.
void ExpandDepthPasses(PassExpansion& expansion);

}  // namespace kopa
