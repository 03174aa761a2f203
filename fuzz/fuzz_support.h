// What the fuzz harnesses share: a scratch folder of their own, the fixed inputs, the switches
// taken from the first bytes, and the checks every whole run must pass.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/dos_lines.h"

namespace kopa::fuzzing {

// Makes a folder for this process (in /dev/shm where there is one) the current folder; it is
// removed when the process ends. Called once, from LLVMFuzzerInitialize.
void EnterScratchFolder();
// Removes everything in the current folder, so that every run starts as the host leaves it.
void EmptyScratchFolder();
void WriteScratchFile(const std::string& name, std::string_view bytes);
std::optional<std::string> ReadScratchFile(const std::string& name);

std::string_view AsText(const unsigned char* data, std::size_t size);

// The first line of the data (at most 80 bytes up to a line feed) split at blanks gives the
// switches, the rest of the data is the file under test. A "/" in either becomes "_": file names
// from switches and drawing notes then stay inside the scratch folder.
struct SwitchesAndFile {
    std::vector<std::string> switches;
    std::string file;
};
SwitchesAndFile TakeSwitches(std::string_view data);

using testing::DosLines;

// A machining information file with every section any pen 0 to 9 (and 99) can ask for, in
// depth mode too.
std::string MachiningInfoForEveryPen();
// Two contours of pens 1 and 2 joined by a rapid line, with arcs and a depth note each.
std::string DrawingOfTwoContours();

// The checks of a whole run: its status is one the program documents, a status of 0 shows no
// error banner, and the host's drawing survives (in jwc_temp.txt, or from the replacement on
// in kopa.$$2, which only a run without -T deletes). After a break the exchange file ends with
// the break message; after a complete run with the fixed machining information file, out.nc
// ends with its program end text (M30 and the delimiter). A run that stops with a status
// above 1 leaves no program, and no run leaves an unfinished one (*.kopa-tmp). The NC files
// must not carry "inf" or "nan" unless the machining information texts do. Aborts with a
// message when one fails.
struct WholeRun {
    int status = 0;
    std::string console;
    std::vector<std::string> switches;
    std::string drawing;
    bool fixedMachiningInfo = true;
    bool textsMayHoldInfOrNan = false;
};
void CheckWholeRun(const WholeRun& run);

// A whole run in the emptied scratch folder on the drawing and machining information file,
// with the switches and the output name out.nc.
WholeRun RunWholeConversion(const std::vector<std::string>& switches, const std::string& drawing,
                            std::string_view machiningInfo);

// Aborts with the message: libFuzzer then keeps the input as a crash.
[[noreturn]] void Fail(const std::string& message);

}  // namespace kopa::fuzzing
