#include "kopa_host/host/converter_file_names.h"

#include <filesystem>
#include <memory>

#include "driver/command_line.h"
#include "exchange/exchange_reader.h"
#include "exchange/exchange_records.h"
#include "machining_info/machining_info_file.h"
#include "platform/dos_text_reader.h"
#include "text/text_encoding.h"

namespace kopa::tools {

namespace {

std::string Readable(const std::string& shiftJis) {
    return ConvertText(shiftJis, kShiftJisEncoding, "UTF-8").text;
}

namespace fs = std::filesystem;

// As the kernel gives up on a name: more links than that on one way is a loop.
constexpr int kSymbolicLinkLimit = 40;

// Where a relative name leads from the current folder, every symbolic link on the way
// followed, also one whose target does not exist yet (the file would be created there);
// nothing when the links loop or the current folder is unknown.
std::optional<fs::path> Destination(const std::string& name) {
    std::error_code error;
    fs::path at = fs::canonical(fs::current_path(error), error);
    if (error) return std::nullopt;
    // The parts still to walk, the next one last.
    std::vector<fs::path> rest;
    auto push = [&rest](const fs::path& path) {
        std::vector<fs::path> parts(path.begin(), path.end());
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    push(name);
    int links = 0;
    while (!rest.empty()) {
        const fs::path part = rest.back();
        rest.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "/") {
            at = "/";
            continue;
        }
        // `at` holds no link, so its parent is where ".." leads.
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / part;
        if (!fs::is_symlink(fs::symlink_status(next, error))) {
            at = next;
            continue;
        }
        if (++links > kSymbolicLinkLimit) return std::nullopt;
        const fs::path target = fs::read_symlink(next, error);
        if (error) return std::nullopt;
        push(target);
    }
    return at;
}

bool LeadsOutOfCurrentFolder(const std::string& name) {
    const std::optional<fs::path> destination = Destination(name);
    std::error_code error;
    const fs::path folder = fs::canonical(fs::current_path(error), error);
    if (!destination || error) return true;
    const auto inFolder =
        std::mismatch(folder.begin(), folder.end(), destination->begin(), destination->end()).first;
    return inFolder != folder.end();
}

}  // namespace

std::vector<FileNameNote> FileNameNotes(std::string_view exchangeBytes) {
    std::vector<FileNameNote> notes;
    const std::unique_ptr<platform::DosTextReader> reader =
        platform::DosTextReader::OfBytes(std::string(exchangeBytes));
    for (std::string record; reader->ReadLine(record);) {
        if (!record.starts_with(kTextRecord)) continue;
        if (std::optional<TextFileName> named = FileNameOfText(record)) {
            const bool program = named->file == kopa::NamedFile::Output;
            notes.push_back(
                {program ? FileNameNote::Kind::Program : FileNameNote::Kind::MachiningInformation,
                 std::move(named->name)});
        }
    }
    return notes;
}

ConverterFileNames FileNamesOfRun(const std::vector<std::string>& arguments,
                                  const std::vector<FileNameNote>& notes) {
    ConverterFileNames names;
    names.machiningInformation = kDefaultConfigFileName;
    if (!arguments.empty()) names.program = arguments.back();
    // Each switch on its own: the names are checked before the converter runs, also when it
    // will refuse another of its switches.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (std::optional<std::string> name = ConfigSwitchName(arguments[i])) {
            names.machiningInformation = std::move(*name);
        }
    }
    names.shownMachiningInformation = names.machiningInformation;
    std::string programNote;
    for (const FileNameNote& note : notes) {
        if (note.kind == FileNameNote::Kind::Program) {
            programNote = note.name;
        } else {
            names.machiningInformation = note.name;
            names.shownMachiningInformation = Readable(note.name);
        }
    }
    // An empty name, also after another one, leaves the argument's in force.
    names.shownProgram = names.program;
    if (!programNote.empty()) {
        names.program = programNote;
        names.shownProgram = Readable(programNote);
    }
    return names;
}

bool StaysInFolder(std::string_view name) {
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\') return false;
    const bool driveLetter =
        (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    if (name.size() >= 2 && driveLetter && name[1] == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> RefusedNoteName(const FileNameNote& note, bool allowOutside) {
    const bool program = note.kind == FileNameNote::Kind::Program;
    const std::string what = program ? "the NC program" : "the machining information file";
    const std::size_t longest = (program ? kOutputNote : kConfigNote).longestName;
    const std::string opening =
        "a text of the drawing names " + what + " \"" + Readable(note.name) + "\", ";
    if (note.name.size() > longest) {
        return opening + "longer than the " + std::to_string(longest) +
               " characters kopa takes; nothing was written";
    }
    const std::string allow =
        "; nothing was written (--allow-text-paths lets a drawing name such files)";
    if (allowOutside) return std::nullopt;
    if (!StaysInFolder(note.name)) return opening + "outside the working folder" + allow;
    if (LeadsOutOfCurrentFolder(note.name)) {
        return opening + "which a symbolic link leads outside the working folder" + allow;
    }
    return std::nullopt;
}

}  // namespace kopa::tools
