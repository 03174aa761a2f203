/*
 * Ties a machining information file to a controller: it reads the profile line into a dialect and
 * switches, finds the file --machine names, and words the reasons why a run cannot go ahead.
 * Problems come back as text, either in the error field of a result or as an optional that is
 * empty when nothing is wrong. Rapid moves run through three functions: FreeTravelPen picks a pen
 * from the path, WithTravelPen writes that pen's sections into the file text, and PenNineNotLast
 * takes the same pen so that its refusal can mention it. No state is kept between calls.
 */
#include "kopa_host/host/machine_profile.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "files/program_folder.h"
#include "machines/profile_dialect_line.h"
#include "machining_info/sections.h"

// The installed profiles' folder relative to the installed programs' (bin/ to share/kopa/).
#ifndef KOPA_MACHINES_RELATIVE_FOLDER
#define KOPA_MACHINES_RELATIVE_FOLDER "../share/kopa/machines"
#endif

namespace kopa::tools {

namespace {

constexpr const char* kProfileExtension = ".cfg";
constexpr int kPenNine = 9;
// Pen 9 stays out of the search because its end text is the program end, so it could not frame a
// rapid move in the middle of a program.
constexpr int kHighestTravelPen = 8;

// The settings of a profile line as kopa-view reads them too, held to what kopa-host can run.
ProfileLine CheckedProfileLine(const ProfileDialect& settings) {
    ProfileLine profile;
    // Set before the checks, so a line with a mistake (found, with an error) can be told from a
    // file without a profile line (not found, no error).
    profile.found = true;
    if (settings.dialectName.empty()) {
        profile.error =
            "the profile line needs the form ' kopa-host: dialect=" + DialectNamesInWords() +
            " switches=SWITCHES";
        return profile;
    }
    const std::optional<MachineDialect> dialect = DialectNamed(settings.dialectName);
    if (!dialect) {
        profile.error = "the profile line names the dialect \"" + settings.dialectName +
                        "\", which is none of " + DialectNamesInWords();
        return profile;
    }
    // On the returns above, the dialect is still the struct's default, Grbl, and says nothing
    // about the file; read it only when error is empty.
    profile.dialect = *dialect;
    for (const std::string& converterSwitch : settings.switches) {
        // The length is tested first, so the reads of characters 0 and 1 stay inside the text. An
        // empty switch and a lone "-" both end here.
        if (converterSwitch.size() < 2 || converterSwitch[0] != '-') {
            profile.error = "the profile line's switches hold \"" + converterSwitch +
                            "\", which is no switch of kopa";
            return profile;
        }
        // Only the letter counts, in either case, so "-Cother.cfg" and a bare "-c" are both
        // refused.
        if (converterSwitch[1] == 'C' || converterSwitch[1] == 'c') {
            profile.error = "the profile line's switches hold " + converterSwitch +
                            ": the profile is the machining information file, it names no other";
            return profile;
        }
    }
    // Copied once the whole list has passed: a refused line hands back no switches, not even the
    // good ones before the bad one.
    profile.switches = settings.switches;
    return profile;
}

bool IsFile(const std::string& path) {
    std::error_code error;
    // With the error_code overload a failed lookup is reported in error instead of thrown, and the
    // path then counts as no file. A folder is no regular file either.
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

ProfileLine ReadProfileLine(std::string_view machiningInformation) {
    const std::optional<ProfileDialect> settings = FindProfileDialect(machiningInformation);
    return settings ? CheckedProfileLine(*settings) : ProfileLine{};
}

std::vector<std::string> MachineFolders() {
    const std::string folder = ProgramFolder();
    if (folder.empty()) return {};
    // The search order: FindMachineFile takes the first folder that has the file. The macro is
    // joined to "/" as adjacent literals, so a build that overrides it must define it as a string
    // literal.
    return {folder + "/machines", folder + "/" KOPA_MACHINES_RELATIVE_FOLDER};
}

MachineFile FindMachineFile(const std::string& nameOrFile) {
    // A dialect's name is looked for in the machine folders alone. Both ends of this branch
    // return, so a file of the same name in the working folder is not tried.
    if (DialectNamed(nameOrFile)) {
        for (const std::string& folder : MachineFolders()) {
            const std::string path = folder + "/" + nameOrFile + kProfileExtension;
            if (IsFile(path)) return {path, ""};
        }
        std::string looked;
        for (const std::string& folder : MachineFolders()) {
            // Two folders A and B make "A nor in B", which completes the "neither in" of the
            // message below.
            looked += (looked.empty() ? "" : " nor in ") + folder;
        }
        return {"", "the profile " + nameOrFile + kProfileExtension + " was found neither in " +
                        looked + ": the installation is incomplete"};
    }
    if (IsFile(nameOrFile)) return {nameOrFile, ""};
    return {"", "--machine " + nameOrFile +
                    ": no such profile file, and no machine of that name (" +
                    DialectNamesInWords() + "; --list-machines shows them)"};
}

std::vector<std::string> ListMachines() {
    std::vector<std::string> lines;
    for (const DialectTraits& traits : AllDialects()) {
        const MachineFile file = FindMachineFile(traits.name);
        std::string line = std::string(traits.name);
        // Pads the name with blanks so that the summaries start in column ten, above the path,
        // which is indented by ten blanks. resize also cuts, so a name has to stay under ten
        // characters to keep a gap.
        line.resize(10, ' ');
        line += traits.summary;
        lines.push_back(line);
        lines.push_back("          " +
                        (file.path.empty() ? std::string("(its file is missing)") : file.path));
    }
    return lines;
}

// The first reason that applies is returned, so a run with several unsuitable switches hears of
// them one at a time.
std::optional<std::string> RefusedByDialect(const DialectTraits& traits,
                                            const RunOptions& switches) {
    const std::string takesNo = std::string("the ") + traits.name + " dialect takes no ";
    if (switches.delimiter != BlockDelimiter::LineEnd && traits.semicolonComment) {
        return takesNo +
               "-D: \";\" starts a comment there, so the rest of the program would be "
               "lost";
    }
    // This test and the next do not look at the traits: they hold for each dialect, and only the
    // name in the text changes.
    if (switches.incremental) {
        return takesNo +
               "-I: its texts set G90 and move to absolute heights, which G91 would "
               "turn into moves by those distances";
    }
    if (switches.lathe) {
        return takesNo +
               "-G: the lathe words G600 to G603, with X as a diameter, are no words of "
               "a milling controller";
    }
    if (switches.depthMode && !traits.hasZ) {
        return takesNo + "-Z: the machine has no Z to cut in depth passes";
    }
    // Limited to runs without depth passes; -N together with -Z gets through even where the
    // controller takes one N word per block.
    if (switches.numbered && !switches.depthMode && traits.oneLineNumberPerBlock) {
        return takesNo +
               "-N on a 2D run: kopa writes the first motion line of a 2D program with two N "
               "words (N0014 G90N0016 G00X...) and numbers the lines of the program start, "
               "which the controller refuses";
    }
    return std::nullopt;
}

std::optional<int> FreeTravelPen(const std::vector<PathShape>& path) {
    for (int pen = kHighestTravelPen; pen >= 1; --pen) {
        const bool cuts = std::any_of(path.begin(), path.end(), [pen](const PathShape& shape) {
            // A pen that carries only rapid moves still counts as free. With cuts on 8 and 6 the
            // answer is 7; an empty path gives 8.
            return shape.pen == pen && shape.role == PathRole::Cutting;
        });
        if (!cuts) return pen;
    }
    return std::nullopt;
}

std::string WithTravelPen(std::string_view machiningInformation, int travelPen, bool numbered) {
    using sections::PenSection;
    using sections::PenText;
    const std::size_t lineEnd = machiningInformation.find('\n');
    // Just behind the first line feed, so the signature line stays first. "KOPA x\r\n" has its
    // line feed at index 7 and is split at 8. Without a line feed the whole text is the head, and
    // the line end it lacks is added below.
    const std::size_t split =
        lineEnd == std::string_view::npos ? machiningInformation.size() : lineEnd + 1;
    // The closing brace follows the body directly, so a body that is not empty must bring its own
    // line end. Pen 8's start text comes out under ##81##.
    auto section = [travelPen](PenText text, std::string_view body) {
        return std::string("##") + std::to_string(PenSection(travelPen, text)) + "##\r\n{\r\n" +
               std::string(body) + "}\r\n";
    };
    // Its blocks are rapid moves: the tail, plunge and retract texts only end their lines.
    // Under -N an empty text would still get its N word, and with it the next line two.
    const std::string frame = numbered ? "(rapid move)\r\n" : "";
    const std::string travel =
        std::string("' pen ") + std::to_string(travelPen) +
        " carries kopa-host's rapid moves, with empty start and end texts\r\n" +
        section(PenText::Start, frame) + section(PenText::Tail, "\r\n") +
        section(PenText::Plunge, "\r\n") + section(PenText::Retract, "\r\n") +
        section(PenText::DepthStep, "-1\r\n") + section(PenText::End, frame);
    std::string handed(machiningInformation.substr(0, split));
    if (lineEnd == std::string_view::npos) handed += "\r\n";
    return handed + travel + std::string(machiningInformation.substr(split));
}

std::optional<std::string> PenNineNotLast(const std::vector<PathShape>& path,
                                          std::optional<int> travelPen) {
    // Never set back to false: once pen 9 has been used, the next element on another pen is
    // refused. Pens 1, 9, 9 pass; 9, 8, 9 stop at the 8.
    bool onPenNine = false;
    for (const PathShape& shape : path) {
        // Whole circles neither start the stretch on pen 9 nor break it. NeedsOfPath leaves them
        // out of the pens in the same way.
        if (shape.shape.wholeCircle) continue;
        if (shape.pen == kPenNine) {
            onPenNine = true;
            continue;
        }
        if (!onPenNine) continue;
        // An empty travelPen compares unequal to each pen number, so without a travel pen the
        // plain wording is used.
        const std::string other = shape.pen == travelPen
                                      ? std::string("pen ") + std::to_string(shape.pen) +
                                            ", which carries the rapid moves between contours"
                                      : std::string("pen ") + std::to_string(shape.pen);
        return "the path leaves pen 9 for " + other +
               ": pen 9 has no end text of its own, its end text is section 98, the program end, "
               "so kopa would end the program there; pen 9 can only be the last pen, with one "
               "contour where the rapid moves need a pen of their own (kopa-host cuts it last "
               "unless --order drawing): give its colour another pen with --colour-pen";
    }
    return std::nullopt;
}

}  // namespace kopa::tools
