/*
 * Checks how loose lines and arcs are joined into contours, nested, ordered into a cutting path
 * and searched for drawing faults. Small builders make the pieces, Numbered stamps each with its
 * index, FindContours groups them, and the result goes to OrderContours, FindNearMisses,
 * ContoursOpenAtTees or FindNoteOwner. Results are mostly turned into short texts or index lists
 * and compared with tables, while ExpectUnbroken and ExpectRapidsBetweenContours check rules that
 * hold for a path as a whole. Two slow but simple searches, ShortestTour and EveryPairNearMisses,
 * serve as the measure for the fast ones. The last part writes an ordered path as an exchange
 * file, runs the converter on it and compares the motions of the program with the pieces.
 */
#include "contours/contour_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "platform/console.h"
#include "support/current_folder.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace kopa::tools {
namespace {

// The window that the tables are built around: an offset of 0.009 joins, 0.01 does not, and near
// misses reach up to ten times it, 0.1. Changing it changes what most of the drawings below mean.
constexpr double kTolerance = 0.01;

// Leaves the kind at Segment's default, which the tests take to be a line.
Piece Line(double x1, double y1, double x2, double y2) {
    Piece line;
    line.start = {x1, y1};
    line.end = {x2, y2};
    return line;
}

// Degrees run counter-clockwise from the x axis. The result carries the rounding of cos and sin:
// radius 5 at 180 degrees round the origin gives y = 6.12e-16, not 0.
Point OnCircle(Point centre, double radius, double degrees) {
    const double radians = degrees * kPi / 180.0;
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

// The sense decides which way round the arc goes between the same two angles: 0 to 90 is a quarter
// turn counter-clockwise but 270 degrees clockwise.
Piece Arc(Point centre, double radius, double fromDegrees, double toDegrees, bool clockwise) {
    Piece arc;
    arc.kind = Piece::Kind::Arc;
    arc.centre = centre;
    arc.radius = radius;
    arc.clockwise = clockwise;
    arc.start = OnCircle(centre, radius, fromDegrees);
    // Equal angles copy the start, so both ends are the same numbers, which is what marks a full
    // circle. The angles are compared as given: 0 and 360 would give two points that differ by
    // rounding.
    arc.end = fromDegrees == toDegrees ? arc.start : OnCircle(centre, radius, toDegrees);
    return arc;
}

// Takes the ends as they are, without going through angles, for cases that depend on offsets of a
// few thousandths. The radius is measured to `from` alone, so the caller must pick a `to` that is
// equally far from the centre.
Piece ArcBetween(Point centre, Point from, Point to, bool clockwise) {
    Piece arc;
    arc.kind = Piece::Kind::Arc;
    arc.centre = centre;
    arc.radius = Distance(centre, from);
    arc.clockwise = clockwise;
    arc.start = from;
    arc.end = to;
    return arc;
}

// Each piece knows its place in the drawing.
std::vector<Piece> Numbered(std::vector<Piece> pieces) {
    // The index is what a test can recognise a piece by after joining has reordered and turned it,
    // so number a drawing only once it is complete.
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].source = static_cast<int>(i);
    return pieces;
}

// The two vectors must be different ones: insert may not be given iterators into the vector it
// grows.
void Append(std::vector<Piece>& drawing, const std::vector<Piece>& more) {
    drawing.insert(drawing.end(), more.begin(), more.end());
}

// With x1 < x2 and y1 < y2 the sides run counter-clockwise from the lower left corner, bottom side
// first. The tests that keep the drawn direction or the drawn start rely on this.
std::vector<Piece> Rectangle(double x1, double y1, double x2, double y2) {
    return {Line(x1, y1, x2, y1), Line(x2, y1, x2, y2), Line(x2, y2, x1, y2), Line(x1, y2, x1, y1)};
}

// The second half ends at 0 degrees rather than 360, so that its end equals the start of the first
// half exactly.
std::vector<Piece> Circle(Point centre, double radius) {
    return {Arc(centre, radius, 0, 180, false), Arc(centre, radius, 180, 0, false)};
}

// A slot along x: two half circles joined by straight sides.
std::vector<Piece> Slot(Point left, double length, double radius) {
    // The length is measured between the centres of the two arcs, so the slot is longer by two
    // radii: left (60, 30), length 20 and radius 4 cover x from 56 to 84. The outline runs
    // counter-clockwise.
    const Point right{left.x + length, left.y};
    return {Line(left.x, left.y - radius, right.x, right.y - radius),
            Arc(right, radius, 270, 90, false),
            Line(right.x, right.y + radius, left.x, left.y + radius),
            Arc(left, radius, 90, 270, false)};
}

// A plate with a hole that holds a small square, a slot, an engraved line and, beside the
// plate, a second part: the contours as drawn, in no useful order.
std::vector<Piece> Plate() {
    // Contours are numbered by their first piece, so the order of these calls fixes the numbers
    // that the nesting and direction tables use. Add new shapes at the end, and extend those
    // tables with them.
    std::vector<Piece> drawing;
    Append(drawing, Circle({20, 30}, 5));         // contour 0: hole
    Append(drawing, Rectangle(150, 0, 170, 20));  // contour 1: second part
    Append(drawing, Rectangle(0, 0, 100, 60));    // contour 2: plate
    Append(drawing, {Line(40, 10, 50, 10)});      // contour 3: engraving
    Append(drawing, Slot({60, 30}, 20, 4));       // contour 4: slot
    Append(drawing, Rectangle(19, 29, 21, 31));   // contour 5: square in the hole
    return Numbered(drawing);
}

// Gives texts such as "closed 4" or "open 2 free-joined": the number of pieces, then for an open
// contour whether its start and its end are free.
std::string Describe(const Contour& contour) {
    std::string text =
        (contour.closed ? "closed " : "open ") + std::to_string(contour.pieces.size());
    // The free flags are defined for open contours only, so a closed one is described without
    // them.
    if (!contour.closed) {
        text += contour.startIsFree ? " free-" : " joined-";
        text += contour.endIsFree ? "free" : "joined";
    }
    return text;
}

// Keeps the order of the set, so a comparison also checks that the contours come in the order of
// their first pieces.
std::string Describe(const ContourSet& set) {
    std::string text;
    for (const Contour& contour : set.contours) {
        if (!text.empty()) text += " | ";
        text += Describe(contour);
    }
    return text;
}

// Six significant digits hide rounding: 10.0000001 prints as 10. Where two points must be the very
// same numbers, the tests compare the coordinates as well.
std::string Text(Point p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.6g, %.6g)", p.x, p.y);
    return text;
}

// Every piece starts where the one before it ended: exactly where a line is involved (the
// converter then sees the same number twice), within the window between two arcs.
void ExpectUnbroken(const std::vector<Piece>& pieces) {
    // Looks at neighbouring pairs only, so an empty list or a single piece passes, and whether a
    // closed contour's last end meets its first start is not looked at.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const Piece& before = pieces[i - 1];
        const Piece& piece = pieces[i];
        SCOPED_TRACE("piece " + std::to_string(i) + " from " + Text(piece.start) +
                     ", before it ends at " + Text(before.end));
        // Joining can move a line's end onto the point it meets, but an arc's end is fixed by its
        // centre, radius and angle. Only two arcs in a row may therefore keep a small gap.
        if (before.kind == Piece::Kind::Line || piece.kind == Piece::Kind::Line) {
            EXPECT_EQ(piece.start.x, before.end.x);
            EXPECT_EQ(piece.start.y, before.end.y);
        } else {
            EXPECT_TRUE(MeetWithin(piece.start, before.end, kTolerance));
        }
    }
}

// A drawing and what is to be found in it, in words.
struct DrawingCase {
    // Names the case in the trace of a failed check; it has no part in the comparison.
    const char* name;
    std::vector<Piece> drawing;
    const char* expected;
};

TEST(FindContours, JoinsEndsInsideTheWindowIntoContours) {
    // The window is a square, not a circle: offsets of 0.009 in both x and y join although the
    // ends are 0.0127 apart. The arc of 359.9 degrees with radius 5 leaves a gap of about 0.0087
    // in y and next to nothing in x, so it counts as closed. In the steps of 0.004 several ends
    // lie in one window, and the pieces must still be chained one after the other without any
    // being swallowed.
    const DrawingCase cases[] = {
        {"a square drawn out of order, one side backwards",
         {Line(10, 0, 10, 10), Line(0, 0, 10, 0), Line(0, 10, 10, 10), Line(0, 10, 0, 0)},
         "closed 4"},
        {"ends off by 0.9 tolerance in x and y join",
         {Line(0, 0, 10, 0), Line(10.009, 0.009, 20, 0)},
         "open 2 free-free"},
        {"ends exactly one tolerance apart do not",
         {Line(0, 0, 10, 0), Line(10.01, 0, 20, 0)},
         "open 1 free-free | open 1 free-free"},
        {"a junction: the straight way goes on, the branch is a contour of its own",
         {Line(0, 0, 10, 0), Line(10, 0, 10, 5), Line(10, 0, 20, 0)},
         "open 2 free-free | open 1 joined-free"},
        {"a crossing of four lines makes two straight contours",
         {Line(0, 0, 5, 0), Line(0, 0, 0, 5), Line(0, 0, -5, 0), Line(0, 0, 0, -5)},
         "open 2 free-free | open 2 free-free"},
        {"steps shorter than the tolerance stay steps",
         {Line(0, 0, 0.004, 0), Line(0.004, 0, 0.008, 0), Line(0.008, 0, 0.012, 0),
          Line(0.012, 0, 0.016, 0), Line(0.016, 0, 0.02, 0)},
         "open 5 free-free"},
        {"a full circle", {Arc({0, 0}, 5, 30, 30, false)}, "closed 1"},
        {"a circle of two halves drawn opposite ways",
         {Arc({0, 0}, 5, 0, 180, false), Arc({0, 0}, 5, 0, 180, true)},
         "closed 2"},
        {"an arc that almost closes, within the window",
         {Arc({0, 0}, 5, 0, 359.9, false)},
         "closed 1"},
        {"a line ending on a full circle: the circle is closed, the line ends there",
         {Line(0, 0, 10, 0), Arc({15, 0}, 5, 180, 180, true)},
         "open 1 free-joined | closed 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContourSet set = FindContours(Numbered(c.drawing), kTolerance);
        EXPECT_EQ(Describe(set), c.expected);
        // Also proves that joined line ends were made equal: in the 0.9 tolerance case the two
        // lines must share one point, though they were drawn to (10, 0) and (10.009, 0.009).
        for (const Contour& contour : set.contours) ExpectUnbroken(contour.pieces);
    }
}

// The first contour starts with piece 0, goes on with piece 2 turned round, then 3, and closes
// with 1. The second shows that an open contour takes its direction from its first piece but not
// its beginning: piece 4 runs from x = 30 to 20, and piece 5, drawn later, leads into it from x =
// 40.
TEST(FindContours, RunsEachContourTheWayItsFirstPieceWasDrawn) {
    const ContourSet set =
        FindContours(Numbered({Line(10, 0, 10, 10), Line(0, 0, 10, 0), Line(0, 10, 10, 10),
                               Line(0, 10, 0, 0), Line(30, 0, 20, 0), Line(40, 0, 30, 0)}),
                     kTolerance);
    // An assertion rather than an expectation, because the lines below index into the contours.
    ASSERT_EQ(set.contours.size(), 2u);
    std::vector<int> sources;
    for (const Piece& piece : set.contours[0].pieces) sources.push_back(piece.source);
    EXPECT_EQ(sources, (std::vector<int>{0, 2, 3, 1}));
    // Piece 2 was drawn from (0, 10) to (10, 10), so this start shows that it was turned to follow
    // piece 0.
    EXPECT_EQ(Text(set.contours[0].pieces[1].start), "(10, 10)");
    EXPECT_EQ(Text(set.contours[0].pieces[1].end), "(0, 10)");
    EXPECT_EQ(Text(set.contours[1].pieces.front().start), "(40, 0)");
    EXPECT_EQ(Text(set.contours[1].pieces.back().end), "(20, 0)");
}

// Depth counts the closed contours around a contour and parent names the innermost one. The small
// square lies in hole 0, which lies in plate 2, so it has parent 0 and depth 2. The open engraving
// gets a parent as well.
TEST(FindContours, NestsClosedContoursByWhatLiesInsideWhat) {
    const ContourSet set = FindContours(Plate(), kTolerance);
    // The table below goes by contour number, so the test stops here if the contours are not the
    // ones it was written for.
    ASSERT_EQ(Describe(set),
              "closed 2 | closed 4 | closed 4 | open 1 free-free | closed 4 | closed 4");
    const struct {
        int parent;
        int depth;
    } expected[] = {{2, 1}, {-1, 0}, {-1, 0}, {2, 1}, {2, 1}, {0, 2}};
    for (std::size_t i = 0; i < set.contours.size(); ++i) {
        SCOPED_TRACE("contour " + std::to_string(i));
        EXPECT_EQ(set.contours[i].parent, expected[i].parent);
        EXPECT_EQ(set.contours[i].depth, expected[i].depth);
    }
}

// The chord of the round side is the straight side itself, so a test on chords would find no area
// at all and each inside point here depends on the arc. The point (7, 7) is 9.90 from the centre
// and inside the radius of 10, while (7.1, 7.1) is 10.04 away and outside.
TEST(ContainsPoint, FollowsTheArcsNotTheirChords) {
    // A D: the straight side on the y axis, the round side through (10, 0).
    Contour d;
    d.closed = true;
    d.pieces = {Line(0, 10, 0, -10), Arc({0, 0}, 10, 270, 90, false)};
    Contour reversed = d;
    // Turning a contour round takes both steps: the list is reversed and each piece is run the
    // other way. With only one of them the ends would no longer meet.
    std::reverse(reversed.pieces.begin(), reversed.pieces.end());
    for (Piece& piece : reversed.pieces) piece = Reversed(piece);
    const struct {
        Point p;
        bool inside;
    } cases[] = {
        {{9.9, 0}, true},    {{10.1, 0}, false}, {{7, 7}, true},     {{7.1, 7.1}, false},
        {{0.1, -9.9}, true}, {{-0.1, 0}, false}, {{5, 10.5}, false}, {{5, -8.6}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.p));
        EXPECT_EQ(ContainsPoint(d, c.p), c.inside);
        // The same answers are expected for both directions: what lies inside does not depend on
        // the way the contour runs.
        EXPECT_EQ(ContainsPoint(reversed, c.p), c.inside);
    }
    // Half a disc of radius 10 has the area 100 pi / 2 = 50 pi. It is positive because the
    // straight side runs down and the arc comes back up on its right, which is counter-clockwise.
    EXPECT_NEAR(SignedArea(d), 50 * kPi, 1e-9);
    EXPECT_NEAR(SignedArea(reversed), -50 * kPi, 1e-9);

    Contour circle;
    circle.closed = true;
    // A single piece with equal ends has to count as a full turn and not as an arc of no length.
    // Run clockwise with radius 2, its area is -4 pi. The start at 45 degrees keeps the seam off
    // the axes.
    circle.pieces = {Arc({0, 0}, 2, 45, 45, true)};
    EXPECT_NEAR(SignedArea(circle), -4 * kPi, 1e-9);
    EXPECT_TRUE(ContainsPoint(circle, {1.9, 0}));
    EXPECT_TRUE(ContainsPoint(circle, {0, -1.9}));
    EXPECT_FALSE(ContainsPoint(circle, {1.5, 1.5}));
}

// Copies one contour's pieces back out of the ordered path, without the rapid line before it, so
// that SignedArea can measure it as it is cut. The copy is marked closed whatever it was, so pass
// only contours known to be closed; parent and depth stay at their defaults.
Contour Placed(const OrderedPath& path, std::size_t index) {
    Contour contour;
    const PlacedContour& placed = path.contours[index];
    contour.pieces.assign(
        path.pieces.begin() + static_cast<std::ptrdiff_t>(placed.firstPiece),
        path.pieces.begin() + static_cast<std::ptrdiff_t>(placed.firstPiece + placed.pieceCount));
    contour.closed = true;
    return contour;
}

// The contour numbers in the order of cutting, as they were given by FindContours.
std::vector<int> CutOrderOf(const OrderedPath& path) {
    std::vector<int> order;
    for (const PlacedContour& placed : path.contours) order.push_back(placed.contour);
    return order;
}

// Rapid lines stand exactly between the contours, and nothing else is rapid.
void ExpectRapidsBetweenContours(const OrderedPath& path, Point start) {
    // Where the tool stands: at first the start point, later the end of the contour just cut.
    Point tool = start;
    // The index of the first piece that is not accounted for yet.
    std::size_t next = 0;
    for (const PlacedContour& placed : path.contours) {
        // A gap before the contour means a rapid line, and it must be exactly one piece long.
        // Without a gap the contour is entered where the tool already stands; whether the pieces
        // meet there is what ExpectUnbroken checks.
        if (placed.firstPiece > next) {
            // A failed assertion leaves this helper only; the test that called it goes on.
            ASSERT_EQ(placed.firstPiece, next + 1);
            const Piece& rapid = path.pieces[next];
            EXPECT_TRUE(rapid.rapid);
            EXPECT_EQ(Text(rapid.start), Text(tool));
            EXPECT_EQ(rapid.start.x, tool.x);
            EXPECT_EQ(rapid.end.x, placed.entry.x);
            EXPECT_EQ(rapid.end.y, placed.entry.y);
        }
        for (std::size_t i = 0; i < placed.pieceCount; ++i) {
            EXPECT_FALSE(path.pieces[placed.firstPiece + i].rapid);
        }
        // Steps over the contour. The line after it reads the last piece, so a placed contour must
        // have at least one.
        next = placed.firstPiece + placed.pieceCount;
        tool = path.pieces[next - 1].end;
    }
    // Nothing may follow the last contour: pieces that belong to none, such as a rapid line back
    // to the start, would leave the two counts unequal.
    EXPECT_EQ(next, path.pieces.size());
}

TEST(OrderContours, CutsWhatLiesInsideAContourBeforeIt) {
    const ContourSet set = FindContours(Plate(), kTolerance);
    // The values are given by position, in the order in which OrderOptions declares its members:
    // tolerance, start, order, direction.
    const OrderOptions options{kTolerance, {-10, -10}, CutOrder::Nearest, CutDirection::Climb};
    const OrderedPath path = OrderContours(set, options);
    const std::vector<int> order = CutOrderOf(path);
    // Every contour has to be placed, since the position of a missing one would tell nothing about
    // the order.
    ASSERT_EQ(order.size(), set.contours.size());
    // The place in the cutting order; a contour that is not found gets order.size(), behind the
    // others.
    auto position = [&](int contour) {
        return std::find(order.begin(), order.end(), contour) - order.begin();
    };
    for (std::size_t i = 0; i < set.contours.size(); ++i) {
        // Outlines have no parent that they would have to come before.
        if (set.contours[i].parent < 0) continue;
        SCOPED_TRACE("contour " + std::to_string(i));
        EXPECT_LT(position(static_cast<int>(i)), position(set.contours[i].parent));
    }
    ExpectRapidsBetweenContours(path, options.start);
    ExpectUnbroken(path.pieces);
}

// Climb cuts even depths clockwise (-1) and odd depths counter-clockwise (1). The plate drawing
// has the depths 1, 0, 0, 1, 1 and 2, where the second 1 is the open engraving, which gives the
// first row; conventional turns each sign round. The last row holds only ones because the closed
// shapes were all drawn counter-clockwise.
TEST(OrderContours, DirectsClosedContoursByNestingDepth) {
    const ContourSet set = FindContours(Plate(), kTolerance);
    const struct {
        CutDirection direction;
        // The sign of the area of each contour as cut, by contour number; 0 for an open one.
        std::vector<int> signs;
    } cases[] = {
        {CutDirection::Climb, {1, -1, -1, 0, 1, -1}},
        {CutDirection::Conventional, {-1, 1, 1, 0, -1, 1}},
        {CutDirection::Drawing, {1, 1, 1, 0, 1, 1}},
    };
    // The direction rule must hold in both orders, also where the tour does not choose the
    // contours' sequence.
    for (const CutOrder order : {CutOrder::Nearest, CutOrder::Drawing}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("direction " + std::to_string(static_cast<int>(c.direction)) + ", order " +
                         std::to_string(static_cast<int>(order)));
            const OrderedPath path = OrderContours(set, {kTolerance, {0, 0}, order, c.direction});
            for (std::size_t i = 0; i < path.contours.size(); ++i) {
                const int contour = path.contours[i].contour;
                // An open contour has no area, so its 0 in the table is never compared.
                if (!set.contours[contour].closed) continue;
                const double area = SignedArea(Placed(path, i));
                // The path lists contours in cutting order while the table goes by contour number,
                // so the sign is looked up through `contour` and not through `i`.
                EXPECT_EQ(area > 0 ? 1 : -1, c.signs[contour]) << "contour " << contour;
            }
        }
    }
}

// One line of text for each piece. A rapid piece says only that; a cut line has no word before it,
// and an arc shows its sense but neither centre nor radius.
std::string Describe(const std::vector<Piece>& pieces) {
    std::string text;
    for (const Piece& piece : pieces) {
        text += piece.rapid                      ? "rapid "
                : piece.kind == Piece::Kind::Arc ? (piece.clockwise ? "cw " : "ccw ")
                                                 : "";
        text += Text(piece.start) + "-" + Text(piece.end) + "\n";
    }
    return text;
}

// From (4, -3) the nearest point is (4, 0) in the middle of the bottom side, so four sides become
// five pieces with the split side at both ends of the path. From (-3, 0.004) it would be (0,
// 0.004), but the corner (0, 0) is within the window of that, so no sliver is split off and four
// pieces remain. From (10, 5) the tool is already on the contour: the side is split, but no rapid
// line is written.
TEST(OrderContours, EntersAClosedContourWhereTheToolIsNearest) {
    const ContourSet set = FindContours(Numbered(Rectangle(0, 0, 10, 10)), kTolerance);
    const struct {
        const char* name;
        Point start;
        CutDirection direction;
        const char* path;
    } cases[] = {
        {"the bottom side split, then clockwise",
         {4, -3},
         CutDirection::Climb,
         "rapid (4, -3)-(4, 0)\n(4, 0)-(0, 0)\n(0, 0)-(0, 10)\n(0, 10)-(10, 10)\n"
         "(10, 10)-(10, 0)\n(10, 0)-(4, 0)\n"},
        {"counter-clockwise as drawn",
         {4, -3},
         CutDirection::Drawing,
         "rapid (4, -3)-(4, 0)\n(4, 0)-(10, 0)\n(10, 0)-(10, 10)\n(10, 10)-(0, 10)\n"
         "(0, 10)-(0, 0)\n(0, 0)-(4, 0)\n"},
        {"a corner within the window is taken as it is",
         {-3, 0.004},
         CutDirection::Drawing,
         "rapid (-3, 0.004)-(0, 0)\n(0, 0)-(10, 0)\n(10, 0)-(10, 10)\n(10, 10)-(0, 10)\n"
         "(0, 10)-(0, 0)\n"},
        {"from the start point on the contour, no rapid line",
         {10, 5},
         CutDirection::Drawing,
         "(10, 5)-(10, 10)\n(10, 10)-(0, 10)\n(0, 10)-(0, 0)\n(0, 0)-(10, 0)\n(10, 0)-(10, 5)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderedPath path =
            OrderContours(set, {kTolerance, c.start, CutOrder::Nearest, c.direction});
        EXPECT_EQ(Describe(path.pieces), c.path);
        ExpectUnbroken(path.pieces);
        ExpectRapidsBetweenContours(path, c.start);
    }
}

// The nearest point lies on the ray from the centre to the tool: (3, 7) scaled to length 5, about
// (1.97, 4.60).
TEST(OrderContours, SplitsAnArcAtTheEntryWithOnePointForBothHalves) {
    const ContourSet set = FindContours(Numbered(Circle({0, 0}, 5)), kTolerance);
    const OrderedPath path =
        OrderContours(set, {kTolerance, {3, 7}, CutOrder::Nearest, CutDirection::Climb});
    // The rapid line, one part of the split upper half, the whole lower half and the other part of
    // the upper half. The entry is therefore the start of piece 1 and the end of piece 3.
    ASSERT_EQ(path.pieces.size(), 4u);
    const Point entry = path.pieces[0].end;
    EXPECT_NEAR(entry.x, 5 * 3 / std::hypot(3, 7), 1e-12);
    EXPECT_NEAR(entry.y, 5 * 7 / std::hypot(3, 7), 1e-12);
    // Compared without any margin: both parts must be given the one computed point and not each
    // work out its own.
    EXPECT_EQ(path.pieces[1].start.x, entry.x);
    EXPECT_EQ(path.pieces[1].start.y, entry.y);
    EXPECT_EQ(path.pieces[3].end.x, entry.x);
    EXPECT_EQ(path.pieces[3].end.y, entry.y);
    // An outline under climb is cut clockwise, so the halves, drawn counter-clockwise, were
    // turned, and both parts of the split keep the new sense.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(path.pieces[i].clockwise);
    // A contour that ends with an arc keeps its depth note at the arc's centre.
    EXPECT_EQ(Text(path.contours[0].noteAt), "(0, 0)");
}

// The tool at (12, 1) is 2.2 from the end and 12 from the start, so the contour is cut backwards,
// with the order and the sense of both lines turned. Climb has no say here, as it directs closed
// contours only.
TEST(OrderContours, CutsAnOpenContourFromItsNearerEnd) {
    const ContourSet set =
        FindContours(Numbered({Line(0, 0, 5, 0), Line(5, 0, 10, 0)}), kTolerance);
    const OrderedPath path =
        OrderContours(set, {kTolerance, {12, 1}, CutOrder::Nearest, CutDirection::Climb});
    EXPECT_EQ(Describe(path.pieces), "rapid (12, 1)-(10, 0)\n(10, 0)-(5, 0)\n(5, 0)-(0, 0)\n");
    // The last piece is a line, so the note belongs at its end, which after turning is the point
    // where the drawing began.
    EXPECT_EQ(Text(path.contours[0].noteAt), "(0, 0)");
}

// In the drawing's order the rapid lines are 100 + 100 + 60 + 30 = 290 long. The nearest tour
// begins on the square at the start point and needs 20 + 30 + 40 = 90, as it crosses the open line
// from x = 50 to 60 while cutting it.
TEST(OrderContours, KeepsTheDrawingsOrderWhenAsked) {
    std::vector<Piece> drawing;
    Append(drawing, Rectangle(100, 0, 110, 10));
    Append(drawing, Rectangle(0, 0, 10, 10));
    Append(drawing, {Line(60, 0, 50, 0)});
    Append(drawing, Rectangle(20, 0, 30, 10));
    const ContourSet set = FindContours(Numbered(drawing), kTolerance);
    const OrderedPath drawn =
        OrderContours(set, {kTolerance, {0, 0}, CutOrder::Drawing, CutDirection::Drawing});
    EXPECT_EQ(CutOrderOf(drawn), (std::vector<int>{0, 1, 2, 3}));
    // In the drawing's order the contours also keep their drawn starts, so the square is entered
    // at its first corner although all four corners were free to choose.
    EXPECT_EQ(Text(drawn.contours[0].entry), "(100, 0)");
    EXPECT_EQ(Text(drawn.contours[2].entry), "(60, 0)");
    const OrderedPath nearest =
        OrderContours(set, {kTolerance, {0, 0}, CutOrder::Nearest, CutDirection::Drawing});
    EXPECT_EQ(CutOrderOf(nearest), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_LT(nearest.rapidLength, drawn.rapidLength);
}

// The shortest tour over points from the start, by trying every order.
double ShortestTour(const std::vector<Point>& points, Point start) {
    // The number of orders grows as the factorial: 8 points make 40320, which is about as far as
    // this should be taken.
    std::vector<std::size_t> order(points.size());
    // The indices must begin in ascending order, because next_permutation goes upwards from where
    // it stands and stops after the last arrangement; any other beginning would leave orders out.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    double best = HUGE_VAL;
    do {
        double length = 0;
        // The tour is open: it begins at the start point and does not come back to it.
        Point at = start;
        for (std::size_t i : order) {
            length += Distance(at, points[i]);
            at = points[i];
        }
        best = std::min(best, length);
    } while (std::next_permutation(order.begin(), order.end()));
    return best;
}

TEST(OrderContours, FindsAShortTourOverManyContours) {
    // Small squares scattered by a fixed sequence; their size is small against the distances.
    const Point start{0, 0};
    std::vector<Point> places;
    // Unsigned arithmetic wraps round by definition, so the sequence is repeatable without a
    // library distribution, whose results may differ between implementations.
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // Drops the low bits, which repeat after few steps in a generator of this kind, and gives
        // coordinates from 0 to 99.99 in steps of 0.01.
        return static_cast<double>((seed >> 8) % 10000) / 100.0;
    };
    for (int round = 0; round < 5; ++round) {
        places.clear();
        std::vector<Piece> drawing;
        for (int i = 0; i < 8; ++i) {
            // In braces x is drawn before y on every compiler; as arguments of a function call the
            // two could come in either order.
            const Point at{next(), next()};
            places.push_back(at);
            Append(drawing, Rectangle(at.x, at.y, at.x + 0.05, at.y + 0.05));
        }
        const ContourSet set = FindContours(Numbered(drawing), kTolerance);
        // Squares that happened to join would make fewer contours than there are places, and the
        // two tours could not be compared.
        ASSERT_EQ(set.contours.size(), 8u);
        const OrderedPath path =
            OrderContours(set, {kTolerance, start, CutOrder::Nearest, CutDirection::Climb});
        SCOPED_TRACE("round " + std::to_string(round));
        // The brute-force tour visits corners, the real one the nearest points of the squares. In
        // the best order a leg can be longer only by the distance of the last entry from its
        // corner, at most the diagonal of 0.0707. The first leg starts at the same point, so seven
        // legs add at most 0.495, which the margin of 0.6 covers.
        EXPECT_LE(path.rapidLength, ShortestTour(places, start) + 0.6);
    }
}

// How much longer than today a tour over many contours may become: well below what losing
// one kind of move costs.
constexpr double kTourLengthMargin = 0.005;

// Squares of 1 mm scattered over 300 by 300 mm by the sequence `seed` goes on with, every
// third with a hole when `holes`.
std::vector<Piece> ScatteredSquares(int shapes, bool holes, unsigned& seed) {
    // Works on the caller's seed, so a second call goes on in the sequence and gives other
    // squares. The coordinates run from 0 to 299.99.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 30000) / 100.0;
    };
    std::vector<Piece> drawing;
    for (int i = 0; i < shapes; ++i) {
        const Point at{next(), next()};
        Append(drawing, Rectangle(at.x, at.y, at.x + 1, at.y + 1));
        // The first square gets a hole too: 30 squares have 10 holes and 250 have 84. A hole is
        // 0.5 mm wide and keeps 0.25 mm from each side, well beyond the joining window.
        if (holes && i % 3 == 0) {
            Append(drawing, Rectangle(at.x + 0.25, at.y + 0.25, at.x + 0.75, at.y + 0.75));
        }
    }
    return drawing;
}

// The tour search's work grows with the contours, also where the distances are so large that
// their rounding dwarfs what a move gains: the fuzz-found drawing's short lines 5e17 mm from
// the start point once tried 20 million moves that undid each other.
TEST(OrderContours, SearchesTheTourInWorkProportionalToTheContours) {
    struct Case {
        std::string name;
        std::vector<Piece> drawing;
    };
    std::vector<Case> cases;
    {
        // Doubles of this size are 64 apart, so the distance from the start point cannot show
        // differences of a millimetre between the lines. Computed gains of a move are then
        // rounding and no real shortening.
        const double x = 5.0444444444444442e17;
        const double ends[][2] = {{18.947, 18.972}, {18.962, 18.987}, {18.992, 18.967},
                                  {18.982, 20.0},   {19.487, 18.9},   {18.5, 18.93},
                                  {19.1, 19.3}};
        Case far{"overlapping lines 5e17 mm away", {}};
        // All the lines stand on the same x and overlap in y, so only their small y values tell
        // them apart.
        for (const auto& end : ends) far.drawing.push_back(Line(x, end[0], x, end[1]));
        cases.push_back(far);
    }
    // Declared outside the loop so that the larger drawing goes on with the sequence instead of
    // repeating the first squares.
    unsigned seed = 2027;
    for (int shapes : {30, 250}) {
        cases.push_back({std::to_string(shapes) + " squares, every third with a hole",
                         ScatteredSquares(shapes, true, seed)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContourSet set = FindContours(Numbered(c.drawing), kTolerance);
        const Point start{0, 0};
        const OrderedPath path =
            OrderContours(set, {kTolerance, start, CutOrder::Nearest, CutDirection::Climb});
        EXPECT_EQ(path.contours.size(), set.contours.size());
        ExpectRapidsBetweenContours(path, start);
        // Shows that the search ran and was counted; a counter left at zero would meet the limit
        // below without proving anything.
        EXPECT_GT(path.tourMoves, 0);
        // The limit grows with the contours and not with their square. The seven far lines make at
        // most seven contours and so may take no more than 28000 moves.
        EXPECT_LE(path.tourMoves, 4000 * static_cast<std::int64_t>(set.contours.size()));
    }
}

// Too many contours for a brute-force tour: the tour found is held to the length it has
// today, which the search without its 2-opt moves misses by 2.3 % at 30 contours and 5.1 %
// at 250.
TEST(OrderContours, KeepsTheTourAsShortAsItIsOverManyContours) {
    const struct {
        // The number of squares; none has a hole here, so the contours are outlines and nesting
        // puts no limit on the tour.
        int shapes;
        double rapidLength;  // measured with the search as it is
    } cases[] = {{30, 1315.934}, {250, 3466.113}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shapes) + " squares");
        // Set anew for each case, so that a drawing does not depend on the cases before it. The
        // lengths above hold for this seed and this generator only; a change to either means
        // measuring them again.
        unsigned seed = 2;
        const ContourSet set =
            FindContours(Numbered(ScatteredSquares(c.shapes, false, seed)), kTolerance);
        const OrderedPath path =
            OrderContours(set, {kTolerance, {0, 0}, CutOrder::Nearest, CutDirection::Climb});
        // Checked to one side only, so a shorter tour passes. For 30 squares the limit is 1322.5,
        // and a tour 2.3 % longer than the measured one, 1346.2, fails it.
        EXPECT_LE(path.rapidLength, c.rapidLength * (1 + kTourLengthMargin));
    }
}

TEST(OrderContours, WritesNoArcTheConverterWouldTakeTheWrongWay) {
    // The exchange file gives arcs counter-clockwise, so the written start of a clockwise arc is
    // its end on the path. If both ends lie in the window round the tool, the converter tries the
    // written start first and would run the arc backwards. In the second case the tool is at (10,
    // 0) and the written start at (10.004, 0). Such a tiny arc becomes its chord. The last case is
    // nearly a whole circle of radius 5, which a chord would lose, so it is halved at (9.9975,
    // -10), far outside the window.
    const struct {
        const char* name;
        std::vector<Piece> drawing;
        Point start;
        CutDirection direction;
        const char* path;
    } cases[] = {
        {"a full circle entered at its ends: two half circles",
         {Arc({0, 0}, 5, 0, 0, false)},
         {5, 0},
         CutDirection::Drawing,
         "ccw (5, 0)-(-5, 6.12323e-16)\nccw (-5, 6.12323e-16)-(5, 0)\n"},
        {"a clockwise arc with both ends in the window: its chord",
         {Line(0, 0, 10, 0), ArcBetween({10.002, 0}, {10, 0}, {10.004, 0}, true),
          Line(10.004, 0, 20, 0)},
         {0, 0},
         CutDirection::Drawing,
         "(0, 0)-(10, 0)\n(10, 0)-(10.004, 0)\n(10.004, 0)-(20, 0)\n"},
        {"a clockwise half circle joined across a gap, its far end in the window: its chord",
         {ArcBetween({5, 0}, {0, 0}, {10, 0}, true),
          ArcBetween({9.9975, 0}, {10.003, 0}, {9.992, 0}, true)},
         {0, 0},
         CutDirection::Drawing,
         "cw (0, 0)-(10, 0)\n(10.003, 0)-(9.992, 0)\n"},
        {"a clockwise arc joined across a gap, its far end in the window: halved",
         {ArcBetween({5, 0}, {0, 0}, {10, 0}, true),
          ArcBetween({9.9975, -5}, {10.003, 0}, {9.992, 0}, true)},
         {0, 0},
         CutDirection::Drawing,
         "cw (0, 0)-(10, 0)\ncw (10.003, 0)-(9.9975, -10)\ncw (9.9975, -10)-(9.992, 0)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContourSet set = FindContours(Numbered(c.drawing), kTolerance);
        const OrderedPath path =
            OrderContours(set, {kTolerance, c.start, CutOrder::Nearest, c.direction});
        // The texts hold the ends and the sense, so a chord, which has no "cw" or "ccw" before it,
        // is told from an arc with the same ends.
        EXPECT_EQ(Describe(path.pieces), c.path);
    }
}

TEST(OrderContours, WritesACircleInsideTheWindowAsChords) {
    // A radius of 0.001 puts the whole circle inside the window, and 0 makes it a single point.
    for (const double radius : {0.001, 0.0}) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        const ContourSet set =
            FindContours(Numbered({Arc({3, 4}, radius, 0, 0, false)}), kTolerance);
        const OrderedPath path =
            OrderContours(set, {kTolerance, {3, 4}, CutOrder::Nearest, CutDirection::Climb});
        // Even a circle without size has to leave pieces behind, so that its contour does not
        // vanish from the path.
        ASSERT_GE(path.pieces.size(), 2u);
        for (const Piece& piece : path.pieces) {
            EXPECT_EQ(piece.kind, Piece::Kind::Line);
            // No chord can be longer than the diameter. A rapid line in the path has to meet the
            // same limit, which it can because the tool starts at the centre. For radius 0 it
            // means pieces of no length.
            EXPECT_LE(Length(piece, EqualEnds::FullTurn), 2 * radius);
        }
    }
}

TEST(FindNearMisses, ReportsEndsThatAlmostMeet) {
    // A gap is a fault from the tolerance, 0.01, up to but not including 0.1: 0.05 is reported,
    // 0.2 is left alone and 0.005 has been joined before. A contour's own ends count only if it is
    // long enough: the open loop is reported, the single line of 0.05 is not. The short last piece
    // ends 0.02 from the long line, but it is joined to that line, so this is no miss.
    const DrawingCase cases[] = {
        {"ends 0.05 apart",
         {Line(0, 0, 10, 0), Line(10.05, 0, 20, 0)},
         "ends (10, 0) (10.05, 0) 0.05"},
        {"ends 0.2 apart are apart on purpose", {Line(0, 0, 10, 0), Line(10.2, 0, 20, 0)}, ""},
        {"ends inside the window are joined", {Line(0, 0, 10, 0), Line(10.005, 0, 20, 0)}, ""},
        {"a loop that does not close",
         {Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0.03)},
         "ends (0, 0) (0, 0.03) 0.03"},
        {"an end short of a line",
         {Line(0, 0, 10, 0), Line(5, 0.04, 5, 10)},
         "element (5, 0.04) (5, 0) 0.04"},
        {"an end on a line that does not join it: a T",
         {Line(0, 0, 10, 0), Line(5, 0, 5, 10)},
         "tee (5, 0) (5, 0) 0"},
        {"an end within the tolerance of a line: a T",
         {Line(0, 0, 10, 0), Line(5, 0.008, 5, 10)},
         "tee (5, 0.008) (5, 0) 0.008"},
        {"a short piece alone", {Line(0, 0, 0.05, 0)}, ""},
        {"a short last piece does not count against the one before it",
         {Line(0, 0, 10, 0), Line(10, 0, 10, 0.02)},
         ""},
        {"closed contours have no free ends",
         {Line(0, 0, 10, 0), Line(10, 0, 0, 0.05), Line(0, 0.05, 0, 0)},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const NearMiss& miss :
             FindNearMisses(FindContours(Numbered(c.drawing), kTolerance), kTolerance)) {
            char distance[32];
            std::snprintf(distance, sizeof distance, "%.6g", miss.distance);
            if (!text.empty()) text += " | ";
            // "tee" stands for OnElement, an end that stops on another element within the
            // tolerance.
            const char* kind = miss.kind == NearMiss::Kind::Ends            ? "ends "
                               : miss.kind == NearMiss::Kind::EndAndElement ? "element "
                                                                            : "tee ";
            text += kind + Text(miss.at) + " " + Text(miss.other) + " " + distance;
        }
        EXPECT_EQ(text, c.expected);
    }
}

// Only the contour that stops at the T is listed, not the bar that runs through it: where three
// ends meet, the two that go straight on are joined and the stem is left open there.
TEST(ContoursOpenAtTees, AreTheOpenContoursThatEndWhereLinesMeetInAT) {
    const struct {
        const char* name;
        std::vector<Piece> drawing;
        // Indices of first pieces in the drawing, not contour numbers: the stem on the square's
        // corner is piece 4 but contour 1.
        std::vector<int> expected;
    } cases[] = {
        {"a stem ending on a bar's interior", {Line(0, 0, 10, 0), Line(5, 0, 5, 10)}, {1}},
        {"a stem where the two halves of a bar meet: the bar goes straight on",
         {Line(0, 0, 5, 0), Line(5, 0, 10, 0), Line(5, 0, 5, 10)},
         {2}},
        {"a stem on a closed square's corner",
         {Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0),
          Line(10, 10, 20, 5)},
         {4}},
        {"an end short of a line is a fault, not a T",
         {Line(0, 0, 10, 0), Line(5, 0.04, 5, 10)},
         {}},
        {"lines apart stay open on purpose", {Line(0, 0, 10, 0), Line(0, 5, 10, 5)}, {}},
        {"a closed square", Rectangle(0, 0, 10, 10), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContourSet set = FindContours(Numbered(c.drawing), kTolerance);
        // Each by its first piece as drawn.
        std::vector<int> firstPieces;
        // The near misses come from the same set, as their contour numbers have no meaning in
        // another.
        for (int contour : ContoursOpenAtTees(set, FindNearMisses(set, kTolerance))) {
            firstPieces.push_back(set.contours[static_cast<std::size_t>(contour)].pieces[0].source);
        }
        EXPECT_EQ(firstPieces, c.expected);
    }
}

// The near misses of a drawing found by looking at every pair of free ends and every piece:
// what FindNearMisses must give, in the same order, however it finds them.
std::vector<NearMiss> EveryPairNearMisses(const ContourSet& set, double tolerance) {
    // A distance must be strictly below this to count: 0.1 for the tolerance used here.
    const double reach = 10 * tolerance;
    struct FreeEnd {
        int contour;
        // Tells from which side the contour is walked when its own pieces near this end are left
        // out.
        bool atStart;
        Point at;
    };
    std::vector<FreeEnd> ends;
    for (std::size_t c = 0; c < set.contours.size(); ++c) {
        const Contour& contour = set.contours[c];
        const int index = static_cast<int>(c);
        if (contour.startIsFree) ends.push_back({index, true, contour.pieces.front().start});
        if (contour.endIsFree) ends.push_back({index, false, contour.pieces.back().end});
    }
    // The misses come in the order of x. The sort is stable, so ends with equal x stay in the
    // order of the contours, start before end, and the result can be compared entry by entry.
    std::stable_sort(ends.begin(), ends.end(),
                     [](const FreeEnd& a, const FreeEnd& b) { return a.at.x < b.at.x; });
    auto length = [](const Contour& contour) {
        double total = 0;
        for (const Piece& piece : contour.pieces) total += Length(piece, EqualEnds::FullTurn);
        return total;
    };
    std::vector<NearMiss> misses;
    // Ends that already miss another end are not searched for a nearby element afterwards, so one
    // gap is not reported in both ways.
    std::vector<bool> reported(ends.size(), false);
    for (std::size_t i = 0; i < ends.size(); ++i) {
        for (std::size_t j = i + 1; j < ends.size(); ++j) {
            const double distance = Distance(ends[i].at, ends[j].at);
            // Leaves out ends too far apart and ends so close that they meet in the window.
            // Written as a negated comparison, it also leaves out a distance that is not a number.
            if (!(distance < reach) || MeetWithin(ends[i].at, ends[j].at, tolerance)) continue;
            // The two ends of one contour are a gap only if the contour is longer than 0.4, four
            // times the reach. In a shorter one the ends are close simply because the whole figure
            // is small.
            if (ends[i].contour == ends[j].contour &&
                !(length(set.contours[ends[i].contour]) > 4 * reach)) {
                continue;
            }
            misses.push_back({NearMiss::Kind::Ends, ends[i].at, ends[j].at, distance,
                              ends[i].contour, ends[j].contour});
            // The inner loop goes on after a hit, so an end with several others in reach gives a
            // miss for each pair.
            reported[i] = reported[j] = true;
        }
    }
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (reported[i]) continue;
        NearMiss nearest;
        // Starting at the reach makes the comparison below refuse anything at or beyond it; if
        // nothing is closer, the contour stays -1 and the end is passed over.
        nearest.distance = reach;
        for (std::size_t c = 0; c < set.contours.size(); ++c) {
            const std::vector<Piece>& pieces = set.contours[c].pieces;
            // The length of path between the free end and the piece at hand. For other contours it
            // starts at infinity and stays there, so none of their pieces is skipped.
            double along = static_cast<int>(c) == ends[i].contour ? 0.0 : HUGE_VAL;
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                // Walks the pieces away from the free end: forwards from a start, backwards from
                // an end.
                const Piece& piece = pieces[ends[i].atStart ? k : pieces.size() - 1 - k];
                // A piece that begins within the reach along the contour is close because it is
                // connected. For a line of 10 that goes on with one of 0.02, the far end skips the
                // short piece at 0 and the long one at 0.02, both below 0.1. Decided before the
                // piece's own length is added.
                const bool leadsAway = along < reach;
                along += Length(piece, EqualEnds::FullTurn);
                if (leadsAway) continue;
                // The nearest point by sampling finely enough for lines, the only pieces here.
                const Point d = {piece.end.x - piece.start.x, piece.end.y - piece.start.y};
                const double squared = d.x * d.x + d.y * d.y;
                // The foot of the perpendicular as a fraction of the line from its start; a line
                // of no length would divide by zero and is taken at its start point.
                double t = squared > 0 ? ((ends[i].at.x - piece.start.x) * d.x +
                                          (ends[i].at.y - piece.start.y) * d.y) /
                                             squared
                                       : 0;
                // Beyond either end of the line the nearest point is that end.
                t = std::clamp(t, 0.0, 1.0);
                const Point at = {piece.start.x + t * d.x, piece.start.y + t * d.y};
                const double distance = Distance(at, ends[i].at);
                // Strictly smaller, so of two elements equally near the one met first is kept: the
                // lower contour, and within it the piece met earlier on the walk.
                if (distance < nearest.distance) {
                    nearest = {NearMiss::Kind::EndAndElement,
                               ends[i].at,
                               at,
                               distance,
                               ends[i].contour,
                               static_cast<int>(c)};
                }
            }
        }
        if (nearest.contour < 0) continue;
        // Uses the straight distance, not the square window that joins ends.
        if (nearest.distance < tolerance) nearest.kind = NearMiss::Kind::OnElement;
        misses.push_back(nearest);
    }
    return misses;
}

// Holds FindNearMisses to the plain search above on 20 dense drawings. The two are compared with
// each other and not with stored numbers, so the test does not depend on which values the
// library's distributions give.
TEST(FindNearMisses, GivesWhatASearchOfEveryPairGives) {
    // Short lines strewn over a few millimetres: many ends within the reach of others, some
    // joined, some a little apart, some on an element.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> place(0.0, 3.0);
    std::uniform_real_distribution<double> step(-0.3, 0.3);
    for (int drawing = 0; drawing < 20; ++drawing) {
        SCOPED_TRACE("drawing " + std::to_string(drawing));
        std::vector<Piece> pieces;
        for (int i = 0; i < 150; ++i) {
            // Starts are rounded to a grid of 0.02, twice the tolerance, so two starts are either
            // the same point and can join or lie far enough apart to be a near miss. The far ends
            // are not rounded and fall anywhere.
            const double x = std::round(place(random) * 50) / 50;
            const double y = std::round(place(random) * 50) / 50;
            pieces.push_back(Line(x, y, x + step(random), y + step(random)));
        }
        const ContourSet set = FindContours(Numbered(pieces), kTolerance);
        const std::vector<NearMiss> found = FindNearMisses(set, kTolerance);
        const std::vector<NearMiss> expected = EveryPairNearMisses(set, kTolerance);
        // Stops on a difference in number, since the loop reads both lists at the same index.
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("miss " + std::to_string(i) + " at " + Text(expected[i].at));
            EXPECT_EQ(found[i].kind, expected[i].kind);
            // The free end is copied from the contour and must agree exactly, while the nearest
            // point on an element is computed and may differ by rounding.
            EXPECT_EQ(found[i].at.x, expected[i].at.x);
            EXPECT_EQ(found[i].at.y, expected[i].at.y);
            EXPECT_NEAR(found[i].other.x, expected[i].other.x, 1e-12);
            EXPECT_NEAR(found[i].other.y, expected[i].other.y, 1e-12);
            EXPECT_EQ(found[i].contour, expected[i].contour);
            EXPECT_EQ(found[i].otherContour, expected[i].otherContour);
        }
    }
}

// A crowd of short lines in a corner of a drawing that reaches far away, as an ellipse fitted
// far beyond what its numbers can hold gives them (the fuzz-found drawing: ten thousand lines
// in a corner, the rest of the curve a few lines): a grid laid over the whole drawing held the
// crowd in one cell, and each contour's neighbours and the first tour's next contour were
// looked for among all. The near misses stay what a search of every pair gives.
TEST(FindNearMisses, FindsThemAndTheTourInWorkProportionalToACrowdInACorner) {
    // Large enough that a search among all contours would go far beyond the limits below, yet
    // small enough for the search of every pair that gives the expected misses.
    constexpr int kLines = 2000;
    std::mt19937 random(2027);
    std::uniform_real_distribution<double> place(0.0, 10.0);
    struct Case {
        const char* name;
        std::vector<Piece> drawing;
    } cases[] = {{"strewn at random", {}}, {"in columns 0.2 mm apart", {}}};
    for (int i = 0; i < kLines; ++i) {
        const double x = std::round(place(random) * 100) / 100;
        const double y = std::round(place(random) * 100) / 100;
        cases[0].drawing.push_back(Line(x, y, x + 0.05, y));
        // Integer division gives the column and the remainder the row: 40 columns of 50 lines. A
        // line of 0.05 leaves 0.15 to the next one above and 0.2 to the next column, both beyond
        // the reach of 0.1, so this drawing has no near misses and only the work is tested.
        cases[1].drawing.push_back(
            Line((i / 50) * 0.2, (i % 50) * 0.2, (i / 50) * 0.2, (i % 50) * 0.2 + 0.05));
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One line a million millimetres away stretches the drawing's extent, while the crowd
        // stays within some 10 mm.
        c.drawing.push_back(Line(1e6, 1e6, 1e6 + 10, 1e6));
        const ContourSet set = FindContours(Numbered(c.drawing), kTolerance);
        std::int64_t looks = 0;
        const std::vector<NearMiss> found = FindNearMisses(set, kTolerance, &looks);
        const std::vector<NearMiss> expected = EveryPairNearMisses(set, kTolerance);
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].at.x, expected[i].at.x);
            EXPECT_EQ(found[i].at.y, expected[i].at.y);
            EXPECT_EQ(found[i].otherContour, expected[i].otherContour);
        }
        // About 17 and 70 a contour here; a search among all would look at thousands.
        const auto contours = static_cast<std::int64_t>(set.contours.size());
        // With 2001 contours at most this allows about 100,000 looks; comparing each pair of some
        // 4,000 free ends would take about 8 million.
        EXPECT_LE(looks, 50 * contours);
        const Point start{0, 0};
        const OrderedPath path =
            OrderContours(set, {kTolerance, start, CutOrder::Nearest, CutDirection::Climb});
        EXPECT_EQ(path.contours.size(), set.contours.size());
        ExpectRapidsBetweenContours(path, start);
        // A limit for the tour's neighbour search, counted apart from the looks above and growing
        // with the contours in the same way.
        EXPECT_LE(path.neighbourLooks, 200 * contours);
    }
}

TEST(FindContours, NestsManySquaresAsTheyWereDrawnInsideEachOther) {
    // Squares inside squares, up to four in each and three deep, with short open lines
    // between them: each square's parent is the one it was drawn in.
    std::mt19937 random(16);
    std::vector<Piece> pieces;
    // Filled while drawing, so the expected nesting is known from the way the squares are made and
    // not worked out by a second search.
    std::vector<int> parentSquare;  // by square, in drawing order
    std::vector<int> firstPiece;
    // Kept apart until the squares are complete, so that square n becomes contour n and its line
    // contour n plus the number of squares.
    std::vector<Piece> strewn;
    // Draws a square, then itself again in its corners. A lambda has no name it could call itself
    // by, so it is handed to itself as the first argument.
    auto draw = [&](auto& self, double x, double y, double size, int parent, int level) -> void {
        const int square = static_cast<int>(parentSquare.size());
        parentSquare.push_back(parent);
        firstPiece.push_back(static_cast<int>(pieces.size()));
        for (const Piece& side : Rectangle(x, y, x + size, y + size)) pieces.push_back(side);
        // The line runs from 1 % to 2 % of the side near the lower left corner, and the inner
        // squares begin at 5 %, so it lies in this square and in none of those. Even in the
        // smallest square, 9.6 wide, it keeps 0.096 from the sides and joins nothing.
        strewn.push_back(Line(x + size * 0.01, y + size * 0.01, x + size * 0.02, y + size * 0.01));
        // Levels run from 0 to 3, so a square has at most three others around it.
        if (level == 3) return;
        // Half the side, which is the width of one corner's quarter of the area. An inner square
        // takes 80 % of it with 10 % free all round, so neighbours cover 5 to 45 % and 55 to 95 %
        // of the side and never touch.
        const double quarter = size / 2;
        for (int corner = 0; corner < 4; ++corner) {
            // Leaves out about one corner in four, so the squares hold different numbers of
            // others. The raw values of mt19937 are fixed by the C++ standard, so the drawing is
            // the same everywhere.
            if (random() % 4 == 0) continue;
            self(self, x + (corner % 2) * quarter + quarter * 0.1,
                 y + (corner / 2) * quarter + quarter * 0.1, quarter * 0.8, square, level + 1);
        }
    };
    // Outlines 150 wide at steps of 200 stand 50 apart and have no parent.
    for (int outline = 0; outline < 5; ++outline) draw(draw, outline * 200.0, 0, 150, -1, 0);
    const int squares = static_cast<int>(parentSquare.size());
    pieces.insert(pieces.end(), strewn.begin(), strewn.end());
    const ContourSet set = FindContours(Numbered(pieces), kTolerance);
    // A line that had joined a square or another line would shift the numbers that the checks
    // below go by.
    ASSERT_EQ(set.contours.size(), static_cast<std::size_t>(squares) + strewn.size());
    // The contours come in the order of their first pieces: the squares first.
    for (int square = 0; square < squares; ++square) {
        SCOPED_TRACE("square " + std::to_string(square));
        // Makes sure that the contour is the square it is taken for before the parents are
        // compared.
        ASSERT_EQ(set.contours[square].pieces.front().source, firstPiece[square]);
        EXPECT_EQ(set.contours[square].parent, parentSquare[square]);
        // Each strewn line lies inside the square it was drawn in.
        EXPECT_EQ(set.contours[squares + square].parent, square);
    }
}

// A note on a contour belongs to it; otherwise an arc centred on the note decides. Lying inside a
// contour is not enough: (50, 50) is inside the rectangle and finds no owner. More than one
// candidate gives Ambiguous and not a choice, as for the two circles round (20, 30).
TEST(FindNoteOwner, FindsTheContourANoteStandsOnOrIsCentredIn) {
    std::vector<Piece> drawing;
    Append(drawing, Rectangle(0, 0, 100, 60));  // contour 0
    Append(drawing, Circle({20, 30}, 5));       // contour 1
    Append(drawing, Circle({20, 30}, 8));       // contour 2, round the same centre
    Append(drawing, Slot({60, 30}, 20, 4));     // contour 3
    // Three lines meet at (210, 0): the two in a row become contour 4 and the branch contour 5, so
    // a note at that point lies on both.
    Append(drawing, {Line(200, 0, 210, 0), Line(210, 0, 220, 0), Line(210, 0, 210, 10)});
    const ContourSet set = FindContours(Numbered(drawing), kTolerance);
    using Status = NoteOwner::Status;
    const struct {
        const char* name;
        Point note;
        Status status;
        // Compared only where a contour is found; -1 fills the other rows.
        int contour;
    } cases[] = {
        {"on a side", {50, 60.005}, Status::Found, 0},
        {"on a circle", {25, 30}, Status::Found, 1},
        {"at the centre of a slot's arc", {80, 30}, Status::Found, 3},
        {"at the centre of two circles", {20, 30}, Status::Ambiguous, -1},
        {"where two contours meet", {210, 0}, Status::Ambiguous, -1},
        {"away from every contour", {50, 50}, Status::NotFound, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteOwner owner = FindNoteOwner(set, c.note, kTolerance);
        EXPECT_EQ(owner.status, c.status);
        if (c.status == Status::Found) {
            EXPECT_EQ(owner.contour, c.contour);
        }
    }
}

// ---- the converter follows the written path ----------------------------------------------

std::string Number(double value) {
    // Seventeen significant digits bring a double back unchanged when it is read, so points that
    // are equal in the path are still equal in the converter.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The exchange file as the host writes it: rapid lines in line type 2, arcs counter-clockwise
// by their angles.
std::string ExchangeFile(const OrderedPath& path, Point origin, Point start,
                         const std::vector<Point>& notes) {
    // The origin goes into hp1 and the start point into hp2; the pieces follow in path order,
    // because the converter takes the first touching element in the file.
    std::string file = "hq\r\nhp1   " + Number(origin.x) + " " + Number(origin.y) + "\r\nhp2   " +
                       Number(start.x) + " " + Number(start.y) + "\r\nhp3   0 -20\r\nlc1\r\n";
    for (const Piece& piece : path.pieces) {
        // Written before each piece, so a cut after a rapid line does not keep the rapid line
        // type.
        file += piece.rapid ? "lt2\r\n" : "lt1\r\n";
        if (piece.kind == Piece::Kind::Line) {
            file += " " + Number(piece.start.x) + " " + Number(piece.start.y) + " " +
                    Number(piece.end.x) + " " + Number(piece.end.y) + "\r\n";
            continue;
        }
        // The format has no place for the sense of an arc. A clockwise arc from 90 to 0 degrees is
        // written as 0 to 90, and the converter can tell the sense only from the end at which it
        // meets the arc.
        const Point first = piece.clockwise ? piece.end : piece.start;
        const Point last = piece.clockwise ? piece.start : piece.end;
        file += "ci " + Number(piece.centre.x) + " " + Number(piece.centre.y) + " " +
                Number(piece.radius) + " " + Number(DirectionDegrees(piece.centre, first)) + " " +
                Number(DirectionDegrees(piece.centre, last)) + " 1 0\r\n";
    }
    // The notes come after the pieces and have the same text, so only its position ties a note to
    // a contour.
    for (const Point note : notes) {
        file += "c2 " + Number(note.x) + " " + Number(note.y) + " \"5,-2\r\n";
    }
    return file;
}

struct ConverterRun {
    // Stays -1 until the converter has returned, so a run that never took place does not look like
    // a success.
    int status = -1;
    std::string console;
    std::string program;
};

// Runs the converter in a folder of its own, with the exchange file and the chosen configuration
// under fixed names, and returns the exit status, the console output and the program written.
ConverterRun RunConverter(const std::string& exchangeFile, const std::string& config,
                          const std::vector<std::string>& switches) {
    testing::ScratchFolder folder;
    folder.Write("jwc_temp.txt", exchangeFile);
    folder.Write("kopa.cfg", kopa::testing::ReadFile(std::string(KOPA_E2E_SHARED) + "/" + config));
    platform::CapturingConsole console;
    // A copy, because the name of the output file has to follow the switches.
    std::vector<std::string> arguments = switches;
    arguments.push_back("out.nc");
    ConverterRun run;
    {
        // Changes the current folder only for this block, so that the old one is current again
        // before the scratch folder goes.
        const kopa::testing::ScopedCurrentFolder inFolder(folder.Path());
        run.status = RunKopa(arguments, console);
    }
    run.console = console.Bytes();
    run.program = folder.Read("out.nc");
    return run;
}

// Rounds to the nearest whole thousandth. As an integer it has no negative zero: -0.0004 mm gives
// 0, which matches the text on the other side.
long Thousandths(double millimetres) { return std::lround(millimetres * 1000); }

// The motion blocks of a program, as "G01 X Y" in thousandths, the first positioning left out.
std::vector<std::string> Motions(const std::string& program) {
    std::vector<std::string> motions;
    std::istringstream lines(program);
    std::string line;
    while (std::getline(lines, line)) {
        // Matches G00 to G03; the three characters from here are the code that is compared.
        const std::size_t g = line.find("G0");
        const std::size_t x = line.find('X');
        const std::size_t y = line.find('Y');
        // Skips blocks without both coordinates, such as moves in Z alone.
        if (g == std::string::npos || x == std::string::npos || y == std::string::npos) continue;
        // Reading stops at the first character that is no digit, so the X value ends where the Y
        // word begins. The coordinates must be whole thousandths: of a number with a decimal point
        // only the part before it would be read.
        motions.push_back(line.substr(g, 3) + " " + std::to_string(std::stol(line.substr(x + 1))) +
                          " " + std::to_string(std::stol(line.substr(y + 1))));
    }
    // The first positioning block stands for no piece of the path. The check is needed because
    // erasing from an empty vector is undefined.
    if (!motions.empty()) motions.erase(motions.begin());
    return motions;
}

// One motion for each piece, to its end, measured from the origin: with the origin at (-5, -5) a
// cut line to (100, 60) becomes "G01 105000 65000".
std::vector<std::string> ExpectedMotions(const OrderedPath& path, Point origin) {
    std::vector<std::string> motions;
    for (const Piece& piece : path.pieces) {
        // Rapid is asked first, because a rapid piece is a line as well and would otherwise come
        // out as G01.
        const char* code = piece.rapid                       ? "G00"
                           : piece.kind == Piece::Kind::Line ? "G01"
                           : piece.clockwise                 ? "G02"
                                                             : "G03";
        motions.push_back(std::string(code) + " " +
                          std::to_string(Thousandths(piece.end.x - origin.x)) + " " +
                          std::to_string(Thousandths(piece.end.y - origin.y)));
    }
    return motions;
}

// Contours that touch, nest and branch, with arcs both ways, drawn back to front and every
// other piece backwards.
std::vector<Piece> Workshop() {
    std::vector<Piece> drawing = Plate();
    // Adds a T at (130, 10) and a slanted line on its own. Of the arcs added below, the first runs
    // clockwise from 0 to 90 degrees, three quarters of a turn, so the second, counter-clockwise
    // from (135, 55), ends on it at (130, 50).
    Append(drawing, {Line(120, 10, 130, 10), Line(130, 10, 140, 10), Line(130, 10, 130, 20),
                     Line(120, 40, 130, 40.05)});
    Append(drawing, {Arc({135, 50}, 5, 0, 90, true), Arc({135, 50}, 5, 90, 180, false)});
    std::reverse(drawing.begin(), drawing.end());
    // Turning every other piece makes neighbours point against each other, so FindContours has to
    // turn some back to get a path.
    for (std::size_t i = 0; i < drawing.size(); i += 2) drawing[i] = Reversed(drawing[i]);
    // Numbers the pieces again, as the indices given in Plate were reversed with the list and the
    // added pieces had none.
    return Numbered(drawing);
}

// The test of the whole chain: if the converter follows the path as written, its program has one
// motion for each piece, in the same order and with the same sense. A wrong turn at any joint
// would change the list of motions.
TEST(OrderedPath, IsFollowedByTheConvertersChainingAsOneUnbrokenPath) {
    // Away from zero on both axes, so that coordinates not measured from the origin show up as a
    // difference.
    const Point origin{-5, -5};
    const struct {
        const char* name;
        std::vector<Piece> drawing;
        Point start;
    } drawings[] = {
        {"plate", Plate(), {-10, -10}},
        {"workshop", Workshop(), {50, 70}},
        {"a circle entered at its ends", Numbered({Arc({0, 0}, 5, 0, 0, true)}), {5, 0}},
        {"tiny arcs between lines",
         Numbered({Line(0, 0, 10, 0), Arc({10.002, 0}, 0.002, 180, 0, true), Line(10.004, 0, 20, 0),
                   Arc({20, 0.003}, 0.003, 270, 90, false)}),
         {0, 0}},
        {"clockwise arcs joined across a gap, their far ends in the window",
         Numbered({ArcBetween({5, 0}, {0, 0}, {10, 0}, true),
                   ArcBetween({9.9975, 0}, {10.003, 0}, {9.992, 0}, true),
                   ArcBetween({-5, 0}, {-10, 0}, {0, 0}, true),
                   ArcBetween({-10.0025, -5}, {-10.008, 0}, {-9.997, 0}, true)}),
         {0, 0}},
    };
    for (const auto& d : drawings) {
        // The set is made once for each drawing and serves the six combinations of order and
        // direction, as OrderContours takes it as const.
        const ContourSet set = FindContours(d.drawing, kTolerance);
        for (const CutOrder order : {CutOrder::Nearest, CutOrder::Drawing}) {
            for (const CutDirection direction :
                 {CutDirection::Climb, CutDirection::Conventional, CutDirection::Drawing}) {
                SCOPED_TRACE(std::string(d.name) + ", order " +
                             std::to_string(static_cast<int>(order)) + ", direction " +
                             std::to_string(static_cast<int>(direction)));
                const OrderedPath path =
                    OrderContours(set, {kTolerance, d.start, order, direction});
                const ConverterRun run =
                    RunConverter(ExchangeFile(path, origin, d.start, {}), "milling.cfg", {});
                EXPECT_EQ(run.status, 0);
                // Compares code and end point of each motion; the positioning before the first
                // piece has been taken out by Motions.
                EXPECT_EQ(Motions(run.program), ExpectedMotions(path, origin));

                // Under -Z each contour ends at its rapid line and finds its note.
                std::vector<Point> notes;
                // One note for each contour, placed where OrderContours says that the converter
                // will look for it.
                for (const PlacedContour& placed : path.contours) notes.push_back(placed.noteAt);
                const ConverterRun depth =
                    RunConverter(ExchangeFile(path, origin, d.start, notes), "depth.cfg", {"-Z"});
                EXPECT_EQ(depth.status, 0);
                std::size_t passesStart = 0;
                // Counts the places where the program moves in Z at rapid.
                for (std::size_t at = depth.program.find("G00Z"); at != std::string::npos;
                     at = depth.program.find("G00Z", at + 1)) {
                    ++passesStart;
                }
                // At least one for each contour, since a contour may take more than one pass;
                // fewer would mean that contours had run together or gone without their depth.
                EXPECT_GE(passesStart, path.contours.size());
            }
        }
    }
}

}  // namespace
}  // namespace kopa::tools
