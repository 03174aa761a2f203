/*
 * Gives the fuzz harnesses a private folder to work in, runs the converter inside the process and
 * checks what a run left behind. The folder becomes the current directory at startup, so every
 * plain file name here and in the harnesses resolves inside it. RunWholeConversion empties it,
 * writes the two input files, runs the converter and records status, console and inputs;
 * CheckWholeRun then compares that record with the files on disk, so it must come before the
 * folder is emptied again. Any broken rule ends in Fail, which aborts the process.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/run_sequence.h"
#include "exchange/exchange_reader.h"
#include "platform/console.h"
#include "platform/staged_output.h"

// Every harness runs in a scratch folder of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer calls this once, before the first input, so the harnesses can use relative names
    // from the start.
    kopa::fuzzing::EnterScratchFolder();
    return 0;
}

namespace kopa::fuzzing {

namespace fs = std::filesystem;

namespace {

fs::path& ScratchFolder() {
    static fs::path* const folder = new fs::path;  // still needed by the exit handler
    return *folder;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The size is tested first because the subtraction would wrap round for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The names the run may have written its program under: out.nc, and each that a text of
// the drawing gives.
std::vector<std::string> OutputNames(const std::string& drawing) {
    std::vector<std::string> names{"out.nc"};
    std::size_t start = 0;
    while (start < drawing.size()) {
        std::size_t end = drawing.find('\n', start);
        if (end == std::string::npos) end = drawing.size();
        std::string_view record(drawing.data() + start, end - start);
        // A record is tried as it stands and once more with one CR taken off: "x\r\r" is tried so
        // and as "x\r", but not as "x".
        for (int stripped = 0; stripped < 2; ++stripped) {
            const std::optional<TextFileName> named = FileNameOfText(record);
            if (named && named->file == NamedFile::Output) names.push_back(named->name);
            if (!EndsWith(record, "\r")) break;
            record.remove_suffix(1);
        }
        // For a last record without LF, end is the drawing's size, so start passes it and the loop
        // ends.
        start = end + 1;
    }
    return names;
}

// An output's unfinished file, under its first name or one of the others tried after it. A
// program may itself be named like one: it is no leftover.
bool UnfinishedProgram(const std::string& name, const std::vector<std::string>& outputs) {
    if (std::find(outputs.begin(), outputs.end(), name) != outputs.end()) return false;
    return std::any_of(outputs.begin(), outputs.end(), [&](const std::string& output) {
        const std::string unfinished = platform::StagedOutput::UnfinishedName(output);
        if (name.rfind(unfinished, 0) != 0) return false;
        // Only digits may follow the unfinished name, and none at all also counts: for a name U,
        // both U and U12 match, U1a does not.
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(unfinished.size()),
                           name.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

}  // namespace

// Does not return, and callers rely on that. The abort is what libFuzzer records as a crash; it
// skips the exit handlers, so the scratch folder stays on disk after a failure.
void Fail(const std::string& message) {
    std::fprintf(stderr, "\nkopa fuzz check failed: %s\n", message.c_str());
    std::abort();
}

void EnterScratchFolder() {
    std::error_code error;
    // On Linux /dev/shm is held in memory, which spares the disk the files rewritten for every
    // input.
    const fs::path base =
        fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "kopa-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on pattern holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
    ScratchFolder() = pattern;
    fs::current_path(ScratchFolder());
    std::atexit([] {
        std::error_code ignored;
        // Step out first, so that the folder removed is not the current directory.
        fs::current_path("/", ignored);
        fs::remove_all(ScratchFolder(), ignored);
    });
}

// Removes the entries but keeps the folder itself, which is the process's current directory.
void EmptyScratchFolder() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ScratchFolder(), error)) {
        fs::remove_all(entry.path(), error);
    }
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
    std::ofstream file(name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) Fail("cannot write " + name);
}

// A missing file gives nullopt and an empty one an empty string; CheckWholeRun needs the
// difference when the drawing itself is empty.
std::optional<std::string> ReadScratchFile(const std::string& name) {
    std::error_code error;
    if (!fs::is_regular_file(name, error)) return std::nullopt;
    std::ifstream file(name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The view borrows the fuzzer's buffer and copies nothing, so it must not outlive the input.
std::string_view AsText(const unsigned char* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

SwitchesAndFile TakeSwitches(std::string_view data) {
    SwitchesAndFile result;
    const std::size_t lineEnd = data.find('\n');
    // The first line holds switches only if its LF is at index 80 or less; otherwise the whole
    // input is the drawing. "-Z -N\nhq\n" gives the switches -Z and -N and the file "hq\n".
    const bool hasSwitchLine = lineEnd != std::string_view::npos && lineEnd <= 80;
    std::string word;
    for (std::size_t i = 0; hasSwitchLine && i < lineEnd; ++i) {
        if (data[i] == ' ') {
            if (!word.empty()) result.switches.push_back(word);
            word.clear();
        } else {
            // A slash in a switch or in a file name given by the drawing could lead out of the
            // scratch folder, so both parts of the input lose theirs.
            word += data[i] == '/' ? '_' : data[i];
        }
    }
    // The last word has no space after it to push it. Without a switch line, word is still empty
    // here.
    if (!word.empty()) result.switches.push_back(word);
    result.file = std::string(data.substr(hasSwitchLine ? lineEnd + 1 : 0));
    std::replace(result.file.begin(), result.file.end(), '/', '_');
    return result;
}

std::string MachiningInfoForEveryPen() {
    std::string text = "KOPA machining information for every pen\n";
    const auto section = [&text](int code, const std::string& body) {
        text += "##" + std::to_string(code) + "##\n{\n" + body + "}\n";
    };
    section(1, "0.01\n");
    section(4, "%\nO0001\nG00}");
    section(5, "10\n");
    section(6, "2\n");
    section(8, "M09\n");
    const char* const steps[] = {"-1.5", "-2", "-0.5", "-1", "-3", "-0.25", "-4", "-1.25", "-2.5"};
    for (int pen = 1; pen <= 9; ++pen) {
        const std::string digit = std::to_string(pen);
        // A pen's section codes are ten times the pen plus a last digit: pen 3 has 31, 33, 34, 35,
        // 36 and 38.
        section(pen * 10 + 1, "T0" + digit + "\nM03\n");
        section(pen * 10 + 3, " F" + digit + "00\n");
        section(pen * 10 + 4, " F" + digit + "0\n");
        section(pen * 10 + 5, " F" + digit + "50\n");
        section(pen * 10 + 6, std::string(steps[pen - 1]) + "\n");
        // Pen 9 would get 98 here, the code of the program end section written below.
        if (pen != 9) section(pen * 10 + 8, "M05\n");
    }
    section(98, "M30\n");  // also the end text of pen 9
    text += "' pen 99, read before any lc record: every code of it begins with ##99\n";
    text += "##99##\n{\n(pen 99)\n}\n";
    return DosLines(text);
}

// The first contour closes: (100,50) to (120,50), a half circle of radius 5 up to (120,60), back
// to (100,60) and down to the start. The line after lt2 leads on to (140,50), where the second
// begins; it stays open, its arc about (150,60) ending at (160,60). The two c2 texts stand at the
// first contour's start and at that arc's centre.
std::string DrawingOfTwoContours() {
    return DosLines(
        "hq\n"
        "hs 1 2\n"
        "lg1\n"
        "hcw 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5\n"
        "hcd 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n"
        "hp1   100 50\n"
        "hp2   100 50\n"
        "hp3   100 30\n"
        "lt1\n"
        "lc1\n"
        " 100 50 120 50\n"
        "ci 120 55 5 270 90 1 0\n"
        " 120 60 100 60\n"
        " 100 60 100 50\n"
        "lt2\n"
        "lc2\n"
        " 100 50 140 50\n"
        "lt1\n"
        " 140 50 150 50\n"
        "ci 150 60 10 270 0 1 0\n"
        "cn1\n"
        "c2 100 50 \"0,-4\n"
        "c2 150 60 \"1,-3\n");
}

void CheckWholeRun(const WholeRun& run) {
    static const int kStatuses[] = {0,  1,  2,  3,  4,  5,  10, 11, 14,
                                    16, 19, 20, 21, 22, 23, 30, 31, 99};
    if (std::find(std::begin(kStatuses), std::end(kStatuses), run.status) == std::end(kStatuses)) {
        Fail("exit status " + std::to_string(run.status) + " is not one the program documents");
    }
    if (run.status == 0 && Contains(run.console, "\a\n ### "))
        Fail("status 0 after an error report");

    bool testMode = false;
    for (const std::string& word : run.switches) {
        if (word.size() >= 2 && word[0] == '-' && (word[1] == 'T' || word[1] == 't'))
            testMode = true;
    }
    const std::optional<std::string> exchange = ReadScratchFile("jwc_temp.txt");
    const std::optional<std::string> kept = ReadScratchFile("kopa.$$2");
    std::error_code error;
    const bool keptGone = !fs::exists("kopa.$$2", error);
    // A missing file compares unequal to the drawing. With neither file equal to it byte for byte,
    // the run still passes if kopa.$$2 is gone and no -T switch was given.
    if (exchange != run.drawing && kept != run.drawing && (testMode || !keptGone)) {
        Fail("the host's drawing is in neither jwc_temp.txt nor kopa.$$2");
    }
    // "h# エラー 1  丸印部分の接続チェック"
    const std::string breakMessage =
        "h# \x83G\x83\x89\x81[ 1  \x8A\xDB\x88\xF3\x95\x94\x95\xAA\x82\xCC\x90\xDA\x91\xB1"
        "\x83`\x83"
        "F\x83"
        "b\x83N\r\n";
    if (run.status == 1 && !(exchange && EndsWith(*exchange, breakMessage))) {
        Fail("status 1 without the break message at the end of jwc_temp.txt");
    }
    const std::optional<std::string> program = ReadScratchFile("out.nc");
    // M30 is the text of section 98 in MachiningInfoForEveryPen, so the two must change together.
    // A missing out.nc passes, since a text of the drawing may have named another output.
    if (run.status == 0 && run.fixedMachiningInfo && program && !EndsWith(*program, "M30\r\n") &&
        !EndsWith(*program, "M30;") && !EndsWith(*program, "M30;\r\n")) {
        Fail("status 0 but out.nc does not end with the program end text");
    }

    const std::vector<std::string> outputs = OutputNames(run.drawing);
    for (const fs::directory_entry& entry : fs::directory_iterator(ScratchFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (UnfinishedProgram(name, outputs)) Fail("the unfinished program " + name + " was left");
        const bool runFile = name == "jwc_temp.txt" || name == "kopa.$$2" || name == "kopa.cfg" ||
                             name == "kopa_tmp.$$$";
        // The folder was emptied before the run, so any file beyond these four came from it.
        // Status 1 may leave a program; higher ones may not.
        if (run.status > 1 && !runFile) {
            Fail("status " + std::to_string(run.status) + " left a program: " + name);
        }
    }

    // The search below is for bare letters and cannot tell a number from copied text, such as
    // "inf" within "info".
    if (run.textsMayHoldInfOrNan) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(ScratchFolder(), error)) {
        const std::string name = entry.path().filename().string();
        // The drawing, its kept copy and the machining information are input and may hold these
        // letters; kopa_tmp.$$$ is searched like a program.
        if (name == "jwc_temp.txt" || name == "kopa.$$2" || name == "kopa.cfg") continue;
        const std::optional<std::string> bytes = ReadScratchFile(name);
        if (bytes && (Contains(*bytes, "inf") || Contains(*bytes, "nan"))) {
            Fail("file " + name + " holds a word of a value that is not finite");
        }
    }
}

WholeRun RunWholeConversion(const std::vector<std::string>& switches, const std::string& drawing,
                            std::string_view machiningInfo) {
    // Files left from the previous input would otherwise be blamed on this run.
    EmptyScratchFolder();
    WriteScratchFile("jwc_temp.txt", drawing);
    WriteScratchFile("kopa.cfg", machiningInfo);
    std::vector<std::string> arguments = switches;
    // OutputNames and CheckWholeRun expect this same name.
    arguments.push_back("out.nc");
    platform::CapturingConsole console;
    WholeRun run;
    run.status = RunKopa(arguments, console);
    run.console = console.Bytes();
    run.switches = switches;
    // The drawing is kept as it was handed in, because the run may change or move jwc_temp.txt.
    run.drawing = drawing;
    return run;
}

}  // namespace kopa::fuzzing
