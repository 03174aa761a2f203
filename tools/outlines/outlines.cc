#include "outlines/outlines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "contours/box_grid.h"
#include "contours/piece_geometry.h"
#include "contours/segment_tree.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// Two pieces that leave a point in directions closer than this (radians) leave it together:
// which lies to the left of the other is then told by how they bend.
constexpr double kTangentAngle = 1e-9;

struct Split {
    double along = 0;  // millimetres from the segment's start, the way it runs
    Point at;
};

Piece AsPiece(const Segment& segment, int source) { return {segment, false, source}; }

double Along(const Segment& segment, Point p) {
    if (segment.kind == Segment::Kind::Line) {
        const Point run = Difference(segment.end, segment.start);
        const double length = Length(run);
        if (!(length > 0)) return 0;
        return std::clamp(Dot(Difference(p, segment.start), run) / length, 0.0, length);
    }
    const double whole = SweepRadians(segment, EqualEnds::NoTurn);
    double turned = SweepRadians(
        ArcSegment(segment.centre, segment.radius, segment.start, p, segment.clockwise),
        EqualEnds::NoTurn);
    // A point a little before the start reads as almost a whole turn on.
    if (turned > whole) turned = turned - whole < 2 * kPi - turned ? whole : 0;
    return segment.radius * turned;
}

// Where the two segments cross or touch, noted on each: an end of one on the other first,
// where that end itself is the point both are split at, so that a T-junction meets exactly.
void NoteMeetings(const Segment& a, const Segment& b, double tolerance, std::vector<Split>& onA,
                  std::vector<Split>& onB) {
    const Piece pieceA = AsPiece(a, 0);
    const Piece pieceB = AsPiece(b, 0);
    std::vector<Point> met;
    for (const Point end : {a.start, a.end}) {
        if (NearestOnPiece(pieceB, end).distance <= tolerance) {
            onB.push_back({Along(b, end), end});
            met.push_back(end);
        }
    }
    for (const Point end : {b.start, b.end}) {
        if (NearestOnPiece(pieceA, end).distance <= tolerance) {
            onA.push_back({Along(a, end), end});
            met.push_back(end);
        }
    }
    for (const Point crossing : CarrierCrossings(a, b, tolerance)) {
        if (std::any_of(met.begin(), met.end(),
                        [&](Point p) { return Distance(p, crossing) <= tolerance; })) {
            continue;
        }
        // A crossing found on the curves' extensions, or a touch within the tolerance: on
        // both segments within twice it.
        if (NearestOnPiece(pieceA, crossing).distance > 2 * tolerance ||
            NearestOnPiece(pieceB, crossing).distance > 2 * tolerance) {
            continue;
        }
        onA.push_back({Along(a, crossing), crossing});
        onB.push_back({Along(b, crossing), crossing});
        met.push_back(crossing);
    }
}

// The segment cut at its split points into pieces, points closer than the tolerance along it
// taken as one.
void CutAtSplits(const Segment& segment, int source, std::vector<Split> splits, double tolerance,
                 std::vector<Piece>& pieces) {
    const double length = Length(segment, EqualEnds::NoTurn);
    std::sort(splits.begin(), splits.end(),
              [](const Split& x, const Split& y) { return x.along < y.along; });
    Split from{0, segment.start};
    auto cutTo = [&](Point to) {
        Segment piece = segment;
        piece.start = from.at;
        piece.end = to;
        pieces.push_back(AsPiece(piece, source));
    };
    for (const Split& split : splits) {
        if (split.along - from.along <= tolerance || length - split.along <= tolerance) continue;
        cutTo(split.at);
        from = split;
    }
    cutTo(segment.end);
}

// The points of the arrangement: every end within the tolerance of one already found is that
// one, looked up in a grid of cells of the tolerance's size.
class VertexGrid {
  public:
    explicit VertexGrid(double tolerance) : tolerance_(tolerance) {}

    int Find(Point p) {
        const long long column = Cell(p.x);
        const long long row = Cell(p.y);
        for (long long c = column - 1; c <= column + 1; ++c) {
            for (long long r = row - 1; r <= row + 1; ++r) {
                const auto cell = cells_.find(Key(c, r));
                if (cell == cells_.end()) continue;
                for (const int vertex : cell->second) {
                    if (Distance(points_[static_cast<std::size_t>(vertex)], p) <= tolerance_) {
                        return vertex;
                    }
                }
            }
        }
        const int vertex = static_cast<int>(points_.size());
        points_.push_back(p);
        cells_[Key(column, row)].push_back(vertex);
        return vertex;
    }
    Point At(int vertex) const { return points_[static_cast<std::size_t>(vertex)]; }
    std::size_t Count() const { return points_.size(); }

  private:
    // Coordinates far beyond any drawing's share the outermost cells instead of overflowing.
    long long Cell(double v) const {
        const double cell = std::floor(v / tolerance_);
        if (!(std::fabs(cell) < kOutermostCell))
            return cell < 0 ? -kOutermostCellIndex : kOutermostCellIndex;
        return static_cast<long long>(cell);
    }
    static constexpr double kOutermostCell = 4e18;
    static constexpr long long kOutermostCellIndex = 4'000'000'000'000'000'000LL;
    static unsigned long long Key(long long column, long long row) {
        return static_cast<unsigned long long>(column) * 0x9E3779B97F4A7C15ULL ^
               static_cast<unsigned long long>(row);
    }

    double tolerance_;
    std::vector<Point> points_;
    std::unordered_map<unsigned long long, std::vector<int>> cells_;
};

int Root(std::vector<int>& parent, int i) {
    while (parent[static_cast<std::size_t>(i)] != i) {
        parent[static_cast<std::size_t>(i)] =
            parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
        i = parent[static_cast<std::size_t>(i)];
    }
    return i;
}

// How a piece bends as it leaves its start: to the left positive.
double Bending(const Piece& piece) {
    if (piece.kind == Piece::Kind::Line) return 0;
    return piece.clockwise ? -1 / piece.radius : 1 / piece.radius;
}

// The arrangement: its edges (each piece between two of its points) as pairs of half-edges,
// 2k running along edge k and 2k + 1 back.
struct Arrangement {
    std::vector<Piece> edges;
    std::vector<int> from;  // the point each half-edge leaves
    std::vector<int> next;  // the half-edge that follows it round its face
};

Piece HalfEdgePiece(const Arrangement& arrangement, int half) {
    const Piece& edge = arrangement.edges[static_cast<std::size_t>(half / 2)];
    return half % 2 == 0 ? edge : Reversed(edge);
}

// The faces lie to the left of their half-edges: at the point a half-edge reaches, the face
// goes on along the half-edge that leaves the point next clockwise from the way back.
void LinkFaces(Arrangement& arrangement, std::size_t points) {
    const std::size_t halves = arrangement.edges.size() * 2;
    std::vector<std::vector<int>> leaving(points);
    for (std::size_t half = 0; half < halves; ++half) {
        leaving[static_cast<std::size_t>(arrangement.from[half])].push_back(static_cast<int>(half));
    }
    std::vector<int> position(halves, 0);
    for (std::vector<int>& around : leaving) {
        std::vector<double> angle(around.size());
        std::vector<double> bending(around.size());
        for (std::size_t i = 0; i < around.size(); ++i) {
            const Piece piece = HalfEdgePiece(arrangement, around[i]);
            const Point direction = Leaving(piece, true);
            angle[i] = std::atan2(direction.y, direction.x);
            // Directions either side of the half turn are the same direction.
            if (angle[i] > kPi - kTangentAngle) angle[i] -= 2 * kPi;
            bending[i] = Bending(piece);
        }
        std::vector<std::size_t> order(around.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](std::size_t x, std::size_t y) { return angle[x] < angle[y]; });
        // Pieces that leave together: the one that bends more to the left lies further round.
        for (std::size_t first = 0; first < order.size();) {
            std::size_t last = first + 1;
            while (last < order.size() &&
                   angle[order[last]] - angle[order[last - 1]] <= kTangentAngle) {
                ++last;
            }
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                      order.begin() + static_cast<std::ptrdiff_t>(last),
                      [&](std::size_t x, std::size_t y) { return bending[x] < bending[y]; });
            first = last;
        }
        std::vector<int> sorted;
        for (const std::size_t i : order) sorted.push_back(around[i]);
        around = std::move(sorted);
        for (std::size_t i = 0; i < around.size(); ++i) {
            position[static_cast<std::size_t>(around[i])] = static_cast<int>(i);
        }
    }
    arrangement.next.assign(halves, -1);
    for (std::size_t half = 0; half < halves; ++half) {
        const int back = static_cast<int>(half ^ 1U);
        const std::vector<int>& around =
            leaving[static_cast<std::size_t>(arrangement.from[static_cast<std::size_t>(back)])];
        const int at = position[static_cast<std::size_t>(back)];
        const int count = static_cast<int>(around.size());
        arrangement.next[half] = around[static_cast<std::size_t>((at - 1 + count) % count)];
    }
}

Contour ClosedContour(std::vector<Piece> pieces) {
    Contour contour;
    contour.pieces = std::move(pieces);
    contour.closed = true;
    return contour;
}

// Neighbouring pieces of one segment made one again, so that a boundary is cut with as many
// moves as the drawing has elements along it. A contour of one segment alone (a circle) keeps
// two pieces, parted near its middle: its ends would meet.
std::vector<Piece> Joined(const std::vector<Piece>& loop) {
    const std::size_t count = loop.size();
    std::size_t begin = 0;
    while (begin < count && loop[begin].source == loop[(begin + count - 1) % count].source) {
        ++begin;
    }
    std::size_t parted = count;
    if (begin == count) {
        double whole = 0;
        for (const Piece& piece : loop) whole += Length(piece, EqualEnds::FullTurn);
        begin = 0;
        double along = 0;
        for (parted = 1; parted + 1 < count; ++parted) {
            along += Length(loop[parted - 1], EqualEnds::FullTurn);
            if (along >= whole / 2) break;
        }
    }
    std::vector<Piece> joined;
    for (std::size_t k = 0; k < count; ++k) {
        const Piece& piece = loop[(begin + k) % count];
        if (!joined.empty() && joined.back().source == piece.source && k != parted) {
            joined.back().end = piece.end;
        } else {
            joined.push_back(piece);
        }
    }
    return joined;
}

// The outer boundary of a figure, traced clockwise round it, as the loops it encloses: the
// half-edges whose way back is on the same trace (lines sticking out, bridges between parts
// that touch only through a line) dropped, and the rest parted where it passes a point twice.
std::vector<std::vector<int>> EnclosingLoops(const Arrangement& arrangement,
                                             const std::vector<int>& trace,
                                             std::vector<bool>& onTrace) {
    for (const int half : trace) onTrace[static_cast<std::size_t>(half)] = true;
    std::vector<int> kept;
    for (const int half : trace) {
        if (!onTrace[static_cast<std::size_t>(half ^ 1)]) kept.push_back(half);
    }
    for (const int half : trace) onTrace[static_cast<std::size_t>(half)] = false;
    std::vector<std::vector<int>> loops;
    std::vector<int> path;
    std::unordered_map<int, std::size_t> reached;  // point → how much of the path led there
    for (const int half : kept) {
        // Where a bridge was dropped the walk goes on from another point of the figure.
        const int at = arrangement.from[static_cast<std::size_t>(half)];
        if (path.empty() || arrangement.from[static_cast<std::size_t>(path.back() ^ 1)] != at) {
            reached.emplace(at, path.size());
        }
        path.push_back(half);
        const int to = arrangement.from[static_cast<std::size_t>(half ^ 1)];
        const auto seen = reached.find(to);
        if (seen == reached.end()) {
            reached[to] = path.size();
            continue;
        }
        const std::size_t begin = seen->second;
        loops.emplace_back(path.begin() + static_cast<std::ptrdiff_t>(begin), path.end());
        for (std::size_t i = begin; i < path.size(); ++i) {
            const int passed = arrangement.from[static_cast<std::size_t>(path[i] ^ 1)];
            if (passed != to) reached.erase(passed);
        }
        path.resize(begin);
    }
    return loops;
}

}  // namespace

FigureOutlines FindOutlines(const std::vector<Segment>& segments, double tolerance) {
    FigureOutlines result;

    // 1. The segments as the arrangement takes them: a full circle as two halves, nothing of
    // no length.
    std::vector<Segment> curves;
    std::vector<int> sourceOf;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        const int source = static_cast<int>(i);
        if (segment.kind == Segment::Kind::Arc) {
            if (!(segment.radius > tolerance)) continue;
            if (Distance(segment.start, segment.end) <= tolerance) {
                const Point opposite = Difference(Scaled(segment.centre, 2), segment.start);
                for (const auto& [from, to] :
                     {std::pair{segment.start, opposite}, std::pair{opposite, segment.start}}) {
                    curves.push_back(
                        ArcSegment(segment.centre, segment.radius, from, to, segment.clockwise));
                    sourceOf.push_back(source);
                }
                continue;
            }
        } else if (Distance(segment.start, segment.end) <= tolerance) {
            continue;
        }
        curves.push_back(segment);
        sourceOf.push_back(source);
    }

    // 2. Where they cross or touch: pairs whose boxes overlap, found in a tree of the boxes and
    // taken in the order of their left sides, the one further left first.
    std::vector<Bounds> boxes(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        boxes[i] = Widened(PieceBounds(AsPiece(curves[i], 0)), tolerance);
    }
    std::vector<std::size_t> byLeft(curves.size());
    std::iota(byLeft.begin(), byLeft.end(), 0);
    std::sort(byLeft.begin(), byLeft.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].minX < boxes[b].minX; });
    std::vector<std::size_t> rank(curves.size());
    for (std::size_t k = 0; k < byLeft.size(); ++k) rank[byLeft[k]] = k;
    const SegmentTree tree(curves, boxes);
    std::vector<std::pair<std::size_t, std::size_t>>
        pairs;  // the ranks of the later and the earlier
    for (std::size_t i = 0; i < curves.size(); ++i) {
        tree.ForEachNear(boxes[i], 0, [&](std::size_t j) {
            if (rank[j] < rank[i]) pairs.emplace_back(rank[i], rank[j]);
            return true;
        });
    }
    std::sort(pairs.begin(), pairs.end());
    result.pairLooks = static_cast<std::int64_t>(pairs.size());
    std::vector<std::vector<Split>> splits(curves.size());
    for (const auto& [later, earlier] : pairs) {
        const std::size_t i = byLeft[later];
        const std::size_t j = byLeft[earlier];
        NoteMeetings(curves[j], curves[i], tolerance, splits[j], splits[i]);
    }

    // 3. The pieces between them, on the points of the arrangement; a piece drawn twice
    // (lines drawn over each other) is one edge.
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        CutAtSplits(curves[i], sourceOf[i], std::move(splits[i]), tolerance, pieces);
    }
    VertexGrid points(tolerance);
    Arrangement arrangement;
    std::unordered_map<unsigned long long, std::vector<std::size_t>> edgesBetween;
    // A point of every segment's pieces, those drawn twice among them: its figure's.
    std::vector<int> pointOfSegment(segments.size(), -1);
    for (Piece& piece : pieces) {
        const int from = points.Find(piece.start);
        const int to = points.Find(piece.end);
        pointOfSegment[static_cast<std::size_t>(piece.source)] = from;
        if (from == to) continue;
        piece.start = points.At(from);
        piece.end = points.At(to);
        const auto low = static_cast<unsigned long long>(std::min(from, to));
        const auto high = static_cast<unsigned long long>(std::max(from, to));
        std::vector<std::size_t>& between = edgesBetween[low << 32U | high];
        const Point middle = Midpoint(piece);
        if (std::any_of(between.begin(), between.end(), [&](std::size_t edge) {
                return Distance(Midpoint(arrangement.edges[edge]), middle) <= tolerance;
            })) {
            continue;
        }
        between.push_back(arrangement.edges.size());
        arrangement.edges.push_back(piece);
        arrangement.from.push_back(from);
        arrangement.from.push_back(to);
    }
    LinkFaces(arrangement, points.Count());

    // 4. The connected figures, and the faces traced round each.
    const std::size_t halves = arrangement.edges.size() * 2;
    std::vector<int> figureOfPoint(points.Count());
    std::iota(figureOfPoint.begin(), figureOfPoint.end(), 0);
    for (std::size_t half = 0; half < halves; half += 2) {
        const int a = Root(figureOfPoint, arrangement.from[half]);
        const int b = Root(figureOfPoint, arrangement.from[half + 1]);
        figureOfPoint[static_cast<std::size_t>(a)] = b;
    }
    auto figureOf = [&](std::size_t half) { return Root(figureOfPoint, arrangement.from[half]); };
    result.figureOfSegment.assign(segments.size(), -1);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (pointOfSegment[i] >= 0)
            result.figureOfSegment[i] = Root(figureOfPoint, pointOfSegment[i]);
    }
    // Each figure's outer boundary is its one trace of negative area: traced clockwise.
    std::unordered_map<int, std::pair<double, std::vector<int>>> outer;
    std::vector<bool> traced(halves, false);
    for (std::size_t first = 0; first < halves; ++first) {
        if (traced[first]) continue;
        std::vector<int> trace;
        std::vector<Piece> tracePieces;
        for (int half = static_cast<int>(first); !traced[static_cast<std::size_t>(half)];
             half = arrangement.next[static_cast<std::size_t>(half)]) {
            traced[static_cast<std::size_t>(half)] = true;
            trace.push_back(half);
            tracePieces.push_back(HalfEdgePiece(arrangement, half));
        }
        const double area = SignedArea(ClosedContour(std::move(tracePieces)));
        auto& [least, boundary] = outer[figureOf(first)];
        if (boundary.empty() || area < least) {
            least = area;
            boundary = std::move(trace);
        }
    }

    // 5. The loops each figure encloses, counter-clockwise; the edges on none left out, the
    // figures that enclose nothing kept as they were given.
    const double enclosedArea = tolerance * tolerance;
    std::vector<bool> onTrace(halves, false);
    std::vector<bool> onLoop(arrangement.edges.size(), false);
    std::vector<bool> encloses(points.Count(), false);
    std::vector<Contour> loops;
    for (std::size_t first = 0; first < halves; first += 2) {
        const int figure = figureOf(first);
        const auto found = outer.find(figure);
        if (found == outer.end()) continue;
        const auto [area, trace] = std::move(found->second);
        outer.erase(found);
        if (!(area < -enclosedArea)) continue;
        encloses[static_cast<std::size_t>(figure)] = true;
        for (const std::vector<int>& loop : EnclosingLoops(arrangement, trace, onTrace)) {
            std::vector<Piece> loopPieces;
            for (auto half = loop.rbegin(); half != loop.rend(); ++half) {
                loopPieces.push_back(HalfEdgePiece(arrangement, *half ^ 1));
                onLoop[static_cast<std::size_t>(*half / 2)] = true;
            }
            Contour contour = ClosedContour(Joined(loopPieces));
            if (SignedArea(contour) > enclosedArea) loops.push_back(std::move(contour));
        }
    }
    std::vector<bool> sourceIsOpen(segments.size(), false);
    for (std::size_t edge = 0; edge < arrangement.edges.size(); ++edge) {
        const Piece& piece = arrangement.edges[edge];
        if (!encloses[static_cast<std::size_t>(figureOf(edge * 2))]) {
            sourceIsOpen[static_cast<std::size_t>(piece.source)] = true;
        } else if (!onLoop[edge]) {
            result.leftOut.push_back(piece);
        }
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (sourceIsOpen[i]) result.open.push_back(AsPiece(segments[i], static_cast<int>(i)));
    }

    // 6. The nesting: figures that do not touch never cross, so a loop lies inside another
    // when one of its points does; the parent is the smallest such loop.
    std::vector<double> area(loops.size());
    std::vector<Bounds> bounds(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
        area[i] = SignedArea(loops[i]);
        bounds[i] = ContourBounds(loops[i]);
    }
    std::vector<std::size_t> bySize(loops.size());
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&](std::size_t a, std::size_t b) { return area[a] > area[b]; });
    for (std::size_t k = 0; k < bySize.size(); ++k) {
        Contour& loop = loops[bySize[k]];
        const Point probe = Midpoint(loop.pieces.front());
        for (std::size_t larger = k; larger-- > 0;) {
            const Contour& holder = loops[bySize[larger]];
            if (Encloses(bounds[bySize[larger]], bounds[bySize[k]], 0) &&
                ContainsPoint(holder, probe)) {
                loop.parent = static_cast<int>(bySize[larger]);
                loop.depth = holder.depth + 1;
                break;
            }
        }
    }
    for (Contour& loop : loops) {
        if (loop.depth % 2 == 1) Reverse(loop.pieces);
    }
    result.contours = std::move(loops);
    return result;
}

std::vector<Contour> OuterBoundaries(const std::vector<Segment>& figure, double tolerance) {
    std::vector<Contour> boundaries;
    for (Contour& contour : FindOutlines(figure, tolerance).contours) {
        if (contour.depth == 0) boundaries.push_back(std::move(contour));
    }
    return boundaries;
}

std::vector<Piece> PiecesToCut(const FigureOutlines& outlines) {
    std::vector<Piece> pieces;
    for (const Contour& contour : outlines.contours) {
        pieces.insert(pieces.end(), contour.pieces.begin(), contour.pieces.end());
    }
    pieces.insert(pieces.end(), outlines.open.begin(), outlines.open.end());
    return pieces;
}

}  // namespace kopa::tools
