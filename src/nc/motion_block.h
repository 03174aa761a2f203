// One motion block per element of the path, with the pen texts around it.
#pragma once

#include <string_view>

#include "exchange/element_table.h"

namespace kopa {

struct Run;

// The end text of the pen left (when a pen was in use) and the start text of the new pen,
// each written with the given text writer. Pen 0 has no start text: its start code would be
// section 1, which holds the tolerance, not NC text.
void WritePenChangeTexts(Run& run, void (*writeText)(Run&, std::string_view));

// x, y: the end of the move in drawing coordinates. The chaining has set the current pen and
// the current element (whose record gives an arc's centre and end points) beforehand.
void WriteMotionBlock(Run& run, double x, double y, ElementKind motionType);

}  // namespace kopa
