#include "platform/dos_text_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/test_host.h"

namespace kopa::platform {
namespace {

TEST(DosTextWriter, NewlinesBecomeCrLfAndAFullDiskIsReported) {
    kopa::testing::TestHost host;
    auto writer = DosTextWriter::Create(host.Folder() + "/out.txt");
    writer->Write("G00\nM30\n");
    EXPECT_TRUE(writer->Close());
    EXPECT_EQ(host.Files().at("out.txt"), "G00\r\nM30\r\n");

    auto full = DosTextWriter::Create("/dev/full");
    ASSERT_TRUE(full);
    full->Write("G00\n");
    EXPECT_FALSE(full->Close());
}

// Texts of all lengths from 1 to 3000 bytes, some with line ends, about 600 KB in all.
std::vector<std::string> WriterTexts() {
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (std::size_t total = 0; total < 600000;) {
        std::string text(std::uniform_int_distribution<std::size_t>(1, 3000)(random),
                         static_cast<char>('a' + texts.size() % 26));
        if (texts.size() % 3 == 0) text.back() = '\n';
        total += text.size();
        texts.push_back(std::move(text));
    }
    return texts;
}

// Every third text goes through WritePieces, cut into three pieces.
std::vector<std::size_t> PieceEnds(const std::string& converted, std::size_t index) {
    if (index % 3 != 1) return {converted.size()};
    return {converted.size() / 3, converted.size() / 2, converted.size()};
}

bool WriteText(DosTextWriter& writer, const std::string& text, std::size_t index) {
    if (index % 3 != 1) return writer.Write(text);
    const std::string converted = WithDosLineEnds(text);
    const std::vector<std::size_t> ends = PieceEnds(converted, index);
    return writer.WritePieces(converted, ends) == ends.size();
}

// The file positions at which the writer sends its buffer: after the piece that fills 64 KB.
std::vector<rlim_t> SendPositions(const std::vector<std::string>& texts) {
    std::vector<rlim_t> positions;
    std::size_t position = 0;
    std::size_t buffered = 0;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const std::string converted = WithDosLineEnds(texts[index]);
        std::size_t start = 0;
        for (const std::size_t end : PieceEnds(converted, index)) {
            buffered += end - start;
            position += end - start;
            start = end;
            if (buffered >= 65536) {
                positions.push_back(position);
                buffered = 0;
            }
        }
    }
    return positions;
}

struct WriterOutcome {
    std::size_t firstFailedText;  // the number of texts when none failed
    std::string file;
    bool operator==(const WriterOutcome&) const = default;
};

// The texts written one by one, or in batches of about 200 KB, each made again from its first
// text when its write fails; the first text whose write reports the failure ends the run.
WriterOutcome WriteTexts(const std::string& path, const std::vector<std::string>& texts,
                         bool batches) {
    auto writer = DosTextWriter::Create(path);
    std::size_t index = 0;
    std::size_t failed = texts.size();
    while (index < texts.size() && failed == texts.size()) {
        if (batches && writer->BeginBatch()) {
            const std::size_t first = index;
            while (index < texts.size() && writer->BatchedBytes() < 200000) {
                EXPECT_TRUE(WriteText(*writer, texts[index], index));
                ++index;
            }
            if (writer->EndBatch()) continue;
            for (std::size_t again = first; again < index && failed == texts.size(); ++again) {
                if (!WriteText(*writer, texts[again], again)) failed = again;
            }
            continue;
        }
        if (!WriteText(*writer, texts[index], index)) failed = index;
        ++index;
    }
    writer->Close();
    return {failed, testing::ReadFile(path)};
}

// A file size limit, with the signal for it ignored: the file takes bytes up to the limit
// and no more, as a full disk does.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }

  private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};

TEST(DosTextWriter, ABatchFailsWhereItsWritesWouldHaveFailed) {
    kopa::testing::TestHost host;
    const std::vector<std::string> texts = WriterTexts();
    const std::string path = host.Folder() + "/out.nc";
    const WriterOutcome unlimited = WriteTexts(path, texts, true);
    EXPECT_EQ(unlimited, WriteTexts(path, texts, false));
    EXPECT_EQ(unlimited.firstFailedText, texts.size());
    // The limit anywhere, and on the bytes around the points where the buffer is sent.
    std::vector<rlim_t> limits = {0, 1, 4095, 65535, 65536, 65537, 131072, 199999, 200000, 333333};
    const std::vector<rlim_t> sendPositions = SendPositions(texts);
    for (const rlim_t position : sendPositions) {
        for (const rlim_t limit : {position - 1, position, position + 1}) limits.push_back(limit);
    }
    for (const rlim_t limit : limits) {
        SCOPED_TRACE(limit);
        const FileSizeLimit fileSizeLimit(limit);
        const WriterOutcome oneByOne = WriteTexts(path, texts, false);
        // Past the last send only the close meets the limit.
        if (limit < sendPositions.back()) {
            EXPECT_LT(oneByOne.firstFailedText, texts.size());
        }
        EXPECT_EQ(WriteTexts(path, texts, true), oneByOne);
    }
}

}  // namespace
}  // namespace kopa::platform
