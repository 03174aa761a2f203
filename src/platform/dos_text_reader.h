// DOS text files read as lines: CR LF on disk, one newline inside the program.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kopa::platform {

// A line is read in pieces of at most this many characters, as a 400-byte line buffer holds.
inline constexpr std::size_t kLinePieceLimit = 399;

using FilePosition = long long;

class DosTextReader {
  public:
    // Returns nullptr when the file cannot be opened for reading.
    static std::unique_ptr<DosTextReader> Open(const std::string& name);
    // Reads the bytes as Open reads a file that holds them.
    static std::unique_ptr<DosTextReader> OfBytes(std::string bytes);
    ~DosTextReader();
    DosTextReader(const DosTextReader&) = delete;
    DosTextReader& operator=(const DosTextReader&) = delete;

    // Reads the next piece of a line: at most kLinePieceLimit characters, ending with its newline
    // when the line ended within them. A carriage return before a line feed is dropped. The piece
    // stops at a NUL byte, as a C string would. Returns false at the end of the file.
    bool ReadLine(std::string& line);
    // The same piece without copying where it can: the view stays valid until the next read;
    // storage holds the piece when it had to be put together.
    bool ReadLine(std::string_view& line, std::string& storage);

    bool Rewind();
    // Where the next read begins; the reader counts it itself, so it cannot fail.
    FilePosition Tell() const { return bufferStart_ + static_cast<FilePosition>(index_); }
    bool Seek(FilePosition position);

  private:
    explicit DosTextReader(std::FILE* file);
    // Fills the buffer with the bytes that follow it in the file; false at the end.
    bool Fill();

    std::FILE* file_;  // nullptr: the buffer holds every byte
    // Our own buffer: a pass over a contour returns to a position that usually still lies
    // in it, so reading a contour again costs no system call.
    std::string buffer_;
    FilePosition bufferStart_ = 0;  // file position of buffer_[0]
    std::size_t index_ = 0;         // next byte to read in buffer_
};

}  // namespace kopa::platform
