/*
 * Answers distance questions over many segments with a tree of bounding boxes, so that whole
 * groups can be settled without measuring each segment. Build splits the segments until at most
 * kLeafSize share a node; Nearer and Nearest walk down from the root with their own stack and drop
 * boxes that lie too far away. Building reorders `order_` and not the segments, so Nearest can
 * hand out indices into the input.
 */
#include "contours/segment_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "contours/piece_geometry.h"

namespace kopa::tools {

namespace {

// Squared, as the searches compare them: numbers stay far below the square root of the
// largest double (see Computable).
double SquaredDistanceToBounds(const Bounds& bounds, Point p) {
    // Each gap is zero where p lies within the box's span. For a box from (0, 0) to (4, 2) and p
    // at (7, 6) the gaps are 3 and 4, which gives 25.
    const double dx = std::max({bounds.minX - p.x, 0.0, p.x - bounds.maxX});
    const double dy = std::max({bounds.minY - p.y, 0.0, p.y - bounds.maxY});
    return dx * dx + dy * dy;
}

Bounds Union(const Bounds& a, const Bounds& b) {
    if (a.empty) return b;
    if (b.empty) return a;
    Bounds both = a;
    both.minX = std::min(a.minX, b.minX);
    both.minY = std::min(a.minY, b.minY);
    both.maxX = std::max(a.maxX, b.maxX);
    both.maxY = std::max(a.maxY, b.maxY);
    return both;
}

double SquaredDistanceToFarthestCorner(const Bounds& bounds, Point p) {
    const double dx = std::max(std::fabs(p.x - bounds.minX), std::fabs(p.x - bounds.maxX));
    const double dy = std::max(std::fabs(p.y - bounds.minY), std::fabs(p.y - bounds.maxY));
    return dx * dx + dy * dy;
}

}  // namespace

Bounds SegmentBounds(const Segment& segment) {
    Piece piece;
    static_cast<Segment&>(piece) = segment;
    return PieceBounds(piece);
}

// A gap equal to the margin does not count as apart: with a margin of 1, boxes that overlap in y
// are not apart when one ends at x = 2 and the other starts at x = 3.
bool BoundsApart(const Bounds& a, const Bounds& b, double margin) {
    return a.maxX + margin < b.minX || b.maxX + margin < a.minX || a.maxY + margin < b.minY ||
           b.maxY + margin < a.minY;
}

double DistanceToSegment(const Segment& segment, Point p) {
    Piece piece;
    static_cast<Segment&>(piece) = segment;
    return NearestOnPiece(piece, p).distance;
}

SegmentTree::SegmentTree(std::vector<Segment> segments) : segments_(std::move(segments)) {
    for (const Segment& segment : segments_) bounds_.push_back(SegmentBounds(segment));
    Build();
}

// `boxes` must hold one box for each segment, in the same order, and each must contain its
// segment, since the searches discard a whole node by its box alone.
SegmentTree::SegmentTree(std::vector<Segment> segments, std::vector<Bounds> boxes)
    : segments_(std::move(segments)), bounds_(std::move(boxes)) {
    Build();
}

void SegmentTree::Build() {
    // The sums of opposite edges are twice the centres; they are only compared with each other, so
    // halving is not needed.
    for (const Bounds& box : bounds_)
        centres_.push_back({box.minX + box.maxX, box.minY + box.maxY});
    order_.resize(segments_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    if (segments_.empty()) return;
    nodes_.reserve(4 * segments_.size() / kLeafSize + 1);
    nodes_.emplace_back();
    Build(0, 0, segments_.size());
}

// An empty tree or a limit that is not above zero gives false. The test is strict: a segment
// exactly at the limit is not nearer.
bool SegmentTree::Nearer(Point p, double limit) const {
    if (nodes_.empty() || !(limit > 0)) return false;
    const double squaredLimit = limit * limit;
    std::vector<std::size_t> waiting = {0};
    while (!waiting.empty()) {
        const Node& node = nodes_[waiting.back()];
        waiting.pop_back();
        if (SquaredDistanceToBounds(node.bounds, p) >= squaredLimit) continue;
        // A box whose farthest corner is nearer than the limit holds only nearer segments.
        if (SquaredDistanceToFarthestCorner(node.bounds, p) < squaredLimit) return true;
        if (node.first == kLeaf) {
            for (std::size_t k = node.begin; k < node.end; ++k) {
                if (DistanceToSegment(segments_[order_[k]], p) < limit) return true;
            }
            continue;
        }
        waiting.push_back(node.first);
        waiting.push_back(node.first + 1);
    }
    return false;
}

std::pair<std::size_t, double> SegmentTree::Nearest(Point p) const {
    std::pair<std::size_t, double> best{0, std::numeric_limits<double>::infinity()};
    if (nodes_.empty()) return best;
    std::vector<std::size_t> waiting = {0};
    while (!waiting.empty()) {
        const Node& node = nodes_[waiting.back()];
        waiting.pop_back();
        // Once something at distance 3 is found, a box whose squared distance is 9 or more is
        // skipped with everything under it.
        if (SquaredDistanceToBounds(node.bounds, p) >= best.second * best.second) continue;
        if (node.first == kLeaf) {
            for (std::size_t k = node.begin; k < node.end; ++k) {
                const double distance = DistanceToSegment(segments_[order_[k]], p);
                if (distance < best.second) best = {order_[k], distance};
            }
            continue;
        }
        PushNearerLast(waiting, node, p);
    }
    return best;
}

// The stack is popped from the back, so the nearer child goes on last and is searched first; that
// tends to shrink the best distance early and rule out more boxes.
void SegmentTree::PushNearerLast(std::vector<std::size_t>& waiting, const Node& node,
                                 Point p) const {
    const bool firstNearer = SquaredDistanceToBounds(nodes_[node.first].bounds, p) <
                             SquaredDistanceToBounds(nodes_[node.first + 1].bounds, p);
    waiting.push_back(firstNearer ? node.first + 1 : node.first);
    waiting.push_back(firstNearer ? node.first : node.first + 1);
}

void SegmentTree::Build(std::size_t slot, std::size_t begin, std::size_t end) {
    nodes_[slot].begin = begin;
    nodes_[slot].end = end;
    if (end - begin <= kLeafSize) {
        Bounds bounds = bounds_[order_[begin]];
        for (std::size_t k = begin + 1; k < end; ++k) bounds = Union(bounds, bounds_[order_[k]]);
        nodes_[slot].bounds = bounds;
        return;
    }
    // Split at the median along the longer side of the centres' spread.
    Point low = centres_[order_[begin]];
    Point high = low;
    for (std::size_t k = begin + 1; k < end; ++k) {
        const Point c = centres_[order_[k]];
        low = {std::min(low.x, c.x), std::min(low.y, c.y)};
        high = {std::max(high.x, c.x), std::max(high.y, c.y)};
    }
    const bool alongX = high.x - low.x >= high.y - low.y;
    // Splitting by count and not by position leaves both parts filled even where all centres
    // coincide, so the recursion ends: 0 to 11 becomes 0 to 5 and 5 to 11.
    const std::size_t middle = begin + (end - begin) / 2;
    std::nth_element(
        order_.begin() + static_cast<std::ptrdiff_t>(begin),
        order_.begin() + static_cast<std::ptrdiff_t>(middle),
        order_.begin() + static_cast<std::ptrdiff_t>(end), [&](std::size_t a, std::size_t b) {
            return alongX ? centres_[a].x < centres_[b].x : centres_[a].y < centres_[b].y;
        });
    // The children side by side, so that one index names both.
    const std::size_t first = nodes_.size();
    nodes_.emplace_back();
    nodes_.emplace_back();
    // Written through the index and not a held reference, because adding nodes may move the whole
    // vector.
    nodes_[slot].first = first;
    Build(first, begin, middle);
    Build(first + 1, middle, end);
    // The parent's box can only be formed here, after both calls have filled in the children's.
    nodes_[slot].bounds = Union(nodes_[first].bounds, nodes_[first + 1].bounds);
}

}  // namespace kopa::tools
