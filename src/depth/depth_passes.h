// Depth mode: every recorded contour expanded into passes at stepped depths.
#pragma once

#include <string>
#include <string_view>

namespace kopa {

struct Run;

// The last motion line of a contour made into a rapid line to the same end point, for the
// contour that follows it directly after a pen change. Stops with error 99 when the text is
// not a motion line.
std::string ToRapidLine(Run& run, std::string_view text);

// Reads the intermediate file from its start and writes the program body into the output
// file. A contour is kept in memory from its first line to its depth line and its blocks are
// put together once; every pass returns to the contour's start in the file and writes them
// with its own depth. Memory grows with the longest contour (at most the 1000 elements of the
// table), never with the passes.
void ExpandDepthPasses(Run& run);

}  // namespace kopa
