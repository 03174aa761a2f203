#include "contours/written_path.h"

#include "contours/piece_geometry.h"

namespace kopa::tools {

std::vector<Piece> EnteredAt(const Contour& contour, Point entry, double tolerance) {
    const NearestOnContour nearest = NearestOn(contour, entry);
    const std::size_t count = contour.pieces.size();
    std::size_t begin = nearest.piece;
    const Piece& split = contour.pieces[begin];
    std::vector<Piece> pieces;
    if (MightMeet(nearest.point.at, split.end, tolerance)) {
        begin = (begin + 1) % count;
    } else if (!MightMeet(nearest.point.at, split.start, tolerance)) {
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
                    int halvings) {
    if (piece.kind == Piece::Kind::Arc &&
        (MightMeet(piece.start, piece.end, tolerance) ||
         (piece.clockwise && MightMeet(piece.end, tool, tolerance)))) {
        const double sweep = SweepRadians(piece, EqualEnds::FullTurn) / kRadiansPerDegree;
        // Two halvings leave quarter turns; a circle too small for them is a point.
        if (sweep > 180.0 && halvings < 2) {
            const auto [first, second] = SplitAt(piece, ArcPointAfter(piece, sweep / 2));
            AppendWritable(path, first, tool, tolerance, halvings + 1);
            AppendWritable(path, second, path.back().end, tolerance, halvings + 1);
            return;
        }
        Piece chord;
        chord.start = piece.start;
        chord.end = piece.end;
        chord.source = piece.source;
        path.push_back(chord);
        return;
    }
    path.push_back(piece);
}

}  // namespace kopa::tools
