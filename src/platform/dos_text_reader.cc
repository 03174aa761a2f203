#include "platform/dos_text_reader.h"

#include <cstring>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace kopa::platform {

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

bool IsFolder(const std::string& name) {
#ifdef _WIN32
    // The ANSI call takes the name in the system code page, as fopen does.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    std::error_code error;
    return std::filesystem::is_directory(name, error);
#endif
}

}  // namespace

std::unique_ptr<DosTextReader> DosTextReader::Open(const std::string& name) {
    // A folder opens for reading on some systems, and would read as an empty file.
    if (IsFolder(name)) return nullptr;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<DosTextReader>(new DosTextReader(file));
}

std::unique_ptr<DosTextReader> DosTextReader::OfBytes(std::string bytes) {
    std::unique_ptr<DosTextReader> reader(new DosTextReader(nullptr));
    reader->buffer_ = std::move(bytes);
    return reader;
}

DosTextReader::DosTextReader(std::FILE* file) : file_(file) { buffer_.reserve(kBufferBytes); }

DosTextReader::~DosTextReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool DosTextReader::Fill() {
    if (file_ == nullptr) return false;
    bufferStart_ += static_cast<FilePosition>(buffer_.size());
    buffer_.resize(kBufferBytes);
    const std::size_t got = std::fread(buffer_.data(), 1, kBufferBytes, file_);
    buffer_.resize(got);
    index_ = 0;
    return got > 0;
}

bool DosTextReader::ReadLine(std::string& line) {
    std::string_view piece;
    if (!ReadLine(piece, line)) {
        line.clear();
        return false;
    }
    if (piece.data() != line.data()) line.assign(piece);
    return true;
}

bool DosTextReader::ReadLine(std::string_view& line, std::string& storage) {
    // The common case: a whole line of ordinary bytes ending in CR LF or LF in the buffer.
    const std::size_t available = buffer_.size() - index_;
    const char* start = buffer_.data() + index_;
    const std::size_t window = available < kLinePieceLimit ? available : kLinePieceLimit;
    if (const void* found = window > 0 ? std::memchr(start, '\n', window) : nullptr) {
        const std::size_t length =
            static_cast<std::size_t>(static_cast<const char*>(found) - start);
        std::size_t textLength = length;
        if (textLength > 0 && start[textLength - 1] == '\r') --textLength;
        if (std::memchr(start, '\r', textLength) == nullptr &&
            std::memchr(start, '\0', textLength) == nullptr) {
            index_ += length + 1;
            if (textLength == length) {
                line = std::string_view(start, length + 1);  // the line with its LF, in place
            } else {
                storage.assign(start, textLength);
                storage.push_back('\n');
                line = storage;
            }
            return true;
        }
    }
    storage.clear();
    std::size_t count = 0;
    bool stoppedAtNul = false;  // a NUL byte ends the text of the piece, as in a C string
    bool readAny = false;
    while (count < kLinePieceLimit) {
        if (index_ == buffer_.size() && !Fill()) break;
        char byte = buffer_[index_++];
        readAny = true;
        if (byte == '\r') {
            if (index_ == buffer_.size()) Fill();  // index_ stays 0: the CR is not needed again
            if (index_ < buffer_.size() && buffer_[index_] == '\n') {
                ++index_;
                byte = '\n';
            }
        }
        ++count;
        if (byte == '\0') stoppedAtNul = true;
        if (!stoppedAtNul) storage.push_back(byte);
        if (byte == '\n') break;
    }
    line = storage;
    return readAny;
}

bool DosTextReader::Rewind() { return Seek(0); }

bool DosTextReader::Seek(FilePosition position) {
    const FilePosition bufferEnd = bufferStart_ + static_cast<FilePosition>(buffer_.size());
    if (position >= bufferStart_ && position <= bufferEnd) {
        index_ = static_cast<std::size_t>(position - bufferStart_);
        return true;
    }
    if (file_ == nullptr) return false;
#ifdef _WIN32
    // long has 32 bits there; the 64-bit call keeps positions past 2 GB right.
    if (_fseeki64(file_, position, SEEK_SET) != 0) return false;
#else
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return false;
#endif
    bufferStart_ = position;
    buffer_.clear();
    index_ = 0;
    return true;
}

}  // namespace kopa::platform
