#include "kopa_host/host/host_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "base/element_capacity.h"
#include "base/stop.h"
#include "depth/intermediate_file.h"
#include "driver/command_line.h"
#include "exchange/exchange_records.h"
#include "files/output_safety.h"
#include "files/whole_file.h"
#include "geometry/plane_vector.h"
#include "kopa_host/dxf/drawing.h"
#include "kopa_host/dxf/sound_drawing.h"
#include "kopa_host/dxf/taken_entities.h"
#include "kopa_host/host/converter_file_names.h"
#include "kopa_host/host/converter_process.h"
#include "kopa_host/host/exchange_writer.h"
#include "kopa_host/host/host_options.h"
#include "kopa_host/host/machine_profile.h"
#include "kopa_host/host/machining_info_check.h"
#include "kopa_host/host/machining_info_edit.h"
#include "kopa_host/host/machining_tolerance.h"
#include "kopa_host/host/private_work_folder.h"
#include "kopa_host/host/selection.h"
#include "kopa_host/host/tool_path.h"
#include "kopa_host/host/word_digits.h"
#include "kopa_host/host/write_back.h"
#include "kopa_host/route/chained_route.h"
#include "kopa_host/route/drilled_holes.h"
#include "kopa_host/route/route_program.h"
#include "kopa_host/route/tabs.h"
#include "nc_read/machining_time.h"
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
// A machine with Z would cut without going down, and move across the stock at cutting height.
constexpr int kStatusNoDepth = 79;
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
    return "the free end at " + MillimetrePoint(miss.at) + " misses the element at " +
           MillimetrePoint(miss.other) + " by " + apart;
}

// The first few of many places, and how many more there are.
constexpr std::size_t kPlacesShown = 3;
constexpr std::size_t kContoursShown = 5;

std::string FirstFew(const std::vector<std::string>& items, std::size_t shown) {
    if (items.size() <= shown) return JoinedInWords(items);
    std::vector<std::string> first(items.begin(), items.begin() + static_cast<long>(shown));
    return JoinedWithCommas(first) + " and " + std::to_string(items.size() - shown) + " more";
}

// "contour 3", "contours 1, 2, 4, 5, 6 and 3 more".
std::string ContourNumbers(const std::vector<int>& contours) {
    std::vector<std::string> numbers;
    for (const int contour : contours) numbers.push_back(std::to_string(contour));
    return std::string(NounFor(contours.size(), "contour ", "contours ")) +
           FirstFew(numbers, kContoursShown);
}

// Part drawings draw lines that meet in a T: information, not a fault.
std::vector<std::string> TeeTexts(const ToolPath& path) {
    std::vector<std::string> texts;
    if (!path.tees.empty()) {
        std::vector<std::string> places;
        for (const NearMiss& tee : path.tees) places.push_back(MillimetrePoint(tee.at));
        texts.push_back(
            Counted(path.tees.size(), "free end stops", "free ends stop") +
            " on another element, not at one of its ends (lines that meet in a T), at " +
            FirstFew(places, kPlacesShown) + ": no fault, the elements are cut as drawn");
    }
    if (!path.openAtTees.empty()) {
        texts.push_back(Counted(path.openAtTees.size(), "open contour ends", "open contours end") +
                        " where lines meet in a T, and " +
                        std::string(NounFor(path.openAtTees.size(), "is cut as an open path",
                                            "are cut as open paths")) +
                        ": " + ContourNumbers(path.openAtTees));
    }
    return texts;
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
        return s.role == PathRole::Cutting && !s.shape.wholeCircle;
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
const Style kTeeStyle{"#2563eb", 1.5, "", "none"};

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
    for (const NearMiss& tee : path.tees) picture.AddRing(tee.at, kTeeStyle);
}

// Outlines of drawings made of crossing lines: the outline found, wide beneath the path that
// cuts it, and the lines it leaves out.
const Style kOutlineStyle{"#93c5fd", 5.0, "", "none"};
const Style kLeftOutOfOutlinesStyle{"#a16207", 2.0, "1 3", "none"};

void DrawPieces(const std::vector<Piece>& pieces, const Style& style, Picture& picture) {
    for (const Piece& piece : pieces) {
        if (piece.kind == Piece::Kind::Line) {
            picture.AddLine(piece.start, piece.end, style);
        } else {
            picture.AddArc(piece.centre, piece.start, piece.end, piece.clockwise, style);
        }
    }
}

std::string OutlinesFoundText(const ToolPath& path) {
    return "cut by the outlines of the figures: " +
           Counted(path.outlineCount, "outline", "outlines") + " and " +
           Counted(path.holeCount, "hole", "holes");
}

// The figures cut by their outlines without --outlines, because the tool goes round closed
// contours.
std::string FiguresOutlinedText(const ToolPath& path) {
    return Counted(path.figuresOutlined, "figure", "figures") +
           " of lines that cross, touch or meet in T's, cut by " +
           Counted(path.outlineCount, "outline", "outlines") + " for the tool to go round";
}

// Every piece left out with its ends, the first ten of them.
std::string LeftOutOfOutlinesText(const std::vector<Piece>& leftOut) {
    constexpr std::size_t kPiecesNamed = 10;
    std::size_t lines = 0;
    double length = 0;
    std::vector<std::string> named;
    for (const Piece& piece : leftOut) {
        lines += piece.kind == Piece::Kind::Line ? 1 : 0;
        length += Length(piece, EqualEnds::FullTurn);
        if (named.size() < kPiecesNamed) {
            named.push_back("from " + MillimetrePoint(piece.start) + " to " +
                            MillimetrePoint(piece.end));
        }
    }
    const std::size_t arcs = leftOut.size() - lines;
    std::string what;
    if (lines > 0) what = Counted(lines, "line", "lines");
    if (arcs > 0) what += (what.empty() ? "" : " and ") + Counted(arcs, "arc", "arcs");
    std::string text =
        "left out of the outlines: " + what + " (" + Millimetres(length) +
        " mm) inside their figures or sticking out of them: " + JoinedWithCommas(named);
    if (leftOut.size() > named.size()) {
        text += ", and " + std::to_string(leftOut.size() - named.size()) + " more";
    }
    return text;
}

void DrawDrawing(const Drawing& drawing, Picture& picture) {
    const Style cutting{"#9ca3af", 1.0, "", "none"};
    const Style rapid{"#9ca3af", 1.0, "3 3", "none"};
    for (const PathShape& path : drawing.shapes) {
        const Style& style = path.role == PathRole::Cutting ? cutting : rapid;
        const Segment& segment = path.shape.segment;
        if (path.shape.wholeCircle) {
            picture.AddCircle(segment.centre, segment.radius, style);
        } else if (segment.kind == Segment::Kind::Line) {
            picture.AddLine(segment.start, segment.end, style);
        } else {
            picture.AddArc(segment.centre, segment.start, segment.end, segment.clockwise, style);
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
                                             const std::optional<std::string>& copy,
                                             const std::optional<RunOptions>& switches,
                                             const ToolPath& path, const Drawing& drawing,
                                             const PenSources& sources,
                                             std::optional<int> travelPen) {
    if (!switches) {
        if (drawing.withoutPen.empty()) return {};
        return DescribeMissingSections({}, drawing.withoutPen, names.shownMachiningInformation,
                                       sources, std::nullopt);
    }
    RunNeeds needs = NeedsOfPath(path.shapes, switches->depthMode);
    // kopa-host gives the converter the travel pen's texts itself.
    if (travelPen) needs.pens.erase(*travelPen);
    const MachiningInfoText file = copy ? MachiningInfoText(names.machiningInformation, *copy)
                                        : MachiningInfoText(names.machiningInformation);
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

// The run's two streams, each in the terminal's encoding; every line of kopa-host's own
// begins with its name.
struct HostConsole {
    Terminal terminal;
    Terminal warnings;

    void Say(const std::string& sentence) { terminal.Line("kopa-host: " + sentence); }
    void Warn(const std::string& sentence) { warnings.Line("kopa-host: " + sentence); }
};

// Each stage hands on what it made, or the status the run stops with.
using Stop = std::optional<int>;

struct ReadDrawing {
    DxfContent content;
    Stop stop;
};

// The drawing, read with the options that shape what is read.
ReadDrawing ReadStage(const HostOptions& options, HostConsole& console) {
    ReadDrawing read;
    DxfReadOptions reading;
    reading.curveTolerance = options.curveTolerance;
    reading.units = options.units;
    reading.takeHidden = options.takeHidden;
    if (const std::string error = ReadSoundDxfFile(options.drawing, read.content, reading);
        !error.empty()) {
        console.Warn(error);
        read.stop = kStatusDrawing;
    }
    return read;
}

struct SelectedDrawing {
    DxfContent whole;     // the listing's, before the selection; empty in a run
    DxfContent selected;  // what the selection leaves
    LeftOutBySelection bySelection;
    Drawing drawing;  // mapped to pens, line types and depth notes
    DrawnTabs tabs;   // --tab-layer's marks, out of the drawing before anything else sees it
    std::optional<std::string> beyond;
    Stop stop;
};

void ReportLeftOutBySelection(const LeftOutBySelection& bySelection, HostConsole& console) {
    const std::string layers =
        JoinedWithCommas({bySelection.layers.begin(), bySelection.layers.end()});
    console.Warn("left out by the selection: " + std::to_string(bySelection.figures) +
                 std::string(NounFor(bySelection.figures, " figure (", " figures (")) +
                 Millimetres(bySelection.length) + " mm) and " + std::to_string(bySelection.texts) +
                 std::string(NounFor(bySelection.texts, " text", " texts")) +
                 std::string(NounFor(bySelection.layers.size(), " on layer ", " on layers ")) +
                 layers);
}

// What the reading left out or could not take, which the listing shows in its own place.
void ReportLeftOutOfReading(const DxfContent& content, HostConsole& console) {
    if (!content.leftOut.empty()) {
        console.Warn("left out of the path: " + LeftOutEntities(content) + " (cut are " +
                     JoinedWithCommas(CutFigureEntities()) + ")");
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
        console.Warn("not taken: " + refusal +
                     (times > 1 ? ", " + std::to_string(times) + " times" : ""));
    }
    if (!content.hidden.empty()) {
        console.Warn("left out as hidden in the drawing: " + HiddenEntities(content) +
                     " (--take-hidden takes them)");
    }
    for (const std::string& note : content.notes) console.Warn(note);
}

// Whether the converter takes the text for the name of its machining information file.
bool NamesMachiningInfo(const DrawingText& text) {
    Drawing alone;
    alone.texts = {text};
    const std::vector<FileNameNote> notes = FileNameNotes(WriteExchangeFile(alone, {}, 1).bytes);
    return std::any_of(notes.begin(), notes.end(), [](const FileNameNote& note) {
        return note.kind == FileNameNote::Kind::MachiningInformation;
    });
}

// Machine profiles: a drawing does not choose the machine, so under --machine its texts that
// name a machining information file are not handed over.
void DropMachiningInfoTexts(Drawing& drawing, HostConsole& console) {
    std::erase_if(drawing.texts, [&](const DrawingText& text) {
        const bool names = NamesMachiningInfo(text);
        if (names) {
            console.Warn("the drawing's text \"" + text.utf8 +
                         "\" is ignored: with --machine the profile is the machining "
                         "information file, and a drawing does not choose the machine");
        }
        return names;
    });
}

// Only the layers and colours the user names are handed over, mapped to pens, line types and
// depth notes. The listing goes on past the drawing's faults: it shows them with the rest.
SelectedDrawing SelectStage(const HostOptions& options, DxfContent content, HostConsole& console) {
    SelectedDrawing result;
    if (!options.tabs.layer.empty()) {
        result.tabs = TakeTabMarks(content, options.tabs.layer);
        if (result.tabs.others > 0 && !options.list) {
            console.Warn("tab layer " + options.tabs.layer + ": " +
                         std::to_string(result.tabs.others) +
                         std::string(NounFor(result.tabs.others, " figure", " figures")) +
                         " neither a line nor a point: not cut, and no tab");
        }
    }
    if (options.list) result.whole = content;
    if (const std::optional<std::string> error = ApplySelection(
            options.selection, options.mapping.depthLayer, content, result.bySelection)) {
        console.Warn(*error);
        result.stop = kStatusUsage;
        return result;
    }
    if (!options.list && result.bySelection.figures + result.bySelection.texts > 0) {
        ReportLeftOutBySelection(result.bySelection, console);
    }
    if (!options.list) ReportLeftOutOfReading(content, console);
    result.selected = std::move(content);
    result.drawing = MapDrawing(result.selected, options.mapping);
    if (!options.machineProfile.empty()) DropMachiningInfoTexts(result.drawing, console);
    const Drawing& drawing = result.drawing;
    for (const std::string& warning : drawing.warnings) console.Warn(warning);
    if (!drawing.errors.empty() && !options.list) {
        for (const std::string& error : drawing.errors) console.Warn(error);
        result.stop = kStatusDrawing;
        return result;
    }
    result.beyond = NumberBeyondRange(drawing);
    if (result.beyond && !options.list) {
        console.Warn(*result.beyond);
        result.stop = kStatusDrawing;
        return result;
    }
    if (const auto nothing = NothingToCut(result.selected, drawing, result.bySelection);
        nothing && !options.list) {
        console.Warn(*nothing);
        result.stop = kStatusNothingToCut;
    }
    return result;
}

// --depth and the machining values of the command line are written into a copy of the
// machining information file.
bool EditsMachiningInfo(const HostOptions& options) {
    return options.depth || options.machining.Any();
}

struct RunFiles {
    double noteSize = 0;
    IndicatedPoints points;  // in millimetres
    std::vector<std::string> converterArguments;
    ConverterFileNames names;
    std::optional<RunOptions> switches;  // nothing when the converter refuses them
    bool runsConverter = false;
    // Machine profiles: the dialect of the run's file, which the converter then gets as a copy
    // of kopa-host's own.
    std::optional<MachineDialect> dialect;
    // The converter linked in takes a table sized for the drawing; a program of its own, and
    // whoever reads the file that --exchange-only writes, the kopa program's.
    bool linkedConverter = false;
    std::size_t elementLimit = 0;
    Stop stop;
};

// Machine profiles: the profile of --machine, or of a -C file that holds a profile line, gives
// the converter its switches, and the converter gets kopa-host's copy of it; the dialect
// refuses the switches it cannot take.
Stop ApplyMachineProfile(const HostOptions& options, const std::vector<FileNameNote>& notes,
                         RunFiles& files, HostConsole& console) {
    ConverterFileNames& names = files.names;
    const bool fromCSwitch =
        std::none_of(notes.begin(), notes.end(),
                     [](const FileNameNote& note) {
                         return note.kind == FileNameNote::Kind::MachiningInformation;
                     }) &&
        std::any_of(
            files.converterArguments.begin(), files.converterArguments.end() - 1,
            [](const std::string& argument) { return ConfigSwitchName(argument).has_value(); });
    if (options.machineProfile.empty() && !fromCSwitch) return std::nullopt;
    if (!options.machineProfile.empty()) {
        const MachineFile machine = FindMachineFile(options.machineProfile);
        if (!machine.error.empty()) {
            console.Warn(machine.error);
            return kStatusUsage;
        }
        names.machiningInformation = machine.path;
        names.shownMachiningInformation = machine.path;
    }
    bool found = false;
    const ProfileLine profile = ReadProfileLine(ReadWholeFile(names.machiningInformation, found));
    if (!profile.error.empty()) {
        console.Warn(names.shownMachiningInformation + ": " + profile.error);
        return kStatusMachiningInfo;
    }
    if (!profile.found) {
        if (options.machineProfile.empty()) return std::nullopt;  // a -C file as any other
        console.Warn("--machine " + options.machineProfile + ": " +
                     names.shownMachiningInformation +
                     " names no machine: a profile's first comment lines hold ' kopa-host: "
                     "dialect=NAME switches=SWITCHES");
        return kStatusUsage;
    }
    files.dialect = profile.dialect;
    std::vector<std::string> arguments = profile.switches;
    arguments.insert(arguments.end(), files.converterArguments.begin(),
                     files.converterArguments.end());
    files.converterArguments = std::move(arguments);
    files.switches = ConverterSwitches(files.converterArguments);
    if (files.switches) {
        if (const auto refusal = RefusedByDialect(TraitsOf(profile.dialect), *files.switches)) {
            console.Warn(*refusal);
            return kStatusUsage;
        }
    }
    return std::nullopt;
}

// The files of the run, by the converter's rules, as the drawing's texts name them: none is
// written over an input or another output, and a drawing from someone else does not choose
// where they go.
RunFiles FilesStage(const HostOptions& options, const SelectedDrawing& selected,
                    HostConsole& console) {
    RunFiles files;
    const Drawing& drawing = selected.drawing;
    const Bounds bounds = ShapeBounds(drawing.shapes);
    files.noteSize = options.noteSize.value_or(DefaultNoteSize(bounds));
    // The points are given as the CAD program shows them, in the drawing's units.
    const double unit = selected.selected.scale.millimetresPerUnit;
    auto inMillimetres = [unit](Point p) { return Point{p.x * unit, p.y * unit}; };
    IndicatedPoints& points = files.points;
    points.origin = inMillimetres(options.origin);
    points.start = inMillimetres(options.start.value_or(options.origin));
    points.note = options.note   ? inMillimetres(*options.note)
                  : bounds.empty ? points.origin
                                 : Point{bounds.minX, bounds.minY - 3 * files.noteSize};
    files.converterArguments = options.converterArguments;
    if (files.converterArguments.empty()) {
        files.converterArguments.push_back(
            std::filesystem::path(options.drawing).filename().replace_extension(".nc").string());
    }
    // --depth: the converter's own passes cut the depth, before the program's name.
    if (options.depth) {
        files.converterArguments.insert(files.converterArguments.end() - 1, "-Z");
    }
    Drawing texts;
    texts.texts = drawing.texts;
    const std::vector<FileNameNote> notes =
        FileNameNotes(WriteExchangeFile(texts, points, files.noteSize).bytes);
    files.names = FileNamesOfRun(files.converterArguments, notes);
    files.switches = ConverterSwitches(files.converterArguments);
    if (const Stop stop = ApplyMachineProfile(options, notes, files, console)) {
        files.stop = stop;
        return files;
    }
    const ConverterFileNames& names = files.names;
    const std::optional<RunOptions>& switches = files.switches;
    // The listing writes nothing.
    files.runsConverter = !options.exchangeOnly && !options.list;
    files.linkedConverter = !options.exchangeOnly && options.converter.empty();
    files.elementLimit = ConverterElementLimit(files.linkedConverter);
    std::vector<NamedFile> inputs = {{"the drawing", options.drawing}};
    std::vector<NamedFile> outputs;
    if (options.exchangeOnly || options.keepExchange) {
        outputs.push_back({"the exchange file", kExchangeFileName});
    }
    if (files.runsConverter && options.keepExchange) {
        // In the working folder kopa's own work files are made there too.
        outputs.push_back({"kopa's renamed exchange file", kKeptExchangeFileName});
        if (switches &&
            IntermediateFileLife(switches->lathe, switches->delimiter != BlockDelimiter::LineEnd,
                                 switches->depthMode, switches->testMode)
                .Created()) {
            outputs.push_back({"kopa's intermediate file", kIntermediateFileName});
        }
    }
    if (files.runsConverter) {
        for (const FileNameNote& note : notes) {
            if (const auto refusal = RefusedNoteName(note, options.allowTextPaths)) {
                console.Warn(*refusal);
                files.stop = kStatusRefusedOutput;
                return files;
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
    // The values of the command line, and a machine profile, go into a copy of the machining
    // information file.
    if ((EditsMachiningInfo(options) || files.dialect) && !options.list) {
        if (!files.runsConverter) {
            inputs.push_back({"the machining information file", names.machiningInformation});
        }
        outputs.push_back(
            {"kopa-host's copy of the machining information file", kMachiningInfoCopyName});
    }
    if (const std::optional<std::string> refusal = OutputOverInput(inputs, outputs)) {
        console.Warn(*refusal);
        files.stop = kStatusRefusedOutput;
        return files;
    }
    if (!options.pngFile.empty() && !options.list) {
        if (const std::string why = PngUnavailable(); !why.empty()) {
            console.Warn(why);
            files.stop = kStatusCannotWrite;
        }
    }
    return files;
}

// The texts that are neither depth notes nor the file names of the run: handed over as the
// drawing's notes, never cut.
std::optional<std::string> TextsNotCut(const Drawing& drawing, const RunFiles& files) {
    std::map<std::string, std::string> layers;  // upper case → as first spelt
    std::size_t count = 0;
    for (const DrawingText& text : drawing.texts) {
        Drawing alone;
        alone.texts = {text};
        if (!FileNameNotes(WriteExchangeFile(alone, files.points, files.noteSize).bytes).empty()) {
            continue;
        }
        ++count;
        layers.emplace(UpperCase(text.attributes.layer), text.attributes.layer);
    }
    if (count == 0) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& [key, name] : layers) names.push_back(name);
    return "not cut: " + Counted(count, "text", "texts") +
           std::string(NounFor(names.size(), " on layer ", " on layers ")) + JoinedInWords(names) +
           " (kopa cuts no text: draw it as lines to engrave it)";
}

// Leads, overcut and entry points: the contours cut without them, and why.
std::vector<std::string> UnledTexts(const ToolPath& path) {
    std::vector<std::string> texts;
    if (!path.openUnled.empty()) {
        texts.push_back("no leads or overcut on open contours, which have no side of waste: " +
                        ContourNumbers(path.openUnled));
    }
    if (!path.mixedUnled.empty()) {
        texts.push_back(
            "no leads or overcut on closed contours with rapid moves or another pen in them: " +
            ContourNumbers(path.mixedUnled));
    }
    return texts;
}

struct PlannedPath {
    ToolPath path;
    std::optional<int> travelPen;  // the pen of every rapid line, for a machine profile
    // In the listing, what is left out and what to mend stand with the rest.
    std::vector<std::string> leftOutOfPath;
    std::vector<std::string> toMend;
    std::vector<std::string> information;
    // --tab-layer's marks in the program's coordinates.
    std::vector<DrawnTabMark> tabMarks;
    Stop stop;
};

// Machine profiles: a controller that keeps the spindle or torch on during G00 gets every rapid
// line on a travel pen, so that the cutting pen's end and start texts frame it. And since pen
// 9's end text is the program end, no pen may follow it. Why the path cannot be handed over,
// or nothing.
std::optional<std::string> PenOfRapidMoves(const RunFiles& files, PlannedPath& planned) {
    std::vector<PathShape>& shapes = planned.path.shapes;
    if (files.dialect && !TraitsOf(*files.dialect).offOnRapid) {
        planned.travelPen = FreeTravelPen(shapes);
        if (!planned.travelPen) {
            return std::string("the drawing cuts with all of pens 1 to 8, and the ") +
                   TraitsOf(*files.dialect).name +
                   " dialect needs one of them free for the rapid moves, which kopa-host frames "
                   "with the cutting pen's end and start texts: give two colours one pen with "
                   "--colour-pen";
        }
        for (PathShape& shape : shapes) {
            if (shape.role == PathRole::Rapid && !shape.shape.wholeCircle) {
                shape.pen = *planned.travelPen;
            }
        }
    }
    return PenNineNotLast(shapes, planned.travelPen);
}

// With --machine for a machine with Z, every contour cut needs a depth: without one the
// program has no Z move, and every rapid move crosses the stock at the height of the cut.
std::optional<std::string> WithoutDepth(const HostOptions& options, const RunFiles& files,
                                        const ToolPath& path) {
    if (options.machineProfile.empty() || !files.dialect || !TraitsOf(*files.dialect).hasZ ||
        path.withoutDepth.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> numbers;
    for (int contour : path.withoutDepth) numbers.push_back(std::to_string(contour));
    const std::size_t count = numbers.size();
    std::string text(NounFor(count, "contour", "contours"));
    text.append(" ")
        .append(FirstFew(numbers, kContoursShown))
        .append(count == 1 ? " has" : " have");
    text.append(" no depth note, and ").append(TraitsOf(*files.dialect).name);
    text.append(" cuts in Z: add --depth D, the depth of the cut below the top of the stock ");
    text.append("in millimetres (or draw a depth note on every contour)");
    return text;
}

// The path, contour by contour in the order a machinist would cut them, joined by rapid
// lines, with the converter's own tolerance.
PlannedPath PlanStage(const HostOptions& options, const SelectedDrawing& selected,
                      const RunFiles& files, HostConsole& console) {
    PlannedPath planned;
    const Drawing& drawing = selected.drawing;
    ToolPathOptions pathOptions = options.path;
    pathOptions.start = files.points.start;
    if (const std::optional<double> tolerance =
            MachiningTolerance(files.names.machiningInformation)) {
        pathOptions.tolerance = *tolerance;
    } else if (options.exchangeOnly) {
        console.Warn(
            ConvertText(files.names.machiningInformation, kShiftJisEncoding, "UTF-8").text +
            " gives kopa no tolerance: the contours are joined within " +
            ExchangeNumber(pathOptions.tolerance) + " mm");
    }
    // The pens' tools from sections n2, under the one --tool-diameter gives every pen.
    pathOptions.toolSide.penToolDiameters = PenToolDiameters(files.names.machiningInformation);
    // Drilled holes: the circles of a drill's diameter keep their line, for the route to find.
    if (options.drillHoles) {
        std::vector<Drill> drills = options.holes.drills;
        for (const DrillPen& pen : DrillPens(files.names.machiningInformation)) {
            drills.push_back({pen.diameter, static_cast<std::int16_t>(pen.pen)});
        }
        pathOptions.toolSide.keptAsDrawn =
            [drills, tolerance = options.holes.tolerance](const Contour& contour) {
                const std::optional<double> diameter = DiameterOfCircle(contour);
                return diameter && DrillFor(*diameter, drills, tolerance).has_value();
            };
    }
    if (options.depth) {
        const double bottom = options.top - *options.depth;
        std::string note = ExchangeNumber(options.top);
        note.append(",").append(ExchangeNumber(bottom));
        pathOptions.unnotedDepth = DepthNote{{}, options.top, bottom, note};
    }
    // The listing counts the whole path; a run stops as soon as the count is too high.
    if (!options.list) pathOptions.elementLimit = files.elementLimit;
    planned.path = PlanToolPath(drawing, pathOptions);
    planned.toMend = drawing.errors;
    // The tab layer's marks, where the program's origin puts them.
    const Point origin = files.points.origin;
    for (const Segment& line : selected.tabs.lines) {
        planned.tabMarks.push_back({Difference(line.start, origin), Difference(line.end, origin)});
    }
    for (const Point point : selected.tabs.points) {
        planned.tabMarks.push_back({Difference(point, origin), std::nullopt});
    }
    if (const std::optional<std::string> refusal = PenOfRapidMoves(files, planned)) {
        if (!options.list) {
            console.Warn(*refusal);
            planned.stop = kStatusMachiningInfo;
            return planned;
        }
        planned.toMend.push_back(*refusal);
    }
    const ToolPath& path = planned.path;
    if (const std::optional<std::string> refusal = WithoutDepth(options, files, path)) {
        if (!options.list) {
            console.Warn(*refusal);
            planned.stop = kStatusNoDepth;
            return planned;
        }
        planned.toMend.push_back(*refusal);
    }
    if (selected.beyond) planned.toMend.push_back(*selected.beyond);
    // Words longer than the controller takes, as the converter would write them.
    WordForm wordForm;
    if (files.switches) wordForm = {files.switches->decimalPoint, files.switches->lathe};
    if (const std::optional<std::string> wide = WordLongerThan(
            path.shapes, path.depthNotes, files.points.origin, wordForm, options.maxDigits)) {
        if (!options.list) {
            console.Warn(*wide);
            planned.stop = kStatusDrawing;
            return planned;
        }
        planned.toMend.push_back(*wide);
    }
    auto report = [&](std::vector<std::string>& listed, const std::string& sentence) {
        if (options.list) {
            listed.push_back(sentence);
        } else {
            console.Warn(sentence);
        }
    };
    const std::size_t zeroLength =
        path.zeroLength + static_cast<std::size_t>(selected.selected.zeroLengthCurves);
    if (path.duplicates > 0 || zeroLength > 0) {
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
            planned.leftOutOfPath,
            "left out " + what +
                (path.zeroLength + path.duplicates > 0 ? " (--keep-duplicates keeps them)" : ""));
    }
    // Outlines of drawings made of crossing lines: what they found, and what they leave out.
    if ((pathOptions.outlines || path.figuresOutlined > 0) && path.planned) {
        if (!options.list) {
            console.Say(pathOptions.outlines ? OutlinesFoundText(path) : FiguresOutlinedText(path));
        }
        if (!path.leftOutOfOutlines.empty()) {
            report(planned.leftOutOfPath, LeftOutOfOutlinesText(path.leftOutOfOutlines));
        }
    }
    // Leads, overcut and entry points: what had no room as asked, and the contours cut
    // without them.
    if (pathOptions.leads.Any() && path.planned) {
        // A drawing of many small holes would fill the terminal: the listing names them all.
        constexpr std::size_t kLeadTextsShown = 10;
        const std::vector<std::string>& texts = path.leadTexts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (options.list || i < kLeadTextsShown) report(planned.information, texts[i]);
        }
        if (!options.list && texts.size() > kLeadTextsShown) {
            console.Warn("and " + std::to_string(texts.size() - kLeadTextsShown) +
                         " more leads or overcuts not as asked: --list names them all");
        }
        for (const std::string& text :
             pathOptions.leads.LeadsOrOvercut() ? UnledTexts(path) : std::vector<std::string>{}) {
            if (options.list) {
                planned.information.push_back(text);
            } else {
                console.Say(text);
            }
        }
    }
    for (const std::string& warning : path.warnings) report(planned.toMend, warning);
    for (const NearMiss& miss : path.nearMisses) {
        report(planned.toMend,
               "a likely fault of the drawing: " + NearMissText(miss, pathOptions.tolerance));
    }
    for (const std::string& text : TeeTexts(path)) {
        if (options.list) {
            planned.information.push_back(text);
        } else {
            console.Say(text);
        }
    }
    if (path.contours.size() > 1 && !options.list) {
        console.Say(std::to_string(path.contours.size()) + " contours, joined by " +
                    std::to_string(path.rapidLines) +
                    std::string(NounFor(path.rapidLines, " rapid move of ", " rapid moves of ")) +
                    Millimetres(path.rapidLength) + " mm in all");
    }
    return planned;
}

struct MachiningCopy {
    std::optional<std::string> bytes;  // nothing: the converter reads the user's file
    Stop stop;
};

// The values of the command line written into a copy of the run's machining information
// file, never into the user's, and checked before anything is written: depth passes whose
// rapid moves run through the stock, or whose approach ends in it, are not handed over.
MachiningCopy CopyStage(const HostOptions& options, const RunFiles& files,
                        const PlannedPath& planned, HostConsole& console) {
    MachiningCopy copy;
    if (options.list || (!EditsMachiningInfo(options) && !files.dialect)) return copy;
    bool found = false;
    const std::string original = ReadWholeFile(files.names.machiningInformation, found);
    // The converter says itself that it cannot open the user's file.
    if (!found) return copy;
    // A machine profile is handed over as it is, its travel pen added when it is written.
    if (!EditsMachiningInfo(options)) {
        copy.bytes = original;
        return copy;
    }
    MachiningInfoEdit edit;
    edit.values = options.machining;
    for (const auto& [pen, cuts] : NeedsOfPath(planned.path.shapes, false).pens) {
        if (cuts) edit.pens.insert(pen);
    }
    const bool depthPasses = files.switches && files.switches->depthMode;
    edit.depthPasses = depthPasses;
    if (files.switches && files.switches->decimalPoint) {
        edit.wordForm = kopa::NumberForm::DecimalPoint;
    }
    copy.bytes = EditMachiningInfo(original, edit);
    const std::string& shown = files.names.shownMachiningInformation;
    if (depthPasses || options.machining.safeHeight) {
        const std::optional<double> rapid = SectionNumberIn(*copy.bytes, sections::kRapidHeight);
        if (rapid && !(*rapid > options.top)) {
            std::string warning = "the rapid height ";
            warning.append(ExchangeNumber(*rapid))
                .append(options.machining.safeHeight ? " (--safe-z)"
                                                     : " (section 5 of " + shown + ")")
                .append(" is not above the top of the stock at ")
                .append(ExchangeNumber(options.top))
                .append(
                    " (--top): the rapid moves would run through the stock; give --safe-z "
                    "above it");
            console.Warn(warning);
            copy.stop = kStatusMachiningInfo;
            return copy;
        }
    }
    if (depthPasses) {
        const std::optional<double> approach =
            SectionNumberIn(*copy.bytes, sections::kApproachOffset);
        if (approach && !(*approach > 0)) {
            std::string warning = "section 6 of " + shown + " holds ";
            warning.append(ExchangeNumber(*approach))
                .append(
                    ", the height above a contour's start height from which each pass "
                    "plunges: it must be above 0, else the rapid approach of every pass ends "
                    "in the stock");
            console.Warn(warning);
            copy.stop = kStatusMachiningInfo;
        }
    }
    return copy;
}

// The converter takes a drawing's text that names the machining information file over -C:
// such a text is left out when kopa-host's copy, which holds that file's sections, is handed
// over instead.
void LeaveOutMachiningInfoNames(Drawing& drawing, const RunFiles& files, HostConsole& console) {
    if (std::erase_if(drawing.texts, NamesMachiningInfo) > 0) {
        console.Say("the drawing's text that names " + files.names.shownMachiningInformation +
                    " is not handed to kopa: kopa reads kopa-host's copy of that file, " +
                    kMachiningInfoCopyName);
    }
}

struct Exchange {
    Drawing written;  // the drawing with the planned path
    ExchangeFile file;
    Stop stop;
};

// The exchange file's bytes, as the host writes them.
Exchange ExchangeStage(const HostOptions& options, const SelectedDrawing& selected,
                       const RunFiles& files, const PlannedPath& planned, const MachiningCopy& copy,
                       HostConsole& console) {
    Exchange exchange;
    exchange.written = selected.drawing;
    if (copy.bytes) LeaveOutMachiningInfoNames(exchange.written, files, console);
    exchange.written.shapes = planned.path.shapes;
    exchange.written.depthNotes = planned.path.depthNotes;
    exchange.file = WriteExchangeFile(exchange.written, files.points, files.noteSize);
    const ExchangeFile& file = exchange.file;
    for (const std::string& change : file.changedTexts) console.Warn(change);
    if (!file.errors.empty() && !options.list) {
        for (const std::string& error : file.errors) console.Warn(error);
        exchange.stop = kStatusDrawing;
        return exchange;
    }
    if (file.replacedCharacters > 0) {
        console.Warn(std::to_string(file.replacedCharacters) +
                     " characters of the texts have no Shift-JIS form and were written as ?");
    }
    return exchange;
}

// The listing instead of a run.
int ListStage(const HostOptions& options, const SelectedDrawing& selected, const RunFiles& files,
              const PlannedPath& planned, const Exchange& exchange, HostConsole& console) {
    Listing listing;
    listing.whole = &selected.whole;
    listing.selected = &selected.selected;
    listing.selection = &options.selection;
    listing.mapping = &options.mapping;
    listing.elements = planned.path.ElementCount();
    listing.elementLimit = files.elementLimit;
    listing.contours = planned.path.contours.size();
    listing.leftOut = planned.leftOutOfPath;
    listing.problems = planned.toMend;
    listing.information = planned.information;
    listing.problems.insert(listing.problems.end(), exchange.file.errors.begin(),
                            exchange.file.errors.end());
    listing.sectionAdvice = MachiningInfoAdvice(
        files.names, std::nullopt, files.switches, planned.path, selected.drawing,
        SourcesOfPens(selected.selected, options.mapping), planned.travelPen);
    if (!selected.selected.scale.report.empty()) console.Say(selected.selected.scale.report);
    for (const std::string& line : ListDrawing(listing)) console.terminal.Line(line);
    return 0;
}

// Drilled holes: the drill pens the file lacks texts of, before anything is written.
Stop CheckDrillPens(const HostOptions& options, const RunFiles& files, const MachiningCopy& copy,
                    HostConsole& console) {
    const MachiningInfoText file =
        copy.bytes ? MachiningInfoText(files.names.machiningInformation, *copy.bytes)
                   : MachiningInfoText(files.names.machiningInformation);
    RunNeeds needs;
    needs.depthPasses = true;
    for (const Drill& drill : options.holes.drills) needs.pens[drill.pen] = true;
    for (const DrillPen& drill : DrillPens(file)) needs.pens[drill.pen] = true;
    const auto missing = MissingSections(file, SectionsOfRun(needs));
    if (!missing) return std::nullopt;
    std::map<int, std::vector<std::string>> codesOfPen;
    for (const NeededSection& section : *missing) {
        if (section.pen != 0) codesOfPen[section.pen].push_back(std::to_string(section.code));
    }
    for (const auto& [pen, codes] : codesOfPen) {
        std::string warning = "the drill pen ";
        warning.append(std::to_string(pen))
            .append(" lacks ")
            .append(NounFor(codes.size(), "section ", "sections "))
            .append(JoinedInWords(codes))
            .append(" of ")
            .append(files.names.shownMachiningInformation)
            .append(
                ": a drill needs the start, tail, end, plunge, retract and step texts of a "
                "pen that cuts");
        console.Warn(warning);
    }
    return codesOfPen.empty() ? Stop{} : Stop{kStatusMachiningInfo};
}

// What the converter cannot take, told before it runs: more elements than its table holds,
// pens without their texts.
Stop CheckStage(const HostOptions& options, const SelectedDrawing& selected, const RunFiles& files,
                const PlannedPath& planned, const MachiningCopy& copy, HostConsole& console) {
    const ToolPath& path = planned.path;
    if (path.ElementCount() > files.elementLimit) {
        console.Warn("the drawing gives " + std::to_string(path.ElementCount()) +
                     (path.planned ? " elements (lines, arcs, rapid lines and depth notes as "
                                     "kopa-host writes them)"
                                   : " elements (lines, arcs and depth notes as kopa-host "
                                     "writes them, before the rapid lines between its "
                                     "contours)") +
                     ", and kopa takes at most " + std::to_string(files.elementLimit) +
                     ": hand over a part of it with --layers or --colours (--list shows them)");
        return kStatusDrawing;
    }
    if (files.runsConverter || !selected.drawing.withoutPen.empty()) {
        if (const std::vector<std::string> advice = MachiningInfoAdvice(
                files.names, copy.bytes, files.switches, path, selected.drawing,
                SourcesOfPens(selected.selected, options.mapping), planned.travelPen);
            !advice.empty()) {
            for (const std::string& sentence : advice) console.Warn(sentence);
            return kStatusMachiningInfo;
        }
        // The pens' tools, which only kopa-host reads.
        if (files.switches) {
            RunNeeds needs = NeedsOfPath(path.shapes, files.switches->depthMode);
            if (planned.travelPen) needs.pens.erase(*planned.travelPen);
            const std::vector<std::string> problems = PenToolProblems(
                files.names.machiningInformation, needs, files.names.shownMachiningInformation);
            for (const std::string& problem : problems) console.Warn(problem);
            if (!problems.empty()) return kStatusMachiningInfo;
        }
        // Drilled holes: every drill pen needs the texts of a pen that cuts in passes.
        if (options.drillHoles && files.switches) {
            if (const Stop stop = CheckDrillPens(options, files, copy, console)) return stop;
        }
    }
    return std::nullopt;
}

// Ends that almost meet are a drawing's most common fault: a complete program of such a
// drawing ends with status 1, as one that breaks off does.
int FaultStatus(const ToolPath& path) { return path.nearMisses.empty() ? 0 : 1; }

struct WrittenExchange {
    std::unique_ptr<PrivateWorkFolder> privateFolder;
    std::string path = kExchangeFileName;
    Stop stop;
};

// The exchange file, where the converter reads it: in a private folder of its own unless the
// user asks for it in the working folder. --exchange-only stops here.
WrittenExchange WriteStage(const HostOptions& options, const RunFiles& files,
                           const PlannedPath& planned, const Exchange& exchange,
                           const MachiningCopy& copy, HostConsole& console) {
    WrittenExchange result;
    const ConverterFileNames& names = files.names;
    if (files.runsConverter && !options.keepExchange) {
        std::string error;
        result.privateFolder =
            PrivateWorkFolder::Create({names.program, names.machiningInformation}, error);
        if (!result.privateFolder) {
            console.Warn(error);
            result.stop = kStatusCannotWrite;
            return result;
        }
        result.privateFolder->CopyIn(names.machiningInformation);
        result.privateFolder->PrepareFor(names.program);
        result.path = result.privateFolder->Path() + "/" + kExchangeFileName;
    }
    {
        std::ofstream file(result.path, std::ios::binary | std::ios::trunc);
        file << exchange.file.bytes;
        if (!file.flush()) {
            console.Warn("cannot write " + result.path);
            result.stop = kStatusCannotWrite;
            return result;
        }
    }
    // The copy of the machining information file lies beside the exchange file.
    if (copy.bytes) {
        const std::string copyPath =
            (result.privateFolder ? result.privateFolder->Path() + "/" : std::string()) +
            kMachiningInfoCopyName;
        std::ofstream file(copyPath, std::ios::binary | std::ios::trunc);
        // The travel pen's texts are the run's own, added only to what the converter reads.
        file << (planned.travelPen ? WithTravelPen(*copy.bytes, *planned.travelPen,
                                                   files.switches && files.switches->numbered)
                                   : *copy.bytes);
        if (!file.flush()) {
            console.Warn("cannot write " + copyPath);
            result.stop = kStatusCannotWrite;
            return result;
        }
        if (options.exchangeOnly) {
            console.Say(std::string("wrote ") + kMachiningInfoCopyName + ", " +
                        files.names.shownMachiningInformation +
                        " with the values of the command line: run kopa with -C" +
                        kMachiningInfoCopyName + (options.depth ? " -Z" : ""));
        }
    }
    if (options.exchangeOnly) {
        console.Say(std::string("wrote ") + kExchangeFileName + " (" +
                    std::to_string(exchange.written.shapes.size()) + " figures, " +
                    std::to_string(exchange.written.texts.size()) + " texts, " +
                    std::to_string(exchange.written.depthNotes.size()) + " depth notes)");
        result.stop = FaultStatus(planned.path);
    }
    return result;
}

// The table of the converter run in this process, sized for the path; the check before the run
// keeps the count within what the table's counters hold.
int LinkedElementCapacity(const PlannedPath& planned) {
    return std::max(kProgramElementCapacity, static_cast<int>(planned.path.ElementCount()));
}

struct ConvertedRun {
    ConverterRun run;
    bool programWritten = false;
    bool ownRoute = false;  // written by kopa-host's own route: nothing was written back
    Stop stop;
    // The route's count of feed moves in Z alone into uncut material, and what its entries
    // report.
    int verticalPlunges = 0;
    std::vector<std::string> entryReport;
};

// The converter, with its console shown in the terminal's encoding: the one built in, or the
// program --kopa names. The program it writes reaches the working folder only from a run that
// ended normally (complete or broken off), never from one it stopped with an error.
ConvertedRun ConvertStage(const HostOptions& options, const RunFiles& files,
                          const PlannedPath& planned, const MachiningCopy& copy,
                          const WrittenExchange& exchange, const std::string& encoding,
                          std::ostream& out, HostConsole& console) {
    ConvertedRun result;
    std::vector<std::string> arguments = files.converterArguments;
    if (copy.bytes) {
        arguments.insert(arguments.end() - 1, std::string("-C") + kMachiningInfoCopyName);
    }
    PrivateWorkFolder* const privateFolder = exchange.privateFolder.get();
    const std::string workFolder = privateFolder ? privateFolder->Path() : "";
    std::string converter = options.converter;
    if (privateFolder && converter.find('/') != std::string::npos) {
        converter = std::filesystem::absolute(converter).string();
    }
    const int elementCapacity = LinkedElementCapacity(planned);
    result.run = converter.empty()
                     ? RunLinkedConverter(arguments, encoding, out, workFolder, elementCapacity)
                     : RunConverter(converter, arguments, encoding, out, workFolder);
    if (!result.run.started) {
        console.Warn(result.run.error);
        result.stop = kStatusNoConverter;
        return result;
    }
    result.programWritten = !privateFolder || result.run.status <= 1;
    if (privateFolder && result.programWritten) {
        if (const std::string error = privateFolder->MoveOut(files.names.program); !error.empty()) {
            console.Warn(error);
            result.stop = kStatusCannotWrite;
        }
    }
    return result;
}

// kopa-host's own route to a depth program.

// What the route cannot take, said before anything is written: it writes depth passes as
// kopa's -Z does, and refuses what -Z refuses.
Stop RouteRefusal(const HostOptions& options, const RunFiles& files, HostConsole& console) {
    if (!options.ownRoute || !files.runsConverter) return std::nullopt;
    // kopa itself refuses -I, -G and -D beside -Z; the switches are read once more without it.
    std::vector<std::string> withoutDepth = files.converterArguments;
    std::erase_if(withoutDepth, [](const std::string& argument) {
        return argument.size() >= 2 && argument[0] == '-' &&
               (argument[1] == 'Z' || argument[1] == 'z');
    });
    const std::optional<RunOptions> others = ConverterSwitches(withoutDepth);
    const std::string& route = options.routeChosenBy;
    std::optional<std::string> refusal;
    if (others &&
        (others->incremental || others->lathe || others->delimiter != BlockDelimiter::LineEnd)) {
        refusal = route + ", like kopa's -Z, takes none of -I, -G and -D";
    } else if (!files.switches) {
        refusal = route + " takes kopa's switches as kopa does, and kopa refuses these";
    } else if (!files.switches->depthMode) {
        refusal = route + " writes depth passes: give --depth, or kopa's -Z after --";
    }
    if (!refusal) return std::nullopt;
    console.Warn(*refusal);
    return kStatusUsage;
}

// Drilled holes: the drills of --drill and of the machining information file, and canned
// cycles where the profile's controller has them (plain moves for a file without a profile).
HoleOptions HolesOfRun(const HostOptions& options, const RunFiles& files,
                       const std::string& machiningInfo) {
    HoleOptions holes = options.holes;
    for (const DrillPen& pen :
         DrillPens(MachiningInfoText(files.names.machiningInformation, machiningInfo))) {
        holes.drills.push_back({pen.diameter, static_cast<std::int16_t>(pen.pen)});
    }
    holes.cannedCycles = files.dialect && TraitsOf(*files.dialect).cannedCycles;
    return holes;
}

// The tab layer's marks: how many became tabs, and each that did not, where it is.
void ReportTabMarks(const std::string& layer, const std::vector<DrawnTabMark>& marks,
                    const TabsAdded& added, HostConsole& console) {
    auto place = [](const DrawnTabMark& mark) {
        return mark.to ? "the line " + MillimetrePoint(mark.at) + " to " + MillimetrePoint(*mark.to)
                       : "the point " + MillimetrePoint(mark.at);
    };
    for (const DrawnTabMark& mark : added.unmatched) {
        console.Warn("tab layer " + layer + ": " + place(mark) +
                     " marks no closed contour: no tab there");
    }
    for (const DrawnTabMark& mark : added.onEntry) {
        console.Warn("tab layer " + layer + ": " + place(mark) +
                     " is too near its contour's entry: no tab there");
    }
    console.Say("tab layer " + layer + ": " + std::to_string(added.marked) + " of " +
                std::to_string(marks.size()) + (marks.size() == 1 ? " mark" : " marks") +
                " made tabs");
}

// Holding tabs on the route's closed contours, each with the diameter of its pen's tool. A pen
// without one stops the run before anything is written: its parts would break free.
Stop HoldingTabStage(const HostOptions& options, const RunFiles& files,
                     const std::string& machiningInfo, const std::vector<DrawnTabMark>& marks,
                     kopa::NumberForm form, RouteProgram& route, HostConsole& console) {
    if (options.tabs.count == 0 && !options.tabs.spacing && options.tabs.layer.empty()) {
        return std::nullopt;
    }
    const MachiningInfoText file(files.names.machiningInformation, machiningInfo);
    ToolSideOptions tools = options.path.toolSide;
    tools.penToolDiameters = PenToolDiameters(file);
    std::map<std::int16_t, double> diameters;
    for (const RouteStep& step : route.steps) {
        const auto* contour = std::get_if<RouteContour>(&step);
        if (!contour || diameters.contains(contour->pen)) continue;
        const std::optional<double> diameter = tools.DiameterOf(contour->pen);
        if (!diameter) {
            const std::string pen = std::to_string(contour->pen);
            console.Warn(options.routeChosenBy +
                         " needs the tool's diameter: give --tool-diameter, " + "or pen " + pen +
                         "'s in millimetres in section " + pen + "2 of " +
                         files.names.shownMachiningInformation);
            return kStatusMachiningInfo;
        }
        diameters[contour->pen] = *diameter;
    }
    TabSettings tabs = options.tabs;
    // The offset runs the tool beside the wall, except on the line.
    tabs.besideWall = tools.side != ToolSide::On;
    const TabsAdded added = AddTabs(
        route, tabs, [&](std::int16_t pen) { return diameters.at(pen); }, form, marks);
    for (const TabsLeftOut& left : added.leftOut) {
        std::string line = "contour " + std::to_string(left.contour) + ": ";
        const std::string tabs = std::to_string(left.tabs) + (left.tabs == 1 ? " tab" : " tabs");
        if (left.tooShort) {
            line.append("its " + Millimetres(left.contourLength) + " mm are shorter than " + tabs +
                        " at twice " + Millimetres(left.stretch) +
                        " mm each (the tab's width and the tool's diameter): left out");
        } else {
            line.append("no room for " + tabs +
                        " off its corners, its arcs of a radius below two tool diameters and "
                        "its entry: left out");
        }
        console.Warn(line);
    }
    for (const TabsTooHigh& high : added.tooHigh) {
        std::string line = "contour " + std::to_string(high.contour) + ": tabs ";
        line.append(Millimetres(high.height) + " mm high reach its cut " +
                    Millimetres(high.cutDepth) +
                    " mm deep and would leave the part uncut: no tabs on it");
        console.Warn(line);
    }
    if (!options.tabs.layer.empty()) ReportTabMarks(options.tabs.layer, marks, added, console);
    console.Say("holding tabs: " + std::to_string(added.tabs) + " on " +
                std::to_string(added.contours) + (added.contours == 1 ? " contour" : " contours"));
    return std::nullopt;
}

// The program written by the route from the exchange file kopa would read, with kopa's own
// reading, chaining and writer pieces, into the program's file as kopa puts its own there. What
// kopa would stop on stops the route with kopa's status and report.
ConvertedRun RouteStage(const HostOptions& options, const RunFiles& files,
                        const PlannedPath& planned, const MachiningCopy& copy,
                        const Exchange& exchange, const std::string& encoding, std::ostream& out,
                        HostConsole& console) {
    ConvertedRun result;
    result.run.started = true;
    result.ownRoute = true;
    std::vector<DrilledGroup> drilled;
    int bored = 0;
    platform::CapturingConsole routeConsole;
    MachiningInfo info(routeConsole);
    const RunOptions& switches = *files.switches;
    bool found = true;
    std::string machiningInfo =
        copy.bytes ? *copy.bytes : ReadWholeFile(files.names.machiningInformation, found);
    // The travel pen's texts, as the converter would get them.
    if (copy.bytes && planned.travelPen) {
        machiningInfo = WithTravelPen(machiningInfo, *planned.travelPen,
                                      files.switches && files.switches->numbered);
    }
    struct ProgramText final : platform::TextSink {
        bool Write(std::string_view text) override {
            bytes.append(text);
            return true;
        }
        std::string bytes;
    } program;
    try {
        if (!found) {
            StopWithError(routeConsole, kErrorConfigOpen, files.names.machiningInformation + "\n");
        }
        TakeMachiningInfo(info, platform::DosTextReader::OfBytes(machiningInfo), true);
        RouteSwitches routeSwitches;
        routeSwitches.numberForm =
            switches.decimalPoint ? kopa::NumberForm::DecimalPoint : kopa::NumberForm::Thousandths;
        routeSwitches.forceJoin = switches.forceJoin;
        routeSwitches.elementCapacity = LinkedElementCapacity(planned);
        RouteProgram route = ChainedRoute(exchange.file.bytes, info, routeSwitches);
        // Drilled holes.
        if (options.drillHoles) {
            drilled = DrillHoles(route, HolesOfRun(options, files, machiningInfo));
        }
        if (options.boreHelix) bored = BoreCircles(route);
        if (const Stop stop = HoldingTabStage(options, files, machiningInfo, planned.tabMarks,
                                              routeSwitches.numberForm, route, console)) {
            result.stop = stop;
            return result;
        }
        // Safe entry: ramps and helices instead of plunges.
        if (options.safeEntry) {
            const MachiningInfoText file =
                copy.bytes ? MachiningInfoText(kMachiningInfoCopyName, *copy.bytes)
                           : MachiningInfoText(files.names.machiningInformation);
            // The helix's tool is the offset's.
            RampRule rule = options.entry;
            rule.toolDiameter = options.path.toolSide.toolDiameter;
            result.entryReport = AddSafeEntries(route, rule, info, PenToolDiameters(file));
        }
        NcSettings settings;
        settings.firstSequenceNumber = switches.numbered ? 2 : 0;
        settings.numberForm = routeSwitches.numberForm;
        NcWriter nc(program, routeConsole, settings);
        result.verticalPlunges = WriteRouteProgram(route, info, nc, program).verticalPlunges;
        result.run.status = route.broken ? kErrorPathBroken : 0;
    } catch (const RunStop& stop) {
        result.run.status = stop.status;
    }
    ConsoleTranslator translator(encoding);
    out << translator.Translate(routeConsole.Bytes()) << translator.Finish();
    if (result.run.status > kErrorPathBroken) return result;
    const std::unique_ptr<platform::StagedOutput> output =
        platform::StagedOutput::Create(files.names.program);
    if (!output || !output->Writer().Write(program.bytes) || !output->Commit()) {
        console.Warn("cannot write " + files.names.shownProgram);
        result.stop = kStatusCannotWrite;
        return result;
    }
    result.programWritten = true;
    console.Say("kopa-host's own route wrote " + files.names.shownProgram);
    if (options.drillHoles) {
        if (drilled.empty()) console.Say("no circle has a drill's diameter: none drilled");
        for (const DrilledGroup& group : drilled) {
            console.Say(std::string("drilled ").append(DescribeGroup(group)));
        }
    }
    if (options.boreHelix) {
        console.Say(std::string("bored by a helix: ")
                        .append(Counted(static_cast<std::size_t>(bored), "circle", "circles")));
    }
    for (const std::string& line : result.entryReport) console.Say(line);
    return result;
}

// The write-back in words, the program's lengths, and the pictures: the drawing, the break
// circles, the path of the program and its order.
int ReportStage(const HostOptions& options, const SelectedDrawing& selected, const RunFiles& files,
                const PlannedPath& planned, const WrittenExchange& exchange,
                const ConvertedRun& converted, HostConsole& console) {
    const ConverterRun& run = converted.run;
    const ToolPath& path = planned.path;
    const Point origin = files.points.origin;
    bool found = false;
    const WriteBack writeBack =
        converted.ownRoute ? WriteBack{} : ReadWriteBack(ReadWholeFile(exchange.path, found));
    if (!converted.ownRoute) {
        console.terminal.Line("");
        console.Say("kopa ended with exit status " + std::to_string(run.status) +
                    "; it wrote back:");
        for (const std::string& line : DescribeWriteBack(writeBack, origin)) {
            console.terminal.Line("  " + line);
        }
    }
    const std::string& programName = files.names.shownProgram;
    if (!converted.programWritten) {
        console.Say(programName +
                    " was not written: " + (converted.ownRoute ? "the route" : "kopa") +
                    " stopped with error " + std::to_string(run.status));
    }
    found = false;
    const std::string program =
        converted.programWritten ? ReadWholeFile(files.names.program, found) : "";
    if (found && run.status <= 1) {
        const NcProgram moves = ReadNcProgram(program, NumberForm::Thousandths);
        const PathLengths lengths = MeasurePath(moves);
        console.Say(programName + ": rapid moves " + Millimetres(lengths.rapid) +
                    " mm, cutting moves " + Millimetres(lengths.cutting) + " mm");
        console.Say(programName + ": machining time " +
                    MachiningTimeText(EstimateMachiningTime(moves.moves, options.machine)));
        // The plunges of depth passes: the route counts those below the floor a pass starts
        // on; in kopa's passes every feed move down in Z alone is one.
        if (files.switches && files.switches->depthMode) {
            int plunges = converted.verticalPlunges;
            if (!converted.ownRoute) {
                plunges = static_cast<int>(
                    std::count_if(moves.moves.begin(), moves.moves.end(), [](const NcMove& move) {
                        return move.kind == MoveKind::Cutting && !move.movesInPlane &&
                               move.zTo < move.zFrom;
                    }));
            }
            console.Say(programName + ": vertical plunges " + std::to_string(plunges));
        }
    }
    if (const auto texts = TextsNotCut(selected.drawing, files)) console.Say(*texts);
    if (!options.svgFile.empty() || !options.pngFile.empty()) {
        Picture picture;
        DrawDrawing(selected.drawing, picture);
        DrawPieces(path.outlinePieces, kOutlineStyle, picture);
        DrawPieces(path.leftOutOfOutlines, kLeftOutOfOutlinesStyle, picture);
        for (const WriteBackCircle& circle : writeBack.circles) {
            picture.AddCircle(circle.centre, circle.radius, Style{"#dc2626", 2.0, "", "none"});
        }
        if (found) DrawNcProgram(ReadNcProgram(program, NumberForm::Thousandths), origin, picture);
        DrawOrder(path, picture);
        picture.AddLegend(Style{"#9ca3af", 1.0, "", "none"}, "drawing");
        if (!path.outlinePieces.empty()) picture.AddLegend(kOutlineStyle, "outline found");
        if (!path.leftOutOfOutlines.empty()) {
            picture.AddLegend(kLeftOutOfOutlinesStyle, "left out of the outlines");
        }
        if (!writeBack.circles.empty()) {
            picture.AddLegend(Style{"#dc2626", 2.0, "", "none"}, "break in the path");
        }
        picture.AddLegend(kOrderStyle, "contour number and direction at its entry");
        if (!path.nearMisses.empty()) {
            picture.AddLegend(kNearMissStyle, "ends that almost meet");
        }
        if (!path.tees.empty()) picture.AddLegend(kTeeStyle, "lines that meet in a T (no fault)");
        picture.AddCaption(options.drawing + (found ? " \xE2\x86\x92 " + programName : "") +
                           ", kopa exit status " + std::to_string(run.status));
        if (const std::string error = WritePictures(picture, options.svgFile, options.pngFile);
            !error.empty()) {
            console.Warn(error);
            return kStatusCannotWrite;
        }
    }
    if (run.status == 0 && FaultStatus(path) != 0) {
        console.Warn(
            "the program is complete, but mind the likely faults of the drawing above: exit "
            "status 1");
        return FaultStatus(path);
    }
    return run.status;
}

}  // namespace

int RunKopaHost(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    HostOptions options;
    const std::string usage = HostUsage();
    if (const auto answer =
            AnswerInsteadOfRunning("kopa-host", ParseHostOptions(arguments, options),
                                   options.standard, usage.c_str(), kStatusUsage, out, err)) {
        return *answer;
    }
    const std::string encoding =
        options.consoleEncoding.empty() ? TerminalEncoding() : options.consoleEncoding;
    HostConsole console{Terminal(out, encoding), Terminal(err, encoding)};
    // Machine profiles.
    if (options.listMachines) {
        for (const std::string& line : ListMachines()) console.terminal.Line(line);
        return 0;
    }
    if (!options.machineProfile.empty() && !options.mapping.penFromLayer) {
        options.mapping.everyColourPen = 1;
    }

    ReadDrawing read = ReadStage(options, console);
    if (read.stop) return *read.stop;
    const SelectedDrawing selected = SelectStage(options, std::move(read.content), console);
    if (selected.stop) return *selected.stop;
    const RunFiles files = FilesStage(options, selected, console);
    if (files.stop) return *files.stop;
    const PlannedPath planned = PlanStage(options, selected, files, console);
    if (planned.stop) return *planned.stop;
    const MachiningCopy copy = CopyStage(options, files, planned, console);
    if (copy.stop) return *copy.stop;
    const Exchange exchange = ExchangeStage(options, selected, files, planned, copy, console);
    if (exchange.stop) return *exchange.stop;
    if (options.list) return ListStage(options, selected, files, planned, exchange, console);
    if (const Stop stop = CheckStage(options, selected, files, planned, copy, console)) {
        return *stop;
    }
    if (!selected.selected.scale.report.empty()) console.Say(selected.selected.scale.report);
    if (const Stop stop = RouteRefusal(options, files, console)) return *stop;
    const WrittenExchange written = WriteStage(options, files, planned, exchange, copy, console);
    if (written.stop) return *written.stop;
    const ConvertedRun converted =
        options.ownRoute
            ? RouteStage(options, files, planned, copy, exchange, encoding, out, console)
            : ConvertStage(options, files, planned, copy, written, encoding, out, console);
    if (converted.stop) return *converted.stop;
    return ReportStage(options, selected, files, planned, written, converted, console);
}

}  // namespace kopa::tools
