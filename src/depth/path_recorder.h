// Depth mode: the chained path recorded line by line in the intermediate file, every
// contour closed with the start height and depth of its depth note.
#pragma once

#include <cstdint>

#include "base/point.h"
#include "chaining/path_move.h"
#include "exchange/element_table.h"
#include "nc/nc_writer.h"
#include "platform/console.h"
#include "platform/text_sink.h"
#include "writeback/marks_and_notes.h"

namespace kopa {

struct PathRecorder {
    // What the recorder writes with.
    platform::TextSink& file;   // the intermediate file
    NcWriter& words;            // the words in the number form of the program
    const ElementTable& table;  // the depth notes at its far end
    MarksAndNotes& marks;       // the message and circle of a contour without its note
    platform::Console& console;
    Point origin;
    Point startOffset;
    float rapidHeight;  // section 5

    // Its own record, from one element to the next.
    bool contourOpen = false;
    std::int16_t previousPen = 0;  // the pen of the element recorded last
    Point noteLookupPoint{};       // where the depth note of the open contour must stand
};

// Records one element (or the rapid move of a forced join).
void RecordPathElement(PathRecorder& recorder, const PathMove& move);

// Finds the depth note at noteLookupPoint (exact equality, no tolerance) and writes the
// start-height and depth lines; stops with error 30 (its circle at the current point) or 31.
void CloseContour(PathRecorder& recorder, Point currentPoint);

// The end line, written once after the last element of a complete path.
void WritePathEndLine(platform::TextSink& file);

}  // namespace kopa
