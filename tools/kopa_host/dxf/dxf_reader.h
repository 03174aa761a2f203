// Reads a DXF file with dxflib: lines, arcs, circles, polylines with bulges, ellipses,
// splines, texts, and blocks expanded where they are inserted, scaled from the drawing's
// units to millimetres. Every curve but a full circle
// becomes lines and arcs within the curve tolerance, in the drawing's coordinates.
#pragma once

#include <stdexcept>
#include <string>

#include "kopa_host/dxf/drawing.h"

namespace kopa::tools {

// Thrown by ReadDxfFile for a drawing whose blocks cannot be expanded: one defined twice, one
// that inserts itself, or inserts that place more than kopa-host takes.
struct DrawingRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DxfReadOptions {
    double curveTolerance = kDefaultCurveTolerance;
    std::string units;        // a unit of --units over the drawing's own; empty: its own
    bool takeHidden = false;  // figures on layers off or frozen, and invisible ones, taken
};

// Fills `content`; returns an empty text on success, else why the file could not be read.
std::string ReadDxfFile(const std::string& path, DxfContent& content,
                        const DxfReadOptions& options = {});

}  // namespace kopa::tools
