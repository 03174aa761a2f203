/*
 * Works out which sections of a machining information file a run will read, checks that they are
 * there, and words what the user can do about those that are not. NeedsOfPath reduces the path to
 * its pens, SectionsOfRun turns these into section codes, MissingSections looks each one up, and
 * DescribeMissingSections writes the message, with DefinedPens supplying the pens to choose from.
 * The tool functions at the end read the diameter and kind sections of the pens, which feed the
 * offset and the drilling. Each reading goes through ReadMachiningInfo, which opens the file
 * afresh, so nothing is shared between calls.
 */
#include "kopa_host/host/machining_info_check.h"

#include <algorithm>

#include "base/stop.h"
#include "cli/command_line.h"
#include "machining_info/machining_info_file.h"
#include "machining_info/sections.h"
#include "platform/console.h"
#include "text/text_encoding.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

constexpr int kFirstPen = 1;
constexpr int kLastPen = 9;

std::string SectionList(const std::vector<int>& codes) {
    std::vector<std::string> numbers;
    for (int code : codes) numbers.push_back(std::to_string(code));
    // One code gives "section 83"; more than one takes the plural and the joined list.
    return std::string(NounFor(codes.size(), "section ", "sections ")) + JoinedInWords(numbers);
}

const char* WhatTheSectionHolds(sections::StartValue value) {
    switch (value) {
        case sections::StartValue::Tolerance:
            return "the chaining tolerance";
        case sections::StartValue::RapidHeight:
            return "the rapid height of depth machining";
        case sections::StartValue::ApproachOffset:
            return "the approach height of depth machining";
        // Leaves the switch for the return below, which is also the answer for a value without a
        // case of its own.
        case sections::StartValue::TailText:
            break;
    }
    return "its tail text";
}

}  // namespace

RunNeeds NeedsOfPath(const std::vector<PathShape>& path, bool depthPasses) {
    RunNeeds needs;
    needs.depthPasses = depthPasses;
    for (const PathShape& element : path) {
        if (element.shape.wholeCircle) continue;
        // operator[] enters the pen with false when it is new, so a pen that only carries rapid
        // moves is listed too. A rapid on 8 and a cut on 2 give {2: true, 8: false}.
        bool& cuts = needs.pens[element.pen];
        cuts = cuts || element.role == PathRole::Cutting;
    }
    return needs;
}

std::vector<NeededSection> SectionsOfRun(const RunNeeds& needs) {
    using sections::PenText;
    // Keyed by code, so a section needed twice is listed once and the list comes out in ascending
    // order. A later need replaces an earlier one: a tail text read at the start and needed again
    // by a pen in use keeps the pen's entry.
    std::map<int, NeededSection> byCode;
    auto need = [&](int code, int pen, const char* what) { byCode[code] = {code, pen, what}; };
    auto needOfPen = [&](int pen, PenText text, const char* what) {
        need(sections::PenSection(pen, text), pen, what);
    };
    // Pen 0 marks a section that belongs to no pen; DescribeMissingSections tells the two kinds
    // apart by it.
    need(sections::kProgramStart, 0, "the start of the program");
    need(sections::kProgramEnd, 0, "the end of the program");
    for (const sections::SectionReadAtStart& section :
         sections::SectionsReadAtStart(needs.depthPasses)) {
        need(section.code, section.pen, WhatTheSectionHolds(section.value));
    }
    if (needs.pens.empty()) {
        need(kEndOfProgramWithoutElements, 0, "the end of a program without elements");
    }
    for (const auto& [pen, cuts] : needs.pens) {
        // Pens outside 1 to 9 have no sections to ask for. Their figures are reported through the
        // WithoutPen list instead.
        if (pen < kFirstPen || pen > kLastPen) continue;
        needOfPen(pen, PenText::Start, "its start text");
        needOfPen(pen, PenText::Tail, "its tail text");
        needOfPen(pen, PenText::End, "its end text");
        // A pen without cuts is spared these three even in a run with depth passes; start, tail
        // and end texts are needed either way.
        if (needs.depthPasses && cuts) {
            needOfPen(pen, PenText::Plunge, "its plunge text");
            needOfPen(pen, PenText::Retract, "its retract text");
            needOfPen(pen, PenText::DepthStep, "its depth step");
        }
    }
    std::vector<NeededSection> needed;
    for (const auto& [code, section] : byCode) needed.push_back(section);
    return needed;
}

namespace {

// Runs `read` on the file opened as the converter opens it; false when it cannot be opened
// or lacks its signature.
template <typename Reading>
bool ReadMachiningInfo(const MachiningInfoText& file, Reading read) {
    // Declared before info, which is built on it, so that it is destroyed after it.
    platform::CapturingConsole console;
    MachiningInfo info(console);
    // Bytes already in memory take precedence; the file name is opened only when there are none.
    info.file = file.bytes ? platform::DosTextReader::OfBytes(*file.bytes)
                           : platform::DosTextReader::Open(file.fileName);
    std::string signature;
    // Reads the signature line away before `read` gets the file. The word may stand anywhere in
    // that line, so "KOPA x" is accepted.
    if (!info.file || !info.file->ReadLine(signature) ||
        signature.find("KOPA") == std::string::npos) {
        return false;
    }
    // Called before this function returns, so the callers' lambdas may capture their locals by
    // reference.
    read(info);
    return true;
}

std::optional<std::string> TextOfSection(MachiningInfo& info, int code) {
    try {
        // SectionText gives up on a section by throwing RunStop. Catching it here makes a failed
        // section an empty optional, and the loop over the other sections goes on; other
        // exceptions pass through.
        return SectionText(info, code);
    } catch (const RunStop&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::vector<NeededSection>> MissingSections(
    const MachiningInfoText& file, const std::vector<NeededSection>& needed) {
    std::vector<NeededSection> missing;
    const bool read = ReadMachiningInfo(file, [&](MachiningInfo& info) {
        for (const NeededSection& section : needed) {
            if (!TextOfSection(info, section.code)) missing.push_back(section);
        }
    });
    // An empty optional means that the file could not be read, an empty list that nothing is
    // missing. Callers have to keep the two apart.
    if (!read) return std::nullopt;
    return missing;
}

std::vector<DefinedPen> DefinedPens(const MachiningInfoText& file, bool depthPasses) {
    std::vector<DefinedPen> defined;
    for (int pen = kFirstPen; pen <= kLastPen; ++pen) {
        RunNeeds needs;
        // Asks for the pen as if it cut, so that in a run with depth passes its plunge, retract
        // and depth step sections count as well.
        needs.pens[pen] = true;
        needs.depthPasses = depthPasses;
        std::vector<NeededSection> ofPen = SectionsOfRun(needs);
        // SectionsOfRun also lists the program's own sections and tail texts of other pens. They
        // go, or one gap elsewhere in the file would make each pen look undefined.
        std::erase_if(ofPen, [&](const NeededSection& s) { return s.pen != pen; });
        const auto missing = MissingSections(file, ofPen);
        // A file that cannot be read ends here for each pen, so the result is an empty list rather
        // than an error.
        if (!missing || !missing->empty()) continue;
        std::string startLine;
        ReadMachiningInfo(file, [&](MachiningInfo& info) {
            const std::optional<std::string> start =
                TextOfSection(info, sections::PenSection(pen, sections::PenText::Start));
            // Keeps the first line only: "T8 M06\r\n" becomes "T8 M06". Without a line end
            // find_first_of gives npos, and substr takes the whole text.
            if (start) startLine = start->substr(0, start->find_first_of("\r\n"));
        });
        // The file's text is taken as Shift-JIS and converted, since the line is shown to the user
        // in UTF-8 messages.
        defined.push_back({pen, ConvertText(startLine, kShiftJisEncoding, "UTF-8").text});
    }
    return defined;
}

std::vector<std::string> DescribeMissingSections(
    const std::vector<NeededSection>& missing, const std::vector<WithoutPen>& withoutPen,
    const std::string& fileName, const PenSources& sources,
    const std::optional<std::vector<DefinedPen>>& definedPens) {
    std::vector<std::string> lines;
    std::map<int, std::vector<int>> byPen;
    for (const NeededSection& section : missing) {
        if (section.pen == 0) {
            lines.push_back(fileName + " has no section " + std::to_string(section.code) + ", " +
                            section.what + ": add it");
        } else {
            // Gathered by pen, so that a pen with several gaps gets one line naming all of its
            // codes.
            byPen[section.pen].push_back(section.code);
        }
    }
    const char* kind = sources.fromLayers ? "layer" : "colour";
    std::vector<std::string> toChoose;  // the colours or layers that need another pen
    auto choose = [&](const std::string& name) {
        // A name is added once, in the order it is met. A colour without a pen on two layers fills
        // two lines of the report but one option in the advice.
        if (std::find(toChoose.begin(), toChoose.end(), name) == toChoose.end()) {
            toChoose.push_back(name);
        }
    };
    for (const auto& [pen, codes] : byPen) {
        const std::string penName = "pen " + std::to_string(pen);
        // Looks up which colours or layers lead to this pen. When there are none, another pen
        // number would not help, so that branch adds nothing to toChoose.
        const auto source = sources.names.find(pen);
        if (source == sources.names.end() || source->second.empty()) {
            // A tail text the converter reads at its start, for a pen the drawing does not use.
            lines.push_back(fileName + " has no " + SectionList(codes) + ", the tail text of " +
                            penName + ", which kopa reads at its start even when nothing has " +
                            penName + ": add it (an empty text will do)");
            continue;
        }
        const std::vector<std::string>& names = source->second;
        lines.push_back(std::string(kind) + std::string(NounFor(names.size(), " ", "s ")) +
                        JoinedInWords(names) +
                        std::string(NounFor(names.size(), " becomes ", " become ")) + penName +
                        ", and " + fileName + " has no " + SectionList(codes));
        for (const std::string& name : names) choose(name);
    }
    for (const WithoutPen& figures : withoutPen) {
        const std::string count = Counted(figures.figures, "figure", "figures");
        if (sources.fromLayers) {
            lines.push_back("layer " + figures.source + " (" + count +
                            ") becomes no pen: only the layers 1 to 9 give their pen by name");
        } else {
            lines.push_back("colour " + figures.source + " (" + count + " on layer " +
                            figures.layer + ") becomes no pen: kopa's pens are 1 to 9");
        }
        choose(figures.source);
    }
    // Nothing can be mended by choosing a pen: the lines so far already say which sections to add.
    if (toChoose.empty()) return lines;

    const char* option = sources.fromLayers ? " --layer-pen " : " --colour-pen ";
    // With a single usable pen its number can be written out: colour 3 and pen 4 give "give
    // --colour-pen 3=4". Otherwise the placeholder PEN stays in the text.
    const bool onePen = definedPens && definedPens->size() == 1;
    std::string give = "give";
    for (const std::string& name : toChoose) {
        give += option + name + "=" + (onePen ? std::to_string(definedPens->front().pen) : "PEN");
    }
    // Three cases follow: the pens are not known, so only the range is given; the file has no
    // complete pen; or there are pens to list.
    if (!definedPens) {
        lines.push_back(give + " (1 to 9)");
    } else if (definedPens->empty()) {
        // Figures without a pen need the option even after sections have been added, so the "give"
        // part is joined on only when there are such figures.
        lines.push_back(fileName + " defines no pen with all its texts: add the sections" +
                        (withoutPen.empty() ? "" : " of one and " + give));
    } else {
        lines.push_back("the pen chooses the tool, the feed and the depth step; " + fileName +
                        (onePen ? " defines one pen:" : " defines these pens:"));
        std::vector<std::string> numbers;
        for (const DefinedPen& defined : *definedPens) {
            lines.push_back("  pen " + std::to_string(defined.pen) + ": " +
                            (defined.startLine.empty() ? "(its start text begins with an empty "
                                                         "line)"
                                                       : defined.startLine));
            numbers.push_back(std::to_string(defined.pen));
        }
        // Adding sections is offered as the other way out only if a pen lacks some; it would not
        // help a colour that has no pen.
        lines.push_back(give + (onePen ? "" : " with PEN one of " + JoinedInWords(numbers)) +
                        (byPen.empty() ? "" : ", or add the sections"));
    }
    return lines;
}

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    // Text of nothing but blanks has no first character to keep and becomes empty. For " 6.0\r\n"
    // first is 1 and last is 3, so three characters remain.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> PenToolProblems(const std::string& fileName, const RunNeeds& needs,
                                         const std::string& shownName) {
    std::vector<std::string> problems;
    // The file is opened as fileName, while the messages carry shownName. If it cannot be read,
    // the list stays empty, so no problems does not prove that the file was read.
    ReadMachiningInfo(fileName, [&](MachiningInfo& info) {
        for (const auto& [pen, cuts] : needs.pens) {
            if (pen < kFirstPen || pen > kLastPen) continue;
            const std::string ofPen = std::string("pen ") + std::to_string(pen) + "'s tool ";
            const int diameterCode = pen * 10 + kToolDiameterText;
            // A missing section is no problem here; only one that is there and holds something
            // unusable is reported.
            if (const auto diameter = TextOfSection(info, diameterCode)) {
                const std::string text = Trimmed(*diameter);
                const std::optional<double> value = ParseDecimalNumber(text);
                // Written as "not above 0" so that a NaN, for which each comparison is false,
                // would be refused along with zero and negative numbers.
                if (!value || !(*value > 0)) {
                    problems.push_back(shownName + ": section " + std::to_string(diameterCode) +
                                       ", " + ofPen + "diameter, holds \"" + text +
                                       "\" where a diameter in millimetres above 0 belongs");
                }
            }
            const int kindCode = pen * 10 + kToolKindText;
            if (const auto kind = TextOfSection(info, kindCode)) {
                const std::string text = Trimmed(*kind);
                // Compared exactly after trimming, so "Drill" with a capital is reported;
                // DrillPens compares in the same way.
                if (text != "mill" && text != "drill") {
                    problems.push_back(shownName + ": section " + std::to_string(kindCode) + ", " +
                                       ofPen + "kind, holds \"" + text +
                                       "\" where mill or drill belongs");
                }
            }
        }
    });
    return problems;
}

// The pens' tool diameters, for the offset.
std::map<int, double> PenToolDiameters(const MachiningInfoText& file) {
    std::map<int, double> diameters;
    ReadMachiningInfo(file, [&](MachiningInfo& info) {
        for (int pen = kFirstPen; pen <= kLastPen; ++pen) {
            const auto text = TextOfSection(info, pen * 10 + kToolDiameterText);
            const std::optional<double> value =
                text ? ParseDecimalNumber(Trimmed(*text)) : std::nullopt;
            // Pens with a missing, unreadable or non-positive diameter are left out without a
            // message; PenToolProblems is what words the last two.
            if (value && *value > 0) diameters[pen] = *value;
        }
    });
    return diameters;
}

// Drilled holes.
std::vector<DrillPen> DrillPens(const MachiningInfoText& file) {
    std::vector<DrillPen> drills;
    const std::map<int, double> diameters = PenToolDiameters(file);
    ReadMachiningInfo(file, [&](MachiningInfo& info) {
        // Goes over the pens with a usable diameter, in ascending order, so a pen marked drill
        // without one is not offered for holes.
        for (const auto& [pen, diameter] : diameters) {
            // Pen 9's end text is the program's end, and the holes are drilled first.
            if (pen == kLastPen) continue;
            const auto kind = TextOfSection(info, pen * 10 + kToolKindText);
            if (kind && Trimmed(*kind) == "drill") drills.push_back({pen, diameter});
        }
    });
    return drills;
}

}  // namespace kopa::tools
