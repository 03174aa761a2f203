/*
 * Runs the whole converter inside the test process and checks its exit status, the files it leaves
 * and what it sends to the console. Each run gets the shared milling configuration and
 * worked-example drawing, sometimes altered, in the folder of a test host. Tests that need only
 * the status and the files use the host's own run call. Those that watch the console or the open
 * files enter the folder themselves and call the converter with a console of their own.
 */
#include "driver/run_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string_view>

#include "base/texts.h"
#include "platform/console.h"
#include "support/current_folder.h"
#include "support/file_bytes.h"
#include "support/test_host.h"

namespace kopa {
namespace {

using testing::TestHost;

std::string SharedFixture(const std::string& name) {
    return testing::ReadFile(std::string(KOPA_E2E_DIR) + "/shared/" + name);
}

// The fixture must hold the section exactly as spelled here: if it is not found, replace throws
// std::out_of_range. The text brings its own line end, so an empty one leaves nothing between the
// braces.
std::string WithTolerance(const std::string& text) {
    std::string config = SharedFixture("milling.cfg");
    const std::string section = "##1##\n{\n0.01\n}\n";
    config.replace(config.find(section), section.size(), "##1##\n{\n" + text + "}\n");
    return config;
}

TEST(RunKopa, ToleranceLimits) {
    struct Case {
        const char* text;
        int status;
    };
    // A written 0.001 passes: its nearest float lies just above 0.001.
    const Case cases[] = {{"1.0\n", 0}, {"0.001\n", 0}, {"1.0001\n", 21}, {"0.0009\n", 21},
                          {"0\n", 21},  {"", 21},       {"tight\n", 21},  {"1e39\n", 21}};
    // The cases 1.0001 and 0.0009 lie just outside the accepted ends 1.0 and 0.001; 1e39 is beyond
    // the largest 32-bit float, about 3.4e38.
    for (const Case& c : cases) {
        TestHost host;
        host.WriteHostText("jwc_temp.txt", SharedFixture("worked-example.jwc"));
        host.WriteHostText("kopa.cfg", WithTolerance(c.text));
        EXPECT_EQ(host.RunInProcess({"out.nc"}).status, c.status) << c.text;
    }
}

TEST(RunKopa, TestModeKeepsTheFilesAndWaitsForAKeyOnlyAfterACompleteRun) {
    for (const bool broken : {false, true}) {
        TestHost host;
        std::string drawing = SharedFixture("worked-example.jwc");
        // The lt1 record makes the figure after it a cutting line, here from (500, 500) to (600,
        // 600); with it the run must end in status 1.
        if (broken) drawing += "lt1\n 500 500 600 600\n";
        host.WriteHostText("jwc_temp.txt", drawing);
        host.WriteHostText("kopa.cfg", SharedFixture("milling.cfg"));
        platform::CapturingConsole console;
        int status = -1;
        {
            const testing::ScopedCurrentFolder inFolder(host.Folder());
            status = RunKopa({"-T", "-G", "out.nc"}, console);
        }
        EXPECT_EQ(status, broken ? 1 : 0);
        EXPECT_EQ(console.KeyWaits(), broken ? 0 : 1);
        const auto files = host.Files();
        EXPECT_TRUE(files.count("kopa.$$2"));
        EXPECT_TRUE(files.count("kopa_tmp.$$$"));
    }
}

TEST(RunKopa, RepeatsInOneProcess) {
    TestHost host;
    host.WriteHostText("kopa.cfg", SharedFixture("milling.cfg"));
    std::string first;
    for (int i = 0; i < 2; ++i) {
        host.WriteHostText("jwc_temp.txt", SharedFixture("worked-example.jwc"));
        const testing::HostRun run = host.RunInProcess({"-N", "out.nc"});
        ASSERT_EQ(run.status, 0);
        if (i == 0) first = run.files.at("out.nc");
        // The first pass compares the program with itself; the second shows whether state left in
        // the process by the first run changes the output.
        EXPECT_EQ(run.files.at("out.nc"), first);
    }
    EXPECT_NE(first.find("N0002 G00X10000Y0\r\n"), std::string::npos);
}

// A console that throws std::bad_alloc at the first progress line of the chaining, when the
// output, the intermediate and the write-back file are all open: an exception that is not a
// stop of the run's own.
class ConsoleThatRunsOutOfMemory : public platform::CapturingConsole {
  public:
    void Write(std::string_view bytes) override {
        const std::string_view progress(texts::kChainProgress);
        // The progress text is a format, so only the part before its first % can be matched
        // against the formatted bytes.
        if (!thrown_ && bytes.starts_with(progress.substr(0, progress.find('%')))) {
            // Set before the throw, so that the error report written later passes through and is
            // captured.
            thrown_ = true;
            throw std::bad_alloc();
        }
        CapturingConsole::Write(bytes);
    }

  private:
    bool thrown_ = false;
};

// The directory iterator holds a descriptor of its own while it counts. That one is in every
// count, so two results can be compared but neither is the exact number.
int OpenFileDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(RunKopa, AnExceptionOfTheLibraryClosesEveryFileAndKeepsTheOldProgram) {
    TestHost host;
    host.WriteHostText("jwc_temp.txt", SharedFixture("worked-example.jwc"));
    host.WriteHostText("kopa.cfg", SharedFixture("milling.cfg"));
    host.WriteFile("out.nc", "the program of an earlier run\r\n");
    ConsoleThatRunsOutOfMemory console;
    int openBefore = 0;
    int openAfter = 0;
    int status = -1;
    {
        const testing::ScopedCurrentFolder inFolder(host.Folder());
        openBefore = OpenFileDescriptors();
        status = RunKopa({"-G", "out.nc"}, console);
        openAfter = OpenFileDescriptors();
    }

    EXPECT_EQ(status, 98);
    EXPECT_EQ(openAfter, openBefore);
    const std::string text = testing::FromShiftJis(console.Bytes());
    const std::string report =
        "\a\n ### エラー 98 ### \n\nその他のエラーです???\n作者までご連絡下さい\n";
    // Without this check a shorter text would make the unsigned subtraction below wrap, and substr
    // would throw instead of the test failing plainly.
    ASSERT_GE(text.size(), report.size());
    EXPECT_EQ(text.substr(text.size() - report.size()), report);
    const auto files = host.Files();
    // The old program must survive byte for byte, and the temporary output beside it must be gone.
    EXPECT_EQ(files.at("out.nc"), "the program of an earlier run\r\n");
    EXPECT_FALSE(files.count("out.nc.kopa-tmp"));
}

}  // namespace
}  // namespace kopa
