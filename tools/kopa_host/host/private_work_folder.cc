#include "kopa_host/host/private_work_folder.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string_view>

#include "kopa_host/host/signal_cleanup.h"
#include "platform/staged_output.h"

namespace kopa::tools {

namespace fs = std::filesystem;

namespace {

// How many folders the name climbs above the one it is opened from.
std::size_t Climb(const std::string& name) {
    std::size_t climb = 0;
    for (const fs::path& part : fs::path(name).lexically_normal()) {
        if (part != "..") break;
        ++climb;
    }
    return climb;
}

bool CopyFile(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return static_cast<bool>(out.flush());
}

// The folders are named for the process that made them, so that one whose process is gone
// is known for left behind: "kopa-host-1234-Ab3xYz".
constexpr std::string_view kFolderPrefix = "kopa-host-";
constexpr std::size_t kUniqueLetters = 6;
// More digits than a process number has, and pid_t would overflow.
constexpr std::size_t kLongestProcessNumber = 9;

// $TMPDIR, or /tmp where it is unset or empty.
fs::path TemporaryFolder() {
    const char* named = getenv("TMPDIR");
    std::error_code ignored;
    return fs::absolute(named != nullptr && named[0] != '\0' ? named : "/tmp", ignored);
}

// The process of a folder of kopa-host's by its name; nothing for any other name.
std::optional<pid_t> MakerOf(const std::string& name) {
    if (!name.starts_with(kFolderPrefix)) return std::nullopt;
    const std::size_t dash = name.find('-', kFolderPrefix.size());
    if (dash == std::string::npos || dash == kFolderPrefix.size() ||
        name.size() != dash + 1 + kUniqueLetters ||
        dash - kFolderPrefix.size() > kLongestProcessNumber) {
        return std::nullopt;
    }
    pid_t process = 0;
    for (std::size_t i = kFolderPrefix.size(); i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        process = process * 10 + (name[i] - '0');
    }
    return process;
}

// What a kopa-host killed outright (SIGKILL, a power cut) left: folders of this user's whose
// process is gone.
void RemoveAbandonedFolders(const fs::path& temporary) {
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary, failure)) {
        const std::optional<pid_t> maker = MakerOf(entry.path().filename().string());
        struct stat status;
        if (!maker || lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != getuid()) {
            continue;
        }
        if (kill(*maker, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), failure);
    }
}

}  // namespace

std::unique_ptr<PrivateWorkFolder> PrivateWorkFolder::Create(const std::vector<std::string>& names,
                                                             std::string& error) {
    std::error_code failure;
    const fs::path temporary = TemporaryFolder();
    RemoveAbandonedFolders(temporary);
    std::string pattern = (temporary / (std::string(kFolderPrefix) + std::to_string(getpid()) +
                                        "-" + std::string(kUniqueLetters, 'X')))
                              .string();
    // Held back until the handler knows the folder.
    SignalsHeld held;
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder for kopa to run in under " + temporary.string() + ": " +
                std::strerror(errno);
        return nullptr;
    }
    std::size_t depth = 0;
    for (const std::string& name : names) {
        if (!fs::path(name).is_absolute()) depth = std::max(depth, Climb(name));
    }
    fs::path work = pattern;
    for (std::size_t i = 0; i < depth; ++i) work /= "w";
    fs::create_directories(work, failure);
    std::unique_ptr<PrivateWorkFolder> folder(new PrivateWorkFolder(pattern, work.string()));
    if (failure) {
        error = "cannot make a folder for kopa to run in: " + failure.message();
        return nullptr;
    }
    return folder;
}

PrivateWorkFolder::PrivateWorkFolder(std::string root, std::string work)
    : root_(std::move(root)), work_(std::move(work)), removedOnSignal_(root_) {}

PrivateWorkFolder::~PrivateWorkFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string PrivateWorkFolder::Path() const { return work_; }

void PrivateWorkFolder::PrepareFor(const std::string& name) {
    if (fs::path(name).is_absolute()) return;
    fs::path relative;
    for (const fs::path& part : fs::path(name).parent_path()) {
        relative /= part;
        if (part == ".." || part == ".") continue;
        std::error_code failure;
        if (!fs::is_directory(relative, failure)) return;
        fs::create_directory(fs::path(work_) / relative, failure);
    }
}

void PrivateWorkFolder::CopyIn(const std::string& name) {
    if (name.empty() || fs::path(name).is_absolute()) return;
    std::error_code failure;
    if (!fs::is_regular_file(name, failure)) return;
    PrepareFor(name);
    // A copy that fails leaves the converter without the file, which it reports.
    CopyFile(name, fs::path(work_) / name);
}

std::string PrivateWorkFolder::MoveOut(const std::string& name) {
    if (name.empty() || fs::path(name).is_absolute()) return "";
    const fs::path made = fs::path(work_) / name;
    std::error_code failure;
    if (!fs::is_regular_file(made, failure)) return "";
    std::ifstream in(made, std::ios::binary);
    if (!in.is_open()) return "cannot read the program kopa wrote, " + made.string();
    std::ostringstream program;
    program << in.rdbuf();
    // Staged as the converter stages its own output: the user's program stays as it was
    // unless the whole new one takes its place.
    const std::unique_ptr<platform::StagedOutput> output = platform::StagedOutput::Create(name);
    if (!output) return "cannot write " + name;
    const std::string bytes = program.str();
    const std::size_t end = bytes.size();  // line ends are CR LF already
    output->Writer().WritePieces(bytes, std::span(&end, 1));
    if (!output->Commit()) return "cannot write " + name;
    return "";
}

}  // namespace kopa::tools
