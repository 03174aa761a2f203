/*
 * Tests the selection, the lengths and the pen sources on one small drawing built in memory. Part
 * makes it anew for each use, because ApplySelection removes entities in place. Its figures are
 * lines from the origin with different lengths, so the x of an end point tells which line was
 * kept, and a sum of lengths tells which were dropped.
 */
#include "kopa_host/host/selection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kopa::tools {
namespace {

DrawingShape LineOn(const std::string& layer, int colour, double length) {
    return {LineShape({0, 0}, {length, 0}), {layer, colour, "CONTINUOUS"}};
}

DrawingText TextOn(const std::string& layer, int colour, const std::string& utf8) {
    DrawingText text;
    text.utf8 = utf8;
    text.attributes = {layer, colour, "CONTINUOUS"};
    return text;
}

// A part on CUT, its dimensions and their texts on DIM, a title on layer 0, a depth note.
DxfContent Part() {
    // "CUT" beside "Cut", and "Depth" against the "DEPTH" passed in, make the tests depend on
    // layers being matched without regard to case.
    DxfContent content;
    content.shapes = {LineOn("CUT", 1, 10), LineOn("Cut", 3, 20), LineOn("DIM", 7, 30),
                      LineOn("0", 7, 40)};
    content.texts = {TextOn("DIM", 7, "30"), TextOn("0", 1, "_OUT=part.nc"),
                     TextOn("Depth", 2, "0,-4")};
    return content;
}

// In the last case only the line of 40 is both on a selected layer and of colour 7, so 10 + 20 +
// 30 = 60 is left out. The text "_OUT=part.nc" lies on layer 0 but has colour 1, so it goes as
// well. The depth note has colour 2 and stays in each case.
TEST(ApplySelection, KeepsTheSelectedLayersAndColoursAndTheDepthNotes) {
    const struct {
        const char* name;
        Selection selection;
        std::vector<double> keptLengths;
        std::vector<std::string> keptTexts;
        LeftOutBySelection leftOut;
    } cases[] = {
        {"everything", {}, {10, 20, 30, 40}, {"30", "_OUT=part.nc", "0,-4"}, {0, 0, 0, {}}},
        {"one layer, however it is spelt",
         {{"CUT"}, {}},
         {10, 20},
         {"0,-4"},
         {2, 70, 2, {"0", "DIM"}}},
        {"colours",
         {{}, {1, 7}},
         {10, 30, 40},
         {"30", "_OUT=part.nc", "0,-4"},
         {1, 20, 0, {"Cut"}}},
        {"layers and colours together",
         {{"CUT", "0"}, {7}},
         {40},
         {"0,-4"},
         {3, 60, 2, {"0", "CUT", "DIM"}}},
    };
    for (const auto& c : cases) {
        DxfContent content = Part();
        LeftOutBySelection leftOut;
        ASSERT_EQ(ApplySelection(c.selection, "DEPTH", content, leftOut), std::nullopt) << c.name;
        std::vector<double> lengths;
        for (const DrawingShape& figure : content.shapes)
            lengths.push_back(figure.shape.segment.end.x);
        EXPECT_EQ(lengths, c.keptLengths) << c.name;
        std::vector<std::string> texts;
        for (const DrawingText& text : content.texts) texts.push_back(text.utf8);
        EXPECT_EQ(texts, c.keptTexts) << c.name;
        EXPECT_EQ(leftOut.figures, c.leftOut.figures) << c.name;
        EXPECT_DOUBLE_EQ(leftOut.length, c.leftOut.length) << c.name;
        EXPECT_EQ(leftOut.texts, c.leftOut.texts) << c.name;
        EXPECT_EQ(leftOut.layers, c.leftOut.layers) << c.name;
    }
}

// One content serves both calls, since a refusal removes nothing; the last check confirms that all
// four figures remain. Layer DEPTH and colour 2 are in the lists only because of the depth note,
// which shows that texts count too.
TEST(ApplySelection, RefusesALayerOrColourTheDrawingDoesNotHave) {
    DxfContent content = Part();
    LeftOutBySelection leftOut;
    EXPECT_EQ(ApplySelection({{"CUT", "HOLES"}, {}}, "DEPTH", content, leftOut),
              "nothing of the drawing lies on layer HOLES (its layers: 0, CUT, DEPTH, DIM)");
    EXPECT_EQ(ApplySelection({{}, {5}}, "DEPTH", content, leftOut),
              "nothing of the drawing has colour 5 (its colours: 1, 2, 3, 7)");
    EXPECT_EQ(content.shapes.size(), 4u);
}

TEST(ShapeLength, AlongTheCurve) {
    // The ends differ by 3 and 4, which gives 5.
    EXPECT_DOUBLE_EQ(ShapeLength(LineShape({1, 1}, {4, 5})), 5);
    // Counter-clockwise from start to end, across 0 degrees too. An arc holds its ends as
    // points, found from its directions in radians: 350 degrees as radians is a few steps of
    // a double off, which the sweep between the points keeps.
    EXPECT_NEAR(ShapeLength(ArcShape({0, 0}, 10, 350, 10)), 10 * kPi / 9, 1e-13);
    // Counter-clockwise from 90 to 0 degrees is 270 degrees, three quarters of 20 pi.
    EXPECT_DOUBLE_EQ(ShapeLength(ArcShape({0, 0}, 10, 90, 0)), 15 * kPi);
    EXPECT_DOUBLE_EQ(ShapeLength(CircleShape({0, 0}, 2)), 4 * kPi);
}

TEST(SourcesOfPens, TheColoursOrLayersOfEachPen) {
    DxfContent content = Part();
    // Colour 250 gets pen 7 from the mapping below, so pen 7 has two sources, listed as 7 before
    // 250. Colour 12 is given no pen and appears nowhere.
    content.shapes.push_back(LineOn("0", 250, 1));
    content.shapes.push_back(LineOn("5", 12, 1));
    MappingOptions mapping;
    mapping.colourPens = {{250, 7}};
    const PenSources colours = SourcesOfPens(content, mapping);
    EXPECT_FALSE(colours.fromLayers);
    EXPECT_EQ(colours.names,
              (std::map<int, std::vector<std::string>>{{1, {"1"}}, {3, {"3"}}, {7, {"7", "250"}}}));
    // Starting afresh drops the colour pens. CUT and DIM now share pen 2, with "Cut" merged into
    // "CUT"; layer "5" gets pen 5 without an entry of its own, and layer "0" gets none.
    mapping = MappingOptions{};
    mapping.penFromLayer = true;
    mapping.layerPens = {{"CUT", 2}, {"DIM", 2}};
    const PenSources layers = SourcesOfPens(content, mapping);
    EXPECT_TRUE(layers.fromLayers);
    EXPECT_EQ(layers.names,
              (std::map<int, std::vector<std::string>>{{2, {"CUT", "DIM"}}, {5, {"5"}}}));
}

}  // namespace
}  // namespace kopa::tools
