#include "platform/dos_text_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kopa::platform {

std::unique_ptr<DosTextReader> DosTextReader::Open(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<DosTextReader>(new DosTextReader(file));
}

DosTextReader::~DosTextReader() { std::fclose(file_); }

bool DosTextReader::ReadLine(std::string& line) {
    line.clear();
    std::size_t count = 0;
    bool truncated = false;  // a NUL byte ends the text of the piece
    bool readAny = false;
    while (count < kLinePieceLimit) {
        int byte = std::getc(file_);
        if (byte == EOF) break;
        readAny = true;
        if (byte == '\r') {
            int next = std::getc(file_);
            if (next == '\n') {
                byte = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file_);
            }
        }
        ++count;
        if (byte == '\0') truncated = true;
        if (!truncated) line.push_back(static_cast<char>(byte));
        if (byte == '\n') break;
    }
    return readAny;
}

bool DosTextReader::Rewind() { return std::fseek(file_, 0, SEEK_SET) == 0; }

std::optional<FilePosition> DosTextReader::Tell() {
    long position = std::ftell(file_);
    if (position < 0) return std::nullopt;
    return position;
}

bool DosTextReader::Seek(FilePosition position) {
    return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

std::unique_ptr<DosTextWriter> DosTextWriter::Create(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<DosTextWriter>(new DosTextWriter(file));
}

DosTextWriter::~DosTextWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool DosTextWriter::Write(std::string_view text) {
    if (file_ == nullptr) return false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        if (end > start && std::fwrite(text.data() + start, 1, end - start, file_) != end - start) {
            failed_ = true;
        }
        if (newline == std::string_view::npos) break;
        if (std::fwrite("\r\n", 1, 2, file_) != 2) failed_ = true;
        start = newline + 1;
    }
    if (std::ferror(file_)) failed_ = true;
    return !failed_;
}

bool DosTextWriter::Close() {
    if (file_ == nullptr) return !failed_;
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
