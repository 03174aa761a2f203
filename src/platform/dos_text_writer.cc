#include "platform/dos_text_writer.h"

#include <algorithm>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

namespace kopa::platform {

namespace {

void AppendWithDosLineEnds(std::string& out, std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            out.append(text.data() + start, text.size() - start);
            break;
        }
        out.append(text.data() + start, newline - start);
        out.append("\r\n", 2);
        start = newline + 1;
    }
}

}  // namespace

std::unique_ptr<DosTextWriter> DosTextWriter::Create(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<DosTextWriter>(new DosTextWriter(file));
}

namespace {

// A batch sends the same bytes to the same place as the writes it stands for, and where the
// file takes no more, a write of a plain file stops there whatever its size. A pipe or a device
// could behave otherwise, and past the file size limit the system ends the process unless the
// signal for it is ignored, at the first write that begins there.
bool BatchesPossible(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 status {};
    return _fstat64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    if (limit.rlim_cur == RLIM_INFINITY) return true;
    struct sigaction action {};
    return sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
#endif
}

}  // namespace

DosTextWriter::DosTextWriter(std::FILE* file)
    : file_(file), batchesPossible_(BatchesPossible(file)) {
    std::setvbuf(file_, nullptr, _IONBF, 0);  // buffered here, with the line ends converted
    buffer_.reserve(kBufferBytes + 512);
}

DosTextWriter::~DosTextWriter() { Close(); }

void DosTextWriter::WriteToFile(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void DosTextWriter::SendBuffer() {
    sent_ += static_cast<long long>(Buffered());
    switch (mode_) {
        case Mode::Direct:
            if (!buffer_.empty()) WriteToFile(buffer_);
            buffer_.clear();
            break;
        case Mode::Batch:
            held_ = buffer_.size();
            break;
        case Mode::Repeat:
            // These bytes are in the file already, up to where it took no more.
            buffer_.clear();
            if (sent_ > fileTookUpTo_) {
                failed_ = true;
                mode_ = Mode::Direct;
            }
            break;
    }
}

bool DosTextWriter::Write(std::string_view text) {
    if (file_ == nullptr) return false;
    AppendWithDosLineEnds(buffer_, text);
    if (Buffered() >= kBufferBytes) SendBuffer();
    return !failed_;
}

std::size_t DosTextWriter::WritePieces(std::string_view text,
                                       std::span<const std::size_t> pieceEnds) {
    if (file_ == nullptr) return 0;
    std::size_t start = 0;
    for (std::size_t piece = 0; piece < pieceEnds.size(); ++piece) {
        if (failed_) {
            // As Write: the piece is still taken, and the call tells of the failure.
            buffer_.append(text.substr(start, pieceEnds[piece] - start));
            if (Buffered() >= kBufferBytes) SendBuffer();
            return piece;
        }
        // Write would send the buffer to the file after the first piece that fills it.
        const std::size_t fullAt = start + (kBufferBytes - Buffered());
        const auto filling = std::lower_bound(
            pieceEnds.begin() + static_cast<std::ptrdiff_t>(piece), pieceEnds.end(), fullAt);
        if (filling == pieceEnds.end()) {
            buffer_.append(text.substr(start, pieceEnds.back() - start));
            return pieceEnds.size();
        }
        const std::string_view bytes = text.substr(start, *filling - start);
        if (mode_ == Mode::Direct && buffer_.empty()) {
            // The same bytes in the same write, without the copy.
            sent_ += static_cast<long long>(bytes.size());
            WriteToFile(bytes);
        } else {
            buffer_.append(bytes);
            SendBuffer();
        }
        start = *filling;
        piece = static_cast<std::size_t>(filling - pieceEnds.begin());
        if (failed_) return piece;
    }
    return pieceEnds.size();
}

bool DosTextWriter::BeginBatch() {
    if (file_ == nullptr || failed_ || mode_ != Mode::Direct || !batchesPossible_) return false;
    mode_ = Mode::Batch;
    // Growing step by step would touch every page several times.
    buffer_.reserve(kBatchBytes + 2 * kBufferBytes);
    batchStartBuffered_ = buffer_.size();
    batchStartSent_ = sent_;
    return true;
}

bool DosTextWriter::EndBatch() {
    mode_ = Mode::Direct;
    if (held_ == 0) return true;
    const std::size_t took = std::fwrite(buffer_.data(), 1, held_, file_);
    if (took == held_) {
        buffer_.erase(0, held_);
        held_ = 0;
        return true;
    }
    fileTookUpTo_ = batchStartSent_ + static_cast<long long>(took);
    AbandonBatch();
    mode_ = Mode::Repeat;
    return false;
}

void DosTextWriter::AbandonBatch() {
    buffer_.resize(batchStartBuffered_);
    held_ = 0;
    sent_ = batchStartSent_;
    mode_ = Mode::Direct;
}

bool DosTextWriter::Close() {
    if (file_ == nullptr) return !failed_;
    std::string_view rest = buffer_;
    // Calls made again and cut short: what the file took already is not sent twice.
    if (mode_ == Mode::Repeat) {
        const long long inFile = fileTookUpTo_ - sent_;
        rest.remove_prefix(static_cast<std::size_t>(std::min<long long>(
            std::max<long long>(inFile, 0), static_cast<long long>(rest.size()))));
    }
    if (!rest.empty()) WriteToFile(rest);
    buffer_.clear();
    held_ = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

std::string WithDosLineEnds(std::string_view text) {
    std::string converted;
    AppendWithDosLineEnds(converted, text);
    return converted;
}

}  // namespace kopa::platform
