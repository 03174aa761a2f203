/*
 * Checks how DosTextReader cuts a file into pieces and returns to a remembered position. The tests
 * of pieces go through ReadAll, which reads the same bytes once from the file and once from memory
 * and expects equal results. The test of positions drives one reader itself, because the order of
 * its reads and seeks matters.
 */
#include "platform/dos_text_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace kopa::platform {
namespace {

std::vector<std::string> Pieces(DosTextReader& reader) {
    std::vector<std::string> pieces;
    for (std::string line; reader.ReadLine(line);) pieces.push_back(line);
    return pieces;
}

// The pieces of the file, which its bytes held in memory give too.
std::vector<std::string> ReadAll(const std::string& path) {
    const std::vector<std::string> pieces = Pieces(*DosTextReader::Open(path));
    std::ifstream file(path, std::ios::binary);
    // Binary mode and the stream buffer iterators keep each CR, LF and blank, so OfBytes gets
    // exactly what is on disk.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(Pieces(*DosTextReader::OfBytes(bytes)), pieces) << path;
    return pieces;
}

TEST(DosTextReader, LinesComeInPiecesOf399Characters) {
    kopa::testing::TestHost host;
    host.WriteFile("long.txt", std::string(500, 'a') + "\r\n" + std::string(399, 'b') + "\r\n" +
                                   std::string(398, 'c') + "\r\n");
    const std::vector<std::string> pieces = ReadAll(host.Folder() + "/long.txt");
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0], std::string(399, 'a'));
    EXPECT_EQ(pieces[1], std::string(101, 'a') + "\n");
    EXPECT_EQ(pieces[2], std::string(399, 'b'));
    EXPECT_EQ(pieces[3], "\n");
    // With 398 c's and the CR the window of 399 bytes is full before the LF, so the byte loop
    // reads this piece and counts CR LF as its 399th character.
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
    // This is 5, not 4: positions count bytes on disk, including the CR that the piece lacks.
    const FilePosition position = reader->Tell();
    reader->ReadLine(line);
    // All ten bytes are still in the buffer, so this only moves the index.
    ASSERT_TRUE(reader->Seek(position));
    reader->ReadLine(line);
    EXPECT_EQ(line, "two\n");
    ASSERT_TRUE(reader->Rewind());
    reader->ReadLine(line);
    EXPECT_EQ(line, "one\n");
}

}  // namespace
}  // namespace kopa::platform
