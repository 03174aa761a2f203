#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/staged_output.h"
#include "platform/staged_output_steps.h"

namespace kopa::platform {

namespace {

namespace fs = std::filesystem;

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

}  // namespace

namespace staging {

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

void CloseHeldOutput(int descriptor) { close(descriptor); }

}  // namespace staging

std::string StagedOutput::UnfinishedName(const std::string& name) {
    const std::string target = LinkTarget(name);
    return (target.empty() ? name : target) + kUnfinishedSuffix;
}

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
        file = staging::CreateBesideOutput(output->name_, output->temporaryName_);
        output->besideOutput_ = file != nullptr;
    }
    if (file == nullptr && exists) file = staging::CreateInTemporaryFolder(output->temporaryName_);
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
    std::vector<char> buffer(DosTextWriter::kBufferBytes);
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

}  // namespace kopa::platform
