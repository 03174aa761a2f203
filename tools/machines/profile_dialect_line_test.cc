/*
 * Tests the parser at two levels: single lines given to ProfileDialectLine, both accepted and
 * refused, and whole profile texts given to FindProfileDialect, where the place and order of the
 * comment lines decide the result.
 */
#include "machines/profile_dialect_line.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

TEST(ProfileDialectLine, ReadsTheDialectAndSwitchesOfAKopaHostCommentLine) {
    // The rows vary the blanks around the marks, the line end and the order of the keys. A missing
    // dialect= leaves the name empty, and an unknown name comes back as written.
    const struct {
        const char* line;
        const char* dialect;
        std::vector<std::string> switches;
    } cases[] = {
        {"' kopa-host: dialect=grbl switches=-J", "grbl", {"-J"}},
        {"' kopa-host: dialect=linuxcnc switches=-J -Z\r\n", "linuxcnc", {"-J", "-Z"}},
        {"'kopa-host:\tswitches=-J dialect=fanuc", "fanuc", {"-J"}},
        {"' kopa-host: dialect=laser", "laser", {}},
        {"' kopa-host: dialect=grbl switches= -J later=1 -Z", "grbl", {"-J"}},
        {"' kopa-host: switches=-J", "", {"-J"}},
        {"' kopa-host: dialect=nonesuch", "nonesuch", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto settings = ProfileDialectLine(c.line);
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->dialectName, c.dialect);
        EXPECT_EQ(settings->switches, c.switches);
    }
    // Comments of other kinds, and the words outside a comment line, are not settings.
    for (const char* line : {"' the spindle starts here", "kopa-host: dialect=grbl",
                             " ' kopa-host: dialect=grbl", "' kopa-hosts: dialect=grbl", ""}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ProfileDialectLine(line).has_value());
    }
}

TEST(ProfileDialectLine, FindsTheFirstSettingsLineOfAProfileFile) {
    // The first comment lacks the kopa-host mark and is passed over; of the two that carry it the
    // earlier wins, hence laser.
    const auto settings = FindProfileDialect(
        "KOPA machining information for Grbl\r\n"
        "' $32=1 is required\r\n"
        "' kopa-host: dialect=laser switches=-J\r\n"
        "' kopa-host: dialect=grbl\r\n"
        "##1##\r\n{\r\n0.01\r\n}\r\n");
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->dialectName, "laser");
    // Here a section follows the signature directly, so the search stops at its first line.
    EXPECT_FALSE(FindProfileDialect("KOPA\r\n##1##\r\n{\r\n0.01\r\n}\r\n").has_value());
}

}  // namespace
}  // namespace kopa::tools
