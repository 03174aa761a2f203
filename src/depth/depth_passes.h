// Depth mode: every recorded contour expanded into passes at stepped depths.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/console.h"
#include "platform/dos_text_file.h"

namespace kopa {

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
std::string ToRapidLine(platform::Console& console, std::string_view text);

struct PassExpansion {
    // What the expansion works with.
    NcWriter& nc;  // writes into the output file
    MachiningInfo& info;
    platform::Console& console;
    std::unique_ptr<platform::DosTextReader>& intermediateInput;  // opened here, closed at the end

    // Its own record: the pen of the contour being expanded (at the end, of the last one), and
    // the heights of the contour from its marker lines.
    std::int16_t currentPen = 0;
    float startHeight = 0.0f;
    float zDepth = 0.0f;
};

// Reads the intermediate file from its start and writes the program body into the output
// file. The path is never held in memory: every pass reads its contour again from the file.
void ExpandDepthPasses(PassExpansion& expansion);

}  // namespace kopa
