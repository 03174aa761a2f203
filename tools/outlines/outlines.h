// The outlines of a drawing made of lines that cross and meet in T-junctions, as part drawings
// are drawn: the planar arrangement of its lines and arcs (each split where it crosses or
// touches another), its faces traced, and for every connected figure the outer boundary of the
// region it encloses. A closed figure inside another that does not touch it is a hole of it.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/contour_order.h"
#include "geometry/segment.h"

namespace kopa::tools {

// Two points of the arrangement closer than this are one, in drawing millimetres: far below
// the converter's joining window, and far above the rounding of a drawing's coordinates, so
// that a T-junction drawn by snapping meets the line it stops on.
inline constexpr double kDefaultOutlineTolerance = 0.001;

struct FigureOutlines {
    // Closed contours, each piece knowing the index of the segment it was cut from: the outer
    // boundaries counter-clockwise at an even depth, the holes clockwise at an odd depth, each
    // with its parent, the innermost contour it lies inside. Where a boundary follows a segment
    // over several pieces of the arrangement, they are one piece again.
    std::vector<Contour> contours;
    // The segments of figures that enclose nothing, as they were given.
    std::vector<Piece> open;
    // The pieces of enclosing figures on none of the contours: lines inside a figure that
    // meet it (edges of features, centre lines), and lines that stick out of it.
    std::vector<Piece> leftOut;
    // For each segment given, its connected figure: one number for all segments of a figure,
    // -1 for a segment of no length.
    std::vector<int> figureOfSegment;
    // The pairs of segments looked at for crossings: the pairs whose boxes overlap.
    std::int64_t pairLooks = 0;
};

// The outlines of the figures the segments draw. An arc whose ends meet is a full circle.
FigureOutlines FindOutlines(const std::vector<Segment>& segments,
                            double tolerance = kDefaultOutlineTolerance);

// The outer boundaries of one connected figure, counter-clockwise (more than one where parts
// of it touch only at a point or through a line); none when it encloses nothing. For a figure
// that must be cut on a closed contour and has none.
std::vector<Contour> OuterBoundaries(const std::vector<Segment>& figure,
                                     double tolerance = kDefaultOutlineTolerance);

// The pieces to cut: the contours' pieces, contour by contour, then the open figures.
std::vector<Piece> PiecesToCut(const FigureOutlines& outlines);

}  // namespace kopa::tools
