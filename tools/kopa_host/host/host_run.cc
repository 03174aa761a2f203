#include "kopa_host/host/host_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/stop.h"
#include "depth/intermediate_file.h"
#include "driver/command_line.h"
#include "exchange/exchange_records.h"
#include "files/output_safety.h"
#include "files/whole_file.h"
#include "kopa_host/dxf/drawing.h"
#include "kopa_host/dxf/sound_drawing.h"
#include "kopa_host/dxf/taken_entities.h"
#include "kopa_host/host/converter_file_names.h"
#include "kopa_host/host/converter_process.h"
#include "kopa_host/host/exchange_writer.h"
#include "kopa_host/host/host_options.h"
#include "kopa_host/host/machining_info_check.h"
#include "kopa_host/host/machining_tolerance.h"
#include "kopa_host/host/private_work_folder.h"
#include "kopa_host/host/selection.h"
#include "kopa_host/host/tool_path.h"
#include "kopa_host/host/word_digits.h"
#include "kopa_host/host/write_back.h"
#include "nc_read/nc_check.h"
#include "nc_read/nc_program.h"
#include "pictures/nc_picture.h"
#include "pictures/picture.h"
#include "pictures/picture_files.h"
#include "platform/console.h"
#include "platform/staged_output.h"
#include "text/text_encoding.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

constexpr int kStatusUsage = 64;
constexpr int kStatusDrawing = 65;
constexpr int kStatusNothingToCut = 66;
constexpr int kStatusCannotWrite = 73;
constexpr int kStatusMachiningInfo = 78;
constexpr int kStatusNoConverter = 127;

// The C0 controls written out as the converter writes them, and the C1 controls (U+0080 to
// U+009F, CSI among them) as "M-" and the caret form of the C0 control 128 below, as cat -v
// writes them.
std::string ShownOnTerminal(const std::string& utf8) {
    constexpr char kC1Lead = '\xC2';
    constexpr unsigned char kC1First = 0x80;
    constexpr unsigned char kC1Last = 0x9F;
    constexpr int kC1Offset = 0x80;
    std::string shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (utf8[i] == kC1Lead && next >= kC1First && next <= kC1Last) {
            shown += "M-" + platform::ControlCharactersShown(
                                std::string(1, static_cast<char>(next - kC1Offset)));
            ++i;
        } else {
            shown += utf8[i];
        }
    }
    return platform::ControlCharactersShown(shown);
}

// Our own texts are UTF-8; a terminal in another encoding gets them converted.
class Terminal {
  public:
    Terminal(std::ostream& stream, std::string encoding)
        : stream_(stream), encoding_(std::move(encoding)) {}

    // Texts of the drawing in a line act on no terminal: their control characters are
    // written out.
    void Line(const std::string& utf8) {
        const std::string shown = ShownOnTerminal(utf8);
        if (encoding_ == "UTF-8" || encoding_ == "utf-8" || encoding_ == "utf8") {
            stream_ << shown << "\n";
        } else {
            stream_ << ConvertText(shown, "UTF-8", encoding_.c_str()).text << "\n";
        }
    }

  private:
    std::ostream& stream_;
    std::string encoding_;
};

// The converter's notes are written in drawing millimetres: one fiftieth of the drawing's
// size reads well, and never below 2.5.
double DefaultNoteSize(const Bounds& bounds) {
    const double extent = std::fmax(bounds.Width(), bounds.Height());
    const double size = std::fmax(2.5, extent / 50.0);
    const double step = size < 10 ? 0.5 : 1.0;
    return std::round(size / step) * step;
}

std::string NearMissText(const NearMiss& miss, double tolerance) {
    const std::string apart = Millimetres(miss.distance) +
                              " mm, a little more than kopa's tolerance of " +
                              ExchangeNumber(tolerance) + " mm";
    if (miss.kind == NearMiss::Kind::Ends) {
        return "the free ends at " + MillimetrePoint(miss.at) + " and " +
               MillimetrePoint(miss.other) + " miss each other by " + apart;
    }
    if (miss.distance < tolerance) {
        return "the free end at " + MillimetrePoint(miss.at) +
               " stops on an element, not at one of its ends";
    }
    return "the free end at " + MillimetrePoint(miss.at) + " misses the element at " +
           MillimetrePoint(miss.other) + " by " + apart;
}

// Why the run hands nothing over: a program without the figures that could not be taken
// would cut another part than the drawing, and one without cutting moves no part at all.
std::optional<std::string> NothingToCut(const DxfContent& content, const Drawing& drawing,
                                        const LeftOutBySelection& bySelection) {
    if (!content.refusals.empty()) {
        return "nothing handed over to kopa: the figures above could not be taken, and the "
               "part would be cut without them";
    }
    const bool cuts = std::any_of(drawing.shapes.begin(), drawing.shapes.end(), [](const auto& s) {
        return s.role == PathRole::Cutting && s.shape.kind != Shape::Kind::Circle;
    });
    // Figures without a pen are for the machining information's advice, which says which to give.
    if (cuts || !drawing.withoutPen.empty()) return std::nullopt;
    if (drawing.shapes.empty() && bySelection.figures > 0) {
        return "nothing to cut: the selection leaves out every figure";
    }
    if (drawing.shapes.empty() && !content.hidden.empty()) {
        return "nothing to cut: every figure is hidden in the drawing (--take-hidden takes "
               "them)";
    }
    if (drawing.shapes.empty()) return "nothing to cut: the drawing holds no figures";
    return "nothing to cut: every figure is a rapid move (a dashed or dotted line) or a circle "
           "handed over uncut";
}

const Style kOrderStyle{"#059669", 1.5, "", "#059669"};
const Style kNearMissStyle{"#db2777", 2.0, "", "none"};

// Each contour's number at its entry, with an arrow the way it is cut, and the ends that
// almost meet ringed.
void DrawOrder(const ToolPath& path, Picture& picture) {
    for (std::size_t i = 0; i < path.contours.size(); ++i) {
        const ContourMark& mark = path.contours[i];
        picture.AddArrow(mark.entry, mark.heading, kOrderStyle);
        picture.AddMarker(mark.entry, std::to_string(i + 1), kOrderStyle.stroke);
    }
    for (const NearMiss& miss : path.nearMisses) {
        picture.AddRing(miss.at, kNearMissStyle);
        picture.AddRing(miss.other, kNearMissStyle);
    }
}

void DrawDrawing(const Drawing& drawing, Picture& picture) {
    const Style cutting{"#9ca3af", 1.0, "", "none"};
    const Style rapid{"#9ca3af", 1.0, "3 3", "none"};
    for (const PathShape& path : drawing.shapes) {
        const Style& style = path.role == PathRole::Cutting ? cutting : rapid;
        const Shape& shape = path.shape;
        if (shape.kind == Shape::Kind::Line) {
            picture.AddLine(shape.from, shape.to, style);
        } else if (shape.kind == Shape::Kind::Circle) {
            picture.AddCircle(shape.centre, shape.radius, style);
        } else {
            auto at = [&](double degrees) {
                const double r = degrees * kPi / 180.0;
                return Point{shape.centre.x + shape.radius * std::cos(r),
                             shape.centre.y + shape.radius * std::sin(r)};
            };
            picture.AddArc(shape.centre, at(shape.startDegrees), at(shape.endDegrees), false,
                           style);
        }
    }
    for (const DrawingText& text : drawing.texts) {
        picture.AddText(text.at, text.height, text.angleDegrees, text.utf8, "#6b7280");
    }
    for (const DepthNote& note : drawing.depthNotes) {
        picture.AddMarker(note.at, "depth " + note.utf8, "#7c3aed");
    }
}

// The converter's switches as it reads them; nothing when it refuses them, which it says
// itself when it runs.
std::optional<RunOptions> ConverterSwitches(const std::vector<std::string>& converterArguments) {
    platform::CapturingConsole console;
    RunOptions switches;
    try {
        ParseCommandLine(switches, console, converterArguments);
    } catch (const RunStop&) {
        return std::nullopt;
    }
    return switches;
}

// What the machining information file lacks for the pens of the path, and the figures that
// no pen takes, in lines with advice; nothing when all is there, or when the converter itself
// will say what is wrong (its switches refused, the file missing or without its signature).
std::vector<std::string> MachiningInfoAdvice(const ConverterFileNames& names,
                                             const std::optional<RunOptions>& switches,
                                             const ToolPath& path, const Drawing& drawing,
                                             const PenSources& sources) {
    if (!switches) {
        if (drawing.withoutPen.empty()) return {};
        return DescribeMissingSections({}, drawing.withoutPen, names.shownMachiningInformation,
                                       sources, std::nullopt);
    }
    const RunNeeds needs = NeedsOfPath(path.shapes, switches->depthMode);
    const std::string& file = names.machiningInformation;
    auto missing = MissingSections(file, SectionsOfRun(needs));
    // Figures without a pen leave the path empty until they are given one: the end text of
    // a program without elements is not what is missing then.
    if (missing && !drawing.withoutPen.empty()) {
        std::erase_if(*missing, [](const NeededSection& section) {
            return section.code == kEndOfProgramWithoutElements;
        });
    }
    if (drawing.withoutPen.empty() && (!missing || missing->empty())) return {};
    std::optional<std::vector<DefinedPen>> definedPens;
    if (missing) definedPens = DefinedPens(file, needs.depthPasses);
    return DescribeMissingSections(missing.value_or(std::vector<NeededSection>{}),
                                   drawing.withoutPen, names.shownMachiningInformation, sources,
                                   definedPens);
}

}  // namespace

int RunKopaHost(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // 1. The command line.
    HostOptions options;
    if (const auto answer =
            AnswerInsteadOfRunning("kopa-host", ParseHostOptions(arguments, options),
                                   options.standard, kHostUsage, kStatusUsage, out, err)) {
        return *answer;
    }
    const std::string encoding =
        options.consoleEncoding.empty() ? TerminalEncoding() : options.consoleEncoding;
    Terminal terminal(out, encoding);
    Terminal warnings(err, encoding);

    // 2. The drawing, read and mapped to pens, line types and depth notes.
    DxfContent content;
    DxfReadOptions reading;
    reading.curveTolerance = options.curveTolerance;
    reading.units = options.units;
    reading.takeHidden = options.takeHidden;
    if (const std::string error = ReadSoundDxfFile(options.drawing, content, reading);
        !error.empty()) {
        warnings.Line("kopa-host: " + error);
        return kStatusDrawing;
    }
    // --- The selection: only the layers and colours the user names are handed over.
    const DxfContent whole = options.list ? content : DxfContent{};
    LeftOutBySelection bySelection;
    if (const std::optional<std::string> error =
            ApplySelection(options.selection, options.mapping.depthLayer, content, bySelection)) {
        warnings.Line("kopa-host: " + *error);
        return kStatusUsage;
    }
    if (!options.list && bySelection.figures + bySelection.texts > 0) {
        const std::string layers =
            JoinedWithCommas({bySelection.layers.begin(), bySelection.layers.end()});
        warnings.Line(
            "kopa-host: left out by the selection: " + std::to_string(bySelection.figures) +
            std::string(NounFor(bySelection.figures, " figure (", " figures (")) +
            Millimetres(bySelection.length) + " mm) and " + std::to_string(bySelection.texts) +
            std::string(NounFor(bySelection.texts, " text", " texts")) +
            std::string(NounFor(bySelection.layers.size(), " on layer ", " on layers ")) + layers);
    }
    // ---
    if (!options.list) {
        if (!content.leftOut.empty()) {
            warnings.Line("kopa-host: left out of the path: " + LeftOutEntities(content) +
                          " (taken are " + JoinedWithCommas(TakenFigureEntities()) + ")");
        }
        // The same refusal for many figures is said once, with their number.
        std::vector<std::pair<std::string, int>> refusals;
        for (const std::string& refusal : content.refusals) {
            const auto same = std::find_if(refusals.begin(), refusals.end(),
                                           [&](const auto& said) { return said.first == refusal; });
            if (same == refusals.end()) {
                refusals.emplace_back(refusal, 1);
            } else {
                ++same->second;
            }
        }
        for (const auto& [refusal, times] : refusals) {
            warnings.Line("kopa-host: not taken: " + refusal +
                          (times > 1 ? ", " + std::to_string(times) + " times" : ""));
        }
        if (!content.hidden.empty()) {
            warnings.Line("kopa-host: left out as hidden in the drawing: " +
                          HiddenEntities(content) + " (--take-hidden takes them)");
        }
        for (const std::string& note : content.notes) warnings.Line("kopa-host: " + note);
    }
    const Drawing drawing = MapDrawing(content, options.mapping);
    for (const std::string& warning : drawing.warnings) warnings.Line("kopa-host: " + warning);
    if (!drawing.errors.empty() && !options.list) {
        for (const std::string& error : drawing.errors) warnings.Line("kopa-host: " + error);
        return kStatusDrawing;
    }
    const std::optional<std::string> beyond = NumberBeyondRange(drawing);
    if (beyond && !options.list) {
        warnings.Line("kopa-host: " + *beyond);
        return kStatusDrawing;
    }
    if (const auto nothing = NothingToCut(content, drawing, bySelection);
        nothing && !options.list) {
        warnings.Line("kopa-host: " + *nothing);
        return kStatusNothingToCut;
    }

    // 3. The files of the run, by the converter's rules, as the drawing's texts name them:
    // none is written over an input or another output, and a drawing from someone else does
    // not choose where they go.
    const Bounds bounds = ShapeBounds(drawing.shapes);
    const double noteSize = options.noteSize.value_or(DefaultNoteSize(bounds));
    // The points are given as the CAD program shows them, in the drawing's units.
    const double unit = content.scale.millimetresPerUnit;
    auto inMillimetres = [unit](Point p) { return Point{p.x * unit, p.y * unit}; };
    IndicatedPoints points;
    points.origin = inMillimetres(options.origin);
    points.start = inMillimetres(options.start.value_or(options.origin));
    points.note = options.note   ? inMillimetres(*options.note)
                  : bounds.empty ? points.origin
                                 : Point{bounds.minX, bounds.minY - 3 * noteSize};
    std::vector<std::string> converterArguments = options.converterArguments;
    if (converterArguments.empty()) {
        converterArguments.push_back(
            std::filesystem::path(options.drawing).filename().replace_extension(".nc").string());
    }
    Drawing texts;
    texts.texts = drawing.texts;
    const std::vector<FileNameNote> notes =
        FileNameNotes(WriteExchangeFile(texts, points, noteSize).bytes);
    const ConverterFileNames names = FileNamesOfRun(converterArguments, notes);
    const std::optional<RunOptions> switches = ConverterSwitches(converterArguments);
    // The listing writes nothing.
    const bool runsConverter = !options.exchangeOnly && !options.list;
    std::vector<NamedFile> inputs = {{"the drawing", options.drawing}};
    std::vector<NamedFile> outputs;
    if (options.exchangeOnly || options.keepExchange) {
        outputs.push_back({"the exchange file", kExchangeFileName});
    }
    if (runsConverter && options.keepExchange) {
        // In the working folder kopa's own work files are made there too.
        outputs.push_back({"kopa's renamed exchange file", kKeptExchangeFileName});
        if (switches &&
            IntermediateFileLife(switches->lathe, switches->delimiter != BlockDelimiter::LineEnd,
                                 switches->depthMode, switches->testMode)
                .Created()) {
            outputs.push_back({"kopa's intermediate file", kIntermediateFileName});
        }
    }
    if (runsConverter) {
        for (const FileNameNote& note : notes) {
            if (const auto refusal = RefusedNoteName(note, options.allowTextPaths)) {
                warnings.Line("kopa-host: " + *refusal);
                return kStatusRefusedOutput;
            }
        }
        inputs.push_back({"the machining information file", names.machiningInformation});
        outputs.push_back({"the NC program", names.program});
        // The program reaches the user's file through this one beside it, and a leftover of
        // that name is removed first.
        if (!names.program.empty()) {
            outputs.push_back({"the NC program's unfinished file",
                               platform::StagedOutput::UnfinishedName(names.program)});
        }
        outputs.push_back({"the SVG picture", options.svgFile});
        outputs.push_back({"the PNG picture", options.pngFile});
    }
    if (const std::optional<std::string> refusal = OutputOverInput(inputs, outputs)) {
        warnings.Line("kopa-host: " + *refusal);
        return kStatusRefusedOutput;
    }
    if (!options.pngFile.empty() && !options.list) {
        if (const std::string why = PngUnavailable(); !why.empty()) {
            warnings.Line("kopa-host: " + why);
            return kStatusCannotWrite;
        }
    }

    // 4. The path, contour by contour in the order a machinist would cut them, joined by
    // rapid lines, with the converter's own tolerance.
    ToolPathOptions pathOptions = options.path;
    pathOptions.start = points.start;
    if (const std::optional<double> tolerance = MachiningTolerance(names.machiningInformation)) {
        pathOptions.tolerance = *tolerance;
    } else if (options.exchangeOnly) {
        warnings.Line("kopa-host: " +
                      ConvertText(names.machiningInformation, kShiftJisEncoding, "UTF-8").text +
                      " gives kopa no tolerance: the contours are joined within " +
                      ExchangeNumber(pathOptions.tolerance) + " mm");
    }
    // The listing counts the whole path; a run stops as soon as the count is too high.
    if (!options.list) pathOptions.elementLimit = kConverterElementLimit;
    const ToolPath path = PlanToolPath(drawing, pathOptions);
    // In the listing, what is left out and what to mend stand with the rest.
    std::vector<std::string> leftOutOfPath;
    std::vector<std::string> toMend = drawing.errors;
    if (beyond) toMend.push_back(*beyond);
    // --- Words longer than the controller takes, as the converter would write them.
    WordForm wordForm;
    if (switches) wordForm = {switches->decimalPoint, switches->lathe};
    if (const std::optional<std::string> wide = WordLongerThan(
            path.shapes, path.depthNotes, points.origin, wordForm, options.maxDigits)) {
        if (!options.list) {
            warnings.Line("kopa-host: " + *wide);
            return kStatusDrawing;
        }
        toMend.push_back(*wide);
    }
    // ---
    auto report = [&](std::vector<std::string>& listed, const std::string& sentence) {
        if (options.list) {
            listed.push_back(sentence);
        } else {
            warnings.Line("kopa-host: " + sentence);
        }
    };
    if (path.duplicates > 0 || path.zeroLength > 0 || content.zeroLengthCurves > 0) {
        const std::size_t zeroLength =
            path.zeroLength + static_cast<std::size_t>(content.zeroLengthCurves);
        std::string what;
        if (path.duplicates > 0) {
            what = std::to_string(path.duplicates) + " repeated " +
                   std::string(NounFor(path.duplicates, "element", "elements")) + " (" +
                   Millimetres(path.duplicateLength) + " mm)";
        }
        if (zeroLength > 0) {
            what += (what.empty() ? "" : " and ") + std::to_string(zeroLength) +
                    std::string(NounFor(zeroLength, " element", " elements")) + " of no length";
        }
        report(
            leftOutOfPath,
            "left out " + what +
                (path.zeroLength + path.duplicates > 0 ? " (--keep-duplicates keeps them)" : ""));
    }
    for (const std::string& warning : path.warnings) report(toMend, warning);
    for (const NearMiss& miss : path.nearMisses) {
        report(toMend,
               "a likely fault of the drawing: " + NearMissText(miss, pathOptions.tolerance));
    }
    if (path.contours.size() > 1 && !options.list) {
        terminal.Line("kopa-host: " + std::to_string(path.contours.size()) +
                      " contours, joined by " + std::to_string(path.rapidLines) +
                      std::string(NounFor(path.rapidLines, " rapid move of ", " rapid moves of ")) +
                      Millimetres(path.rapidLength) + " mm in all");
    }

    // 5. The exchange file, as the host writes it.
    Drawing written = drawing;
    written.shapes = path.shapes;
    written.depthNotes = path.depthNotes;
    const ExchangeFile exchange = WriteExchangeFile(written, points, noteSize);
    for (const std::string& change : exchange.changedTexts) warnings.Line("kopa-host: " + change);
    if (!exchange.errors.empty() && !options.list) {
        for (const std::string& error : exchange.errors) warnings.Line("kopa-host: " + error);
        return kStatusDrawing;
    }
    if (exchange.replacedCharacters > 0) {
        warnings.Line("kopa-host: " + std::to_string(exchange.replacedCharacters) +
                      " characters of the texts have no Shift-JIS form and were written as ?");
    }
    // --- The listing instead of a run, and what the converter cannot take, told before it
    // runs: more elements than its table holds, pens without their texts.
    const PenSources penSources = SourcesOfPens(content, options.mapping);
    if (options.list) {
        Listing listing;
        listing.whole = &whole;
        listing.selected = &content;
        listing.selection = &options.selection;
        listing.mapping = &options.mapping;
        listing.elements = path.ElementCount();
        listing.contours = path.contours.size();
        listing.leftOut = leftOutOfPath;
        listing.problems = toMend;
        listing.problems.insert(listing.problems.end(), exchange.errors.begin(),
                                exchange.errors.end());
        listing.sectionAdvice = MachiningInfoAdvice(names, switches, path, drawing, penSources);
        if (!content.scale.report.empty()) terminal.Line("kopa-host: " + content.scale.report);
        for (const std::string& line : ListDrawing(listing)) terminal.Line(line);
        return 0;
    }
    if (path.ElementCount() > kConverterElementLimit) {
        warnings.Line("kopa-host: the drawing gives " + std::to_string(path.ElementCount()) +
                      (path.planned ? " elements (lines, arcs, rapid lines and depth notes as "
                                      "kopa-host writes them)"
                                    : " elements (lines, arcs and depth notes as kopa-host "
                                      "writes them, before the rapid lines between its "
                                      "contours)") +
                      ", and kopa takes at most " + std::to_string(kConverterElementLimit) +
                      ": hand over a part of it with --layers or --colours (--list shows them)");
        return kStatusDrawing;
    }
    if (runsConverter || !drawing.withoutPen.empty()) {
        if (const std::vector<std::string> advice =
                MachiningInfoAdvice(names, switches, path, drawing, penSources);
            !advice.empty()) {
            for (const std::string& sentence : advice) warnings.Line("kopa-host: " + sentence);
            return kStatusMachiningInfo;
        }
    }
    // ---

    if (!content.scale.report.empty()) terminal.Line("kopa-host: " + content.scale.report);

    // 6. The exchange file, where the converter reads it: in a private folder of its own
    // unless the user asks for it in the working folder.
    std::unique_ptr<PrivateWorkFolder> privateFolder;
    std::string exchangePath = kExchangeFileName;
    if (runsConverter && !options.keepExchange) {
        std::string error;
        privateFolder =
            PrivateWorkFolder::Create({names.program, names.machiningInformation}, error);
        if (!privateFolder) {
            warnings.Line("kopa-host: " + error);
            return kStatusCannotWrite;
        }
        privateFolder->CopyIn(names.machiningInformation);
        privateFolder->PrepareFor(names.program);
        exchangePath = privateFolder->Path() + "/" + kExchangeFileName;
    }
    {
        std::ofstream file(exchangePath, std::ios::binary | std::ios::trunc);
        file << exchange.bytes;
        if (!file.flush()) {
            warnings.Line("kopa-host: cannot write " + exchangePath);
            return kStatusCannotWrite;
        }
    }
    // Ends that almost meet are a drawing's most common fault: a complete program of such a
    // drawing ends with status 1, as one that breaks off does.
    const int faultStatus = path.nearMisses.empty() ? 0 : 1;
    if (options.exchangeOnly) {
        terminal.Line(std::string("kopa-host: wrote ") + kExchangeFileName + " (" +
                      std::to_string(written.shapes.size()) + " figures, " +
                      std::to_string(written.texts.size()) + " texts, " +
                      std::to_string(written.depthNotes.size()) + " depth notes)");
        return faultStatus;
    }

    // 7. The converter, with its console shown in the terminal's encoding: the one built in,
    // or the program --kopa names. The program it writes reaches the working folder only from
    // a run that ended normally (complete or broken off), never from one it stopped with an
    // error.
    const std::string workFolder = privateFolder ? privateFolder->Path() : "";
    std::string converter = options.converter;
    if (privateFolder && converter.find('/') != std::string::npos) {
        converter = std::filesystem::absolute(converter).string();
    }
    const ConverterRun run =
        converter.empty() ? RunLinkedConverter(converterArguments, encoding, out, workFolder)
                          : RunConverter(converter, converterArguments, encoding, out, workFolder);
    if (!run.started) {
        warnings.Line("kopa-host: " + run.error);
        return kStatusNoConverter;
    }
    const bool programWritten = !privateFolder || run.status <= 1;
    if (privateFolder && programWritten) {
        if (const std::string error = privateFolder->MoveOut(names.program); !error.empty()) {
            warnings.Line("kopa-host: " + error);
            return kStatusCannotWrite;
        }
    }

    // 8. The write-back, in words.
    bool found = false;
    const WriteBack writeBack = ReadWriteBack(ReadWholeFile(exchangePath, found));
    terminal.Line("");
    terminal.Line("kopa-host: kopa ended with exit status " + std::to_string(run.status) +
                  "; it wrote back:");
    for (const std::string& line : DescribeWriteBack(writeBack, points.origin)) {
        terminal.Line("  " + line);
    }

    if (!programWritten) {
        terminal.Line("kopa-host: " + names.shownProgram +
                      " was not written: kopa stopped with error " + std::to_string(run.status));
    }

    // 9. The pictures: the drawing, the break circles, the path of the program and its order.
    const std::string& programName = names.shownProgram;
    found = false;
    const std::string program = programWritten ? ReadWholeFile(names.program, found) : "";
    if (found && run.status <= 1) {
        const PathLengths lengths = MeasurePath(ReadNcProgram(program, NumberForm::Thousandths));
        terminal.Line("kopa-host: " + programName + ": rapid moves " + Millimetres(lengths.rapid) +
                      " mm, cutting moves " + Millimetres(lengths.cutting) + " mm");
    }
    if (!options.svgFile.empty() || !options.pngFile.empty()) {
        Picture picture;
        DrawDrawing(drawing, picture);
        for (const WriteBackCircle& circle : writeBack.circles) {
            picture.AddCircle(circle.centre, circle.radius, Style{"#dc2626", 2.0, "", "none"});
        }
        if (found)
            DrawNcProgram(ReadNcProgram(program, NumberForm::Thousandths), points.origin, picture);
        DrawOrder(path, picture);
        picture.AddLegend(Style{"#9ca3af", 1.0, "", "none"}, "drawing");
        if (!writeBack.circles.empty()) {
            picture.AddLegend(Style{"#dc2626", 2.0, "", "none"}, "break in the path");
        }
        picture.AddLegend(kOrderStyle, "contour number and direction at its entry");
        if (!path.nearMisses.empty()) {
            picture.AddLegend(kNearMissStyle, "ends that almost meet");
        }
        picture.AddCaption(options.drawing + (found ? " \xE2\x86\x92 " + programName : "") +
                           ", kopa exit status " + std::to_string(run.status));
        if (const std::string error = WritePictures(picture, options.svgFile, options.pngFile);
            !error.empty()) {
            warnings.Line("kopa-host: " + error);
            return kStatusCannotWrite;
        }
    }
    if (run.status == 0 && faultStatus != 0) {
        warnings.Line(
            "kopa-host: the program is complete, but mind the likely faults of the "
            "drawing above: exit status 1");
        return faultStatus;
    }
    return run.status;
}

}  // namespace kopa::tools
