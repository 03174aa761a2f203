#include "kopa_host/dxf/dxf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/dxf_builder.h"
#include "support/scratch_folder.h"

namespace kopa::tools {
namespace {

using testing::DxfBuilder;

struct ReadResult {
    std::string message;  // empty when the drawing was read
    DxfContent content;
};

ReadResult Read(const DxfBuilder& drawing, const DxfReadOptions& options = {}) {
    testing::ScratchFolder folder;
    folder.Write("part.dxf", drawing.Build());
    ReadResult result;
    try {
        result.message = ReadDxfFile(folder.PathOf("part.dxf"), result.content, options);
    } catch (const DrawingRefused& refused) {
        result.message = refused.what();
    }
    return result;
}

// The line of the nth BLOCK record's group code, counted from 1 as an editor shows it.
std::size_t LineOfBlockRecord(const std::string& bytes, int nth) {
    std::size_t at = 0;
    for (int i = 0; i < nth; ++i) at = bytes.find("\n0\nBLOCK\n", at) + 1;
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + at, '\n')) + 1;
}

// A chain of blocks L1 → L2 → … → Ln, each holding `inserts` inserts of the next; the last
// holds one line. The drawing inserts L1 once.
DxfBuilder Nesting(int levels, int inserts) {
    DxfBuilder drawing;
    for (int level = 1; level <= levels; ++level) {
        drawing.BeginBlock(testing::ChainBlockName(level));
        if (level == levels) drawing.Line(0, 0, 1, 0);
        for (int i = 0; level < levels && i < inserts; ++i) {
            drawing.Insert(testing::ChainBlockName(level + 1), i, 0, 1, 1, 0);
        }
        drawing.EndBlock();
    }
    return drawing.Insert("L1", 0, 0, 1, 1, 0);
}

// Blocks that insert each other as `edges` says (block, the block it inserts), each with a
// line, defined in the order given; the drawing inserts the first.
DxfBuilder Inserting(const std::vector<std::pair<std::string, std::string>>& edges) {
    DxfBuilder drawing;
    for (const auto& [block, inner] : edges) {
        drawing.BeginBlock(block).Line(0, 0, 1, 0).Insert(inner, 1, 0, 1, 1, 0).EndBlock();
    }
    return drawing.Insert(edges.front().first, 0, 0, 1, 1, 0);
}

TEST(ReadDxfFile, RefusesBlocksThatReachThemselvesOrPlaceTooMuchBeforePlacingAny) {
    DxfBuilder arrayCycle;
    arrayCycle.BeginBlock("A")
        .ArrayInsert("B", 0, 0, 2, 2, 1, 1)
        .EndBlock()
        .BeginBlock("B")
        .Insert("A", 0, 0, 1, 1, 0)
        .EndBlock()
        .Insert("A", 0, 0, 1, 1, 0);
    DxfBuilder million;
    million.BeginBlock("TAB")
        .Line(0, 0, 1, 0)
        .EndBlock()
        .ArrayInsert("TAB", 0, 0, 1000, 1000, 1, 1);
    // An empty block still costs its insert and every cell: 1 + 99999 is the limit itself.
    DxfBuilder emptyAtLimit;
    emptyAtLimit.BeginBlock("NONE").EndBlock().ArrayInsert("NONE", 0, 0, 33333, 3, 1, 1);
    DxfBuilder emptyPastLimit;
    emptyPastLimit.BeginBlock("NONE").EndBlock().ArrayInsert("NONE", 0, 0, 1000, 100, 1, 1);
    // A cycle whose blocks are never inserted is refused as well.
    DxfBuilder unused;
    unused.BeginBlock("A").Insert("A", 0, 0, 1, 1, 0).EndBlock().Line(0, 0, 1, 0);
    const std::string tooMany = "its blocks and inserts place more than 100000 figures and texts";
    struct Case {
        const char* name;
        DxfBuilder drawing;
        std::string message;
        std::size_t placedItems;
        std::size_t shapes;
    };
    const Case cases[] = {
        {"a block inserting itself", Inserting({{"TAB", "TAB"}}),
         "the block TAB inserts itself: TAB -> TAB", 0, 0},
        {"names in other cases", Inserting({{"Tab", "TAB"}}),
         "the block Tab inserts itself: Tab -> Tab", 0, 0},
        {"a cycle of three", Inserting({{"A", "B"}, {"B", "C"}, {"C", "A"}}),
         "the block A inserts itself: A -> B -> C -> A", 0, 0},
        {"a cycle of three defined the other way round",
         Inserting({{"C", "A"}, {"B", "C"}, {"A", "B"}}),
         "the block A inserts itself: A -> B -> C -> A", 0, 0},
        {"a cycle below a block outside it", Inserting({{"TOP", "B"}, {"B", "C"}, {"C", "B"}}),
         "the block B inserts itself: B -> C -> B", 0, 0},
        {"a cycle through an array", arrayCycle, "the block A inserts itself: A -> B -> A", 0, 0},
        {"a cycle never inserted", unused, "the block A inserts itself: A -> A", 0, 0},
        {"ten levels of ten inserts", Nesting(10, 10), tooMany, 0, 0},
        {"an array of 1000 by 1000", million, tooMany, 0, 0},
        {"an empty block's array at the limit", emptyAtLimit, "", 100000, 0},
        {"an empty block's array past the limit", emptyPastLimit, tooMany, 0, 0},
        // Each level places an insert and its cell: two per level and the line.
        {"a chain of 17 levels", Nesting(17, 1), "", 17 * 2 + 1, 1},
        {"a chain of 1000 levels", Nesting(1000, 1), "", 1000 * 2 + 1, 1},
        {"a chain of 1001 levels", Nesting(1001, 1),
         "the block L1 nests blocks 1001 levels deep, more than 1000", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult read = Read(c.drawing);
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.content.placedItems, c.placedItems);
        EXPECT_EQ(read.content.shapes.size(), c.shapes);
    }
}

TEST(ReadDxfFile, RefusesABlockDefinedTwiceNamingTheLinesOfItsDefinitions) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::string message;  // ahead of the lines of the second and third BLOCK records
    };
    const Case cases[] = {
        {"twice", {"KEEP", "TAB", "TAB"}, "the block TAB is defined more than once, at lines "},
        {"in another case",
         {"KEEP", "tab", "TAB"},
         "the block tab is defined more than once, at lines "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfBuilder drawing;
        for (const std::string& block : c.blocks) {
            drawing.BeginBlock(block).Line(0, 0, 1, 0).EndBlock();
        }
        drawing.Insert("TAB", 0, 0, 1, 1, 0);
        const std::string bytes = drawing.Build();
        const ReadResult read = Read(drawing);
        EXPECT_EQ(read.message, c.message + std::to_string(LineOfBlockRecord(bytes, 2)) + " and " +
                                    std::to_string(LineOfBlockRecord(bytes, 3)));
        EXPECT_EQ(read.content.placedItems, 0u);
    }
}

TEST(ReadDxfFile, StopsPlacingAtTheLimitWhenFittedCurvesPassIt) {
    // The inserts alone place 3003 items; each polyline adds its 100 pieces as it is placed.
    std::vector<testing::DxfVertex> zigzag;
    for (int i = 0; i <= 100; ++i) zigzag.push_back({static_cast<double>(i), i % 2 * 1.0});
    DxfBuilder drawing;
    drawing.BeginBlock("ZIGZAG").LwPolyline(zigzag, false).EndBlock();
    for (int i = 0; i < 1001; ++i) drawing.Insert("ZIGZAG", 0, i * 2.0, 1, 1, 0);
    const ReadResult read = Read(drawing);
    EXPECT_EQ(read.message, "its blocks and inserts place more than 100000 figures and texts");
    // 980 inserts of 102 placements each, and of the next its insert, cell and polyline.
    EXPECT_EQ(read.content.placedItems, 980u * 102 + 3);
    EXPECT_EQ(read.content.shapes.size(), 980u * 100);
}

// Each figure read: its layer, colour and place in the drawing's coordinates.
std::string Describe(const std::vector<DrawingShape>& shapes) {
    std::string text;
    for (const DrawingShape& figure : shapes) {
        const Segment& shape = figure.shape.segment;
        char line[160];
        if (shape.kind == Segment::Kind::Line) {
            std::snprintf(line, sizeof line, "line (%g, %g)-(%g, %g)", shape.start.x, shape.start.y,
                          shape.end.x, shape.end.y);
        } else {
            std::snprintf(line, sizeof line, "%s (%g, %g) radius %g",
                          figure.shape.wholeCircle ? "circle" : "arc", shape.centre.x,
                          shape.centre.y, shape.radius);
        }
        text += figure.attributes.layer + " colour " + std::to_string(figure.attributes.colour) +
                ": " + line + "\n";
    }
    return text;
}

TEST(ReadDxfFile, ResolvesLayersColoursAndMirroringAsTheCadProgramShowsThem) {
    DxfBuilder layerOfInsert;
    layerOfInsert.Layer("CUT", 3, "CONTINUOUS")
        .BeginBlock("TAB")
        .Line(0, 0, 10, 0, {"0", 256, ""})
        .Line(0, 5, 10, 5, {"CUT", 256, ""})
        .EndBlock()
        .Insert("TAB", 100, 0, 1, 1, 0, {"CUT", 1, ""});
    // A circle seen from below (extrusion 0, 0, -1) lies at x -10 in the block; the insert
    // moves the block 100 to the right.
    DxfBuilder mirroredInBlock;
    mirroredInBlock.BeginBlock("HOLE")
        .Entity("CIRCLE", {{62, "1"},
                           {10, "10"},
                           {20, "5"},
                           {30, "0"},
                           {40, "2"},
                           {210, "0"},
                           {220, "0"},
                           {230, "-1"}})
        .EndBlock()
        .Insert("HOLE", 100, 0, 1, 1, 0);
    // A negative colour switches the layer off; its figures keep the colour's number.
    DxfBuilder switchedOff;
    switchedOff.Layer("HIDDEN", -2, "CONTINUOUS").Line(0, 0, 10, 0, {"HIDDEN", 256, ""});
    DxfReadOptions takeHidden;
    takeHidden.takeHidden = true;
    const struct {
        const char* name;
        DxfBuilder drawing;
        DxfReadOptions options;
        const char* shapes;
    } cases[] = {
        {"a block's figures on layer 0 take the insert's layer",
         layerOfInsert,
         {},
         "CUT colour 3: line (100, 0)-(110, 0)\nCUT colour 3: line (100, 5)-(110, 5)\n"},
        {"a mirrored figure in a block, mirrored before the insert's transform",
         mirroredInBlock,
         {},
         "0 colour 1: circle (90, 5) radius 2\n"},
        {"a switched-off layer's colour, taken with its figures", switchedOff, takeHidden,
         "HIDDEN colour 2: line (0, 0)-(10, 0)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult read = Read(c.drawing, c.options);
        EXPECT_EQ(read.message, "");
        EXPECT_EQ(Describe(read.content.shapes), c.shapes);
    }
}

// POINT entities are read where they are placed, and still counted as left out of the path;
// a hidden one is neither taken nor counted as hidden. The tab layer takes its points and
// lines out of the drawing, and its points out of that count.
TEST(ReadDxfFile, ReadsPointsWhereTheyArePlacedForTheTabLayerToTake) {
    DxfBuilder drawing;
    drawing.Layer("ICE", 7, "CONTINUOUS", 1)
        .BeginBlock("MARK")
        .Entity("POINT", {{8, "TABS"}, {10, "1"}, {20, "2"}, {30, "0"}})
        .EndBlock()
        .Insert("MARK", 100, 0, 2, 2, 0)
        .Entity("POINT", {{8, "Tabs"}, {10, "5"}, {20, "5"}, {30, "0"}})
        .Entity("POINT", {{8, "0"}, {10, "7"}, {20, "7"}, {30, "0"}})
        .Entity("POINT", {{8, "ICE"}, {10, "9"}, {20, "9"}, {30, "0"}})
        .Line(0, 0, 10, 0, {"TABS", 1, ""})
        .Circle(0, 0, 3, {"TABS", 1, ""})
        .Line(0, 5, 10, 5, {"0", 1, ""});
    ReadResult read = Read(drawing);
    ASSERT_EQ(read.message, "");
    std::vector<std::string> points;
    for (const DrawingPoint& point : read.content.points) {
        points.push_back(point.attributes.layer + " " + MillimetrePoint(point.at));
    }
    EXPECT_EQ(points, (std::vector<std::string>{"TABS (102.000, 4.000)", "Tabs (5.000, 5.000)",
                                                "0 (7.000, 7.000)"}));
    EXPECT_EQ(read.content.leftOut, (std::map<std::string, int>{{"POINT", 4}}));
    EXPECT_TRUE(read.content.hidden.empty());
    const DrawnTabs tabs = TakeTabMarks(read.content, "tabs");
    ASSERT_EQ(tabs.points.size(), 2u);
    EXPECT_EQ(MillimetrePoint(tabs.points[1]), "(5.000, 5.000)");
    ASSERT_EQ(tabs.lines.size(), 1u);
    EXPECT_EQ(MillimetrePoint(tabs.lines[0].end), "(10.000, 0.000)");
    EXPECT_EQ(tabs.others, 1);
    EXPECT_EQ(Describe(read.content.shapes), "0 colour 1: line (0, 5)-(10, 5)\n");
    EXPECT_EQ(read.content.points.size(), 1u);
    EXPECT_EQ(read.content.leftOut, (std::map<std::string, int>{{"POINT", 2}}));
}

}  // namespace
}  // namespace kopa::tools
