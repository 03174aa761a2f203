/*
 * Turns the command line of kopa-host into HostOptions, or into one sentence that says why it is
 * refused. A single table holds for each option its usage text and the action that checks and
 * stores its value, so the parser and the printed usage work from the same rows. The actions write
 * through references into the caller's HostOptions, which must therefore outlive the table.
 * ParseHostOptions first splits off the converter's arguments, then runs the table, and last
 * checks the combinations that no single action can judge. Those last checks also settle whether
 * kopa-host's own route writes the program, and they build on one another, so their order matters.
 */
#include "kopa_host/host/host_options.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "cli/machine_motion_options.h"
#include "cli/option_table.h"
#include "driver/command_line.h"
#include "kopa_host/host/exchange_writer.h"
#include "text/text_encoding.h"

namespace kopa::tools {

// Ends with an empty line because HostUsage joins the option rows directly to it.
constexpr const char* kUsageHead =
    "usage: kopa-host DRAWING.dxf [OPTIONS] [-- KOPA-SWITCHES... OUTPUT.nc]\n"
    "\n"
    "Plays the CAD host's part for a DXF drawing: writes the exchange file jwc_temp.txt,\n"
    "runs kopa on it with everything after --, shows its console in the terminal's encoding\n"
    "and reports what kopa wrote back. Without --, kopa writes DRAWING.nc. kopa runs in a\n"
    "private folder of its own: the working folder gets the program and the pictures, and\n"
    "nothing else there is written over.\n"
    "\n";

// Begins with an empty line to stand apart from the rows. The exit statuses are plain text, tied
// to nothing in this file, so a change to a status or to a limit named in it has to be repeated by
// hand.
constexpr const char* kUsageTail =
    "\n"
    "Numbers are decimal, with an optional exponent (1e3). Points (--origin, --start,\n"
    "--note) and the drawing's depth notes are in the drawing's units; lengths of the cut\n"
    "(--depth-snap, --curve-tolerance, --note-size, --depth, --top, --step, --safe-z) are\n"
    "millimetres. --step, --safe-z, --feed, --plunge-feed and --spindle are written into a\n"
    "copy of the machining information file, kopa-host.cfg, that kopa is given with -C (it\n"
    "lies beside jwc_temp.txt under --keep-exchange); the file itself is left as it is.\n"
    "\n"
    "Exit status: kopa's (0 complete, 1 the path broke off, else its error number), but 1\n"
    "for a complete program of a drawing with ends that almost meet; 64 for a wrong command\n"
    "line, 65 for a drawing that cannot be read or handed over (among them a block defined\n"
    "twice or inserting itself, blocks nested over 1000 levels deep, inserts placing over\n"
    "100000 items), 66 when there is nothing to cut (no figures, or all left out) or figures\n"
    "could not be taken (no program is written then), 73 when a file cannot be written, 77\n"
    "when a file would be written over an input or another output, or where a text of the\n"
    "drawing must not choose (nothing is written then), 78 when the machining information\n"
    "file lacks texts the run needs or a colour or layer gives no pen, or when the depth\n"
    "passes' rapid height is not above the top of the stock or their approach (section 6)\n"
    "not above 0, 79 when --machine names a machine with Z and a contour has no depth\n"
    "(neither --depth nor a drawn note: nothing is written), 70 for an internal error of\n"
    "kopa-host, 127 when kopa cannot be started.\n";

namespace {

// Splits at the first comma, so "1,2,3" leaves "2,3" as the second number. Both halves must be
// numbers: "5," and ",5" have an empty half, and a text without a comma is refused at once.
std::optional<Point> ParsePoint(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto x = ParseDecimalNumber(std::string_view(text).substr(0, comma));
    const auto y = ParseDecimalNumber(std::string_view(text).substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

// A whole number from `lowest` to `highest`, written in decimal digits alone.
std::optional<int> ParseWhole(const std::string& text, int lowest, int highest) {
    // Three digits at most keep the sum below 1000, so the loop cannot overflow whatever its
    // caller passes. Leading zeros count as digits: "007" is 7, but "0007" is refused.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        // Signs, blanks and decimal points are refused too, so "+5" and "5.0" are no whole
        // numbers.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

// Keeps empty parts instead of dropping them: "1,,3" gives "1", "" and "3", and an empty text
// gives one empty part. The callers rely on this to refuse a missing value or a stray comma.
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t comma; (comma = text.find(',', begin)) != std::string::npos;
         begin = comma + 1) {
        parts.push_back(text.substr(begin, comma - begin));
    }
    // What follows the last comma, or the whole text when there is none; after a comma at the end
    // it is empty.
    parts.push_back(text.substr(begin));
    return parts;
}

// Accepts 0. Options that need a length above 0 add that check themselves, as --note-size and
// --tool-diameter do.
std::optional<double> ParseLength(const std::string& text) {
    const auto value = ParseDecimalNumber(text);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

constexpr std::size_t kHelpColumn = 26;

// The note --depth writes, shown with its refusal: what a user who draws notes knows.
constexpr const char* kDepthRefusal =
    "--depth needs a distance above 0 below the top of the stock, in millimetres: every "
    "contour without a depth note of its own gets the note \"top,top-D\" (\"0,-3\" for "
    "--depth 3)";

using Refusal = std::optional<std::string>;
using Value = std::optional<std::string>;

// One of a few words, each with what it sets.
OptionAction OneOf(std::vector<std::pair<std::string, std::function<void()>>> words,
                   std::string refusal) {
    // The action owns its words and its refusal, since it is stored in the table and runs after
    // OneOf has returned. The setters inside it still refer to the options they change.
    return [words = std::move(words), refusal = std::move(refusal)](const Value& text) -> Refusal {
        for (const auto& [word, set] : words) {
            // An option without a value equals none of the words, so a missing value ends in the
            // refusal below with no check of its own. The comparison is exact: "Layer" is not
            // "layer".
            if (text == word) {
                set();
                return std::nullopt;
            }
        }
        return refusal;
    };
}

// A point X,Y of two decimal numbers.
OptionAction PointOption(const std::string& spelling, std::function<void(Point)> set) {
    // Copies the spelling, because the action outlives the string that the parameter refers to.
    return [spelling, set = std::move(set)](const Value& text) -> Refusal {
        // A missing value and a malformed one become the same empty point and share one refusal;
        // the setter runs only with two good numbers.
        const auto point = text ? ParsePoint(*text) : std::nullopt;
        if (!point) return spelling + " needs a point X,Y of two decimal numbers";
        set(*point);
        return std::nullopt;
    };
}

// A text that must not be empty.
OptionAction TextOption(const std::string& spelling, std::string& target) {
    // The spelling is copied but the target is held by reference: the action writes into the
    // caller's options, which must still exist when it runs.
    return [spelling, &target](const Value& text) -> Refusal {
        // An empty text is refused because empty stands for "not given" in fields such as
        // `converter` and `machineProfile`, which ParseHostOptions tests with empty().
        if (!text || text->empty()) return spelling + " needs a value";
        target = *text;
        return std::nullopt;
    };
}

// Unlike the setters of the other helpers, this one returns a Refusal, so that an option can add a
// rule to the common one. ParseLength has already turned away negative numbers; --note-size, for
// example, then refuses 0 in its setter.
OptionAction LengthOption(const std::string& spelling, std::function<Refusal(double)> set) {
    return [spelling, set = std::move(set)](const Value& text) -> Refusal {
        const auto length = text ? ParseLength(*text) : std::nullopt;
        if (!length) return spelling + " needs a length in millimetres, a decimal number";
        return set(*length);
    };
}

// A decimal number, above 0 when `positive`.
OptionAction NumberOption(std::string refusal, bool positive, std::function<void(double)> set) {
    // Takes the whole refusal sentence rather than a spelling to put in front of one, since each
    // option words its unit and limits differently. An upper limit is not known here: that of
    // --ramp is checked in ParseHostOptions.
    return [refusal = std::move(refusal), positive,
            set = std::move(set)](const Value& text) -> Refusal {
        const auto value = text ? ParseDecimalNumber(*text) : std::nullopt;
        // Written as a negated "above 0" so that a value that compares false with everything, as
        // NaN does, would be refused as well.
        if (!value || (positive && !(*value > 0))) return refusal;
        set(*value);
        return std::nullopt;
    };
}

OptionAction ColoursOption(const std::string& spelling, Selection& selection) {
    return [spelling, &selection](const Value& text) -> Refusal {
        // A missing value becomes an empty text, which splits into one empty part, and ParseWhole
        // refuses that. The loop therefore runs at least once and needs no separate check for a
        // missing value.
        for (const std::string& colour : SplitAtCommas(text.value_or(""))) {
            const std::optional<int> number = ParseWhole(colour, 1, 255);
            if (!number) return spelling + " needs colour numbers 1 to 255, separated by commas";
            // Colours are stored as they are read: "1,300" has already added 1 when 300 is
            // refused. After a refusal the selection must not be used. Giving the option again
            // adds to the colours chosen before.
            selection.colours.insert(*number);
        }
        return std::nullopt;
    };
}

OptionAction ColourPenOption(const std::string& spelling, MappingOptions& mapping) {
    return [spelling, &mapping](const Value& value) -> Refusal {
        const std::string text = value.value_or("");
        // Splits at the first equals sign, as a colour number holds none: "7=2" gives pen 2 to
        // colour 7, while "7=2=1" leaves "2=1" for the pen and is refused.
        const std::size_t equals = text.find('=');
        // Without an equals sign colour and pen both stay empty, so the one check below covers a
        // missing sign, a bad number on either side and a number out of range.
        const std::optional<int> colour =
            equals != std::string::npos ? ParseWhole(text.substr(0, equals), 1, 255) : std::nullopt;
        const std::optional<int> pen =
            equals != std::string::npos ? ParseWhole(text.substr(equals + 1), 1, 9) : std::nullopt;
        if (!colour || !pen) {
            return spelling + " needs COLOUR=PEN with a colour from 1 to 255 and a pen from 1 to 9";
        }
        // A colour given twice keeps the pen given last. ParseHostOptions later reads a map that
        // is not empty as "pens by colour" and refuses it together with pens by layer.
        mapping.colourPens[*colour] = *pen;
        return std::nullopt;
    };
}

// NAME=VALUE, the name not empty and upper-cased, split at the last equals sign.
std::optional<std::pair<std::string, std::string>> NamedValue(const Value& text) {
    // Searches from the end because a layer or line type name may itself hold an equals sign:
    // "A=B=3" is the name "A=B" with the value "3". A missing value takes the same way out as a
    // text without the sign.
    const std::size_t equals = text ? text->rfind('=') : std::string::npos;
    // Only the name must not be empty. "WALL=" passes with an empty value, and the callers refuse
    // it because it is neither a pen nor a role.
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    // Upper case makes the names of layers and line types independent of how they are typed.
    // Whatever looks them up in the maps has to use upper case as well.
    return std::pair{UpperCase(text->substr(0, equals)), text->substr(equals + 1)};
}

// The command line's options, for the parse and the usage alike.
OptionTable HostOptionTable(HostOptions& options, bool& allowanceGiven) {
    // The actions below capture `options`, its parts and `allowanceGiven` by reference. The
    // returned table may therefore be used only while both of the caller's objects exist; building
    // it changes none of the options through the actions.
    MappingOptions& mapping = options.mapping;
    ToolPathOptions& path = options.path;
    // Drilled holes: a length of theirs chooses them.
    auto holeLength = [&](const std::string& spelling, double& target) {
        // The stored action refers to the field that `target` names, not to the parameter itself,
        // so it still works after holeLength has returned.
        return LengthOption(spelling, [&](double length) -> Refusal {
            target = length;
            // Set with the length, so that "--breakthrough 1" alone already asks for drilled holes
            // and ParseHostOptions then turns to the own route.
            options.drillHoles = true;
            return std::nullopt;
        });
    };
    OptionTable table;
    table.helpColumn = kHelpColumn;
    // A row has the heading of the usage, its lines of help and the switches it answers to. One
    // row can hold several switches: --color-pen works beside --colour-pen without a heading of
    // its own. An option added here reaches the parser and the usage together.
    table.rows = {
        {"--units mm|cm|m|inch|foot",
         {"the drawing's unit of length, over its $INSUNITS (default:",
          "$INSUNITS, else millimetres); the program is in millimetres"},
         {Valued("--units",
                 [&](const Value& text) -> Refusal {
                     // The name is checked at once, so a wrong unit is refused before the drawing
                     // is read, but it is stored as text: an optional left empty means that the
                     // drawing's own unit counts.
                     if (!text || !UnitOption(*text))
                         return "--units takes mm, cm, m, inch or foot";
                     options.units = *text;
                     return std::nullopt;
                 })}},
        {"--origin X,Y",
         {"the program origin (default 0,0)"},
         {Valued("--origin", PointOption("--origin", [&](Point p) { options.origin = p; }))}},
        {"--start X,Y",
         {"where the path starts (default: the origin)"},
         {Valued("--start", PointOption("--start", [&](Point p) { options.start = p; }))}},
        {"--note X,Y",
         {"where kopa puts its notes (default: below the drawing)"},
         {Valued("--note", PointOption("--note", [&](Point p) { options.note = p; }))}},
        {"--pen-from colour|layer",
         {"the pen from the colour number 1 to 9 (default), or from the",
          "layer: a layer named 1 to 9, or one given with --layer-pen"},
         {Valued("--pen-from", OneOf({{"colour", [&] { mapping.penFromLayer = false; }},
                                      {"color", [&] { mapping.penFromLayer = false; }},
                                      {"layer", [&] { mapping.penFromLayer = true; }}},
                                     "--pen-from takes colour or layer"))}},
        {"--layer-pen LAYER=PEN",
         {"the pen of a layer (may be repeated)"},
         {Valued("--layer-pen",
                 [&](const Value& text) -> Refusal {
                     const auto named = NamedValue(text);
                     // A text that is no NAME=VALUE gives an empty pen, which the length check
                     // refuses. That is why `named` can be used below without another test.
                     const std::string pen = named ? named->second : "";
                     // Exactly one digit from 1 to 9, so "10", "0" and "01" are refused, and
                     // taking '0' from the character gives the pen.
                     if (pen.size() != 1 || pen[0] < '1' || pen[0] > '9') {
                         return "--layer-pen needs LAYER=PEN with a pen from 1 to 9";
                     }
                     mapping.layerPens[named->first] = pen[0] - '0';
                     // A pen for a layer makes sense only when pens come from layers, so the
                     // option switches to that by itself and --pen-from layer need not be given.
                     // This also brings it under the conflict with --colour-pen that
                     // ParseHostOptions checks.
                     mapping.penFromLayer = true;
                     return std::nullopt;
                 })}},
        {"--colour-pen COLOUR=PEN",
         {"the pen of a colour number 1 to 255 (may be repeated), also of",
          "colour 7 and of colours given by the layer"},
         {Valued("--colour-pen", ColourPenOption("--colour-pen", mapping)),
          Valued("--color-pen", ColourPenOption("--color-pen", mapping))}},
        {"--layers A,B",
         {"hand over only the figures and texts of these layers"},
         {Valued("--layers",
                 [&](const Value& text) -> Refusal {
                     // A missing value arrives as one empty name and is refused in the loop, as is
                     // the gap in "A,,B".
                     for (const std::string& layer : SplitAtCommas(text.value_or(""))) {
                         if (layer.empty())
                             return "--layers needs layer names, separated by commas";
                         // Stored in upper case like the names of --layer-pen, so "walls" and
                         // "WALLS" choose the same layer. Repeating the option adds layers.
                         options.selection.layers.insert(UpperCase(layer));
                     }
                     return std::nullopt;
                 })}},
        {"--colours 1,3",
         {"hand over only the figures and texts of these colours"},
         {Valued("--colours", ColoursOption("--colours", options.selection)),
          Valued("--colors", ColoursOption("--colors", options.selection))}},
        {"--list",
         {"list the drawing's layers and colours with their figures,",
          "lengths and texts, the layers' states (off, frozen, locked),",
          "and what is left out; then stop"},
         {Flag("--list", [&] { options.list = true; })}},
        {"--take-hidden",
         {"take the figures and texts on layers that are off or frozen,",
          "and the invisible ones (default: left out and reported;", "locked layers are taken)"},
         {Flag("--take-hidden", [&] { options.takeHidden = true; })}},
        {"--line-type NAME=cutting|rapid",
         {"what a line type stands for (may be repeated); by default",
          "continuous lines cut and dashed or dotted ones are rapid moves"},
         {Valued("--line-type",
                 [&](const Value& text) -> Refusal {
                     // Split at the last equals sign, so a line type name may contain one. With no
                     // name or no sign the role stays empty and is refused below.
                     const auto named = NamedValue(text);
                     const std::string role = named ? named->second : "";
                     if (role != "cutting" && role != "rapid") {
                         return "--line-type needs NAME=cutting or NAME=rapid";
                     }
                     // The check above has left just two roles, so whatever is not "cutting" is
                     // "rapid".
                     mapping.lineTypeRoles[named->first] =
                         role == "cutting" ? PathRole::Cutting : PathRole::Rapid;
                     return std::nullopt;
                 })}},
        {"--depth-layer NAME",
         {"the layer of the depth notes \"start height,depth\" (DEPTH)"},
         {Valued("--depth-layer",
                 [&](const Value& text) -> Refusal {
                     if (!text || text->empty()) return "--depth-layer needs a layer name";
                     // Replaces the default name rather than adding a second layer, and keeps the
                     // name as it was typed, unlike --layers, which stores upper case.
                     mapping.depthLayer = *text;
                     return std::nullopt;
                 })}},
        {"--depth-snap MM",
         {"a depth note this close to its contour, or to the centre of",
          "one of its arcs, belongs to it (default 0.01)"},
         {Valued("--depth-snap", LengthOption("--depth-snap",
                                              [&](double length) -> Refusal {
                                                  // A reach of 0 is accepted, as LengthOption refuses
                                                  // negative lengths only.
                                                  path.noteReach = length;
                                                  return std::nullopt;
                                              }))}},
        // Depth from the command line.
        {"--depth MM",
         {"cut every contour in passes (kopa's -Z) down to MM below the",
          "top of the stock, where no depth note is drawn on it"},
         {Valued("--depth",
                 NumberOption(kDepthRefusal, true, [&](double value) { options.depth = value; }))}},
        {"--top Z",
         {"the top of the stock (default 0): where the passes of --depth", "begin"},
         {Valued("--top", NumberOption("--top needs a height in millimetres, a decimal number",
                                       false, [&](double value) { options.top = value; }))}},
        {"--step MM",
         {"the depth of one pass of every pen that cuts (its section n6)"},
         {Valued("--step",
                 NumberOption("--step needs the depth of one pass, a length above 0 in "
                              "millimetres",
                              true, [&](double value) { options.machining.depthStep = value; }))}},
        {"--safe-z Z",
         {"the height of the rapid moves between contours (section 5), and",
          "of the move to it at the program's start (section 4)"},
         {Valued("--safe-z",
                 NumberOption("--safe-z needs a height in millimetres, a decimal number", false,
                              [&](double value) { options.machining.safeHeight = value; }))}},
        {"--feed F, --plunge-feed F",
         {"the feed of every pen that cuts, in millimetres a minute: the F",
          "of its tail text (section n3) and of its plunge text (n4)"},
         {Valued("--feed",
                 NumberOption("--feed needs a feed above 0, in millimetres a minute", true,
                              [&](double value) { options.machining.feed = value; })),
          Valued("--plunge-feed",
                 NumberOption("--plunge-feed needs a feed above 0, in millimetres a minute", true,
                              [&](double value) { options.machining.plungeFeed = value; }))}},
        {"--spindle S",
         {"the spindle speed of every pen that cuts, in turns a minute: the",
          "S of its start text (section n1)"},
         {Valued("--spindle",
                 NumberOption("--spindle needs a speed above 0, in turns a minute", true,
                              [&](double value) { options.machining.spindle = value; }))}},
        // The route of depth programs.
        {"--route kopa|own",
         {"who writes a depth program: kopa's -Z (default), or kopa-host's",
          "own route, for testing it (the same program, byte for byte)"},
         {Valued("--route", OneOf({{"kopa", [&] { options.ownRoute = false; }},
                                   {"own", [&] { options.ownRoute = true; }}},
                                  "--route takes kopa or own"))}},
        // Drilled holes.
        {"--drill-holes",
         {"drill every circle whose diameter is a drill's at its centre",
          "(kopa-host's own route): the pens whose section n7 says drill,",
          "their diameter in n2, and those of --drill; the holes first,",
          "by drill, each to the depth, the drill's point (0.3 D) and",
          "--breakthrough; G81 (G83 with --peck) where the machine has",
          "canned cycles, else the same G00 and G01 moves"},
         {Flag("--drill-holes", [&] { options.drillHoles = true; })}},
        {"--drill D=PEN",
         {"a drill of diameter D mm on pen 1 to 8 (may be repeated;", "implies --drill-holes)"},
         {Valued("--drill",
                 [&](const Value& text) -> Refusal {
                     // The first equals sign separates the two numbers: "3.3=2" is a drill of 3.3
                     // mm on pen 2. The position npos stands for a missing value as well as a
                     // missing sign, and both parts below test it before they touch the text.
                     const std::size_t equals = text ? text->find('=') : std::string::npos;
                     const auto diameter =
                         equals == std::string::npos
                             ? std::nullopt
                             : ParseDecimalNumber(std::string_view(*text).substr(0, equals));
                     const std::optional<int> pen =
                         equals == std::string::npos ? std::nullopt
                                                     : ParseWhole(text->substr(equals + 1), 1, 8);
                     // One refusal for all the faults of the pair. The pen goes up to 8 only,
                     // where --colour-pen and --layer-pen allow 9.
                     if (!diameter || !(*diameter > 0) || !pen) {
                         return "--drill needs D=PEN, a diameter above 0 in millimetres and a pen "
                                "from 1 to 8";
                     }
                     // Each use adds a drill and none replaces an earlier one, even with the same
                     // diameter. The cast cannot lose anything, since ParseWhole has limited the
                     // pen to 1 to 8.
                     options.holes.drills.push_back({*diameter, static_cast<std::int16_t>(*pen)});
                     options.drillHoles = true;
                     return std::nullopt;
                 })}},
        {"--drill-tolerance MM",
         {"how far a circle's diameter may lie from a drill's (default", "0.05)"},
         {Valued("--drill-tolerance", holeLength("--drill-tolerance", options.holes.tolerance))}},
        {"--breakthrough MM",
         {"how far below the depth the drill's full diameter goes", "(default 0.5)"},
         {Valued("--breakthrough", holeLength("--breakthrough", options.holes.breakthrough))}},
        {"--peck Q",
         {"drill in pecks of Q mm, back to the approach height after each", "(G83)"},
         {Valued("--peck", NumberOption("--peck needs the depth of one peck, a length above 0 in "
                                        "millimetres",
                                        true,
                                        [&](double value) {
                                            // Goes through NumberOption instead of holeLength
                                            // because a peck of 0 has to be refused, so it must
                                            // turn on drilling itself.
                                            options.holes.peck = value;
                                            options.drillHoles = true;
                                        }))}},
        {"--bore mill|helix",
         {"circles no drill drills: milled in passes as any contour",
          "(default), or bored by a helix down to the depth, no turn deeper",
          "than the pen's step, and a level turn there (kopa-host's own",
          "route): the way of boring a hole, where --helix is the way a", "contour's cut enters"},
         {Valued("--bore", OneOf({{"mill", [&] { options.boreHelix = false; }},
                                  {"helix", [&] { options.boreHelix = true; }}},
                                 "--bore takes mill or helix"))}},
        // Holding tabs.
        {"--tabs N",
         {"leave N holding tabs (1 to 99) on every closed outline, spaced",
          "evenly along it, so the part stays in the stock (kopa-host's", "own route)"},
         {Valued("--tabs",
                 [&](const Value& text) -> Refusal {
                     // The lowest count is 1, which leaves 0 free to mean that --tabs was not
                     // given; ParseHostOptions tests the count that way.
                     const std::optional<int> count = ParseWhole(text.value_or(""), 1, 99);
                     if (!count) return "--tabs needs a number of tabs from 1 to 99";
                     options.tabs.count = *count;
                     return std::nullopt;
                 })}},
        {"--tab-layer NAME",
         {"tabs where the layer NAME marks them: a POINT on a closed",
          "contour, or a short line across it (the layer is never cut); a",
          "contour without marks takes --tabs or --tab-spacing if given,",
          "else none (kopa-host's own route)"},
         {Valued("--tab-layer",
                 [&](const Value& text) -> Refusal {
                     // An empty name is refused because an empty `layer` means "no marks" in the
                     // checks of ParseHostOptions.
                     if (!text || text->empty()) return "--tab-layer needs a layer name";
                     options.tabs.layer = *text;
                     return std::nullopt;
                 })}},
        {"--tab-spacing MM",
         {"instead of --tabs: as many tabs as keep them at most MM apart"},
         {Valued("--tab-spacing",
                 NumberOption("--tab-spacing needs a distance above 0 in millimetres", true,
                              [&](double value) { options.tabs.spacing = value; }))}},
        {"--tab-width MM",
         {"a tab's length along the part's wall (default 5)"},
         {Valued("--tab-width",
                 NumberOption("--tab-width needs a length above 0 in millimetres", true,
                              [&](double value) {
                                  options.tabs.width = value;
                                  // Remembers which switch shaped the tabs, so that
                                  // ParseHostOptions can name it when no option asks for tabs at
                                  // all. With several of them the one that ran last is named.
                                  options.tabDetail = "--tab-width";
                              }))}},
        {"--tab-height MM",
         {"a tab's height above the depth of its contour (default: the",
          "smaller of 1.5 and a third of the contour's depth); the tool",
          "stays at its top along the tab's width plus the tool's",
          "diameter (section n2 of the pen) on every pass below it"},
         {Valued("--tab-height",
                 NumberOption("--tab-height needs a height above 0 in millimetres", true,
                              [&](double value) {
                                  options.tabs.height = value;
                                  options.tabDetail = "--tab-height";
                              }))}},
        {"--tabs-on-holes",
         {"tabs on the holes inside an outline too (default: outlines only)"},
         {Flag("--tabs-on-holes",
               [&] {
                   // Also a detail of tabs and no request for them: without --tabs, --tab-spacing
                   // or --tab-layer it is refused later.
                   options.tabs.onHoles = true;
                   options.tabDetail = "--tabs-on-holes";
               })}},
        // Safe entry: ramps and helices instead of plunges.
        {"--ramp DEGREES",
         {"every pass enters by ramping down along the contour at this angle",
          "from the horizontal (above 0, below 90; e.g. 3), back and forth",
          "where the contour is short, at the plunge's feed (section n4);",
          "kopa-host's own route writes the program"},
         {Valued("--ramp",
                 NumberOption("--ramp needs an angle in degrees above 0 and below 90", true,
                              [&](double value) {
                                  // Only "above 0" has been checked at this point;
                                  // ParseHostOptions refuses 90 degrees and more.
                                  options.entry.angleDegrees = value;
                                  // Records that an entry other than a plunge was asked for.
                                  // ParseHostOptions answers it by choosing the own route and by
                                  // refusing a converter given with --kopa.
                                  options.safeEntry = true;
                              }))}},
        {"--ramp-length MM",
         {"the same ramps, one pass's step descended along this length"},
         {Valued("--ramp-length",
                 NumberOption("--ramp-length needs a length above 0, in millimetres", true,
                              [&](double value) {
                                  // Kept apart from the angle because the two describe the same
                                  // slope: ParseHostOptions refuses the pair, which it could not
                                  // see if one were turned into the other here.
                                  options.entry.lengthPerStep = value;
                                  options.safeEntry = true;
                              }))}},
        {"--helix",
         {"closed contours enter by a helix in the waste (inside a hole,",
          "outside an outline) at the ramp's slope (default 3 degrees), its",
          "diameter from the tool's down to its radius; where none fits,",
          "by the ramp along the contour, said. The entry move: --bore",
          "helix is the way of boring a hole"},
         {Flag("--helix",
               [&] {
                   // May stand together with --ramp or --ramp-length, which then give the helix
                   // its slope; only those two exclude each other.
                   options.entry.helix = true;
                   options.safeEntry = true;
               })}},
        {"--tab-ramp",
         {"the descent after every holding tab ramps along the cut at the",
          "ramp's slope (default 3 degrees) instead of going straight down;",
          "implied by --ramp, --ramp-length and --helix"},
         {Flag("--tab-ramp", [&] { options.tabRamp = true; })}},
        {"--max-plunge MM",
         {"with --ramp or --helix, how far a feed move may go straight down",
          "into uncut material before the ramp (default 0)"},
         {Valued("--max-plunge", LengthOption("--max-plunge",
                                              [&](double length) -> Refusal {
                                                  // Does not set `safeEntry`, since it limits an entry
                                                  // but chooses none. Given without an entry, a value
                                                  // other than 0 is refused in ParseHostOptions.
                                                  options.entry.maxPlunge = length;
                                                  return std::nullopt;
                                              }))}},
        {"--note-size MM",
         {"character size of kopa's notes (default: from the drawing)"},
         {Valued("--note-size", LengthOption("--note-size",
                                             [&](double length) -> Refusal {
                                                 // LengthOption lets 0 through, so this setter adds
                                                 // the stricter rule with a sentence of its own.
                                                 if (length == 0)
                                                     return "--note-size needs a length above 0";
                                                 options.noteSize = length;
                                                 return std::nullopt;
                                             }))}},
        {"--max-digits N",
         {"most digits a word of the program may have, sign, decimal",
          "point and leading zeros not counted (default 8): a drawing",
          "that would give a longer X, Y, Z, I or J word is refused"},
         {MaxDigitsOption(options.maxDigits)}},
        {"--circles cut|skip",
         {"full circles cut as two half arcs (default), or handed over as",
          "the host's full circles, which kopa does not cut"},
         {Valued("--circles", OneOf({{"cut", [&] { mapping.cutCircles = true; }},
                                     {"skip", [&] { mapping.cutCircles = false; }}},
                                    "--circles takes cut or skip"))}},
        {"--curve-tolerance MM",
         {"how far the lines and arcs written for ellipses, splines and",
          "flat bulges may lie from the curve (default 0.01)"},
         {Valued("--curve-tolerance",
                 [&](const Value& text) -> Refusal {
                     const auto length = text ? ParseLength(*text) : std::nullopt;
                     // Does the whole check itself instead of using LengthOption, so that a
                     // missing value, a negative one and 0 all get the same refusal. A tolerance
                     // of 0 would leave no room for lines and arcs beside a true curve.
                     if (!length || !(*length > 0))
                         return "--curve-tolerance needs a length above 0";
                     options.curveTolerance = *length;
                     return std::nullopt;
                 })}},
        {"--keep-duplicates",
         {"keep repeated and zero-length elements (default: left out)"},
         {Flag("--keep-duplicates", [&] { path.keepDuplicates = true; })}},
        // Outlines of drawings made of crossing lines.
        {"--outlines",
         {"cut each figure's outer boundary and the closed contours inside",
          "it that do not touch it; lines inside it that meet it are left",
          "out (default: the lines as drawn; with a tool beside the line,",
          "the figures whose lines cross, touch or meet in T's by outlines)"},
         {Flag("--outlines", [&] { path.outlines = true; })}},
        // Leads, overcut and entry points.
        {"--lead-in R, --lead-out R",
         {"enter and leave every closed contour on an arc of radius R",
          "tangent to it, in the waste: outside an outline, inside a hole;",
          "where it has no room, a smaller or a straight one or none, said",
          "with its place (open contours: none)"},
         {Valued("--lead-in", LengthOption("--lead-in",
                                           [&](double length) -> Refusal {
                                               // A radius of 0 is accepted. Both leads have their
                                               // own field, so either can be given without the
                                               // other, while --lead sets the shape for both.
                                               path.leads.leadIn = length;
                                               return std::nullopt;
                                           })),
          Valued("--lead-out", LengthOption("--lead-out",
                                            [&](double length) -> Refusal {
                                                path.leads.leadOut = length;
                                                return std::nullopt;
                                            }))}},
        {"--lead arc|line",
         {"the leads as tangent arcs (default), or as lines of length R",
          "that meet the wall at 45 degrees"},
         {Valued("--lead", OneOf({{"arc", [&] { path.leads.shape = LeadShape::Arc; }},
                                  {"line", [&] { path.leads.shape = LeadShape::Line; }}},
                                 "--lead takes arc or line"))}},
        {"--overcut L",
         {"cut on L mm past the entry of every closed contour, so that no",
          "step is left where the cut closes"},
         {Valued("--overcut", LengthOption("--overcut",
                                           [&](double length) -> Refusal {
                                               path.leads.overcut = length;
                                               return std::nullopt;
                                           }))}},
        {"--entry-point nearest|corner|edge",
         {"enter every closed contour at its point nearest to the tool",
          "(default), at the corner of the part nearest to it (a sharp one",
          "at its point, a rounded one in the middle of its arc), or in the",
          "middle of its longest line; a contour without one: its nearest", "point"},
         {Valued("--entry-point",
                 OneOf({{"nearest", [&] { path.leads.entry = EntryRule::Nearest; }},
                        {"corner", [&] { path.leads.entry = EntryRule::Corner; }},
                        {"edge", [&] { path.leads.entry = EntryRule::Edge; }}},
                       "--entry-point takes nearest, corner or edge"))}},
        {"--order nearest|drawing",
         {"cut the contours in a short tour, those inside another first",
          "(default), or in the drawing's order"},
         {Valued("--order", OneOf({{"nearest", [&] { path.order = CutOrder::Nearest; }},
                                   {"drawing", [&] { path.order = CutOrder::Drawing; }}},
                                  "--order takes nearest or drawing"))}},
        {"--direction climb|conventional|drawing",
         {"closed contours climb-milled (default: outlines clockwise,",
          "holes counter-clockwise; with a tool diameter the wall on the",
          "tool's right, so outside clockwise and inside counter-",
          "clockwise), conventional the reverse, or as drawn; these",
          "senses assume the spindle turning clockwise (M03)"},
         {Valued("--direction",
                 OneOf({{"climb", [&] { path.direction = CutDirection::Climb; }},
                        {"conventional", [&] { path.direction = CutDirection::Conventional; }},
                        {"drawing", [&] { path.direction = CutDirection::Drawing; }}},
                       "--direction takes climb, conventional or drawing"))}},
        // The tool's side of the contours.
        {"--tool-diameter MM",
         {"the cutter's diameter, for every pen: its centre runs beside",
          "the drawn contours, on the side --side gives (default: the",
          "pen's section n2 of the machining information file, else on", "the drawn line)"},
         {Valued("--tool-diameter", LengthOption("--tool-diameter",
                                                 [&](double length) -> Refusal {
                                                     // Refuses 0 so that a diameter that is present is a
                                                     // real one. The field stays empty without the
                                                     // option, which is how ParseHostOptions knows
                                                     // whether it has a radius to compare with the
                                                     // allowance.
                                                     if (length == 0)
                                                         return "--tool-diameter needs a length "
                                                                "above 0";
                                                     path.toolSide.toolDiameter = length;
                                                     return std::nullopt;
                                                 }))}},
        {"--side auto|outside|inside|on",
         {"where the tool cuts closed contours: auto (default) outlines",
          "outside and holes inside, by their nesting; outside; inside;",
          "or on the line, both walls (a slot). Open contours are cut", "on their line"},
         {Valued("--side", OneOf({{"auto", [&] { path.toolSide.side = ToolSide::Auto; }},
                                  {"outside", [&] { path.toolSide.side = ToolSide::Outside; }},
                                  {"inside", [&] { path.toolSide.side = ToolSide::Inside; }},
                                  {"on", [&] { path.toolSide.side = ToolSide::On; }}},
                                 "--side takes auto, outside, inside or on"))}},
        {"--allowance MM",
         {"material left on the walls (default 0): the part larger, the",
          "holes smaller; negative removes more"},
         {Valued("--allowance",
                 [&](const Value& text) -> Refusal {
                     // Read as a plain decimal number and not as a length, because a negative
                     // allowance is meant to be possible. How far below 0 it may go depends on the
                     // tool, so ParseHostOptions checks that once both are known.
                     const auto value = text ? ParseDecimalNumber(*text) : std::nullopt;
                     if (!value)
                         return "--allowance needs a length in millimetres, a decimal "
                                "number";
                     path.toolSide.allowance = *value;
                     // The stored number cannot show whether the option was given, since
                     // "--allowance 0" equals the default. This flag can, and the check against
                     // --side on uses it.
                     allowanceGiven = true;
                     return std::nullopt;
                 })}},
        {"--svg FILE, --png FILE",
         {"draw the drawing, kopa's break circles and the NC path"},
         {Valued("--svg", TextOption("--svg", options.svgFile)),
          Valued("--png", TextOption("--png", options.pngFile))}},
        {"--kopa PROGRAM",
         {"run this converter program (default: the converter built", "into kopa-host)"},
         {Valued("--kopa", TextOption("--kopa", options.converter))}},
        {"--console-encoding NAME",
         {"the terminal's encoding (default: from the locale)"},
         {Valued("--console-encoding",
                 [&](const Value& text) -> Refusal {
                     // Comes first because the conversion checks below read the value through
                     // c_str().
                     if (!text || text->empty()) return "--console-encoding needs a value";
                     // Both ways the terminal is written: kopa-host's UTF-8 texts and kopa's
                     // Shift-JIS console.
                     if (!CanConvert("UTF-8", text->c_str()) ||
                         !CanConvert(kShiftJisEncoding, text->c_str())) {
                         return "--console-encoding " + *text + ": iconv knows no such encoding";
                     }
                     options.consoleEncoding = *text;
                     return std::nullopt;
                 })}},
        {"--exchange-only",
         {"write jwc_temp.txt into the working folder and stop"},
         {Flag("--exchange-only", [&] { options.exchangeOnly = true; })}},
        {"--keep-exchange",
         {"run kopa in the working folder itself: jwc_temp.txt stays",
          "there with what kopa wrote back (so do kopa.$$2 and", "kopa_tmp.$$$ under kopa's -T)"},
         {Flag("--keep-exchange", [&] { options.keepExchange = true; })}},
        {"--allow-text-paths",
         {"let the drawing's _OUT= and _CFG= texts name files outside", "the working folder"},
         {Flag("--allow-text-paths", [&] { options.allowTextPaths = true; })}},
        // Machine profiles.
        {"--machine NAME|FILE",
         {"the machine profile: grbl, linuxcnc, mach3, fanuc, laser,",
          "plasma, or a profile file; kopa gets its file and its switches,",
          "and every colour is pen 1 unless --colour-pen or --pen-from", "says otherwise"},
         {Valued("--machine", TextOption("--machine", options.machineProfile))}},
        {"--list-machines",
         {"list the machine profiles and their files; then stop"},
         {Flag("--list-machines", [&] { options.listMachines = true; })}},
        {"--help, --version",
         {},
         {HelpOption("--help", options.standard), HelpOption("-h", options.standard),
          VersionOption(options.standard)}},
    };
    // The machining time's machine.
    const std::vector<UsageRow> motion = MachineMotionRows(options.machine);
    // The motion rows go in before the last row, which keeps --help and --version at the end of
    // the usage. A row added after those two in the table would end up behind the motion rows in
    // their place.
    table.rows.insert(table.rows.end() - 1, motion.begin(), motion.end());
    // Takes an argument that is no option, which is the drawing's name. The field itself shows
    // whether one was already given, and the refusal names both, as the second is easily a
    // converter switch or output name that lacks its "--".
    table.operand = [&](const std::string& argument) -> Refusal {
        if (!options.drawing.empty()) {
            return "one drawing at a time (" + options.drawing + " and " + argument +
                   "); kopa's switches go after --";
        }
        options.drawing = argument;
        return std::nullopt;
    };
    return table;
}

}  // namespace

std::string HostUsage() {
    // The table needs objects for its actions to refer to, even though printing runs none of them.
    // These two are never read and end with the function.
    HostOptions unused;
    bool allowanceGiven = false;
    return kUsageHead + UsageRows(HostOptionTable(unused, allowanceGiven)) + kUsageTail;
}

// Gives back a refusal, or nothing when the command line is accepted. The options are filled while
// parsing goes on, so after a refusal they may be set in part and must not be used.
std::optional<std::string> ParseHostOptions(const std::vector<std::string>& arguments,
                                            HostOptions& options) {
    // Everything after the first -- is the converter's, untouched.
    const auto mark = std::find(arguments.begin(), arguments.end(), "--");
    // With "a.dxf --depth 3 -- -Z out.nc" the converter gets "-Z" and "out.nc". A second "--" is
    // passed on like any other argument, and without a "--" the list is left as it came.
    if (mark != arguments.end()) options.converterArguments.assign(mark + 1, arguments.end());
    bool allowanceGiven = false;
    // The table gets the arguments before the mark only, so a converter switch can never be taken
    // for one of kopa-host's. With no mark the range reaches to the end.
    if (auto refusal =
            ParseByTable(HostOptionTable(options, allowanceGiven), {arguments.begin(), mark})) {
        return refusal;
    }
    // The tool's side.
    const ToolSideOptions& toolSide = options.path.toolSide;
    // Asks whether the option was given and not for its value, so even "--allowance 0" is refused
    // with --side on.
    if (allowanceGiven && toolSide.side == ToolSide::On) {
        return "--allowance leaves material on a wall, and --side on cuts both: choose one";
    }
    // Radius and allowance together are the distance from the wall to the tool's centre, and it
    // must stay above 0: a tool of 6 mm allows -2.5 (3 - 2.5 = 0.5) but not -3. The check needs
    // --tool-diameter; a diameter found elsewhere is not known at this point.
    if (toolSide.toolDiameter && !(*toolSide.toolDiameter / 2 + toolSide.allowance > 0)) {
        return std::string("--allowance ") + ExchangeNumber(toolSide.allowance) +
               " removes the whole radius of the tool of " +
               ExchangeNumber(*toolSide.toolDiameter) + " mm, or more";
    }
    // Help, version and the list of machines need no drawing. --list does need one, as it lists
    // what the drawing holds.
    if (!options.standard.help && !options.standard.version && !options.listMachines &&
        options.drawing.empty())
        return "no drawing named";
    // Drilled holes are written by kopa-host's own route, which another converter cannot take.
    if (options.drillHoles && !options.converter.empty()) {
        // A converter named with --kopa would have to write the program, but the holes come from
        // the own route. It is refused here rather than at the general check further down so that
        // the sentence names the option the user gave.
        return "--drill-holes and its options write the program in kopa-host, and --kopa " +
               options.converter + " cannot take them: choose one";
    }
    if (options.boreHelix && !options.converter.empty()) {
        return "--bore helix writes the program in kopa-host, and --kopa " + options.converter +
               " cannot take it: choose one";
    }
    // Overrides "--route kopa", since kopa's way has no drilling and no helical bores.
    // `routeChosenBy` keeps the option responsible for later messages; with both given it is
    // --drill-holes.
    if (options.drillHoles || options.boreHelix) {
        options.ownRoute = true;
        options.routeChosenBy = options.drillHoles ? "--drill-holes" : "--bore helix";
    }
    // Holding tabs take kopa-host's own route.
    if (options.tabs.count > 0 && options.tabs.spacing) {
        // Both settle how many tabs an outline gets. --tab-layer may join either of them, because
        // they then serve the contours without marks.
        return "--tabs gives the number of tabs, --tab-spacing their distance: choose one";
    }
    if (options.tabs.count > 0 || options.tabs.spacing || !options.tabs.layer.empty()) {
        // Replaces a name set by the holes above, so with --drill-holes and --tabs the route
        // counts as chosen by --tabs. Among the tab options the count comes first, then the
        // spacing, and the layer is named when it stands alone.
        options.routeChosenBy = options.tabs.count > 0 ? "--tabs"
                                : options.tabs.spacing ? "--tab-spacing"
                                                       : "--tab-layer";
        // A tab as high as the cut stands the whole depth: the part would never be cut free.
        if (options.tabs.height && options.depth && *options.tabs.height >= *options.depth) {
            // Reached when height and depth are both on the command line and the height is not
            // below the depth: 3 with --depth 3 is refused, 2.9 is not. Depths from notes in the
            // drawing are not known yet and are not compared.
            std::string refusal = "--tab-height ";
            refusal.append(ExchangeNumber(*options.tabs.height));
            refusal.append(" reaches the depth ");
            refusal.append(ExchangeNumber(*options.depth));
            refusal.append(" of the cut: the tabs would stand its whole height and the part ");
            refusal.append("never be cut free; give a height below the depth");
            return refusal;
        }
        // Uses the name chosen just above, so the sentence points to the tab option that conflicts
        // with --kopa.
        if (!options.converter.empty()) {
            return options.routeChosenBy + " is cut by kopa-host's own route, and --kopa " +
                   options.converter + " cannot take it: choose one";
        }
        options.ownRoute = true;
    } else if (!options.tabDetail.empty()) {
        // No option asked for tabs, yet one of --tab-width, --tab-height or --tabs-on-holes was
        // given. Ignoring it silently would give a program without the tabs the user seems to
        // expect.
        return options.tabDetail +
               " shapes the holding tabs: give --tabs, --tab-spacing or --tab-layer";
    }
    // Safe entry: written by the own route.
    if (options.entry.angleDegrees && !(*options.entry.angleDegrees < 90)) {
        // NumberOption has already refused 0 and below, so just the upper limit is left: 89.9
        // passes and 90, which would be a plunge, does not.
        return "--ramp needs an angle in degrees above 0 and below 90";
    }
    // Both fix the slope of the same ramp and could contradict each other, so neither is given
    // precedence.
    if (options.entry.angleDegrees && options.entry.lengthPerStep) {
        return "--ramp gives the ramp's angle and --ramp-length its length: choose one";
    }
    if (options.tabRamp) {
        // The opposite of the condition that accepts tabs above: no count, no spacing and no layer
        // of marks.
        if (options.tabs.count == 0 && !options.tabs.spacing && options.tabs.layer.empty()) {
            return "--tab-ramp ramps the descents after holding tabs: give --tabs, --tab-spacing "
                   "or --tab-layer";
        }
        // With a ramp or a helix every descent after a tab ramps already.
        if (!options.safeEntry) {
            // Set only when no ramp or helix was asked for: the contours are then entered as
            // before and just the descents after tabs ramp. `safeEntry` follows, so this case goes
            // through the same converter and route checks below.
            options.entry.afterTabsOnly = true;
            options.safeEntry = true;
        }
    }
    // Compares with the default of 0, so "--max-plunge 0" without an entry passes, as it changes
    // nothing. The check has to follow the --tab-ramp block, which may still set `safeEntry`.
    if (options.entry.maxPlunge != 0 && !options.safeEntry) {
        return "--max-plunge limits the entries of --ramp, --ramp-length or --helix: give one";
    }
    if (options.safeEntry) {
        if (!options.converter.empty()) {
            // Says in one sentence for all entries that the own route is needed, before `ownRoute`
            // is set and the general check below would blame --route own.
            return "--ramp, --ramp-length and --helix write the program in kopa-host, and --kopa " +
                   options.converter + " cannot take them: choose one";
        }
        // Names an entry option only when nothing has chosen the own route so far, so the name
        // given by tabs or holes stays. This test must come before `ownRoute` is set below.
        if (!options.ownRoute) {
            // The slope is named before the helix, so "--ramp 3 --helix" counts as --ramp. When
            // none of the three is set, --tab-ramp alone can have brought the run to this point.
            options.routeChosenBy = options.entry.angleDegrees    ? "--ramp"
                                    : options.entry.lengthPerStep ? "--ramp-length"
                                    : options.entry.helix         ? "--helix"
                                                                  : "--tab-ramp";
        }
        options.ownRoute = true;
    }
    // kopa-host's own route writes the program itself: another converter program cannot.
    if (options.ownRoute && !options.converter.empty()) {
        // Holes, tabs and entries have returned their own refusals by now, so what remains is an
        // own route asked for with --route own, and the sentence can name that option.
        return "--route own writes the program in kopa-host, and --kopa " + options.converter +
               " cannot take it: choose one";
    }
    // A machine profile brings its own machining information file, so a second one among the
    // converter's arguments would leave two to choose from. Without --machine those arguments are
    // not examined.
    if (!options.machineProfile.empty()) {
        const std::vector<std::string>& converter = options.converterArguments;
        // Leaves out the last argument, which is the output name and no switch. Adding 1 to the
        // index, rather than taking 1 from the size, also keeps an empty list from wrapping round
        // to a huge count.
        for (std::size_t i = 0; i + 1 < converter.size(); ++i) {
            if (ConfigSwitchName(converter[i])) {
                return "--machine names the machining information file, and " + converter[i] +
                       " a second one: give one of them";
            }
        }
    }
    // One check covers --pen-from layer and --layer-pen, because the latter sets `penFromLayer`
    // too. "--pen-from colour" with --colour-pen passes, as both go by colour.
    if (options.mapping.penFromLayer && !options.mapping.colourPens.empty()) {
        return "--colour-pen gives pens by colour, --pen-from layer and --layer-pen by layer: "
               "choose one";
    }
    // Nothing was refused: the options agree with one another, and `ownRoute` is final as far as
    // the command line decides it.
    return std::nullopt;
}

}  // namespace kopa::tools
