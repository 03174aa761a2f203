/*
 * Checks the writer's output as exact text, with a MemorySink in place of the NC stream. The cases
 * cover both number forms, absolute and incremental words, N word counting and a sink that refuses
 * to write. Where an earlier position matters, HaveWritten sends a first point to another sink,
 * which moves the writer's state without adding to the text under test.
 */
#include "nc/nc_writer.h"

#include <gtest/gtest.h>

#include "support/memory_sink.h"
#include "support/run_fixture.h"

namespace kopa {
namespace {

using testing::MemorySink;

// A writer whose program stays in memory; the reports of its stops go to a console of its own.
struct WriterUnderTest {
    // nc binds references to program and console, so these two must be declared before it to be
    // built first and destroyed last.
    explicit WriterUnderTest(const NcSettings& settings) : nc(program, console, settings) {}
    MemorySink program;
    platform::CapturingConsole console;
    NcWriter nc;
};

// The default sequence number 0 leaves N words out.
NcSettings Settings(bool incremental, bool decimal, std::int32_t firstSequenceNumber = 0) {
    NcSettings settings;
    settings.incremental = incremental;
    settings.numberForm = decimal ? NumberForm::DecimalPoint : NumberForm::Thousandths;
    settings.firstSequenceNumber = firstSequenceNumber;
    return settings;
}

// Makes (x, y) the last absolute point the writer wrote, without words in its program.
void HaveWritten(NcWriter& nc, double x, double y) {
    // The last absolute point belongs to the writer, not to the sink, so this throwaway sink is
    // enough to set it.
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
        // Starting from (10, 0), an incremental move to X 12.5 gives 2.5, while the absolute cases
        // must ignore this point.
        HaveWritten(writer.nc, 10, 0);
        writer.nc.WriteXY(writer.program, c.x, c.y);
        EXPECT_EQ(writer.program.Text(), c.expected) << c.name;
        if (c.incremental) {
            // The writer has to remember the target point itself, not the difference it wrote.
            EXPECT_EQ(writer.nc.LastAbsolute().x, static_cast<float>(c.x)) << c.name;
            EXPECT_EQ(writer.nc.LastAbsolute().y, static_cast<float>(c.y)) << c.name;
        }
    }
}

TEST(WriteXY, IncrementalWordsOfThePointJustWrittenAreZero) {
    WriterUnderTest writer(Settings(true, false));
    writer.nc.WriteXY(writer.program, 5, 7);
    writer.nc.WriteXY(writer.program, 5, 7);
    // The first pair is measured from the initial point (0, 0), so it equals the absolute words.
    EXPECT_EQ(writer.program.Text(), "X5000Y7000X0Y0");
}

TEST(WriteIJAndZ, NeverIncremental) {
    MemorySink program;
    platform::CapturingConsole console;
    // Both writers append to the same program, so the expected text holds the thousandths first
    // and the decimal form after it.
    for (const bool decimal : {false, true}) {
        NcWriter nc(program, console, Settings(true, decimal));
        HaveWritten(nc, 3, 3);
        nc.WriteIJ(program, 0, 10);
        nc.WriteZ(program, -1.25);
    }
    EXPECT_EQ(program.Text(), "I0J10000Z-1250I0.J10.Z-1.25");
}

TEST(WriteTextLines, EveryLineGetsItsNWordAndTheLastMayStayOpen) {
    WriterUnderTest writer(Settings(false, false, 2));
    NcWriter& nc = writer.nc;
    nc.WriteTextLines("%\nO0001\nG00");
    // Three lines used N0002, N0004 and N0006, the open last line included.
    EXPECT_EQ(nc.NextSequenceNumber(), 8);
    nc.WriteNumbered("G90");
    // An empty text still counts as one open line: it writes N0010 alone, and the X and Y words
    // continue that line.
    nc.WriteTextLines("");
    nc.WriteXY(writer.program, 0, 0);
    nc.WriteTextLines("\n");
    EXPECT_EQ(writer.program.Text(), "N0002 %\nN0004 O0001\nN0006 G00N0008 G90N0010 X0Y0N0012 \n");
}

TEST(WriteNumbered, NWordsHaveAtLeastFourDigitsAndKeepCountingPast32766) {
    MemorySink program;
    platform::CapturingConsole console;
    // 9998 + 2 = 10000 takes a fifth digit instead of being cut to four.
    NcWriter fromN9998(program, console, Settings(false, false, 9998));
    fromN9998.WriteNumbered("A");
    fromN9998.WriteNumbered("B");
    // 32766 + 2 = 32768 no longer fits a signed 16-bit number, so a narrower counter would turn
    // negative here.
    NcWriter fromN32766(program, console, Settings(false, false, 32766));
    fromN32766.WriteNumbered("C");
    fromN32766.WriteNumbered("D");
    EXPECT_EQ(program.Text(), "N9998 AN10000 BN32766 CN32768 D");
}

TEST(WriteXY, AFailedWriteIsErrorTwentyTwo) {
    testing::FullSink full;
    platform::CapturingConsole console;
    // The thousandths form is used because its writes are the checked ones.
    NcWriter nc(full, console, Settings(false, false));
    EXPECT_EQ(testing::StopStatusOf([&] { nc.WriteXY(full, 1, 1); }), 22);
}

}  // namespace
}  // namespace kopa
