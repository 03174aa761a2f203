// The moves of a program one to a line, for a reader that compares them with another
// interpreter's: "LINE KIND X Y Z" of each move's end, KIND rapid, feed, cw or ccw (arcs then
// end with their centre's X Y), a drilling cycle's moves marked "cycle". Z is "nan" until the
// program has given one.
#pragma once

#include <string>

#include "nc_read/nc_program.h"

namespace kopa::tools {

std::string MoveListText(const NcProgram& program);

}  // namespace kopa::tools
