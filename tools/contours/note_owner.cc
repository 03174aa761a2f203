/*
 * Finds the contour that a note belongs to, by its distance to the contours and, failing that, by
 * the centre of an arc it sits at. Both answers are gathered in one loop, and the centre counts
 * only when no contour lies nearer than the tolerance.
 */
#include <algorithm>

#include "contours/contour_order.h"
#include "contours/piece_geometry.h"

namespace kopa::tools {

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
            // A later contour that is strictly nearer sets the status back to Found.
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
