// Reads a DXF file with dxflib: lines, arcs, circles, polylines with bulges, ellipses,
// splines, texts, and blocks expanded where they are inserted. Every curve but a full circle
// becomes lines and arcs within the curve tolerance, in the drawing's coordinates.
#pragma once

#include <stdexcept>
#include <string>

#include "kopa_host/drawing.h"

namespace kopa::tools {

// Thrown by ReadDxfFile for a drawing whose blocks cannot be expanded: one defined twice, one
// that inserts itself, or inserts that place more than kopa-host takes.
struct DrawingRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fills `content`; returns an empty text on success, else why the file could not be read.
std::string ReadDxfFile(const std::string& path, DxfContent& content,
                        double curveTolerance = kDefaultCurveTolerance);

}  // namespace kopa::tools
