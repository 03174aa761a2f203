/*
 * Works out where the contents of a block land. InsertTransforms makes one map for each cell of
 * the insertion's grid, row by row, and PlaceShape and PlaceText carry a copy of a shape or text
 * through such a map. PlaceShape returns nothing when the map would distort a circle, so its
 * caller must be ready for that.
 */
#include "kopa_host/block_placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kopa::tools {

std::size_t CellCount(const Insertion& insertion) {
    // Counts below 1 are read as 1. Each is widened before multiplying, so the product is not
    // computed in int.
    return static_cast<std::size_t>(std::max(insertion.columns, 1)) *
           static_cast<std::size_t>(std::max(insertion.rows, 1));
}

std::vector<Transform> InsertTransforms(const Insertion& insertion, Point basePoint) {
    // A scale of 0 would flatten the block, so it is read as 1.
    const double sx = insertion.scaleX == 0 ? 1 : insertion.scaleX;
    const double sy = insertion.scaleY == 0 ? 1 : insertion.scaleY;
    const int columns = std::max(insertion.columns, 1);
    const int rows = std::max(insertion.rows, 1);
    const Transform turn = Rotation(insertion.angleDegrees);
    std::vector<Transform> cells;
    cells.reserve(CellCount(insertion));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // The grid turns with the insertion but is not scaled: at 90 degrees a column spacing
            // of 10 steps 10 along y.
            const Point step =
                turn.Apply({column * insertion.columnSpacing, row * insertion.rowSpacing});
            // The base point moves to the origin first, so scaling and turning leave it there, and
            // it lands on the insertion point plus the cell's step.
            cells.push_back(
                Translation(-basePoint.x, -basePoint.y)
                    .Then(Scaling(sx, sy))
                    .Then(turn)
                    .Then(Translation(insertion.at.x + step.x, insertion.at.y + step.y)));
        }
    }
    return cells;
}

std::optional<Shape> PlaceShape(const Shape& shape, const Transform& transform) {
    Shape placed = shape;
    if (shape.kind == Shape::Kind::Line) {
        placed.from = transform.Apply(shape.from);
        placed.to = transform.Apply(shape.to);
        return placed;
    }
    const auto scale = transform.UniformScale();
    // Unequal scales would make an ellipse, which a centre and a radius cannot describe.
    if (!scale) return std::nullopt;
    placed.centre = transform.Apply(shape.centre);
    placed.radius = shape.radius * *scale;
    if (shape.kind == Shape::Kind::Arc) {
        auto at = [&](double degrees) {
            const double r = degrees * kPi / 180.0;
            return transform.Apply({shape.centre.x + shape.radius * std::cos(r),
                                    shape.centre.y + shape.radius * std::sin(r)});
        };
        // Reading the angles back from the mapped ends covers turning and mirroring alike.
        double start = DirectionDegrees(placed.centre, at(shape.startDegrees));
        double end = DirectionDegrees(placed.centre, at(shape.endDegrees));
        // Mirroring reverses the way an arc runs: with x negated, 0 to 90 becomes 180 to 90, and
        // the swap gives 90 to 180.
        if (transform.Determinant() < 0) std::swap(start, end);
        placed.startDegrees = start;
        placed.endDegrees = end;
    }
    return placed;
}

DrawingText PlaceText(const DrawingText& text, const Transform& transform) {
    DrawingText placed = text;
    placed.at = transform.Apply(text.at);
    placed.anchor = transform.Apply(text.anchor);
    const double radians = text.angleDegrees * kPi / 180.0;
    const Point origin = transform.Apply({0, 0});
    // The images of unit steps along and across the baseline; subtracting the mapped origin takes
    // out the shift. The height follows the step across, so Scaling(1, 2) doubles the height of
    // level text.
    const Point run = transform.Apply({std::cos(radians), std::sin(radians)});
    const Point up = transform.Apply({-std::sin(radians), std::cos(radians)});
    placed.angleDegrees = std::atan2(run.y - origin.y, run.x - origin.x) * 180.0 / kPi;
    placed.height = text.height * Distance(up, origin);
    return placed;
}

}  // namespace kopa::tools
