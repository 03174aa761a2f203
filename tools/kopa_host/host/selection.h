// What of a drawing kopa-host hands over. In JW_CAD the user selects the elements to convert;
// a DXF drawing holds borders, dimensions, title blocks and notes beside the part, so the
// user selects layers and colours here, and the listing tells what there is to select.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kopa_host/dxf/drawing.h"
#include "kopa_host/host/machining_info_check.h"

namespace kopa::tools {

struct Selection {
    std::set<std::string> layers;  // upper case; none: every layer
    std::set<int> colours;         // none: every colour
};

// The figures and texts a selection leaves out.
struct LeftOutBySelection {
    std::size_t figures = 0;
    double length = 0;
    std::size_t texts = 0;
    std::vector<std::string> layers;  // the layers they lie on, as the drawing names them
};

// Removes from the content what the selection leaves out. The texts of the depth layer stay
// whatever their colour: they say how deep the selected contours are cut. Returns an error
// when the drawing has nothing on a layer or in a colour the selection names.
std::optional<std::string> ApplySelection(const Selection& selection, const std::string& depthLayer,
                                          DxfContent& content, LeftOutBySelection& leftOut);

// The length of a figure along its curve.
double ShapeLength(const Shape& shape);

// The colours, or the layers with --pen-from layer, that become each pen.
PenSources SourcesOfPens(const DxfContent& content, const MappingOptions& mapping);

// The entities that the reader did not take, in one sentence ("3 HATCH, 1 POINT").
std::string LeftOutEntities(const DxfContent& content);

// The hidden entities left out, in one sentence ("2 entities on layer CONSTRUCTION (off),
// 1 invisible entity on layer 0").
std::string HiddenEntities(const DxfContent& content);

// What --list shows of a drawing, line by line.
struct Listing {
    const DxfContent* whole = nullptr;     // as read
    const DxfContent* selected = nullptr;  // what the selection hands over
    const Selection* selection = nullptr;
    const MappingOptions* mapping = nullptr;  // its depth layer too
    std::size_t elements = 0;                 // as kopa-host writes them
    std::size_t elementLimit = 0;             // of the converter that would read them
    std::size_t contours = 0;
    std::vector<std::string> leftOut;        // of the path, besides the entities not taken
    std::vector<std::string> problems;       // why it could not be handed over as it stands
    std::vector<std::string> information;    // what is so on purpose, no fault
    std::vector<std::string> sectionAdvice;  // pens the machining information file lacks
};
std::vector<std::string> ListDrawing(const Listing& listing);

}  // namespace kopa::tools
