/*
 * Turns drawn contours into the paths the tool's centre follows beside them, half a diameter plus
 * the allowance away from the wall. Each contour goes through a chain of checks: those without a
 * tool, on the line, open, crossing themselves or with no positive distance are copied as drawn,
 * and the rest are offset against the walls nearby. One contour can thus become one path, several
 * or none. The results and the list of their drawn origins grow in step, while parents stay
 * numbered as in the drawing until a last pass renumbers them. The helpers above word the warnings
 * and choose the side.
 */
#include "kopa_host/host/tool_side.h"

#include <cstddef>

#include "contours/piece_geometry.h"
#include "kopa_host/dxf/drawing.h"
#include "offset/offset.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// No more places than this are listed in one sentence.
constexpr std::size_t kPlacesListed = 4;

std::string Places(const std::vector<Point>& points) {
    std::string text;
    for (std::size_t i = 0; i < points.size() && i < kPlacesListed; ++i) {
        // " and " goes before the very last point only when that point is itself listed: two
        // points give "a and b", while five give "a, b, c, d" and then " and 1 more" from below.
        if (i > 0) text.append(i + 1 == points.size() ? " and " : ", ");
        text.append(MillimetrePoint(points[i]));
    }
    if (points.size() > kPlacesListed) {
        text.append(" and ").append(std::to_string(points.size() - kPlacesListed)).append(" more");
    }
    return text;
}

std::string ToolText(double diameter) {
    std::string text = "the tool of ";
    text.append(Millimetres(diameter)).append(" mm");
    return text;
}

// Names a contour by its bounding box, the size and then the corner of least x and y: a circle of
// radius 2 round (10, 10) reads as 4.000 × 4.000 mm at (8.000, 8.000).
std::string ContourText(const Contour& contour, bool hole) {
    const Bounds bounds = ContourBounds(contour);
    std::string text = hole ? "the hole " : "the contour ";
    text.append(Millimetres(bounds.Width()))
        .append(" × ")
        .append(Millimetres(bounds.Height()))
        .append(" mm at ")
        .append(MillimetrePoint({bounds.minX, bounds.minY}));
    return text;
}

bool CutOutside(const Contour& contour, ToolSide side) {
    if (side == ToolSide::Outside) return true;
    if (side == ToolSide::Inside) return false;
    // Auto goes by nesting: an outline at depth 0 and an island at depth 2 are cut outside, a hole
    // at depth 1 inside.
    return contour.depth % 2 == 0;
}

// Whether the boxes come nearer each other than `reach`.
bool WithinReach(const Bounds& a, const Bounds& b, double reach) {
    return a.minX - reach <= b.maxX && b.minX - reach <= a.maxX && a.minY - reach <= b.maxY &&
           b.minY - reach <= a.maxY;
}

// Keeps the pieces' order, which the offset relies on: the source number of each offset piece is
// later used as an index into the same contour's pieces.
std::vector<Segment> SegmentsOf(const Contour& contour) {
    return {contour.pieces.begin(), contour.pieces.end()};
}

}  // namespace

std::optional<double> ToolSideOptions::DiameterOf(int pen) const {
    // The common diameter overrides the pens' own ones. No value means that the contours of this
    // pen stay on their line.
    if (toolDiameter) return toolDiameter;
    const auto own = penToolDiameters.find(pen);
    if (own == penToolDiameters.end()) return std::nullopt;
    return own->second;
}

// `pens` is indexed by drawn contour, so it must hold an entry for each of them.
SidedContours ContoursOfToolCentre(const ContourSet& drawn, const std::vector<int>& pens,
                                   const ToolSideOptions& options, CutDirection direction) {
    SidedContours sided;
    const std::size_t count = drawn.contours.size();
    std::vector<std::vector<int>> children(count);
    std::vector<int> outlines;
    for (std::size_t i = 0; i < count; ++i) {
        if (drawn.contours[i].parent >= 0) {
            children[static_cast<std::size_t>(drawn.contours[i].parent)].push_back(
                static_cast<int>(i));
        } else {
            // Contours without a parent are one another's neighbours, as the children of one
            // parent are.
            outlines.push_back(static_cast<int>(i));
        }
    }
    // The first contour each drawn one became, to nest the others in; -1 where none.
    std::vector<int> firstOf(count, -1);
    bool toldOpen = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Contour& contour = drawn.contours[i];
        const std::optional<double> diameter = options.DiameterOf(pens[i]);
        const auto keep = [&] {
            firstOf[i] = static_cast<int>(sided.set.contours.size());
            sided.set.contours.push_back(contour);
            sided.drawnContour.push_back(static_cast<int>(i));
        };
        // `keptAsDrawn` may be unset, so it is tested before it is called.
        if (!diameter || options.side == ToolSide::On ||
            (options.keptAsDrawn && options.keptAsDrawn(contour))) {
            keep();
            continue;
        }
        if (!contour.closed) {
            // Said once per call however many contours are open, and only when a side was asked
            // for by name.
            if (options.side != ToolSide::Auto && !toldOpen) {
                sided.warnings.push_back(
                    "open contours have no inside or outside: they are cut on their line");
                toldOpen = true;
            }
            keep();
            continue;
        }
        if (CrossesItself(SegmentsOf(contour))) {
            sided.warnings.push_back(ContourText(contour, false) +
                                     " crosses itself: it has no inside and outside, cut on the "
                                     "line");
            keep();
            continue;
        }
        const bool outside = CutOutside(contour, options.side);
        const double distance = *diameter / 2 + options.allowance;
        // Chooses the wording of the warnings only: a contour at odd depth that is cut outside is
        // not called a hole.
        const bool hole = !outside && contour.depth % 2 == 1;
        // A tool of 6 mm with an allowance of -3 gives 0 and ends here. Written as a negation, the
        // test also catches a distance that is not a number.
        if (!(distance > 0)) {
            sided.warnings.push_back(ContourText(contour, hole) +
                                     ": the allowance leaves the tool's centre on the " +
                                     "wall or beyond it, cut on the line");
            keep();
            continue;
        }
        // The walls the path faces, which it must not cut into either: inside a contour the
        // islands in it; outside it the wall of the hole it stands in and the contours beside
        // it there (other islands, other parts) that come within the tool's reach.
        std::vector<std::vector<Segment>> obstacles;
        if (outside) {
            if (contour.parent >= 0) {
                obstacles.push_back(
                    SegmentsOf(drawn.contours[static_cast<std::size_t>(contour.parent)]));
            }
            const Bounds reach = ContourBounds(contour);
            const std::vector<int>& beside =
                contour.parent >= 0 ? children[static_cast<std::size_t>(contour.parent)] : outlines;
            for (const int other : beside) {
                const Contour& near = drawn.contours[static_cast<std::size_t>(other)];
                // Twice the distance, because the tool's centre runs one distance from its own
                // wall and must stay another from the neighbour: with 2 mm, boxes up to 4 mm apart
                // count.
                if (static_cast<std::size_t>(other) == i || !near.closed ||
                    !WithinReach(reach, ContourBounds(near), 2 * distance)) {
                    continue;
                }
                obstacles.push_back(SegmentsOf(near));
            }
        } else {
            for (const int child : children[i]) {
                obstacles.push_back(SegmentsOf(drawn.contours[static_cast<std::size_t>(child)]));
            }
        }
        // A positive area means counter-clockwise, with the inside on the left of travel. Going
        // outside such a contour is therefore an offset to the right, and so is going inside a
        // clockwise one.
        const bool counterClockwise = SignedArea(contour) > 0;
        const OffsetSide side = outside == counterClockwise ? OffsetSide::Right : OffsetSide::Left;
        const OffsetResult offset =
            OffsetContour(SegmentsOf(contour), true, side, distance, obstacles);
        if (offset.paths.empty()) {
            // `firstOf` stays -1 here, which the last pass uses to hand the contours inside this
            // one to its parent.
            sided.warnings.push_back(ContourText(contour, hole) + " is smaller than " +
                                     ToolText(*diameter) + ": not cut");
            continue;
        }
        if (!offset.unreached.empty()) {
            std::vector<Point> from;
            for (const UnreachedWall& wall : offset.unreached) from.push_back(wall.from);
            sided.warnings.push_back(ToolText(*diameter) + " cannot reach the wall of " +
                                     ContourText(contour, hole) + " from " + Places(from) +
                                     " on: a slot or gap narrower than the tool, left uncut");
        }
        // A single closed path is the ordinary result and is not reported.
        if (offset.paths.size() > 1 || !offset.paths.front().closed) {
            std::string apart = std::string("the path of ") + ToolText(*diameter) + " round " +
                                ContourText(contour, hole);
            if (offset.paths.size() == 1) {
                apart.append(" opens where walls are closer than the tool, at ")
                    .append(Places(offset.splits))
                    .append(": cut as an open path");
            } else {
                apart.append(" comes apart into ")
                    .append(std::to_string(offset.paths.size()))
                    .append(" pieces where walls are closer than the tool, at ")
                    .append(Places(offset.splits))
                    .append(": each piece is cut");
            }
            sided.warnings.push_back(apart);
        }
        // When the path comes apart, contours nested in the drawn one are attached to its first
        // piece.
        firstOf[i] = static_cast<int>(sided.set.contours.size());
        for (const OffsetPath& path : offset.paths) {
            Contour centre;
            centre.closed = path.closed;
            centre.parent = contour.parent;
            // The depth now tells the side of the wall instead of the nesting: an island drawn at
            // depth 2 and cut outside gets 0.
            centre.depth = outside ? 0 : 1;
            for (const OffsetPiece& piece : path.pieces) {
                Piece written;
                // Only the geometry is copied by this assignment; the rapid flag and the source
                // come from the drawn piece, so the path can still be traced to the drawing.
                static_cast<Segment&>(written) = piece;
                const Piece& from = contour.pieces[static_cast<std::size_t>(piece.source)];
                written.rapid = from.rapid;
                written.source = from.source;
                centre.pieces.push_back(written);
            }
            // Climb milling keeps the wall on the tool's right: the path beside a wall on its
            // left runs the other way.
            if (!centre.closed && direction != CutDirection::Drawing) {
                const bool wallOnTheRight = side == OffsetSide::Left;
                // Round a counter-clockwise island cut outside, the side is Right and the wall
                // lies on the left: climb reverses the pieces, conventional leaves them.
                if (wallOnTheRight != (direction == CutDirection::Climb)) Reverse(centre.pieces);
                centre.keepsDirection = true;
            }
            sided.set.contours.push_back(std::move(centre));
            sided.drawnContour.push_back(static_cast<int>(i));
        }
    }
    // Parents renumbered: the first contour the drawn parent became, or its own parent's
    // where it became none.
    for (Contour& contour : sided.set.contours) {
        // Done after the main loop because a parent may come later in the drawing than its child.
        // If outline 0 holds hole 1, which became nothing, and island 2 lies in that hole, the
        // island's parent goes from 1 to 0 and then to the first path of outline 0.
        int parent = contour.parent;
        while (parent >= 0 && firstOf[static_cast<std::size_t>(parent)] < 0) {
            parent = drawn.contours[static_cast<std::size_t>(parent)].parent;
        }
        contour.parent = parent < 0 ? -1 : firstOf[static_cast<std::size_t>(parent)];
    }
    return sided;
}

}  // namespace kopa::tools
