// Where the figures and texts of a block land where an INSERT places it: the block's base
// point on the insertion point, scaled, turned, and repeated over the cells of an array.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "curves/curve_fit.h"
#include "geometry/geometry.h"
#include "kopa_host/dxf/drawing.h"

namespace kopa::tools {

struct Insertion {
    Point at;
    double scaleX = 1;  // a scale of 0 counts as 1, as CAD programs read it
    double scaleY = 1;
    double angleDegrees = 0;
    int columns = 1;  // fewer than 1 counts as 1
    int rows = 1;
    double columnSpacing = 0;
    double rowSpacing = 0;
};

// How many cells the insert's array has: columns times rows, as InsertTransforms makes them.
std::size_t CellCount(const Insertion& insertion);

// One map from the block's coordinates into the insert's for every cell of the array, row
// by row. The spacing runs along the insert's turned axes.
std::vector<Transform> InsertTransforms(const Insertion& insertion, Point basePoint);

// An arc as a DXF file writes it, counter-clockwise from one direction to the other. Its
// directions are kept as written: a map that stretches it unevenly makes them the
// parameters of the ellipse it becomes.
struct WrittenArc {
    Point centre;
    double radius = 0;
    ArcDegrees degrees;
};

// The arc as a figure, its ends in its directions.
Shape ShapeOfArc(const WrittenArc& arc);

// The figure under the map; nothing for an arc or circle that it would make an ellipse. A
// mirroring map keeps arcs counter-clockwise by running them from their other end.
std::optional<Shape> PlaceShape(const Shape& shape, const Transform& transform);

// The ellipse under any map: an ellipse stays one, with its axes found anew when the map
// stretches unevenly, and its parameters shifted so that every point keeps its parameter's
// place (an arc stays the same stretch of the curve).
Ellipse PlaceEllipse(const Ellipse& ellipse, const Transform& transform);

// An arc or circle that the map stretches unevenly, as the ellipse it becomes: an arc by its
// directions, a circle (no directions) whole.
Ellipse StretchedArc(Point centre, double radius, std::optional<ArcDegrees> arc,
                     const Transform& transform);

// The spline under the map: its control points, fit points and tangents moved.
Spline PlaceSpline(const Spline& spline, const Transform& transform);

// The text under the map: its points moved, its angle turned, its height stretched as the
// map stretches the text's upward direction.
DrawingText PlaceText(const DrawingText& text, const Transform& transform);

}  // namespace kopa::tools
