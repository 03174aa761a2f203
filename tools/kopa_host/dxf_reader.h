// Reads a DXF file with dxflib: lines, arcs, circles, polylines with bulges, texts, and
// blocks expanded where they are inserted.
#pragma once

#include <stdexcept>
#include <string>

#include "kopa_host/drawing.h"

namespace kopa::tools {

// Thrown by ReadDxfFile for a drawing whose inserts place more than kopa-host takes.
struct DrawingTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fills `content`; returns an empty text on success, else why the file could not be read.
std::string ReadDxfFile(const std::string& path, DxfContent& content);

}  // namespace kopa::tools
