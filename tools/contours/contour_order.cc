#include "contours/contour_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <utility>

namespace kopa::tools {

namespace {

constexpr double kRadiansPerDegree = kPi / 180.0;
// A near miss lies beyond the joining window but within this many tolerances.
constexpr double kNearMissReach = 10.0;
// Moves that gain less than this (millimetres of rapid travel) are not worth a change; nor
// are gains below so many steps of a double at the drawing's coordinates, which are the
// rounding of the distances: taken, such moves could undo each other without end.
constexpr double kSmallestGain = 1e-9;
constexpr double kGainRoundingSteps = 64;
// A closed contour's entry that moves by less than a thousandth of a millimetre (the
// program's resolution) changes no choice of the tour.
constexpr double kEntryShift = 1e-3;
// The tour search looks for moves among this many nearest contours of each. Its moves are
// budgeted per contour, so that its work grows with the drawing and never beyond: the first
// descent may try several times the moves it takes on scattered contours (about 300 per
// contour), so that it ends when a round finds no gain; the kicks that follow take their own
// budget, which on 30 contours is what a millisecond allows.
constexpr std::size_t kNeighbours = 8;
constexpr std::int64_t kDescentMovesPerContour = 2'000;
constexpr std::int64_t kKickMovesPerContour = 1'500;
// Kicks out of a local optimum over stretches of at most so many contours, until so many in
// a row have found nothing shorter.
constexpr std::size_t kKickStretch = 30;
constexpr int kFruitlessKicks = 30;

Point Minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

Point Unit(Point v) {
    const double length = std::hypot(v.x, v.y);
    return length > 0 ? Point{v.x / length, v.y / length} : Point{};
}

Point Along(Point centre, double radius, double degrees) {
    const double radians = degrees * kRadiansPerDegree;
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

// The point of the arc `sweep` degrees on from its start, the way it runs.
Point ArcPointAfter(const Piece& arc, double sweep) {
    const double start = DirectionDegrees(arc.centre, arc.from);
    return Along(arc.centre, arc.radius, arc.clockwise ? start - sweep : start + sweep);
}

// The converter compares single-precision coordinates: a pair that misses the window by no
// more than a few float steps may still meet there.
bool MightMeet(Point a, Point b, double tolerance) {
    const double largest =
        std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), 1.0});
    return MeetWithin(a, b, tolerance + std::ldexp(largest, -21));
}

std::pair<Piece, Piece> SplitAt(const Piece& piece, Point at) {
    Piece first = piece;
    Piece second = piece;
    first.to = at;
    second.from = at;
    return {first, second};
}

Point Midpoint(const Piece& piece) {
    if (piece.kind == Piece::Kind::Arc) return ArcPointAfter(piece, SweepDegrees(piece) / 2);
    return {(piece.from.x + piece.to.x) / 2, (piece.from.y + piece.to.y) / 2};
}

struct NearestPoint {
    Point at;
    double distance = 0;
};

NearestPoint NearestOnPiece(const Piece& piece, Point p) {
    if (piece.kind == Piece::Kind::Line) {
        const Point run = Minus(piece.to, piece.from);
        const double lengthSquared = Dot(run, run);
        const double share =
            lengthSquared > 0 ? std::clamp(Dot(Minus(p, piece.from), run) / lengthSquared, 0.0, 1.0)
                              : 0.0;
        const Point at = share == 0.0 ? piece.from
                         : share == 1.0
                             ? piece.to
                             : Point{piece.from.x + share * run.x, piece.from.y + share * run.y};
        return {at, Distance(at, p)};
    }
    NearestPoint best{piece.from, Distance(piece.from, p)};
    if (const double toEnd = Distance(piece.to, p); toEnd < best.distance) {
        best = {piece.to, toEnd};
    }
    if (Distance(p, piece.centre) > 0 &&
        ArcSweepDegrees(piece.centre, piece.from, p, piece.clockwise) < SweepDegrees(piece)) {
        const Point at = Along(piece.centre, piece.radius, DirectionDegrees(piece.centre, p));
        if (const double radial = Distance(at, p); radial < best.distance) best = {at, radial};
    }
    return best;
}

struct NearestOnContour {
    std::size_t piece = 0;
    NearestPoint point;
};

NearestOnContour NearestOn(const Contour& contour, Point p) {
    NearestOnContour best;
    best.point.distance = HUGE_VAL;
    for (std::size_t i = 0; i < contour.pieces.size(); ++i) {
        const NearestPoint candidate = NearestOnPiece(contour.pieces[i], p);
        if (candidate.distance < best.point.distance) best = {i, candidate};
    }
    return best;
}

// The direction in which the piece leaves one of its ends.
Point Leaving(const Piece& piece, bool atFrom) {
    if (piece.kind == Piece::Kind::Line) {
        return Unit(atFrom ? Minus(piece.to, piece.from) : Minus(piece.from, piece.to));
    }
    const Point radial = Minus(atFrom ? piece.from : piece.to, piece.centre);
    const Point travel = piece.clockwise ? Point{radial.y, -radial.x} : Point{-radial.y, radial.x};
    return Unit(atFrom ? travel : Point{-travel.x, -travel.y});
}

Bounds PieceBounds(const Piece& piece) {
    Bounds bounds;
    bounds.Add(piece.from);
    bounds.Add(piece.to);
    if (piece.kind == Piece::Kind::Arc) {
        const Point counterClockwiseStart = piece.clockwise ? piece.to : piece.from;
        bounds.AddArc(piece.centre, piece.radius,
                      DirectionDegrees(piece.centre, counterClockwiseStart), SweepDegrees(piece));
    }
    return bounds;
}

Bounds ContourBounds(const Contour& contour) {
    Bounds bounds;
    for (const Piece& piece : contour.pieces) {
        const Bounds more = PieceBounds(piece);
        bounds.Add({more.minX, more.minY});
        bounds.Add({more.maxX, more.maxY});
    }
    return bounds;
}

bool Encloses(const Bounds& outer, const Bounds& inner, double tolerance) {
    return outer.minX - tolerance <= inner.minX && inner.maxX <= outer.maxX + tolerance &&
           outer.minY - tolerance <= inner.minY && inner.maxY <= outer.maxY + tolerance;
}

// An arc that closes on itself: its ends may meet as one.
bool IsLoop(const Piece& piece) {
    return piece.kind == Piece::Kind::Arc && SweepDegrees(piece) > 180.0;
}

double ContourLength(const Contour& contour) {
    double length = 0;
    for (const Piece& piece : contour.pieces) length += PieceLength(piece);
    return length;
}

void Reverse(std::vector<Piece>& pieces) {
    std::reverse(pieces.begin(), pieces.end());
    for (Piece& piece : pieces) piece = Reversed(piece);
}

// ---- looking up what lies near a point --------------------------------------------------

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

Bounds Widened(Bounds box, double reach) {
    if (box.empty) return box;
    box.minX -= reach;
    box.minY -= reach;
    box.maxX += reach;
    box.maxY += reach;
    return box;
}

// ---- contour finding -------------------------------------------------------------------

// Piece ends, numbered 2 × piece (its start) and 2 × piece + 1 (its end), gathered into the
// points where they meet. Nearest pairs are joined first; a point never grows beyond the
// window, and never takes both ends of one piece (but for an arc that closes on itself), so
// a piece shorter than the tolerance stays a piece and a run of them does not fall together.
class MeetingPoints {
  public:
    MeetingPoints(const std::vector<Piece>& pieces, double tolerance)
        : pieces_(pieces), tolerance_(tolerance) {
        const std::size_t ends = pieces.size() * 2;
        root_.resize(ends);
        std::iota(root_.begin(), root_.end(), 0);
        members_.resize(ends);
        bounds_.resize(ends);
        for (int end = 0; end < static_cast<int>(ends); ++end) {
            members_[end] = {end};
            bounds_[end].Add(EndPoint(end));
        }
        for (const Candidate& pair : CandidatePairs()) Join(pair.a, pair.b);
    }

    Point EndPoint(int end) const {
        const Piece& piece = pieces_[end / 2];
        return end % 2 == 0 ? piece.from : piece.to;
    }
    int Root(int end) {
        while (root_[end] != end) end = root_[end] = root_[root_[end]];
        return end;
    }
    const std::vector<int>& Members(int root) const { return members_[root]; }

  private:
    struct Candidate {
        double distance;
        int a;
        int b;
    };

    std::vector<Candidate> CandidatePairs() const {
        std::vector<int> byX(root_.size());
        std::iota(byX.begin(), byX.end(), 0);
        std::sort(byX.begin(), byX.end(), [&](int a, int b) {
            return EndPoint(a).x < EndPoint(b).x || (EndPoint(a).x == EndPoint(b).x && a < b);
        });
        std::vector<Candidate> pairs;
        for (std::size_t i = 0; i < byX.size(); ++i) {
            const Point p = EndPoint(byX[i]);
            for (std::size_t j = i + 1; j < byX.size() && EndPoint(byX[j]).x - p.x < tolerance_;
                 ++j) {
                const int a = std::min(byX[i], byX[j]);
                const int b = std::max(byX[i], byX[j]);
                if (!MeetWithin(p, EndPoint(byX[j]), tolerance_)) continue;
                if (a / 2 == b / 2 && !IsLoop(pieces_[a / 2])) continue;
                pairs.push_back({Distance(p, EndPoint(byX[j])), a, b});
            }
        }
        std::sort(pairs.begin(), pairs.end(), [](const Candidate& x, const Candidate& y) {
            if (x.distance != y.distance) return x.distance < y.distance;
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        });
        return pairs;
    }

    void Join(int a, int b) {
        int keep = Root(a);
        int take = Root(b);
        if (keep == take) return;
        if (members_[keep].size() < members_[take].size()) std::swap(keep, take);
        Bounds joined = bounds_[keep];
        joined.Add({bounds_[take].minX, bounds_[take].minY});
        joined.Add({bounds_[take].maxX, bounds_[take].maxY});
        if (!(joined.Width() < tolerance_ && joined.Height() < tolerance_)) return;
        for (int end : members_[take]) {
            if (Root(end ^ 1) == keep && !IsLoop(pieces_[end / 2])) return;
        }
        if (!Coincide(a, b) && LinkedByShortChain(keep, take)) return;
        root_[take] = keep;
        bounds_[keep] = joined;
        members_[keep].insert(members_[keep].end(), members_[take].begin(), members_[take].end());
        members_[take].clear();
    }

    bool Coincide(int a, int b) const {
        return Distance(EndPoint(a), EndPoint(b)) <= tolerance_ * 1e-6;
    }

    // Whether a chain of pieces, shorter in all than a few tolerances, already leads from one
    // point to the other: joining them would close it into a loop of nothing, where a run of
    // tiny steps is meant (points that coincide are one point all the same).
    bool LinkedByShortChain(int from, int to) {
        const double limit = 4 * tolerance_;
        std::vector<std::pair<int, double>> open{{from, 0.0}};
        std::vector<int> seen{from};
        while (!open.empty()) {
            const auto [point, length] = open.back();
            open.pop_back();
            for (int end : members_[point]) {
                const double further = length + PieceLength(pieces_[end / 2]);
                if (!(further < limit)) continue;
                const int next = Root(end ^ 1);
                if (next == to) return true;
                if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
                seen.push_back(next);
                open.push_back({next, further});
            }
        }
        return false;
    }

    const std::vector<Piece>& pieces_;
    double tolerance_;
    std::vector<int> root_;
    std::vector<std::vector<int>> members_;
    std::vector<Bounds> bounds_;
};

// At a point where three or more ends meet, the ends that continue each other most nearly
// straight are joined in pairs; what is left over ends its contour there.
void PairEnds(const std::vector<Piece>& pieces, const std::vector<int>& ends,
              std::vector<int>& partner) {
    if (ends.size() == 2) {
        partner[ends[0]] = ends[1];
        partner[ends[1]] = ends[0];
        return;
    }
    struct Turn {
        double straightness;  // -1 for a straight continuation
        int a;
        int b;
    };
    std::vector<Turn> turns;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        for (std::size_t j = i + 1; j < ends.size(); ++j) {
            const Point u = Leaving(pieces[ends[i] / 2], ends[i] % 2 == 0);
            const Point v = Leaving(pieces[ends[j] / 2], ends[j] % 2 == 0);
            turns.push_back({Dot(u, v), ends[i], ends[j]});
        }
    }
    std::stable_sort(turns.begin(), turns.end(),
                     [](const Turn& x, const Turn& y) { return x.straightness < y.straightness; });
    for (const Turn& turn : turns) {
        if (partner[turn.a] >= 0 || partner[turn.b] >= 0) continue;
        partner[turn.a] = turn.b;
        partner[turn.b] = turn.a;
    }
}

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
    for (const Piece& piece : inner.pieces) {
        const Point probe = Midpoint(piece);
        if (NearestOn(outer, probe).point.distance > tolerance) {
            return ContainsPoint(outer, probe);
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

// ---- the tour --------------------------------------------------------------------------

struct Stop {
    int contour = -1;
    bool reversed = false;  // an open contour cut from its last point
    Point in;               // where the cut begins
    Point out;              // where it ends: for a closed contour where it began
};

void Flip(Stop& stop) {
    std::swap(stop.in, stop.out);
    stop.reversed = !stop.reversed;
}

// std::hypot guards against overflow, which no drawing comes near, at many times the cost.
double Span(Point a, Point b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The square of the distance from p to the nearest point of the box.
double SquaredSpanToBounds(const Bounds& bounds, Point p) {
    const double dx = std::max({bounds.minX - p.x, p.x - bounds.maxX, 0.0});
    const double dy = std::max({bounds.minY - p.y, p.y - bounds.maxY, 0.0});
    return dx * dx + dy * dy;
}

std::ptrdiff_t Offset(std::size_t i) { return static_cast<std::ptrdiff_t>(i); }

// The contours' boxes in a tree of boxes, each node holding the box of those below it and how
// many of them wait to be cut: the nearest waiting contour is looked for in the few branches
// that can hold it, however the contours lie (a crowd in a corner of a wide drawing too).
class WaitingTree {
  public:
    explicit WaitingTree(const std::vector<Bounds>& boxes)
        : boxes_(boxes), order_(boxes.size()), leafOf_(boxes.size()), waiting_(boxes.size()) {
        std::iota(order_.begin(), order_.end(), 0);
        if (!boxes.empty()) Build(0, boxes.size(), -1);
    }

    void SetWaiting(int item, bool waiting) {
        const auto index = static_cast<std::size_t>(item);
        if (waiting_[index] == waiting) return;
        waiting_[index] = waiting;
        for (int node = leafOf_[index]; node >= 0; node = nodes_[Index(node)].parent) {
            nodes_[Index(node)].waiting += waiting ? 1 : -1;
        }
    }

    // Calls visit(item) for every waiting item whose box may lie within the square root of
    // limit() of p, nearer branches first; limit() may shrink as the visits go on.
    template <typename Visit, typename Limit>
    void Search(Point p, Visit visit, Limit limit) const {
        if (nodes_.empty()) return;
        std::vector<int> open{0};
        while (!open.empty()) {
            const Node& node = nodes_[Index(open.back())];
            open.pop_back();
            if (node.waiting == 0 || SquaredSpanToBounds(node.box, p) > limit()) continue;
            if (node.first < 0) {
                for (std::size_t i = node.begin; i < node.end; ++i) {
                    if (waiting_[order_[i]]) visit(static_cast<int>(order_[i]));
                }
                continue;
            }
            const double toFirst = SquaredSpanToBounds(nodes_[Index(node.first)].box, p);
            const double toSecond = SquaredSpanToBounds(nodes_[Index(node.second)].box, p);
            open.push_back(toFirst <= toSecond ? node.second : node.first);
            open.push_back(toFirst <= toSecond ? node.first : node.second);
        }
    }

  private:
    struct Node {
        Bounds box;
        std::size_t begin = 0;
        std::size_t end = 0;
        int first = -1;  // children: none for a leaf
        int second = -1;
        int parent = -1;
        int waiting = 0;
    };
    static constexpr std::size_t kLeafItems = 8;

    static std::size_t Index(int node) { return static_cast<std::size_t>(node); }

    int Build(std::size_t begin, std::size_t end, int parent) {
        const int index = static_cast<int>(nodes_.size());
        nodes_.push_back({});
        Bounds box;
        for (std::size_t i = begin; i < end; ++i) {
            const Bounds& item = boxes_[order_[i]];
            box.Add({item.minX, item.minY});
            box.Add({item.maxX, item.maxY});
        }
        nodes_[Index(index)].box = box;
        nodes_[Index(index)].begin = begin;
        nodes_[Index(index)].end = end;
        nodes_[Index(index)].parent = parent;
        if (end - begin <= kLeafItems) {
            for (std::size_t i = begin; i < end; ++i) leafOf_[order_[i]] = index;
            return index;
        }
        // Halved across the longer side of the box, at the middle item by its box's centre.
        const bool acrossX = box.Width() >= box.Height();
        auto centre = [&](std::size_t item) {
            const Bounds& b = boxes_[item];
            return acrossX ? b.minX / 2 + b.maxX / 2 : b.minY / 2 + b.maxY / 2;
        };
        const std::size_t middle = begin + (end - begin) / 2;
        std::nth_element(order_.begin() + Offset(begin), order_.begin() + Offset(middle),
                         order_.begin() + Offset(end),
                         [&](std::size_t a, std::size_t b) { return centre(a) < centre(b); });
        const int first = Build(begin, middle, index);
        const int second = Build(middle, end, index);
        nodes_[Index(index)].first = first;
        nodes_[Index(index)].second = second;
        return index;
    }

    const std::vector<Bounds>& boxes_;
    std::vector<std::size_t> order_;
    std::vector<int> leafOf_;
    std::vector<bool> waiting_;
    std::vector<Node> nodes_;
};

// A short tour over the contours from the start point, a contour inside another before it.
// Nearest neighbour first; then 2-opt and Or-opt moves, tried among each contour's nearest
// neighbours, with every closed contour's entry held where it is, and the entries placed
// anew from where the tool comes, while that gains; then kicks out of the local optimum.
class TourSearch {
  public:
    TourSearch(const std::vector<Contour>& contours, Point start)
        : contours_(contours), start_(start), children_(contours.size()) {
        double farthest = std::max(std::fabs(start.x), std::fabs(start.y));
        for (std::size_t i = 0; i < contours.size(); ++i) {
            if (contours[i].parent >= 0) children_[contours[i].parent].push_back(i);
            bounds_.push_back(ContourBounds(contours[i]));
            const Bounds& b = bounds_.back();
            farthest = std::max({farthest, std::fabs(b.minX), std::fabs(b.maxX), std::fabs(b.minY),
                                 std::fabs(b.maxY)});
        }
        smallestGain_ = std::max(
            kSmallestGain, kGainRoundingSteps * std::numeric_limits<double>::epsilon() * farthest);
    }

    // The moves tried: the search's work.
    std::int64_t MovesTried() const { return movesTried_; }
    // The contours the searches for the nearest ones looked at: the first tour's, and each
    // contour's for its neighbours.
    std::int64_t NeighbourLooks() const { return neighbourLooks_; }

    std::vector<Stop> Run() {
        const auto count = static_cast<std::int64_t>(contours_.size());
        NearestNeighbour();
        FindNeighbours();
        WakeAll();
        movesLeft_ = kDescentMovesPerContour * count;
        Descend();
        std::vector<Stop> best = stops_;
        double bestCost = Cost();
        // A double bridge swaps two stretches of the tour, which no 2-opt or Or-opt move
        // undoes; descending from there now and then finds a shorter tour. The kicks stop
        // when their moves are used up or when many in a row found nothing.
        std::minstd_rand random;
        movesLeft_ = kKickMovesPerContour * count;
        for (int fruitless = 0; fruitless < kFruitlessKicks && movesLeft_ > 0;) {
            stops_ = best;
            NumberStops();
            if (!Kick(random)) {
                ++fruitless;
                continue;
            }
            Descend();
            if (const double cost = Cost(); cost < bestCost - smallestGain_) {
                best = stops_;
                bestCost = cost;
                fruitless = 0;
            } else {
                ++fruitless;
            }
        }
        return best;
    }

  private:
    Stop Place(int contour, Point tool) const {
        const Contour& c = contours_[contour];
        Stop stop;
        stop.contour = contour;
        if (c.closed) {
            stop.in = stop.out = NearestOn(c, tool).point.at;
            return stop;
        }
        stop.in = c.pieces.front().from;
        stop.out = c.pieces.back().to;
        if (Span(tool, stop.out) < Span(tool, stop.in)) Flip(stop);
        return stop;
    }

    void NearestNeighbour() {
        // A contour waits until those inside it are cut; of the waiting ones the nearest is
        // cut next, of equals the one that has waited longest.
        std::vector<std::size_t> waitingFor(contours_.size());
        std::vector<std::size_t> waitingSince(contours_.size());
        std::size_t waited = 0;
        WaitingTree tree(bounds_);
        auto startWaiting = [&](std::size_t contour) {
            tree.SetWaiting(static_cast<int>(contour), true);
            waitingSince[contour] = waited++;
        };
        for (std::size_t i = 0; i < contours_.size(); ++i) {
            waitingFor[i] = children_[i].size();
            if (waitingFor[i] == 0) startWaiting(i);
        }
        Point tool = start_;
        for (std::size_t cut = 0; cut < contours_.size(); ++cut) {
            std::optional<Stop> best;
            double bestSpan = HUGE_VAL;
            tree.Search(
                tool,
                [&](int contour) {
                    ++neighbourLooks_;
                    if (SquaredSpanToBounds(bounds_[contour], tool) > bestSpan * bestSpan) return;
                    const Stop candidate = Place(contour, tool);
                    const double span = Span(tool, candidate.in);
                    if (!best || span < bestSpan ||
                        (span == bestSpan && waitingSince[contour] < waitingSince[best->contour])) {
                        best = candidate;
                        bestSpan = span;
                    }
                },
                [&] { return bestSpan * bestSpan; });
            if (!best) break;
            tree.SetWaiting(best->contour, false);
            stops_.push_back(*best);
            tool = best->out;
            if (const int parent = contours_[best->contour].parent;
                parent >= 0 && --waitingFor[parent] == 0) {
                startWaiting(static_cast<std::size_t>(parent));
            }
        }
        position_.resize(contours_.size());
        NumberStops();
    }

    // For each contour, and for the start point, the contours whose ends lie nearest to its
    // ends as the first tour placed them: where moves are looked for.
    void FindNeighbours() {
        const std::size_t keep = std::min(kNeighbours, stops_.size());
        auto squared = [](Point a, Point b) {
            return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
        };
        WaitingTree tree(bounds_);
        for (const Stop& stop : stops_) tree.SetWaiting(stop.contour, true);
        std::vector<double> spanOf(contours_.size(), HUGE_VAL);
        std::vector<int> seen;
        // The contours kept so far, nearest first: a contour's span only shrinks as more of
        // its points are met, and the farthest kept bounds the search.
        std::vector<std::pair<double, int>> kept;
        auto meet = [&](int contour, double span) {
            if (!(span < spanOf[contour])) return;
            if (spanOf[contour] == HUGE_VAL) seen.push_back(contour);
            spanOf[contour] = span;
            const auto at = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) {
                return entry.second == contour;
            });
            if (at != kept.end()) {
                at->first = span;
            } else if (kept.size() < keep) {
                kept.push_back({span, contour});
            } else if (std::pair{span, contour} < kept.back()) {
                kept.back() = {span, contour};
            }
            std::sort(kept.begin(), kept.end());
        };
        auto farthestKept = [&] { return kept.size() < keep ? HUGE_VAL : kept.back().first; };
        auto nearest = [&](const Stop& stop, bool isStop) {
            kept.clear();
            for (const Point from : {stop.in, stop.out}) {
                tree.Search(
                    from,
                    [&](int contour) {
                        ++neighbourLooks_;
                        if (isStop && contour == stop.contour) return;
                        const Stop& other = stops_[position_[contour]];
                        meet(contour, std::min(squared(from, other.in), squared(from, other.out)));
                    },
                    farthestKept);
            }
            std::vector<std::pair<double, int>> found;
            for (int contour : seen) {
                found.push_back({spanOf[contour], contour});
                spanOf[contour] = HUGE_VAL;
            }
            seen.clear();
            const std::size_t taken = std::min(keep, found.size());
            std::partial_sort(found.begin(), found.begin() + Offset(taken), found.end());
            std::vector<int> contours;
            for (std::size_t k = 0; k < taken; ++k) contours.push_back(found[k].second);
            return contours;
        };
        neighbours_.assign(contours_.size(), {});
        for (const Stop& stop : stops_) neighbours_[stop.contour] = nearest(stop, true);
        Stop start;
        start.in = start.out = start_;
        startNeighbours_ = nearest(start, false);
    }

    void NumberStops() {
        for (std::size_t i = 0; i < stops_.size(); ++i) position_[stops_[i].contour] = i;
    }

    // Each closed contour entered at its point nearest to where the tool comes from; the
    // stops whose entry moved are looked at again.
    void PlaceEntries() {
        Point tool = start_;
        for (std::size_t i = 0; i < stops_.size(); ++i) {
            Stop& stop = stops_[i];
            if (contours_[stop.contour].closed) {
                const Stop placed = Place(stop.contour, tool);
                if (Span(placed.in, stop.in) > kEntryShift) WakeAround(i, i);
                stop = placed;
            }
            tool = stop.out;
        }
    }

    Point Before(std::size_t i) const { return i == 0 ? start_ : stops_[i - 1].out; }

    double Cost() const {
        double cost = 0;
        for (std::size_t i = 0; i < stops_.size(); ++i) cost += Span(Before(i), stops_[i].in);
        return cost;
    }

    void Wake(std::size_t position) {
        if (position >= stops_.size()) return;
        const int contour = stops_[position].contour;
        if (awake_[contour]) return;
        awake_[contour] = true;
        queue_.push_back(contour);
    }

    // The stops at both ends of the stretch first..last and the links into and out of it.
    void WakeAround(std::size_t first, std::size_t last) {
        if (first > 0) Wake(first - 1);
        Wake(first);
        Wake(last);
        Wake(last + 1);
    }

    void WakeAll() {
        awake_.assign(contours_.size(), false);
        queue_.clear();
        for (std::size_t i = stops_.size(); i-- > 0;) Wake(i);
    }

    // Moves around the stops that are awake until none gains, then the entries placed anew,
    // while that gains; the tour is left at the best it reached.
    void Descend() {
        std::vector<Stop> best = stops_;
        double bestCost = Cost();
        for (int round = 0; round < 8; ++round) {
            while (!queue_.empty() && movesLeft_ > 0) {
                const int contour = queue_.back();
                queue_.pop_back();
                awake_[contour] = false;
                if (ImproveAround(position_[contour])) Wake(position_[contour]);
            }
            PlaceEntries();
            const double cost = Cost();
            if (!(cost < bestCost - smallestGain_)) break;
            best = stops_;
            bestCost = cost;
        }
        stops_ = std::move(best);
        NumberStops();
        awake_.assign(contours_.size(), false);
        queue_.clear();
    }

    void CountMove() {
        --movesLeft_;
        ++movesTried_;
    }

    // A double bridge over a short stretch: A B C D becomes A C B D, when no contour comes
    // after its parent that way.
    bool Kick(std::minstd_rand& random) {
        const std::size_t n = stops_.size();
        if (n < 3) return false;
        const std::size_t longest = std::min(kKickStretch, n);
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::size_t first = random() % n;
            const std::size_t second = first + 1 + random() % longest;
            const std::size_t third = second + 1 + random() % longest;
            if (third > n) continue;
            std::vector<Stop> kicked(stops_.begin(), stops_.begin() + Offset(first));
            kicked.insert(kicked.end(), stops_.begin() + Offset(second),
                          stops_.begin() + Offset(third));
            kicked.insert(kicked.end(), stops_.begin() + Offset(first),
                          stops_.begin() + Offset(second));
            kicked.insert(kicked.end(), stops_.begin() + Offset(third), stops_.end());
            std::vector<Stop> kept = std::move(stops_);
            stops_ = std::move(kicked);
            NumberStops();
            if (KeepsInnerFirst()) {
                const std::size_t moved = first + (third - second);
                WakeAround(first, first);
                WakeAround(moved - 1, moved);
                WakeAround(third - 1, third - 1);
                PlaceEntries();
                return true;
            }
            stops_ = std::move(kept);
            NumberStops();
        }
        return false;
    }

    bool KeepsInnerFirst() const {
        for (std::size_t i = 0; i < stops_.size(); ++i) {
            const int parent = contours_[stops_[i].contour].parent;
            if (parent >= 0 && position_[parent] < i) return false;
        }
        return true;
    }

    bool InRange(int contour, std::size_t first, std::size_t last) const {
        return contour >= 0 && position_[contour] >= first && position_[contour] <= last;
    }

    // Some contour of the stretch has its parent in it too, so the stretch cannot be turned.
    bool HoldsChildAndParent(std::size_t first, std::size_t last) const {
        for (std::size_t i = first; i <= last; ++i) {
            if (InRange(contours_[stops_[i].contour].parent, first, last)) return true;
        }
        return false;
    }

    // 2-opt: the stretch from stop i to stop j cut the other way round.
    bool TryReversing(std::size_t i, std::size_t j) {
        if (i > j || j >= stops_.size()) return false;
        CountMove();
        const Point before = Before(i);
        double gain = Span(before, stops_[i].in) - Span(before, stops_[j].out);
        if (j + 1 < stops_.size()) {
            gain += Span(stops_[j].out, stops_[j + 1].in) - Span(stops_[i].in, stops_[j + 1].in);
        }
        if (!(gain > smallestGain_) || HoldsChildAndParent(i, j)) return false;
        std::reverse(stops_.begin() + Offset(i), stops_.begin() + Offset(j) + 1);
        for (std::size_t k = i; k <= j; ++k) {
            Flip(stops_[k]);
            position_[stops_[k].contour] = k;
        }
        WakeAround(i, j);
        return true;
    }

    const std::vector<int>& NeighboursOf(std::size_t position) const {
        return position < stops_.size() ? neighbours_[stops_[position].contour] : none_;
    }

    // 2-opt and Or-opt moves that replace a link into or out of the stop at position i.
    // A reversal gains only if one of its two new links is shorter than the link it replaces,
    // so the far end of a new link is looked for among the near end's neighbours.
    bool ImproveAround(std::size_t i) {
        const std::vector<int>& beforeNear = i == 0 ? startNeighbours_ : NeighboursOf(i - 1);
        if (TryReversing(i, i)) return true;
        for (int contour : beforeNear) {
            if (TryReversing(i, position_[contour])) return true;
        }
        for (int contour : NeighboursOf(i)) {
            const std::size_t other = position_[contour];
            if (i > 0 && other < i && TryReversing(other, i - 1)) return true;
            if (other > i && TryReversing(i + 1, other)) return true;
        }
        for (int contour : NeighboursOf(i + 1)) {
            if (position_[contour] <= i && TryReversing(position_[contour], i)) return true;
        }
        for (std::size_t length = 1; length <= 3; ++length) {
            if (i + length <= stops_.size() && TryMoving(i, i + length - 1)) return true;
            if (length > 1 && i + 1 >= length && TryMoving(i + 1 - length, i)) return true;
        }
        return false;
    }

    // Whether the stretch first..last may move to the gap before stop `gap` (the end when
    // gap is the stop count) without a contour coming after its parent.
    bool MayMove(std::size_t first, std::size_t last, std::size_t gap, bool turned) const {
        if (turned && HoldsChildAndParent(first, last)) return false;
        for (std::size_t i = first; i <= last; ++i) {
            const int contour = stops_[i].contour;
            if (gap > last + 1 && InRange(contours_[contour].parent, last + 1, gap - 1)) {
                return false;
            }
            if (gap < first) {
                for (std::size_t child : children_[contour]) {
                    if (InRange(static_cast<int>(child), gap, first - 1)) return false;
                }
            }
        }
        return true;
    }

    void Move(std::size_t first, std::size_t last, std::size_t gap, bool turned) {
        std::vector<Stop> stretch(stops_.begin() + Offset(first),
                                  stops_.begin() + Offset(last) + 1);
        if (turned) {
            std::reverse(stretch.begin(), stretch.end());
            for (Stop& stop : stretch) Flip(stop);
        }
        stops_.erase(stops_.begin() + Offset(first), stops_.begin() + Offset(last) + 1);
        const std::size_t at = gap > last ? gap - stretch.size() : gap;
        stops_.insert(stops_.begin() + Offset(at), stretch.begin(), stretch.end());
        NumberStops();
    }

    // Or-opt: the stretch first..last moved next to a neighbour of its ends, either way round.
    bool TryMoving(std::size_t first, std::size_t last) {
        const std::size_t n = stops_.size();
        const Point before = Before(first);
        double removed = Span(before, stops_[first].in);
        if (last + 1 < n) {
            removed +=
                Span(stops_[last].out, stops_[last + 1].in) - Span(before, stops_[last + 1].in);
        }
        double bestGain = smallestGain_;
        std::size_t bestGap = 0;
        bool bestTurned = false;
        bool found = false;
        for (const std::size_t end : {first, last}) {
            for (int contour : neighbours_[stops_[end].contour]) {
                for (const std::size_t gap : {position_[contour], position_[contour] + 1}) {
                    if (gap >= first && gap <= last + 1) continue;
                    CountMove();
                    const Point from = Before(gap);
                    for (const bool turned : {false, true}) {
                        const Point in = turned ? stops_[last].out : stops_[first].in;
                        const Point out = turned ? stops_[first].in : stops_[last].out;
                        double added = Span(from, in);
                        if (gap < n)
                            added += Span(out, stops_[gap].in) - Span(from, stops_[gap].in);
                        if (removed - added > bestGain && MayMove(first, last, gap, turned)) {
                            bestGain = removed - added;
                            bestGap = gap;
                            bestTurned = turned;
                            found = true;
                        }
                    }
                }
            }
        }
        if (!found) return false;
        WakeAround(first, last);
        if (bestGap > 0) Wake(bestGap - 1);
        Wake(bestGap);
        Move(first, last, bestGap, bestTurned);
        const std::size_t at = bestGap > last ? bestGap - (last - first + 1) : bestGap;
        WakeAround(at, at + (last - first));
        return true;
    }

    const std::vector<Contour>& contours_;
    Point start_;
    std::vector<std::vector<std::size_t>> children_;
    std::vector<Bounds> bounds_;
    std::vector<Stop> stops_;
    std::vector<std::size_t> position_;
    std::vector<std::vector<int>> neighbours_;
    std::vector<int> startNeighbours_;
    const std::vector<int> none_;
    // Stops whose surroundings are to be looked at for moves (don't-look bits).
    std::vector<bool> awake_;
    std::vector<int> queue_;
    std::int64_t movesLeft_ = 0;
    std::int64_t movesTried_ = 0;
    std::int64_t neighbourLooks_ = 0;
    double smallestGain_ = kSmallestGain;
};

// ---- the written path ------------------------------------------------------------------

// The closed contour's pieces from the entry point round: the piece there is split in two,
// unless the entry lies so near one of its ends that a piece would shrink inside the window.
std::vector<Piece> EnteredAt(const Contour& contour, Point entry, double tolerance) {
    const NearestOnContour nearest = NearestOn(contour, entry);
    const std::size_t count = contour.pieces.size();
    std::size_t begin = nearest.piece;
    const Piece& split = contour.pieces[begin];
    std::vector<Piece> pieces;
    if (MightMeet(nearest.point.at, split.to, tolerance)) {
        begin = (begin + 1) % count;
    } else if (!MightMeet(nearest.point.at, split.from, tolerance)) {
        const auto [first, second] = SplitAt(split, nearest.point.at);
        pieces.push_back(second);
        for (std::size_t i = 1; i < count; ++i)
            pieces.push_back(contour.pieces[(begin + i) % count]);
        pieces.push_back(first);
        return pieces;
    }
    for (std::size_t i = 0; i < count; ++i) pieces.push_back(contour.pieces[(begin + i) % count]);
    return pieces;
}

// Appends the piece so that the converter's chaining takes it the way the path runs. The
// converter tries an element's start before its end, and keeps every arc counter-clockwise:
// a clockwise arc is found by its end, so its far end must not lie in the window where the
// tool stands. And an arc whose ends meet in the window would be a full circle to a
// controller once the words are rounded. Such an arc is halved while it sweeps more than a
// half turn; one of at most a half turn bows out from its chord by no more than half the
// chord, which lies inside the window, and is written as that chord.
void AppendWritable(std::vector<Piece>& path, const Piece& piece, Point tool, double tolerance,
                    int halvings = 0) {
    if (piece.kind == Piece::Kind::Arc &&
        (MightMeet(piece.from, piece.to, tolerance) ||
         (piece.clockwise && MightMeet(piece.to, tool, tolerance)))) {
        const double sweep = SweepDegrees(piece);
        // Two halvings leave quarter turns; a circle too small for them is a point.
        if (sweep > 180.0 && halvings < 2) {
            const auto [first, second] = SplitAt(piece, ArcPointAfter(piece, sweep / 2));
            AppendWritable(path, first, tool, tolerance, halvings + 1);
            AppendWritable(path, second, path.back().to, tolerance, halvings + 1);
            return;
        }
        Piece chord;
        chord.from = piece.from;
        chord.to = piece.to;
        chord.source = piece.source;
        path.push_back(chord);
        return;
    }
    path.push_back(piece);
}

bool WantsClockwise(int depth, CutDirection direction) {
    const bool outline = depth % 2 == 0;
    return direction == CutDirection::Climb ? outline : !outline;
}

}  // namespace

// ---- pieces and contours ---------------------------------------------------------------

Piece Reversed(const Piece& piece) {
    Piece reversed = piece;
    std::swap(reversed.from, reversed.to);
    if (piece.kind == Piece::Kind::Arc) reversed.clockwise = !piece.clockwise;
    return reversed;
}

double SweepDegrees(const Piece& arc) {
    return ArcSweepDegrees(arc.centre, arc.from, arc.to, arc.clockwise);
}

double PieceLength(const Piece& piece) {
    if (piece.kind == Piece::Kind::Line) return Distance(piece.from, piece.to);
    return piece.radius * SweepDegrees(piece) * kRadiansPerDegree;
}

bool MeetWithin(Point a, Point b, double tolerance) {
    // As the converter sees them: single-precision coordinates and tolerance, the window's
    // bounds formed in double precision and not rounded back.
    const double t = static_cast<float>(tolerance);
    const double ax = static_cast<float>(a.x);
    const double ay = static_cast<float>(a.y);
    const double bx = static_cast<float>(b.x);
    const double by = static_cast<float>(b.y);
    return ax - t < bx && bx < ax + t && ay - t < by && by < ay + t;
}

ContourSet FindContours(const std::vector<Piece>& input, double tolerance) {
    std::vector<Piece> pieces = input;
    MeetingPoints points(pieces, tolerance);
    const int ends = static_cast<int>(pieces.size() * 2);
    std::vector<int> partner(static_cast<std::size_t>(ends), -1);
    std::vector<std::size_t> meeting(static_cast<std::size_t>(ends), 0);
    for (int end = 0; end < ends; ++end) {
        const std::vector<int>& members = points.Members(end);
        if (members.empty()) continue;
        for (int member : members) meeting[member] = members.size();
        // A line takes the point it meets exactly, an arc's end if there is one there, so
        // that both are written alike; an arc keeps its own ends, which its circle fixes.
        const auto arcEnd = std::find_if(members.begin(), members.end(), [&](int member) {
            return pieces[member / 2].kind == Piece::Kind::Arc;
        });
        const Point shared = points.EndPoint(arcEnd != members.end() ? *arcEnd : members[0]);
        for (int member : members) {
            Piece& piece = pieces[member / 2];
            if (piece.kind != Piece::Kind::Line) continue;
            (member % 2 == 0 ? piece.from : piece.to) = shared;
        }
        if (members.size() >= 2) PairEnds(pieces, members, partner);
    }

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
        area += (piece.from.x * piece.to.y - piece.to.x * piece.from.y) / 2;
        if (piece.kind == Piece::Kind::Arc) {
            // The circular segment between the chord and the arc.
            const double angle = SweepDegrees(piece) * kRadiansPerDegree;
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
            cross(piece.from, piece.to, [&] {
                return piece.from.x + (p.y - piece.from.y) * (piece.to.x - piece.from.x) /
                                          (piece.to.y - piece.from.y);
            });
            continue;
        }
        // The arc taken counter-clockwise, cut where it turns in y (at 90 and 270 degrees).
        const Point start = piece.clockwise ? piece.to : piece.from;
        const Point end = piece.clockwise ? piece.from : piece.to;
        const double from = DirectionDegrees(piece.centre, start);
        const double to = from + SweepDegrees(piece);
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

// ---- ordering --------------------------------------------------------------------------

OrderedPath OrderContours(const ContourSet& set, const OrderOptions& options) {
    std::vector<Contour> contours = set.contours;
    if (options.direction != CutDirection::Drawing) {
        for (Contour& contour : contours) {
            if (!contour.closed) continue;
            const double area = SignedArea(contour);
            if (area != 0 && (area < 0) != WantsClockwise(contour.depth, options.direction)) {
                Reverse(contour.pieces);
            }
        }
    }

    std::vector<Stop> stops;
    std::int64_t tourMoves = 0;
    std::int64_t neighbourLooks = 0;
    if (options.order == CutOrder::Drawing) {
        for (std::size_t i = 0; i < contours.size(); ++i) {
            stops.push_back({static_cast<int>(i), false, contours[i].pieces.front().from,
                             contours[i].pieces.back().to});
        }
    } else {
        TourSearch search(contours, options.start);
        stops = search.Run();
        tourMoves = search.MovesTried();
        neighbourLooks = search.NeighbourLooks();
    }

    OrderedPath path;
    path.tourMoves = tourMoves;
    path.neighbourLooks = neighbourLooks;
    Point tool = options.start;
    for (const Stop& stop : stops) {
        const Contour& contour = contours[stop.contour];
        std::vector<Piece> pieces = contour.pieces;
        if (contour.closed && options.order == CutOrder::Nearest) {
            pieces = EnteredAt(contour, stop.in, options.tolerance);
        }
        if (stop.reversed) Reverse(pieces);
        PlacedContour placed;
        placed.contour = stop.contour;
        placed.entry = pieces.front().from;
        // The converter takes the first contour from the start point when it begins inside
        // the window there (an arc's end, computed from its angles, is seldom exact).
        const bool atStart =
            path.pieces.empty() && MeetWithin(placed.entry, options.start, options.tolerance);
        if (!atStart) {
            Piece rapid;
            rapid.from = tool;
            rapid.to = placed.entry;
            rapid.rapid = true;
            path.pieces.push_back(rapid);
            path.rapidLength += Distance(tool, placed.entry);
        }
        tool = placed.entry;
        placed.firstPiece = path.pieces.size();
        for (const Piece& piece : pieces) {
            AppendWritable(path.pieces, piece, tool, options.tolerance);
            tool = path.pieces.back().to;
        }
        placed.pieceCount = path.pieces.size() - placed.firstPiece;
        const Piece& last = path.pieces.back();
        placed.noteAt = last.kind == Piece::Kind::Arc ? last.centre : last.to;
        path.contours.push_back(placed);
    }
    return path;
}

// ---- drawing faults and notes ----------------------------------------------------------

std::vector<NearMiss> FindNearMisses(const ContourSet& set, double tolerance, std::int64_t* looks) {
    std::int64_t looked = 0;
    const double reach = kNearMissReach * tolerance;
    struct FreeEnd {
        int contour;
        bool atStart;
        Point at;
    };
    std::vector<FreeEnd> freeEnds;
    for (std::size_t i = 0; i < set.contours.size(); ++i) {
        const Contour& contour = set.contours[i];
        const int index = static_cast<int>(i);
        if (contour.startIsFree) freeEnds.push_back({index, true, contour.pieces.front().from});
        if (contour.endIsFree) freeEnds.push_back({index, false, contour.pieces.back().to});
    }
    std::stable_sort(freeEnds.begin(), freeEnds.end(),
                     [](const FreeEnd& a, const FreeEnd& b) { return a.at.x < b.at.x; });

    std::vector<NearMiss> misses;
    std::vector<bool> reported(freeEnds.size(), false);
    std::vector<Bounds> endReach;
    for (const FreeEnd& end : freeEnds) {
        Bounds box;
        box.Add(end.at);
        endReach.push_back(Widened(box, reach));
    }
    const BoxGrid endGrid(endReach, reach);
    for (std::size_t i = 0; i < freeEnds.size(); ++i) {
        // The ends after this one, in the order of x, that it may reach.
        std::vector<int> later;
        for (int j : endGrid.Near(freeEnds[i].at)) {
            ++looked;
            if (j > static_cast<int>(i)) later.push_back(j);
        }
        for (int j : later) {
            const FreeEnd& a = freeEnds[i];
            const FreeEnd& b = freeEnds[static_cast<std::size_t>(j)];
            const double distance = Distance(a.at, b.at);
            if (!(distance < reach) || MeetWithin(a.at, b.at, tolerance)) continue;
            // The two ends of one contour are a gap only in a loop that almost closes, not
            // in a piece that is short.
            if (a.contour == b.contour && !(ContourLength(set.contours[a.contour]) > 4 * reach)) {
                continue;
            }
            misses.push_back({NearMiss::Kind::Ends, a.at, b.at, distance, a.contour, b.contour});
            reported[i] = reported[static_cast<std::size_t>(j)] = true;
        }
    }

    // Every piece, by its contour and its place there, filed by its box widened by the reach.
    struct PieceAt {
        int contour;
        std::size_t index;
    };
    std::vector<PieceAt> pieceAt;
    std::vector<Bounds> pieceReach;
    for (std::size_t c = 0; c < set.contours.size(); ++c) {
        const std::vector<Piece>& pieces = set.contours[c].pieces;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            pieceAt.push_back({static_cast<int>(c), k});
            pieceReach.push_back(Widened(PieceBounds(pieces[k]), reach));
        }
    }
    const BoxGrid pieceGrid(pieceReach, reach);
    for (std::size_t i = 0; i < freeEnds.size(); ++i) {
        if (reported[i]) continue;
        const FreeEnd& end = freeEnds[i];
        // Along its own contour the first stretch of that reach leads away from the end.
        const std::vector<Piece>& own = set.contours[end.contour].pieces;
        std::vector<std::size_t> leadingAway;
        double along = 0.0;
        for (std::size_t k = 0; k < own.size() && along < reach; ++k) {
            const std::size_t index = end.atStart ? k : own.size() - 1 - k;
            leadingAway.push_back(index);
            along += PieceLength(own[index]);
        }
        // The nearest piece within the reach; of equals the first by contour, then from the
        // end's side of its contour.
        NearMiss nearest;
        nearest.distance = reach;
        std::size_t nearestOrder = 0;
        for (int candidate : pieceGrid.Near(end.at)) {
            ++looked;
            const PieceAt& at = pieceAt[static_cast<std::size_t>(candidate)];
            const std::vector<Piece>& pieces = set.contours[at.contour].pieces;
            if (at.contour == end.contour &&
                std::find(leadingAway.begin(), leadingAway.end(), at.index) != leadingAway.end()) {
                continue;
            }
            const NearestPoint point = NearestOnPiece(pieces[at.index], end.at);
            const std::size_t order = end.atStart ? at.index : pieces.size() - 1 - at.index;
            const bool nearer = point.distance < nearest.distance ||
                                (point.distance == nearest.distance && nearest.contour >= 0 &&
                                 (at.contour < nearest.contour ||
                                  (at.contour == nearest.contour && order < nearestOrder)));
            if (!nearer) continue;
            nearest = {NearMiss::Kind::EndAndElement,
                       end.at,
                       point.at,
                       point.distance,
                       end.contour,
                       at.contour};
            nearestOrder = order;
        }
        if (nearest.contour >= 0) misses.push_back(nearest);
    }
    if (looks != nullptr) *looks = looked;
    return misses;
}

NoteOwner FindNoteOwner(const ContourSet& set, Point note, double tolerance) {
    NoteOwner onContour;
    double nearest = tolerance;
    NoteOwner atCentre;
    for (std::size_t i = 0; i < set.contours.size(); ++i) {
        const Contour& contour = set.contours[i];
        const int index = static_cast<int>(i);
        const double distance = NearestOn(contour, note).point.distance;
        if (distance < nearest) {
            onContour = {NoteOwner::Status::Found, index};
            nearest = distance;
        } else if (distance == nearest && onContour.contour >= 0) {
            onContour.status = NoteOwner::Status::Ambiguous;
        }
        const bool centred =
            std::any_of(contour.pieces.begin(), contour.pieces.end(), [&](const Piece& piece) {
                return piece.kind == Piece::Kind::Arc && MeetWithin(piece.centre, note, tolerance);
            });
        if (centred) {
            atCentre.status =
                atCentre.contour < 0 ? NoteOwner::Status::Found : NoteOwner::Status::Ambiguous;
            atCentre.contour = index;
        }
    }
    return onContour.contour >= 0 ? onContour : atCentre;
}

}  // namespace kopa::tools
