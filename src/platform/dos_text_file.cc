#include "platform/dos_text_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kopa::platform {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}  // namespace

std::unique_ptr<DosTextReader> DosTextReader::Open(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<DosTextReader>(new DosTextReader(file));
}

DosTextReader::DosTextReader(std::FILE* file) : file_(file) { buffer_.reserve(kBufferSize); }

DosTextReader::~DosTextReader() { std::fclose(file_); }

bool DosTextReader::Fill() {
    bufferStart_ += static_cast<FilePosition>(buffer_.size());
    buffer_.resize(kBufferSize);
    const std::size_t got = std::fread(buffer_.data(), 1, kBufferSize, file_);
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
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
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

std::optional<FilePosition> DosTextReader::Tell() {
    return bufferStart_ + static_cast<FilePosition>(index_);
}

bool DosTextReader::Seek(FilePosition position) {
    const FilePosition bufferEnd = bufferStart_ + static_cast<FilePosition>(buffer_.size());
    if (position >= bufferStart_ && position <= bufferEnd) {
        index_ = static_cast<std::size_t>(position - bufferStart_);
        return true;
    }
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return false;
    bufferStart_ = position;
    buffer_.clear();
    index_ = 0;
    return true;
}

std::unique_ptr<DosTextWriter> DosTextWriter::Create(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<DosTextWriter>(new DosTextWriter(file));
}

DosTextWriter::DosTextWriter(std::FILE* file) : file_(file) {
    std::setvbuf(file_, nullptr, _IONBF, 0);  // buffered here, with the line ends converted
    pending_.reserve(kBufferSize + 512);
}

DosTextWriter::~DosTextWriter() { Close(); }

void DosTextWriter::FlushBuffer() {
    if (pending_.empty()) return;
    if (std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) {
        failed_ = true;
    }
    pending_.clear();
}

bool DosTextWriter::Write(std::string_view text) {
    if (file_ == nullptr) return false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            pending_.append(text.data() + start, text.size() - start);
            break;
        }
        pending_.append(text.data() + start, newline - start);
        pending_.append("\r\n", 2);
        start = newline + 1;
    }
    if (pending_.size() >= kBufferSize) FlushBuffer();
    return !failed_;
}

bool DosTextWriter::Close() {
    if (file_ == nullptr) return !failed_;
    FlushBuffer();
    if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

bool RemoveFile(const std::string& name) { return std::remove(name.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileExists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
}

namespace {

std::string ResolvedLowerCase(const std::string& name) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(name, error);
    if (error) resolved = std::filesystem::absolute(name, error).lexically_normal();
    std::string text = resolved.generic_string();
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

}  // namespace

bool SameFileName(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return false;
    std::error_code error;
    if (std::filesystem::equivalent(first, second, error) && !error) return true;
    return ResolvedLowerCase(first) == ResolvedLowerCase(second);
}

}  // namespace kopa::platform
