/*
 * Feeds Shift-JIS console output to a translator and checks the result, in UTF-8 and in the
 * original encoding, where carriage returns and a bold sequence survive but a cursor sequence does
 * not.
 */
#include "kopa_host/converter_process.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

// "出力中" in Shift-JIS and UTF-8.
const std::string kOutputShiftJis = "\x8F\x6F\x97\xCD\x92\x86";
const std::string kOutputUtf8 = "\xE5\x87\xBA\xE5\x8A\x9B\xE4\xB8\xAD";

// One byte per call splits the two-byte characters and the escape sequences, so the translator has
// to carry unfinished input from call to call. Finish comes last to collect whatever it still
// holds.
std::string TranslateByteByByte(ConsoleTranslator& translator, const std::string& bytes) {
    std::string out;
    for (char byte : bytes) out += translator.Translate(std::string(1, byte));
    return out + translator.Finish();
}

TEST(ConsoleTranslator, ConvertsKeepsCarriageReturnsAndDropsTheCursorSequence) {
    const std::string console =
        "wait\r\x1b[>5h\n" + kOutputShiftJis + " 1 / 2\r" + kOutputShiftJis + " 2 / 2\r\x1b[1m";
    ConsoleTranslator toUtf8("UTF-8");
    EXPECT_EQ(TranslateByteByByte(toUtf8, console),
              "wait\r\n" + kOutputUtf8 + " 1 / 2\r" + kOutputUtf8 + " 2 / 2\r\x1b[1m");

    ConsoleTranslator unchanged("SHIFT_JIS");
    EXPECT_EQ(unchanged.Translate(console) + unchanged.Finish(),
              "wait\r\n" + kOutputShiftJis + " 1 / 2\r" + kOutputShiftJis + " 2 / 2\r\x1b[1m");
}

}  // namespace
}  // namespace kopa::tools
