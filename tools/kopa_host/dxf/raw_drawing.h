// A DXF drawing as its entities are written, before blocks are expanded, attributes
// resolved and curves fitted: what the reader collects from dxflib and the expansion
// takes, so that the expansion is tested without a file.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "curves/curve_fit.h"
#include "kopa_host/dxf/block_placement.h"
#include "kopa_host/dxf/drawing.h"
#include "kopa_host/dxf/drawing_units.h"

namespace kopa::tools {

// Attributes as written on an entity, before BYLAYER and BYBLOCK are resolved.
struct WrittenAttributes {
    std::string layer;
    int colour = 256;
    std::string lineType = "BYLAYER";
    bool paperSpace = false;
    bool invisible = false;
};

struct InsertItem {
    std::string block;  // the block's name as the insert spells it
    Insertion insertion;
};

struct PolylineItem {
    std::vector<PolylineVertex> vertices;
    bool closed = false;
};

// A POINT entity: a mark, never a figure cut.
struct DrawnPoint {
    Point at;
};

struct Item {
    WrittenAttributes attributes;
    // Lines and circles as figures already; an arc by its directions (WrittenArc).
    std::variant<Shape, WrittenArc, DrawingText, InsertItem, PolylineItem, Ellipse, Spline,
                 DrawnPoint>
        what;
    // Entities in object coordinates with the extrusion (0, 0, -1) are mirrored in x.
    bool mirrored = false;
    const char* entity = "";  // the curves' entity name, for their faults
};

// A layer's values that its entities take BYLAYER, and whether it hides them.
struct Layer {
    int colour = 7;
    std::string lineType = "CONTINUOUS";
    bool off = false;
    bool frozen = false;
};

struct Block {
    std::string name;  // as its first definition spells it
    Point basePoint;
    std::vector<Item> items;
    std::vector<std::size_t> definitionLines;
};

struct RawDrawing {
    DrawingUnits units;
    std::map<std::string, int> blockUnits;  // block name → insert units of its record
    std::map<std::string, Layer> layers;    // upper-case name → its values
    std::map<std::string, Block> blocks;    // upper-case name → its definition
    std::vector<Item> topLevel;
};

}  // namespace kopa::tools
