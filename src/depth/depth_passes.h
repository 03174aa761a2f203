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
// file. The path is never held in memory: every pass reads its contour again from the file.
void ExpandDepthPasses(Run& run);

}  // namespace kopa
