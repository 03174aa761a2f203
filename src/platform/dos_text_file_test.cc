/*
 * Checks the reader, the writer and SameFileName against real files in the folder of a TestHost
 * that each test makes for itself. Reader tests put exact bytes there and compare the pieces that
 * come back, mostly through ReadAll. The writer test closes the file before it compares what is on
 * disk. The name test builds links and works from inside the folder, so it changes the current
 * folder of the process and has to put it back.
 */
#include "platform/dos_text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/console.h"
#include "support/test_host.h"

namespace kopa::platform {
namespace {

std::vector<std::string> ReadAll(const std::string& path) {
    std::vector<std::string> pieces;
    auto reader = DosTextReader::Open(path);
    for (std::string line; reader->ReadLine(line);) pieces.push_back(line);
    return pieces;
}

TEST(DosTextReader, LinesComeInPiecesOf399Characters) {
    kopa::testing::TestHost host;
    // A line end counts as one of the 399 characters: 500 a's split into 399 and 101 plus newline,
    // 399 b's leave their newline to a piece of its own, and 398 c's just have room for it.
    host.WriteFile("long.txt", std::string(500, 'a') + "\r\n" + std::string(399, 'b') + "\r\n" +
                                   std::string(398, 'c') + "\r\n");
    const std::vector<std::string> pieces = ReadAll(host.Folder() + "/long.txt");
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0], std::string(399, 'a'));
    EXPECT_EQ(pieces[1], std::string(101, 'a') + "\n");
    EXPECT_EQ(pieces[2], std::string(399, 'b'));
    EXPECT_EQ(pieces[3], "\n");
    EXPECT_EQ(pieces[4], std::string(398, 'c') + "\n");
}

TEST(DosTextReader, OnlyACarriageReturnBeforeALineFeedBelongsToTheLineEnd) {
    kopa::testing::TestHost host;
    host.WriteFile("cr.txt", std::string("a\rb\r\nc\nd\r", 10));
    EXPECT_EQ(ReadAll(host.Folder() + "/cr.txt"),
              (std::vector<std::string>{"a\rb\n", "c\n", "d\r"}));
}

TEST(DosTextReader, ANulByteEndsTheTextOfItsPiece) {
    kopa::testing::TestHost host;
    // The length is given because a plain C string would end at the NUL. The rest of that line, cd
    // and its newline, is read but dropped, so the next piece starts at ef.
    host.WriteFile("nul.txt", std::string("ab\0cd\nef\n", 9));
    EXPECT_EQ(ReadAll(host.Folder() + "/nul.txt"), (std::vector<std::string>{"ab", "ef\n"}));
}

TEST(DosTextReader, AFolderDoesNotOpenAsAFile) {
    kopa::testing::TestHost host;
    EXPECT_EQ(DosTextReader::Open(host.Folder()), nullptr);
}

TEST(DosTextReader, PositionsCanBeRememberedAndReturnedTo) {
    kopa::testing::TestHost host;
    host.WriteFile("pos.txt", "one\r\ntwo\r\n");
    auto reader = DosTextReader::Open(host.Folder() + "/pos.txt");
    std::string line;
    reader->ReadLine(line);
    const auto position = reader->Tell();
    ASSERT_TRUE(position);
    reader->ReadLine(line);
    ASSERT_TRUE(reader->Seek(*position));
    reader->ReadLine(line);
    EXPECT_EQ(line, "two\n");
    ASSERT_TRUE(reader->Rewind());
    reader->ReadLine(line);
    EXPECT_EQ(line, "one\n");
}

TEST(DosTextWriter, NewlinesBecomeCrLfAndAFullDiskIsReported) {
    kopa::testing::TestHost host;
    auto writer = DosTextWriter::Create(host.Folder() + "/out.txt");
    writer->Write("G00\nM30\n");
    // So short a text still waits in the writer's buffer; only Close brings it to the disk.
    EXPECT_TRUE(writer->Close());
    EXPECT_EQ(host.Files().at("out.txt"), "G00\r\nM30\r\n");

    auto full = DosTextWriter::Create("/dev/full");
    ASSERT_TRUE(full);
    // /dev/full opens but refuses each write. These few bytes only reach the buffer, so the loss
    // first shows in Close.
    full->Write("G00\n");
    EXPECT_FALSE(full->Close());
}

TEST(SameFileName, EveryFormOfANameMeetsTheFileItNames) {
    kopa::testing::TestHost host;
    host.WriteFile("alt.cfg", "KOPA\r\n");
    // Holds the same bytes as alt.cfg, so equal content alone must not make two names the same.
    host.WriteFile("other.cfg", "KOPA\r\n");
    std::filesystem::create_directory(host.Folder() + "/sub");
    // A relative link target counts from the link's own folder, so both links stay inside the
    // host's folder.
    std::filesystem::create_symlink("alt.cfg", host.Folder() + "/link.cfg");
    std::filesystem::create_symlink(".", host.Folder() + "/here");
    std::filesystem::create_hard_link(host.Folder() + "/alt.cfg", host.Folder() + "/hard.cfg");
    const std::string previous = CurrentFolder();
    ASSERT_TRUE(ChangeCurrentFolder(host.Folder()));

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
        // EXPECT rather than ASSERT: a failing case must not leave the test before the current
        // folder is restored below.
        EXPECT_EQ(SameFileName(c.name, "alt.cfg"), c.same);
        EXPECT_EQ(SameFileName("alt.cfg", c.name), c.same);
        EXPECT_EQ(SameFileName(c.name, absolute), c.same);
    }
    // Two names of which neither exists compare by their spelling alone.
    EXPECT_TRUE(SameFileName("NEW.NC", "./new.nc"));
    EXPECT_FALSE(SameFileName("new.nc", "new2.nc"));
    ASSERT_TRUE(ChangeCurrentFolder(previous));
}

}  // namespace
}  // namespace kopa::platform
