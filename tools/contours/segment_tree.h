// Segments in a tree of bounds: which lie near a point or a box is found by looking at the few
// near it, however many there are.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/segment.h"

namespace kopa::tools {

Bounds SegmentBounds(const Segment& segment);
// Whether the boxes stay more than `margin` apart along x or y.
bool BoundsApart(const Bounds& a, const Bounds& b, double margin);
// The distance of the point from the nearest point of the segment.
double DistanceToSegment(const Segment& segment, Point p);

class SegmentTree {
  public:
    explicit SegmentTree(std::vector<Segment> segments);
    // With boxes of the caller's own (widened, say) in place of the segments' bounds; each
    // holds its segment.
    SegmentTree(std::vector<Segment> segments, std::vector<Bounds> boxes);

    // Whether a segment lies nearer the point than the limit.
    bool Nearer(Point p, double limit) const;
    // The segment nearest the point, and its distance; the first of equally near ones.
    std::pair<std::size_t, double> Nearest(Point p) const;

    const Segment& operator[](std::size_t index) const { return segments_[index]; }
    std::size_t size() const { return segments_.size(); }
    const Bounds& BoundsOf(std::size_t index) const { return bounds_[index]; }

    // Calls `visit` with every segment whose box comes within `margin` of the box, until it
    // returns false.
    template <typename Visit>
    void ForEachNear(const Bounds& box, double margin, Visit visit) const {
        if (nodes_.empty()) return;
        std::vector<std::size_t> waiting = {0};
        while (!waiting.empty()) {
            const Node& node = nodes_[waiting.back()];
            waiting.pop_back();
            if (BoundsApart(node.bounds, box, margin)) continue;
            if (node.first == kLeaf) {
                for (std::size_t k = node.begin; k < node.end; ++k) {
                    if (!BoundsApart(bounds_[order_[k]], box, margin) && !visit(order_[k])) {
                        return;
                    }
                }
                continue;
            }
            waiting.push_back(node.first);
            waiting.push_back(node.first + 1);
        }
    }

  private:
    static constexpr std::size_t kLeaf = 0;  // the root is never a child
    static constexpr std::size_t kLeafSize = 4;
    struct Node {
        Bounds bounds;
        std::size_t first = kLeaf;  // its two children, first and first + 1
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // The children of a node, the nearer last, to be looked at first.
    void PushNearerLast(std::vector<std::size_t>& waiting, const Node& node, Point p) const;
    void Build();
    void Build(std::size_t slot, std::size_t begin, std::size_t end);

    std::vector<Segment> segments_;
    std::vector<Bounds> bounds_;
    std::vector<Point> centres_;  // twice the boxes' centres
    std::vector<std::size_t> order_;
    std::vector<Node> nodes_;
};

}  // namespace kopa::tools
