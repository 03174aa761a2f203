// One motion block per element of the path, with the pen texts around it.
#pragma once

#include "exchange/element_table.h"

namespace kopa {

struct Run;

// x, y: the end of the move in drawing coordinates. The chaining has set the current pen and
// the current element (whose record gives an arc's centre and end points) beforehand.
void WriteMotionBlock(Run& run, double x, double y, ElementKind motionType);

}  // namespace kopa
