/*
 * Works out which program and machining information file a converter run will use, and whether a
 * name taken from the drawing is acceptable. FileNameNotes cuts the exchange bytes into pieces as
 * the converter reads them and collects the names in their order; FileNamesOfRun lays those over
 * the arguments; RefusedNoteName words a refusal of a single note. Names keep their Shift-JIS
 * bytes throughout and become UTF-8 only for messages.
 */
#include "kopa_host/converter_file_names.h"

#include "common/text_encoding.h"

namespace kopa::tools {

namespace {

// The converter reads at most 399 bytes at a time, the line end (one newline) included.
constexpr std::size_t kLinePiece = 399;
// -C takes at most this many characters of its argument.
constexpr std::size_t kLongestConfigSwitchName = 28;
constexpr const char* kDefaultConfigName = "kopa.cfg";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The name after the first `lower` marker, else after the first `upper` one, to the line end.
std::optional<std::string> NameAfterMarker(std::string_view record, std::string_view lower,
                                           std::string_view upper) {
    // The lower-case marker wins even where the upper-case one stands earlier in the record.
    std::size_t at = record.find(lower);
    if (at == std::string_view::npos) at = record.find(upper);
    if (at == std::string_view::npos) return std::nullopt;
    // Both callers pass markers of three bytes: _CFG=a.cfg is found at "FG=" and gives a.cfg.
    // Without a newline the name runs to the end of the record.
    std::string_view name = record.substr(at + 3);
    return std::string(name.substr(0, name.find('\n')));
}

void ReadTextRecord(std::string_view record, std::vector<FileNameNote>& notes) {
    // Mixed case such as _Cfg does not match. A record that matches but has no marker adds no
    // note.
    if (Contains(record, "_CFG") || Contains(record, "_cfg")) {
        // A text with both names sets only the machining information file's.
        if (auto name = NameAfterMarker(record, "fg=", "FG=")) {
            notes.push_back({FileNameNote::Kind::MachiningInformation, std::move(*name)});
        }
    } else if (Contains(record, "_OUT") || Contains(record, "_out")) {
        if (auto name = NameAfterMarker(record, "ut=", "UT=")) {
            notes.push_back({FileNameNote::Kind::Program, std::move(*name)});
        }
    }
}

std::string Readable(const std::string& shiftJis) {
    return ConvertText(shiftJis, kShiftJisEncoding, "UTF-8").text;
}

}  // namespace

std::vector<FileNameNote> FileNameNotes(std::string_view exchangeBytes) {
    std::vector<FileNameNote> notes;
    std::size_t start = 0;
    while (start < exchangeBytes.size()) {
        std::size_t end = exchangeBytes.find('\n', start);
        const bool lineEnd = end != std::string_view::npos;
        if (!lineEnd) end = exchangeBytes.size();
        std::string line(exchangeBytes.substr(start, end - start));
        // The carriage return is dropped but the newline is put back, since it counts towards the
        // length of a piece.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineEnd) line += '\n';
        // For a last line without a newline this lies past the end and stops the loop.
        start = end + 1;
        // A line of 500 bytes, newline included, gives pieces of 399 and 101; the second counts as
        // a record of its own if it too begins with "ch".
        for (std::size_t piece = 0; piece < line.size(); piece += kLinePiece) {
            std::string_view record = std::string_view(line).substr(piece, kLinePiece);
            // A NUL byte ends the text of a piece, as in a C string.
            record = record.substr(0, record.find('\0'));
            if (record.starts_with("ch")) ReadTextRecord(record, notes);
        }
    }
    return notes;
}

ConverterFileNames FileNamesOfRun(const std::vector<std::string>& arguments,
                                  const std::vector<FileNameNote>& notes) {
    ConverterFileNames names;
    // Later assignments win: this default, then the last -C switch, then the last note.
    names.machiningInformation = kDefaultConfigName;
    if (!arguments.empty()) names.program = arguments.back();
    // Stops before the last argument, which is the program's name even if it looks like a switch.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() >= 2 && argument[0] == '-' &&
            (argument[1] == 'C' || argument[1] == 'c')) {
            // A bare -C gives an empty name, which replaces the default; a longer name is cut to
            // the limit.
            names.machiningInformation = argument.substr(2, kLongestConfigSwitchName);
        }
    }
    std::string programNote;
    for (const FileNameNote& note : notes) {
        (note.kind == FileNameNote::Kind::Program ? programNote : names.machiningInformation) =
            note.name;
    }
    // An empty name, also after another one, leaves the argument's in force.
    if (!programNote.empty()) names.program = programNote;
    return names;
}

bool StaysInFolder(std::string_view name) {
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\') return false;
    const bool driveLetter =
        (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    // A drive such as C: counts as outside even when no separator follows it.
    if (name.size() >= 2 && driveLetter && name[1] == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        // Only a whole part counts: a/../b is refused, a..b is not. A .. that would stay inside
        // the folder is refused as well.
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> RefusedNoteName(const FileNameNote& note, bool allowOutside) {
    const bool program = note.kind == FileNameNote::Kind::Program;
    const std::string what = program ? "the NC program" : "the machining information file";
    const std::size_t longest = program ? kLongestProgramName : kLongestConfigName;
    const std::string opening =
        "a text of the drawing names " + what + " \"" + Readable(note.name) + "\", ";
    // The length is in bytes, so a two-byte character counts as two; exactly `longest` is
    // accepted. This limit holds even with allowOutside.
    if (note.name.size() > longest) {
        return opening + "longer than the " + std::to_string(longest) +
               " characters kopa takes; nothing was written";
    }
    if (!allowOutside && !StaysInFolder(note.name)) {
        return opening +
               "outside the working folder; nothing was written (--allow-text-paths lets a "
               "drawing name such files)";
    }
    return std::nullopt;
}

}  // namespace kopa::tools
