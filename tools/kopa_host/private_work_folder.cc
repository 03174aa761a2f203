/*
 * Gives the converter a temporary folder to run in and carries files in and out under their own
 * relative names. Create makes the folder deep enough for the names it is given, CopyIn brings
 * inputs in before the run, and MoveOut takes a result back after it. Absolute names are left
 * alone, as they mean the same file from any folder. The destructor removes the whole tree, so
 * results must be taken out while the object lives.
 */
#include "kopa_host/private_work_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>

#include "platform/dos_text_file.h"

namespace kopa::tools {

namespace fs = std::filesystem;

namespace {

// How many folders the name climbs above the one it is opened from.
std::size_t Climb(const std::string& name) {
    // Normalising first leaves any climb at the front: "../a/../../b" becomes "../../b" and counts
    // 2, while "a/../b" counts 0.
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
    // Flushing before the state is read lets a failed write of buffered bytes show in the result.
    return static_cast<bool>(out.flush());
}

}  // namespace

std::unique_ptr<PrivateWorkFolder> PrivateWorkFolder::Create(const std::vector<std::string>& names,
                                                             std::string& error) {
    std::error_code failure;
    const fs::path temporary = fs::temp_directory_path(failure);
    if (failure) {
        error = "no temporary folder for kopa to run in: " + failure.message();
        return nullptr;
    }
    std::string pattern = (temporary / "kopa-host-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so from here on `pattern` is the path of the
    // real folder.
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
    // One level for each climb: with "../../b.txt" the work folder is w/w under the root, and the
    // name lands in the root itself instead of outside it.
    for (std::size_t i = 0; i < depth; ++i) work /= "w";
    fs::create_directories(work, failure);
    // Built before `failure` is looked at, so that the early return destroys it and takes the
    // folder already made with it.
    std::unique_ptr<PrivateWorkFolder> folder(new PrivateWorkFolder(pattern, work.string()));
    if (failure) {
        error = "cannot make a folder for kopa to run in: " + failure.message();
        return nullptr;
    }
    return folder;
}

PrivateWorkFolder::PrivateWorkFolder(std::string root, std::string work)
    : root_(std::move(root)), work_(std::move(work)) {}

PrivateWorkFolder::~PrivateWorkFolder() {
    std::error_code ignored;
    // The error code overload does not throw on a file system error, which a destructor must not
    // let out.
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
        // Looked up from the current folder: a folder missing there is not made in the private one
        // either, and the walk ends. For "../out/p.nc" only "../out" is made, as ".." needs no
        // making.
        if (!fs::is_directory(relative, failure)) return;
        fs::create_directory(fs::path(work_) / relative, failure);
    }
}

void PrivateWorkFolder::CopyIn(const std::string& name) {
    if (name.empty() || fs::path(name).is_absolute()) return;
    std::error_code failure;
    if (!fs::is_regular_file(name, failure)) return;
    // The folders must be there first, since opening the copy for writing does not create them.
    PrepareFor(name);
    // A copy that fails leaves the converter without the file, which it reports.
    CopyFile(name, fs::path(work_) / name);
}

// Returns an error text, or an empty string both on success and when there is nothing to take out.
// The file is copied, and the one in the work folder stays until the destructor.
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
    // A named variable because the span below points at it; the whole program goes out as one
    // piece that ends here.
    const std::size_t end = bytes.size();  // line ends are CR LF already
    output->Writer().WritePieces(bytes, std::span(&end, 1));
    if (!output->Commit()) return "cannot write " + name;
    return "";
}

}  // namespace kopa::tools
