#include "offset/offset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "contours/piece_geometry.h"
#include "contours/segment_tree.h"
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
    return segment.clockwise ? RightNormal(radial) : LeftNormal(radial);
}

Point EndTangent(const Segment& segment) {
    if (segment.kind == Segment::Kind::Line) {
        return Unit(Difference(segment.end, segment.start));
    }
    const Point radial = Unit(Difference(segment.end, segment.centre));
    return segment.clockwise ? RightNormal(radial) : LeftNormal(radial);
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

// The segments with their ends apart: a full circle taken as two halves, a line of no length
// (a corner drawn twice) left out, as it has no direction. `inputIndex`, where given, gets the
// index of the segment each came from.
std::vector<Segment> WithEndsApart(const std::vector<Segment>& contour,
                                   std::vector<int>* inputIndex = nullptr) {
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const Segment& segment = contour[i];
        const bool endsMeet = Distance(segment.start, segment.end) < kSamePoint;
        if (endsMeet && segment.kind == Segment::Kind::Line) continue;
        if (endsMeet) {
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

// Up to four points whose hull holds the segment; none for an arc of more than half a turn.
struct Hull {
    std::array<Point, 4> points{};
    std::size_t count = 0;
};

std::optional<Hull> HullOf(const Segment& segment) {
    Hull hull;
    hull.points[0] = segment.start;
    hull.points[1] = segment.end;
    hull.count = 2;
    if (segment.kind == Segment::Kind::Line) return hull;
    if (SweepRadians(segment, EqualEnds::NoTurn) > kPi) return std::nullopt;
    // Between the chord and the tangent parallel to it at the arc's middle.
    const Point rise =
        Difference(PointAt(segment, 0.5), Scaled(Sum(segment.start, segment.end), 0.5));
    hull.points[2] = Sum(segment.start, rise);
    hull.points[3] = Sum(segment.end, rise);
    hull.count = 4;
    return hull;
}

// At least the point's distance from the wall, and convex in the point: over a hull it is
// largest at one of the hull's points.
double ConvexDistanceBound(const Segment& wall, Point p) {
    if (wall.kind == Segment::Kind::Line) return DistanceToSegment(wall, p);
    const double sweep = SweepRadians(wall, EqualEnds::NoTurn);
    if (sweep > kPi) return std::numeric_limits<double>::infinity();
    // Every point of the chord lies within the arc's rise of the arc.
    const double rise = wall.radius * (1 - std::cos(sweep / 2));
    return DistanceToSegment(LineSegment(wall.start, wall.end), p) + rise;
}

// Whether every point of the segment lies nearer than `limit` to one wall, the one nearest
// its middle.
bool WhollyNearer(const Segment& segment, Point middle, const SegmentTree& walls, double limit) {
    const auto hull = HullOf(segment);
    if (!hull) return false;
    const auto nearest = walls.Nearest(middle);
    if (!(nearest.second < limit)) return false;
    for (std::size_t k = 0; k < hull->count; ++k) {
        if (ConvexDistanceBound(walls[nearest.first], hull->points[k]) >= limit) return false;
    }
    return true;
}

// Halving a stretch no more often than this finds where it comes nearer the walls than the
// tool to a 4096th of its length.
constexpr int kMostHalvings = 12;
// The raw offset of a contour its tool can follow overlaps itself about where its pieces meet.
constexpr std::size_t kCrowdedOverlaps = 8;

// The stretches of a curve that may lie `limit` or farther from every wall. What lies wholly
// nearer is no part of the tool's path and cuts nothing that is: left out before the crossings
// are looked for, it keeps them about as many as the path's own, where a contour finer than
// the tool would otherwise cross its raw offset with every stretch within the tool's reach.
class StretchesBeyond {
  public:
    StretchesBeyond(const SegmentTree& walls, double limit) : walls_(walls), limit_(limit) {}

    std::vector<Segment> Of(const Segment& curve) {
        stretches_.clear();
        joined_ = false;
        Visit(curve, kMostHalvings, Clear(curve.start), Clear(curve.end));
        return stretches_;
    }

    bool LiesWhollyNearer(const Segment& curve) const {
        const Point middle = PointAt(curve, 0.5);
        return walls_.Nearer(middle, limit_) && WhollyNearer(curve, middle, walls_, limit_);
    }

  private:
    bool Clear(Point p) {
        // The raw offset's pieces follow one another: one's end is the next one's start.
        if (last_ && last_->first.x == p.x && last_->first.y == p.y) return last_->second;
        const bool clear = !walls_.Nearer(p, limit_);
        last_ = {p, clear};
        return clear;
    }

    void Visit(const Segment& part, int halvings, bool startClear, bool endClear) {
        const Point middle = PointAt(part, 0.5);
        const bool middleClear = !walls_.Nearer(middle, limit_);
        if (!middleClear && WhollyNearer(part, middle, walls_, limit_)) {
            joined_ = false;
            return;
        }
        if (halvings > 0 && !(startClear && middleClear && endClear)) {
            Segment first = part;
            first.end = middle;
            Segment second = part;
            second.start = middle;
            Visit(first, halvings - 1, startClear, middleClear);
            Visit(second, halvings - 1, middleClear, endClear);
            return;
        }
        // Halves kept side by side are one stretch again, with the curve's own ends.
        if (joined_) {
            stretches_.back().end = part.end;
        } else {
            stretches_.push_back(part);
        }
        joined_ = true;
    }

    const SegmentTree& walls_;
    double limit_;
    std::vector<Segment> stretches_;
    bool joined_ = false;
    std::optional<std::pair<Point, bool>> last_;
};

// The pairs of pieces whose bounds overlap, in the order of their beginnings along x (the order
// of the crossings found), and the pieces each level curve overlaps. Nothing where they are
// more than `most`: then most of the raw offset lies nearer the walls than the tool, a contour
// finer than the tool or a tool larger than the part.
struct Overlaps {
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::vector<std::pair<std::size_t, std::size_t>> levels;  // (level curve, piece)
};

std::optional<Overlaps> OverlapsOf(const SegmentTree& pieces,
                                   const std::vector<Segment>& levelCurves, std::size_t most) {
    const std::size_t count = pieces.size();
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return pieces.BoundsOf(a).minX < pieces.BoundsOf(b).minX;
    });
    std::vector<std::size_t> rank(count);
    for (std::size_t k = 0; k < count; ++k) rank[order[k]] = k;
    Overlaps overlaps;
    std::size_t found = 0;
    for (std::size_t i = 0; i < count && found <= most; ++i) {
        pieces.ForEachNear(pieces.BoundsOf(i), kSamePoint, [&](std::size_t j) {
            if (rank[j] <= rank[i]) return true;
            overlaps.pieces.emplace_back(rank[i], rank[j]);
            return ++found <= most;
        });
    }
    for (std::size_t level = 0; level < levelCurves.size() && found <= most; ++level) {
        pieces.ForEachNear(SegmentBounds(levelCurves[level]), kSamePoint, [&](std::size_t i) {
            overlaps.levels.emplace_back(level, i);
            return ++found <= most;
        });
    }
    if (found > most) return std::nullopt;
    std::sort(overlaps.pieces.begin(), overlaps.pieces.end());
    for (auto& [first, second] : overlaps.pieces) {
        first = order[first];
        second = order[second];
    }
    return overlaps;
}

std::vector<Segment> SegmentsOf(const std::vector<RawPiece>& raw) {
    std::vector<Segment> segments;
    for (const RawPiece& piece : raw) segments.push_back(piece.segment);
    return segments;
}

// A crowded raw offset thinned to what could lie the offset distance from every wall, the only
// stretches cut at crossings, and the level curves that may cut them.
struct Thinned {
    std::vector<RawPiece> pieces;
    std::vector<Segment> levelCurves;
    Overlaps overlaps;
};

Thinned Thin(const std::vector<RawPiece>& raw, const std::vector<Segment>& levelCurves,
             const SegmentTree& walls, double distance) {
    Thinned thinned;
    StretchesBeyond beyond(walls, distance - 2 * kKeepSlack);
    for (const RawPiece& piece : raw) {
        // Through the contour's corner, nearer it than the tool but where it leaves the moved
        // segment, whose end is a candidate anyway.
        if (piece.connector) continue;
        for (const Segment& stretch : beyond.Of(piece.segment)) {
            RawPiece part = piece;
            part.segment = stretch;
            thinned.pieces.push_back(part);
        }
    }
    // Of the level curves, those near a stretch and not wholly nearer a wall than the tool.
    const SegmentTree stretches(SegmentsOf(thinned.pieces));
    for (const Segment& curve : levelCurves) {
        bool nearStretch = false;
        stretches.ForEachNear(SegmentBounds(curve), kSamePoint, [&](std::size_t) {
            nearStretch = true;
            return false;
        });
        if (nearStretch && !beyond.LiesWhollyNearer(curve)) thinned.levelCurves.push_back(curve);
    }
    thinned.overlaps =
        *OverlapsOf(stretches, thinned.levelCurves, std::numeric_limits<std::size_t>::max());
    return thinned;
}

// The raw pieces cut at every point where they cross one another, and at the curves
// `distance` from the obstacles, where the distance to those walls passes the offset
// distance. Returns the number of crossings of each kind.
struct SplitPieces {
    std::vector<RawPiece> pieces;
    std::size_t selfCrossings = 0;
    std::vector<Point> crossingPoints;
};

Bounds ReachOf(const std::vector<RawPiece>& raw) {
    Bounds reach;
    for (const RawPiece& piece : raw) {
        const Bounds bounds = SegmentBounds(piece.segment);
        reach.Add({bounds.minX, bounds.minY});
        reach.Add({bounds.maxX, bounds.maxY});
    }
    return reach;
}

SplitPieces SplitAtCrossings(const std::vector<RawPiece>& raw,
                             const std::vector<Segment>& levelCurves, const Overlaps& overlaps) {
    const std::size_t count = raw.size();
    std::vector<std::vector<double>> cuts(count);
    SplitPieces split;
    for (const auto& [i, j] : overlaps.pieces) {
        for (const Crossing& crossing : Crossings(raw[i].segment, raw[j].segment)) {
            // Where both end (neighbours at their shared end) the pieces part anyway.
            const Point at = crossing.at;
            auto atAnEnd = [at](const Segment& segment) {
                return Distance(at, segment.start) < kSameEnd ||
                       Distance(at, segment.end) < kSameEnd;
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
    // The level curves cut the pieces but not one another.
    for (const auto& [level, i] : overlaps.levels) {
        for (const Crossing& crossing : Crossings(raw[i].segment, levelCurves[level])) {
            cuts[i].push_back(crossing.shareA);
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

// The curves along which the distance to a chain of walls (their ends apart) equals
// `distance`, or a superset: the walls moved both ways, the arcs round every corner on the
// side it points to, and the half circles round the ends that join no other wall. A point
// `distance` from its nearest wall point lies on one of them: beside a wall, or within the
// corner's normals at a corner.
std::vector<Segment> LevelCurves(const std::vector<Segment>& chain, double distance) {
    std::vector<Segment> curves;
    const std::size_t count = chain.size();
    std::vector<bool> joinsNext(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t next = (i + 1) % count;
        joinsNext[i] = next != i && Distance(chain[i].end, chain[next].start) < kSamePoint;
    }
    auto arcRound = [&](Point centre, Point from, Point to, bool clockwise) {
        curves.push_back(ArcSegment(centre, distance, Sum(centre, Scaled(from, distance)),
                                    Sum(centre, Scaled(to, distance)), clockwise));
    };

    for (std::size_t i = 0; i < count; ++i) {
        const Segment& wall = chain[i];
        for (const double shift : {distance, -distance}) {
            if (const auto moved = Moved(wall, shift)) curves.push_back(*moved);
        }
        const std::size_t previous = (i + count - 1) % count;
        if (!joinsNext[previous]) {
            const Point t = StartTangent(wall);
            arcRound(wall.start, LeftNormal(t), RightNormal(t), false);
        }
        const Point t1 = EndTangent(wall);
        if (!joinsNext[i]) {
            arcRound(wall.end, RightNormal(t1), LeftNormal(t1), false);
            continue;
        }
        const Point t2 = StartTangent(chain[(i + 1) % count]);
        const double turn = Cross(t1, t2);
        if (std::fabs(turn) <= kParallelSine) {
            if (Dot(t1, t2) < 0) arcRound(wall.end, RightNormal(t1), LeftNormal(t1), false);
        } else if (turn > 0) {
            arcRound(wall.end, RightNormal(t1), RightNormal(t2), false);
        } else {
            arcRound(wall.end, LeftNormal(t1), LeftNormal(t2), true);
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
    for (const Segment& segment : WithEndsApart(contour)) {
        pieces.push_back({segment, static_cast<int>(pieces.size()), false, false});
    }
    const auto overlaps =
        OverlapsOf(SegmentTree(SegmentsOf(pieces)), {}, std::numeric_limits<std::size_t>::max());
    return SplitAtCrossings(pieces, {}, *overlaps).selfCrossings > 0;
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
    const std::vector<Segment> contour = WithEndsApart(input, &inputIndex);
    for (const Segment& segment : input) {
        ++(segment.kind == Segment::Kind::Line ? result.counts.lines : result.counts.arcs);
    }
    if (contour.empty() || !(distance > 0)) return result;
    const double shift = side == OffsetSide::Left ? distance : -distance;

    const std::vector<RawPiece> raw = RawOffset(contour, closed, shift);
    std::vector<std::vector<Segment>> obstacleChains;
    std::vector<Segment> allWalls = contour;
    for (const auto& obstacle : obstacles) {
        obstacleChains.push_back(WithEndsApart(obstacle));
        allWalls.insert(allWalls.end(), obstacleChains.back().begin(), obstacleChains.back().end());
    }
    const SegmentTree walls(std::move(allWalls));
    // Level curves cut nothing beyond the raw offset's bounds.
    const Bounds rawReach = ReachOf(raw);
    std::vector<Segment> levelCurves;
    for (const auto& chain : obstacleChains) {
        for (const Segment& curve : LevelCurves(chain, distance)) {
            if (!BoundsApart(SegmentBounds(curve), rawReach, kSamePoint)) {
                levelCurves.push_back(curve);
            }
        }
    }
    // A raw offset crowded with pieces that cross one another is thinned first.
    std::vector<RawPiece> candidates = raw;
    std::optional<Overlaps> overlaps =
        OverlapsOf(SegmentTree(SegmentsOf(raw)), levelCurves, kCrowdedOverlaps * (raw.size() + 32));
    if (!overlaps) {
        Thinned thinned = Thin(raw, levelCurves, walls, distance);
        candidates = std::move(thinned.pieces);
        levelCurves = std::move(thinned.levelCurves);
        overlaps = std::move(thinned.overlaps);
    }
    const SplitPieces split = SplitAtCrossings(candidates, levelCurves, *overlaps);
    result.counts.selfIntersections = split.selfCrossings;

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
        std::vector<Point> starts;
        for (const OffsetPath& path : result.paths) {
            for (const OffsetPiece& piece : path.pieces) starts.push_back(piece.start);
        }
        std::sort(starts.begin(), starts.end(), [](Point a, Point b) { return a.x < b.x; });
        constexpr double kNear = kSamePoint * 10;
        for (const Point at : split.crossingPoints) {
            auto first = std::lower_bound(starts.begin(), starts.end(), at.x - kNear,
                                          [](Point start, double x) { return start.x < x; });
            for (auto it = first; it != starts.end() && it->x <= at.x + kNear; ++it) {
                if (Distance(*it, at) < kNear) {
                    result.splits.push_back(at);
                    break;
                }
            }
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
