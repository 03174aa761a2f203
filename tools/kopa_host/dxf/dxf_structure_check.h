// The group-code structure of a DXF file, checked before dxflib reads it. dxflib takes almost
// anything as a drawing (an empty file, a text file, a drawing cut off half-way, entities
// after EOF) and reports only a file it cannot open; some malformed groups make it allocate
// without bound. A file that passes has pairs of a group code line and a value line that
// dxflib reads as such, its sections opened and closed, an ENTITIES section and EOF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kopa::tools {

// What is wrong with the file, in words, with the line where that can be told; nothing when
// its structure is sound.
std::optional<std::string> DxfStructureFault(std::string_view bytes);

}  // namespace kopa::tools
