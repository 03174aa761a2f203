/*
 * Checks ExpandDrawing on drawings built in memory: which attributes and position a block's figure
 * ends up with, that a block reaching itself is refused, and how far out curves are still fitted.
 * InsertedOnce wraps a figure in a block and places it by one top-level insert, so a result shows
 * what the insert handed down. Each expansion gets a new DxfContent, because ExpandDrawing appends
 * to the one it is given and a reused one would carry shapes and refusals over.
 */
#include "kopa_host/dxf/drawing_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kopa::tools {
namespace {

// The line type is left at its default, which has to act as BYLAYER: the cases on OWN expect
// DASHED, that layer's line type.
Item Figure(WrittenArc arc, std::string layer, int colour, bool mirrored = false) {
    Item item;
    item.attributes.layer = std::move(layer);
    item.attributes.colour = colour;
    item.what = arc;
    item.mirrored = mirrored;
    item.entity = "ARC";
    return item;
}

// One block PART, its figure placed by an insert on layer PARTS in colour 3 at (100, 0).
RawDrawing InsertedOnce(const Item& figure) {
    RawDrawing raw;
    raw.layers["PARTS"] = Layer{5, "CONTINUOUS", false, false};
    raw.layers["OWN"] = Layer{6, "DASHED", false, false};
    // FindBlock looks up the upper-cased name, so the key has to be in capitals.
    Block& block = raw.blocks["PART"];
    block.name = "PART";
    block.items.push_back(figure);
    // One definition line, since CheckBlocks refuses a block that has more.
    block.definitionLines.push_back(10);
    Item insert;
    insert.attributes.layer = "PARTS";
    // Differs from the layer's 5, so a result tells the insert's own colour from that of its
    // layer.
    insert.attributes.colour = 3;
    // The lower-case name still finds PART; refusals quote it as the insert spells it.
    insert.what = InsertItem{"part", Insertion{{100, 0}}};
    raw.topLevel.push_back(insert);
    return raw;
}

// The expansion from the drawing as written, no DXF file in between: a block's entities
// take what the insert hands down, and their own mirror comes before the insert's map.
TEST(ExpandDrawing, BlockEntitiesTakeTheInsertsAttributesAndPlacement) {
    const WrittenArc arc{{10, 0}, 1, {0, 90}};
    struct Case {
        const char* name;
        Item figure;
        Attributes expected;
        Shape placed;
    };
    // Colour 0 takes the insert's 3, and 256 the colour of the resolved layer: 5 on PARTS, 6 on
    // OWN. The insert moves the centre from x = 10 to 110. Mirrored first, the centre goes to -10
    // and then to 90, and the quarter from 0 to 90 degrees becomes 90 to 180; in the other order
    // it would land at -110.
    const Case cases[] = {
        {"layer 0 and colour by block take the insert's",
         Figure(arc, "0", 0),
         {"PARTS", 3, "CONTINUOUS"},
         ArcShape({110, 0}, 1, 0, 90)},
        {"layer 0 by layer takes the insert's layer's colour",
         Figure(arc, "0", 256),
         {"PARTS", 5, "CONTINUOUS"},
         ArcShape({110, 0}, 1, 0, 90)},
        {"an own layer stays, with its values",
         Figure(arc, "OWN", 256),
         {"OWN", 6, "DASHED"},
         ArcShape({110, 0}, 1, 0, 90)},
        {"mirrored in the block, then moved",
         Figure(arc, "OWN", 2, true),
         {"OWN", 2, "DASHED"},
         ArcShape({90, 0}, 1, 90, 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfContent content;
        ExpandDrawing(InsertedOnce(c.figure), DxfReadOptions{}, content);
        ASSERT_EQ(content.shapes.size(), 1u);
        const DrawingShape& got = content.shapes[0];
        EXPECT_EQ(got.attributes.layer, c.expected.layer);
        EXPECT_EQ(got.attributes.colour, c.expected.colour);
        EXPECT_EQ(got.attributes.lineType, c.expected.lineType);
        const Segment& arc = got.shape.segment;
        const Segment& placed = c.placed.segment;
        EXPECT_EQ(arc.kind, Segment::Kind::Arc);
        // Holds for the mirrored arc too, although a mirror turns the direction round.
        EXPECT_FALSE(arc.clockwise);
        EXPECT_NEAR(arc.centre.x, placed.centre.x, 1e-9);
        EXPECT_NEAR(arc.centre.y, placed.centre.y, 1e-9);
        EXPECT_NEAR(arc.radius, placed.radius, 1e-9);
        const ArcDegrees degrees = CounterClockwiseDegrees(arc);
        const ArcDegrees expected = CounterClockwiseDegrees(placed);
        EXPECT_NEAR(degrees.start, expected.start, 1e-9);
        EXPECT_NEAR(degrees.end, expected.end, 1e-9);
    }
}

TEST(ExpandDrawing, RefusesABlockThatInsertsItself) {
    RawDrawing raw;
    Item self;
    self.what = InsertItem{"LOOP", Insertion{}};
    // Key and name differ in case, which shows that the refusal quotes the name.
    Block& block = raw.blocks["LOOP"];
    block.name = "Loop";
    block.items.push_back(self);
    block.definitionLines.push_back(4);
    // CheckBlocks walks the blocks before it counts the top level, so the cycle is found even
    // without this insert.
    raw.topLevel.push_back(self);
    DxfContent content;
    try {
        ExpandDrawing(raw, DxfReadOptions{}, content);
        ADD_FAILURE() << "expanded";
    } catch (const DrawingRefused& refused) {
        EXPECT_STREQ(refused.what(), "the block Loop inserts itself: Loop -> Loop");
    }
}

// Curves are fitted only within a thousand kilometres of the origin, also where an insert's
// scale carries them out there: beyond it the fit's numbers cannot hold them to the tolerance,
// and it would only work on.
TEST(ExpandDrawing, FitsCurvesOnlyWithinTheirReach) {
    Ellipse ellipse;
    ellipse.majorAxis = {100, 0};
    // With a ratio below 1 the major axis sets the reach: 100 times the scale, plus the 100 by
    // which the insert moves the centre.
    ellipse.ratio = 0.5;
    Spline spline;
    spline.fitPoints = {{0, 0}, {50, 20}, {100, 0}};
    struct Case {
        const char* name;
        Item figure;
        double insertScale;
        bool fitted;
    };
    const auto item = [](auto curve, const char* entity) {
        Item figure;
        figure.attributes.layer = "0";
        figure.attributes.colour = 1;
        figure.what = curve;
        figure.entity = entity;
        return figure;
    };
    // The limit is 1e9 mm. The second case reaches 1e9 - 1100 + 100, a metre short of it, and the
    // third 1e9 + 100 + 100, just past it. The last takes the spline's end point to 1.1e9 + 100.
    const Case cases[] = {
        {"an ellipse of 100 mm", item(ellipse, "ELLIPSE"), 1, true},
        {"the ellipse scaled to a thousand kilometres less a metre", item(ellipse, "ELLIPSE"),
         (1e9 - 1e3 - 100) / 100, true},
        {"the ellipse scaled past a thousand kilometres", item(ellipse, "ELLIPSE"), 1e7 + 1, false},
        {"a spline through fit points", item(spline, "SPLINE"), 1, true},
        {"the spline scaled past a thousand kilometres", item(spline, "SPLINE"), 1.1e7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawDrawing raw = InsertedOnce(c.figure);
        std::get<InsertItem>(raw.topLevel[0].what).insertion.scaleX = c.insertScale;
        std::get<InsertItem>(raw.topLevel[0].what).insertion.scaleY = c.insertScale;
        DxfContent content;
        ExpandDrawing(raw, DxfReadOptions{}, content);
        EXPECT_EQ(!content.shapes.empty(), c.fitted);
        // A refused curve leaves one refusal and no shape, a fitted one the reverse.
        const std::vector<std::string> refusals =
            c.fitted ? std::vector<std::string>{}
                     : std::vector<std::string>{
                           std::string(c.figure.entity[0] == 'E' ? "an " : "a ") + c.figure.entity +
                           " in block part (it reaches more than 1e9 mm from "
                           "the origin, farther than a curve is fitted)"};
        EXPECT_EQ(content.refusals, refusals);
    }
}

}  // namespace
}  // namespace kopa::tools
