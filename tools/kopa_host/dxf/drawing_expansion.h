// The drawing as its entities were written, expanded: blocks placed where they are
// inserted, attributes resolved through layers and inserts, hidden entities counted, every
// figure scaled to millimetres and every curve but a full circle fitted where it lands.
#pragma once

#include <stdexcept>
#include <string>

#include "kopa_host/dxf/drawing.h"
#include "kopa_host/dxf/raw_drawing.h"

namespace kopa::tools {

// Thrown for a drawing whose blocks cannot be expanded: one defined twice, one that inserts
// itself, or inserts that place more than kopa-host takes.
struct DrawingRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DxfReadOptions {
    double curveTolerance = kDefaultCurveTolerance;
    std::string units;        // a unit of --units over the drawing's own; empty: its own
    bool takeHidden = false;  // figures on layers off or frozen, and invisible ones, taken
};

// Adds the expanded figures and texts, the scale and what was left out to `content`.
void ExpandDrawing(const RawDrawing& raw, const DxfReadOptions& options, DxfContent& content);

}  // namespace kopa::tools
