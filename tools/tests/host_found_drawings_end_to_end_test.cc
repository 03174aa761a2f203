// kopa-host on drawings the DXF fuzz harness found it slow on: each one converted, or refused,
// as at once as any small drawing. How little work the curve fit and the tour search do on
// them is counted in their own tests; here the whole program meets the drawings themselves.
#include <gtest/gtest.h>

#include <string>

#include "support/file_bytes.h"
#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

class FoundDrawing : public HostFixture {
  protected:
    ProcessResult HostOn(const std::string& name, const std::vector<std::string>& arguments) {
        const std::string bytes = ReadFile(std::string(KOPA_TEST_DRAWINGS) + "/" + name);
        EXPECT_FALSE(bytes.empty()) << name;
        folder_.Write(name, bytes);
        std::vector<std::string> all = {name};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProcess(KOPA_HOST_BINARY, all, folder_.Path());
    }
};

TEST_F(FoundDrawing, IsListedAndConvertedOrRefusedAsAnyOther) {
    struct Case {
        const char* drawing;
        int listStatus;
        int runStatus;
    } cases[] = {
        // Each holds a number that is none ("9%0", "5044…$44…", "PLINE"), which dxflib read as
        // its leading digits or 0; refused on its line before anything is placed. They were:
        // arcs stretched unevenly, block inside block, into ellipses of 1e19 mm with a minor
        // axis a sliver of it;
        {"dxf-ellipse-fit-slow.dxf", 65, 65},
        // an ellipse 5e17 mm from the origin, its pieces a handful of open contours;
        {"dxf-tour-search-slow-1.dxf", 65, 65},
        // a block inserted into itself, its arcs stretched as far as 4e21 mm.
        {"dxf-tour-search-slow-2.dxf", 65, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        const ProcessResult listed = HostOn(c.drawing, {"--list"});
        EXPECT_EQ(listed.status, c.listStatus) << listed.err;
        const ProcessResult run = HostOn(c.drawing, {});
        EXPECT_EQ(run.status, c.runStatus) << run.out << run.err;
    }
}

}  // namespace
}  // namespace kopa::tools::testing
