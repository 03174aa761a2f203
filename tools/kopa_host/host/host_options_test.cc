/*
 * Checks how the command line of kopa-host turns into a HostOptions, and which exact text a faulty
 * one is answered with. Two tables drive it: one pairs arguments with a function that inspects the
 * filled options, the other pairs them with the expected refusal. Both loops hand ParseHostOptions
 * a HostOptions made anew for the case, because repeated options add to or replace what is already
 * there. An empty result means the line was accepted, so a new option usually needs a row in each
 * table.
 */
#include "kopa_host/host/host_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace kopa::tools {
namespace {

// A command line that must be accepted. The arguments hold no program name, and expect runs on the
// options after the parse; it looks only at the fields its case is about, so a side effect on
// another field goes unnoticed unless a case asks for it.
struct TakenCase {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(const HostOptions&)> expect;
};

// What users type today, each read as it was.
TEST(ParseHostOptions, TakesTodaysCommandLines) {
    const TakenCase cases[] = {
        {"both spellings of the colours",
         {"a.dxf", "--colours", "1,3", "--colors", "200"},
         [](const HostOptions& o) {
             // Repeated lists join whichever spelling brought them: 1,3 and then 200 give three
             // colours. Being a set, it holds a colour named twice once.
             EXPECT_EQ(o.selection.colours, (std::set<int>{1, 3, 200}));
         }},
        {"both spellings of the colour pens, which add up",
         {"a.dxf", "--colour-pen", "12=2", "--color-pen", "13=4", "--colour-pen", "12=5"},
         [](const HostOptions& o) {
             // Adding up works per colour: 12=2 is replaced by the later 12=5, while 13=4 from the
             // other spelling stays.
             EXPECT_EQ(o.mapping.colourPens, (std::map<int, int>{{12, 5}, {13, 4}}));
         }},
        {"layer pens add up, on both sides of the drawing",
         {"--layer-pen", "holes=1", "a.dxf", "--layer-pen", "A=B=2"},
         [](const HostOptions& o) {
             EXPECT_EQ(o.drawing, "a.dxf");
             // Layer names are stored in upper case, so holes becomes HOLES. The pen follows the
             // last equals sign, which lets a layer name hold one itself: A=B=2 is layer A=B with
             // pen 2.
             EXPECT_EQ(o.mapping.layerPens, (std::map<std::string, int>{{"HOLES", 1}, {"A=B", 2}}));
             // No --pen-from is given here: a layer pen alone switches the pens to layers.
             EXPECT_TRUE(o.mapping.penFromLayer);
         }},
        {"line types add up",
         {"a.dxf", "--line-type", "dashed=cutting", "--line-type", "Border=rapid"},
         [](const HostOptions& o) {
             EXPECT_EQ(o.mapping.lineTypeRoles,
                       (std::map<std::string, PathRole>{{"DASHED", PathRole::Cutting},
                                                        {"BORDER", PathRole::Rapid}}));
         }},
        {"negative points are values, not options",
         {"a.dxf", "--origin", "-5,-3", "--note", "-1e3,0", "--start", "-.5,-2E-1"},
         [](const HostOptions& o) {
             EXPECT_EQ(o.origin.x, -5);
             EXPECT_EQ(o.origin.y, -3);
             // Exponents are part of the number, so -1e3 is -1000. The case also covers a missing
             // leading zero (-.5) and a capital E (-2E-1 is -0.2).
             EXPECT_EQ(o.note->x, -1000);
             EXPECT_EQ(o.start->x, -0.5);
             EXPECT_EQ(o.start->y, -0.2);
         }},
        {"a ramp, a helix and the plunge allowed take the own route",
         {"a.dxf", "--ramp", "2.5", "--helix", "--max-plunge", "0.2", "--tool-diameter", "6"},
         [](const HostOptions& o) {
             // Asking for a ramp or a helix is enough to choose the own route, without --route
             // own.
             EXPECT_TRUE(o.ownRoute);
             EXPECT_TRUE(o.safeEntry);
             EXPECT_EQ(o.entry.angleDegrees, 2.5);
             EXPECT_FALSE(o.entry.lengthPerStep);
             EXPECT_TRUE(o.entry.helix);
             // The limit is accepted because a ramp or helix stands beside it; the refusal table
             // has --max-plunge alone turned down.
             EXPECT_EQ(o.entry.maxPlunge, 0.2);
             // The diameter is kept with the tool's side, not in the entry rule; RouteStage copies
             // it into the rule before it adds the entries.
             EXPECT_EQ(o.path.toolSide.toolDiameter, 6);
         }},
        {"a tool diameter alone keeps kopa's route",
         {"a.dxf", "--tool-diameter", "6"},
         [](const HostOptions& o) {
             EXPECT_FALSE(o.ownRoute);
             EXPECT_FALSE(o.safeEntry);
         }},
        {"the last of a single value wins",
         {"a.dxf", "--origin", "1,1", "--origin", "+2,2", "--order", "drawing", "--order",
          "nearest", "--max-digits", "5", "--max-digits", "7", "--pen-from", "layer", "--pen-from",
          "color"},
         [](const HostOptions& o) {
             // A later point replaces the earlier one instead of adding to it, and a leading plus
             // sign is allowed.
             EXPECT_EQ(o.origin.x, 2);
             EXPECT_EQ(o.path.order, CutOrder::Nearest);
             EXPECT_EQ(o.maxDigits, 7);
             EXPECT_FALSE(o.mapping.penFromLayer);
         }},
        {"everything after the first -- is the converter's, untouched",
         {"a.dxf", "--list", "--", "--origin", "x", "-Cmy.cfg", "--", "-5", "out.nc"},
         [](const HostOptions& o) {
             // Only the first -- is taken away as the separator; the second one reaches the
             // converter as an argument of its own.
             EXPECT_EQ(o.converterArguments, (std::vector<std::string>{"--origin", "x", "-Cmy.cfg",
                                                                       "--", "-5", "out.nc"}));
             EXPECT_TRUE(o.list);
             // The --origin x after the separator would be refused before it. Here it is not
             // parsed, so the origin keeps its default.
             EXPECT_EQ(o.origin.x, 0);
         }},
        {"a value that is spelled like an option is still the value",
         {"a.dxf", "--svg", "--list", "--layer-pen", "--x=1"},
         [](const HostOptions& o) {
             // An option that needs a value takes the next argument whatever it looks like, so
             // --list becomes the file name and the listing stays off.
             EXPECT_EQ(o.svgFile, "--list");
             EXPECT_FALSE(o.list);
             EXPECT_EQ(o.mapping.layerPens.at("--X"), 1);
         }},
        {"leads, overcut and entry points",
         {"a.dxf", "--lead-in", "3", "--lead-out", "0.5", "--lead", "line", "--overcut", "1e0",
          "--entry-point", "edge"},
         [](const HostOptions& o) {
             EXPECT_EQ(o.path.leads.leadIn, 3);
             EXPECT_EQ(o.path.leads.leadOut, 0.5);
             EXPECT_EQ(o.path.leads.shape, LeadShape::Line);
             EXPECT_EQ(o.path.leads.overcut, 1);
             EXPECT_EQ(o.path.leads.entry, EntryRule::Edge);
         }},
        {"flags and lengths",
         {"a.dxf", "--take-hidden", "--keep-duplicates", "--exchange-only", "--depth-snap", "0",
          "--note-size", "2.5", "--curve-tolerance", "1e-3", "--circles", "skip"},
         [](const HostOptions& o) {
             EXPECT_TRUE(o.takeHidden);
             EXPECT_TRUE(o.path.keepDuplicates);
             EXPECT_TRUE(o.exchangeOnly);
             // Zero is a valid reach for --depth-snap, unlike --curve-tolerance, which must be
             // above 0.
             EXPECT_EQ(o.path.noteReach, 0);
             EXPECT_EQ(o.noteSize, 2.5);
             EXPECT_EQ(o.curveTolerance, 1e-3);
             EXPECT_FALSE(o.mapping.cutCircles);
         }},
        {"the tool's side",
         {"a.dxf", "--tool-diameter", "6", "--side", "inside", "--allowance", "-0.05"},
         [](const HostOptions& o) {
             EXPECT_EQ(o.path.toolSide.toolDiameter, 6);
             EXPECT_EQ(o.path.toolSide.side, ToolSide::Inside);
             // A negative allowance is accepted as long as it stays smaller than the tool's
             // radius: 0.05 against 3 mm here. The refusal table has -3 with the same tool, which
             // uses up the whole radius.
             EXPECT_EQ(o.path.toolSide.allowance, -0.05);
         }},
        {"depth from the command line, negative heights among them",
         {"a.dxf", "--depth", "3", "--top", "-2.5", "--step", "0.5", "--safe-z", "-1", "--feed",
          "1200", "--plunge-feed", "1e2", "--spindle", "18000"},
         [](const HostOptions& o) {
             EXPECT_EQ(o.depth, 3);
             // The depth is a distance downwards and the top a height, so only the top may be
             // negative. PlanStage subtracts them: -2.5 - 3 puts the bottom of the cut at -5.5.
             EXPECT_EQ(o.top, -2.5);
             EXPECT_EQ(o.machining.depthStep, 0.5);
             // A safe height below zero is fine when the stock lies lower still: -1 is above the
             // top at -2.5, which is what CopyStage compares it with.
             EXPECT_EQ(o.machining.safeHeight, -1);
             EXPECT_EQ(o.machining.feed, 1200);
             EXPECT_EQ(o.machining.plungeFeed, 100);
             EXPECT_EQ(o.machining.spindle, 18000);
         }},
        {"without them only the drawn notes give depths, and the file stays as it is",
         {"a.dxf"},
         [](const HostOptions& o) {
             EXPECT_EQ(o.depth, std::nullopt);
             EXPECT_EQ(o.top, 0);
             // EditsMachiningInfo asks for just the depth and these values; with neither given, no
             // value is written into a copy of the machining information file.
             EXPECT_FALSE(o.machining.Any());
         }},
        {"help and version need no drawing",
         {"-h", "--version"},
         [](const HostOptions& o) {
             // Either flag lifts the demand for a drawing, and reading goes on after -h, so both
             // end up set.
             EXPECT_TRUE(o.standard.help);
             EXPECT_TRUE(o.standard.version);
         }},
    };
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostOptions options;
        const std::optional<std::string> refusal = ParseHostOptions(c.arguments, options);
        // An expectation rather than an assertion: a refused case prints its text, and the
        // remaining cases still run.
        EXPECT_EQ(refusal, std::nullopt);
        c.expect(options);
    }
}

// A command line that must be turned down, with the whole text of the answer. The texts are
// compared in full, so rewording a message in the parser means changing it here too.
struct RefusedCase {
    std::vector<std::string> arguments;
    std::string refusal;
};

// Each refusal names the option as typed; the first fault of the command line is the one
// told.
TEST(ParseHostOptions, RefusesWithTodaysTexts) {
    const std::string point = " needs a point X,Y of two decimal numbers";
    // One text serves every bad depth: negative, zero, a note's form such as 0,-3, and no value at
    // all.
    const std::string depthRefusal =
        "--depth needs a distance above 0 below the top of the stock, in millimetres: every "
        "contour without a depth note of its own gets the note \"top,top-D\" (\"0,-3\" for "
        "--depth 3)";
    // Order matters in these rows. With --bogus first the unknown option is told, with --origin x
    // first the bad point is, though both lines hold both faults. Conflicts between options go by
    // their presence, not their value: --allowance 0 beside --side on is refused although it
    // leaves nothing. Limits are tried at the edge itself, as with --ramp 0 and 90, or pen 10
    // where 9 is the highest.
    const RefusedCase cases[] = {
        {{"a.dxf", "--colors", "0"}, "--colors needs colour numbers 1 to 255, separated by commas"},
        {{"a.dxf", "--colours", "1,"},
         "--colours needs colour numbers 1 to 255, separated by commas"},
        {{"a.dxf", "--color-pen", "1"},
         "--color-pen needs COLOUR=PEN with a colour from 1 to 255 and a pen from 1 to 9"},
        {{"a.dxf", "--colour-pen", "1=10"},
         "--colour-pen needs COLOUR=PEN with a colour from 1 to 255 and a pen from 1 to 9"},
        {{"a.dxf", "--origin", "0x10,5"}, "--origin" + point},
        {{"a.dxf", "--origin", "1,2,3"}, "--origin" + point},
        {{"a.dxf", "--start", " 1,2"}, "--start" + point},
        {{"a.dxf", "--note-size", "+"},
         "--note-size needs a length in millimetres, a decimal number"},
        {{"a.dxf", "--curve-tolerance", "0"}, "--curve-tolerance needs a length above 0"},
        {{"a.dxf", "--origin"}, "--origin" + point},
        {{"a.dxf", "--max-digits"}, "--max-digits needs a whole number from 1 to 100"},
        {{"a.dxf", "--svg", ""}, "--svg needs a value"},
        {{"a.dxf", "--origin", "--list"}, "--origin" + point},
        {{"a.dxf", "--origin=1,1"}, "unknown option --origin=1,1"},
        {{"a.dxf", "--list=3"}, "unknown option --list=3"},
        {{"a.dxf", "-hx"}, "unknown option -hx"},
        {{"a.dxf", "-5"}, "unknown option -5"},
        {{"--bogus", "a.dxf", "--origin", "x"}, "unknown option --bogus"},
        {{"a.dxf", "--origin", "x", "--bogus"}, "--origin" + point},
        {{"a.dxf", "b.dxf", "--origin", "x"},
         "one drawing at a time (a.dxf and b.dxf); kopa's switches go after --"},
        {{"--", "a.dxf"}, "no drawing named"},
        {{"a.dxf", "--lead-in", "-3"}, "--lead-in needs a length in millimetres, a decimal number"},
        {{"a.dxf", "--overcut", "x"}, "--overcut needs a length in millimetres, a decimal number"},
        {{"a.dxf", "--lead", "curve"}, "--lead takes arc or line"},
        {{"a.dxf", "--entry-point", "middle"}, "--entry-point takes nearest, corner or edge"},
        {{"a.dxf", "--tool-diameter", "0"}, "--tool-diameter needs a length above 0"},
        {{"a.dxf", "--tool-diameter", "-6"},
         "--tool-diameter needs a length in millimetres, a decimal number"},
        {{"a.dxf", "--side", "left"}, "--side takes auto, outside, inside or on"},
        {{"a.dxf", "--allowance", "x"},
         "--allowance needs a length in millimetres, a decimal number"},
        {{"a.dxf", "--tool-diameter", "6", "--allowance", "0", "--side", "on"},
         "--allowance leaves material on a wall, and --side on cuts both: choose one"},
        {{"a.dxf", "--tool-diameter", "6", "--allowance", "-3"},
         "--allowance -3 removes the whole radius of the tool of 6 mm, or more"},
        {{"a.dxf", "--depth", "-3"}, depthRefusal},
        {{"a.dxf", "--depth", "0"}, depthRefusal},
        {{"a.dxf", "--depth", "0,-3"}, depthRefusal},
        {{"a.dxf", "--depth"}, depthRefusal},
        {{"a.dxf", "--step", "-1"},
         "--step needs the depth of one pass, a length above 0 in millimetres"},
        {{"a.dxf", "--top", "zero"}, "--top needs a height in millimetres, a decimal number"},
        // Safe entry.
        {{"a.dxf", "--ramp", "0"}, "--ramp needs an angle in degrees above 0 and below 90"},
        {{"a.dxf", "--ramp", "90"}, "--ramp needs an angle in degrees above 0 and below 90"},
        {{"a.dxf", "--ramp-length", "-2"}, "--ramp-length needs a length above 0, in millimetres"},
        {{"a.dxf", "--ramp", "3", "--ramp-length", "20"},
         "--ramp gives the ramp's angle and --ramp-length its length: choose one"},
        {{"a.dxf", "--max-plunge", "0.5"},
         "--max-plunge limits the entries of --ramp, --ramp-length or --helix: give one"},
        {{"a.dxf", "--helix", "--max-plunge", "x"},
         "--max-plunge needs a length in millimetres, a decimal number"},
        {{"a.dxf", "--safe-z", "inf"}, "--safe-z needs a height in millimetres, a decimal number"},
        {{"a.dxf", "--feed", "0"}, "--feed needs a feed above 0, in millimetres a minute"},
        {{"a.dxf", "--plunge-feed", "-50"},
         "--plunge-feed needs a feed above 0, in millimetres a minute"},
        {{"a.dxf", "--spindle", "S1000"}, "--spindle needs a speed above 0, in turns a minute"},
        {{"a.dxf", "--colour-pen", "12=2", "--pen-from", "layer"},
         "--colour-pen gives pens by colour, --pen-from layer and --layer-pen by layer: choose "
         "one"},
    };
    for (const RefusedCase& c : cases) {
        HostOptions options;
        // An accepted line fails as well, since an empty optional equals no string. The last
        // argument is printed to tell the cases apart, so each row needs at least one argument.
        EXPECT_EQ(ParseHostOptions(c.arguments, options), c.refusal) << c.arguments.back();
    }
}

}  // namespace
}  // namespace kopa::tools
