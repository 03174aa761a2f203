#include "platform/dos_text_file.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <cstdint>
#include <vector>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>
#endif

namespace kopa::platform {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;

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

DosTextReader::DosTextReader(std::FILE* file) : file_(file) { buffer_.reserve(kBufferSize); }

DosTextReader::~DosTextReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool DosTextReader::Fill() {
    if (file_ == nullptr) return false;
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

std::optional<FilePosition> DosTextReader::Tell() {
    return bufferStart_ + static_cast<FilePosition>(index_);
}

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
    buffer_.reserve(kBufferSize + 512);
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
    if (Buffered() >= kBufferSize) SendBuffer();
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
            if (Buffered() >= kBufferSize) SendBuffer();
            return piece;
        }
        // Write would send the buffer to the file after the first piece that fills it.
        const std::size_t fullAt = start + (kBufferSize - Buffered());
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
    buffer_.reserve(kBatchBytes + 2 * kBufferSize);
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

bool RemoveFile(const std::string& name) { return std::remove(name.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

#ifdef _WIN32

// Names are in the code page of the file functions (ANSI, Shift-JIS on a Japanese Windows), as
// fopen reads them. std::filesystem converts narrow names its own way and would look at
// another file for every name that is not plain ASCII, so the checks use the Win32 calls.
namespace {

std::optional<std::wstring> WideName(const std::string& name) {
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    const int length =
        MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                        length);
    return wide;
}

// The full path name as Windows resolves it: drive and current folder put in front, "." and
// ".." folded, and trailing dots and blanks dropped ("jwc_temp.txt." opens jwc_temp.txt).
std::optional<std::wstring> FullPathName(const std::wstring& name) {
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::nullopt;
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetFullPathNameW(name.c_str(), size, buffer.data(), nullptr);
    if (length == 0 || length >= size) return std::nullopt;
    return std::wstring(buffer.data(), length);
}

struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const FileIdentity&) const = default;
};

// Catches what the names alone do not: short 8.3 names and links.
std::optional<FileIdentity> IdentityOfExistingFile(const std::wstring& name) {
    HANDLE file =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                        information.nFileIndexLow};
}

}  // namespace

bool FileExists(const std::string& name) {
    const std::optional<std::wstring> wide = WideName(name);
    return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SameFileName(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return false;
    const std::optional<std::wstring> firstWide = WideName(first);
    const std::optional<std::wstring> secondWide = WideName(second);
    if (!firstWide || !secondWide) return false;
    const std::optional<FileIdentity> firstFile = IdentityOfExistingFile(*firstWide);
    if (firstFile && firstFile == IdentityOfExistingFile(*secondWide)) return true;
    const std::optional<std::wstring> firstFull = FullPathName(*firstWide);
    const std::optional<std::wstring> secondFull = FullPathName(*secondWide);
    if (!firstFull || !secondFull) return false;
    // Ordinal, ignoring case as the file system does (also for full-width letters).
    return CompareStringOrdinal(firstFull->c_str(), static_cast<int>(firstFull->size()),
                                secondFull->c_str(), static_cast<int>(secondFull->size()),
                                TRUE) == CSTR_EQUAL;
}

#else

bool FileExists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
}

namespace {

namespace fs = std::filesystem;

char LowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& first, const std::string& second) {
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](char a, char b) { return LowerCase(a) == LowerCase(b); });
}

// The name with the current folder in front and "." and ".." folded, as DOS resolves it. A
// relative name must never meet an absolute one: "KOPA.CFG" would not compare equal with the
// resolved kopa.cfg.
fs::path AbsoluteName(const std::string& name) {
    std::error_code error;
    const fs::path absolute = fs::absolute(name, error);
    return (error ? fs::path(name) : absolute).lexically_normal();
}

// The existing files a name stands for when the case of a to z does not count: every
// component that does not exist as written is looked up among the entries of its folder.
void CollectExistingSpellings(const fs::path& folder, fs::path::const_iterator component,
                              fs::path::const_iterator end, std::vector<fs::path>& found) {
    if (component == end) {
        found.push_back(folder);
        return;
    }
    const fs::path& part = *component;
    const auto next = std::next(component);
    if (part.empty()) {  // a trailing separator
        CollectExistingSpellings(folder, next, end, found);
        return;
    }
    std::error_code error;
    const fs::path asWritten = folder / part;
    if (fs::symlink_status(asWritten, error).type() != fs::file_type::not_found && !error) {
        CollectExistingSpellings(asWritten, next, end, found);
        return;
    }
    const std::string wanted = part.string();
    for (fs::directory_iterator entry(folder, error), last; !error && entry != last;
         entry.increment(error)) {
        if (EqualIgnoringCase(entry->path().filename().string(), wanted)) {
            CollectExistingSpellings(entry->path(), next, end, found);
        }
    }
}

std::vector<fs::path> ExistingSpellings(const fs::path& absolute) {
    std::vector<fs::path> found;
    if (!absolute.has_root_directory()) return found;
    CollectExistingSpellings(absolute.root_path(), std::next(absolute.begin()), absolute.end(),
                             found);
    return found;
}

// Links resolved as far as the name exists; the rest as written.
std::string Resolved(const fs::path& absolute) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute : resolved).generic_string();
}

}  // namespace

bool SameFileName(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return false;
    std::error_code error;
    if (fs::equivalent(first, second, error) && !error) return true;
    const fs::path firstAbsolute = AbsoluteName(first);
    const fs::path secondAbsolute = AbsoluteName(second);
    // A name that does not exist yet compares by its spelling.
    if (EqualIgnoringCase(firstAbsolute.generic_string(), secondAbsolute.generic_string()) ||
        EqualIgnoringCase(Resolved(firstAbsolute), Resolved(secondAbsolute))) {
        return true;
    }
    // Links, and another case of a link's name.
    const std::vector<fs::path> firstFiles = ExistingSpellings(firstAbsolute);
    if (firstFiles.empty()) return false;
    for (const fs::path& secondFile : ExistingSpellings(secondAbsolute)) {
        for (const fs::path& firstFile : firstFiles) {
            if (fs::equivalent(firstFile, secondFile, error) && !error) return true;
        }
    }
    return false;
}

#endif

namespace {

// Names tried beside the output after the first one, where a leftover cannot be removed.
constexpr int kOtherUnfinishedNames = 99;

std::string OtherUnfinishedName(const std::string& target, int number) {
    return target + StagedOutput::kUnfinishedSuffix + std::to_string(number);
}

}  // namespace

#ifdef _WIN32

namespace {

enum class OutputKind { Missing, Replaceable, CopiedInto, Device, Unwritable };

// A plain file with one name can be replaced by a new one; one with further names, or a link,
// is written into, so that every name keeps leading to it.
OutputKind KindOfOutput(const std::string& narrowName) {
    // A colon after the drive names a stream of a file, written as before.
    if (narrowName.find(':', 2) != std::string::npos) return OutputKind::Device;
    const std::optional<std::wstring> name = WideName(narrowName);
    if (!name) return OutputKind::Device;
    HANDLE file = CreateFileW(
        name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OutputKind::Missing
                                                                              : OutputKind::Device;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // A device such as NUL or COM1 opens too, as a file of another type.
    const bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!onDisk) return OutputKind::Device;
    if (!known || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return OutputKind::Unwritable;
    }
    // Shared as fopen shares it: a file another program holds open that way fails here too.
    HANDLE probe = CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return OutputKind::Unwritable;
    CloseHandle(probe);
    const bool link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return link || information.nNumberOfLinks != 1 ? OutputKind::CopiedInto
                                                   : OutputKind::Replaceable;
}

// A leftover of a run that was killed is removed first where removeLeftover.
std::FILE* CreateNewFile(const std::string& narrowName, bool removeLeftover) {
    const std::optional<std::wstring> name = WideName(narrowName);
    if (!name) return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE file = CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (GetFileType(file) != FILE_TYPE_DISK) {
                CloseHandle(file);
                return nullptr;
            }
            const int descriptor =
                _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
            if (descriptor < 0) {
                CloseHandle(file);
                DeleteFileW(name->c_str());
                return nullptr;
            }
            std::FILE* stream = _fdopen(descriptor, "wb");
            if (stream == nullptr) {
                _close(descriptor);
                DeleteFileW(name->c_str());
            }
            return stream;
        }
        if (!removeLeftover || GetLastError() != ERROR_FILE_EXISTS ||
            DeleteFileW(name->c_str()) == 0) {
            return nullptr;
        }
    }
    return nullptr;
}

bool FreeNameTaken() { return GetLastError() == ERROR_FILE_EXISTS; }

// In the code page of the file functions, as every other name here.
std::FILE* CreateInTemporaryFolder(std::string& temporaryName) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) return nullptr;
    char file[MAX_PATH];
    if (GetTempFileNameA(folder, "kop", 0, file) == 0) return nullptr;
    std::FILE* stream = std::fopen(file, "wb");
    if (stream == nullptr) {
        DeleteFileA(file);
        return nullptr;
    }
    temporaryName = file;
    return stream;
}

// The read-only attribute is all of the permission bits there: a file that has it cannot be
// replaced, since it cannot be opened for writing.
bool RenameOverOutput(const std::string& temporaryName, const std::string& name, bool) {
    const std::optional<std::wstring> wideName = WideName(name);
    const std::optional<std::wstring> wideTemporaryName = WideName(temporaryName);
    return wideName && wideTemporaryName &&
           MoveFileExW(wideTemporaryName->c_str(), wideName->c_str(), MOVEFILE_REPLACE_EXISTING) !=
               0;
}

}  // namespace

std::string StagedOutput::UnfinishedName(const std::string& name) {
    return name + kUnfinishedSuffix;
}

#else

namespace {

// As many links as the system follows in one name.
constexpr int kLinkHopLimit = 40;

// Symbolic links followed to the name they end in, whether a file of that name exists yet or
// not; empty when they go round in a circle.
std::string LinkTarget(const std::string& name) {
    std::string target = name;
    for (int hop = 0; hop < kLinkHopLimit; ++hop) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
        std::error_code error;
        const fs::path link = fs::read_symlink(target, error);
        if (error) return target;
        target =
            link.is_absolute() ? link.string() : (fs::path(target).parent_path() / link).string();
    }
    return "";
}

std::FILE* CreateNewFile(const std::string& name, bool removeLeftover) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int descriptor =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            std::FILE* file = fdopen(descriptor, "wb");
            if (file == nullptr) {
                close(descriptor);
                unlink(name.c_str());
            }
            return file;
        }
        // A file of this name is left over from a run that was killed.
        if (!removeLeftover || errno != EEXIST || unlink(name.c_str()) != 0) return nullptr;
    }
    return nullptr;
}

bool FreeNameTaken() { return errno == EEXIST || errno == EISDIR; }

std::FILE* CreateInTemporaryFolder(std::string& temporaryName) {
    // An empty TMPDIR names no folder.
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                          "/kopa-program-XXXXXX";
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        close(descriptor);
        unlink(pattern.c_str());
        return nullptr;
    }
    temporaryName = pattern;
    return file;
}

// The new file takes over the old one's permission bits.
bool RenameOverOutput(const std::string& temporaryName, const std::string& name,
                      bool outputExists) {
    struct stat status {};
    if (outputExists && (stat(name.c_str(), &status) != 0 ||
                         chmod(temporaryName.c_str(), status.st_mode & 07777) != 0)) {
        return false;
    }
    return std::rename(temporaryName.c_str(), name.c_str()) == 0;
}

}  // namespace

std::string StagedOutput::UnfinishedName(const std::string& name) {
    const std::string target = LinkTarget(name);
    return (target.empty() ? name : target) + kUnfinishedSuffix;
}

#endif

namespace {

// The staged program beside the output: under its first name, a leftover of that name removed,
// or under another free one where the leftover stays (a folder); never over anything else.
std::FILE* CreateBesideOutput(const std::string& target, std::string& temporaryName) {
    const std::string first = target + StagedOutput::kUnfinishedSuffix;
    if (std::FILE* file = CreateNewFile(first, true)) {
        temporaryName = first;
        return file;
    }
    for (int number = 1; number <= kOtherUnfinishedNames && FreeNameTaken(); ++number) {
        const std::string other = OtherUnfinishedName(target, number);
        if (std::FILE* file = CreateNewFile(other, false)) {
            temporaryName = other;
            return file;
        }
    }
    return nullptr;
}

}  // namespace

StagedOutput::~StagedOutput() {
    if (writer_) writer_->Close();
    if (!temporaryName_.empty()) RemoveFile(temporaryName_);
#ifndef _WIN32
    if (heldOutput_ >= 0) close(heldOutput_);
#endif
}

bool StagedOutput::Commit() {
    if (!writer_->Close()) return false;
    if (temporaryName_.empty()) return true;  // a device
    if (besideOutput_) {
        if (RenameOverOutput(temporaryName_, name_, outputExists_)) {
            temporaryName_.clear();
            return true;
        }
        // Refused, as in a folder with the sticky bit for another user's file: copied into it.
        if (!outputExists_) return false;
    }
    return CopyIntoOutput();
}

#ifdef _WIN32

std::unique_ptr<StagedOutput> StagedOutput::Create(const std::string& name) {
    // An empty name opens no file, though a temporary name made from it would.
    if (name.empty()) return nullptr;
    std::unique_ptr<StagedOutput> output(new StagedOutput());
    output->name_ = name;
    std::FILE* file = nullptr;
    switch (KindOfOutput(name)) {
        case OutputKind::Unwritable:
            return nullptr;
        case OutputKind::Device:
            output->writer_ = DosTextWriter::Create(name);
            return output->writer_ ? std::move(output) : nullptr;
        case OutputKind::Missing:
            file = CreateBesideOutput(name, output->temporaryName_);
            output->besideOutput_ = true;
            break;
        case OutputKind::Replaceable:
            output->outputExists_ = true;
            file = CreateBesideOutput(name, output->temporaryName_);
            output->besideOutput_ = file != nullptr;
            if (file == nullptr) file = CreateInTemporaryFolder(output->temporaryName_);
            break;
        case OutputKind::CopiedInto:
            output->outputExists_ = true;
            file = CreateInTemporaryFolder(output->temporaryName_);
            break;
    }
    if (file == nullptr) return nullptr;
    output->writer_.reset(new DosTextWriter(file));
    return output;
}

bool StagedOutput::CopyIntoOutput() {
    std::FILE* source = std::fopen(temporaryName_.c_str(), "rb");
    if (source == nullptr) return false;
    std::FILE* destination = std::fopen(name_.c_str(), "wb");
    bool good = destination != nullptr;
    std::vector<char> buffer(kBufferSize);
    while (good) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), source);
        if (got == 0) {
            good = !std::ferror(source);
            break;
        }
        good = std::fwrite(buffer.data(), 1, got, destination) == got;
    }
    std::fclose(source);
    if (destination != nullptr && std::fclose(destination) != 0) good = false;
    return good;
}

#else

std::unique_ptr<StagedOutput> StagedOutput::Create(const std::string& name) {
    // An empty name opens no file, though a temporary name made from it would.
    if (name.empty()) return nullptr;
    std::unique_ptr<StagedOutput> output(new StagedOutput());
    // Followed by the system first: /dev/stdout leads to a pipe by a name no path spells.
    struct stat status {};
    const bool exists = stat(name.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) return nullptr;
    if (exists && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))) {
        output->writer_ = DosTextWriter::Create(name);
        return output->writer_ ? std::move(output) : nullptr;
    }
    if (exists && !S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) return nullptr;
    output->name_ = S_ISFIFO(status.st_mode) ? name : LinkTarget(name);
    if (output->name_.empty()) return nullptr;
    std::FILE* file = nullptr;
    if (exists) {
        // Held from here on: a pipe's reader sees nothing before the whole program, and a file
        // that may not be written is refused before anything else happens.
        output->outputExists_ = true;
        output->heldOutput_ = open(output->name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (output->heldOutput_ < 0) return nullptr;
    }
    if (!exists || (S_ISREG(status.st_mode) && status.st_nlink == 1)) {
        file = CreateBesideOutput(output->name_, output->temporaryName_);
        output->besideOutput_ = file != nullptr;
    }
    if (file == nullptr && exists) file = CreateInTemporaryFolder(output->temporaryName_);
    if (file == nullptr) return nullptr;
    output->writer_.reset(new DosTextWriter(file));
    return output;
}

bool StagedOutput::CopyIntoOutput() {
    const int source = open(temporaryName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    struct stat status {};
    bool good = fstat(heldOutput_, &status) == 0;
    if (good && S_ISREG(status.st_mode)) good = ftruncate(heldOutput_, 0) == 0;
    std::vector<char> buffer(kBufferSize);
    while (good) {
        const ssize_t got = read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            good = got == 0;
            break;
        }
        for (ssize_t done = 0; good && done < got;) {
            const ssize_t wrote =
                write(heldOutput_, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            good = wrote > 0;
            if (good) done += wrote;
        }
    }
    close(source);
    if (close(heldOutput_) != 0) good = false;
    heldOutput_ = -1;
    return good;
}

#endif

}  // namespace kopa::platform
