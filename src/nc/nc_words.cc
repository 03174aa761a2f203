#include "nc/nc_words.h"

#include "driver/errors.h"
#include "exchange/numbers.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

namespace {

bool DecimalForm(const Run& run) { return run.options.decimalPoint != 0; }

// Integer-form words are thousandths: a float times 1000.0 is exact in double, and "%.0f"
// rounds an exact half to the even neighbour and keeps the sign of a value that rounds to 0.
void WriteIntegerWords(Run& run, platform::DosTextWriter& target, const std::string& words) {
    if (!target.Write(words)) FailWithError(run, kErrorFile);
}

}  // namespace

std::string FormatDecimal(float value) {
    std::string text = platform::FormatText("%.3f", static_cast<double>(value));
    const std::size_t size = text.size();
    if (size >= 3 && text.compare(size - 3, 3, "000") == 0) {
        text.resize(size - 3);
    } else if (size >= 2 && text.compare(size - 2, 2, "00") == 0) {
        text.resize(size - 2);
    } else if (size >= 1 && text[size - 1] == '0') {
        text.resize(size - 1);
    }
    return text;
}

void WriteNumbered(Run& run, std::string_view text) {
    platform::DosTextWriter& stream = NcStream(run);
    if (run.options.sequenceNumber != 0) {
        // At least four digits, zero-padded: N0002 ... N9998, N10000.
        stream.Write(platform::FormatText("N%04d ", run.options.sequenceNumber));
        run.options.sequenceNumber += 2;
    }
    stream.Write(text);
}

void WriteTextLines(Run& run, std::string_view text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            WriteNumbered(run, text.substr(start));  // the open last line, possibly empty
            return;
        }
        WriteNumbered(run, text.substr(start, newline + 1 - start));
        start = newline + 1;
        if (start == text.size()) return;
    }
}

void WriteXY(Run& run, platform::DosTextWriter& target, double x, double y) {
    const float absoluteX = NarrowToFloat(x);
    const float absoluteY = NarrowToFloat(y);
    float wordX = absoluteX;
    float wordY = absoluteY;
    if (run.options.incremental != 0) {
        wordX = absoluteX - run.state.lastAbsolute.x;
        wordY = absoluteY - run.state.lastAbsolute.y;
    }
    if (DecimalForm(run)) {
        target.Write("X" + FormatDecimal(wordX));
        target.Write("Y" + FormatDecimal(wordY));
    } else {
        WriteIntegerWords(run, target,
                          platform::FormatText("X%.0fY%.0f", wordX * 1000.0, wordY * 1000.0));
    }
    if (run.options.incremental != 0) {
        run.state.lastAbsolute.x = absoluteX;
        run.state.lastAbsolute.y = absoluteY;
    }
}

void WriteZ(Run& run, platform::DosTextWriter& target, double z) {
    const float word = NarrowToFloat(z);
    if (DecimalForm(run)) {
        target.Write("Z" + FormatDecimal(word));
    } else {
        WriteIntegerWords(run, target, platform::FormatText("Z%.0f", word * 1000.0));
    }
}

void WriteIJ(Run& run, platform::DosTextWriter& target, double i, double j) {
    const float wordI = NarrowToFloat(i);
    const float wordJ = NarrowToFloat(j);
    if (DecimalForm(run)) {
        target.Write("I" + FormatDecimal(wordI));
        target.Write("J" + FormatDecimal(wordJ));
    } else {
        WriteIntegerWords(run, target,
                          platform::FormatText("I%.0fJ%.0f", wordI * 1000.0, wordJ * 1000.0));
    }
}

}  // namespace kopa
