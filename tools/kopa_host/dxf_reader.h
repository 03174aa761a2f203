// Reads a DXF file with dxflib: lines, arcs, circles, polylines with bulges, texts, and
// blocks expanded where they are inserted.
#pragma once

#include <string>

#include "kopa_host/drawing.h"

namespace kopa::tools {

// Fills `content`; returns an empty text on success, else why the file could not be read.
std::string ReadDxfFile(const std::string& path, DxfContent& content);

}  // namespace kopa::tools
