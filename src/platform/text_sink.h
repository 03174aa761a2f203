// Where the program's text goes: a DOS text file, or memory in the tests.
#pragma once

#include <string_view>

namespace kopa::platform {

// A failed write stops nothing by itself: the sink remembers it, Write answers false from then
// on, and closing the file answers false too. A file buffers its bytes, so the failure of a
// full disk shows once a full buffer cannot be stored, some writes after the one that filled
// the disk.
//
// Which failures stop a run at once with error 22: those of the writers that look at the
// answer, and only they. These are the NC writer after the integer-form words (X/Y, Z and I/J
// in thousandths, the form without -J), wherever it writes them, and the depth expansion
// after each cutting block of a pass. Every other write (the words of -J, N words, the texts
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
};

}  // namespace kopa::platform
