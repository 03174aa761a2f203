/*
 * Turns a set of contours into one tool path. Closed contours are first given their cutting
 * direction, then the stops come either in drawing order or from SearchTour, and a final loop
 * writes each stop's pieces, with a rapid move in front where one is needed. The stops must be
 * written in sequence, because `tool` carries the end of one contour over to the next.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include "contours/contour_order.h"
#include "contours/piece_geometry.h"
#include "contours/tour_search.h"
#include "contours/written_path.h"

namespace kopa::tools {

namespace {

// Even depths count as outlines: under Climb depth 0 runs clockwise and depth 1 counter-clockwise,
// and any other direction swaps the two.
bool WantsClockwise(int depth, CutDirection direction) {
    const bool outline = depth % 2 == 0;
    return direction == CutDirection::Climb ? outline : !outline;
}

}  // namespace

OrderedPath OrderContours(const ContourSet& set, const OrderOptions& options) {
    std::vector<Contour> contours = set.contours;
    if (options.direction != CutDirection::Drawing) {
        for (Contour& contour : contours) {
            if (!contour.closed) continue;
            const double area = SignedArea(contour);
            // A negative area means clockwise. Under Climb an area of -12 at depth 1 is clockwise
            // where counter-clockwise is wanted, so the contour is turned; an area of zero shows
            // no direction and is left alone.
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
            stops.push_back({static_cast<int>(i), false, contours[i].pieces.front().start,
                             contours[i].pieces.back().end});
        }
    } else {
        Tour tour = SearchTour(contours, options.start);
        stops = std::move(tour.stops);
        tourMoves = tour.movesTried;
        neighbourLooks = tour.neighbourLooks;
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
        // A contour that keeps its direction is not turned, even where the stop asks for it.
        if (stop.reversed && !contour.keepsDirection) Reverse(pieces);
        PlacedContour placed;
        placed.contour = stop.contour;
        placed.entry = pieces.front().start;
        // The converter takes the first contour from the start point when it begins inside
        // the window there (an arc's end, computed from its angles, is seldom exact).
        const bool atStart =
            path.pieces.empty() && MeetWithin(placed.entry, options.start, options.tolerance);
        if (!atStart) {
            Piece rapid;
            rapid.start = tool;
            rapid.end = placed.entry;
            rapid.rapid = true;
            path.pieces.push_back(rapid);
            path.rapidLength += Distance(tool, placed.entry);
        }
        tool = placed.entry;
        // Taken after the rapid is pushed, so that the index and the count below cover the
        // contour's own pieces and not the move to them.
        placed.firstPiece = path.pieces.size();
        for (const Piece& piece : pieces) {
            AppendWritable(path.pieces, piece, tool, options.tolerance);
            tool = path.pieces.back().end;
        }
        placed.pieceCount = path.pieces.size() - placed.firstPiece;
        const Piece& last = path.pieces.back();
        placed.noteAt = last.kind == Piece::Kind::Arc ? last.centre : last.end;
        path.contours.push_back(placed);
    }
    return path;
}

}  // namespace kopa::tools
