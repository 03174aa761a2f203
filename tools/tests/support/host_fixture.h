// A fresh folder with the test machining information file, and kopa-host and kopa-view run
// in it the way a user runs them.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/dxf_builder.h"
#include "support/machining_info.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {

inline const DxfStyle kPen1{"0", 1, ""};
inline const DxfStyle kPen2{"0", 2, ""};

// A run of kopa-host in a table of cases: the drawing, the arguments, and the status and
// the warnings it ends with.
struct HostCase {
    const char* name;
    const DxfBuilder* drawing;
    std::vector<std::string> arguments;
    int status;
    std::string err;
};

class HostFixture : public ::testing::Test {
  protected:
    void SetUp() override { folder_.Write("kopa.cfg", MachiningInformationFile()); }

    ProcessResult Host(const DxfBuilder& drawing, const std::vector<std::string>& arguments,
                       const std::string& locale = "C.UTF-8") {
        folder_.Write("part.dxf", drawing.Build());
        std::vector<std::string> all = {"part.dxf"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProcess(KOPA_HOST_BINARY, all, folder_.Path(), locale);
    }

    // kopa-view's check of a program the conversion wrote, and its lengths. Under -N kopa
    // writes a second N word on the first motion line, which controllers refuse: the check
    // names that block and nothing else. The fixture's machining information has no safe
    // height, so the heights are left to the tests that are about them.
    std::string ViewChecked(const std::string& program) {
        const ProcessResult view =
            RunProcess(KOPA_VIEW_BINARY, {program, "--check", "--no-height-check"}, folder_.Path());
        const std::string expected = SequenceNumberAfterWords(program);
        EXPECT_EQ(view.status, expected.empty() ? 0 : 1) << program << ":\n" << view.err;
        EXPECT_EQ(view.err, expected);
        return view.out;
    }

    // The check's report of the block "N0006 G90N0008 G01...", if the program has one.
    std::string SequenceNumberAfterWords(const std::string& program) {
        static const std::regex numbered("^N[0-9]+ G9[01]N([0-9]+) ");
        std::istringstream lines(folder_.Read(program));
        std::string line;
        for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
            const std::string block = line.substr(0, line.find_first_of(";\r"));
            std::smatch match;
            if (!std::regex_search(block, match, numbered)) continue;
            return program + ":" + std::to_string(lineNumber) + ": the sequence number N" +
                   match[1].str() +
                   " stands after other words of its block, where RS274 controllers refuse it "
                   "(LinuxCNC: bad character used; Grbl: error 25); kopa writes such a block on "
                   "the first motion line of a 2D program under -N (N0014 G90N0016 G00X...)\n"
                   "    " +
                   block + "\nkopa-view: " + program + ": 1 problem\n";
        }
        return "";
    }

    // The length kopa-view measures for the cutting moves of a checked program.
    double CutLength(const std::string& program) {
        const std::string view = ViewChecked(program);
        const std::size_t at = view.find("cutting moves:");
        return at == std::string::npos ? -1 : std::stod(view.substr(at + 14));
    }

    std::string Program(const std::string& name) { return folder_.Read(name); }

    ScratchFolder folder_;
};

}  // namespace kopa::tools::testing
