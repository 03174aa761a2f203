// What lies near a point, looked up by a grid instead of among everything.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "geometry/geometry.h"

namespace kopa::tools {

// Boxes filed by the cells of a grid laid over them all, so that what may lie near a point
// is found among the boxes of its cell instead of among all: linear in the boxes where each
// covers a few cells. The cells are about as many as the boxes, and never smaller than
// `smallestCell`, the reach the boxes were widened by.
class BoxGrid {
  public:
    BoxGrid(const std::vector<Bounds>& boxes, double smallestCell) {
        for (const Bounds& box : boxes) {
            if (box.empty) continue;
            whole_.Add({box.minX, box.minY});
            whole_.Add({box.maxX, box.maxY});
        }
        const double count = static_cast<double>(std::max<std::size_t>(boxes.size(), 1));
        const double width = whole_.Width();
        const double height = whole_.Height();
        const double area = width * height;
        double cell = area > 0 ? std::sqrt(area / count) : std::max(width, height) / count;
        cell = std::max(cell, smallestCell);
        columns_ = CellsAlong(width, cell, count);
        rows_ = CellsAlong(height, cell, count);
        cellWidth_ = width / static_cast<double>(columns_);
        cellHeight_ = height / static_cast<double>(rows_);
        cells_.resize(columns_ * rows_);
        for (std::size_t item = 0; item < boxes.size(); ++item) {
            const Bounds& box = boxes[item];
            if (box.empty) continue;
            const std::size_t lastColumn = Column(box.maxX);
            const std::size_t lastRow = Row(box.maxY);
            for (std::size_t row = Row(box.minY); row <= lastRow; ++row) {
                for (std::size_t column = Column(box.minX); column <= lastColumn; ++column) {
                    cells_[row * columns_ + column].push_back(static_cast<int>(item));
                }
            }
        }
    }

    // The boxes of the cell that holds p, in the order they were given: every box that
    // holds p is among them.
    const std::vector<int>& Near(Point p) const {
        static const std::vector<int> kNone;
        if (whole_.empty || p.x < whole_.minX || p.x > whole_.maxX || p.y < whole_.minY ||
            p.y > whole_.maxY) {
            return kNone;
        }
        return cells_[Row(p.y) * columns_ + Column(p.x)];
    }

  private:
    // At most as many cells along one side as there are boxes, and not so many that the
    // whole grid outgrows a few cells a box.
    static std::size_t CellsAlong(double length, double cell, double count) {
        if (!(length > 0)) return 1;
        const double cells = std::ceil(length / cell);
        return static_cast<std::size_t>(std::clamp(cells, 1.0, std::ceil(4 * count)));
    }
    static std::size_t Index(double offset, double size, std::size_t cells) {
        if (!(size > 0) || !(offset > 0)) return 0;
        return std::min(static_cast<std::size_t>(offset / size), cells - 1);
    }
    std::size_t Column(double x) const { return Index(x - whole_.minX, cellWidth_, columns_); }
    std::size_t Row(double y) const { return Index(y - whole_.minY, cellHeight_, rows_); }

    Bounds whole_;
    std::size_t columns_ = 1;
    std::size_t rows_ = 1;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    std::vector<std::vector<int>> cells_;
};

// The box grown by `reach` on every side.
inline Bounds Widened(Bounds box, double reach) {
    if (box.empty) return box;
    box.minX -= reach;
    box.minY -= reach;
    box.maxX += reach;
    box.maxY += reach;
    return box;
}

}  // namespace kopa::tools
