/*
 * Looks for contour ends that nearly meet something. A first pass pairs free ends with each other,
 * a second measures each end left unpaired against the pieces around it, and both use a BoxGrid to
 * narrow down what is compared. The `reported` flags link the passes, so the pairs must be
 * finished before the pieces are searched. ContoursOpenAtTees then uses the result to list the
 * contours that stop at a junction.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "contours/box_grid.h"
#include "contours/contour_order.h"
#include "contours/piece_geometry.h"

namespace kopa::tools {

namespace {

// A near miss lies beyond the joining window but within this many tolerances.
constexpr double kNearMissReach = 10.0;

}  // namespace

// Pairs of ends come first in the result, then ends near a piece. `looks`, which may be null,
// receives the number of grid candidates examined in both passes.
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
        if (contour.startIsFree) freeEnds.push_back({index, true, contour.pieces.front().start});
        if (contour.endIsFree) freeEnds.push_back({index, false, contour.pieces.back().end});
    }
    // Once sorted, a higher index means an equal or larger x, which the pairing below relies on;
    // the stable sort keeps contour order where x is equal.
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
            // Keeping only higher indices drops the end itself and counts each pair once, from its
            // earlier end.
            if (j > static_cast<int>(i)) later.push_back(j);
        }
        for (int j : later) {
            const FreeEnd& a = freeEnds[i];
            const FreeEnd& b = freeEnds[static_cast<std::size_t>(j)];
            const double distance = Distance(a.at, b.at);
            // With a tolerance of 0.5 the reach is 5: ends 3 apart along x are a miss, ends 0.2
            // apart already meet, and ends 5 or more apart are ignored.
            if (!(distance < reach) || MeetWithin(a.at, b.at, tolerance)) continue;
            // The two ends of one contour are a gap only in a loop that almost closes, not
            // in a piece that is short.
            if (a.contour == b.contour && !(ContourLength(set.contours[a.contour]) > 4 * reach)) {
                // With a reach of 5 a contour must be longer than 20 for its own two ends to count
                // as a gap.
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
        // With a reach of 5 and own pieces of 2, 2, 3 and 8 from the end inwards, the first three
        // are skipped: the walk stops once 7 has been covered. Without this the end would find the
        // piece it belongs to at distance zero.
        std::vector<std::size_t> leadingAway;
        double along = 0.0;
        for (std::size_t k = 0; k < own.size() && along < reach; ++k) {
            const std::size_t index = end.atStart ? k : own.size() - 1 - k;
            leadingAway.push_back(index);
            along += Length(own[index], EqualEnds::FullTurn);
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
        if (nearest.contour < 0) continue;
        // An end this close to a piece sits on it, which is a tee and not a gap, so its kind
        // changes and IsFault lets it pass.
        if (nearest.distance < tolerance) nearest.kind = NearMiss::Kind::OnElement;
        misses.push_back(nearest);
    }
    if (looks != nullptr) *looks = looked;
    return misses;
}

bool IsFault(const NearMiss& miss) { return miss.kind != NearMiss::Kind::OnElement; }

// Returns indices in ascending order, each once, since the marks are gathered in one flag per
// contour. An open contour counts as soon as one of its ends is not free; OnElement misses add to
// these.
std::vector<int> ContoursOpenAtTees(const ContourSet& set, const std::vector<NearMiss>& misses) {
    std::vector<bool> atTee(set.contours.size(), false);
    for (std::size_t i = 0; i < set.contours.size(); ++i) {
        const Contour& contour = set.contours[i];
        atTee[i] = !contour.closed && (!contour.startIsFree || !contour.endIsFree);
    }
    for (const NearMiss& miss : misses) {
        if (!IsFault(miss)) atTee[static_cast<std::size_t>(miss.contour)] = true;
    }
    std::vector<int> contours;
    for (std::size_t i = 0; i < atTee.size(); ++i) {
        if (atTee[i]) contours.push_back(static_cast<int>(i));
    }
    return contours;
}

}  // namespace kopa::tools
