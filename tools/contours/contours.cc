#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include "contours/box_grid.h"
#include "contours/contour_order.h"
#include "contours/end_matching.h"
#include "contours/piece_geometry.h"

namespace kopa::tools {

namespace {

struct Walk {
    std::vector<int> pieces;     // input indices, in path order
    std::vector<bool> reversed;  // run from end to start
    bool closed = false;
    int firstEnd = 0;  // the end the path enters its first piece by
    int lastEnd = 0;   // the end it leaves its last piece by
};

Walk WalkFrom(int end, const std::vector<int>& partner, std::vector<bool>& used) {
    Walk walk;
    walk.firstEnd = end;
    while (!used[end / 2]) {
        used[end / 2] = true;
        walk.pieces.push_back(end / 2);
        walk.reversed.push_back(end % 2 == 1);
        walk.lastEnd = end ^ 1;
        if (partner[walk.lastEnd] < 0) return walk;
        end = partner[walk.lastEnd];
    }
    walk.closed = true;
    return walk;
}

// The contour runs the way its first piece in the drawing was drawn; a closed one begins
// with that piece.
void FollowTheDrawing(Walk& walk) {
    const auto first = std::min_element(walk.pieces.begin(), walk.pieces.end());
    const std::size_t at = static_cast<std::size_t>(first - walk.pieces.begin());
    if (walk.reversed[at]) {
        std::reverse(walk.pieces.begin(), walk.pieces.end());
        std::reverse(walk.reversed.begin(), walk.reversed.end());
        walk.reversed.flip();
        std::swap(walk.firstEnd, walk.lastEnd);
    }
    if (walk.closed) {
        const auto begin = std::min_element(walk.pieces.begin(), walk.pieces.end());
        const auto offset = begin - walk.pieces.begin();
        std::rotate(walk.pieces.begin(), begin, walk.pieces.end());
        std::rotate(walk.reversed.begin(), walk.reversed.begin() + offset, walk.reversed.end());
    }
}

// Whether the inner contour lies inside the closed outer one, judged at a point of it that
// is not on the outer contour.
bool LiesInside(const Contour& inner, const Contour& outer, double tolerance) {
    // Once a probe is found on the outer contour, its pieces near the next probes are looked
    // up in a grid of their boxes: contours drawn over each other would otherwise cost the
    // product of their lengths.
    std::optional<BoxGrid> grid;
    auto onOuter = [&](Point probe) {
        if (!grid) return NearestOn(outer, probe).point.distance <= tolerance;
        const std::vector<int>& near = grid->Near(probe);
        return std::any_of(near.begin(), near.end(), [&](int k) {
            return NearestOnPiece(outer.pieces[static_cast<std::size_t>(k)], probe).distance <=
                   tolerance;
        });
    };
    for (const Piece& piece : inner.pieces) {
        const Point probe = Midpoint(piece);
        if (!onOuter(probe)) return ContainsPoint(outer, probe);
        if (!grid) {
            std::vector<Bounds> boxes;
            for (const Piece& wall : outer.pieces) {
                boxes.push_back(Widened(PieceBounds(wall), tolerance));
            }
            grid.emplace(boxes, tolerance);
        }
    }
    return false;
}

void Nest(std::vector<Contour>& contours, double tolerance) {
    std::vector<double> area(contours.size(), 0.0);
    std::vector<Bounds> bounds(contours.size());
    std::vector<Bounds> closedBounds(contours.size());  // widened by the tolerance
    for (std::size_t i = 0; i < contours.size(); ++i) {
        bounds[i] = ContourBounds(contours[i]);
        if (!contours[i].closed) continue;
        area[i] = std::fabs(SignedArea(contours[i]));
        closedBounds[i] = Widened(bounds[i], tolerance);
    }
    // A contour that encloses another holds the other's lowest corner in its widened box.
    const BoxGrid closed(closedBounds, tolerance);
    for (std::size_t i = 0; i < contours.size(); ++i) {
        // The parent is the smallest contour that holds this one, the first of equals.
        std::vector<int> candidates = closed.Near({bounds[i].minX, bounds[i].minY});
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](int a, int b) { return area[a] < area[b]; });
        int parent = -1;
        for (int j : candidates) {
            // Only a larger contour can hold another: two that overlap never hold each other.
            if (j == static_cast<int>(i) || !(area[j] > area[i])) continue;
            if (!Encloses(bounds[j], bounds[i], tolerance)) continue;
            if (LiesInside(contours[i], contours[j], tolerance)) {
                parent = j;
                break;
            }
        }
        contours[i].parent = parent;
    }
    // Parents are larger than their children, so taking the contours from the largest down
    // finds every parent's depth first.
    std::vector<std::size_t> bySize(contours.size());
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&](std::size_t a, std::size_t b) { return area[a] > area[b]; });
    for (std::size_t i : bySize) {
        const int parent = contours[i].parent;
        contours[i].depth = parent < 0 ? 0 : contours[parent].depth + 1;
    }
}

}  // namespace

ContourSet FindContours(const std::vector<Piece>& input, double tolerance) {
    EndMatch match = MatchEnds(input, tolerance);
    const std::vector<Piece>& pieces = match.pieces;
    const std::vector<int>& partner = match.partner;
    const std::vector<std::size_t>& meeting = match.meeting;
    const int ends = static_cast<int>(pieces.size() * 2);

    std::vector<Walk> walks;
    std::vector<bool> used(pieces.size(), false);
    for (int end = 0; end < ends; ++end) {
        if (partner[end] < 0 && !used[end / 2]) walks.push_back(WalkFrom(end, partner, used));
    }
    for (int piece = 0; piece < static_cast<int>(pieces.size()); ++piece) {
        if (!used[piece]) walks.push_back(WalkFrom(2 * piece, partner, used));
    }
    for (Walk& walk : walks) FollowTheDrawing(walk);
    std::sort(walks.begin(), walks.end(), [](const Walk& a, const Walk& b) {
        return *std::min_element(a.pieces.begin(), a.pieces.end()) <
               *std::min_element(b.pieces.begin(), b.pieces.end());
    });

    ContourSet set;
    for (const Walk& walk : walks) {
        Contour contour;
        for (std::size_t i = 0; i < walk.pieces.size(); ++i) {
            const Piece& piece = pieces[walk.pieces[i]];
            contour.pieces.push_back(walk.reversed[i] ? Reversed(piece) : piece);
        }
        contour.closed = walk.closed;
        contour.startIsFree = !walk.closed && meeting[walk.firstEnd] == 1;
        contour.endIsFree = !walk.closed && meeting[walk.lastEnd] == 1;
        set.contours.push_back(std::move(contour));
    }
    Nest(set.contours, tolerance);
    return set;
}

double SignedArea(const Contour& contour) {
    double area = 0;
    for (const Piece& piece : contour.pieces) {
        area += (piece.start.x * piece.end.y - piece.end.x * piece.start.y) / 2;
        if (piece.kind == Piece::Kind::Arc) {
            // The circular segment between the chord and the arc.
            const double angle = SweepRadians(piece, EqualEnds::FullTurn);
            const double segment = piece.radius * piece.radius / 2 * (angle - std::sin(angle));
            area += piece.clockwise ? -segment : segment;
        }
    }
    return area;
}

bool ContainsPoint(const Contour& contour, Point p) {
    bool inside = false;
    // Crossings of the ray from p towards +x with a stretch from a to b along which y only
    // rises or only falls; xAt gives the stretch's x at the ray's height.
    auto cross = [&](Point a, Point b, auto xAt) {
        if ((a.y > p.y) != (b.y > p.y) && xAt() > p.x) inside = !inside;
    };
    for (const Piece& piece : contour.pieces) {
        if (piece.kind == Piece::Kind::Line) {
            cross(piece.start, piece.end, [&] {
                return piece.start.x + (p.y - piece.start.y) * (piece.end.x - piece.start.x) /
                                           (piece.end.y - piece.start.y);
            });
            continue;
        }
        // The arc taken counter-clockwise, cut where it turns in y (at 90 and 270 degrees).
        const Point start = piece.clockwise ? piece.end : piece.start;
        const Point end = piece.clockwise ? piece.start : piece.end;
        const double from = DirectionDegrees(piece.centre, start);
        const double to = from + SweepRadians(piece, EqualEnds::FullTurn) / kRadiansPerDegree;
        const double halfWidth = std::sqrt(std::fmax(
            0.0, piece.radius * piece.radius - (p.y - piece.centre.y) * (p.y - piece.centre.y)));
        double low = from;
        Point lowPoint = start;
        for (double turn = std::floor((from - 90.0) / 180.0) * 180.0 + 270.0; low < to;
             turn += 180.0) {
            const double high = std::fmin(turn, to);
            const Point highPoint = high == to ? end : Along(piece.centre, piece.radius, high);
            const bool rightHalf = std::cos((low + high) / 2 * kRadiansPerDegree) >= 0;
            cross(lowPoint, highPoint, [&] {
                return rightHalf ? piece.centre.x + halfWidth : piece.centre.x - halfWidth;
            });
            low = high;
            lowPoint = highPoint;
        }
    }
    return inside;
}

}  // namespace kopa::tools
