// The PNG module: loaded only when a PNG is asked for, found beside the programs or in their
// installed lib folder, and, where it is missing, a PNG refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/dxf_builder.h"
#include "support/machining_info.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {
namespace {

namespace fs = std::filesystem;

// A rapid move, a line and an arc, so a picture of it has each kind of move in it. With I0J5000
// counted from the arc's start at (10000, 0), the centre is (10000, 5000) and the arc half a
// circle up to (10000, 10000).
const char* const kProgram = "G00X0Y0\r\nG90G01X10000Y0F300\r\nG03X10000Y10000I0J5000\r\nM30\r\n";

// Makes the folder with its parents, keeps the file's own name and returns the copy's path.
// Running that path instead of the built program gives it a folder where only what the test put
// there can be found.
std::string Copy(const std::string& file, const std::string& folder) {
    fs::create_directories(folder);
    const std::string copy = folder + "/" + fs::path(file).filename().string();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return copy;
}

// Bare names in a set, so the order in which the directory lists them does not matter and one
// comparison shows both missing and surplus files.
std::set<std::string> FilesIn(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// What the programs say when they find no module beside them, in folder `bin`.
std::string NoModule(const std::string& bin) {
    // Such a build has no module to look for, so its message names no folder and `bin` goes
    // unused. The choice here lets the same tests run in both builds.
    if (!KOPA_WITH_PNG) {
        return "PNG pictures are not available: this build has no librsvg and cairo (SVG "
               "pictures are)";
    }
    // The macro has to be a string literal, as the compiler joins it with its neighbours. The path
    // is compared as text, so `bin` must be spelled just as the program prints it.
    return "PNG pictures need the module kopa-pictures.so, found neither at " + bin +
           "/kopa-pictures.so nor at " + bin +
           "/" KOPA_PNG_MODULE_RELATIVE_FOLDER "/kopa-pictures.so";
}

TEST(PngModule, WithoutItKopaViewRefusesAPngBeforeWritingAnything) {
    // The run's files and the programs stay in separate folders, so that the whole content of
    // `work` can be compared below.
    ScratchFolder work;
    ScratchFolder programs;
    const std::string bin = programs.PathOf("bin");
    const std::string view = Copy(KOPA_VIEW_BINARY, bin);
    work.Write("part.nc", kProgram);

    // The SVG needs no module, yet it is asked for as well: its absence afterwards shows that the
    // PNG is refused before the first picture is written.
    const ProcessResult refused =
        RunProcess(view, {"part.nc", "--svg", "part.svg", "--png", "part.png"}, work.Path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kopa-view: " + NoModule(bin) + "\n");
    EXPECT_EQ(FilesIn(work), std::set<std::string>{"part.nc"});

    // Everything else works without it.
    const ProcessResult checked = RunProcess(
        view, {"part.nc", "--check", "--no-height-check", "--svg", "part.svg"}, work.Path());
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(work.Read("part.svg").find("<svg "), std::string::npos);
}

#ifdef KOPA_HOST_BINARY
TEST(PngModule, WithoutItKopaHostRefusesAPngBeforeWritingAnything) {
    ScratchFolder work;
    ScratchFolder programs;
    const std::string bin = programs.PathOf("bin");
    const std::string host = Copy(KOPA_HOST_BINARY, bin);
    DxfBuilder drawing;
    drawing.Line(0, 0, 10, 0).Line(10, 0, 10, 10);
    work.Write("part.dxf", drawing.Build());
    work.Write("kopa.cfg", MachiningInformationFile());
    // The converter is given by its path, since only kopa-host itself is copied into `bin`. Both
    // runs share this start; kopa-host's own options are added before the "--" and the program's
    // name after it.
    const std::vector<std::string> convert = {"part.dxf", "--kopa", KOPA_CONVERTER_BINARY};

    std::vector<std::string> withPng = convert;
    withPng.insert(withPng.end(), {"--png", "part.png", "--", "part.nc"});
    const ProcessResult refused = RunProcess(host, withPng, work.Path());
    EXPECT_EQ(refused.status, 73);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kopa-host: " + NoModule(bin) + "\n");
    // No part.nc either: the refusal comes before the conversion, not just before the pictures.
    EXPECT_EQ(FilesIn(work), (std::set<std::string>{"kopa.cfg", "part.dxf"}));

    std::vector<std::string> withSvg = convert;
    withSvg.insert(withSvg.end(), {"--svg", "part.svg", "--", "part.nc"});
    const ProcessResult converted = RunProcess(host, withSvg, work.Path());
    EXPECT_EQ(converted.status, 0) << converted.out << converted.err;
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // program begins.
    EXPECT_EQ(work.Read("part.nc").rfind("G00X0Y0\r\n", 0), 0u);
    EXPECT_NE(work.Read("part.svg").find("<svg "), std::string::npos);
}
#endif

#if KOPA_WITH_PNG
TEST(PngModule, AnInstalledProgramFindsItInItsLibFolder) {
    ScratchFolder work;
    ScratchFolder prefix;
    const std::string bin = prefix.PathOf("bin");
    const std::string view = Copy(KOPA_VIEW_BINARY, bin);
    // The second of the two places in NoModule's message; nothing is put beside the program, so
    // the first one stays empty.
    Copy(KOPA_PNG_MODULE, bin + "/" KOPA_PNG_MODULE_RELATIVE_FOLDER);
    work.Write("part.nc", kProgram);
    const ProcessResult drawn = RunProcess(view, {"part.nc", "--png", "part.png"}, work.Path());
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    // The eight bytes that open every PNG file, enough to tell a picture from an empty or broken
    // file.
    EXPECT_EQ(work.Read("part.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The start of a run costs what its libraries cost: without a PNG, none of librsvg, cairo
// or GLib is loaded, and the module only for a PNG.
TEST(PngModule, IsLoadedOnlyForAPng) {
    ScratchFolder work;
    work.Write("part.nc", kProgram);
    // With this variable glibc's loader reports the libraries it handles on standard error, those
    // loaded during the run included. That is why `err` is searched below and not expected to be
    // empty.
    const std::vector<std::pair<std::string, std::string>> traced = {{"LD_DEBUG", "files"}};
    struct Case {
        std::vector<std::string> arguments;
        bool loadsPictures;
    };
    // The PNG case also guards the other two: if the trace stopped working, its names would be
    // missing and it would fail, where the others would still pass.
    const Case cases[] = {
        {{"part.nc", "--check", "--no-height-check"}, false},
        {{"part.nc", "--svg", "part.svg"}, false},
        {{"part.nc", "--png", "part.png"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ProcessResult run =
            RunProcess(KOPA_VIEW_BINARY, c.arguments, work.Path(), "C.UTF-8", traced);
        EXPECT_EQ(run.status, 0);
        for (const char* library : {"kopa-pictures.so", "librsvg", "libcairo", "libglib"}) {
            // Compares two truths, so a library missing from the PNG run fails just as one turning
            // up in the others. The names leave out the version endings.
            EXPECT_EQ(run.err.find(library) != std::string::npos, c.loadsPictures) << library;
        }
    }
#ifdef KOPA_HOST_BINARY
    DxfBuilder drawing;
    drawing.Line(0, 0, 10, 0);
    work.Write("part.dxf", drawing.Build());
    work.Write("kopa.cfg", MachiningInformationFile());
    // No picture is asked for here, so not one of the names may appear.
    const ProcessResult host = RunProcess(KOPA_HOST_BINARY, {"part.dxf", "--", "part2.nc"},
                                          work.Path(), "C.UTF-8", traced);
    EXPECT_EQ(host.status, 0) << host.err;
    for (const char* library : {"kopa-pictures.so", "librsvg", "libcairo", "libglib"}) {
        EXPECT_EQ(host.err.find(library), std::string::npos) << library;
    }
#endif
}
#endif

}  // namespace
}  // namespace kopa::tools::testing
