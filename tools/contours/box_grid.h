// What lies near a point, looked up by a grid instead of among everything.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numeric>
#include <vector>

#include "geometry/geometry.h"

namespace kopa::tools {

// Boxes filed by the cells of a grid laid over them all, so that what may lie near a point
// is found among the boxes of its cell instead of among all: linear in the boxes where each
// covers a few cells. The cells are about as many as the boxes, and never smaller than
// `smallestCell`, the reach the boxes were widened by. A crowded cell (the boxes bunched in
// a corner of a wide drawing, the rest far away) files its boxes again in a grid of its own,
// where that parts them without filing each many times over.
class BoxGrid {
  public:
    BoxGrid(const std::vector<Bounds>& boxes, double smallestCell) {
        std::vector<int> items(boxes.size());
        std::iota(items.begin(), items.end(), 0);
        File(boxes, items, smallestCell, 0);
    }

    // The boxes of the cell that holds p, in the order they were given: every box that
    // holds p is among them.
    const std::vector<int>& Near(Point p) const {
        static const std::vector<int> kNone;
        if (whole_.empty || p.x < whole_.minX || p.x > whole_.maxX || p.y < whole_.minY ||
            p.y > whole_.maxY) {
            return kNone;
        }
        const std::size_t cell = Row(p.y) * columns_ + Column(p.x);
        return finer_[cell] ? finer_[cell]->Near(p) : cells_[cell];
    }

  private:
    BoxGrid() = default;

    void File(const std::vector<Bounds>& boxes, const std::vector<int>& items, double smallestCell,
              int depth) {
        for (int item : items) {
            const Bounds& box = boxes[static_cast<std::size_t>(item)];
            if (box.empty) continue;
            whole_.Add({box.minX, box.minY});
            whole_.Add({box.maxX, box.maxY});
        }
        const double count = static_cast<double>(std::max<std::size_t>(items.size(), 1));
        const double cell = CellSize(whole_, count, smallestCell);
        const double width = whole_.Width();
        const double height = whole_.Height();
        columns_ = CellsAlong(width, cell, count);
        rows_ = CellsAlong(height, cell, count);
        cellWidth_ = width / static_cast<double>(columns_);
        cellHeight_ = height / static_cast<double>(rows_);
        cells_.resize(columns_ * rows_);
        finer_.resize(cells_.size());
        for (int item : items) {
            const Bounds& box = boxes[static_cast<std::size_t>(item)];
            if (box.empty) continue;
            const std::size_t lastColumn = Column(box.maxX);
            const std::size_t lastRow = Row(box.maxY);
            for (std::size_t row = Row(box.minY); row <= lastRow; ++row) {
                for (std::size_t column = Column(box.minX); column <= lastColumn; ++column) {
                    cells_[row * columns_ + column].push_back(item);
                }
            }
        }
        if (depth >= kMaxFinerDepth) return;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (cells_[i].size() <= kCrowdedCell || !Parts(boxes, cells_[i], smallestCell))
                continue;
            finer_[i] = std::unique_ptr<BoxGrid>(new BoxGrid());
            finer_[i]->File(boxes, cells_[i], smallestCell, depth + 1);
        }
    }

    static double CellSize(const Bounds& whole, double count, double smallestCell) {
        const double width = whole.Width();
        const double height = whole.Height();
        const double area = width * height;
        const double cell = area > 0 ? std::sqrt(area / count) : std::max(width, height) / count;
        return std::max(cell, smallestCell);
    }

    // Whether a grid of these boxes alone parts them: its cells narrower than the boxes'
    // extent, and every box filed in few of them.
    static bool Parts(const std::vector<Bounds>& boxes, const std::vector<int>& items,
                      double smallestCell) {
        Bounds whole;
        for (int item : items) {
            const Bounds& box = boxes[static_cast<std::size_t>(item)];
            whole.Add({box.minX, box.minY});
            whole.Add({box.maxX, box.maxY});
        }
        const double count = static_cast<double>(items.size());
        const double cell = CellSize(whole, count, smallestCell);
        if (!(cell < std::max(whole.Width(), whole.Height()))) return false;
        double filed = 0;
        for (int item : items) {
            const Bounds& box = boxes[static_cast<std::size_t>(item)];
            filed += (std::floor(box.Width() / cell) + 1) * (std::floor(box.Height() / cell) + 1);
        }
        return filed <= kFilingsPerBox * count;
    }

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

    // A cell of more boxes than this is filed again, in a grid within a grid within a grid at
    // most, each filing a box in a few of its cells: the whole stays linear in the boxes.
    static constexpr std::size_t kCrowdedCell = 32;
    static constexpr int kMaxFinerDepth = 3;
    static constexpr double kFilingsPerBox = 4;

    Bounds whole_;
    std::size_t columns_ = 1;
    std::size_t rows_ = 1;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    std::vector<std::vector<int>> cells_;
    std::vector<std::unique_ptr<BoxGrid>> finer_;  // for a crowded cell, or null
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
