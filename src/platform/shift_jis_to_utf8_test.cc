/*
 * Feeds Shift-JIS bytes to the converter from OpenShiftJisToUtf8 in pieces and compares the UTF-8
 * that comes out. The table checks the whole output of a stream, and the second test checks what a
 * single call returns while a character is incomplete.
 */
#include "platform/shift_jis_to_utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace kopa::platform {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> pieces;  // as the console receives them
    std::string utf8;                 // everything shown, the end of the stream included
};

TEST(ShiftJisToUtf8, ShowsTheStreamInUtf8WhereverItsPiecesEnd) {
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"control bytes and ASCII", {"\a\n ### ~\\ ###\r\x1B[>5h"}, "\a\n ### ~\\ ###\r\x1B[>5h"},
        {"double-byte and half-width", {"\x8Fo\x97\xCD\xB5\xCC\xDF"}, "出力ｵﾌﾟ"},
        {"a character split between two writes", {"\x8Fo\x97", "\xCD\n"}, "出力\n"},
        {"a piece that is one lead byte", {"\x82", "\xA0", "\x82", "\xA2"}, "あい"},
        {"a lead byte whose second byte is out of range", {"\x82", " x"}, replacement + " x"},
        {"a pair in range that stands for no character",
         {"\x85\x40"
          "a"},
         replacement + "a"},
        {"bytes that begin no character",
         {"\x80\xA0\xFD"},
         replacement + replacement + replacement},
        {"a lead byte at the end of the stream", {"ab\x82"}, "ab" + replacement},
        {"a name from the drawing with a stray lead byte",
         {"  \x95\x94\x95i\x82.nc \n"},
         "  部品" + replacement + ".nc \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new converter for each case, so that no waiting byte or iconv state passes from one
        // case to the next.
        const std::unique_ptr<TextConverter> converter = OpenShiftJisToUtf8();
        ASSERT_NE(converter, nullptr);
        std::string shown;
        for (const std::string& piece : c.pieces) shown += converter->Convert(piece);
        // Without this, the lead byte that ends "ab\x82" would stay pending and its replacement
        // would be missing.
        shown += converter->Finish();
        EXPECT_EQ(shown, c.utf8);
    }
}

TEST(ShiftJisToUtf8, ALeadByteWaitsForItsSecondByte) {
    const std::unique_ptr<TextConverter> converter = OpenShiftJisToUtf8();
    ASSERT_NE(converter, nullptr);
    // 0x82 is held back, neither shown nor replaced yet.
    EXPECT_EQ(converter->Convert("a\x82"), "a");
    // Joined with the waiting byte this makes 0x82 0xA0, one character; 0xA0 alone would be
    // replaced.
    EXPECT_EQ(converter->Convert("\xA0"), "あ");
    EXPECT_EQ(converter->Finish(), "");
}

}  // namespace
}  // namespace kopa::platform
