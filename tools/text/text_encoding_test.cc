#include "text/text_encoding.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

// "エラー" in Shift-JIS and in UTF-8.
const std::string kErrorShiftJis = "\x83\x47\x83\x89\x81\x5B";
const std::string kErrorUtf8 = "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC";

TEST(StreamConverter, KeepsACharacterSplitBetweenPiecesUntilItIsWhole) {
    const std::unique_ptr<StreamConverter> converter =
        OpenStreamConverter(kShiftJisEncoding, "UTF-8");
    std::string out;
    for (char byte : "\r" + kErrorShiftJis + "\n") out += converter->Convert(std::string(1, byte));
    out += converter->Finish();
    EXPECT_EQ(out, "\r" + kErrorUtf8 + "\n");
}

TEST(StreamConverter, ReplacesEachByteThatDoesNotConvertWithAQuestionMark) {
    // A pair in range that stands for no character, and a lead byte at the end of the stream:
    // the lead byte alone becomes '?' and its second byte reads as the character it is alone
    // ('@'), where kopa's own console shows the pair as one U+FFFD.
    const std::unique_ptr<StreamConverter> converter =
        OpenStreamConverter(kShiftJisEncoding, "UTF-8");
    std::string out = converter->Convert(
        "a\x85\x40"
        "b\x82");
    out += converter->Finish();
    EXPECT_EQ(out, "a?@b?");
    EXPECT_EQ(converter->Replaced(), 2u);
}

TEST(ConvertText, ReplacesWhatTheTargetCannotHold) {
    const ConversionResult result = ConvertText(
        "a\xE2\x88\x9A"
        "b",
        "UTF-8", "ASCII");
    EXPECT_EQ(result.text, "a?b");
    EXPECT_EQ(result.replacedCharacters, 1u);
    EXPECT_EQ(ConvertText(kErrorUtf8, "UTF-8", kShiftJisEncoding).text, kErrorShiftJis);
}

TEST(ShiftJisCut, NeverSplitsADoubleByteCharacter) {
    // "aエラー" then a half-width katakana (one byte) and "b".
    const std::string text = "a" + kErrorShiftJis + "\xB1" + "b";
    struct Case {
        std::size_t limit;
        std::size_t expected;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {6, 5}, {7, 7}, {8, 8}, {9, 9}, {99, 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShiftJisCut(text, c.limit), c.expected) << "limit " << c.limit;
    }
    // A lead byte at the very end, without its second byte, is left out.
    EXPECT_EQ(ShiftJisCut("ab\x83", 9), 2u);
}

TEST(TextEncoding, KnowsShiftJisByItsNames) {
    for (const char* name : {"SHIFT_JIS", "Shift-JIS", "sjis", "CP932", "WINDOWS-31J"}) {
        EXPECT_TRUE(IsShiftJisName(name)) << name;
    }
    EXPECT_FALSE(IsShiftJisName("UTF-8"));
    EXPECT_FALSE(IsShiftJisName("EUC-JP"));
}

}  // namespace
}  // namespace kopa::tools
