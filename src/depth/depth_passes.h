// Depth mode: every recorded contour expanded into passes at stepped depths.
#pragma once

#include <string>
#include <string_view>

namespace kopa {

struct Run;

struct NumberField {
    std::string field;
    std::size_t stop;  // position of the character that ended the field
};

// Collects '-', digits and '.' from the position on, passing over other characters, up to
// a line end, ',', ';', 'Y', 'Z', 'I' or a tab (at most up to character 399).
NumberField ReadNumberField(std::string_view text, std::size_t position);

struct LinePoint {
    float x;
    float y;
};
// The point of an intermediate-file line, from its ABS part.
LinePoint ReadLinePoint(std::string_view text);

// The last motion line of a contour made into a rapid line to the same end point, for the
// contour that follows it directly after a pen change. Stops with error 99 when the text is
// not a motion line.
std::string ToRapidLine(Run& run, std::string_view text);

// Reads the intermediate file from its start and writes the program body into the output
// file. The path is never held in memory: every pass reads its contour again from the file.
void ExpandDepthPasses(Run& run);

}  // namespace kopa
