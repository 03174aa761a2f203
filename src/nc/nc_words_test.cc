#include "nc/nc_words.h"

#include <gtest/gtest.h>

#include "support/run_fixture.h"

namespace kopa {
namespace {

using testing::RunFixture;

TEST(FormatDecimal, ThreeDecimalsWithoutTrailingZerosAndWithThePoint) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1.0f, "1."},
        {0.0f, "0."},
        {1.5f, "1.5"},
        {1.25f, "1.25"},
        {1.234f, "1.234"},
        {100.0f, "100."},
        {-2.5f, "-2.5"},
        {0.0625f, "0.062"},
        {-0.0001f, "-0."},
        {0.0005f, "0.001"},
        {0.9999f, "1."},
        {-3.0f, "-3."},
        {3.4028235e38f, "340282346638528859811704183484516925440."},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDecimal(c.value), c.text) << c.value;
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
        RunFixture fixture;
        kopa::Run& run = fixture.run();
        run.options.incremental = c.incremental;
        run.options.decimalPoint = c.decimal;
        run.state.lastAbsolute = Point{10.0f, 0.0f};
        WriteXY(run, *run.files.output, c.x, c.y);
        EXPECT_EQ(fixture.OutputText(), c.expected) << c.name;
        if (c.incremental) {
            EXPECT_EQ(run.state.lastAbsolute.x, static_cast<float>(c.x)) << c.name;
            EXPECT_EQ(run.state.lastAbsolute.y, static_cast<float>(c.y)) << c.name;
        }
    }
}

TEST(WriteXY, IncrementalWordsOfThePointJustWrittenAreZero) {
    RunFixture fixture;
    kopa::Run& run = fixture.run();
    run.options.incremental = 1;
    WriteXY(run, *run.files.output, 5, 7);
    WriteXY(run, *run.files.output, 5, 7);
    EXPECT_EQ(fixture.OutputText(), "X5000Y7000X0Y0");
}

TEST(WriteIJAndZ, NeverIncremental) {
    RunFixture fixture;
    kopa::Run& run = fixture.run();
    run.options.incremental = 1;
    run.state.lastAbsolute = Point{3.0f, 3.0f};
    WriteIJ(run, *run.files.output, 0, 10);
    WriteZ(run, *run.files.output, -1.25);
    run.options.decimalPoint = 1;
    WriteIJ(run, *run.files.output, 0, 10);
    WriteZ(run, *run.files.output, -1.25);
    EXPECT_EQ(fixture.OutputText(), "I0J10000Z-1250I0.J10.Z-1.25");
}

TEST(WriteTextLines, EveryLineGetsItsNWordAndTheLastMayStayOpen) {
    RunFixture fixture;
    kopa::Run& run = fixture.run();
    run.options.sequenceNumber = 2;
    WriteTextLines(run, "%\nO0001\nG00");
    EXPECT_EQ(run.options.sequenceNumber, 8);
    WriteNumbered(run, "G90");
    WriteTextLines(run, "");
    WriteXY(run, *run.files.output, 0, 0);
    WriteTextLines(run, "\n");
    EXPECT_EQ(fixture.OutputText(), "N0002 %\nN0004 O0001\nN0006 G00N0008 G90N0010 X0Y0N0012 \n");
}

TEST(WriteNumbered, NWordsHaveAtLeastFourDigitsAndKeepCountingPast32766) {
    RunFixture fixture;
    kopa::Run& run = fixture.run();
    run.options.sequenceNumber = 9998;
    WriteNumbered(run, "A");
    WriteNumbered(run, "B");
    run.options.sequenceNumber = 32766;
    WriteNumbered(run, "C");
    WriteNumbered(run, "D");
    EXPECT_EQ(fixture.OutputText(), "N9998 AN10000 BN32766 CN32768 D");
}

TEST(WriteXY, AFailedWriteIsErrorTwentyTwo) {
    RunFixture fixture;
    kopa::Run& run = fixture.run();
    run.files.output = platform::DosTextWriter::Create("/dev/full");
    ASSERT_TRUE(run.files.output);
    // The first words may sit in the buffer; the failure shows once it is flushed.
    const int status = testing::StopStatusOf([&] {
        for (int i = 0; i < 100000; ++i) WriteXY(run, *run.files.output, 1, 1);
    });
    EXPECT_EQ(status, 22);
}

}  // namespace
}  // namespace kopa
