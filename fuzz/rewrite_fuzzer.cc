// The lathe and delimiter rewrite on a fuzzed intermediate file. The first byte chooses -G
// (bit 0), -D1 (bit 1) and -D2 (bit 2, over -D1); without any of them -G. The output must be
// the rewrite of the pieces a 400-byte line buffer reads, each line end written as CR LF.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos_text_reader.h"
#include "platform/dos_text_writer.h"
#include "rewrite/rewrite_output.h"

namespace {

// The pieces of at most 399 characters that reading the file gives: CR LF counts as one line
// end, a lone CR stays, and a NUL ends the text of its piece (the rest up to the line end or
// the limit is passed over), as a C string would.
std::vector<std::string> LinePieces(std::string_view bytes) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::string piece;
        std::size_t count = 0;
        bool stoppedAtNul = false;
        while (count < 399 && at < bytes.size()) {
            char byte = bytes[at++];
            if (byte == '\r' && at < bytes.size() && bytes[at] == '\n') {
                ++at;
                byte = '\n';
            }
            ++count;
            if (byte == '\0') stoppedAtNul = true;
            if (!stoppedAtNul) piece += byte;
            if (byte == '\n') break;
        }
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kopa::fuzzing;
    if (size == 0) return 0;
    EmptyScratchFolder();
    const std::string_view intermediate = AsText(data + 1, size - 1);
    WriteScratchFile("kopa_tmp.$$$", intermediate);

    kopa::RewriteRules rules;
    if ((data[0] & 4) != 0) {
        rules.delimiter = true;
        rules.delimiterText = ";\n";
    } else if ((data[0] & 2) != 0) {
        rules.delimiter = true;
        rules.delimiterText = ";";
    }
    rules.lathe = (data[0] & 1) != 0 || !rules.delimiter;
    {
        const auto input = kopa::platform::DosTextReader::Open("kopa_tmp.$$$");
        const auto output = kopa::platform::DosTextWriter::Create("out.nc");
        if (!input || !output) Fail("cannot open the files");
        kopa::RewriteOutput(*input, *output, rules);
        if (!output->Close()) Fail("the output file was not written");
    }

    bool arcPairToggle = false;
    std::string expected;
    for (const std::string& piece : LinePieces(intermediate)) {
        expected += kopa::RewriteLine(piece, rules, arcPairToggle);
    }
    if (ReadScratchFile("out.nc") != DosLines(expected)) {
        Fail("the output is not the rewrite of the pieces read");
    }
    return 0;
}
