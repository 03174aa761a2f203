#include "leads/leads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contours/piece_geometry.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {
namespace {

constexpr double kTolerance = 0.01;
constexpr double kExact = 1e-9;
const double kHalfRootTwo = std::sqrt(0.5);

std::vector<Piece> Polygon(const std::vector<Point>& corners) {
    std::vector<Piece> loop;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        Piece piece;
        static_cast<Segment&>(piece) = LineSegment(corners[i], corners[(i + 1) % corners.size()]);
        piece.source = static_cast<int>(i);
        loop.push_back(piece);
    }
    return loop;
}

// A circle round `centre` from its point at 0 degrees, counter-clockwise, as two halves.
std::vector<Piece> Circle(Point centre, double radius) {
    const Point east{centre.x + radius, centre.y};
    const Point west{centre.x - radius, centre.y};
    Piece first;
    static_cast<Segment&>(first) = ArcSegment(centre, radius, east, west, false);
    Piece second;
    static_cast<Segment&>(second) = ArcSegment(centre, radius, west, east, false);
    return {first, second};
}

Contour Closed(const std::vector<Piece>& pieces) {
    Contour contour;
    contour.pieces = pieces;
    contour.closed = true;
    return contour;
}

// The square 0..20 cut clockwise from the middle of its top line, as an outline is climb-milled.
const std::vector<Piece> kOutline = Polygon({{10, 20}, {20, 20}, {20, 0}, {0, 0}, {0, 20}});
// The same square as a hole, counter-clockwise from the middle of its bottom line.
const std::vector<Piece> kHole = Polygon({{10, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
// The square as an outline cut the conventional way, counter-clockwise.
const std::vector<Piece> kConventionalOutline =
    Polygon({{10, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});

void ExpectPoint(Point got, Point expected, const std::string& what) {
    EXPECT_NEAR(got.x, expected.x, kExact) << what;
    EXPECT_NEAR(got.y, expected.y, kExact) << what;
}

TEST(LeadGeometry, ArcsAndLinesMeetTheWallAlongItFromTheWaste) {
    struct Case {
        const char* name;
        std::vector<Piece> loop;
        int depth;
        LeadShape shape;
        double size;
        bool wasteOnLeft;
        Point leadInStart;  // worked out by hand
        Point leadOutEnd;
    };
    const Case cases[] = {
        {"outline, waste outside", kOutline, 0, LeadShape::Arc, 5, true, {5, 25}, {15, 25}},
        {"hole, waste inside", kHole, 1, LeadShape::Arc, 5, true, {5, 5}, {15, 5}},
        {"conventional outline, waste on the right",
         kConventionalOutline,
         0,
         LeadShape::Arc,
         5,
         false,
         {5, -5},
         {15, -5}},
        // At (10, 0) the circle runs north: its centre lies to the left.
        {"round hole", Circle({0, 0}, 10), 1, LeadShape::Arc, 4, true, {6, -4}, {6, 4}},
        {"line at 45 degrees",
         kOutline,
         0,
         LeadShape::Line,
         5,
         true,
         {10 - 5 * kHalfRootTwo, 20 + 5 * kHalfRootTwo},
         {10 + 5 * kHalfRootTwo, 20 + 5 * kHalfRootTwo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WasteOnLeft(c.loop, c.depth), c.wasteOnLeft);
        LeadOptions options;
        options.leadIn = c.size;
        options.leadOut = c.size;
        options.shape = c.shape;
        const LeadedLoop led = AddLeads(c.loop, c.wasteOnLeft, options, {}, kTolerance);
        EXPECT_EQ(led.in.kind, LeadFit::Kind::AsAsked);
        EXPECT_EQ(led.out.kind, LeadFit::Kind::AsAsked);
        ASSERT_EQ(led.pieces.size(), c.loop.size() + 2);
        const Piece& in = led.pieces.front();
        const Piece& out = led.pieces.back();
        const Point entry = c.loop.front().start;
        ExpectPoint(in.start, c.leadInStart, "lead-in start");
        ExpectPoint(in.end, entry, "lead-in end");
        ExpectPoint(out.start, entry, "lead-out start");
        ExpectPoint(out.end, c.leadOutEnd, "lead-out end");
        EXPECT_EQ(in.source, c.loop.front().source);
        EXPECT_EQ(out.source, c.loop.back().source);
        if (c.shape == LeadShape::Arc) {
            // Tangent: the tool arrives and leaves moving along the wall.
            EXPECT_NEAR(Dot(Leaving(in, false), Leaving(c.loop.front(), true)), -1, kExact);
            EXPECT_NEAR(Dot(Leaving(out, true), Leaving(c.loop.back(), false)), -1, kExact);
            EXPECT_NEAR(in.radius, c.size, kExact);
            EXPECT_EQ(in.clockwise, !c.wasteOnLeft);
        }
    }
}

TEST(LeadFitting, ShrinksStraightensOrDropsALeadThatHasNoRoom) {
    // A square beside the outline's right side, 3 mm away.
    const Contour neighbour = Closed(Polygon({{23, 0}, {23, 20}, {43, 20}, {43, 0}}));
    // The outline entered on its right side, which faces the neighbour.
    const std::vector<Piece> facing = Polygon({{20, 10}, {20, 0}, {0, 0}, {0, 20}, {20, 20}});
    // An island 10..14 in a hole whose wall stands 1.5 mm off the island's right side, where
    // the island is entered.
    const Contour around = Closed(Polygon({{0, 0}, {15.5, 0}, {15.5, 24}, {0, 24}}));
    const std::vector<Piece> island = Polygon({{14, 12}, {14, 10}, {10, 10}, {10, 14}, {14, 14}});
    struct Case {
        const char* name;
        std::vector<Piece> loop;
        int depth;
        std::vector<const Contour*> others;
        LeadFit in;
        LeadFit out;
    };
    using Kind = LeadFit::Kind;
    const Case cases[] = {
        {"room for all", kHole, 1, {}, {Kind::AsAsked, 5}, {Kind::AsAsked, 5}},
        {"round hole smaller than the lead",
         Circle({0, 0}, 3),
         1,
         {},
         {Kind::Smaller, 2.5},
         {Kind::Smaller, 2.5}},
        {"round hole too small for any",
         Circle({0, 0}, 0.3),
         1,
         {},
         {Kind::None, 0},
         {Kind::None, 0}},
        // Half a millimetre past the hole's corner, an arc in would cut the side before it;
        // the lead-out runs on away from the corner.
        {"hole entered by its corner",
         Polygon({{0.5, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}),
         1,
         {},
         {Kind::Straight, 5},
         {Kind::AsAsked, 5}},
        {"another contour in the way",
         facing,
         0,
         {&neighbour},
         {Kind::Smaller, 2.5},
         {Kind::Smaller, 2.5}},
        {"no other contour", facing, 0, {}, {Kind::AsAsked, 5}, {Kind::AsAsked, 5}},
        {"an island in a hole", island, 2, {&around}, {Kind::Smaller, 1.25}, {Kind::Smaller, 1.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeadOptions options;
        options.leadIn = 5;
        options.leadOut = 5;
        const bool wasteOnLeft = WasteOnLeft(c.loop, c.depth);
        const LeadedLoop led = AddLeads(c.loop, wasteOnLeft, options, c.others, kTolerance);
        EXPECT_EQ(led.in.kind, c.in.kind);
        EXPECT_NEAR(led.in.size, c.in.size, kExact);
        EXPECT_EQ(led.out.kind, c.out.kind);
        EXPECT_NEAR(led.out.size, c.out.size, kExact);
        const std::size_t leads = c.in.kind == Kind::None ? 0 : 2;
        ASSERT_EQ(led.pieces.size(), c.loop.size() + leads);
        if (leads == 0) continue;
        // Whatever was made starts in the waste and meets the wall at the entry, on the side of
        // every other contour the entry is on.
        const bool wasteInside = c.depth % 2 == 1;
        EXPECT_EQ(ContainsPoint(Closed(c.loop), led.pieces.front().start), wasteInside);
        EXPECT_EQ(ContainsPoint(Closed(c.loop), led.pieces.back().end), wasteInside);
        ExpectPoint(led.pieces.front().end, c.loop.front().start, "lead-in end");
        for (const Contour* other : c.others) {
            EXPECT_EQ(ContainsPoint(*other, led.pieces.front().start),
                      ContainsPoint(*other, c.loop.front().start));
            EXPECT_GT(NearestOn(*other, Midpoint(led.pieces.front())).point.distance, 0.1);
        }
    }
}

TEST(Overcut, RunsOnPastTheEntryAndTheLeadOutLeavesFromItsEnd) {
    struct Case {
        const char* name;
        double overcut;
        double cut;
        Point exit;
        Point leadOutEnd;
        bool shortened;
    };
    const Case cases[] = {
        // On along the top line to its corner, then 5 mm down the right side.
        {"round a corner", 15, 15, {20, 15}, {25, 10}, false},
        // Ending within the converter's window of the corner, it ends at the corner, and the
        // lead-out runs on the way the overcut came.
        {"to a corner", 10.005, 10, {20, 20}, {25, 25}, false},
        {"longer than the contour", 200, 80, {10, 20}, {15, 25}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeadOptions options;
        options.leadOut = 5;
        options.overcut = c.overcut;
        const LeadedLoop led = AddLeads(kOutline, true, options, {}, kTolerance);
        EXPECT_NEAR(led.overcut, c.cut, kExact);
        EXPECT_EQ(led.overcutShortened, c.shortened);
        ExpectPoint(led.exit, c.exit, "exit");
        ExpectPoint(led.pieces.back().start, c.exit, "lead-out start");
        ExpectPoint(led.pieces.back().end, c.leadOutEnd, "lead-out end");
        // The overcut runs over the contour itself from the entry on.
        double length = 0;
        for (std::size_t i = kOutline.size(); i + 1 < led.pieces.size(); ++i) {
            const Piece& piece = led.pieces[i];
            EXPECT_LT(NearestOn(Closed(kOutline), Midpoint(piece)).point.distance, kExact);
            length += Length(piece, EqualEnds::FullTurn);
        }
        EXPECT_NEAR(length, c.cut, kExact);
        ExpectPoint(led.pieces[kOutline.size()].start, kOutline.front().start, "overcut start");
    }
}

// The rounded rectangle 0..20 × 0..10 with corners of radius 2, clockwise.
std::vector<Piece> RoundedRectangle() {
    auto line = [](Point a, Point b) {
        Piece piece;
        static_cast<Segment&>(piece) = LineSegment(a, b);
        return piece;
    };
    auto arc = [](Point centre, Point a, Point b) {
        Piece piece;
        static_cast<Segment&>(piece) = ArcSegment(centre, 2, a, b, true);
        return piece;
    };
    return {line({2, 10}, {18, 10}), arc({18, 8}, {18, 10}, {20, 8}),
            line({20, 8}, {20, 2}),  arc({18, 2}, {20, 2}, {18, 0}),
            line({18, 0}, {2, 0}),   arc({2, 2}, {2, 0}, {0, 2}),
            line({0, 2}, {0, 8}),    arc({2, 8}, {0, 8}, {2, 10})};
}

TEST(EntryPoint, TakesTheNearestConvexCornerOrTheMiddleOfTheLongestLine) {
    // An L-shaped hole: its one corner that points into the hole is a corner of the part.
    const std::vector<Piece> lHole =
        Polygon({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
    const std::vector<Piece> longAndFlat = Polygon({{0, 10}, {40, 10}, {40, 0}, {0, 0}});
    struct Case {
        const char* name;
        std::vector<Piece> loop;
        int depth;
        EntryRule rule;
        Point tool;
        Point entry;
    };
    const Case cases[] = {
        {"nearest keeps the entry", kOutline, 0, EntryRule::Nearest, {30, -5}, {10, 20}},
        {"sharp corner of an outline", kOutline, 0, EntryRule::Corner, {30, -5}, {20, 0}},
        {"a hole's corner of the part", lHole, 1, EntryRule::Corner, {-5, -5}, {10, 10}},
        {"a square hole has none", kHole, 1, EntryRule::Corner, {-5, -5}, {10, 0}},
        {"rounded corner: the middle of its arc",
         RoundedRectangle(),
         0,
         EntryRule::Corner,
         {30, -10},
         {18 + 2 * kHalfRootTwo, 2 - 2 * kHalfRootTwo}},
        {"longest line nearest the tool", longAndFlat, 0, EntryRule::Edge, {20, -20}, {20, 0}},
        {"a circle has no line", Circle({0, 0}, 5), 1, EntryRule::Edge, {20, -20}, {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Point> entry =
            ChooseEntry(c.loop, WasteOnLeft(c.loop, c.depth), c.tool, c.rule);
        ExpectPoint(entry.value_or(c.loop.front().start), c.entry, "entry");
    }
}

// The pieces of a path follow one another end to start, as the converter chains them.
void ExpectUnbroken(const OrderedPath& path, Point start) {
    Point at = start;
    for (std::size_t i = 0; i < path.pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        EXPECT_TRUE(MeetWithin(path.pieces[i].start, at, kTolerance));
        at = path.pieces[i].end;
    }
}

TEST(LeadPath, LeadsEveryTargetAndDrawsTheRapidLinesAnew) {
    // A hole inside a plate, the hole drawn from its corner.
    std::vector<Piece> pieces = Polygon({{0, 0}, {60, 0}, {60, 40}, {0, 40}});
    for (Piece piece : Polygon({{20, 10}, {40, 10}, {40, 30}, {20, 30}})) {
        piece.source += 4;
        pieces.push_back(piece);
    }
    const ContourSet set = FindContours(pieces, kTolerance);
    ASSERT_EQ(set.contours.size(), 2u);
    const Point start{-10, -10};
    OrderOptions order;
    order.start = start;
    order.order = CutOrder::Drawing;
    const OrderedPath ordered = OrderContours(set, order);
    std::vector<LeadTarget> targets;
    for (const PlacedContour& placed : ordered.contours) {
        const Contour& contour = set.contours[static_cast<std::size_t>(placed.contour)];
        const auto first = ordered.pieces.begin() + static_cast<std::ptrdiff_t>(placed.firstPiece);
        const std::vector<Piece> loop(first,
                                      first + static_cast<std::ptrdiff_t>(placed.pieceCount));
        targets.push_back({true, WasteOnLeft(loop, contour.depth), placed.contour});
    }
    LeadOptions options;
    options.leadIn = 2;
    options.leadOut = 2;
    options.overcut = 1;
    const LeadedPath led = LeadPath(ordered, targets, set.contours, start, options, kTolerance);
    ASSERT_EQ(led.reports.size(), 2u);
    ExpectUnbroken(led.path, start);
    double rapid = 0;
    for (const Piece& piece : led.path.pieces)
        rapid += piece.rapid ? Length(piece, EqualEnds::FullTurn) : 0;
    EXPECT_NEAR(led.path.rapidLength, rapid, kExact);
    for (const LeadReport& report : led.reports) {
        SCOPED_TRACE("contour " + std::to_string(report.placed));
        EXPECT_EQ(report.loop.in.kind, LeadFit::Kind::AsAsked);
        EXPECT_EQ(report.loop.out.kind, LeadFit::Kind::AsAsked);
        const PlacedContour& placed = led.path.contours[report.placed];
        // Its lines (the hole's first one split at its entry), two leads and the overcut.
        const bool hole = set.contours[static_cast<std::size_t>(placed.contour)].depth == 1;
        EXPECT_EQ(placed.pieceCount, (hole ? 5u : 4u) + 3u);
        EXPECT_TRUE(led.path.pieces[placed.firstPiece - 1].rapid);
        const Piece& last = led.path.pieces[placed.firstPiece + placed.pieceCount - 1];
        ExpectPoint(placed.noteAt, last.centre, "where the depth note is looked for");
    }
    // The hole is drawn from its corner, where the waste is a wedge: entered 4 mm on.
    for (const LeadReport& report : led.reports) {
        const int contour = led.path.contours[report.placed].contour;
        if (set.contours[static_cast<std::size_t>(contour)].depth == 1) {
            ExpectPoint(report.loop.entry, {24, 10}, "the hole's entry");
        }
    }
}

// The hole 0..6 in a plate, entered where the tour reaches it: a millimetre past a corner the
// lead-in has no room, in the middle of the same wall it has.
TEST(LeadPath, MovesANearestEntryToTheMiddleOfItsWallWhereALeadHasMoreRoomThere) {
    std::vector<Piece> pieces = Polygon({{-10, -10}, {16, -10}, {16, 16}, {-10, 16}});
    for (Piece piece : Polygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}})) {
        piece.source += 4;
        pieces.push_back(piece);
    }
    const ContourSet set = FindContours(pieces, kTolerance);
    const Point start{1, -5};
    OrderOptions order;
    order.start = start;
    const OrderedPath ordered = OrderContours(set, order);
    std::vector<LeadTarget> targets;
    for (const PlacedContour& placed : ordered.contours) {
        targets.push_back({true, true, placed.contour});
    }
    LeadOptions options;
    options.leadIn = 1.5;
    options.leadOut = 1.5;
    ASSERT_EQ(ordered.contours.front().entry.x, 1);
    const LeadedPath led = LeadPath(ordered, targets, set.contours, start, options, kTolerance);
    ExpectUnbroken(led.path, start);
    const LeadedLoop& hole = led.reports.front().loop;
    ExpectPoint(hole.entry, {3, 0}, "the hole's entry");
    EXPECT_EQ(hole.in.kind, LeadFit::Kind::AsAsked);
    EXPECT_EQ(hole.out.kind, LeadFit::Kind::AsAsked);
}

}  // namespace
}  // namespace kopa::tools
