// The sections of the machining information file that a run will fetch, checked before the
// converter runs. A pen without its texts stops the converter halfway with "error 20, cfg
// code 71", long after a colour silently became that pen; here the user hears which colour
// or layer it was and what to give instead.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kopa_host/dxf/drawing.h"
#include "machining_info/sections.h"

namespace kopa::tools {

// What the path handed over asks of the file.
struct RunNeeds {
    std::map<int, bool> pens;  // the pens of the path → whether any of its elements cuts
    bool depthPasses = false;  // -Z
};

// The pens of the lines and arcs of a path (full circles are not cut).
RunNeeds NeedsOfPath(const std::vector<PathShape>& path, bool depthPasses);

// The end text of pen 0, which closes a program that has no element.
inline constexpr int kEndOfProgramWithoutElements = sections::PenSection(0, sections::PenText::End);

struct NeededSection {
    int code = 0;
    int pen = 0;  // 0: a section of the whole program
    const char* what = "";
};

// Every section the run fetches: the program's own, those read at the start whatever the
// drawing holds, and the start, tail and end texts of every pen of the path, under -Z also
// the plunge, retract and step of the pens that cut.
std::vector<NeededSection> SectionsOfRun(const RunNeeds& needs);

// The file the converter will read: the user's by its name, or kopa-host's edited copy of
// it, whose bytes are not yet written anywhere.
struct MachiningInfoText {
    MachiningInfoText(std::string fileName) : fileName(std::move(fileName)) {}
    MachiningInfoText(std::string fileName, std::string bytes)
        : fileName(std::move(fileName)), bytes(std::move(bytes)) {}

    std::string fileName;
    std::optional<std::string> bytes;
};

// Those of `needed` that the file lacks, by the converter's own section reading. Nothing
// when the file cannot be opened or lacks its signature: the converter says so itself.
std::optional<std::vector<NeededSection>> MissingSections(const MachiningInfoText& file,
                                                          const std::vector<NeededSection>& needed);

// Where the pens of the drawing come from: the colour numbers, or the layer names, that
// became each pen.
struct PenSources {
    bool fromLayers = false;
    std::map<int, std::vector<std::string>> names;  // pen → colours or layers
};

// A pen whose texts the file holds all of, as a pen that cuts, with the first line of its
// start text: what tells the user which tool and feed it stands for.
struct DefinedPen {
    int pen = 0;
    std::string startLine;  // UTF-8
};

// The pens of 1 to 9 that the file holds every section of, lowest first; under -Z with the
// sections of depth passes too.
std::vector<DefinedPen> DefinedPens(const MachiningInfoText& file, bool depthPasses);

// The lines that tell what stops the run: one per section of the program that is missing,
// per pen of the path that lacks sections, and per colour or layer that gives no pen; then
// the pens the file does define and how to choose one of them, never a pen it lacks.
// `definedPens` is nothing when the file cannot be read: the converter says why itself.
std::vector<std::string> DescribeMissingSections(
    const std::vector<NeededSection>& missing, const std::vector<WithoutPen>& withoutPen,
    const std::string& fileName, const PenSources& sources,
    const std::optional<std::vector<DefinedPen>>& definedPens);

// The tool of a pen: section n2 its diameter in millimetres, section n7 its kind, mill or
// drill. The converter never reads them; a file need not give them, but what it gives must be
// sound. The lines that say what is wrong with those of the pens of the path; none when the
// file cannot be read, which the converter says itself.
inline constexpr int kToolDiameterText = 2;
inline constexpr int kToolKindText = 7;
std::vector<std::string> PenToolProblems(const std::string& fileName, const RunNeeds& needs,
                                         const std::string& shownName);

// The pens' tool diameters the file gives (sections n2 that hold a diameter above 0), by pen:
// the offset's tool where --tool-diameter gives none.
std::map<int, double> PenToolDiameters(const MachiningInfoText& file);

// Drilled holes: the pens of 1 to 8 whose tool is a drill (section n7) of a sound diameter
// (section n2), lowest first.
struct DrillPen {
    int pen = 0;
    double diameter = 0;
};
std::vector<DrillPen> DrillPens(const MachiningInfoText& file);

}  // namespace kopa::tools
