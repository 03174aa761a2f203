/*
 * Turns a command line into one run over an NC program: the program is read, its lengths and
 * machining time printed, its path drawn if a picture is named, and its moves checked on request.
 * A table of options binds every option to a field of one options object, and the same table
 * yields the usage text, so parsing and help stay in step. The run refuses bad arguments and
 * endangered files before it reads the program. Results go to the output stream, problems and
 * refusals to the error stream, and the return value is the exit status.
 */
#include "kopa_view/view_run.h"

#include <cstdio>
#include <optional>

#include "cli/command_line.h"
#include "cli/machine_motion_options.h"
#include "cli/option_table.h"
#include "files/output_safety.h"
#include "files/whole_file.h"
#include "machines/machine_dialect.h"
#include "machines/profile_dialect_line.h"
#include "nc_read/machining_time.h"
#include "nc_read/move_list.h"
#include "nc_read/nc_check.h"
#include "nc_read/nc_program.h"
#include "nc_read/plunge_check.h"
#include "nc_read/tab_check.h"
#include "pictures/nc_picture.h"
#include "pictures/picture.h"
#include "pictures/picture_files.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// Returned only with --check; without it problems are printed and the status stays 0.
constexpr int kStatusProblems = 1;
// Also the status for a program that cannot be read, a picture that cannot be written and PNG
// output that is unavailable.
constexpr int kStatusUsage = 2;

// The synopsis is written by hand, while the rows below it come from ViewOptionTable. A new option
// shows up in the rows by itself but has to be added here too.
constexpr const char* kUsageHead =
    "usage: kopa-view PROGRAM [--thousandths | --decimal] [--svg FILE] [--png FILE]\n"
    "                 [--check] [--arc-tolerance MM] [--max-digits N]\n"
    "                 [--machine NAME | --machine FILE] [--stock-top Z] [--no-height-check]\n"
    "                 [--rapid-rate MM/MIN] [--acceleration MM/S2]\n"
    "                 [--junction-deviation MM]\n"
    "                 [--list-moves] [--tool-diameter MM [--max-plunge MM]]\n"
    "\n"
    "Reads an NC program as kopa writes it, prints its rapid and cutting lengths and an\n"
    "estimate of its machining time, draws it and checks it as a controller would.\n"
    "\n";

// The status numbers are spelled out here, so a change to the constants they describe needs a
// change to this text as well.
constexpr const char* kUsageTail =
    "\n"
    "Exit status: 0 done (with --check: no problem), 1 --check found a problem, 2 a wrong\n"
    "command line or a file that cannot be read or written, 77 a picture would be written\n"
    "over the program or the other picture (nothing is written then), 70 an internal error.\n";

constexpr std::size_t kHelpColumn = 23;

// Filled by the actions of ViewOptionTable, which hold references to its fields. The object
// therefore has to outlive the table built on it.
struct ViewOptions {
    std::string program;
    NumberForm form = NumberForm::Thousandths;
    // Empty means that no such picture is drawn; the same goes for the PNG file.
    std::string svgFile;
    std::string pngFile;
    bool check = false;
    double arcTolerance = kDefaultArcTolerance;
    int maxDigits = kDefaultMaxDigits;
    // The height checks and the controller: the machine's dialect, by name or profile file.
    std::string machineName;
    // Null without --machine; the program is then read by `form` and `maxDigits` instead. The
    // pointer owns nothing: it refers to what TraitsOf returns.
    const DialectTraits* dialect = nullptr;  // the one --machine names
    double stockTop = 0;
    bool noHeightCheck = false;
    // What --machine decides and the command line may not decide too.
    bool formGiven = false;
    // The value alone cannot tell whether the option was used: --max-digits 8 repeats the default,
    // yet clashes with --machine like every other number.
    bool maxDigitsGiven = false;
    bool arcToleranceGiven = false;
    MachineMotion machine;  // for the machining time
    // Drilling cycles, plunges and tabs.
    bool listMoves = false;
    // Empty when not given, and then neither plunges nor tabs are checked.
    std::optional<double> toolDiameter;
    // Empty counts as 0 in the plunge check. It stays optional so that --max-plunge without
    // --tool-diameter can be refused, even when the length given is 0.
    std::optional<double> maxPlunge;
    StandardOptions standard;
};

// A length in millimetres of the command line: more than 0, or 0 or more.
OptionAction Length(const std::string& spelling, bool zeroAllowed, std::optional<double>& length) {
    // The action runs after this function has returned, so the spelling is copied into it, while
    // `length` is a reference to the caller's field and must still exist then.
    return [spelling, zeroAllowed,
            &length](const std::optional<std::string>& text) -> std::optional<std::string> {
        const auto value = text ? ParseDecimalNumber(*text) : std::nullopt;
        // A missing value and text that is no number both end up as an empty `value`, tested first
        // so that it is never dereferenced. A 0 is refused for --tool-diameter and accepted for
        // --max-plunge; -1 is refused for both.
        if (!value || *value < 0 || (*value == 0 && !zeroAllowed)) {
            return spelling + " needs a length in millimetres, a decimal number, " +
                   (zeroAllowed ? "0 or more" : "more than 0");
        }
        length = *value;
        return std::nullopt;
    };
}

// The option, noting on `given` that the command line used it.
TableOption Noted(TableOption option, bool& given) {
    // The old action is moved into the new one before the assignment replaces it, so the wrapper
    // owns the action it calls and nothing refers back to `option`.
    option.action = [action = std::move(option.action),
                     &given](const std::optional<std::string>& value) {
        // Set before the value is looked at, so it is true even if the action then refuses the
        // value.
        given = true;
        return action(value);
    };
    return option;
}

// Refuses a missing value only; whether the file can be read or written shows later in the run.
OptionAction FileName(const std::string& spelling, std::string& file) {
    return
        [spelling, &file](const std::optional<std::string>& value) -> std::optional<std::string> {
            if (!value) return spelling + " needs a file name";
            file = *value;
            return std::nullopt;
        };
}

// The command line's options, for the parse and the usage alike.
OptionTable ViewOptionTable(ViewOptions& options) {
    OptionTable table;
    table.helpColumn = kHelpColumn;
    table.rows = {
        {"--thousandths",
         {"words without a decimal point count thousandths of a millimetre",
          "(the default; words with a point count millimetres)"},
         {Noted(Flag("--thousandths", [&] { options.form = NumberForm::Thousandths; }),
                options.formGiven)}},
        {"--decimal",
         {"every word counts millimetres"},
         {Noted(Flag("--decimal", [&] { options.form = NumberForm::Decimal; }),
                options.formGiven)}},
        {"--svg FILE",
         {"draw the path into an SVG picture"},
         {Valued("--svg", FileName("--svg", options.svgFile))}},
        {"--png FILE",
         {"draw the path into a PNG picture"},
         {Valued("--png", FileName("--png", options.pngFile))}},
        {"--check",
         {"check every arc, every word and block; exit status 1 on a problem"},
         {Flag("--check", [&] { options.check = true; })}},
        {"--arc-tolerance MM",
         {"largest difference between an arc's start and end radius", "(default 0.002)"},
         {Noted(Valued("--arc-tolerance",
                       [&](const std::optional<std::string>& text) -> std::optional<std::string> {
                           // Parsed here and not through Length, because the tolerance has a
                           // default and so is a plain number, not an optional one. 0 is allowed
                           // and asks for equal radii.
                           const auto tolerance = text ? ParseDecimalNumber(*text) : std::nullopt;
                           if (!tolerance || *tolerance < 0) {
                               return "--arc-tolerance needs a length in millimetres, a decimal "
                                      "number, 0 or more";
                           }
                           options.arcTolerance = *tolerance;
                           return std::nullopt;
                       }),
                options.arcToleranceGiven)}},
        {"--max-digits N",
         {"most digits a word may have, sign, decimal point and leading",
          "zeros not counted (default 8)"},
         {Noted(MaxDigitsOption(options.maxDigits), options.maxDigitsGiven)}},
        {"--machine NAME|FILE",
         {"read and check the program as that controller does:", DialectNamesInWords() + ",",
          "or a machine profile file with its ' kopa-host: dialect= line"},
         {Valued("--machine",
                 [&](const std::optional<std::string>& name) -> std::optional<std::string> {
                     // An empty name is refused because an empty `machineName` stands for "no
                     // --machine given" in ParseViewOptions.
                     if (!name || name->empty()) return std::string("--machine needs a name");
                     options.machineName = *name;
                     return std::nullopt;
                 })}},
        {"--stock-top Z",
         {"height of the stock's top (default 0): no rapid move in X/Y", "below it, none into it"},
         {Valued("--stock-top",
                 [&](const std::optional<std::string>& text) -> std::optional<std::string> {
                     // Unlike the lengths, a height may be negative: -2 puts the stock's top 2
                     // below zero.
                     const auto top = text ? ParseDecimalNumber(*text) : std::nullopt;
                     if (!top) return std::string("--stock-top needs a height, a decimal number");
                     options.stockTop = *top;
                     return std::nullopt;
                 })}},
        {"--no-height-check",
         {"leave the tool's heights unchecked: a machine without Z (a",
          "plotter, a laser, a torch), or the heights are not the point"},
         {Flag("--no-height-check", [&] { options.noHeightCheck = true; })}},
        // Drilling cycles, plunges and tabs.
        {"--list-moves",
         {"print every move, one to a line: its line, kind (rapid, feed,",
          "cw, ccw), end X Y Z, an arc's centre, \"cycle\" for the moves", "of a drilling cycle"},
         {Flag("--list-moves", [&] { options.listMoves = true; })}},
        {"--tool-diameter MM",
         {"with --check: the cutter's diameter; report every feed move",
          "that goes down into uncut material more steeply than 45 degrees"},
         {Valued("--tool-diameter", Length("--tool-diameter", false, options.toolDiameter))}},
        {"--max-plunge MM",
         {"with --tool-diameter: the descent into material a feed move", "may make (default 0)"},
         {Valued("--max-plunge", Length("--max-plunge", true, options.maxPlunge))}},
        {"--help",
         {"show this text"},
         {HelpOption("--help", options.standard), HelpOption("-h", options.standard)}},
        {"--version", {"show the version"}, {VersionOption(options.standard)}},
    };
    // The machine the machining time is reckoned for.
    const std::vector<UsageRow> motion = MachineMotionRows(options.machine);
    // Puts the motion options before the last two rows, --help and --version. Those two must stay
    // last in the list above, or the motion rows land in the wrong place.
    table.rows.insert(table.rows.end() - 2, motion.begin(), motion.end());
    table.operand = [&](const std::string& argument) -> std::optional<std::string> {
        // A program name already stored means this is a second operand: "a.nc b.nc" is refused
        // with both names in the message.
        if (!options.program.empty()) {
            return "only one program at a time (" + options.program + " and " + argument + ")";
        }
        options.program = argument;
        return std::nullopt;
    };
    return table;
}

// The dialect --machine names, by its name or through a profile file's kopa-host line; an
// error text when there is none.
std::optional<std::string> MachineDialectOf(const std::string& machine,
                                            const DialectTraits*& dialect) {
    // Names are tried before files, so a file called exactly like a dialect is not opened under
    // that bare name.
    if (const auto named = DialectNamed(machine)) {
        dialect = &TraitsOf(*named);
        return std::nullopt;
    }
    bool found = false;
    const std::string profile = ReadWholeFile(machine, found);
    if (!found) {
        return "--machine needs " + DialectNamesInWords() +
               ", or a machine profile file: " + machine + " is neither";
    }
    const auto settings = FindProfileDialect(profile);
    // A profile without the line and one whose line leaves the name empty get the same answer.
    if (!settings || settings->dialectName.empty()) {
        return "the machine profile " + machine + " has no line \"' kopa-host: dialect=NAME\"";
    }
    const auto named = DialectNamed(settings->dialectName);
    if (!named) {
        return "the machine profile " + machine + " names the dialect " + settings->dialectName +
               ", which is none of " + DialectNamesInWords();
    }
    // Of the profile's settings, the dialect's name alone is used here.
    dialect = &TraitsOf(*named);
    return std::nullopt;
}

// What the command line may not decide beside the machine's dialect.
std::optional<std::string> ClashWithMachine(const ViewOptions& options,
                                            const DialectTraits& dialect) {
    const std::string machine = std::string("--machine ") + dialect.name;
    // The tests go by whether an option was used, not by its value, so --thousandths is refused
    // even if the controller counts the same way. --stock-top, --tool-diameter and --max-plunge
    // are not tested: they go with every machine.
    if (options.formGiven) {
        return "--thousandths and --decimal do not go with " + machine +
               ": its controller decides what a word without a decimal point counts";
    }
    if (options.maxDigitsGiven) {
        return "--max-digits does not go with " + machine +
               ": its controller decides how many digits it reads";
    }
    if (options.noHeightCheck) {
        return "--no-height-check does not go with " + machine +
               ": its dialect says whether it has Z";
    }
    // The tolerance has a meaning only under the RadiusTolerance rule, so it is the one option
    // here whose refusal depends on the dialect.
    if (options.arcToleranceGiven && dialect.arcEndRule != ArcEndRule::RadiusTolerance) {
        return "--arc-tolerance does not go with " + machine + ": " + dialect.controller +
               "'s own arc rule is checked";
    }
    return std::nullopt;
}

// Returns an error text, or nothing when the arguments are good.
std::optional<std::string> ParseViewOptions(const std::vector<std::string>& arguments,
                                            ViewOptions& options) {
    if (auto refusal = ParseByTable(ViewOptionTable(options), arguments)) return refusal;
    // Asked before the tests below, so that --help works without a program.
    if (options.standard.help || options.standard.version) return std::nullopt;
    if (options.program.empty()) return "no program named";
    // The diameter is used in the checks alone. With the next test this makes a chain:
    // --max-plunge needs --tool-diameter, which needs --check.
    if (options.toolDiameter && !options.check) return "--tool-diameter needs --check";
    if (options.maxPlunge && !options.toolDiameter) return "--max-plunge needs --tool-diameter";
    if (!options.machineName.empty()) {
        if (auto refusal = MachineDialectOf(options.machineName, options.dialect)) {
            return refusal;
        }
        // Comes after the dialect is found, since the clash depends on its arc rule and the
        // messages name it.
        return ClashWithMachine(options, *options.dialect);
    }
    return std::nullopt;
}

std::string ViewUsage() {
    // The table needs an object to bind its actions to; here it serves for the text of its rows,
    // and the values are dropped.
    ViewOptions unused;
    return kUsageHead + UsageRows(ViewOptionTable(unused)) + kUsageTail;
}

}  // namespace

int RunKopaView(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    ViewOptions options;
    const std::string usage = ViewUsage();
    if (const auto answer =
            AnswerInsteadOfRunning("kopa-view", ParseViewOptions(arguments, options),
                                   options.standard, usage.c_str(), kStatusUsage, out, err)) {
        return *answer;
    }
    // Stands before all reading and writing, so a refusal leaves every file as it was.
    if (const auto refusal = OutputOverInput(
            {{"the program", options.program}},
            {{"the SVG picture", options.svgFile}, {"the PNG picture", options.pngFile}})) {
        err << "kopa-view: " << *refusal << "\n";
        return kStatusRefusedOutput;
    }
    // Asked early so that the run does not write an SVG picture and then fail on the PNG one. An
    // empty text means PNG can be written.
    if (!options.pngFile.empty()) {
        if (const std::string why = PngUnavailable(); !why.empty()) {
            err << "kopa-view: " << why << "\n";
            return kStatusUsage;
        }
    }

    // `found` tells a file that cannot be read from one that is merely empty; the content would be
    // empty in both cases.
    bool found = false;
    const std::string content = ReadWholeFile(options.program, found);
    if (!found) {
        err << "kopa-view: cannot open " << options.program << "\n";
        return kStatusUsage;
    }
    const DialectTraits* dialect = options.dialect;
    // With a dialect, `form` and `maxDigits` are left aside; ClashWithMachine has already refused
    // a command line that set them.
    const NcProgram program = dialect ? ReadNcProgram(content, *dialect)
                                      : ReadNcProgram(content, options.form, options.maxDigits);

    if (options.listMoves) out << MoveListText(program);
    const PathLengths lengths = MeasurePath(program);
    out << "rapid moves:   " << Millimetres(lengths.rapid) << " mm\n";
    out << "cutting moves: " << Millimetres(lengths.cutting) << " mm\n";
    out << "machining time: "
        << MachiningTimeText(EstimateMachiningTime(program.moves, options.machine)) << "\n";

    // Drawn before the checks, so a program with problems still gets its pictures. A picture that
    // cannot be written ends the run here, with no check made.
    if (!options.svgFile.empty() || !options.pngFile.empty()) {
        Picture picture;
        DrawNcProgram(program, Point{0, 0}, picture);
        picture.AddCaption(options.program);
        if (const std::string error = WritePictures(picture, options.svgFile, options.pngFile);
            !error.empty()) {
            err << "kopa-view: " << error << "\n";
            return kStatusUsage;
        }
    }

    CheckSettings settings;
    settings.arcTolerance = options.arcTolerance;
    settings.stockTop = options.stockTop;
    settings.checkHeights = !options.noHeightCheck;
    // The problems met on reading are reported when --check is absent. With it, CheckNcProgram's
    // list replaces them instead of being added to them.
    std::vector<NcProblem> problems = program.problems;
    if (options.check) {
        problems = CheckNcProgram(program, settings);
        if (options.toolDiameter) {
            const PlungeCheckResult plunges = CheckPlunges(
                program, {*options.toolDiameter, options.stockTop, options.maxPlunge.value_or(0)});
            problems.insert(problems.end(), plunges.problems.begin(), plunges.problems.end());
        }
        // A program without marked tabs gets no line about tabs at all. Marked tabs without a
        // diameter give a note on the output, not a problem, so the exit status does not change.
        if (!program.tabs.empty() && options.toolDiameter) {
            const TabCheckResult tabs = CheckTabs(program, *options.toolDiameter);
            problems.insert(problems.end(), tabs.problems.begin(), tabs.problems.end());
            out << "tabs checked: " << Counted(program.tabs.size(), "tab", "tabs") << ", "
                << Counted(tabs.passesBelowTop, "pass", "passes") << " below their tops\n";
        } else if (!program.tabs.empty()) {
            out << "tabs not checked: " << Counted(program.tabs.size(), "tab", "tabs")
                << " marked; the check needs --tool-diameter\n";
        }
    } else {
        // The blocks the controller refuses are missing from the picture and the lengths.
        problems.insert(problems.end(), program.controllerRefusals.begin(),
                        program.controllerRefusals.end());
    }
    for (const NcProblem& problem : problems) {
        err << options.program << ":" << problem.lineNumber << ": " << problem.message << "\n    "
            << problem.block << "\n";
    }
    if (!options.check) return 0;
    if (!problems.empty()) {
        err << "kopa-view: " << options.program << ": " << problems.size()
            << NounFor(problems.size(), " problem", " problems") << "\n";
        return kStatusProblems;
    }
    // Arcs are counted among the moves: 10 moves of which 3 are arcs print as "10 moves, 3 arcs",
    // not as 7 and 3.
    std::size_t arcs = 0;
    for (const NcMove& move : program.moves) arcs += IsArc(move.kind) ? 1 : 0;
    out << "check passed: " << program.blockCount << " blocks, " << program.moves.size()
        << " moves, " << arcs << " arcs" << (program.lathe ? " (lathe program)" : "") << "\n";
    return 0;
}

}  // namespace kopa::tools
