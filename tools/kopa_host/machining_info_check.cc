/*
 * Turns a path into the list of sections a run will fetch, tries to fetch them from the file, and
 * words what is lacking as advice. Data runs from NeedsOfPath through SectionsOfRun and
 * MissingSections to DescribeMissingSections. CompletePen sends one pen at a time through the
 * middle two steps to find a substitute for the advice. A pen's section code is ten times the pen
 * plus a digit for the kind of text, so the tail text of pen 7 is section 73.
 */
#include "kopa_host/machining_info_check.h"

#include <algorithm>

#include "base/stop.h"
#include "machining_info/machining_info_file.h"
#include "platform/console.h"

namespace kopa::tools {

namespace {

constexpr int kFirstPen = 1;
constexpr int kLastPen = 9;
// The converter reads the tail texts of these pens at its start.
constexpr int kLastPenReadAtStart = 6;

// Puts "and" before the last item and commas before the others: "8 and 250", "81, 83 and 88". One
// item stands alone, and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

std::string SectionList(const std::vector<int>& codes) {
    std::vector<std::string> numbers;
    for (int code : codes) numbers.push_back(std::to_string(code));
    return (codes.size() == 1 ? "section " : "sections ") + Joined(numbers);
}

}  // namespace

RunNeeds NeedsOfPath(const std::vector<PathShape>& path, bool depthPasses) {
    RunNeeds needs;
    needs.depthPasses = depthPasses;
    for (const PathShape& element : path) {
        // A pen used by circles alone gets no entry, so a path of nothing but circles counts as
        // having no elements.
        if (element.shape.kind == Shape::Kind::Circle) continue;
        // The lookup inserts the pen as false, so a pen that never cuts still gets its start, tail
        // and end texts asked for. Once an element cuts, the flag stays true whatever follows.
        bool& cuts = needs.pens[element.pen];
        cuts = cuts || element.role == PathRole::Cutting;
    }
    return needs;
}

std::vector<NeededSection> SectionsOfRun(const RunNeeds& needs) {
    // Keyed by code, so a section asked for twice is listed once and the result comes out in
    // ascending order. Pen 2 asks for its tail text 23 in both loops below.
    std::map<int, NeededSection> byCode;
    auto need = [&](int code, int pen, const char* what) { byCode[code] = {code, pen, what}; };
    need(1, 0, "the chaining tolerance");
    need(4, 0, "the start of the program");
    need(98, 0, "the end of the program");
    if (needs.depthPasses) {
        need(5, 0, "the rapid height of depth machining");
        need(6, 0, "the approach height of depth machining");
    }
    // The end text of pen 0 closes a program that has no element.
    if (needs.pens.empty()) need(8, 0, "the end of a program without elements");
    for (int pen = kFirstPen; pen <= kLastPenReadAtStart; ++pen) {
        need(pen * 10 + 3, pen, "its tail text");
    }
    for (const auto& [pen, cuts] : needs.pens) {
        if (pen < kFirstPen || pen > kLastPen) continue;
        need(pen * 10 + 1, pen, "its start text");
        need(pen * 10 + 3, pen, "its tail text");
        need(pen * 10 + 8, pen, "its end text");
        // With depth passes a cutting pen 7 needs 71, 73, 74, 75, 76 and 78, while a pen 2 that
        // does not cut needs just 21, 23 and 28.
        if (needs.depthPasses && cuts) {
            need(pen * 10 + 4, pen, "its plunge text");
            need(pen * 10 + 5, pen, "its retract text");
            need(pen * 10 + 6, pen, "its depth step");
        }
    }
    std::vector<NeededSection> needed;
    for (const auto& [code, section] : byCode) needed.push_back(section);
    return needed;
}

std::optional<std::vector<NeededSection>> MissingSections(
    const std::string& fileName, const std::vector<NeededSection>& needed) {
    platform::CapturingConsole console;
    MachiningInfo info(console);
    info.file = platform::DosTextReader::Open(fileName);
    std::string signature;
    // The first line must contain the signature, at any position. An empty optional means the file
    // could not be judged, which callers must keep apart from an empty list, where nothing is
    // missing.
    if (!info.file || !info.file->ReadLine(signature) ||
        signature.find("KOPA") == std::string::npos) {
        return std::nullopt;
    }
    std::vector<NeededSection> missing;
    for (const NeededSection& section : needed) {
        // A failed fetch arrives as a RunStop. Catching it inside the loop lets the remaining
        // sections be tried, so one call reports them together.
        try {
            FetchSection(info, section.code);
        } catch (const RunStop&) {
            missing.push_back(section);
        }
    }
    return missing;
}

std::optional<int> CompletePen(const std::string& fileName, bool depthPasses) {
    for (int pen = kFirstPen; pen <= kLastPen; ++pen) {
        RunNeeds needs;
        // True asks for the pen as one that cuts, so under depth passes its plunge, retract and
        // step sections count too.
        needs.pens[pen] = true;
        needs.depthPasses = depthPasses;
        std::vector<NeededSection> ofPen = SectionsOfRun(needs);
        // SectionsOfRun also lists program sections and the tails of other pens. Without this
        // filter a missing section 4 or 33 would rule out pens that have their own texts.
        std::erase_if(ofPen, [&](const NeededSection& s) { return s.pen != pen; });
        const auto missing = MissingSections(fileName, ofPen);
        // A file that could not be judged gives no list, so no pen passes and the result is empty.
        if (missing && missing->empty()) return pen;
    }
    return std::nullopt;
}

// Sentences on program sections come first, in the order given, then one per pen in ascending
// order, because the codes are first gathered by pen.
std::vector<std::string> DescribeMissingSections(const std::vector<NeededSection>& missing,
                                                 const std::string& fileName,
                                                 const PenSources& sources,
                                                 std::optional<int> completePen) {
    std::vector<std::string> sentences;
    std::map<int, std::vector<int>> byPen;
    for (const NeededSection& section : missing) {
        if (section.pen == 0) {
            sentences.push_back(fileName + " has no section " + std::to_string(section.code) +
                                ", " + section.what + ": add it");
        } else {
            byPen[section.pen].push_back(section.code);
        }
    }
    for (const auto& [pen, codes] : byPen) {
        const std::string penName = "pen " + std::to_string(pen);
        const auto source = sources.names.find(pen);
        if (source == sources.names.end() || source->second.empty()) {
            // A tail text the converter reads at its start, for a pen the drawing does not use.
            sentences.push_back(fileName + " has no " + SectionList(codes) + ", the tail text of " +
                                penName + ", which kopa reads at its start even when nothing " +
                                "has " + penName + ": add it (an empty text will do)");
            continue;
        }
        const std::vector<std::string>& names = source->second;
        const char* kind = sources.fromLayers ? "layer" : "colour";
        std::string sentence = std::string(kind) + (names.size() == 1 ? " " : "s ") +
                               Joined(names) + (names.size() == 1 ? " becomes " : " become ") +
                               penName + ", and " + fileName + " has no " + SectionList(codes);
        // Naming the pen the colour or layer already has would change nothing, so then, or without
        // a complete pen, the advice is to add the sections. Otherwise the option is repeated for
        // each name, as in "--colour-pen 8=2 --colour-pen 250=2".
        if (completePen && *completePen != pen) {
            sentence += ": give";
            for (const std::string& name : names) {
                sentence += (sources.fromLayers ? " --layer-pen " : " --colour-pen ") + name + "=" +
                            std::to_string(*completePen);
            }
        } else {
            sentence += codes.size() == 1 ? ": add it" : ": add them";
        }
        sentences.push_back(sentence);
    }
    return sentences;
}

}  // namespace kopa::tools
