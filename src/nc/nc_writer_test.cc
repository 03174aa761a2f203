/*
 * Runs NcWriter against sinks that keep the program in memory and compares the text, the next
 * sequence number and the last absolute point with expected values. The writer carries its
 * sequence number and, in incremental mode, its last point from call to call, so the order of
 * calls within a test decides the words. The later part supplies a sink with batches and a simple
 * pass sequence, which together drive WritePasses through taken, refused and abandoned batches.
 */
#include "nc/nc_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/memory_sink.h"
#include "support/run_fixture.h"

namespace kopa {
namespace {

using testing::MemorySink;

// A writer whose program stays in memory; the reports of its stops go to a console of its own.
struct WriterUnderTest {
    // The writer keeps references to the sink and the console, so both are declared before it:
    // they are built first and destroyed last.
    explicit WriterUnderTest(const NcSettings& settings) : nc(program, console, settings) {}
    MemorySink program;
    platform::CapturingConsole console;
    NcWriter nc;
};

NcSettings Settings(bool incremental, bool decimal, std::int32_t firstSequenceNumber = 0) {
    NcSettings settings;
    settings.incremental = incremental;
    settings.numberForm = decimal ? NumberForm::DecimalPoint : NumberForm::Thousandths;
    settings.firstSequenceNumber = firstSequenceNumber;
    return settings;
}

// Makes (x, y) the last absolute point the writer wrote, without words in its program.
void HaveWritten(NcWriter& nc, double x, double y) {
    // WriteXY updates the last point whichever sink it is given, but only in incremental mode; in
    // absolute mode the call leaves the writer's state as it was.
    MemorySink elsewhere;
    nc.WriteXY(elsewhere, x, y);
}

struct WordCase {
    const char* name;
    bool incremental;
    bool decimal;
    double x, y;
    const char* expected;
};

TEST(WriteXY, IntegerThousandthsOrDecimalAbsoluteOrIncremental) {
    const WordCase cases[] = {
        {"absolute", false, false, 12.5, -3, "X12500Y-3000"},
        {"decimal", false, true, 12.5, -3, "X12.5Y-3."},
        {"incremental", true, false, 12.5, -3, "X2500Y-3000"},
        {"incremental decimal", true, true, 12.5, -3, "X2.5Y-3."},
        {"tie to even", false, false, 0.0625, 0.0625, "X62Y62"},
        {"tie to even decimal", false, true, 0.0625, 0.0625, "X0.062Y0.062"},
        {"sign of a value rounding to zero", false, false, -0.0001, 0, "X-0Y0"},
        {"sign in decimal form", false, true, -0.0001, 0, "X-0.Y0."},
    };
    for (const WordCase& c : cases) {
        WriterUnderTest writer(Settings(c.incremental, c.decimal));
        // The incremental cases measure from (10, 0): X is 12.5 - 10 = 2.5, hence X2500, while Y
        // stays -3000 because 0 is subtracted.
        HaveWritten(writer.nc, 10, 0);
        writer.nc.WriteXY(writer.program, c.x, c.y);
        EXPECT_EQ(writer.program.Text(), c.expected) << c.name;
        if (c.incremental) {
            EXPECT_EQ(writer.nc.LastAbsolute().x, static_cast<float>(c.x)) << c.name;
            EXPECT_EQ(writer.nc.LastAbsolute().y, static_cast<float>(c.y)) << c.name;
        }
    }
}

TEST(WriteXY, IncrementalWordsOfThePointJustWrittenAreZero) {
    WriterUnderTest writer(Settings(true, false));
    writer.nc.WriteXY(writer.program, 5, 7);
    writer.nc.WriteXY(writer.program, 5, 7);
    EXPECT_EQ(writer.program.Text(), "X5000Y7000X0Y0");
}

TEST(WriteIJAndZ, NeverIncremental) {
    MemorySink program;
    platform::CapturingConsole console;
    for (const bool decimal : {false, true}) {
        NcWriter nc(program, console, Settings(true, decimal));
        // With (3, 3) as the last point, an incremental pair would read I-3000J7000 instead of
        // I0J10000.
        HaveWritten(nc, 3, 3);
        nc.WriteIJ(program, 0, 10);
        nc.WriteZ(program, -1.25);
    }
    EXPECT_EQ(program.Text(), "I0J10000Z-1250I0.J10.Z-1.25");
}

TEST(WriteTextLines, EveryLineGetsItsNWordAndTheLastMayStayOpen) {
    WriterUnderTest writer(Settings(false, false, 2));
    NcWriter& nc = writer.nc;
    // The three lines take N0002, N0004 and N0006, which leaves 8 as the next number. The last has
    // no line end, so the G90 block lands on the same line with an N word of its own.
    nc.WriteTextLines("%\nO0001\nG00");
    EXPECT_EQ(nc.NextSequenceNumber(), 8);
    nc.WriteNumbered("G90");
    // An empty text still counts as one open line and uses up N0010; a text ending in a line feed
    // gets no extra N word after it.
    nc.WriteTextLines("");
    nc.WriteXY(writer.program, 0, 0);
    nc.WriteTextLines("\n");
    EXPECT_EQ(writer.program.Text(), "N0002 %\nN0004 O0001\nN0006 G00N0008 G90N0010 X0Y0N0012 \n");
}

TEST(WriteNumbered, NWordsHaveAtLeastFourDigitsAndKeepCountingPast32766) {
    MemorySink program;
    platform::CapturingConsole console;
    NcWriter fromN9998(program, console, Settings(false, false, 9998));
    fromN9998.WriteNumbered("A");
    fromN9998.WriteNumbered("B");
    NcWriter fromN32766(program, console, Settings(false, false, 32766));
    fromN32766.WriteNumbered("C");
    fromN32766.WriteNumbered("D");
    EXPECT_EQ(program.Text(), "N9998 AN10000 BN32766 CN32768 D");
}

TEST(WriteXY, AFailedWriteIsErrorTwentyTwo) {
    testing::FullSink full;
    platform::CapturingConsole console;
    NcWriter nc(full, console, Settings(false, false));
    EXPECT_EQ(testing::StopStatusOf([&] { nc.WriteXY(full, 1, 1); }), 22);
}

// A sink with batches, as a file has them: a batch's text reaches the program only when the
// batch ends, and the first refusals batches are not taken (a disk that was full for a while).
class BatchingSink final : public platform::TextSink {
  public:
    BatchingSink(bool batches, std::size_t fullAt, int refusals)
        : batches_(batches), fullAt_(fullAt), refusals_(refusals) {}
    bool Write(std::string_view text) override {
        (inBatch_ ? held_ : text_).append(text);
        return true;
    }
    bool BeginBatch() override {
        inBatch_ = batches_;
        return batches_;
    }
    // WritePasses asks before adding a pass, so the held text may exceed the limit: blocks of 9
    // bytes against a limit of 16 give 9, then 18, and the batch closes after two.
    bool BatchFull() const override { return held_.size() >= fullAt_; }
    bool EndBatch() override {
        inBatch_ = false;
        const bool taken = refusals_ == 0;
        if (taken) text_ += held_;
        // A refused batch uses up one refusal and its text is dropped; the passes written again
        // come outside a batch and go straight to the program.
        refusals_ -= taken ? 0 : 1;
        held_.clear();
        return taken;
    }
    void AbandonBatch() override {
        inBatch_ = false;
        held_.clear();
    }
    const std::string& Text() const { return text_; }

  private:
    const bool batches_;
    const std::size_t fullAt_;
    int refusals_;
    bool inBatch_ = false;
    std::string text_;
    std::string held_;
};

// Passes of one numbered block each; the pass's number is its progress mark. Each pass checks
// that it comes in its turn, so a batch written again must start from where it began.
class CountedPasses final : public PassSequence {
  public:
    CountedPasses(NcWriter& nc, platform::Console& console, int unfitPass, int unreturnedPass)
        : nc_(nc), console_(console), unfitPass_(unfitPass), unreturnedPass_(unreturnedPass) {}
    bool WordsFit(int pass) const override { return pass != unfitPass_; }
    bool Write(int pass, std::string* heldProgress) override {
        EXPECT_EQ(pass, nextPass_) << "a pass out of its turn";
        // Fails before anything is written or the turn moves on, and only in a batch, so the same
        // pass succeeds when it is made again without held progress.
        if (heldProgress != nullptr && pass == unreturnedPass_) return false;
        nextPass_ = pass + 1;
        const std::string mark = std::to_string(pass);
        std::string block = "P";
        block += mark;
        block += '\n';
        nc_.WriteNumbered(block);
        // Held marks reach the console only once the batch is taken; otherwise they are lost with
        // it, and the repeated passes write their marks directly.
        if (heldProgress != nullptr) {
            *heldProgress += mark;
        } else {
            console_.Write(mark);
        }
        return true;
    }
    void RememberBatchStart() override { batchStart_ = nextPass_; }
    void ReturnToBatchStart() override { nextPass_ = batchStart_; }

  private:
    NcWriter& nc_;
    platform::Console& console_;
    const int unfitPass_;
    const int unreturnedPass_;
    int nextPass_ = 1;
    int batchStart_ = 0;
};

// However the passes reach the sink, the program and the console are those of the passes
// written one by one.
TEST(WritePasses, BatchesGiveTheProgramAndProgressOfSinglePasses) {
    // At 16 bytes the five passes form batches 1-2, 3-4 and 5, so three refusals hit all of them.
    // An unfit pass 3 closes the batch of 1-2, leaves the next batch empty and is written alone; 4
    // and 5 then share one. When pass 4 fails to return, 1 to 3 are abandoned with it, 1 to 4 are
    // written singly and 5 gets a new batch.
    const struct {
        const char* name;
        bool batches;
        std::size_t fullAt;  // bytes of a full batch
        int refusals;
        int unfitPass;       // 0: every pass fits
        int unreturnedPass;  // in a batch its return fails; 0: none
    } cases[] = {
        {"a sink without batches", false, 1000, 0, 0, 0},
        {"one batch", true, 1000, 0, 0, 0},
        {"batches of two passes", true, 16, 0, 0, 0},
        {"a refused batch written again", true, 16, 1, 0, 0},
        {"every batch refused once", true, 16, 3, 0, 0},
        {"a pass whose words do not fit, on its own", true, 1000, 0, 3, 0},
        {"the first pass does not fit", true, 1000, 0, 1, 0},
        {"a return that fails in a batch, made again", true, 1000, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatchingSink program(c.batches, c.fullAt, c.refusals);
        platform::CapturingConsole console;
        // Numbering is on so that a repeated batch shows whether the sequence number was set back:
        // without that, pass 1 would not be N0002 again.
        NcWriter nc(program, console, Settings(false, false, 2));
        CountedPasses passes(nc, console, c.unfitPass, c.unreturnedPass);
        nc.WritePasses(passes, 5);
        EXPECT_EQ(program.Text(), "N0002 P1\nN0004 P2\nN0006 P3\nN0008 P4\nN0010 P5\n");
        EXPECT_EQ(console.Bytes(), "12345");
        EXPECT_EQ(nc.NextSequenceNumber(), 12);
    }
}

}  // namespace
}  // namespace kopa
