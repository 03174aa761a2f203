// Where the program's text goes: a DOS text file, or memory in the tests.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kopa::platform {

// A failed write stops nothing by itself: the sink remembers it, Write answers false from then
// on, and closing the file answers false too. A file buffers its bytes, so the failure of a
// full disk shows once a full buffer cannot be stored, some writes after the one that filled
// the disk.
//
// Which failures stop a run at once with error 22: those of the writers that look at the
// answer, and only they. These are the NC writer after the integer-form words (X/Y, Z and I/J
// in thousandths, the form without -J), wherever it writes them, and after each cutting block
// of a depth pass (NcWriter::WriteBlocks). Every other write (the words of -J, N words, the texts
// of the machining information file, the marker lines of the intermediate file, the
// write-back) is found when its file is closed at the end of the run, again as error 22, with
// the console as it stands by then; after a break in the path, only the program's file is
// checked so. The README says the same for the user.
class TextSink {
  public:
    virtual ~TextSink() = default;
    // Writes the text, every newline as the sink stores line ends. False once any write has
    // failed.
    virtual bool Write(std::string_view text) = 0;

    // Writes text whose line ends are already as the sink stores them exactly as one Write
    // call per piece would: pieceEnds holds the end of every piece, the last one at the end of
    // the text. Returns the index of the first piece after which the sink had failed, which
    // is then the last piece written, or the number of pieces when none failed.
    virtual std::size_t WritePieces(std::string_view text, std::span<const std::size_t> pieceEnds) {
        std::size_t start = 0;
        for (std::size_t piece = 0; piece < pieceEnds.size(); ++piece) {
            if (!Write(text.substr(start, pieceEnds[piece] - start))) return piece;
            start = pieceEnds[piece];
        }
        return pieceEnds.size();
    }

    // Writes gathered into large ones, where the sink has them (a DOS text file, which tells
    // how they behave); elsewhere BeginBatch answers false and the caller writes as usual.
    virtual bool BeginBatch() { return false; }
    // True once the batch holds about as much as one write should take.
    virtual bool BatchFull() const { return true; }
    // False when the calls of the batch are to be made again.
    virtual bool EndBatch() { return true; }
    // Forgets the batch, for calls that are to be made again as they are.
    virtual void AbandonBatch() {}
};

}  // namespace kopa::platform
