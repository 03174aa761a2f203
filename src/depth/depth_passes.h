// Depth mode: every recorded contour expanded into passes at stepped depths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"

namespace kopa {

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
