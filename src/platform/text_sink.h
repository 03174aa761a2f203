// Where the program's text goes: a DOS text file, or memory in the tests.
#pragma once

#include <string_view>

namespace kopa::platform {

// A failed write stops nothing by itself: the sink remembers it, Write answers false from then
// on, and closing the file answers false too. A file buffers its bytes, so the failure of a
// full disk shows once a buffer is flushed, usually several writes after the one that could
// not be stored.
//
// Which failures stop a run at once with error 22: the writers that look at the answer, and
// only they. Those are the NC writer after the integer-form words (X/Y, Z and I/J in
// thousandths, the form without -J) and the depth expansion after each cutting block of a
// pass. All other writes (the words of -J, N words, texts from the machining information file,
// the marker lines of the intermediate file, the write-back) are found when the file is
// closed at the end of the run, again as error 22, with the console as it stands by then.
class TextSink {
  public:
    // Writes the text, every newline as the sink stores line ends. False once any write has
    // failed.
    virtual bool Write(std::string_view text) = 0;

  protected:
    ~TextSink() = default;
};

}  // namespace kopa::platform
