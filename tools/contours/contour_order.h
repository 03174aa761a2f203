// Contours of a drawing and the order a machinist would cut them in: the loose lines and arcs
// are joined where their ends meet, the contours nested, ordered into a short tour from the
// start point and joined by rapid lines into one path that the converter's chaining (the
// first touching element in file order, its start point before its end point) follows as it
// stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/segment.h"

namespace kopa::tools {

// A segment of a contour's path. Its ends meet as one when they are equal: a full circle.
struct Piece : Segment {
    bool rapid = false;  // a rapid line between contours
    int source = -1;     // the caller's index of the segment it was made from; -1: rapid line
};

// The same piece run the other way, its flags kept.
Piece Reversed(const Piece& piece);

// Two points meet as the converter joins them: both offsets strictly below the tolerance.
bool MeetWithin(Point a, Point b, double tolerance);

struct Contour {
    std::vector<Piece> pieces;  // in path order, each running the way the path goes
    bool closed = false;
    // Open contours: an end that touches no other element, where a near miss is looked for.
    bool startIsFree = false;
    bool endIsFree = false;
    // An open contour whose direction is the sense of cut (a piece of a tool path beside a
    // wall): the tour enters it at its start only.
    bool keepsDirection = false;
    int parent = -1;  // the innermost closed contour it lies inside
    int depth = 0;    // how many closed contours it lies inside: 0 for an outline
};

struct ContourSet {
    std::vector<Contour> contours;  // ordered by their first piece in the drawing
};

// Joins the pieces into contours. Ends meet inside the converter's window; a line's end is
// moved onto the point it meets, so that both are written alike. Where three or more ends
// meet, the ends that continue each other most smoothly are joined and the rest end their
// contours there. Each contour runs the way its first piece in the drawing was drawn; a
// closed one begins with that piece.
ContourSet FindContours(const std::vector<Piece>& pieces, double tolerance);

// Signed area of a closed contour, arcs included: positive when it runs counter-clockwise.
double SignedArea(const Contour& contour);
// Whether the point lies inside the closed contour (arcs followed exactly).
bool ContainsPoint(const Contour& contour, Point p);

enum class CutOrder { Nearest, Drawing };
enum class CutDirection { Climb, Conventional, Drawing };

struct OrderOptions {
    double tolerance = 0.01;
    Point start;  // where the tool stands before the first contour
    CutOrder order = CutOrder::Nearest;
    CutDirection direction = CutDirection::Climb;
};

struct PlacedContour {
    int contour = -1;            // index into ContourSet::contours
    std::size_t firstPiece = 0;  // its first piece in OrderedPath::pieces
    std::size_t pieceCount = 0;  // its pieces, the rapid line before it not counted
    Point entry;                 // where its cut begins
    // Where the converter looks for the contour's depth note: the end of its last piece, or
    // that piece's centre when it is an arc.
    Point noteAt;
};

struct OrderedPath {
    // The whole path in the order to write it: a rapid line before every contour (none before
    // the first when it begins at the start point), then the contour's pieces.
    std::vector<Piece> pieces;
    std::vector<PlacedContour> contours;  // in cut order
    double rapidLength = 0;               // the rapid lines' XY length
    // The moves the tour search tried to shorten the tour: its work, which the number of
    // contours bounds.
    std::int64_t tourMoves = 0;
    // The points the search for each contour's nearest neighbours looked at: linear in the
    // contours where they lie apart, however far the drawing reaches.
    std::int64_t neighbourLooks = 0;
};

// Orders and directs the contours. Nearest: a contour inside another is cut before it (the
// part is cut free last); within that rule a short tour from the start point, closed contours
// entered at their point nearest to the tool (the piece there split in two), open ones from
// the end the tour finds best. Drawing: the drawing's order and starts. Climb (for a spindle
// turning clockwise): outlines clockwise, the holes inside them counter-clockwise, and so on
// by nesting depth; conventional the reverse; drawing as drawn.
OrderedPath OrderContours(const ContourSet& set, const OrderOptions& options);

// A likely drawing fault: two free ends that miss each other by a little more than the
// tolerance (less than ten times it), or a free end as close to another element. A free end
// within the tolerance of another element stops on it, as part drawings draw a T: no fault.
struct NearMiss {
    enum class Kind { Ends, EndAndElement, OnElement };
    Kind kind = Kind::Ends;
    Point at;     // the free end
    Point other;  // the other free end, or the nearest point of the element
    double distance = 0;
    int contour = -1;       // the contour of the free end
    int otherContour = -1;  // the contour of the other end or element
};
// `looks`, where given, counts the free ends and pieces looked at: linear in them where they
// lie apart, however far the drawing reaches.
std::vector<NearMiss> FindNearMisses(const ContourSet& set, double tolerance,
                                     std::int64_t* looks = nullptr);
// Whether the near miss is a fault of the drawing, not a T.
bool IsFault(const NearMiss& miss);

// The open contours that end where the drawing's lines meet in a T: at an end that others
// share (three or more ends meet there), or on another element (`misses` as FindNearMisses
// gives them). In the order of the set.
std::vector<int> ContoursOpenAtTees(const ContourSet& set, const std::vector<NearMiss>& misses);

// The contour a depth note belongs to: the one the note lies on (within the tolerance), or
// else the one with an arc centred on it.
struct NoteOwner {
    enum class Status { Found, NotFound, Ambiguous };
    Status status = Status::NotFound;
    int contour = -1;
};
NoteOwner FindNoteOwner(const ContourSet& set, Point note, double tolerance);

}  // namespace kopa::tools
