// Reads a DXF file with dxflib: lines, arcs, circles, polylines with bulges, ellipses,
// splines, texts, and blocks expanded where they are inserted, scaled from the drawing's
// units to millimetres. Every curve but a full circle
// becomes lines and arcs within the curve tolerance, in the drawing's coordinates.
#pragma once

#include <string>

#include "kopa_host/dxf/drawing.h"
#include "kopa_host/dxf/drawing_expansion.h"

namespace kopa::tools {

// Fills `content` (throwing DrawingRefused for blocks that cannot be expanded); returns an empty
// text on success, else why the file could not be read.
std::string ReadDxfFile(const std::string& path, DxfContent& content,
                        const DxfReadOptions& options = {});

}  // namespace kopa::tools
