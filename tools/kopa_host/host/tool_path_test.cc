#include "kopa_host/host/tool_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kopa::tools {
namespace {

PathShape Cut(Point from, Point to, int pen = 1) { return {LineShape(from, to), pen}; }

std::string Text(Point p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", p.x, p.y);
    return text;
}

DepthNote Note(Point at, double depth) {
    DepthNote note;
    note.at = at;
    note.depth = depth;
    note.utf8 = "0," + std::to_string(static_cast<int>(depth));
    return note;
}

// Under -Z kopa ends a contour where a rapid move or another pen follows, and looks for each
// one's note at the end of its last move: a note on the drawing's contour is written there
// for each of them.
TEST(PlanToolPath, WritesANoteWhereKopaLooksForItAtTheEndOfEveryRunOfCuts) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}),
                      Cut({10, 0}, {20, 0}, 2),
                      {LineShape({20, 0}, {30, 0}), 2, PathRole::Rapid},
                      Cut({30, 0}, {40, 0}, 2),
                      {ArcShape({50, 0}, 10, 180, 270), 2}};
    drawing.depthNotes = {Note({5, 0}, -3)};
    const ToolPath path = PlanToolPath(drawing, {});
    std::string places;
    for (const DepthNote& note : path.depthNotes) places += Text(note.at) + " ";
    // The first pen's run, the second pen's up to the rapid move, and the last run, which
    // ends with an arc: its note stands on the centre.
    EXPECT_EQ(places, "(10, 0) (20, 0) (50, 0) ");
    EXPECT_TRUE(path.warnings.empty());
    EXPECT_EQ(path.contours.size(), 1u);
    EXPECT_EQ(path.ElementCount(), 5u + 3u);
}

TEST(PlanToolPath, SaysWhichNotesItCannotGiveAContour) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}), Cut({10, 0}, {10, 10}), Cut({20, 0}, {30, 0})};
    drawing.depthNotes = {Note({10, 0}, -1), Note({10, 5}, -2), Note({50, 50}, -3)};
    const ToolPath path = PlanToolPath(drawing, {});
    ASSERT_EQ(path.warnings.size(), 2u);
    EXPECT_EQ(path.warnings[0],
              "the depth note \"0,-2\" at (10.000, 5.000) is the second on contour 1: kopa "
              "takes the first");
    EXPECT_EQ(path.warnings[1],
              "the depth note \"0,-3\" at (50.000, 50.000) stands on no contour of the path and "
              "on no arc's centre");
    // Where it stands, for all it may be worth.
    EXPECT_EQ(Text(path.depthNotes.back().at), "(50, 50)");
}

// --depth gives every contour that cuts a note, closed or open, unless one is drawn on it;
// a run of rapid lines alone is no contour to cut.
TEST(PlanToolPath, GivesEveryCutContourWithoutADrawnNoteTheDepthOfTheCommandLine) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}),   Cut({10, 0}, {10, 10}),
                      Cut({10, 10}, {0, 10}), Cut({0, 10}, {0, 0}),
                      Cut({20, 0}, {30, 0}),  {LineShape({40, 0}, {50, 0}), 1, PathRole::Rapid}};
    drawing.depthNotes = {Note({5, 0}, -3)};
    ToolPathOptions options;
    options.unnotedDepth = DepthNote{{}, 1, -4, "1,-4"};
    const ToolPath path = PlanToolPath(drawing, options);
    std::string notes;
    for (const DepthNote& note : path.depthNotes) {
        notes += Text(note.at) + " " + Text({note.startHeight, note.depth}) + " ";
    }
    // The drawn note first, where its square ends; then the line's, where its cut ends.
    EXPECT_EQ(notes, "(0, 0) (0, -3) (30, 0) (1, -4) ");
    EXPECT_TRUE(path.warnings.empty());
}

TEST(PlanToolPath, KeepsFullCirclesOutOfThePathAndTheCount) {
    Drawing drawing;
    drawing.shapes = {Cut({0, 0}, {10, 0}), {CircleShape({5, 5}, 2), 1}};
    const ToolPath path = PlanToolPath(drawing, {});
    ASSERT_EQ(path.shapes.size(), 2u);
    EXPECT_TRUE(path.shapes.back().shape.wholeCircle);
    EXPECT_EQ(path.ElementCount(), 1u);
    EXPECT_EQ(path.rapidLines, 0u);
}

// An arc whose angles are equal, or a whole turn apart, is a full circle to kopa: cut as two
// halves, never taken for an arc of no length.
TEST(PlanToolPath, CutsAnArcOfAWholeTurnAsTwoHalves) {
    for (const double end : {30.0, 390.0}) {
        Drawing drawing;
        drawing.shapes = {{ArcShape({0, 0}, 5, 30, end), 1}};
        const ToolPath path = PlanToolPath(drawing, {});
        EXPECT_EQ(path.zeroLength, 0u);
        double sweep = 0;
        for (const PathShape& shape : path.shapes) {
            if (shape.role == PathRole::Rapid) continue;
            EXPECT_EQ(shape.shape.segment.kind, Segment::Kind::Arc);
            const ArcDegrees degrees = CounterClockwiseDegrees(shape.shape.segment);
            sweep += std::fmod(degrees.end - degrees.start + 360, 360);
        }
        EXPECT_NEAR(sweep, 360, 1e-9);
    }
}

}  // namespace
}  // namespace kopa::tools
