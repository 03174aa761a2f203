/*
 * Checks the steps that turn expanded figures and texts into a Drawing, on values built in memory.
 * SplitPolyline makes lines and arcs of vertices with bulges, PenOf picks a pen from a colour or a
 * layer, and ParseDepthNote reads two numbers from a text. MapDrawing is tested for the whole
 * result: pens, roles, depth notes, and the two separate places where it reports what it could not
 * map, withoutPen and errors.
 */
#include "kopa_host/dxf/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>

namespace kopa::tools {
namespace {

// A bulge and the arc expected of it. The sign of the bulge gives the direction, positive for
// counter-clockwise, while the degrees run counter-clockwise in either case. The end may therefore
// be the smaller number: 315 to 135 is a half circle through 0.
struct BulgeCase {
    const char* name;
    double bulge;
    Point centre;
    double radius;
    double startDegrees, endDegrees;
};

// One segment from (10, 0) to (0, 10): every arc is handed over counter-clockwise, so a
// clockwise segment runs from its end back to its start.
TEST(SplitPolyline, TurnsBulgesIntoArcsHandedOverCounterClockwise) {
    // A bulge is the tangent of a quarter of the swept angle: 90 / 4 = 22.5 degrees, or pi / 8.
    // Its reciprocal is the tangent of 67.5 degrees, which makes the 270 degrees of the last case.
    const double quarter = std::tan(kPi / 8);  // a quarter circle
    // The chord from (10, 0) to (0, 10) is the diameter of the half circles; it is sqrt(200) long,
    // so the radius is sqrt(50).
    const double r = std::sqrt(50.0);
    // Seen from the centre (10, 10), the point (0, 10) lies at 180 degrees and (10, 0) at 270. The
    // clockwise quarter is therefore 180 to 270, and the three quarters run from 270 round to 180.
    const BulgeCase cases[] = {
        {"quarter, counter-clockwise", quarter, {0, 0}, 10, 0, 90},
        {"quarter, clockwise", -quarter, {10, 10}, 10, 180, 270},
        {"half, counter-clockwise", 1, {5, 5}, r, 315, 135},
        {"half, clockwise", -1, {5, 5}, r, 135, 315},
        {"three quarters, counter-clockwise", 1 / quarter, {10, 10}, 10, 270, 180},
    };
    for (const BulgeCase& c : cases) {
        // A vertex's bulge belongs to the segment that leaves it, so in an open polyline the last
        // one bends nothing.
        const FittedCurve split = SplitPolyline({{{10, 0}, c.bulge}, {{0, 10}, 0}}, false);
        ASSERT_EQ(split.pieces.size(), 1u) << c.name;
        // The piece keeps the direction of travel in this flag, since the degrees alone no longer
        // tell it.
        EXPECT_EQ(split.pieces[0].clockwise, c.bulge < 0) << c.name;
        const Segment& arc = split.pieces[0];
        ASSERT_EQ(arc.kind, Segment::Kind::Arc) << c.name;
        EXPECT_NEAR(arc.centre.x, c.centre.x, 1e-9) << c.name;
        EXPECT_NEAR(arc.centre.y, c.centre.y, 1e-9) << c.name;
        EXPECT_NEAR(arc.radius, c.radius, 1e-9) << c.name;
        const ArcDegrees degrees = CounterClockwiseDegrees(arc);
        EXPECT_NEAR(degrees.start, c.startDegrees, 1e-9) << c.name;
        EXPECT_NEAR(degrees.end, c.endDegrees, 1e-9) << c.name;
    }
}

// Four vertices, closed, would give four segments; the one between the two vertices at (10, 0) has
// no length and is dropped, which leaves three. The last piece is the closing line from (10, 10)
// back to (0, 0).
TEST(SplitPolyline, ClosesAClosedPolylineAndSkipsRepeatedVertices) {
    const FittedCurve split =
        SplitPolyline({{{0, 0}, 0}, {{10, 0}, 0}, {{10, 0}, 0}, {{10, 10}, 0}}, true);
    ASSERT_EQ(split.pieces.size(), 3u);
    EXPECT_EQ(split.pieces[2].kind, Segment::Kind::Line);
    EXPECT_DOUBLE_EQ(split.pieces[2].start.y, 10);
    EXPECT_DOUBLE_EQ(split.pieces[2].end.x, 0);
    EXPECT_DOUBLE_EQ(split.pieces[2].end.y, 0);
}

// The start height comes first and the depth second. A comma or a blank may separate them, with
// blanks around either number; one number, three numbers or a word give no value.
TEST(ParseDepthNote, TakesTwoNumbers) {
    EXPECT_EQ(ParseDepthNote("0,-4"), std::make_pair(0.0, -4.0));
    EXPECT_EQ(ParseDepthNote(" 1.5 , -2 "), std::make_pair(1.5, -2.0));
    EXPECT_EQ(ParseDepthNote("1.5 -2"), std::make_pair(1.5, -2.0));
    EXPECT_FALSE(ParseDepthNote("depth 4"));
    EXPECT_FALSE(ParseDepthNote("0"));
    EXPECT_FALSE(ParseDepthNote("0,-4,2"));
}

// The geometry is the same for each figure, so differences in the mapped result come from the
// attributes alone.
DrawingShape LineOn(const std::string& layer, int colour, const std::string& lineType) {
    DrawingShape figure;
    figure.shape = LineShape({0, 0}, {10, 0});
    figure.attributes = {layer, colour, lineType};
    return figure;
}

TEST(MapDrawing, PensFromColoursOrLayersAndRolesFromLineTypes) {
    DxfContent content;
    // The flag says whether the table's entry has dashes. It decides before the name does; a line
    // type missing from the table, such as HIDDEN2 below, is judged by its name.
    content.dashedLineTypes = {{"DASHED", true}, {"SOLIDLOOK", false}};
    content.shapes = {LineOn("0", 3, "CONTINUOUS"), LineOn("0", 9, "DASHED"),
                      LineOn("0", 1, "SOLIDLOOK"), LineOn("0", 2, "HIDDEN2")};
    const Drawing byColour = MapDrawing(content, MappingOptions{});
    ASSERT_TRUE(byColour.errors.empty());
    ASSERT_EQ(byColour.shapes.size(), 4u);
    EXPECT_EQ(byColour.shapes[0].pen, 3);
    EXPECT_EQ(byColour.shapes[1].pen, 9);
    EXPECT_EQ(byColour.shapes[0].role, PathRole::Cutting);
    EXPECT_EQ(byColour.shapes[1].role, PathRole::Rapid);
    EXPECT_EQ(byColour.shapes[2].role, PathRole::Cutting);  // a table entry without dashes
    EXPECT_EQ(byColour.shapes[3].role, PathRole::Rapid);    // not in the table, named hidden

    DxfContent layered;
    // Colour 250 would give no pen by itself, so the pens 2 and 4 can only come from the layers.
    layered.shapes = {LineOn("Outline", 250, "CONTINUOUS"), LineOn("4", 250, "CONTINUOUS")};
    MappingOptions fromLayer;
    fromLayer.penFromLayer = true;
    // The key is in capitals and still has to match the layer written as Outline.
    fromLayer.layerPens = {{"OUTLINE", 2}};
    // A role given for a line type overrides the usual one: CONTINUOUS would otherwise be cutting.
    fromLayer.lineTypeRoles = {{"CONTINUOUS", PathRole::Rapid}};
    const Drawing byLayer = MapDrawing(layered, fromLayer);
    ASSERT_TRUE(byLayer.errors.empty());
    EXPECT_EQ(byLayer.shapes[0].pen, 2);
    EXPECT_EQ(byLayer.shapes[1].pen, 4);
    EXPECT_EQ(byLayer.shapes[0].role, PathRole::Rapid);
}

TEST(PenOf, ColoursMappedToPensBeforeTheirOwnNumber) {
    MappingOptions mapping;
    // The mapping for 3 shows that it wins over the colour's own number. Without a mapping, 1 and
    // 9 are pens themselves, while 10 and 255 are none.
    mapping.colourPens = {{7, 1}, {250, 2}, {3, 9}};
    const struct {
        int colour;
        std::optional<int> pen;
    } cases[] = {{1, 1}, {3, 9}, {7, 1}, {9, 9}, {250, 2}, {10, std::nullopt}, {255, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(PenOf({"0", c.colour, "CONTINUOUS"}, mapping), c.pen) << c.colour;
    }
    // With pens from the layers the colours do not count: a layer named by one digit 1 to 9
    // is that pen.
    mapping.penFromLayer = true;
    // The colour mappings are still set here: 250 would give pen 2 and 7 pen 1, yet layers 1 and 9
    // give their own digits. A layer that names no pen does not fall back on the colour either, as
    // CUT shows.
    const struct {
        const char* layer;
        int colour;
        std::optional<int> pen;
    } layers[] = {{"1", 250, 1},          {"5", 250, 5},           {"9", 7, 9},
                  {"0", 1, std::nullopt}, {"10", 1, std::nullopt}, {"CUT", 7, std::nullopt}};
    for (const auto& c : layers) {
        EXPECT_EQ(PenOf({c.layer, c.colour, "CONTINUOUS"}, mapping), c.pen) << c.layer;
    }
}

TEST(MapDrawing, RefusesFiguresWithoutPenOrRole) {
    DxfContent content;
    // The first two figures share a colour and layer and have to be counted as one entry of 2. The
    // third has a pen, so only its line type is at fault.
    content.shapes = {LineOn("0", 12, "CONTINUOUS"), LineOn("0", 12, "CONTINUOUS"),
                      LineOn("0", 1, "ZIGZAG")};
    const Drawing drawing = MapDrawing(content, MappingOptions{});
    // Figures without a pen are the machining information check's to name.
    auto withoutPen = [](const Drawing& mapped) {
        std::vector<std::tuple<std::string, std::string, int>> figures;
        // Flattened to tuples, which compare as a whole; the source is the colour number here and
        // the layer name when pens come from layers.
        for (const WithoutPen& f : mapped.withoutPen)
            figures.emplace_back(f.source, f.layer, f.figures);
        return figures;
    };
    using Figures = std::vector<std::tuple<std::string, std::string, int>>;
    EXPECT_EQ(withoutPen(drawing), (Figures{{"12", "0", 2}}));
    ASSERT_EQ(drawing.errors.size(), 1u);
    EXPECT_EQ(drawing.errors[0],
              "line type ZIGZAG is neither continuous nor dashed or dotted: give --line-type "
              "ZIGZAG=cutting or =rapid");

    MappingOptions fromLayer;
    fromLayer.penFromLayer = true;
    const Drawing unmapped = MapDrawing(content, fromLayer);
    // By layer, the figure of colour 1 loses its pen too, so all three fall into one entry.
    EXPECT_EQ(withoutPen(unmapped), (Figures{{"0", "0", 3}}));
}

TEST(MapDrawing, TakesTheTextsOfTheDepthLayerForDepthNotes) {
    DxfContent content;
    content.shapes = {LineOn("0", 1, "CONTINUOUS")};
    auto text = [](Point at, const std::string& utf8, const std::string& layer) {
        DrawingText t;
        t.at = t.anchor = at;
        t.height = 2.5;
        t.utf8 = utf8;
        t.attributes.layer = layer;
        return t;
    };
    // The layer matches in either case. A text on it that does not parse becomes an error and is
    // not kept among the ordinary texts; a text on another layer is passed on.
    content.texts = {text({10.004, 0.003}, "0,-4", "depth"), text({5, 5}, "1,-1", "DEPTH"),
                     text({0, 0}, "deep", "DEPTH"), text({0, 20}, "part 7", "0")};
    const Drawing drawing = MapDrawing(content, MappingOptions{});
    ASSERT_EQ(drawing.depthNotes.size(), 2u);
    // The position is handed over as drawn, not rounded to the nearby (10, 0).
    EXPECT_DOUBLE_EQ(drawing.depthNotes[0].at.x, 10.004);
    EXPECT_DOUBLE_EQ(drawing.depthNotes[0].at.y, 0.003);
    EXPECT_DOUBLE_EQ(drawing.depthNotes[0].depth, -4);
    EXPECT_DOUBLE_EQ(drawing.depthNotes[1].startHeight, 1);
    ASSERT_EQ(drawing.errors.size(), 1u);
    EXPECT_EQ(drawing.errors[0],
              "the text \"deep\" at (0, 0) on layer DEPTH is no depth note \"start height,depth\"");
    ASSERT_EQ(drawing.texts.size(), 1u);
    EXPECT_EQ(drawing.texts[0].utf8, "part 7");
}

}  // namespace
}  // namespace kopa::tools
