#include "kopa_host/host/host_options.h"

#include "text/text_encoding.h"

namespace kopa::tools {

const char* const kHostUsage =
    "usage: kopa-host DRAWING.dxf [OPTIONS] [-- KOPA-SWITCHES... OUTPUT.nc]\n"
    "\n"
    "Plays the CAD host's part for a DXF drawing: writes the exchange file jwc_temp.txt,\n"
    "runs kopa on it with everything after --, shows its console in the terminal's encoding\n"
    "and reports what kopa wrote back. Without --, kopa writes DRAWING.nc. kopa runs in a\n"
    "private folder of its own: the working folder gets the program and the pictures, and\n"
    "nothing else there is written over.\n"
    "\n"
    "  --units mm|cm|m|inch|foot\n"
    "                          the drawing's unit of length, over its $INSUNITS (default:\n"
    "                          $INSUNITS, else millimetres); the program is in millimetres\n"
    "  --origin X,Y            the program origin (default 0,0)\n"
    "  --start X,Y             where the path starts (default: the origin)\n"
    "  --note X,Y              where kopa puts its notes (default: below the drawing)\n"
    "  --pen-from colour|layer the pen from the colour number 1 to 9 (default), or from the\n"
    "                          layer: a layer named 1 to 9, or one given with --layer-pen\n"
    "  --layer-pen LAYER=PEN   the pen of a layer (may be repeated)\n"
    "  --colour-pen COLOUR=PEN the pen of a colour number 1 to 255 (may be repeated), also of\n"
    "                          colour 7 and of colours given by the layer\n"
    "  --layers A,B            hand over only the figures and texts of these layers\n"
    "  --colours 1,3           hand over only the figures and texts of these colours\n"
    "  --list                  list the drawing's layers and colours with their figures,\n"
    "                          lengths and texts, the layers' states (off, frozen, locked),\n"
    "                          and what is left out; then stop\n"
    "  --take-hidden           take the figures and texts on layers that are off or frozen,\n"
    "                          and the invisible ones (default: left out and reported;\n"
    "                          locked layers are taken)\n"
    "  --line-type NAME=cutting|rapid\n"
    "                          what a line type stands for (may be repeated); by default\n"
    "                          continuous lines cut and dashed or dotted ones are rapid moves\n"
    "  --depth-layer NAME      the layer of the depth notes \"start height,depth\" (DEPTH)\n"
    "  --depth-snap MM         a depth note this close to its contour, or to the centre of\n"
    "                          one of its arcs, belongs to it (default 0.01)\n"
    "  --note-size MM          character size of kopa's notes (default: from the drawing)\n"
    "  --max-digits N          most digits a word of the program may have, sign, decimal\n"
    "                          point and leading zeros not counted (default 8): a drawing\n"
    "                          that would give a longer X, Y, Z, I or J word is refused\n"
    "  --circles cut|skip      full circles cut as two half arcs (default), or handed over as\n"
    "                          the host's full circles, which kopa does not cut\n"
    "  --curve-tolerance MM    how far the lines and arcs written for ellipses, splines and\n"
    "                          flat bulges may lie from the curve (default 0.01)\n"
    "  --keep-duplicates       keep repeated and zero-length elements (default: left out)\n"
    "  --order nearest|drawing cut the contours in a short tour, those inside another first\n"
    "                          (default), or in the drawing's order\n"
    "  --direction climb|conventional|drawing\n"
    "                          closed contours climb-milled (default: outlines clockwise,\n"
    "                          holes counter-clockwise), conventional, or as drawn\n"
    "  --svg FILE, --png FILE  draw the drawing, kopa's break circles and the NC path\n"
    "  --kopa PROGRAM          run this converter program (default: the converter built\n"
    "                          into kopa-host)\n"
    "  --console-encoding NAME the terminal's encoding (default: from the locale)\n"
    "  --exchange-only         write jwc_temp.txt into the working folder and stop\n"
    "  --keep-exchange         run kopa in the working folder itself: jwc_temp.txt stays\n"
    "                          there with what kopa wrote back (so do kopa.$$2 and\n"
    "                          kopa_tmp.$$$ under kopa's -T)\n"
    "  --allow-text-paths      let the drawing's _OUT= and _CFG= texts name files outside\n"
    "                          the working folder\n"
    "  --help, --version\n"
    "\n"
    "Numbers are decimal, with an optional exponent (1e3). Points (--origin, --start,\n"
    "--note) and the drawing's depth notes are in the drawing's units; lengths of the cut\n"
    "(--depth-snap, --curve-tolerance, --note-size) are millimetres.\n"
    "\n"
    "Exit status: kopa's (0 complete, 1 the path broke off, else its error number), but 1\n"
    "for a complete program of a drawing with ends that almost meet; 64 for a wrong command\n"
    "line, 65 for a drawing that cannot be read or handed over (among them a block defined\n"
    "twice or inserting itself, blocks nested over 1000 levels deep, inserts placing over\n"
    "100000 items), 66 when there is nothing to cut (no figures, or all left out) or figures\n"
    "could not be taken (no program is written then), 73 when a file cannot be written, 77\n"
    "when a file would be written over an input or another output, or where a text of the\n"
    "drawing must not choose (nothing is written then), 78 when the machining information\n"
    "file lacks texts the run needs or a colour or layer gives no pen, 70 for an internal\n"
    "error of kopa-host, 127 when kopa cannot be started.\n";

namespace {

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
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t comma; (comma = text.find(',', begin)) != std::string::npos;
         begin = comma + 1) {
        parts.push_back(text.substr(begin, comma - begin));
    }
    parts.push_back(text.substr(begin));
    return parts;
}

// --layers, --colours, --colour-pen and --list: nothing when the argument is none of them,
// else an error text or nothing.
std::optional<std::optional<std::string>> ParseSelectionOption(
    const std::vector<std::string>& arguments, std::size_t& i, HostOptions& options) {
    const std::string& argument = arguments[i];
    const std::optional<std::string> accepted;
    if (argument == "--list") {
        options.list = true;
        return accepted;
    }
    if (argument == "--layers") {
        const std::optional<std::string> text = OptionValue(arguments, i);
        for (const std::string& layer : SplitAtCommas(text.value_or(""))) {
            if (layer.empty()) return "--layers needs layer names, separated by commas";
            options.selection.layers.insert(UpperCase(layer));
        }
        return accepted;
    }
    if (argument == "--colours" || argument == "--colors") {
        const std::optional<std::string> text = OptionValue(arguments, i);
        for (const std::string& colour : SplitAtCommas(text.value_or(""))) {
            const std::optional<int> number = ParseWhole(colour, 1, 255);
            if (!number) return argument + " needs colour numbers 1 to 255, separated by commas";
            options.selection.colours.insert(*number);
        }
        return accepted;
    }
    if (argument == "--colour-pen" || argument == "--color-pen") {
        const std::string text = OptionValue(arguments, i).value_or("");
        const std::size_t equals = text.find('=');
        const std::optional<int> colour =
            equals != std::string::npos ? ParseWhole(text.substr(0, equals), 1, 255) : std::nullopt;
        const std::optional<int> pen =
            equals != std::string::npos ? ParseWhole(text.substr(equals + 1), 1, 9) : std::nullopt;
        if (!colour || !pen) {
            return argument + " needs COLOUR=PEN with a colour from 1 to 255 and a pen from 1 to 9";
        }
        options.mapping.colourPens[*colour] = *pen;
        return accepted;
    }
    return std::nullopt;
}

std::optional<double> ParseLength(const std::string& text) {
    const auto value = ParseDecimalNumber(text);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> ParseHostOptions(const std::vector<std::string>& arguments,
                                            HostOptions& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            options.converterArguments.assign(arguments.begin() + static_cast<long>(i) + 1,
                                              arguments.end());
            break;
        }
        auto value = [&] { return OptionValue(arguments, i); };
        if (ReadStandardOption(argument, options.standard)) {
            continue;
        } else if (const auto selection = ParseSelectionOption(arguments, i, options)) {
            if (*selection) return *selection;
        } else if (argument == "--origin" || argument == "--start" || argument == "--note") {
            auto text = value();
            auto point = text ? ParsePoint(*text) : std::nullopt;
            if (!point) return argument + " needs a point X,Y of two decimal numbers";
            if (argument == "--origin") options.origin = *point;
            if (argument == "--start") options.start = *point;
            if (argument == "--note") options.note = *point;
        } else if (argument == "--pen-from") {
            auto text = value();
            if (text == "colour" || text == "color") {
                options.mapping.penFromLayer = false;
            } else if (text == "layer") {
                options.mapping.penFromLayer = true;
            } else {
                return "--pen-from takes colour or layer";
            }
        } else if (argument == "--layer-pen") {
            auto text = value();
            const std::size_t equals = text ? text->rfind('=') : std::string::npos;
            const std::string pen = equals != std::string::npos ? text->substr(equals + 1) : "";
            if (equals == std::string::npos || equals == 0 || pen.size() != 1 || pen[0] < '1' ||
                pen[0] > '9') {
                return "--layer-pen needs LAYER=PEN with a pen from 1 to 9";
            }
            options.mapping.layerPens[UpperCase(text->substr(0, equals))] = pen[0] - '0';
            options.mapping.penFromLayer = true;
        } else if (argument == "--line-type") {
            auto text = value();
            const std::size_t equals = text ? text->rfind('=') : std::string::npos;
            const std::string role = equals != std::string::npos ? text->substr(equals + 1) : "";
            if (equals == std::string::npos || equals == 0 ||
                (role != "cutting" && role != "rapid")) {
                return "--line-type needs NAME=cutting or NAME=rapid";
            }
            options.mapping.lineTypeRoles[UpperCase(text->substr(0, equals))] =
                role == "cutting" ? PathRole::Cutting : PathRole::Rapid;
        } else if (argument == "--depth-layer") {
            auto text = value();
            if (!text || text->empty()) return "--depth-layer needs a layer name";
            options.mapping.depthLayer = *text;
        } else if (argument == "--depth-snap" || argument == "--note-size") {
            auto text = value();
            auto length = text ? ParseLength(*text) : std::nullopt;
            if (!length) return argument + " needs a length in millimetres, a decimal number";
            if (argument == "--depth-snap") options.path.noteReach = *length;
            if (argument == "--note-size") {
                if (*length == 0) return "--note-size needs a length above 0";
                options.noteSize = *length;
            }
        } else if (argument == "--svg" || argument == "--png" || argument == "--kopa" ||
                   argument == "--console-encoding") {
            auto text = value();
            if (!text || text->empty()) return argument + " needs a value";
            if (argument == "--svg") options.svgFile = *text;
            if (argument == "--png") options.pngFile = *text;
            if (argument == "--kopa") options.converter = *text;
            if (argument == "--console-encoding") {
                // Both ways the terminal is written: kopa-host's UTF-8 texts and kopa's
                // Shift-JIS console.
                if (!CanConvert("UTF-8", text->c_str()) ||
                    !CanConvert(kShiftJisEncoding, text->c_str())) {
                    return "--console-encoding " + *text + ": iconv knows no such encoding";
                }
                options.consoleEncoding = *text;
            }
        } else if (argument == "--units") {
            auto text = value();
            if (!text || !UnitOption(*text)) return "--units takes mm, cm, m, inch or foot";
            options.units = *text;
        } else if (argument == "--max-digits") {
            const std::optional<int> digits = ParseMaxDigits(value());
            if (!digits) return kMaxDigitsRefusal;
            options.maxDigits = *digits;
        } else if (argument == "--circles") {
            auto text = value();
            if (text != "cut" && text != "skip") return "--circles takes cut or skip";
            options.mapping.cutCircles = text == "cut";
        } else if (argument == "--curve-tolerance") {
            auto text = value();
            auto length = text ? ParseLength(*text) : std::nullopt;
            if (!length || !(*length > 0)) return "--curve-tolerance needs a length above 0";
            options.curveTolerance = *length;
        } else if (argument == "--keep-duplicates") {
            options.path.keepDuplicates = true;
        } else if (argument == "--order") {
            auto text = value();
            if (text != "nearest" && text != "drawing") return "--order takes nearest or drawing";
            options.path.order = text == "nearest" ? CutOrder::Nearest : CutOrder::Drawing;
        } else if (argument == "--direction") {
            auto text = value();
            if (text == "climb") {
                options.path.direction = CutDirection::Climb;
            } else if (text == "conventional") {
                options.path.direction = CutDirection::Conventional;
            } else if (text == "drawing") {
                options.path.direction = CutDirection::Drawing;
            } else {
                return "--direction takes climb, conventional or drawing";
            }
        } else if (argument == "--exchange-only") {
            options.exchangeOnly = true;
        } else if (argument == "--keep-exchange") {
            options.keepExchange = true;
        } else if (argument == "--allow-text-paths") {
            options.allowTextPaths = true;
        } else if (argument == "--take-hidden") {
            options.takeHidden = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + argument;
        } else if (options.drawing.empty()) {
            options.drawing = argument;
        } else {
            return "one drawing at a time (" + options.drawing + " and " + argument +
                   "); kopa's switches go after --";
        }
    }
    if (!options.standard.help && !options.standard.version && options.drawing.empty())
        return "no drawing named";
    if (options.mapping.penFromLayer && !options.mapping.colourPens.empty()) {
        return "--colour-pen gives pens by colour, --pen-from layer and --layer-pen by layer: "
               "choose one";
    }
    return std::nullopt;
}

}  // namespace kopa::tools
