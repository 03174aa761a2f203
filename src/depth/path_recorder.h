// Depth mode: the chained path recorded line by line in the intermediate file, every
// contour closed with the start height and depth of its depth note.
#pragma once

#include "exchange/element_table.h"

namespace kopa {

struct Run;

// Records one element (or the rapid move of a forced join). x, y: the end of the move in
// drawing coordinates. The chaining sets noteLookupPoint after each call.
void RecordPathElement(Run& run, double x, double y, ElementKind motionType);

// Finds the depth note at noteLookupPoint (exact equality, no tolerance) and writes the
// start-height and depth lines; stops with error 30 or 31.
void CloseContour(Run& run);

// The end line, written once after the last element of a complete path.
void WritePathEndLine(Run& run);

}  // namespace kopa
