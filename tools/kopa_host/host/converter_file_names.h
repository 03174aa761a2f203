// The names under which the converter opens its files in a run, found by its own rules: the
// NC program is its last argument unless the last "_OUT" text of the drawing names another,
// the machining information file is kopa.cfg unless the last -C switch or, before it, the
// last "_CFG" text names another. The texts are matched in the exchange file's Shift-JIS
// records, read in the converter's 399-character pieces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kopa::tools {

struct FileNameNote {
    enum class Kind { MachiningInformation, Program } kind = Kind::Program;
    std::string name;  // Shift-JIS bytes, as the converter opens it
};

// The file-name notes of the exchange file in their order; the converter takes the last of
// each kind.
std::vector<FileNameNote> FileNameNotes(std::string_view exchangeBytes);

struct ConverterFileNames {
    std::string program;
    std::string shownProgram;  // for the terminal: a drawing text's name in UTF-8
    std::string machiningInformation;
    std::string shownMachiningInformation;  // likewise
};

// `arguments` are the converter's: its switches, then the program's name.
ConverterFileNames FileNamesOfRun(const std::vector<std::string>& arguments,
                                  const std::vector<FileNameNote>& notes);

// A relative name that stays inside the folder it is opened from: not absolute, no drive,
// no "..". Backslashes count as separators too, since drawings also come from Windows.
bool StaysInFolder(std::string_view name);

// Why kopa-host must not hand the note's name to the converter (in UTF-8); nothing when it
// may. A name longer than the converter takes is refused always, one that leaves the
// working folder (the current one) unless `allowOutside`: by its letters, or through a
// symbolic link on its way.
std::optional<std::string> RefusedNoteName(const FileNameNote& note, bool allowOutside);

}  // namespace kopa::tools
