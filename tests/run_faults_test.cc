// Runs that need more than files in a folder: folders in place of files, permissions, a full
// disk, and inputs too large to keep as fixtures (generated here), all through the real binary.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/element_capacity.h"
#include "support/file_bytes.h"
#include "support/test_host.h"
#include "support/unprivileged_run.h"

namespace kopa::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCasesFolder = KOPA_E2E_DIR;

// Console texts in UTF-8, turned into Shift-JIS by Console().
const std::string kBanner =
    "\n\n   ＫＯＰＡ   Ver. 0.40  \n\n NC converter for JW_CAD drawings (GPL-2.0-or-later)\n";
const std::string kWait = "＊＊ しばらくお待ち下さい ＊＊\r";
const std::string kChaining = "\x1B[>5h\n                                   \n";
// The message of error 5.
const std::string kCannotOpenFileMessage = "ファイル名が見つかりません 又はオープン出来ません";

std::string Report(int code, const std::string& message) {
    return "\a\n ### エラー " + std::to_string(code) + " ### \n\n" + message + "\n";
}

std::string Console(const std::string& utf8) { return ToShiftJis(utf8); }

// A machining information file or drawing of the end-to-end cases, as the host writes it.
std::string SharedFile(const std::string& name) {
    return DosLines(ToShiftJis(ReadFile(kCasesFolder / "shared" / name)));
}

// The UTF-8 text of a shared file with one part replaced, as the host writes it.
std::string SharedFileWith(const std::string& name, const std::string& part,
                           const std::string& replacement) {
    std::string text = ReadFile(kCasesFolder / "shared" / name);
    const std::size_t at = text.find(part);
    if (at == std::string::npos) throw std::runtime_error(part + " is not in " + name);
    text.replace(at, part.size(), replacement);
    return DosLines(ToShiftJis(text));
}

// The file names left in the folder, for a readable failure.
std::string Names(const std::map<std::string, std::string>& files) {
    std::string names;
    for (const auto& [name, bytes] : files) names += " " + name;
    return names.empty() ? " (none)" : names;
}

// Every file left behind, byte for byte, and no other.
void ExpectFiles(const HostRun& run, const std::map<std::string, std::string>& expected) {
    EXPECT_EQ(Names(expected), Names(run.files)) << "files left in the folder";
    for (const auto& [name, bytes] : expected) {
        const auto actual = run.files.find(name);
        if (actual == run.files.end()) continue;
        EXPECT_TRUE(bytes == actual->second)
            << "file " << name << "\n  expected: " << ReadableShiftJis(bytes)
            << "\n  got:      " << ReadableShiftJis(actual->second);
    }
}

std::string Fixture(const std::string& utf8) { return DosLines(ToShiftJis(utf8)); }

// A drawing with one cutting line from the start point, converted without a break.
const std::string kOneLine = Fixture("hq\nlt1\nlc1\n 0 0 10 0\n");

// Writes the files into a fresh folder and runs the binary there.
HostRun RunWith(const std::map<std::string, std::string>& files,
                const std::vector<std::string>& arguments) {
    TestHost host;
    for (const auto& [name, bytes] : files) host.WriteFile(name, bytes);
    return host.RunProgram(arguments);
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be created, opened, renamed or deleted.

TEST(FileSystemFaults, OutputNameTakenByAFolder) {
    TestHost host;
    host.WriteFile("jwc_temp.txt", kOneLine);
    host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
    fs::create_directory(fs::path(host.Folder()) / "out.nc");
    const HostRun run = host.RunProgram({"out.nc"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.console,
              Console(kBanner + kWait + Report(2, "出力ファイルがオープン出来ません")));
    ExpectFiles(run, {{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}});
}

// A program of an earlier run, to be found unchanged after a run that stopped.
const std::string kOldProgram = "%\r\nO0815 (the program of an earlier run)\r\nM30\r\n%\r\n";

// Error 5 while jwc_temp.txt still held the drawing: it and the machining information file stand
// as they were, with `others` beside them and nothing else.
void ExpectStopWithTheDrawingUntouched(const HostRun& run,
                                       std::map<std::string, std::string> others) {
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.console, Console(kBanner + kWait + Report(5, kCannotOpenFileMessage)));
    others.emplace("jwc_temp.txt", kOneLine);
    others.emplace("kopa.cfg", SharedFile("milling.cfg"));
    ExpectFiles(run, others);
}

// A folder named kopa.$$2 that cannot be deleted: the drawing cannot take that name, and a
// jwc_temp.txt created anew would empty the host's only copy of it. The output file, opened
// before, stays as it was.
TEST(FileSystemFaults, KeptCopyNameTakenByAFolderLeavesTheDrawingUntouched) {
    for (const bool oldOutput : {false, true}) {
        SCOPED_TRACE(oldOutput ? "old out.nc" : "no out.nc");
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
        if (oldOutput) host.WriteFile("out.nc", kOldProgram);
        fs::create_directories(fs::path(host.Folder()) / "kopa.$$2" / "inside");
        const HostRun run = host.RunProgram({"out.nc"});
        ExpectStopWithTheDrawingUntouched(
            run, oldOutput ? std::map<std::string, std::string>{{"out.nc", kOldProgram}}
                           : std::map<std::string, std::string>{});
    }
}

// A folder in place of an input is no file to read: it reads as one that cannot be opened.
TEST(FileSystemFaults, InputNamesTakenByFolders) {
    {
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        fs::create_directory(fs::path(host.Folder()) / "kopa.cfg");
        const HostRun run = host.RunProgram({"out.nc"});
        EXPECT_EQ(run.status, 19);
        EXPECT_EQ(run.console,
                  Console(kBanner + kWait + Report(19, "加工情報ファイルがオープン出来ません") +
                          "kopa.cfg\n"));
        ExpectFiles(run, {{"jwc_temp.txt", kOneLine}});
    }
    {
        TestHost host;
        fs::create_directory(fs::path(host.Folder()) / "jwc_temp.txt");
        host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
        const HostRun run = host.RunProgram({"out.nc"});
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(run.console, Console(kBanner + Report(5, kCannotOpenFileMessage)));
        ExpectFiles(run, {{"kopa.cfg", SharedFile("milling.cfg")}});
    }
}

TEST(FileSystemFaults, IntermediateFileNameTakenByAFolder) {
    TestHost host;
    host.WriteFile("jwc_temp.txt", kOneLine);
    host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
    fs::create_directory(fs::path(host.Folder()) / "kopa_tmp.$$$");
    const HostRun run = host.RunProgram({"-G", "out.nc"});
    EXPECT_EQ(run.status, 14);
    EXPECT_EQ(run.console, Console(kBanner + Report(14, "tmpファイルがオープン出来ません")));
    ExpectFiles(run, {{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}});
}

// The same folder as the host leaves it, made unwritable or a file unreadable for the user
// the converter runs as. Every stop comes before jwc_temp.txt is given another name.
TEST(FileSystemFaults, PermissionsRefusedBeforeTheDrawingIsReplaced) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(const TestHost&)> restrict;
        int status;
        std::string console;
        std::map<std::string, std::string> filesLeft;  // besides the untouched inputs
    };
    const std::string cfg = SharedFile("milling.cfg");
    const auto readOnlyFolder = [](const TestHost& host) { SetMode(host, "", 0555); };
    const Case cases[] = {
        {"output in a read-only folder",
         {"out.nc"},
         readOnlyFolder,
         2,
         kBanner + kWait + Report(2, "出力ファイルがオープン出来ません"),
         {}},
        {"intermediate file in a read-only folder",
         {"-G", "out.nc"},
         readOnlyFolder,
         14,
         kBanner + Report(14, "tmpファイルがオープン出来ません"),
         {}},
        {"unreadable machining information file",
         {"out.nc"},
         [](const TestHost& host) { SetMode(host, "kopa.cfg", 0); },
         19,
         kBanner + kWait + Report(19, "加工情報ファイルがオープン出来ません") + "kopa.cfg\n",
         {}},
        {"unreadable drawing",
         {"out.nc"},
         [](const TestHost& host) { SetMode(host, "jwc_temp.txt", 0); },
         5,
         kBanner + Report(5, kCannotOpenFileMessage),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        host.WriteFile("kopa.cfg", cfg);
        GiveToUnprivilegedUser(host);
        c.restrict(host);
        const HostRun run = RunUnprivileged(host, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.console, Console(c.console));
        std::map<std::string, std::string> expected = c.filesLeft;
        expected.emplace("jwc_temp.txt", kOneLine);
        expected.emplace("kopa.cfg", cfg);
        ExpectFiles(run, expected);
    }
}

// In a read-only folder jwc_temp.txt cannot take the name kopa.$$2. An old kopa.$$2 (left by a
// -T run) can be neither deleted nor replaced there, but it still opens, and jwc_temp.txt itself
// is writable: creating it anew would empty the host's drawing while the old copy stood in for
// it. Either way the run stops with jwc_temp.txt untouched.
TEST(FileSystemFaults, KeptCopyCannotBeMadeInAReadOnlyFolder) {
    const std::string oldDrawing = Fixture("hq\nhs 9\nlg0\n");
    for (const bool oldCopy : {false, true}) {
        SCOPED_TRACE(oldCopy ? "old kopa.$$2" : "no kopa.$$2");
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
        if (oldCopy) host.WriteFile("kopa.$$2", oldDrawing);
        fs::create_directory(fs::path(host.Folder()) / "programs");
        GiveToUnprivilegedUser(host);
        SetMode(host, "", 0555);
        const HostRun run = RunUnprivileged(host, {"programs/out.nc"});
        ExpectStopWithTheDrawingUntouched(
            run, oldCopy ? std::map<std::string, std::string>{{"kopa.$$2", oldDrawing}}
                         : std::map<std::string, std::string>{});
        EXPECT_TRUE(fs::is_empty(fs::path(host.Folder()) / "programs"));
    }
}

// In a folder with the sticky bit a user cannot delete another user's file: the intermediate
// file, made by root beforehand and writable for all, is written by the run but stays at the
// end. That is error 22, never success, and the complete program does not take the place of
// the output file.
TEST(FileSystemFaults, IntermediateFileThatCannotBeDeletedIsAnError) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "needs root, to give the intermediate file an owner other than the "
                        "user the converter runs as";
    }
    struct Case {
        const char* name;
        std::string switches;
        std::string drawing;
        std::string cfg;
    };
    const Case cases[] = {
        {"lathe", "-G", kOneLine, SharedFile("milling.cfg")},
        {"depth", "-Z", SharedFile("depth-example.jwc"), SharedFile("depth.cfg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost reference;
        reference.WriteFile("jwc_temp.txt", c.drawing);
        reference.WriteFile("kopa.cfg", c.cfg);
        const HostRun complete = reference.RunProgram({c.switches, "out.nc"});
        ASSERT_EQ(complete.status, 0);
        TestHost kept;
        kept.WriteFile("jwc_temp.txt", c.drawing);
        kept.WriteFile("kopa.cfg", c.cfg);
        const HostRun testMode = kept.RunProgram({c.switches, "-T", "out.nc"});
        ASSERT_EQ(testMode.status, 0);

        for (const bool oldOutput : {false, true}) {
            SCOPED_TRACE(oldOutput ? "old out.nc" : "no out.nc");
            TestHost host;
            host.WriteFile("jwc_temp.txt", c.drawing);
            host.WriteFile("kopa.cfg", c.cfg);
            if (oldOutput) host.WriteFile("out.nc", kOldProgram);
            GiveToUnprivilegedUser(host);
            host.WriteFile("kopa_tmp.$$$", "");
            SetMode(host, "kopa_tmp.$$$", 0666);
            if (chown(host.Folder().c_str(), 0, 0) != 0) FAIL() << "chown failed";
            SetMode(host, "", 01777);
            const HostRun run = RunUnprivileged(host, {c.switches, "out.nc"});
            EXPECT_EQ(run.status, 22);
            EXPECT_EQ(run.console, complete.console + Console(Report(22, "FILE ERROR!!")));
            std::map<std::string, std::string> expected{
                {"jwc_temp.txt", ""},
                {"kopa.cfg", c.cfg},
                {"kopa_tmp.$$$", testMode.files.at("kopa_tmp.$$$")}};
            if (oldOutput) expected.emplace("out.nc", kOldProgram);
            ExpectFiles(run, expected);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Input limits: long lines, the element table's capacity, numbers beyond the float range, pass
// counts and sequence numbers near 16 bits, and garbage.

const std::string kNoPathProgram = "G00X0Y0\nM30\n";
const std::string kOneLineProgram = "G00X0Y0\nS1000M03\nG90G01X10000Y0F300\nM05\nM30\n";

// A line is read in pieces of 399 characters, each a record of its own: a line record after a
// text of k characters is one only where a piece begins.
TEST(InputLimits, DrawingLinesAreReadInPiecesOf399Characters) {
    const struct {
        std::size_t textLength;
        std::string program;
    } cases[] = {{398, kNoPathProgram},
                 {399, kOneLineProgram},
                 {400, kNoPathProgram},
                 {4788, kOneLineProgram},
                 {4789, kNoPathProgram}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textLength);
        const std::string drawing =
            Fixture("hq\nlt1\nlc1\nh#" + std::string(c.textLength - 2, 'x') + " 0 0 10 0\n");
        const HostRun run = RunWith(
            {{"jwc_temp.txt", drawing}, {"kopa.cfg", SharedFile("milling.cfg")}}, {"out.nc"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.files.count("out.nc") ? run.files.at("out.nc") : "(missing)",
                  DosLines(c.program));
    }
}

// The name of a note runs to the end of its piece, not of its 5000-character line, and does
// not fit.
TEST(InputLimits, OutputNameFromALongNoteIsRefused) {
    const std::string drawing = Fixture("hq\nch 0 0 1 0 \"_OUT=" + std::string(5000, 'a') + "\n");
    const HostRun run =
        RunWith({{"jwc_temp.txt", drawing}, {"kopa.cfg", SharedFile("milling.cfg")}}, {"out.nc"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.console, Console(kBanner + kWait + Report(5, kCannotOpenFileMessage) +
                                   std::string(399 - 17, 'a') + "\n"));
    ExpectFiles(run, {{"jwc_temp.txt", drawing}, {"kopa.cfg", SharedFile("milling.cfg")}});
}

TEST(InputLimits, MachiningInfoLinesAndSectionTexts) {
    const std::string signature = "KOPA machining information: milling, two tools";
    const std::string startText = "##4##\n{\nG00}";
    const std::string refused = Report(20, "加工情報ファイルに誤りがあります");
    const std::string refusedText = kBanner + kWait + refused + "cfg コードは4です\n";
    const std::string a398(398, 'a');
    struct Case {
        const char* name;
        std::string part;
        std::string replacement;
        int status;
        std::string programStart;  // of a complete run
        std::string console;       // of a refused one
    };
    const Case cases[] = {
        {"KOPA ends at character 399", signature, std::string(395, 'x') + "KOPA", 0, "G00X0Y0\n",
         ""},
        {"KOPA ends at character 400", signature, std::string(396, 'x') + "KOPA", 20, "",
         kBanner + kWait + refused},
        {"a 5000-character comment between sections", startText,
         "'" + std::string(4999, 'x') + "\n" + startText, 0, "G00X0Y0\n", ""},
        {"a text of 399 characters", startText, "##4##\n{\n" + a398 + "\n}", 0, a398 + "\nX0Y0\n",
         ""},
        {"a text of 400 characters", startText, "##4##\n{\n" + a398 + "a\n}", 20, "", refusedText},
        {"two lines of 399 characters", startText,
         "##4##\n{\n" + std::string(199, 'a') + "\n" + std::string(198, 'b') + "\n}", 0,
         std::string(199, 'a') + "\n" + std::string(198, 'b') + "\nX0Y0\n", ""},
        {"two lines of 400 characters", startText,
         "##4##\n{\n" + std::string(199, 'a') + "\n" + std::string(199, 'b') + "\n}", 20, "",
         refusedText},
        {"a text line of 5000 characters", startText, "##4##\n{\n" + std::string(5000, 'a') + "\n}",
         20, "", refusedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run =
            RunWith({{"jwc_temp.txt", kOneLine},
                     {"kopa.cfg", SharedFileWith("milling.cfg", c.part, c.replacement)}},
                    {"out.nc"});
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            const std::string program = run.files.count("out.nc") ? run.files.at("out.nc") : "";
            EXPECT_EQ(program.substr(0, DosLines(c.programStart).size()), DosLines(c.programStart));
        } else {
            EXPECT_EQ(run.console, Console(c.console));
        }
    }
}

// Under -G -N the first line of the intermediate file is the N word and section 4: a code cut
// by the 399-character piece is not rewritten.
TEST(InputLimits, LatheRewriteReadsTheIntermediateFileInPieces) {
    for (const std::size_t length : {390, 391}) {
        SCOPED_TRACE(length);
        const std::string cfg = SharedFileWith("milling.cfg", "##4##\n{\nG00}",
                                               "##4##\n{\n" + std::string(length, 'a') + "G01\n}");
        const HostRun run =
            RunWith({{"jwc_temp.txt", kOneLine}, {"kopa.cfg", cfg}}, {"-G", "-N", "out.nc"});
        EXPECT_EQ(run.status, 0);
        const std::string firstLine =
            "N0002 " + std::string(length, 'a') + (length == 390 ? "G601" : "G01") + "\r\n";
        const std::string program = run.files.count("out.nc") ? run.files.at("out.nc") : "";
        EXPECT_EQ(program.substr(0, firstLine.size()), firstLine);
    }
}

// A path of lines from (0,0) along x, then half circles, then depth notes (the first one where
// the path ends, or the notes first).
std::string GeneratedDrawing(int lines, int arcs, int notes, bool notesFirst) {
    std::string elements;
    int x = 0;
    for (int i = 0; i < lines; ++i, x += 1) {
        elements += ' ';
        elements += std::to_string(x) + " 0 " + std::to_string(x + 1) + " 0\n";
    }
    for (int i = 0; i < arcs; ++i, x += 2) {
        elements += "ci " + std::to_string(x + 1) + " 0 1 180 0 1 0\n";
    }
    // A contour that ends in an arc has its note at the arc's centre.
    const int noteX = arcs > 0 ? x - 1 : x;
    std::string noteRecords;
    for (int i = 0; i < notes; ++i) {
        noteRecords += i == 0 ? "c2 " + std::to_string(noteX) + " 0 \"0,-1\n"
                              : "c2 -10 " + std::to_string(i) + " \"0,-1\n";
    }
    return Fixture("hq\nhp1   0 0\nhp2   0 0\nlt1\nlc1\n" +
                   (notesFirst ? noteRecords + elements : elements + noteRecords));
}

TEST(InputLimits, AThousandElementsInEveryMixAndNoMore) {
    struct Case {
        const char* name;
        int lines;
        int arcs;
        int notes;
        bool notesFirst;
        bool depthMode;
        int status;
    };
    const Case cases[] = {
        {"1000 lines", 1000, 0, 0, false, false, 0},
        {"1001 lines", 1001, 0, 0, false, false, 4},
        {"1000 arcs", 0, 1000, 0, false, false, 0},
        {"1001 arcs", 0, 1001, 0, false, false, 4},
        {"1000 depth notes", 0, 0, 1000, false, false, 0},
        {"1001 depth notes", 0, 0, 1001, false, false, 4},
        {"999 lines and a note", 999, 0, 1, false, true, 0},
        {"1000 lines, then a note", 1000, 0, 1, false, true, 4},
        {"a note, then 1000 lines", 1000, 0, 1, true, true, 4},
        {"500 lines, 499 arcs and a note", 500, 499, 1, true, true, 0},
        {"500 lines, 500 arcs and a note", 500, 500, 1, true, true, 4},
        {"a line and 999 notes", 1, 0, 999, true, true, 0},
        {"a line and 1000 notes", 1, 0, 1000, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drawing = GeneratedDrawing(c.lines, c.arcs, c.notes, c.notesFirst);
        const std::string cfg = SharedFile(c.depthMode ? "depth.cfg" : "milling.cfg");
        std::vector<std::string> arguments{"out.nc"};
        if (c.depthMode) arguments.insert(arguments.begin(), "-Z");
        const HostRun run = RunWith({{"jwc_temp.txt", drawing}, {"kopa.cfg", cfg}}, arguments);
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            const int elements = c.lines + c.arcs;
            const std::string last = Console("出力中： " + std::to_string(elements) + " / " +
                                             std::to_string(elements) + "\r");
            if (elements > 0) {
                EXPECT_EQ(Occurrences(run.console, last), 1u);
            }
            continue;
        }
        EXPECT_EQ(run.console, Console(kBanner + kWait +
                                       Report(4, "要素数オーバーです (出力量は1000要素迄です)")));
        std::map<std::string, std::string> expected{{"jwc_temp.txt", drawing}, {"kopa.cfg", cfg}};
        if (c.depthMode) expected.emplace("kopa_tmp.$$$", "");
        ExpectFiles(run, expected);
    }
}

// The table kopa-host hands its converter: as many elements as its 16-bit counters count,
// and error 4 naming that capacity one past it, in every mix; a table between the two is full
// at its own size.
TEST(InputLimits, ALargerTableHoldsItsCapacityInEveryMixAndNoMore) {
    constexpr int kLargest = kLargestElementCapacity;
    struct Case {
        const char* name;
        int capacity;
        int lines;
        int notes;
        bool depthMode;
        int status;
    };
    const Case cases[] = {
        {"32766 lines", kLargest, kLargest, 0, false, 0},
        {"32767 lines", kLargest, kLargest + 1, 0, false, 4},
        {"32766 depth notes", kLargest, 0, kLargest, false, 0},
        {"32767 depth notes", kLargest, 0, kLargest + 1, false, 4},
        {"32765 lines and a note", kLargest, kLargest - 1, 1, true, 0},
        {"32766 lines and a note", kLargest, kLargest, 1, true, 4},
        {"1500 lines in a table of 1500", 1500, 1500, 0, false, 0},
        {"1501 lines in a table of 1500", 1500, 1501, 0, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        const std::string drawing = GeneratedDrawing(c.lines, 0, c.notes, false);
        host.WriteFile("jwc_temp.txt", drawing);
        host.WriteFile("kopa.cfg", SharedFile(c.depthMode ? "depth.cfg" : "milling.cfg"));
        std::vector<std::string> arguments{"out.nc"};
        if (c.depthMode) arguments.insert(arguments.begin(), "-Z");
        const HostRun run = host.RunInProcess(arguments, c.capacity);
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            if (c.lines > 0) {
                const std::string last = Console("出力中： " + std::to_string(c.lines) + " / " +
                                                 std::to_string(c.lines) + "\r");
                EXPECT_EQ(Occurrences(run.console, last), 1u);
            }
            continue;
        }
        EXPECT_EQ(run.console, Console(kBanner + kWait +
                                       Report(4, "要素数オーバーです (出力量は" +
                                                     std::to_string(c.capacity) + "要素迄です)")));
        EXPECT_EQ(run.files.count("out.nc"), 0u);
    }
}

// Values stored as 32-bit floats that do not fit stop the reading with error 3 before anything
// is written; a drawing scale that does not fit stops once the drawing has been put aside.
TEST(InputLimits, DrawingNumbersBeyondTheFloatRange) {
    const std::string base =
        "hq\nhs 1\nlg0\nhcw   2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5\n"
        "hcd   0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\nhp1   0 0\nhp2   0 0\nhp3   0 -20\n"
        "lt1\nlc1\n 0 0 10 0\nc2 10 0 \"0,-1\n";
    const struct {
        std::string line;
        std::string replacement;
    } cases[] = {
        {"hp1   0 0", "hp1   1e39 0"},
        {"hp2   0 0", "hp2   0 -1e39"},
        {"hp1   0 0\nhp2   0 0", "hp1   -3e38 0\nhp2   3e38 0"},  // the start offset
        {"hp3   0 -20", "hp3   1e39 0"},
        {"hcw   2.5 2.5 2.5", "hcw   2.5 2.5 1e39"},
        {"hcd   0.5", "hcd   -1e39"},
        {" 0 0 10 0", " 0 0 10 1e39"},
        {" 0 0 10 0", "ci 1e39 0 5 0 90 1 0"},
        {" 0 0 10 0", "ci 0 0 1e39 0 90 1 0"},
        {" 0 0 10 0", "ci 0 0 5 0 90 1 1e39"},  // the rotation turns the angles infinite
        {"c2 10 0 \"0,-1", "c2 1e39 0 \"0,-1"},
        {"c2 10 0 \"0,-1", "c2 10 0 \"1e39,-1"},
        {"c2 10 0 \"0,-1", "c2 10 0 \"0,-1e39"},
    };
    const std::string cfg = SharedFile("milling.cfg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        std::string text = base;
        text.replace(text.find(c.line), c.line.size(), c.replacement);
        const std::string drawing = Fixture(text);
        const HostRun run = RunWith({{"jwc_temp.txt", drawing}, {"kopa.cfg", cfg}}, {"out.nc"});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.console,
                  Console(kBanner + kWait + Report(3, "入力ファイルの形式が定が違います")));
        ExpectFiles(run, {{"jwc_temp.txt", drawing}, {"kopa.cfg", cfg}});
    }

    std::string scale = base;
    scale.replace(scale.find("hs 1"), 4, "hs 1e39");
    const std::string drawing = Fixture(scale);
    const HostRun run = RunWith({{"jwc_temp.txt", drawing}, {"kopa.cfg", cfg}}, {"out.nc"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.console,
              Console(kBanner + kWait + Report(3, "入力ファイルの形式が定が違います")));
    ExpectFiles(run, {{"jwc_temp.txt", ""}, {"kopa.$$2", drawing}, {"kopa.cfg", cfg}});
}

// "inf" and "nan" are no decimal numbers: they read as 0, so the drawing converts as one that
// holds 0 in their place.
TEST(InputLimits, InfAndNanTextsReadAsZero) {
    const std::string cfg = SharedFile("milling.cfg");
    const HostRun plain =
        RunWith({{"jwc_temp.txt", Fixture("hq\nhp1   0 0\nhp2   0 0\nlt1\nlc1\n 0 0 10 0\n")},
                 {"kopa.cfg", cfg}},
                {"out.nc"});
    const HostRun texts = RunWith(
        {{"jwc_temp.txt", Fixture("hq\nhp1   nan 0\nhp2   inf -nan\nlt1\nlc1\n inf 0 10 NAN\n")},
         {"kopa.cfg", cfg}},
        {"out.nc"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(texts.status, 0);
    EXPECT_EQ(texts.console, plain.console);
    EXPECT_EQ(texts.files.at("out.nc"), DosLines(kOneLineProgram));
    EXPECT_EQ(texts.files.at("jwc_temp.txt"), plain.files.at("jwc_temp.txt"));
}

TEST(InputLimits, MachiningInfoNumbersBeyondTheFloatRange) {
    const std::string depthDrawing =
        Fixture("hq\nhp1   0 0\nhp2   0 0\nlt1\nlc1\n 0 0 10 0\n 10 0 0 0\nc2 0 0 \"0,-1\n");
    const std::string refused = Report(20, "加工情報ファイルに誤りがあります");
    const std::string passes =
        kChaining + "出力中： 1 / 2\r出力中： 2 / 2\r" + "\n開始高さ: 0.000      深さ :-1.000\n";
    struct Case {
        const char* name;
        std::string cfg;
        bool depthMode;
        int status;
        std::string console;
    };
    const Case cases[] = {
        {"tolerance 1e39", SharedFileWith("milling.cfg", "0.01", "1e39"), false, 21,
         kBanner + kWait + Report(21, "##1## 許容誤差の指定が正しくありません")},
        {"tolerance inf", SharedFileWith("milling.cfg", "0.01", "inf"), false, 21,
         kBanner + kWait + Report(21, "##1## 許容誤差の指定が正しくありません")},
        {"rapid height 1e39", SharedFileWith("depth.cfg", "##5##\n{\n10", "##5##\n{\n1e39"), true,
         20, kBanner + kWait + refused + "cfg コードは5です\n"},
        {"approach offset -1e39", SharedFileWith("depth.cfg", "##6##\n{\n2", "##6##\n{\n-1e39"),
         true, 20, kBanner + kWait + refused + "cfg コードは6です\n"},
        {"step -1e39", SharedFileWith("depth.cfg", "##16##\n{\n-1.5", "##16##\n{\n-1e39"), true, 20,
         kBanner + kWait + passes + refused + "cfg コードは16です\n"},
        {"step nan, read as 0", SharedFileWith("depth.cfg", "##16##\n{\n-1.5", "##16##\n{\nnan"),
         true, 20, kBanner + kWait + passes + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"out.nc"};
        if (c.depthMode) arguments.insert(arguments.begin(), "-Z");
        const HostRun run =
            RunWith({{"jwc_temp.txt", c.depthMode ? depthDrawing : kOneLine}, {"kopa.cfg", c.cfg}},
                    arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.console, Console(c.console));
    }
}

// The scale of a layer group beyond the fields of the "hs" record: the fields are read round
// the line again, its key "hs" (0) included, up to group 32767.
TEST(InputLimits, LayerGroupsFarBeyondTheScalesOfTheRecord) {
    const struct {
        const char* layerGroup;
        const char* noteY;  // of the second note: 1.5 character widths of 2 times the scale
    } cases[] = {{"0", "3.000000e+00"},    {"2", "9.000000e+00"},    {"3", "0.000000e+00"},
                 {"7ffd", "6.000000e+00"}, {"7ffe", "9.000000e+00"}, {"7fff", "0.000000e+00"},
                 {"ffff", "0.000000e+00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layerGroup);
        const HostRun run =
            RunWith({{"jwc_temp.txt", Fixture("hq\nhs 1 2 3\nlg" + std::string(c.layerGroup) +
                                              "\nhcw   2 2 2 2 2 2 2 2 2 2\nhp3   0 0\n")},
                     {"kopa.cfg", SharedFile("milling.cfg")}},
                    {"out.nc"});
        EXPECT_EQ(run.status, 0);
        const std::string notes =
            run.files.count("jwc_temp.txt") ? run.files.at("jwc_temp.txt") : "";
        const std::size_t second = notes.rfind("ch 0.000000e+00 ");
        ASSERT_NE(second, std::string::npos);
        EXPECT_EQ(notes.substr(second + 16, 12), c.noteY);
    }
}

// The N numbers of every word in the program, in order.
std::vector<long> SequenceNumbers(const std::string& program) {
    std::vector<long> numbers;
    for (std::size_t at = 0; (at = program.find('N', at)) != std::string::npos; ++at) {
        std::size_t end = at + 1;
        while (end < program.size() && program[end] >= '0' && program[end] <= '9') ++end;
        if (end > at + 1 && end < program.size() && program[end] == ' ') {
            numbers.push_back(std::stol(program.substr(at + 1, end - at - 1)));
        }
    }
    return numbers;
}

// With a step of -1 a depth of -32767 takes exactly the most passes there can be; -N then
// counts far past N32766.
TEST(InputLimits, PassCountsAroundSixteenBits) {
    const std::string cfg = SharedFileWith("depth.cfg", "##16##\n{\n-1.5", "##16##\n{\n-1");
    const auto drawing = [](const std::string& depth) {
        return Fixture("hq\nhp1   0 0\nhp2   0 0\nlt1\nlc1\n 0 0 10 0\n 10 0 0 0\nc2 0 0 \"0," +
                       depth + "\n");
    };
    const struct {
        std::string depth;
        int status;
        std::size_t passes;
    } cases[] = {{"-32767", 0, 32767}, {"-32767.5", 0, 32768}, {"-32768", 16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const HostRun run = RunWith({{"jwc_temp.txt", drawing(c.depth)}, {"kopa.cfg", cfg}},
                                    {"-Z", "-N", "out.nc"});
        EXPECT_EQ(run.status, c.status);
        const std::string program = run.files.count("out.nc") ? run.files.at("out.nc") : "";
        if (c.status != 0) {
            EXPECT_EQ(run.console,
                      Console(kBanner + kWait + kChaining + "出力中： 1 / 2\r出力中： 2 / 2\r" +
                              "\n開始高さ: 0.000      深さ :" + c.depth + ".000\n" +
                              Report(16, "その他のエラーです???\n作者までご連絡下さい")));
            continue;
        }
        EXPECT_EQ(Occurrences(program, " F100\r\n"), c.passes) << "plunge blocks";
        const std::vector<long> numbers = SequenceNumbers(program);
        ASSERT_FALSE(numbers.empty());
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            ASSERT_EQ(numbers[i], static_cast<long>(2 * (i + 1))) << "N word " << i + 1;
        }
        EXPECT_GT(numbers.back(), 32766 * 10);
        EXPECT_NE(program.find("\nN32768 "), std::string::npos);
    }
}

// Bytes of every value, NUL included, after the first line of the drawing or the machining
// information file: whatever they hold, the status is one the program documents and the
// host's drawing survives (-T keeps kopa.$$2 from the replacement on).
TEST(InputLimits, GarbageInTheDrawingAndTheMachiningInfo) {
    const std::set<int> statuses{0, 1, 2, 3, 4, 5, 10, 11, 14, 16, 19, 20, 21, 22, 23, 30, 31, 99};
    std::mt19937 generator(20261220);
    const auto garbage = [&generator](std::size_t size) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(generator() & 0xFF);
        return bytes;
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const bool drawingGarbage = round % 3 != 1;
        const bool cfgGarbage = round % 3 != 0;
        const std::string drawing =
            drawingGarbage ? "hq\r\nlt1\r\nlc1\r\n" + garbage(4000) : kOneLine;
        const std::string cfg = cfgGarbage ? "KOPA\r\n" + garbage(4000) : SharedFile("depth.cfg");
        const std::vector<std::string> switches[] = {{}, {"-Z"}, {"-G", "-N"}, {"-D2", "-J"}};
        std::vector<std::string> arguments = switches[round % 4];
        arguments.push_back("-T");
        arguments.push_back("out.nc");
        const HostRun run = RunWith({{"jwc_temp.txt", drawing}, {"kopa.cfg", cfg}}, arguments);
        EXPECT_TRUE(statuses.count(run.status)) << "status " << run.status;
        const bool drawingSurvives =
            (run.files.count("jwc_temp.txt") && run.files.at("jwc_temp.txt") == drawing) ||
            (run.files.count("kopa.$$2") && run.files.at("kopa.$$2") == drawing);
        EXPECT_TRUE(drawingSurvives);
    }
}

// ---------------------------------------------------------------------------------------------
// The output file: replaced by the complete program only, whatever the name leads to.

struct stat StatusOf(const fs::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("lstat failed: " + path.string());
    return status;
}

// The program and write-back of the one-line drawing, from a run with nothing in the way.
const HostRun& CompleteOneLineRun() {
    static const HostRun run =
        RunWith({{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}}, {"out.nc"});
    return run;
}

// The replacing file takes over the old one's permission bits; a new output gets those of any
// new file.
TEST(OutputFile, ReplacedFileKeepsThePermissionBits) {
    const mode_t mask = umask(0);
    umask(mask);
    for (const int oldMode : {-1, 0600, 0640, 0604, 0755, 0200}) {
        std::ostringstream trace;
        trace << (oldMode < 0 ? "no old file" : "mode") << std::oct << std::showbase << oldMode;
        SCOPED_TRACE(trace.str());
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
        const fs::path output = fs::path(host.Folder()) / "out.nc";
        ino_t oldFile = 0;
        if (oldMode >= 0) {
            host.WriteFile("out.nc", kOldProgram);
            SetMode(host, "out.nc", static_cast<mode_t>(oldMode));
            oldFile = StatusOf(output).st_ino;
        }
        const HostRun run = host.RunProgram({"out.nc"});
        EXPECT_EQ(run.status, 0);
        ExpectFiles(run, CompleteOneLineRun().files);
        const struct stat status = StatusOf(output);
        EXPECT_NE(status.st_ino, oldFile) << "written in place";
        EXPECT_EQ(status.st_mode & 07777,
                  oldMode >= 0 ? static_cast<mode_t>(oldMode) : 0666 & ~mask);
    }
}

// Where a new file would change what the name leads to, the program reaches the file the name
// leads to, as a plain create would (a device: the case output-on-a-full-disk).
TEST(OutputFile, ProgramReachesTheFileTheNameLeadsTo) {
    const std::string program = CompleteOneLineRun().files.at("out.nc");
    struct Case {
        const char* name;
        std::function<void(TestHost&)> prepare;
        std::function<void(const TestHost&)> check;
    };
    const auto folder = [](const TestHost& host) { return fs::path(host.Folder()); };
    int fifoReader = -1;
    const Case cases[] = {
        {"symbolic link to a program",
         [&](TestHost& host) {
             host.WriteFile("target.nc", kOldProgram);
             fs::create_symlink("target.nc", folder(host) / "out.nc");
         },
         [&](const TestHost& host) {
             ASSERT_TRUE(fs::is_symlink(folder(host) / "out.nc"));
             EXPECT_EQ(fs::read_symlink(folder(host) / "out.nc"), "target.nc");
             EXPECT_EQ(ReadFile(folder(host) / "target.nc"), program);
         }},
        {"symbolic link to no file yet",
         [&](TestHost& host) { fs::create_symlink("new.nc", folder(host) / "out.nc"); },
         [&](const TestHost& host) {
             ASSERT_TRUE(fs::is_symlink(folder(host) / "out.nc"));
             EXPECT_EQ(fs::read_symlink(folder(host) / "out.nc"), "new.nc");
             EXPECT_EQ(ReadFile(folder(host) / "new.nc"), program);
         }},
        {"a second hard link",
         [&](TestHost& host) {
             host.WriteFile("out.nc", kOldProgram);
             fs::create_hard_link(folder(host) / "out.nc", folder(host) / "other.nc");
         },
         [&](const TestHost& host) {
             EXPECT_TRUE(fs::equivalent(folder(host) / "out.nc", folder(host) / "other.nc"));
             EXPECT_EQ(ReadFile(folder(host) / "other.nc"), program);
         }},
        {"a pipe",
         [&](TestHost& host) {
             const std::string pipe = (folder(host) / "out.nc").string();
             if (mkfifo(pipe.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
             // Open for reading first, so that the program's open for writing does not wait.
             fifoReader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
             if (fifoReader < 0) throw std::runtime_error("open of the pipe failed");
         },
         [&](const TestHost& host) {
             EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder(host) / "out.nc")));
             std::string received(program.size() + 1, '\0');
             const ssize_t got = read(fifoReader, received.data(), received.size());
             close(fifoReader);
             received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
             EXPECT_EQ(received, program);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
        c.prepare(host);
        const HostRun run = host.RunProgram({"out.nc"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.console, CompleteOneLineRun().console);
        EXPECT_EQ(run.files.at("jwc_temp.txt"), CompleteOneLineRun().files.at("jwc_temp.txt"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder(host) / "out.nc.kopa-tmp")));
        c.check(host);
    }
}

// A disk that fills up during the depth passes, played by a file size limit (it holds for every
// file, but the intermediate file and the write-back take far less): the program reaches the
// file 64 KB at a time, and the run stops with error 22 at the first block that finds such a
// write failed. The output, with a second hard link, is written only at the end, and stays.
TEST(OutputFile, AFullDiskStopsTheDepthPassesAtTheSameBlock) {
    const std::string cfg = SharedFileWith("depth.cfg", "##16##\n{\n-1.5", "##16##\n{\n-1");
    const std::string drawing =
        Fixture("hq\nhp1   0 0\nhp2   0 0\nlt1\nlc1\n 0 0 10 0\n 10 0 0 0\nc2 0 0 \"0,-3000\n");
    const std::string program =
        RunWith({{"jwc_temp.txt", drawing}, {"kopa.cfg", cfg}}, {"-Z", "out.nc"})
            .files.at("out.nc");
    ASSERT_EQ(program.size(), 338724u);
    const struct {
        long long limit;
        std::size_t passesShown;  // of 3000, each with the marks of its 4 lines
    } cases[] = {{1000, 593}, {65536, 593}, {100000, 1178}, {200000, 2328}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        TestHost host;
        host.WriteFile("jwc_temp.txt", drawing);
        host.WriteFile("kopa.cfg", cfg);
        host.WriteFile("out.nc", kOldProgram);
        fs::create_hard_link(fs::path(host.Folder()) / "out.nc",
                             fs::path(host.Folder()) / "other.nc");
        TestHost::ChildIdentity limited;
        limited.fileSizeLimit = c.limit;
        const HostRun run = host.RunCommand({ConverterBinary(), "-Z", "out.nc"}, limited);
        EXPECT_EQ(run.status, 22);
        EXPECT_EQ(run.console,
                  Console(kBanner + kWait + kChaining + "出力中： 1 / 2\r出力中： 2 / 2\r" +
                          "\n開始高さ: 0.000      深さ :-3000.000\n" +
                          std::string(4 * c.passesShown, '.') + Report(22, "FILE ERROR!!")));
        EXPECT_EQ(ReadFile(fs::path(host.Folder()) / "out.nc"), kOldProgram);
    }
}

// Permissions as the ordinary user meets them: a writable program in a folder where no file
// can be made is written into at the end; a program that cannot be written stays as it is
// (error 2).
TEST(OutputFile, PermissionsOfTheProgramAndItsFolder) {
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t outputMode;
        int status;
    };
    const Case cases[] = {
        {"writable program in a read-only folder", 0555, 0666, 0},
        {"read-only program in a writable folder", 0755, 0444, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
        const fs::path programs = fs::path(host.Folder()) / "programs";
        fs::create_directory(programs);
        host.WriteFile("programs/out.nc", kOldProgram);
        GiveToUnprivilegedUser(host);
        SetMode(host, "programs/out.nc", c.outputMode);
        SetMode(host, "programs", c.folderMode);
        const ino_t oldFile = StatusOf(programs / "out.nc").st_ino;
        const HostRun run = RunUnprivileged(host, {"programs/out.nc"});
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(run.console, CompleteOneLineRun().console);
            ExpectFiles(run, {{"jwc_temp.txt", CompleteOneLineRun().files.at("jwc_temp.txt")},
                              {"kopa.cfg", SharedFile("milling.cfg")}});
            EXPECT_EQ(ReadFile(programs / "out.nc"), CompleteOneLineRun().files.at("out.nc"));
        } else {
            EXPECT_EQ(run.console,
                      Console(kBanner + kWait + Report(2, "出力ファイルがオープン出来ません")));
            ExpectFiles(run, {{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}});
            EXPECT_EQ(ReadFile(programs / "out.nc"), kOldProgram);
        }
        EXPECT_EQ(StatusOf(programs / "out.nc").st_ino, oldFile);
        EXPECT_EQ(std::distance(fs::directory_iterator(programs), fs::directory_iterator()), 1);
    }
}

// The intermediate file cannot be read back once the program has been generated into it (it
// was left write-only): error 14 after the output file was opened, which stays as it was.
TEST(OutputFile, IntermediateFileThatCannotBeReopenedLeavesTheOutputAsItWas) {
    for (const std::string switches : {"-G", "-D2"}) {
        const HostRun complete =
            RunWith({{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}},
                    {switches, "out.nc"});
        ASSERT_EQ(complete.status, 0);
        // Under -T the intermediate file stays after -G too.
        const HostRun kept =
            RunWith({{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}},
                    {switches, "-T", "out.nc"});
        ASSERT_EQ(kept.status, 0);
        for (const bool oldOutput : {false, true}) {
            SCOPED_TRACE(switches + (oldOutput ? ", old out.nc" : ", no out.nc"));
            TestHost host;
            host.WriteFile("jwc_temp.txt", kOneLine);
            host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
            host.WriteFile("kopa_tmp.$$$", "");
            if (oldOutput) host.WriteFile("out.nc", kOldProgram);
            GiveToUnprivilegedUser(host);
            SetMode(host, "kopa_tmp.$$$", 0200);
            HostRun run = RunUnprivileged(host, {switches, "out.nc"});
            SetMode(host, "kopa_tmp.$$$", 0600);
            run.files = host.Files();
            EXPECT_EQ(run.status, 14);
            EXPECT_EQ(run.console,
                      complete.console + Console(Report(14, "tmpファイルがオープン出来ません")));
            std::map<std::string, std::string> expected{
                {"jwc_temp.txt", ""},
                {"kopa.cfg", SharedFile("milling.cfg")},
                {"kopa_tmp.$$$", kept.files.at("kopa_tmp.$$$")}};
            if (oldOutput) expected.emplace("out.nc", kOldProgram);
            ExpectFiles(run, expected);
        }
    }
}

// In a folder with the sticky bit a user may not replace another user's file, even one he may
// write: the complete program is copied into it, which keeps its owner.
TEST(OutputFile, ProgramOfAnotherUserInAStickyFolderIsWrittenInto) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "needs root, to give the old program an owner other than the user the "
                        "converter runs as";
    }
    TestHost host;
    host.WriteFile("jwc_temp.txt", kOneLine);
    host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
    GiveToUnprivilegedUser(host);
    host.WriteFile("out.nc", kOldProgram);
    SetMode(host, "out.nc", 0666);
    if (chown(host.Folder().c_str(), 0, 0) != 0) FAIL() << "chown failed";
    SetMode(host, "", 01777);
    const HostRun run = RunUnprivileged(host, {"out.nc"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, CompleteOneLineRun().console);
    ExpectFiles(run, CompleteOneLineRun().files);
    EXPECT_EQ(StatusOf(fs::path(host.Folder()) / "out.nc").st_uid, 0u);
}

// A temporary program left behind by a run that was killed is replaced by the next run's; a
// folder of that name is not removed, and the program is then written under another name.
TEST(OutputFile, TemporaryProgramLeftByAKilledRun) {
    const fs::path leftover = "out.nc.kopa-tmp";
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "a file");
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
        host.WriteFile("out.nc", kOldProgram);
        if (folder) {
            fs::create_directory(fs::path(host.Folder()) / leftover);
        } else {
            host.WriteFile(leftover, "G01X1");
        }
        const ino_t oldFile = StatusOf(fs::path(host.Folder()) / "out.nc").st_ino;
        const HostRun run = host.RunProgram({"out.nc"});
        EXPECT_EQ(run.status, 0);
        ExpectFiles(run, CompleteOneLineRun().files);
        EXPECT_EQ(fs::is_directory(fs::path(host.Folder()) / leftover), folder);
        EXPECT_NE(StatusOf(fs::path(host.Folder()) / "out.nc").st_ino, oldFile);
    }
}

// The temporary folder of the system for the runs of one test: the program of an output that
// is written into at the end is staged there, and nothing may stay behind. Open for every user,
// as /tmp is.
class RunsTemporaryFolder {
  public:
    RunsTemporaryFolder() {
        ReachableBinary();  // made under the usual temporary folder, for the whole test
        const char* old = std::getenv("TMPDIR");
        if (old != nullptr) old_ = old;
        hadOld_ = old != nullptr;
        SetMode(folder_, "", 01777);
        setenv("TMPDIR", folder_.Folder().c_str(), 1);
    }
    ~RunsTemporaryFolder() {
        if (hadOld_) {
            setenv("TMPDIR", old_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    RunsTemporaryFolder(const RunsTemporaryFolder&) = delete;
    RunsTemporaryFolder& operator=(const RunsTemporaryFolder&) = delete;

    std::string LeftBehind() const { return Names(folder_.Files()); }

  private:
    TestHost folder_;
    std::string old_;
    bool hadOld_ = false;
};

// A run that stops after the program was made (section 98 missing: error 20) leaves every kind of
// output as it was, and a complete run replaces each, as the ordinary user that runs it.
TEST(OutputFile, EveryKindOfOutputStaysAsItWasAfterAFailedRun) {
    const std::string cfg = SharedFile("milling.cfg");
    const std::string cfgWithout98 = SharedFileWith("milling.cfg", "##98##", "##97##");
    const std::string program = CompleteOneLineRun().files.at("out.nc");
    const std::string refused =
        Console(kBanner + kWait + kChaining + "出力中： 1 / 1\r" +
                Report(20, "加工情報ファイルに誤りがあります") + "cfg コードは98です\n");
    const auto folder = [](const TestHost& host) { return fs::path(host.Folder()); };
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<void(TestHost&)> prepare;
        // After the folder was given to the user.
        std::function<void(TestHost&)> restrict;
        // The output's content after the run, or what a pipe's reader got.
        std::function<std::string(const TestHost&)> content;
        std::function<void(const TestHost&)> check;
    };
    int fifoReader = -1;
    const auto readFifo = [&](const TestHost&) {
        std::string received(program.size() + 1, '\0');
        const ssize_t got = read(fifoReader, received.data(), received.size());
        close(fifoReader);
        received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return received;
    };
    const auto readOutput = [&](const TestHost& host) { return ReadFile(folder(host) / "out.nc"); };
    const Case cases[] = {
        {"symbolic link to a program", false,
         [&](TestHost& host) {
             host.WriteFile("programs/target.nc", kOldProgram);
             fs::create_symlink("programs/target.nc", folder(host) / "out.nc");
         },
         [](TestHost&) {}, readOutput,
         [&](const TestHost& host) {
             EXPECT_EQ(fs::read_symlink(folder(host) / "out.nc"), "programs/target.nc");
         }},
        {"a second hard link", false,
         [&](TestHost& host) {
             host.WriteFile("out.nc", kOldProgram);
             fs::create_hard_link(folder(host) / "out.nc", folder(host) / "other.nc");
         },
         [](TestHost&) {}, readOutput,
         [&](const TestHost& host) {
             EXPECT_TRUE(fs::equivalent(folder(host) / "out.nc", folder(host) / "other.nc"));
         }},
        {"a leftover temporary program that is a folder", false,
         [&](TestHost& host) {
             host.WriteFile("out.nc", kOldProgram);
             fs::create_directory(folder(host) / "out.nc.kopa-tmp");
         },
         [](TestHost&) {}, readOutput,
         [&](const TestHost& host) {
             EXPECT_TRUE(fs::is_directory(folder(host) / "out.nc.kopa-tmp"));
         }},
        {"a link into a read-only folder", false,
         [&](TestHost& host) {
             host.WriteFile("programs/out.nc", kOldProgram);
             fs::create_symlink("programs/out.nc", folder(host) / "out.nc");
         },
         [&](TestHost& host) { SetMode(host, "programs", 0555); }, readOutput,
         [](const TestHost&) {}},
        {"another user's program in a sticky folder", true, [](TestHost&) {},
         [&](TestHost& host) {
             host.WriteFile("out.nc", kOldProgram);
             SetMode(host, "out.nc", 0666);
             if (chown(host.Folder().c_str(), 0, 0) != 0) throw std::runtime_error("chown");
             SetMode(host, "", 01777);
         },
         readOutput, [](const TestHost&) {}},
        {"a pipe", false,
         [&](TestHost& host) {
             const std::string pipe = (folder(host) / "out.nc").string();
             if (mkfifo(pipe.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
             // Open for reading first, so that the program's open for writing does not wait.
             fifoReader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
             if (fifoReader < 0) throw std::runtime_error("open of the pipe failed");
         },
         [](TestHost&) {}, readFifo, [](const TestHost&) {}},
    };
    for (const bool complete : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (complete ? ", complete run" : ", failed run"));
            if (c.needsRoot && !RunningAsRoot()) continue;
            const RunsTemporaryFolder temporaryFolder;
            TestHost host;
            host.WriteFile("jwc_temp.txt", kOneLine);
            host.WriteFile("kopa.cfg", complete ? cfg : cfgWithout98);
            fs::create_directory(folder(host) / "programs");
            c.prepare(host);
            GiveToUnprivilegedUser(host);
            c.restrict(host);
            const HostRun run = RunUnprivileged(host, {"out.nc"});
            EXPECT_EQ(run.status, complete ? 0 : 20);
            EXPECT_EQ(run.console, complete ? CompleteOneLineRun().console : refused);
            // A pipe's reader gets a whole program or nothing.
            const bool pipe = std::string(c.name) == "a pipe";
            EXPECT_EQ(c.content(host), complete ? program : pipe ? "" : kOldProgram);
            c.check(host);
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder(host) / "out.nc.kopa-tmp1")));
            EXPECT_EQ(temporaryFolder.LeftBehind(), " (none)");
        }
    }
}

// Through a symbolic link the unfinished program lies beside the link's target: a machining
// information file of that name is refused (error 23) and stays.
TEST(OutputFile, UnfinishedProgramBesideALinksTargetIsNoInput) {
    TestHost host;
    host.WriteFile("jwc_temp.txt", kOneLine);
    fs::create_directory(fs::path(host.Folder()) / "programs");
    host.WriteFile("programs/part.nc", kOldProgram);
    host.WriteFile("programs/part.nc.kopa-tmp", SharedFile("milling.cfg"));
    fs::create_symlink("programs/part.nc", fs::path(host.Folder()) / "out.nc");
    const HostRun run = host.RunProgram({"-Cprograms/part.nc.kopa-tmp", "out.nc"});
    EXPECT_EQ(run.status, 23);
    EXPECT_EQ(run.console,
              Console(kBanner + kWait + Report(23, "出力ファイル名は別の名前を使用して下さい")));
    EXPECT_EQ(ReadFile(fs::path(host.Folder()) / "programs/part.nc.kopa-tmp"),
              SharedFile("milling.cfg"));
    EXPECT_EQ(ReadFile(fs::path(host.Folder()) / "programs/part.nc"), kOldProgram);
}

// An empty TMPDIR names no folder: the program of an output with a second hard link is staged
// in /tmp then, as where the variable is unset.
TEST(OutputFile, EmptyTemporaryFolderVariableMeansTheUsualOne) {
    const HostRun& complete = CompleteOneLineRun();
    TestHost host;
    host.WriteFile("jwc_temp.txt", kOneLine);
    host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
    host.WriteFile("out.nc", kOldProgram);
    fs::create_hard_link(fs::path(host.Folder()) / "out.nc", fs::path(host.Folder()) / "other.nc");
    const RunsTemporaryFolder temporaryFolder;
    setenv("TMPDIR", "", 1);
    const HostRun run = host.RunProgram({"out.nc"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, complete.console);
    EXPECT_EQ(ReadFile(fs::path(host.Folder()) / "other.nc"), complete.files.at("out.nc"));
}

// /dev/stdout leads to the pipe the console goes through: it receives the program whole, or
// nothing from a run that stopped. The console text follows it, held until the end of the run.
TEST(OutputFile, ProgramOnStandardOutputComesWholeOrNotAtAll) {
    const RunsTemporaryFolder temporaryFolder;
    const HostRun complete = RunWith(
        {{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}}, {"/dev/stdout"});
    EXPECT_EQ(complete.status, 0);
    EXPECT_EQ(complete.console,
              CompleteOneLineRun().files.at("out.nc") + CompleteOneLineRun().console);
    const HostRun failed =
        RunWith({{"jwc_temp.txt", kOneLine},
                 {"kopa.cfg", SharedFileWith("milling.cfg", "##98##", "##97##")}},
                {"/dev/stdout"});
    EXPECT_EQ(failed.status, 20);
    EXPECT_EQ(failed.console,
              Console(kBanner + kWait + kChaining + "出力中： 1 / 1\r" +
                      Report(20, "加工情報ファイルに誤りがあります") + "cfg コードは98です\n"));
    EXPECT_EQ(temporaryFolder.LeftBehind(), " (none)");
}

}  // namespace
}  // namespace kopa::testing
