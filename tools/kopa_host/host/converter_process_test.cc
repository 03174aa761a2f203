/*
 * Tests the two ways of running the converter and the translation of its console. The translator
 * is fed whole and in single bytes, since a pipe may split its output anywhere. Child runs use
 * real pipes and processes, with failures injected through ProcessCalls, and the descriptors
 * listed under /proc show what was left open or inherited. The folder test compares the current
 * folder before and after each run.
 */
#include "kopa_host/host/converter_process.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "support/machining_info.h"
#include "support/scratch_folder.h"

namespace kopa::tools {
namespace {

// "出力中" in Shift-JIS and UTF-8.
const std::string kOutputShiftJis = "\x8F\x6F\x97\xCD\x92\x86";
const std::string kOutputUtf8 = "\xE5\x87\xBA\xE5\x8A\x9B\xE4\xB8\xAD";

// Single bytes split each two-byte character and the cursor sequence between calls, so the
// translator must carry state from one to the next. Finish comes last, to release what is still
// held back.
std::string TranslateByteByByte(ConsoleTranslator& translator, const std::string& bytes) {
    std::string out;
    for (char byte : bytes) out += translator.Translate(std::string(1, byte));
    return out + translator.Finish();
}

TEST(ConsoleTranslator, ConvertsKeepsCarriageReturnsAndDropsTheCursorSequence) {
    // The closing ESC [ is held back as a possible start of the cursor sequence; the "1" rules
    // that out, and the ESC then comes out as "^[".
    const std::string console =
        "wait\r\x1b[>5h\n" + kOutputShiftJis + " 1 / 2\r" + kOutputShiftJis + " 2 / 2\r\x1b[1m";
    // Any other sequence comes from a text of the drawing, and is shown written out.
    ConsoleTranslator toUtf8("UTF-8");
    EXPECT_EQ(TranslateByteByByte(toUtf8, console),
              "wait\r\n" + kOutputUtf8 + " 1 / 2\r" + kOutputUtf8 + " 2 / 2\r^[[1m");

    // No character conversion takes place for a Shift-JIS terminal, yet the cursor sequence is
    // still dropped and the ESC still written out.
    ConsoleTranslator unchanged("SHIFT_JIS");
    EXPECT_EQ(unchanged.Translate(console) + unchanged.Finish(),
              "wait\r\n" + kOutputShiftJis + " 1 / 2\r" + kOutputShiftJis + " 2 / 2\r^[[1m");
}

std::set<int> OpenDescriptors() {
    std::set<int> open;
    DIR* folder = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
    }
    // opendir uses a descriptor itself, which appears in the listing. Its number is taken before
    // closedir, after which dirfd may no longer be asked, and removed so that two listings can be
    // compared.
    const int own = dirfd(folder);
    closedir(folder);
    open.erase(own);
    return open;
}

// Calls that fail: the nth pipe, or the fork, with the given error.
ProcessCalls Failing(int failingPipe, bool failingFork, std::vector<int>& made) {
    ProcessCalls calls;
    // Shared, because std::function copies its lambda: every copy then counts on in the same
    // number.
    auto count = std::make_shared<int>(0);
    calls.makePipe = [count, failingPipe, &made](int descriptors[2], int flags) {
        // Counting starts at 1, so a `failingPipe` of 0 lets every pipe succeed. errno is set
        // because RunConverter builds its error text from it.
        if (++*count == failingPipe) {
            errno = EMFILE;
            return -1;
        }
        const int result = ::pipe2(descriptors, flags);
        // `made` is held by reference and must outlive the returned calls.
        made.insert(made.end(), {descriptors[0], descriptors[1]});
        return result;
    };
    if (failingFork) {
        calls.startProcess = [] {
            errno = EAGAIN;
            return pid_t{-1};
        };
    }
    return calls;
}

TEST(RunConverter, ClosesEveryPipeHoweverTheStartFails) {
    struct Case {
        const char* name;
        int failingPipe;
        bool failingFork;
        const char* program;
        std::string error;
    };
    // The later a start fails, the more there is to close: nothing after the first pipe, one pipe
    // after the second, both after the fork. A missing program is noticed only in the child, which
    // sends its errno back through the second pipe.
    const Case cases[] = {
        {"the first pipe", 1, false, "/bin/true", "cannot make a pipe: Too many open files"},
        {"the second pipe", 2, false, "/bin/true", "cannot make a pipe: Too many open files"},
        {"the fork", 0, true, "/bin/true",
         "cannot start a process: Resource temporarily unavailable"},
        {"the program", 0, false, "/nonexistent/kopa",
         "cannot run /nonexistent/kopa: No such file or directory"},
        {"nothing", 0, false, "/bin/true", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so that a descriptor leaked by one does not hide in the next.
        const std::set<int> before = OpenDescriptors();
        std::vector<int> made;
        std::ostringstream console;
        const ConverterRun run = RunConverter(c.program, {}, "UTF-8", console, "",
                                              Failing(c.failingPipe, c.failingFork, made));
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(run.started, c.error.empty());
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

TEST(RunConverter, TheConverterInheritsNoPipeButItsStandardOutput) {
    std::vector<int> made;
    std::ostringstream console;
    // $$ expands to the shell's own process id, so the listing is of the process RunConverter
    // started.
    const ConverterRun run = RunConverter("/bin/sh", {"-c", "ls /proc/$$/fd"}, "UTF-8", console, "",
                                          Failing(0, false, made));
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.status, 0);
    // Two pipes with two ends each: one for the output, one that reports a failed exec.
    ASSERT_EQ(made.size(), 4u);
    std::set<int> inherited;
    std::istringstream listing(console.str());
    for (int descriptor; listing >> descriptor;) inherited.insert(descriptor);
    EXPECT_EQ(inherited.count(STDOUT_FILENO), 1u) << console.str();
    // A forked child keeps the parent's descriptor numbers, so a pipe end that survived exec would
    // be listed under the number recorded here. Standard output is exempt, as it is meant to be
    // open.
    for (int descriptor : made) {
        if (descriptor != STDOUT_FILENO) {
            EXPECT_EQ(inherited.count(descriptor), 0u) << descriptor;
        }
    }
}

// Both converters work in the folder they are given and leave this process's own as it was,
// also when the folder cannot be entered.
TEST(RunConverter, WorksInTheFolderItIsGiven) {
    const testing::ScratchFolder work;
    work.Write("jwc_temp.txt", "hq\r\nlc1\r\nlt1\r\n 0 0 10 0\r\n");
    work.Write("kopa.cfg", testing::MachiningInformationFile());
    // Both runs are given relative names, so a current folder left changed would also misplace the
    // files of whatever runs next in this process.
    const std::filesystem::path before = std::filesystem::current_path();

    std::ostringstream console;
    const ConverterRun linked = RunLinkedConverter({"part.nc"}, "UTF-8", console, work.Path());
    ASSERT_TRUE(linked.started) << linked.error;
    EXPECT_EQ(linked.status, 0) << console.str();
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_TRUE(work.Exists("part.nc"));
    // Together with the check above, this shows that the relative name was resolved in the scratch
    // folder and not in the caller's.
    EXPECT_FALSE(std::filesystem::exists(before / "part.nc"));

    const std::string missing = work.PathOf("missing");
    // The change of folder fails before the converter is called, so the run counts as not started
    // and there is no folder to go back to.
    const ConverterRun refused = RunLinkedConverter({"part.nc"}, "UTF-8", console, missing);
    EXPECT_FALSE(refused.started);
    EXPECT_EQ(refused.error, "cannot change into " + missing + ": No such file or directory");
    EXPECT_EQ(std::filesystem::current_path(), before);

    std::ostringstream shown;
    // The child changes folder after the fork, which leaves this process's own alone. `pwd -P`
    // prints the path with links resolved, hence the canonical path in the comparison.
    const ConverterRun child =
        RunConverter("/bin/sh", {"-c", "pwd -P"}, "UTF-8", shown, work.Path());
    ASSERT_TRUE(child.started) << child.error;
    EXPECT_EQ(shown.str(), std::filesystem::canonical(work.Path()).string() + "\n");
    EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace kopa::tools
