// The outlines of the segments read from standard input, for the check against an independent
// polygonizer. Reads lines "L x0 y0 x1 y1" and "A cx cy r x0 y0 x1 y1 clockwise(0|1)"; writes
// each contour as "C depth" followed by its pieces in the same form, then "LEFT n" (pieces
// left out) and "OPEN n" (segments of figures that enclose nothing).
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "outlines/outlines.h"

namespace {

void WritePiece(const kopa::tools::Piece& piece) {
    if (piece.kind == kopa::tools::Piece::Kind::Line) {
        std::printf("L %.9f %.9f %.9f %.9f\n", piece.start.x, piece.start.y, piece.end.x,
                    piece.end.y);
    } else {
        std::printf("A %.9f %.9f %.9f %.9f %.9f %.9f %.9f %d\n", piece.centre.x, piece.centre.y,
                    piece.radius, piece.start.x, piece.start.y, piece.end.x, piece.end.y,
                    piece.clockwise ? 1 : 0);
    }
}

}  // namespace

int main() {
    using namespace kopa::tools;
    std::vector<Segment> segments;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "L") {
            Point a, b;
            fields >> a.x >> a.y >> b.x >> b.y;
            segments.push_back(LineSegment(a, b));
        } else if (kind == "A") {
            Point centre, a, b;
            double radius = 0;
            int clockwise = 0;
            fields >> centre.x >> centre.y >> radius >> a.x >> a.y >> b.x >> b.y >> clockwise;
            segments.push_back(ArcSegment(centre, radius, a, b, clockwise != 0));
        }
    }
    const FigureOutlines outlines = FindOutlines(segments);
    for (const Contour& contour : outlines.contours) {
        std::printf("C %d\n", contour.depth);
        for (const Piece& piece : contour.pieces) WritePiece(piece);
    }
    std::printf("LEFT %zu\nOPEN %zu\n", outlines.leftOut.size(), outlines.open.size());
    return 0;
}
