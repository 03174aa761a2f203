#include "kopa_view/view_run.h"

#include <cstdio>
#include <functional>
#include <optional>

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "files/output_safety.h"
#include "files/whole_file.h"
#include "nc_read/move_list.h"
#include "nc_read/nc_check.h"
#include "nc_read/nc_program.h"
#include "nc_read/plunge_check.h"
#include "pictures/nc_picture.h"
#include "pictures/picture.h"
#include "pictures/picture_files.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

constexpr int kStatusProblems = 1;
constexpr int kStatusUsage = 2;

constexpr const char* kUsageHead =
    "usage: kopa-view PROGRAM [--thousandths | --decimal] [--svg FILE] [--png FILE]\n"
    "                 [--check] [--arc-tolerance MM] [--max-digits N]\n"
    "\n"
    "Reads an NC program as kopa writes it, prints its rapid and cutting lengths, draws it\n"
    "and checks it as a controller would.\n"
    "\n";

constexpr const char* kUsageTail =
    "\n"
    "Exit status: 0 done (with --check: no problem), 1 --check found a problem, 2 a wrong\n"
    "command line or a file that cannot be read or written, 77 a picture would be written\n"
    "over the program or the other picture (nothing is written then), 70 an internal error.\n";

constexpr std::size_t kHelpColumn = 23;

struct ViewOptions {
    std::string program;
    NumberForm form = NumberForm::Thousandths;
    std::string svgFile;
    std::string pngFile;
    bool check = false;
    double arcTolerance = kDefaultArcTolerance;
    int maxDigits = kDefaultMaxDigits;
    // Drilling cycles, plunges and tabs.
    bool listMoves = false;
    std::optional<double> toolDiameter;
    double stockTop = 0;
    std::optional<double> maxPlunge;
    StandardOptions standard;
};

// A length in millimetres of the command line, within its limits.
OptionAction Length(const std::string& spelling, const char* limits, bool positive, bool negative,
                    std::function<void(double)> store) {
    return [=](const std::optional<std::string>& text) -> std::optional<std::string> {
        const auto value = text ? ParseDecimalNumber(*text) : std::nullopt;
        if (!value || (positive && *value <= 0) || (!negative && *value < 0)) {
            return spelling + " needs a length in millimetres, a decimal number, " + limits;
        }
        store(*value);
        return std::nullopt;
    };
}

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
         {Flag("--thousandths", [&] { options.form = NumberForm::Thousandths; })}},
        {"--decimal",
         {"every word counts millimetres"},
         {Flag("--decimal", [&] { options.form = NumberForm::Decimal; })}},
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
         {Valued("--arc-tolerance",
                 [&](const std::optional<std::string>& text) -> std::optional<std::string> {
                     const auto tolerance = text ? ParseDecimalNumber(*text) : std::nullopt;
                     if (!tolerance || *tolerance < 0) {
                         return "--arc-tolerance needs a length in millimetres, a decimal "
                                "number, 0 or more";
                     }
                     options.arcTolerance = *tolerance;
                     return std::nullopt;
                 })}},
        {"--max-digits N",
         {"most digits a word may have, sign, decimal point and leading",
          "zeros not counted (default 8)"},
         {MaxDigitsOption(options.maxDigits)}},
        // Drilling cycles, plunges and tabs.
        {"--list-moves",
         {"print every move, one to a line: its line, kind (rapid, feed,",
          "cw, ccw), end X Y Z, an arc's centre, \"cycle\" for the moves", "of a drilling cycle"},
         {Flag("--list-moves", [&] { options.listMoves = true; })}},
        {"--tool-diameter MM",
         {"with --check: the cutter's diameter; report every feed move",
          "that goes down into uncut material more steeply than 45 degrees"},
         {Valued("--tool-diameter", Length("--tool-diameter", "more than 0", true, false,
                                           [&](double value) { options.toolDiameter = value; }))}},
        {"--stock-top Z",
         {"the top of the stock (default 0)"},
         {Valued("--stock-top", Length("--stock-top", "any height", false, true,
                                       [&](double value) { options.stockTop = value; }))}},
        {"--max-plunge MM",
         {"with --tool-diameter: the descent into material a feed move", "may make (default 0)"},
         {Valued("--max-plunge", Length("--max-plunge", "0 or more", false, false,
                                        [&](double value) { options.maxPlunge = value; }))}},
        {"--help",
         {"show this text"},
         {HelpOption("--help", options.standard), HelpOption("-h", options.standard)}},
        {"--version", {"show the version"}, {VersionOption(options.standard)}},
    };
    table.operand = [&](const std::string& argument) -> std::optional<std::string> {
        if (!options.program.empty()) {
            return "only one program at a time (" + options.program + " and " + argument + ")";
        }
        options.program = argument;
        return std::nullopt;
    };
    return table;
}

// Returns an error text, or nothing when the arguments are good.
std::optional<std::string> ParseViewOptions(const std::vector<std::string>& arguments,
                                            ViewOptions& options) {
    if (auto refusal = ParseByTable(ViewOptionTable(options), arguments)) return refusal;
    if (!options.standard.help && !options.standard.version && options.program.empty()) {
        return "no program named";
    }
    if (options.toolDiameter && !options.check) return "--tool-diameter needs --check";
    if (options.maxPlunge && !options.toolDiameter) return "--max-plunge needs --tool-diameter";
    return std::nullopt;
}

std::string ViewUsage() {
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
    if (const auto refusal = OutputOverInput(
            {{"the program", options.program}},
            {{"the SVG picture", options.svgFile}, {"the PNG picture", options.pngFile}})) {
        err << "kopa-view: " << *refusal << "\n";
        return kStatusRefusedOutput;
    }
    if (!options.pngFile.empty()) {
        if (const std::string why = PngUnavailable(); !why.empty()) {
            err << "kopa-view: " << why << "\n";
            return kStatusUsage;
        }
    }

    bool found = false;
    const std::string content = ReadWholeFile(options.program, found);
    if (!found) {
        err << "kopa-view: cannot open " << options.program << "\n";
        return kStatusUsage;
    }
    const NcProgram program = ReadNcProgram(content, options.form, options.maxDigits);

    if (options.listMoves) out << MoveListText(program);
    const PathLengths lengths = MeasurePath(program);
    out << "rapid moves:   " << Millimetres(lengths.rapid) << " mm\n";
    out << "cutting moves: " << Millimetres(lengths.cutting) << " mm\n";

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

    std::vector<NcProblem> problems =
        options.check ? CheckNcProgram(program, options.arcTolerance) : program.problems;
    std::vector<std::string> programProblems;
    if (options.toolDiameter) {
        PlungeCheckResult plunges = CheckPlunges(
            program, {*options.toolDiameter, options.stockTop, options.maxPlunge.value_or(0)});
        problems.insert(problems.end(), plunges.plunges.begin(), plunges.plunges.end());
        if (plunges.refusal) programProblems.push_back(*plunges.refusal);
    }
    for (const NcProblem& problem : problems) {
        err << options.program << ":" << problem.lineNumber << ": " << problem.message << "\n    "
            << problem.block << "\n";
    }
    for (const std::string& problem : programProblems) {
        err << "kopa-view: " << options.program << ": " << problem << "\n";
    }
    if (!options.check) return 0;
    if (!problems.empty() || !programProblems.empty()) {
        const std::size_t count = problems.size() + programProblems.size();
        err << "kopa-view: " << options.program << ": " << count
            << NounFor(count, " problem", " problems") << "\n";
        return kStatusProblems;
    }
    std::size_t arcs = 0;
    for (const NcMove& move : program.moves) arcs += IsArc(move.kind) ? 1 : 0;
    out << "check passed: " << program.blockCount << " blocks, " << program.moves.size()
        << " moves, " << arcs << " arcs" << (program.lathe ? " (lathe program)" : "") << "\n";
    return 0;
}

}  // namespace kopa::tools
