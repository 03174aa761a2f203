#include "offset/offset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "contours/piece_geometry.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// Millimetres of drawings up to metres across hold about 1e-12 of relative precision, some
// 1e-8 mm: below this two points are one, and a point this near a segment lies on it.
constexpr double kSamePoint = 1e-7;
// What stays of the raw offset is what lies at least the offset distance from the walls, less
// this: the crossings are computed to a few float steps, the pieces' midpoints exactly.
constexpr double kKeepSlack = 1e-6;
// The crossing of two segments that touch where they end, computed from their carriers, lies
// this near the shared end.
constexpr double kSameEnd = 1e-5;
// Tangent directions this close to parallel (the sine of the angle) join without a corner.
constexpr double kParallelSine = 1e-12;

struct RawPiece {
    Segment segment;
    int source = -1;
    bool corner = false;
    bool connector = false;  // through the contour's own corner: never kept
};

Point StartTangent(const Segment& segment) {
    if (segment.kind == Segment::Kind::Line) {
        return Unit(Difference(segment.end, segment.start));
    }
    const Point radial = Unit(Difference(segment.start, segment.centre));
    return segment.clockwise ? Point{radial.y, -radial.x} : LeftNormal(radial);
}

Point EndTangent(const Segment& segment) {
    if (segment.kind == Segment::Kind::Line) {
        return Unit(Difference(segment.end, segment.start));
    }
    const Point radial = Unit(Difference(segment.end, segment.centre));
    return segment.clockwise ? Point{radial.y, -radial.x} : LeftNormal(radial);
}

// The segment moved `shift` to its left (negative: to its right); nothing where an arc
// shrinks to its centre.
std::optional<Segment> Moved(const Segment& segment, double shift) {
    if (segment.kind == Segment::Kind::Line) {
        const Point normal = Scaled(LeftNormal(StartTangent(segment)), shift);
        return LineSegment(Sum(segment.start, normal), Sum(segment.end, normal));
    }
    // The left of a counter-clockwise arc is its centre. A radius through zero turns the arc
    // over its centre: the same angular sense, the points on the other side.
    const double radius = segment.radius + (segment.clockwise ? shift : -shift);
    if (std::fabs(radius) < kSamePoint) return std::nullopt;
    const Point u0 = Unit(Difference(segment.start, segment.centre));
    const Point u1 = Unit(Difference(segment.end, segment.centre));
    return ArcSegment(segment.centre, std::fabs(radius), Sum(segment.centre, Scaled(u0, radius)),
                      Sum(segment.centre, Scaled(u1, radius)), segment.clockwise);
}

// Where on the segment a point that lies on its carrier falls, 0 at its start and 1 at its
// end; nothing when outside.
std::optional<double> ShareAlong(const Segment& segment, Point p) {
    if (segment.kind == Segment::Kind::Line) {
        const Point run = Difference(segment.end, segment.start);
        const double length = Length(run);
        if (length < kSamePoint) return std::nullopt;
        const double along = Dot(Difference(p, segment.start), run) / length;
        if (along < -kSamePoint || along > length + kSamePoint) return std::nullopt;
        return std::clamp(along / length, 0.0, 1.0);
    }
    const double sweep = SweepRadians(segment, EqualEnds::NoTurn);
    const Point u = Difference(segment.start, segment.centre);
    const Point v = Difference(p, segment.centre);
    double angle = std::atan2(Cross(u, v), Dot(u, v));
    if (segment.clockwise) angle = -angle;
    if (angle < 0) angle += 2 * kPi;
    const double slack = kSamePoint / segment.radius;
    if (angle > 2 * kPi - slack) angle = 0;
    if (angle > sweep + slack || sweep <= 0) return std::nullopt;
    return std::clamp(angle / sweep, 0.0, 1.0);
}

struct Crossing {
    Point at;
    double shareA = 0;
    double shareB = 0;
};

std::vector<Crossing> Crossings(const Segment& a, const Segment& b) {
    std::vector<Crossing> crossings;
    for (const Point p : CarrierCrossings(a, b, kSamePoint)) {
        const auto onA = ShareAlong(a, p);
        const auto onB = ShareAlong(b, p);
        if (onA && onB) crossings.push_back({p, *onA, *onB});
    }
    return crossings;
}

Bounds SegmentBounds(const Segment& segment) {
    Piece piece;
    static_cast<Segment&>(piece) = segment;
    return PieceBounds(piece);
}

bool BoundsApart(const Bounds& a, const Bounds& b, double margin) {
    return a.maxX + margin < b.minX || b.maxX + margin < a.minX || a.maxY + margin < b.minY ||
           b.maxY + margin < a.minY;
}

double DistanceToBounds(const Bounds& bounds, Point p) {
    const double dx = std::max({bounds.minX - p.x, 0.0, p.x - bounds.maxX});
    const double dy = std::max({bounds.minY - p.y, 0.0, p.y - bounds.maxY});
    return std::hypot(dx, dy);
}

double DistanceToSegment(const Segment& segment, Point p) {
    Piece piece;
    static_cast<Segment&>(piece) = segment;
    return NearestOnPiece(piece, p).distance;
}

// The walls, in a tree of bounds: whether any lies nearer a point than a distance is found
// by looking at the few near it, however long the contour.
class Walls {
  public:
    explicit Walls(std::vector<Segment> segments) : segments_(std::move(segments)) {
        for (const Segment& segment : segments_) bounds_.push_back(SegmentBounds(segment));
        order_.resize(segments_.size());
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        if (!segments_.empty()) Build(0, segments_.size());
    }

    bool Nearer(Point p, double limit) const {
        if (nodes_.empty()) return false;
        std::vector<std::size_t> waiting = {0};
        while (!waiting.empty()) {
            const Node& node = nodes_[waiting.back()];
            waiting.pop_back();
            if (DistanceToBounds(node.bounds, p) >= limit) continue;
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

  private:
    static constexpr std::size_t kLeaf = 0;  // the root is never a child
    static constexpr std::size_t kLeafSize = 4;
    struct Node {
        Bounds bounds;
        std::size_t first = kLeaf;  // its two children, first and first + 1
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    std::size_t Build(std::size_t begin, std::size_t end) {
        const std::size_t index = nodes_.size();
        nodes_.push_back({});
        Bounds bounds;
        for (std::size_t k = begin; k < end; ++k) {
            bounds.Add({bounds_[order_[k]].minX, bounds_[order_[k]].minY});
            bounds.Add({bounds_[order_[k]].maxX, bounds_[order_[k]].maxY});
        }
        nodes_[index].bounds = bounds;
        nodes_[index].begin = begin;
        nodes_[index].end = end;
        if (end - begin <= kLeafSize) return index;
        // Split at the median along the longer side.
        const bool alongX = bounds.Width() >= bounds.Height();
        auto centre = [&](std::size_t i) {
            const Bounds& b = bounds_[i];
            return alongX ? b.minX + b.maxX : b.minY + b.maxY;
        };
        const std::size_t middle = begin + (end - begin) / 2;
        std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(begin),
                         order_.begin() + static_cast<std::ptrdiff_t>(middle),
                         order_.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](std::size_t a, std::size_t b) { return centre(a) < centre(b); });
        // The children side by side, so that one index names both.
        const std::size_t first = nodes_.size();
        nodes_.push_back({});
        nodes_.push_back({});
        BuildInto(first, begin, middle);
        BuildInto(first + 1, middle, end);
        nodes_[index].first = first;
        return index;
    }

    void BuildInto(std::size_t slot, std::size_t begin, std::size_t end) {
        const std::size_t built = Build(begin, end);
        nodes_[slot] = nodes_[built];
    }

    std::vector<Segment> segments_;
    std::vector<Bounds> bounds_;
    std::vector<std::size_t> order_;
    std::vector<Node> nodes_;
};

Point PointAt(const Segment& segment, double share) {
    if (segment.kind == Segment::Kind::Line) {
        return Sum(segment.start, Scaled(Difference(segment.end, segment.start), share));
    }
    const Point u = Difference(segment.start, segment.centre);
    const double turn =
        SweepRadians(segment, EqualEnds::NoTurn) * share * (segment.clockwise ? -1 : 1);
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    return Sum(segment.centre, Point{u.x * c - u.y * s, u.x * s + u.y * c});
}

// A full circle is taken as two halves, so that every arc's ends are apart; `inputIndex`, where
// given, gets the index of the segment each came from.
std::vector<Segment> WithoutFullCircles(const std::vector<Segment>& contour,
                                        std::vector<int>* inputIndex = nullptr) {
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const Segment& segment = contour[i];
        if (segment.kind == Segment::Kind::Arc &&
            Distance(segment.start, segment.end) < kSamePoint) {
            const Point opposite = Difference(Scaled(segment.centre, 2), segment.start);
            segments.push_back(ArcSegment(segment.centre, segment.radius, segment.start, opposite,
                                          segment.clockwise));
            segments.push_back(ArcSegment(segment.centre, segment.radius, opposite, segment.end,
                                          segment.clockwise));
            if (inputIndex) inputIndex->push_back(static_cast<int>(i));
        } else {
            segments.push_back(segment);
        }
        if (inputIndex) inputIndex->push_back(static_cast<int>(i));
    }
    return segments;
}

// The raw offset: every segment moved, the gaps at corners that point towards the tool
// rolled round, the crossings at the others trimmed, and where they do not cross (a segment
// shorter than the tool's reach) the ends joined through the contour's corner, a detour the
// pruning removes.
std::vector<RawPiece> RawOffset(const std::vector<Segment>& contour, bool closed, double shift) {
    const std::size_t count = contour.size();
    std::vector<std::optional<Segment>> moved(count);
    for (std::size_t i = 0; i < count; ++i) moved[i] = Moved(contour[i], shift);
    const bool toLeft = shift > 0;
    const double distance = std::fabs(shift);

    // The join after segment i, to the next segment that has an offset.
    struct Join {
        std::vector<RawPiece> pieces;
    };
    std::vector<Join> joins(count);
    const std::size_t joinCount = closed ? count : count - 1;
    for (std::size_t i = 0; i < joinCount; ++i) {
        if (!moved[i]) continue;
        std::size_t next = (i + 1) % count;
        // An arc shrunk to its centre lies between: the corner is at its end.
        while (!moved[next] && next != i && (closed || next + 1 < count)) next = (next + 1) % count;
        if (!moved[next] || next == i) continue;
        if (!closed && next < i) continue;
        Segment& before = *moved[i];
        Segment& after = *moved[next];
        const Point corner = contour[next].start;
        if (Distance(before.end, after.start) < kSamePoint) {
            after.start = before.end;
            continue;
        }
        const Point t1 = EndTangent(contour[i]);
        const Point t2 = StartTangent(contour[next]);
        const double turn = Cross(t1, t2);
        const bool reversal = std::fabs(turn) <= kParallelSine && Dot(t1, t2) < 0;
        const bool towardsTool = reversal || (toLeft ? turn < 0 : turn > 0);
        if (towardsTool) {
            RawPiece rolled;
            rolled.segment = ArcSegment(corner, distance, before.end, after.start, toLeft);
            rolled.source = static_cast<int>(i);
            rolled.corner = true;
            joins[i].pieces.push_back(rolled);
            continue;
        }
        // The crossing nearest the corner, on both as they stand.
        std::optional<Point> trim;
        for (const Crossing& crossing : Crossings(before, after)) {
            if (!trim || Distance(crossing.at, corner) < Distance(*trim, corner)) {
                trim = crossing.at;
            }
        }
        if (trim) {
            before.end = *trim;
            after.start = *trim;
            continue;
        }
        RawPiece in;
        in.segment = LineSegment(before.end, corner);
        in.source = static_cast<int>(i);
        in.connector = true;
        RawPiece out = in;
        out.segment = LineSegment(corner, after.start);
        joins[i].pieces.push_back(in);
        joins[i].pieces.push_back(out);
    }
    std::vector<RawPiece> raw;
    for (std::size_t i = 0; i < count; ++i) {
        if (!moved[i]) continue;
        raw.push_back({*moved[i], static_cast<int>(i), false, false});
        for (const RawPiece& piece : joins[i].pieces) raw.push_back(piece);
    }
    return raw;
}

// The raw pieces cut at every point where they cross one another, and at the curves
// `distance` from the obstacles, where the distance to those walls passes the offset
// distance. Returns the number of crossings of each kind.
struct SplitPieces {
    std::vector<RawPiece> pieces;
    std::size_t selfCrossings = 0;
    std::vector<Point> crossingPoints;
};

SplitPieces SplitAtCrossings(const std::vector<RawPiece>& raw,
                             const std::vector<Segment>& levelCurves) {
    const std::size_t count = raw.size();
    std::vector<std::vector<double>> cuts(count);
    // The raw pieces, then the level curves, which cut the pieces but not one another.
    const std::size_t all = count + levelCurves.size();
    auto segmentOf = [&](std::size_t i) -> const Segment& {
        return i < count ? raw[i].segment : levelCurves[i - count];
    };
    std::vector<Bounds> bounds(all);
    for (std::size_t i = 0; i < all; ++i) bounds[i] = SegmentBounds(segmentOf(i));
    SplitPieces split;
    // Pairs whose bounds overlap, by a sweep along x.
    std::vector<std::size_t> order(all);
    for (std::size_t i = 0; i < all; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return bounds[a].minX < bounds[b].minX; });
    for (std::size_t oi = 0; oi < all; ++oi) {
        const std::size_t i = order[oi];
        for (std::size_t oj = oi + 1; oj < all; ++oj) {
            const std::size_t j = order[oj];
            if (bounds[j].minX > bounds[i].maxX + kSamePoint) break;
            if ((i >= count && j >= count) || BoundsApart(bounds[i], bounds[j], kSamePoint)) {
                continue;
            }
            if (i >= count || j >= count) {
                const std::size_t piece = std::min(i, j);
                for (const Crossing& crossing :
                     Crossings(raw[piece].segment, segmentOf(std::max(i, j)))) {
                    cuts[piece].push_back(crossing.shareA);
                }
                continue;
            }
            for (const Crossing& crossing : Crossings(raw[i].segment, raw[j].segment)) {
                // Where both end (neighbours at their shared end) the pieces part anyway.
                auto atAnEnd = [&](const Segment& segment) {
                    return Distance(crossing.at, segment.start) < kSameEnd ||
                           Distance(crossing.at, segment.end) < kSameEnd;
                };
                if (atAnEnd(raw[i].segment) && atAnEnd(raw[j].segment)) continue;
                cuts[i].push_back(crossing.shareA);
                cuts[j].push_back(crossing.shareB);
                if (!raw[i].connector && !raw[j].connector) {
                    ++split.selfCrossings;
                    split.crossingPoints.push_back(crossing.at);
                }
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<double>& shares = cuts[i];
        shares.push_back(0.0);
        shares.push_back(1.0);
        std::sort(shares.begin(), shares.end());
        Point from = raw[i].segment.start;
        for (std::size_t k = 1; k < shares.size(); ++k) {
            const Point to =
                shares[k] >= 1.0 ? raw[i].segment.end : PointAt(raw[i].segment, shares[k]);
            if (Distance(from, to) < kSamePoint) continue;
            RawPiece piece = raw[i];
            piece.segment.start = from;
            piece.segment.end = to;
            split.pieces.push_back(piece);
            from = to;
        }
    }
    return split;
}

Point MidpointOf(const Segment& segment) { return PointAt(segment, 0.5); }

// Two pieces of one moved segment, one after the other: one move again.
bool Continues(const OffsetPiece& first, const OffsetPiece& second) {
    if (first.source != second.source || first.corner != second.corner ||
        first.kind != second.kind || Distance(first.end, second.start) >= kSamePoint) {
        return false;
    }
    if (first.kind == Segment::Kind::Line) {
        return std::fabs(Cross(Unit(Difference(first.end, first.start)),
                               Unit(Difference(second.end, second.start)))) < kParallelSine * 1e3;
    }
    return first.clockwise == second.clockwise &&
           Distance(first.centre, second.centre) < kSamePoint &&
           std::fabs(first.radius - second.radius) < kSamePoint;
}

void AppendMerged(std::vector<OffsetPiece>& pieces, const OffsetPiece& piece) {
    if (!pieces.empty() && Continues(pieces.back(), piece)) {
        // Never into a whole turn: its ends would meet as one.
        OffsetPiece joined = pieces.back();
        joined.end = piece.end;
        if (joined.kind == Segment::Kind::Line || SweepRadians(pieces.back(), EqualEnds::NoTurn) +
                                                          SweepRadians(piece, EqualEnds::NoTurn) <
                                                      2 * kPi - 1e-6) {
            pieces.back() = joined;
            return;
        }
    }
    pieces.push_back(piece);
}

// The kept pieces joined end to end into paths, each taking the piece that followed it in the
// raw offset where it can.
std::vector<OffsetPath> Stitched(const std::vector<RawPiece>& kept) {
    const std::size_t count = kept.size();
    std::vector<std::size_t> byStart(count);
    for (std::size_t i = 0; i < count; ++i) byStart[i] = i;
    std::sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) {
        return kept[a].segment.start.x < kept[b].segment.start.x;
    });
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> next(count, kNone);
    std::vector<bool> hasPrevious(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const Point end = kept[i].segment.end;
        const std::size_t following = (i + 1) % count;
        if (!hasPrevious[following] && following != i &&
            Distance(kept[following].segment.start, end) < kSamePoint * 10) {
            next[i] = following;
            hasPrevious[following] = true;
            continue;
        }
        auto first =
            std::lower_bound(byStart.begin(), byStart.end(), end.x - kSamePoint * 10,
                             [&](std::size_t a, double x) { return kept[a].segment.start.x < x; });
        for (auto it = first; it != byStart.end(); ++it) {
            if (kept[*it].segment.start.x > end.x + kSamePoint * 10) break;
            if (*it != i && !hasPrevious[*it] &&
                Distance(kept[*it].segment.start, end) < kSamePoint * 10) {
                next[i] = *it;
                hasPrevious[*it] = true;
                break;
            }
        }
    }
    std::vector<bool> used(count, false);
    std::vector<OffsetPath> paths;
    auto follow = [&](std::size_t from, bool closed) {
        OffsetPath path;
        path.closed = closed;
        for (std::size_t at = from; at != kNone && !used[at]; at = next[at]) {
            used[at] = true;
            OffsetPiece piece;
            static_cast<Segment&>(piece) = kept[at].segment;
            piece.source = kept[at].source;
            piece.corner = kept[at].corner;
            AppendMerged(path.pieces, piece);
        }
        if (closed && path.pieces.size() > 1 &&
            Continues(path.pieces.back(), path.pieces.front())) {
            OffsetPiece joined = path.pieces.back();
            joined.end = path.pieces.front().end;
            if (joined.kind == Segment::Kind::Line ||
                SweepRadians(path.pieces.back(), EqualEnds::NoTurn) +
                        SweepRadians(path.pieces.front(), EqualEnds::NoTurn) <
                    2 * kPi - 1e-6) {
                path.pieces.front() = joined;
                path.pieces.pop_back();
            }
        }
        paths.push_back(std::move(path));
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (!hasPrevious[i] && !used[i]) follow(i, false);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!used[i]) follow(i, true);
    }
    return paths;
}

// The curves along which the distance to the walls equals `distance`, or a superset: the
// segments moved both ways and the circles round their ends.
std::vector<Segment> LevelCurves(const std::vector<Segment>& walls, double distance) {
    std::vector<Segment> curves;
    for (const Segment& wall : walls) {
        for (const double shift : {distance, -distance}) {
            if (const auto moved = Moved(wall, shift)) curves.push_back(*moved);
        }
        for (const Point end : {wall.start, wall.end}) {
            const Point east{end.x + distance, end.y};
            const Point west{end.x - distance, end.y};
            curves.push_back(ArcSegment(end, distance, east, west, false));
            curves.push_back(ArcSegment(end, distance, west, east, false));
        }
    }
    return curves;
}

bool LeftRoundInnerCorner(const Segment& segment, OffsetSide side, double distance) {
    // An arc as round as the tool is cut by the tool standing still.
    if (segment.kind != Segment::Kind::Arc || segment.radius > distance + kSamePoint) {
        return false;
    }
    // The tool on the arc's centre side: the arc is an inner corner it leaves round.
    return (side == OffsetSide::Left) != segment.clockwise;
}

}  // namespace

bool CrossesItself(const std::vector<Segment>& contour) {
    std::vector<RawPiece> pieces;
    for (const Segment& segment : WithoutFullCircles(contour)) {
        pieces.push_back({segment, static_cast<int>(pieces.size()), false, false});
    }
    return SplitAtCrossings(pieces, {}).selfCrossings > 0;
}

double DistanceToSegments(const std::vector<Segment>& segments, Point p) {
    double best = std::numeric_limits<double>::infinity();
    for (const Segment& segment : segments) best = std::min(best, DistanceToSegment(segment, p));
    return best;
}

OffsetResult OffsetContour(const std::vector<Segment>& input, bool closed, OffsetSide side,
                           double distance, const std::vector<std::vector<Segment>>& obstacles) {
    OffsetResult result;
    std::vector<int> inputIndex;
    const std::vector<Segment> contour = WithoutFullCircles(input, &inputIndex);
    for (const Segment& segment : input) {
        ++(segment.kind == Segment::Kind::Line ? result.counts.lines : result.counts.arcs);
    }
    if (contour.empty() || !(distance > 0)) return result;
    const double shift = side == OffsetSide::Left ? distance : -distance;

    const std::vector<RawPiece> raw = RawOffset(contour, closed, shift);
    std::vector<Segment> obstacleWalls;
    for (const auto& obstacle : obstacles) {
        for (const Segment& segment : WithoutFullCircles(obstacle))
            obstacleWalls.push_back(segment);
    }
    const SplitPieces split = SplitAtCrossings(raw, LevelCurves(obstacleWalls, distance));
    result.counts.selfIntersections = split.selfCrossings;

    std::vector<Segment> allWalls = contour;
    allWalls.insert(allWalls.end(), obstacleWalls.begin(), obstacleWalls.end());
    const Walls walls(std::move(allWalls));
    std::vector<RawPiece> kept;
    for (const RawPiece& piece : split.pieces) {
        if (piece.connector) continue;
        if (!walls.Nearer(MidpointOf(piece.segment), distance - kKeepSlack)) {
            kept.push_back(piece);
        }
    }
    result.paths = Stitched(kept);

    // What the paths reach: every segment a piece was moved from. A corner rolled round
    // touches its segments at one point only, which leaves the wall of a narrow notch uncut.
    std::vector<bool> reached(contour.size(), false);
    for (const OffsetPath& path : result.paths) {
        for (const OffsetPiece& piece : path.pieces) {
            if (!piece.corner) reached[static_cast<std::size_t>(piece.source)] = true;
            ++result.counts.moves;
            if (piece.corner) ++result.counts.rolledCorners;
        }
    }
    for (std::size_t i = 0; i < contour.size(); ++i) {
        if (reached[i] || LeftRoundInnerCorner(contour[i], side, distance)) continue;
        // A full circle's halves are reached as one.
        if (i > 0 && inputIndex[i] == inputIndex[i - 1] && reached[i - 1]) continue;
        if (i + 1 < contour.size() && inputIndex[i] == inputIndex[i + 1] && reached[i + 1]) {
            continue;
        }
        if (!result.unreached.empty() && i > 0 && !reached[i - 1] &&
            Distance(result.unreached.back().to, contour[i].start) < kSamePoint) {
            result.unreached.back().to = contour[i].end;
        } else {
            result.unreached.push_back({contour[i].start, contour[i].end});
        }
    }
    // The crossings the paths begin or end at, where they came apart, and the ends of paths
    // that open where an obstacle comes too near.
    const bool apart = std::any_of(result.paths.begin(), result.paths.end(),
                                   [](const OffsetPath& path) { return !path.closed; });
    if (closed && apart) {
        for (const OffsetPath& path : result.paths) {
            if (path.closed) continue;
            result.splits.push_back(path.pieces.front().start);
            result.splits.push_back(path.pieces.back().end);
        }
    }
    if (closed && result.paths.size() > 1) {
        for (const Point at : split.crossingPoints) {
            bool onPath = false;
            for (const OffsetPath& path : result.paths) {
                for (const OffsetPiece& piece : path.pieces) {
                    onPath = onPath || Distance(piece.start, at) < kSamePoint * 10;
                }
            }
            if (onPath) result.splits.push_back(at);
        }
    }
    for (OffsetPath& path : result.paths) {
        for (OffsetPiece& piece : path.pieces) {
            piece.source = inputIndex[static_cast<std::size_t>(piece.source)];
        }
    }
    return result;
}

}  // namespace kopa::tools
