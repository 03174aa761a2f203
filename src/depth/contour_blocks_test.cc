/*
 * Checks the composed text of a contour's passes against a plain reference that builds each block
 * from scratch. One ContourBlocks goes through a whole list of passes, so a pass filled into the
 * layout left by the one before must give the same bytes as a fresh one.
 */
#include "depth/contour_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace kopa {
namespace {

const std::vector<ContourBlocks::Line> kLines = {
    {"G01X20000Y0", true}, {"G03X20000Y10000I0J5000", false},
    {"G01X0Y10000", true}, {"G02X-12.5Y3.25I1.J0.", false},
    {"G01X0Y0", true},
};

// The blocks of a pass as the expansion wrote them one by one.
std::string BlocksOneByOne(const std::string& zWord, std::int32_t firstNumber, bool numbered,
                           const std::string& tail) {
    std::string text;
    std::int32_t number = firstNumber;
    for (const ContourBlocks::Line& line : kLines) {
        if (numbered) {
            char word[16];
            // At least four digits, so the word widens only from N10000 on.
            std::snprintf(word, sizeof word, "N%04d ", number);
            text += word;
            number += 2;
        }
        text += line.words + (line.straight ? zWord : "") + tail;
    }
    std::string dos;
    for (const char c : text) {
        // Done last, so a tail of two lines gets two CRs and the block ends count them.
        if (c == '\n') dos += '\r';
        dos += c;
    }
    return dos;
}

// Pass after pass, the Z words and the N words change width now and then, also within a pass.
TEST(ContourBlocks, EveryPassAsIfItsBlocksWerePutTogetherOneByOne) {
    struct Pass {
        const char* zWord;
        std::int32_t firstNumber;
    };
    // From 12 to 22 both widths stay and the slots are refilled; 992 carries through to 1000 in
    // place; 9994 runs to 10002, so its N words differ in width and the pass is laid out anew.
    const std::vector<Pass> passes = {
        {"Z-500", 2},       {"Z-1000", 12},      {"Z-1500", 22},    {"Z-1500", 96},
        {"Z-2000", 992},    {"Z-1.5", 9990},     {"Z-2.", 10000},   {"Z-2.", 10010},
        {"Z-10000", 99996}, {"Z-10500", 100006}, {"Z-10500", 9994}, {"Z0", 9996},
    };
    for (const bool numbered : {false, true}) {
        for (const std::string tail : {" F300\n", "\n", "", "M08\nM09\n"}) {
            // Made outside the pass loop: a new object for each pass would never reuse a layout.
            ContourBlocks blocks(kLines, tail, numbered);
            for (const Pass& pass : passes) {
                SCOPED_TRACE(std::string(pass.zWord) + " N" + std::to_string(pass.firstNumber) +
                             (numbered ? " numbered" : "") + " tail " + tail);
                const std::string expected =
                    BlocksOneByOne(pass.zWord, pass.firstNumber, numbered, tail);
                EXPECT_EQ(blocks.Compose(pass.zWord, pass.firstNumber), expected);
                // Stops the test here on a wrong count, since back() and the indexing below rely
                // on it.
                ASSERT_EQ(blocks.BlockEnds().size(), kLines.size());
                EXPECT_EQ(blocks.BlockEnds().back(), expected.size());
                // Each block ends where the next one begins.
                for (std::size_t block = 0; block + 1 < kLines.size(); ++block) {
                    const std::size_t end = blocks.BlockEnds()[block];
                    // Without numbers a block begins with its G code, and G01, G02 and G03 share
                    // G0.
                    EXPECT_EQ(expected.substr(end, numbered ? 1 : 2), numbered ? "N" : "G0");
                }
            }
        }
    }
}

}  // namespace
}  // namespace kopa
