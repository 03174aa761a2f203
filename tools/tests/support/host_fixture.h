// A fresh folder with the test machining information file, and kopa-host and kopa-view run
// in it the way a user runs them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dxf_builder.h"
#include "support/machining_info.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {

inline const DxfStyle kPen1{"0", 1, ""};
inline const DxfStyle kPen2{"0", 2, ""};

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

    // kopa-view's check of a program the conversion wrote, and its lengths.
    std::string ViewChecked(const std::string& program) {
        const ProcessResult view =
            RunProcess(KOPA_VIEW_BINARY, {program, "--check"}, folder_.Path());
        EXPECT_EQ(view.status, 0) << program << ":\n" << view.err;
        return view.out;
    }

    std::string Program(const std::string& name) { return folder_.Read(name); }

    ScratchFolder folder_;
};

}  // namespace kopa::tools::testing
