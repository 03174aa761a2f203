#include "driver/run_sequence.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_host.h"

namespace kopa {
namespace {

using testing::TestHost;

std::string SharedFixture(const std::string& name) {
    std::ifstream file(std::string(KOPA_E2E_DIR) + "/shared/" + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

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
        if (broken) drawing += "lt1\n 500 500 600 600\n";
        host.WriteHostText("jwc_temp.txt", drawing);
        host.WriteHostText("kopa.cfg", SharedFixture("milling.cfg"));
        platform::CapturingConsole console;
        const std::string previous = platform::CurrentFolder();
        ASSERT_TRUE(platform::ChangeCurrentFolder(host.Folder()));
        const int status = RunKopa({"-T", "-G", "out.nc"}, console);
        ASSERT_TRUE(platform::ChangeCurrentFolder(previous));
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
        EXPECT_EQ(run.files.at("out.nc"), first);
    }
    EXPECT_NE(first.find("N0002 G00X10000Y0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kopa
