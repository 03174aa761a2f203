#include "leads/leads.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "contours/box_grid.h"
#include "contours/piece_geometry.h"
#include "contours/written_path.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// A lead is looked at in so many points along it: a crossing between two of them lies within
// half their spacing of one, which the distance test below sees.
constexpr int kLeadSamples = 64;
// The share of a lead next to the wall where it runs close to the wall by its tangency: there
// only the side of the wall it lies on is looked at.
constexpr double kNearWallShare = 0.25;
// A lead shorter than so many of the converter's joining windows is no lead: its ends would
// all but meet.
constexpr double kShortestLeadWindows = 10;
// A lead that has no room is tried at a half and a quarter of its size.
constexpr int kLeadHalvings = 2;
// Two pieces that turn by more than this where they meet make a corner; less is a tangent join.
constexpr double kCornerDegrees = 5.0;
// Lines this close in length are equally long, arcs this close in centre and radius one
// circle: far below the program's thousandth.
constexpr double kSameLength = 1e-6;
// Lines whose directions differ by less than this (the sine of the angle) run on one line.
constexpr double kSameDirection = 1e-9;

enum class LeadForm { Arc, Slanted, Straight };

Point Negated(Point v) { return {-v.x, -v.y}; }

// The direction the piece arrives in at its end.
Point Arriving(const Piece& piece) { return Negated(Leaving(piece, false)); }

// The signed turn from one direction to the next, in degrees: positive to the left.
double TurnDegrees(Point from, Point to) {
    return std::atan2(Cross(from, to), Dot(from, to)) / kRadiansPerDegree;
}

Point PointAtLength(const Piece& piece, double length) {
    if (piece.kind == Piece::Kind::Arc) {
        return ArcPointAfter(piece, length / piece.radius / kRadiansPerDegree);
    }
    const Point along = Unit(Difference(piece.end, piece.start));
    return Sum(piece.start, Scaled(along, length));
}

Point PointAtShare(const Piece& piece, double share) {
    return PointAtLength(piece, share * Length(piece, EqualEnds::FullTurn));
}

// The normal of the wall pointing into the waste.
Point WasteNormal(Point travel, bool wasteOnLeft) {
    const Point left = LeftNormal(travel);
    return wasteOnLeft ? left : Negated(left);
}

// A lead of `size` that meets the wall at `wall`, where the contour runs along `travel`: into
// the wall (a lead-in) or away from it.
Piece MakeLead(bool in, LeadForm form, double size, Point wall, Point travel, bool wasteOnLeft,
               int source) {
    const Point normal = WasteNormal(travel, wasteOnLeft);
    const Point back = in ? Negated(travel) : travel;  // towards the lead's free end
    Piece lead;
    lead.source = source;
    if (form == LeadForm::Arc) {
        const Point centre = Sum(wall, Scaled(normal, size));
        const Point free = Sum(centre, Scaled(back, size));
        static_cast<Segment&>(lead) = in ? ArcSegment(centre, size, free, wall, !wasteOnLeft)
                                         : ArcSegment(centre, size, wall, free, !wasteOnLeft);
        return lead;
    }
    const Point away = form == LeadForm::Straight ? normal : Unit(Sum(normal, back));
    const Point free = Sum(wall, Scaled(away, size));
    static_cast<Segment&>(lead) = in ? LineSegment(free, wall) : LineSegment(wall, free);
    return lead;
}

struct Obstacle {
    const Contour* contour = nullptr;
    Bounds bounds;
    bool holdsWall = false;  // whether the point where the lead meets the wall lies inside it
};

bool Overlap(const Bounds& a, const Bounds& b, double reach) {
    return a.minX - reach <= b.maxX && b.minX - reach <= a.maxX && a.minY - reach <= b.maxY &&
           b.minY - reach <= a.maxY;
}

// Whether the lead stays in the waste: on the waste's side of its own contour, off it but
// where it meets it, and neither crossing nor touching another contour.
bool HasRoom(const Piece& lead, bool in, const Contour& own, bool wasteInside,
             const std::vector<Obstacle>& others) {
    const double length = Length(lead, EqualEnds::FullTurn);
    const double spacing = length / kLeadSamples;
    const Bounds bounds = PieceBounds(lead);
    std::vector<const Obstacle*> near;
    for (const Obstacle& other : others) {
        if (Overlap(other.bounds, bounds, spacing)) near.push_back(&other);
    }
    for (int k = 0; k < kLeadSamples; ++k) {
        // From the free end towards the wall, the wall itself left out.
        const double fromFree = static_cast<double>(k) / kLeadSamples;
        const Point p = PointAtShare(lead, in ? fromFree : 1 - fromFree);
        if (ContainsPoint(own, p) != wasteInside) return false;
        if (1 - fromFree > kNearWallShare && NearestOn(own, p).point.distance <= spacing / 2) {
            return false;
        }
        for (const Obstacle* other : near) {
            if (NearestOn(*other->contour, p).point.distance <= spacing / 2) return false;
            if (other->contour->closed && ContainsPoint(*other->contour, p) != other->holdsWall) {
                return false;
            }
        }
    }
    return true;
}

// The largest lead that has room, in the shape asked for, then straight; none when none has.
struct FittedLead {
    LeadFit fit;
    std::optional<Piece> piece;
};

FittedLead FitLead(bool in, double asked, LeadShape shape, Point wall, Point travel,
                   bool wasteOnLeft, int source, const Contour& own, bool wasteInside,
                   const std::vector<Obstacle>& others, double tolerance) {
    FittedLead fitted;
    if (!(asked > 0)) return fitted;
    const LeadForm askedForm = shape == LeadShape::Arc ? LeadForm::Arc : LeadForm::Slanted;
    for (const LeadForm form : {askedForm, LeadForm::Straight}) {
        double size = asked;
        for (int halving = 0; halving <= kLeadHalvings; ++halving, size /= 2) {
            if (size < kShortestLeadWindows * tolerance) break;
            const Piece lead = MakeLead(in, form, size, wall, travel, wasteOnLeft, source);
            if (!HasRoom(lead, in, own, wasteInside, others)) continue;
            fitted.piece = lead;
            fitted.fit.size = size;
            fitted.fit.kind = form == LeadForm::Straight ? LeadFit::Kind::Straight
                              : halving == 0             ? LeadFit::Kind::AsAsked
                                                         : LeadFit::Kind::Smaller;
            return fitted;
        }
    }
    fitted.fit.kind = LeadFit::Kind::None;
    return fitted;
}

// The contour from its entry on for `length`, in whole pieces and a part of one; a part that
// would end within the converter's window of a piece's end ends there.
std::vector<Piece> OvercutPieces(const std::vector<Piece>& loop, double length, double tolerance) {
    std::vector<Piece> pieces;
    double left = length;
    for (const Piece& piece : loop) {
        if (!(left > 0)) break;
        const double pieceLength = Length(piece, EqualEnds::FullTurn);
        if (left < pieceLength) {
            const Point at = PointAtLength(piece, left);
            if (MightMeet(at, piece.start, tolerance)) break;
            if (!MightMeet(at, piece.end, tolerance)) {
                pieces.push_back(SplitAt(piece, at).first);
                break;
            }
        }
        pieces.push_back(piece);
        left -= pieceLength;
    }
    return pieces;
}

double LoopLength(const std::vector<Piece>& loop) {
    double length = 0;
    for (const Piece& piece : loop) length += Length(piece, EqualEnds::FullTurn);
    return length;
}

Contour ClosedLoop(const std::vector<Piece>& pieces) {
    Contour loop;
    loop.pieces = pieces;
    loop.closed = true;
    return loop;
}

// Entered at a corner where the waste is a wedge (a hole's corner, an outline's inner
// corner), a lead tangent to either wall would cut the other: the entry moves along the wall
// that leaves the corner, by `distance` or half that wall.
Point OffWedge(const std::vector<Piece>& loop, bool wasteOnLeft, double distance) {
    const Piece& first = loop.front();
    const double turn = TurnDegrees(Arriving(loop.back()), Leaving(first, true));
    const bool wedge = wasteOnLeft ? turn > kCornerDegrees : turn < -kCornerDegrees;
    if (!wedge) return first.start;
    return PointAtLength(first, std::min(distance, Length(first, EqualEnds::FullTurn) / 2));
}

// A contour entered inside a piece holds that piece in two, its last and its first: one
// again, where the entry moves elsewhere.
std::vector<Piece> Rejoined(std::vector<Piece> loop, double tolerance) {
    if (loop.size() < 2) return loop;
    const Piece& last = loop.back();
    const Piece& first = loop.front();
    if (last.kind != first.kind || MightMeet(last.start, first.end, tolerance)) return loop;
    const bool same =
        last.kind == Piece::Kind::Line
            ? std::fabs(Cross(Leaving(last, true), Leaving(first, true))) < kSameDirection &&
                  Dot(Leaving(last, true), Leaving(first, true)) > 0
            : Distance(last.centre, first.centre) < kSameLength &&
                  std::fabs(last.radius - first.radius) < kSameLength &&
                  last.clockwise == first.clockwise;
    if (!same) return loop;
    Piece whole = last;
    whole.end = first.end;
    loop.pop_back();
    loop.front() = whole;
    return loop;
}

// How far the leads made fall short of those asked: the kinds run from the one asked for to
// none.
int Shortfall(const LeadedLoop& led) {
    return static_cast<int>(led.in.kind) + static_cast<int>(led.out.kind);
}

// The loop led from its entry, kept off the contours that lie within reach of it.
LeadedLoop LeadFromEntry(const std::vector<Piece>& pieces, const LeadTarget& target,
                         const LeadOptions& options, const std::vector<Contour>& obstacles,
                         const BoxGrid& grid, double tolerance) {
    std::vector<const Contour*> others;
    for (const int other : grid.Near(pieces.front().start)) {
        if (other != target.contour) others.push_back(&obstacles[static_cast<std::size_t>(other)]);
    }
    return AddLeads(pieces, target.wasteOnLeft, options, others, tolerance);
}

// The closed contour of the ordered path, entered by the rule and led.
LeadedLoop LeadContour(std::vector<Piece> pieces, const LeadTarget& target, Point tool,
                       const LeadOptions& options, const std::vector<Contour>& obstacles,
                       const BoxGrid& grid, double tolerance) {
    // The piece the tour's entry split is one again where the rule enters elsewhere.
    const std::vector<Piece> whole = Rejoined(pieces, tolerance);
    if (const std::optional<Point> entry =
            ChooseEntry(whole, target.wasteOnLeft, tool, options.entry)) {
        return LeadFromEntry(EnteredAt(ClosedLoop(whole), *entry, tolerance), target, options,
                             obstacles, grid, tolerance);
    }
    const double largest = std::max(options.leadIn, options.leadOut);
    if (largest > 0) {
        const Point off = OffWedge(pieces, target.wasteOnLeft, 2 * largest);
        if (Distance(off, pieces.front().start) > 0) {
            pieces = EnteredAt(ClosedLoop(pieces), off, tolerance);
        }
    }
    LeadedLoop led = LeadFromEntry(pieces, target, options, obstacles, grid, tolerance);
    // Near a corner a lead may lack the room that the middle of the same wall has.
    if (Shortfall(led) > 0) {
        const std::vector<Piece> wall = Rejoined(pieces, tolerance);
        LeadedLoop middle =
            LeadFromEntry(EnteredAt(ClosedLoop(wall), Midpoint(wall.front()), tolerance), target,
                          options, obstacles, grid, tolerance);
        if (Shortfall(middle) < Shortfall(led)) return middle;
    }
    return led;
}

}  // namespace

bool WasteOnLeft(const std::vector<Piece>& loop, int depth) {
    const bool counterClockwise = SignedArea(ClosedLoop(loop)) > 0;
    const bool hole = depth % 2 == 1;
    // Inside is on the left of a counter-clockwise contour.
    return counterClockwise == hole;
}

std::optional<Point> ChooseEntry(const std::vector<Piece>& loop, bool wasteOnLeft, Point tool,
                                 EntryRule rule) {
    std::vector<Point> candidates;
    if (rule == EntryRule::Corner) {
        const std::size_t count = loop.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Piece& before = loop[(i + count - 1) % count];
            const Piece& piece = loop[i];
            // A corner of the part turns away from the waste.
            const double turn = TurnDegrees(Arriving(before), Leaving(piece, true));
            if (wasteOnLeft ? turn < -kCornerDegrees : turn > kCornerDegrees) {
                candidates.push_back(piece.start);
            }
            // A rounded one: an arc bending away from the waste, joined on without a corner.
            const Piece& after = loop[(i + 1) % count];
            if (piece.kind == Piece::Kind::Arc && piece.clockwise == wasteOnLeft &&
                ArcSweepDegrees(piece.centre, piece.start, piece.end, piece.clockwise) <
                    180.0 - kCornerDegrees &&
                std::fabs(turn) <= kCornerDegrees &&
                std::fabs(TurnDegrees(Arriving(piece), Leaving(after, true))) <= kCornerDegrees) {
                candidates.push_back(Midpoint(piece));
            }
        }
    } else if (rule == EntryRule::Edge) {
        double longest = 0;
        for (const Piece& piece : loop) {
            if (piece.kind == Piece::Kind::Line)
                longest = std::max(longest, Length(piece, EqualEnds::FullTurn));
        }
        for (const Piece& piece : loop) {
            if (piece.kind == Piece::Kind::Line && longest > 0 &&
                Length(piece, EqualEnds::FullTurn) >= longest - kSameLength) {
                candidates.push_back(Midpoint(piece));
            }
        }
    }
    if (candidates.empty()) return std::nullopt;
    return *std::min_element(candidates.begin(), candidates.end(), [&](Point a, Point b) {
        return Distance(a, tool) < Distance(b, tool);
    });
}

LeadedLoop AddLeads(const std::vector<Piece>& loop, bool wasteOnLeft, const LeadOptions& options,
                    const std::vector<const Contour*>& others, double tolerance) {
    LeadedLoop led;
    const Contour own = ClosedLoop(loop);
    const bool wasteInside = wasteOnLeft == (SignedArea(own) > 0);
    led.entry = loop.front().start;

    std::vector<Piece> overcut;
    if (options.overcut > 0) {
        const double around = LoopLength(loop);
        led.overcutShortened = options.overcut > around;
        overcut = OvercutPieces(loop, std::min(options.overcut, around), tolerance);
        led.overcut = LoopLength(overcut);
    }
    const Piece& last = overcut.empty() ? loop.back() : overcut.back();
    led.exit = last.end;

    std::vector<Obstacle> obstacles;
    for (const Contour* other : others) {
        obstacles.push_back({other, ContourBounds(*other), false});
    }
    auto holdsWall = [&](Point wall) {
        for (Obstacle& obstacle : obstacles) {
            obstacle.holdsWall = obstacle.contour->closed && ContainsPoint(*obstacle.contour, wall);
        }
    };
    holdsWall(led.entry);
    const FittedLead in =
        FitLead(true, options.leadIn, options.shape, led.entry, Leaving(loop.front(), true),
                wasteOnLeft, loop.front().source, own, wasteInside, obstacles, tolerance);
    holdsWall(led.exit);
    const FittedLead out =
        FitLead(false, options.leadOut, options.shape, led.exit, Arriving(last), wasteOnLeft,
                last.source, own, wasteInside, obstacles, tolerance);
    led.in = in.fit;
    led.out = out.fit;

    if (in.piece) led.pieces.push_back(*in.piece);
    led.pieces.insert(led.pieces.end(), loop.begin(), loop.end());
    led.pieces.insert(led.pieces.end(), overcut.begin(), overcut.end());
    if (out.piece) led.pieces.push_back(*out.piece);
    return led;
}

LeadedPath LeadPath(const OrderedPath& ordered, const std::vector<LeadTarget>& targets,
                    const std::vector<Contour>& obstacles, Point start, const LeadOptions& options,
                    double tolerance) {
    LeadedPath result;
    OrderedPath& path = result.path;
    path.tourMoves = ordered.tourMoves;
    path.neighbourLooks = ordered.neighbourLooks;

    // Whatever a lead or the overcut can reach from the entry lies within this.
    const double reach =
        2 * std::max(options.leadIn, options.leadOut) + options.overcut + tolerance;
    std::vector<Bounds> boxes;
    for (const Contour& contour : obstacles) {
        Bounds box = ContourBounds(contour);
        box.Add({box.minX - reach, box.minY - reach});
        box.Add({box.maxX + reach, box.maxY + reach});
        boxes.push_back(box);
    }
    const BoxGrid grid(boxes, reach);

    Point tool = start;
    for (std::size_t i = 0; i < ordered.contours.size(); ++i) {
        PlacedContour placed = ordered.contours[i];
        const auto first = ordered.pieces.begin() + static_cast<std::ptrdiff_t>(placed.firstPiece);
        std::vector<Piece> pieces(first, first + static_cast<std::ptrdiff_t>(placed.pieceCount));
        const LeadTarget& target = targets[i];
        if (target.leads) {
            LeadedLoop led = LeadContour(pieces, target, tool, options, obstacles, grid, tolerance);
            pieces = std::move(led.pieces);
            led.pieces.clear();
            result.reports.push_back({i, std::move(led)});
        }
        // The converter takes the first contour from the start point when it begins inside
        // the window there.
        const Point begin = pieces.front().start;
        if (!(path.pieces.empty() && MeetWithin(begin, start, tolerance))) {
            Piece rapid;
            rapid.start = tool;
            rapid.end = begin;
            rapid.rapid = true;
            path.pieces.push_back(rapid);
            path.rapidLength += Distance(tool, begin);
        }
        tool = begin;
        placed.firstPiece = path.pieces.size();
        for (const Piece& piece : pieces) {
            AppendWritable(path.pieces, piece, tool, tolerance);
            tool = path.pieces.back().end;
        }
        placed.pieceCount = path.pieces.size() - placed.firstPiece;
        placed.entry = begin;
        const Piece& last = path.pieces.back();
        placed.noteAt = last.kind == Piece::Kind::Arc ? last.centre : last.end;
        path.contours.push_back(placed);
    }
    return result;
}

}  // namespace kopa::tools
