/*
 * Starts a copy of the converter under an unprivileged user when the tests run as root, and under
 * the current user otherwise. A test prepares the files in the host's folder, hands them over with
 * GiveToUnprivilegedUser, may narrow modes with SetMode, and then calls RunUnprivileged, which
 * widens folder permissions again before it collects the files.
 */
#include "support/unprivileged_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kopa::testing {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

}  // namespace

bool RunningAsRoot() { return geteuid() == 0; }

const std::string& ReachableBinary() {
    // Kept until the exit handler has removed the folder, so never destroyed.
    static const std::string* const folder = [] {
        std::string name = (fs::temp_directory_path() / "kopa-binary-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // mkdtemp creates the folder with mode 0700, which would keep the unprivileged user out;
        // this makes it 0755.
        fs::permissions(name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::copy_file(ConverterBinary(), fs::path(name) / "kopa");
        // atexit takes only a lambda without captures, so the handler finds the name through the
        // static pointer.
        std::atexit([] {
            std::error_code error;
            fs::remove_all(*folder, error);
        });
        return new std::string(name);
    }();
    static const std::string binary = (fs::path(*folder) / "kopa").string();
    return binary;
}

void GiveToUnprivilegedUser(const TestHost& host) {
    if (!RunningAsRoot()) return;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host.Folder())) {
        // lchown changes a link itself, not its target, which may lie outside the folder.
        if (lchown(entry.path().c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0) {
            throw std::runtime_error("lchown failed");
        }
    }
    if (chown(host.Folder().c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0) {
        throw std::runtime_error("chown failed");
    }
}

void SetMode(const TestHost& host, const std::string& name, mode_t mode) {
    const std::string path = name.empty() ? host.Folder() : host.Folder() + "/" + name;
    if (chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod failed: " + path);
}

HostRun RunUnprivileged(const TestHost& host, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{ReachableBinary()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    TestHost::ChildIdentity identity;
    // Without root the identity keeps its -1 defaults and RunCommand skips the change of user.
    if (RunningAsRoot()) {
        identity = {static_cast<int>(kUnprivilegedUser), static_cast<int>(kUnprivilegedGroup)};
    }
    HostRun result = host.RunCommand(command, identity);
    // Let root read and later remove everything again.
    std::error_code error;
    // The iterator enters a folder only on its next step, after the owner bits were added.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host.Folder())) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
    }
    fs::permissions(host.Folder(), fs::perms::owner_all, fs::perm_options::add, error);
    result.files = host.Files();
    return result;
}

}  // namespace kopa::testing
