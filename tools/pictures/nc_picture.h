// Draws the path of an NC program: cutting moves solid, rapid moves dashed, arcs as arcs,
// the start point marked, the passes of depth machining shaded by their depth, the totals
// below.
#pragma once

#include "nc_read/nc_program.h"
#include "pictures/picture.h"

namespace kopa::tools {

// `origin` is where the program's zero lies in the picture's coordinates: (0, 0) for the
// program alone, the program origin for a picture of the drawing.
void DrawNcProgram(const NcProgram& program, Point origin, Picture& picture);

}  // namespace kopa::tools
