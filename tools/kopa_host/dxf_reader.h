// Reads a DXF file with dxflib: lines, arcs, circles, polylines with bulges, ellipses,
// splines, texts, and blocks expanded where they are inserted, scaled from the drawing's
// units to millimetres. Every curve but a full circle
// becomes lines and arcs within the curve tolerance, in the drawing's coordinates.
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
// `units` is a unit of --units that overrides the drawing's own, or empty.
std::string ReadDxfFile(const std::string& path, DxfContent& content,
                        double curveTolerance = kDefaultCurveTolerance,
                        const std::string& units = "");

}  // namespace kopa::tools
