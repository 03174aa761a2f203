/*
 * Sets up one folder with a file, a second file, a subfolder, two symbolic links and a hard link,
 * then checks which names SameFileName takes for the same file as alt.cfg. The names that do not
 * exist as written test the case folding and the folder lookup.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/current_folder.h"
#include "support/test_host.h"

namespace kopa::platform {
namespace {

TEST(SameFileName, EveryFormOfANameMeetsTheFileItNames) {
    kopa::testing::TestHost host;
    host.WriteFile("alt.cfg", "KOPA\r\n");
    // The same contents as alt.cfg, so a comparison by contents would wrongly match the two.
    host.WriteFile("other.cfg", "KOPA\r\n");
    std::filesystem::create_directory(host.Folder() + "/sub");
    std::filesystem::create_symlink("alt.cfg", host.Folder() + "/link.cfg");
    // Points at the folder that holds it, so here/alt.cfg reaches alt.cfg through a linked folder.
    std::filesystem::create_symlink(".", host.Folder() + "/here");
    std::filesystem::create_hard_link(host.Folder() + "/alt.cfg", host.Folder() + "/hard.cfg");
    // Relative names are resolved from the current folder, so this has to come before the first
    // comparison.
    const kopa::testing::ScopedCurrentFolder inFolder(host.Folder());

    struct Case {
        std::string name;
        bool same;
    };
    const std::string absolute = host.Folder() + "/alt.cfg";
    const std::vector<Case> cases = {
        {"alt.cfg", true},
        {"ALT.CFG", true},  // does not exist as written
        {"./alt.cfg", true},
        {"./Alt.Cfg", true},
        {"sub/../alt.cfg", true},
        {"SUB/../ALT.CFG", true},
        {"nothing/../alt.cfg", true},  // folded as written, as DOS does
        {absolute, true},
        {host.Folder() + "/ALT.CFG", true},
        {"link.cfg", true},
        {"LINK.CFG", true},
        {"here/alt.cfg", true},
        {"HERE/ALT.CFG", true},
        {"hard.cfg", true},
        {"Hard.Cfg", true},
        {"other.cfg", false},
        {"OTHER.CFG", false},
        {"alt.cfg.nc", false},
        {"sub/alt.cfg", false},
        {"altXcfg", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameFileName(c.name, "alt.cfg"), c.same);
        // The arguments are swapped because the answer must not depend on their order.
        EXPECT_EQ(SameFileName("alt.cfg", c.name), c.same);
        EXPECT_EQ(SameFileName(c.name, absolute), c.same);
    }
    // Two names of which neither exists compare by their spelling alone.
    EXPECT_TRUE(SameFileName("NEW.NC", "./new.nc"));
    EXPECT_FALSE(SameFileName("new.nc", "new2.nc"));
}

}  // namespace
}  // namespace kopa::platform
