// kopa-host end to end, on what it must never do: write over the user's files, let a drawing
// choose where files go, take a broken drawing or a bad number. Each refusal is checked on the
// whole folder: every file still as it was, nothing added, no private folder left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/dxf_builder.h"
#include "support/file_bytes.h"
#include "support/machining_info.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {
namespace {

namespace fs = std::filesystem;

// Runs the kopa-host binary as a process of its own in a scratch folder and judges it by exit
// status, output and the files it leaves. SetUp fills work/ with a drawing, a machining
// information file and files whose names could collide; a test then changes the drawing and starts
// the program through Host. ExpectRefusal compares a map of the files taken before the run with
// one taken after it, so a drawing has to be written before that call. Successful runs are held
// against kSquareProgram, the program the plain square gives. The statuses keep causes apart: 64
// for a bad option, 65 for a bad drawing, 77 for a refused file name.
const DxfStyle kPen1{"0", 1, ""};

// The bytes of a drawing kept in the tree: inputs that once broke kopa-host.
std::string KeptDrawing(const std::string& name) {
    const std::string bytes = ReadFile(std::string(KOPA_TEST_DRAWINGS) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// A 10 mm square from the origin, with the texts given.
DxfBuilder Square(const std::vector<std::string>& texts = {}) {
    DxfBuilder drawing;
    // The edges run counter-clockwise, from the origin to X10 first, while kSquareProgram cuts to
    // Y10 first: the program does not simply repeat the order of the drawing. Its numbers are
    // thousandths of a millimetre, so 10 mm reads 10000.
    drawing.Line(0, 0, 10, 0, kPen1)
        .Line(10, 0, 10, 10, kPen1)
        .Line(10, 10, 0, 10, kPen1)
        .Line(0, 10, 0, 0, kPen1);
    // All texts share one spot below the square, in the order given. That order matters to the
    // tests in which a later _OUT= wins over an earlier one.
    for (const std::string& text : texts) drawing.Text(0, -5, 2.5, text, kPen1);
    return drawing;
}

// Climb-milled: clockwise round the outline.
const char* const kSquareProgram =
    "G00X0Y0\r\n"
    "S1000M03\r\n"
    "G90G01X0Y10000F300\r\n"
    "G01X10000Y10000F300\r\n"
    "G01X10000Y0F300\r\n"
    "G01X0Y0F300\r\n"
    "M05\r\n"
    "M30\r\n";

// The user's folder is work/ under the scratch folder; kopa-host's private folders go to
// tmp/, which must be empty again after every run.
class HostSafety : public ::testing::Test {
  protected:
    // The order counts: both folders must exist before a run uses them, and part.dxf must be there
    // before a hard link to it can be made.
    void SetUp() override {
        fs::create_directory(folder_.PathOf("work"));
        fs::create_directory(folder_.PathOf("tmp"));
        folder_.Write("work/kopa.cfg", MachiningInformationFile());
        Drawing(Square());
        // The user's own files of the names the converter works with.
        folder_.Write("work/jwc_temp.txt", "the user's jwc_temp.txt\n");
        folder_.Write("work/kopa.$$2", "the user's kopa.$$2\n");
        folder_.Write("work/kopa_tmp.$$$", "the user's kopa_tmp.$$$\n");
        // part.nc is also the program's name when a run gives none, so these bytes show whether a
        // refused or failed run touched an earlier result.
        folder_.Write("work/part.nc", "the user's last program\n");
        // A second name for the drawing's own data, which comparing names cannot reveal. Drawing
        // writes part.dxf again before each case, so the linked.nc case relies on that write
        // keeping the same file instead of putting a new one in its place.
        fs::create_hard_link(folder_.PathOf("work/part.dxf"), folder_.PathOf("work/linked.nc"));
        // The target of a symbolic link is read from the folder the link lies in, so plain
        // kopa.cfg means work/kopa.cfg, whatever folder the test itself runs in.
        fs::create_symlink("kopa.cfg", folder_.PathOf("work/alias.cfg"));
    }

    void Drawing(const DxfBuilder& drawing) { folder_.Write("work/part.dxf", drawing.Build()); }

    // Runs in work/, so relative names in the arguments and in drawing texts start there. TMPDIR
    // points at the scratch tmp/, where Files can see whether a private folder was left.
    ProcessResult Host(const std::vector<std::string>& arguments) {
        return RunProcess(KOPA_HOST_BINARY, arguments, folder_.PathOf("work"), "C.UTF-8",
                          {{"TMPDIR", folder_.PathOf("tmp")}});
    }

    // The scratch folder's files, but for the empty tmp/.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> files = folder_.Files();
        // If tmp is missing, operator[] adds it with an empty value and the check fails, so a run
        // that deletes the folder is noticed as well. An EXPECT is needed here, since an ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_EQ(files["tmp"], "folder");
        // Only the entry of the folder itself goes. A file left beneath tmp/ has a key of its own,
        // stays in the map and breaks the comparison with the earlier state.
        files.erase("tmp");
        return files;
    }

    // Runs kopa-host and expects it to refuse with the status and message, leaving every
    // file as it was.
    void ExpectRefusal(const std::string& name, const std::vector<std::string>& arguments,
                       int status, const std::string& message) {
        // The callers loop over tables of cases; the trace puts the case's name into each failure
        // message, which would otherwise show only the lines of this function.
        SCOPED_TRACE(name);
        const std::map<std::string, std::string> before = Files();
        const ProcessResult run = Host(arguments);
        EXPECT_EQ(run.status, status);
        // The whole error output is compared, not a part of it, so an extra warning or a second
        // message fails the case too.
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");  // kopa never ran
        EXPECT_EQ(Files(), before);
    }

    ScratchFolder folder_;
};

TEST_F(HostSafety, RefusesAnyOutputThatIsAnInputOrAnotherOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> arguments;
        std::string refusal;
    };
    const Case cases[] = {
        {"the program over the drawing",
         {},
         {"part.dxf", "--", "-N", "part.dxf"},
         "the NC program part.dxf is the same file as the drawing part.dxf"},
        {"the same name in other letters",
         {},
         {"part.dxf", "--", "PART.DXF"},
         "the NC program PART.DXF is the same file as the drawing part.dxf"},
        {"the same name through folders",
         {},
         {"part.dxf", "--", "../work/./part.dxf"},
         "the NC program ../work/./part.dxf is the same file as the drawing part.dxf"},
        {"another name of the same file",
         {},
         {"part.dxf", "--", "linked.nc"},
         "the NC program linked.nc is the same file as the drawing part.dxf"},
        {"the program over the machining information file through a link",
         {},
         {"part.dxf", "--", "-Calias.cfg", "kopa.cfg"},
         "the NC program kopa.cfg is the same file as the machining information file alias.cfg"},
        {"a drawing text names the machining information file as the program",
         {"_OUT=kopa.cfg"},
         {"part.dxf", "--", "out.nc"},
         "the NC program kopa.cfg is the same file as the machining information file kopa.cfg"},
        {"a drawing text names the program as the machining information file",
         {"_CFG=part.nc"},
         {"part.dxf"},
         "the NC program part.nc is the same file as the machining information file part.nc"},
        {"a picture over the machining information file",
         {},
         {"part.dxf", "--svg", "kopa.cfg"},
         "the SVG picture kopa.cfg is the same file as the machining information file kopa.cfg"},
        {"a picture over the drawing",
         {},
         {"part.dxf", "--png", "part.dxf"},
         "the PNG picture part.dxf is the same file as the drawing part.dxf"},
        {"a picture over the program",
         {},
         {"part.dxf", "--svg", "part.nc"},
         "the SVG picture part.nc is the same file as the NC program part.nc"},
        {"both pictures in one file",
         {},
         {"part.dxf", "--svg", "p.svg", "--png", "P.SVG"},
         "the PNG picture P.SVG is the same file as the SVG picture p.svg"},
        {"a picture over the exchange file kept in the working folder",
         {},
         {"part.dxf", "--keep-exchange", "--svg", "JWC_TEMP.TXT"},
         "the SVG picture JWC_TEMP.TXT is the same file as the exchange file jwc_temp.txt"},
    };
    for (const Case& c : cases) {
        Drawing(Square(c.texts));
        ExpectRefusal(c.name, c.arguments, 77,
                      "kopa-host: " + c.refusal + "; nothing was written\n");
    }
    // With --keep-exchange kopa's own work files are made in the working folder.
    struct WorkFileCase {
        const char* drawing;
        std::vector<std::string> converterArguments;
        std::string refusal;
    };
    const WorkFileCase workFiles[] = {
        {"kopa.$$2",
         {"part.nc"},
         "kopa's renamed exchange file kopa.$$2 is the same file as the drawing kopa.$$2"},
        {"KOPA.$$2",
         {"-T", "part.nc"},
         "kopa's renamed exchange file kopa.$$2 is the same file as the drawing KOPA.$$2"},
        {"kopa_tmp.$$$",
         {"-Z", "part.nc"},
         "kopa's intermediate file kopa_tmp.$$$ is the same file as the drawing kopa_tmp.$$$"},
        {"kopa_tmp.$$$",
         {"-D1", "part.nc"},
         "kopa's intermediate file kopa_tmp.$$$ is the same file as the drawing kopa_tmp.$$$"},
        {"kopa_tmp.$$$",
         {"-G", "part.nc"},
         "kopa's intermediate file kopa_tmp.$$$ is the same file as the drawing kopa_tmp.$$$"},
    };
    for (const WorkFileCase& c : workFiles) {
        folder_.Write(std::string("work/") + c.drawing, Square().Build());
        std::vector<std::string> arguments = {c.drawing, "--keep-exchange", "--"};
        arguments.insert(arguments.end(), c.converterArguments.begin(), c.converterArguments.end());
        ExpectRefusal(std::string("a drawing named ") + c.drawing + " kept in the working folder",
                      arguments, 77, "kopa-host: " + c.refusal + "; nothing was written\n");
        std::remove(folder_.PathOf(std::string("work/") + c.drawing).c_str());
    }
    // Without -G, -D or -Z kopa makes no intermediate file.
    folder_.Write("work/kopa_tmp.$$$", Square().Build());
    const ProcessResult plain = Host({"kopa_tmp.$$$", "--keep-exchange", "--", "part.nc"});
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(folder_.Read("work/kopa_tmp.$$$"), Square().Build());

    folder_.Write("work/jwc_temp.txt", Square().Build());
    ExpectRefusal("the exchange file over the drawing", {"jwc_temp.txt", "--exchange-only"}, 77,
                  "kopa-host: the exchange file jwc_temp.txt is the same file as the drawing "
                  "jwc_temp.txt; nothing was written\n");
}

TEST_F(HostSafety, NamesFromDrawingTextsStayInTheWorkingFolderAndFitKopa) {
    const std::string outside =
        "; nothing was written (--allow-text-paths lets a drawing name "
        "such files)\n";
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {"a program above the working folder",
         {"_OUT=../evil.nc"},
         {},
         "the NC program \"../evil.nc\", outside the working folder" + outside},
        {"an absolute program name",
         {"_OUT=/tmp/evil.nc"},
         {},
         "the NC program \"/tmp/evil.nc\", outside the working folder" + outside},
        {"a machining information file on a drive",
         {"_CFG=C:\\jww\\kopa.cfg"},
         {},
         "the machining information file \"C:\\jww\\kopa.cfg\", outside the working folder" +
             outside},
        {"an earlier text counts too",
         {"_OUT=sub/../../evil.nc", "_OUT=good.nc"},
         {},
         "the NC program \"sub/../../evil.nc\", outside the working folder" + outside},
        {"a program name longer than kopa takes",
         {"_OUT=" + std::string(47, 'p') + ".nc"},
         {"--allow-text-paths"},
         "the NC program \"" + std::string(47, 'p') +
             ".nc\", longer than the 49 characters kopa takes; nothing was written\n"},
        {"a machining information file name longer than kopa takes",
         {"_cfg=" + std::string(27, 'm') + ".cfg"},
         {},
         "the machining information file \"" + std::string(27, 'm') +
             ".cfg\", longer than the 29 characters kopa takes; nothing was written\n"},
    };
    // Links in the working folder: out of it, to a target not there yet, and within it.
    fs::create_directory(folder_.PathOf("elsewhere"));
    fs::create_directory(folder_.PathOf("work/sub"));
    fs::create_symlink("../elsewhere", folder_.PathOf("work/lnk"));
    fs::create_symlink(folder_.PathOf("elsewhere/new.nc"), folder_.PathOf("work/dangling.nc"));
    fs::create_symlink("lnk/..", folder_.PathOf("work/up"));
    fs::create_symlink("sub", folder_.PathOf("work/here"));
    const Case linked[] = {
        {"a program through a link out of the folder",
         {"_OUT=lnk/victim.txt"},
         {},
         "the NC program \"lnk/victim.txt\", which a symbolic link leads outside the working "
         "folder" +
             outside},
        {"a program that is a link to a file not made yet",
         {"_OUT=dangling.nc"},
         {},
         "the NC program \"dangling.nc\", which a symbolic link leads outside the working "
         "folder" +
             outside},
        {"a link whose target climbs",
         {"_OUT=up/work/../victim.nc"},
         {},
         "the NC program \"up/work/../victim.nc\", outside the working folder" + outside},
        {"a machining information file through a link",
         {"_CFG=up/elsewhere/mill.cfg"},
         {},
         "the machining information file \"up/elsewhere/mill.cfg\", which a symbolic link leads "
         "outside the working folder" +
             outside},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(linked), std::end(linked));
    for (const Case& c : all) {
        Drawing(Square(c.texts));
        std::vector<std::string> arguments = {"part.dxf"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ExpectRefusal(c.name, arguments, 77, "kopa-host: a text of the drawing names " + c.message);
    }

    // A link that stays inside is taken.
    Drawing(Square({"_OUT=here/inside.nc"}));
    const ProcessResult inside = Host({"part.dxf"});
    EXPECT_EQ(inside.status, 0) << inside.out << inside.err;
    EXPECT_EQ(folder_.Read("work/sub/inside.nc"), kSquareProgram);

    // Allowed, the name means what it means to the converter run in the working folder.
    Drawing(Square({"_OUT=../up.nc"}));
    const ProcessResult allowed = Host({"part.dxf", "--allow-text-paths"});
    EXPECT_EQ(allowed.status, 0) << allowed.out << allowed.err;
    EXPECT_EQ(folder_.Read("up.nc"), kSquareProgram);
    EXPECT_EQ(folder_.Read("work/part.nc"), "the user's last program\n");
}

TEST_F(HostSafety, ADefaultRunChangesNothingButTheProgramAndThePictures) {
    // The state before the run becomes the expected state after it: only the entries that may
    // change are replaced below, so a change to another file, or a new one, fails the comparison.
    std::map<std::string, std::string> expected = Files();
    const ProcessResult run = Host({"part.dxf", "--svg", "part.svg", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Four edges of 10 mm make the 40.000 mm. No rapid move is counted, since the outline begins
    // at the origin, where the program starts.
    EXPECT_NE(run.out.find("kopa-host: part.nc: rapid moves 0.000 mm, cutting moves 40.000 mm\n"),
              std::string::npos)
        << run.out;
    std::map<std::string, std::string> files = Files();
    EXPECT_EQ(files["work/part.nc"], kSquareProgram);
    EXPECT_NE(files["work/part.svg"].find("<svg"), std::string::npos);
    expected["work/part.nc"] = kSquareProgram;
    // The picture's exact bytes are not fixed by this test; it only has to hold an <svg tag.
    // Copying them over lets the comparison of the whole map still cover the other files.
    expected["work/part.svg"] = files["work/part.svg"];
    EXPECT_EQ(files, expected);

    // Under -D1 kopa leaves its intermediate file behind: in the private folder.
    const ProcessResult delimited = Host({"part.dxf", "--", "-D1", "part.nc"});
    ASSERT_EQ(delimited.status, 0) << delimited.out << delimited.err;
    files = Files();
    // With -D1 the blocks are joined by semicolons in place of line ends. The 21 characters are
    // G00X0Y0, S1000M03 and G90G with the two semicolons between them: 7 + 1 + 8 + 1 + 4.
    EXPECT_EQ(files["work/part.nc"].substr(0, 21), "G00X0Y0;S1000M03;G90G");
    expected["work/part.nc"] = files["work/part.nc"];
    // This run asks for no picture, so the part.svg of the first run is still expected, byte for
    // byte.
    EXPECT_EQ(files, expected);
}

TEST_F(HostSafety, WritesTheExchangeFileIntoTheWorkingFolderOnlyWhenAsked) {
    const ProcessResult exchangeOnly = Host({"part.dxf", "--exchange-only"});
    ASSERT_EQ(exchangeOnly.status, 0) << exchangeOnly.err;
    // The user's own jwc_temp.txt from SetUp is replaced here, because the option asks for just
    // that. Twelve characters take in the first two lines and the start of the third.
    EXPECT_EQ(folder_.Read("work/jwc_temp.txt").substr(0, 12), "hq\r\nhk 0\r\nhs");

    const ProcessResult kept = Host({"part.dxf", "--keep-exchange"});
    ASSERT_EQ(kept.status, 0) << kept.out << kept.err;
    EXPECT_EQ(folder_.Read("work/part.nc"), kSquareProgram);
    // What kopa wrote back: its notes, after it gave the exchange file another name and
    // deleted that again.
    EXPECT_EQ(folder_.Read("work/jwc_temp.txt").substr(0, 8), "cn3\r\nch ");
    // The user's kopa.$$2 from SetUp is gone after this run. Keeping the exchange file means that
    // kopa's working names are used in the user's folder, unlike in a default run, where that file
    // has to survive.
    EXPECT_FALSE(folder_.Exists("work/kopa.$$2"));
}

TEST_F(HostSafety, RelativeNamesMeanWhatTheyMeanInTheWorkingFolder) {
    fs::create_directory(folder_.PathOf("work/sub"));
    fs::create_directory(folder_.PathOf("out"));
    folder_.Write("work/sub/mill.cfg", MachiningInformationFile());
    // Without work/kopa.cfg, a run can succeed only by really finding sub/mill.cfg, named by -C
    // here and by a drawing text in the next run.
    std::remove(folder_.PathOf("work/kopa.cfg").c_str());
    // A program above the working folder needs no --allow-text-paths here: the limit is for names
    // from a drawing, not for those the user types.
    const ProcessResult up = Host({"part.dxf", "--", "-Csub/mill.cfg", "../out/part.nc"});
    EXPECT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_EQ(folder_.Read("out/part.nc"), kSquareProgram);

    Drawing(Square({"_CFG=sub/mill.cfg", "_OUT=sub/named.nc"}));
    const ProcessResult named = Host({"part.dxf", "--", "ignored.nc"});
    EXPECT_EQ(named.status, 0) << named.out << named.err;
    EXPECT_EQ(folder_.Read("work/sub/named.nc"), kSquareProgram);
    EXPECT_FALSE(folder_.Exists("work/ignored.nc"));

    // A folder the working folder lacks: kopa cannot create the program there, as without
    // kopa-host; nothing is made in its place.
    Drawing(Square());
    // Taken after the drawing is put back and after the programs of the first two runs exist. Both
    // failing runs below are compared with this one state, as neither may change anything.
    const std::map<std::string, std::string> before = Files();
    const ProcessResult missing = Host({"part.dxf", "--", "-Csub/mill.cfg", "nosuch/part.nc"});
    // The status is the number of kopa's own error, the same 2 as in the message. The message is
    // looked for in the standard output, whereas refusals made before kopa runs go to the error
    // output.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("kopa-host: nosuch/part.nc was not written: kopa stopped with "
                               "error 2\n"),
              std::string::npos)
        << missing.out;
    EXPECT_EQ(Files(), before);

    // A run kopa stops with an error leaves the user's last program as it was.
    const ProcessResult stopped = Host({"part.dxf", "--", "part.nc"});
    EXPECT_EQ(stopped.status, 19);
    EXPECT_EQ(Files(), before);
}

TEST_F(HostSafety, TheLastOutTextInItsShiftJisBytesNamesTheProgram) {
    Drawing(Square({"_OUT=first.nc", "_OUT=second.nc"}));
    const ProcessResult last = Host({"part.dxf"});
    EXPECT_EQ(last.status, 0) << last.out << last.err;
    EXPECT_EQ(folder_.Read("work/second.nc"), kSquareProgram);
    EXPECT_FALSE(folder_.Exists("work/first.nc"));
    // The report must speak of the name finally used, second.nc, and not of the first text or the
    // default.
    EXPECT_NE(last.out.find("kopa-host: second.nc: rapid moves 0.000 mm, cutting moves 40.000 "
                            "mm\n"),
              std::string::npos)
        << last.out;

    // "＼OUT=" holds no "_OUT" in UTF-8, but its Shift-JIS bytes 81 5F are "\x81_OUT=".
    Drawing(Square({"\xEF\xBC\xBCOUT=sjis.nc"}));
    // part.nc is named as well, so the test can tell the two apart: were the text missed, the
    // program would land in part.nc and the user's last program would be lost.
    const ProcessResult shiftJis = Host({"part.dxf", "--", "part.nc"});
    EXPECT_EQ(shiftJis.status, 0) << shiftJis.out << shiftJis.err;
    EXPECT_EQ(folder_.Read("work/sjis.nc"), kSquareProgram);
    EXPECT_EQ(folder_.Read("work/part.nc"), "the user's last program\n");
}

constexpr const char* kTimeoutDrawingFault =
    "part.dxf: line 250: the BLOCK's group 30 holds \"PLINE\", not a decimal number";

TEST_F(HostSafety, RefusesBrokenDrawings) {
    const std::string square = Square().Build();
    // The square cut off after its third edge, inside its ENTITIES section.
    const std::size_t fourth = square.rfind("LINE");
    const std::string cutOff = square.substr(0, fourth - 2);
    const std::size_t cutLine =
        static_cast<std::size_t>(std::count(cutOff.begin(), cutOff.end(), '\n'));
    DxfBuilder far;
    far.Line(0, 0, 1e35, 0, kPen1);
    // A block that inserts itself three times, which once multiplied without end.
    DxfBuilder swarm;
    swarm.BeginBlock("TAB").Line(0, 0, 1, 0, kPen1);
    for (int i = 0; i < 3; ++i) swarm.Insert("TAB", i, 1, 1, 1, 0, kPen1);
    swarm.EndBlock().Insert("TAB", 0, 0, 1, 1, 0, kPen1);
    // One insert of an array of 30000 by 30000 cells, refused before a cell is made.
    DxfBuilder array;
    array.BeginBlock("TAB").Line(0, 0, 1, 0, kPen1).EndBlock();
    array.Entity("INSERT", {{2, "TAB"}, {10, "0"}, {20, "0"}, {70, "30000"}, {71, "30000"}});
    // A line whose first coordinate is written as `value`, and the line of the file it is on.
    DxfBuilder marked;
    marked.Entity("LINE", {{8, "0"}, {62, "1"}, {10, "@"}, {20, "0"}, {11, "5"}, {21, "0"}});
    const std::string markedBytes = marked.Build();
    const std::size_t markedAt = markedBytes.find('@');
    const std::string markedLine = std::to_string(
        std::count(markedBytes.begin(), markedBytes.begin() + static_cast<long>(markedAt), '\n') +
        1);
    auto coordinate = [&](const std::string& value) {
        return markedBytes.substr(0, markedAt) + value + markedBytes.substr(markedAt + 1);
    };
    auto notANumber = [&](const std::string& value) {
        return "part.dxf: line " + markedLine + ": the LINE's group 10 holds \"" + value +
               "\", not a decimal number";
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"a coordinate nan", coordinate("nan"), notANumber("nan")},
        {"a coordinate inf", coordinate("inf"), notANumber("inf")},
        {"a hexadecimal coordinate", coordinate("0x10"), notANumber("0x10")},
        {"an empty coordinate", coordinate(""), notANumber("")},
        {"a coordinate with a word after it", coordinate("5 junk"), notANumber("5 junk")},
        {"cut off", cutOff,
         "part.dxf: the drawing ends inside its ENTITIES section, at line " +
             std::to_string(cutLine)},
        {"empty", "", "part.dxf: the file is empty"},
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\x00\x01\x02",
         "part.dxf: it is a binary DXF file, which kopa-host does not read: save the drawing as "
         "a DXF text file (ASCII DXF)"},
        {"not a DXF", "\x89PNG\r\n\x1a\n",
         "part.dxf: it is not a DXF file: line 1 holds no group code"},
        {"without entities", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n",
         "part.dxf: the drawing has no ENTITIES section"},
        {"a count that overflows dxflib's arrays",
         "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n1073741824\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF"
         "\n",
         "part.dxf: line 8: the LWPOLYLINE counts 1073741824 vertices (group 90), more than the "
         "rest of the file holds"},
        {"blocks without end", swarm.Build(), "part.dxf: the block TAB inserts itself: TAB -> TAB"},
        // Found by the fuzzer: each INSERT of TAB placed a later definition of TAB, for
        // minutes. A base point of one of them is no number, and that is refused first; the
        // block defined three times is the reader's own test.
        {"a block defined three times", KeptDrawing("dxf-nested-inserts-timeout.dxf"),
         kTimeoutDrawingFault},
        {"an array without end", array.Build(),
         "part.dxf: its blocks and inserts place more than 100000 figures and texts"},
        {"beyond kopa's numbers", far.Build(),
         "a line has a coordinate beyond \xC2\xB1"
         "1e+30, which kopa cannot take"},
    };
    for (const Case& c : cases) {
        folder_.Write("work/part.dxf", c.bytes);
        ExpectRefusal(c.name, {"part.dxf", "--svg", "part.svg"}, 65,
                      "kopa-host: " + c.message + "\n");
    }
    // The run the fuzzer's drawing hung.
    folder_.Write("work/part.dxf", KeptDrawing("dxf-nested-inserts-timeout.dxf"));
    ExpectRefusal("a block defined three times, listed", {"part.dxf", "--list"}, 65,
                  "kopa-host: " + std::string(kTimeoutDrawingFault) + "\n");
}

TEST_F(HostSafety, TakesOnlyFiniteDecimalNumbers) {
    const std::string point = "needs a point X,Y of two decimal numbers";
    const std::string length = "needs a length in millimetres, a decimal number";
    // The C library's strtod would read nan, inf and 0x10, so these cases fail if the options are
    // parsed by it alone. 1e400 is beyond a double, while 1e39 fits a double but not a float.
    // "-0.1" is a proper number and is refused for its sign, with the same message.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--origin", "nan,nan"}, "--origin " + point},
        {{"--origin", "1e400,0"}, "--origin " + point},
        {{"--origin", "0x10,5"}, "--origin " + point},
        {{"--start", "inf,0"}, "--start " + point},
        {{"--note", "1,"}, "--note " + point},
        {{"--note-size", "1e39"}, "--note-size " + length},
        {{"--depth-snap", "-0.1"}, "--depth-snap " + length},
    };
    for (const auto& [options, message] : cases) {
        std::vector<std::string> arguments = {"part.dxf"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const std::map<std::string, std::string> before = Files();
        const ProcessResult run = Host(arguments);
        EXPECT_EQ(run.status, 64) << options[1];
        // rfind with position 0 finds a match only at the very start, so this asks whether the
        // output begins with the message and the usage text. The rest of the usage is left open,
        // which is why ExpectRefusal, with its exact comparison, does not fit here.
        EXPECT_EQ(run.err.rfind("kopa-host: " + message + "\n\nusage: kopa-host", 0), 0u)
            << run.err;
        EXPECT_EQ(Files(), before);
    }
    // The counterpart to the refusals: exponents are taken with e or E, and a minus sign is fine
    // in a point. 1e1 and -2.5E0 arrive in the exchange file as 10 and -2.5.
    const ProcessResult exponent = Host({"part.dxf", "--origin", "1e1,-2.5E0", "--exchange-only"});
    EXPECT_EQ(exponent.status, 0) << exponent.err;
    EXPECT_NE(folder_.Read("work/jwc_temp.txt").find("\r\nhp1   10 -2.5\r\n"), std::string::npos);
}

// The program reaches the user's file through an unfinished one beside it, and a leftover of
// that name is removed first: an input of that name is refused before anything runs, also where
// kopa runs in the working folder itself.
TEST_F(HostSafety, InputsNamedLikeTheUnfinishedProgramStay) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string role;
    };
    const Case cases[] = {
        {"the machining information file",
         {"part.dxf", "--", "-Cpart.nc.kopa-tmp", "part.nc"},
         "the machining information file"},
        {"the drawing", {"part.nc.kopa-tmp", "--", "part.nc"}, "the drawing"},
    };
    for (const Case& c : cases) {
        for (const bool keepExchange : {false, true}) {
            SCOPED_TRACE(keepExchange ? "--keep-exchange" : "private folder");
            folder_.Write("work/part.nc.kopa-tmp",
                          c.role == "the drawing" ? Square().Build() : MachiningInformationFile());
            std::vector<std::string> arguments = c.arguments;
            if (keepExchange) arguments.insert(arguments.begin() + 1, "--keep-exchange");
            ExpectRefusal(c.name, arguments, 77,
                          "kopa-host: the NC program's unfinished file part.nc.kopa-tmp is the "
                          "same file as " +
                              c.role + " part.nc.kopa-tmp; nothing was written\n");
        }
    }
}

TEST_F(HostSafety, AConsoleEncodingIconvDoesNotKnowIsAWrongCommandLine) {
    const std::string usage = Host({"--help"}).out;
    const std::map<std::string, std::string> before = Files();
    const ProcessResult run = Host({"part.dxf", "--console-encoding", "NOPE"});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err,
              "kopa-host: --console-encoding NOPE: iconv knows no such encoding\n\n" + usage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Files(), before);
}

TEST_F(HostSafety, AnEmptyTemporaryFolderVariableCountsAsUnset) {
    const ProcessResult run = RunProcess(KOPA_HOST_BINARY, {"part.dxf", "--", "part.nc"},
                                         folder_.PathOf("work"), "C.UTF-8", {{"TMPDIR", ""}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(folder_.Read("work/part.nc"), kSquareProgram);
}

// kopa-host started with its console on a pipe; the caller reads it or closes it.
StartedProcess StartHost(const std::vector<std::string>& arguments, const std::string& folder,
                         const std::string& temporary) {
    return StartProcess(KOPA_HOST_BINARY, arguments, folder, "C.UTF-8", {{"TMPDIR", temporary}});
}

int WaitForStatus(pid_t process) {
    int status = 0;
    while (waitpid(process, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Alive(pid_t process) { return kill(process, 0) == 0 || errno != ESRCH; }

TEST_F(HostSafety, ASignalRemovesThePrivateFolderAndEndsKopa) {
    // A converter that says where it runs and then waits to be ended.
    const std::string started = folder_.PathOf("started");
    folder_.Write("converter", "#!/bin/sh\necho $$ \"$(pwd)\" > " + started + ".new\nmv " +
                                   started + ".new " + started + "\nexec sleep 600\n");
    fs::permissions(folder_.PathOf("converter"), fs::perms::owner_all);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        std::remove(started.c_str());
        const StartedProcess host =
            StartHost({"part.dxf", "--kopa", folder_.PathOf("converter"), "--", "part.nc"},
                      folder_.PathOf("work"), folder_.PathOf("tmp"));
        ASSERT_GT(host.process, 0);
        // Waits for the converter, however long the machine takes: no time is measured.
        while (!folder_.Exists("started") && Alive(host.process)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(folder_.Exists("started"));
        pid_t converter = 0;
        std::string privateFolder;
        {
            std::istringstream words(folder_.Read("started"));
            words >> converter >> privateFolder;
        }
        EXPECT_EQ(privateFolder.rfind(fs::canonical(folder_.PathOf("tmp")).string() +
                                          "/kopa-host-" + std::to_string(host.process) + "-",
                                      0),
                  0u)
            << privateFolder;
        kill(host.process, signalNumber);
        EXPECT_EQ(WaitForStatus(host.process), 128 + signalNumber);
        close(host.output);
        EXPECT_FALSE(Alive(converter));
        if (Alive(converter)) kill(converter, SIGKILL);
        EXPECT_TRUE(fs::is_empty(folder_.PathOf("tmp")));
        EXPECT_EQ(folder_.Read("work/part.nc"), "the user's last program\n");
    }
}

// A small file system of its own, filled up, as a full disk: root only.
class FullDisk {
  public:
    static constexpr const char* kSize = "size=64k";
    explicit FullDisk(std::string path) : path_(std::move(path)) {
        fs::create_directory(path_);
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, kSize) == 0;
    }
    ~FullDisk() {
        if (mounted_) umount(path_.c_str());
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Mounted() const { return mounted_; }
    // Takes whatever room is left.
    void Fill() const {
        std::ofstream filler(path_ + "/filler", std::ios::binary);
        const std::string block(512, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    }

  private:
    std::string path_;
    bool mounted_ = false;
};

// The program reaches the user's file only as a whole: on a disk that fills up, the last
// program stays and the run ends with 73, never with a program cut off mid-block.
TEST_F(HostSafety, AFullDiskKeepsTheUsersLastProgram) {
    const FullDisk disk(folder_.PathOf("disk"));
    if (!disk.Mounted()) GTEST_SKIP() << "needs root, to mount a small file system";
    // A zigzag of 300 lines: a program of several pages, more than a page freed by emptying the
    // old one could take.
    DxfBuilder zigzag;
    for (int i = 0; i < 300; ++i) zigzag.Line(i, (i % 2) * 10, i + 1, ((i + 1) % 2) * 10, kPen1);
    folder_.Write("disk/part.dxf", zigzag.Build());
    folder_.Write("disk/kopa.cfg", MachiningInformationFile());
    folder_.Write("disk/part.nc", "the user's last program\n");
    disk.Fill();
    const ProcessResult run =
        RunProcess(KOPA_HOST_BINARY, {"part.dxf", "--", "part.nc"}, folder_.PathOf("disk"),
                   "C.UTF-8", {{"TMPDIR", folder_.PathOf("tmp")}});
    EXPECT_EQ(run.status, 73) << run.out;
    EXPECT_EQ(run.err, "kopa-host: cannot write part.nc\n");
    EXPECT_EQ(folder_.Read("disk/part.nc"), "the user's last program\n");
    EXPECT_FALSE(folder_.Exists("disk/part.nc.kopa-tmp"));
    EXPECT_TRUE(fs::is_empty(folder_.PathOf("tmp")));
}

TEST_F(HostSafety, AClosedConsoleDoesNotStopTheRun) {
    const StartedProcess host =
        StartHost({"part.dxf", "--", "part.nc"}, folder_.PathOf("work"), folder_.PathOf("tmp"));
    ASSERT_GT(host.process, 0);
    close(host.output);
    EXPECT_EQ(WaitForStatus(host.process), 0);
    EXPECT_EQ(folder_.Read("work/part.nc"), kSquareProgram);
    EXPECT_TRUE(fs::is_empty(folder_.PathOf("tmp")));
}

TEST_F(HostSafety, TheNextRunRemovesFoldersLeftByAKilledRun) {
    // A process number no process has: one that has ended and been waited for.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    WaitForStatus(ended);
    const std::string abandoned = "tmp/kopa-host-" + std::to_string(ended) + "-Ab3xYz";
    const std::string running = "tmp/kopa-host-" + std::to_string(getpid()) + "-Ab3xYz";
    for (const std::string& folder : {abandoned, running, std::string("tmp/kopa-host-notapid")}) {
        fs::create_directories(folder_.PathOf(folder + "/w"));
        folder_.Write(folder + "/w/jwc_temp.txt", "hq\n");
    }
    const ProcessResult run = Host({"part.dxf", "--", "part.nc"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(folder_.Exists(abandoned));
    EXPECT_TRUE(folder_.Exists(running + "/w/jwc_temp.txt"));
    EXPECT_TRUE(folder_.Exists("tmp/kopa-host-notapid/w/jwc_temp.txt"));
    fs::remove_all(folder_.PathOf(running));
    fs::remove_all(folder_.PathOf("tmp/kopa-host-notapid"));
}

TEST_F(HostSafety, ControlCharactersOfTheDrawingActOnNoTerminal) {
    // A window title and a colour in the program's name, and on the layer of the figures.
    const std::string title = "\x1b]0;owned\a\x1b[31m";
    const DxfStyle layer{"L\x1b[31m\xC2\x9B", 1, ""};
    DxfBuilder drawing;
    drawing.Line(0, 0, 10, 0, layer)
        .Line(10, 0, 10, 10, layer)
        .Line(10, 10, 0, 10, layer)
        .Line(0, 10, 0, 0, layer)
        .Text(0, -5, 2.5, "_OUT=" + title + "red.nc", kPen1);
    Drawing(drawing);
    const std::string renamed = "  出力ファイル名を変更します： ";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string converterLine;
    };
    const Case cases[] = {
        {"the converter built in", {}, renamed + "^[]0;owned^G^[[31mred.nc \n"},
        // Its bell is the converter's own as far as its console shows.
        {"the converter as a program",
         {"--kopa", KOPA_CONVERTER_BINARY},
         renamed + "^[]0;owned\a^[[31mred.nc \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"part.dxf"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProcessResult run = Host(arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(c.converterLine), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("kopa-host: ^[]0;owned^G^[[31mred.nc: rapid moves 0.000 mm, "
                               "cutting moves 40.000 mm\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(folder_.Read("work/" + title + "red.nc"), kSquareProgram);
    }
    // The listing names the layer; its C1 control (CSI, U+009B) written out as cat -v does.
    const ProcessResult listing = Host({"part.dxf", "--list"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("\n  L^[[31mM-^[        4    40.000 mm      0\n"), std::string::npos)
        << listing.out;
    EXPECT_EQ(listing.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(listing.out.find("\xC2\x9B"), std::string::npos);
}

}  // namespace
}  // namespace kopa::tools::testing
