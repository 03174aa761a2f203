/*
 * Runs ControlCharactersShown over a table of texts and compares each result with the exact string
 * expected.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

namespace kopa::platform {
namespace {

TEST(ControlCharactersShown, WritesOutEveryControlCharacterButTheKeptOnes) {
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
        std::string shown;
    };
    // The expected caret letter is the control byte with bit 0x40 flipped: 1F gives 5F (_), 7F
    // gives 3F (?). The explicit length 5 is needed because a C string would end at the leading
    // NUL.
    const Case cases[] = {
        {"a window title and a colour", "\x1b]0;owned\a\x1b[31mred.nc", "",
         "^[]0;owned^G^[[31mred.nc"},
        {"the ends of the range", std::string("\0\x1f\x7f ~", 5), "", "^@^_^? ~"},
        {"line ends and tabs too", "a\tb\r\n", "", "a^Ib^M^J"},
        {"the kept ones stay", "\r\x1b\a\n", "\n\r\a", "\r^[\a\n"},
        // 表 is 95 5C in Shift-JIS, 部品 95 94 95 69; UTF-8 bytes are all above 127.
        {"double-byte characters", "\x95\x5c\x95\x94\x95i \xE9\x83\xA8", "",
         "\x95\x5c\x95\x94\x95i \xE9\x83\xA8"},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ carries on after a mismatch, so the trace names the failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ControlCharactersShown(c.text, c.kept), c.shown);
    }
}

}  // namespace
}  // namespace kopa::platform
